#include "platform/win32/desktop/win32_popup_menu.h"

#include <set>
#include <type_traits>
#include <utility>

#include "platform/failure.h"
#include "platform/win32/support/art.h"
#include "platform/win32/support/handles.h"
#include "platform/win32/support/text.h"

namespace mw::win32 {

namespace {

constexpr int kIconLogicalPixels = 16;

Failure menuFailure(const char* what) {
  return Failure(std::string(what) + ": " + describeError(GetLastError()));
}

HMENU newMenu() {
  HMENU menu = CreatePopupMenu();
  if (!menu) throw menuFailure("Cannot create the menu");
  // Pictures share the column of the check marks, which no item uses.
  MENUINFO info{};
  info.cbSize = sizeof info;
  info.fMask = MIM_STYLE;
  info.dwStyle = MNS_CHECKORBMP;
  SetMenuInfo(menu, &info);
  return menu;
}

unsigned dpiOf(HWND window) {
  const unsigned dpi = GetDpiForWindow(window);
  return dpi == 0 ? USER_DEFAULT_SCREEN_DPI : dpi;
}

}  // namespace

Win32PopupMenu::Win32PopupMenu() : WindowBase("popup menu"), art_(std::make_shared<Art>()) {
  createHidden({L"mw.win32.PopupMenu"}, HiddenKind::TopLevel);
}

Win32PopupMenu::~Win32PopupMenu() {
  *alive_ = false;
  // A showing still open (this object went from a message its loop
  // dispatched) closes; it destroys its own menu as it returns.
  if (shown_.menu) EndMenu();
  destroy();
}

Win32PopupMenu::Item& Win32PopupMenu::at(std::int32_t index) const {
  if (index < 1 || static_cast<std::size_t>(index) > current_.size()) {
    throw Failure("Invalid item index");
  }
  return *current_[static_cast<std::size_t>(index - 1)];
}

void Win32PopupMenu::StoreMenu(const std::string& name) { stored_[name] = current_; }

void Win32PopupMenu::RestoreMenu(const std::string& name) {
  const auto it = stored_.find(name);
  if (it != stored_.end()) current_ = it->second;
}

std::int32_t Win32PopupMenu::AddItem(const std::string& caption, const std::string& secondText,
                                     std::int32_t itemData, std::int32_t parentIndex,
                                     std::int32_t iconIndex, std::int32_t, bool enabled,
                                     const std::string& key) {
  auto item = std::make_shared<Item>();
  item->caption = caption;
  item->secondText = secondText;
  item->key = key;
  item->itemData = itemData;
  item->enabled = enabled;
  if (parentIndex != 0) {
    if (parentIndex < 0 || static_cast<std::size_t>(parentIndex) > current_.size()) {
      throw Failure("Invalid parent index");
    }
    item->parent = current_[static_cast<std::size_t>(parentIndex - 1)];
  }
  if (iconIndex >= 0) {
    if (!icons_ || iconIndex >= icons_->count()) throw Failure("Invalid icon index");
    item->iconKey = icons_->key(iconIndex + 1);
  }
  current_.push_back(std::move(item));
  return static_cast<std::int32_t>(current_.size());
}

std::int32_t Win32PopupMenu::IndexForKey(const std::string& key) const {
  for (std::size_t i = 0; i < current_.size(); ++i) {
    if (current_[i]->key == key) return static_cast<std::int32_t>(i + 1);
  }
  return 0;
}

std::string Win32PopupMenu::ItemKey(std::int32_t index) const { return at(index).key; }

std::int32_t Win32PopupMenu::ItemData(std::int32_t index) const { return at(index).itemData; }

void Win32PopupMenu::ItemEnabled(std::int32_t index, bool enabled) {
  Item& item = at(index);
  item.enabled = enabled;
  // A menu that is open follows.
  for (const Placed& placed : shown_.placed) {
    if (placed.in && placed.item.lock().get() == &item) {
      EnableMenuItem(placed.in, placed.position,
                     MF_BYPOSITION | (enabled ? MF_ENABLED : MF_GRAYED));
    }
  }
}

void Win32PopupMenu::ClearItems() { current_.clear(); }

std::int32_t Win32PopupMenu::ShowAtPoint(std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                                         std::int32_t, std::int32_t, std::int32_t) {
  // The values are twips relative to the pressed control; the pointer is
  // where the press was.
  POINT position{};
  if (!GetCursorPos(&position)) throw menuFailure("Cannot read the pointer's position");
  return popupAt(position);
}

std::int32_t Win32PopupMenu::ShowAtCursor(std::int32_t x, std::int32_t y, std::int32_t,
                                          std::int32_t) {
  return popupAt(POINT{x, y});
}

void Win32PopupMenu::setClickHandler(std::function<void(std::int32_t)> handler) {
  handler_ = std::move(handler);
}

HBITMAP Win32PopupMenu::bitmapFor(const std::string& key, unsigned dpi) {
  if (key.empty()) return nullptr;
  const int pixels = MulDiv(kIconLogicalPixels, static_cast<int>(dpi), USER_DEFAULT_SCREEN_DPI);
  // Kept by the artwork's cache for as long as this object lives.
  return art_->bitmap("icons16/" + key, artScaleFor(dpi), pixels, pixels).handle();
}

HMENU Win32PopupMenu::buildMenu(unsigned dpi) {
  std::vector<Placed> placed;
  return build(dpi, placed);
}

HMENU Win32PopupMenu::build(unsigned dpi, std::vector<Placed>& placed) {
  std::set<const Item*> parents;
  for (const ItemPtr& item : current_) {
    if (item->parent) parents.insert(item->parent.get());
  }

  OwnedMenu top(newMenu());
  std::map<const Item*, HMENU> submenus;
  placed.assign(current_.size(), Placed{});
  for (std::size_t i = 0; i < current_.size(); ++i) {
    const ItemPtr& item = current_[i];
    HMENU into = top.get();
    if (item->parent) {
      const auto sub = submenus.find(item->parent.get());
      if (sub == submenus.end()) continue;  // its parent is not in this set
      into = sub->second;
    }
    const int count = GetMenuItemCount(into);
    if (count < 0) throw menuFailure("Cannot read the menu");

    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_ID | MIIM_FTYPE | MIIM_STATE;
    info.wID = static_cast<UINT>(i + 1);
    info.fState = item->enabled ? MFS_ENABLED : MFS_DISABLED;
    std::wstring text;
    OwnedMenu submenu;
    if (item->caption == "-") {
      info.fType = MFT_SEPARATOR;
    } else {
      info.fType = MFT_STRING;
      text = toUtf16(item->caption);
      if (parents.count(item.get()) != 0) {
        submenu.reset(newMenu());
        info.fMask |= MIIM_SUBMENU;
        info.hSubMenu = submenu.get();
      } else if (!item->secondText.empty()) {
        text += L'\t' + toUtf16(item->secondText);
      }
      info.fMask |= MIIM_STRING;
      info.dwTypeData = text.data();
      if (HBITMAP bitmap = bitmapFor(item->iconKey, dpi)) {
        info.fMask |= MIIM_BITMAP;
        info.hbmpItem = bitmap;
      }
    }
    if (!InsertMenuItemW(into, static_cast<UINT>(count), TRUE, &info)) {
      throw menuFailure("Cannot add a menu item");
    }
    // The menu owns the submenu now, and destroys it with itself.
    if (submenu) submenus[item.get()] = submenu.release();
    placed[i] = Placed{item, into, static_cast<UINT>(count)};
  }
  return top.release();
}

std::int32_t Win32PopupMenu::popupAt(POINT position) {
  if (shown_.menu) {
    // The system shows one menu at a time: this one closes, and its showing
    // opens the new one once it has.
    showNext_ = position;
    EndMenu();
    return 0;
  }
  const HWND owner = owner_ != 0 ? reinterpret_cast<HWND>(owner_) : hwnd();
  if (!IsWindow(owner)) throw Failure("Invalid owner window");

  // What the showing needs should this object go while the menu is open.
  const std::shared_ptr<bool> alive = alive_;
  const std::shared_ptr<Art> art = art_;
  for (;;) {
    if (current_.empty()) return 0;
    std::vector<Placed> placed;
    const OwnedMenu menu(build(dpiOf(owner), placed));
    shown_ = Shown{menu.get(), std::move(placed)};
    // A menu of a window that is not in front would stay open when the user
    // clicks elsewhere, and the tray's own window is never in front; the
    // message posted after it lets the next showing start cleanly.
    SetForegroundWindow(owner);
    const UINT flags =
        TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD | TPM_NONOTIFY;
    const BOOL chosen = TrackPopupMenuEx(menu.get(), flags, position.x, position.y, owner, nullptr);
    PostMessageW(owner, WM_NULL, 0, 0);
    if (!*alive) return 0;

    const Shown closed = std::exchange(shown_, Shown{});
    if (chosen > 0 && static_cast<std::size_t>(chosen) <= closed.placed.size()) {
      clicks_.push_back(closed.placed[static_cast<std::size_t>(chosen - 1)].item);
      PostMessageW(hwnd(), kClickMessage, 0, 0);
    }
    if (!showNext_) return 0;
    position = *std::exchange(showNext_, std::nullopt);
  }
}

void Win32PopupMenu::deliverClick() {
  if (clicks_.empty()) return;
  const std::shared_ptr<Item> item = clicks_.front().lock();
  clicks_.pop_front();
  if (!item) return;  // in no set any more
  std::int32_t index = 0;
  for (std::size_t i = 0; i < current_.size() && index == 0; ++i) {
    if (current_[i] == item) index = static_cast<std::int32_t>(i + 1);
  }
  if (index == 0) return;  // no longer in the current set
  // A copy runs, so that the handler may release this object; nothing of it
  // is touched afterwards.
  const std::function<void(std::int32_t)> handler = handler_;
  if (handler) handler(index);
}

LRESULT Win32PopupMenu::onMessage(UINT message, WPARAM w, LPARAM l) {
  if (message != kClickMessage) return systemDefault(message, w, l);
  deliverClick();
  return 0;
}

}  // namespace mw::win32
