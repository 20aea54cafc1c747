#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace mw::win {

// The program's texts are UTF-8; the system's are UTF-16. Bytes that are
// not UTF-8 become U+FFFD rather than a failure.
std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view utf16);

// The system's own description of an error code, without the line break
// it ends with, and the code itself: "Access is denied. (error 5)".
std::string describeSystemError(std::uint32_t error);

}  // namespace mw::win
