#pragma once

#include <cstddef>
#include <limits>
#include <string>
#include <string_view>

namespace mw {

// How much of a text from outside the face and the message boxes lay out.
// The values themselves are kept whole; only what is shown is cut, so that a
// hostile or broken server cannot make a label or a box lay out megabytes.
// Both the logic and the bindings read these, so that every binding shows
// the same.
inline constexpr std::size_t kLabelChars = 256;
inline constexpr std::size_t kMessageChars = 4000;
inline constexpr std::size_t kMessageLines = 40;

// U+2026, which ends a text that was cut.
inline constexpr std::string_view kEllipsis = "\xE2\x80\xA6";

namespace shown_text_detail {

// The bytes of the character that starts at `at`: a whole UTF-8 sequence, or
// one byte where the bytes are not one, so that no character is longer than
// four bytes whatever the text holds.
inline std::size_t characterLength(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  std::size_t length = 1;
  if ((lead & 0xE0U) == 0xC0U) length = 2;
  if ((lead & 0xF0U) == 0xE0U) length = 3;
  if ((lead & 0xF8U) == 0xF0U) length = 4;
  if (length > text.size() - at) return 1;
  for (std::size_t i = 1; i < length; ++i) {
    if ((static_cast<unsigned char>(text[at + i]) & 0xC0U) != 0x80U) return 1;
  }
  return length;
}

}  // namespace shown_text_detail

// The text as shown: at most maxChars characters (UTF-8 code points) and
// maxLines lines ("\n" ends a line). A longer text is cut at a character
// boundary and ends with the ellipsis, which counts as one of the characters.
// A text within both bounds comes back unchanged, so cutting twice changes
// nothing.
inline std::string shownText(std::string_view text, std::size_t maxChars,
                             std::size_t maxLines = std::numeric_limits<std::size_t>::max()) {
  if (maxChars == 0 || maxLines == 0) return {};
  const auto cut = [&](std::size_t bytes) {
    return std::string(text.substr(0, bytes)).append(kEllipsis);
  };
  std::size_t lines = 1;
  std::size_t keep = 0;  // bytes of the first maxChars - 1 characters
  for (std::size_t at = 0, index = 0; at < text.size(); ++index) {
    if (index == maxChars - 1) keep = at;
    if (index == maxChars) return cut(keep);
    if (text[at] == '\n' && ++lines > maxLines) return cut(at);
    at += shown_text_detail::characterLength(text, at);
  }
  return std::string(text);
}

}  // namespace mw
