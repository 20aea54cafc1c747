#pragma once

#include <cstdint>
#include <string>

#include "platform/noncopyable.h"
#include "platform/window.h"

namespace mw {

// Opens a document or address in the program associated with it. The result
// follows the system's shell: above 32 (or negative) is success, 0 to 32 a
// failure code.
class Shell : public Interface {
 public:
  virtual std::int32_t ShellExecute(WindowHandle owner, const std::string& operation,
                                    const std::string& file, const std::string& parameters,
                                    const std::string& directory, std::int32_t showCommand) = 0;
};

// The scheme of an address ("file", "javascript", ...) in lower case, or ""
// when it has none. The logic and the shell bindings read addresses alike.
inline std::string addressScheme(const std::string& address) {
  // A scheme is a letter followed by letters, digits, "+", "-" or ".", then ":".
  const auto isAlpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  const std::size_t colon = address.find(':');
  if (colon == std::string::npos || colon == 0 || !isAlpha(address[0])) return {};
  std::string scheme;
  scheme.reserve(colon);
  for (std::size_t i = 0; i < colon; ++i) {
    const char c = address[i];
    if (!isAlpha(c) && !isDigit(c) && c != '+' && c != '-' && c != '.') return {};
    scheme += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return scheme;
}

}  // namespace mw
