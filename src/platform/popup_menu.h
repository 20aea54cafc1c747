#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/face.h"
#include "platform/noncopyable.h"
#include "platform/window.h"

namespace mw {

// The popup menu component. Items are addressed by the index that AddItem
// returns; parent 0 is the top level; the caption "-" is a separator and "&"
// marks the mnemonic. Every operation raises mw::Failure when it fails.
class PopupMenuObject : public Interface {
 public:
  static constexpr std::int32_t kTrue = -1;

  virtual void Setting1(std::int32_t value) = 0;
  virtual void Setting2(std::int32_t value) = 0;
  virtual void Setting3(std::int32_t value) = 0;
  virtual void StoreMenu(const std::string& name) = 0;
  virtual void RestoreMenu(const std::string& name) = 0;
  virtual void OwnerWindow(WindowHandle owner) = 0;
  virtual void IconList(const ImageList& icons) = 0;
  virtual std::int32_t AddItem(const std::string& caption, const std::string& secondText,
                               std::int32_t itemData, std::int32_t parentIndex,
                               std::int32_t iconIndex, std::int32_t flag, bool enabled,
                               const std::string& key) = 0;
  virtual std::int32_t IndexForKey(const std::string& key) const = 0;
  virtual std::string ItemKey(std::int32_t index) const = 0;
  virtual std::int32_t ItemData(std::int32_t index) const = 0;
  virtual void ItemEnabled(std::int32_t index, bool enabled) = 0;
  virtual void ClearItems() = 0;
  virtual std::int32_t ShowAtPoint(std::int32_t x, std::int32_t y, std::int32_t x2, std::int32_t y2,
                                   std::int32_t x3, std::int32_t y3, std::int32_t flag) = 0;
  virtual std::int32_t ShowAtCursor(std::int32_t x, std::int32_t y, std::int32_t flag,
                                    std::int32_t flag2) = 0;
  // The Click event: the index of the chosen item.
  virtual void setClickHandler(std::function<void(std::int32_t itemNumber)> handler) = 0;
};

class PopupMenuFactory : public Interface {
 public:
  virtual std::unique_ptr<PopupMenuObject> createPopupMenu() = 0;
};

}  // namespace mw
