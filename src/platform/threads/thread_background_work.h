#pragma once

#include <functional>
#include <memory>

#include "platform/background_work.h"

namespace mw {

// Each task's work on a thread that exists only while it works; `done` comes
// back through `post`, which each program gives: a queued call into Qt's
// loop, or a message to the Win32 window's thread. The factory's end waits
// for the work still running, which owns everything it touches.
class ThreadBackgroundWork final : public BackgroundWork {
 public:
  using Post = std::function<void(std::function<void()>)>;

  explicit ThreadBackgroundWork(Post post);
  ~ThreadBackgroundWork() override;

  std::unique_ptr<BackgroundTask> createTask() override;

  struct Threads;

 private:
  std::shared_ptr<Threads> threads_;
};

}  // namespace mw
