// An agent that walks its object over the navigation mesh, steered with the
// other agents by the navigation service once per frame (after the
// every-frame hooks).
//
// On enable (and whenever the mesh is rebuilt) the agent is placed on the mesh
// at the nearest point within 2 m across and 4 m up or down; farther away it is
// not on the mesh, says so once in the log, and stays where it is until it is
// warped, re-enabled or moved near and re-enabled. Moving the object's
// transform by hand warps the agent to the new place.
#pragma once

#include <cstdint>

#include <glm/glm.hpp>

#include "platform/core/component.h"

namespace marksman::platform {

class NavigationService;

class NavAgent : public Component {
 public:
  NavAgent() = default;
  /// Copies the settings, never the path or the place on the mesh.
  NavAgent(const NavAgent& other);

  /// Asks for a path to the mesh point nearest `target`. False (with a log line) when the
  /// agent is not on the mesh or `target` is not a number or too far from any walkable ground.
  bool SetDestination(const glm::vec3& target);
  /// The last destination asked for (on the mesh).
  const glm::vec3& destination() const { return destination_; }
  /// Drops the path; the agent slows to a stop.
  void ResetPath();
  /// Moves the agent (and its object) to the mesh point nearest `position`, dropping the path.
  bool Warp(const glm::vec3& position);

  /// Top speed, metres per second, >= 0. Usually 3.5.
  float speed() const { return speed_; }
  void SetSpeed(float metresPerSecond);
  /// Metres per second squared, >= 0. Usually 8.
  float acceleration() const { return acceleration_; }
  void SetAcceleration(float metresPerSecondSquared);
  /// Turning speed towards the walking direction, degrees per second.
  float angularSpeed() const { return angularSpeed_; }
  void SetAngularSpeed(float degreesPerSecond);
  /// Metres, > 0. Usually 0.5.
  float radius() const { return radius_; }
  void SetRadius(float metres);
  /// Metres, > 0. Usually 2.
  float height() const { return height_; }
  void SetHeight(float metres);
  /// The path counts as done this close to its end, metres >= 0.
  float stoppingDistance() const { return stoppingDistance_; }
  void SetStoppingDistance(float metres);
  /// Whether the agent turns its object to face where it walks.
  bool updateRotation() const { return updateRotation_; }
  void SetUpdateRotation(bool update) { updateRotation_ = update; }

  /// A stopped agent keeps its path but does not follow it (it slows to a stop).
  bool isStopped() const { return isStopped_; }
  void SetStopped(bool stopped);
  /// Has a destination it has not reached yet (stopped or not).
  bool hasPath() const { return hasPath_; }
  /// Placed on the navigation mesh (enabled, with a mesh nearby).
  bool isOnNavMesh() const { return crowdIndex_ >= 0; }
  /// Metres left along the path; 0 without one.
  float remainingDistance() const;
  /// Metres per second, world space.
  glm::vec3 velocity() const;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class NavigationService;
  void ParamsChanged();

  float speed_ = 3.5f;
  float acceleration_ = 8.0f;
  float angularSpeed_ = 120.0f;
  float radius_ = 0.5f;
  float height_ = 2.0f;
  float stoppingDistance_ = 0.0f;
  bool updateRotation_ = true;
  bool isStopped_ = false;

  // Navigation state, never copied.
  NavigationService* service_ = nullptr;
  int crowdIndex_ = -1;
  bool hasPath_ = false;
  glm::vec3 destination_{0.0f};
  std::uint64_t destinationRef_ = 0;
  glm::vec3 placedAt_{0.0f};  // where the service last put the object
  // Standing still after the last update (restKnown_), at restPos_ (the crowd's
  // position then), and settled: the update before left it on that same spot.
  bool restKnown_ = false;
  bool resting_ = false;
  float restPos_[3] = {0.0f, 0.0f, 0.0f};
  std::size_t listIndex_ = 0;
};

}  // namespace marksman::platform
