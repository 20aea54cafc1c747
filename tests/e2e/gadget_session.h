#pragma once

#include <array>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "harness/child_process.h"
#include "harness/face_state.h"
#include "harness/x_session.h"

namespace mw::test {

// The exchange simulator, an X session and the real gadget against them, all
// in a temporary folder that also holds the gadget's copy, its log and the
// single-instance lock, so that sessions never meet.
class GadgetSession {
 public:
  struct Options {
    std::vector<std::string> simulatorArgs;
    bool withTray = true;
    bool startGadget = true;
    std::vector<std::string> gadgetEnv = {};  // more NAME=value for the gadget
    std::string qtPlatform = "xcb";           // "" leaves the choice to the gadget
    std::filesystem::path runtimeDir = {};    // the user's runtime folder; "": one of its own
  };

  explicit GadgetSession(Options options)
      : x_(options.withTray),
        sim_(simArgs(options.simulatorArgs)),
        gadgetEnv_(options.gadgetEnv),
        qtPlatform_(options.qtPlatform),
        runtimeDir_(options.runtimeDir.empty() ? dir_.path() / "runtime" : options.runtimeDir) {
    std::filesystem::copy_file(MW_E2E_GADGET, dir_.path() / "zelora-marketwatch");
    std::filesystem::create_directories(dir_.path() / "bin");
    std::filesystem::create_directories(dir_.path() / "runtime");
    std::filesystem::permissions(dir_.path() / "runtime", std::filesystem::perms::owner_all);
    // A recording opener stands in for the desktop's browser.
    const auto opener = dir_.path() / "bin" / "xdg-open";
    std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '"
                          << (dir_.path() / "opened.txt").string() << "'\n";
    std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
    if (options.startGadget) startGadget();
  }

  // Starts (another) instance of the gadget, with more NAME=value if given.
  ChildProcess& startGadget(const std::vector<std::string>& extraEnv = {}) {
    const char* path = std::getenv("PATH");
    std::vector<std::string> env = {
        "MW_E2E_CONFIG_URL=" + sim_.url("/quellam/mwconfig.xml"),
        "MW_E2E_FACE_FILE=" + (dir_.path() / "face.txt").string(),
        "QT_QPA_PLATFORM=" + qtPlatform_,
        "XDG_RUNTIME_DIR=" + runtimeDir_.string(),
        "TMPDIR=" + dir_.path().string(),
        "http_proxy=",
        "HTTP_PROXY=",
        "PATH=" + (dir_.path() / "bin").string() + ":" + (path ? path : "/usr/bin:/bin")};
    env.insert(env.end(), gadgetEnv_.begin(), gadgetEnv_.end());
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    gadgets_.push_back(std::make_unique<ChildProcess>(
        std::vector<std::string>{(dir_.path() / "zelora-marketwatch").string()}, x_.env(env),
        (dir_.path() / ("gadget-" + std::to_string(gadgets_.size()) + ".out")).string()));
    return *gadgets_.back();
  }

  ChildProcess& gadget(std::size_t i = 0) { return *gadgets_.at(i); }
  XSession& x() { return x_; }
  Simulator& sim() { return sim_; }
  const std::filesystem::path& dir() const { return dir_.path(); }

  FaceState face() const { return readFace(dir_.path() / "face.txt"); }

  // The simulator's request log, one request a line.
  std::vector<std::string> requests() const {
    std::vector<std::string> lines;
    std::stringstream s(control("requests"));
    std::string line;
    while (std::getline(s, line)) {
      if (!line.empty()) lines.push_back(line);
    }
    return lines;
  }
  std::string control(const std::string& query) const {
    return commandOutput("curl -s --noproxy '*' '" + sim_.url("/control/" + query) + "'");
  }
  std::string file(const std::string& name) const {
    std::ifstream in(dir_.path() / name);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The gadget's window id on the X display, or "" when none is mapped.
  std::string windowId(const std::string& title = "Zelora Market Watch") const {
    std::string out = x_.run("xdotool search --onlyvisible --name '" + title + "'");
    return out.substr(0, out.find('\n'));
  }
  // Where the window manager shows the gadget's window: x, y, width, height.
  std::array<int, 4> windowGeometry() const {
    std::array<int, 4> g{-1, -1, -1, -1};
    const std::string id = windowId();
    if (id.empty()) return g;
    const std::string out = x_.run("xdotool getwindowgeometry --shell " + id);
    auto value = [&](const std::string& key) {
      const auto at = out.find(key + "=");
      return at == std::string::npos ? -1 : std::stoi(out.substr(at + key.size() + 1));
    };
    g = {value("X"), value("Y"), value("WIDTH"), value("HEIGHT")};
    return g;
  }
  void screenshot(const std::string& name) const {
    x_.run("import -window root '" + (dir_.path() / name).string() + "'");
    if (const char* keep = std::getenv("MW_E2E_SCREENSHOTS")) {
      std::filesystem::create_directories(keep);
      std::filesystem::copy_file(dir_.path() / name, std::filesystem::path(keep) / name,
                                 std::filesystem::copy_options::overwrite_existing);
    }
  }

 private:
  static std::vector<std::string> simArgs(std::vector<std::string> extra) {
    // Quick periods so that a test sees rotations and retries in seconds.
    std::vector<std::string> args = {"--contract-period", "400", "--reconnect-period", "800"};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
  }

  TempDir dir_;
  XSession x_;
  Simulator sim_;
  std::vector<std::string> gadgetEnv_;
  std::string qtPlatform_;
  std::filesystem::path runtimeDir_;
  std::vector<std::unique_ptr<ChildProcess>> gadgets_;
};

}  // namespace mw::test
