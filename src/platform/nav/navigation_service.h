// The navigation service: a Detour navigation mesh built from the walkable
// static colliders of the loaded scenes (when a scene is set up, or on
// request), and a crowd that steers every NavAgent along it each frame.
//
// The mesh is made from colliders that are enabled, not triggers, have no
// enabled RigidBody, lie on a layer of the settings' source layers, and do not
// belong to an agent (an object with a NavAgent, or below one). Ground steeper
// than the maximum slope, and ground without head room, is not walkable.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/engine.h"
#include "platform/nav/nav_agent.h"
#include "platform/nav/nav_mesh_builder.h"

class dtCrowd;
class dtNavMesh;
class dtNavMeshQuery;
class dtQueryFilter;

namespace marksman::platform {

enum class NavBuildStatus {
  Built,       ///< a mesh with at least one polygon
  NoGeometry,  ///< no source colliders or no walkable ground: no mesh
  Failed,      ///< a build stage failed (logged): no mesh
};

class NavigationService : public Service {
 public:
  /// Agents at once; more are logged and stay off the mesh. The crowd walks
  /// every slot several times an update, used or not, so this is sized to the
  /// game: a level has at most a handful of NPCs.
  static constexpr int kMaxAgents = 32;
  /// Widest agent the crowd steers, metres.
  static constexpr float kMaxAgentRadius = 2.0f;

  explicit NavigationService(NavMeshBuildSettings settings = {});
  ~NavigationService() override;
  NavigationService(const NavigationService&) = delete;
  NavigationService& operator=(const NavigationService&) = delete;

  const NavMeshBuildSettings& settings() const { return settings_; }
  void SetSettings(const NavMeshBuildSettings& settings) { settings_ = settings; }

  /// Builds the mesh now from the loaded scenes' colliders, replacing any earlier one,
  /// and places every enabled agent on it.
  NavBuildStatus Build();
  bool hasMesh() const { return navMesh_ != nullptr; }
  int polygonCount() const { return polygons_; }
  /// The mesh point nearest `position` within `maxDistance` metres, if any.
  std::optional<glm::vec3> SamplePosition(const glm::vec3& position, float maxDistance) const;
  int agentCount() const { return static_cast<int>(agents_.size()); }
  /// Whether settled standing agents that nothing can reach are left out of the
  /// crowd's update (the default; see HoldRestingAgents). Off steps every agent,
  /// for tests and benchmarks that compare the two.
  void SetHoldRestingAgents(bool hold) { holdResting_ = hold; }
  /// Agents left out of the last update.
  int heldAgentCount() const { return heldLast_; }

  // Service.
  void Update() override;
  void SceneLoaded(Scene& scene) override;

  // Used by agents.
  void AgentEnabled(NavAgent& agent);
  void AgentDisabled(NavAgent& agent);
  void AgentParamsChanged(NavAgent& agent);
  bool AgentSetDestination(NavAgent& agent, const glm::vec3& target);
  void AgentResetPath(NavAgent& agent);
  bool AgentWarp(NavAgent& agent, const glm::vec3& position);
  void AgentStoppedChanged(NavAgent& agent);
  float AgentRemainingDistance(const NavAgent& agent) const;
  glm::vec3 AgentVelocity(const NavAgent& agent) const;

 private:
  struct MeshDeleter {
    void operator()(dtNavMesh* mesh) const;
  };
  struct QueryDeleter {
    void operator()(dtNavMeshQuery* query) const;
  };
  struct CrowdDeleter {
    void operator()(dtCrowd* crowd) const;
  };

  void Clear();
  bool Place(NavAgent& agent, const glm::vec3& position, bool log);
  bool PlaceOnMesh(NavAgent& agent, const glm::vec3& position, bool log);
  void Unplace(NavAgent& agent);
  void RequestMove(NavAgent& agent);
  void ApplyParams(NavAgent& agent);
  void MoveObjects(float dt);
  /// Leaves settled standing agents that no other agent can reach out of this update.
  void HoldRestingAgents(float dt);
  void ReleaseHeldAgents(float dt);
  /// Marks the agents this update left standing on the spot they stood on before.
  void NoteRestingAgents();

  // Where an agent stands and how far it or what it pushes can get in one update, metres.
  struct Reach {
    float x = 0.0f;
    float z = 0.0f;
    float reach = 0.0f;
    int crowdIndex = -1;
  };

  NavMeshBuildSettings settings_;
  std::unique_ptr<dtNavMesh, MeshDeleter> navMesh_;
  std::unique_ptr<dtNavMeshQuery, QueryDeleter> query_;
  std::unique_ptr<dtCrowd, CrowdDeleter> crowd_;
  std::unique_ptr<dtQueryFilter> filter_;
  int polygons_ = 0;
  std::vector<NavAgent*> agents_;
  // Build scratch, kept so a rebuild reuses it.
  std::vector<glm::vec3> vertices_;
  std::vector<int> indices_;
  // Path scratch for remainingDistance.
  mutable std::vector<float> straight_;
  // Per-update scratch of HoldRestingAgents.
  std::vector<Reach> reach_;
  std::vector<int> held_;
  bool holdResting_ = true;
  int heldLast_ = 0;
};

/// Adds the navigation service to the engine (once; a second call returns the first).
NavigationService& InstallNavigation(Engine& engine, NavMeshBuildSettings settings = {});

}  // namespace marksman::platform
