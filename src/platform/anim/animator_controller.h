// The state machine an animator runs: parameters, states that play clips, and
// transitions between them on parameter conditions, triggers or the end of a clip.
//
//   AnimatorControllerDef def;
//   def.AddTrigger("Switch").AddTrigger("SwitchReverse");
//   def.AddState("Idle", idleClip);
//   def.AddState("Lower", lowerClip);
//   def.AddTransition("Idle", "Lower").WhenTrigger("Switch");
//   def.AddTransition("Lower", "Idle").WhenTrigger("SwitchReverse").Blend(0.1f);
//   auto controller = AnimatorController::Create(def);
//
// One layer only (layer 0). A controller is immutable once made and shared by
// every animator that runs it; the parameter values live in each animator.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/anim/animation_clip.h"

namespace marksman::platform {

enum class AnimatorParameterType { Float, Int, Bool, Trigger };

struct AnimatorParameterDef {
  std::string name;
  AnimatorParameterType type = AnimatorParameterType::Bool;
  /// Starting value: the number for Float and Int, non-zero for a set Bool.
  float defaultValue = 0.0f;
};

enum class ConditionMode {
  If,        ///< bool true, or trigger set
  IfNot,     ///< bool false
  Greater,   ///< int or float above the threshold
  Less,      ///< int or float below the threshold
  Equals,    ///< int equal to the threshold
  NotEqual,  ///< int not equal to the threshold
};

struct AnimatorConditionDef {
  std::string parameter;
  ConditionMode mode = ConditionMode::If;
  float threshold = 0.0f;
};

struct AnimatorTransitionDef {
  /// Name of the state the transition leaves; ignored when `fromAnyState`.
  std::string from;
  std::string to;
  /// Taken from whatever state is playing; checked before the state's own transitions.
  bool fromAnyState = false;
  /// With `fromAnyState`: may restart the state it leads to while that state plays.
  bool canTransitionToSelf = false;
  /// Every condition must hold. Triggers among them are used up when the transition is taken.
  std::vector<AnimatorConditionDef> conditions;
  /// The transition waits until the leaving state's normalised time reaches `exitTime`.
  bool hasExitTime = false;
  /// In normalised time of the leaving state (1 = one play of its clip), >= 0.
  /// Below 1 on a looping state it is offered once in every loop; otherwise the
  /// transition may be taken at any time once that point has been reached.
  float exitTime = 1.0f;
  /// Seconds over which the two states' poses are blended, >= 0; 0 cuts.
  float duration = 0.0f;

  AnimatorTransitionDef& When(std::string parameter, ConditionMode mode, float threshold = 0.0f);
  AnimatorTransitionDef& WhenTrigger(std::string trigger) { return When(std::move(trigger), ConditionMode::If); }
  AnimatorTransitionDef& WhenTrue(std::string parameter) { return When(std::move(parameter), ConditionMode::If); }
  AnimatorTransitionDef& WhenFalse(std::string parameter) { return When(std::move(parameter), ConditionMode::IfNot); }
  AnimatorTransitionDef& WhenEquals(std::string parameter, int value) {
    return When(std::move(parameter), ConditionMode::Equals, static_cast<float>(value));
  }
  AnimatorTransitionDef& AfterExitTime(float normalizedTime = 1.0f) {
    hasExitTime = true;
    exitTime = normalizedTime;
    return *this;
  }
  AnimatorTransitionDef& Blend(float seconds) {
    duration = seconds;
    return *this;
  }
};

struct AnimatorStateDef {
  std::string name;
  /// Null: the state holds the resting pose and counts as one second long.
  std::shared_ptr<const AnimationClip> clip;
  /// Multiplies the animator's speed while this state plays, >= 0.
  float speed = 1.0f;
};

struct AnimatorControllerDef {
  std::string name;
  std::vector<AnimatorParameterDef> parameters;
  std::vector<AnimatorStateDef> states;
  std::vector<AnimatorTransitionDef> transitions;
  /// State played first; empty takes the first state.
  std::string defaultState;

  AnimatorControllerDef& AddBool(std::string parameter, bool value = false);
  AnimatorControllerDef& AddInt(std::string parameter, int value = 0);
  AnimatorControllerDef& AddFloat(std::string parameter, float value = 0.0f);
  AnimatorControllerDef& AddTrigger(std::string parameter);
  AnimatorControllerDef& AddState(std::string state, std::shared_ptr<const AnimationClip> clip = nullptr,
                                  float speed = 1.0f);
  /// Adds a transition and returns it for its conditions. The reference is good
  /// until the next transition is added.
  AnimatorTransitionDef& AddTransition(std::string from, std::string to);
  AnimatorTransitionDef& AddAnyStateTransition(std::string to);
};

class AnimatorController {
 public:
  struct Condition {
    int parameter = -1;
    ConditionMode mode = ConditionMode::If;
    float threshold = 0.0f;
    /// The threshold rounded to the nearest whole number, for Equals and NotEqual.
    int wholeThreshold = 0;
    /// A float parameter is compared as it is, an int one as a whole number.
    bool floatParameter = false;
  };
  struct Transition {
    int to = -1;
    bool canTransitionToSelf = false;
    bool hasExitTime = false;
    float exitTime = 1.0f;
    float duration = 0.0f;
    std::vector<Condition> conditions;
  };
  struct State {
    std::string name;
    std::shared_ptr<const AnimationClip> clip;
    float speed = 1.0f;
    /// Seconds of one play: the clip's length, 1 without a clip.
    float length = 1.0f;
    bool loop = false;
    std::vector<Transition> transitions;
    /// Whether a transition out of this state (its own or one from any state)
    /// waits for an exit time: without one, the state's way out depends on the
    /// parameters alone.
    bool exitTimeTransitions = false;
  };

  /// Makes a controller from its definition. Asserts on names that do not
  /// resolve, duplicate names, a transition with neither a condition nor an
  /// exit time, and conditions that do not fit their parameter's type: the
  /// controllers are built by the game's code.
  static std::shared_ptr<const AnimatorController> Create(const AnimatorControllerDef& def);

  const std::string& name() const { return name_; }
  const std::vector<AnimatorParameterDef>& parameters() const { return parameters_; }
  const std::vector<State>& states() const { return states_; }
  const std::vector<Transition>& anyStateTransitions() const { return anyState_; }
  int defaultState() const { return defaultState_; }
  /// -1 when there is no such state.
  int FindState(std::string_view name) const;
  /// -1 when there is no such parameter.
  int FindParameter(std::string_view name) const;

 private:
  AnimatorController() = default;
  std::string name_;
  std::vector<AnimatorParameterDef> parameters_;
  std::vector<State> states_;
  std::vector<Transition> anyState_;
  int defaultState_ = 0;
};

}  // namespace marksman::platform
