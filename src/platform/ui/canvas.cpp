/*
 * Derives the window-to-canvas scale and the safe rectangle from a window size, and lists canvases
 * in the registry while they are enabled. The insets live in one value shared by all canvases:
 * SetSafeArea stores it, and SafeRectFor cuts its own copy on each call. Because the stored value
 * is not cut, a window that shrinks and grows again gets its full insets back.
 */
#include "platform/ui/canvas.h"

#include <algorithm>
#include <cmath>

#include <string>

#include "platform/core/log.h"
#include "platform/render/registry.h"
#include "platform/render/renderer.h"
#include "platform/ui/rect_transform.h"

namespace marksman::platform {

namespace {
SafeAreaInsets gSafeArea;

// Cuts a pair of opposite insets down so that at least half of `span` stays.
void KeepHalf(int& a, int& b, int span, const char* axis, bool report) {
  // Both insets shrink by the same factor, which keeps their ratio. With 300 and 500 in a span of
  // 1000, most is 500 and keep is 0.625, giving 187 and 312 after truncation.
  const int most = span / 2;
  if (a + b <= most) return;
  if (report) LogWarning(std::string("safe area: the ") + axis + " insets " + std::to_string(a) + " and " + std::to_string(b) +
             " px leave less than half of the " + std::to_string(span) + " px window; cut to half");
  const float keep = static_cast<float>(most) / static_cast<float>(a + b);
  a = static_cast<int>(static_cast<float>(a) * keep);
  b = static_cast<int>(static_cast<float>(b) * keep);
}
}  // namespace

void SetSafeArea(SafeAreaInsets insets) {
  insets.left = std::max(insets.left, 0);
  insets.top = std::max(insets.top, 0);
  insets.right = std::max(insets.right, 0);
  insets.bottom = std::max(insets.bottom, 0);
  // Stored before the cuts below, which change only the local copy and serve the log.
  gSafeArea = insets;
  // Said once here, against the window of the moment; the layout cuts them silently.
  const glm::ivec2 screen = ScreenSize();
  KeepHalf(insets.left, insets.right, screen.x, "left and right", true);
  KeepHalf(insets.bottom, insets.top, screen.y, "bottom and top", true);
}

SafeAreaInsets SafeArea() { return gSafeArea; }

std::optional<SafeAreaInsets> ParseSafeArea(std::string_view text) {
  int values[4] = {};
  for (int i = 0; i < 4; ++i) {
    const std::size_t comma = text.find(',');
    // A comma must follow each of the first three parts and none the fourth, so "1,2,3" and
    // "1,2,3,4,5" both fail.
    if ((i < 3) == (comma == std::string_view::npos)) return std::nullopt;
    const std::string_view part = text.substr(0, comma);
    // At most five digits, so v stays within 99999 and cannot overflow.
    if (part.empty() || part.size() > 5) return std::nullopt;
    int v = 0;
    for (char c : part) {
      if (c < '0' || c > '9') return std::nullopt;
      v = v * 10 + (c - '0');
    }
    values[i] = v;
    text = i < 3 ? text.substr(comma + 1) : std::string_view();
  }
  return SafeAreaInsets{values[0], values[1], values[2], values[3]};
}

UiRect SafeRectFor(glm::vec2 pixels, float scale) {
  SafeAreaInsets s = gSafeArea;
  // Checked against the window of the moment: a window resized smaller keeps its middle.
  KeepHalf(s.left, s.right, static_cast<int>(pixels.x), "left and right", false);
  KeepHalf(s.bottom, s.top, static_cast<int>(pixels.y), "bottom and top", false);
  scale = std::max(scale, 1e-6f);
  // Canvas y grows upwards, so the bottom inset belongs to the minimum corner and the top one to
  // the maximum.
  return {glm::vec2(static_cast<float>(s.left), static_cast<float>(s.bottom)) / scale,
          (pixels - glm::vec2(static_cast<float>(s.right), static_cast<float>(s.top))) / scale};
}

float Canvas::ScaleFactorFor(glm::vec2 pixels) const {
  glm::vec2 ref = glm::max(referenceResolution, glm::vec2(1.0f));
  pixels = glm::max(pixels, glm::vec2(1.0f));
  float m = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
  float logW = std::log2(pixels.x / ref.x);
  float logH = std::log2(pixels.y / ref.y);
  // A window of 3840x1080 against 1920x1080 gives logW 1 and logH 0; at a match of 0.5 the scale
  // is 2^0.5, about 1.41.
  return std::exp2(logW + (logH - logW) * m);
}

float Canvas::ScaleFactor() const { return ScaleFactorFor(glm::vec2(ScreenSize())); }

glm::vec2 Canvas::Size() const {
  glm::vec2 px(ScreenSize());
  return px / ScaleFactorFor(px);
}

void Canvas::OnEnable() { ComponentRegistry<Canvas>::Add(this); }
void Canvas::OnDisable() { ComponentRegistry<Canvas>::Remove(this); }

GameObject& CreateCanvas(std::string name, int sortingOrder) {
  GameObject& object = Engine::Current().CreateObject(std::move(name));
  object.SetLayer(5);  // the interface's own layer, away from the world's
  Canvas& canvas = object.AddComponent<Canvas>();
  canvas.sortingOrder = sortingOrder;
  object.AddComponent<RectTransform>();
  return object;
}

}  // namespace marksman::platform
