// Timed routines and scheduled calls.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/engine_fixture.h"

namespace marksman::platform {
namespace {

using marksman::testing::EngineTest;

// Supplies coroutines that append to a list of events as they pass their waits; the fixture puts
// one such component on an object, and the tests start its routines, advance the engine and
// compare the list. Waits are tried against game time, real time, conditions and nested routines,
// then against stopping, disabling, deactivation and destruction. The later tests do the same for
// named calls scheduled on the component, which count in local variables instead.
class Host : public Component {
 public:
  std::vector<std::string> events;

  // The tag is taken by value so that it lives in the coroutine's frame; a reference to a
  // temporary would dangle after the first wait. The frame number is read on resuming, which gives
  // "half@30".
  Routine WaitGame(float s, std::string tag) {
    co_await WaitSeconds{s};
    events.push_back(tag + "@" + std::to_string(Time::FrameCount()));
  }
  Routine WaitReal(float s) {
    co_await WaitRealSeconds{s};
    events.push_back("real");
  }
  // The flag is read through the pointer at each test, so the caller's variable must outlive the
  // routine.
  Routine UntilFlag(const bool* flag) {
    co_await WaitUntil{[flag] { return *flag; }};
    events.push_back("flag");
  }
  Routine Inner() {
    events.push_back("inner-start");
    co_await WaitSeconds{0.1f};
    events.push_back("inner-end");
  }
  Routine Outer() {
    events.push_back("outer-start");
    co_await Inner();
    events.push_back("outer-end");
  }
  Routine StopsItself() {
    events.push_back("before");
    // Called while this routine is itself running. A coroutine may be destroyed only when
    // suspended, so the stop can free it no earlier than the wait below.
    StopAllRoutines();
    co_await NextFrame{};
    events.push_back("after");  // never reached
  }
};

class RoutineTest : public EngineTest {
 protected:
  // The base class is built first, so engine already exists when this initializer runs.
  Host& host = engine.CreateObject("host").AddComponent<Host>();
};

TEST_F(RoutineTest, RoutineRunsAtOnceUpToItsFirstWait) {
  host.StartRoutine(host.Outer());
  EXPECT_EQ(host.events, (std::vector<std::string>{"outer-start", "inner-start"}));
  RunFor(0.2);
  EXPECT_EQ(host.events, (std::vector<std::string>{"outer-start", "inner-start", "inner-end", "outer-end"}));
}

TEST_F(RoutineTest, GameSecondsEndOnTheFrameThatReachesThem) {
  // 30 frames of 1/60 s make exactly 0.5 s.
  host.StartRoutine(host.WaitGame(0.5f, "half"));
  // 29 frames make about 0.483 s, just short of the wait; the 30th reaches it.
  engine.Frames(29);
  EXPECT_TRUE(host.events.empty());
  engine.Frame();
  EXPECT_EQ(host.events, std::vector<std::string>{"half@30"});
}

TEST_F(RoutineTest, TimeScaleZeroHoldsGameWaitsButNotRealOnes) {
  host.StartRoutine(host.WaitGame(0.1f, "game"));
  host.StartRoutine(host.WaitReal(0.1f));
  // Set after both routines have started, so waits already under way must follow the change too.
  Time::SetScale(0.0f);
  engine.Frames(60);
  EXPECT_EQ(host.events, std::vector<std::string>{"real"});
  Time::SetScale(1.0f);
  // 0.1 s is six frames at full speed, and the seventh leaves room for rounding.
  engine.Frames(7);
  ASSERT_EQ(host.events.size(), 2u);
  EXPECT_EQ(host.events[1].substr(0, 5), "game@");
}

TEST_F(RoutineTest, ConditionIsTestedOnLaterFrames) {
  bool flag = true;
  host.StartRoutine(host.UntilFlag(&flag));
  EXPECT_TRUE(host.events.empty()) << "a wait lasts at least until the next frame";
  engine.Frame();
  EXPECT_EQ(host.events, std::vector<std::string>{"flag"});
}

TEST_F(RoutineTest, StopByNameLeavesOthersRunning) {
  host.StartRoutine("a", host.WaitGame(0.1f, "a"));
  host.StartRoutine("b", host.WaitGame(0.1f, "b"));
  // A second routine under a name already in use runs beside the first, and stopping by that name
  // ends both.
  host.StartRoutine("a", host.WaitGame(0.1f, "a2"));
  EXPECT_TRUE(host.IsRoutineRunning("a"));
  host.StopRoutine("a");
  EXPECT_FALSE(host.IsRoutineRunning("a"));
  RunFor(0.2);
  ASSERT_EQ(host.events.size(), 1u);
  EXPECT_EQ(host.events[0].substr(0, 2), "b@");
}

TEST_F(RoutineTest, StopByHandleAndStopAll) {
  RoutineHandle h = host.StartRoutine(host.WaitGame(0.1f, "h"));
  host.StartRoutine(host.WaitGame(0.1f, "other"));
  host.StopRoutine(h);
  EXPECT_EQ(host.RunningRoutineCount(), 1);
  host.StopAllRoutines();
  EXPECT_EQ(host.RunningRoutineCount(), 0);
  RunFor(0.2);
  EXPECT_TRUE(host.events.empty());
}

// The two halves differ in one step. Disabling the component leaves its wait counting, so "kept"
// arrives, while switching the object off ends the routine for good: switching it on again does
// not bring "stopped" back.
TEST_F(RoutineTest, DeactivationStopsRoutinesAndDisablingDoesNot) {
  host.StartRoutine(host.WaitGame(0.1f, "kept"));
  host.SetEnabled(false);
  RunFor(0.2);
  EXPECT_EQ(host.events.size(), 1u) << "a disabled component's routines run on";
  host.SetEnabled(true);
  host.StartRoutine(host.WaitGame(0.1f, "stopped"));
  host.gameObject().SetActive(false);
  host.gameObject().SetActive(true);
  RunFor(0.2);
  EXPECT_EQ(host.events.size(), 1u);
  EXPECT_EQ(host.RunningRoutineCount(), 0);
}

TEST_F(RoutineTest, RoutinesDieWithTheirComponent) {
  Host& other = engine.CreateObject("other").AddComponent<Host>();
  other.StartRoutine(other.WaitGame(0.1f, "x"));
  engine.Destroy(other.gameObject());
  engine.Frame();
  // Counts routines across the engine; the fixture's own host has started none, so 0 means the
  // destroyed component's routine is gone.
  EXPECT_EQ(engine.RoutineCount(), 0u);
  RunFor(0.2);  // nothing resumes a freed frame (ASan would see it)
}

TEST_F(RoutineTest, InactiveObjectStartsNoRoutine) {
  host.gameObject().SetActive(false);
  // The coroutine is still created by the call, but it is not taken on, and the handle that comes
  // back tests false.
  EXPECT_FALSE(static_cast<bool>(host.StartRoutine(host.WaitGame(0.1f, "no"))));
  EXPECT_EQ(engine.RoutineCount(), 0u);
}

TEST_F(RoutineTest, RoutineMayStopItself) {
  host.StartRoutine(host.StopsItself());
  RunFor(0.1);
  EXPECT_EQ(host.events, std::vector<std::string>{"before"});
  EXPECT_EQ(host.RunningRoutineCount(), 0);
}

TEST_F(RoutineTest, ScheduledRepeatingCallsRunAfterDelayThenEveryInterval) {
  std::vector<double> at;
  host.ScheduleRepeating("LoadBannerAd", 2.0f, 3.0f, [&] { at.push_back(engine.time().time); });
  EXPECT_TRUE(host.IsScheduled("LoadBannerAd"));
  RunFor(8.5);
  // Calls fall due at 2, 5 and 8 s, and the next would come at 11 s, after the 8.5 s run. Each may
  // be up to one frame late, hence the tolerance of 1/60 s.
  ASSERT_EQ(at.size(), 3u);
  EXPECT_NEAR(at[0], 2.0, 1.0 / 60 + 1e-6);
  EXPECT_NEAR(at[1], 5.0, 1.0 / 60 + 1e-6);
  EXPECT_NEAR(at[2], 8.0, 1.0 / 60 + 1e-6);
  host.CancelScheduled("LoadBannerAd");
  EXPECT_FALSE(host.IsScheduled("LoadBannerAd"));
  // Runs on to 12.5 s, past the 11 s at which a call still scheduled would have fired.
  RunFor(4.0);
  EXPECT_EQ(at.size(), 3u);
}

TEST_F(RoutineTest, OneShotCallAndCancelFromInsideItself) {
  int once = 0;
  int repeats = 0;
  host.Schedule("once", 0.5f, [&] { ++once; });
  host.ScheduleRepeating("self", 0.0f, 0.1f, [&] {
    // Cancels the schedule from within its own call. Left alone it would fire about twenty times
    // in the 2 s run, so a count of 3 shows that the cancel held.
    if (++repeats == 3) host.CancelScheduled("self");
  });
  RunFor(2.0);
  EXPECT_EQ(once, 1);
  EXPECT_EQ(repeats, 3);
}

TEST_F(RoutineTest, ScheduledCallsStandStillAtTimeScaleZero) {
  int calls = 0;
  host.ScheduleRepeating("tick", 0.1f, 0.1f, [&] { ++calls; });
  Time::SetScale(0.0f);
  engine.Frames(120);
  EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace marksman::platform
