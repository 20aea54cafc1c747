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
#include <vector>

#include "platform/popup_menu.h"

namespace mw {

// The gadget's popup menu over QMenu.
//
// Items are numbered from 1 in the order added. An item set is a list of
// items: StoreMenu keeps the current list under a name and RestoreMenu makes
// it current again, while an item's own state (enabled or not) belongs to the
// item, so that ItemEnabled holds in every set that contains it and for
// every later showing. RestoreMenu of a name never stored leaves the current
// set as it is. The second text is shown in the shortcut column (not for an
// item that opens a submenu); "&" marks the mnemonic as in Qt.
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
  void StoreMenu(const std::string& name) override;
  void RestoreMenu(const std::string& name) override;
  void OwnerWindow(WindowHandle owner) override { owner_ = owner; }
  // Icon indices (zero-based) name the picture ":/icons16/<key>.svg" whose
  // key stands at position index + 1 of the list; the list must outlive
  // the items.
  void IconList(const ImageList& icons) override { icons_ = &icons; }
  std::int32_t AddItem(const std::string& caption, const std::string& secondText,
                       std::int32_t itemData, std::int32_t parentIndex, std::int32_t iconIndex,
                       std::int32_t flag, bool enabled, const std::string& key) override;
  std::int32_t IndexForKey(const std::string& key) const override;
  std::string ItemKey(std::int32_t index) const override;
  std::int32_t ItemData(std::int32_t index) const override;
  void ItemEnabled(std::int32_t index, bool enabled) override;
  void ClearItems() override;
  std::int32_t ShowAtPoint(std::int32_t x, std::int32_t y, std::int32_t x2, std::int32_t y2,
                           std::int32_t x3, std::int32_t y3, std::int32_t flag) override;
  std::int32_t ShowAtCursor(std::int32_t x, std::int32_t y, std::int32_t flag,
                            std::int32_t flag2) override;
  void setClickHandler(std::function<void(std::int32_t itemNumber)> handler) override;

  // The menu of the last showing, while it exists (for inspection).
  QMenu* shownMenu() const { return menu_; }
  WindowHandle ownerWindow() const { return owner_; }

 private:
  struct Item {
    std::string caption, secondText, key;
    std::int32_t itemData = 0;
    std::string iconKey;  // empty: no icon
    bool enabled = true;
    std::shared_ptr<Item> parent;
    QPointer<QAction> action;  // in the menu of the last showing
  };
  using ItemPtr = std::shared_ptr<Item>;

  // What a click still queued needs, and outlives this object while it runs.
  struct Shared {
    std::vector<ItemPtr> current;
    std::function<void(std::int32_t)> handler;
  };

  Item& at(std::int32_t index) const;
  std::int32_t popupAt(const QPoint& position);
  void discardMenu();
  QIcon iconFor(const std::string& key);
  static void deliverClick(const std::weak_ptr<Shared>& shared, const std::weak_ptr<Item>& item);

  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
  std::map<std::string, std::vector<ItemPtr>> stored_;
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
