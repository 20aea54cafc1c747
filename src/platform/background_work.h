#pragma once

#include <functional>
#include <memory>

#include "platform/noncopyable.h"

namespace mw {

// Work that would keep the window's thread busy for long (reading a document
// of megabytes) runs on a thread of its own, and what follows it comes back
// to the window's thread. A task belongs to the step that started it, as a
// fetch does: only its owner's calls drop it.
class BackgroundTask : public Interface {
 public:
  // Runs `work` on a thread other than the window's, then `done` on the
  // window's thread. `done` never runs once the task is cancelled or
  // destroyed, even when it is already on its way; a task started while the
  // previous one runs drops that one's `done`. `work` may still be running
  // when its owner has gone, so it must own everything it touches. A fake
  // may run both before this returns. Raises mw::Failure when the work
  // cannot start.
  virtual void run(std::function<void()> work, std::function<void()> done) = 0;
  // Drops the task in flight, if any: its `done` never runs.
  virtual void cancel() noexcept = 0;
};

class BackgroundWork : public Interface {
 public:
  // A task of the caller's own. It must not outlive the factory.
  virtual std::unique_ptr<BackgroundTask> createTask() = 0;
};

}  // namespace mw
