#pragma once

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "harness/child_process.h"
#include "harness/face_state.h"
#include "harness/temp_dir.h"
#include "harness/x_session.h"

namespace mw::test {

// What an end-to-end test of either program stands on: a temporary folder
// that holds the program's copy, its log and the file its face is written
// to; a test desktop; the exchange simulator; a recording opener in place of
// the desktop's browser; and the programs started. The Linux program and
// the Windows program under Wine differ only in how a program starts
// (GadgetSession, WineSession), so that their tests read alike.
class GadgetDesktop {
 public:
  GadgetDesktop(const GadgetDesktop&) = delete;
  GadgetDesktop& operator=(const GadgetDesktop&) = delete;

  ChildProcess& gadget(std::size_t i = 0) { return *gadgets_.at(i); }
  XSession& x() { return x_; }
  const XSession& x() const { return x_; }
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
  // A file of the folder, byte for byte.
  std::string file(const std::string& name) const {
    std::ifstream in(dir_.path() / name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The first window on show titled exactly so, or "" when none is mapped.
  std::string windowId(const std::string& title = "Zelora Market Watch") const {
    const std::string out = x_.run("xdotool search --onlyvisible --name '^" + title + "$'");
    return out.substr(0, out.find('\n'));
  }
  // Where the gadget's window is on the screen: x, y, width, height.
  std::array<int, 4> windowGeometry() const {
    std::array<int, 4> g{-1, -1, -1, -1};
    const std::string id = windowId();
    if (id.empty()) return g;
    const std::string out = x_.run("xdotool getwindowgeometry --shell " + id);
    auto value = [&](const std::string& key) {
      const auto at = out.find(key + "=");
      return at == std::string::npos ? -1 : std::stoi(out.substr(at + key.size() + 1));
    };
    return {value("X"), value("Y"), value("WIDTH"), value("HEIGHT")};
  }
  void click(int x, int y, int button = 1) const {
    x_.run("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " click " +
           std::to_string(button));
  }
  void screenshot(const std::string& name) const {
    x_.run("import -window root '" + (dir_.path() / name).string() + "'");
    if (const char* keep = std::getenv("MW_E2E_SCREENSHOTS")) {
      std::filesystem::create_directories(keep);
      std::filesystem::copy_file(dir_.path() / name, std::filesystem::path(keep) / name,
                                 std::filesystem::copy_options::overwrite_existing);
    }
  }

 protected:
  // program: the build's program, copied into the folder as copyName.
  // simulatorArgs: more switches for the simulator.
  // withTray: the desktop has the panel with its notification area.
  GadgetDesktop(bool withTray, const std::vector<std::string>& simulatorArgs,
                const std::filesystem::path& program, const std::string& copyName)
      : x_(withTray), sim_(simArgs(simulatorArgs)) {
    std::filesystem::copy_file(program, dir_.path() / copyName);
    std::filesystem::create_directories(dir_.path() / "bin");
    // The desktop's opener records what the program hands it.
    const auto opener = dir_.path() / "bin" / "xdg-open";
    std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '"
                          << (dir_.path() / "opened.txt").string() << "'\n";
    std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
  }
  ~GadgetDesktop() = default;

  // PATH with the recording opener first.
  std::string pathWithOpener() const {
    const char* path = std::getenv("PATH");
    return "PATH=" + (dir_.path() / "bin").string() + ":" + (path ? path : "/usr/bin:/bin");
  }
  // Starts a program with the environment given, its output in gadget-N.out.
  ChildProcess& launch(std::vector<std::string> command, std::vector<std::string> env) {
    gadgets_.push_back(std::make_unique<ChildProcess>(
        std::move(command), x_.env(std::move(env)),
        (dir_.path() / ("gadget-" + std::to_string(gadgets_.size()) + ".out")).string()));
    return *gadgets_.back();
  }
  std::vector<std::unique_ptr<ChildProcess>>& gadgets() { return gadgets_; }

 private:
  static std::vector<std::string> simArgs(const std::vector<std::string>& extra) {
    // Quick periods so that a test sees rotations and retries in seconds.
    std::vector<std::string> args = {"--contract-period", "400", "--reconnect-period", "800"};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
  }

  TempDir dir_;
  XSession x_;
  Simulator sim_;
  std::vector<std::unique_ptr<ChildProcess>> gadgets_;
};

}  // namespace mw::test
