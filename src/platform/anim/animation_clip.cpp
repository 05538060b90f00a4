/*
 * Turns a clip definition into immutable tracks and reads values out of them. Create sorts each
 * track's keys by time, keeps times and values in parallel lists, and turns Euler rotation keys
 * into quaternions with precomputed arcs between neighbours. SampleVector and SampleRotation both
 * ask Segment which key precedes a moment and how far past it the moment lies, then blend that key
 * with the next. Sampling only reads, and it relies on the list layout that Create builds, so the
 * track passed in should come from a clip made here.
 */
#include "platform/anim/animation_clip.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/constants.hpp>

#include "platform/core/assert.h"
#include "platform/math/conventions.h"

namespace marksman::platform {

namespace {

AnimationClipDef& AddTrack(AnimationClipDef& def, std::string path, TrackProperty property,
                           std::vector<KeyDef> keys, KeyInterpolation interpolation) {
  TrackDef track;
  track.path = std::move(path);
  track.property = property;
  track.interpolation = interpolation;
  track.keys = std::move(keys);
  def.tracks.push_back(std::move(track));
  return def;
}

bool Finite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Index of the key that starts the segment holding `seconds`, and the factor
// 0..1 within that segment.
std::size_t Segment(const std::vector<float>& times, float seconds, KeyInterpolation interpolation,
                    float& factor) {
  factor = 0.0f;
  // Outside the keys the nearest end key holds with factor 0. This also guarantees that times[i +
  // 1] exists further down.
  if (times.size() == 1 || seconds <= times.front()) return 0;
  if (seconds >= times.back()) return times.size() - 1;
  // Finds the first key later than the moment, so where keys share a time the last of them starts
  // the segment and the value jumps there.
  auto it = std::upper_bound(times.begin(), times.end(), seconds);
  std::size_t i = static_cast<std::size_t>(it - times.begin()) - 1;
  const float span = times[i + 1] - times[i];
  // With keys at 0, 0.15 and 0.6 s, a moment of 0.3 s lies in segment 1 at 0.15 / 0.45 = 0.33;
  // Smooth then eases that to about 0.26.
  factor = span > 0.0f ? (seconds - times[i]) / span : 1.0f;
  if (interpolation == KeyInterpolation::Smooth) factor = factor * factor * (3.0f - 2.0f * factor);
  return i;
}

// The parts of glm::slerp(x, y, a) that do not depend on `a`, worked out as it does.
AnimationClip::Track::Arc ArcBetween(const glm::quat& x, const glm::quat& y) {
  AnimationClip::Track::Arc arc;
  arc.to = y;
  float cosTheta = glm::dot(x, y);
  if (cosTheta < 0.0f) {
    arc.to = -y;
    cosTheta = -cosTheta;
  }
  // Nearly equal keys have a sine close to 0, which SampleRotation would divide by, so they are
  // marked here and take its other path.
  arc.straight = cosTheta > 1.0f - glm::epsilon<float>();
  if (!arc.straight) {
    // The angle between quaternions is half the turn: keys 80 degrees apart about one axis give
    // acos(0.766), about 0.70 radians.
    arc.angle = std::acos(cosTheta);
    arc.sinAngle = std::sin(arc.angle);
  }
  return arc;
}

}  // namespace

AnimationClipDef& AnimationClipDef::AddPosition(std::string path, std::vector<KeyDef> keys,
                                                KeyInterpolation interpolation) {
  return AddTrack(*this, std::move(path), TrackProperty::LocalPosition, std::move(keys), interpolation);
}

AnimationClipDef& AnimationClipDef::AddRotation(std::string path, std::vector<KeyDef> keys,
                                                KeyInterpolation interpolation) {
  return AddTrack(*this, std::move(path), TrackProperty::LocalRotation, std::move(keys), interpolation);
}

AnimationClipDef& AnimationClipDef::AddScale(std::string path, std::vector<KeyDef> keys,
                                             KeyInterpolation interpolation) {
  return AddTrack(*this, std::move(path), TrackProperty::LocalScale, std::move(keys), interpolation);
}

std::shared_ptr<const AnimationClip> AnimationClip::Create(const AnimationClipDef& def) {
  MK_ASSERT(std::isfinite(def.length) && def.length >= 0.0f,
            "animation clip length must be a finite number of seconds, 0 or more");
  std::shared_ptr<AnimationClip> clip(new AnimationClip());
  clip->name_ = def.name;
  clip->loop_ = def.loop;
  float lastKey = 0.0f;
  clip->tracks_.reserve(def.tracks.size());
  for (const TrackDef& src : def.tracks) {
    MK_ASSERT(!src.keys.empty(), "an animation track needs at least one key");
    std::vector<KeyDef> keys = src.keys;
    // Stable, so keys with equal times keep the order they were given in, which decides the side
    // of the jump each one is on.
    std::stable_sort(keys.begin(), keys.end(), [](const KeyDef& a, const KeyDef& b) { return a.time < b.time; });
    Track track;
    track.path = src.path;
    track.property = src.property;
    track.interpolation = src.interpolation;
    for (const KeyDef& key : keys) {
      MK_ASSERT(std::isfinite(key.time) && key.time >= 0.0f, "animation key times must be finite and 0 or more");
      MK_ASSERT(Finite(key.value), "animation key values must be finite");
      track.times.push_back(key.time);
      if (src.property == TrackProperty::LocalRotation) {
        glm::quat q = QuatFromEuler(key.value);
        // Neighbours on the same hemisphere, so the spherical blend takes the shorter arc.
        if (!track.rotations.empty() && glm::dot(track.rotations.back(), q) < 0.0f) q = -q;
        track.rotations.push_back(q);
      } else {
        track.vectors.push_back(key.value);
      }
      lastKey = std::max(lastKey, key.time);
    }
    // One arc for each pair of neighbours: a single key or a vector track gets none.
    for (std::size_t i = 0; i + 1 < track.rotations.size(); ++i) {
      track.arcs.push_back(ArcBetween(track.rotations[i], track.rotations[i + 1]));
    }
    clip->tracks_.push_back(std::move(track));
  }
  // The length always ends up above 0: keys ending at 0.6 s give 0.6, and a lone key at 0 gives 1.
  clip->length_ = def.length > 0.0f ? def.length : (lastKey > 0.0f ? lastKey : 1.0f);
  return clip;
}

glm::vec3 AnimationClip::SampleVector(const Track& track, float seconds) const {
  float f = 0.0f;
  std::size_t i = Segment(track.times, seconds, track.interpolation, f);
  if (f <= 0.0f || i + 1 >= track.vectors.size()) return track.vectors[i];
  return glm::mix(track.vectors[i], track.vectors[i + 1], f);
}

glm::quat AnimationClip::SampleRotation(const Track& track, float seconds) const {
  float f = 0.0f;
  std::size_t i = Segment(track.times, seconds, track.interpolation, f);
  // The last key has no arc, so this range test has to come before arcs[i] is read.
  if (f <= 0.0f || i + 1 >= track.rotations.size()) return track.rotations[i];
  const Track::Arc& arc = track.arcs[i];
  const glm::quat& x = track.rotations[i];
  if (arc.straight) return glm::normalize(glm::slerp(x, track.rotations[i + 1], f));
  // glm::slerp's own sum, with the keys' angle and its sine kept from the clip's making.
  return glm::normalize((std::sin((1.0f - f) * arc.angle) * x + std::sin(f * arc.angle) * arc.to) / arc.sinAngle);
}

}  // namespace marksman::platform
