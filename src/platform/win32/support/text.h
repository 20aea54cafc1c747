#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Text across the system's boundary, written once for every Windows binding.
namespace mw::win32 {

// The program's texts are UTF-8, the system's UTF-16. Bytes that are not
// UTF-8 become U+FFFD, and so do lone surrogates on the way back, rather than
// a failure; a text too long for the system's calls raises mw::Failure.
std::wstring toUtf16(std::string_view utf8);
std::string toUtf8(std::wstring_view utf16);

// At most maxUnits UTF-16 units, for the system's fixed-size text fields: a
// longer text is cut between two characters, never inside a surrogate pair,
// and ends with U+2026, as every cut text the program shows does.
std::wstring boundedUtf16(std::wstring text, std::size_t maxUnits);

// The system's description of an error code, without its line break, and
// the code: "Access is denied. (error 5)".
std::string describeError(std::uint32_t error);

}  // namespace mw::win32
