/*
 * Measures along a track in the track's own local coordinates, dividing a distance on the chosen
 * axis by the track's length.
 */
#include "platform/ui/track_geometry.h"

#include <algorithm>

#include "platform/ui/rect_transform.h"

namespace marksman::platform {

namespace {
// The track's length along its axis; never 0, so a collapsed track divides safely.
float Length(const UiRect& r, bool horizontal) { return std::max(horizontal ? r.width() : r.height(), 1e-3f); }
}  // namespace

float TrackFraction(const RectTransform& track, glm::vec2 canvasPoint, bool horizontal, bool reversed) {
  const UiRect& r = track.rect();
  const glm::vec2 local = track.CanvasToLocal(canvasPoint);
  const float t = (horizontal ? local.x - r.min.x : local.y - r.min.y) / Length(r, horizontal);
  // With min.x at -50, a width of 200 and a local x of 30, t is 0.4, or 0.6 when reversed.
  return reversed ? 1.0f - t : t;
}

float HandleGrabOffset(const RectTransform& track, const RectTransform* handle, glm::vec2 canvasPoint,
                       bool horizontal, bool reversed) {
  if (!handle || !handle->ContainsCanvasPoint(canvasPoint)) return 0.0f;
  const glm::vec2 finger = track.CanvasToLocal(canvasPoint);
  const glm::vec2 centre = track.CanvasToLocal(handle->CanvasPoint({0.5f, 0.5f}));
  const float d = horizontal ? finger.x - centre.x : finger.y - centre.y;
  // A distance only changes sign when reversed: 10 units right of the centre on a 200 unit track
  // is 0.05, or -0.05.
  return (reversed ? -d : d) / Length(track.rect(), horizontal);
}

}  // namespace marksman::platform
