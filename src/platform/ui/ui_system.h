// The canvas service: lays out every active canvas once a frame, routes the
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
#include "platform/render/overlay.h"
#include "platform/render/window.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_component.h"

namespace marksman::platform {

class Button;
class Canvas;
class Graphic;
class LayoutGroup;
class Selectable;

/// First pointer id the scripted driver uses (below it: mouse and fingers).
inline constexpr int kFirstScriptPointer = kMaxFingers + 1;
inline constexpr int kMaxPointers = 32;
/// Reference pixels a pointer must move before a press becomes a drag.
inline constexpr float kDragThreshold = 12.0f;

class UiSystem : public Service, public PointerSink, public OverlaySource {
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

  /// Lays every canvas out now; `realDelta` seconds move coasting scroll views.
  void Layout(float realDelta = 0.0f);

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

  // What layout needs of one object under a canvas, found once with casts
  // and kept until a canvas component is made or destroyed, a canvas comes or
  // goes, or the object's children change: a steady frame casts nothing.
  struct Node {
    GameObject* object = nullptr;
    RectTransform* rect = nullptr;
    std::vector<LayoutGroup*> groups;  ///< the last enabled one arranges the children
    std::vector<UiComponent*> masks;   ///< any enabled one clips the children
    std::vector<UiComponent*> parts;   ///< every canvas component, for BeforeChildrenLayout
    std::vector<Graphic*> graphics;
    std::vector<Button*> buttons;
    std::vector<Selectable*> selectables;
    std::vector<Transform*> children;  ///< the children when found
    std::vector<int> childNodes;       ///< their nodes, same order
    bool hasCanvas = false;
    bool reportable = false;
  };

  int BuildNode(GameObject& object, bool isRoot);
  void RebuildNodes();
  bool NodesCurrent() const;
  /// False when the hierarchy changed under it: the nodes are rebuilt and the walk starts again.
  bool Walk(int nodeIndex, const Frame& parent, int clip, int canvasIndex, bool isRoot);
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
  std::vector<GameObject*> activeObjects_;
  std::vector<Button*> buttons_;
  std::vector<RectTransform*> scratchChildren_;
  std::vector<Node> nodes_;
  std::vector<int> roots_;                 ///< node of each canvas in canvases_
  std::vector<Canvas*> nodesCanvases_;     ///< canvases_ when the nodes were built
  std::uint64_t nodesGeneration_ = ~std::uint64_t{0};
  int heldCount_ = 0;
};

}  // namespace marksman::platform
