#include "level_play/bullet_camera.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <nlohmann/json.hpp>

#include "level_play/gui_manager.h"
#include "platform/anim/animator.h"
#include "platform/core/engine.h"
#include "platform/core/time.h"
#include "platform/driver/script_driver.h"
#include "platform/fpkit/fpkit_layers.h"
#include "platform/fpkit/shard_burst.h"
#include "platform/render/camera.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_renderer.h"
#include "platform/store/key_value_store.h"
#include "platform/ui/image.h"
#include "platform/ui/ui_system.h"
#include "progress/saved_keys.h"

namespace marksman {

using namespace platform;

Ref<BulletCamera> BulletCamera::Instance;

namespace {

/// Metres around the point of impact whose bursts the close-up plays on.
constexpr float kBurstReach = 3.0f;

const char* ReasonName(BulletCamera::Reason r) {
  switch (r) {
    case BulletCamera::Reason::WinningShot: return "winningShot";
    case BulletCamera::Reason::LongShot: return "longShot";
    case BulletCamera::Reason::None: break;
  }
  return "none";
}

// The round seen from behind: a brass case, a copper nose and a pale streak
// of the air it parts, drawn long enough to read as it flies.
std::shared_ptr<Mesh> BulletMesh() {
  auto mesh = std::make_shared<Mesh>();
  mesh->name = "Replay bullet";
  MeshBuilder b(*mesh);
  b.BeginSubMesh();
  b.AddCylinder({0.0f, 0.0f, -0.02f}, {0.0f, 0.0f, 1.0f}, 0.011f, 0.05f, 12, PackColor({0.85f, 0.66f, 0.3f, 1.0f}));
  b.EndSubMesh();
  b.BeginSubMesh();
  // The nose: a cone laid along +Z (built along +Y, turned by its vertices).
  Mesh nose;
  MeshBuilder nb(nose);
  nb.AddCone({0.0f, 0.0f, 0.0f}, 0.011f, 0.035f, 12, PackColor({0.78f, 0.42f, 0.22f, 1.0f}));
  nb.Finish();
  for (const MeshVertex& v : nose.vertices) {
    b.AddVertex({v.position.x, v.position.z, v.position.y + 0.005f}, {v.normal.x, v.normal.z, v.normal.y}, v.uv, v.color);
  }
  const std::uint32_t base = static_cast<std::uint32_t>(mesh->vertices.size() - nose.vertices.size());
  for (std::size_t i = 0; i + 2 < nose.indices.size(); i += 3) {
    // Swapping two axes mirrors the cone: keep its faces outwards.
    b.AddTriangle(base + nose.indices[i], base + nose.indices[i + 2], base + nose.indices[i + 1]);
  }
  b.EndSubMesh();
  b.BeginSubMesh();
  const std::uint32_t clear = PackColor({1.0f, 1.0f, 1.0f, 0.0f});
  const std::uint32_t pale = PackColor({1.0f, 0.97f, 0.9f, 0.55f});
  for (int arm = 0; arm < 2; ++arm) {
    const glm::vec3 w = arm == 0 ? glm::vec3(0.012f, 0.0f, 0.0f) : glm::vec3(0.0f, 0.012f, 0.0f);
    const glm::vec3 n = arm == 0 ? glm::vec3(0.0f, 1.0f, 0.0f) : glm::vec3(1.0f, 0.0f, 0.0f);
    const std::uint32_t a = b.AddVertex(-w + glm::vec3(0, 0, -0.045f), n, {0, 0}, pale);
    const std::uint32_t c = b.AddVertex(w + glm::vec3(0, 0, -0.045f), n, {1, 0}, pale);
    const std::uint32_t d = b.AddVertex(w * 0.2f + glm::vec3(0, 0, -0.3f), n, {1, 1}, clear);
    const std::uint32_t e = b.AddVertex(-w * 0.2f + glm::vec3(0, 0, -0.3f), n, {0, 1}, clear);
    b.AddTriangle(a, c, d);
    b.AddTriangle(a, d, e);
  }
  b.Finish();
  return mesh;
}

bool PauseShowing() {
  GUIManager* gui = GUIManager::Instance.get();
  Image* pause = gui ? gui->Pause_UI.get() : nullptr;
  return pause && pause->gameObject().activeInHierarchy();
}

}  // namespace

bool BulletCamera::SwitchedOn() {
  return !Store().HasKey(keys::kBulletCam) || Store().GetInt(keys::kBulletCam) != 0;
}

void BulletCamera::SetSwitchedOn(bool on) { Store().SetInt(keys::kBulletCam, on ? 1 : 0); }

BulletCamera::Reason BulletCamera::ReasonFor(bool winsLevel, bool sniper, float distance) {
  if (winsLevel) return Reason::WinningShot;
  if (sniper && distance >= kSniperDistance) return Reason::LongShot;
  return Reason::None;
}

void BulletCamera::OnCreate() {
  Instance = *this;
  Engine& engine = Engine::Current();
  GameObject& rig = engine.CreateObject("BulletCameraRig");
  rig_ = rig;
  camera_ = &rig.AddComponent<Camera>();
  camera_->depth = 10.0f;  // over the main view and the gun in the hands
  camera_->clearFlags = CameraClear::Sky;
  camera_->nearClip = 0.02f;
  camera_->SetEnabled(false);

  // Not under the rig: the replay places the round and the eye apart.
  GameObject& bullet = engine.CreateObject("ReplayBullet");
  bullet.SetLayer(kIgnoreRaycastLayer);
  MeshRenderer& r = AddMeshRenderer(bullet, BulletMesh(), MakeMaterial({1.0f, 1.0f, 1.0f, 1.0f}, "Replay bullet case"));
  auto copper = MakeMaterial({1.0f, 1.0f, 1.0f, 1.0f}, "Replay bullet nose");
  copper->highlight = 0.5f;
  r.materials[0]->highlight = 0.6f;
  r.materials.push_back(copper);
  auto streak = MakeMaterial({1.0f, 1.0f, 1.0f, 1.0f}, "Replay bullet streak");
  streak->unlit = true;
  streak->transparent = true;
  streak->doubleSided = true;
  r.materials.push_back(streak);
  bullet_ = bullet;
  bullet.SetActive(false);
}

void BulletCamera::OnDestroy() {
  if (showing_) End();
  if (Instance.get() == this) Instance = {};
  if (GameObject* o = rig_.get()) Engine::Current().Destroy(*o);
  if (GameObject* o = bullet_.get()) Engine::Current().Destroy(*o);
}

void BulletCamera::ReplayHit(const glm::vec3& eye, const RaycastHit& hit, Reason reason) {
  if (reason == Reason::None || !camera_) return;
  if (showing_) {
    // Another pellet of the same shot that wins the level: the replay says so.
    if (startFrame_ == Time::FrameCount() && reason == Reason::WinningShot) reason_ = reason;
    return;
  }
  if (!SwitchedOn() || !(Time::Scale() > 0.0f)) return;
  from_ = eye;
  to_ = hit.point;
  normal_ = hit.normal;
  const float distance = glm::length(to_ - from_);
  if (distance < 0.5f) return;
  flightSeconds_ = std::clamp(0.3f + distance / 120.0f, 0.35f, 0.8f);
  resumeScale_ = Time::Scale();
  Time::SetScale(0.0f);
  showing_ = true;
  burstsFound_ = false;
  bursts_.clear();
  animators_.clear();
  clock_ = 0.0f;
  startFrame_ = Time::FrameCount();
  reason_ = reason;
  ++replays_;
  // Fingers already down (the one that aims) are no tap.
  heldPointers_ = 0;
  NewPress();
  if (Camera* main = Camera::Main()) {
    camera_->cullingMask = main->cullingMask & ~LayerBit(kWeaponLayer);
    camera_->farClip = main->farClip;
  }
  camera_->SetEnabled(true);
  if (GameObject* b = bullet_.get()) b->SetActive(true);
  Place();
  Log("bullet camera: replaying the " + std::string(reason == Reason::WinningShot ? "winning" : "long") + " shot, " +
      std::to_string(static_cast<int>(std::lround(distance))) + " m");
}

void BulletCamera::Skip() {
  if (!showing_) return;
  Log("bullet camera: skipped");
  End();
}

void BulletCamera::End() {
  showing_ = false;
  if (camera_) camera_->SetEnabled(false);
  if (GameObject* b = bullet_.get()) b->SetActive(false);
  for (Ref<ShardBurst>& burst : bursts_) {
    if (ShardBurst* s = burst.get()) s->viewer = nullptr;
  }
  bursts_.clear();
  animators_.clear();
  // The clock goes back as it was, unless a pause opened meanwhile (it holds
  // the clock now) or something else already set it going.
  if (Time::Scale() == 0.0f && !PauseShowing()) Time::SetScale(resumeScale_);
}

bool BulletCamera::NewPress() {
  UiSystem* ui = UiSystem::Current();
  if (!ui) return false;
  std::uint32_t held = 0;
  for (int id = 0; id < kMaxPointers; ++id) {
    if (ui->PointerHeld(id)) held |= 1u << static_cast<unsigned>(id);
  }
  const bool pressed = (held & ~heldPointers_) != 0;
  heldPointers_ = held;
  return pressed;
}

void BulletCamera::OnLateFrame() {
  if (!showing_) return;
  if (Time::FrameCount() == startFrame_) return;  // the shot's own frame: placed when it began
  if (Time::Scale() != 0.0f) {
    // Something gave the game its clock back under the replay: it ends with it.
    End();
    return;
  }
  clock_ += Time::UnscaledDelta();
  if (NewPress()) {
    Skip();
    return;
  }
  if (clock_ >= kMaxSeconds) {
    End();
    return;
  }
  Place();
}

void BulletCamera::Place() {
  GameObject* rig = rig_.get();
  if (!rig || !camera_) return;
  const glm::vec3 path = to_ - from_;
  const float distance = glm::length(path);
  const glm::vec3 dir = path / std::max(distance, 1e-4f);
  glm::vec3 side = glm::cross(dir, glm::vec3(0.0f, 1.0f, 0.0f));
  side = glm::dot(side, side) > 1e-6f ? glm::normalize(side) : glm::vec3(1.0f, 0.0f, 0.0f);
  const glm::vec3 up = glm::normalize(glm::cross(side, dir));

  if (clock_ < flightSeconds_) {
    // Riding the bullet: just behind it and a little above, looking down its path.
    const float u = clock_ / flightSeconds_;
    const float travelled = distance * (0.02f + 0.93f * u);
    const glm::vec3 round = from_ + dir * travelled;
    if (GameObject* b = bullet_.get()) {
      b->SetActive(true);
      b->transform().SetPosition(round);
      b->transform().SetForward(dir);
    }
    const glm::vec3 eye = round - dir * 0.55f + up * 0.07f + side * 0.06f;
    rig->transform().SetPosition(eye);
    rig->transform().SetForward(round + dir * 4.0f - eye);
    camera_->fieldOfView = 42.0f;
    return;
  }

  // The hit close up: beside the point of impact, drifting round it, the
  // burst there played on slowly.
  if (GameObject* b = bullet_.get()) b->SetActive(false);
  if (!burstsFound_) {
    burstsFound_ = true;
    for (ShardBurst* s : Engine::Current().FindObjectsOfType<ShardBurst>()) {
      if (glm::length(s->transform().Position() - to_) > kBurstReach) continue;
      s->viewer = camera_;
      bursts_.emplace_back(*s);
    }
    // What moves at the target (a plate on its hanger, a figure falling).
    for (Animator* a : Engine::Current().FindObjectsOfType<Animator>()) {
      if (glm::length(a->transform().Position() - to_) > kBurstReach) continue;
      animators_.emplace_back(*a);
    }
  }
  for (Ref<Animator>& animator : animators_) {
    if (Animator* a = animator.get()) a->Advance(Time::UnscaledDelta() * kSlowMotion);
  }
  float grow = 1.0f;
  for (Ref<ShardBurst>& burst : bursts_) {
    if (ShardBurst* s = burst.get()) {
      s->Advance(Time::UnscaledDelta() * kSlowMotion);
      grow = std::max(grow, s->appliedScale());
    }
  }
  const float t = std::clamp((clock_ - flightSeconds_) / std::max(kMaxSeconds - flightSeconds_, 0.1f), 0.0f, 1.0f);
  const float reach = 1.6f * std::min(grow, 2.0f);
  const float turn = 0.5f + 0.35f * t;  // radians round the target
  const glm::vec3 offset = (-dir * std::cos(turn) + side * std::sin(turn)) * reach * (1.0f - 0.12f * t) + up * 0.12f * reach;
  const glm::vec3 eye = to_ + offset;
  rig->transform().SetPosition(eye);
  rig->transform().SetForward(to_ + up * 0.1f - eye);
  camera_->fieldOfView = 50.0f;
}

void RegisterBulletCameraDriverCommands(ScriptDriver& driver) {
  driver.RegisterCommand("bullet-cam", [](ScriptDriver&, const ScriptLine& line) {
    const std::string what = line.args.size() >= 2 ? line.args[1] : "";
    if (what == "skip") {
      if (BulletCamera* cam = BulletCamera::Instance.get()) cam->Skip();
      return ScriptStep::Done();
    }
    if (what == "on" || what == "off") {
      BulletCamera::SetSwitchedOn(what == "on");
      return ScriptStep::Done();
    }
    return ScriptStep::Fail("usage: bullet-cam skip|on|off");
  });
  driver.AddDumpSection("bulletCam", [](nlohmann::json& dump) {
    nlohmann::json cam;
    cam["switchedOn"] = BulletCamera::SwitchedOn();
    const BulletCamera* bc = BulletCamera::Instance.get();
    cam["showing"] = bc && bc->showing();
    cam["elapsed"] = bc ? bc->elapsed() : 0.0f;
    cam["reason"] = ReasonName(bc ? bc->reason() : BulletCamera::Reason::None);
    cam["replays"] = bc ? bc->replays() : 0;
    dump["bulletCam"] = std::move(cam);
  });
}

}  // namespace marksman
