#include "platform/win32/services/win32_message_box.h"

#include <utility>

#include "platform/failure.h"
#include "platform/shown_text.h"
#include "platform/win32/services/utf16.h"

namespace mw::win32 {

namespace {

// How tall the text may lay out in the box, in pixels: the monitor's work
// area less the box's title bar, icon row, buttons and margins.
int roomForText(HMONITOR monitor, int lineHeight) {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (!GetMonitorInfoW(monitor, &info)) return 0;
  const int height = info.rcWork.bottom - info.rcWork.top;
  return height - GetSystemMetrics(SM_CYCAPTION) - 8 * lineHeight;
}

// The text's height in the box's font when wrapped as the box wraps it
// (about five eighths of the work area's width), or 0 when it cannot be
// measured.
int textHeight(const std::wstring& text, HMONITOR monitor, int* lineHeight) {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  if (!GetMonitorInfoW(monitor, &info) ||
      !SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
    return 0;
  }
  HDC dc = GetDC(nullptr);
  if (!dc) return 0;
  HFONT font = CreateFontIndirectW(&metrics.lfMessageFont);
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  TEXTMETRICW textMetrics{};
  GetTextMetricsW(dc, &textMetrics);
  *lineHeight = textMetrics.tmHeight;
  RECT area{0, 0, (info.rcWork.right - info.rcWork.left) * 5 / 8, 0};
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &area,
            DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX | DT_EDITCONTROL);
  if (old) SelectObject(dc, old);
  if (font) DeleteObject(font);
  ReleaseDC(nullptr, dc);
  return area.bottom - area.top;
}

}  // namespace

Win32MessageBox::Win32MessageBox(std::function<HWND()> owner) : owner_(std::move(owner)) {}

UINT Win32MessageBox::style(MessageButtons buttons, MessageIcon icon) {
  // Task-modal: the gadget's windows wait for the answer, as with the
  // application-modal boxes elsewhere; topmost, as the gadget is.
  UINT flags = MB_TASKMODAL | MB_TOPMOST | MB_SETFOREGROUND;
  flags |= buttons == MessageButtons::YesNo ? MB_YESNO | MB_DEFBUTTON1 : MB_OK;
  if (icon == MessageIcon::Information) flags |= MB_ICONINFORMATION;
  return flags;
}

std::wstring Win32MessageBox::shownText(const std::string& text, HWND owner) {
  // Cut before the box lays it out: a text of megabytes would hold up the
  // start-up for as long as its layout takes.
  std::wstring shown = toUtf16(mw::shownText(text, kMessageChars, kMessageLines));
  const HMONITOR monitor = owner ? MonitorFromWindow(owner, MONITOR_DEFAULTTOPRIMARY)
                                 : MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
  // Should the bounded text still wrap to more lines than the work area
  // holds, it is cut shorter until it fits.
  int lineHeight = 0;
  std::size_t chars = kMessageChars;
  while (chars > 1 && textHeight(shown, monitor, &lineHeight) > roomForText(monitor, lineHeight)) {
    chars /= 2;
    shown = toUtf16(mw::shownText(text, chars, kMessageLines));
  }
  return shown;
}

MessageResult Win32MessageBox::show(const std::string& text, const std::string& title,
                                    MessageButtons buttons, MessageIcon icon) {
  HWND owner = owner_ ? owner_() : nullptr;
  if (owner && !IsWindow(owner)) owner = nullptr;
  const std::wstring shown = shownText(text, owner);
  const std::wstring caption = toUtf16(title);
  const int answer = MessageBoxW(owner, shown.c_str(), caption.c_str(), style(buttons, icon));
  if (answer == 0) throw Failure("Cannot show a message box: " + describeError(GetLastError()));
  if (buttons == MessageButtons::Ok) return MessageResult::Ok;
  // Closing a Yes/No box any other way answers No, its escape button.
  return answer == IDYES ? MessageResult::Yes : MessageResult::No;
}

}  // namespace mw::win32
