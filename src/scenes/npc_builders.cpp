#include "scenes/npc_builders.h"

#include <algorithm>

#include "first_person/ai.h"
#include "level_play/bullet_detecte.h"
#include "level_play/manger.h"
#include "platform/audio/game_clips.h"
#include "platform/fpkit/health_component.h"
#include "platform/fpkit/npc_weapon.h"
#include "platform/math/conventions.h"
#include "platform/nav/nav_agent.h"
#include "platform/physics/collider.h"

namespace marksman {

using namespace platform;

namespace {

constexpr float kNpcHeight = 1.8f;
constexpr float kNpcRadius = 0.3f;

AudioClipPtr Pick(const std::vector<AudioClipPtr>& clips, std::size_t index) {
  return index < clips.size() ? clips[index] : nullptr;
}

}  // namespace

NpcParts BuildNpc(Scene& scene, const NpcDef& def, Manger* director) {
  Engine::BuildScope build(Engine::Current());
  GameObject& npc = scene.CreateObject(def.name);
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
  // Two footsteps to a stride of the figure's walk (1 s) and run (0.6 s).
  ai.footSteps = clips.footsteps;
  ai.walkStepTime = 0.5f;
  ai.runStepTime = 0.3f;
  ai.shotDuration = 0.4f;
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
