#pragma once

#include <string>

namespace mw::winhttp {

// UTF-8 to UTF-16 and back, as WinHTTP takes and gives its texts. Bytes that
// are not UTF-8 become U+FFFD, and so do lone surrogates on the way back.
std::wstring widen(const std::string& utf8);
std::string narrow(const std::wstring& utf16);

}  // namespace mw::winhttp
