#include "platform/win32/services/window_thread_post.h"

#include "platform/win32/support/windows_api.h"

#include <deque>
#include <mutex>
#include <utility>

#include "platform/win32/support/window_base.h"

namespace mw::win32 {

namespace {
constexpr UINT kWake = WM_APP + 1;
}  // namespace

// The tasks, shared with every poster: a post from another thread may come
// after the object has gone, and finds the queue closed.
struct WindowThreadPost::Queue {
  std::mutex mutex;
  std::deque<Task> tasks;
  HWND window = nullptr;  // null once closed
  bool wakePosted = false;

  // Under the lock. A wake that cannot be posted (a full message queue) is
  // tried again by the next post.
  void wake() { wakePosted = PostMessageW(window, kWake, 0, 0) != FALSE; }

  void push(Task task) {
    std::unique_lock lock(mutex);
    if (!window) {
      lock.unlock();
      return;  // the task is destroyed here, outside the lock
    }
    tasks.push_back(std::move(task));
    if (!wakePosted) wake();
  }

  // On the window's thread, for one wake: takes the first task and wakes
  // again for the rest before it runs, so a task that starts a modal loop
  // does not hold up those behind it.
  Task next() {
    const std::lock_guard lock(mutex);
    wakePosted = false;
    if (tasks.empty() || !window) return {};
    Task task = std::move(tasks.front());
    tasks.pop_front();
    if (!tasks.empty()) wake();
    return task;
  }
};

// The message-only window that the wakes reach, on the window's thread.
class WindowThreadPost::WakeWindow final : public WindowBase {
 public:
  explicit WakeWindow(Queue& queue) : WindowBase("posted task"), queue_(queue) {
    createHidden({L"mw.win32.WindowThreadPost"}, HiddenKind::MessageOnly);
  }

 private:
  LRESULT onMessage(UINT message, WPARAM w, LPARAM l) override {
    if (message != kWake) return systemDefault(message, w, l);
    // Nothing of this object is touched after the task: it may end the
    // object that owns it. Tasks trap their own failures; the barrier takes
    // any other.
    if (const Task task = queue_.next()) task();
    return 0;
  }

  Queue& queue_;
};

WindowThreadPost::WindowThreadPost()
    : queue_(std::make_shared<Queue>()), window_(std::make_unique<WakeWindow>(*queue_)) {
  queue_->window = window_->hwnd();
}

WindowThreadPost::~WindowThreadPost() {
  std::deque<Task> dropped;
  {
    const std::lock_guard lock(queue_->mutex);
    queue_->window = nullptr;
    dropped.swap(queue_->tasks);
  }
  // A wake still queued goes with the window.
  window_.reset();
  // `dropped` is destroyed here, on the window's thread, outside the lock.
}

void WindowThreadPost::post(Task task) const { queue_->push(std::move(task)); }

std::function<void(WindowThreadPost::Task)> WindowThreadPost::poster() const {
  return [queue = queue_](Task task) { queue->push(std::move(task)); };
}

}  // namespace mw::win32
