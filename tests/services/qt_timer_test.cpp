// The timer binding over QTimer on the window's thread.
#include "platform/qt/services/qt_timer.h"

#include <gtest/gtest.h>

#include <QTest>
#include <cstdint>

#include "platform/failure.h"

namespace mw::test {
namespace {

// Checks a timer through real waits: QTest::qWait and qWaitFor run the event loop of the test's
// thread, so ticks can arrive and call the handler while the test waits. An interval of zero gives
// no ticks even while the timer is enabled, and counting() and remainingMs() show the state of the
// countdown without waiting for a tick.
TEST(QtTimerTest, ANewTimerIsEnabledWithIntervalZeroAndNeverFires) {
  QtTimerFactory factory;
  auto timer = factory.createTimer();
  int ticks = 0;
  timer->setHandler([&] { ++ticks; });
  EXPECT_TRUE(timer->enabled());
  EXPECT_EQ(timer->interval(), 0);
  QTest::qWait(100);
  EXPECT_EQ(ticks, 0);
  timer->setEnabled(true);
  timer->setInterval(0);
  QTest::qWait(100);
  EXPECT_EQ(ticks, 0);
}

TEST(QtTimerTest, FiresAtItsPeriodWhileEnabledAndStopsWhenDisabled) {
  QtTimer timer;
  int ticks = 0;
  timer.setHandler([&] { ++ticks; });
  timer.setInterval(20);
  EXPECT_TRUE(QTest::qWaitFor([&] { return ticks >= 3; }, 5000));
  timer.setEnabled(false);
  EXPECT_FALSE(timer.counting());
  const int stopped = ticks;
  QTest::qWait(100);
  EXPECT_EQ(ticks, stopped);
  // Enabled again it fires again; a handler that raises does not stop it.
  timer.setHandler([&] {
    ++ticks;
    throw Failure("handler failed");
  });
  timer.setEnabled(true);
  // Two more ticks are needed: the first one throws, and the second shows that the timer survived
  // it.
  EXPECT_TRUE(QTest::qWaitFor([&] { return ticks >= stopped + 2; }, 5000));
}

TEST(QtTimerTest, ANewIntervalCountsFromNowAndReEnablingKeepsTheCount) {
  QtTimer timer;
  timer.setInterval(1000);
  QTest::qWait(300);
  timer.setEnabled(true);  // already enabled: the count goes on
  // About 700 of the 1000 ms should be left after the 300 ms wait; a restarted count would show
  // nearly 1000.
  EXPECT_LE(timer.remainingMs(), 750);
  timer.setInterval(1000);  // counts afresh
  EXPECT_GT(timer.remainingMs(), 900);
  timer.setEnabled(false);
  timer.setInterval(500);
  EXPECT_FALSE(timer.counting());
  timer.setEnabled(true);
  EXPECT_TRUE(timer.counting());
}

TEST(QtTimerTest, TakesPeriodsUpToTheLargest32BitValueAndRefusesNegativeOnes) {
  QtTimer timer;
  timer.setInterval(INT32_MAX);
  EXPECT_EQ(timer.interval(), INT32_MAX);
  EXPECT_TRUE(timer.counting());
  EXPECT_THROW(timer.setInterval(-1), Failure);
  EXPECT_EQ(timer.interval(), INT32_MAX);
}

}  // namespace
}  // namespace mw::test
