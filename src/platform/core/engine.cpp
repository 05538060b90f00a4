/*
 * Runs the game loop and governs the life of scenes, objects and components. Frame advances time,
 * then runs posted work, physics, first starts, frame hooks, routines and services in a fixed
 * order, and leaves queued destruction, scene switches and list clean-up to EndOfFrame. Hooks may
 * destroy components while a list is being walked, so removed entries become null and are squeezed
 * out later. SyncComponent decides which life hooks are due, and an open BuildScope holds creation
 * and enabling back. Other threads hand work over through PostToMainThread.
 */
#include "platform/core/engine.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <unordered_map>
#include <unordered_set>

#include "platform/core/log.h"

namespace marksman::platform {

namespace {
// One per thread: a worker thread does not see the main thread's engine, so code there must post
// its work instead of calling Engine::Current.
thread_local Engine* gCurrent = nullptr;
constexpr int kMaxPhysicsStepsPerFrame = 8;
constexpr double kTimeEpsilon = 1e-6;
}  // namespace

Engine& Engine::Current() {
  MK_ASSERT(gCurrent, "no engine is running: create a platform::Engine first");
  return *gCurrent;
}

Engine* Engine::TryCurrent() { return gCurrent; }

Engine::Engine(EngineConfig config)
    : config_(std::move(config)), previous_(gCurrent), random_(config_.seed), scenes_(*this) {
  // Made current before the store and scenes are built. Both scenes get index -1, which
  // SwitchScene refuses, so neither can be mistaken for one from the build list.
  gCurrent = this;
  std::filesystem::path storeFile;
  if (!config_.saveDir.empty()) storeFile = config_.saveDir / "progress.db";
  store_ = std::make_unique<KeyValueStore>(storeFile);
  kept_ = std::make_unique<Scene>("KeptAcrossScenes", -1);
  active_ = std::make_unique<Scene>("", -1);
}

Engine::~Engine() {
  // Hooks run during teardown look up the current engine, so it must be this one. The scenes go
  // before the services, which lets those hooks still use a service. Restoring previous_ at the
  // end relies on nested engines being destroyed in reverse order of creation.
  gCurrent = this;
  // Tear down like a scene change, so OnDisable and OnDestroy still run.
  if (active_) DestroyScene(*active_);
  if (kept_) DestroyScene(*kept_);
  routines_.Clear();
  active_.reset();
  kept_.reset();
  services_.clear();
  serviceLookups_.clear();  // what a service's teardown looked up points at nothing now
  gCurrent = previous_;
}

// ---------------------------------------------------------------- frame

void Engine::Frame(double realDelta) {
  gCurrent = this;
  // A negative, infinite or NaN delta counts as no time passed, so the clocks never run backwards
  // or turn into NaN. A long one is cut to kMaxFrameTime.
  if (!std::isfinite(realDelta) || realDelta < 0.0) realDelta = 0.0;
  realDelta = std::min(realDelta, kMaxFrameTime);
  TimeState& t = time_;
  t.frame += 1;
  t.unscaledDelta = static_cast<float>(realDelta);
  t.delta = static_cast<float>(realDelta * t.scale);
  // Moves a fifth of the way to the new delta: from 0.010, a frame of 0.020 gives 0.012.
  t.smoothDelta = t.smoothDelta + (t.delta - t.smoothDelta) * 0.2f;
  t.realTime += realDelta;
  t.time += realDelta * t.scale;

  DrainMainThreadQueue();
  for (auto& s : services_) s->BeginFrame();
  RunPhysics();
  RunStarts();
  // Entries dropped by a hook turn null in place, so the indices stay valid through the loop. A
  // component enabled here for the first time waits for RunStarts in the next frame.
  const std::vector<Component*>& frameHooks = live_[kLiveFrame];
  for (std::size_t i = 0, n = frameHooks.size(); i < n; ++i) {
    Component* c = frameHooks[i];
    if (c && c->started_ && c->IsActiveAndEnabled()) c->OnFrame();
  }
  for (auto& s : services_) s->Update();
  // Runs on scaled time, so scheduled calls stand still while the scale is 0.
  routines_.RunScheduled(time_.time);
  routines_.RunRoutines();
  const std::vector<Component*>& lateHooks = live_[kLiveLateFrame];
  for (std::size_t i = 0, n = lateHooks.size(); i < n; ++i) {
    Component* c = lateHooks[i];
    if (c && c->started_ && c->IsActiveAndEnabled()) c->OnLateFrame();
  }
  for (auto& s : services_) s->LateUpdate();
  // Cleared even with debug drawing off, so that switching it off leaves no old shapes behind.
  debugDraw_.Clear();
  if (debugDrawEnabled_) {
    const std::vector<Component*>& all = live_[kLiveAll];
    for (std::size_t i = 0, n = all.size(); i < n; ++i) {
      Component* c = all[i];
      if (c && c->IsActiveAndEnabled()) c->OnDebugDraw(debugDraw_);
    }
  }
  for (auto& s : services_) s->Draw();
  EndOfFrame();
}

void Engine::Frames(int count) {
  for (int i = 0; i < count; ++i) Frame();
}

void Engine::PostToMainThread(std::function<void()> fn) {
  std::lock_guard<std::mutex> lock(postedMutex_);
  posted_.push_back(std::move(fn));
}

void Engine::DrainMainThreadQueue() {
  {
    std::lock_guard<std::mutex> lock(postedMutex_);
    // Only the swap happens under the lock. The functions run without it, so one may post another
    // without a deadlock; that one runs in the next frame.
    draining_.swap(posted_);
  }
  for (auto& fn : draining_) fn();
  draining_.clear();
}

void Engine::RunPhysics() {
  TimeState& t = time_;
  t.physicsBacklog += t.delta;
  int steps = 0;
  // Whole steps are taken out of the backlog and the rest carries over: with a step of 0.02, a
  // backlog of 0.05 runs two steps and keeps 0.01. The epsilon lets a backlog that falls short
  // only by rounding still count as a full step.
  while (t.physicsBacklog + kTimeEpsilon >= kFixedStep && steps < kMaxPhysicsStepsPerFrame) {
    t.physicsBacklog -= kFixedStep;
    t.fixedTime += kFixedStep;
    ++steps;
    t.inPhysicsStep = true;
    const std::vector<Component*>& stepHooks = live_[kLivePhysicsStep];
    for (std::size_t i = 0, n = stepHooks.size(); i < n; ++i) {
      Component* c = stepHooks[i];
      if (c && c->started_ && c->IsActiveAndEnabled()) c->OnPhysicsStep();
    }
    for (auto& s : services_) s->PhysicsStep(kFixedStep);
    t.inPhysicsStep = false;
  }
  // A long hitch is dropped rather than caught up step by step forever.
  if (steps == kMaxPhysicsStepsPerFrame) t.physicsBacklog = std::min(t.physicsBacklog, double(kFixedStep));
}

void Engine::CompactLive() {
  // Moves entries, so it must not run while one of these lists is being walked. Its callers are
  // EndOfFrame and AddLive, and the latter is reached from RunStarts, which walks pendingStart_
  // instead.
  for (std::size_t k = 0; k < live_.size(); ++k) {
    std::vector<Component*>& list = live_[k];
    std::erase(list, nullptr);
    for (std::size_t i = 0; i < list.size(); ++i) list[i]->liveIndex_[k] = i;
  }
  liveDirty_ = false;
}

void Engine::AddLive(Component& c) {
  // The search below reads order_ from the entries, so the null ones have to go first.
  if (liveDirty_) CompactLive();
  constexpr unsigned char kListHook[4] = {0, kHookFrame, kHookLateFrame, kHookPhysicsStep};
  for (std::size_t k = 0; k < live_.size(); ++k) {
    if (k != kLiveAll && !(c.hooks_ & kListHook[k])) continue;
    std::vector<Component*>& list = live_[k];
    // Keeps the list in the order components were added, not started: one that was enabled late
    // still runs before those added after it. The entries behind it shift by one and need new
    // indices.
    auto it = std::lower_bound(list.begin(), list.end(), c.order_,
                               [](const Component* a, std::uint64_t order) { return a->order_ < order; });
    const std::size_t at = static_cast<std::size_t>(it - list.begin());
    list.insert(it, &c);
    for (std::size_t i = at; i < list.size(); ++i) list[i]->liveIndex_[k] = i;
  }
}

void Engine::DropLive(Component& c) {
  for (std::size_t k = 0; k < live_.size(); ++k) {
    std::vector<Component*>& list = live_[k];
    // A component that never started, or lacks this hook, holds the largest index and is skipped.
    // The others are found without a search, and the hole they leave keeps a running loop's
    // indices valid.
    const std::size_t at = c.liveIndex_[k];
    if (at >= list.size() || list[at] != &c) continue;
    list[at] = nullptr;
    c.liveIndex_[k] = ~std::size_t{0};
    liveDirty_ = true;
  }
}

void Engine::RunStarts() {
  // Starting one component may enable others; they start in this same pass.
  for (std::size_t i = 0; i < pendingStart_.size(); ++i) {
    Component* c = pendingStart_[i];
    if (!c) continue;
    // Cleared even when the start is skipped, so a component disabled before its start can be
    // queued again by SyncComponent once it is enabled.
    c->startPending_ = false;
    if (c->started_ || !c->IsActiveAndEnabled()) continue;
    // Marked and listed before OnStart runs, so if that hook destroys the component, Destroy finds
    // its list entries and clears them.
    c->started_ = true;
    AddLive(*c);
    c->OnStart();
  }
  pendingStart_.clear();
}

void Engine::EndOfFrame() {
  const double now = time_.time;
  for (auto& d : delayedDestroys_) {
    // Objects now due join the ordinary queue just before it is emptied, so they go in this frame.
    // The erase below then forgets them, along with those that died some other way.
    if (d.at <= now + kTimeEpsilon && d.object.alive()) Destroy(*d.object);
  }
  std::erase_if(delayedDestroys_, [&](const DelayedDestroy& d) {
    return !d.object.alive() || d.object->destroyRequested();
  });
  // Must come before the scene switch: the queue holds plain pointers, and the switch frees the
  // objects of the active scene.
  DestroyRequested();

  active_->framesRun_ += 1;
  if (auto next = scenes_.TakePendingLoad(time_.unscaledDelta)) SwitchScene(*next);

  if (liveDirty_) CompactLive();
  if (componentsDirty_) {
    std::erase(components_, nullptr);
    for (std::size_t i = 0; i < components_.size(); ++i) components_[i]->registryIndex_ = i;
    componentsDirty_ = false;
  }
  input_.EndFrame();
}

// ---------------------------------------------------------------- scenes

void Engine::StartWithScene(int buildIndex) { SwitchScene(buildIndex); }

void Engine::SwitchScene(int buildIndex) {
  gCurrent = this;
  // A bad index is logged and the present scene stays loaded.
  if (buildIndex < 0 || buildIndex >= scenes_.SceneCount()) {
    LogError("scenes: no scene with build index " + std::to_string(buildIndex));
    return;
  }
  // Services hear of the unload while the old objects still exist. Only the active scene is
  // destroyed; objects in kept_ live on.
  for (auto& s : services_) s->SceneUnloading(*active_);
  DestroyScene(*active_);
  active_ = std::make_unique<Scene>(scenes_.NameOf(buildIndex), buildIndex);
  time_.sceneLoadTime = time_.time;
  input_.ReleaseAll();
  {
    // The inner block closes the scope before SceneLoaded, so unless an outer build is open,
    // OnCreate and OnEnable have run by the time services hear of the scene. OnStart waits for
    // RunStarts.
    BuildScope build(*this);
    scenes_.scenes_[static_cast<std::size_t>(buildIndex)].setup(*active_);
  }
  for (auto& s : services_) s->SceneLoaded(*active_);
  Log("scenes: \"" + active_->name() + "\" loaded");
}

// ---------------------------------------------------------------- objects

Scene& Engine::SceneFor(Transform* parent) {
  // A child joins its parent's scene, so something created under a kept object is kept as well.
  if (parent && parent->gameObject().scene()) return *parent->gameObject().scene();
  return *active_;
}

GameObject& Engine::CreateObject(std::string name, Transform* parent) {
  return CreateObjectIn(SceneFor(parent), std::move(name), parent);
}

GameObject& Engine::CreateObjectIn(Scene& scene, std::string name, Transform* parent) {
  auto object = std::make_unique<GameObject>(std::move(name), &scene);
  GameObject& ref = *object;
  scene.objects_.push_back(std::move(object));
  if (parent) ref.transform().SetParent(parent, false);
  return ref;
}

GameObject& Engine::Instantiate(const Prefab& prefab, const glm::vec3& position, const glm::quat& rotation,
                                Transform* parent) {
  // Components added by the prefab get no OnCreate before the build is finished. The pose is set
  // first, so the build function can already read it.
  BuildScope build(*this);
  GameObject& root = CreateObject(prefab.name, parent);
  root.transform().SetPosition(position);
  root.transform().SetRotation(rotation);
  if (prefab.build) prefab.build(root);
  return root;
}

GameObject& Engine::Instantiate(const GameObject& original, const glm::vec3& position,
                                const glm::quat& rotation, Transform* parent) {
  BuildScope build(*this);
  // Copies the tree without its world pose first, then places the copy.
  std::function<GameObject&(const GameObject&, Transform*)> copy = [&](const GameObject& src,
                                                                       Transform* under) -> GameObject& {
    GameObject& dst = CreateObject(src.name(), under);
    dst.SetTag(src.tag());
    dst.SetLayer(src.layer());
    dst.transform().SetLocalPosition(src.transform().LocalPosition());
    dst.transform().SetLocalRotation(src.transform().LocalRotation());
    dst.transform().SetLocalScale(src.transform().LocalScale());
    for (std::size_t i = 0; i < src.components_.size(); ++i) {
      // cloners_ runs parallel to components_, and an empty entry marks a component that cannot be
      // copied.
      if (src.cloners_[i]) {
        src.cloners_[i](*src.components_[i], dst);
      } else {
        LogWarning("instantiate: a component of \"" + src.name() + "\" cannot be copied and was left out");
      }
    }
    for (Transform* child : src.transform().Children()) copy(child->gameObject(), &dst.transform());
    // The copy was active while its components were attached, so they are queued by now.
    // FlushBuilt checks them again, and under an inactive copy it runs no OnCreate.
    dst.SetActive(src.activeSelf());
    return dst;
  };
  GameObject& root = copy(original, parent);
  root.transform().SetPosition(position);
  root.transform().SetRotation(rotation);
  return root;
}

void Engine::Destroy(GameObject& object) {
  // Only marks and queues the object; its hooks and its release wait for DestroyRequested. The
  // flag keeps it from being queued twice.
  if (object.destroyRequested_) return;
  object.destroyRequested_ = true;
  object.NoteLayoutChange(true);
  destroyQueue_.push_back(&object);
}

void Engine::Destroy(GameObject& object, float delay) {
  if (delay <= 0.0f) {
    Destroy(object);
    return;
  }
  // The delay counts in scaled game time. The Ref allows the object to die earlier by another
  // route.
  delayedDestroys_.push_back({Ref<GameObject>(object), time_.time + delay});
}

void Engine::Destroy(Component& component) {
  // Unlike an object, a component is freed before this returns, so the caller must not use it
  // afterwards. The flag is set ahead of the hooks, so a second request made from inside one ends
  // here.
  if (component.destroyRequested_) return;
  component.destroyRequested_ = true;
  if (component.owner_) component.owner_->NoteLayoutChange(false);
  if (component.hookEnabled_) {
    component.hookEnabled_ = false;
    component.OnDisable();
  }
  if (component.created_) component.OnDestroy();
  StopAllRoutines(component);
  CancelAllScheduled(component);
  components_[component.registryIndex_] = nullptr;
  DropLive(component);
  componentsDirty_ = true;
  // Freed below, so it must not wait for its start or its creation any longer.
  for (auto& p : pendingStart_) {
    if (p == &component) p = nullptr;
  }
  for (auto& p : builtQueue_) {
    if (p == &component) p = nullptr;
  }
  GameObject& owner = component.gameObject();
  for (std::size_t i = 0; i < owner.components_.size(); ++i) {
    if (owner.components_[i].get() == &component) {
      // Freed at once; Refs already see it as gone through the life token.
      owner.components_.erase(owner.components_.begin() + static_cast<std::ptrdiff_t>(i));
      owner.cloners_.erase(owner.cloners_.begin() + static_cast<std::ptrdiff_t>(i));
      break;
    }
  }
}

void Engine::CollectTree(GameObject& root, std::vector<GameObject*>& out) {
  out.push_back(&root);
  for (Transform* child : root.transform().Children()) CollectTree(child->gameObject(), out);
}

void Engine::DestroyRequested() {
  // Hooks of destroyed objects may destroy more; a few passes settle it.
  for (int pass = 0; pass < 8 && !destroyQueue_.empty(); ++pass) {
    // Takes the queue away first, so requests made by hooks collect in a fresh one for the next
    // pass. What is left after eight passes waits for the next frame.
    std::vector<GameObject*> queue;
    queue.swap(destroyQueue_);
    std::vector<GameObject*> doomed;
    for (GameObject* root : queue) {
      if (std::find(doomed.begin(), doomed.end(), root) == doomed.end()) CollectTree(*root, doomed);
    }
    // A child queued before its parent is collected twice, and sorting brings the duplicates
    // together. The batch is then in address order, so hooks must not count on parents going
    // before children.
    std::sort(doomed.begin(), doomed.end());
    doomed.erase(std::unique(doomed.begin(), doomed.end()), doomed.end());
    DestroyObjects(doomed);
  }
}

void Engine::DestroyScene(Scene& scene) {
  std::vector<GameObject*> doomed;
  for (auto& o : scene.objects_) doomed.push_back(o.get());
  DestroyObjects(doomed);
}

void Engine::DestroyObjects(const std::vector<GameObject*>& doomed) {
  // Every object is marked before the first hook runs, so a hook that destroys another member of
  // the batch does not queue it again. All OnDisable calls come before the first OnDestroy, and no
  // object of the batch is freed until both rounds are over, so hooks can still reach their
  // neighbours.
  for (GameObject* o : doomed) {
    o->destroyRequested_ = true;
    o->NoteLayoutChange(true);
  }
  for (GameObject* o : doomed) {
    for (std::size_t i = 0; i < o->components_.size(); ++i) {
      Component* c = o->components_[i].get();
      c->destroyRequested_ = true;
      if (c->hookEnabled_) {
        c->hookEnabled_ = false;
        c->OnDisable();
      }
    }
  }
  for (GameObject* o : doomed) {
    for (std::size_t i = 0; i < o->components_.size(); ++i) {
      Component* c = o->components_[i].get();
      // A component whose object was never active had no OnCreate and so gets no OnDestroy.
      if (c->created_) c->OnDestroy();
    }
  }
  for (GameObject* o : doomed) {
    for (auto& c : o->components_) {
      StopAllRoutines(*c);
      CancelAllScheduled(*c);
      components_[c->registryIndex_] = nullptr;
      DropLive(*c);
      componentsDirty_ = true;
    }
  }
  // One pass over the queues and each scene's list, whatever the number doomed
  // (a scene unload dooms thousands of objects, many never started).
  const std::unordered_set<const GameObject*> gone(doomed.begin(), doomed.end());
  for (auto& p : pendingStart_) {
    if (p && gone.count(&p->gameObject())) p = nullptr;
  }
  for (auto& p : builtQueue_) {
    if (p && gone.count(&p->gameObject())) p = nullptr;
  }
  // Unlink from parents that survive, then free.
  for (GameObject* o : doomed) {
    // Only the top of a doomed tree can have a surviving parent; links inside the tree are cut
    // further down.
    Transform* parent = o->transform().Parent();
    if (parent && !parent->gameObject().destroyRequested_) o->transform().DetachFromParent();
  }
  std::vector<Scene*> scenes;
  for (GameObject* o : doomed) {
    if (std::find(scenes.begin(), scenes.end(), o->scene()) == scenes.end()) scenes.push_back(o->scene());
  }
  for (Scene* scene : scenes) {
    auto& list = scene->objects_;
    // Survivors keep their order at the front. The doomed move to the back, lose their parent and
    // child links, and pass to `holders`, so the scene no longer lists them when their destructors
    // run.
    auto keep = std::stable_partition(list.begin(), list.end(), [&](const auto& p) { return !gone.count(p.get()); });
    for (auto it = keep; it != list.end(); ++it) {
      (*it)->transform().children_.clear();
      (*it)->transform().parent_ = nullptr;
    }
    // Freed in the order they were doomed, as before.
    std::vector<std::unique_ptr<GameObject>> holders(std::make_move_iterator(keep), std::make_move_iterator(list.end()));
    list.erase(keep, list.end());
    std::unordered_map<const GameObject*, std::size_t> at;
    for (std::size_t i = 0; i < holders.size(); ++i) at[holders[i].get()] = i;
    for (GameObject* o : doomed) {
      // Objects of another scene are not in this map and are freed in that scene's turn.
      auto found = at.find(o);
      if (found != at.end()) holders[found->second].reset();
    }
  }
}

void Engine::KeepAcrossScenes(GameObject& object) {
  if (object.transform().Parent()) {
    LogWarning("keep across scenes: \"" + object.name() + "\" is not a root object, keeping its root");
    KeepAcrossScenes(object.transform().Root().gameObject());
    return;
  }
  if (object.scene() == kept_.get()) return;
  std::vector<GameObject*> tree;
  CollectTree(object, tree);
  for (GameObject* o : tree) {
    // The whole tree moves, since children have to outlive the scene along with their root. Only
    // ownership changes hands, so pointers to the objects stay valid. scene_ must follow, because
    // DestroyObjects uses it to find the list that owns the object.
    Scene* from = o->scene();
    auto& list = from->objects_;
    auto it = std::find_if(list.begin(), list.end(), [o](const auto& p) { return p.get() == o; });
    if (it == list.end()) continue;
    kept_->objects_.push_back(std::move(*it));
    list.erase(it);
    o->scene_ = kept_.get();
  }
}

GameObject* Engine::FindObject(std::string_view name) const {
  // The active scene wins over kept objects of the same name. Inactive objects are passed over
  // here, while FindAllObjects includes them.
  for (Scene* scene : {active_.get(), kept_.get()}) {
    for (const auto& o : scene->objects_) {
      if (o->activeInHierarchy() && !o->destroyRequested() && o->name() == name) return o.get();
    }
  }
  return nullptr;
}

std::vector<GameObject*> Engine::FindAllObjects(std::string_view name) const {
  std::vector<GameObject*> out;
  for (Scene* scene : {active_.get(), kept_.get()}) {
    for (const auto& o : scene->objects_) {
      if (o->name() == name && !o->destroyRequested()) out.push_back(o.get());
    }
  }
  return out;
}

// ---------------------------------------------------------------- component life

Engine::BuildScope::BuildScope(Engine& engine) : engine_(engine) { ++engine_.buildDepth_; }

Engine::BuildScope::~BuildScope() {
  // Only the outermost scope flushes: prefabs instantiated during a scene's set-up wait until the
  // whole set-up is done.
  if (--engine_.buildDepth_ == 0) engine_.FlushBuilt();
}

void Engine::FlushBuilt() {
  // The size is read again on each turn because a hook may instantiate something. That inner scope
  // then flushes this same queue and empties it, which ends the outer loop.
  for (std::size_t i = 0; i < builtQueue_.size(); ++i) {
    if (Component* c = builtQueue_[i]) SyncComponent(*c);
  }
  builtQueue_.clear();
}

void Engine::AttachComponent(GameObject& /*owner*/, Component& component) {
  // Both values must be in place before the sync, whose hooks may destroy the component and need
  // its registry slot. order_ only ever rises, so it stays unique when slots are reused.
  component.registryIndex_ = components_.size();
  component.order_ = nextOrder_++;
  components_.push_back(&component);
  SyncComponent(component);
}

void Engine::SyncComponent(Component& c) {
  if (c.destroyRequested_) return;
  GameObject& owner = c.gameObject();
  const bool live = owner.activeInHierarchy() && c.enabled_;
  // Checked ahead of the build test, so a component switched off during a build hears OnDisable at
  // once.
  if (!live && c.hookEnabled_) {
    c.hookEnabled_ = false;
    c.OnDisable();
    return;
  }
  if (!owner.activeInHierarchy()) return;
  if (buildDepth_ > 0) {
    // Creation waits until the whole build is done, so set-up code can fill fields first.
    if (!c.created_ || (c.enabled_ && !c.hookEnabled_)) builtQueue_.push_back(&c);
    return;
  }
  if (!c.created_) {
    // Set before the call, so a sync started from inside OnCreate does not run it again. A
    // disabled component on an active object is created too; only its OnEnable waits.
    c.created_ = true;
    c.OnCreate();
    // OnCreate may have deactivated the object, disabled or destroyed the component.
    if (c.destroyRequested_ || !c.gameObject().activeInHierarchy() || !c.enabled_) return;
  }
  if (c.enabled_ && !c.hookEnabled_) {
    c.hookEnabled_ = true;
    c.OnEnable();
    if (!c.started_ && !c.startPending_) {
      // Keeps a component that is switched off and on before its start from being queued twice.
      c.startPending_ = true;
      pendingStart_.push_back(&c);
    }
  }
}

void Engine::ObjectActiveChanged(GameObject& object) {
  std::vector<Component*> list;
  list.reserve(object.components_.size());
  for (auto& c : object.components_) list.push_back(c.get());
  for (Component* c : list) {
    if (!c->Alive()) continue;
    if (!object.activeInHierarchy()) {
      // Deactivating the object ends its routines. Disabling a single component does not, as
      // SetEnabled goes straight to SyncComponent.
      StopAllRoutines(*c);
    }
    SyncComponent(*c);
  }
}

// ---------------------------------------------------------------- routines

RoutineHandle Engine::StartRoutine(Component& owner, std::string_view name, Routine routine) {
  // An invalid routine gives an empty handle without a word, an inactive object gives one with a
  // warning. A disabled component on an active object may still start routines.
  if (!routine.valid()) return {};
  if (!owner.HasOwner() || !owner.gameObject().activeInHierarchy() || owner.destroyRequested_) {
    LogWarning("routine \"" + std::string(name) + "\" not started: its object \"" +
               (owner.HasOwner() ? owner.gameObject().name() : std::string("?")) + "\" is inactive");
    return {};
  }
  return routines_.Start(owner, name, std::move(routine));
}

void Engine::StopRoutines(const Component& owner, std::string_view name) { routines_.Stop(owner, name); }
void Engine::StopRoutine(const Component& owner, RoutineHandle handle) { routines_.Stop(owner, handle); }
void Engine::StopAllRoutines(const Component& owner) { routines_.StopAll(owner); }
int Engine::RunningRoutineCount(const Component& owner) const { return routines_.RunningCount(owner); }
bool Engine::IsRoutineRunning(const Component& owner, std::string_view name) const {
  return routines_.IsRunning(owner, name);
}
std::size_t Engine::RoutineCount() const { return routines_.Count(); }

// ---------------------------------------------------------------- scheduled calls

void Engine::Schedule(Component& owner, std::string_view name, double delay, double interval,
                      std::function<void()> fn) {
  // The delay counts from the current frame's game time, so calls made at different moments of one
  // frame share the same starting point.
  routines_.Schedule(owner, name, time_.time, delay, interval, std::move(fn));
}
void Engine::CancelScheduled(const Component& owner, std::string_view name) { routines_.Cancel(owner, name); }
void Engine::CancelAllScheduled(const Component& owner) { routines_.CancelAll(owner); }
bool Engine::IsScheduled(const Component& owner, std::string_view name) const {
  return routines_.IsScheduled(owner, name);
}

}  // namespace marksman::platform
