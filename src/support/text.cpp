/*
 * Splits, trims and tests text, and turns numbers into checked integers or version strings. The
 * functions keep no state between calls. Both splitters follow one piece rule, but splitText
 * copies its pieces while splitFirst returns views that are valid only as long as the caller's
 * text. Letters and digits are matched by ASCII range, so the locale plays no part.
 */
#include "support/text.h"

#include <cctype>
#include <cmath>
#include <limits>

#include "platform/failure.h"

namespace mw {

std::vector<std::string> splitText(std::string_view text, std::string_view delimiter) {
  std::vector<std::string> pieces;
  if (text.empty()) return pieces;
  std::size_t start = 0;
  for (;;) {
    const std::size_t at = text.find(delimiter, start);
    if (at == std::string_view::npos) {
      // What follows the last delimiter is a piece even when empty: "a#" gives "a" and "".
      pieces.emplace_back(text.substr(start));
      return pieces;
    }
    pieces.emplace_back(text.substr(start, at - start));
    start = at + delimiter.size();
  }
}

std::vector<std::string_view> splitFirst(std::string_view text, std::string_view delimiter,
                                         std::size_t most) {
  std::vector<std::string_view> pieces;
  if (text.empty()) return pieces;
  std::size_t start = 0;
  // The limit is tested before each search, so nothing after the last wanted piece is scanned:
  // "a#b#c#d" with a limit of 3 stops at the "#" after c.
  while (pieces.size() < most) {
    const std::size_t at = text.find(delimiter, start);
    if (at == std::string_view::npos) {
      pieces.push_back(text.substr(start));
      break;
    }
    pieces.push_back(text.substr(start, at - start));
    start = at + delimiter.size();
  }
  return pieces;
}

namespace {
std::string trimWhere(std::string_view text, bool (*isTrimmed)(char)) {
  // b never passes e, so a text of nothing but trimmed characters gives an empty string.
  std::size_t b = 0;
  std::size_t e = text.size();
  while (b < e && isTrimmed(text[b])) ++b;
  while (e > b && isTrimmed(text[e - 1])) --e;
  return std::string(text.substr(b, e - b));
}
}  // namespace

std::string trimSpaces(std::string_view text) {
  return trimWhere(text, [](char c) { return c == ' '; });
}

std::string trimBlanks(std::string_view text) {
  return trimWhere(text, [](char c) { return c == ' ' || c == '\t'; });
}

std::string toUpperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

std::size_t numberPrefixLength(std::string_view t) {
  std::size_t i = 0;
  const auto digits = [&] {
    const std::size_t from = i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
    return i - from;
  };
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  std::size_t mantissa = digits();
  if (i < t.size() && t[i] == '.') {
    ++i;
    mantissa += digits();
  }
  // One digit on either side of the point is enough: "5." and ".5" count, "+." gives 0.
  if (mantissa == 0) return 0;
  // Kept for an exponent without digits: "12e+" gives 2, while "12e+3" gives 5.
  const std::size_t end = i;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    if (digits() > 0) return i;
  }
  return end;
}

bool containsHtmlPage(std::string_view text) {
  constexpr std::string_view tag = "<HTML";
  // A character must follow the tag to tell "<html>" from "<htmlx>", so a text that ends in
  // "<html" is no match.
  if (text.size() <= tag.size()) return false;
  // Only a "<" can start the tag: the search jumps from one to the next, so
  // that a body of megabytes is looked through in a few milliseconds.
  for (std::size_t i = text.find('<'); i != std::string_view::npos && i + tag.size() < text.size();
       i = text.find('<', i + 1)) {
    bool match = true;
    for (std::size_t k = 0; k < tag.size() && match; ++k) {
      const char c = text[i + k];
      const char up = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
      match = up == tag[k];
    }
    if (!match) continue;
    const char next = text[i + tag.size()];
    if (next == '>' || next == '/' || next == ' ' || next == '\t' || next == '\r' || next == '\n' ||
        next == '\f' || next == '\v') {
      return true;
    }
  }
  return false;
}

std::int32_t roundHalfEven32(double value) {
  // NaN has to be caught here: it would pass both comparisons below and make the cast undefined.
  if (!std::isfinite(value)) throw Failure("Overflow");
  const double r = std::nearbyint(value);  // the default rounding mode: halves to even
  // The range applies to the rounded value: 2147483647.4 passes as 2147483647, 2147483647.5 rounds
  // to 2147483648 and raises.
  if (r < static_cast<double>(std::numeric_limits<std::int32_t>::min()) ||
      r > static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
    throw Failure("Overflow");
  }
  return static_cast<std::int32_t>(r);
}

std::string versionText(int major, int minor, int revision) {
  return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(revision);
}

}  // namespace mw
