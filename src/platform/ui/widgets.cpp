#include "platform/ui/widgets.h"

#include "platform/core/engine.h"
#include "platform/ui/icons.h"
#include "platform/ui/layout_group.h"
#include "platform/ui/pointer_events.h"

namespace marksman::platform {

const UiTheme& Theme() {
  static const UiTheme theme;
  return theme;
}

void ApplyPlace(GameObject& object, const Place& place) {
  auto* rt = object.GetComponent<RectTransform>();
  if (!rt) rt = &object.AddComponent<RectTransform>();
  rt->Place(place.anchor, place.position, place.size);
}

namespace {

GameObject& Child(GameObject& parent, std::string name, const Place& place) {
  GameObject& o = CreateUiObject(std::move(name), parent);
  ApplyPlace(o, place);
  return o;
}

// A darker shade of a colour, for the text shadow of buttons.
glm::vec4 Darker(glm::vec4 c, float k) { return {c.x * k, c.y * k, c.z * k, c.w}; }

}  // namespace

GameObject& CreatePanel(GameObject& parent, std::string name, const Place& place, glm::vec4 color, bool shadow) {
  GameObject& panel = Child(parent, std::move(name), place);
  Image& image = panel.AddComponent<Image>(Icons::Panel(), ImageType::Sliced);
  image.color = color;
  image.dropShadow.enabled = shadow;
  return panel;
}

Image& CreateImage(GameObject& parent, std::string name, const Place& place, const Sprite* sprite, glm::vec4 color) {
  GameObject& o = Child(parent, std::move(name), place);
  Image& image = o.AddComponent<Image>(sprite);
  image.color = color;
  if (sprite && sprite->border != glm::vec4(0.0f)) image.type = ImageType::Sliced;
  return image;
}

namespace {
template <class T>
T& MakeLabel(GameObject& parent, std::string name, const Place& place, std::string text, float fontSize,
             glm::vec4 color, TextAlign alignment, bool bold) {
  GameObject& o = Child(parent, std::move(name), place);
  T& label = o.AddComponent<T>();
  label.SetText(std::move(text));
  label.fontSize = fontSize;
  label.color = color;
  label.alignment = alignment;
  label.fontStyle = bold ? FontStyle::Bold : FontStyle::Regular;
  label.bestFit = true;
  label.minFontSize = std::min(fontSize, 18.0f);
  if (bold) label.shadow.enabled = true;
  return label;
}
}  // namespace

Text& CreateLabel(GameObject& parent, std::string name, const Place& place, std::string text, float fontSize,
                  glm::vec4 color, TextAlign alignment, bool bold) {
  return MakeLabel<Text>(parent, std::move(name), place, std::move(text), fontSize, color, alignment, bold);
}

RichText& CreateRichLabel(GameObject& parent, std::string name, const Place& place, std::string text, float fontSize,
                          glm::vec4 color, TextAlign alignment, bool bold) {
  return MakeLabel<RichText>(parent, std::move(name), place, std::move(text), fontSize, color, alignment, bold);
}

Button& CreateButton(GameObject& parent, std::string name, const Place& place, std::string label, glm::vec4 color,
                     float fontSize) {
  GameObject& o = Child(parent, std::move(name), place);
  Image& image = o.AddComponent<Image>(Icons::Button(), ImageType::Sliced);
  image.color = color;
  Button& button = o.AddComponent<Button>();
  button.targetGraphic = &image;
  if (!label.empty()) {
    GameObject& t = CreateUiObject("Text", o);
    // Above the lip of the skin, so the label sits on the button's face.
    t.GetComponent<RectTransform>()->Stretch(16.0f, 14.0f, 16.0f, 6.0f);
    Text& text = t.AddComponent<Text>(std::move(label));
    text.fontStyle = FontStyle::Bold;
    text.fontSize = fontSize > 0.0f ? fontSize : std::min(place.size.y * 0.42f, 60.0f);
    text.bestFit = true;
    text.minFontSize = 16.0f;
    text.shadow.enabled = true;
    text.shadow.color = Darker(color, 0.45f) * glm::vec4(1, 1, 1, 0.9f);
    text.shadow.offset = {0.0f, -0.07f};
    text.shadow.softness = 0.1f;
  }
  return button;
}

Button& CreateIconButton(GameObject& parent, std::string name, const Place& place, const Sprite* icon, glm::vec4 color) {
  GameObject& o = Child(parent, std::move(name), place);
  Image& image = o.AddComponent<Image>(Icons::Button(), ImageType::Sliced);
  image.color = color;
  Button& button = o.AddComponent<Button>();
  button.targetGraphic = &image;
  GameObject& i = CreateUiObject("Icon", o);
  float inset = std::min(place.size.x, place.size.y) * 0.24f;
  i.GetComponent<RectTransform>()->Stretch(inset, inset + 4.0f, inset, inset - 2.0f);
  Image& iconImage = i.AddComponent<Image>(icon);
  iconImage.preserveAspect = true;
  iconImage.raycastTarget = false;
  return button;
}

Slider& CreateSlider(GameObject& parent, std::string name, const Place& place, float minValue, float maxValue,
                     float value, glm::vec4 fillColor) {
  GameObject& o = Child(parent, std::move(name), place);
  const float trackH = std::max(place.size.y * 0.4f, 12.0f);
  GameObject& bg = CreateUiObject("Background", o);
  bg.GetComponent<RectTransform>()->StretchWidth(0.5f, trackH);
  Image& bgImage = bg.AddComponent<Image>(Icons::Pill(), ImageType::Sliced);
  bgImage.color = Theme().track;
  GameObject& fillArea = CreateUiObject("Fill Area", o);
  fillArea.GetComponent<RectTransform>()->StretchWidth(0.5f, trackH);
  GameObject& fill = CreateUiObject("Fill", fillArea);
  fill.GetComponent<RectTransform>()->Stretch();
  Image& fillImage = fill.AddComponent<Image>(Icons::Pill(), ImageType::Sliced);
  fillImage.color = fillColor;
  fillImage.raycastTarget = false;
  // The handle slides along an area inset by its radius, so it never hangs off the ends.
  const float knob = place.size.y;
  GameObject& slide = CreateUiObject("Handle Slide Area", o);
  slide.GetComponent<RectTransform>()->Stretch(knob * 0.5f, 0.0f, knob * 0.5f, 0.0f);
  GameObject& handle = CreateUiObject("Handle", slide);
  handle.GetComponent<RectTransform>()->Place(Anchor::Center, {0.0f, 0.0f}, {knob, knob});
  handle.GetComponent<RectTransform>()->anchorMin.y = 0.0f;
  handle.GetComponent<RectTransform>()->anchorMax.y = 1.0f;
  handle.GetComponent<RectTransform>()->sizeDelta.y = 0.0f;
  Image& knobImage = handle.AddComponent<Image>(Icons::Circle());
  knobImage.color = glm::vec4(1.0f);
  Slider& slider = o.AddComponent<Slider>();
  slider.fillRect = fill.GetComponent<RectTransform>();
  slider.handleRect = handle.GetComponent<RectTransform>();
  slider.targetGraphic = &knobImage;
  slider.colors.pressedScale = 1.0f;
  slider.SetMinValue(minValue);
  slider.SetMaxValue(maxValue);
  slider.SetValueWithoutNotify(value);
  return slider;
}

Scrollbar& CreateScrollbar(GameObject& parent, std::string name, const Place& place, ScrollbarDirection direction) {
  GameObject& o = Child(parent, std::move(name), place);
  Image& track = o.AddComponent<Image>(Icons::Pill(), ImageType::Sliced);
  track.color = Theme().track;
  GameObject& area = CreateUiObject("Sliding Area", o);
  area.GetComponent<RectTransform>()->Stretch(2.0f, 2.0f, 2.0f, 2.0f);
  GameObject& handle = CreateUiObject("Handle", area);
  handle.GetComponent<RectTransform>()->Stretch();
  Image& handleImage = handle.AddComponent<Image>(Icons::Pill(), ImageType::Sliced);
  handleImage.color = glm::vec4(1.0f, 1.0f, 1.0f, 0.85f);
  Scrollbar& bar = o.AddComponent<Scrollbar>();
  bar.direction = direction;
  bar.handleRect = handle.GetComponent<RectTransform>();
  bar.targetGraphic = &handleImage;
  bar.colors.pressedScale = 1.0f;
  bar.SetValueWithoutNotify(direction == ScrollbarDirection::BottomToTop ? 1.0f : 0.0f);
  return bar;
}

ScrollView& CreateScrollView(GameObject& parent, std::string name, const Place& place, glm::vec2 cellSize,
                             glm::vec2 spacing) {
  GameObject& o = Child(parent, std::move(name), place);
  const float barWidth = 18.0f;
  GameObject& viewport = CreateUiObject("Viewport", o);
  viewport.GetComponent<RectTransform>()->Stretch(0.0f, 0.0f, barWidth + 16.0f, 0.0f);
  viewport.AddComponent<RectMask>();
  // Clear, but it takes pointers, so a drag between the cells still scrolls.
  Image& hit = viewport.AddComponent<Image>();
  hit.color = glm::vec4(0.0f);
  GameObject& content = CreateUiObject("Content", viewport);
  RectTransform& crt = *content.GetComponent<RectTransform>();
  crt.anchorMin = {0.0f, 1.0f};
  crt.anchorMax = {1.0f, 1.0f};
  crt.pivot = {0.5f, 1.0f};
  crt.sizeDelta = {0.0f, place.size.y};
  if (cellSize != glm::vec2(0.0f)) {
    LayoutGroup& grid = content.AddComponent<LayoutGroup>();
    grid.kind = LayoutKind::Grid;
    grid.cellSize = cellSize;
    grid.spacing = spacing;
    grid.padding = {spacing.x, spacing.y, spacing.x, spacing.y};
    grid.childAlignment = TextAlign::UpperCenter;
    grid.fitContent = true;
  }
  Scrollbar& bar = CreateScrollbar(o, "Scrollbar", {Anchor::Right, {0.0f, 0.0f}, {barWidth, place.size.y - 20.0f}});
  ScrollView& view = o.AddComponent<ScrollView>();
  view.content = &crt;
  view.viewport = viewport.GetComponent<RectTransform>();
  view.verticalScrollbar = &bar;
  return view;
}

Image& CreateProgressBar(GameObject& parent, std::string name, const Place& place, glm::vec4 fillColor) {
  GameObject& o = Child(parent, std::move(name), place);
  Image& bg = o.AddComponent<Image>(Icons::Pill(), ImageType::Sliced);
  bg.color = Theme().track;
  GameObject& f = CreateUiObject("Fill", o);
  const float inset = std::max(3.0f, place.size.y * 0.12f);
  f.GetComponent<RectTransform>()->Stretch(inset, inset, inset, inset);
  Image& fill = f.AddComponent<Image>(Icons::Pill());
  fill.type = ImageType::Filled;  // with the pill's slices, so its ends stay round
  fill.fillMethod = FillMethod::Horizontal;
  fill.color = fillColor;
  fill.raycastTarget = false;
  return fill;
}

}  // namespace marksman::platform
