// Ready-made widgets in the game's look: rounded panels with a soft shadow,
// chunky buttons with bold labels, pill-shaped sliders and bars, scroll
// lists with a thin scrollbar. Each function builds the objects and
// components and returns the main component; its object is `.gameObject()`.
//
//   GameObject& canvas = CreateCanvas("Canvas");
//   GameObject& panel = CreatePanel(canvas, "MainPanel", {.place = {Anchor::Center, {0, 0}, {900, 640}}});
//   Button& play = CreateButton(panel, "PlayButton", {.place = {Anchor::Center, {0, -40}, {420, 130}}, .label = "PLAY"});
//   play.onClick.AddListener("Play_Function", menu, [&menu] { menu.Play_Function(); });
#pragma once

#include <string>

#include <glm/glm.hpp>

#include "platform/render/sprite_atlas.h"
#include "platform/render/text_layout.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/scrollbar.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"

namespace marksman::platform {

/// Where a widget goes: pinned at `anchor` of its parent (which is also its
/// pivot), offset by `position`, `size` reference pixels big.
struct Place {
  glm::vec2 anchor{0.5f, 0.5f};
  glm::vec2 position{0.0f};
  glm::vec2 size{100.0f,100.0f};
};

/// The game's colours.
struct UiTheme {
  glm::vec4 panel{0.09f, 0.12f, 0.2f, 1.0f};
  glm::vec4 panelInner{0.16f, 0.2f, 0.3f, 1.0f};
  glm::vec4 accent{1.0f, 0.62f, 0.12f, 1.0f};    ///< main actions (play, next)
  glm::vec4 positive{0.27f, 0.76f, 0.32f, 1.0f}; ///< confirmations, rewards
  glm::vec4 negative{0.9f, 0.26f, 0.22f, 1.0f};  ///< exits, failures
  glm::vec4 neutral{0.28f, 0.52f, 0.9f, 1.0f};   ///< other buttons
  glm::vec4 text{1.0f, 1.0f, 1.0f, 1.0f};
  glm::vec4 textMuted{0.72f, 0.77f, 0.86f, 1.0f};
  glm::vec4 track{0.0f, 0.0f, 0.0f, 0.35f};
  glm::vec4 gold{1.0f, 0.82f, 0.25f, 1.0f};
};
const UiTheme& Theme();

/// Sets the RectTransform of `object` from a Place.
void ApplyPlace(GameObject& object, const Place& place);

// Each builder takes the parent, the object's name and a definition; a field
// left out keeps the default written beside it:
//
//   CreateLabel(panel, "Title", {.place = {Anchor::Top, {0, -20}, {500, 60}}, .text = "SETTINGS", .bold = true});

/// A rounded panel (with a soft shadow under it).
struct PanelDef {
  Place place;
  glm::vec4 color = Theme().panel;
  bool shadow = true;  ///< a soft shadow under the panel
};
GameObject& CreatePanel(GameObject& parent, std::string name, const PanelDef& def);

/// An image; a sprite with slice borders is drawn sliced.
struct ImageDef {
  Place place;
  const Sprite* sprite = nullptr;  ///< nullptr draws a plain rectangle of `color`
  glm::vec4 color{1.0f};           ///< tint, multiplied with the sprite
};
Image& CreateImage(GameObject& parent, std::string name, const ImageDef& def);

/// A label; bold labels get a soft shadow, which keeps them readable over the 3D view.
/// Text shrinks to fit its box, down to 18 reference pixels (or `fontSize` when smaller).
struct LabelDef {
  Place place;
  std::string text;
  float fontSize = 40.0f;  ///< reference pixels
  glm::vec4 color = Theme().text;
  TextAlign alignment = TextAlign::MiddleCenter;
  bool bold = false;
};
Text& CreateLabel(GameObject& parent, std::string name, const LabelDef& def);
/// The same, for text with colour and size tags.
RichText& CreateRichLabel(GameObject& parent, std::string name, const LabelDef& def);

/// A button with a bold label (its child "Text"); an empty label makes none.
struct ButtonDef {
  Place place;
  std::string label;
  glm::vec4 color = Theme().accent;
  float fontSize = 0.0f;  ///< reference pixels; 0 picks 0.42 of the button's height, at most 60
};
Button& CreateButton(GameObject& parent, std::string name, const ButtonDef& def);

/// A round button showing an icon (its child "Icon").
struct IconButtonDef {
  Place place;
  const Sprite* icon = nullptr;
  glm::vec4 color = Theme().neutral;
};
Button& CreateIconButton(GameObject& parent, std::string name, const IconButtonDef& def);

/// A slider with a pill track, a fill and a round handle (children "Background", "Fill Area/Fill",
/// "Handle Slide Area/Handle"). Setting `value` here notifies no listener.
struct SliderDef {
  Place place;
  float minValue = 0.0f;
  float maxValue = 1.0f;
  float value = 0.0f;  ///< minValue..maxValue
  glm::vec4 fillColor = Theme().accent;
};
Slider& CreateSlider(GameObject& parent, std::string name, const SliderDef& def);

/// A thin pill scrollbar with a "Sliding Area/Handle"; a bottom-to-top bar starts at the top, others at 0.
struct ScrollbarDef {
  Place place;
  ScrollbarDirection direction = ScrollbarDirection::BottomToTop;
};
Scrollbar& CreateScrollbar(GameObject& parent, std::string name, const ScrollbarDef& def);

/// A vertical scroll list: "Viewport" (clipping) holding "Content" (which grows to hold a grid of
/// `cellSize` cells when given), and a "Scrollbar" at the right.
struct ScrollViewDef {
  Place place;
  glm::vec2 cellSize{0.0f};   ///< reference pixels; 0 by 0 makes no grid
  glm::vec2 spacing{24.0f};   ///< between cells and around the grid, reference pixels
};
ScrollView& CreateScrollView(GameObject& parent, std::string name, const ScrollViewDef& def);

/// A bar that fills from the left: a dark pill with a filled image (the returned one) inside.
struct ProgressBarDef {
  Place place;
  glm::vec4 fillColor = Theme().positive;
};
Image& CreateProgressBar(GameObject& parent, std::string name, const ProgressBarDef& def);

}  // namespace marksman::platform
