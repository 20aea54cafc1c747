/*
 * Maps image keys to positions counted from 1 and back, by linear search over a borrowed array
 * whose order fixes the numbering.
 */
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "platform/face.h"
#include "platform/failure.h"

namespace mw {

// An image list over a fixed list of keys; what each key shows is the
// binding's business.
class KeyedImageList : public ImageList {
 public:
  explicit KeyedImageList(std::span<const std::string_view> keys) : keys_(keys) {}

  int count() const override { return static_cast<int>(keys_.size()); }
  std::string key(int position) const override {
    // With three keys, 3 reads keys_[2], while 0 and 4 raise Failure.
    if (position < 1 || position > count()) throw Failure("Index out of bounds");
    return std::string(keys_[static_cast<std::size_t>(position - 1)]);
  }
  // An absent key raises Failure, where contains() returns false; of equal keys the first one's
  // position is returned.
  int position(std::string_view key) const override {
    for (std::size_t i = 0; i < keys_.size(); ++i) {
      if (keys_[i] == key) return static_cast<int>(i) + 1;
    }
    throw Failure("Element not found");
  }
  bool contains(std::string_view key) const {
    for (const std::string_view k : keys_) {
      if (k == key) return true;
    }
    return false;
  }
  std::span<const std::string_view> keys() const { return keys_; }

 private:
  // A view only: the array and its characters must outlive this object.
  std::span<const std::string_view> keys_;
};

}  // namespace mw
