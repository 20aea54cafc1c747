// Runs the single-instance tests inside a QCoreApplication (the bindings
// need its event loop, no display), or, given the child options, plays the
// other process those tests start.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "platform/qt/single_instance/qt_single_instance.h"
#if MW_TEST_UNIX_SINGLE_INSTANCE
#include "platform/qt/single_instance/unix_single_instance.h"
#endif
#include "single_instance_child.h"

namespace {

// Exit codes: 0 activated, 3 the instance was already taken, 4 never
// activated, 5 no such binding here.
int runChild(const std::string& kind, const std::string& title) {
  bool activated = false;
  const auto onActivate = [&] {
    activated = true;
    QCoreApplication::quit();
  };
  std::unique_ptr<mw::SingleInstance> instance;
  if (kind == "qt") instance = std::make_unique<mw::QtSingleInstance>(title, onActivate);
#if MW_TEST_UNIX_SINGLE_INSTANCE
  if (kind == "unix") instance = std::make_unique<mw::UnixSingleInstance>(title, onActivate);
#endif
  if (!instance) return 5;
  if (instance->previousInstanceRunning()) return 3;
  std::printf("ready\n");
  std::fflush(stdout);
  // A parent that dies without asking must not leave this one behind.
  QTimer::singleShot(10000, [] { QCoreApplication::quit(); });
  QCoreApplication::exec();
  if (!activated) return 4;
  std::printf("activated\n");
  std::fflush(stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);

  std::string childTitle;
  std::string childKind = "qt";
  for (int i = 1; i < argc; ++i) {
    const std::size_t titleLength = std::strlen(mw::test::kChildTitleOption);
    const std::size_t kindLength = std::strlen(mw::test::kChildKindOption);
    if (std::strncmp(argv[i], mw::test::kChildTitleOption, titleLength) == 0) {
      childTitle = argv[i] + titleLength;
    } else if (std::strncmp(argv[i], mw::test::kChildKindOption, kindLength) == 0) {
      childKind = argv[i] + kindLength;
    }
  }

  QCoreApplication app(argc, argv);
  if (!childTitle.empty()) return runChild(childKind, childTitle);
  return RUN_ALL_TESTS();
}
