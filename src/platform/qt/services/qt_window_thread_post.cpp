#include "platform/qt/services/qt_window_thread_post.h"

#include <QCoreApplication>
#include <utility>

#include "platform/callback_barrier.h"

namespace mw {

void postToWindowThread(std::function<void()> task) {
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [task = std::move(task)] {
        // Tasks trap their own failures; none may cross the event loop.
        barrier("posted task", task);
      },
      Qt::QueuedConnection);
}

}  // namespace mw
