// The root of a screen: its children are the widgets, drawn in hierarchy
// order over the 3D view (later siblings on top). The canvas measures in
// reference pixels of `referenceResolution` and scales that to the window:
// 1920x1080 fills a 1280x720 window at a scale of 2/3.
//
// Several canvases draw by `sortingOrder` (the advertisement screens of the
// sandbox sit above the game's).
#pragma once

#include <glm/glm.hpp>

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

/// Creates a root object carrying a canvas (and its RectTransform) in the active scene.
GameObject& CreateCanvas(std::string name, int sortingOrder = 0);

}  // namespace marksman::platform
