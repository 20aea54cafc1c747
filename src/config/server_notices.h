#pragma once

#include <string>
#include <utility>

#include "config/config_settings.h"
#include "config/internet_access.h"
#include "platform/message_box.h"
#include "platform/shell.h"
#include "support/reporter.h"

namespace mw {

// The exchange's message and the new-version prompt, shown once at start.
// Each traps its own failures, so a notice never stops the gadget.
class ServerNotices {
 public:
  static constexpr const char* kTitle = "Corvane Stock Exchange Limited";

  ServerNotices(InternetAccess& access, MessageBox& messageBox, Shell& shell,
                const ConfigSettings& settings, const Reporter& report, std::string version)
      : access_(access),
        messageBox_(messageBox),
        shell_(shell),
        settings_(settings),
        report_(report),
        version_(std::move(version)) {}

  void ShowServerMessage() noexcept;
  void CheckForNewVersion() noexcept;

 private:
  InternetAccess& access_;
  MessageBox& messageBox_;
  Shell& shell_;
  const ConfigSettings& settings_;
  const Reporter& report_;
  std::string version_;
};

}  // namespace mw
