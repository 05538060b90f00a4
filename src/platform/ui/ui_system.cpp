/*
 * Lays out canvases, keeps flat lists of what can be drawn or touched, and turns queued pointer
 * input into widget events. LayOutChanges holds a cached node tree and walks it only when
 * something differs from what it was last placed from; the walk places what changed and refills
 * the lists of elements, clips, buttons and active objects. Hit tests, drawing and the dump read
 * those lists, whose entries last only until the next walk. LateUpdate lays out with the real time
 * step, while pointer handling, drawing and the dump lay out again with none, so that they see
 * current rectangles.
 */
#include "platform/ui/ui_system.h"

#include <algorithm>
#include <cmath>
#include <map>

#include <nlohmann/json.hpp>

#include "platform/core/log.h"
#include "platform/render/registry.h"
#include "platform/render/renderer.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/image.h"
#include "platform/ui/layout_group.h"
#include "platform/ui/pointer_events.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/selectable.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"

namespace marksman::platform {

namespace {

// glm matrices are indexed by column, so m[2] is the translation. In a product a * b, b is applied
// to a point first.
glm::mat3 Translate(glm::vec2 t) {
  glm::mat3 m(1.0f);
  m[2] = glm::vec3(t, 1.0f);
  return m;
}

// Turn about Z (degrees, counter-clockwise seen from the front) and scale.
glm::mat3 RotateScale(float degrees, glm::vec2 scale) {
  // Scales first and turns second: with 90 degrees and a scale of (2, 1), the point (1, 0) becomes
  // (2, 0) and then (0, 2).
  float r = glm::radians(degrees);
  float c = std::cos(r);
  float s = std::sin(r);
  glm::mat3 m(1.0f);
  m[0] = glm::vec3(c * scale.x, s * scale.x, 0.0f);
  m[1] = glm::vec3(-s * scale.y, c * scale.y, 0.0f);
  return m;
}

}  // namespace

// These are starting capacities, not limits. The lists are cleared rather than freed between
// frames, so an ordinary frame does not allocate for them.
UiSystem::UiSystem(Engine& engine) : engine_(engine) {
  queue_.reserve(64);
  processing_.reserve(64);
  canvases_.reserve(8);
  elements_.reserve(1024);
  clips_.reserve(16);
  overlayScales_.reserve(8);
  activeObjects_.reserve(1024);
  buttons_.reserve(256);
  scratchChildren_.reserve(128);
}

UiSystem::~UiSystem() = default;

// Gives nullptr when there is no current engine or the engine has no UiSystem.
UiSystem* UiSystem::Current() {
  Engine* engine = Engine::TryCurrent();
  return engine ? engine->GetService<UiSystem>() : nullptr;
}

// ---------------------------------------------------------------- frame hooks

void UiSystem::BeginFrame() { ProcessPointers(); }

void UiSystem::Update() {
  // Unscaled time keeps the visuals of buttons and other selectables moving while game time is
  // slowed or stopped.
  const float dt = engine_.time().unscaledDelta;
  for (const auto& e : ComponentRegistry<Selectable>::List()) {
    // The registry can hold components of other engines too, so each use of it here filters by
    // this one.
    if (e.engine == &engine_) e.item->StepVisual(dt);
  }
  // The wheel scrolls the list under the mouse.
  if (wheelAxis_ < 0) wheelAxis_ = engine_.input().ResolveAxis("Mouse Scroll Wheel");
  // The axis is looked up by name once; wheelAxis_ stays below 0 until then.
  const float wheel = engine_.input().GetAxis(wheelAxis_);
  if (wheel != 0.0f) {
    if (const Element* hit = Raycast(engine_.input().PointerPosition())) {
      if (auto* view = hit->rect->GetComponentInParent<ScrollView>(); view && view->IsActiveAndEnabled()) {
        view->Scroll(wheel * 10.0f);
      }
    }
  }
}

void UiSystem::LateUpdate() { Layout(engine_.time().unscaledDelta); }

// ---------------------------------------------------------------- layout

float UiSystem::ReferenceScale() const {
  // After a layout the front canvas is the one with the lowest sorting order. With no canvas at
  // all, the default settings of a temporary one give the scale.
  if (!canvases_.empty()) return canvases_.front()->ScaleFactor();
  Canvas standard;
  return standard.ScaleFactorFor(glm::vec2(ScreenSize()));
}

// Collects this engine's canvases afresh, places what changed, then lets the scroll views settle.
// The time step goes only to ScrollView::Sync, so the extra layouts made within a frame pass 0 and
// leave the passing of time to LateUpdate.
void UiSystem::Layout(float realDelta) {
  canvases_.clear();
  for (const auto& e : ComponentRegistry<Canvas>::List()) {
    if (e.engine == &engine_) canvases_.push_back(e.item);
  }
  // By sorting order, keeping the order of creation among equals. An
  // insertion sort: there are a handful, and it needs no buffer.
  for (std::size_t i = 1; i < canvases_.size(); ++i) {
    for (std::size_t j = i; j > 0 && canvases_[j - 1]->sortingOrder > canvases_[j]->sortingOrder; --j) {
      std::swap(canvases_[j - 1], canvases_[j]);
    }
  }
  LayOutChanges();
  // Scroll views move their content after seeing where it is, then their
  // scrollbars follow; each change needs the rectangles again.
  for (int pass = 0; pass < 3; ++pass) {
    bool changed = false;
    for (const auto& e : ComponentRegistry<ScrollView>::List()) {
      if (e.engine == &engine_ && pass == 0) changed |= e.item->Sync(realDelta);
      if (e.engine == &engine_ && pass > 0) changed |= e.item->UpdateScrollbars();
    }
    // Pass 0 syncs the content and passes 1 and 2 update the scrollbars. Pass 0 never ends the
    // loop, since the scrollbars have not been looked at yet; after that, the first pass without a
    // change does.
    if (!changed && pass > 0) break;
    if (changed) LayOutChanges();
  }
}

// Only takes notes; the work waits for the next LayOutChanges. A hierarchy change asks for a full
// rebuild, while any other change marks just the object's own node.
void UiSystem::WatchedObjectChanged(GameObject& object, bool hierarchy) {
  if (hierarchy) {
    hierarchyChanged_ = true;
    return;
  }
  const int n = object.layoutNode();
  // The object's index may date from an earlier node list, so it counts only if the node at that
  // place still names this object.
  if (n >= 0 && static_cast<std::size_t>(n) < nodes_.size() && nodes_[static_cast<std::size_t>(n)].object == &object) {
    MarkDirty(n);
    switched_ = true;
  }
}

// Compares each group with the settings saved after the last walk; groupsLaid runs parallel to
// groups.
bool UiSystem::GroupsChanged(const Node& node) {
  for (std::size_t g = 0; g < node.groups.size(); ++g) {
    if (!(node.groups[g]->settings() == node.groupsLaid[g])) return true;
  }
  return false;
}

// Gathers the values a rectangle is placed from, so that an equality test tells whether it must be
// placed again. The watch must have a rectangle.
UiSystem::LayoutInputs UiSystem::InputsOf(const Watch& w) const {
  const RectTransform& rt = *w.rect;
  LayoutInputs in{rt.anchorMin(), rt.anchorMax(), rt.pivot(), rt.anchoredPosition(), rt.sizeDelta(), 1.0f,
                  w.transform->Version()};
  if (w.hasSelectables) {
    // The node's index is worked out from where the watch lies in watches_, which runs parallel to
    // nodes_. The argument must therefore be an element of that vector and never a copy.
    for (const Selectable* sel : nodes_[static_cast<std::size_t>(&w - watches_.data())].selectables) {
      in.visualScale *= sel->visualScale();
    }
  }
  return in;
}

// Marks the node, then climbs for as long as the parent has a layout group. For a label in a row
// in a column in a plain panel, the label, row and column are marked and the panel is not.
// Children need no mark, because Walk places everything below a node it has placed.
void UiSystem::MarkDirty(int nodeIndex) {
  for (int i = nodeIndex; i >= 0;) {
    Node& node = nodes_[static_cast<std::size_t>(i)];
    node.dirty = true;
    i = node.parent;
    // A layout group arranges its children by their sizes and whether they are active.
    if (i < 0 || nodes_[static_cast<std::size_t>(i)].groups.empty()) break;
  }
}

// Returns false, leaving the lists from the last walk as they were, when nothing has changed.
// Otherwise it marks the changed nodes, walks every canvas and saves the values the rectangles
// were placed from.
bool UiSystem::LayOutChanges() {
  bool all = false;
  // This has to come first: nodes hold plain pointers to objects and components, and the steps
  // below follow them.
  if (hierarchyChanged_ || !NodesCurrent()) {
    RebuildNodes();
    all = true;
  }
  bool any = all;
  // Sliders and scrollbars set their handles from their values before anything is compared.
  for (UiComponent* m : movers_) {
    if (m->IsActiveAndEnabled()) m->BeforeChildrenLayout();
  }
  // Something switched on or off, or a widget's placing written, since the
  // last look: only then can a widget's inputs differ from what it was laid out from.
  const std::uint64_t inputChanges = LayoutWatcher::InputChanges();
  // The count is read after the sliders and scrollbars have moved their handles, so those writes
  // are compared in this same call.
  const bool compareAll = switched_ || inputChanges != inputChangesSeen_;
  inputChangesSeen_ = inputChanges;
  // Switching an object on or off changes the lists even if no rectangle moves, so it always needs
  // a walk.
  any |= switched_;
  switched_ = false;
  if (!renderer_) renderer_ = engine_.GetService<Renderer>();
  // Without a renderer, a default screen size stands in.
  const glm::vec2 screen(renderer_ ? renderer_->ScreenSize() : kDefaultScreenSize);
  const SafeAreaInsets safe = SafeArea();
  for (std::size_t i = 0; i < canvases_.size(); ++i) {
    // What the root's rectangles come from: the same as last frame, the same rectangles.
    const Canvas& canvas = *canvases_[i];
    const RootInputs in{screen, canvas.referenceResolution, canvas.matchWidthOrHeight, safe};
    if (in == rootInputs_[i]) continue;
    rootInputs_[i] = in;
    // Children lay out inside the safe area; a backdrop that ignores it takes the whole window.
    const float scale = canvases_[i]->ScaleFactorFor(screen);
    const UiRect r = SafeRectFor(screen, scale);
    const UiRect w{{0.0f, 0.0f}, screen / scale};
    UiRect& laid = rootRects_[i];
    UiRect& window = rootWindows_[i];
    // Different inputs can still give the same rectangles; then nothing is marked.
    if (r.min != laid.min || r.max != laid.max || w.min != window.min || w.max != window.max) {
      laid = r;
      window = w;
      // Marking the root is enough to place its whole canvas again, since being placed passes down
      // from parent to child.
      MarkDirty(roots_[i]);
      any = true;
    }
  }
  if (!all && compareAll) {
    // A few words of each watched node, side by side.
    for (std::size_t i = 0; i < watches_.size(); ++i) {
      const Watch& w = watches_[i];
      // What is switched off is placed when it comes on: nothing below it is looked at.
      if (!w.object->activeInHierarchy()) {
        // Nodes are stored depth first and end is one past the last node below this one. If node 5
        // ends at 9, i becomes 8 and the loop's own step moves it on to 9.
        i = static_cast<std::size_t>(w.end) - 1;
        continue;
      }
      ++stats_.compared;
      const bool changed = (w.rect && !(InputsOf(w) == w.laid)) || (w.hasGroups && GroupsChanged(nodes_[i]));
      if (!changed) continue;
      MarkDirty(static_cast<int>(i));
      any = true;
    }
  }
  if (!any) return false;

  ++stats_.walks;
  placeAll_ = all;
  for (int attempt = 0;; ++attempt) {
    // Emptied on each attempt, because a walk that broke off leaves the lists half filled.
    elements_.clear();
    clips_.clear();
    activeObjects_.clear();
    buttons_.clear();
    bool complete = true;
    for (std::size_t i = 0; i < canvases_.size() && complete; ++i) {
      Frame root;
      root.rect = rootRects_[i];
      root.window = rootWindows_[i];
      complete = Walk(roots_[i], root, -1, static_cast<int>(i), true, false);
    }
    if (complete || attempt > 0) break;
    RebuildNodes();  // children moved since the nodes were found: once more on fresh ones
    placeAll_ = true;
  }
  placeAll_ = false;
  // What every rectangle was placed from (the walk's groups and handles included).
  for (std::size_t i = 0; i < nodes_.size(); ++i) {
    Node& node = nodes_[i];
    // Nodes that are switched off are recorded too, although they were not placed. That works
    // because switching one on marks its node, and the walk then places it and all that lies
    // below.
    if (node.rect) watches_[i].laid = InputsOf(watches_[i]);
    for (std::size_t g = 0; g < node.groups.size(); ++g) node.groupsLaid[g] = node.groups[g]->settings();
    node.dirty = false;
  }
  // What the walk wrote itself (groups arranging their children, rectangles
  // fitting their content) is in those: the next frame has nothing to compare.
  inputChangesSeen_ = LayoutWatcher::InputChanges();
  return true;
}

bool UiSystem::NodesCurrent() const {
  // The generation moves when any canvas component is made or destroyed, and the canvas list is
  // compared with its order, so a changed sorting order also leads to a rebuild.
  return nodesGeneration_ == UiComponent::Generation() && nodesCanvases_ == canvases_;
}

// Builds the node tree anew from the live objects and derives from it the flat lists of movers and
// watches. A watch is a small copy of its node at the same index, so that LayOutChanges can
// compare many of them without touching the larger nodes.
void UiSystem::RebuildNodes() {
  nodes_.clear();
  roots_.clear();
  movers_.clear();
  switched_ = false;
  hierarchyChanged_ = false;
  for (Canvas* canvas : canvases_) roots_.push_back(BuildNode(canvas->gameObject(), -1, true));
  for (const Node& node : nodes_) movers_.insert(movers_.end(), node.movers.begin(), node.movers.end());
  watches_.clear();
  for (const Node& node : nodes_) {
    Watch w;
    w.object = node.object;
    w.rect = node.rect;
    w.transform = &node.object->transform();
    w.end = node.end;
    w.hasGroups = !node.groups.empty();
    w.hasSelectables = !node.selectables.empty();
    watches_.push_back(w);
  }
  // A separate loop, because InputsOf finds the node by the watch's place in watches_, which is
  // settled only once all of them have been added.
  for (Watch& w : watches_) {
    if (w.rect) w.laid = InputsOf(w);
  }
  rootRects_.assign(canvases_.size(), UiRect{});
  rootWindows_.assign(canvases_.size(), UiRect{});
  rootInputs_.assign(canvases_.size(), RootInputs{});
  const glm::vec2 screen(ScreenSize());
  for (std::size_t i = 0; i < canvases_.size(); ++i) {
    const float scale = canvases_[i]->ScaleFactorFor(screen);
    rootRects_[i] = SafeRectFor(screen, scale);
    rootWindows_[i] = {{0.0f, 0.0f}, screen / scale};
  }
  // Remembers which canvases and which generation the nodes were built for, as NodesCurrent
  // compares against both.
  nodesCanvases_ = canvases_;
  nodesGeneration_ = UiComponent::Generation();
}

int UiSystem::BuildNode(GameObject& object, int parent, bool isRoot) {
  const int index = static_cast<int>(nodes_.size());
  // The place is taken before the children are built, so a parent comes ahead of its children and
  // everything below it fills the indices from there up to end.
  nodes_.emplace_back();
  object.WatchLayout(watcherId(), index);
  // Filled as a local and moved into place at the end: building the children grows nodes_, which
  // could leave a reference into it dangling.
  Node node;
  node.object = &object;
  node.parent = parent;
  for (const auto& c : object.components()) {
    auto* u = dynamic_cast<UiComponent*>(c.get());
    if (!u) continue;
    node.parts.push_back(u);
    if (u->MovesChildren()) node.movers.push_back(u);
    // Objects with a graphic or a button are marked reportable and are what the dump lists as
    // active.
    switch (u->role()) {
      case UiRole::Rect: node.rect = static_cast<RectTransform*>(u); break;
      case UiRole::Layout: node.groups.push_back(static_cast<LayoutGroup*>(u)); break;
      case UiRole::Mask: node.masks.push_back(u); break;
      case UiRole::Graphic: node.reportable = true; break;
      case UiRole::Other: if (dynamic_cast<Canvas*>(u)) node.hasCanvas = true; break;
      case UiRole::Behaviour: if (dynamic_cast<Button*>(u)) node.reportable = true; break;
    }
    if (auto* g = dynamic_cast<Graphic*>(u)) {
      node.graphics.push_back(g);
    } else if (auto* b = dynamic_cast<Button*>(u)) {
      node.buttons.push_back(b);
    }
    if (auto* sel = dynamic_cast<Selectable*>(u)) node.selectables.push_back(sel);
  }
  node.groupsLaid.resize(node.groups.size());
  for (std::size_t g = 0; g < node.groups.size(); ++g) node.groupsLaid[g] = node.groups[g]->settings();
  node.children = object.transform().Children();
  // A canvas inside another is walked from its own root, never from its parent's.
  if (!(node.hasCanvas && !isRoot)) {
    for (Transform* child : node.children) node.childNodes.push_back(BuildNode(child->gameObject(), index, false));
  }
  node.end = static_cast<int>(nodes_.size());
  nodes_[static_cast<std::size_t>(index)] = std::move(node);
  return index;
}

// Visits a node and all below it in hierarchy order, which makes elements_ the drawing order,
// parents before their children. The lists are refilled from each active node, but a rectangle is
// computed again only where something changed. Returns false when a node's children no longer
// match the live object, and the caller then rebuilds the nodes and starts over.
bool UiSystem::Walk(int nodeIndex, const Frame& parent, int clip, int canvasIndex, bool isRoot, bool parentPlaced) {
  const Node& node = nodes_[static_cast<std::size_t>(nodeIndex)];
  // Placed when it changed, its parent was placed, or everything is.
  const bool placeHere = placeAll_ || parentPlaced || node.dirty;
  GameObject& object = *node.object;
  // A switched off object is skipped with everything below it, and that still counts as a complete
  // walk.
  if (!object.activeInHierarchy() || object.destroyRequested()) return true;
  // A canvas inside another draws as its own root, in its own order.
  if (node.hasCanvas && !isRoot) return true;
  // Children added, removed or moved: the nodes below are out of date (and
  // may name objects that are gone), so nothing below is touched.
  if (node.children != object.transform().Children()) return false;
  RectTransform* rt = node.rect;
  LayoutGroup* group = nullptr;
  // Of several enabled groups on one object, the last one wins.
  for (LayoutGroup* g : node.groups) {
    if (g->enabled()) group = g;
  }
  bool mask = false;
  for (UiComponent* m : node.masks) mask |= m->enabled();

  // The rectangles of the active children, for a layout group.
  auto activeChildRects = [&] {
    scratchChildren_.clear();
    for (int childIndex : node.childNodes) {
      const Node& child = nodes_[static_cast<std::size_t>(childIndex)];
      if (child.object->activeSelf() && child.rect) scratchChildren_.push_back(child.rect);
    }
  };

  Frame frame = parent;
  if (rt) {
    rt->canvas_ = canvases_[static_cast<std::size_t>(canvasIndex)];
    if (isRoot) {
      // A root takes the canvas rectangle as it is; its own anchors and size play no part.
      rt->localRect_ = parent.rect;
      rt->toCanvas_ = parent.toCanvas;
      rt->parentToCanvas_ = parent.toCanvas;
      rt->parentPivotOffset_ = glm::vec2(0.0f);
      if (placeHere) ++stats_.placed;
    } else if (placeHere) {
      // The whole window is on offer only to direct children of a root, because the frame passed
      // further down has it reset. Deeper down, ignoreSafeArea has no effect.
      const UiRect& within = rt->ignoreSafeArea && parent.window ? *parent.window : parent.rect;
      auto place = [&] {
        const glm::vec2 pSize = within.size();
        // For a parent 0 to 400 wide, both anchors at 0.5, a size delta of 100, pivot 0.5 and
        // anchored position 20: the anchors meet at 200, the width is 100 and the pivot lands on
        // 220. The local rectangle runs from -50 to 50 around the pivot, so the widget covers 170
        // to 270.
        const glm::vec2 aMin = within.min + rt->anchorMin() * pSize;
        const glm::vec2 aMax = within.min + rt->anchorMax() * pSize;
        // A negative size delta larger than the anchored span gives a size of 0, never an inverted
        // rectangle.
        const glm::vec2 size = glm::max(aMax - aMin + rt->sizeDelta(), glm::vec2(0.0f));
        const glm::vec2 ref = aMin + (aMax - aMin) * rt->pivot();
        rt->parentPivotOffset_ = ref;
        rt->parentToCanvas_ = parent.toCanvas;
        glm::mat3 local = Translate(ref + rt->anchoredPosition());
        const Transform& t = object.transform();
        glm::vec2 scale(t.LocalScale());
        float turn = 0.0f;
        const glm::quat& q = t.LocalRotation();
        // Reads the turn about Z from the quaternion: for 90 degrees z and w are both about 0.707,
        // atan2 gives 45 degrees and doubling restores 90. Turns below about 0.16 degrees count as
        // none, which saves the trigonometry for upright widgets.
        if (q.w < 0.999999f) turn = glm::degrees(2.0f * std::atan2(q.z, q.w));
        for (Selectable* sel : node.selectables) scale *= sel->visualScale();
        if (turn != 0.0f || scale != glm::vec2(1.0f)) local = local * RotateScale(turn, scale);
        rt->toCanvas_ = parent.toCanvas * local;
        rt->localRect_ = {-size * rt->pivot(), size * (glm::vec2(1.0f) - rt->pivot())};
      };
      place();
      if (group && group->fitContent()) {
        // Grow to hold the children, then place again with the new size.
        activeChildRects();
        glm::vec2 need = group->ContentSize(static_cast<int>(scratchChildren_.size()), rt->size().x,
                                            scratchChildren_.data());
        const int axis = group->kind() == LayoutKind::Horizontal ? 0 : 1;
        // The size is the anchored span plus the size delta, so the delta is what the span lacks:
        // children needing 450 in a span of 300 give a delta of 150.
        float span = (rt->anchorMax()[axis] - rt->anchorMin()[axis]) * within.size()[axis];
        rt->SetSizeDelta(axis, need[axis] - span);
        place();
      }
      ++stats_.placed;
    }
    frame.toCanvas = rt->toCanvas_;
    frame.rect = rt->localRect_;
    if (!isRoot) frame.window.reset();
    // Runs once this node's size is final and before the children are walked, so they are placed
    // from the positions the group gives them.
    if (group && placeHere) {
      activeChildRects();
      group->Arrange(rt->size(), scratchChildren_.data(), static_cast<int>(scratchChildren_.size()));
    }
    // Called on each walk now that this rectangle is known, so that the handles are set before the
    // loop below reaches them.
    for (UiComponent* u : node.movers) {
      if (u->IsActiveAndEnabled()) u->BeforeChildrenLayout();
    }
    if (node.reportable && !isRoot) activeObjects_.push_back(&object);
    for (Graphic* g : node.graphics) {
      if (g->IsActiveAndEnabled()) elements_.push_back({g, rt, clip, canvasIndex});
    }
    for (Button* b : node.buttons) {
      if (b->IsActiveAndEnabled()) buttons_.push_back(b);
    }
    if (mask) {
      // The clip is added after this node's own graphics were listed, so a mask cuts its children
      // and not itself. It is cut by the clip outside it, so one index stands for the whole chain
      // of nested masks.
      UiRect r = rt->CanvasRect();
      if (clip >= 0) r = r.Intersect(clips_[static_cast<std::size_t>(clip)]);
      clips_.push_back(r);
      clip = static_cast<int>(clips_.size()) - 1;
    }
  }
  // By index: a child's walk never adds nodes, but `node` must not be held across a rebuild.
  const std::size_t childCount = node.childNodes.size();
  for (std::size_t i = 0; i < childCount; ++i) {
    const int child = nodes_[static_cast<std::size_t>(nodeIndex)].childNodes[i];
    // A placed node has its children placed as well, since their rectangles derive from it. A
    // false result goes straight up to LayOutChanges.
    if (!Walk(child, frame, clip, canvasIndex, false, placeHere)) return false;
  }
  return true;
}

// ---------------------------------------------------------------- overlay

void UiSystem::BuildOverlay(OverlayDrawList& out, glm::ivec2 pixelSize) {
  Layout(0.0f);
  // A sliced image's geometry depends on what its sprite's middle holds,
  // known once the sprite is painted.
  SpriteAtlas::Shared().PaintPending();
  const glm::vec2 px(pixelSize);
  UiGeometry geometry(out);
  // Each canvas's scale, worked out once for the target rather than for each graphic.
  overlayScales_.clear();
  for (const Canvas* canvas : canvases_) overlayScales_.push_back(canvas->ScaleFactorFor(px));
  for (const Element& e : elements_) {
    // Skip what cannot be seen: clear, outside its clip or the screen.
    if (e.graphic->color.w <= 0.0f) continue;
    const float scale = overlayScales_[static_cast<std::size_t>(e.canvas)];
    UiRect bounds = e.rect->CanvasRect();
    // The target's size in this canvas's units: 1920 pixels at scale 1.5 are 1280 units.
    UiRect visible{{0.0f, 0.0f}, px / scale};
    if (e.clip >= 0) visible = visible.Intersect(clips_[static_cast<std::size_t>(e.clip)]);
    if (!bounds.Overlaps(visible)) continue;
    glm::ivec4 clip(0);
    if (e.clip >= 0) {
      const UiRect& c = clips_[static_cast<std::size_t>(e.clip)];
      // Rounded outwards so that a partly covered edge pixel is kept: at scale 1, a clip from 10.3
      // to 20.2 becomes 10 to 21. It is stored as corner and size, here 10 and 11.
      glm::ivec2 lo(static_cast<int>(std::floor(c.min.x * scale)), static_cast<int>(std::floor(c.min.y * scale)));
      glm::ivec2 hi(static_cast<int>(std::ceil(c.max.x * scale)), static_cast<int>(std::ceil(c.max.y * scale)));
      clip = {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
    }
    // Takes local points to canvas units first and scales them to pixels after.
    glm::mat3 toPixels = glm::mat3(glm::vec3(scale, 0, 0), glm::vec3(0, scale, 0), glm::vec3(0, 0, 1)) * e.rect->toCanvas();
    geometry.Begin(toPixels, scale, e.clip >= 0, clip);
    e.graphic->Populate(geometry, e.rect->rect(), e.graphic->stateTint);
  }
  geometry.Finish();
  // Cut to the target, without what cannot show, opaque panels unblended.
  TrimOverlay(out, pixelSize);
}

// ---------------------------------------------------------------- hits

const UiSystem::Element* UiSystem::Raycast(glm::vec2 windowPixels) const {
  // Searches from the last drawn to the first, so the topmost graphic wins. The result points into
  // elements_ and must not be kept past the next layout.
  for (auto it = elements_.rbegin(); it != elements_.rend(); ++it) {
    const Element& e = *it;
    if (!e.graphic->raycastTarget) continue;
    const float scale = canvases_[static_cast<std::size_t>(e.canvas)]->ScaleFactor();
    // Each canvas has its own scale, so the point is converted again for each element.
    const glm::vec2 p = windowPixels / scale;
    if (e.clip >= 0 && !clips_[static_cast<std::size_t>(e.clip)].Contains(p)) continue;
    if (e.rect->ContainsCanvasPoint(p)) return &e;
  }
  return nullptr;
}

namespace {

// Returns the first active behaviour that passes the test, starting at the object itself. The
// search ends after the object that carries the canvas, so a canvas inside another does not hand
// its input to the outer one's widgets.
template <class Pred>
UiBehaviour* FindUpwards(GameObject* object, Pred pred) {
  for (; object; object = object->Parent()) {
    for (const auto& c : object->components()) {
      if (auto* b = dynamic_cast<UiBehaviour*>(c.get()); b && b->IsActiveAndEnabled() && pred(*b)) return b;
    }
    if (object->GetComponent<Canvas>()) break;
  }
  return nullptr;
}

}  // namespace

// The result is nullptr both when nothing is hit and when the graphic that is hit has no widget
// above it that takes presses.
UiBehaviour* UiSystem::PressTargetAt(glm::vec2 windowPixels) const {
  const Element* hit = Raycast(windowPixels);
  if (!hit) return nullptr;
  return FindUpwards(&hit->graphic->gameObject(), [](const UiBehaviour& b) { return b.HandlesPress(); });
}

// ---------------------------------------------------------------- pointers

void UiSystem::QueuePointer(const PointerInput& input) {
  // Handle uses the id as an array index without another check, so ids out of range are dropped
  // here.
  if (input.id < 0 || input.id >= kMaxPointers) return;
  queue_.push_back(input);
}

bool UiSystem::PointerHeld(int id) const {
  return id >= 0 && id < kMaxPointers && pointers_[static_cast<std::size_t>(id)].held;
}

// A pointer is claimed once it goes down on a graphic that takes touches, even if no widget there
// answers the press.
bool UiSystem::PointerClaimed(int id) const {
  return id >= 0 && id < kMaxPointers && pointers_[static_cast<std::size_t>(id)].held &&
         pointers_[static_cast<std::size_t>(id)].claimed;
}

// Script pointers use the ids from kFirstScriptPointer up. Both flags are tested because a script
// gives its pointer back when it queues the Up, while the pointer stays held until that Up is
// handled. Gives -1 when none is free.
int UiSystem::AcquireScriptPointer() {
  for (int id = kFirstScriptPointer; id < kMaxPointers; ++id) {
    PointerState& s = pointers_[static_cast<std::size_t>(id)];
    if (!s.scriptInUse && !s.held) {
      s.scriptInUse = true;
      return id;
    }
  }
  return -1;
}

void UiSystem::ReleaseScriptPointer(int id) {
  if (id < kFirstScriptPointer || id >= kMaxPointers) return;
  pointers_[static_cast<std::size_t>(id)].scriptInUse = false;
}

void UiSystem::ProcessPointers() {
  if (queue_.empty()) return;
  // Input queued by a listener while this batch is handled goes to queue_ and waits for the next
  // call, so the list being read never grows. Swapping also keeps the storage of both lists.
  processing_.swap(queue_);
  queue_.clear();
  // Hits are tested against the widgets as they are now.
  Layout(0.0f);
  for (const PointerInput& input : processing_) Handle(input);
  processing_.clear();
}

// The delta is measured from lastPosition, so the event must be made before that is updated. The
// canvas index is checked again because the list of canvases may have become shorter since the
// press.
PointerEventData UiSystem::EventFor(const PointerState& s, int id, glm::vec2 position) const {
  PointerEventData e;
  e.pointerId = id;
  e.position = position;
  e.pressPosition = s.pressPosition;
  e.delta = position - s.lastPosition;
  e.canvas = s.canvas >= 0 && s.canvas < static_cast<int>(canvases_.size())
                 ? canvases_[static_cast<std::size_t>(s.canvas)]
                 : nullptr;
  e.dragging = s.dragging;
  return e;
}

void UiSystem::UpdateInputPointer(glm::vec2 windowPixels) {
  InputSystem& input = engine_.input();
  input.SetPointerPosition(windowPixels);
  input.SetPointerHeld(heldCount_ > 0);
}

void UiSystem::Handle(const PointerInput& in) {
  PointerState& s = pointers_[static_cast<std::size_t>(in.id)];
  // A cancel is taken to happen where the pointer was last seen; its own position is not used.
  const glm::vec2 window = in.phase == PointerPhase::Cancel ? s.lastWindow : in.position;
  float scale = ReferenceScale();
  if (s.canvas >= 0 && s.canvas < static_cast<int>(canvases_.size())) {
    scale = canvases_[static_cast<std::size_t>(s.canvas)]->ScaleFactor();
  }

  switch (in.phase) {
    case PointerPhase::Down: {
      if (s.held) break;  // a second press of a held pointer means nothing
      // Starts from a clean state but keeps the script mark, or the pointer could be handed out a
      // second time while a script is still using it.
      s = PointerState{.scriptInUse = s.scriptInUse};
      s.held = true;
      ++heldCount_;
      s.lastWindow = window;
      const Element* hit = Raycast(window);
      if (hit) {
        s.claimed = true;
        s.canvas = hit->canvas;
        scale = canvases_[static_cast<std::size_t>(hit->canvas)]->ScaleFactor();
        GameObject* touched = &hit->graphic->gameObject();
        // The two targets are looked up apart, so a press on a button inside a scroll view goes to
        // the button while a drag goes to the view.
        s.pressTarget = FindUpwards(touched, [](const UiBehaviour& b) { return b.HandlesPress(); });
        s.dragTarget = FindUpwards(touched, [](const UiBehaviour& b) { return b.HandlesDrag(); });
        s.feedsLook = (s.pressTarget.alive() && s.pressTarget->FeedsLookAxes()) ||
                      (s.dragTarget.alive() && s.dragTarget->FeedsLookAxes());
      }
      // By now the scale is that of the canvas that was hit, and later moves use the same one, so
      // the distances between them agree.
      s.pressPosition = s.lastPosition = window / scale;
      s.eligibleForClick = s.pressTarget.alive();
      UpdateInputPointer(window);
      // Called after the shared input state is updated, so a handler already sees the pointer as
      // held.
      if (UiBehaviour* t = s.pressTarget.get(); t && t->IsActiveAndEnabled()) {
        t->OnPointerDown(EventFor(s, in.id, s.pressPosition));
      }
      break;
    }
    case PointerPhase::Move: {
      const glm::vec2 p = window / scale;
      // Taken before lastWindow is overwritten; it feeds the look axes further down.
      const glm::vec2 windowDelta = window - s.lastWindow;
      s.lastWindow = window;
      UpdateInputPointer(window);
      // A pointer that is not held, such as a hovering mouse, only has its position noted.
      if (!s.held) {
        s.lastPosition = p;
        break;
      }
      PointerEventData e = EventFor(s, in.id, p);
      if (UiBehaviour* t = s.pressTarget.get(); t && t->IsActiveAndEnabled()) t->OnPointerMove(e);
      // The distance is measured from the press in canvas units, so a finger that trembles a
      // little on a button still clicks.
      if (!s.dragging && s.dragTarget.alive() && glm::length(p - s.pressPosition) >= kDragThreshold) {
        s.dragging = true;
        e.dragging = true;
        UiBehaviour* drag = s.dragTarget.get();
        if (drag->IsActiveAndEnabled()) drag->OnBeginDrag(e);
        // A scroll view taking over a press on a button in it: the button lets go, no click.
        if (s.pressTarget.alive() && s.pressTarget.get() != drag) {
          // Reached only when the press and the drag belong to different widgets. A widget that
          // takes both keeps its press and still gets its release.
          UiBehaviour* press = s.pressTarget.get();
          if (press->IsActiveAndEnabled()) press->OnPointerCancel(e);
          s.pressTarget.reset();
          s.eligibleForClick = false;
        }
      }
      // The move that starts a drag also delivers the first OnDrag, right after OnBeginDrag.
      if (s.dragging) {
        if (UiBehaviour* drag = s.dragTarget.get(); drag && drag->IsActiveAndEnabled()) drag->OnDrag(e);
      }
      if (!s.claimed || s.feedsLook) {
        // Dividing by the reference scale makes the same travel across a larger screen turn the
        // view equally far: 30 pixels at scale 1.5 are 20 units and add 2.0 to the axis.
        const glm::vec2 ref = windowDelta / ReferenceScale();
        engine_.input().AddAxisDelta("Mouse X", ref.x * 0.1f);
        engine_.input().AddAxisDelta("Mouse Y", ref.y * 0.1f);
      }
      // Updated last, since the event's delta above was measured from the old value.
      s.lastPosition = p;
      break;
    }
    case PointerPhase::Up:
    case PointerPhase::Cancel: {
      if (!s.held) break;
      const glm::vec2 p = window / scale;
      s.lastWindow = window;
      PointerEventData e = EventFor(s, in.id, p);
      // Cleared before the callbacks, so a listener that asks finds the pointer already released.
      s.held = false;
      heldCount_ = std::max(0, heldCount_ - 1);
      UpdateInputPointer(window);
      const bool cancelled = in.phase == PointerPhase::Cancel;
      // The end of a drag is reported for a cancel as well, and before the press target hears of
      // the release.
      if (s.dragging) {
        if (UiBehaviour* drag = s.dragTarget.get(); drag && drag->IsActiveAndEnabled()) drag->OnEndDrag(e);
      }
      if (UiBehaviour* press = s.pressTarget.get(); press && press->IsActiveAndEnabled()) {
        if (cancelled) {
          press->OnPointerCancel(e);
        } else {
          press->OnPointerUp(e);
          // A click needs the release over the same control it was pressed on.
          if (s.eligibleForClick && press->IsActiveAndEnabled() && PressTargetAt(window) == press) {
            press->OnPointerClick(e);
          }
        }
      }
      const bool script = s.scriptInUse;
      // The positions are put back after the reset, so the next move is measured from here and not
      // from the origin.
      s = PointerState{.scriptInUse = script};
      s.lastWindow = window;
      s.lastPosition = p;
      break;
    }
  }
}

// ---------------------------------------------------------------- dump

void UiSystem::WriteDump(nlohmann::json& dump) {
  Layout(0.0f);
  nlohmann::json active = nlohmann::json::array();
  for (GameObject* o : activeObjects_) active.push_back(o->name());
  nlohmann::json texts = nlohmann::json::object();
  std::map<std::string, int> seen;
  for (const Element& e : elements_) {
    auto* label = dynamic_cast<Text*>(e.graphic);
    if (!label) continue;
    const std::string& name = label->gameObject().name();
    // Labels sharing a name stay apart by a counter: Level, then Level#2, then Level#3.
    int n = ++seen[name];
    texts[n == 1 ? name : name + "#" + std::to_string(n)] = label->text();
  }
  // Images and sliders on active objects, in hierarchy order; an image counts
  // even when switched off, since whether it is drawn is what a script checks.
  nlohmann::json images = nlohmann::json::object();
  nlohmann::json sliders = nlohmann::json::object();
  std::map<std::string, int> seenImages;
  std::map<std::string, int> seenSliders;
  auto key = [](std::map<std::string, int>& seenNames, const std::string& name) {
    int n = ++seenNames[name];
    return n == 1 ? name : name + "#" + std::to_string(n);
  };
  for (Canvas* canvas : canvases_) {
    if (!canvas->gameObject().activeInHierarchy()) continue;
    // A canvas inside another is already in the outer one's children.
    const Transform* parent = canvas->transform().Parent();
    if (parent && parent->gameObject().GetComponentInParent<Canvas>()) continue;
    for (Image* image : canvas->gameObject().GetComponentsInChildren<Image>()) {
      images[key(seenImages, image->gameObject().name())] = image->enabled();
    }
    for (Slider* slider : canvas->gameObject().GetComponentsInChildren<Slider>()) {
      sliders[key(seenSliders, slider->gameObject().name())] = slider->value();
    }
  }
  dump["active"] = std::move(active);
  dump["texts"] = std::move(texts);
  dump["images"] = std::move(images);
  dump["sliders"] = std::move(sliders);
}

}  // namespace marksman::platform
