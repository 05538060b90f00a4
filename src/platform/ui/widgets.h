// Ready-made widgets in the game's look: rounded panels with a soft shadow,
// chunky buttons with bold labels, pill-shaped sliders and bars, scroll
// lists with a thin scrollbar. Each function builds the objects and
// components and returns the main component; its object is `.gameObject()`.
//
//   GameObject& canvas = CreateCanvas("Canvas");
//   GameObject& panel = CreatePanel(canvas, "MainPanel", {Anchor::Center, {0, 0}, {900, 640}});
//   Button& play = CreateButton(panel, "PlayButton", {Anchor::Center, {0, -40}, {420, 130}}, "PLAY");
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

/// A rounded panel (with a soft shadow under it).
GameObject& CreatePanel(GameObject& parent, std::string name, const Place& place, glm::vec4 color = Theme().panel,
                        bool shadow = true);
Image& CreateImage(GameObject& parent, std::string name, const Place& place, const Sprite* sprite,
                   glm::vec4 color = glm::vec4(1.0f));
/// A label; bold labels get a soft shadow, which keeps them readable over the 3D view.
Text& CreateLabel(GameObject& parent, std::string name, const Place& place, std::string text, float fontSize = 40.0f,
                  glm::vec4 color = Theme().text, TextAlign alignment = TextAlign::MiddleCenter, bool bold = false);
RichText& CreateRichLabel(GameObject& parent, std::string name, const Place& place, std::string text,
                          float fontSize = 40.0f, glm::vec4 color = Theme().text,
                          TextAlign alignment = TextAlign::MiddleCenter, bool bold = false);
/// A button with a bold label (its child "Text"); an empty label makes none.
Button& CreateButton(GameObject& parent, std::string name, const Place& place, std::string label,
                     glm::vec4 color = Theme().accent, float fontSize = 0.0f);
/// A round button showing an icon (its child "Icon").
Button& CreateIconButton(GameObject& parent, std::string name, const Place& place, const Sprite* icon,
                         glm::vec4 color = Theme().neutral);
/// A slider with a pill track, a fill and a round handle (children "Background", "Fill Area/Fill",
/// "Handle Slide Area/Handle").
Slider& CreateSlider(GameObject& parent, std::string name, const Place& place, float minValue = 0.0f,
                     float maxValue = 1.0f, float value = 0.0f, glm::vec4 fillColor = Theme().accent);
Scrollbar& CreateScrollbar(GameObject& parent, std::string name, const Place& place,
                           ScrollbarDirection direction = ScrollbarDirection::BottomToTop);
/// A vertical scroll list: "Viewport" (clipping) holding "Content" (which grows to hold a grid of
/// `cellSize` cells when given), and a "Scrollbar" at the right.
ScrollView& CreateScrollView(GameObject& parent, std::string name, const Place& place,
                             glm::vec2 cellSize = glm::vec2(0.0f), glm::vec2 spacing = glm::vec2(24.0f));
/// A bar that fills from the left: a dark pill with a filled image (the returned one) inside.
Image& CreateProgressBar(GameObject& parent, std::string name, const Place& place,
                         glm::vec4 fillColor = Theme().positive);

}  // namespace marksman::platform
