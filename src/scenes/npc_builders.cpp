/*
 * Assembles NPCs and places them in checked groups, each on its own walkable slab. BuildNpcGroup
 * tests the whole definition first, then makes the shared roster object and the yard, and sends
 * each member through BuildNpc, which positions a new object and hands it to DressNpc for its
 * components. NpcPrefab wraps the same DressNpc call, so a spawned NPC carries the same parts as a
 * placed one. A player's hit travels from the health component's callback to the points child,
 * which holds the level director.
 */
#include "scenes/npc_builders.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "first_person/ai.h"
#include "level_play/bullet_detecte.h"
#include "level_play/manger.h"
#include "assets/game_clips.h"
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

// Both sizes go to the collider and to the navigation agent, so the body that is hit and the body
// that is steered stay the same.
constexpr float kNpcHeight = 1.8f;
constexpr float kNpcRadius = 0.3f;

// An index past the end gives null, so a short or empty clip list leaves that voice slot without a
// sound.
AudioClipPtr Pick(const std::vector<AudioClipPtr>& clips, std::size_t index) {
  return index < clips.size() ? clips[index] : nullptr;
}

}  // namespace

// The object gets its place before its components are added, because DressNpc leaves the transform
// alone.
NpcParts BuildNpc(Scene& scene, const NpcDef& def, Manger* director, Transform* parent) {
  Engine::BuildScope build(Engine::Current());
  GameObject& npc = scene.CreateObject(def.name, parent);
  npc.transform().SetPositionAndRotation(def.position, QuatFromEuler({0.0f, def.yaw, 0.0f}));
  return DressNpc(npc, def, director);
}

// The definition is copied into the template, so the caller's own may change or go away
// afterwards. The director is held through a Ref and looked up again at each spawn.
std::shared_ptr<const Prefab> NpcPrefab(const NpcDef& def, Manger* director) {
  Ref<Manger> booking(director);
  return std::make_shared<const Prefab>(Prefab{def.name, [def, booking](GameObject& root) {
                                                 DressNpc(root, def, booking.get());
                                               }});
}

// The order matters: the figure comes before the weapon and the AI, which take their muzzle,
// tracer and animated model from it. The returned pointers refer to components that belong to the
// NPC.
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
  // Half the height up, at 0.9 m, the capsule spans 0 to 1.8 m and the object's origin lies at the
  // feet.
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
  // Health is a whole number of player shots: hitsToDown 3 gives 150 points at 50 a shot. Zero or
  // a negative count is treated as 1, giving 50.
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
  points.hitSound = clips.bodyThud;
  // The callback keeps a Ref rather than the plain reference and tests it on each hit, so a hit
  // that finds the points component gone books nothing.
  Ref<BulletDetecte> booking(points);
  health.onPlayerHit = [booking](const RaycastHit& hit) {
    BulletDetecte* p = booking.get();
    if (!p) return;
    p->BulletHit(p->gameObject().tag());
    OfferReplay(*p, hit);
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
  // Without a voice these fields keep the AI's own defaults.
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

constexpr float kYardThickness = 0.1f;
/// Yards stand this far above their centre's height, so their top shows over the level's ground.
constexpr float kYardLift = 0.02f;
/// NPCs and route points must lie on their yard, with this much to spare, metres.
constexpr float kOnYardSlack = 0.5f;

// The yard's size is two-dimensional: its y is the depth along world Z, hence half.y against the z
// distance. Height may differ from the centre's by up to 1 m.
bool OnYard(const NpcYardDef& yard, const glm::vec3& p) {
  const glm::vec2 half = yard.size * 0.5f + glm::vec2(kOnYardSlack);
  return std::abs(p.x - yard.centre.x) <= half.x && std::abs(p.z - yard.centre.z) <= half.y &&
         std::abs(p.y - yard.centre.y) <= 1.0f;
}

// Taking x before z makes +Z 0 degrees and +X 90, the convention of NpcDef::yaw. Points with the
// same x and z have no direction and give 0.
float YawTowards(const glm::vec3& from, const glm::vec3& to) {
  const glm::vec3 d = to - from;
  if (std::abs(d.x) < 1e-4f && std::abs(d.z) < 1e-4f) return 0.0f;
  return glm::degrees(std::atan2(d.x, d.z));
}

GameObject& BuildYard(Scene& scene, const NpcYardDef& yard, Transform* parent) {
  GameObject& o = scene.CreateObject("NPC Yard", parent);
  o.SetLayer(kNpcYardLayer);
  // The box is placed by its middle: 0.02 - 0.05 puts that 0.03 m below the yard's centre and the
  // top face 0.02 m above it.
  o.transform().SetPosition(yard.centre + glm::vec3(0.0f, kYardLift - kYardThickness * 0.5f, 0.0f));
  o.AddComponent<BoxCollider>().SetSize({yard.size.x, kYardThickness, yard.size.y});
  // Trodden earth, a shade darker than the level's ground: where the NPCs walk.
  AddMeshRenderer(o, MakeBox({yard.size.x, kYardThickness, yard.size.y}), MakeMaterial({0.42f, 0.36f, 0.28f, 1.0f}));
  return o;
}

// Hunters keep their red shirt even when the group names one, so the two sides of a fight stay
// distinguishable. For the others the group's shirt overrides the patrol blue or the NpcLook
// default.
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

// Only root objects are searched, and both the name and the roster must match. When one is found,
// the navigation settings are not touched again.
GameObject& BuildNpcManager(Scene& scene) {
  for (GameObject* root : scene.RootObjects()) {
    if (root->name() == NpcRoster::kObjectName && root->GetComponent<NpcRoster>()) return *root;
  }
  GameObject& manager = scene.CreateObject(NpcRoster::kObjectName);
  manager.AddComponent<NpcRoster>();
  // The NPCs' mesh is made from the yards alone: the rest of the level is out of their reach.
  if (NavigationService* nav = Engine::Current().GetService<NavigationService>()) {
    // Starts from the current settings so that only the source layers change.
    NavMeshBuildSettings settings = nav->settings();
    settings.sourceLayers = LayerBit(kNpcYardLayer);
    nav->SetSettings(settings);
  }
  return manager;
}

// Every check comes before the first object is created, so a refused group leaves nothing behind
// in the scene.
NpcGroupResult BuildNpcGroup(Scene& scene, const NpcGroupDef& group, const glm::vec3& shootingPosition,
                             Manger* director, Transform* parent) {
  NpcGroupResult result;
  auto fail = [&](const std::string& why) {
    result.error = std::string(NpcGroupKindName(group.kind)) + ": " + why + ": the group is left out";
    LogError(result.error);
    return result;
  };
  if (group.kind == NpcGroupKind::Patrol && group.route.size() < 2) return fail("the route needs at least 2 points");
  if (group.kind != NpcGroupKind::Patrol && group.posts.empty()) return fail("there are no guards' posts");
  if (group.kind == NpcGroupKind::Fight && group.hunters.empty()) return fail("there are no hunters");
  const NpcYardDef yard = YardOf(group);
  // Written as a negated comparison so that a NaN size is refused too, as is exactly 1 m.
  if (!(yard.size.x > 1.0f) || !(yard.size.y > 1.0f)) return fail("the yard must be more than 1 m each way");
  if (std::string problem = CheckShootingPosition(yard, shootingPosition); !problem.empty()) return fail(problem);
  for (const glm::vec3& p : NpcGroupPoints(group)) {
    if (!OnYard(yard, p)) return fail("the point " + DescribePosition(p) + " lies off the group's yard");
  }

  Engine::BuildScope build(Engine::Current());
  BuildNpcManager(scene);
  result.yard = &BuildYard(scene, yard, parent);
  const float lift = kYardLift;
  // Takes the definition by value: the group-wide values and the lift go into the copy, and the
  // caller's base stays reusable. The lift matches the slab's, so a point given at the yard's
  // height puts the feet on its top face.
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
        // NPCs are spread along the route and wrap round when they outnumber its points: 5 on 3
        // points start at 0, 1, 2, 0, 1. The one at point 2 faces point 0.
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
    // Both kinds share this branch. With no hunters listed the second loop does nothing; a Fight
    // has already been refused in that case.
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
        // Copied from base after the guards' loop, so it begins with the last guard's values;
        // name, faction, points and look must all be replaced.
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
  // Set only here, so each early return reports a group that was not built.
  result.built = true;
  return result;
}

}  // namespace marksman
