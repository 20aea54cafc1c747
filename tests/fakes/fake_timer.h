#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/failure.h"
#include "platform/timer.h"

namespace mw::test {

// A timer advanced by hand: fire() runs the handler as a tick would, but
// only when the timer could really fire (enabled, period above 0).
class FakeTimer : public Timer {
 public:
  void setEnabled(bool e) override { enabled_ = e; }
  bool enabled() const override { return enabled_; }
  void setInterval(std::int32_t ms) override {
    if (ms < 0) throw Failure("Invalid property value");
    interval_ = ms;
  }
  std::int32_t interval() const override { return interval_; }
  void setHandler(std::function<void()> h) override { handler_ = std::move(h); }

  bool running() const { return enabled_ && interval_ > 0; }
  // True when the tick happened.
  bool fire() {
    if (!running() || !handler_) return false;
    handler_();
    return true;
  }

 private:
  bool enabled_ = true;
  std::int32_t interval_ = 0;
  std::function<void()> handler_;
};

class FakeTimerFactory : public TimerFactory {
 public:
  std::unique_ptr<Timer> createTimer() override {
    auto t = std::make_unique<FakeTimer>();
    created.push_back(t.get());
    return t;
  }
  std::vector<FakeTimer*> created;  // in creation order
};

}  // namespace mw::test
