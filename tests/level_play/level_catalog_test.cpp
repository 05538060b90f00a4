// The game's levels: the shipped file is sound and every level can be won.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

#include "level_play/level_catalog.h"
#include "platform/core/log.h"
#include "scenes/level_builder.h"

namespace marksman {
namespace {

// Reads the file afresh on each call, so a test can damage its own copy of the text. A file that
// cannot be opened gives an empty string, which then fails in whichever parser receives it.
std::string ShippedText() {
  std::ifstream in(std::string(MARKSMAN_SOURCE_DIR) + "/data/levels.json");
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Parsed once, on the first call, and shared by the tests through a const reference. A parse error
// is reported in the test that happens to call first; from then on callers get an empty catalog,
// so loops over its levels run zero times.
const LevelCatalog& Shipped() {
  static LevelCatalog catalog = [] {
    std::string error;
    auto c = LevelCatalog::Parse(ShippedText(), "levels.json", error);
    EXPECT_TRUE(c) << error;
    return c ? *c : LevelCatalog{};
  }();
  return catalog;
}

TEST(LevelCatalogTest, ShippedLevelsLoad) {
  const LevelCatalog& c = Shipped();
  // Later tests index levels up to 99 by fixed numbers, and the parser itself refuses any other
  // count, as the 99-level case below shows.
  ASSERT_EQ(c.levels.size(), 100u);
  EXPECT_GE(c.environments.size(), 4u);
}

// L_Score is the score a level asks for and L_Try_No the shots it grants. BestReachableScore adds
// up the best use of those shots, so a level that fails here cannot be won even without a miss.
// Raising a level's score, or cutting its tries, props or people, can trip this.
TEST(LevelCatalogTest, EveryLevelCanBeWonWithItsShots) {
  for (std::size_t i = 0; i < Shipped().levels.size(); ++i) {
    const LevelDef& l = Shipped().levels[i];
    EXPECT_GE(BestReachableScore(l, l.record.L_Try_No), l.record.L_Score) << "level index " << i;
  }
}

TEST(LevelCatalogTest, DifficultyRisesAndBothWeaponsAppearThroughout) {
  // Mean ground distance from the shooter to the props of the levels in [from, to) that use weapon
  // w. Height is left out, since only x and z are compared. Props are pooled over the levels, so a
  // level with many props weighs more than one with few.
  auto meanDistance = [](std::size_t from, std::size_t to, LevelManager::WeaponType w) {
    double sum = 0;
    int n = 0;
    for (std::size_t i = from; i < to; ++i) {
      const LevelDef& l = Shipped().levels[i];
      if (l.record.Weapon_Type != w) continue;
      for (const PropDef& p : l.props) {
        sum += glm::distance(glm::vec2(p.position.x, p.position.z), glm::vec2(l.shootingPosition.x, l.shootingPosition.z));
        ++n;
      }
    }
    // If no level in the range uses the weapon, this is 0.0 / 0, which is NaN. A comparison with
    // NaN is false, so the EXPECT_GT below then fails instead of passing unnoticed.
    return sum / n;
  };
  for (auto w : {LevelManager::WeaponType::Sniper, LevelManager::WeaponType::Shotgun}) {
    // The last twenty levels against the first twenty, for each weapon by itself: if the early
    // props stand 20 m away on average, the late ones must average more than 30 m.
    EXPECT_GT(meanDistance(80, 100, w), 1.5 * meanDistance(0, 20, w));
  }
  // Tries left over when each target is hit without a miss. It needs one shot for each prop target
  // and sureHits shots for each person.
  auto spare = [](std::size_t i) {
    const LevelDef& l = Shipped().levels[i];
    int targets = 0;
    // A prop that is itself a target counts as one; any other counts by what it carries, so a
    // shelf with two bottles adds 2 and a prop with no targets adds 0.
    for (const PropDef& p : l.props) targets += p.IsTarget() ? 1 : static_cast<int>(p.targets.size());
    for (const NpcGroupDef& g : l.npcGroups) {
      for (const NpcScoreTarget& npc : NpcScoreTargets(g)) targets += npc.sureHits;
    }
    return l.record.L_Try_No - targets;
  };
  // Only the two ends are compared, so a level in between may be more or less generous than its
  // neighbours.
  EXPECT_GT(spare(0), spare(99));
  // The quarters are the level indices 0 to 24, 25 to 49, 50 to 74 and 75 to 99. Each must hold at
  // least one level of either weapon, but their proportion is free.
  for (std::size_t quarter = 0; quarter < 4; ++quarter) {
    int sniper = 0;
    int shotgun = 0;
    for (std::size_t i = quarter * 25; i < quarter * 25 + 25; ++i) {
      (Shipped().levels[i].record.Weapon_Type == LevelManager::WeaponType::Sniper ? sniper : shotgun)++;
    }
    EXPECT_GT(sniper, 0);
    EXPECT_GT(shotgun, 0);
  }
}

// Pins how BestReachableScore spends its shots: on the highest points first, with a bottle paying
// once and a plate paying on every hit.
TEST(LevelCatalogTest, ReachableScoreCountsBreakingTargetsOnceAndPlatesAgain) {
  LevelDef l;
  PropDef bottle;
  bottle.kind = PropDef::Kind::Bottle;
  bottle.points = 10;
  PropDef plate;
  plate.kind = PropDef::Kind::Plate;
  plate.points = 15;
  PropDef shelf;
  shelf.kind = PropDef::Kind::Shelf;
  shelf.targets = {bottle, bottle};
  // A copy of the bottle keeps its kind, so the 40 points can be taken only once, however many
  // shots there are.
  PropDef big = bottle;
  big.points = 40;
  l.props = {bottle, shelf, big};
  // Two shots take the 40 and one of the three 10-point bottles. The two on the shelf count like
  // the one standing alone.
  EXPECT_EQ(BestReachableScore(l, 2), 50);
  // There are four bottles for nine shots, so 40 + 10 + 10 + 10 is the ceiling and five shots earn
  // nothing.
  EXPECT_EQ(BestReachableScore(l, 9), 70) << "each bottle breaks on its first hit";
  l.props.push_back(plate);
  // The plate survives its hit, so the third shot earns its 15 points again instead of a bottle's
  // 10: 70, where a plate that paid once would give 40 + 15 + 10 = 65.
  EXPECT_EQ(BestReachableScore(l, 3), 40 + 15 + 15);
}

// These faults make Parse refuse the whole file, unlike the settings further down that fall back
// to a default. Levels are counted from 1 in the messages, so index 36 is reported as level 37,
// while props and environments are counted from 0.
TEST(LevelCatalogTest, BadFilesNameTheLevelAndTheField) {
  using nlohmann::json;
  json base = json::parse(ShippedText());
  // The damage edits a copy of the shipped document, and message is the part of the error that
  // must appear. A substring is enough, so some cases leave out the file name or the end of the
  // sentence.
  struct Case {
    std::function<void(json&)> damage;
    std::string message;
  };
  std::vector<Case> cases = {
      {[](json& d) { d["levels"][36]["record"]["L_Try_No"] = -2; }, "levels.json: level 37: \"L_Try_No\" is -2, must be at least 1"},
      {[](json& d) { d["levels"][0]["record"].erase("L_Score"); }, "levels.json: level 1: \"L_Score\" is missing"},
      {[](json& d) { d["levels"][4]["record"]["Weapon_Type"] = "Bow"; }, "level 5: \"Weapon_Type\" is \"Bow\""},
      {[](json& d) { d["levels"][9]["record"]["Envirment"] = 17; }, "level 10: \"Envirment\" is 17, must be from 0 to"},
      {[](json& d) { d["levels"][2]["props"][0]["kind"] = "dragon"; }, "level 3: prop 0: unknown kind \"dragon\""},
      {[](json& d) { d["levels"][2]["props"][0]["position"] = json::array({1, 2}); }, "level 3: prop 0: \"position\" must be three numbers"},
      {[](json& d) { d["levels"][2]["props"] = json::array(); }, "level 3: \"props\" must list"},
      {[](json& d) { d["levels"].erase(d["levels"].begin()); }, "has 99 levels, the game needs 100"},
      {[](json& d) { d["environments"][1]["ground"] = "green"; }, "environment 1: \"ground\" must be a colour"},
      {[](json& d) { d["levels"][2]["props"][0]["position"] = json::array({1e30, 0, 40}); },
       "level 3: prop 0: \"position\" has 1e+30, must lie within 10000 m of the centre"},
      {[](json& d) { d["levels"][7]["shootingPosition"]["position"] = json::array({0, -2e4, 0}); },
       "level 8: \"position\" has -20000, must lie within 10000 m"},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case: with an earlier fault still in the document, Parse could report
    // that one instead of the one under test.
    json doc = base;
    c.damage(doc);
    std::string error;
    EXPECT_FALSE(LevelCatalog::Parse(doc.dump(), "levels.json", error));
    EXPECT_NE(error.find(c.message), std::string::npos) << "got: " << error << "\nwanted: " << c.message;
  }
  std::string error;
  EXPECT_FALSE(LevelCatalog::Parse("{ not json", "levels.json", error));
  // Compared whole, unlike the cases above: the message carries the file name given to Parse and
  // no detail from the JSON library.
  EXPECT_EQ(error, "levels.json: not valid JSON");
  EXPECT_FALSE(LevelCatalog::Load("/nonexistent/levels.json", error));
  EXPECT_NE(error.find("cannot be read"), std::string::npos);
}

// The order matters: the direct Parse supplies the wanted error, a good background parse sets the
// current catalog, and only then is a broken one tried, so that there is a catalog to keep.
TEST(LevelCatalogTest, ABackgroundParseGivesWhatParseGivesAndABrokenFileLeavesTheCatalogAsItWas) {
  nlohmann::json broken = nlohmann::json::parse(ShippedText());
  broken["levels"][56]["record"]["L_Try_No"] = -2;
  std::string wanted;
  // Parse hands its result back and leaves the current catalog alone, so this serves only to
  // collect the error text, here for level 57 (index 56).
  ASSERT_FALSE(LevelCatalog::Parse(broken.dump(), "levels.json", wanted));

  // The shipped file read meanwhile becomes the current catalog.
  LevelCatalog::ParseInBackground(ShippedText(), "levels.json");
  // This must hold as soon as the parse has been started, before FinishBackgroundParse is called.
  EXPECT_TRUE(LevelCatalog::HasCurrent());
  std::string error;
  ASSERT_TRUE(LevelCatalog::FinishBackgroundParse(error)) << error;
  const LevelCatalog& current = LevelCatalog::Current();
  ASSERT_EQ(current.levels.size(), Shipped().levels.size());
  EXPECT_EQ(current.environments.size(), Shipped().environments.size());
  for (std::size_t i = 0; i < current.levels.size(); ++i) {
    EXPECT_EQ(current.levels[i].record.L_Score, Shipped().levels[i].record.L_Score) << "level " << i + 1;
    EXPECT_EQ(current.levels[i].props.size(), Shipped().levels[i].props.size()) << "level " << i + 1;
  }
  // A second call with no parse pending succeeds, so a caller need not remember whether it has
  // already waited.
  EXPECT_TRUE(LevelCatalog::FinishBackgroundParse(error)) << "nothing left to wait for";

  // A broken one says what Parse says, and the catalog stays the one before.
  const LevelCatalog* before = &LevelCatalog::Current();
  LevelCatalog::ParseInBackground(broken.dump(), "levels.json");
  EXPECT_FALSE(LevelCatalog::FinishBackgroundParse(error));
  // The background path must pass on the very same text as a direct Parse, including the level
  // number and the field.
  EXPECT_EQ(error, wanted);
  // The addresses are compared, not the contents: after a failed parse the current catalog is
  // still the same object, so the references taken earlier still point at it.
  EXPECT_EQ(&LevelCatalog::Current(), before);
}

// A number out of range here is not an error: Parse succeeds, puts a default in its place and logs
// one line naming the place, the value, the range and the default used.
TEST(LevelCatalogTest, SettingsOutOfRangeAreLoggedAndTakeTheirDefault) {
  using nlohmann::json;
  const json base = json::parse(ShippedText());
  // One bad setting: read fetches the field that was damaged, fallback is the value it must then
  // have, and line is what the log must contain.
  struct Case {
    std::function<void(json&)> damage;
    std::function<float(const LevelCatalog&)> read;
    float fallback;
    std::string line;
  };
  // Most fallbacks come from a default-constructed EnvironmentDef, but the log lines spell the
  // numbers out, such as "using 10" for the hill height. Changing a default therefore means
  // changing the text here too.
  const EnvironmentDef defaults;
  std::vector<Case> cases = {
      {[](json& d) { d["environments"][0]["hills"]["height"] = 1e30; },
       [](const LevelCatalog& c) { return c.environments[0].hillHeight; }, defaults.hillHeight,
       "levels.json: environment 0: \"height\" is 1e+30, must be from 0 to 500: using 10"},
      {[](json& d) { d["environments"][2]["hills"]["scale"] = 1e30; },
       [](const LevelCatalog& c) { return c.environments[2].hillScale; }, defaults.hillScale,
       "levels.json: environment 2: \"scale\" is 1e+30, must be from 0 to 1: using 0.02"},
      {[](json& d) { d["environments"][1]["hills"]["seed"] = 4000000000LL; },
       [](const LevelCatalog& c) { return static_cast<float>(c.environments[1].hillSeed); }, 1.0f,
       "levels.json: environment 1: \"seed\" is 4e+09, must be from 0 to 1000000: using 1"},
      {[](json& d) { d["environments"][3]["sun"]["intensity"] = -5; },
       [](const LevelCatalog& c) { return c.environments[3].sunIntensity; }, defaults.sunIntensity,
       "levels.json: environment 3: \"intensity\" is -5, must be from 0 to 10: using 1"},
      {[](json& d) { d["levels"][11]["shootingPosition"]["pitch"] = 400; },
       [](const LevelCatalog& c) { return c.levels[11].pitch; }, 0.0f,
       "levels.json: level 12: \"pitch\" is 400, must be from -89 to 89: using 0"},
  };
  for (const Case& c : cases) {
    json doc = base;
    c.damage(doc);
    // The log is shared by the whole process, so it is emptied before each parse; a line left by
    // an earlier case could otherwise satisfy the search below.
    platform::ClearRecentLog();
    std::string error;
    auto catalog = LevelCatalog::Parse(doc.dump(), "levels.json", error);
    ASSERT_TRUE(catalog) << "a setting out of range costs only that setting: " << error;
    EXPECT_EQ(c.read(*catalog), c.fallback) << c.line;
    const auto log = platform::RecentLog(20);
    EXPECT_NE(std::find_if(log.begin(), log.end(), [&](const std::string& l) { return l.find(c.line) != std::string::npos; }),
              log.end())
        << "wanted: " << c.line;
  }
  // The defaulted ground is the plain one, finite far out in the hills.
  json doc = base;
  // Both values at once: 1e30 still fits in a float, whose maximum is about 3.4e38, but a product
  // of two such values does not. Only replacing them at parse time keeps the height computed from
  // them finite.
  doc["environments"][0]["hills"] = json{{"height", 1e30}, {"scale", 1e30}};
  std::string error;
  auto catalog = LevelCatalog::Parse(doc.dump(), "levels.json", error);
  ASSERT_TRUE(catalog) << error;
  EXPECT_TRUE(std::isfinite(GroundHeight(catalog->environments[0], 420.0f, 400.0f)));
  // The shipped file keeps every setting in range.
  platform::ClearRecentLog();
  ASSERT_TRUE(LevelCatalog::Parse(ShippedText(), "levels.json", error)) << error;
  // "must be from" is the wording shared by the range messages in the table above, so any shipped
  // setting that had been replaced would show up here.
  for (const std::string& line : platform::RecentLog(50)) EXPECT_EQ(line.find("must be from"), std::string::npos) << line;
}

// The look of the environments and the levels' time, weather and dressing are
// optional: a bad value costs only itself, with a line saying what was used.
TEST(LevelCatalogTest, LookWeatherAndDressingWithBadValuesAreLoggedAndDefaulted) {
  using nlohmann::json;
  const json base = json::parse(ShippedText());
  // As in the test before, but read also squeezes list sizes, enum values and vector lengths into
  // a float, so that one table can hold every kind of field.
  struct Case {
    std::function<void(json&)> damage;
    std::function<float(const LevelCatalog&)> read;
    float fallback;
    std::string line;
  };
  // A valid entry to stand beside a bad one: a resulting size of 1 shows that the bad entry was
  // dropped and its neighbour kept, whichever of them comes first.
  const json rock = {{"kind", "rock"}, {"position", {1.0, 0.0, 30.0}}};
  // Bad list entries are dropped one by one, while a bad field inside an entry only takes its
  // default. The first basin case has x0 = 60 beyond x1 = 40, so one of two basins is left; in the
  // next, a word, a missing number and 2000 m rule out all three. The rock with scale 90 stays, at
  // scale 1, and the snow with density 7 still falls, at 0.5.
  std::vector<Case> cases = {
      {[](json& d) { d["environments"][1]["clouds"]["cover"] = 3; },
       [](const LevelCatalog& c) { return c.environments[1].cloudCover; }, 0.0f,
       "levels.json: environment 1: \"cover\" is 3, must be a number from 0 to 1: using 0"},
      {[](json& d) { d["environments"][0]["groundAlt"] = "sand"; },
       [](const LevelCatalog& c) { return glm::length(c.environments[0].groundAlt - c.environments[0].ground); }, 0.0f,
       "levels.json: environment 0: \"groundAlt\" is \"sand\", must be a colour like \"#a0b0c0\": using the default"},
      {[](json& d) { d["environments"][3]["water"]["level"] = 5; },
       [](const LevelCatalog& c) { return c.environments[3].waterLevel; }, EnvironmentDef{}.waterLevel,
       "levels.json: environment 3: \"level\" is 5, must be a number from -20 to -0.1: using -1.2"},
      {[](json& d) { d["environments"][3]["water"]["basins"] = {{60, 0, 40, 30}, {40, 0, 60, 30}}; },
       [](const LevelCatalog& c) { return static_cast<float>(c.environments[3].basins.size()); }, 1.0f,
       "levels.json: environment 3: basin 0 is [60,0,40,30], must be [x0, z0, x1, z1] within 1000 m, x0 < x1 and z0 < z1: left out"},
      {[](json& d) { d["environments"][3]["water"]["basins"] = {{40, 0, "far", 30}, {40, 0, 60}, {40, 0, 60, 2000}}; },
       [](const LevelCatalog& c) { return static_cast<float>(c.environments[3].basins.size()); }, 0.0f,
       "levels.json: environment 3: basin 2 is [40,0,60,2000], must be [x0, z0, x1, z1] within 1000 m"},
      {[](json& d) { d["environments"][3]["water"]["basins"] = "all of it"; },
       [](const LevelCatalog& c) { return static_cast<float>(c.environments[3].basins.size()); }, 0.0f,
       "levels.json: environment 3: \"basins\" must be a list of [x0, z0, x1, z1]: no basins"},
      {[](json& d) { d["environments"][2]["dusk"]["sun"]["direction"] = {0, 0, 0}; },
       [](const LevelCatalog& c) { return glm::length(c.environments[2].dusk.sunDirection); }, 1.0f,
       "levels.json: environment 2: \"direction\" is [0,0,0], must be three numbers, not all 0: using the default"},
      {[](json& d) { d["levels"][4]["timeOfDay"] = "noon"; },
       [](const LevelCatalog& c) { return static_cast<float>(c.levels[4].timeOfDay); }, static_cast<float>(TimeOfDay::Day),
       "levels.json: level 5: \"timeOfDay\" is \"noon\", must be \"day\" or \"dusk\": using \"day\""},
      {[](json& d) { d["levels"][7]["weather"] = {{"kind", "hail"}}; },
       [](const LevelCatalog& c) { return static_cast<float>(c.levels[7].weather.kind); },
       static_cast<float>(LevelWeather::Kind::None),
       "levels.json: level 8: weather \"kind\" is \"hail\", must be \"none\", \"snow\", \"rain\" or \"dust\": no weather"},
      {[](json& d) { d["levels"][10]["weather"] = {{"kind", "snow"}, {"density", 7}}; },
       [](const LevelCatalog& c) { return c.levels[10].weather.density; }, LevelWeather{}.density,
       "levels.json: level 11: \"density\" is 7, must be a number from 0 to 1: using 0.5"},
      {[&](json& d) { d["levels"][2]["dressing"] = {{{"kind", "statue"}, {"position", {0.0, 0.0, 9.0}}}, rock}; },
       [](const LevelCatalog& c) { return static_cast<float>(c.levels[2].dressing.size()); }, 1.0f,
       "levels.json: level 3: dressing 0: unknown kind \"statue\": left out"},
      {[&](json& d) { d["levels"][3]["dressing"] = {rock, {{"kind", "fence"}, {"position", {0.0, "up", 9.0}}}}; },
       [](const LevelCatalog& c) { return static_cast<float>(c.levels[3].dressing.size()); }, 1.0f,
       "levels.json: level 4: dressing 1: \"position\" must be three numbers within 10000 m of the centre: left out"},
      {[&](json& d) { d["levels"][5]["dressing"] = {{{"kind", "rock"}, {"position", {1.0, 0.0, 30.0}}, {"scale", 90}}}; },
       [](const LevelCatalog& c) { return c.levels[5].dressing.at(0).scale; }, 1.0f,
       "levels.json: level 6: dressing 0: \"scale\" is 90, must be a number from 0.25 to 4: using 1"},
  };
  for (const Case& c : cases) {
    json doc = base;
    c.damage(doc);
    platform::ClearRecentLog();
    std::string error;
    auto catalog = LevelCatalog::Parse(doc.dump(), "levels.json", error);
    ASSERT_TRUE(catalog) << "a bad look value costs only that value: " << error;
    // Compared with a tolerance of a few rounding steps, because some reads are vector lengths,
    // and the length of a default sun direction need not come out as exactly 1.
    EXPECT_FLOAT_EQ(c.read(*catalog), c.fallback) << c.line;
    const auto log = platform::RecentLog(20);
    EXPECT_NE(std::find_if(log.begin(), log.end(), [&](const std::string& l) { return l.find(c.line) != std::string::npos; }),
              log.end())
        << "wanted: " << c.line;
  }
  // The shipped file sets the new keys, all in range: five places, one with water, and dusk and weather on some levels.
  platform::ClearRecentLog();
  std::string error;
  auto shipped = LevelCatalog::Parse(ShippedText(), "levels.json", error);
  ASSERT_TRUE(shipped) << error;
  // Shorter than the phrase searched for in the previous test, so it also catches "must be a
  // number", "must be a colour" and "must be three numbers".
  for (const std::string& line : platform::RecentLog(50)) EXPECT_EQ(line.find("must be"), std::string::npos) << line;
  // An ASSERT, because the lines after it index environments 3 and 4 and must not run on a shorter
  // list.
  ASSERT_GE(shipped->environments.size(), 5u);
  EXPECT_TRUE(shipped->environments[3].water);
  EXPECT_FALSE(shipped->environments[3].basins.empty());
  EXPECT_GT(shipped->environments[4].groundVariation, 0.0f);
}

// Distance on the ground from (x, z) of `p` to a yard's rectangle, metres.
float GroundDistance(const NpcYardDef& yard, const glm::vec3& p) {
  // How far the point lies beyond the edge on each axis, or 0 within the yard's span. size.y is
  // the yard's extent along z. For a 10 by 6 yard centred on x 0, z 40, the point x 8, z 47 gives
  // 8 - 5 = 3 and 7 - 3 = 4, so it is 5 m away.
  const float dx = std::max(0.0f, std::abs(p.x - yard.centre.x) - yard.size.x * 0.5f);
  const float dz = std::max(0.0f, std::abs(p.z - yard.centre.z) - yard.size.y * 0.5f);
  return std::sqrt(dx * dx + dz * dz);
}

// Shortest ground distance between two yards, both taken as rectangles along the axes; 0 if they
// touch or overlap. Two 10 by 10 yards with centres 30 m apart along x have a gap of 30 - 10 = 20.
float YardGap(const NpcYardDef& a, const NpcYardDef& b) {
  const float dx = std::max(0.0f, std::abs(a.centre.x - b.centre.x) - (a.size.x + b.size.x) * 0.5f);
  const float dz = std::max(0.0f, std::abs(a.centre.z - b.centre.z) - (a.size.y + b.size.y) * 0.5f);
  return std::sqrt(dx * dx + dz * dz);
}

// People are listed among a level's "props" in the file but end up in npcGroups. The test finds
// the patrol of level 15, checks how it was read, then spoils its route and checks that nothing
// else in the level changes.
TEST(LevelCatalogTest, NpcGroupsComeFromPropsEntriesAndABadOneIsLoggedAndLeftOut) {
  using nlohmann::json;
  json doc = json::parse(ShippedText());
  // Level 15 is the first with people: a patrol.
  const json& entries = doc["levels"][14]["props"];
  // The size stands for "not found", which the ASSERT_LT after the loop turns into a failure
  // before the index is used.
  std::size_t patrolEntry = entries.size();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entries[i]["kind"] == "npc_patrol") patrolEntry = i;
  }
  ASSERT_LT(patrolEntry, entries.size());
  const LevelDef& shipped = Shipped().levels[14];
  ASSERT_EQ(shipped.npcGroups.size(), 1u);
  EXPECT_EQ(shipped.npcGroups[0].kind, NpcGroupKind::Patrol);
  EXPECT_EQ(shipped.npcGroups[0].route.size(), 2u);
  EXPECT_GT(shipped.npcGroups[0].points, 0);
  ASSERT_TRUE(shipped.npcGroups[0].yard);
  EXPECT_EQ(shipped.props.size(), entries.size() - 1) << "the group is no prop of its own";

  // One point in place of the route, where a patrol needs at least two to walk between.
  doc["levels"][14]["props"][patrolEntry]["route"] = json::array({json::array({0, 0, 40})});
  platform::ClearRecentLog();
  std::string error;
  auto damaged = LevelCatalog::Parse(doc.dump(), "levels.json", error);
  ASSERT_TRUE(damaged) << "a bad NPC entry costs the level only that group: " << error;
  const LevelDef& level = damaged->levels[14];
  EXPECT_TRUE(level.npcGroups.empty());
  EXPECT_EQ(level.props.size(), shipped.props.size());
  // The score asked for stays as the file has it, even though the patrol's points can no longer be
  // earned.
  EXPECT_EQ(level.record.L_Score, shipped.record.L_Score);
  int lines = 0;
  // The comparison adds 1 for each line that mentions the level. Exactly one is wanted: the group
  // is given up with a single message and nothing else in the level is complained about.
  for (const std::string& line : platform::RecentLog(50)) lines += line.find("level 15") != std::string::npos;
  EXPECT_EQ(lines, 1);
  // The number is the entry's place in the file's "props" list, which can differ from an index
  // into LevelDef::props because groups are taken out of that list.
  const std::string want = "levels.json: level 15: prop " + std::to_string(patrolEntry) +
                           ": npc_patrol: \"route\" must list at least 2 points: the NPC group is left out";
  const auto log = platform::RecentLog(50);
  const auto found = std::find_if(log.begin(), log.end(), [&](const std::string& l) { return l.find(want) != std::string::npos; });
  EXPECT_NE(found, log.end()) << "wanted: " << want;
}

TEST(LevelCatalogTest, ReachableScoreCountsEachNpcForTheHitsItSurelyTakes) {
  LevelDef l;
  PropDef bottle;
  bottle.kind = PropDef::Kind::Bottle;
  bottle.points = 10;
  l.props = {bottle};
  NpcGroupDef guards;
  guards.kind = NpcGroupKind::Guards;
  // Two posts make two guards of 30 points a hit, so at two hits each the group is worth up to
  // 120.
  guards.posts = {{{0.0f, 0.0f, 40.0f}, 0.0f}, {{3.0f, 0.0f, 40.0f}, 0.0f}};
  guards.points = 30;
  guards.hits = 2;
  NpcGroupDef fight;
  fight.kind = NpcGroupKind::Fight;
  fight.posts = {{{0.0f, 0.0f, 80.0f}, 0.0f}};
  fight.hunters = {{{0.0f, 0.0f, 90.0f}, 180.0f}};
  fight.points = 20;
  fight.hunterPoints = 50;
  // Despite the 2, the totals below count the people of a fight for one hit each: the hunter for
  // 50 and the guard for 20.
  fight.hits = 2;
  l.npcGroups = {guards, fight};
  struct Case {
    int shots;
    int best;
    const char* why;
  };
  // The best hits come first: 50 for one shot, 50 + 30 + 30 = 110 for three, 50 + 4 * 30 + 20 =
  // 190 for six. The bottle's 10 is taken by the seventh, so nine shots still give 200.
  const Case cases[] = {
      {1, 50, "the hunter's one sure hit"},
      {3, 110, "then the guards' hits"},
      {6, 190, "each guard takes two hits, the fighting guard one"},
      {9, 200, "nothing more to hit than the bottle"},
  };
  for (const Case& c : cases) EXPECT_EQ(BestReachableScore(l, c.shots), c.best) << c.why;
  // Index 1 is the fight. The flag is set on the copy inside the level, since changing the local
  // variable would no longer reach it. Without the fight, 4 * 30 + 10 = 130 is left.
  l.npcGroups[1].npcHitsCanDown = true;
  EXPECT_EQ(BestReachableScore(l, 9), 130) << "fighters that NPC shots may bring down are not counted on";
}

TEST(LevelCatalogTest, NpcGroupsKeepTheirDistanceFromTheShooterEachOtherAndTheProps) {
  int patrols = 0, guards = 0, fights = 0;
  for (std::size_t i = 0; i < Shipped().levels.size(); ++i) {
    const LevelDef& l = Shipped().levels[i];
    SCOPED_TRACE("level " + std::to_string(i + 1));
    for (std::size_t g = 0; g < l.npcGroups.size(); ++g) {
      const NpcGroupDef& group = l.npcGroups[g];
      const NpcYardDef yard = YardOf(group);
      const float toShooter = GroundDistance(yard, l.shootingPosition);
      const std::string problem = CheckShootingPosition(yard, l.shootingPosition);
      EXPECT_TRUE(problem.empty()) << problem;
      // Checked from the distance as well as through CheckShootingPosition, whose empty string
      // means no problem, so the two must agree on the shipped levels.
      EXPECT_GT(toShooter, kNpcShootRange + kShootingPositionMargin);
      switch (group.kind) {
        case NpcGroupKind::Patrol:
          ++patrols;
          EXPECT_GE(i, 14u) << "patrols start at level 15";
          break;
        case NpcGroupKind::Guards:
          ++guards;
          EXPECT_GE(i, 20u);
          break;
        case NpcGroupKind::Fight:
          ++fights;
          EXPECT_GE(i, 70u) << "fights are for the late levels";
          EXPECT_GT(toShooter, 30.0f);
          // With the flag set, BestReachableScore would leave the fighters out, and their points
          // could not count towards a level's score.
          EXPECT_FALSE(group.npcHitsCanDown) << "every fighter waits for the player's shot";
          break;
      }
      // Starting at g + 1 compares each pair of yards once and never a yard with itself, whose gap
      // would be 0.
      for (std::size_t h = g + 1; h < l.npcGroups.size(); ++h) EXPECT_GT(YardGap(yard, YardOf(l.npcGroups[h])), 30.0f);
      for (const PropDef& p : l.props) {
        EXPECT_GT(GroundDistance(yard, p.position), 1.0f) << "a prop on the yard";
        // A cart has a second position, the end of its track, which must keep clear of the yard
        // just as its start does.
        if (p.kind == PropDef::Kind::Cart) {
          EXPECT_GT(GroundDistance(yard, p.endPosition), 1.0f) << "a cart's track on the yard";
        }
      }
    }
  }
  // These count groups, not levels. They keep the test meaningful: with no groups in the file, the
  // loops above would pass without checking anything.
  EXPECT_GT(patrols, 20);
  EXPECT_GT(guards, 10);
  EXPECT_GE(fights, 3);
}

}  // namespace
}  // namespace marksman
