/*
 * Plays a controller's states on an object and its children. Each Advance moves the state times,
 * then either carries on a running blend or looks for a transition to take, and finally works out
 * a pose and writes it to the transforms. Parameters set by the game are what the transitions
 * test; a change to one clears quietState_, the mark that lets frames skip a search that cannot
 * succeed. Bind maps clip tracks to shared slots once, before the first pose, and poses are lists
 * parallel to those slots. Stepping comes from the animation service when there is one, otherwise
 * from OnFrame.
 */
#include "platform/anim/animator.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "platform/anim/animation_system.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/math/interpolate.h"

namespace marksman::platform {

namespace {

const char* TypeName(AnimatorParameterType type) {
  switch (type) {
    case AnimatorParameterType::Float:
      return "float";
    case AnimatorParameterType::Int:
      return "int";
    case AnimatorParameterType::Bool:
      return "bool";
    case AnimatorParameterType::Trigger:
      return "trigger";
  }
  return "?";
}

}  // namespace

Animator::Animator(std::shared_ptr<const AnimatorController> controller) { SetController(std::move(controller)); }

// Copies the settings and parameter values, including triggers still set, but not the playback
// position or the bindings: those refer to the other animator's objects, so the copy binds afresh
// and starts in the default state.
Animator::Animator(const Animator& other)
    : Component(other),
      unscaledTime(other.unscaledTime),
      controller_(other.controller_),
      values_(other.values_),
      speed_(other.speed_) {
  if (controller_) current_ = controller_->defaultState();
}

Animator::~Animator() {
  if (system_) system_->Remove(*this);
}

void Animator::SetController(std::shared_ptr<const AnimatorController> controller) {
  controller_ = std::move(controller);
  // The old bindings index the old controller's states and tracks, so they are dropped here and
  // the next Advance binds again.
  bound_ = false;
  bindings_.clear();
  stateBindings_.clear();
  ResetStateMachine();
}

// Rebuilds values_ in the order of the controller's parameters, because parameter indices from the
// controller are used on it directly. The speed is a setting and stays as it was.
void Animator::ResetStateMachine() {
  values_.clear();
  quietState_ = -1;
  current_ = -1;
  next_ = -1;
  currentTime_ = nextTime_ = blendElapsed_ = blendDuration_ = 0.0f;
  if (!controller_) return;
  for (const AnimatorParameterDef& p : controller_->parameters()) {
    ParameterValue v;
    v.number = p.defaultValue;
    // Each slot holds a number, an integer and a flag, and readers pick the one for the
    // parameter's type. An integer default is rounded to nearest, so 2.6 becomes 3.
    v.integer = static_cast<int>(std::lround(p.defaultValue));
    // A trigger starts unset whatever its default says; only a bool takes its flag from there.
    v.flag = p.type == AnimatorParameterType::Bool && p.defaultValue != 0.0f;
    values_.push_back(v);
  }
  current_ = controller_->defaultState();
}

// ---------------------------------------------------------------- parameters

void Animator::WarnOnce(const std::string& what) const {
  if (std::find(warned_.begin(), warned_.end(), what) != warned_.end()) return;
  warned_.push_back(what);
  const std::string owner = HasOwner() ? gameObject().name() : std::string("?");
  LogWarning("animator on \"" + owner + "\": " + what);
}

// Looks a parameter up by name and checks its type. Any failure warns and gives -1, on which
// setters do nothing and getters return false or 0, so a misspelt name does not stop the game.
int Animator::ParameterIndex(std::string_view name, AnimatorParameterType type, const char* operation) const {
  if (!controller_) {
    WarnOnce(std::string(operation) + " \"" + std::string(name) + "\" ignored: the animator has no controller");
    return -1;
  }
  const int index = controller_->FindParameter(name);
  if (index < 0) {
    WarnOnce(std::string(operation) + ": no parameter \"" + std::string(name) + "\" in controller \"" +
             controller_->name() + "\"");
    return -1;
  }
  const AnimatorParameterType actual = controller_->parameters()[static_cast<std::size_t>(index)].type;
  if (actual != type) {
    WarnOnce(std::string(operation) + ": parameter \"" + std::string(name) + "\" is a " + TypeName(actual) +
             ", not a " + TypeName(type));
    return -1;
  }
  return index;
}

void Animator::SetBool(std::string_view name, bool value) {
  const int i = ParameterIndex(name, AnimatorParameterType::Bool, "SetBool");
  if (i < 0) return;
  ParameterValue& v = values_[static_cast<std::size_t>(i)];
  // Only a real change reopens the transition search; setting the same value every frame keeps the
  // shortcut in EvaluateTransitions working.
  if (v.flag != value) quietState_ = -1;
  v.flag = value;
}

bool Animator::GetBool(std::string_view name) const {
  const int i = ParameterIndex(name, AnimatorParameterType::Bool, "GetBool");
  return i >= 0 && values_[static_cast<std::size_t>(i)].flag;
}

void Animator::SetInteger(std::string_view name, int value) {
  const int i = ParameterIndex(name, AnimatorParameterType::Int, "SetInteger");
  if (i < 0) return;
  ParameterValue& v = values_[static_cast<std::size_t>(i)];
  if (v.integer != value) quietState_ = -1;
  v.integer = value;
}

int Animator::GetInteger(std::string_view name) const {
  const int i = ParameterIndex(name, AnimatorParameterType::Int, "GetInteger");
  return i >= 0 ? values_[static_cast<std::size_t>(i)].integer : 0;
}

void Animator::SetFloat(std::string_view name, float value) {
  const int i = ParameterIndex(name, AnimatorParameterType::Float, "SetFloat");
  if (i < 0) return;
  if (!std::isfinite(value)) {
    WarnOnce("SetFloat \"" + std::string(name) + "\": not a finite number, using 0");
    value = 0.0f;
  }
  ParameterValue& v = values_[static_cast<std::size_t>(i)];
  // Stored even when equal (0 and -0), though no condition can tell the two apart.
  if (!(v.number == value)) quietState_ = -1;
  v.number = value;
}

float Animator::GetFloat(std::string_view name) const {
  const int i = ParameterIndex(name, AnimatorParameterType::Float, "GetFloat");
  return i >= 0 ? values_[static_cast<std::size_t>(i)].number : 0.0f;
}

void Animator::SetTrigger(std::string_view name) {
  const int i = ParameterIndex(name, AnimatorParameterType::Trigger, "SetTrigger");
  if (i < 0) return;
  ParameterValue& v = values_[static_cast<std::size_t>(i)];
  if (!v.flag) quietState_ = -1;
  // The flag stays up until a transition that tests it is taken, ResetTrigger is called or the
  // state machine is reset, so a trigger set during a blend is still there afterwards.
  v.flag = true;
}

void Animator::ResetTrigger(std::string_view name) {
  const int i = ParameterIndex(name, AnimatorParameterType::Trigger, "ResetTrigger");
  if (i < 0) return;
  ParameterValue& v = values_[static_cast<std::size_t>(i)];
  if (v.flag) quietState_ = -1;
  v.flag = false;
}

bool Animator::IsTriggerSet(std::string_view name) const {
  const int i = ParameterIndex(name, AnimatorParameterType::Trigger, "IsTriggerSet");
  return i >= 0 && values_[static_cast<std::size_t>(i)].flag;
}

bool Animator::HasParameter(std::string_view name) const {
  return controller_ && controller_->FindParameter(name) >= 0;
}

// ---------------------------------------------------------------- playing

void Animator::Play(std::string_view state, float normalizedTime) {
  if (!controller_) {
    WarnOnce("Play \"" + std::string(state) + "\" ignored: the animator has no controller");
    return;
  }
  const int index = controller_->FindState(state);
  if (index < 0) {
    WarnOnce("Play: no state \"" + std::string(state) + "\" in controller \"" + controller_->name() + "\"");
    return;
  }
  if (!std::isfinite(normalizedTime) || normalizedTime < 0.0f) normalizedTime = 0.0f;
  current_ = index;
  // Turns a fraction of the state into seconds: 0.5 of a 2 s state starts at 1 s.
  currentTime_ = normalizedTime * controller_->states()[static_cast<std::size_t>(index)].length;
  next_ = -1;
  quietState_ = -1;
  blendElapsed_ = blendDuration_ = 0.0f;
}

// Starts a blend from the current state without testing any condition or clearing triggers. A
// blend already running is replaced, with current_ remaining the state blended from.
void Animator::CrossFade(std::string_view state, float seconds) {
  if (!std::isfinite(seconds) || seconds <= 0.0f) {
    Play(state);
    return;
  }
  if (!controller_) {
    WarnOnce("CrossFade \"" + std::string(state) + "\" ignored: the animator has no controller");
    return;
  }
  const int index = controller_->FindState(state);
  if (index < 0) {
    WarnOnce("CrossFade: no state \"" + std::string(state) + "\" in controller \"" + controller_->name() + "\"");
    return;
  }
  next_ = index;
  nextTime_ = 0.0f;
  blendElapsed_ = 0.0f;
  blendDuration_ = seconds;
  quietState_ = -1;
}

void Animator::SetSpeed(float speed) {
  if (!std::isfinite(speed) || speed < 0.0f) {
    WarnOnce("speed " + std::to_string(speed) + " is not a finite number of 0 or more, using 0");
    speed = 0.0f;
  }
  speed_ = speed;
}

// The result is not wrapped, so its whole part counts finished loops: 5 s into a 2 s state gives
// 2.5. ExitTimePassed relies on this.
float Animator::NormalizedTime(int state, float stateTime) const {
  const float length = controller_->states()[static_cast<std::size_t>(state)].length;
  return stateTime / length;
}

AnimatorStateInfo Animator::InfoFor(int state, float stateTime) const {
  AnimatorStateInfo info;
  // Without a controller, or with no such state (no blend running, for the next state), the caller
  // gets a default info.
  if (!controller_ || state < 0) return info;
  const AnimatorController::State& s = controller_->states()[static_cast<std::size_t>(state)];
  info.name = s.name;
  info.state = state;
  info.normalizedTime = NormalizedTime(state, stateTime);
  info.length = s.length;
  info.speed = s.speed;
  info.loop = s.loop;
  return info;
}

AnimatorStateInfo Animator::CurrentStateInfo(int layer) const {
  MK_ASSERT(layer == 0, "animators have one layer: ask for layer 0");
  return InfoFor(current_, currentTime_);
}

AnimatorStateInfo Animator::NextStateInfo(int layer) const {
  MK_ASSERT(layer == 0, "animators have one layer: ask for layer 0");
  return InfoFor(next_, nextTime_);
}

bool Animator::IsInTransition(int layer) const {
  MK_ASSERT(layer == 0, "animators have one layer: ask for layer 0");
  return next_ >= 0;
}

// ---------------------------------------------------------------- stepping

bool Animator::ConditionsHold(const AnimatorController::Transition& t) const {
  for (const AnimatorController::Condition& c : t.conditions) {
    const ParameterValue& v = values_[static_cast<std::size_t>(c.parameter)];
    const float value = c.floatParameter ? v.number : static_cast<float>(v.integer);
    bool holds = false;
    switch (c.mode) {
      case ConditionMode::If:
        holds = v.flag;
        break;
      case ConditionMode::IfNot:
        holds = !v.flag;
        break;
      case ConditionMode::Greater:
        holds = value > c.threshold;
        break;
      case ConditionMode::Less:
        holds = value < c.threshold;
        break;
      case ConditionMode::Equals:
        holds = v.integer == c.wholeThreshold;
        break;
      case ConditionMode::NotEqual:
        holds = v.integer != c.wholeThreshold;
        break;
    }
    if (!holds) return false;
  }
  return true;
}

bool Animator::ExitTimePassed(const AnimatorController::Transition& t, const AnimatorController::State& s,
                              float before, float after) const {
  // Here the test stays true once the time is reached, so conditions that come to hold later can
  // still fire the transition.
  if (!s.loop || t.exitTime >= 1.0f) return after >= t.exitTime;
  // A looping state offers the exit once per loop: did this step cross k + exitTime?
  return std::floor(after - t.exitTime) > std::floor(before - t.exitTime);
}

// Starts a transition, using up only the triggers it tests; other triggers stay set for later
// ones.
void Animator::Take(const AnimatorController::Transition& t) {
  quietState_ = -1;
  for (const AnimatorController::Condition& c : t.conditions) {
    if (controller_->parameters()[static_cast<std::size_t>(c.parameter)].type == AnimatorParameterType::Trigger) {
      values_[static_cast<std::size_t>(c.parameter)].flag = false;
    }
  }
  // A transition without duration switches within this step, so the pose applied at the end of
  // Advance already shows the new state at time 0.
  if (t.duration <= 0.0f) {
    current_ = t.to;
    currentTime_ = 0.0f;
    next_ = -1;
    return;
  }
  next_ = t.to;
  nextTime_ = 0.0f;
  blendElapsed_ = 0.0f;
  blendDuration_ = t.duration;
}

// Takes at most one transition per step. Those from any state are tried before the current state's
// own, and within each list the first that fits wins, so the order in the controller is the
// priority.
void Animator::EvaluateTransitions(float before, float after) {
  // quietState_ names the state whose search last came up empty; -1 matches no state and forces a
  // new look.
  if (current_ == quietState_) return;
  const AnimatorController::State& state = controller_->states()[static_cast<std::size_t>(current_)];
  for (const AnimatorController::Transition& t : controller_->anyStateTransitions()) {
    // Without this, a condition that stays true would restart the state it leads to on every step.
    if (t.to == current_ && !t.canTransitionToSelf) continue;
    if (t.hasExitTime && !ExitTimePassed(t, state, before, after)) continue;
    if (!ConditionsHold(t)) continue;
    Take(t);
    return;
  }
  for (const AnimatorController::Transition& t : state.transitions) {
    if (t.hasExitTime && !ExitTimePassed(t, state, before, after)) continue;
    if (!ConditionsHold(t)) continue;
    Take(t);
    return;
  }
  // None fired. Without an exit time to wait for, none can until a parameter
  // changes: the frames until then need not look.
  if (!state.exitTimeTransitions) quietState_ = current_;
}

void Animator::Advance(float seconds) {
  if (!controller_ || current_ < 0) return;
  // Binding waits until the first step, so the transforms' values at that moment become the rest
  // pose.
  if (!bound_) Bind();
  float step = seconds * speed_;
  if (!std::isfinite(step) || step < 0.0f) step = 0.0f;
  const auto& states = controller_->states();
  // While a blend runs no transitions are looked for, not even on the step that ends it; the
  // search resumes on the next one.
  if (next_ >= 0) {
    currentTime_ += step * states[static_cast<std::size_t>(current_)].speed;
    nextTime_ += step * states[static_cast<std::size_t>(next_)].speed;
    // The blend runs on the animator's step without the states' own speeds: at state speed 2, a
    // step of 0.1 s moves the state 0.2 s but the blend 0.1 s.
    blendElapsed_ += step;
    if (blendElapsed_ >= blendDuration_) {
      current_ = next_;
      // The new state keeps the time it gathered during the blend, so its motion goes on without a
      // jump.
      currentTime_ = nextTime_;
      next_ = -1;
    }
  } else {
    const float before = NormalizedTime(current_, currentTime_);
    currentTime_ += step * states[static_cast<std::size_t>(current_)].speed;
    EvaluateTransitions(before, NormalizedTime(current_, currentTime_));
  }
  ApplyPose();
}

// ---------------------------------------------------------------- posing

void Animator::Rebind() {
  bound_ = false;
  if (HasOwner()) Bind();
}

// Builds two tables. bindings_ has one slot for each object and property that some state moves;
// stateBindings_ gives, per state and track, the slot to use. If an idle and a fall clip both
// rotate "Board", both point to the same slot, which is what lets a blend mix them.
void Animator::Bind() {
  bindings_.clear();
  stateBindings_.clear();
  // An animator not yet on an object binds once it is on one.
  if (!HasOwner()) return;
  bound_ = true;
  if (!controller_) return;
  Transform& root = transform();
  for (const AnimatorController::State& state : controller_->states()) {
    std::vector<int> indices;
    if (state.clip) {
      for (const AnimationClip::Track& track : state.clip->tracks()) {
        Transform* target = track.path.empty() ? &root : root.Find(track.path);
        if (!target) {
          WarnOnce("clip \"" + state.clip->name() + "\" moves \"" + track.path + "\", which is not below it");
          // The -1 keeps the list in step with the clip's tracks; SampleState skips it and the
          // other tracks still play.
          indices.push_back(-1);
          continue;
        }
        GameObject* object = &target->gameObject();
        auto same = std::find_if(bindings_.begin(), bindings_.end(), [&](const Binding& b) {
          return b.target.ptrUnchecked() == object && b.property == track.property;
        });
        if (same != bindings_.end()) {
          indices.push_back(static_cast<int>(same - bindings_.begin()));
          continue;
        }
        Binding b;
        b.target = Ref<GameObject>(object);
        b.property = track.property;
        // The rest value is what the property falls back to in states that do not move it, so
        // binding in the middle of a motion would make that moment the rest.
        switch (track.property) {
          case TrackProperty::LocalPosition:
            b.rest.vector = target->LocalPosition();
            break;
          case TrackProperty::LocalRotation:
            b.rest.rotation = target->LocalRotation();
            break;
          case TrackProperty::LocalScale:
            b.rest.vector = target->LocalScale();
            break;
        }
        indices.push_back(static_cast<int>(bindings_.size()));
        bindings_.push_back(std::move(b));
      }
    }
    stateBindings_.push_back(std::move(indices));
  }
  poseA_.assign(bindings_.size(), Pose{});
  poseB_.assign(bindings_.size(), Pose{});
  // The pose lists have just been cleared, so no earlier result may count as a held pose.
  heldState_ = -1;
}

// Overwrites only the slots this state's clip moves and leaves the others alone, so the caller
// fills the pose with rest values first.
void Animator::SampleState(int state, float stateTime, std::vector<Pose>& pose) const {
  const AnimatorController::State& s = controller_->states()[static_cast<std::size_t>(state)];
  if (!s.clip) return;
  // A looping state wraps round: 2.5 s into a 2 s state samples at 0.5 s, while one that does not
  // loop stays at 2 s.
  const float t = s.loop ? Repeat(stateTime, s.length) : std::min(stateTime, s.length);
  const std::vector<int>& indices = stateBindings_[static_cast<std::size_t>(state)];
  const auto& tracks = s.clip->tracks();
  for (std::size_t k = 0; k < tracks.size(); ++k) {
    const int b = indices[k];
    if (b < 0) continue;
    if (tracks[k].property == TrackProperty::LocalRotation) {
      pose[static_cast<std::size_t>(b)].rotation = s.clip->SampleRotation(tracks[k], t);
    } else {
      pose[static_cast<std::size_t>(b)].vector = s.clip->SampleVector(tracks[k], t);
    }
  }
}

// Tells whether the pose can no longer change by itself. A looping state with a clip never
// qualifies, nor does anything during a blend.
bool Animator::AtRestingEnd() const {
  if (next_ >= 0) return false;
  const AnimatorController::State& s = controller_->states()[static_cast<std::size_t>(current_)];
  return !s.clip || (!s.loop && currentTime_ >= s.length);
}

void Animator::ApplyPose() {
  if (bindings_.empty()) return;
  // A state that has played to its end (a fallen figure) or has no clip holds
  // one pose: the one worked out when it got there, still in poseA_.
  const bool held = AtRestingEnd();
  if (held && heldState_ == current_) {
    WritePose();
    return;
  }
  // poseA_ is about to be overwritten, so the mark is set only if the new content is a resting
  // pose; otherwise a later rest would reuse a pose from mid-motion.
  heldState_ = held ? current_ : -1;
  for (std::size_t i = 0; i < bindings_.size(); ++i) poseA_[i] = bindings_[i].rest;
  SampleState(current_, currentTime_, poseA_);
  if (next_ >= 0) {
    for (std::size_t i = 0; i < bindings_.size(); ++i) poseB_[i] = bindings_[i].rest;
    SampleState(next_, nextTime_, poseB_);
    // After 0.1 s of a 0.25 s blend the next state weighs 0.4.
    const float w = blendDuration_ > 0.0f ? std::clamp(blendElapsed_ / blendDuration_, 0.0f, 1.0f) : 1.0f;
    for (std::size_t i = 0; i < bindings_.size(); ++i) {
      // Both parts are mixed for every slot; WritePose uses just the one that belongs to the
      // slot's property.
      poseA_[i].vector = glm::mix(poseA_[i].vector, poseB_[i].vector, w);
      poseA_[i].rotation = Slerp(poseA_[i].rotation, poseB_[i].rotation, w);
    }
  }
  WritePose();
}

// Runs for held poses too, so a posed property changed from elsewhere is put back on the next
// step.
void Animator::WritePose() {
  for (std::size_t i = 0; i < bindings_.size(); ++i) {
    GameObject* object = bindings_[i].target.get();
    // The slot of an object that is gone stays in the list, because the indices in stateBindings_
    // count on its place.
    if (!object) continue;
    Transform& t = object->transform();
    // Unchanged values are not written, so physics and drawing can skip the object.
    switch (bindings_[i].property) {
      case TrackProperty::LocalPosition:
        if (t.LocalPosition() != poseA_[i].vector) t.SetLocalPosition(poseA_[i].vector);
        break;
      case TrackProperty::LocalRotation:
        if (t.LocalRotation() != poseA_[i].rotation) t.SetLocalRotation(poseA_[i].rotation);
        break;
      case TrackProperty::LocalScale:
        if (t.LocalScale() != poseA_[i].vector) t.SetLocalScale(poseA_[i].vector);
        break;
    }
  }
}

// ---------------------------------------------------------------- hooks

void Animator::OnEnable() {
  // Coming back after being switched off starts over, like a fresh animator,
  // so triggers set on the way out do not fire on the way back in.
  if (everEnabled_) {
    ResetStateMachine();
  }
  everEnabled_ = true;
  system_ = Engine::Current().GetService<AnimationSystem>();
  if (system_) {
    system_->Add(*this);
    return;
  }
  // Shared by all animators, so the whole program logs this once however many are enabled.
  static std::atomic<bool> told{false};
  if (!told.exchange(true)) {
    LogWarning("animation: no animation service installed (InstallAnimation); animators advance themselves");
  }
}

void Animator::OnDisable() {
  if (system_) system_->Remove(*this);
  system_ = nullptr;
}

void Animator::OnFrame() {
  // An animator listed with the service is stepped there; advancing here as well would play it at
  // double speed.
  if (system_) return;
  Advance(unscaledTime ? Time::UnscaledDelta() : Time::Delta());
}

}  // namespace marksman::platform
