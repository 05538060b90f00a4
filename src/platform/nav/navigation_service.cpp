#include "platform/nav/navigation_service.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include "platform/core/log.h"
#include "platform/math/conventions.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"

namespace marksman::platform {

namespace {

// How far from the mesh an agent may stand and still be placed on it, metres.
constexpr float kPlaceExtents[3] = {2.0f, 4.0f, 2.0f};
// How far from the mesh a destination may lie, metres.
constexpr float kDestinationExtents[3] = {5.0f, 10.0f, 5.0f};
// A path counts as done this close to its end, whatever the stopping distance.
constexpr float kArriveDistance = 0.05f;
// How the crowd steers every agent; obstacle avoidance comes on top (see Update).
constexpr unsigned char kSteering =
    DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO | DT_CROWD_SEPARATION;
constexpr int kMaxStraightPath = 256;
constexpr int kQueryNodes = 4096;

bool Finite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

std::string Vec(const glm::vec3& v) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "(%.2f, %.2f, %.2f)", double(v.x), double(v.y), double(v.z));
  return buf;
}

glm::vec3 FromDt(const float* p) { return {p[0], p[1], p[2]}; }

bool IsZero(const float* v) { return v[0] == 0.0f && v[1] == 0.0f && v[2] == 0.0f; }
// Bit for bit: a 0 turned into a -0 is a change.
bool Same(const float* a, const float* b) { return std::memcmp(a, b, 3 * sizeof(float)) == 0; }

bool IsSource(const Collider& c, LayerMask layers) {
  if (!c.IsActiveAndEnabled() || c.isTrigger()) return false;
  const GameObject& o = c.gameObject();
  if (!MaskHasLayer(layers, o.layer())) return false;
  if (const RigidBody* rb = o.GetComponent<RigidBody>(); rb && rb->enabled()) return false;
  // An agent's own body would cut a hole in the ground it stands on.
  return o.GetComponentInParent<NavAgent>() == nullptr;
}

}  // namespace

void NavigationService::MeshDeleter::operator()(dtNavMesh* mesh) const { dtFreeNavMesh(mesh); }
void NavigationService::QueryDeleter::operator()(dtNavMeshQuery* query) const { dtFreeNavMeshQuery(query); }
void NavigationService::CrowdDeleter::operator()(dtCrowd* crowd) const { dtFreeCrowd(crowd); }

NavigationService::NavigationService(NavMeshBuildSettings settings)
    : settings_(settings), filter_(std::make_unique<dtQueryFilter>()) {
  straight_.resize(kMaxStraightPath * 3);
}

NavigationService::~NavigationService() {
  for (NavAgent* a : agents_) {
    a->service_ = nullptr;
    a->crowdIndex_ = -1;
  }
}

NavigationService& InstallNavigation(Engine& engine, NavMeshBuildSettings settings) {
  if (NavigationService* existing = engine.GetService<NavigationService>()) return *existing;
  return engine.AddService(std::make_unique<NavigationService>(settings));
}

// ---------------------------------------------------------------- building

void NavigationService::Clear() {
  for (NavAgent* a : agents_) {
    a->crowdIndex_ = -1;
    a->resting_ = a->restKnown_ = false;
  }
  crowd_.reset();
  query_.reset();
  navMesh_.reset();
  polygons_ = 0;
}

void NavigationService::SceneLoaded(Scene& scene) {
  if (!settings_.buildOnSceneLoad) return;
  NavBuildStatus status = Build();
  if (status == NavBuildStatus::Built) {
    Log("nav: \"" + scene.name() + "\": navigation mesh of " + std::to_string(polygons_) + " polygons");
  }
}

NavBuildStatus NavigationService::Build() {
  Clear();
  vertices_.clear();
  indices_.clear();
  for (Collider* c : Engine::Current().FindObjectsOfType<Collider>()) {
    if (IsSource(*c, settings_.sourceLayers)) c->AppendWorldTriangles(vertices_, indices_);
  }
  auto placeAll = [&] {
    for (NavAgent* a : agents_) Place(*a, a->transform().Position(), true);
  };
  if (indices_.empty()) {
    Log("nav: no static colliders to walk on: no navigation mesh");
    placeAll();
    return NavBuildStatus::NoGeometry;
  }
  for (const glm::vec3& v : vertices_) {
    if (!Finite(v)) {
      LogWarning("nav: a collider has a position that is not a number: no navigation mesh");
      placeAll();
      return NavBuildStatus::Failed;
    }
  }
  NavMeshData data;
  std::string error;
  if (!BuildNavMeshData(vertices_, indices_, settings_, data, error)) {
    if (error == "no walkable ground") {
      Log("nav: no walkable ground among the static colliders: no navigation mesh");
      placeAll();
      return NavBuildStatus::NoGeometry;
    }
    LogWarning("nav: building the navigation mesh failed: " + error);
    placeAll();
    return NavBuildStatus::Failed;
  }
  navMesh_.reset(dtAllocNavMesh());
  if (!navMesh_ || dtStatusFailed(navMesh_->init(data.data, data.size, DT_TILE_FREE_DATA))) {
    dtFree(data.data);
    navMesh_.reset();
    LogWarning("nav: the navigation mesh data was refused");
    placeAll();
    return NavBuildStatus::Failed;
  }
  query_.reset(dtAllocNavMeshQuery());
  crowd_.reset(dtAllocCrowd());
  if (!query_ || dtStatusFailed(query_->init(navMesh_.get(), kQueryNodes)) || !crowd_ ||
      !crowd_->init(kMaxAgents, kMaxAgentRadius, navMesh_.get())) {
    Clear();
    LogWarning("nav: could not set up path queries on the navigation mesh");
    placeAll();
    return NavBuildStatus::Failed;
  }
  // Avoidance as tuned for a handful of walking characters: medium quality.
  dtObstacleAvoidanceParams avoid = *crowd_->getObstacleAvoidanceParams(0);
  avoid.velBias = 0.5f;
  avoid.adaptiveDivs = 5;
  avoid.adaptiveRings = 2;
  avoid.adaptiveDepth = 1;
  crowd_->setObstacleAvoidanceParams(0, &avoid);
  polygons_ = data.polygons;
  placeAll();
  return NavBuildStatus::Built;
}

std::optional<glm::vec3> NavigationService::SamplePosition(const glm::vec3& position, float maxDistance) const {
  if (!query_ || !Finite(position) || !(maxDistance > 0.0f)) return std::nullopt;
  const float ext[3] = {maxDistance, maxDistance, maxDistance};
  dtPolyRef ref = 0;
  float nearest[3];
  if (dtStatusFailed(query_->findNearestPoly(&position.x, ext, filter_.get(), &ref, nearest)) || !ref)
    return std::nullopt;
  glm::vec3 p = FromDt(nearest);
  if (glm::distance(p, position) > maxDistance) return std::nullopt;
  return p;
}

// ---------------------------------------------------------------- agents

void NavigationService::AgentEnabled(NavAgent& agent) {
  if (agent.service_) return;
  agent.service_ = this;
  agent.listIndex_ = agents_.size();
  agents_.push_back(&agent);
  // Before the scene's mesh is built there is nothing to stand on yet; the build places it.
  if (navMesh_) Place(agent, agent.transform().Position(), true);
}

void NavigationService::AgentDisabled(NavAgent& agent) {
  if (agent.service_ != this) return;
  Unplace(agent);
  agent.hasPath_ = false;
  agent.service_ = nullptr;
  // Erased in place, keeping the order agents were enabled in, so runs replay alike.
  const std::size_t at = agent.listIndex_;
  agents_.erase(agents_.begin() + static_cast<std::ptrdiff_t>(at));
  for (std::size_t i = at; i < agents_.size(); ++i) agents_[i]->listIndex_ = i;
}

void NavigationService::Unplace(NavAgent& agent) {
  if (crowd_ && agent.crowdIndex_ >= 0) crowd_->removeAgent(agent.crowdIndex_);
  agent.crowdIndex_ = -1;
  agent.resting_ = agent.restKnown_ = false;
}

bool NavigationService::Place(NavAgent& agent, const glm::vec3& position, bool log) {
  Unplace(agent);
  // Off the mesh there is no path to keep; on it, a path asked for earlier goes on.
  const bool placed = PlaceOnMesh(agent, position, log);
  if (!placed) agent.hasPath_ = false;
  if (placed && agent.hasPath_) RequestMove(agent);
  return placed;
}

bool NavigationService::PlaceOnMesh(NavAgent& agent, const glm::vec3& position, bool log) {
  const std::string& name = agent.gameObject().name();
  if (!Finite(position)) {
    LogWarning("nav: agent \"" + name + "\" has a position that is not a number: it is not on the navigation mesh");
    return false;
  }
  if (!navMesh_) {
    if (log) LogWarning("nav: agent \"" + name + "\": this scene has no navigation mesh");
    return false;
  }
  dtPolyRef ref = 0;
  float nearest[3];
  query_->findNearestPoly(&position.x, kPlaceExtents, filter_.get(), &ref, nearest);
  if (!ref) {
    if (log) {
      LogWarning("nav: agent \"" + name + "\" at " + Vec(position) +
                 " is too far from the navigation mesh: it is not on the mesh and stays where it is");
    }
    return false;
  }
  dtCrowdAgentParams params{};
  agent.crowdIndex_ = crowd_->addAgent(nearest, &params);
  if (agent.crowdIndex_ < 0) {
    LogWarning("nav: agent \"" + name + "\": the crowd is full (" + std::to_string(kMaxAgents) +
               " agents): it is not on the mesh");
    return false;
  }
  ApplyParams(agent);
  const glm::vec3 placed = FromDt(nearest);
  agent.transform().SetPosition(placed);
  agent.placedAt_ = placed;
  return true;
}

void NavigationService::ApplyParams(NavAgent& agent) {
  if (!crowd_ || agent.crowdIndex_ < 0) return;
  dtCrowdAgentParams p{};
  p.radius = agent.radius_;
  p.height = agent.height_;
  p.maxAcceleration = agent.acceleration_;
  // Detour divides by the top speed; a speed of 0 is handled by holding the agent instead.
  p.maxSpeed = std::max(agent.speed_, 0.01f);
  p.collisionQueryRange = agent.radius_ * 12.0f;
  p.pathOptimizationRange = agent.radius_ * 30.0f;
  p.separationWeight = 2.0f;
  p.updateFlags = kSteering | DT_CROWD_OBSTACLE_AVOIDANCE;
  p.obstacleAvoidanceType = 0;
  p.queryFilterType = 0;
  crowd_->updateAgentParameters(agent.crowdIndex_, &p);
  agent.resting_ = agent.restKnown_ = false;
}

void NavigationService::AgentParamsChanged(NavAgent& agent) {
  ApplyParams(agent);
  // A speed of 0 holds the agent where it is; a speed again lets it go on.
  if (agent.hasPath_) RequestMove(agent);
}

void NavigationService::RequestMove(NavAgent& agent) {
  if (!crowd_ || agent.crowdIndex_ < 0) return;
  if (agent.isStopped_ || agent.speed_ <= 0.0f) {
    crowd_->resetMoveTarget(agent.crowdIndex_);
    return;
  }
  crowd_->requestMoveTarget(agent.crowdIndex_, static_cast<dtPolyRef>(agent.destinationRef_), &agent.destination_.x);
}

bool NavigationService::AgentSetDestination(NavAgent& agent, const glm::vec3& target) {
  const std::string& name = agent.gameObject().name();
  if (!Finite(target)) {
    LogWarning("nav: agent \"" + name + "\": destination " + Vec(target) + " is not a number: ignored");
    return false;
  }
  if (agent.crowdIndex_ < 0) {
    LogWarning("nav: agent \"" + name + "\" is not on the navigation mesh: destination ignored");
    return false;
  }
  dtPolyRef ref = 0;
  float nearest[3];
  query_->findNearestPoly(&target.x, kDestinationExtents, filter_.get(), &ref, nearest);
  if (!ref) {
    LogWarning("nav: agent \"" + name + "\": destination " + Vec(target) +
               " is too far from the navigation mesh: ignored");
    return false;
  }
  agent.destination_ = FromDt(nearest);
  agent.destinationRef_ = ref;
  agent.hasPath_ = true;
  RequestMove(agent);
  return true;
}

void NavigationService::AgentResetPath(NavAgent& agent) {
  agent.hasPath_ = false;
  if (crowd_ && agent.crowdIndex_ >= 0) crowd_->resetMoveTarget(agent.crowdIndex_);
}

bool NavigationService::AgentWarp(NavAgent& agent, const glm::vec3& position) {
  agent.hasPath_ = false;
  return Place(agent, position, true);
}

void NavigationService::AgentStoppedChanged(NavAgent& agent) {
  if (agent.hasPath_) RequestMove(agent);
}

float NavigationService::AgentRemainingDistance(const NavAgent& agent) const {
  if (!crowd_ || agent.crowdIndex_ < 0 || !agent.hasPath_) return 0.0f;
  const dtCrowdAgent* ag = crowd_->getAgent(agent.crowdIndex_);
  if (!ag || ag->targetState != DT_CROWDAGENT_TARGET_VALID) {
    return glm::distance(agent.transform().Position(), agent.destination_);  // path not found yet
  }
  const dtPathCorridor& corridor = ag->corridor;
  int count = 0;
  query_->findStraightPath(ag->npos, corridor.getTarget(), corridor.getPath(), corridor.getPathCount(),
                           straight_.data(), nullptr, nullptr, &count, kMaxStraightPath);
  float total = 0.0f;
  glm::vec3 from = FromDt(ag->npos);
  for (int i = 0; i < count; ++i) {
    glm::vec3 p = FromDt(&straight_[static_cast<std::size_t>(i) * 3]);
    total += glm::distance(from, p);
    from = p;
  }
  return total;
}

glm::vec3 NavigationService::AgentVelocity(const NavAgent& agent) const {
  if (!crowd_ || agent.crowdIndex_ < 0) return glm::vec3(0.0f);
  return FromDt(crowd_->getAgent(agent.crowdIndex_)->vel);
}

// ---------------------------------------------------------------- every frame

void NavigationService::Update() {
  if (!crowd_ || agents_.empty()) return;
  const float dt = Engine::Current().time().delta;
  if (!(dt > 0.0f)) return;
  // An object moved by hand since the last frame takes its agent with it.
  for (std::size_t i = 0; i < agents_.size(); ++i) {
    NavAgent& a = *agents_[i];
    if (a.crowdIndex_ < 0) continue;
    const glm::vec3 now = a.transform().Position();
    if (glm::distance(now, a.placedAt_) > 1e-3f) Place(a, now, true);
  }
  // An agent with no target and no wish to move gets a velocity of exactly
  // zero from obstacle avoidance: with a zero desired velocity every sample it
  // tries is zero. Skipping the sampling for it gives that same zero (the new
  // velocity is then the desired one) without the cost, which is most of a
  // standing NPC's share of the crowd update.
  for (const NavAgent* a : agents_) {
    if (a->crowdIndex_ < 0) continue;
    dtCrowdAgent* ag = crowd_->getEditableAgent(a->crowdIndex_);
    if (!ag || !ag->active) continue;
    const bool standing = ag->targetState == DT_CROWDAGENT_TARGET_NONE && ag->dvel[0] == 0.0f &&
                          ag->dvel[1] == 0.0f && ag->dvel[2] == 0.0f;
    ag->params.updateFlags = standing ? kSteering : (kSteering | DT_CROWD_OBSTACLE_AVOIDANCE);
  }
  HoldRestingAgents(dt);
  crowd_->update(dt, nullptr);
  ReleaseHeldAgents(dt);
  NoteRestingAgents();
  MoveObjects(dt);
}

// A standing agent that has settled (an update left it exactly where it was)
// comes out of the next update exactly where it is, unless another agent could
// push it: its desired, avoided and actual velocities stay zero and moving
// along the mesh to the place it already stands keeps it there. Such an agent
// is left out of the crowd's own work (its path checks, neighbour and
// boundary queries, collisions and mesh move), which is most of what a
// standing agent costs, while it stays in the grid as a neighbour the others
// steer around. An agent counts as out of reach when no other agent could come
// within touching distance of it in this update: at most its speed after this
// update's acceleration, over the frame, plus four collision passes, each of
// which moves an agent by at most 0.35 of the widest touching pair's radii (or
// 0.01 of its speed when two stand on the same spot).
void NavigationService::HoldRestingAgents(float dt) {
  held_.clear();
  reach_.clear();
  heldLast_ = 0;
  if (!holdResting_) return;
  float widest = 0.0f;
  for (const NavAgent* a : agents_) {
    if (a->crowdIndex_ < 0) continue;
    const dtCrowdAgent* ag = crowd_->getAgent(a->crowdIndex_);
    if (ag && ag->active) widest = std::max(widest, ag->params.radius);
  }
  for (const NavAgent* a : agents_) {
    if (a->crowdIndex_ < 0) continue;
    const dtCrowdAgent* ag = crowd_->getAgent(a->crowdIndex_);
    if (!ag || !ag->active) continue;
    const float r = ag->params.radius;
    const float speed = dtVlen(ag->vel) + ag->params.maxAcceleration * dt;
    const float push = std::max(0.35f * (r + widest), 0.01f * std::max(ag->params.maxSpeed, dtVlen(ag->dvel)));
    // A millimetre and a thousandth over, so rounding in the crowd's own sums cannot reach it.
    const float reach = (r + speed * dt + 4.0f * push) * 1.001f + 1e-3f;
    reach_.push_back({ag->npos[0], ag->npos[2], reach, a->crowdIndex_});
  }
  for (NavAgent* a : agents_) {
    if (!a->resting_ || a->crowdIndex_ < 0) continue;
    dtCrowdAgent* ag = crowd_->getEditableAgent(a->crowdIndex_);
    if (!ag || !ag->active || ag->state != DT_CROWDAGENT_STATE_WALKING) continue;
    if (ag->targetState != DT_CROWDAGENT_TARGET_NONE || !Same(ag->npos, a->restPos_) ||
        !IsZero(ag->vel) || !IsZero(ag->dvel) || !IsZero(ag->nvel)) {
      continue;
    }
    bool alone = true;
    for (const Reach& other : reach_) {
      if (other.crowdIndex == a->crowdIndex_) continue;
      const float dx = ag->npos[0] - other.x;
      const float dz = ag->npos[2] - other.z;
      const float apart = ag->params.radius + other.reach;
      if (dx * dx + dz * dz <= apart * apart) {
        alone = false;
        break;
      }
    }
    if (!alone) continue;
    // The crowd steps only walking agents; it leaves the others as they are.
    ag->state = DT_CROWDAGENT_STATE_INVALID;
    held_.push_back(a->crowdIndex_);
  }
  heldLast_ = static_cast<int>(held_.size());
}

void NavigationService::ReleaseHeldAgents(float dt) {
  for (const int index : held_) {
    dtCrowdAgent* ag = crowd_->getEditableAgent(index);
    ag->state = DT_CROWDAGENT_STATE_WALKING;
    // The one thing the update changes for a standing agent: its time since the last replan.
    ag->targetReplanTime += dt;
  }
  held_.clear();
}

void NavigationService::NoteRestingAgents() {
  for (NavAgent* a : agents_) {
    if (a->crowdIndex_ < 0) continue;
    const dtCrowdAgent* ag = crowd_->getAgent(a->crowdIndex_);
    if (!ag || !ag->active) continue;
    const bool still = ag->state == DT_CROWDAGENT_STATE_WALKING && ag->targetState == DT_CROWDAGENT_TARGET_NONE &&
                       IsZero(ag->vel) && IsZero(ag->dvel) && IsZero(ag->nvel);
    // Settled: this update (or the hold) left it on the very spot it stood on before.
    a->resting_ = still && a->restKnown_ && Same(ag->npos, a->restPos_);
    a->restKnown_ = still;
    dtVcopy(a->restPos_, ag->npos);
  }
}

void NavigationService::MoveObjects(float dt) {
  for (NavAgent* a : agents_) {
    if (a->crowdIndex_ < 0) continue;
    const dtCrowdAgent* ag = crowd_->getAgent(a->crowdIndex_);
    if (!ag || !ag->active) continue;
    const glm::vec3 pos = FromDt(ag->npos);
    Transform& t = a->transform();
    t.SetPosition(pos);
    a->placedAt_ = pos;

    if (a->hasPath_) {
      if (ag->targetState == DT_CROWDAGENT_TARGET_FAILED) {
        Log("nav: agent \"" + a->gameObject().name() + "\" found no path to " + Vec(a->destination_));
        a->hasPath_ = false;
      } else if (ag->targetState == DT_CROWDAGENT_TARGET_VALID && ag->ncorners <= 1) {
        const bool atEnd = ag->ncorners == 0 || (ag->cornerFlags[0] & DT_STRAIGHTPATH_END);
        const glm::vec3 end = ag->ncorners ? FromDt(ag->cornerVerts) : FromDt(ag->corridor.getTarget());
        const float flat = glm::length(glm::vec2(end.x - pos.x, end.z - pos.z));
        if (atEnd && flat <= std::max(a->stoppingDistance_, kArriveDistance)) {
          crowd_->resetMoveTarget(a->crowdIndex_);
          a->hasPath_ = false;
        }
      }
    }

    if (a->updateRotation_) {
      const glm::vec3 flatVel(ag->vel[0], 0.0f, ag->vel[2]);
      if (glm::length(flatVel) > 0.1f) {
        const glm::quat want = LookRotation(flatVel, kUp);
        const glm::quat have = t.Rotation();
        const float angle = AngleBetween(have, want);
        const float step = a->angularSpeed_ * dt;
        t.SetRotation(angle <= step ? want : glm::slerp(have, want, step / angle));
      }
    }
  }
}

}  // namespace marksman::platform
