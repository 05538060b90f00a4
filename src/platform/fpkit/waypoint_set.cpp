/*
 * Keeps a route as one ordered list of object references, which the lookups, the child scan at
 * creation and the debug drawing share. An entry can be empty, so the list size is not a count of
 * live waypoints.
 */
#include "platform/fpkit/waypoint_set.h"

#include <string>

#include "platform/core/debug_draw.h"
#include "platform/core/engine.h"

namespace marksman::platform {

GameObject* WaypointSet::Waypoint(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return wayPoints[static_cast<std::size_t>(index)].get();
}

int WaypointSet::IndexOf(const GameObject& waypoint) const {
  for (int i = 0; i < Count(); ++i) {
    if (wayPoints[static_cast<std::size_t>(i)].get() == &waypoint) return i;
  }
  return -1;
}

GameObject& WaypointSet::AddWaypoint(const glm::vec3& position) {
  // The name counts from 1 while indices count from 0: the third point sits at index 2 and is
  // called "Waypoint 3".
  GameObject& point =
      Engine::Current().CreateObject("Waypoint " + std::to_string(Count() + 1), &transform());
  point.transform().SetPosition(position);
  wayPoints.emplace_back(point);
  return point;
}

void WaypointSet::OnCreate() {
  // Points added before creation are children and in the list already; scanning as well would
  // enter them twice.
  if (!wayPoints.empty()) return;
  for (Transform* child : transform().Children()) wayPoints.emplace_back(child->gameObject());
}

void WaypointSet::OnDebugDraw(DebugDraw& draw) {
  draw.SetColor({0.2f, 0.6f, 1.0f, 1.0f});
  const GameObject* previous = nullptr;
  for (const Ref<GameObject>& ref : wayPoints) {
    const GameObject* point = ref.get();
    // previous is left as it was, so the line bridges the gap to the next live point.
    if (!point) continue;
    draw.DrawWireSphere(point->transform().Position(), gizmoRadius);
    if (previous) draw.DrawLine(previous->transform().Position(), point->transform().Position());
    previous = point;
  }
}

}  // namespace marksman::platform
