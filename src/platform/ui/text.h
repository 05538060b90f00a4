// Text labels. `Text` shows its string as written; `RichText` reads the
// markup of render/text_layout.h (<b>, <size=+n>, <size=-n>, <color=#rrggbb>),
// so "1\n<size=-20>Level</size>" shows the number above a smaller word.
// Labels let pointers through unless raycastTarget is set.
//
// The layout is kept between frames and made again only when the text, its
// settings or its rectangle change.
#pragma once

#include <string>

#include "platform/render/text_layout.h"
#include "platform/ui/graphic.h"

namespace marksman::platform {

struct TextOutline {
  bool enabled = false;
  glm::vec4 color{0.0f, 0.0f, 0.0f, 0.85f};
  /// Thickness per em of font size, 0..0.14.
  float width = 0.08f;
};

struct TextShadow {
  bool enabled = false;
  glm::vec4 color{0.0f, 0.0f, 0.0f, 0.45f};
  /// Offset per em of font size (down and to the right by default).
  glm::vec2 offset{0.04f, -0.06f};
  /// Blur, 0..1.
  float softness = 0.35f;
};

class Text : public Graphic {
 public:
  Text();
  explicit Text(std::string text) : Text() { text_ = std::move(text); }

  const std::string& text() const { return text_; }
  void SetText(std::string text) { text_ = std::move(text); }

  float fontSize = 40.0f;  ///< reference pixels per em
  FontStyle fontStyle = FontStyle::Regular;
  TextAlign alignment = TextAlign::MiddleCenter;
  bool richText = false;
  bool wrap = true;
  float lineSpacing = 1.0f;
  /// Shrinks the text (down to minFontSize) until it fits its rectangle.
  bool bestFit = false;
  float minFontSize = 14.0f;
  TextOutline outline;
  TextShadow shadow;

  /// The layout in the label's current rectangle.
  const TextLayout& Layout();
  /// The size the text takes without wrapping (reference pixels).
  glm::vec2 PreferredSize();

  void Populate(UiGeometry& out, const UiRect& rect, const glm::vec4& tint) override;

 private:
  TextSettings Settings() const;
  void Refresh(glm::vec2 size);

  std::string text_;
  // What the cached layout was made from.
  std::string laidText_;
  TextSettings laidSettings_;
  glm::vec2 laidSize_{-1.0f};
  bool laidOnce_ = false;
  TextLayout layout_;
};

class RichText : public Text {
 public:
  RichText() { richText = true; }
  explicit RichText(std::string text) : RichText() { SetText(std::move(text)); }
};

}  // namespace marksman::platform
