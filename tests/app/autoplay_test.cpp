// The autoplay player through the real program: it wins the first levels,
// moving on by the success screen's buttons, loses when its aim is hopeless,
// and the balance report gathers its runs from copies of the game.
#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/autoplay_report.h"
#include "support/engine_fixture.h"

namespace marksman::testing {
namespace {

std::vector<nlohmann::json> Attempts(const ProcessResult& r) {
  std::vector<nlohmann::json> out;
  std::size_t start = 0;
  for (std::size_t end; (end = r.out.find('\n', start)) != std::string::npos; start = end + 1) {
    auto j = nlohmann::json::parse(r.out.substr(start, end - start), nullptr, false);
    if (j.is_object() && j.contains("autoplay")) out.push_back(j["autoplay"]);
  }
  return out;
}

ProcessResult Autoplay(const TempDir& save, std::vector<std::string> args) {
  std::vector<std::string> all{"--headless", "--autoplay", "--offline", "--save-dir", save.path().string()};
  all.insert(all.end(), args.begin(), args.end());
  return RunMarksman(all);
}

// The score after every try used: one entry a shot, never falling, the last
// one the attempt's final score (what the level tuner counts other settings by).
void ExpectScoreByShot(const nlohmann::json& a) {
  const auto scores = a.at("scoreByShot").get<std::vector<int>>();
  ASSERT_EQ(static_cast<int>(scores.size()), a["shots"].get<int>()) << a.dump();
  ASSERT_FALSE(scores.empty()) << a.dump();
  for (std::size_t i = 1; i < scores.size(); ++i) EXPECT_LE(scores[i - 1], scores[i]) << a.dump();
  EXPECT_EQ(scores.back(), a["score"].get<int>()) << a.dump();
}

TEST(AutoplayPlayer, WinsTheFirstLevelsAndMovesOnByTheirScreens) {
  TempDir save;
  // Two runs of level 1 (the success screen's restart between them), then
  // its next-level button to level 2.
  ProcessResult r = Autoplay(save, {"--levels", "1-2", "--runs", "2", "--seed", "3"});
  ASSERT_EQ(r.status, 0) << r.err.substr(r.err.size() > 3000 ? r.err.size() - 3000 : 0);
  auto attempts = Attempts(r);
  ASSERT_EQ(attempts.size(), 4u) << r.out;
  const int levels[] = {1, 1, 2, 2};
  for (std::size_t i = 0; i < attempts.size(); ++i) {
    const auto& a = attempts[i];
    EXPECT_EQ(a["level"], levels[i]);
    EXPECT_EQ(a["run"], static_cast<int>(i % 2));
    EXPECT_TRUE(a["won"].get<bool>()) << a.dump();
    EXPECT_GE(a["score"].get<int>(), a["target"].get<int>()) << a.dump();
    EXPECT_GT(a["triesLeft"].get<int>(), 0) << "level " << levels[i] << " is won with tries to spare";
    EXPECT_EQ(a["tries"].get<int>(), a["shots"].get<int>() + a["triesLeft"].get<int>());
    ExpectScoreByShot(a);
    // Level 1's targets are bottles; every point it scored is booked to them.
    if (levels[i] == 1) {
      EXPECT_EQ(a["points"].value("bottle", 0), a["score"].get<int>()) << a.dump();
    }
    // Each shot laid on a target is logged: the first levels' bottles stand
    // still, and a winning hand passes close by them.
    const auto& aims = a.at("aims");
    ASSERT_FALSE(aims.empty()) << a.dump();
    EXPECT_LE(static_cast<int>(aims.size()), a["shots"].get<int>()) << a.dump();
    std::vector<double> misses;
    for (const auto& shot : aims) {
      EXPECT_EQ(shot["kind"], "bottle") << a.dump();
      EXPECT_EQ(shot["speed"].get<double>(), 0.0) << a.dump();
      EXPECT_GT(shot["radius"].get<double>(), 0.0) << a.dump();
      misses.push_back(shot["miss"].get<double>() / shot["radius"].get<double>());
    }
    std::sort(misses.begin(), misses.end());
    EXPECT_LT(misses[misses.size() / 2], 3.0) << a.dump();
  }
  EXPECT_EQ(attempts[0]["weapon"], "Sniper");
  // Its feel for how far a drag turns the view comes from watching the view
  // turn, at rest and through the scope each; once it has played an attempt
  // the feel holds from shot to shot and from attempt to attempt.
  std::vector<double> rates;
  for (std::size_t i = 1; i < attempts.size(); ++i) {
    for (const auto& shot : attempts[i].at("aims")) rates.push_back(shot.at("turnRate").get<double>());
  }
  ASSERT_FALSE(rates.empty());
  std::sort(rates.begin(), rates.end());
  const double median = rates[rates.size() / 2];
  EXPECT_GT(median, 0.0);
  for (double rate : rates) EXPECT_NEAR(rate, median, median * 0.1) << "the feel for the drag swings";
}

TEST(AutoplayPlayer, LosesWhenItsAimIsHopeless) {
  TempDir save;
  ProcessResult r = Autoplay(save, {"--levels", "1", "--runs", "2", "--aim-error", "1000"});
  ASSERT_EQ(r.status, 0) << r.err.substr(r.err.size() > 3000 ? r.err.size() - 3000 : 0);
  auto attempts = Attempts(r);
  ASSERT_EQ(attempts.size(), 2u) << r.out;
  for (const auto& a : attempts) {
    EXPECT_FALSE(a["won"].get<bool>()) << a.dump();
    EXPECT_EQ(a["triesLeft"], 0) << "it fired every try before the failure screen";
    EXPECT_LT(a["score"].get<int>(), a["target"].get<int>());
    ExpectScoreByShot(a);
  }
}

TEST(AutoplayPlayer, ALostLevelThatCannotBeSkippedEndsTheRunWithAReason) {
  TempDir save;
  // Offline there is no rewarded ad to skip the lost level with.
  ProcessResult r = Autoplay(save, {"--levels", "1-2", "--aim-error", "1000"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("cannot be skipped"), std::string::npos) << r.err.substr(r.err.size() > 2000 ? r.err.size() - 2000 : 0);
  EXPECT_EQ(Attempts(r).size(), 1u);
}

TEST(AutoplayOptions, BadValuesAreRefusedWithOneLine) {
  TempDir save;
  const std::vector<std::vector<std::string>> cases = {
      {"--headless", "--autoplay", "--levels", "0-3"},
      {"--headless", "--autoplay", "--levels", "5-2"},
      {"--headless", "--autoplay", "--skill", "sharpshooter"},
      {"--headless", "--autoplay", "--skill", "novice,expert"},  // a list needs --report
      {"--headless", "--report", save.path().string()},          // the report needs --autoplay
      {"--headless", "--autoplay", "--runs", "0"},
  };
  for (const auto& args : cases) {
    ProcessResult r = RunMarksman(args);
    EXPECT_EQ(r.status, 2) << args[2] << " " << args.back();
    EXPECT_NE(r.err.find("marksman:"), std::string::npos) << r.err;
  }
}

TEST(BalanceReport, GathersRunsFromCopiesOfTheGameIntoJsonAndAChart) {
  TempDir dir;
  ProcessResult r = RunMarksman({"--autoplay", "--levels", "1-2", "--runs", "2", "--skill", "novice,expert", "--report",
                                 dir.path().string(), "--jobs", "2"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("[4/4"), std::string::npos) << "progress for every level played: " << r.err;
  std::ifstream in(dir.path() / "balance.json");
  ASSERT_TRUE(in);
  const nlohmann::json report = nlohmann::json::parse(in);
  EXPECT_EQ(report["runs"], 2);
  for (const char* skill : {"novice", "expert"}) {
    const auto& levels = report["skills"][skill]["levels"];
    ASSERT_EQ(levels.size(), 2u) << skill;
    EXPECT_EQ(levels[0]["level"], 1);
    EXPECT_EQ(levels[0]["runs"], 2);
    EXPECT_EQ(levels[1]["weapon"], "Shotgun");
    EXPECT_TRUE(report["skills"][skill].contains("largestJump"));
  }
  std::ifstream png(dir.path() / "balance.png", std::ios::binary);
  char magic[8] = {};
  png.read(magic, 8);
  EXPECT_EQ(std::string(magic + 1, 3), "PNG");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "runs")) << "the copies' save folders are cleared after a clean report";
  // Every attempt of every copy, as it was played.
  std::ifstream lines(dir.path() / "attempts.jsonl");
  ASSERT_TRUE(lines);
  int attempts = 0;
  for (std::string line; std::getline(lines, line);) {
    auto j = nlohmann::json::parse(line, nullptr, false);
    ASSERT_TRUE(j.is_object() && j.contains("autoplay")) << line;
    ExpectScoreByShot(j["autoplay"]);
    ++attempts;
  }
  EXPECT_EQ(attempts, 8) << "two runs of two levels at two skills";
}

TEST(BalanceReport, FiguresOfALevelAndTheCurve) {
  auto attempt = [](int level, bool won, int score, int left, double seconds) {
    AutoplayAttempt a;
    a.level = level;
    a.won = won;
    a.score = score;
    a.target = 40;
    a.tries = 6;
    a.triesLeft = left;
    a.seconds = seconds;
    a.points = {{"bottle", score / 2}, {"plate", score - score / 2}};
    return a;
  };
  const std::vector<AutoplayAttempt> runs = {attempt(7, true, 40, 3, 9.0), attempt(7, true, 45, 1, 12.0),
                                             attempt(7, false, 20, 0, 20.0), attempt(8, false, 0, 0, 5.0)};
  const LevelFigures f = Summarise(7, runs);
  EXPECT_EQ(f.runs, 3);
  EXPECT_EQ(f.wins, 2);
  EXPECT_DOUBLE_EQ(f.medianTriesLeft, 1.0);
  EXPECT_DOUBLE_EQ(f.medianSpareTries, 2.0) << "spare tries count the won runs only";
  EXPECT_DOUBLE_EQ(f.medianTriesUsed, 5.0);
  EXPECT_DOUBLE_EQ(f.medianSecondsToWin, 10.5) << "time to win counts the won runs only";
  EXPECT_DOUBLE_EQ(f.medianScore, 40.0);
  EXPECT_NEAR(f.pointShare.at("bottle") + f.pointShare.at("plate"), 1.0, 1e-9);

  auto level = [](int n, double rate) {
    LevelFigures l;
    l.level = n;
    l.winRate = rate;
    return l;
  };
  // Level 12 is missing: 11 to 13 is no jump between neighbours.
  auto curve = SummariseCurve({level(10, 1.0), level(11, 0.9), level(13, 0.2), level(14, 0.6), level(15, 0.5)});
  ASSERT_TRUE(curve);
  EXPECT_EQ(curve->lowestLevel, 13);
  EXPECT_DOUBLE_EQ(curve->lowestWinRate, 0.2);
  EXPECT_EQ(curve->jumpFrom, 13);
  EXPECT_NEAR(curve->jump, 0.4, 1e-9);
  EXPECT_FALSE(SummariseCurve({}));
}

}  // namespace
}  // namespace marksman::testing
