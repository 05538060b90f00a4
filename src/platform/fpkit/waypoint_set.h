// A patrol route: an ordered list of waypoint objects. An NPC walks to each
// in turn, then back the way it came (or stops at the last one).
//
// Waypoints are the set's child objects, in child order, unless the list was
// filled by hand before the set was created.
#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/ref.h"

namespace marksman::platform {

class WaypointSet : public Component {
 public:
  /// The waypoints in patrol order; index 0 is waypoint number 1.
  std::vector<Ref<GameObject>> wayPoints;
  /// Debug shapes: a sphere of this radius at each waypoint and lines between them, metres.
  float gizmoRadius = 0.3f;

  /// Number of waypoints.
  int Count() const { return static_cast<int>(wayPoints.size()); }
  /// The waypoint at list index `index` (0-based), or nullptr when out of range or gone.
  GameObject* Waypoint(int index) const;
  /// List index of `waypoint`, -1 when it is not in the set.
  int IndexOf(const GameObject& waypoint) const;
  /// Adds a child object at `position` (world) as the next waypoint.
  GameObject& AddWaypoint(const glm::vec3& position);

  void OnCreate() override;
  void OnDebugDraw(DebugDraw& draw) override;
};

}  // namespace marksman::platform
