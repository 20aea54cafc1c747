#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

#include "platform/http_transfer.h"

namespace mw {

// What a transfer binding keeps on the window's thread for its owner's one
// fetch in flight: which fetch the owner still waits for, and its
// completion. A binding hands each result to the window's thread as
// deliver(slot, id, result); the completion runs only while the slot still
// waits for that very fetch, so a cancel, a newer fetch or the transfer's
// end (the slot destroyed with it) drops a result already on its way.
// Only the window's thread touches a slot.
class FetchSlot {
 public:
  // A new fetch that the owner waits for, in place of any earlier one; `id`
  // is not 0 and names no other fetch of the binding.
  void expect(std::uint64_t id, HttpTransfer::Completion done) {
    done_ = std::move(done);
    current_ = id;
  }
  void drop() noexcept {
    current_ = 0;
    done_ = nullptr;
  }
  // The fetch awaited; 0 for none.
  std::uint64_t current() const { return current_; }
  bool waitsFor(std::uint64_t id) const { return id != 0 && current_ == id; }

  // A task for the window's thread that completes fetch `id` with `result`,
  // if the slot still exists and waits for it.
  static std::function<void()> deliver(std::weak_ptr<FetchSlot> slot, std::uint64_t id,
                                       FetchResult result) {
    return [slot = std::move(slot), id, result = std::move(result)]() mutable {
      const std::shared_ptr<FetchSlot> s = slot.lock();
      if (!s || !s->waitsFor(id)) return;
      // Taken out first: the completion may start the owner's next fetch.
      const HttpTransfer::Completion done = std::exchange(s->done_, nullptr);
      s->current_ = 0;
      if (done) done(std::move(result));
    };
  }

 private:
  std::uint64_t current_ = 0;
  HttpTransfer::Completion done_;
};

}  // namespace mw
