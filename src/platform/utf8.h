#pragma once

#include <cstddef>
#include <string_view>

namespace mw {

// One character of a UTF-8 text, as the log and the message boxes read it.
struct Utf8Character {
  char32_t value = 0;
  std::size_t length = 0;  // in bytes; 0 where the bytes are not well-formed UTF-8
};

// The character that starts at `at` (< text.size()), read strictly as RFC
// 3629 has it: no overlong form, no surrogate, nothing above U+10FFFF and no
// sequence cut short. A reader that took such bytes for a character could be
// led to see a control character that a check let through.
inline Utf8Character utf8CharacterAt(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return {lead, 1};
  std::size_t length = 0;
  unsigned char low = 0x80;  // the range of the second byte
  unsigned char high = 0xBF;
  char32_t value = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1FU;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0FU;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07U;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return {};
  }
  if (text.size() - at < length || byte(1) < low || byte(1) > high) return {};
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0U) != 0x80U) return {};
    value = (value << 6) | (byte(i) & 0x3FU);
  }
  return {value, length};
}

// The bidirectional embeddings and overrides (U+202A to U+202E) and isolates
// (U+2066 to U+2069): characters that make a reader show what follows in
// another order than it was written: after U+202E, "evil.exe" shows as
// "exe.live".
constexpr bool isDirectionControl(char32_t c) {
  return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

}  // namespace mw
