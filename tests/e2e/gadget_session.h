#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "harness/gadget_desktop.h"

namespace mw::test {

// The Linux gadget on a test desktop against the simulator (GadgetDesktop);
// the folder also holds the single-instance lock, so that tests never meet.
class GadgetSession : public GadgetDesktop {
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
      : GadgetDesktop(options.withTray, options.simulatorArgs, MW_E2E_GADGET, "zelora-marketwatch"),
        gadgetEnv_(options.gadgetEnv),
        qtPlatform_(options.qtPlatform),
        runtimeDir_(options.runtimeDir.empty() ? dir() / "runtime" : options.runtimeDir) {
    std::filesystem::create_directories(dir() / "runtime");
    std::filesystem::permissions(dir() / "runtime", std::filesystem::perms::owner_all);
    if (options.startGadget) startGadget();
  }

  // Starts (another) instance of the gadget, with more NAME=value if given.
  ChildProcess& startGadget(const std::vector<std::string>& extraEnv = {}) {
    std::vector<std::string> env = {"MW_E2E_CONFIG_URL=" + sim().url("/quellam/mwconfig.xml"),
                                    "MW_E2E_FACE_FILE=" + (dir() / "face.txt").string(),
                                    "QT_QPA_PLATFORM=" + qtPlatform_,
                                    "XDG_RUNTIME_DIR=" + runtimeDir_.string(),
                                    "TMPDIR=" + dir().string(),
                                    "http_proxy=",
                                    "HTTP_PROXY=",
                                    pathWithOpener()};
    env.insert(env.end(), gadgetEnv_.begin(), gadgetEnv_.end());
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    return launch({(dir() / "zelora-marketwatch").string()}, std::move(env));
  }

 private:
  std::vector<std::string> gadgetEnv_;
  std::string qtPlatform_;
  std::filesystem::path runtimeDir_;
};

}  // namespace mw::test
