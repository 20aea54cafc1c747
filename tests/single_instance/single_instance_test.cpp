// The single-instance bindings: a later process finds the running one and
// brings it to the front, whatever the first left behind.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QTest>
#include <QUuid>
#include <string>

#include "platform/failure.h"
#include "platform/qt/single_instance/qt_single_instance.h"
#if MW_TEST_UNIX_SINGLE_INSTANCE
#include "platform/qt/single_instance/unix_single_instance.h"
#endif
#include "single_instance_child.h"

namespace mw::test {
namespace {

// A title of this run's own, so that a gadget running for the same user is
// never disturbed.
std::string uniqueTitle() {
  return "MW INSTANCE TEST " + QUuid::createUuid().toString(QUuid::Id128).left(12).toStdString();
}

// Both bindings keep the same contract; the Unix one is the gadget's on
// POSIX systems, the Qt one elsewhere.
template <typename T>
struct SingleInstanceKind;
template <>
struct SingleInstanceKind<QtSingleInstance> {
  static constexpr const char* name = "qt";
};
#if MW_TEST_UNIX_SINGLE_INSTANCE
template <>
struct SingleInstanceKind<UnixSingleInstance> {
  static constexpr const char* name = "unix";
};
using SingleInstanceBindings = ::testing::Types<QtSingleInstance, UnixSingleInstance>;
#else
using SingleInstanceBindings = ::testing::Types<QtSingleInstance>;
#endif

template <typename T>
class SingleInstanceTest : public ::testing::Test {
 protected:
  // Another process that claims the instance for title and waits to be
  // brought to the front; killed again when the test ends.
  struct OtherProcess {
    QProcess process;
    ~OtherProcess() {
      if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(5000);
      }
    }
  };

  static void startOther(OtherProcess& other, const std::string& title) {
    other.process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    other.process.start(
        QCoreApplication::applicationFilePath(),
        {QString::fromStdString(kChildTitleOption + title),
         QLatin1String(kChildKindOption) + QLatin1String(SingleInstanceKind<T>::name)});
    ASSERT_TRUE(other.process.waitForStarted(5000));
    QByteArray said;
    while (!said.contains("ready") && other.process.waitForReadyRead(10000)) {
      said += other.process.readAll();
    }
    ASSERT_TRUE(said.contains("ready")) << said.toStdString();
  }
};
TYPED_TEST_SUITE(SingleInstanceTest, SingleInstanceBindings);

TYPED_TEST(SingleInstanceTest, ALaterProcessFindsTheRunningOneAndBringsItToTheFront) {
  const std::string title = uniqueTitle();
  typename TestFixture::OtherProcess other;
  ASSERT_NO_FATAL_FAILURE(TestFixture::startOther(other, title));

  TypeParam later(title, [] {});
  EXPECT_TRUE(later.previousInstanceRunning());
  EXPECT_TRUE(later.previousInstanceRunning());
  later.activate(title);
  ASSERT_TRUE(other.process.waitForFinished(10000));
  EXPECT_EQ(other.process.exitCode(), 0);
  EXPECT_TRUE(other.process.readAll().contains("activated"));

  // The first one has ended: the instance is free again, and once claimed
  // this process keeps it.
  EXPECT_FALSE(later.previousInstanceRunning());
  EXPECT_FALSE(later.previousInstanceRunning());
  TypeParam another(title, [] {});
  EXPECT_TRUE(another.previousInstanceRunning());
}

TYPED_TEST(SingleInstanceTest, AKilledInstanceLeavesNothingThatStopsTheNext) {
  const std::string title = uniqueTitle();
  typename TestFixture::OtherProcess other;
  ASSERT_NO_FATAL_FAILURE(TestFixture::startOther(other, title));
  other.process.kill();  // no clean-up of its own
  ASSERT_TRUE(other.process.waitForFinished(5000));

  // Its lock and socket are left behind; the next start claims the instance
  // and answers on the socket's name.
  int calls = 0;
  TypeParam next(title, [&] { ++calls; });
  EXPECT_FALSE(next.previousInstanceRunning());
  TypeParam later(title, [] {});
  EXPECT_TRUE(later.previousInstanceRunning());
  later.activate(title);
  EXPECT_TRUE(QTest::qWaitFor([&] { return calls == 1; }, 5000));
}

TYPED_TEST(SingleInstanceTest, ActivationFailsWhenNoInstanceListens) {
  TypeParam mine(uniqueTitle(), [] {});
  EXPECT_THROW(mine.activate(uniqueTitle()), Failure);
}

TYPED_TEST(SingleInstanceTest, TheRunningInstanceIsCalledBackOnItsOwnThread) {
  const std::string title = uniqueTitle();
  int calls = 0;
  TypeParam first(title, [&] { ++calls; });
  ASSERT_FALSE(first.previousInstanceRunning());
  TypeParam second(title, [] {});
  second.activate(title);
  EXPECT_TRUE(QTest::qWaitFor([&] { return calls == 1; }, 5000));
  // One request, one call.
  QTest::qWait(100);
  EXPECT_EQ(calls, 1);
}

#if MW_TEST_UNIX_SINGLE_INSTANCE
// The gadget of an earlier version, on Qt's local sockets, and this one find
// each other either way round.
TEST(UnixSingleInstanceTest, FindsAndIsFoundByTheQtBinding) {
  const std::string title = uniqueTitle();
  int unixCalls = 0;
  int qtCalls = 0;
  {
    UnixSingleInstance first(title, [&] { ++unixCalls; });
    ASSERT_FALSE(first.previousInstanceRunning());
    QtSingleInstance later(title, [] {});
    EXPECT_TRUE(later.previousInstanceRunning());
    later.activate(title);
    EXPECT_TRUE(QTest::qWaitFor([&] { return unixCalls == 1; }, 5000));
  }
  QtSingleInstance first(title, [&] { ++qtCalls; });
  ASSERT_FALSE(first.previousInstanceRunning());
  UnixSingleInstance later(title, [] {});
  EXPECT_TRUE(later.previousInstanceRunning());
  later.activate(title);
  EXPECT_TRUE(QTest::qWaitFor([&] { return qtCalls == 1; }, 5000));
}
#endif

}  // namespace
}  // namespace mw::test
