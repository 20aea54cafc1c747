#include "platform/threads/thread_background_work.h"

#include <cstdint>
#include <exception>
#include <list>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/failure.h"

namespace mw {

// The threads of the factory's tasks: each one is joined once it has ended
// (at the next start) or at the factory's end.
struct ThreadBackgroundWork::Threads {
  explicit Threads(Post p) : post(std::move(p)) {}

  struct Running {
    std::thread thread;
    bool ended = false;  // under the mutex
  };

  void start(std::function<void()> work, std::function<void()> finished) {
    std::list<Running> ended;
    const std::lock_guard lock(mutex);
    for (auto it = running.begin(); it != running.end();) {
      const auto next = std::next(it);
      if (it->ended) ended.splice(ended.end(), running, it);
      it = next;
    }
    for (Running& r : ended) r.thread.join();  // has ended: does not wait
    Running& r = running.emplace_back();
    try {
      r.thread =
          std::thread([this, &r, work = std::move(work), finished = std::move(finished)]() mutable {
            try {
              work();
            } catch (...) {
              // The work reports its own failures; nothing may escape a thread.
            }
            post(std::move(finished));
            const std::lock_guard ending(mutex);
            r.ended = true;
          });
    } catch (const std::system_error& e) {
      running.pop_back();
      throw Failure(std::string("No thread for the work: ") + e.what());
    }
  }

  ~Threads() {
    std::list<Running> all;
    {
      const std::lock_guard lock(mutex);
      all.swap(running);
    }
    for (Running& r : all) r.thread.join();
  }

  Post post;
  std::mutex mutex;
  std::list<Running> running;
};

namespace {

// What the task's owner waits for, on the window's thread only: which run,
// and what follows it.
struct Slot {
  std::uint64_t current = 0;
  std::function<void()> done;
};

class ThreadTask final : public BackgroundTask {
 public:
  explicit ThreadTask(std::shared_ptr<ThreadBackgroundWork::Threads> threads)
      : threads_(std::move(threads)) {}

  void run(std::function<void()> work, std::function<void()> done) override {
    static std::uint64_t lastId = 0;  // the window's thread's alone
    const std::uint64_t id = ++lastId;
    slot_->current = id;
    slot_->done = std::move(done);
    std::weak_ptr<Slot> slot = slot_;
    threads_->start(std::move(work), [slot = std::move(slot), id] {
      const std::shared_ptr<Slot> s = slot.lock();
      if (!s || s->current != id) return;
      s->current = 0;
      // Taken out first: it may start the owner's next task.
      const std::function<void()> next = std::exchange(s->done, nullptr);
      if (next) next();
    });
  }
  void cancel() noexcept override {
    slot_->current = 0;
    slot_->done = nullptr;
  }

 private:
  std::shared_ptr<ThreadBackgroundWork::Threads> threads_;
  std::shared_ptr<Slot> slot_ = std::make_shared<Slot>();
};

}  // namespace

ThreadBackgroundWork::ThreadBackgroundWork(Post post)
    : threads_(std::make_shared<Threads>(std::move(post))) {}

ThreadBackgroundWork::~ThreadBackgroundWork() = default;

std::unique_ptr<BackgroundTask> ThreadBackgroundWork::createTask() {
  return std::make_unique<ThreadTask>(threads_);
}

}  // namespace mw
