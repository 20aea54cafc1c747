#pragma once

#include "platform/win32/support/windows_api.h"

#include <functional>
#include <string>
// After the API, which would otherwise rename it.
#include "platform/message_box.h"

namespace mw::win32 {

// A modal message box over MessageBoxW, owned by the gadget's window, on top
// of every other window. Text and title are plain text, never markup. The
// text is laid out as every binding lays it out (platform/message_text.h),
// its words shorter and the whole cut shorter still should it not fit the
// work area with its buttons in view.
class Win32MessageBox final : public MessageBox {
 public:
  // owner gives the window that owns the boxes, or null for none; it is
  // asked at every box, as the window may come and go.
  explicit Win32MessageBox(std::function<HWND()> owner = {});

  MessageResult show(const std::string& text, const std::string& title, MessageButtons buttons,
                     MessageIcon icon) override;

  // The style MessageBoxW is given for these buttons and icon.
  static UINT style(MessageButtons buttons, MessageIcon icon);
  // The text as the box shows it on the monitor of `owner`.
  static std::wstring shownText(const std::string& text, HWND owner);

 private:
  std::function<HWND()> owner_;
};

}  // namespace mw::win32
