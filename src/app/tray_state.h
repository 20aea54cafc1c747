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

 private:
  Window& window_;
  TrayIcon& tray_;
  std::unique_ptr<PopupMenuObject>& cP_;
  const Reporter& report_;
};

}  // namespace mw
