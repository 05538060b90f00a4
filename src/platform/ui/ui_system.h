// The canvas service: lays out what changed on the active canvases once a
// frame (a steady frame lays out nothing), routes the
// pointers (mouse, fingers, the scripted driver) to the widgets, builds the
// overlay the renderer draws, and reports what is on screen for the driver's
// dumps. It needs no GL: headless runs lay out and take clicks the same way.
//
// Pointer routing: a pointer that goes down on a graphic that takes pointers
// belongs to the canvas until it is lifted; its press goes to the first
// button-like component from the touched object upwards, a drag past a few
// pixels to the first draggable one (a scroll view takes over from the
// button in it, which then does not click). A pointer the canvas does not
// hold turns the view: its movement feeds the "Mouse X" and "Mouse Y" axes
// (in tenths of a reference pixel), as do drags on a control that asks for
// it (PointerEvents::feedsLookAxes).
//
// Draw and hit order: canvases by sorting order, within a canvas the
// hierarchy depth first, parents under children, later siblings on top.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <nlohmann/json_fwd.hpp>

#include "platform/core/engine.h"
#include "platform/core/layout_watcher.h"
#include "platform/render/overlay.h"
#include "platform/render/window.h"
#include "platform/ui/canvas.h"
#include "platform/ui/layout_group.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_component.h"

namespace marksman::platform {

class Button;
class Canvas;
class Graphic;
class Renderer;
class Selectable;

/// First pointer id the scripted driver uses (below it: mouse and fingers).
inline constexpr int kFirstScriptPointer = kMaxFingers + 1;
inline constexpr int kMaxPointers = 32;
/// Reference pixels a pointer must move before a press becomes a drag.
inline constexpr float kDragThreshold = 12.0f;

class UiSystem : public Service, public PointerSink, public OverlaySource, public LayoutWatcher {
 public:
  explicit UiSystem(Engine& engine);
  ~UiSystem() override;
  UiSystem(const UiSystem&) = delete;
  UiSystem& operator=(const UiSystem&) = delete;

  /// The canvas service of the running engine, or nullptr.
  static UiSystem* Current();

  void BeginFrame() override;
  void Update() override;
  void LateUpdate() override;

  /// Pointer events wait for the start of the next frame.
  void QueuePointer(const PointerInput& input) override;
  /// Handles the queued pointer events now (tests; frames do it themselves).
  void ProcessPointers();
  void BuildOverlay(OverlayDrawList& out, glm::ivec2 pixelSize) override;

  /// Lays out what changed since the last layout; `realDelta` seconds move
  /// coasting scroll views. A rectangle is placed again when its anchors,
  /// pivot, position, size, turn or scale change, when its object or a
  /// component on it is switched on or off, when its parent is placed again,
  /// or, under a layout group, when a sibling changes; a new screen size or a
  /// canvas's scaling places its whole tree, a change of the hierarchy all.
  /// Widgets are compared with what they were laid out from only after one
  /// of those, or a layout group's settings, was written (see
  /// LayoutWatcher::InputChanges), so a frame where nothing changed compares nothing.
  void Layout(float realDelta = 0.0f);

  /// What layout has done since the service started. A steady frame adds to none.
  struct LayoutStats {
    std::uint64_t walks = 0;   ///< walks of the canvases (each after a change)
    std::uint64_t placed = 0;  ///< rectangles placed
    /// Widgets whose placing (their rectangle's and layout groups' settings)
    /// was compared with what they were laid out from.
    std::uint64_t compared = 0;
  };
  const LayoutStats& layoutStats() const { return stats_; }

  void WatchedObjectChanged(GameObject& object, bool hierarchy) override;

  struct Element {
    Graphic* graphic = nullptr;
    RectTransform* rect = nullptr;
    int clip = -1;    ///< index into clips(), -1 when not clipped
    int canvas = 0;   ///< index into canvases()
  };
  /// Graphics of the last layout, in draw order.
  const std::vector<Element>& elements() const { return elements_; }
  /// Clip rectangles (canvas units) of the last layout.
  const std::vector<UiRect>& clips() const { return clips_; }
  const std::vector<Canvas*>& canvases() const { return canvases_; }

  /// The topmost graphic that takes pointers at a window position, or nullptr.
  const Element* Raycast(glm::vec2 windowPixels) const;
  /// The component a press at a window position would reach, or nullptr.
  UiBehaviour* PressTargetAt(glm::vec2 windowPixels) const;
  /// Window pixels per reference pixel of a canvas (the first canvas, or the default one).
  float ReferenceScale() const;

  bool PointerHeld(int id) const;
  /// The canvas holds this pointer (it went down on the interface).
  bool PointerClaimed(int id) const;
  /// A free pointer id for the scripted driver, or -1 when all are in use.
  int AcquireScriptPointer();
  void ReleaseScriptPointer(int id);

  /// Active objects under canvases carrying an image, a label or a button, in draw order.
  const std::vector<GameObject*>& activeObjects() const { return activeObjects_; }
  /// Buttons on active objects, in draw order.
  const std::vector<Button*>& buttons() const { return buttons_; }
  /// Fills the dump's "active", "texts", "images" (object name: enabled) and
  /// "sliders" (object name: value) keys.
  void WriteDump(nlohmann::json& dump);

 private:
  struct Frame {
    glm::mat3 toCanvas{1.0f};
    UiRect rect;
    /// The whole window, for the root's children that ignore the safe area.
    std::optional<UiRect> window;
  };
  struct PointerState {
    bool held = false;
    bool claimed = false;
    bool feedsLook = false;
    bool dragging = false;
    bool eligibleForClick = false;
    bool scriptInUse = false;
    Ref<UiBehaviour> pressTarget;
    Ref<UiBehaviour> dragTarget;
    int canvas = -1;
    glm::vec2 pressPosition{0.0f};  // canvas units
    glm::vec2 lastPosition{0.0f};   // canvas units
    glm::vec2 lastWindow{0.0f};     // window pixels
  };

  // What places a rectangle, as it was when it was placed last.
  struct LayoutInputs {
    glm::vec2 anchorMin{0.0f};
    glm::vec2 anchorMax{0.0f};
    glm::vec2 pivot{0.0f};
    glm::vec2 anchoredPosition{0.0f};
    glm::vec2 sizeDelta{0.0f};
    float visualScale = 1.0f;              ///< of the object's selectables
    std::uint32_t transformVersion = 0;    ///< turn and scale of the object
    bool operator==(const LayoutInputs&) const = default;
  };

  // What layout needs of one object under a canvas, found once with casts
  // and kept until a canvas component is made or destroyed, a canvas comes or
  // goes, or the object's children change: a steady frame casts nothing.
  struct Node {
    GameObject* object = nullptr;
    int parent = -1;                   ///< node of the parent, -1 for a canvas's root
    int end = 0;                       ///< one past the last node below it (they follow it)
    RectTransform* rect = nullptr;
    std::vector<LayoutGroup*> groups;  ///< the last enabled one arranges the children
    std::vector<UiComponent*> masks;   ///< any enabled one clips the children
    std::vector<UiComponent*> parts;   ///< every canvas component, for BeforeChildrenLayout
    std::vector<Graphic*> graphics;
    std::vector<Button*> buttons;
    std::vector<Selectable*> selectables;
    std::vector<UiComponent*> movers;  ///< parts whose BeforeChildrenLayout moves the children
    std::vector<LayoutGroup::Settings> groupsLaid;
    bool dirty = false;                ///< placed again at the next walk
    std::vector<Transform*> children;  ///< the children when found
    std::vector<int> childNodes;       ///< their nodes, same order
    bool hasCanvas = false;
    bool reportable = false;
  };

  // What the steady frame compares of a node, kept apart from the node (same
  // index) so that the comparison reads a few words of each, side by side.
  struct Watch {
    const GameObject* object = nullptr;
    const RectTransform* rect = nullptr;
    const Transform* transform = nullptr;
    int end = 0;                 ///< the node's end
    bool hasGroups = false;
    bool hasSelectables = false;
    LayoutInputs laid;           ///< what the rectangle was placed from
  };

  int BuildNode(GameObject& object, int parent, bool isRoot);
  void RebuildNodes();
  bool NodesCurrent() const;
  /// Walks the canvases when something changed; true when it did.
  bool LayOutChanges();
  LayoutInputs InputsOf(const Watch& watch) const;
  // Whether one of the node's layout groups has settings other than it was laid out with.
  static bool GroupsChanged(const Node& node);
  /// Marks a node to be placed, with the parents whose layout group arranges it.
  void MarkDirty(int nodeIndex);
  /// False when the hierarchy changed under it: the nodes are rebuilt and the walk starts again.
  bool Walk(int nodeIndex, const Frame& parent, int clip, int canvasIndex, bool isRoot, bool parentPlaced);
  void Handle(const PointerInput& input);
  PointerEventData EventFor(const PointerState& s, int id, glm::vec2 position) const;
  void UpdateInputPointer(glm::vec2 windowPixels);

  Engine& engine_;
  std::vector<PointerInput> queue_;
  std::vector<PointerInput> processing_;
  std::array<PointerState, kMaxPointers> pointers_{};
  std::vector<Canvas*> canvases_;
  std::vector<Element> elements_;
  std::vector<UiRect> clips_;
  std::vector<float> overlayScales_;       ///< of each canvas, for the overlay being built
  std::vector<GameObject*> activeObjects_;
  std::vector<Button*> buttons_;
  std::vector<RectTransform*> scratchChildren_;
  std::vector<Node> nodes_;
  std::vector<int> roots_;                 ///< node of each canvas in canvases_
  std::vector<Canvas*> nodesCanvases_;     ///< canvases_ when the nodes were built
  std::uint64_t nodesGeneration_ = ~std::uint64_t{0};
  std::vector<UiRect> rootRects_;          ///< of each canvas in canvases_ when laid out
  std::vector<UiRect> rootWindows_;        ///< the whole window of each canvas, for what ignores the safe area
  // What a canvas's root rectangles were worked out from (a steady frame works out nothing).
  struct RootInputs {
    glm::vec2 screen{-1.0f};
    glm::vec2 reference{0.0f};
    float match = 0.0f;
    SafeAreaInsets safe;
    bool operator==(const RootInputs&) const = default;
  };
  std::vector<RootInputs> rootInputs_;
  std::vector<UiComponent*> movers_;       ///< every node's movers
  std::vector<Watch> watches_;             ///< of each node, same index
  /// LayoutWatcher::InputChanges() when the widgets were last compared (or all placed).
  std::uint64_t inputChangesSeen_ = ~std::uint64_t{0};
  bool switched_ = false;                  ///< a node was switched on or off since the last layout
  bool hierarchyChanged_ = true;
  Renderer* renderer_ = nullptr;           ///< found once: the screen's size is read every frame
  bool placeAll_ = false;
  LayoutStats stats_;
  int heldCount_ = 0;
  AxisId wheelAxis_ = -1;                  ///< "Mouse Scroll Wheel", resolved once
};

}  // namespace marksman::platform
