// The game's levels: the shipped file is sound and every level can be won.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

#include "level_play/level_catalog.h"

namespace marksman {
namespace {

std::string ShippedText() {
  std::ifstream in(std::string(MARKSMAN_SOURCE_DIR) + "/data/levels.json");
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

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
  ASSERT_EQ(c.levels.size(), 100u);
  EXPECT_GE(c.environments.size(), 4u);
}

TEST(LevelCatalogTest, EveryLevelCanBeWonWithItsShots) {
  for (std::size_t i = 0; i < Shipped().levels.size(); ++i) {
    const LevelDef& l = Shipped().levels[i];
    EXPECT_GE(BestReachableScore(l, l.record.L_Try_No), l.record.L_Score) << "level index " << i;
  }
}

TEST(LevelCatalogTest, DifficultyRisesAndBothWeaponsAppearThroughout) {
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
    return sum / n;
  };
  for (auto w : {LevelManager::WeaponType::Sniper, LevelManager::WeaponType::Shotgun}) {
    EXPECT_GT(meanDistance(80, 100, w), 1.5 * meanDistance(0, 20, w));
  }
  auto spare = [](std::size_t i) {
    const LevelDef& l = Shipped().levels[i];
    int targets = 0;
    for (const PropDef& p : l.props) targets += p.IsTarget() ? 1 : static_cast<int>(p.targets.size());
    for (const NpcGroupDef& g : l.npcGroups) {
      for (const NpcScoreTarget& npc : NpcScoreTargets(g)) targets += npc.sureHits;
    }
    return l.record.L_Try_No - targets;
  };
  EXPECT_GT(spare(0), spare(99));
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
  PropDef big = bottle;
  big.points = 40;
  l.props = {bottle, shelf, big};
  EXPECT_EQ(BestReachableScore(l, 2), 50);
  EXPECT_EQ(BestReachableScore(l, 9), 70) << "each bottle breaks on its first hit";
  l.props.push_back(plate);
  EXPECT_EQ(BestReachableScore(l, 3), 40 + 15 + 15);
}

TEST(LevelCatalogTest, BadFilesNameTheLevelAndTheField) {
  using nlohmann::json;
  json base = json::parse(ShippedText());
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
  };
  for (const Case& c : cases) {
    json doc = base;
    c.damage(doc);
    std::string error;
    EXPECT_FALSE(LevelCatalog::Parse(doc.dump(), "levels.json", error));
    EXPECT_NE(error.find(c.message), std::string::npos) << "got: " << error << "\nwanted: " << c.message;
  }
  std::string error;
  EXPECT_FALSE(LevelCatalog::Parse("{ not json", "levels.json", error));
  EXPECT_EQ(error, "levels.json: not valid JSON");
  EXPECT_FALSE(LevelCatalog::Load("/nonexistent/levels.json", error));
  EXPECT_NE(error.find("cannot be read"), std::string::npos);
}

}  // namespace
}  // namespace marksman
