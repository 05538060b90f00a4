#include "level_play/level_catalog.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/core/assert.h"
#include "platform/core/log.h"

namespace marksman {

namespace {

using nlohmann::json;

// Collects the first problem found, with where it was found.
struct Checker {
  std::string source;
  std::string where;
  std::string error;

  bool Fail(const std::string& message) {
    if (error.empty()) error = source + ": " + (where.empty() ? "" : where + ": ") + message;
    return false;
  }

  bool Int(const json& obj, const char* field, int& out, int min, int max) {
    if (!obj.contains(field)) return Fail(std::string("\"") + field + "\" is missing");
    const json& v = obj[field];
    if (!v.is_number_integer()) return Fail(std::string("\"") + field + "\" must be a whole number");
    long long n = v.get<long long>();
    if (n < min || n > max) {
      return Fail(std::string("\"") + field + "\" is " + std::to_string(n) + ", must be " +
                  (max == 1 << 30 ? "at least " + std::to_string(min)
                                  : "from " + std::to_string(min) + " to " + std::to_string(max)));
    }
    out = static_cast<int>(n);
    return true;
  }

  bool Float(const json& obj, const char* field, float& out, bool required = true) {
    if (!obj.contains(field)) return required ? Fail(std::string("\"") + field + "\" is missing") : true;
    const json& v = obj[field];
    if (!v.is_number() || !std::isfinite(v.get<double>())) return Fail(std::string("\"") + field + "\" must be a number");
    out = v.get<float>();
    return true;
  }

  bool Vec3(const json& obj, const char* field, glm::vec3& out, bool required = true) {
    if (!obj.contains(field)) return required ? Fail(std::string("\"") + field + "\" is missing") : true;
    const json& v = obj[field];
    if (!v.is_array() || v.size() != 3) return Fail(std::string("\"") + field + "\" must be three numbers");
    for (int i = 0; i < 3; ++i) {
      if (!v[i].is_number() || !std::isfinite(v[i].get<double>())) {
        return Fail(std::string("\"") + field + "\" must be three numbers");
      }
      out[i] = v[i].get<float>();
    }
    return true;
  }

  bool Color(const json& obj, const char* field, glm::vec3& out, bool required = true) {
    if (!obj.contains(field)) return required ? Fail(std::string("\"") + field + "\" is missing") : true;
    const json& v = obj[field];
    auto bad = [&] { return Fail(std::string("\"") + field + "\" must be a colour like \"#a0b0c0\""); };
    if (!v.is_string()) return bad();
    std::string s = v.get<std::string>();
    if (s.size() != 7 || s[0] != '#') return bad();
    for (int i = 0; i < 3; ++i) {
      int value = 0;
      for (int j = 0; j < 2; ++j) {
        char c = s[static_cast<std::size_t>(1 + 2 * i + j)];
        int digit = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
        if (digit < 0) return bad();
        value = value * 16 + digit;
      }
      out[i] = static_cast<float>(value) / 255.0f;
    }
    return true;
  }
};

bool ParseEnvironment(Checker& c, const json& e, EnvironmentDef& env) {
  if (!e.is_object()) return c.Fail("must be an object");
  if (!e.contains("name") || !e["name"].is_string()) return c.Fail("\"name\" is missing");
  env.name = e["name"].get<std::string>();
  if (!c.Color(e, "skyTop", env.skyTop) || !c.Color(e, "skyHorizon", env.skyHorizon) ||
      !c.Color(e, "ground", env.ground) || !c.Color(e, "ambient", env.ambient)) {
    return false;
  }
  if (e.contains("fog")) {
    const json& f = e["fog"];
    if (!c.Color(f, "color", env.fogColor) || !c.Float(f, "start", env.fogStart) || !c.Float(f, "end", env.fogEnd)) return false;
    if (env.fogEnd <= env.fogStart) return c.Fail("fog \"end\" must lie beyond \"start\"");
  }
  if (e.contains("sun")) {
    const json& s = e["sun"];
    if (!c.Vec3(s, "direction", env.sunDirection) || !c.Color(s, "color", env.sunColor) ||
        !c.Float(s, "intensity", env.sunIntensity, false)) {
      return false;
    }
    if (glm::length(env.sunDirection) < 1e-4f) return c.Fail("sun \"direction\" must not be zero");
    env.sunDirection = glm::normalize(env.sunDirection);
  }
  if (e.contains("hills")) {
    const json& h = e["hills"];
    if (!c.Float(h, "height", env.hillHeight) || !c.Float(h, "scale", env.hillScale)) return false;
    if (h.contains("seed") && !c.Int(h, "seed", env.hillSeed, 0, 1 << 30)) return false;
  }
  if (e.contains("decor") && e["decor"].is_string()) env.decor = e["decor"].get<std::string>();
  return true;
}

std::optional<PropDef::Kind> KindOf(const std::string& s) {
  if (s == "bottle") return PropDef::Kind::Bottle;
  if (s == "crate") return PropDef::Kind::Crate;
  if (s == "plate") return PropDef::Kind::Plate;
  if (s == "shelf") return PropDef::Kind::Shelf;
  if (s == "cart") return PropDef::Kind::Cart;
  if (s == "windmill") return PropDef::Kind::Windmill;
  if (s == "board") return PropDef::Kind::TurningBoard;
  return std::nullopt;
}

bool ParseProp(Checker& c, const json& p, PropDef& prop, bool carried) {
  if (!p.is_object()) return c.Fail("must be an object");
  if (!p.contains("kind") || !p["kind"].is_string()) return c.Fail("\"kind\" is missing");
  auto kind = KindOf(p["kind"].get<std::string>());
  if (!kind) return c.Fail("unknown kind \"" + p["kind"].get<std::string>() + "\"");
  prop.kind = *kind;
  if (carried) {
    if (!prop.IsTarget()) return c.Fail("only bottles, crates and plates can be carried");
    if (!c.Vec3(p, "offset", prop.offset)) return false;
  } else if (!c.Vec3(p, "position", prop.position)) {
    return false;
  }
  if (prop.IsTarget() && !c.Int(p, "points", prop.points, 0, 1 << 30)) return false;
  if (p.contains("name")) {
    if (!p["name"].is_string()) return c.Fail("\"name\" must be text");
    prop.name = p["name"].get<std::string>();
  }
  if (prop.kind == PropDef::Kind::Crate && prop.name.empty()) prop.name = "Destroy";
  if (!c.Color(p, "color", prop.color, false)) return false;
  if (prop.kind == PropDef::Kind::Cart && !c.Vec3(p, "end", prop.endPosition)) return false;
  if (!c.Float(p, "speed", prop.speed, false)) return false;
  if (prop.kind == PropDef::Kind::Cart && prop.speed <= 0.0f) return c.Fail("\"speed\" must be above 0");
  if (p.contains("targets")) {
    if (prop.IsTarget()) return c.Fail("a target cannot carry targets");
    const json& list = p["targets"];
    if (!list.is_array()) return c.Fail("\"targets\" must be a list");
    std::string outer = c.where;
    for (std::size_t i = 0; i < list.size(); ++i) {
      c.where = outer + ": target " + std::to_string(i);
      PropDef t;
      if (!ParseProp(c, list[i], t, true)) return false;
      prop.targets.push_back(std::move(t));
    }
    c.where = outer;
  }
  if (!prop.IsTarget() && prop.targets.empty() && prop.kind != PropDef::Kind::Windmill) {
    return c.Fail("a " + p["kind"].get<std::string>() + " must carry at least one target");
  }
  return true;
}

bool ParseLevel(Checker& c, const json& l, LevelDef& level, int environmentCount) {
  if (!l.is_object()) return c.Fail("must be an object");
  if (!l.contains("record") || !l["record"].is_object()) return c.Fail("\"record\" is missing");
  const json& r = l["record"];
  LevelManager& rec = level.record;
  if (!r.contains("Weapon_Type") || !r["Weapon_Type"].is_string()) return c.Fail("\"Weapon_Type\" is missing");
  std::string weapon = r["Weapon_Type"].get<std::string>();
  if (weapon == "Sniper") {
    rec.Weapon_Type = LevelManager::WeaponType::Sniper;
  } else if (weapon == "Shotgun") {
    rec.Weapon_Type = LevelManager::WeaponType::Shotgun;
  } else {
    return c.Fail("\"Weapon_Type\" is \"" + weapon + "\", must be \"Sniper\" or \"Shotgun\"");
  }
  if (!c.Int(r, "L_Try_No", rec.L_Try_No, 1, 1 << 30) || !c.Int(r, "L_Score", rec.L_Score, 0, 1 << 30) ||
      !c.Int(r, "Envirment", rec.Envirment, 0, environmentCount - 1) || !c.Int(r, "Gun_No", rec.Gun_No, 0, 1 << 30) ||
      !c.Int(r, "T_Score", rec.T_Score, 0, 1 << 30)) {
    return false;
  }
  if (!l.contains("shootingPosition") || !l["shootingPosition"].is_object()) return c.Fail("\"shootingPosition\" is missing");
  const json& s = l["shootingPosition"];
  if (!c.Vec3(s, "position", level.shootingPosition) || !c.Float(s, "yaw", level.yaw) || !c.Float(s, "pitch", level.pitch, false)) {
    return false;
  }
  if (!l.contains("props") || !l["props"].is_array() || l["props"].empty()) return c.Fail("\"props\" must list the level's props");
  std::string outer = c.where;
  for (std::size_t i = 0; i < l["props"].size(); ++i) {
    c.where = outer + ": prop " + std::to_string(i);
    const json& entry = l["props"][i];
    if (entry.is_object() && entry.contains("kind") && entry["kind"].is_string() &&
        IsNpcGroupKind(entry["kind"].get<std::string>())) {
      // A level plays on without a group that cannot be built from its entry.
      std::string problem;
      if (auto group = ParseNpcGroup(entry, problem)) {
        level.npcGroups.push_back(std::move(*group));
      } else {
        platform::LogError(c.source + ": " + c.where + ": " + problem + ": the NPC group is left out");
      }
      continue;
    }
    PropDef p;
    if (!ParseProp(c, entry, p, false)) return false;
    level.props.push_back(std::move(p));
  }
  c.where = outer;
  return true;
}

std::unique_ptr<LevelCatalog>& Slot() {
  static std::unique_ptr<LevelCatalog> current;
  return current;
}

}  // namespace

std::optional<LevelCatalog> LevelCatalog::Parse(const std::string& text, const std::string& source, std::string& error) {
  Checker c{source, "", ""};
  json doc = json::parse(text, nullptr, false);
  if (doc.is_discarded()) {
    error = source + ": not valid JSON";
    return std::nullopt;
  }
  LevelCatalog catalog;
  if (!doc.is_object() || !doc.contains("environments") || !doc["environments"].is_array() ||
      doc["environments"].empty()) {
    error = source + ": \"environments\" must list at least one environment";
    return std::nullopt;
  }
  for (std::size_t i = 0; i < doc["environments"].size(); ++i) {
    c.where = "environment " + std::to_string(i);
    EnvironmentDef env;
    if (!ParseEnvironment(c, doc["environments"][i], env)) {
      error = c.error;
      return std::nullopt;
    }
    catalog.environments.push_back(std::move(env));
  }
  if (!doc.contains("levels") || !doc["levels"].is_array()) {
    error = source + ": \"levels\" is missing";
    return std::nullopt;
  }
  const json& levels = doc["levels"];
  if (levels.size() != kLevelCount) {
    error = source + ": has " + std::to_string(levels.size()) + " levels, the game needs " + std::to_string(kLevelCount);
    return std::nullopt;
  }
  for (std::size_t i = 0; i < levels.size(); ++i) {
    c.where = "level " + std::to_string(i + 1);
    LevelDef level;
    if (!ParseLevel(c, levels[i], level, static_cast<int>(catalog.environments.size()))) {
      error = c.error;
      return std::nullopt;
    }
    catalog.levels.push_back(std::move(level));
  }
  return catalog;
}

std::optional<LevelCatalog> LevelCatalog::Load(const std::filesystem::path& file, std::string& error) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = file.string() + ": cannot be read";
    return std::nullopt;
  }
  std::ostringstream ss;
  ss << in.rdbuf();
  return Parse(ss.str(), file.filename().string(), error);
}

const LevelCatalog& LevelCatalog::Current() {
  MK_ASSERT(Slot(), "no level catalog loaded: the app loads data/levels.json at start");
  return *Slot();
}

bool LevelCatalog::HasCurrent() { return Slot() != nullptr; }

void LevelCatalog::SetCurrent(LevelCatalog catalog) { Slot() = std::make_unique<LevelCatalog>(std::move(catalog)); }

int BestReachableScore(const LevelDef& level, int shots) {
  std::vector<int> once;
  int repeatable = 0;
  auto add = [&](const PropDef& t) {
    if (t.BreaksOnHit()) {
      once.push_back(t.points);
    } else {
      repeatable = std::max(repeatable, t.points);
    }
  };
  for (const PropDef& p : level.props) {
    if (p.IsTarget()) add(p);
    for (const PropDef& t : p.targets) add(t);
  }
  // An NPC books its points on each of the player's hits up to the ones it
  // surely takes, whatever the other NPCs do to it.
  for (const NpcGroupDef& group : level.npcGroups) {
    for (const NpcScoreTarget& npc : NpcScoreTargets(group)) {
      once.insert(once.end(), static_cast<std::size_t>(std::max(0, npc.sureHits)), npc.points);
    }
  }
  std::sort(once.begin(), once.end(), std::greater<>());
  int total = 0;
  std::size_t next = 0;
  for (int shot = 0; shot < shots; ++shot) {
    int best = repeatable;
    if (next < once.size() && once[next] >= best) best = once[next++];
    total += best;
  }
  return total;
}

}  // namespace marksman
