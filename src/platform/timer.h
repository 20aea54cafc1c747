#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/noncopyable.h"

namespace mw {

// A window timer: calls its handler every Interval milliseconds while it is
// enabled and its interval is above 0. A timer with interval 0 never fires.
class Timer : public Interface {
 public:
  virtual void setEnabled(bool enabled) = 0;
  virtual bool enabled() const = 0;
  // Raises mw::Failure for a period the timer refuses (a negative one).
  virtual void setInterval(std::int32_t milliseconds) = 0;
  virtual std::int32_t interval() const = 0;
  virtual void setHandler(std::function<void()> handler) = 0;
};

class TimerFactory : public Interface {
 public:
  // A new timer, enabled, with interval 0.
  virtual std::unique_ptr<Timer> createTimer() = 0;
};

}  // namespace mw
