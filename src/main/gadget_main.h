#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace mw {

class GadgetWidget;

// Creates the bindings and the window logic, runs the start-up sequence and
// the event loop; returns the program's exit code. onWindow, when given, is
// called once the window exists (used by test builds to watch the face).
// Settings of the transfer component that only test builds change: a
// bound on every fetch's time-out for a server that stalls, a test authority to check the
// simulator's certificates against instead of the system's store.
struct TestTransferSettings {
  std::optional<std::chrono::milliseconds> timeout;
  std::string certificateAuthority;
};
int runGadget(int argc, char** argv, const std::string& configUrl,
              const std::function<void(GadgetWidget&)>& onWindow = {},
              const TestTransferSettings& transfer = {});

}  // namespace mw
