#include "platform/win32/desktop/win32_popup_menu.h"

#include <map>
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

Win32PopupMenu::Win32PopupMenu(Art& art) : WindowBase("popup menu"), art_(art) {
  createHidden({L"mw.win32.PopupMenu"}, HiddenKind::TopLevel);
}

Win32PopupMenu::~Win32PopupMenu() {
  *alive_ = false;
  // A showing still open (this object went from a message its loop
  // dispatched) closes; it destroys its own menu as it returns.
  if (shown_.menu) EndMenu();
  destroy();
}

void Win32PopupMenu::ItemEnabled(std::int32_t index, bool enabled) {
  MenuItem& item = items_.at(index);
  item.enabled = enabled;
  // A menu that is open follows.
  for (const Placed& placed : shown_.placed) {
    if (placed.in && placed.item.lock().get() == &item) {
      EnableMenuItem(placed.in, placed.position,
                     MF_BYPOSITION | (enabled ? MF_ENABLED : MF_GRAYED));
    }
  }
}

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
  return art_.bitmap("icons16/" + key, artScaleFor(dpi), pixels, pixels).handle();
}

HMENU Win32PopupMenu::buildMenu(unsigned dpi) {
  std::vector<Placed> placed;
  return build(dpi, placed);
}

HMENU Win32PopupMenu::build(unsigned dpi, std::vector<Placed>& placed) {
  const std::vector<MenuItems::ItemPtr>& items = items_.current();
  OwnedMenu top(newMenu());
  std::map<const MenuItem*, HMENU> submenus;
  placed.assign(items.size(), Placed{});
  for (std::size_t i = 0; i < items.size(); ++i) {
    const MenuItems::ItemPtr& item = items[i];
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
      if (items_.opensSubmenu(*item)) {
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
  for (;;) {
    if (items_.current().empty()) return 0;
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
  const std::shared_ptr<MenuItem> item = clicks_.front().lock();
  clicks_.pop_front();
  if (!item) return;  // in no set any more
  const std::int32_t index = items_.indexOf(item.get());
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
