// The geometry a slider and a scrollbar share: where a finger falls along the
// track their handle runs in, and how far it took the handle from its centre.
#pragma once

#include <glm/vec2.hpp>

namespace marksman::platform {

class RectTransform;

/// Where `canvasPoint` falls along `track`: 0 at its start, 1 at its end (the
/// ends swapped when `reversed`); not clamped, so a finger past an end reads
/// below 0 or above 1.
float TrackFraction(const RectTransform& track, glm::vec2 canvasPoint, bool horizontal, bool reversed);

/// A press on the handle keeps the handle where it is under the finger: the
/// distance along `track`, as a fraction of its length, from the handle's
/// centre to the finger. 0 for a press off the handle (or without one).
float HandleGrabOffset(const RectTransform& track, const RectTransform* handle, glm::vec2 canvasPoint,
                       bool horizontal, bool reversed);

}  // namespace marksman::platform
