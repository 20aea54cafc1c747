#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/internet_settings.h"

namespace mw {

// The current user's Internet settings as the registry holds them, read anew
// at every call from HKEY_CURRENT_USER. A number (REG_DWORD, REG_QWORD) is
// given as its decimal digits, a text (REG_SZ, REG_EXPAND_SZ) as it is stored,
// in UTF-8 and without expanding variables. A value or key that does not
// exist is absent; any other error, or a value of another type, raises
// mw::Failure with the system's description.
class RegistryInternetSettings final : public InternetSettings {
 public:
  static constexpr std::string_view kInternetSettingsKey =
      "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";

  // keyPath: below HKEY_CURRENT_USER.
  explicit RegistryInternetSettings(std::string keyPath = std::string(kInternetSettingsKey));

  std::optional<std::string> ReadValue(std::string_view valueName) override;

 private:
  std::string keyPath_;
};

}  // namespace mw
