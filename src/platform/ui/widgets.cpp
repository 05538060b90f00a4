/*
 * Builds each widget as a small tree of UI objects. The outer object comes from Child, which names
 * and places it; inner parts come straight from CreateUiObject and are stretched or pinned
 * relative to that object. Pictures are looked up through Skin while a widget is being built, so
 * skins must be installed first. Interactive components are then pointed at the rects and images
 * they drive. The returned references are to components owned by the UI objects, not by the
 * caller.
 */
#include "platform/ui/widgets.h"

#include "platform/core/engine.h"
#include "platform/ui/layout_group.h"
#include "platform/ui/pointer_events.h"
#include "platform/ui/widget_skins.h"

namespace marksman::platform {

namespace {

/// One picture of the installed skins; nullptr (a plain rectangle) without them.
const Sprite* Skin(const Sprite* (WidgetSkins::*pick)() const) {
  // Checked on every call, since a null set is a normal state: the widget then gets no sprite and
  // shows its colour alone.
  const WidgetSkins* skins = CurrentWidgetSkins();
  return skins ? (skins->*pick)() : nullptr;
}

}  // namespace

// Built on the first call, so the definition structs can read its colours for their defaults even
// during static initialisation.
const UiTheme& Theme() {
  static const UiTheme theme;
  return theme;
}

// Works on any object: one without a RectTransform gets it here, an existing one is placed anew.
void ApplyPlace(GameObject& object, const Place& place) {
  auto* rt = object.GetComponent<RectTransform>();
  if (!rt) rt = &object.AddComponent<RectTransform>();
  rt->Place(place.anchor, place.position, place.size);
}

namespace {

// Common first step of the builders: the position and size in `place` apply to the outer object
// only.
GameObject& Child(GameObject& parent, std::string name, const Place& place) {
  GameObject& o = CreateUiObject(std::move(name), parent);
  ApplyPlace(o, place);
  return o;
}

// A darker shade of a colour, for the text shadow of buttons.
glm::vec4 Darker(glm::vec4 c, float k) { return {c.x * k, c.y * k, c.z * k, c.w}; }

}  // namespace

GameObject& CreatePanel(GameObject& parent, std::string name, const PanelDef& def) {
  GameObject& panel = Child(parent, std::move(name), def.place);
  Image& image = panel.AddComponent<Image>(Skin(&WidgetSkins::Panel), ImageType::Sliced);
  image.color = def.color;
  image.dropShadow.enabled = def.shadow;
  return panel;
}

Image& CreateImage(GameObject& parent, std::string name, const ImageDef& def) {
  GameObject& o = Child(parent, std::move(name), def.place);
  Image& image = o.AddComponent<Image>(def.sprite);
  image.color = def.color;
  // A sprite without borders keeps the image's default type, because it has no slices to hold
  // fixed.
  if (def.sprite && def.sprite->border != glm::vec4(0.0f)) image.type = ImageType::Sliced;
  return image;
}

namespace {
// One body for Text and RichText, so both label kinds keep the same sizing and shadow rules.
template <class T>
T& MakeLabel(GameObject& parent, std::string name, const LabelDef& def) {
  GameObject& o = Child(parent, std::move(name), def.place);
  T& label = o.AddComponent<T>();
  label.SetText(def.text);
  label.fontSize = def.fontSize;
  label.color = def.color;
  label.alignment = def.alignment;
  label.fontStyle = def.bold ? FontStyle::Bold : FontStyle::Regular;
  label.bestFit = true;
  // The lower limit never exceeds the wanted size: a 40 font may shrink to 18, while a 14 font
  // stays at 14.
  label.minFontSize = std::min(def.fontSize, 18.0f);
  if (def.bold) label.shadow.enabled = true;
  return label;
}
}  // namespace

Text& CreateLabel(GameObject& parent, std::string name, const LabelDef& def) {
  return MakeLabel<Text>(parent, std::move(name), def);
}

RichText& CreateRichLabel(GameObject& parent, std::string name, const LabelDef& def) {
  return MakeLabel<RichText>(parent, std::move(name), def);
}

Button& CreateButton(GameObject& parent, std::string name, const ButtonDef& def) {
  GameObject& o = Child(parent, std::move(name), def.place);
  Image& image = o.AddComponent<Image>(Skin(&WidgetSkins::Button), ImageType::Sliced);
  image.color = def.color;
  Button& button = o.AddComponent<Button>();
  button.targetGraphic = &image;
  if (!def.label.empty()) {
    GameObject& t = CreateUiObject("Text", o);
    // Above the lip of the skin, so the label sits on the button's face.
    t.GetComponent<RectTransform>()->Stretch(16.0f, 14.0f, 16.0f, 6.0f);
    Text& text = t.AddComponent<Text>(def.label);
    text.fontStyle = FontStyle::Bold;
    // A height of 100 gives 42; a height of 200 would give 84 and is held at 60.
    text.fontSize = def.fontSize > 0.0f ? def.fontSize : std::min(def.place.size.y * 0.42f, 60.0f);
    text.bestFit = true;
    text.minFontSize = 16.0f;
    text.shadow.enabled = true;
    // The shadow takes the button's own hue at 0.45 brightness: a red of 1.0 becomes 0.45, and
    // alpha is cut to 0.9 of the button's.
    text.shadow.color = Darker(def.color, 0.45f) * glm::vec4(1, 1, 1, 0.9f);
    text.shadow.offset = {0.0f, -0.07f};
    text.shadow.softness = 0.1f;
  }
  return button;
}

Button& CreateIconButton(GameObject& parent, std::string name, const IconButtonDef& def) {
  GameObject& o = Child(parent, std::move(name), def.place);
  Image& image = o.AddComponent<Image>(Skin(&WidgetSkins::Button), ImageType::Sliced);
  image.color = def.color;
  Button& button = o.AddComponent<Button>();
  button.targetGraphic = &image;
  GameObject& i = CreateUiObject("Icon", o);
  // Taken from the shorter side, so a wide button doesn't squeeze its icon.
  float inset = std::min(def.place.size.x, def.place.size.y) * 0.24f;
  // The bottom gap is larger than the top one, which lifts the icon onto the button's face. On a
  // 100 by 100 button the gaps are 24 at the sides, 28 below and 22 above.
  i.GetComponent<RectTransform>()->Stretch(inset, inset + 4.0f, inset, inset - 2.0f);
  Image& iconImage = i.AddComponent<Image>(def.icon);
  iconImage.preserveAspect = true;
  // The icon covers part of the button, so it lets pointers through to the button's own image.
  iconImage.raycastTarget = false;
  return button;
}

Slider& CreateSlider(GameObject& parent, std::string name, const SliderDef& def) {
  GameObject& o = Child(parent, std::move(name), def.place);
  // A slider 50 high gets a track of 20; one 20 high would get 8 and is raised to 12.
  const float trackH = std::max(def.place.size.y * 0.4f, 12.0f);
  GameObject& bg = CreateUiObject("Background", o);
  bg.GetComponent<RectTransform>()->StretchWidth(0.5f, trackH);
  Image& bgImage = bg.AddComponent<Image>(Skin(&WidgetSkins::Pill), ImageType::Sliced);
  bgImage.color = Theme().track;
  GameObject& fillArea = CreateUiObject("Fill Area", o);
  fillArea.GetComponent<RectTransform>()->StretchWidth(0.5f, trackH);
  GameObject& fill = CreateUiObject("Fill", fillArea);
  fill.GetComponent<RectTransform>()->Stretch();
  Image& fillImage = fill.AddComponent<Image>(Skin(&WidgetSkins::Pill), ImageType::Sliced);
  fillImage.color = def.fillColor;
  fillImage.raycastTarget = false;
  // The handle slides along an area inset by its radius, so it never hangs off the ends.
  const float knob = def.place.size.y;
  GameObject& slide = CreateUiObject("Handle Slide Area", o);
  // With a height of 50 the area loses 25 at each end, so the knob's centre stops 25 short of
  // either edge.
  slide.GetComponent<RectTransform>()->Stretch(knob * 0.5f, 0.0f, knob * 0.5f, 0.0f);
  GameObject& handle = CreateUiObject("Handle", slide);
  handle.GetComponent<RectTransform>()->Place(Anchor::Center, {0.0f, 0.0f}, {knob, knob});
  // Place comes first because it sets both axes; these three calls then redo the vertical one. The
  // handle keeps its width of `knob` but takes its height from the slide area.
  handle.GetComponent<RectTransform>()->SetAnchorMin(1, 0.0f);
  handle.GetComponent<RectTransform>()->SetAnchorMax(1, 1.0f);
  handle.GetComponent<RectTransform>()->SetSizeDelta(1, 0.0f);
  Image& knobImage = handle.AddComponent<Image>(Skin(&WidgetSkins::Knob));
  knobImage.color = glm::vec4(1.0f);
  Slider& slider = o.AddComponent<Slider>();
  slider.fillRect = fill.GetComponent<RectTransform>();
  slider.handleRect = handle.GetComponent<RectTransform>();
  slider.targetGraphic = &knobImage;
  // A scale of 1 keeps the handle at its size while it is pressed.
  slider.colors.pressedScale = 1.0f;
  // The range goes in before the value, so the value is never set against the slider's default
  // limits.
  slider.SetMinValue(def.minValue);
  slider.SetMaxValue(def.maxValue);
  slider.SetValueWithoutNotify(def.value);
  return slider;
}

Scrollbar& CreateScrollbar(GameObject& parent, std::string name, const ScrollbarDef& def) {
  GameObject& o = Child(parent, std::move(name), def.place);
  Image& track = o.AddComponent<Image>(Skin(&WidgetSkins::Pill), ImageType::Sliced);
  track.color = Theme().track;
  GameObject& area = CreateUiObject("Sliding Area", o);
  // Leaves a rim of 2 pixels of track visible around the handle.
  area.GetComponent<RectTransform>()->Stretch(2.0f, 2.0f, 2.0f, 2.0f);
  GameObject& handle = CreateUiObject("Handle", area);
  handle.GetComponent<RectTransform>()->Stretch();
  Image& handleImage = handle.AddComponent<Image>(Skin(&WidgetSkins::Pill), ImageType::Sliced);
  handleImage.color = glm::vec4(1.0f, 1.0f, 1.0f, 0.85f);
  Scrollbar& bar = o.AddComponent<Scrollbar>();
  bar.direction = def.direction;
  bar.handleRect = handle.GetComponent<RectTransform>();
  bar.targetGraphic = &handleImage;
  bar.colors.pressedScale = 1.0f;
  // For a bottom-to-top bar 1 is the top, where a list begins.
  bar.SetValueWithoutNotify(def.direction == ScrollbarDirection::BottomToTop ? 1.0f : 0.0f);
  return bar;
}

ScrollView& CreateScrollView(GameObject& parent, std::string name, const ScrollViewDef& def) {
  GameObject& o = Child(parent, std::move(name), def.place);
  const float barWidth = 18.0f;
  GameObject& viewport = CreateUiObject("Viewport", o);
  // Keeps 34 pixels free at the right: 18 for the scrollbar and 16 as a gap.
  viewport.GetComponent<RectTransform>()->Stretch(0.0f, 0.0f, barWidth + 16.0f, 0.0f);
  viewport.AddComponent<RectMask>();
  // Clear, but it takes pointers, so a drag between the cells still scrolls.
  Image& hit = viewport.AddComponent<Image>();
  hit.color = glm::vec4(0.0f);
  GameObject& content = CreateUiObject("Content", viewport);
  RectTransform& crt = *content.GetComponent<RectTransform>();
  // Anchored to the viewport's top edge with the pivot at the top, so extra height extends
  // downwards and the first row stays put. A width delta of 0 makes the content as wide as the
  // viewport.
  crt.SetAnchorMin({0.0f, 1.0f});
  crt.SetAnchorMax({1.0f, 1.0f});
  crt.SetPivot({0.5f, 1.0f});
  crt.SetSizeDelta({0.0f, def.place.size.y});
  // Without a cell size no layout is added, and the content keeps the height of the view set
  // above.
  if (def.cellSize != glm::vec2(0.0f)) {
    LayoutGroup& grid = content.AddComponent<LayoutGroup>();
    grid.SetKind(LayoutKind::Grid);
    grid.SetCellSize(def.cellSize);
    grid.SetSpacing(def.spacing);
    grid.SetPadding({def.spacing.x, def.spacing.y, def.spacing.x, def.spacing.y});
    grid.SetChildAlignment(TextAlign::UpperCenter);
    // Lets the grid set the content's size from its cells, replacing the starting height.
    grid.SetFitContent(true);
  }
  // The bar is 20 shorter than the list, so a list 600 high gets one of 580. Its default direction
  // starts it at the top, matching the content.
  Scrollbar& bar = CreateScrollbar(o, "Scrollbar", {.place = {Anchor::Right, {0.0f, 0.0f}, {barWidth, def.place.size.y - 20.0f}}});
  ScrollView& view = o.AddComponent<ScrollView>();
  view.content = &crt;
  view.viewport = viewport.GetComponent<RectTransform>();
  view.verticalScrollbar = &bar;
  return view;
}

Image& CreateProgressBar(GameObject& parent, std::string name, const ProgressBarDef& def) {
  GameObject& o = Child(parent, std::move(name), def.place);
  Image& bg = o.AddComponent<Image>(Skin(&WidgetSkins::Pill), ImageType::Sliced);
  bg.color = Theme().track;
  GameObject& f = CreateUiObject("Fill", o);
  // The rim grows with the bar but stays at least 3: a height of 40 gives 4.8, a height of 20
  // would give 2.4 and gets 3.
  const float inset = std::max(3.0f, def.place.size.y * 0.12f);
  f.GetComponent<RectTransform>()->Stretch(inset, inset, inset, inset);
  Image& fill = f.AddComponent<Image>(Skin(&WidgetSkins::Pill));
  fill.type = ImageType::Filled;  // with the pill's slices, so its ends stay round
  fill.fillMethod = FillMethod::Horizontal;
  fill.color = def.fillColor;
  fill.raycastTarget = false;
  // This image sits on the child "Fill"; to move or hide the whole bar, use that object's parent.
  return fill;
}

}  // namespace marksman::platform
