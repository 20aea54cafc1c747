#pragma once

#include "platform/win32/support/windows_api.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/menu_items.h"
#include "platform/popup_menu.h"
#include "platform/win32/support/window_base.h"

namespace mw::win32 {

class Art;

// The gadget's popup menu over CreatePopupMenu and TrackPopupMenuEx, over
// the item model every binding shares (platform/menu_items.h). The second
// text stands right-aligned after a tab (not for an item that opens a
// submenu); "&" marks the mnemonic, as the system's menus read it.
//
// Each showing builds a new menu of the current set for the owner window
// (the object's own hidden window when none is given), shows it until it
// closes and returns 0: ShowAtPoint at the pointer (its values are relative
// to the pressed control), ShowAtCursor at the screen position given, in
// the device pixels of the system's pointer. The chosen item reaches the
// click handler by a posted message once the menu has closed and the show
// operation has returned, so the handler may destroy this object. A showing
// asked for while the menu is open closes it and opens the new one in its
// place.
//
// Icon indices (zero-based) name the picture "icons16/<key>" whose key
// stands at position index + 1 of the icon list, drawn 16 logical pixels
// square for the owner window's DPI; the list must outlive the items.
//
// The three settings are kept but change nothing.
class Win32PopupMenu final : public PopupMenuObject, private WindowBase {
 public:
  // Call on the window's thread, with COM initialised there (the artwork's
  // decoder needs it). The artwork outlives the menu.
  explicit Win32PopupMenu(Art& art);
  ~Win32PopupMenu() override;

  void Setting1(std::int32_t value) override { settings_[0] = value; }
  void Setting2(std::int32_t value) override { settings_[1] = value; }
  void Setting3(std::int32_t value) override { settings_[2] = value; }
  void StoreMenu(const std::string& name) override { items_.store(name); }
  void RestoreMenu(const std::string& name) override { items_.restore(name); }
  void OwnerWindow(WindowHandle owner) override { owner_ = owner; }
  void IconList(const ImageList& icons) override { icons_ = &icons; }
  std::int32_t AddItem(const std::string& caption, const std::string& secondText,
                       std::int32_t itemData, std::int32_t parentIndex, std::int32_t iconIndex,
                       std::int32_t flag, bool enabled, const std::string& key) override {
    return items_.add(caption, secondText, itemData, parentIndex, iconIndex, flag, enabled, key,
                      icons_);
  }
  std::int32_t IndexForKey(const std::string& key) const override {
    return items_.indexForKey(key);
  }
  std::string ItemKey(std::int32_t index) const override { return items_.at(index).key; }
  std::int32_t ItemData(std::int32_t index) const override { return items_.at(index).itemData; }
  void ItemEnabled(std::int32_t index, bool enabled) override;
  void ClearItems() override { items_.clear(); }
  std::int32_t ShowAtPoint(std::int32_t x, std::int32_t y, std::int32_t x2, std::int32_t y2,
                           std::int32_t x3, std::int32_t y3, std::int32_t flag) override;
  std::int32_t ShowAtCursor(std::int32_t x, std::int32_t y, std::int32_t flag,
                            std::int32_t flag2) override;
  void setClickHandler(std::function<void(std::int32_t itemNumber)> handler) override;

  // The menu while it is open, else null (for inspection).
  HMENU shownMenu() const { return shown_.menu; }
  WindowHandle ownerWindow() const { return owner_; }
  // The window that owns the menu when no owner is given, and that takes
  // the chosen items' messages.
  HWND ownWindow() const { return hwnd(); }
  // A menu of the current set as a showing builds it for a window of `dpi`
  // (for inspection); the caller destroys it.
  HMENU buildMenu(unsigned dpi);

  // A menu item's command is its index in the set shown.
  static constexpr UINT kClickMessage = WM_APP + 1;

 private:
  // Where an item of the set shown stands in the menu.
  struct Placed {
    std::weak_ptr<MenuItem> item;
    HMENU in = nullptr;  // null: not in the menu (its parent is not in the set)
    UINT position = 0;
  };
  struct Shown {
    HMENU menu = nullptr;
    std::vector<Placed> placed;
  };

  HMENU build(unsigned dpi, std::vector<Placed>& placed);
  HBITMAP bitmapFor(const std::string& key, unsigned dpi);
  std::int32_t popupAt(POINT position);
  void deliverClick();
  LRESULT onMessage(UINT message, WPARAM w, LPARAM l) override;

  Art& art_;
  MenuItems items_;
  std::function<void(std::int32_t)> handler_;
  std::deque<std::weak_ptr<MenuItem>> clicks_;  // chosen, not yet delivered
  const ImageList* icons_ = nullptr;
  WindowHandle owner_ = 0;
  std::int32_t settings_[3] = {0, 0, 0};
  Shown shown_;
  std::optional<POINT> showNext_;  // asked for while the menu was open
  // False once this object is gone, for a showing that outlives it.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class Win32PopupMenuFactory final : public PopupMenuFactory {
 public:
  // The artwork outlives the factory and its menus.
  explicit Win32PopupMenuFactory(Art& art) : art_(art) {}
  std::unique_ptr<PopupMenuObject> createPopupMenu() override {
    return std::make_unique<Win32PopupMenu>(art_);
  }

 private:
  Art& art_;
};

}  // namespace mw::win32
