#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "harness/gadget_desktop.h"

namespace mw::test {

// Wine's loader and server, as Debian installs them.
inline std::string wineProgram(const char* name) {
  for (const std::string& candidate :
       {std::string("/usr/lib/wine/") + name + "64", std::string("/usr/lib/wine/") + name}) {
    if (std::filesystem::exists(candidate)) return candidate;
  }
  return name;
}

// The Windows gadget under Wine on a test desktop against the simulator
// (GadgetDesktop). The Wine prefix is made once per machine and user and
// kept (MW_WINE_PREFIX names another); the session keeps one Wine server
// running for its programs, so that starts after the first are short, and
// stops it at the end with every Windows process of the prefix. The display
// scale is the prefix's, set before any of its programs starts.
class WineSession : public GadgetDesktop {
 public:
  struct Options {
    std::vector<std::string> simulatorArgs = {};
    std::vector<std::string> gadgetEnv = {};  // more NAME=value for the gadget
    bool startGadget = true;
    unsigned dpi = 96;  // the display's scale: 96 is 100 %, 144 is 150 %
  };

  explicit WineSession(Options options)
      : GadgetDesktop(true, withLocalhost(options.simulatorArgs), MW_WINDOWS_E2E_GADGET,
                      "zelora-marketwatch.exe"),
        gadgetEnv_(options.gadgetEnv),
        dpi_(options.dpi) {
    ensurePrefix();
    run(wineProgram("wineserver") + " -k");
    run(wineProgram("wineserver") + " -p");
    // Read by every Wine process as it starts: set before the first one.
    reg("add \"HKCU\\Control Panel\\Desktop\" /v LogPixels /t REG_DWORD /d " +
        std::to_string(dpi_) + " /f");
    if (options.startGadget) startGadget();
  }
  ~WineSession() {
    for (auto& g : gadgets()) g->stop();
    // The prefix is shared: it is left at its own scale.
    if (dpi_ != 96) reg("add \"HKCU\\Control Panel\\Desktop\" /v LogPixels /t REG_DWORD /d 96 /f");
    run(wineProgram("wineserver") + " -k");
  }

  static std::string prefix() {
    if (const char* named = std::getenv("MW_WINE_PREFIX"); named && *named) return named;
    return (std::filesystem::temp_directory_path() / ("mw-wine-e2e." + std::to_string(getuid())))
        .string();
  }
  unsigned dpi() const { return dpi_; }
  // Logical pixels of the face in device pixels at that scale.
  int scaled(double logical) const {
    return static_cast<int>(logical * dpi_ / 96.0 + (logical < 0 ? -0.5 : 0.5));
  }

  // The environment of every Windows program of the session.
  std::vector<std::string> wineEnv(std::vector<std::string> more = {}) const {
    std::vector<std::string> env = {
        "WINEPREFIX=" + prefix(), "WINEDEBUG=-all",
        // No offer to install Wine's .NET or browser.
        "WINEDLLOVERRIDES=mscoree,mshtml=",
        "HOME=" + std::string(std::getenv("HOME") ? std::getenv("HOME") : "/tmp"),
        "http_proxy=", "HTTP_PROXY=", "https_proxy=", pathWithOpener()};
    env.insert(env.end(), more.begin(), more.end());
    return env;
  }

  ChildProcess& startGadget(const std::vector<std::string>& extraEnv = {}) {
    std::vector<std::string> env = {
        "MW_E2E_CONFIG_URL=" + configUrl(),
        "MW_E2E_FACE_FILE=" + windowsPath(dir() / "face.txt"),
    };
    env.insert(env.end(), gadgetEnv_.begin(), gadgetEnv_.end());
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    return launch({wineProgram("wine"), (dir() / "zelora-marketwatch.exe").string()}, wineEnv(env));
  }

  // Wine needs another host name for the simulator than for a proxy on the
  // loopback address: it names the target as "localhost".
  std::string configUrl() {
    return "http://localhost:" + std::to_string(sim().port()) + "/quellam/mwconfig.xml";
  }

  // Runs Wine's reg with the arguments, in the session's prefix.
  void reg(const std::string& arguments) const { run(wineProgram("wine") + " reg " + arguments); }
  // Asks the program to end as "End task" does: WM_CLOSE to its windows.
  void taskkill() const { run(wineProgram("wine") + " taskkill /im zelora-marketwatch.exe"); }

  // Wine's drive Z: is the root of the file system.
  static std::string windowsPath(const std::filesystem::path& path) {
    std::string out = "Z:" + path.string();
    for (char& c : out) {
      if (c == '/') c = '\\';
    }
    return out;
  }

 private:
  // Every address named "localhost", which Wine can send through a proxy on
  // the loopback address.
  static std::vector<std::string> withLocalhost(std::vector<std::string> extra) {
    extra.insert(extra.begin(), {"--host", "localhost"});
    return extra;
  }

  // A new prefix takes Wine some ten seconds; later sessions reuse it.
  void ensurePrefix() const {
    if (std::filesystem::exists(std::filesystem::path(prefix()) / "system.reg")) return;
    run(wineProgram("wine") + " wineboot -i");
    run(wineProgram("wineserver") + " -w");
  }

  void run(const std::string& command) const {
    std::string line;
    for (const std::string& e : x().env(wineEnv())) line += shellQuoted(e) + " ";
    commandOutput("env " + line + command + " >/dev/null 2>&1");
  }

  std::vector<std::string> gadgetEnv_;
  unsigned dpi_;
};

}  // namespace mw::test
