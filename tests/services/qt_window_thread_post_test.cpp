#include "platform/qt/services/qt_window_thread_post.h"

#include <gtest/gtest.h>

#include <QTest>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/callback_barrier.h"

namespace mw::test {
namespace {

// A task posted from a worker, as a transfer's completion is, runs on the
// window's thread; one that fails leaves the barrier's line and the loop
// goes on to the next.
TEST(QtWindowThreadPostTest, AFailingTaskIsReportedAndTheNextOneStillRuns) {
  std::vector<std::string> reported;
  const UncaughtReportScope scope([&](const std::string& where, const std::string& what) {
    reported.push_back(where + " : " + what);
  });
  const std::thread::id windowThread = std::this_thread::get_id();
  std::thread::id ranOn;
  bool ran = false;
  std::thread worker([&] {
    postToWindowThread([] { throw std::runtime_error("Object variable not set"); });
    postToWindowThread([&] {
      ranOn = std::this_thread::get_id();
      ran = true;
    });
  });
  worker.join();
  EXPECT_FALSE(ran) << "queued, not run on the poster's thread";
  ASSERT_TRUE(QTest::qWaitFor([&] { return ran; }));
  EXPECT_EQ(ranOn, windowThread);
  EXPECT_EQ(reported, std::vector<std::string>{"posted task : Object variable not set"});
}

}  // namespace
}  // namespace mw::test
