#pragma once

#include "platform/win32/support/windows_api.h"

#include <functional>
#include <string>

#include "platform/tray.h"
#include "platform/win32/support/handles.h"
#include "platform/win32/support/window_base.h"

namespace mw::win32 {

class Art;

// The notification-area icon over Shell_NotifyIconW. A hidden window of its
// own takes the icon's callback message and hands the mouse messages the
// gadget decodes to onMessage, as they come:
//   514 left button released, 515 left double-click, 517 right button
//   released, 520 middle button released
// (a double-click thus gives 514, 515, 514). Presses and moves are not
// passed on. Should Explorer restart, the icon is added again.
class Win32TrayIcon final : public TrayIcon, private WindowBase {
 public:
  static constexpr int kMiddleButtonUp = 520;
  // The callback message, to the icon's own window.
  static constexpr UINT kCallbackMessage = WM_APP + 1;
  // The longest tooltip, in UTF-16 units: the system's field less its end.
  static constexpr std::size_t kTooltipUnits = 127;

  // The icon is "icons16/zelora" at the small-icon size, or a plain mark
  // while the program lacks the picture. Call on the window's thread.
  Win32TrayIcon(Art& art, std::function<void(int messageCode)> onMessage);
  ~Win32TrayIcon() override;

  // Shows the icon with the tooltip (cut to kTooltipUnits), or changes the
  // tooltip of the icon shown. False when the system refuses; the icon is
  // added anyway once a taskbar appears.
  bool add(const std::string& tooltip) override;
  // Takes the icon away; false when the system had none of it.
  bool remove() override;

  // The icon's window and number, as the system knows them.
  HWND window() const { return hwnd(); }
  static constexpr UINT kIconId = 1;
  // Whether the system holds the icon now.
  bool shown() const { return shown_; }

 private:
  LRESULT onMessage(UINT message, WPARAM w, LPARAM l) override;
  bool notify(DWORD operation);

  OwnedIcon icon_;
  std::wstring tooltip_;
  std::function<void(int)> onMessage_;
  bool wanted_ = false;  // add() called, remove() not since
  bool shown_ = false;   // the system holds the icon
};

}  // namespace mw::win32
