// The first-person input map reads its axes by ids resolved from the
// bindings' names: an id taken before anything moved the axis still reads
// it, and a binding changed between frames is read under its new name.
#include <gtest/gtest.h>

#include "platform/fpkit/input_map.h"
#include "platform/input/input_system.h"

namespace marksman::platform {
namespace {

TEST(InputAxisIdTest, AnIdReadsWhatTheNameReads) {
  InputSystem input;
  const AxisId fire = input.ResolveAxis("Fire1");  // before anything held it
  EXPECT_EQ(input.GetAxis(fire), 0.0f);
  input.HoldAxis("Fire1", 1.0f);
  input.AddAxisDelta("Fire1", 0.25f);
  EXPECT_EQ(input.GetAxis(fire), 1.25f);
  EXPECT_EQ(input.GetAxis("Fire1"), 1.25f);
  EXPECT_EQ(input.ResolveAxis("Fire1"), fire);
  input.EndFrame();  // the movement counted for one frame, the hold stays
  EXPECT_EQ(input.GetAxis(fire), 1.0f);
  input.HoldAxis("Fire1", 0.0f);
  EXPECT_EQ(input.GetAxis(fire), 0.0f);
  // Nothing held: a movement alone still reads, for its frame only.
  input.AddAxisDelta("Mouse X", 0.5f);
  EXPECT_EQ(input.GetAxis("Mouse X"), 0.5f);
  input.EndFrame();
  EXPECT_EQ(input.GetAxis("Mouse X"), 0.0f);
  // Two held, one held again at another value and then let go: the other still reads.
  input.HoldAxis("Horizontal", 1.0f);
  input.HoldAxis("Vertical", -2.0f);
  input.HoldAxis("Vertical", -3.0f);
  input.HoldAxis("Vertical", 0.0f);
  input.HoldAxis("Vertical", 0.0f);
  EXPECT_EQ(input.GetAxis("Horizontal"), 1.0f);
  EXPECT_EQ(input.GetAxis("Vertical"), 0.0f);
  EXPECT_EQ(input.GetAxis("Never touched"), 0.0f);
  EXPECT_EQ(input.GetAxis(AxisId{-1}), 0.0f);
  EXPECT_EQ(input.GetAxis(AxisId{999}), 0.0f);
}

TEST(InputMapTest, ReadsTheAxesOfTheBindingsAsTheyAreInThisFrame) {
  InputSystem input;
  InputMap map;
  input.HoldAxis("Fire1", 1.0f);
  input.HoldAxis("Vertical", -0.5f);
  map.Refresh(input);
  EXPECT_TRUE(map.fireHold);
  EXPECT_EQ(map.moveY, -0.5f);
  // Rebound between frames: the old axis no longer counts, the new one does.
  map.bindings.fireAxis = "Fire2";
  map.bindings.moveYAxis = "Forward";
  map.Refresh(input);
  EXPECT_FALSE(map.fireHold);
  EXPECT_EQ(map.moveY, 0.0f);
  input.HoldAxis("Fire2", 1.0f);
  input.AddAxisDelta("Mouse Scroll Wheel", 2.0f);
  map.Refresh(input);
  EXPECT_TRUE(map.fireHold);
  EXPECT_EQ(map.mouseWheel, 2.0f);
  // Another input layer (a new engine) gets its own ids.
  InputSystem other;
  other.HoldAxis("Forward", 0.75f);
  map.Refresh(other);
  EXPECT_EQ(map.moveY, 0.75f);
  EXPECT_FALSE(map.fireHold);
}

}  // namespace
}  // namespace marksman::platform
