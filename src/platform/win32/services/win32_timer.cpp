#include "platform/win32/services/win32_timer.h"

#include <utility>

#include "platform/failure.h"
#include "platform/win32/support/text.h"

namespace mw::win32 {

TimerHost::TimerHost() : WindowBase("timer") {
  createHidden({L"mw.win32.TimerHost"}, HiddenKind::MessageOnly);
}

UINT_PTR TimerHost::enrol(Win32Timer* timer) {
  const UINT_PTR id = nextId_++;
  timers_[id] = timer;
  return id;
}

void TimerHost::leave(UINT_PTR id) {
  KillTimer(hwnd(), id);
  timers_.erase(id);
}

LRESULT TimerHost::onMessage(UINT message, WPARAM w, LPARAM l) {
  if (message != WM_TIMER) return systemDefault(message, w, l);
  // Nothing here is touched after the tick: its handler may end the timer,
  // the factory and this window.
  if (const auto found = timers_.find(w); found != timers_.end()) found->second->tick();
  return 0;
}

Win32Timer::Win32Timer(std::shared_ptr<TimerHost> host)
    : host_(std::move(host)), id_(host_->enrol(this)) {}

Win32Timer::~Win32Timer() { host_->leave(id_); }

void Win32Timer::setEnabled(bool enabled) {
  if (enabled == enabled_) return;  // an enabled timer keeps its count
  enabled_ = enabled;
  restart();
}

void Win32Timer::setInterval(std::int32_t milliseconds) {
  if (milliseconds < 0) throw Failure("Invalid property value");
  interval_ = milliseconds;
  // A new period counts from now: SetTimer on a set timer starts it afresh.
  restart();
}

void Win32Timer::setHandler(std::function<void()> handler) { handler_ = std::move(handler); }

void Win32Timer::restart() {
  if (enabled_ && interval_ > 0) {
    if (!SetTimer(host_->window(), id_, static_cast<UINT>(interval_), nullptr)) {
      counting_ = false;
      throw Failure("Cannot set a timer: " + describeError(GetLastError()));
    }
    counting_ = true;
  } else if (counting_) {
    KillTimer(host_->window(), id_);
    counting_ = false;
  }
}

void Win32Timer::tick() {
  // A tick the system had queued before the timer stopped.
  if (!counting_ || !handler_) return;
  // A copy runs, so that the handler may destroy this timer. Handlers trap
  // their own failures; the window's barrier takes any other.
  const std::function<void()> handler = handler_;
  handler();
}

Win32TimerFactory::Win32TimerFactory() : host_(std::make_shared<TimerHost>()) {}

std::unique_ptr<Timer> Win32TimerFactory::createTimer() {
  return std::make_unique<Win32Timer>(host_);
}

}  // namespace mw::win32
