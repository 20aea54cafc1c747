#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <cstdio>
#include <string>

// These tests run on a desktop of their own: an X server with a window
// manager and a panel holding the notification area, started for this
// process and stopped after it (or, should it crash, once it has gone).
namespace {

std::string output(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return {};
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
  if (pclose(pipe) != 0) return {};
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();

  const std::string script = std::string("'") + MW_DESKTOP_SESSION_SCRIPT + "'";
  const std::string display = output(script + " start --owner " + std::to_string(getpid()));
  if (display.empty()) {
    std::fprintf(stderr, "The desktop session could not be started\n");
    return 1;
  }
  qputenv("DISPLAY", display.c_str());
  qputenv("QT_QPA_PLATFORM", "xcb");
  qunsetenv("WAYLAND_DISPLAY");

  int result = 1;
  {
    QApplication app(argc, argv);
    result = RUN_ALL_TESTS();
  }
  (void)output(script + " stop " + display);
  return result;
}
