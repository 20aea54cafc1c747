#pragma once

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "harness/child_process.h"

namespace mw::test {

// Runs a command and gives its standard output.
inline std::string commandOutput(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[4096];
    std::size_t n = 0;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

// Polls until the condition holds or the time is up; true when it held.
template <class Condition>
bool eventually(Condition condition, std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < end) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return condition();
}

// A private X display (Xvfb) with a real window manager (openbox) and,
// when asked, a tray host (trayer) docked along the bottom as a panel.
class XSession {
 public:
  explicit XSession(bool withTray, int width = 1024, int height = 768) {
    for (int n = 100 + getpid() % 400, tries = 0; tries < 40; ++n, ++tries) {
      if (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(n)) ||
          std::filesystem::exists("/tmp/.X" + std::to_string(n) + "-lock")) {
        continue;
      }
      auto x = std::make_unique<ChildProcess>(
          std::vector<std::string>{"Xvfb", ":" + std::to_string(n), "-screen", "0",
                                   std::to_string(width) + "x" + std::to_string(height) + "x24",
                                   "-nolisten", "tcp"},
          std::vector<std::string>{}, "/dev/null");
      const bool up = eventually(
          [&] {
            return std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(n)) || x->exited();
          },
          std::chrono::seconds(10));
      if (up && !x->exited()) {
        display_ = ":" + std::to_string(n);
        xvfb_ = std::move(x);
        break;
      }
    }
    if (!xvfb_) throw std::runtime_error("no Xvfb display could be started");
    // The socket appears before the server takes clients: wait for a real answer.
    eventually([&] { return run("xprop -root _NET_WORKAREA _XKB_RULES_NAMES").size() > 0; },
               std::chrono::seconds(10));
    for (int attempt = 0; attempt < 3 && !windowManagerRuns(); ++attempt) {
      wm_ = std::make_unique<ChildProcess>(std::vector<std::string>{"openbox"}, env(), "/dev/null");
      eventually([&] { return windowManagerRuns() || wm_->exited(); }, std::chrono::seconds(10));
    }
    if (withTray) {
      // The panel counts once the window manager has taken its strut off the
      // work area. A panel started while the window manager is still settling
      // sometimes never gets it: start it again rather than wait for nothing.
      const auto panelReady = [&] {
        return run("xprop -root _NET_WORKAREA").find(", " + std::to_string(height - 40)) !=
               std::string::npos;
      };
      for (int attempt = 0; attempt < 3 && !panelReady(); ++attempt) {
        tray_ = std::make_unique<ChildProcess>(
            std::vector<std::string>{"trayer", "--edge", "bottom", "--align", "right",
                                     "--SetDockType", "true", "--SetPartialStrut", "true",
                                     "--widthtype", "request", "--height", "40", "--transparent",
                                     "false", "--tint", "0x303030"},
            env(), "/dev/null");
        eventually(panelReady, std::chrono::seconds(5));
      }
      if (!panelReady()) throw std::runtime_error("the trayer panel did not start");
    }
  }

  ~XSession() {
    tray_.reset();
    wm_.reset();
    xvfb_.reset();
  }

  const std::string& display() const { return display_; }
  bool windowManagerRuns() const {
    return run("xprop -root _NET_SUPPORTING_WM_CHECK").find("window id") != std::string::npos;
  }
  std::vector<std::string> env(std::vector<std::string> more = {}) const {
    more.push_back("DISPLAY=" + display_);
    more.push_back("WAYLAND_DISPLAY=");
    return more;
  }
  // Runs an X client command (xdotool, xprop, import) on this display.
  std::string run(const std::string& command) const {
    return commandOutput("DISPLAY=" + display_ + " " + command + " 2>/dev/null");
  }

 private:
  std::string display_;
  std::unique_ptr<ChildProcess> xvfb_;
  std::unique_ptr<ChildProcess> wm_;
  std::unique_ptr<ChildProcess> tray_;
};

}  // namespace mw::test
