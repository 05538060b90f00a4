/*
 * Turns a definition that refers to states and parameters by name into a controller that refers to
 * them by index. The Add calls only append to the definition and check nothing, so names may be
 * used before they are added. Create then reads the parameters, the states and the transitions in
 * that order, because a transition looks up both of the others. Transitions from any state go into
 * one common list and the rest into the state they leave, each list keeping the definition's
 * order.
 */
#include "platform/anim/animator_controller.h"

#include <cmath>

#include "platform/core/assert.h"

namespace marksman::platform {

namespace {

// The callers store every default as a float: a set bool becomes 1, an int is converted, and a
// trigger starts at 0.
AnimatorControllerDef& AddParameter(AnimatorControllerDef& def, std::string name, AnimatorParameterType type,
                                    float value) {
  AnimatorParameterDef p;
  p.name = std::move(name);
  p.type = type;
  p.defaultValue = value;
  def.parameters.push_back(std::move(p));
  return def;
}

// A trigger has no IfNot, so a transition cannot wait for one to be absent, and a float has no
// Equals or NotEqual. The switch covers the whole enum, so the last return is reached only by a
// value outside it.
bool ConditionFits(AnimatorParameterType type, ConditionMode mode) {
  switch (type) {
    case AnimatorParameterType::Trigger:
      return mode == ConditionMode::If;
    case AnimatorParameterType::Bool:
      return mode == ConditionMode::If || mode == ConditionMode::IfNot;
    case AnimatorParameterType::Float:
      return mode == ConditionMode::Greater || mode == ConditionMode::Less;
    case AnimatorParameterType::Int:
      return mode == ConditionMode::Greater || mode == ConditionMode::Less || mode == ConditionMode::Equals ||
             mode == ConditionMode::NotEqual;
  }
  return false;
}

}  // namespace

// Appends, so chained calls build up a list. The parameter name is resolved only in Create.
AnimatorTransitionDef& AnimatorTransitionDef::When(std::string parameter, ConditionMode mode, float threshold) {
  conditions.push_back(AnimatorConditionDef{std::move(parameter), mode, threshold});
  return *this;
}

AnimatorControllerDef& AnimatorControllerDef::AddBool(std::string parameter, bool value) {
  return AddParameter(*this, std::move(parameter), AnimatorParameterType::Bool, value ? 1.0f : 0.0f);
}
AnimatorControllerDef& AnimatorControllerDef::AddInt(std::string parameter, int value) {
  return AddParameter(*this, std::move(parameter), AnimatorParameterType::Int, static_cast<float>(value));
}
AnimatorControllerDef& AnimatorControllerDef::AddFloat(std::string parameter, float value) {
  return AddParameter(*this, std::move(parameter), AnimatorParameterType::Float, value);
}
AnimatorControllerDef& AnimatorControllerDef::AddTrigger(std::string parameter) {
  return AddParameter(*this, std::move(parameter), AnimatorParameterType::Trigger, 0.0f);
}

AnimatorControllerDef& AnimatorControllerDef::AddState(std::string state, std::shared_ptr<const AnimationClip> clip,
                                                       float speed) {
  states.push_back(AnimatorStateDef{std::move(state), std::move(clip), speed});
  return *this;
}

AnimatorTransitionDef& AnimatorControllerDef::AddTransition(std::string from, std::string to) {
  AnimatorTransitionDef t;
  t.from = std::move(from);
  t.to = std::move(to);
  transitions.push_back(std::move(t));
  // Refers to the stored element, so conditions chained on it reach the definition; the local has
  // been moved from.
  return transitions.back();
}

AnimatorTransitionDef& AnimatorControllerDef::AddAnyStateTransition(std::string to) {
  AnimatorTransitionDef t;
  t.to = std::move(to);
  // `from` stays empty here. Create branches on this flag before it would look that name up.
  t.fromAnyState = true;
  transitions.push_back(std::move(t));
  return transitions.back();
}

std::shared_ptr<const AnimatorController> AnimatorController::Create(const AnimatorControllerDef& def) {
  MK_ASSERT(!def.states.empty(), "an animator controller needs at least one state");
  // The constructor is private, so std::make_shared cannot reach it. The pointer stays non-const
  // until the controller is filled in.
  std::shared_ptr<AnimatorController> c(new AnimatorController());
  c->name_ = def.name;
  for (const AnimatorParameterDef& p : def.parameters) {
    MK_ASSERT(!p.name.empty(), "animator parameters need a name");
    // Searches only the parameters added so far, so the second of two equal names is the one that
    // asserts.
    MK_ASSERT(c->FindParameter(p.name) < 0, "two animator parameters share a name");
    MK_ASSERT(std::isfinite(p.defaultValue), "animator parameter defaults must be finite");
    c->parameters_.push_back(p);
  }
  // All states must be in place before the transitions are read, since a transition may lead to a
  // state defined later.
  for (const AnimatorStateDef& s : def.states) {
    MK_ASSERT(!s.name.empty(), "animator states need a name");
    MK_ASSERT(c->FindState(s.name) < 0, "two animator states share a name");
    MK_ASSERT(std::isfinite(s.speed) && s.speed >= 0.0f, "animator state speed must be finite and 0 or more");
    State state;
    state.name = s.name;
    state.clip = s.clip;
    state.speed = s.speed;
    // With a length of 1, normalised time equals state time in a state without a clip: 0.5 seconds
    // in is 0.5. Such a state never loops.
    state.length = s.clip ? s.clip->length() : 1.0f;
    state.loop = s.clip && s.clip->loop();
    c->states_.push_back(std::move(state));
  }
  for (const AnimatorTransitionDef& t : def.transitions) {
    Transition out;
    out.to = c->FindState(t.to);
    MK_ASSERT(out.to >= 0, "an animator transition leads to a state the controller does not have");
    MK_ASSERT(std::isfinite(t.exitTime) && t.exitTime >= 0.0f, "transition exit time must be finite and 0 or more");
    MK_ASSERT(std::isfinite(t.duration) && t.duration >= 0.0f, "transition duration must be finite and 0 or more");
    MK_ASSERT(t.hasExitTime || !t.conditions.empty(),
              "an animator transition needs a condition or an exit time, or it would fire every frame");
    out.canTransitionToSelf = t.canTransitionToSelf;
    out.hasExitTime = t.hasExitTime;
    out.exitTime = t.exitTime;
    out.duration = t.duration;
    for (const AnimatorConditionDef& cond : t.conditions) {
      Condition rc;
      rc.parameter = c->FindParameter(cond.parameter);
      // Must come before the type check below, which uses the index: a -1 cast to std::size_t
      // would lie far outside the list.
      MK_ASSERT(rc.parameter >= 0, "an animator transition tests a parameter the controller does not have");
      MK_ASSERT(ConditionFits(c->parameters_[static_cast<std::size_t>(rc.parameter)].type, cond.mode),
                "an animator condition does not fit its parameter's type (triggers: If; bools: If, IfNot; "
                "floats: Greater, Less; ints: any but If, IfNot)");
      rc.mode = cond.mode;
      rc.threshold = cond.threshold;
      // Halves round away from zero: 2.4 gives 2, 2.5 gives 3 and -2.5 gives -3. The unrounded
      // threshold is kept beside it.
      rc.wholeThreshold = static_cast<int>(std::lround(cond.threshold));
      rc.floatParameter = c->parameters_[static_cast<std::size_t>(rc.parameter)].type == AnimatorParameterType::Float;
      out.conditions.push_back(rc);
    }
    // Leaves the loop body before the `from` lookup, which would fail on the empty name.
    if (t.fromAnyState) {
      c->anyState_.push_back(std::move(out));
      continue;
    }
    const int from = c->FindState(t.from);
    MK_ASSERT(from >= 0, "an animator transition leaves a state the controller does not have");
    c->states_[static_cast<std::size_t>(from)].transitions.push_back(std::move(out));
  }
  // Runs once all transitions are filed. A transition from any state can leave every state, so a
  // single one with an exit time sets the flag on all of them, even on a state with no transitions
  // of its own.
  bool anyStateExitTime = false;
  for (const Transition& t : c->anyState_) anyStateExitTime |= t.hasExitTime;
  for (State& state : c->states_) {
    state.exitTimeTransitions = anyStateExitTime;
    for (const Transition& t : state.transitions) state.exitTimeTransitions |= t.hasExitTime;
  }
  c->defaultState_ = 0;
  if (!def.defaultState.empty()) {
    c->defaultState_ = c->FindState(def.defaultState);
    MK_ASSERT(c->defaultState_ >= 0, "the animator controller's default state does not exist");
  }
  return c;
}

// Compares names exactly, case included, in definition order. Create relies on the -1 both for
// spotting duplicates and for unresolved names.
int AnimatorController::FindState(std::string_view name) const {
  for (std::size_t i = 0; i < states_.size(); ++i) {
    if (states_[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

int AnimatorController::FindParameter(std::string_view name) const {
  for (std::size_t i = 0; i < parameters_.size(); ++i) {
    if (parameters_[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace marksman::platform
