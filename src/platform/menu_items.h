#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/face.h"
#include "platform/failure.h"

namespace mw {

// One item of the popup menu, as AddItem gave it.
struct MenuItem {
  std::string caption;  // "-" is a separator; "&" marks the mnemonic
  std::string secondText;
  std::string key;
  std::int32_t itemData = 0;
  std::int32_t parentIndex = 0;  // as given: 0 the top level
  std::int32_t iconIndex = -1;   // as given: -1 none
  std::int32_t flag = 0;
  bool enabled = true;
  std::string iconKey;               // the icon list's key at iconIndex + 1; "" none
  std::shared_ptr<MenuItem> parent;  // the item whose submenu holds this one
};

// The popup menu's items as every binding keeps them (the binding shows
// them its own way, as KeyedImageList serves every binding's pictures).
//
// Items are numbered from 1 in the order added. An item set is a list of
// items: store() keeps the current list under a name and restore() makes it
// current again, while an item's own state (enabled or not) belongs to the
// item, so that a change holds in every set that contains it and for every
// later showing. restore() of a name never stored leaves the current set as
// it is. An item that other items name as their parent opens a submenu.
class MenuItems {
 public:
  using ItemPtr = std::shared_ptr<MenuItem>;

  // Icon indices are zero-based positions in `icons` (null: none given).
  // Raises mw::Failure for a parent or an icon the set or the list lacks;
  // nothing is added then.
  std::int32_t add(const std::string& caption, const std::string& secondText, std::int32_t itemData,
                   std::int32_t parentIndex, std::int32_t iconIndex, std::int32_t flag,
                   bool enabled, const std::string& key, const ImageList* icons) {
    auto item = std::make_shared<MenuItem>();
    item->caption = caption;
    item->secondText = secondText;
    item->key = key;
    item->itemData = itemData;
    item->parentIndex = parentIndex;
    item->iconIndex = iconIndex;
    item->flag = flag;
    item->enabled = enabled;
    if (parentIndex != 0) {
      if (parentIndex < 0 || static_cast<std::size_t>(parentIndex) > current_.size()) {
        throw Failure("Invalid parent index");
      }
      item->parent = current_[static_cast<std::size_t>(parentIndex - 1)];
    }
    if (iconIndex >= 0) {
      if (!icons || iconIndex >= icons->count()) throw Failure("Invalid icon index");
      item->iconKey = icons->key(iconIndex + 1);
    }
    current_.push_back(std::move(item));
    return static_cast<std::int32_t>(current_.size());
  }

  // The first item of the current set with the key; 0 when none has it.
  std::int32_t indexForKey(const std::string& key) const {
    for (std::size_t i = 0; i < current_.size(); ++i) {
      if (current_[i]->key == key) return static_cast<std::int32_t>(i + 1);
    }
    return 0;
  }
  // Raises mw::Failure for an index the current set does not hold.
  MenuItem& at(std::int32_t index) const {
    if (index < 1 || static_cast<std::size_t>(index) > current_.size()) {
      throw Failure("Invalid item index");
    }
    return *current_[static_cast<std::size_t>(index - 1)];
  }
  // The item's index in the current set; 0 when the set does not hold it.
  std::int32_t indexOf(const MenuItem* item) const {
    for (std::size_t i = 0; i < current_.size(); ++i) {
      if (current_[i].get() == item) return static_cast<std::int32_t>(i + 1);
    }
    return 0;
  }
  // Whether an item of the current set names it as its parent.
  bool opensSubmenu(const MenuItem& item) const {
    for (const ItemPtr& other : current_) {
      if (other->parent.get() == &item) return true;
    }
    return false;
  }

  void store(const std::string& name) { stored_[name] = current_; }
  void restore(const std::string& name) {
    if (const auto found = stored_.find(name); found != stored_.end()) current_ = found->second;
  }
  void clear() { current_.clear(); }

  const std::vector<ItemPtr>& current() const { return current_; }
  // A set stored under the name; null when none was.
  const std::vector<ItemPtr>* stored(const std::string& name) const {
    const auto found = stored_.find(name);
    return found == stored_.end() ? nullptr : &found->second;
  }

 private:
  std::vector<ItemPtr> current_;
  std::map<std::string, std::vector<ItemPtr>> stored_;
};

}  // namespace mw
