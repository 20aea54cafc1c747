#include "platform/win32/services/win32_message_box.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <utility>

#include "platform/failure.h"
#include "platform/message_text.h"
#include "platform/win32/support/handles.h"
#include "platform/win32/support/text.h"

namespace mw::win32 {

namespace {

// The box's text as its layout would see it, measured in the box's font: the
// size it takes wrapped at `wrapWidth` (wider where a word is wider).
struct TextMeasure {
  // In this order: the font is selected out before it goes, and the screen's
  // device context is given back last.
  WindowDc dc{nullptr};
  OwnedFont font;
  std::optional<SelectedObject> selected;
  TEXTMETRICW metrics{};

  TextMeasure() {
    NONCLIENTMETRICSW nonClient{};
    nonClient.cbSize = sizeof nonClient;
    if (!dc || !SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof nonClient, &nonClient, 0)) {
      return;
    }
    font.reset(CreateFontIndirectW(&nonClient.lfMessageFont));
    if (font) selected.emplace(dc.get(), font.get());
    GetTextMetricsW(dc.get(), &metrics);
  }

  bool usable() const { return dc && metrics.tmHeight > 0; }

  SIZE size(const std::wstring& text, int wrapWidth) const {
    RECT area{0, 0, wrapWidth, 0};
    DrawTextW(dc.get(), text.c_str(), static_cast<int>(text.size()), &area,
              DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
    return SIZE{area.right - area.left, area.bottom - area.top};
  }
};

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
  // Prepared and cut before the box lays it out, as every binding does: a
  // text of megabytes would hold up the start-up for as long as its layout
  // takes.
  std::size_t chars = kMessageChars;
  std::size_t wordChars = kMessageWordChars;
  std::wstring shown = toUtf16(messageText(text, chars, wordChars));
  const HMONITOR monitor = owner ? MonitorFromWindow(owner, MONITOR_DEFAULTTOPRIMARY)
                                 : MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
  MONITORINFO info{};
  info.cbSize = sizeof info;
  const TextMeasure measure;
  if (!GetMonitorInfoW(monitor, &info) || !measure.usable()) return shown;
  // The room the text has in a box that fits the work area: the work area
  // less the title bar, the icon, the buttons, the margins and the frame,
  // with room to spare for the system's own layout.
  const int average = std::max<int>(1, measure.metrics.tmAveCharWidth);
  const int lineHeight = measure.metrics.tmHeight;
  const int roomWidth =
      info.rcWork.right - info.rcWork.left - GetSystemMetrics(SM_CXICON) - 12 * average;
  const int roomHeight =
      info.rcWork.bottom - info.rcWork.top - GetSystemMetrics(SM_CYCAPTION) - 8 * lineHeight;
  // Boxes wrap their text at widths of their own: Windows at a share of the
  // screen, Wine at its template's, about 44 average characters. Measured
  // wrapped narrower than either, the text is at least as tall as any box
  // makes it, and a word wider than that is as wide as it will be.
  const int wrapWidth = std::max(1, std::min(40 * average, roomWidth));
  // Too wide: shorter words. Too tall: shorter words first where a word is
  // wider than a line, since a box may give such a word a line of its own
  // and a blank one after it; then fewer characters.
  for (int round = 0; round < 64; ++round) {
    const SIZE size = measure.size(shown, wrapWidth);
    const bool tooTall = size.cy > roomHeight;
    if ((size.cx > roomWidth || (tooTall && size.cx > wrapWidth)) && wordChars > 1) {
      wordChars /= 2;
    } else if (tooTall && chars > 1) {
      chars /= 2;
    } else {
      break;
    }
    shown = toUtf16(messageText(text, chars, wordChars));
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
  // Taken before the peek below, which may set it anew.
  const DWORD error = answer == 0 ? GetLastError() : ERROR_SUCCESS;
  // A quit that reaches the box's loop ends it with nothing, and the dialog
  // manager posts the quit again for the program's own loop.
  MSG quit{};
  const bool quitting = PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE) != FALSE;
  if (answer == 0 && !quitting) {
    throw Failure("Cannot show a message box: " + describeError(error));
  }
  if (buttons == MessageButtons::Ok) return MessageResult::Ok;
  // A Yes/No box has no close of its own: it ends otherwise only when the
  // program is asked to end ("End task" closes it under Wine, a quit ends
  // its loop), which is no answer.
  if (answer == IDYES) return MessageResult::Yes;
  return answer == IDNO ? MessageResult::No : MessageResult::None;
}

}  // namespace mw::win32
