#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace mw::win32 {

class GadgetWindow;

// Settings of the transfer component that only test builds change: a
// shorter time-out for a server that stalls.
struct TestTransferSettings {
  std::optional<std::chrono::milliseconds> timeout;
};

// Creates the Win32 bindings and the window logic, runs the start-up
// sequence and the message loop on the calling thread; returns the
// program's exit code. onWindow, when given, is called once the window
// exists (test builds watch the face through it).
int runGadget(const std::string& configUrl, const std::function<void(GadgetWindow&)>& onWindow = {},
              const TestTransferSettings& transfer = {});

}  // namespace mw::win32
