#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace mw::test {

// Stands in for the window's event loop where a test drives a real transfer:
// the transfer posts its completions here from its worker, and the test runs
// them on its own thread. Declare it before the transfer, so that it
// outlives the worker that posts into it.
class TaskQueue {
 public:
  // What the transfer component takes to hand a task to "the window's thread".
  std::function<void(std::function<void()>)> post() {
    return [this](std::function<void()> task) {
      {
        const std::lock_guard<std::mutex> lock(mutex_);
        tasks_.push_back(std::move(task));
      }
      ready_.notify_all();
    };
  }

  // How many posted tasks wait to be run.
  std::size_t pending() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return tasks_.size();
  }

  // Runs the posted tasks until `done` holds or the time is up; true when it held.
  bool runUntil(const std::function<bool()>& done,
                std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
      std::unique_lock<std::mutex> lock(mutex_);
      if (!ready_.wait_until(lock, end, [this] { return !tasks_.empty(); })) return done();
      std::function<void()> task = std::move(tasks_.front());
      tasks_.pop_front();
      lock.unlock();
      task();
    }
    return true;
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> tasks_;
};

}  // namespace mw::test
