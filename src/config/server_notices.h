#pragma once

#include <functional>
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

  // Each fetches its document, shows what it says and then completes into
  // `done`, whatever happened on the way.
  void ShowServerMessage(std::function<void()> done) noexcept;
  void CheckForNewVersion(std::function<void()> done) noexcept;

 private:
  // The version document's prompt and the download. Raises.
  void offerNewVersion(const std::string& body);

  InternetAccess& access_;
  MessageBox& messageBox_;
  Shell& shell_;
  const ConfigSettings& settings_;
  const Reporter& report_;
  std::string version_;
};

}  // namespace mw
