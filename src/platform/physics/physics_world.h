// The physics world: a Bullet world stepped at the engine's fixed 0.02 s step,
// the colliders and bodies of the loaded scenes, the casts game code asks for
// and the trigger contacts it is told about.
//
// Each physics step: colliders and kinematic bodies take their transforms'
// poses, Bullet steps, dynamic bodies write their poses back, then trigger
// contacts are reported (enter on the first step two colliders overlap, stay on
// each later one, exit on the first step they no longer do). Poses are also
// taken at the start of each frame and after the every-frame hooks, so a cast
// sees objects where the previous hooks left them.
//
// Queries fill buffers their caller owns and allocate nothing once those
// buffers have grown. A ray cast asked for again with the same arguments is
// answered from the last few casts' results while nothing that could change
// its answer happened (no collider near the ray moved, none joined or left the
// world, no layer changed, no dynamic body is awake): a player standing still
// probes the same ground every step. A cast with bad arguments (zero or non-finite direction,
// non-finite origin, zero length, negative radius) logs one warning and hits
// nothing.
//
// One class, four files by job: physics_world.cpp (set-up and ignored pairs),
// physics_membership.cpp (colliders and bodies joining and leaving),
// physics_stepping.cpp (steps and trigger contacts), physics_queries.cpp
// (casts and overlaps).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/engine.h"
#include "platform/core/ref.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_types.h"
#include "platform/physics/rigid_body.h"

class btBroadphaseInterface;
class btCollisionConfiguration;
class btCollisionObject;
class btDiscreteDynamicsWorld;
class btSequentialImpulseConstraintSolver;

namespace marksman::platform {

class FilteringDispatcher;

struct PhysicsSettings {
  /// Metres per second squared; the game's world falls along -Y.
  glm::vec3 gravity{0.0f, -9.81f, 0.0f};
};

class PhysicsWorld : public Service {
 public:
  explicit PhysicsWorld(PhysicsSettings settings = {});
  ~PhysicsWorld() override;
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  glm::vec3 gravity() const { return settings_.gravity; }
  void SetGravity(const glm::vec3& gravity);

  // ------------------------------------------------------------ queries
  /// The nearest collider along a ray from `origin` along `direction` (need not be
  /// unit length), within `maxDistance` metres, on a layer of `mask`. Colliders the
  /// ray starts inside are not reported.
  std::optional<RaycastHit> Raycast(const glm::vec3& origin, const glm::vec3& direction,
                                    float maxDistance = kMaxCastDistance, LayerMask mask = kAllLayers,
                                    TriggerQuery triggers = TriggerQuery::Collide) const;
  /// Every collider along the ray, one hit each, nearest first, into `hits`
  /// (cleared first). Returns the number of hits.
  int RaycastAll(const glm::vec3& origin, const glm::vec3& direction, std::vector<RaycastHit>& hits,
                 float maxDistance = kMaxCastDistance, LayerMask mask = kAllLayers,
                 TriggerQuery triggers = TriggerQuery::Collide) const;
  /// The nearest collider met by a ball of `radius` metres swept from `origin` along
  /// `direction`; `distance` is how far the ball travelled. Colliders the ball already
  /// overlaps at its start are not reported. A radius of 0 casts a ray.
  std::optional<RaycastHit> SphereCast(const glm::vec3& origin, float radius, const glm::vec3& direction,
                                       float maxDistance = kMaxCastDistance, LayerMask mask = kAllLayers,
                                       TriggerQuery triggers = TriggerQuery::Collide) const;
  /// The nearest collider on the segment from `start` to `end`.
  std::optional<RaycastHit> Linecast(const glm::vec3& start, const glm::vec3& end, LayerMask mask = kAllLayers,
                                     TriggerQuery triggers = TriggerQuery::Collide) const;
  /// Every collider touching a ball of `radius` metres at `center`, into `out`
  /// (cleared first), in the order they were added to the world. Returns the count.
  int OverlapSphere(const glm::vec3& center, float radius, std::vector<Collider*>& out,
                    LayerMask mask = kAllLayers, TriggerQuery triggers = TriggerQuery::Collide) const;

  // ------------------------------------------------------------ contacts
  /// Stops (or, with `ignore` false, restores) contacts and trigger reports
  /// between two colliders. Casts still hit both. Forgotten when either collider
  /// leaves the world (disabled, deactivated, destroyed); a collider that is not in
  /// the world is logged and left alone. For colliders that are parts of bodies it
  /// holds between the two bodies.
  void IgnoreCollision(Collider& a, Collider& b, bool ignore = true);
  bool IsIgnoringCollision(const Collider& a, const Collider& b) const;

  /// Makes colliders and kinematic bodies take their transforms' poses now.
  void SyncTransforms();

  // ------------------------------------------------------------ state for tests and tools
  int colliderCount() const;
  int bodyCount() const { return static_cast<int>(bodies_.size()); }
  /// Every static or trigger collider in the world, in the order added.
  const std::vector<Collider*>& standaloneColliders() const { return standalone_; }
  /// The Bullet world underneath (benchmarks compare against it).
  btDiscreteDynamicsWorld& bulletWorld() { return *world_; }

  // Service.
  void BeginFrame() override { SyncTransforms(); }
  void PhysicsStep(float step) override;
  void Update() override { SyncTransforms(); }

  // Used by colliders and bodies.
  void ColliderEnabled(Collider& collider);
  void ColliderDisabled(Collider& collider);
  void ColliderChanged(Collider& collider);
  void BodyEnabled(RigidBody& body);
  void BodyDisabled(RigidBody& body);
  void BodyChanged(RigidBody& body);

  /// Whether Bullet should make contacts between two of its objects (IgnoreCollision).
  bool BulletPairAllowed(const btCollisionObject& a, const btCollisionObject& b) const;

 private:
  struct TriggerPair {
    Collider* a = nullptr;
    Collider* b = nullptr;
    std::uint64_t keyA = 0;
    std::uint64_t keyB = 0;
    bool operator<(const TriggerPair& o) const { return keyA != o.keyA ? keyA < o.keyA : keyB < o.keyB; }
    bool operator==(const TriggerPair& o) const { return keyA == o.keyA && keyB == o.keyB; }
  };
  enum class TriggerEvent { Enter, Stay, Exit };
  struct PendingTrigger {
    Ref<Collider> a;
    Ref<Collider> b;
    TriggerEvent event = TriggerEvent::Enter;
  };
  struct IgnoredPair {
    Collider* a = nullptr;
    Collider* b = nullptr;
  };
  // One ray cast's arguments, the box around the ray and its answer.
  struct CachedRay {
    glm::vec3 origin{0.0f};
    glm::vec3 direction{0.0f};
    float maxDistance = 0.0f;
    LayerMask mask = 0;
    TriggerQuery triggers = TriggerQuery::Collide;
    glm::vec3 boxMin{0.0f};
    glm::vec3 boxMax{0.0f};
    std::optional<RaycastHit> hit;
    bool valid = false;
  };
  static constexpr std::size_t kCachedRays = 4;

  void AddStandalone(Collider& collider);
  void RemoveStandalone(Collider& collider);
  void AttachToBody(Collider& collider, RigidBody& body);
  void DetachFromBody(Collider& collider);
  void RebuildBody(RigidBody& body);
  void RefreshObjectColliders(GameObject& object);
  void ForgetCollider(Collider& collider);
  void SyncCollider(Collider& collider);
  void SyncBody(RigidBody& body);
  void WriteBack();
  void CollectTriggers();
  void DispatchTriggers();
  void Deliver(const Ref<Collider>& self, const Ref<Collider>& other, TriggerEvent event);
  void CleanBulletPair(btCollisionObject* a, btCollisionObject* b);
  btCollisionObject* BulletObjectOf(const Collider& collider) const;
  Collider* ColliderOf(const btCollisionObject& object, int childIndex) const;
  void WarnBad(int kind, const std::string& message) const;
  const CachedRay* FindCachedRay(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                                 LayerMask mask, TriggerQuery triggers) const;
  /// Forgets every kept ray cast answer (something joined, left or changed).
  void ForgetCachedRays() const;
  /// Forgets the kept answers of rays whose box meets the box `lo`..`hi` (a collider there moved).
  void ForgetCachedRaysNear(const glm::vec3& lo, const glm::vec3& hi) const;
  /// The world-space bounds Bullet keeps for an object, if it is in the world.
  static bool BulletBounds(const btCollisionObject& object, glm::vec3& lo, glm::vec3& hi);
  bool CheckRay(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                std::string_view what) const;

  PhysicsSettings settings_;
  std::unique_ptr<btCollisionConfiguration> configuration_;
  std::unique_ptr<FilteringDispatcher> dispatcher_;
  std::unique_ptr<btBroadphaseInterface> broadphase_;
  std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
  std::unique_ptr<btDiscreteDynamicsWorld> world_;

  std::vector<Collider*> standalone_;
  std::vector<RigidBody*> bodies_;
  std::uint64_t nextSerial_ = 1;
  std::vector<IgnoredPair> ignored_;
  std::vector<TriggerPair> triggerPairs_;
  std::vector<TriggerPair> triggerScratch_;
  std::vector<PendingTrigger> pending_;
  std::vector<Ref<Component>> deliverScratch_;
  mutable std::array<std::uint64_t, 8> badInputCounts_{};
  mutable std::array<CachedRay, kCachedRays> cachedRays_{};
  mutable std::size_t nextCachedRay_ = 0;
  mutable std::size_t validCachedRays_ = 0;
  mutable std::uint64_t cachedRaysLayerChanges_ = 0;
};

/// Adds the physics world to the engine (once; a second call returns the first world).
PhysicsWorld& InstallPhysics(Engine& engine, PhysicsSettings settings = {});

/// Shortcuts to the running engine's physics world, for game code. With no world
/// installed they log once and hit nothing.
class Physics {
 public:
  static PhysicsWorld* World();
  static std::optional<RaycastHit> Raycast(const glm::vec3& origin, const glm::vec3& direction,
                                           float maxDistance = kMaxCastDistance, LayerMask mask = kAllLayers,
                                           TriggerQuery triggers = TriggerQuery::Collide);
  static int RaycastAll(const glm::vec3& origin, const glm::vec3& direction, std::vector<RaycastHit>& hits,
                        float maxDistance = kMaxCastDistance, LayerMask mask = kAllLayers,
                        TriggerQuery triggers = TriggerQuery::Collide);
  static std::optional<RaycastHit> SphereCast(const glm::vec3& origin, float radius, const glm::vec3& direction,
                                              float maxDistance = kMaxCastDistance, LayerMask mask = kAllLayers,
                                              TriggerQuery triggers = TriggerQuery::Collide);
  static std::optional<RaycastHit> Linecast(const glm::vec3& start, const glm::vec3& end,
                                            LayerMask mask = kAllLayers,
                                            TriggerQuery triggers = TriggerQuery::Collide);
  static int OverlapSphere(const glm::vec3& center, float radius, std::vector<Collider*>& out,
                           LayerMask mask = kAllLayers, TriggerQuery triggers = TriggerQuery::Collide);
  static void IgnoreCollision(Collider& a, Collider& b, bool ignore = true);
};

}  // namespace marksman::platform
