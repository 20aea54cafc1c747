#include <gtest/gtest.h>

#include <QApplication>
#include <cstdio>
#include <exception>
#include <optional>

#include "harness/x_session.h"

// These tests run on a desktop of their own: an X server with a window
// manager and a panel holding the notification area, started for this
// process and stopped after it (or, should it crash, once it has gone).
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();

  std::optional<mw::test::XSession> desktop;
  try {
    desktop.emplace(true);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "The desktop session could not be started: %s\n", e.what());
    return 1;
  }
  qputenv("DISPLAY", desktop->display().c_str());
  qputenv("QT_QPA_PLATFORM", "xcb");
  qunsetenv("WAYLAND_DISPLAY");

  int result = 1;
  {
    // Closed before the desktop stops, so that its X connection ends first.
    QApplication app(argc, argv);
    result = RUN_ALL_TESTS();
  }
  return result;
}
