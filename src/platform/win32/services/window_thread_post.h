#pragma once

#include <functional>
#include <memory>

namespace mw::win32 {

// Runs tasks on the thread that made it, handed over from any thread: the
// way completions of work done elsewhere come back to the window's thread.
//
// Tasks wait in a queue of their own, in the order posted; a message to a
// message-only window wakes the window's thread, which runs one task per
// message, so that a modal loop (a message box, a menu) runs them as well.
// A task posted once this object is gone is dropped at once, and the tasks
// still waiting when it goes are destroyed with it: none leaks, none runs
// late.
class WindowThreadPost {
 public:
  using Task = std::function<void()>;

  // Call on the window's thread.
  WindowThreadPost();
  ~WindowThreadPost();
  WindowThreadPost(const WindowThreadPost&) = delete;
  WindowThreadPost& operator=(const WindowThreadPost&) = delete;

  // From any thread.
  void post(Task task) const;
  // The post function for a binding (the HTTP transfer's): safe to call
  // from any thread for as long as it is kept, also after this object has
  // gone.
  std::function<void(Task)> poster() const;

 private:
  struct Queue;
  class WakeWindow;
  std::shared_ptr<Queue> queue_;
  std::unique_ptr<WakeWindow> window_;
};

}  // namespace mw::win32
