/*
 * Reads the saved sensitivity, replaces an unusable value with a usable one, and copies the result
 * to the look control each frame.
 */
#include "level_play/aim_sensitivity.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "progress/saved_keys.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/fpkit/look_control.h"

namespace marksman {

using namespace platform;

float SavedAimSensitivity() {
  // The last bad value told, so a bad save is logged once, not every frame.
  static std::optional<float> lastToldBad;
  KeyValueStore& store = Store();
  if (!store.HasKey(keys::kSensitivity)) return 1.0f;
  const float stored = store.GetFloat(keys::kSensitivity);
  if (std::isfinite(stored) && stored >= kMinAimSensitivity && stored <= kMaxAimSensitivity) return stored;
  // A stored 8 becomes 4 and 0.1 becomes 0.25; NaN or infinity has no nearest limit to trust, so
  // it becomes 1.
  const float used = std::isfinite(stored) ? std::clamp(stored, kMinAimSensitivity, kMaxAimSensitivity) : 1.0f;
  // NaN never equals itself, so without the second test a stored NaN would be logged every frame.
  const bool toldAlready =
      lastToldBad && (*lastToldBad == stored || (std::isnan(*lastToldBad) && std::isnan(stored)));
  if (!toldAlready) {
    LogWarning("settings: \"Sensitivity\" is " + std::to_string(stored) + ", must be 0.25 to 4; using " +
               std::to_string(used));
    lastToldBad = stored;
  }
  return used;
}

void AimSensitivity::OnStart() {
  if (!look.alive()) look = GetComponent<LookControl>();
}

void AimSensitivity::OnFrame() {
  if (look.alive()) look->playerSensitivity = SavedAimSensitivity();
}

}  // namespace marksman
