/*
 * Stands in for a picture list with keys alone and no pictures. A fixed, ordered set of names is
 * searched by position or by key, and both lookups raise Failure when nothing matches.
 */
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/face.h"
#include "platform/failure.h"

namespace mw::test {

class FakeImageList : public ImageList {
 public:
  explicit FakeImageList(std::vector<std::string> keys) : keys_(std::move(keys)) {}
  int count() const override { return static_cast<int>(keys_.size()); }
  std::string key(int position) const override {
    // Positions start at 1: in images(), 1 is "down" and 11 is "jpy_on", while 0 and 12 raise.
    if (position < 1 || position > count()) throw Failure("Index out of bounds");
    return keys_[static_cast<std::size_t>(position - 1)];
  }
  int position(std::string_view key) const override {
    for (std::size_t i = 0; i < keys_.size(); ++i) {
      if (keys_[i] == key) return static_cast<int>(i) + 1;
    }
    throw Failure("Element not found");
  }

  static FakeImageList images() {
    return FakeImageList({"down", "equal", "up", "usd", "usd_on", "euro", "euro_on", "gbp",
                          "gbp_on", "jpy", "jpy_on"});
  }
  static FakeImageList icons16() {
    return FakeImageList({"restore", "about", "charts", "circular", "close", "events", "zelora",
                          "minimize", "news", "pr", "ql", "maximize", "cu"});
  }

 private:
  std::vector<std::string> keys_;
};

}  // namespace mw::test
