#pragma once

// The Win32 tests' stand-in for the window's message loop: the test's own
// thread is the window's and runs its messages for a bounded time.
#include "platform/win32/support/windows_api.h"

#include <chrono>

namespace mw::win32 {

// Runs the thread's messages until `done` holds or `limit` has passed;
// whether it held. `done` is asked after every message and at least every
// 10 ms, so it may also watch something that sends no message.
template <typename Done>
bool pumpUntil(Done done, std::chrono::milliseconds limit = std::chrono::milliseconds(5000)) {
  using std::chrono::milliseconds;
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    const auto left =
        std::chrono::duration_cast<milliseconds>(end - std::chrono::steady_clock::now()).count();
    if (left <= 0) return false;
    // Also for messages that were already waiting when the caller looked.
    MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(left < 10 ? left : 10), QS_ALLINPUT,
                                MWMO_INPUTAVAILABLE);
    MSG message;
    while (!done() && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
  return true;
}

// Runs the thread's messages for `time`.
inline void pumpFor(std::chrono::milliseconds time) {
  pumpUntil([] { return false; }, time);
}

}  // namespace mw::win32
