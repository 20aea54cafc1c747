#pragma once

#include <QIcon>
#include <QMenu>
#include <QPoint>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/menu_items.h"
#include "platform/popup_menu.h"

namespace mw {

// The gadget's popup menu over QMenu, over the item model every binding
// shares (platform/menu_items.h). The second text is shown in the shortcut
// column (not for an item that opens a submenu); "&" marks the mnemonic as
// in Qt.
//
// Both show operations pop the menu up and return 0 at once: ShowAtPoint at
// the pointer (its values are relative to the pressed control), ShowAtCursor
// at the screen position given. The chosen item reaches the click handler
// one event-loop pass after the menu has closed and outside every signal of
// QMenu's, so the handler may destroy this object.
//
// The owner window and the three settings are kept but change nothing.
class QtPopupMenu final : public PopupMenuObject {
 public:
  QtPopupMenu();
  ~QtPopupMenu() override;

  void Setting1(std::int32_t value) override { settings_[0] = value; }
  void Setting2(std::int32_t value) override { settings_[1] = value; }
  void Setting3(std::int32_t value) override { settings_[2] = value; }
  void StoreMenu(const std::string& name) override { shared_->items.store(name); }
  void RestoreMenu(const std::string& name) override { shared_->items.restore(name); }
  void OwnerWindow(WindowHandle owner) override { owner_ = owner; }
  // Icon indices (zero-based) name the picture ":/icons16/<key>.svg" whose
  // key stands at position index + 1 of the list; the list must outlive
  // the items.
  void IconList(const ImageList& icons) override { icons_ = &icons; }
  std::int32_t AddItem(const std::string& caption, const std::string& secondText,
                       std::int32_t itemData, std::int32_t parentIndex, std::int32_t iconIndex,
                       std::int32_t flag, bool enabled, const std::string& key) override;
  std::int32_t IndexForKey(const std::string& key) const override {
    return shared_->items.indexForKey(key);
  }
  std::string ItemKey(std::int32_t index) const override { return shared_->items.at(index).key; }
  std::int32_t ItemData(std::int32_t index) const override {
    return shared_->items.at(index).itemData;
  }
  void ItemEnabled(std::int32_t index, bool enabled) override;
  void ClearItems() override { shared_->items.clear(); }
  std::int32_t ShowAtPoint(std::int32_t x, std::int32_t y, std::int32_t x2, std::int32_t y2,
                           std::int32_t x3, std::int32_t y3, std::int32_t flag) override;
  std::int32_t ShowAtCursor(std::int32_t x, std::int32_t y, std::int32_t flag,
                            std::int32_t flag2) override;
  void setClickHandler(std::function<void(std::int32_t itemNumber)> handler) override;

  // The menu of the last showing, while it exists (for inspection).
  QMenu* shownMenu() const { return menu_; }
  WindowHandle ownerWindow() const { return owner_; }

 private:
  // What a click still queued needs, and outlives this object while it runs.
  struct Shared {
    MenuItems items;
    std::function<void(std::int32_t)> handler;
  };

  std::int32_t popupAt(const QPoint& position);
  void discardMenu();
  QIcon iconFor(const std::string& key);
  static void deliverClick(const std::weak_ptr<Shared>& shared,
                           const std::weak_ptr<MenuItem>& item);

  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
  // The actions of the items in the menu of the last showing.
  std::map<const MenuItem*, QPointer<QAction>> actions_;
  std::map<std::string, QIcon> iconCache_;
  const ImageList* icons_ = nullptr;
  WindowHandle owner_ = 0;
  std::int32_t settings_[3] = {0, 0, 0};
  QPointer<QMenu> menu_;
};

class QtPopupMenuFactory final : public PopupMenuFactory {
 public:
  std::unique_ptr<PopupMenuObject> createPopupMenu() override {
    return std::make_unique<QtPopupMenu>();
  }
};

}  // namespace mw
