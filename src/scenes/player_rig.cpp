#include "scenes/player_rig.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "assets/gun_models.h"
#include "first_person/camera_control.h"
#include "first_person/gun_sounds.h"
#include "first_person/gun_view_model.h"
#include "first_person/player_weapons.h"
#include "level_play/aim_sensitivity.h"
#include "level_play/bullet_detecte.h"
#include "level_play/game_manager.h"
#include "level_play/swipe_camera.h"
#include "platform/anim/animation_clip.h"
#include "platform/anim/animator.h"
#include "platform/anim/animator_controller.h"
#include "platform/audio/audio_listener.h"
#include "platform/audio/audio_source.h"
#include "assets/game_clips.h"
#include "platform/fpkit/fpkit_layers.h"
#include "platform/fpkit/input_map.h"
#include "platform/fpkit/look_control.h"
#include "platform/fpkit/player_body.h"
#include "platform/fpkit/player_mover.h"
#include "platform/fpkit/player_status.h"
#include "platform/fpkit/sights_control.h"
#include "platform/fpkit/view_animations.h"
#include "platform/fpkit/weapon_sway.h"
#include "platform/fpkit/weapon_unit.h"
#include "platform/physics/collider.h"
#include "platform/render/camera.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/mesh_shapes.h"
#include "platform/ui/button.h"
#include "assets/icons.h"
#include "platform/ui/image.h"
#include "platform/ui/pointer_events.h"
#include "platform/ui/widgets.h"

namespace marksman {

using namespace platform;

std::vector<GunDef> PlayerRigDef::DefaultShotguns() {
  GunDef pump;
  pump.name = "Pump Shotgun";
  pump.category = 1;
  pump.pellets = 9;
  pump.spreadAngle = 2.0f;  // a 35 cm circle at 5 m: the scatter forgives a rough aim up close
  // Five of the nine pellets fly in a core that stays on a bottle out to the
  // gun's range, so a shot laid on the middle of a target always takes it.
  pump.coreFraction = 0.5f;
  pump.coreAngle = 0.07f;
  // Every magazine holds a whole level's tries (at most 20), so no try waits on a reload.
  pump.bulletsPerClip = 20;
  pump.bulletsToReload = 1;
  pump.ammo = 60;
  pump.reloadTime = 0.45f;
  pump.fireInterval = 0.9f;
  pump.recoil = 4.0f;
  // Zoomed enough that a bottle at the far end of a shotgun level reads (24 px at 720p).
  pump.zoomFov = 26.0f;
  // The farthest target a shotgun level puts up stands 37 m off.
  pump.range = 45.0f;
  // Bought in the gun panel: a denser, wider pattern that forgives a rough
  // aim, a closer view and a harder push.
  GunDef automatic = pump;
  automatic.name = "Auto Shotgun";
  automatic.pellets = 16;
  automatic.spreadAngle = 2.6f;
  automatic.bulletsPerClip = 24;
  automatic.fireInterval = 0.45f;
  automatic.recoil = 2.6f;  // the gas action soaks up much of the kick
  automatic.zoomFov = 20.0f;
  automatic.coreAngle = 0.06f;
  automatic.range = 50.0f;
  automatic.hitForce = 7.0f;
  automatic.soundPitch = 1.18f;
  automatic.look = 1;
  return {pump, automatic};
}

std::vector<GunDef> PlayerRigDef::DefaultSnipers() {
  GunDef bolt;
  bolt.name = "Bolt Rifle";
  bolt.bulletsPerClip = bolt.bulletsToReload = 20;
  bolt.ammo = 60;
  bolt.reloadTime = 1.8f;
  bolt.fireInterval = 1.1f;
  bolt.recoil = 3.0f;
  bolt.zoomFov = 12.0f;
  // The bought rifles zoom further in, so far and small targets look bigger,
  // and hit harder.
  GunDef marksman = bolt;
  marksman.name = "Marksman Rifle";
  marksman.bulletsPerClip = marksman.bulletsToReload = 25;
  marksman.fireInterval = 0.7f;
  marksman.recoil = 2.2f;  // a lighter round and a muzzle brake
  marksman.zoomFov = 8.0f;
  marksman.hitForce = 5.0f;
  marksman.soundPitch = 1.12f;
  marksman.look = 1;
  GunDef heavy = bolt;
  heavy.name = "Heavy Rifle";
  heavy.bulletsPerClip = heavy.bulletsToReload = 21;
  heavy.fireInterval = 1.4f;
  heavy.recoil = 4.8f;
  heavy.zoomFov = 5.0f;
  heavy.range = 1500.0f;
  heavy.hitForce = 10.0f;
  heavy.soundPitch = 0.8f;
  heavy.look = 2;
  return {bolt, marksman, heavy};
}

namespace {

// The weapon's moves, played on its "Model" child so that the slot object
// itself stays free for the switch's lowering and the sights' offsets.
std::shared_ptr<const AnimatorController> WeaponController() {
  static const std::shared_ptr<const AnimatorController> controller = [] {
    AnimationClipDef lowered;
    lowered.name = "Lowered";
    lowered.AddPosition("Model", {{0.0f, {0, 0, 0}}, {0.2f, {0, -0.25f, 0}}});
    lowered.AddRotation("Model", {{0.0f, {0, 0, 0}}, {0.2f, {30, 0, 0}}});
    AnimationClipDef raise;
    raise.name = "Raise";
    raise.AddPosition("Model", {{0.0f, {0, -0.25f, 0}}, {0.25f, {0, 0, 0}}});
    raise.AddRotation("Model", {{0.0f, {30, 0, 0}}, {0.25f, {0, 0, 0}}});
    AnimationClipDef fire;
    fire.name = "Fire";
    // The kick itself is the gun's recoil (GunViewModel); the state only marks the shot.
    fire.AddPosition("Model", {{0.0f, {0, 0, 0}}, {0.3f, {0, 0, 0}}});
    AnimationClipDef reload;
    reload.name = "Reload";
    reload.loop = true;
    reload.AddPosition("Model", {{0.0f, {0, -0.06f, 0}}, {0.4f, {0, -0.08f, 0}}, {0.8f, {0, -0.06f, 0}}});
    reload.AddRotation("Model", {{0.0f, {10, 0, 25}}, {0.4f, {12, 0, 28}}, {0.8f, {10, 0, 25}}});

    AnimatorControllerDef def;
    def.name = "Weapon";
    for (const char* t : {"Switch", "SwitchReverse", "SprintBack", "IdleForward", "Neutral", "Fire", "Reload"}) {
      def.AddTrigger(t);
    }
    def.AddState("Idle");
    def.AddState("Lowered", AnimationClip::Create(lowered));
    def.AddState("Raise", AnimationClip::Create(raise));
    def.AddState("Fire", AnimationClip::Create(fire));
    def.AddState("Reload", AnimationClip::Create(reload));
    def.AddAnyStateTransition("Lowered").WhenTrigger("Switch");
    def.AddAnyStateTransition("Lowered").WhenTrigger("SprintBack");
    def.AddAnyStateTransition("Raise").WhenTrigger("SwitchReverse");
    def.AddAnyStateTransition("Idle").WhenTrigger("IdleForward").Blend(0.1f);
    def.AddAnyStateTransition("Idle").WhenTrigger("Neutral").Blend(0.15f);
    def.AddAnyStateTransition("Reload").WhenTrigger("Reload").Blend(0.15f);
    AnimatorTransitionDef& again = def.AddAnyStateTransition("Fire").WhenTrigger("Fire");
    again.canTransitionToSelf = true;
    def.AddTransition("Raise", "Idle").AfterExitTime(1.0f);
    def.AddTransition("Fire", "Idle").AfterExitTime(1.0f);
    return AnimatorController::Create(def);
  }();
  return controller;
}

// The main camera's switch move: a state per trigger, timed by its length.
std::shared_ptr<const AnimatorController> CameraController() {
  static const std::shared_ptr<const AnimatorController> controller = [] {
    AnimatorControllerDef def;
    def.name = "Camera";
    def.AddTrigger("CamSwitch").AddTrigger("CamIdle");
    def.AddState("CamIdle");
    def.AddState("CamSwitch", nullptr, 2.0f);  // half a second
    def.AddAnyStateTransition("CamSwitch").WhenTrigger("CamSwitch");
    def.AddAnyStateTransition("CamIdle").WhenTrigger("CamIdle");
    def.AddTransition("CamSwitch", "CamIdle").AfterExitTime(1.0f);
    return AnimatorController::Create(def);
  }();
  return controller;
}

GameObject& Child(Scene& scene, const std::string& name, GameObject& parent) {
  return scene.CreateObject(name, &parent.transform());
}

// The materials of one gun, its own, so that its muzzle flash lights only it.
std::vector<std::shared_ptr<Material>> GunMaterials(const GunModel& model) {
  std::vector<std::shared_ptr<Material>> out(kGunSurfaceCount);
  for (std::size_t s = 0; s < kGunSurfaceCount; ++s) {
    const glm::vec4 color = model.colors[s];
    auto& m = out[s];
    switch (static_cast<GunSurface>(s)) {
      case GunSurface::Steel:  // blued steel: dark, with a tight bright highlight
        m = MakeMaterial(color, "Gun steel");
        m->highlight = 0.55f;
        m->shininess = 48.0f;
        break;
      case GunSurface::Wood:  // oiled walnut, or the polymer of a modern stock
        m = MakeMaterial(color, "Gun stock");
        m->highlight = model.look == 0 ? 0.22f : 0.12f;
        m->shininess = model.look == 0 ? 20.0f : 10.0f;
        break;
      case GunSurface::Polymer:
      case GunSurface::Accent:
        m = MakeMaterial(color, "Gun polymer");
        m->highlight = 0.14f;
        m->shininess = 12.0f;
        break;
      case GunSurface::Glove:
        m = MakeMaterial(color, "Glove");
        m->highlight = 0.08f;
        m->shininess = 6.0f;
        break;
      case GunSurface::Sleeve:
        m = MakeMaterial(color, "Sleeve");
        break;
      case GunSurface::Lens:  // coated glass: a bright sky highlight and a blue-green glint of its own
        m = MakeGlassMaterial(color, "Scope lens");
        m->highlight = 1.0f;
        m->shininess = 96.0f;
        m->emission = glm::vec3(0.12f, 0.26f, 0.36f);
        break;
      case GunSurface::Count:
        break;
    }
  }
  return out;
}

const std::shared_ptr<Material>& FlashMaterial() {
  static const std::shared_ptr<Material> flash = [] {
    auto m = MakeMaterial({1.0f, 0.92f, 0.7f, 1.0f}, "Muzzle flash");
    m->unlit = true;
    m->transparent = true;
    m->doubleSided = true;
    return m;
  }();
  return flash;
}

constexpr int kSmokePuffs = 4;

// A gun's meshes, made once for the run: every level's rig holds the same
// guns, so a restart or the next level builds none of them again.
const std::vector<GunMesh>& SharedGunMeshes(const GunDef& gun, const GunModel& desc) {
  static std::map<std::tuple<std::string, int, int>, std::vector<GunMesh>> made;
  auto [at, added] = made.try_emplace({gun.name, gun.category, gun.look});
  if (added) at->second = BuildGunMeshes(desc);
  return at->second;
}

// The gun's model from its description, held low on the right of the view:
// Model/Mesh carries the frame, Mesh/Bolt or Mesh/Pump the moving action, and
// Mesh/Muzzle the flash and the smoke. Returns the muzzle object.
GameObject& BuildGunModel(Scene& scene, GameObject& slot, GameObject& model, const GunDef& gun, WeaponUnit& unit) {
  const GunModel desc = DescribeGun(gun.name, gun.category, gun.look);
  const std::vector<std::shared_ptr<Material>> materials = GunMaterials(desc);
  GameObject& mesh = Child(scene, "Mesh", model);
  mesh.SetLayer(kWeaponLayer);
  mesh.transform().SetLocalPosition(desc.hold);
  GameObject* groups[kGunGroupCount] = {&mesh, nullptr, nullptr};
  for (const GunMesh& part : SharedGunMeshes(gun, desc)) {
    const auto g = static_cast<std::size_t>(part.group);
    if (!groups[g]) {
      GameObject& group = Child(scene, part.group == GunGroup::Bolt ? "Bolt" : "Pump", mesh);
      group.SetLayer(kWeaponLayer);
      if (part.group == GunGroup::Bolt) group.transform().SetLocalPosition(desc.boltPivot);
      groups[g] = &group;
    }
    GameObject& holder = Child(scene, "Part", *groups[g]);
    holder.SetLayer(kWeaponLayer);
    AddMeshRenderer(holder, part.mesh, materials[static_cast<std::size_t>(part.surface)]);
  }

  GameObject& muzzle = Child(scene, "Muzzle", mesh);
  muzzle.transform().SetLocalPosition(desc.muzzle);
  GameObject& flash = Child(scene, "Flash", muzzle);
  flash.SetLayer(kWeaponLayer);
  static const std::shared_ptr<Mesh> flashMesh = MakeMuzzleFlashMesh();
  AddMeshRenderer(flash, flashMesh, FlashMaterial());
  flash.SetActive(false);
  unit.muzzleFlash = flash;

  GunViewModel& view = slot.AddComponent<GunViewModel>();
  view.unit = unit;
  view.kickObj = mesh;
  view.restPosition = desc.hold;
  view.action = desc.action;
  view.boltLift = desc.boltLift;
  view.actionTravel = desc.actionTravel;
  const GunGroup moving = desc.action == GunAction::Bolt ? GunGroup::Bolt : GunGroup::Pump;
  if (GameObject* action = groups[static_cast<std::size_t>(moving)]) {
    view.actionObj = *action;
    view.actionRest = action->transform().LocalPosition();
  }
  view.flashObj = flash;
  for (std::size_t s = 0; s < kGunSurfaceCount; ++s) {
    if (static_cast<GunSurface>(s) != GunSurface::Lens) view.litMaterials.push_back(materials[s]);
  }
  // Unlit: a thin grey haze whatever the light, not a lit ball.
  auto smoke = MakeMaterial({0.8f, 0.8f, 0.8f, 0.0f}, "Gun smoke");
  smoke->transparent = true;
  smoke->unlit = true;
  view.smokeMaterial = smoke;
  static const std::shared_ptr<Mesh> puffMesh = MakeSphere(0.012f, 5, 8);
  for (int i = 0; i < kSmokePuffs; ++i) {
    GameObject& puff = Child(scene, "Smoke", muzzle);
    puff.SetLayer(kWeaponLayer);
    AddMeshRenderer(puff, puffMesh, smoke);
    puff.SetActive(false);
    view.smoke.emplace_back(puff);
  }
  return muzzle;
}

void SetUpUnit(WeaponUnit& unit, const GunDef& gun, const PlayerRig& rig, Animator& animator, Animator& cameraAnimator,
               AudioSource& fireChannel, GameObject& muzzle) {
  const GameClips& clips = GameClips::Shared();
  unit.WeaponCat = gun.category;
  unit.pellets = gun.pellets;
  unit.spreadAngle = gun.spreadAngle;
  unit.coreFraction = gun.coreFraction;
  unit.coreAngle = gun.coreAngle;
  unit.range = gun.range;
  unit.bulletsPerClip = gun.bulletsPerClip;
  unit.bulletsLeft = gun.bulletsPerClip;
  unit.bulletsToReload = gun.bulletsToReload;
  unit.ammo = unit.maxAmmo = gun.ammo;
  unit.reloadTime = gun.reloadTime;
  unit.shellInsertTime = gun.reloadTime;
  unit.fireInterval = gun.fireInterval;
  unit.recoil = gun.recoil;
  unit.zoomFov = gun.zoomFov;
  unit.viewObj = rig.mainCamera;
  unit.muzzleObj = muzzle;
  unit.weaponAnimator = animator;
  unit.cameraAnimator = cameraAnimator;
  unit.PlayerStatusComponent = rig.status;
  unit.sights = rig.body->GetComponent<SightsControl>();
  unit.audio = fireChannel;
  unit.hitForce = gun.hitForce;
  unit.fireSound = GunShotSound(gun);
  unit.emptySound = clips.buttonClick;
  unit.hitExtension = ReportWeaponHit;
}

}  // namespace

AudioClipPtr GunShotSound(const GunDef& gun) {
  const GameClips& clips = GameClips::Shared();
  const AudioClipPtr& base = gun.category == 0 ? clips.rifleShot : clips.shotgunBlast;
  if (!base || std::abs(gun.soundPitch - 1.0f) < 1e-3f || gun.soundPitch <= 0.0f) return base;
  // The same samples played at another rate: deeper and longer below 1, sharper above.
  // Made once per gun and pitch for the run, when the shot is first heard
  // (its length or samples asked for): building the rig must not wait for
  // the base shot's synthesis.
  static std::map<std::pair<std::string, int>, AudioClipPtr> made;
  const int rate = static_cast<int>(static_cast<float>(GameClips::kSampleRate) * gun.soundPitch);
  auto& clip = made[{gun.name, rate}];
  if (!clip) {
    const int clamped = std::clamp(rate, AudioClip::kMinSampleRate, AudioClip::kMaxSampleRate);
    clip = AudioClip::Deferred(gun.name + " shot", [base, clamped, name = gun.name]() -> AudioClipPtr {
      if (AudioClipPtr pitched = AudioClip::FromPcm16(name + " shot", base->samples(), base->channels(), clamped)) {
        return pitched;
      }
      return base;
    });
  }
  return clip;
}

PlayerRig BuildPlayerRig(Scene& scene, const PlayerRigDef& def) {
  MK_ASSERT(def.shotguns.size() == 2, "the shotgun family fills slots 1 and 2: give two shotguns");
  MK_ASSERT(!def.snipers.empty(), "the sniper family starts at slot 3: give at least one sniper");
  Engine::BuildScope build(Engine::Current());
  PlayerRig rig;

  GameObject& root = scene.CreateObject("PlayerRoot");
  rig.root = &root;

  // The body: input first, so every first-person component reads this frame's input.
  GameObject& body = Child(scene, "PlayerBody", root);
  rig.body = &body;
  body.SetLayer(kPlayerLayer);
  body.AddComponent<InputMap>();
  PlayerMover& mover = body.AddComponent<PlayerMover>();
  PlayerStatus& status = body.AddComponent<PlayerStatus>();
  rig.status = &status;
  SightsControl& sights = body.AddComponent<SightsControl>();
  CapsuleCollider& capsule = body.AddComponent<CapsuleCollider>();
  capsule.SetRadius(0.3f);
  capsule.SetHeight(def.eyeHeight + 0.2f);
  capsule.SetCenter({0.0f, (def.eyeHeight + 0.2f) * 0.5f, 0.0f});
  mover.capsule = capsule;
  mover.mainObj = root;
  mover.midPos = def.eyeHeight;
  GameObject& model = Child(scene, "BodyModel", body);
  model.SetLayer(kPlayerLayer);
  model.SetActive(false);
  PlayerBody& playerBody = body.AddComponent<PlayerBody>();
  playerBody.bodyModel = model;

  // The view.
  GameObject& cameraRoot = Child(scene, "CameraRoot", root);
  rig.cameraRoot = &cameraRoot;
  // The player's sensitivity setting is handed over before the look control turns the view.
  AimSensitivity& aimSetting = cameraRoot.AddComponent<AimSensitivity>();
  LookControl& look = cameraRoot.AddComponent<LookControl>();
  aimSetting.look = look;
  rig.look = &look;
  look.sights = sights;
  cameraRoot.AddComponent<ViewAnimations>().mover = mover;
  playerBody.look = look;

  GameObject& mainCamera = Child(scene, "Main Camera", cameraRoot);
  rig.mainCamera = &mainCamera;
  mainCamera.SetTag("MainCamera");
  CameraControl& camera = mainCamera.AddComponent<CameraControl>();
  rig.camera = &camera;
  camera.playerObj = body;
  camera.PlayerBodyObj = model;
  camera.PlayerBodyComponent = playerBody;
  Animator& cameraAnimator = mainCamera.AddComponent<Animator>(CameraController());
  mainCamera.AddComponent<AudioListener>();
  Camera& view = mainCamera.AddComponent<Camera>();
  view.fieldOfView = sights.defaultFov;
  view.nearClip = 0.05f;
  view.farClip = 1500.0f;
  view.cullingMask = ~LayerBit(kWeaponLayer);
  sights.viewCamera = view;
  // The held gun is drawn by its own camera over the world, so it never sinks into a wall
  // and keeps its size while the scope zooms the view.
  GameObject& weaponCamera = Child(scene, "WeaponCamera", mainCamera);
  rig.weaponCamera = &weaponCamera;
  Camera& gunView = weaponCamera.AddComponent<Camera>();
  gunView.fieldOfView = 55.0f;
  gunView.nearClip = 0.01f;
  gunView.farClip = 5.0f;
  gunView.depth = 1.0f;
  gunView.clearFlags = CameraClear::DepthOnly;
  gunView.cullingMask = LayerBit(kWeaponLayer);

  // The weapons.
  GameObject& weaponRoot = Child(scene, "WeaponRoot", root);
  rig.weaponRoot = &weaponRoot;
  status.weaponObj = weaponRoot;
  PlayerWeapons& weapons = weaponRoot.AddComponent<PlayerWeapons>();
  rig.weapons = &weapons;
  weapons.changesnd = GameClips::Shared().weaponSwitch;
  WeaponSway& sway = weaponRoot.AddComponent<WeaponSway>();
  sway.cameraObj = mainCamera;
  sway.look = look;
  AudioSourceDef channel;
  channel.spatialBlend = 0.0f;
  AudioSource& fireChannel = weaponRoot.AddComponent<AudioSource>(channel);
  weaponRoot.AddComponent<AudioSource>(channel);
  weaponRoot.AddComponent<AudioSource>(channel);

  GunDef hands;
  hands.name = "Empty Hands";
  hands.category = 1;
  hands.bulletsPerClip = 1;
  hands.ammo = 0;
  std::vector<const GunDef*> guns{&hands};
  for (const GunDef& g : def.shotguns) guns.push_back(&g);
  for (const GunDef& g : def.snipers) guns.push_back(&g);
  for (std::size_t i = 0; i < guns.size(); ++i) {
    const GunDef& gun = *guns[i];
    GameObject& slot = Child(scene, gun.name, weaponRoot);
    GameObject& gunModel = Child(scene, "Model", slot);
    Animator& animator = slot.AddComponent<Animator>(WeaponController());
    WeaponUnit& unit = slot.AddComponent<WeaponUnit>();
    GameObject& muzzle = i > 0 ? BuildGunModel(scene, slot, gunModel, gun, unit) : Child(scene, "Muzzle", gunModel);
    SetUpUnit(unit, gun, rig, animator, cameraAnimator, fireChannel, muzzle);
    if (i > 0) slot.AddComponent<GunSounds>(gun.name, gun.category);
    if (i == 0) unit.bulletsLeft = 0;  // empty hands fire nothing
    slot.SetActive(false);
    weapons.weaponOrder.emplace_back(slot);
    rig.slots.push_back(&slot);
  }
  return rig;
}

FiringControls BuildFiringControls(GameObject& canvas, GameManager& control) {
  Engine::BuildScope build(Engine::Current());
  FiringControls out;

  // The scope: the reticle square in the middle, black to the sides.
  Image& scope = CreateImage(canvas, kScopeOverlayName, {.place = {}, .sprite = Icons::ScopeReticle()});
  scope.GetComponent<RectTransform>()->Stretch();
  scope.preserveAspect = true;
  scope.raycastTarget = false;
  for (int side = 0; side < 2; ++side) {
    Image& bar = CreateImage(scope.gameObject(), side == 0 ? "LeftBar" : "RightBar", {.place = {}, .sprite = nullptr,
                             .color = glm::vec4(0.0f, 0.0f, 0.0f, 1.0f)});
    // Each bar spans its half of the screen up to where the square reticle
    // begins, half the canvas height from the middle.
    auto& rt = *bar.GetComponent<RectTransform>();
    rt.SetAnchors({side == 0 ? 0.0f : 0.5f, 0.0f}, {side == 0 ? 0.5f : 1.0f, 1.0f});
    rt.SetPivot({side == 0 ? 0.0f : 1.0f, 0.5f});
    rt.SetAnchoredPosition({0.0f, 0.0f});
    rt.SetSizeDelta({-540.0f, 0.0f});
    bar.raycastTarget = false;
  }
  scope.gameObject().SetActive(false);
  out.scopeOverlay = &scope;

  // The look handle: a drag on it turns the view, and it follows the finger.
  Image& handle = CreateImage(canvas, kSwipeHandleName, {.place = {Anchor::BottomLeft, {260.0f, 260.0f}, {200.0f, 200.0f}},
                              .sprite = Icons::Circle(), .color = glm::vec4(1.0f, 1.0f, 1.0f, 0.25f)});
  auto& handleEvents = handle.gameObject().AddComponent<PointerEvents>();
  handleEvents.feedsLookAxes = true;
  SwipeCamera& swipe = handle.gameObject().AddComponent<SwipeCamera>();
  handleEvents.onBeginDrag.AddListener("Sart_Drag", swipe, [&swipe] { swipe.Sart_Drag(); });
  handleEvents.onEndDrag.AddListener("End_Drag", swipe, [&swipe] { swipe.End_Drag(); });
  out.swipeHandle = &swipe;

  // The fire control drives the axis "Fire1" while a finger holds it.
  Image& fire = CreateImage(canvas, kFireControlName, {.place = {Anchor::BottomRight, {-230.0f, 250.0f}, {260.0f, 260.0f}},
                            .sprite = Icons::Circle(), .color = Theme().negative});
  CreateImage(fire.gameObject(), "Icon", {.place = {Anchor::Center, {0.0f, 0.0f}, {150.0f, 150.0f}}, .sprite = Icons::Crosshair()})
      .raycastTarget = false;
  auto& fireEvents = fire.gameObject().AddComponent<PointerEvents>();
  // With two fingers on it, lifting one still leaves the control held.
  fireEvents.onPointerDown.AddListener("Fire1", [] { Engine::Current().input().HoldAxis("Fire1", 1.0f); });
  fireEvents.onPointerUp.AddListener("Fire1", [&fireEvents] {
    Engine::Current().input().HoldAxis("Fire1", fireEvents.held() ? 1.0f : 0.0f);
  });
  out.fireButton = &fireEvents;

  Button& cancel = CreateIconButton(canvas, kCancelButtonName, {.place = {Anchor::BottomRight, {-230.0f, 520.0f}, {150.0f, 150.0f}},
                                    .icon = Icons::Close(), .color = Theme().negative});
  cancel.onClick.AddListener("OnCancel", control, [&control] { control.OnCancel(); });
  cancel.gameObject().SetActive(false);
  out.cancelButton = &cancel;

  control.scopeImg = scope;
  control.cancelButton = cancel.gameObject();
  return out;
}

}  // namespace marksman
