#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/noncopyable.h"

namespace mw {

// The current user's Internet settings, read anew at every call.
class InternetSettings : public Interface {
 public:
  static constexpr std::string_view kProxyEnable = "ProxyEnable";
  static constexpr std::string_view kProxyServer = "ProxyServer";

  // The value's data as text (a number as its decimal digits), or nothing
  // when the value is absent. Raises mw::Failure when the settings cannot be read.
  virtual std::optional<std::string> ReadValue(std::string_view valueName) = 0;
};

}  // namespace mw
