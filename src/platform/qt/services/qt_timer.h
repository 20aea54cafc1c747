#pragma once

#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/timer.h"

namespace mw {

// A window timer over QTimer, run on the GUI thread. It counts only while it
// is enabled and its interval is above 0: a QTimer with interval 0 would fire
// on every pass of the event loop, so one is never started with 0.
class QtTimer final : public Timer {
 public:
  QtTimer();

  void setEnabled(bool enabled) override;
  bool enabled() const override { return enabled_; }
  void setInterval(std::int32_t milliseconds) override;
  std::int32_t interval() const override { return interval_; }
  void setHandler(std::function<void()> handler) override;

  // Whether the underlying timer is counting, and how long until it fires.
  bool counting() const { return timer_.isActive(); }
  int remainingMs() const { return timer_.remainingTime(); }

 private:
  void tick();

  QTimer timer_;
  bool enabled_ = true;
  std::int32_t interval_ = 0;
  std::function<void()> handler_;
};

class QtTimerFactory final : public TimerFactory {
 public:
  std::unique_ptr<Timer> createTimer() override;
};

}  // namespace mw
