#pragma once

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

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

// A word for sh: single quotes, each single quote inside written as '\''.
inline std::string shellQuoted(const std::string& text) {
  std::string out = "'";
  for (const char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// scripts/desktop-session.sh, which starts every test desktop of the
// project: named by the environment, else by the build, else found from
// this header's place in the source tree.
inline std::string desktopSessionScript() {
  if (const char* named = std::getenv("MW_DESKTOP_SESSION_SCRIPT"); named && *named) return named;
#ifdef MW_DESKTOP_SESSION_SCRIPT
  return MW_DESKTOP_SESSION_SCRIPT;
#else
  return (std::filesystem::path(__FILE__).parent_path() / ".." / ".." / "scripts" /
          "desktop-session.sh")
      .lexically_normal()
      .string();
#endif
}

// A private X display (Xvfb) with a real window manager (openbox) and,
// when asked, a tray host (trayer) docked along the bottom as a panel 40
// pixels high. scripts/desktop-session.sh starts and stops them; it also
// stops them by itself should this process end without the destructor.
class XSession {
 public:
  explicit XSession(bool withTray, int width = 1024, int height = 768)
      : script_(desktopSessionScript()) {
    if (!std::filesystem::exists(script_)) {
      throw std::runtime_error("no desktop launcher at " + script_);
    }
    std::string command = shellQuoted(script_) + " start --owner " + std::to_string(getpid()) +
                          " --size " + std::to_string(width) + "x" + std::to_string(height);
    if (!withTray) command += " --no-panel";
    display_ = commandOutput(command);
    while (!display_.empty() && (display_.back() == '\n' || display_.back() == ' ')) {
      display_.pop_back();
    }
    // The launcher says why on standard error, which the test's output shows.
    if (display_.size() < 2 || display_[0] != ':') {
      throw std::runtime_error("the desktop did not start: " + command);
    }
  }

  ~XSession() { commandOutput(shellQuoted(script_) + " stop " + shellQuoted(display_)); }
  XSession(const XSession&) = delete;
  XSession& operator=(const XSession&) = delete;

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
  std::string script_;
  std::string display_;
};

}  // namespace mw::test
