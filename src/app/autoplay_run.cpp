/*
 * Plays levels automatically, either in this process or spread over many copies of the program.
 * MakeAutoplayPlayer sets up one player that prints a JSON line per attempt. RunAutoplayReport
 * starts a copy for each skill and level, collects such lines from their output, and turns them
 * into attempts.jsonl, balance.json, balance.png and a short summary. Both use the results of
 * ParseLevelRange and ParseSkillList without testing them, so the options must have passed those
 * two before.
 */
#include "app/autoplay_run.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <deque>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <map>
#include <sstream>

#include <nlohmann/json.hpp>

#include "app/autoplay_player.h"
#include "app/autoplay_report.h"
#include "app/options.h"
#include "platform/core/engine.h"
#include "platform/device/child_process.h"
#include "progress/level_count.h"

namespace marksman {

using namespace platform;

namespace {

// Accepts a number only if it fills the whole text: an empty text, 12x, a leading plus or space,
// and a value too large for int all give nullopt.
std::optional<int> ParseInt(std::string_view text) {
  int v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return v;
}

// A different, repeatable seed for every skill and level of a report.
std::uint64_t JobSeed(std::uint64_t base, const std::string& skill, int level) {
  std::uint64_t h = base * 1469598103934665603ull;
  for (char c : skill) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  // The product is taken first and the remainder after it, so the seed lies between 0 and
  // 1000000006.
  return (h ^ static_cast<std::uint64_t>(level)) * 1099511628211ull % 1000000007ull;
}

std::string Fixed(double v, int decimals) {
  std::ostringstream s;
  s << std::fixed << std::setprecision(decimals) << v;
  return s.str();
}

}  // namespace

// A single number is a range of one level: 5 gives 5 to 5, and 3-9 gives 3 to 9. Half-open texts
// such as 3- or -5 fail because one side is empty, and 9-3 fails because it runs backwards.
std::optional<std::pair<int, int>> ParseLevelRange(std::string_view text) {
  const std::size_t dash = text.find('-');
  auto first = ParseInt(text.substr(0, dash));
  auto last = dash == std::string_view::npos ? first : ParseInt(text.substr(dash + 1));
  if (!first || !last || *first < 1 || *last > kLevelCount || *first > *last) return std::nullopt;
  return std::make_pair(*first, *last);
}

std::optional<std::vector<std::string>> ParseSkillList(std::string_view text) {
  std::vector<std::string> out;
  while (!text.empty()) {
    const std::size_t comma = text.find(',');
    const std::string_view name = text.substr(0, comma);
    if (!AutoplaySkill::Named(name)) return std::nullopt;
    // Repeated names are dropped and the order kept. A name listed twice would queue the same jobs
    // twice, with both copies sharing one save folder.
    if (std::find(out.begin(), out.end(), name) == out.end()) out.emplace_back(name);
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  if (out.empty()) return std::nullopt;
  return out;
}

std::unique_ptr<AutoplayPlayer> MakeAutoplayPlayer(Engine& engine, const AppOptions& options) {
  const auto range = ParseLevelRange(options.levels);
  const auto skills = ParseSkillList(options.skill);
  // The options were checked when parsed; one skill plays in a process.
  AutoplaySkill skill = *AutoplaySkill::Named(skills->front());
  // Scales the skill's own aim error, so 1 leaves the skill as it is and 2 doubles its error.
  skill.aimPixels *= options.aimError;
  AutoplayPlan plan;
  plan.firstLevel = range->first;
  plan.lastLevel = range->second;
  plan.runs = options.runs;
  plan.retries = options.retries;
  auto player = std::make_unique<AutoplayPlayer>(engine, skill, plan, options.seed);
  const std::string name = skill.name;
  // Captures the name by value, because the callback is called after this function has returned.
  player->onAttempt = [name](const AutoplayAttempt& a) {
    nlohmann::json line = AttemptToJson(a, name);
    // Memory after every level, so a long run shows whether it grows.
    if (auto memory = CurrentProcessMemory()) {
      line["autoplay"]["residentMB"] = std::round(static_cast<double>(memory->resident) / 1048576.0 * 10.0) / 10.0;
      line["autoplay"]["peakMB"] = std::round(static_cast<double>(memory->peakResident) / 1048576.0 * 10.0) / 10.0;
    }
    // The flush at the end of the line lets a parent process read an attempt as soon as it is
    // played.
    std::cout << line.dump() << std::endl;
  };
  return player;
}

int RunAutoplayReport(const AppOptions& options, const char* argv0) {
  const auto range = ParseLevelRange(options.levels);
  const auto skills = ParseSkillList(options.skill);
  std::error_code ec;
  const std::filesystem::path program = ProgramPath(argv0);
  std::filesystem::create_directories(options.report, ec);
  if (ec) {
    std::cerr << "marksman: cannot make the report folder " << options.report.string() << ": " << ec.message() << std::endl;
    return 1;
  }
  // Each copy of the game keeps its progress apart, under the report's folder.
  const std::filesystem::path work = options.report / "runs";
  // Clears what an earlier report left, so that no copy starts from old progress.
  std::filesystem::remove_all(work, ec);

  struct Job {
    std::string skill;
    int level = 0;
  };
  std::deque<Job> queue;
  for (const std::string& skill : *skills) {
    for (int level = range->first; level <= range->second; ++level) queue.push_back({skill, level});
  }
  const std::size_t total = queue.size();
  // A setting of 0 or less means one process per processor. At least one is needed, or the loop
  // below would never start a job and never end.
  const int jobs = std::max(1, options.jobs > 0 ? options.jobs : ProcessorCount());
  std::cerr << "balance report: " << total << " levels of " << options.runs << " runs on " << jobs << " processes"
            << std::endl;

  // Held through unique_ptr, so a process keeps its address while the vector grows or shrinks.
  struct Running {
    Job job;
    ChildProcess process;
    std::vector<std::string> lines;
    std::filesystem::path folder;
  };
  // Every attempt as the copies played it, one JSON line each, written as
  // each copy ends (a report cut short keeps what was played): what the
  // level tuner reads to weigh other tries and targets for the same play.
  std::ofstream attemptLines(options.report / "attempts.jsonl");
  if (!attemptLines) {
    std::cerr << "marksman: cannot write " << (options.report / "attempts.jsonl").string() << std::endl;
    return 1;
  }
  std::vector<std::unique_ptr<Running>> running;
  // Keyed by skill with all levels mixed; Summarise picks out the level later.
  std::map<std::string, std::vector<AutoplayAttempt>> attempts;
  std::size_t done = 0;
  int failures = 0;
  const auto started = std::chrono::steady_clock::now();

  while (!queue.empty() || !running.empty()) {
    while (!queue.empty() && static_cast<int>(running.size()) < jobs) {
      auto r = std::make_unique<Running>();
      r->job = queue.front();
      queue.pop_front();
      r->folder = work / (r->job.skill + "-" + std::to_string(r->job.level));
      std::filesystem::create_directories(r->folder, ec);
      // The frame limit grows with the number of runs: at a frame time of 0.02 a run gets 6000
      // frames, so 10 runs get 60000.
      std::vector<std::string> args{"--headless",
                                    "--autoplay",
                                    "--offline",
                                    "--levels",
                                    std::to_string(r->job.level),
                                    "--runs",
                                    std::to_string(options.runs),
                                    "--skill",
                                    r->job.skill,
                                    "--seed",
                                    std::to_string(JobSeed(options.seed, r->job.skill, r->job.level)),
                                    "--save-dir",
                                    r->folder.string(),
                                    // In full: the copies must play exactly as one game
                                    // on its own does, and a frame time rounded to eight
                                    // digits plays a long run of a level differently.
                                    "--frame-time",
                                    Fixed(options.frameTime, 17),
                                    "--aim-error",
                                    Fixed(options.aimError, 4),
                                    // A copy that never finishes is stopped: two minutes of frames a run.
                                    "--frames",
                                    std::to_string(static_cast<long long>(options.runs) *
                                                   static_cast<long long>(120.0 / options.frameTime))};
      if (!options.dataDir.empty()) {
        args.push_back("--data-dir");
        args.push_back(options.dataDir.string());
      }
      std::string error;
      auto child = ChildProcess::Start(program, args, r->folder / "stderr.log", error);
      if (!child) {
        std::cerr << "marksman: " << error << std::endl;
        return 1;
      }
      r->process = std::move(*child);
      running.push_back(std::move(r));
    }

    // Rebuilt on each pass, because copies were started above or removed below since the last one.
    std::vector<ChildProcess*> waiting;
    for (auto& r : running) waiting.push_back(&r->process);
    ChildProcess::WaitForAny(waiting, std::chrono::milliseconds(200));

    for (auto it = running.begin(); it != running.end();) {
      Running& r = **it;
      // True means the copy may still write, so it is looked at again on the next pass. Its lines
      // gather in r.lines and are parsed once, after it has ended.
      if (r.process.ReadLines(r.lines, std::chrono::milliseconds(0))) {
        ++it;
        continue;
      }
      const int status = r.process.Wait();
      int wins = 0;
      int runs = 0;
      for (const std::string& text : r.lines) {
        // Parsing without exceptions gives a discarded value for text that is not JSON, which
        // AttemptFromJson refuses. Other output of the game is skipped this way.
        auto json = nlohmann::json::parse(text, nullptr, false);
        auto attempt = AttemptFromJson(json);
        if (!attempt) continue;
        ++runs;
        if (attempt->second.won) ++wins;
        attemptLines << AttemptToJson(attempt->second, attempt->first).dump() << "\n";
        attempts[attempt->first].push_back(attempt->second);
      }
      attemptLines.flush();
      ++done;
      const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
      std::cerr << "[" << done << "/" << total << ", " << Fixed(seconds, 0) << " s] " << r.job.skill << " level "
                << r.job.level << ": " << wins << "/" << runs << " won";
      // A copy can end with status 0 and still have played too few runs, so both are checked. The
      // attempts it did finish stay in the figures.
      if (status != 0 || runs < options.runs) {
        ++failures;
        std::cerr << " (the game ended with status " << status << " after " << runs << " of " << options.runs
                  << " runs; its log: " << (r.folder / "stderr.log").string() << ")";
      }
      std::cerr << std::endl;
      // Has to come last, since erasing destroys the object r refers to.
      it = running.erase(it);
    }
  }

  SkillFigures figures;
  for (const std::string& skill : *skills) {
    // Creates the entry even if no attempt came back, so the skill still gets its band in the
    // chart.
    std::vector<LevelFigures>& rows = figures[skill];
    for (int level = range->first; level <= range->second; ++level) {
      LevelFigures f = Summarise(level, attempts[skill]);
      // Rows are added in rising level order, which SummariseCurve relies on. Levels without
      // attempts are left out, so they show as gaps and not as a win rate of 0.
      if (f.runs > 0) rows.push_back(std::move(f));
    }
  }
  const nlohmann::json report = ReportJson(figures, options.runs);
  {
    std::ofstream out(options.report / "balance.json");
    out << report.dump(2) << "\n";
    // One test after writing also covers a file that could not be opened, since a failed stream
    // ignores output.
    if (!out) {
      std::cerr << "marksman: cannot write " << (options.report / "balance.json").string() << std::endl;
      return 1;
    }
  }
  std::string error;
  if (!WriteReportChart(options.report / "balance.png", figures, error)) {
    std::cerr << "marksman: " << error << std::endl;
    return 1;
  }
  // The lines a level author looks at first.
  for (const auto& [skill, rows] : figures) {
    std::cout << skill << ":";
    for (const LevelFigures& f : rows) {
      // Prints the first level and the multiples of 25: a range of 10 to 60 shows L10, L25 and
      // L50.
      if (f.level == range->first || f.level % 25 == 0) std::cout << " L" << f.level << " " << Fixed(f.winRate * 100.0, 0) << "%";
    }
    if (auto curve = SummariseCurve(rows)) {
      std::cout << "; lowest L" << curve->lowestLevel << " " << Fixed(curve->lowestWinRate * 100.0, 0)
                << "%; largest jump L" << curve->jumpFrom << "-L" << curve->jumpFrom + 1 << " "
                << Fixed(curve->jump * 100.0, 0) << " points";
    }
    std::cout << "\n";
  }
  std::cout << "report: " << (options.report / "balance.json").string() << ", "
            << (options.report / "balance.png").string() << ", " << (options.report / "attempts.jsonl").string()
            << std::endl;
  // After a failure the folder stays, because the messages above point to the logs in it. The
  // report is complete by then, and the status of 1 tells a calling script that some runs are
  // missing or a copy ended badly.
  if (failures == 0) std::filesystem::remove_all(work, ec);
  return failures == 0 ? 0 : 1;
}

}  // namespace marksman
