// The sandbox worker thread: callbacks run on it, at the frame their latency
// says, in lockstep with the frames (and racing them without lockstep).
#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/online/sandbox_worker.h"
#include "platform/online/service_task.h"

namespace marksman::platform {
namespace {

TEST(ThreadsSandboxWorker, RunsTasksOnItsThreadAtTheirMomentInOrder) {
  SandboxWorker worker(true);
  std::vector<int> ran;  // written by the worker only; lockstep makes reading it safe between Advances
  std::thread::id ranOn;
  worker.Advance(1.0);
  worker.Post(0.5, [&] { ran.push_back(2); });
  worker.Post(0.0, [&] {
    ran.push_back(1);
    ranOn = std::this_thread::get_id();
    // A continuation posted by running work follows within the same moment.
    worker.Post(0.0, [&] { ran.push_back(11); });
  });
  EXPECT_TRUE(ran.empty()) << "nothing runs inside the call that posted it";
  worker.Advance(1.0);
  EXPECT_TRUE(ran.empty()) << "a task posted during a frame is due after that frame's moment";
  worker.Advance(1.1);
  ASSERT_EQ(ran, (std::vector<int>{1, 11}));
  EXPECT_NE(ranOn, std::this_thread::get_id());
  worker.Advance(1.4);
  EXPECT_EQ(ran.size(), 2u);
  worker.Advance(1.6);
  EXPECT_EQ(ran, (std::vector<int>{1, 11, 2}));
}

TEST(ThreadsSandboxWorker, TaskContinuationsRunOnTheWorkerAfterCompletion) {
  SandboxWorker worker(true);
  auto task = Task<int>::Pending([&](std::function<void()> fn) { worker.Post(0.0, std::move(fn)); });
  std::atomic<int> seen{0};
  std::atomic<bool> chained{false};
  task.ContinueWith([&](const Task<int>& t) { seen = t.Result(); }).ContinueWith([&](const Task<Nothing>&) {
    chained = seen.load() == 7;
  });
  worker.Post(0.25, [task] { task.Complete(7); });
  worker.Advance(0.1);
  EXPECT_EQ(seen.load(), 0);
  worker.Advance(0.3);
  EXPECT_EQ(seen.load(), 7);
  EXPECT_TRUE(chained.load()) << "a chained continuation runs in the same moment";
  // Attached after completion: still runs, on the worker, at the next moment.
  std::atomic<bool> late{false};
  task.ContinueWith([&](const Task<int>&) { late = true; });
  worker.Advance(0.4);
  EXPECT_TRUE(late.load());
}

TEST(ThreadsSandboxWorker, WithoutLockstepTasksRaceTheFramesAndStillAllRun) {
  SandboxWorker worker(false);
  std::atomic<int> count{0};
  worker.Advance(0.0);
  for (int i = 0; i < 200; ++i) worker.Post(0.0, [&] { count.fetch_add(1, std::memory_order_relaxed); });
  double now = 0.0;
  for (int frame = 0; frame < 50; ++frame) worker.Advance(now += 1.0 / 60.0);
  worker.WaitIdle();
  EXPECT_EQ(count.load(), 200);
}

}  // namespace
}  // namespace marksman::platform
