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
#include "platform/fpkit/debris_burst.h"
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

constexpr glm::vec3 kShardSize{0.05f, 0.07f, 0.02f};
constexpr glm::vec3 kPlankSize{0.5f, 0.06f, 0.12f};

std::shared_ptr<const Prefab> BrokenBottle(const std::string& name, const glm::vec3& glass) {
  static const std::shared_ptr<Mesh> shard = MakeBox(kShardSize);
  auto material = MakeMaterial({glass, 0.75f}, "Bottle glass");
  material->transparent = true;
  material->highlight = 0.6f;
  return std::make_shared<const Prefab>(Prefab{name + " broken", [material](GameObject& root) {
    AddPieces(root, 7, {0.05f, 0.3f, 0.05f}, kShardSize, 0.05f, shard, material);
    root.AddComponent<DebrisBurst>().speed = 2.5f;
    AudioSourceDef sound;
    sound.clip = GameClips::Shared().glassBreak;
    sound.playOnEnable = true;
    sound.spatialBlend = 1.0f;
    sound.maxDistance = 120.0f;
    root.AddComponent<AudioSource>(sound);
    root.AddComponent<DestroyTime>().Timer = kDebrisSeconds;
  }});
}

std::shared_ptr<const Prefab> CratePlanks() {
  static const std::shared_ptr<const Prefab> planks = std::make_shared<const Prefab>(Prefab{"Crate planks", [](GameObject& root) {
    static const std::shared_ptr<Mesh> plank = MakeBox(kPlankSize);
    static const std::shared_ptr<Material> wood = MakeMaterial({0.55f, 0.38f, 0.2f, 1.0f}, "Crate wood");
    AddPieces(root, 8, {0.35f, 0.7f, 0.35f}, kPlankSize, 0.4f, plank, wood);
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

// A clip made for one object: keys are local values, so its resting pose is baked in.
std::shared_ptr<const AnimatorController> PlateController(const glm::vec3& rest) {
  AnimationClipDef knock;
  knock.name = "backchain";
  knock.AddRotation("", {{0.0f, rest},
                         {0.12f, rest + glm::vec3(-75.0f, 0.0f, 0.0f)},
                         {0.5f, rest + glm::vec3(-75.0f, 0.0f, 0.0f)},
                         {0.85f, rest + glm::vec3(8.0f, 0.0f, 0.0f)},
                         {1.0f, rest}});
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
  return detect;
}

marksman::Destroy& AddCarrier(GameObject& carrier) {
  carrier.AddComponent<Animator>(CarrierController(LocalEuler(carrier)));
  return carrier.AddComponent<marksman::Destroy>();
}

}  // namespace marksman
