// The engine: owns the scenes, the components' registry, time, input, the
// device, the store and the services (physics, drawing, sound, ...), and runs
// one frame in this order:
//
//   1. services' BeginFrame (input back ends, reachability)
//   2. physics steps at kFixedStep of scaled time: physics-step hooks, then
//      each service's PhysicsStep (the physics world steps and reports contacts)
//   3. start hooks of components enabled since the last frame
//   4. every-frame hooks, then services' Update
//   5. scheduled calls that are due, then timed routines resumed
//   6. late-frame hooks, then services' LateUpdate, then debug shapes if on
//   7. services' Draw
//   8. end of frame: delayed and requested destruction, then a scene load
//      asked for during the frame
//
// Hooks run in the order the components were added.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/component.h"
#include "platform/core/debug_draw.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/ref.h"
#include "platform/core/routine.h"
#include "platform/core/routine_scheduler.h"
#include "platform/core/scene.h"
#include "platform/core/time.h"
#include "platform/device/device_info.h"
#include "platform/input/input_system.h"
#include "platform/math/random.h"
#include "platform/scenes/scene_manager.h"
#include "platform/store/key_value_store.h"

namespace marksman::platform {

struct EngineConfig {
  /// Folder of the saved-progress file; empty keeps progress in memory (tests).
  std::filesystem::path saveDir;
  /// Folder of the game's data files (levels, sandbox settings).
  std::filesystem::path dataDir;
  /// Seed of the engine's random source.
  std::uint64_t seed = 1;
  /// Seconds a frame lasts when no real clock drives it. Usually 1/60.
  double fixedFrameTime = 1.0 / 60.0;
  /// No window and no sound device.
  bool headless = true;
};

/// An engine subsystem stepped at fixed points of the frame (see above).
class Service {
 public:
  virtual ~Service() = default;
  virtual void BeginFrame() {}
  virtual void PhysicsStep(float /*step*/) {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void Draw() {}
  /// Before the objects of a scene are destroyed on a scene change.
  virtual void SceneUnloading(Scene& /*scene*/) {}
  /// After a new scene has been set up and its objects created.
  virtual void SceneLoaded(Scene& /*scene*/) {}
};

/// A template to spawn copies of: a name and a function that fills a fresh root object.
struct Prefab {
  std::string name;
  std::function<void(GameObject& root)> build;
};

class Engine {
 public:
  friend class SceneManager;
  explicit Engine(EngineConfig config);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  /// The engine of this thread's game; asserts that one exists.
  static Engine& Current();
  static Engine* TryCurrent();

  const EngineConfig& config() const { return config_; }
  TimeState& time() { return time_; }
  InputSystem& input() { return input_; }
  DeviceInfo& device() { return device_; }
  KeyValueStore& store() { return *store_; }
  SceneManager& scenes() { return scenes_; }
  Random& random() { return random_; }

  /// Adds a service; services are stepped in the order added.
  template <class S>
  S& AddService(std::unique_ptr<S> service) {
    S& ref = *service;
    services_.push_back(std::move(service));
    // An answer kept for "none of that kind" may be wrong now.
    std::lock_guard<std::mutex> lock(serviceLookupsMutex_);
    serviceLookups_.clear();
    return ref;
  }
  /// The first service that is an S, or nullptr. Asked every frame by many
  /// components (the renderer, the canvas, physics), so each kind's answer is
  /// kept, "none" included, until a service is added.
  template <class S>
  S* GetService() const {
    const void* kind = &kServiceKind<S>;
    std::lock_guard<std::mutex> lock(serviceLookupsMutex_);
    for (const ServiceLookup& kept : serviceLookups_) {
      if (kept.kind == kind) return static_cast<S*>(kept.service);
    }
    S* found = nullptr;
    for (const auto& s : services_) {
      if ((found = dynamic_cast<S*>(s.get()))) break;
    }
    serviceLookups_.push_back({kind, found});
    return found;
  }

  /// Sets up scene `buildIndex` at once (the first scene at start).
  void StartWithScene(int buildIndex);
  /// Runs one frame lasting `realDelta` seconds of real time.
  void Frame(double realDelta);
  /// Runs one frame of the configured fixed frame time.
  void Frame() { Frame(config_.fixedFrameTime); }
  /// Runs `count` fixed frames.
  void Frames(int count);

  // Objects.
  GameObject& CreateObject(std::string name, Transform* parent = nullptr);
  GameObject& CreateObjectIn(Scene& scene, std::string name, Transform* parent = nullptr);
  GameObject& Instantiate(const Prefab& prefab, const glm::vec3& position, const glm::quat& rotation,
                          Transform* parent = nullptr);
  /// A copy of `original` and its children with every copyable component.
  GameObject& Instantiate(const GameObject& original, const glm::vec3& position,
                          const glm::quat& rotation, Transform* parent = nullptr);
  /// Destroys the object (and its children) at the end of this frame.
  void Destroy(GameObject& object);
  /// Destroys the object after `delay` seconds of scaled time.
  void Destroy(GameObject& object, float delay);
  void Destroy(Component& component);
  /// Keeps a root object (and its children) across scene changes.
  void KeepAcrossScenes(GameObject& object);
  Scene& keptScene() { return *kept_; }

  /// First active object of that name in the loaded scenes.
  GameObject* FindObject(std::string_view name) const;
  /// Every object of that name, active or not.
  std::vector<GameObject*> FindAllObjects(std::string_view name) const;
  template <class T>
  T* FindObjectOfType(bool includeInactive = false) const {
    for (Component* c : components_) {
      if (!c || c->destroyRequested_) continue;
      if (!includeInactive && !c->gameObject().activeInHierarchy()) continue;
      if (auto* t = dynamic_cast<T*>(c)) return t;
    }
    return nullptr;
  }
  template <class T>
  std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
    std::vector<T*> out;
    for (Component* c : components_) {
      if (!c || c->destroyRequested_) continue;
      if (!includeInactive && !c->gameObject().activeInHierarchy()) continue;
      if (auto* t = dynamic_cast<T*>(c)) out.push_back(t);
    }
    return out;
  }
  /// Every live component in hook order (tests, tools).
  const std::vector<Component*>& components() const { return components_; }

  /// Set while a scene's set-up or a prefab is being built: creation hooks wait
  /// until the whole build is done, so set-up code can fill fields first.
  class BuildScope {
   public:
    explicit BuildScope(Engine& engine);
    ~BuildScope();
    BuildScope(const BuildScope&) = delete;
    BuildScope& operator=(const BuildScope&) = delete;

   private:
    Engine& engine_;
  };

  // Used by components and objects.
  void AttachComponent(GameObject& owner, Component& component);
  void SyncComponent(Component& component);
  void ObjectActiveChanged(GameObject& object);
  RoutineHandle StartRoutine(Component& owner, std::string_view name, Routine routine);
  void StopRoutines(const Component& owner, std::string_view name);
  void StopRoutine(const Component& owner, RoutineHandle handle);
  void StopAllRoutines(const Component& owner);
  int RunningRoutineCount(const Component& owner) const;
  bool IsRoutineRunning(const Component& owner, std::string_view name) const;
  void Schedule(Component& owner, std::string_view name, double delay, double interval,
                std::function<void()> fn);
  void CancelScheduled(const Component& owner, std::string_view name);
  void CancelAllScheduled(const Component& owner);
  bool IsScheduled(const Component& owner, std::string_view name) const;

  /// Debug shapes: off by default; when on, every active component's
  /// OnDebugDraw runs after the late-frame hooks and the renderer draws them.
  bool debugDrawEnabled() const { return debugDrawEnabled_; }
  void SetDebugDrawEnabled(bool on) { debugDrawEnabled_ = on; }
  const DebugDraw& debugShapes() const { return debugDraw_; }

  /// Queues `fn` to run on the main thread at the start of the next frame.
  /// The one engine call that other threads may make (service back ends'
  /// callbacks); everything else belongs to the main thread.
  void PostToMainThread(std::function<void()> fn);

  /// Number of routines waiting (benchmarks, tests).
  std::size_t RoutineCount() const;

 private:
  struct DelayedDestroy {
    Ref<GameObject> object;
    double at = 0.0;
  };

  void DrainMainThreadQueue();
  void AddLive(Component& c);
  void DropLive(Component& c);
  void CompactLive();
  void RunPhysics();
  void RunStarts();
  void EndOfFrame();
  void FlushBuilt();
  void DestroyRequested();
  void DestroyScene(Scene& scene);
  void DestroyObjects(const std::vector<GameObject*>& doomed);
  void SwitchScene(int buildIndex);
  void CollectTree(GameObject& root, std::vector<GameObject*>& out);
  Scene& SceneFor(Transform* parent);

  EngineConfig config_;
  Engine* previous_ = nullptr;
  TimeState time_;
  InputSystem input_;
  DeviceInfo device_;
  Random random_;
  std::unique_ptr<KeyValueStore> store_;
  SceneManager scenes_;
  std::unique_ptr<Scene> active_;
  std::unique_ptr<Scene> kept_;
  std::vector<std::unique_ptr<Service>> services_;
  // One address per service kind, to key the kept lookups by.
  template <class S>
  static constexpr char kServiceKind = 0;
  struct ServiceLookup {
    const void* kind = nullptr;
    void* service = nullptr;  ///< the S* found, or nullptr
  };
  mutable std::vector<ServiceLookup> serviceLookups_;
  // Sandbox back ends may ask from their own threads.
  mutable std::mutex serviceLookupsMutex_;

  std::vector<Component*> components_;
  bool componentsDirty_ = false;
  // Started components in the order they were added: all of them
  // (kLiveAll), and those whose class has its own frame, late-frame or
  // physics-step hook. Each hook loop walks only its own list, so neither the
  // many objects that never become active nor the many components without
  // that hook cost anything a frame. A dropped component leaves a null behind
  // until the lists are compacted (never during a hook loop).
  static constexpr std::size_t kLiveAll = 0, kLiveFrame = 1, kLiveLateFrame = 2, kLivePhysicsStep = 3;
  std::array<std::vector<Component*>, 4> live_;
  bool liveDirty_ = false;
  std::uint64_t nextOrder_ = 1;
  std::vector<Component*> pendingStart_;
  int buildDepth_ = 0;
  std::vector<Component*> builtQueue_;
  RoutineScheduler routines_;
  std::vector<DelayedDestroy> delayedDestroys_;
  std::vector<GameObject*> destroyQueue_;
  bool debugDrawEnabled_ = false;
  DebugDraw debugDraw_;
  std::mutex postedMutex_;
  std::vector<std::function<void()>> posted_;
  std::vector<std::function<void()>> draining_;
};

// Shortcuts for game code.
inline GameObject& CreateObject(std::string name, Transform* parent = nullptr) {
  return Engine::Current().CreateObject(std::move(name), parent);
}
inline void Destroy(GameObject& object) { Engine::Current().Destroy(object); }
inline void Destroy(GameObject& object, float delay) { Engine::Current().Destroy(object, delay); }
inline GameObject* FindObject(std::string_view name) { return Engine::Current().FindObject(name); }
template <class T>
T* FindObjectOfType(bool includeInactive = false) {
  return Engine::Current().FindObjectOfType<T>(includeInactive);
}

}  // namespace marksman::platform
