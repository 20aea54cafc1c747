#pragma once

#include <cstdint>
#include <memory>

#include "platform/popup_menu.h"
#include "platform/tray.h"
#include "platform/window.h"
#include "support/reporter.h"

namespace mw {

// The tray icon and the window's visible or hidden state.
class TrayState {
 public:
  static constexpr const char* kTooltip = " Zelora RazireVidiz ";
  // The description of a failure on a menu object that is not there.
  static constexpr const char* kNoMenuObject = "Object variable or With block variable not set";

  TrayState(Window& window, TrayIcon& tray, std::unique_ptr<PopupMenuObject>& cP,
            const Reporter& report)
      : window_(window), tray_(tray), cP_(cP), report_(report) {}

  void addIcon();
  void DeleteNotifiyIcon() noexcept;
  // Raise when the menu object is missing or fails.
  void hideStep();
  void restoreStep();
  // The tray icon's callback, X holding the mouse message in twips.
  void Form_MouseMove(std::int16_t button, std::int16_t shift, float x, float y) noexcept;
  void imgMinimize_Click() noexcept;

  // The mouse message that a tray callback's X (twips) stands for: pixels,
  // rounded half to even. Raises when it does not fit in 32 bits.
  static int messageCode(float x, int twipsPerPixelX);

 private:
  PopupMenuObject& menu() const;
  // The restore step without the menu items: normal state, in front, shown.
  void showInFront();
  // The item set stored as "SysTray", shown at the pointer.
  void trayMenu();

  Window& window_;
  TrayIcon& tray_;
  std::unique_ptr<PopupMenuObject>& cP_;
  const Reporter& report_;
};

}  // namespace mw
