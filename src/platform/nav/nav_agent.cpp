/*
 * Holds an agent's settings and passes its requests to the navigation service, which does the path
 * finding and steering. Setters check and store the value first, then tell the service, so it
 * reads the new value from the agent. The agent does not assign service_ itself; while it is null,
 * settings are still stored, destinations and warps are refused, and distance and velocity read
 * zero.
 */
#include "platform/nav/nav_agent.h"

#include <cmath>
#include <string>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/nav/navigation_service.h"

namespace marksman::platform {

namespace {

// Returns value if it is finite and positive, or zero where allowZero permits it; otherwise it
// logs and returns the fallback. A radius of 0 becomes 0.5, while a speed of 0 stays and a speed
// of -1 becomes 0. NaN and infinity fail the finite test.
float Checked(float value, float fallback, bool allowZero, const char* what, const NavAgent& agent) {
  if (std::isfinite(value) && (value > 0.0f || (allowZero && value == 0.0f))) return value;
  LogWarning(std::string("nav: agent \"") + (agent.HasOwner() ? agent.gameObject().name() : std::string("?")) +
             "\": " + what + " " + std::to_string(value) + " is out of range, using " + std::to_string(fallback));
  return fallback;
}

}  // namespace

// Members left out of this list take their defaults, so a copy of an agent on the mesh starts with
// no service, no path and a crowd index of -1. A new setting has to be added here or copies lose
// it.
NavAgent::NavAgent(const NavAgent& other)
    : Component(other),
      speed_(other.speed_),
      acceleration_(other.acceleration_),
      angularSpeed_(other.angularSpeed_),
      radius_(other.radius_),
      height_(other.height_),
      stoppingDistance_(other.stoppingDistance_),
      updateRotation_(other.updateRotation_),
      isStopped_(other.isStopped_) {}

void NavAgent::OnEnable() {
  NavigationService* service = Engine::Current().GetService<NavigationService>();
  if (!service) {
    LogWarning("nav: agent \"" + gameObject().name() +
               "\" enabled with no navigation service installed: it is not on a mesh");
    return;
  }
  service->AgentEnabled(*this);
}

void NavAgent::OnDisable() {
  if (service_) service_->AgentDisabled(*this);
}

void NavAgent::ParamsChanged() {
  if (service_) service_->AgentParamsChanged(*this);
}

bool NavAgent::SetDestination(const glm::vec3& target) {
  if (!service_) {
    LogWarning("nav: SetDestination on agent \"" + (HasOwner() ? gameObject().name() : std::string("?")) +
               "\", which is not enabled on a navigation mesh: ignored");
    return false;
  }
  return service_->AgentSetDestination(*this, target);
}

void NavAgent::ResetPath() {
  // Cleared before the service is told, and cleared even when there is none.
  hasPath_ = false;
  if (service_) service_->AgentResetPath(*this);
}

bool NavAgent::Warp(const glm::vec3& position) {
  if (!service_) {
    LogWarning("nav: Warp on agent \"" + (HasOwner() ? gameObject().name() : std::string("?")) +
               "\", which is not enabled: ignored");
    return false;
  }
  return service_->AgentWarp(*this, position);
}

void NavAgent::SetSpeed(float metresPerSecond) {
  speed_ = Checked(metresPerSecond, 0.0f, true, "speed", *this);
  ParamsChanged();
}

void NavAgent::SetAcceleration(float metresPerSecondSquared) {
  acceleration_ = Checked(metresPerSecondSquared, 8.0f, true, "acceleration", *this);
  ParamsChanged();
}

void NavAgent::SetAngularSpeed(float degreesPerSecond) {
  angularSpeed_ = Checked(degreesPerSecond, 120.0f, true, "angular speed", *this);
}

void NavAgent::SetRadius(float metres) {
  radius_ = Checked(metres, 0.5f, false, "radius", *this);
  // The limit is applied before ParamsChanged, so the service is not handed a radius above it.
  if (radius_ > NavigationService::kMaxAgentRadius) {
    LogWarning("nav: agent radius " + std::to_string(radius_) + " is above the widest the crowd steers, using " +
               std::to_string(NavigationService::kMaxAgentRadius));
    radius_ = NavigationService::kMaxAgentRadius;
  }
  ParamsChanged();
}

void NavAgent::SetHeight(float metres) {
  height_ = Checked(metres, 2.0f, false, "height", *this);
  ParamsChanged();
}

void NavAgent::SetStoppingDistance(float metres) {
  stoppingDistance_ = Checked(metres, 0.0f, true, "stopping distance", *this);
}

void NavAgent::SetStopped(bool stopped) {
  // The service hears only of real changes. The flag is stored without a service too, and hasPath_
  // is left alone so the path can be resumed.
  if (isStopped_ == stopped) return;
  isStopped_ = stopped;
  if (service_) service_->AgentStoppedChanged(*this);
}

// Zero also means there is no service, so it does not by itself show that the agent has arrived.
float NavAgent::remainingDistance() const { return service_ ? service_->AgentRemainingDistance(*this) : 0.0f; }

glm::vec3 NavAgent::velocity() const { return service_ ? service_->AgentVelocity(*this) : glm::vec3(0.0f); }

}  // namespace marksman::platform
