// The animator component: runs a controller's state machine on its object and
// poses the children its clips name.
//
// The animation service advances every enabled animator once a frame, after the
// every-frame hooks (so parameters set there take effect in the same frame) and
// before the late-frame hooks (which see the new pose). Time is the frame's
// scaled time, or real time with `unscaledTime`, times `speed()`.
//
// Every property that some clip of the controller animates is written each
// frame: by the playing state, or with the resting pose read when the animator
// first ran (see Rebind) when the playing state leaves it alone. Properties no
// clip names are never touched, so game code may move those freely.
//
// Parameter names that the controller lacks, and states that Play cannot find,
// are logged once per name and otherwise ignored (reads give 0 / false).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/anim/animator_controller.h"
#include "platform/core/component.h"
#include "platform/core/ref.h"

namespace marksman::platform {

class AnimationSystem;
class GameObject;

struct AnimatorStateInfo {
  /// Name of the state; empty without a controller.
  std::string_view name;
  /// Index in the controller's states, -1 without a controller.
  int state = -1;
  /// Seconds played in the state over its length: 0 on entry, 1 at the end of
  /// one play; keeps counting past 1 (a finished clip holds its last pose, a
  /// looping one starts again, so the whole part counts the plays).
  float normalizedTime = 0.0f;
  /// Seconds of one play of the state.
  float length = 0.0f;
  /// The state's own speed factor.
  float speed = 1.0f;
  bool loop = false;

  bool IsName(std::string_view stateName) const { return state >= 0 && name == stateName; }
};

class Animator : public Component {
 public:
  Animator() = default;
  explicit Animator(std::shared_ptr<const AnimatorController> controller);
  /// A copy runs the same controller from its default state with the same
  /// parameter values and speed; it binds to its own object's children.
  Animator(const Animator& other);
  ~Animator() override;

  /// Sets the controller and restarts in its default state with default parameters.
  void SetController(std::shared_ptr<const AnimatorController> controller);
  const std::shared_ptr<const AnimatorController>& controller() const { return controller_; }

  // Parameters.
  void SetBool(std::string_view name, bool value);
  bool GetBool(std::string_view name) const;
  void SetInteger(std::string_view name, int value);
  int GetInteger(std::string_view name) const;
  void SetFloat(std::string_view name, float value);
  float GetFloat(std::string_view name) const;
  /// Sets a trigger; it stays set until a transition that tests it is taken,
  /// or until ResetTrigger.
  void SetTrigger(std::string_view name);
  void ResetTrigger(std::string_view name);
  bool IsTriggerSet(std::string_view name) const;
  bool HasParameter(std::string_view name) const;

  /// Jumps to `state` at once, at `normalizedTime` (0 = its start); playing the
  /// state that is already playing starts it again. Ends any blend.
  void Play(std::string_view state, float normalizedTime = 0.0f);
  /// Blends from the playing pose into `state`, started from 0, over `seconds`.
  void CrossFade(std::string_view state, float seconds);

  /// Multiplies the time of every state, >= 0 (negative and non-finite values become 0 with a log line).
  float speed() const { return speed_; }
  void SetSpeed(float speed);
  /// Counts real time instead of scaled time, so the animator moves at time scale 0.
  bool unscaledTime = false;

  /// The playing state (the one being left, during a blend). Only layer 0 exists.
  AnimatorStateInfo CurrentStateInfo(int layer = 0) const;
  /// The state being blended into; state -1 when no blend runs.
  AnimatorStateInfo NextStateInfo(int layer = 0) const;
  bool IsInTransition(int layer = 0) const;

  /// Advances the state machine by `seconds` (before `speed()`) and poses the
  /// children. The animation service calls it; tests may call it directly.
  void Advance(float seconds);
  /// Finds the animated children again by path and takes their present pose as
  /// the resting pose. Happens by itself the first time the animator runs.
  void Rebind();

  void OnEnable() override;
  void OnDisable() override;
  void OnFrame() override;

 private:
  struct ParameterValue {
    float number = 0.0f;
    int integer = 0;
    bool flag = false;
  };
  struct Pose {
    glm::vec3 vector{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  };
  struct Binding {
    Ref<GameObject> target;
    TrackProperty property = TrackProperty::LocalPosition;
    Pose rest;
  };

  void ResetStateMachine();
  void Bind();
  int ParameterIndex(std::string_view name, AnimatorParameterType type, const char* operation) const;
  void WarnOnce(const std::string& what) const;
  bool ConditionsHold(const AnimatorController::Transition& t) const;
  bool ExitTimePassed(const AnimatorController::Transition& t, const AnimatorController::State& s, float before,
                      float after) const;
  void Take(const AnimatorController::Transition& t);
  void EvaluateTransitions(float before, float after);
  void SampleState(int state, float stateTime, std::vector<Pose>& pose) const;
  void ApplyPose();
  /// Writes poseA_ to the bound properties that differ from it.
  void WritePose();
  /// The playing state holds still: no blend, and a clip played to its end (or none).
  bool AtRestingEnd() const;
  float NormalizedTime(int state, float stateTime) const;
  AnimatorStateInfo InfoFor(int state, float stateTime) const;

  std::shared_ptr<const AnimatorController> controller_;
  std::vector<ParameterValue> values_;
  float speed_ = 1.0f;

  int current_ = -1;
  float currentTime_ = 0.0f;  ///< seconds of state time (speeds applied)
  int next_ = -1;
  float nextTime_ = 0.0f;
  float blendElapsed_ = 0.0f;
  float blendDuration_ = 0.0f;

  bool bound_ = false;
  bool everEnabled_ = false;
  std::vector<Binding> bindings_;
  /// Per state, per track of its clip: index into bindings_, or -1 when the path was not found.
  std::vector<std::vector<int>> stateBindings_;
  std::vector<Pose> poseA_;
  std::vector<Pose> poseB_;
  /// The resting state whose end pose poseA_ holds, or -1.
  int heldState_ = -1;
  /// The state whose transitions were last found unable to fire with the
  /// parameters as they are, none of them waiting for an exit time, or -1:
  /// they are not looked at again until a parameter changes or a state is entered.
  int quietState_ = -1;
  mutable std::vector<std::string> warned_;

  AnimationSystem* system_ = nullptr;
};

}  // namespace marksman::platform
