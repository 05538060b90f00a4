// The root of a screen: its children are the widgets, drawn in hierarchy
// order over the 3D view (later siblings on top). The canvas measures in
// reference pixels of `referenceResolution` and scales that to the window:
// 1920x1080 fills a 1280x720 window at a scale of 2/3.
//
// Several canvases draw by `sortingOrder` (the advertisement screens of the
// sandbox sit above the game's).
//
// The safe area: a phone's notch, rounded corners or gesture bar take a band
// off some edges of the window. Each canvas lays its children out in the
// rest (the root's rectangle is the safe rectangle), so no control sits under
// them; a backdrop that should reach the window's edges anyway says so with
// `RectTransform::ignoreSafeArea`. Window and canvas points still convert by
// the scale alone: the canvas's origin stays at the window's bottom-left.
#pragma once

#include <optional>
#include <string_view>

#include <glm/glm.hpp>

#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_component.h"

namespace marksman::platform {

class Canvas : public UiComponent {
 public:
  UiRole role() const override { return UiRole::Other; }

  glm::vec2 referenceResolution{1920.0f, 1080.0f};
  /// 0 follows the window's width, 1 its height, between them a blend (in log scale).
  float matchWidthOrHeight = 0.5f;
  /// Canvases draw lowest first and take pointers highest first.
  int sortingOrder = 0;

  /// Window pixels per reference pixel for a window of `pixels`.
  float ScaleFactorFor(glm::vec2 pixels) const;
  /// For the current window (or the headless screen size).
  float ScaleFactor() const;
  /// The canvas's size in reference pixels for the current window.
  glm::vec2 Size() const;
  glm::vec2 ScreenToCanvas(glm::vec2 windowPixels) const { return windowPixels / ScaleFactor(); }
  glm::vec2 CanvasToScreen(glm::vec2 canvasPoint) const { return canvasPoint * ScaleFactor(); }

  void OnEnable() override;
  void OnDisable() override;
};

/// Bands of the window kept clear of controls, in window pixels from each edge.
struct SafeAreaInsets {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  bool operator==(const SafeAreaInsets&) const = default;
};
/// The insets every canvas keeps to from now on (all zero at start). A value
/// below 0 counts as 0; what would leave less than half of the window's width
/// or height is cut down to that, with a log line.
void SetSafeArea(SafeAreaInsets insets);
SafeAreaInsets SafeArea();
/// "L,T,R,B": four whole numbers of pixels, each 0 or more; nothing otherwise.
std::optional<SafeAreaInsets> ParseSafeArea(std::string_view text);
/// The safe rectangle in canvas units for a window of `pixels` drawn at
/// `scale` window pixels per reference pixel.
UiRect SafeRectFor(glm::vec2 pixels, float scale);

/// Creates a root object carrying a canvas (and its RectTransform) in the active scene.
GameObject& CreateCanvas(std::string name, int sortingOrder = 0);

}  // namespace marksman::platform
