#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace mw {

namespace xml_declaration_detail {

inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The declaration as XML 1.0 writes it, read by what it says:
//   '<?xml' S 'version' Eq '"1.0"' (S 'encoding' Eq EncName)? (S 'standalone' Eq ('yes'|'no'))? S?
//   '?>'
// with either quote around each value and Eq being S? '=' S?.
class Declaration {
 public:
  explicit Declaration(std::string_view text) : rest_(text) {}

  // True when the text has no declaration, or one that names version 1.0 and
  // UTF-8 or no encoding.
  bool acceptable() {
    // "<?xml-stylesheet ...?>" and the like are instructions, for the parser.
    if (!take("<?xml") || (!startsWithSpace() && !rest_.starts_with("?"))) return true;
    std::string_view value;
    if (!space() || !take("version") || !quoted(value) || value != "1.0") return false;
    bool spaced = space();
    if (spaced && take("encoding")) {
      if (!quoted(value) || !isUtf8(value)) return false;
      spaced = space();
    }
    if (spaced && take("standalone")) {
      if (!quoted(value) || (value != "yes" && value != "no")) return false;
      space();
    }
    return take("?>");
  }

 private:
  static constexpr bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

  static bool isUtf8(std::string_view name) {
    constexpr std::string_view kUtf8 = "utf-8";
    if (name.size() != kUtf8.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
      const char c =
          name[i] >= 'A' && name[i] <= 'Z' ? static_cast<char>(name[i] - 'A' + 'a') : name[i];
      if (c != kUtf8[i]) return false;
    }
    return true;
  }

  bool startsWithSpace() const { return !rest_.empty() && isSpace(rest_.front()); }

  bool space() {
    std::size_t n = 0;
    while (n < rest_.size() && isSpace(rest_[n])) ++n;
    rest_.remove_prefix(n);
    return n > 0;
  }

  bool take(std::string_view literal) {
    if (!rest_.starts_with(literal)) return false;
    rest_.remove_prefix(literal.size());
    return true;
  }

  // Eq and a quoted value.
  bool quoted(std::string_view& value) {
    space();
    if (!take("=")) return false;
    space();
    if (rest_.empty() || (rest_.front() != '"' && rest_.front() != '\'')) return false;
    const char quote = rest_.front();
    const std::size_t end = rest_.find(quote, 1);
    if (end == std::string_view::npos) return false;
    value = rest_.substr(1, end - 1);
    rest_.remove_prefix(end + 1);
    return true;
  }

  std::string_view rest_;
};

}  // namespace xml_declaration_detail

// The text that an XML binding's parser is given, or nothing when the
// document is refused before any parser sees it. Both programs read UTF-8 and
// XML 1.0 alone, and that is decided here, once, so that the two libraries'
// notions of other encodings, versions and byte-order marks cannot make one
// program read a document that the other refuses:
// - at most one byte-order mark, UTF-8's, which is left out; a second one, or
//   a UTF-16 or UTF-32 mark, is refused;
// - no NUL: it is no character of XML, and text in UTF-16 or UTF-32 without
//   a mark is full of them;
// - a declaration, if there is one, written as XML 1.0 has it, with the
//   version "1.0" and no encoding or "UTF-8" in any letter case.
// Whatever else a document holds is the parser's to judge.
inline std::optional<std::string_view> xmlTextToParse(std::string_view text) {
  using namespace xml_declaration_detail;
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  if (text.starts_with(kByteOrderMark) || text.starts_with("\xFF\xFE") ||
      text.starts_with("\xFE\xFF") || text.find('\0') != std::string_view::npos) {
    return std::nullopt;
  }
  if (!Declaration(text).acceptable()) return std::nullopt;
  return text;
}

}  // namespace mw
