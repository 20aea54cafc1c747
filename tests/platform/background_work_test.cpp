// The work off the window's thread, with a queue standing in for the
// window's loop.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <future>
#include <iterator>
#include <memory>
#include <thread>

#include "harness/task_queue.h"
#include "platform/threads/thread_background_work.h"

namespace mw::test {
namespace {

using namespace std::chrono_literals;

TEST(ThreadBackgroundWork, WorkRunsOnAThreadOfItsOwnAndWhatFollowsOnTheWindowsThread) {
  TaskQueue loop;
  ThreadBackgroundWork work(loop.post());
  const std::unique_ptr<BackgroundTask> task = work.createTask();
  const std::thread::id window = std::this_thread::get_id();
  std::thread::id worker;
  std::thread::id followedOn;
  int done = 0;
  task->run([&] { worker = std::this_thread::get_id(); },
            [&] {
              followedOn = std::this_thread::get_id();
              ++done;
            });
  ASSERT_TRUE(loop.runUntil([&] { return done > 0; }));
  EXPECT_NE(worker, window);
  EXPECT_NE(worker, std::thread::id());
  EXPECT_EQ(followedOn, window);
  // Once, and the task takes the next run.
  task->run([] {}, [&] { ++done; });
  ASSERT_TRUE(loop.runUntil([&] { return done == 2; }));
  EXPECT_FALSE(loop.runUntil([&] { return done > 2; }, 100ms));
}

// A cancel, a newer run and the task's end each drop what was to follow,
// also when the work has already ended and it waits in the loop.
TEST(ThreadBackgroundWork, WhatFollowsADroppedRunNeverRuns) {
  enum class Drop { cancel, newerRun, taskEnds };
  for (const Drop drop : {Drop::cancel, Drop::newerRun, Drop::taskEnds}) {
    SCOPED_TRACE(static_cast<int>(drop));
    TaskQueue loop;
    ThreadBackgroundWork work(loop.post());
    std::unique_ptr<BackgroundTask> task = work.createTask();
    std::atomic<bool> worked{false};
    bool followed = false;
    task->run([&] { worked = true; }, [&] { followed = true; });
    // The work has ended and what follows it waits in the loop.
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (loop.pending() == 0 && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(1ms);
    }
    ASSERT_EQ(loop.pending(), 1u);
    EXPECT_TRUE(worked);
    bool newer = false;
    switch (drop) {
      case Drop::cancel:
        task->cancel();
        break;
      case Drop::newerRun:
        task->run([] {}, [&] { newer = true; });
        break;
      case Drop::taskEnds:
        task.reset();
        break;
    }
    loop.runUntil([] { return false; }, 200ms);
    EXPECT_FALSE(followed);
    EXPECT_EQ(newer, drop == Drop::newerRun);
  }
}

// The factory's end waits for work still running, which owns what it
// touches; what would have followed it never runs.
TEST(ThreadBackgroundWork, TheEndWaitsForWorkStillRunning) {
  TaskQueue loop;
  auto finished = std::make_shared<std::atomic<bool>>(false);
  std::promise<void> started;
  bool followed = false;
  {
    ThreadBackgroundWork work(loop.post());
    std::unique_ptr<BackgroundTask> task = work.createTask();
    task->run(
        [finished, &started] {
          started.set_value();
          std::this_thread::sleep_for(300ms);
          *finished = true;
        },
        [&] { followed = true; });
    started.get_future().wait();
    task.reset();
  }
  EXPECT_TRUE(*finished);
  loop.runUntil([] { return false; }, 100ms);
  EXPECT_FALSE(followed);
}

std::size_t threadCount() {
  return static_cast<std::size_t>(
      std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                    std::filesystem::directory_iterator()));
}

// Many runs one after the other: a thread exists only while it works.
TEST(ThreadBackgroundWork, ThreadsLiveOnlyWhileTheyWork) {
  TaskQueue loop;
  ThreadBackgroundWork work(loop.post());
  const std::unique_ptr<BackgroundTask> task = work.createTask();
  const std::size_t atRest = threadCount();
  std::size_t whileWorking = 0;
  for (int i = 0; i < 50; ++i) {
    bool done = false;
    task->run([&] { whileWorking = std::max(whileWorking, threadCount()); }, [&] { done = true; });
    ASSERT_TRUE(loop.runUntil([&] { return done; }));
  }
  EXPECT_GT(whileWorking, atRest);
  const auto end = std::chrono::steady_clock::now() + 5s;
  while (threadCount() != atRest && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_EQ(threadCount(), atRest);
}

}  // namespace
}  // namespace mw::test
