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
#include "harness/x_session.h"

namespace mw::test {

// Wine's loader and server, as Debian installs them.
inline std::string wineProgram(const char* name) {
  for (const std::string& candidate :
       {std::string("/usr/lib/wine/") + name + "64", std::string("/usr/lib/wine/") + name}) {
    if (std::filesystem::exists(candidate)) return candidate;
  }
  return name;
}

// The Windows gadget under Wine on a test desktop (Xvfb, openbox and the
// trayer panel), against the simulator, in a temporary folder that holds the
// program's copy and so its log. The Wine prefix is made once per machine
// and user and kept (MW_WINE_PREFIX names another); the session keeps one
// Wine server running for its programs, so that starts after the first are
// short, and stops it at the end with every Windows process of the prefix.
class WineSession {
 public:
  struct Options {
    std::vector<std::string> simulatorArgs = {};
    std::vector<std::string> gadgetEnv = {};  // more NAME=value for the gadget
    bool startGadget = true;
  };

  explicit WineSession(Options options)
      : x_(true), sim_(simArgs(options.simulatorArgs)), gadgetEnv_(options.gadgetEnv) {
    std::filesystem::copy_file(MW_WINDOWS_E2E_GADGET, dir_.path() / "zelora-marketwatch.exe");
    std::filesystem::create_directories(dir_.path() / "bin");
    // Wine hands web addresses to the desktop's opener; a recording one
    // stands in for the browser.
    const auto opener = dir_.path() / "bin" / "xdg-open";
    std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '"
                          << (dir_.path() / "opened.txt").string() << "'\n";
    std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
    ensurePrefix();
    run(wineProgram("wineserver") + " -k");
    run(wineProgram("wineserver") + " -p");
    if (options.startGadget) startGadget();
  }
  ~WineSession() {
    for (auto& g : gadgets_) g->stop();
    run(wineProgram("wineserver") + " -k");
  }
  WineSession(const WineSession&) = delete;
  WineSession& operator=(const WineSession&) = delete;

  static std::string prefix() {
    if (const char* named = std::getenv("MW_WINE_PREFIX"); named && *named) return named;
    return (std::filesystem::temp_directory_path() / ("mw-wine-e2e." + std::to_string(getuid())))
        .string();
  }

  // The environment of every Windows program of the session.
  std::vector<std::string> wineEnv(std::vector<std::string> more = {}) const {
    const char* path = std::getenv("PATH");
    std::vector<std::string> env = {
        "WINEPREFIX=" + prefix(), "WINEDEBUG=-all",
        // No offer to install Wine's .NET or browser.
        "WINEDLLOVERRIDES=mscoree,mshtml=",
        "HOME=" + std::string(std::getenv("HOME") ? std::getenv("HOME") : "/tmp"),
        "http_proxy=", "HTTP_PROXY=", "https_proxy=",
        "PATH=" + (dir_.path() / "bin").string() + ":" + (path ? path : "/usr/bin:/bin")};
    env.insert(env.end(), more.begin(), more.end());
    return x_.env(env);
  }

  ChildProcess& startGadget(const std::vector<std::string>& extraEnv = {}) {
    std::vector<std::string> env = {
        "MW_E2E_CONFIG_URL=" + configUrl(),
        "MW_E2E_FACE_FILE=" + windowsPath(dir_.path() / "face.txt"),
    };
    env.insert(env.end(), gadgetEnv_.begin(), gadgetEnv_.end());
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    gadgets_.push_back(std::make_unique<ChildProcess>(
        std::vector<std::string>{wineProgram("wine"),
                                 (dir_.path() / "zelora-marketwatch.exe").string()},
        wineEnv(env),
        (dir_.path() / ("gadget-" + std::to_string(gadgets_.size()) + ".out")).string()));
    return *gadgets_.back();
  }

  // Wine needs another host name for the simulator than for a proxy on the
  // loopback address: it names the target as "localhost".
  std::string configUrl() const {
    return "http://localhost:" + std::to_string(sim_.port()) + "/quellam/mwconfig.xml";
  }

  ChildProcess& gadget(std::size_t i = 0) { return *gadgets_.at(i); }
  XSession& x() { return x_; }
  Simulator& sim() { return sim_; }
  const std::filesystem::path& dir() const { return dir_.path(); }
  FaceState face() const { return readFace(dir_.path() / "face.txt"); }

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
    std::ifstream in(dir_.path() / name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // The gadget's face window on the X display, or "" when none is mapped.
  std::string windowId() const {
    const std::string out = x_.run("xdotool search --onlyvisible --name '^Zelora Market Watch$'");
    return out.substr(0, out.find('\n'));
  }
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

  // Runs Wine's reg with the arguments, in the session's prefix.
  void reg(const std::string& arguments) const { run(wineProgram("wine") + " reg " + arguments); }

  // Wine's drive Z: is the root of the file system.
  static std::string windowsPath(const std::filesystem::path& path) {
    std::string out = "Z:" + path.string();
    for (char& c : out) {
      if (c == '/') c = '\\';
    }
    return out;
  }

 private:
  static std::vector<std::string> simArgs(std::vector<std::string> extra) {
    // Quick periods so that a test sees rotations and retries in seconds;
    // every address named "localhost", which Wine can send through a proxy
    // on the loopback address.
    std::vector<std::string> args = {
        "--contract-period", "400", "--reconnect-period", "800", "--host", "localhost"};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
  }

  // A new prefix takes Wine some ten seconds; later sessions reuse it.
  void ensurePrefix() const {
    if (std::filesystem::exists(std::filesystem::path(prefix()) / "system.reg")) return;
    run(wineProgram("wine") + " wineboot -i");
    run(wineProgram("wineserver") + " -w");
  }

  void run(const std::string& command) const {
    std::string line;
    for (const std::string& e : wineEnv()) line += shellQuoted(e) + " ";
    commandOutput("env " + line + command + " >/dev/null 2>&1");
  }

  TempDir dir_;
  XSession x_;
  Simulator sim_;
  std::vector<std::string> gadgetEnv_;
  std::vector<std::unique_ptr<ChildProcess>> gadgets_;
};

}  // namespace mw::test
