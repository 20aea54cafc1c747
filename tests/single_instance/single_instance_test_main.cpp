// Runs the single-instance tests inside a QCoreApplication (the binding needs
// its event loop, no display), or, given the child option, plays the other
// process those tests start.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/qt/single_instance/unix_single_instance.h"
#include "single_instance_child.h"

namespace {

// Exit codes: 0 activated, 3 the instance was already taken, 4 never
// activated.
int runChild(const std::string& title) {
  bool activated = false;
  mw::UnixSingleInstance instance(title, [&] {
    activated = true;
    QCoreApplication::quit();
  });
  if (instance.previousInstanceRunning()) return 3;
  std::printf("ready\n");
  std::fflush(stdout);
  // A parent that dies without asking must not leave this one behind.
  QTimer::singleShot(60000, [] { QCoreApplication::quit(); });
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
  for (int i = 1; i < argc; ++i) {
    const std::size_t length = std::strlen(mw::test::kChildTitleOption);
    if (std::strncmp(argv[i], mw::test::kChildTitleOption, length) == 0) {
      childTitle = argv[i] + length;
    }
  }

  QCoreApplication app(argc, argv);
  if (!childTitle.empty()) return runChild(childTitle);
  return RUN_ALL_TESTS();
}
