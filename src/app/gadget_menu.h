#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/tray_state.h"
#include "config/config_settings.h"
#include "platform/face.h"
#include "platform/popup_menu.h"
#include "platform/shell.h"
#include "platform/window.h"
#include "support/reporter.h"
#include "support/shell_open.h"

namespace mw {

// The popup menu's items and commands, and the chart and news buttons.
class GadgetMenu {
 public:
  static constexpr std::int32_t kLinkItemData = -32768;

  struct Context {
    Window& window;
    Face& face;
    Shell& shell;
    ShellOpen& shellOpen;
    std::unique_ptr<PopupMenuObject>& cP;
    TrayState& tray;
    const ConfigSettings& settings;
    const Reporter& report;
    std::string siteCaption;     // row 1: the exchange's web site as a domain name
    std::string versionCaption;  // "Version 1.0.25"
    // Unloads the window (the menu's exit item).
    std::function<void()> unload;
  };

  explicit GadgetMenu(Context context) : c_(std::move(context)) {}

  void createMenus() noexcept;
  void cP_Click(std::int32_t ItemNumber) noexcept;
  void imgCharts_Click() noexcept;
  void imgNews_Click() noexcept;

 private:
  PopupMenuObject& menu() const;
  // A link button: the shell opens the address with the window as owner,
  // then the button's tooltip is set.
  void openButtonLink(const char* operation, const std::string& address, Control button,
                      const char* toolTip) noexcept;

  Context c_;
};

}  // namespace mw
