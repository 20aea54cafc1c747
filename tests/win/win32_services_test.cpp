// The Win32 timers and the hand-over of tasks to the window's thread, with
// the test's own thread as the window's: it pumps the messages itself.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/failure.h"
#include "platform/win32/services/win32_timer.h"
#include "platform/win32/services/window_thread_post.h"
#include "win32_message_pump.h"

namespace mw::win32 {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Runs the thread's messages until `done` holds or `limit` has passed;
// whether it held.

long long sinceMs(Clock::time_point start, Clock::time_point at) {
  return std::chrono::duration_cast<milliseconds>(at - start).count();
}

TEST(Win32TimerTest, ANewTimerIsEnabledWithIntervalZeroAndNeverFires) {
  Win32TimerFactory factory;
  auto timer = factory.createTimer();
  int ticks = 0;
  timer->setHandler([&] { ++ticks; });
  EXPECT_TRUE(timer->enabled());
  EXPECT_EQ(timer->interval(), 0);
  pumpFor(milliseconds(150));
  timer->setEnabled(true);
  timer->setInterval(0);
  pumpFor(milliseconds(150));
  EXPECT_EQ(ticks, 0);
  // Back to 0 from a running period stops it too.
  timer->setInterval(20);
  timer->setInterval(0);
  pumpFor(milliseconds(150));
  EXPECT_EQ(ticks, 0);
}

TEST(Win32TimerTest, FiresAtItsPeriodWhileEnabledAndStopsWhenDisabled) {
  Win32TimerFactory factory;
  auto owned = factory.createTimer();
  auto& timer = static_cast<Win32Timer&>(*owned);
  int ticks = 0;
  timer.setHandler([&] { ++ticks; });
  timer.setInterval(20);
  EXPECT_TRUE(pumpUntil([&] { return ticks >= 3; }));
  timer.setEnabled(false);
  EXPECT_FALSE(timer.counting());
  const int stopped = ticks;
  pumpFor(milliseconds(150));
  EXPECT_EQ(ticks, stopped);
  // Enabled again it fires again; a handler that raises does not stop it.
  timer.setHandler([&] {
    ++ticks;
    throw Failure("handler failed");
  });
  timer.setEnabled(true);
  EXPECT_TRUE(pumpUntil([&] { return ticks >= stopped + 2; }));
  timer.setHandler([&] {
    ++ticks;
    throw 42;  // not even a standard exception crosses the loop
  });
  const int before = ticks;
  EXPECT_TRUE(pumpUntil([&] { return ticks >= before + 2; }));
}

// A tick is timed from the last start of the count: a new interval starts
// it afresh, enabling an enabled timer does not. The margins are wide: a
// busy machine only makes a tick later, and each case tells an early tick
// from a late one by hundreds of milliseconds.
TEST(Win32TimerTest, ANewIntervalCountsFromNowAndReEnablingKeepsTheCount) {
  Win32TimerFactory factory;
  auto timer = factory.createTimer();
  std::vector<Clock::time_point> ticks;
  timer->setHandler([&] { ticks.push_back(Clock::now()); });

  timer->setInterval(600);
  pumpFor(milliseconds(300));
  ASSERT_TRUE(ticks.empty());
  const auto restarted = Clock::now();
  timer->setInterval(600);
  ASSERT_TRUE(pumpUntil([&] { return !ticks.empty(); }));
  EXPECT_GE(sinceMs(restarted, ticks.front()), 550) << "the count did not start afresh";

  ticks.clear();
  timer->setInterval(1000);
  const auto started = Clock::now();
  pumpFor(milliseconds(300));
  ASSERT_TRUE(ticks.empty());
  timer->setEnabled(true);  // already enabled: the count goes on
  ASSERT_TRUE(pumpUntil([&] { return !ticks.empty(); }));
  EXPECT_LT(sinceMs(started, ticks.front()), 1250) << "the count started afresh";
}

TEST(Win32TimerTest, ADisabledTimerTakesANewIntervalWithoutCounting) {
  Win32TimerFactory factory;
  auto owned = factory.createTimer();
  auto& timer = static_cast<Win32Timer&>(*owned);
  int ticks = 0;
  timer.setHandler([&] { ++ticks; });
  timer.setEnabled(false);
  timer.setInterval(20);
  EXPECT_FALSE(timer.counting());
  pumpFor(milliseconds(150));
  EXPECT_EQ(ticks, 0);
  timer.setEnabled(true);
  EXPECT_TRUE(timer.counting());
  EXPECT_TRUE(pumpUntil([&] { return ticks >= 1; }));
}

TEST(Win32TimerTest, TakesPeriodsUpToTheLargest32BitValueAndRefusesNegativeOnes) {
  Win32TimerFactory factory;
  auto owned = factory.createTimer();
  auto& timer = static_cast<Win32Timer&>(*owned);
  timer.setInterval(INT32_MAX);
  EXPECT_EQ(timer.interval(), INT32_MAX);
  EXPECT_TRUE(timer.counting());
  for (const std::int32_t refused : {-1, INT32_MIN}) {
    try {
      timer.setInterval(refused);
      ADD_FAILURE() << refused << " was taken";
    } catch (const Failure& e) {
      EXPECT_STREQ(e.what(), "Invalid property value");
    }
    EXPECT_EQ(timer.interval(), INT32_MAX);
    EXPECT_TRUE(timer.counting());
  }
}

TEST(Win32TimerTest, AHandlerMayDisableOrDestroyItsOwnTimer) {
  Win32TimerFactory factory;
  auto disabled = factory.createTimer();
  auto destroyed = factory.createTimer();
  auto other = factory.createTimer();
  int disabledTicks = 0;
  int destroyedTicks = 0;
  int otherTicks = 0;
  disabled->setHandler([&] {
    ++disabledTicks;
    disabled->setEnabled(false);
  });
  destroyed->setHandler([&] {
    ++destroyedTicks;
    destroyed.reset();
  });
  other->setHandler([&] { ++otherTicks; });
  disabled->setInterval(10);
  destroyed->setInterval(10);
  other->setInterval(10);
  // The others go on while the first two have each fired once.
  EXPECT_TRUE(pumpUntil([&] { return otherTicks >= 10; }));
  EXPECT_EQ(disabledTicks, 1);
  EXPECT_EQ(destroyedTicks, 1);
  EXPECT_EQ(destroyed, nullptr);
  EXPECT_FALSE(disabled->enabled());
}

TEST(Win32TimerTest, TimersOutliveTheirFactory) {
  auto factory = std::make_unique<Win32TimerFactory>();
  auto timer = factory->createTimer();
  factory.reset();
  int ticks = 0;
  timer->setHandler([&] { ++ticks; });
  timer->setInterval(10);
  EXPECT_TRUE(pumpUntil([&] { return ticks >= 2; }));
}

TEST(WindowThreadPostTest, RunsTasksFromOtherThreadsOnItsOwnInTheirOrder) {
  WindowThreadPost post;
  const DWORD windowThread = GetCurrentThreadId();
  constexpr int kTasks = 2000;
  std::vector<int> ran;
  bool allOnWindowThread = true;
  std::thread worker([&] {
    for (int i = 0; i < kTasks; ++i) {
      post.post([&, i] {
        allOnWindowThread = allOnWindowThread && GetCurrentThreadId() == windowThread;
        ran.push_back(i);
      });
    }
  });
  worker.join();
  EXPECT_TRUE(ran.empty()) << "nothing runs before the window's thread takes its messages";
  ASSERT_TRUE(pumpUntil([&] { return ran.size() == kTasks; }));
  EXPECT_TRUE(allOnWindowThread);
  for (int i = 0; i < kTasks; ++i) ASSERT_EQ(ran[static_cast<std::size_t>(i)], i);
}

// What a message box does while a task waits on it: the tasks behind keep
// running in its loop, still in their order.
TEST(WindowThreadPostTest, ATaskInAModalLoopDoesNotHoldUpTheOthers) {
  WindowThreadPost post;
  std::vector<int> ran;
  bool nestedSawOthers = false;
  post.post([&] {
    ran.push_back(1);
    nestedSawOthers = pumpUntil([&] { return ran.size() == 3; });
  });
  post.post([&] { ran.push_back(2); });
  post.post([&] {
    ran.push_back(3);
    throw std::runtime_error("a task's failure ends only that task");
  });
  post.post([&] { ran.push_back(4); });
  ASSERT_TRUE(pumpUntil([&] { return ran.size() == 4; }));
  EXPECT_TRUE(nestedSawOthers);
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 3, 4}));
}

TEST(WindowThreadPostTest, TasksLeftOrPostedOnceItIsGoneAreDroppedWithoutRunning) {
  auto post = std::make_unique<WindowThreadPost>();
  const auto poster = post->poster();
  const auto sentinel = std::make_shared<int>(0);
  int ran = 0;
  post->post([&ran, sentinel] { ++ran; });
  poster([&ran, sentinel] { ++ran; });
  EXPECT_EQ(sentinel.use_count(), 3);
  post.reset();
  EXPECT_EQ(sentinel.use_count(), 1) << "the waiting tasks went with it";
  std::thread late([&] { poster([&ran, sentinel] { ++ran; }); });
  late.join();
  EXPECT_EQ(sentinel.use_count(), 1) << "a late task is dropped at once";
  pumpFor(milliseconds(100));
  EXPECT_EQ(ran, 0);
}

// Threads that post while the object goes: every task either runs before or
// is dropped, none is kept.
TEST(WindowThreadPostTest, PostersRacingItsEndLeaveNothingBehind) {
  auto post = std::make_unique<WindowThreadPost>();
  const auto poster = post->poster();
  const auto sentinel = std::make_shared<int>(0);
  constexpr int kEach = 5000;
  int ran = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kEach; ++i) {
        poster([&ran, sentinel] { ++ran; });
        if (i % 64 == 0) std::this_thread::yield();
      }
    });
  }
  EXPECT_TRUE(pumpUntil([&] { return ran >= 200; }));
  post.reset();
  for (auto& thread : threads) thread.join();
  const int ranBefore = ran;
  pumpFor(milliseconds(50));
  EXPECT_EQ(ran, ranBefore) << "nothing ran once it was gone";
  EXPECT_LT(ran, 4 * kEach) << "the end came too late to race anything";
  EXPECT_EQ(sentinel.use_count(), 1);
}

}  // namespace
}  // namespace mw::win32
