// The device clock, dates, and the network switch.
#include <gtest/gtest.h>

#include "support/engine_fixture.h"

namespace marksman::platform {
namespace {

TEST(DateTimeTest, ParsesIsoAndRejectsNonsense) {
  auto t = DateTime::ParseIso("2026-12-22T23:59:59");
  ASSERT_TRUE(t);
  EXPECT_EQ(*t, (DateTime{2026, 12, 22, 23, 59, 59}));
  EXPECT_TRUE(DateTime::ParseIso("2026-12-22 10:00:00Z"));
  EXPECT_EQ(DateTime::ParseIso("2024-02-29")->day, 29);
  // Each string fails for its own reason: no text, month 13, February 29 in 2025 (not a leap
  // year), hour 24, no date, and a good date followed by a time that is not digits.
  for (const char* bad : {"", "2026-13-01T00:00:00", "2025-02-29", "2026-12-22T24:00:00", "tomorrow", "2026-12-22Tnoon"}) {
    EXPECT_FALSE(DateTime::ParseIso(bad)) << bad;
  }
}

TEST(DateTimeTest, SecondsRoundTripAcrossMonthsAndYears) {
  DateTime t{2026, 12, 31, 23, 59, 59};
  DateTime next = DateTime::FromSeconds(t.ToSeconds() + 1);
  EXPECT_EQ(next, (DateTime{2027, 1, 1, 0, 0, 0}));
  // 2024 is a leap year, so one day of 86400 seconds after noon on February 28 is noon on the
  // 29th, not March 1.
  EXPECT_EQ(DateTime::FromSeconds(DateTime{2024, 2, 28, 12, 0, 0}.ToSeconds() + 86400).day, 29);
  EXPECT_EQ(DateTime::FromSeconds(0), (DateTime{1970, 1, 1, 0, 0, 0}));
}

class DeviceTest : public marksman::testing::EngineTest {};

TEST_F(DeviceTest, ClockRunsOnFromTheMomentItWasSet) {
  Device().SetClock({2026, 12, 22, 23, 59, 59});
  EXPECT_EQ(Device().Now(), (DateTime{2026, 12, 22, 23, 59, 59}));
  // Sixty frames make one second, just enough to carry 23:59:59 over midnight into the next day.
  engine.Frames(60);
  EXPECT_EQ(Device().Now(), (DateTime{2026, 12, 23, 0, 0, 0}));
  // Real time runs on at time scale 0 too.
  Time::SetScale(0.0f);
  engine.Frames(120);
  EXPECT_EQ(Device().Now(), (DateTime{2026, 12, 23, 0, 0, 2}));
}

TEST_F(DeviceTest, OfflineOverrideAndToggle) {
  Device().SetOfflineOverride(true);
  EXPECT_EQ(Device().Reachability(), NetworkReachability::NotReachable);
  // The toggle acts on the forced state set above: the first call lifts it, the second puts it
  // back.
  Device().ToggleOffline();
  EXPECT_NE(Device().Reachability(), NetworkReachability::NotReachable);
  Device().ToggleOffline();
  EXPECT_EQ(Device().Reachability(), NetworkReachability::NotReachable);
  EXPECT_EQ(Device().Platform(), RuntimePlatform::Android);
  EXPECT_EQ(ParsePlatform("LinuxPlayer"), RuntimePlatform::LinuxPlayer);
  EXPECT_FALSE(ParsePlatform("Amiga"));
}

}  // namespace
}  // namespace marksman::platform
