#include "platform/qt/services/qt_timer.h"

#include "platform/callback_barrier.h"
#include "platform/failure.h"

namespace mw {

QtTimer::QtTimer() {
  QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
}

void QtTimer::setEnabled(bool enabled) {
  if (enabled == enabled_) return;  // an enabled timer keeps its count
  enabled_ = enabled;
  if (enabled_ && interval_ > 0) {
    timer_.start(interval_);
  } else {
    timer_.stop();
  }
}

void QtTimer::setInterval(std::int32_t milliseconds) {
  if (milliseconds < 0) throw Failure("Invalid property value");
  interval_ = milliseconds;
  // A new period counts from now.
  if (enabled_ && interval_ > 0) {
    timer_.start(interval_);
  } else {
    timer_.stop();
  }
}

void QtTimer::setHandler(std::function<void()> handler) { handler_ = std::move(handler); }

void QtTimer::tick() {
  if (!handler_) return;
  // Handlers trap their own failures; none may cross the event loop.
  barrier("timer", handler_);
}

std::unique_ptr<Timer> QtTimerFactory::createTimer() { return std::make_unique<QtTimer>(); }

}  // namespace mw
