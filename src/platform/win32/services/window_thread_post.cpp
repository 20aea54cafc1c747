#include "platform/win32/services/window_thread_post.h"

#include "platform/win32/support/windows_api.h"

#include <deque>
#include <exception>
#include <mutex>
#include <utility>

#include "platform/win32/support/hidden_window.h"

namespace mw::win32 {

namespace {
constexpr UINT kWake = WM_APP + 1;
}  // namespace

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

  static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != kWake) return DefWindowProcW(window, message, wParam, lParam);
    Queue* queue = hiddenWindowSelf<Queue>(window);
    if (!queue) return 0;
    // Nothing of the queue is touched after the task: it may end the
    // object that owns it.
    const Task task = queue->next();
    if (!task) return 0;
    // Tasks trap their own failures; none may cross the message loop.
    try {
      task();
    } catch (const std::exception& e) {
      reportUncaught("posted task", e.what());
    } catch (...) {
      reportUncaught("posted task", "unknown failure");
    }
    return 0;
  }
};

WindowThreadPost::WindowThreadPost() : queue_(std::make_shared<Queue>()) {
  queue_->window = createHiddenWindow(L"mw.win32.WindowThreadPost", &Queue::procedure, queue_.get(),
                                      WindowKind::MessageOnly);
}

WindowThreadPost::~WindowThreadPost() {
  std::deque<Task> dropped;
  HWND window = nullptr;
  {
    const std::lock_guard lock(queue_->mutex);
    window = std::exchange(queue_->window, nullptr);
    dropped.swap(queue_->tasks);
  }
  // A wake still queued goes with the window.
  destroyHiddenWindow(window);
  // `dropped` is destroyed here, on the window's thread, outside the lock.
}

void WindowThreadPost::post(Task task) const { queue_->push(std::move(task)); }

std::function<void(WindowThreadPost::Task)> WindowThreadPost::poster() const {
  return [queue = queue_](Task task) { queue->push(std::move(task)); };
}

}  // namespace mw::win32
