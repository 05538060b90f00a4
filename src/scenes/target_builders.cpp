#include "scenes/target_builders.h"

#include <memory>
#include <string>

#include "level_play/bullet_detecte.h"
#include "level_play/destroy.h"
#include "level_play/destroy_time.h"
#include "level_play/explosion.h"
#include "level_play/explsions.h"
#include "level_play/manger.h"
#include "platform/anim/animation_clip.h"
#include "platform/anim/animator.h"
#include "platform/anim/animator_controller.h"
#include "platform/audio/audio_source.h"
#include "assets/game_clips.h"
#include "platform/fpkit/shard_burst.h"
#include "platform/fpkit/wreckable_prop.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/mesh_shapes.h"

namespace marksman {

using namespace platform;

namespace {

void EnsureCollider(GameObject& target, const glm::vec3& size) {
  if (target.GetComponent<Collider>()) return;
  BoxCollider& box = target.AddComponent<BoxCollider>();
  box.SetSize(size);
  box.SetCenter({0.0f, size.y * 0.5f, 0.0f});
}

BulletDetecte& AddDetector(GameObject& target, int points, Manger* director) {
  BulletDetecte& detect = target.AddComponent<BulletDetecte>();
  detect.GetScore = points;
  detect.manger = director;
  return detect;
}

// Pieces of a broken prop: small boxes that tumble off and remove themselves.
void AddPieces(GameObject& root, int count, const glm::vec3& spread, const glm::vec3& pieceSize, float mass,
               const std::shared_ptr<Mesh>& mesh, const std::shared_ptr<Material>& material) {
  Engine& engine = Engine::Current();
  for (int i = 0; i < count; ++i) {
    GameObject& piece = engine.CreateObject(root.name() + " piece", &root.transform());
    piece.SetTag("NoHitMark");
    const float f = static_cast<float>(i) / static_cast<float>(count);
    // Spread round the prop's axis and up its height, the same for every copy.
    const float angle = f * 6.2831853f * 3.0f;
    piece.transform().SetLocalPosition({std::cos(angle) * spread.x, f * spread.y, std::sin(angle) * spread.z});
    piece.AddComponent<BoxCollider>().SetSize(pieceSize);
    AddMeshRenderer(piece, mesh, material);
    piece.AddComponent<RigidBody>().SetMass(mass);
    piece.AddComponent<DestroyTime>().Timer = kDebrisSeconds;
  }
}

constexpr glm::vec3 kPlankSize{0.5f, 0.06f, 0.12f};

// A glass bottle's burst: slivers of its glass that glint as they tumble, a
// splash of what was in it and a puff of glass dust. A far bottle bursts a
// little larger, so the break still reads at normal zoom once the scope drops.
ShardBurstDef BottleBurst(const glm::vec3& glass) {
  ShardBurstDef def;
  def.shardCount = 44;
  def.shardSize = 0.05f;
  def.shardColor = {glass * 1.15f, 0.75f};
  def.speed = 2.8f;
  def.startHeight = kBottleSize.y;
  def.lifetime = 1.8f;
  def.glintShare = 0.5f;
  def.glintSize = 0.12f;
  PuffDef pop;  // the glass giving way: a white flash the instant it breaks
  pop.count = 2;
  pop.startColor = {1.0f, 1.0f, 0.96f, 0.95f};
  pop.endColor = {1.0f, 1.0f, 1.0f, 0.0f};
  pop.startSize = 0.35f;
  pop.endSize = 0.6f;
  pop.speed = 0.05f;
  pop.lifetime = 0.12f;
  PuffDef splash;  // what was in it, thrown out in drops that fall
  splash.count = 18;
  splash.startColor = {glm::mix(glass, glm::vec3(0.9f, 0.95f, 1.0f), 0.35f), 0.9f};
  splash.endColor = {glm::mix(glass, glm::vec3(0.9f, 0.95f, 1.0f), 0.6f), 0.0f};
  splash.startSize = 0.05f;
  splash.endSize = 0.09f;
  splash.speed = 3.2f;
  splash.lifetime = 0.6f;
  splash.gravity = 7.0f;
  PuffDef mist;  // the cloud where the bottle stood
  mist.count = 7;
  mist.startColor = {1.0f, 1.0f, 1.0f, 0.7f};
  mist.endColor = {0.92f, 0.94f, 0.95f, 0.0f};
  mist.startSize = 0.18f;
  mist.endSize = 0.75f;
  mist.speed = 0.7f;
  mist.lifetime = 0.8f;
  mist.rise = 0.15f;
  def.puffs = {pop, splash, mist};
  // About the same size on screen from 5 m out to 20 m, and still a fair
  // burst beyond: a bottle at rest zoom is a speck, its break must not be.
  def.growFrom = 5.0f;
  def.maxScale = 4.0f;
  return def;
}

std::shared_ptr<const Prefab> BrokenBottle(const std::string& name, const glm::vec3& glass) {
  return std::make_shared<const Prefab>(Prefab{name + " broken", [glass](GameObject& root) {
    AddShardBurst(root, BottleBurst(glass));
    AudioSourceDef sound;
    sound.clip = GameClips::Shared().glassBreak;
    sound.playOnEnable = true;
    sound.spatialBlend = 1.0f;
    sound.maxDistance = 120.0f;
    root.AddComponent<AudioSource>(sound);
    root.AddComponent<DestroyTime>().Timer = kDebrisSeconds;
  }});
}

// A wreckable's blast, over its planks: a white-hot flash, a fireball that
// rises and darkens, smoke that outlasts it and splinters.
ShardBurstDef CrateBlast() {
  ShardBurstDef def;
  def.shardCount = 26;
  def.shardSize = 0.14f;
  def.thickShards = true;
  def.shardColor = {0.5f, 0.34f, 0.18f, 1.0f};
  def.speed = 6.0f;
  def.startHeight = kCrateSize.y;
  def.lifetime = 1.6f;
  def.glintShare = 0.0f;
  PuffDef flash;
  flash.count = 3;
  flash.startColor = {1.0f, 1.0f, 0.92f, 1.0f};
  flash.endColor = {1.0f, 0.85f, 0.5f, 0.0f};
  flash.startSize = 1.4f;
  flash.endSize = 2.6f;
  flash.speed = 0.2f;
  flash.lifetime = 0.14f;
  PuffDef fire;
  fire.count = 10;
  fire.startColor = {1.0f, 0.72f, 0.25f, 0.95f};
  fire.endColor = {0.55f, 0.12f, 0.04f, 0.0f};
  fire.startSize = 0.5f;
  fire.endSize = 1.5f;
  fire.speed = 2.4f;
  fire.lifetime = 0.5f;
  fire.rise = 0.8f;
  PuffDef smoke;
  smoke.count = 12;
  smoke.startColor = {0.32f, 0.3f, 0.28f, 0.75f};
  smoke.endColor = {0.55f, 0.55f, 0.55f, 0.0f};
  smoke.startSize = 0.6f;
  smoke.endSize = 2.4f;
  smoke.speed = 1.4f;
  smoke.lifetime = 1.7f;
  smoke.rise = 0.7f;
  smoke.delay = 0.08f;
  def.puffs = {flash, fire, smoke};
  def.growFrom = 12.0f;
  def.maxScale = 2.5f;
  return def;
}

std::shared_ptr<const Prefab> CratePlanks() {
  static const std::shared_ptr<const Prefab> planks = std::make_shared<const Prefab>(Prefab{"Crate planks", [](GameObject& root) {
    static const std::shared_ptr<Mesh> plank = MakeBox(kPlankSize);
    static const std::shared_ptr<Material> wood = MakeMaterial({0.55f, 0.38f, 0.2f, 1.0f}, "Crate wood");
    AddPieces(root, 8, {0.35f, 0.7f, 0.35f}, kPlankSize, 0.4f, plank, wood);
    AddShardBurst(root, CrateBlast());
    AudioSourceDef sound;
    sound.clip = GameClips::Shared().explosion;
    sound.playOnEnable = true;
    sound.spatialBlend = 1.0f;
    sound.maxDistance = 200.0f;
    root.AddComponent<AudioSource>(sound);
    root.AddComponent<DestroyTime>().Timer = kDebrisSeconds;
  }});
  return planks;
}

// Sparks off a struck steel plate and a white flash on its face, so a hit on
// a far plate shows as well as it rings.
std::shared_ptr<const Prefab> PlateSparks() {
  static const std::shared_ptr<const Prefab> sparks = std::make_shared<const Prefab>(Prefab{"Plate sparks", [](GameObject& root) {
    ShardBurstDef def;
    def.shardCount = 0;
    PuffDef flash;
    flash.count = 2;
    flash.startColor = {1.0f, 1.0f, 0.9f, 1.0f};
    flash.endColor = {1.0f, 0.8f, 0.4f, 0.0f};
    flash.startSize = 0.45f;
    flash.endSize = 0.8f;
    flash.speed = 0.05f;
    flash.lifetime = 0.12f;
    PuffDef spark;
    spark.count = 22;
    spark.startColor = {1.0f, 0.92f, 0.55f, 1.0f};
    spark.endColor = {1.0f, 0.45f, 0.1f, 0.0f};
    spark.startSize = 0.06f;
    spark.endSize = 0.03f;
    spark.speed = 4.5f;
    spark.lifetime = 0.45f;
    spark.gravity = 6.0f;
    def.puffs = {flash, spark};
    def.startHeight = kPlateSize.y;
    def.growFrom = 6.0f;
    def.maxScale = 4.0f;
    AddShardBurst(root, def);
    root.AddComponent<DestroyTime>().Timer = 1.0f;
  }});
  return sparks;
}

// A clip made for one object: keys are local values, so its resting pose is baked in.
std::shared_ptr<const AnimatorController> PlateController(const glm::vec3& rest) {
  AnimationClipDef knock;
  knock.name = "backchain";
  // Knocked back hard, it hangs at the top of its swing, falls through and
  // rings back and forth on its hanger, each swing about half the last.
  const glm::vec3 back{-1.0f, 0.0f, 0.0f};
  knock.AddRotation("", {{0.0f, rest},
                         {0.08f, rest + back * 74.0f},
                         {0.36f, rest + back * 62.0f},
                         {0.5f, rest - back * 24.0f},
                         {0.64f, rest + back * 13.0f},
                         {0.76f, rest - back * 7.0f},
                         {0.87f, rest + back * 3.5f},
                         {0.96f, rest - back * 1.5f},
                         {1.04f, rest + back * 0.5f},
                         {1.1f, rest}});
  AnimatorControllerDef def;
  def.name = "Plate";
  def.AddState("Stand");
  def.AddState("backchain", AnimationClip::Create(knock));
  def.AddTransition("backchain", "Stand").AfterExitTime(1.0f);
  return AnimatorController::Create(def);
}

std::shared_ptr<const AnimatorController> CarrierController(const glm::vec3& rest) {
  AnimationClipDef sag;
  sag.name = "Collapse";
  sag.AddRotation("", {{0.0f, rest}, {0.4f, rest + glm::vec3(0.0f, 0.0f, -14.0f)},
                       {0.55f, rest + glm::vec3(0.0f, 0.0f, -11.0f)}});
  AnimatorControllerDef def;
  def.name = "Carrier";
  def.AddBool("Destroy");
  def.AddState("Stand");
  def.AddState("Collapse", AnimationClip::Create(sag));
  def.AddTransition("Stand", "Collapse").WhenTrue("Destroy").Blend(0.05f);
  return AnimatorController::Create(def);
}

glm::vec3 LocalEuler(const GameObject& o) {
  glm::vec3 e = o.transform().LocalEulerAngles();
  for (int i = 0; i < 3; ++i) {
    if (e[i] > 180.0f) e[i] -= 360.0f;
  }
  return e;
}

}  // namespace

BulletDetecte& AddBottleTarget(GameObject& bottle, int points, Manger* director, const glm::vec3& glass) {
  bottle.SetTag("bottle");
  EnsureCollider(bottle, kBottleSize);
  bottle.AddComponent<Explosion>().DestroyObject = BrokenBottle(bottle.name(), glass);
  BulletDetecte& detect = AddDetector(bottle, points, director);
  detect.hitSound = GameClips::Shared().glassBreak;
  return detect;
}

BulletDetecte& AddCrateTarget(GameObject& crate, int points, Manger* director) {
  crate.SetName("Destroy");
  EnsureCollider(crate, kCrateSize);
  crate.AddComponent<Explsions>();
  WreckableProp& prop = crate.AddComponent<WreckableProp>();
  prop.hitPoints = 100.0f;
  prop.debrisTemplate = CratePlanks();
  prop.debrisSpeed = 5.0f;
  BulletDetecte& detect = AddDetector(crate, points, director);
  detect.hitSound = GameClips::Shared().woodCrack;
  return detect;
}

BulletDetecte& AddPlateTarget(GameObject& plate, int points, Manger* director) {
  EnsureCollider(plate, kPlateSize);
  Animator& animator = plate.AddComponent<Animator>(PlateController(LocalEuler(plate)));
  BulletDetecte& detect = AddDetector(plate, points, director);
  detect.anim_hit = animator;
  detect.hitSound = GameClips::Shared().steelRing;
  detect.hitEffect = PlateSparks();
  return detect;
}

marksman::Destroy& AddCarrier(GameObject& carrier) {
  carrier.AddComponent<Animator>(CarrierController(LocalEuler(carrier)));
  return carrier.AddComponent<marksman::Destroy>();
}

}  // namespace marksman
