// Keyframed motion of an object's children: a target board swinging back when
// hit, a weapon lowering and rising on a switch, the camera dipping.
//
// A clip holds tracks; each track moves one transform, named by its path below
// the animated object ("Board", "Rig/Gun"; empty for the object itself), along
// a curve of local positions or local rotations. Clips are immutable once made
// and shared between every animator that plays them.
//
//   AnimationClipDef def;
//   def.name = "backchain";
//   def.AddRotation("Board", {{0.0f, {0, 0, 0}}, {0.15f, {-80, 0, 0}}, {0.6f, {0, 0, 0}}});
//   auto clip = AnimationClip::Create(def);
//
// Depends on core/transform (paths) and math (interpolation).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace marksman::platform {

/// What a track moves.
enum class TrackProperty {
  LocalPosition,  ///< metres, in the parent's space
  LocalRotation,  ///< keys given as Euler degrees (see math/conventions.h)
  LocalScale,
};

/// How values between two keys are found.
enum class KeyInterpolation {
  Linear,  ///< straight lines (spherical for rotations)
  Smooth,  ///< eases in and out of every key: no jolt at the turning points
};

struct KeyDef {
  /// Seconds from the start of the clip, >= 0.
  float time = 0.0f;
  /// Position or scale, or Euler angles in degrees for a rotation track.
  glm::vec3 value{0.0f};
};

struct TrackDef {
  /// Path of the moved transform below the animated object, names joined by '/';
  /// empty moves the animated object itself.
  std::string path;
  TrackProperty property = TrackProperty::LocalPosition;
  KeyInterpolation interpolation = KeyInterpolation::Smooth;
  /// At least one key; given in any order, sorted when the clip is made.
  std::vector<KeyDef> keys;
};

struct AnimationClipDef {
  std::string name;
  /// Seconds; 0 takes the time of the last key (a clip with one key lasts 1 s).
  float length = 0.0f;
  /// Plays round and round instead of holding its last pose.
  bool loop = false;
  std::vector<TrackDef> tracks;

  AnimationClipDef& AddPosition(std::string path, std::vector<KeyDef> keys,
                                KeyInterpolation interpolation = KeyInterpolation::Smooth);
  /// Rotation keys in Euler degrees (pitch, yaw, roll). Neighbouring keys are
  /// joined along the shorter arc, so a turn of 180 degrees or more needs keys between.
  AnimationClipDef& AddRotation(std::string path, std::vector<KeyDef> keys,
                                KeyInterpolation interpolation = KeyInterpolation::Smooth);
  AnimationClipDef& AddScale(std::string path, std::vector<KeyDef> keys,
                             KeyInterpolation interpolation = KeyInterpolation::Smooth);
};

class AnimationClip {
 public:
  struct Track {
    std::string path;
    TrackProperty property = TrackProperty::LocalPosition;
    KeyInterpolation interpolation = KeyInterpolation::Smooth;
    std::vector<float> times;
    std::vector<glm::vec3> vectors;  ///< positions or scales
    std::vector<glm::quat> rotations;
    /// What the spherical blend from each rotation key to the next needs that
    /// depends on the two keys alone, worked out once when the clip is made.
    struct Arc {
      glm::quat to;            ///< the next key, on the same side of the sphere as this one
      float angle = 0.0f;      ///< radians between the two
      float sinAngle = 0.0f;
      bool straight = false;   ///< so close that the blend is a straight mix
    };
    std::vector<Arc> arcs;
  };

  /// Makes a clip from its definition. Asserts on a track without keys, a
  /// negative or non-finite time or value: clips are built by the game's code.
  static std::shared_ptr<const AnimationClip> Create(const AnimationClipDef& def);

  const std::string& name() const { return name_; }
  /// Seconds, > 0.
  float length() const { return length_; }
  bool loop() const { return loop_; }
  const std::vector<Track>& tracks() const { return tracks_; }

  /// Value of a position or scale track at `seconds` (clamped to the clip).
  glm::vec3 SampleVector(const Track& track, float seconds) const;
  /// Value of a rotation track at `seconds` (clamped to the clip).
  glm::quat SampleRotation(const Track& track, float seconds) const;

 private:
  AnimationClip() = default;
  std::string name_;
  float length_ = 1.0f;
  bool loop_ = false;
  std::vector<Track> tracks_;
};

}  // namespace marksman::platform
