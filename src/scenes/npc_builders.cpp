#include "scenes/npc_builders.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "first_person/ai.h"
#include "level_play/bullet_detecte.h"
#include "level_play/manger.h"
#include "platform/audio/game_clips.h"
#include "platform/core/log.h"
#include "platform/fpkit/health_component.h"
#include "platform/fpkit/npc_roster.h"
#include "platform/fpkit/npc_weapon.h"
#include "platform/fpkit/waypoint_set.h"
#include "platform/nav/navigation_service.h"
#include "platform/math/conventions.h"
#include "platform/nav/nav_agent.h"
#include "platform/physics/collider.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/mesh_shapes.h"

namespace marksman {

using namespace platform;

namespace {

constexpr float kNpcHeight = 1.8f;
constexpr float kNpcRadius = 0.3f;

AudioClipPtr Pick(const std::vector<AudioClipPtr>& clips, std::size_t index) {
  return index < clips.size() ? clips[index] : nullptr;
}

}  // namespace

NpcParts BuildNpc(Scene& scene, const NpcDef& def, Manger* director, Transform* parent) {
  Engine::BuildScope build(Engine::Current());
  GameObject& npc = scene.CreateObject(def.name, parent);
  npc.transform().SetPositionAndRotation(def.position, QuatFromEuler({0.0f, def.yaw, 0.0f}));
  return DressNpc(npc, def, director);
}

std::shared_ptr<const Prefab> NpcPrefab(const NpcDef& def, Manger* director) {
  Ref<Manger> booking(director);
  return std::make_shared<const Prefab>(Prefab{def.name, [def, booking](GameObject& root) {
                                                 DressNpc(root, def, booking.get());
                                               }});
}

NpcParts DressNpc(GameObject& npc, const NpcDef& def, Manger* director) {
  Engine::BuildScope build(Engine::Current());
  const GameClips& clips = GameClips::Shared();
  NpcParts parts;
  parts.object = &npc;
  npc.SetLayer(kNpcLayer);
  npc.SetTag("NPC");

  CapsuleCollider& body = npc.AddComponent<CapsuleCollider>();
  body.SetRadius(kNpcRadius);
  body.SetHeight(kNpcHeight);
  body.SetCenter({0.0f, kNpcHeight * 0.5f, 0.0f});

  NavAgent& agent = npc.AddComponent<NavAgent>();
  parts.agent = &agent;
  agent.SetRadius(kNpcRadius);
  agent.SetHeight(kNpcHeight);
  agent.SetAngularSpeed(360.0f);

  parts.figure = BuildNpcFigure(npc, def.look);

  NpcWeapon& weapon = npc.AddComponent<NpcWeapon>();
  parts.weapon = &weapon;
  weapon.muzzle = parts.figure.muzzle;
  weapon.tracer = parts.figure.tracer;
  weapon.fireSound = clips.rifleShot;

  HealthComponent& health = npc.AddComponent<HealthComponent>();
  parts.health = &health;
  health.playerShotDamage = kPlayerShotDamage;
  health.hitPoints = health.maxHitPoints = kPlayerShotDamage * static_cast<float>(std::max(1, def.hitsToDown));
  health.npcHitsCanDown = def.npcHitsCanDown;

  // The points sit on a child without a collider, so the weapons' own report of a
  // hit (which books every pellet) never finds them: the health component books
  // one hit per shot through them instead.
  GameObject& pointsObject = Engine::Current().CreateObject("Points", &npc.transform());
  BulletDetecte& points = pointsObject.AddComponent<BulletDetecte>();
  parts.points = &points;
  points.GetScore = std::max(0, def.points);
  points.manger = director;
  Ref<BulletDetecte> booking(points);
  health.onPlayerHit = [booking](const RaycastHit&) {
    if (BulletDetecte* p = booking.get()) p->BulletHit(p->gameObject().tag());
  };

  AI& ai = npc.AddComponent<AI>();
  parts.ai = &ai;
  ai.factionNum = def.faction;
  ai.walkSpeed = def.walkSpeed;
  ai.runSpeed = def.runSpeed;
  ai.eyeHeight = kNpcFigureEyeHeight;
  ai.objectWithAnims = &parts.figure.model->transform();
  // Its shapes show whenever the engine draws debug shapes (the level viewer).
  ai.drawDebugGizmos = true;
  // Two footsteps to a stride of the figure's walk (1 s) and run (0.6 s).
  ai.footSteps = clips.footsteps;
  ai.walkStepTime = 0.5f;
  ai.runStepTime = 0.3f;
  ai.shotDuration = 0.4f;
  // Heard, faintly, from the shooting position, which is always well away.
  ai.soundMaxDistance = 80.0f;
  if (def.voice) {
    ai.tauntSnds = clips.voiceTaunts;
    ai.alertSnds = clips.voiceAlerts;
    ai.stayFx1 = Pick(clips.voiceStay, 0);
    ai.stayFx2 = Pick(clips.voiceStay, 1);
    ai.followFx1 = Pick(clips.voiceFollow, 0);
    ai.followFx2 = Pick(clips.voiceFollow, 1);
    ai.jokeFx = Pick(clips.voiceJoke, 0);
    ai.jokeFx2 = Pick(clips.voiceJoke, 1);
  }
  return parts;
}

}  // namespace marksman

// ======================================================================== groups

namespace marksman {

using namespace platform;

namespace {

constexpr float kYardMargin = 4.0f;
constexpr float kYardThickness = 0.1f;
/// Yards stand this far above their centre's height, so their top shows over the level's ground.
constexpr float kYardLift = 0.02f;
/// NPCs and route points must lie on their yard, with this much to spare, metres.
constexpr float kOnYardSlack = 0.5f;

std::string Vec(const glm::vec3& v) {
  char text[64];
  std::snprintf(text, sizeof text, "(%.1f, %.1f, %.1f)", static_cast<double>(v.x), static_cast<double>(v.y),
                static_cast<double>(v.z));
  return text;
}

const char* KindName(NpcGroupKind kind) {
  switch (kind) {
    case NpcGroupKind::Patrol: return "npc_patrol";
    case NpcGroupKind::Guards: return "npc_guards";
    case NpcGroupKind::Fight: return "npc_fight";
  }
  return "npc group";
}

std::vector<glm::vec3> PointsOf(const NpcGroupDef& group) {
  std::vector<glm::vec3> points = group.route;
  for (const NpcPost& p : group.posts) points.push_back(p.position);
  for (const NpcPost& p : group.hunters) points.push_back(p.position);
  return points;
}

/// Distance from `p` to the yard's top rectangle.
float DistanceToYard(const NpcYardDef& yard, const glm::vec3& p) {
  const glm::vec2 half = yard.size * 0.5f;
  const float dx = std::max(0.0f, std::abs(p.x - yard.centre.x) - half.x);
  const float dz = std::max(0.0f, std::abs(p.z - yard.centre.z) - half.y);
  const float dy = p.y - yard.centre.y;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

bool OnYard(const NpcYardDef& yard, const glm::vec3& p) {
  const glm::vec2 half = yard.size * 0.5f + glm::vec2(kOnYardSlack);
  return std::abs(p.x - yard.centre.x) <= half.x && std::abs(p.z - yard.centre.z) <= half.y &&
         std::abs(p.y - yard.centre.y) <= 1.0f;
}

float YawTowards(const glm::vec3& from, const glm::vec3& to) {
  const glm::vec3 d = to - from;
  if (std::abs(d.x) < 1e-4f && std::abs(d.z) < 1e-4f) return 0.0f;
  return glm::degrees(std::atan2(d.x, d.z));
}

GameObject& BuildYard(Scene& scene, const NpcYardDef& yard, Transform* parent) {
  GameObject& o = scene.CreateObject("NPC Yard", parent);
  o.SetLayer(kNpcYardLayer);
  o.transform().SetPosition(yard.centre + glm::vec3(0.0f, kYardLift - kYardThickness * 0.5f, 0.0f));
  o.AddComponent<BoxCollider>().SetSize({yard.size.x, kYardThickness, yard.size.y});
  // Trodden earth, a shade darker than the level's ground: where the NPCs walk.
  AddMeshRenderer(o, MakeBox({yard.size.x, kYardThickness, yard.size.y}), MakeMaterial({0.42f, 0.36f, 0.28f, 1.0f}));
  return o;
}

NpcLook LookFor(const NpcGroupDef& group, bool hunter) {
  NpcLook look;
  if (hunter) {
    look.shirt = {0.55f, 0.16f, 0.12f, 1.0f};
    look.trousers = {0.18f, 0.17f, 0.2f, 1.0f};
  } else if (group.kind == NpcGroupKind::Patrol) {
    look.shirt = {0.2f, 0.33f, 0.6f, 1.0f};
  }
  if (group.shirt && !hunter) look.shirt = *group.shirt;
  return look;
}

}  // namespace

GameObject& BuildNpcManager(Scene& scene) {
  for (GameObject* root : scene.RootObjects()) {
    if (root->name() == NpcRoster::kObjectName && root->GetComponent<NpcRoster>()) return *root;
  }
  GameObject& manager = scene.CreateObject(NpcRoster::kObjectName);
  manager.AddComponent<NpcRoster>();
  // The NPCs' mesh is made from the yards alone: the rest of the level is out of their reach.
  if (NavigationService* nav = Engine::Current().GetService<NavigationService>()) {
    NavMeshBuildSettings settings = nav->settings();
    settings.sourceLayers = LayerBit(kNpcYardLayer);
    nav->SetSettings(settings);
  }
  return manager;
}

NpcYardDef YardOf(const NpcGroupDef& group) {
  if (group.yard) return *group.yard;
  const std::vector<glm::vec3> points = PointsOf(group);
  if (points.empty()) return {};
  glm::vec3 low = points.front();
  glm::vec3 high = points.front();
  for (const glm::vec3& p : points) {
    low = glm::min(low, p);
    high = glm::max(high, p);
  }
  NpcYardDef yard;
  yard.centre = {(low.x + high.x) * 0.5f, low.y, (low.z + high.z) * 0.5f};
  yard.size = glm::vec2(high.x - low.x, high.z - low.z) + glm::vec2(2.0f * kYardMargin);
  return yard;
}

std::string CheckShootingPosition(const NpcYardDef& yard, const glm::vec3& shootingPosition) {
  const float reach = kNpcShootRange + kShootingPositionMargin;
  const float distance = DistanceToYard(yard, shootingPosition);
  if (distance > reach) return {};
  char text[200];
  std::snprintf(text, sizeof text,
                "the shooting position %s is %.1f m from the NPCs' yard at %s (%.0f x %.0f m); it must be more "
                "than %.0f m away, out of their shooting range",
                Vec(shootingPosition).c_str(), static_cast<double>(distance), Vec(yard.centre).c_str(),
                static_cast<double>(yard.size.x), static_cast<double>(yard.size.y), static_cast<double>(reach));
  return text;
}

NpcGroupResult BuildNpcGroup(Scene& scene, const NpcGroupDef& group, const glm::vec3& shootingPosition,
                             Manger* director, Transform* parent) {
  NpcGroupResult result;
  auto fail = [&](const std::string& why) {
    result.error = std::string(KindName(group.kind)) + ": " + why + ": the group is left out";
    LogError(result.error);
    return result;
  };
  if (group.kind == NpcGroupKind::Patrol && group.route.size() < 2) return fail("the route needs at least 2 points");
  if (group.kind != NpcGroupKind::Patrol && group.posts.empty()) return fail("there are no guards' posts");
  if (group.kind == NpcGroupKind::Fight && group.hunters.empty()) return fail("there are no hunters");
  const NpcYardDef yard = YardOf(group);
  if (!(yard.size.x > 1.0f) || !(yard.size.y > 1.0f)) return fail("the yard must be more than 1 m each way");
  if (std::string problem = CheckShootingPosition(yard, shootingPosition); !problem.empty()) return fail(problem);
  for (const glm::vec3& p : PointsOf(group)) {
    if (!OnYard(yard, p)) return fail("the point " + Vec(p) + " lies off the group's yard");
  }

  Engine::BuildScope build(Engine::Current());
  BuildNpcManager(scene);
  result.yard = &BuildYard(scene, yard, parent);
  const float lift = kYardLift;
  auto place = [&](NpcDef def, const glm::vec3& at, float yaw) -> NpcParts {
    def.position = at + glm::vec3(0.0f, lift, 0.0f);
    def.yaw = yaw;
    def.hitsToDown = std::max(1, group.hits);
    def.npcHitsCanDown = group.npcHitsCanDown;
    def.walkSpeed = group.walkSpeed;
    def.runSpeed = group.runSpeed;
    NpcParts parts = BuildNpc(scene, def, director, parent);
    result.npcs.push_back(parts.ai);
    return parts;
  };

  NpcDef base;
  base.points = std::max(0, group.points);
  switch (group.kind) {
    case NpcGroupKind::Patrol: {
      GameObject& routeObject = scene.CreateObject("NPC Route", parent);
      WaypointSet& route = routeObject.AddComponent<WaypointSet>();
      for (const glm::vec3& p : group.route) route.AddWaypoint(p + glm::vec3(0.0f, lift, 0.0f));
      const int n = static_cast<int>(group.route.size());
      for (int i = 0; i < std::max(1, group.count); ++i) {
        const int start = i % n;
        const glm::vec3& at = group.route[static_cast<std::size_t>(start)];
        const glm::vec3& next = group.route[static_cast<std::size_t>((start + 1) % n)];
        base.name = "Patrol NPC " + std::to_string(i + 1);
        base.look = LookFor(group, false);
        NpcParts parts = place(base, at, YawTowards(at, next));
        parts.ai->waypointSet = route;
        parts.ai->firstWaypoint = start + 1;
        parts.ai->patrolOnce = group.patrolOnce;
        parts.ai->walkOnPatrol = !group.runOnPatrol;
      }
      break;
    }
    case NpcGroupKind::Guards:
    case NpcGroupKind::Fight: {
      int number = 0;
      for (const NpcPost& post : group.posts) {
        base.name = "Guard NPC " + std::to_string(++number);
        base.faction = kPlayerFaction;
        base.look = LookFor(group, false);
        place(base, post.position, post.yaw);
      }
      number = 0;
      for (const NpcPost& post : group.hunters) {
        NpcDef hunter = base;
        hunter.name = "Hunter NPC " + std::to_string(++number);
        hunter.faction = 2;
        hunter.points = std::max(0, group.hunterPoints);
        hunter.look = LookFor(group, true);
        place(hunter, post.position, post.yaw);
      }
      break;
    }
  }
  result.built = true;
  return result;
}

std::vector<NpcScoreTarget> NpcScoreTargets(const NpcGroupDef& group) {
  std::vector<NpcScoreTarget> targets;
  const int hits = std::max(1, group.hits);
  const int guards = group.kind == NpcGroupKind::Patrol ? std::max(1, group.count)
                                                        : static_cast<int>(group.posts.size());
  // Guards and patrols never come within shooting range of anyone but each other's
  // friends; only a fight's NPCs shoot NPCs.
  const bool fight = group.kind == NpcGroupKind::Fight;
  const int sure = !fight ? hits : (group.npcHitsCanDown ? 0 : 1);
  for (int i = 0; i < guards; ++i) targets.push_back({std::max(0, group.points), hits, sure});
  if (fight) {
    for (std::size_t i = 0; i < group.hunters.size(); ++i) {
      targets.push_back({std::max(0, group.hunterPoints), hits, sure});
    }
  }
  return targets;
}

// ======================================================================== level data

namespace {

using nlohmann::json;

struct Reader {
  std::string kind;
  std::string error;

  bool Fail(const std::string& message) {
    if (error.empty()) error = kind + ": " + message;
    return false;
  }
  bool Vec3(const json& v, const std::string& what, glm::vec3& out) {
    if (!v.is_array() || v.size() != 3) return Fail(what + " must be three numbers");
    for (std::size_t i = 0; i < 3; ++i) {
      if (!v[i].is_number() || !std::isfinite(v[i].get<double>())) return Fail(what + " must be three numbers");
      out[static_cast<int>(i)] = v[i].get<float>();
    }
    return true;
  }
  bool Int(const json& obj, const char* field, int& out, int min, int max) {
    if (!obj.contains(field)) return true;
    const json& v = obj[field];
    if (!v.is_number_integer()) return Fail(std::string("\"") + field + "\" must be a whole number");
    const long long n = v.get<long long>();
    if (n < min || n > max) {
      return Fail(std::string("\"") + field + "\" is " + std::to_string(n) + ", must be from " + std::to_string(min) +
                  " to " + std::to_string(max));
    }
    out = static_cast<int>(n);
    return true;
  }
  bool Float(const json& obj, const char* field, float& out, float min, float max) {
    if (!obj.contains(field)) return true;
    const json& v = obj[field];
    if (!v.is_number() || !std::isfinite(v.get<double>())) return Fail(std::string("\"") + field + "\" must be a number");
    out = v.get<float>();
    if (out < min || out > max) return Fail(std::string("\"") + field + "\" is out of range");
    return true;
  }
  bool Bool(const json& obj, const char* field, bool& out) {
    if (!obj.contains(field)) return true;
    if (!obj[field].is_boolean()) return Fail(std::string("\"") + field + "\" must be true or false");
    out = obj[field].get<bool>();
    return true;
  }
  bool Posts(const json& obj, const char* field, std::vector<NpcPost>& out) {
    if (!obj.contains(field)) return Fail(std::string("\"") + field + "\" is missing");
    const json& list = obj[field];
    if (!list.is_array() || list.empty()) return Fail(std::string("\"") + field + "\" must list at least one post");
    for (std::size_t i = 0; i < list.size(); ++i) {
      const std::string what = std::string(field) + " " + std::to_string(i + 1);
      const json& p = list[i];
      if (!p.is_object() || !p.contains("position")) return Fail(what + " needs a \"position\"");
      NpcPost post;
      if (!Vec3(p["position"], what + " \"position\"", post.position)) return false;
      if (!Float(p, "yaw", post.yaw, -360.0f, 360.0f)) return false;
      out.push_back(post);
    }
    return true;
  }
  bool Colour(const json& obj, const char* field, std::optional<glm::vec4>& out) {
    if (!obj.contains(field)) return true;
    const json& v = obj[field];
    auto bad = [&] { return Fail(std::string("\"") + field + "\" must be a colour like \"#a0b0c0\""); };
    if (!v.is_string()) return bad();
    const std::string s = v.get<std::string>();
    if (s.size() != 7 || s[0] != '#') return bad();
    glm::vec4 colour{1.0f};
    for (int i = 0; i < 3; ++i) {
      int value = 0;
      for (int j = 0; j < 2; ++j) {
        const char c = s[static_cast<std::size_t>(1 + 2 * i + j)];
        const int digit = (c >= '0' && c <= '9')   ? c - '0'
                          : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                          : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                                   : -1;
        if (digit < 0) return bad();
        value = value * 16 + digit;
      }
      colour[i] = static_cast<float>(value) / 255.0f;
    }
    out = colour;
    return true;
  }
};

}  // namespace

bool IsNpcGroupKind(const std::string& kind) {
  return kind == "npc_patrol" || kind == "npc_guards" || kind == "npc_fight";
}

std::optional<NpcGroupDef> ParseNpcGroup(const json& entry, std::string& error) {
  Reader r;
  if (!entry.is_object() || !entry.contains("kind") || !entry["kind"].is_string()) {
    error = "an NPC group needs a \"kind\"";
    return std::nullopt;
  }
  r.kind = entry["kind"].get<std::string>();
  NpcGroupDef group;
  bool ok = true;
  if (r.kind == "npc_patrol") {
    group.kind = NpcGroupKind::Patrol;
    if (!entry.contains("route") || !entry["route"].is_array() || entry["route"].size() < 2) {
      ok = r.Fail("\"route\" must list at least 2 points");
    } else {
      for (std::size_t i = 0; ok && i < entry["route"].size(); ++i) {
        glm::vec3 p{0.0f};
        ok = r.Vec3(entry["route"][i], "route point " + std::to_string(i + 1), p);
        group.route.push_back(p);
      }
    }
    ok = ok && r.Int(entry, "count", group.count, 1, 8) && r.Bool(entry, "once", group.patrolOnce) &&
         r.Bool(entry, "run", group.runOnPatrol);
  } else if (r.kind == "npc_guards") {
    group.kind = NpcGroupKind::Guards;
    ok = r.Posts(entry, "posts", group.posts);
  } else if (r.kind == "npc_fight") {
    group.kind = NpcGroupKind::Fight;
    ok = r.Posts(entry, "guards", group.posts) && r.Posts(entry, "hunters", group.hunters) &&
         r.Int(entry, "hunterPoints", group.hunterPoints, 0, 1000);
  } else {
    error = "unknown NPC group kind \"" + r.kind + "\"";
    return std::nullopt;
  }
  ok = ok && r.Int(entry, "points", group.points, 0, 1000) && r.Int(entry, "hits", group.hits, 1, 10) &&
       r.Float(entry, "walkSpeed", group.walkSpeed, 0.1f, 10.0f) && r.Float(entry, "runSpeed", group.runSpeed, 0.1f, 15.0f) &&
       r.Colour(entry, "shirt", group.shirt) && r.Bool(entry, "npcHitsCanDown", group.npcHitsCanDown);
  if (ok && entry.contains("yard")) {
    const json& y = entry["yard"];
    NpcYardDef yard;
    glm::vec3 size{0.0f};
    if (!y.is_object() || !y.contains("centre") || !y.contains("size")) {
      ok = r.Fail("\"yard\" needs a \"centre\" and a \"size\"");
    } else if (!y["size"].is_array() || y["size"].size() != 2) {
      ok = r.Fail("yard \"size\" must be two numbers (x, z)");
    } else {
      const json sizeAs3 = json::array({y["size"][0], 0.0, y["size"][1]});
      ok = r.Vec3(y["centre"], "yard \"centre\"", yard.centre) && r.Vec3(sizeAs3, "yard \"size\"", size);
      yard.size = {size.x, size.z};
      group.yard = yard;
    }
  }
  if (!ok) {
    error = r.error;
    return std::nullopt;
  }
  return group;
}

}  // namespace marksman
