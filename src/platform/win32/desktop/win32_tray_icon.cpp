#include "platform/win32/desktop/win32_tray_icon.h"

#include <shellapi.h>

#include <cmath>
#include <cstdint>
#include <cwchar>
#include <utility>

#include "platform/win32/support/art.h"
#include "platform/win32/support/text.h"

namespace mw::win32 {

namespace {

// The message Explorer broadcasts to every top-level window once its
// taskbar is (again) there.
UINT taskbarCreated() {
  static const UINT message = RegisterWindowMessageW(L"TaskbarCreated");
  return message;
}

// A plain mark, so that the icon can still be found and clicked while its
// picture is missing: a dark blue disc with soft edges.
OwnedIcon fallbackIcon(int size) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = size;
  info.bmiHeader.biHeight = -size;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  const OwnedBitmap colour(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!colour) return {};
  auto* pixels = static_cast<std::uint32_t*>(bits);
  const double centre = size / 2.0;
  const double radius = size / 2.0 - 1.0;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const double dx = x + 0.5 - centre;
      const double dy = y + 0.5 - centre;
      double cover = radius + 0.5 - std::sqrt(dx * dx + dy * dy);
      cover = cover < 0.0 ? 0.0 : (cover > 1.0 ? 1.0 : cover);
      const auto alpha = static_cast<std::uint32_t>(cover * 255.0 + 0.5);
      // Premultiplied BGRA of (0, 51, 153).
      const auto green = static_cast<std::uint32_t>(51 * alpha / 255);
      const auto blue = static_cast<std::uint32_t>(153 * alpha / 255);
      pixels[y * size + x] = (alpha << 24) | (green << 8) | blue;
    }
  }
  const OwnedBitmap mask(CreateBitmap(size, size, 1, 1, nullptr));
  if (!mask) return {};
  ICONINFO iconInfo{};
  iconInfo.fIcon = TRUE;
  iconInfo.hbmColor = colour.get();
  iconInfo.hbmMask = mask.get();
  return OwnedIcon(CreateIconIndirect(&iconInfo));
}

}  // namespace

Win32TrayIcon::Win32TrayIcon(Art& art, std::function<void(int)> onMessage)
    : WindowBase("tray icon"), onMessage_(std::move(onMessage)) {
  // Top-level, so that the taskbar's restart reaches it. First: should it
  // fail, no icon is left to destroy.
  createHidden({L"mw.win32.TrayIcon"}, HiddenKind::TopLevel);
  const int size = GetSystemMetrics(SM_CXSMICON);
  icon_ = art.icon("icons16/zelora", size);
  if (!icon_) icon_ = fallbackIcon(size);
}

Win32TrayIcon::~Win32TrayIcon() {
  if (shown_) notify(NIM_DELETE);
  destroy();
}

bool Win32TrayIcon::notify(DWORD operation) {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = hwnd();
  data.uID = kIconId;
  if (operation != NIM_DELETE) {
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    data.uCallbackMessage = kCallbackMessage;
    data.hIcon = icon_.get();
    std::wmemcpy(data.szTip, tooltip_.c_str(), tooltip_.size() + 1);
  }
  return Shell_NotifyIconW(operation, &data) != FALSE;
}

bool Win32TrayIcon::add(const std::string& tooltip) {
  static_assert(kTooltipUnits < sizeof(NOTIFYICONDATAW::szTip) / sizeof(wchar_t));
  tooltip_ = boundedUtf16(toUtf16(tooltip), kTooltipUnits);
  wanted_ = true;
  // A second add changes the tooltip; should the system have lost the icon
  // meanwhile, it is added again.
  if (shown_ && notify(NIM_MODIFY)) return true;
  shown_ = notify(NIM_ADD);
  return shown_;
}

bool Win32TrayIcon::remove() {
  wanted_ = false;
  if (!shown_) return false;
  shown_ = false;
  return notify(NIM_DELETE);
}

LRESULT Win32TrayIcon::onMessage(UINT message, WPARAM w, LPARAM l) {
  if (message == kCallbackMessage && w == kIconId) {
    const int code = static_cast<int>(LOWORD(l));
    switch (code) {
      case kLeftButtonUp:
      case kLeftButtonDoubleClick:
      case kRightButtonUp:
      case kMiddleButtonUp:
        break;
      default:
        return 0;
    }
    // A copy runs, and nothing of this object is touched after it: the
    // handler may end the icon.
    const std::function<void(int)> handler = onMessage_;
    if (handler) handler(code);
    return 0;
  }
  if (message != 0 && message == taskbarCreated()) {
    // Explorer started again, without the icons it held. The message also
    // comes when the taskbar only changed (its scale), with the icon still
    // there: that one is kept.
    if (wanted_) shown_ = notify(NIM_ADD) || notify(NIM_MODIFY);
    return 0;
  }
  return systemDefault(message, w, l);
}

}  // namespace mw::win32
