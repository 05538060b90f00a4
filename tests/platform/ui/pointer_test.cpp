/*
 * Plays pointer input into the interface and checks which controls and look axes respond. The
 * tests press, move and release at canvas positions and step frames in between, then read click
 * counts, pressed states or events heard. A control that takes a press keeps that pointer until
 * release, cancel or a scroll view's takeover, which decides both who hears the release and
 * whether the view turns. Where look movement matters, the axis is read after ProcessPointers and
 * before the next Frame.
 */
#include <gtest/gtest.h>

#include "platform/ui/pointer_events.h"
#include "platform/ui/scroll_view.h"
#include "ui_fixture.h"

namespace marksman::platform::testing {
namespace {

using Pointers = UiTest;

// A component standing in for a game controller that buttons call.
class Counter : public Component {
 public:
  // Raised through a reference captured by the listener, which dangles once the component is
  // destroyed.
  int clicks = 0;
};

TEST_F(Pointers, AButtonClicksWhenReleasedOverItOnly) {
  Button& play = CreateButton(*canvas_, "PlayButton", {.place = {Anchor::Center, {0, 0}, {300, 120}}, .label = "PLAY"});
  int clicks = 0;
  play.onClick.AddListener("Play_Function", [&] { ++clicks; });
  const glm::vec2 centre{960, 540};

  Tap(centre);
  EXPECT_EQ(clicks, 1);

  // Slid off before letting go: no click.
  Down(centre);
  Frame();
  EXPECT_TRUE(play.pressed());
  // The button spans 810 to 1110 by 480 to 600, so this point is well above it.
  Move({960, 900});
  Frame();
  Up({960, 900});
  Frame();
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(play.pressed());

  // Pressed elsewhere and released over it: no click either.
  Down({100, 100});
  Frame();
  Move(centre);
  Frame();
  Up(centre);
  Frame();
  EXPECT_EQ(clicks, 1);

  play.interactable = false;
  Tap(centre);
  EXPECT_EQ(clicks, 1);
  // Made interactable again first, so that the next tap fails only because the object is inactive.
  play.interactable = true;
  play.gameObject().SetActive(false);
  Tap(centre);
  EXPECT_EQ(clicks, 1);
}

TEST_F(Pointers, ABindingWhoseOwnerIsGoneIsSkipped) {
  Button& button = CreateButton(*canvas_, "HomeButton", {.place = {Anchor::Center, {0, 0}, {300, 120}}, .label = "HOME"});
  GameObject& holder = engine_->CreateObject("Controller");
  Counter& counter = holder.AddComponent<Counter>();
  // Naming the counter as owner ties the binding to its lifetime; the lambda's own reference could
  // not tell that the object is gone.
  button.onClick.AddListener("Home", counter, [&counter] { ++counter.clicks; });
  Tap({960, 540});
  EXPECT_EQ(counter.clicks, 1);
  engine_->Destroy(holder);
  Frame();
  Tap({960, 540});  // would touch freed memory if it ran (the sanitizers would say so)
  // A binding with a dead owner is passed over but stays in the list.
  EXPECT_EQ(button.onClick.ListenerCount(), 1u);
}

TEST_F(Pointers, ListenersMayRemoveListenersWhileTheClickRuns) {
  Button& button = CreateButton(*canvas_, "Once", {.place = {Anchor::Center, {0, 0}, {300, 120}}, .label = "ONCE"});
  int first = 0;
  int second = 0;
  button.onClick.AddListener("First", [&] {
    ++first;
    // This also removes the listener that is running, and the next line still uses its captures,
    // so the click must keep the callable alive until it returns. Second is dropped before its
    // turn, and Later first runs on the second click.
    button.onClick.RemoveAllListeners();
    button.onClick.AddListener("Later", [&] { ++second; });
  });
  button.onClick.AddListener("Second", [&] { ++second; });
  button.Click();
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 0);  // removed during the call, and the new one waits for the next
  button.Click();
  EXPECT_EQ(second, 1);
  EXPECT_TRUE(button.onClick.IsBoundTo("Later"));
  EXPECT_FALSE(button.onClick.IsBoundTo("First"));
}

TEST_F(Pointers, ADragThatStartsOnTheInterfaceDoesNotTurnTheView) {
  CreateButton(*canvas_, "FireButton", {.place = {Anchor::BottomRight, {-60, 60}, {200, 200}}, .label = ""});
  InputSystem& input = engine_->input();
  float turned = 0.0f;
  // Drags in five equal steps and sums the horizontal look movement. Each step reads the axis
  // before Frame runs, and the sum restarts on every call so that one drag cannot leak into the
  // next.
  auto dragAndSum = [&](glm::vec2 from, glm::vec2 to) {
    turned = 0.0f;
    Down(from);
    Frame();
    for (int i = 1; i <= 5; ++i) {
      Move(from + (to - from) * (static_cast<float>(i) / 5.0f));
      ui_->ProcessPointers();
      turned += input.GetAxis("Mouse X");
      Frame();
    }
    Up(to);
    Frame();
  };
  // From open ground: 300 reference pixels to the right turn the view by 30.
  dragAndSum({600, 500}, {900, 500});
  EXPECT_NEAR(turned, 30.0f, 0.01f);
  // From the fire button: the interface holds the pointer, the view stays.
  dragAndSum({1760, 160}, {1460, 160});
  // The button spans 1660 to 1860 by 60 to 260, so the drag ends well outside it at x = 1460.
  // Where the press began decides, not where the pointer is now.
  EXPECT_EQ(turned, 0.0f);
  EXPECT_FALSE(ui_->PointerClaimed(kMousePointer));
}

TEST_F(Pointers, ALookPadTurnsTheViewWhileItHoldsThePointer) {
  Image& pad = Box(*canvas_, "LookPad", {0, 0}, {800, 800});
  PointerEvents& events = pad.gameObject().AddComponent<PointerEvents>();
  // A claimed pointer otherwise leaves the look axes at rest; this flag lets the pad hold the
  // pointer and still turn the view.
  events.feedsLookAxes = true;
  Down({100, 100});
  Frame();
  EXPECT_TRUE(ui_->PointerClaimed(kMousePointer));
  EXPECT_TRUE(events.held());
  Move({100, 150});
  ui_->ProcessPointers();
  // The axes give a tenth of the distance in canvas units, so 50 units up read as 5.
  EXPECT_NEAR(engine_->input().GetAxis("Mouse Y"), 5.0f, 0.01f);
  Up({100, 150});
  Frame();
  EXPECT_FALSE(events.held());
}

TEST_F(Pointers, TheFireControlHearsItsPressAndReleaseEvenWhenReleasedElsewhere) {
  Image& fire = Box(*canvas_, "FireButton", {1600, 100}, {200, 200});
  PointerEvents& events = fire.gameObject().AddComponent<PointerEvents>();
  std::vector<std::string> heard;
  events.onPointerDown.AddListener("PointerDown", [&] { heard.push_back("down"); });
  events.onPointerUp.AddListener("PointerUp", [&] { heard.push_back("up"); });
  Down({1700, 200});
  Frame();
  // The input system reports the pointer as held even though a control has taken the press.
  EXPECT_TRUE(engine_->input().PointerHeld());
  Move({1000, 600});
  Frame();
  // Far outside the box, yet the release goes to the control that heard the press.
  Up({1000, 600});
  Frame();
  EXPECT_EQ(heard, (std::vector<std::string>{"down", "up"}));
  EXPECT_FALSE(engine_->input().PointerHeld());
}

TEST_F(Pointers, TwoFingersHoldTwoControlsAtOnce) {
  Image& fire = Box(*canvas_, "FireButton", {1600, 100}, {200, 200});
  PointerEvents& fireEvents = fire.gameObject().AddComponent<PointerEvents>();
  float turned = 0.0f;
  Down({1700, 200}, 1);
  // The second finger lands on open ground, so no control claims it.
  Down({400, 400}, 2);
  Frame();
  Move({500, 400}, 2);
  ui_->ProcessPointers();
  turned = engine_->input().GetAxis("Mouse X");
  Frame();
  // One finger holds the fire button, the other turns the view.
  EXPECT_TRUE(fireEvents.held());
  // Finger 2 moved 100 units, which gives 10. Claims are kept per pointer; a shared one would
  // leave this at 0.
  EXPECT_NEAR(turned, 10.0f, 0.01f);
  Up({1700, 200}, 1);
  Up({500, 400}, 2);
  Frame();
  EXPECT_FALSE(fireEvents.held());
}

TEST_F(Pointers, AScrollViewTakesOverADragStartedOnAButtonInIt) {
  ScrollView& view = CreateScrollView(*canvas_, "LevelScroll", {.place = {Anchor::Center, {0, 0}, {600, 400}}, .cellSize = {150, 150}});
  int clicks = 0;
  for (int i = 0; i < 12; ++i) {
    // The place is left empty because the view's content arranges its children in cells of the
    // given size.
    Button& b = CreateButton(view.content->gameObject(), "Level" + std::to_string(i + 1), {.place = {}, .label = ""});
    b.onClick.AddListener("StartLevel", [&] { ++clicks; });
  }
  ui_->Layout();
  const float top = view.content->CanvasRect().max.y;
  // A normalized position of 1 is the top of the list, and scrolling down lowers it.
  EXPECT_NEAR(view.verticalNormalizedPosition(), 1.0f, 1e-4f);
  // The first button sits at the top left of the list.
  glm::vec2 first = view.content->gameObject().Child(0)->GetComponent<RectTransform>()->CanvasPoint({0.5f, 0.5f});
  Button* firstButton = view.content->gameObject().Child(0)->GetComponent<Button>();
  Down(first);
  Frame();
  EXPECT_TRUE(firstButton->pressed());
  for (int i = 1; i <= 10; ++i) {
    Move(first + glm::vec2(0.0f, 20.0f * static_cast<float>(i)));
    Frame();
  }
  // Once the view takes over the drag the button is let go, so the release below cannot click it.
  EXPECT_FALSE(firstButton->pressed());
  Up(first + glm::vec2(0.0f, 200.0f));
  Frame();
  EXPECT_EQ(clicks, 0);
  EXPECT_GT(view.content->CanvasRect().max.y, top + 150.0f);
  EXPECT_LT(view.verticalNormalizedPosition(), 0.8f);
  // A plain tap on a button in the list still clicks it.
  for (int i = 0; i < 120; ++i) Frame();  // let it coast to a stop
  ui_->Layout();
  const UiRect shown = view.viewport->CanvasRect();
  // Negative coordinates mean no cell was found, which the assertion after the loop relies on.
  glm::vec2 visible(-1.0f);
  for (Transform* cell : view.content->transform().Children()) {
    UiRect r = cell->gameObject().GetComponent<RectTransform>()->CanvasRect();
    // Both corners must be inside: the centre of a partly hidden cell could lie beyond the
    // viewport, where it cannot be tapped.
    if (shown.Contains(r.min) && shown.Contains(r.max)) {
      visible = r.center();
      break;
    }
  }
  ASSERT_GE(visible.x, 0.0f) << "no button is wholly in view";
  Tap(visible);
  EXPECT_EQ(clicks, 1);
}

TEST_F(Pointers, ATouchPutAwayByTheWindowLetsGoWithoutClicking) {
  Button& b = CreateButton(*canvas_, "B", {.place = {Anchor::Center, {0, 0}, {300, 120}}, .label = "B"});
  int clicks = 0;
  b.onClick.AddListener("B", [&] { ++clicks; });
  Down({960, 540});
  Frame();
  // Cancel ends the press like a release, but without a click; it carries no meaningful position.
  ui_->QueuePointer({PointerPhase::Cancel, kMousePointer, {}});
  Frame();
  EXPECT_FALSE(b.pressed());
  EXPECT_FALSE(engine_->input().PointerHeld());
  EXPECT_EQ(clicks, 0);
}

}  // namespace
}  // namespace marksman::platform::testing
