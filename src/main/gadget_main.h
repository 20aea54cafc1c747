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
// httpTimeout, when given, replaces the transfer component's own time-out
// (used by test builds that make the server stall).
int runGadget(int argc, char** argv, const std::string& configUrl,
              const std::function<void(GadgetWidget&)>& onWindow = {},
              std::optional<std::chrono::milliseconds> httpTimeout = std::nullopt);

}  // namespace mw
