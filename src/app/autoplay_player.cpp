#include "app/autoplay_player.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "level_play/bullet_detecte.h"
#include "level_play/shot_driver_commands.h"
#include "platform/core/engine.h"
#include "platform/fpkit/fpkit_layers.h"
#include "platform/fpkit/health_component.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/render/camera.h"
#include "platform/render/renderer.h"
#include "platform/ui/button.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"
#include "scenes/gun_panel.h"
#include "scenes/player_rig.h"

namespace marksman {

using namespace platform;

namespace {

constexpr const char* kGameScene = "MainScene";
/// Seconds of sightings kept per target to read its motion from.
constexpr double kTrackSeconds = 0.4;
/// A target not seen for this long is forgotten.
constexpr double kForgetSeconds = 3.0;
/// Seconds a screen may stay without a button the player can press before it gives up.
constexpr double kStuckSeconds = 60.0;
/// Game seconds after a shot in which its points still count had it been the
/// last try: the game calls the level a moment (0.85 s) after the last shot.
constexpr double kVerdictSeconds = 0.8;
/// How far the thumb may wander from the pad before it is lifted and put back, reference pixels.
constexpr float kThumbReach = 260.0f;

glm::vec3 AimPoint(const GameObject& o) {
  if (const Collider* c = o.GetComponent<Collider>()) return o.transform().TransformPoint(c->center());
  return o.transform().Position();
}

// Half the smaller extent a player sees of the target, metres.
float VisibleRadius(const GameObject& o) {
  const glm::vec3 scale = o.transform().LossyScale();
  if (const auto* box = o.GetComponent<BoxCollider>()) {
    const glm::vec3 s = box->size() * glm::abs(scale);
    return 0.5f * std::max(0.02f, std::min({s.x > 0.0f ? s.x : s.y, s.y}));
  }
  if (const auto* sphere = o.GetComponent<SphereCollider>()) return sphere->radius() * std::abs(scale.x);
  if (const auto* capsule = o.GetComponent<CapsuleCollider>()) return capsule->radius() * std::abs(scale.x);
  return 0.2f;
}

// What a player takes the target for, by its look.
std::string KindOf(const GameObject& o) {
  if (o.GetComponent<HealthComponent>()) return "person";
  if (o.CompareTag("bottle")) return "bottle";
  if (o.name() == "Destroy") return "crate";
  if (const auto* d = o.GetComponent<BulletDetecte>(); d && d->anim_hit) return "plate";
  return "other";
}

// The points a hit is worth, as the hit-score popup shows them.
int PointsOf(const GameObject& o) {
  if (const auto* d = o.GetComponent<BulletDetecte>()) return d->GetScore;
  if (const auto* d = o.GetComponentInChildren<BulletDetecte>()) return d->GetScore;
  return 0;
}

}  // namespace

std::optional<AutoplaySkill> AutoplaySkill::Named(std::string_view name) {
  AutoplaySkill s;
  s.name = std::string(name);
  if (name == "novice") {
    s.aimPixels = 11.0f;
    s.distanceMetres = 25.0f;
    s.leadError = 0.6f;
    s.reactionSeconds = 0.6f;
    s.turnGain = 0.14f;
    s.maxDragPixels = 40.0f;
    s.steadySeconds = 0.25f;
    s.patienceSeconds = 1.5f;
    s.settlePixels = 6.0f;
    s.recoverSeconds = 0.9f;
    return s;
  }
  if (name == "average") return s;
  if (name == "expert") {
    s.aimPixels = 3.0f;
    s.distanceMetres = 70.0f;
    s.leadError = 0.12f;
    s.reactionSeconds = 0.2f;
    s.turnGain = 0.3f;
    s.maxDragPixels = 90.0f;
    s.steadySeconds = 0.45f;
    s.patienceSeconds = 3.5f;
    s.settlePixels = 1.5f;
    s.recoverSeconds = 0.45f;
    return s;
  }
  return std::nullopt;
}

AutoplayPlayer::AutoplayPlayer(Engine& engine, AutoplaySkill skill, AutoplayPlan plan, std::uint64_t seed)
    : engine_(engine), skill_(std::move(skill)), plan_(plan), random_(seed * 7919u + 17u) {
  plan_.runs = std::max(1, plan_.runs);
  plan_.lastLevel = std::max(plan_.firstLevel, plan_.lastLevel);
  level_ = plan_.firstLevel;
}

// ------------------------------------------------------------------ looking at the screen

bool AutoplayPlayer::Active(std::string_view name) const {
  GameObject* o = engine_.FindObject(name);
  return o && o->activeInHierarchy();
}

std::optional<std::pair<int, int>> AutoplayPlayer::ScoreLabel() const {
  GameObject* o = engine_.FindObject("scoreText");
  const Text* label = o ? o->GetComponent<Text>() : nullptr;
  if (!label) return std::nullopt;
  int score = 0;
  int target = 0;
  if (std::sscanf(label->text().c_str(), "%d/%d", &score, &target) != 2) return std::nullopt;
  return std::make_pair(score, target);
}

int AutoplayPlayer::FullBulletIcons() const {
  UiSystem* ui = engine_.GetService<UiSystem>();
  if (!ui) return 0;
  int n = 0;
  for (GameObject* o : ui->activeObjects()) {
    if (o->name() == "Full" && o->Parent() && o->Parent()->name() == "Bullet_Icon") ++n;
  }
  return n;
}

glm::vec2 AutoplayPlayer::Gaussian2() {
  // Box-Muller on the player's own source, so the game's randomness is left alone.
  const float u = std::max(1e-6f, random_.Value());
  const float v = random_.Value();
  const float r = std::sqrt(-2.0f * std::log(u));
  return {r * std::cos(glm::two_pi<float>() * v), r * std::sin(glm::two_pi<float>() * v)};
}

// ------------------------------------------------------------------ fingers

bool AutoplayPlayer::PressButton(std::string_view objectName) {
  UiSystem* ui = engine_.GetService<UiSystem>();
  if (!ui || pendingUp_) return false;
  for (Button* b : ui->buttons()) {
    if (b->gameObject().name() != objectName || !b->IsInteractable()) continue;
    RectTransform* rect = b->GetComponent<RectTransform>();
    if (!rect || !rect->canvas()) continue;
    if (fireFinger_ < 0) fireFinger_ = ui->AcquireScriptPointer();
    if (fireFinger_ < 0) return false;
    const glm::vec2 at = rect->ScreenCenter();
    ui->QueuePointer({PointerPhase::Down, fireFinger_, at});
    pendingUp_ = at;
    pendingUpFinger_ = fireFinger_;
    return true;
  }
  return false;
}

void AutoplayPlayer::Drag(glm::vec2 referencePixels) {
  UiSystem* ui = engine_.GetService<UiSystem>();
  GameObject* pad = engine_.FindObject(kSwipeHandleName);
  if (!ui || !pad) return;
  const float scale = ui->ReferenceScale();
  if (!lookDown_) {
    if (glm::length(referencePixels) < 0.05f) return;
    RectTransform* rect = pad->GetComponent<RectTransform>();
    if (!rect || !rect->canvas()) return;
    if (lookFinger_ < 0) lookFinger_ = ui->AcquireScriptPointer();
    if (lookFinger_ < 0) return;
    lookHome_ = rect->ScreenCenter();
    lookAt_ = lookHome_;
    ui->QueuePointer({PointerPhase::Down, lookFinger_, lookAt_});
    lookDown_ = true;
    // The press itself moves nothing; the drag starts next frame.
    lastDrag_ = {0.0f, 0.0f};
    return;
  }
  if (glm::length(lookAt_ + referencePixels * scale - lookHome_) > kThumbReach * scale) {
    // The thumb has run out of pad: lift it; it goes back down next frame.
    LiftLookFinger();
    lastDrag_ = {0.0f, 0.0f};
    return;
  }
  lookAt_ += referencePixels * scale;
  ui->QueuePointer({PointerPhase::Move, lookFinger_, lookAt_});
  lastDrag_ = referencePixels;
}

void AutoplayPlayer::LiftLookFinger() {
  if (!lookDown_) return;
  if (UiSystem* ui = engine_.GetService<UiSystem>()) ui->QueuePointer({PointerPhase::Up, lookFinger_, lookAt_});
  lookDown_ = false;
}

void AutoplayPlayer::PressFire() {
  UiSystem* ui = engine_.GetService<UiSystem>();
  GameObject* fire = engine_.FindObject(kFireControlName);
  RectTransform* rect = fire ? fire->GetComponent<RectTransform>() : nullptr;
  if (!ui || !rect || !rect->canvas() || fireDown_ || pendingUp_) return;
  if (fireFinger_ < 0) fireFinger_ = ui->AcquireScriptPointer();
  if (fireFinger_ < 0) return;
  ui->QueuePointer({PointerPhase::Down, fireFinger_, rect->ScreenCenter()});
  fireDown_ = true;
}

void AutoplayPlayer::ReleaseFire() {
  if (!fireDown_) return;
  scoreAtRelease_ = lastScore_;
  UiSystem* ui = engine_.GetService<UiSystem>();
  GameObject* fire = engine_.FindObject(kFireControlName);
  RectTransform* rect = fire ? fire->GetComponent<RectTransform>() : nullptr;
  if (ui) ui->QueuePointer({PointerPhase::Up, fireFinger_, rect ? rect->ScreenCenter() : glm::vec2(0.0f)});
  fireDown_ = false;
}

float AutoplayPlayer::DegreesPerPixel() const {
  const Camera* cam = Camera::Main();
  const float fov = cam ? cam->fieldOfView : 60.0f;
  return TurnPerPixelPerFov(fov) * fov;
}

namespace {

/// What the player guesses of the controls before it has dragged: degrees of
/// turn per reference pixel per degree of field of view.
constexpr double kGuessedTurnPerPixelPerFov = 0.0006;
/// Drag squared (reference pixels) a guess counts as: one drag of 10 pixels tells more.
constexpr double kGuessWeight = 100.0;
/// Drag squared a zoom must have seen before its own feel is trusted over the feel of all zooms.
constexpr double kFeelTrusted = 400.0;
/// How much of what a frame taught is kept for the next one: about the last 150 frames of drag count.
constexpr double kFeelMemory = 0.993;
/// Game seconds a shot's kick takes to settle, the view moving by itself meanwhile.
constexpr double kKickSeconds = 1.0;

// Zooms a quarter octave of field of view apart feel different to the thumb.
int ZoomStep(float fov) { return static_cast<int>(std::lround(std::log2(std::max(1.0f, fov)) * 4.0f)); }

double Rate(const auto& feel) {
  return (feel.turnTimesDrag + kGuessedTurnPerPixelPerFov * kGuessWeight) / (feel.dragSquared + kGuessWeight);
}

}  // namespace

float AutoplayPlayer::TurnPerPixelPerFov(float fov) const {
  if (auto it = turnFeel_.find(ZoomStep(fov)); it != turnFeel_.end() && it->second.dragSquared >= kFeelTrusted) {
    return static_cast<float>(Rate(it->second));
  }
  return static_cast<float>(Rate(turnFeelAll_));
}

// The player feels how far each pixel of drag turns the view by watching
// the view move after the drags it made, at each zoom on its own (the scope
// may turn the view less), and keeps that feel from attempt to attempt as a
// person keeps the feel of the controls.
void AutoplayPlayer::LearnTurnRate() {
  const Camera* cam = Camera::Main();
  if (!cam) return;
  const glm::vec3 forward = cam->transform().Forward();
  const float fov = cam->fieldOfView;
  const double moved = glm::length(lastDrag_);
  // Game time: the view stands still while the game's clock is held (a
  // bullet-camera replay), and a shot's kick plays out on that clock.
  const double now = engine_.time().time;
  // A level started again starts its clock again.
  if (now < lastLookTime_) lastShotTime_ = -10.0;
  const bool clockRan = now > lastLookTime_;
  // Not while the zoom moves (the feel of the drag changes with it) nor while a shot's kick settles.
  if (moved > 0.5 && clockRan && now - lastShotTime_ > kKickSeconds && std::abs(fov - lastFov_) < 0.005f * fov) {
    // The angle between the two views, exact for the hundredths of a degree a scoped drag turns.
    const glm::dvec3 from(lastForward_);
    const glm::dvec3 to(forward);
    const double turned = glm::degrees(std::atan2(glm::length(glm::cross(from, to)), glm::dot(from, to)));
    const double perFov = turned / std::max(1.0f, fov);
    const double rate = perFov / moved;
    const double expected = TurnPerPixelPerFov(fov);
    // A turn the view would not take (looking as far up as it goes) teaches nothing.
    if (rate > expected * 0.25 && rate < expected * 4.0) {
      for (TurnFeel* f : {&turnFeel_[ZoomStep(fov)], &turnFeelAll_}) {
        f->turnTimesDrag = f->turnTimesDrag * kFeelMemory + perFov * moved;
        f->dragSquared = f->dragSquared * kFeelMemory + moved * moved;
      }
    }
  }
  lastForward_ = forward;
  lastLookTime_ = now;
  fovChange_ = fov - lastFov_;
  lastFov_ = fov;
  lastDrag_ = {0.0f, 0.0f};
}

// ------------------------------------------------------------------ the screens between levels

void AutoplayPlayer::BeginAttempt() {
  current_ = AutoplayAttempt{};
  current_.level = level_;
  current_.run = run_;
  inAttempt_ = true;
  resultTaken_ = false;
  playStarted_ = engine_.time().time;
  lastScore_ = 0;
  iconsSeen_ = -1;
  scoreAtRelease_ = 0;
  shotScores_.clear();
  tracks_.clear();
  phase_ = Phase::Idle;
  target_.reset();
  openFov_ = 0.0f;
  // The goal the intro announced: "SCORE 40 WITH 3 SHOTS".
  if (GameObject* goal = engine_.FindObject("IntroGoal")) {
    if (const Text* t = goal->GetComponent<Text>()) {
      int score = 0;
      int shots = 0;
      if (std::sscanf(t->text().c_str(), "SCORE %d WITH %d SHOTS", &score, &shots) == 2) {
        current_.target = score;
        current_.tries = shots;
      }
    }
  }
  if (current_.tries == 0) current_.tries = FullBulletIcons();
  current_.shotgun = !Active("CrossHair");
}

void AutoplayPlayer::FinishAttempt(bool won) {
  if (!inAttempt_ || resultTaken_) return;
  resultTaken_ = true;
  current_.won = won;
  current_.seconds = engine_.time().time - playStarted_;
  if (auto label = ScoreLabel()) {
    if (label->first > lastScore_ && !lastKind_.empty()) current_.points[lastKind_] += label->first - lastScore_;
    current_.score = label->first;
    if (label->second > 0) current_.target = label->second;
  }
  current_.triesLeft = FullBulletIcons();
  current_.shots = std::max(0, current_.tries - current_.triesLeft);
  // A last shot can go off after the player last looked (while the result
  // was on its way): its points are in the final score.
  if (iconsSeen_ >= 0) NoteShots(iconsSeen_ - current_.triesLeft);
  // The last shot's score is the label at the end: the game called the level on it.
  current_.scoreByShot.clear();
  if (static_cast<int>(shotScores_.size()) == current_.shots) {
    for (std::size_t i = 0; i + 1 < shotScores_.size(); ++i) current_.scoreByShot.push_back(shotScores_[i].score);
    if (current_.shots > 0) current_.scoreByShot.push_back(current_.score);
  }
  attempts_.push_back(current_);
  if (onAttempt) onAttempt(current_);
}

// Where the plan goes after a result: the same level again, the next one, or the end.
void AutoplayPlayer::AfterResult(bool won) {
  inAttempt_ = false;
  ++run_;
  if (!won && run_ >= plan_.runs && retry_ < plan_.retries) {
    ++retry_;
    run_ = plan_.runs - 1;
    wantButton_ = "RestartButton";
    return;
  }
  if (run_ < plan_.runs) {
    wantButton_ = "RestartButton";
    return;
  }
  run_ = 0;
  retry_ = 0;
  if (level_ >= plan_.lastLevel) {
    finished_ = true;
    return;
  }
  ++level_;
  // Moving on from a lost level takes the rewarded skip.
  wantButton_ = won ? "NextButton" : "SkipButton";
  skipPresses_ = 0;
}

// True while a screen other than play is up (the player is busy with it).
bool AutoplayPlayer::HandleScreens() {
  const double now = engine_.time().realTime;
  if (now < screenWaitUntil_) return true;
  // A creative of the ad networks covers everything: close it once it lets us.
  if (Active("TestAdCreative")) {
    if (PressButton("TestAdCloseButton")) screenWaitUntil_ = now + 0.3;
    return true;
  }
  if (Active(kInfoPanelName)) {
    if (PressButton("InfoCloseButton")) screenWaitUntil_ = now + 0.3;
    return true;
  }
  if (Active("loadingPanel") || Active("loadingAdPanel") || Active("controlBlocker")) return true;
  if (Active("Pause_UI")) {
    PressButton("ResumeButton");
    return true;
  }
  const bool offer = Active("removeAdsPanel");
  const bool success = Active("Success_UI");
  const bool failure = Active("Fail_UI");
  if (offer || success || failure) {
    ReleaseFire();
    LiftLookFinger();
    if (inAttempt_ && !resultTaken_) FinishAttempt(!failure);
    if (offer) {
      // The offer of a day without ads comes before the success screen: no thanks.
      if (PressButton("CloseButton")) screenWaitUntil_ = now + 0.3;
      return true;
    }
    if (inAttempt_) AfterResult(success);
    // The button it chose; pressed again while the screen stays (a press that
    // reached nothing, an ad that was not ready).
    if (!finished_ && PressButton(wantButton_)) {
      screenWaitUntil_ = now + 0.5;
      // A skip needs a rewarded ad; without one the failure screen stays.
      if (wantButton_ == "SkipButton" && ++skipPresses_ > 3) {
        error_ = "autoplay: level " + std::to_string(level_ - 1) + " was lost and cannot be skipped (no rewarded ad)";
        finished_ = true;
      }
    }
    return true;
  }
  if (Active("LevelIntro")) {
    ReleaseFire();
    LiftLookFinger();
    if (PressButton("PlayButton")) {
      BeginAttempt();
      screenWaitUntil_ = now + 0.1;
    }
    return true;
  }
  return false;
}

// Shots that went off since the last look: the shots before them are
// followed no further (their points are the label before this one was
// fired), and each new one starts from that label.
void AutoplayPlayer::NoteShots(int shotsGone) {
  if (shotsGone <= 0) return;
  for (ShotScore& s : shotScores_) {
    if (!s.closed) s.score = std::min(s.score, scoreAtRelease_);
    s.closed = true;
  }
  for (int i = 0; i < shotsGone; ++i) shotScores_.push_back({engine_.time().time, scoreAtRelease_, false});
}

// A shot's points count while the game would still be weighing the level had
// it been the last try: the verdict comes a moment after the last shot.
void AutoplayPlayer::FollowShotScores() {
  const double now = engine_.time().time;
  for (ShotScore& s : shotScores_) {
    if (s.closed) continue;
    if (now - s.time <= kVerdictSeconds) {
      s.score = lastScore_;
    } else {
      s.closed = true;
    }
  }
}

// ------------------------------------------------------------------ seeing the targets

void AutoplayPlayer::Look() {
  Camera* cam = Camera::Main();
  if (!cam) return;
  ++frame_;
  const double now = engine_.time().time;
  const glm::vec3 eye = cam->transform().Position();
  const glm::vec2 screen = glm::vec2(ScreenSize());
  for (GameObject* o : TargetsThatCanScore()) {
    const auto key = reinterpret_cast<std::uintptr_t>(o);
    Track& t = tracks_[key];
    t.frame = frame_;
    t.visibleNow = false;
    const glm::vec3 point = AimPoint(*o);
    const glm::vec3 onScreen = cam->WorldToScreenPoint(point);
    if (onScreen.z <= 0.0f || onScreen.x < 0.0f || onScreen.y < 0.0f || onScreen.x > screen.x || onScreen.y > screen.y) {
      continue;
    }
    // Hidden behind something: the player sees what the first thing along the line is.
    const glm::vec3 to = point - eye;
    const float distance = glm::length(to);
    if (distance > 1e-3f) {
      auto hit = Physics::Raycast(eye, to, distance + 0.5f, kShotMask, TriggerQuery::Ignore);
      if (hit && &hit->gameObject() != o && !hit->gameObject().transform().IsChildOf(o->transform())) continue;
    }
    // Where it stands, from where it shows on screen and how far it looks.
    const glm::vec3 seen = cam->ScreenPointToRay(glm::vec2(onScreen)).At(distance);
    if (t.kind.empty()) {
      t.kind = KindOf(*o);
      t.points = PointsOf(*o);
      t.radius = VisibleRadius(*o);
    }
    t.visibleNow = true;
    t.lastSeen = now;
    t.seen.push_back({now, seen});
    while (t.seen.size() > 2 && t.seen.front().time < now - kTrackSeconds) t.seen.pop_front();
  }
  // What no longer stands, or has not been seen for a while, is forgotten.
  for (auto it = tracks_.begin(); it != tracks_.end();) {
    const bool gone = it->second.frame != frame_ || (it->second.lastSeen >= 0.0 && now - it->second.lastSeen > kForgetSeconds);
    it = gone ? tracks_.erase(it) : std::next(it);
  }
}

glm::vec3 AutoplayPlayer::Predicted(const Track& t, double ahead) const {
  if (t.seen.empty()) return glm::vec3(0.0f);
  const Sighting& last = t.seen.back();
  const Sighting& first = t.seen.front();
  const double span = last.time - first.time;
  if (span < 0.05) return last.position;
  const glm::vec3 velocity = (last.position - first.position) / static_cast<float>(span);
  // The sightings are as old as the last one; the shot lands `ahead` from now.
  const double lead = ahead + (engine_.time().time - last.time);
  return last.position + velocity * static_cast<float>(lead) * leadFactor_;
}

// The target worth the most for the effort: its points times the chance of
// hitting it, over the time it takes to turn to it.
std::optional<std::uintptr_t> AutoplayPlayer::Choose() const {
  const Camera* cam = Camera::Main();
  if (!cam) return std::nullopt;
  const glm::vec3 eye = cam->transform().Position();
  const glm::vec3 forward = cam->transform().Forward();
  const float zoomedFov = openFov_ > 0.0f ? openFov_ * 0.25f : 15.0f;
  const float screenHeight = static_cast<float>(ScreenSize().y);
  UiSystem* ui = engine_.GetService<UiSystem>();
  const float scale = ui ? ui->ReferenceScale() : 1.0f;
  std::optional<std::uintptr_t> best;
  float bestValue = -1.0f;
  for (const auto& [key, t] : tracks_) {
    if (t.seen.empty() || t.points <= 0) continue;
    const glm::vec3 at = t.seen.back().position;
    const glm::vec3 to = at - eye;
    const float distance = std::max(0.5f, glm::length(to));
    const float sizeDeg = glm::degrees(std::atan(t.radius / distance));
    const float pixelDeg = zoomedFov / (screenHeight / scale);
    float sigmaDeg = skill_.aimPixels * (1.0f + distance / skill_.distanceMetres) * pixelDeg;
    if (t.seen.size() >= 2) {
      const double span = t.seen.back().time - t.seen.front().time;
      if (span > 0.05) {
        const float speed = glm::length(t.seen.back().position - t.seen.front().position) / static_cast<float>(span);
        sigmaDeg += glm::degrees(std::atan(speed * skill_.leadError * 0.15f / distance));
      }
    }
    const float chance = -std::expm1(-(sizeDeg * sizeDeg) / (2.0f * sigmaDeg * sigmaDeg));
    const float turnDeg = glm::degrees(std::acos(std::clamp(glm::dot(glm::normalize(to), forward), -1.0f, 1.0f)));
    const float seconds = 1.0f + turnDeg / 60.0f + (t.visibleNow ? 0.0f : 0.5f);
    const float value = static_cast<float>(t.points) * chance / seconds;
    if (value > bestValue) {
      bestValue = value;
      best = key;
    }
  }
  return best;
}

// ------------------------------------------------------------------ playing

void AutoplayPlayer::Play() {
  Camera* cam = Camera::Main();
  if (!cam) return;
  const double real = engine_.time().realTime;
  if (openFov_ <= 0.0f && !fireDown_) openFov_ = cam->fieldOfView;

  // A bullet icon emptied: a shot went off with the score the label showed
  // when the button was let go (its own points come after that).
  const int icons = FullBulletIcons();
  if (iconsSeen_ >= 0) NoteShots(iconsSeen_ - icons);
  iconsSeen_ = icons;

  // Points the score label gained go to the kind of target last shot at.
  if (auto label = ScoreLabel()) {
    if (label->first > lastScore_) {
      if (!lastKind_.empty()) current_.points[lastKind_] += label->first - lastScore_;
      lastScore_ = label->first;
    }
  }

  FollowShotScores();

  auto it = target_ ? tracks_.find(*target_) : tracks_.end();
  if (target_ && it == tracks_.end()) {
    // What it was aiming at is gone (broken, fallen or out of sight).
    target_.reset();
    if (phase_ == Phase::Turning || phase_ == Phase::Reacting) phase_ = Phase::Idle;
  }

  switch (phase_) {
    case Phase::Idle: {
      target_ = Choose();
      if (!target_) {
        // Nothing seen that can score: look around slowly, near the horizon.
        Drag({static_cast<float>(scanDirection_) * 6.0f, std::clamp(-cam->transform().Forward().y * 30.0f, -6.0f, 6.0f)});
        if (random_.Value() < 0.004f) scanDirection_ = -scanDirection_;
        return;
      }
      const Track& t = tracks_.at(*target_);
      const float distance = glm::length(t.seen.back().position - cam->transform().Position());
      aimOffset_ = Gaussian2() * skill_.aimPixels * (1.0f + distance / skill_.distanceMetres);
      leadFactor_ = 1.0f + (random_.Value() * 2.0f - 1.0f) * skill_.leadError;
      phase_ = Phase::Reacting;
      phaseStarted_ = real;
      return;
    }
    case Phase::Reacting:
      if (real - phaseStarted_ >= skill_.reactionSeconds) {
        phase_ = Phase::Turning;
        phaseStarted_ = real;
      }
      return;
    case Phase::Recovering:
      if (real - phaseStarted_ >= skill_.recoverSeconds) {
        phase_ = Phase::Idle;
        target_.reset();
      }
      return;
    case Phase::Turning:
    case Phase::Holding:
      break;
  }

  if (it == tracks_.end()) {
    // Lost while the scope was up: let go without waiting for it to be ready.
    if (phase_ == Phase::Holding) {
      ReleaseFire();
      phase_ = Phase::Recovering;
      phaseStarted_ = real;
    }
    return;
  }
  const Track& t = it->second;

  // Where it wants the crosshair: where the target will be when the shot
  // goes, off by this shot's error (pixels on screen, so smaller through the scope).
  const float frame = static_cast<float>(engine_.config().fixedFrameTime);
  const glm::vec3 aimAt = Predicted(t, 2.0 * frame);
  const glm::vec3 screenPoint = cam->WorldToScreenPoint(aimAt);
  UiSystem* ui = engine_.GetService<UiSystem>();
  const float scale = ui ? ui->ReferenceScale() : 1.0f;
  const glm::vec2 size = glm::vec2(ScreenSize());
  const float degPerScreenPixel = cam->fieldOfView / (size.y / scale);
  glm::vec2 errorDeg;
  if (screenPoint.z <= 0.0f) {
    // Behind the view: turn the short way round.
    const glm::vec3 local = glm::inverse(cam->transform().Rotation()) * (aimAt - cam->transform().Position());
    errorDeg = {local.x >= 0.0f ? 45.0f : -45.0f, 0.0f};
  } else {
    const glm::vec2 fromCentre = (glm::vec2(screenPoint) - size * 0.5f) / scale;
    errorDeg = fromCentre * degPerScreenPixel + aimOffset_ * degPerScreenPixel;
  }
  const float perPixel = std::max(1e-5f, DegreesPerPixel());
  glm::vec2 drag = errorDeg / perPixel * skill_.turnGain;
  // Keeping up with a moving target: its own turn rate on top.
  if (t.seen.size() >= 2 && screenPoint.z > 0.0f) {
    const glm::vec3 ahead = cam->WorldToScreenPoint(Predicted(t, 2.0 * frame + frame));
    if (ahead.z > 0.0f) drag += (glm::vec2(ahead) - glm::vec2(screenPoint)) / scale * degPerScreenPixel / perPixel;
  }
  const float length = glm::length(drag);
  if (length > skill_.maxDragPixels) drag *= skill_.maxDragPixels / length;
  Drag(drag);

  const float errorPixels = glm::length(errorDeg) / degPerScreenPixel;
  if (phase_ == Phase::Turning) {
    // Close enough that the scope will show it: press and hold.
    if (glm::length(errorDeg) < cam->fieldOfView * 0.05f ||
        real - phaseStarted_ > skill_.patienceSeconds) {
      PressFire();
      phase_ = Phase::Holding;
      holdStarted_ = real;
      zoomSettledSince_ = -1.0;
      fullIconsAtPress_ = FullBulletIcons();
      lastKind_ = t.kind;
    }
    return;
  }

  // Holding: the gun is ready 0.2 s after the scope starts up; the player
  // waits for the picture to stop zooming and the crosshair to sit still.
  const bool zooming = std::abs(fovChange_) > 0.05f;
  if (zooming || cam->fieldOfView >= openFov_ - 0.5f) {
    zoomSettledSince_ = -1.0;
  } else if (zoomSettledSince_ < 0.0) {
    zoomSettledSince_ = real;
  }
  const bool zoomed = zoomSettledSince_ >= 0.0 && real - zoomSettledSince_ >= 0.05;
  const double held = real - holdStarted_;
  const bool steady = held >= 0.2 + skill_.steadySeconds && zoomed && errorPixels < skill_.settlePixels;
  const bool tired = held >= 0.2 + skill_.patienceSeconds && zoomed;
  // A gun that does not come up (reloading) is held until it does; one that
  // never zooms is fired on time.
  const bool noZoom = held > 1.5 && !zoomed && std::abs(cam->fieldOfView - openFov_) < 0.5f;
  if (steady || tired || (noZoom && held > 2.5)) {
    const glm::vec3 eye = cam->transform().Position();
    const glm::vec3 seenAt = t.seen.back().position;
    AutoplayAttempt::Shot shot;
    shot.kind = t.kind;
    shot.missMetres = glm::length(glm::cross(cam->transform().Forward(), seenAt - eye));
    shot.radius = t.radius;
    if (const double span = t.seen.back().time - t.seen.front().time; span > 0.05) {
      shot.speed = glm::length(seenAt - t.seen.front().position) / static_cast<float>(span);
    }
    shot.turnRate = TurnPerPixelPerFov(cam->fieldOfView);
    current_.aims.push_back(shot);
    ReleaseFire();
    lastShotTime_ = engine_.time().time;
    phase_ = Phase::Recovering;
    phaseStarted_ = real;
  }
}

bool AutoplayPlayer::Tick() {
  if (finished_) return false;
  UiSystem* ui = engine_.GetService<UiSystem>();
  if (ui && pendingUp_) {
    ui->QueuePointer({PointerPhase::Up, pendingUpFinger_, *pendingUp_});
    pendingUp_.reset();
    return true;
  }
  const std::string scene = engine_.scenes().ActiveScene().name();
  if (scene != lastScene_) {
    lastScene_ = scene;
    lookDown_ = false;
    fireDown_ = false;
    tracks_.clear();
  }
  if (scene != kGameScene) {
    // The game left the level (the menu): the plan cannot go on from there.
    if (stuckSince_ < 0.0) stuckSince_ = engine_.time().realTime;
    if (engine_.time().realTime - stuckSince_ > 5.0) {
      error_ = "autoplay: the game went to \"" + scene + "\" at level " + std::to_string(level_);
      finished_ = true;
      return false;
    }
    return true;
  }
  const bool busy = HandleScreens();
  LearnTurnRate();
  if (finished_) return false;
  if (busy || !inAttempt_ || resultTaken_) {
    if (!inAttempt_ || resultTaken_) {
      if (stuckSince_ < 0.0) stuckSince_ = engine_.time().realTime;
      if (engine_.time().realTime - stuckSince_ > kStuckSeconds) {
        error_ = "autoplay: stuck between screens at level " + std::to_string(level_);
        finished_ = true;
        return false;
      }
    }
    return true;
  }
  stuckSince_ = -1.0;
  Look();
  Play();
  return true;
}

}  // namespace marksman
