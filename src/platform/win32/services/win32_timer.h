#pragma once

#include "platform/win32/support/windows_api.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "platform/timer.h"
#include "platform/win32/support/window_base.h"

namespace mw::win32 {

class Win32Timer;

// The message-only window whose WM_TIMER messages drive the timers of one
// factory, on the thread that made the factory. Shared by the factory and
// its timers, so that either may go first.
class TimerHost final : private WindowBase {
 public:
  TimerHost();

  HWND window() const { return hwnd(); }
  UINT_PTR enrol(Win32Timer* timer);
  void leave(UINT_PTR id);

 private:
  LRESULT onMessage(UINT message, WPARAM w, LPARAM l) override;

  // Never reused: a WM_TIMER still queued for a timer that is gone finds
  // no other timer under its number.
  UINT_PTR nextId_ = 1;
  std::map<UINT_PTR, Win32Timer*> timers_;
};

// A window timer over SetTimer, run on the factory's thread. It counts only
// while it is enabled and its interval is above 0: SetTimer would take 0 as
// its shortest period, so one is never set with 0. The handler runs from the
// message loop, one tick at a time; it may disable or destroy its own timer.
class Win32Timer final : public Timer {
 public:
  explicit Win32Timer(std::shared_ptr<TimerHost> host);
  ~Win32Timer() override;

  void setEnabled(bool enabled) override;
  bool enabled() const override { return enabled_; }
  void setInterval(std::int32_t milliseconds) override;
  std::int32_t interval() const override { return interval_; }
  void setHandler(std::function<void()> handler) override;

  // Whether the system timer is set.
  bool counting() const { return counting_; }

 private:
  friend class TimerHost;
  void restart();
  void tick();

  std::shared_ptr<TimerHost> host_;
  UINT_PTR id_ = 0;
  bool enabled_ = true;
  bool counting_ = false;
  std::int32_t interval_ = 0;
  std::function<void()> handler_;
};

class Win32TimerFactory final : public TimerFactory {
 public:
  // Call on the window's thread; the timers fire there.
  Win32TimerFactory();
  std::unique_ptr<Timer> createTimer() override;

 private:
  std::shared_ptr<TimerHost> host_;
};

}  // namespace mw::win32
