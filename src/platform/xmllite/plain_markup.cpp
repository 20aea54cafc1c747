#include "platform/xmllite/plain_markup.h"

#include <cstdint>
#include <unordered_map>
#include <utility>

namespace mw::xmllite {

namespace detail {

void appendUtf8(char32_t code, std::string& out) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    // Past U+10FFFF the lead byte is simply cut to eight bits, as a character
    // reference to such a number reads in the pugixml binding.
    out += static_cast<char>(static_cast<std::uint8_t>(0xF0 | (code >> 18)));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

}  // namespace detail

namespace {

using Char = unsigned char;

bool isSpace(Char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Names are read as the pugixml binding reads them: any byte from 0x80 up
// counts as a letter, so UTF-8 names (and malformed ones) are all accepted.
bool isNameStart(Char c) {
  return c >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
}

bool isNameChar(Char c) { return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

bool startsWith(const Char* s, std::string_view prefix) {
  for (const char c : prefix) {
    if (*s != static_cast<Char>(c)) return false;  // stops at the terminating NUL
    ++s;
  }
  return true;
}

// The length of the well-formed UTF-8 sequence at s (at most n bytes), and its
// code point; 0 when the bytes there are not one.
std::size_t utf8Sequence(const Char* s, std::size_t n, char32_t& code) {
  const Char lead = s[0];
  std::size_t length = 0;
  Char low = 0x80;
  Char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0Fu;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07u;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing past U+10FFFF
  } else {
    return 0;
  }
  if (n < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const Char c = s[i];
    if (c < (i == 1 ? low : Char{0x80}) || c > (i == 1 ? high : Char{0xBF})) return 0;
    code = (code << 6) | (c & 0x3Fu);
  }
  return length;
}

// A character that XML carries as it is, apart from the markup characters.
bool isCarried(char32_t c) {
  if (c < 0x80) return c == '\t' || c == '\n' || c >= 0x20;  // not \r: values are final
  if (c >= detail::kByteFirst && c <= detail::kByteFirst + 0xFF) return false;  // the bytes' own
  return c <= 0xD7FF || (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// Reads the document by the pugixml binding's rules and writes the plain markup.
// The scan runs on a NUL-terminated copy and, like the pugixml binding, treats
// the first NUL as the end of the document.
class Scanner {
 public:
  explicit Scanner(std::string_view document) : source_(document.substr(0, document.find('\0'))) {}

  std::optional<PlainMarkup> run() {
    s_ = reinterpret_cast<const Char*>(source_.c_str());
    if (startsWith(s_, "\xEF\xBB\xBF")) s_ += 3;
    out_.text = "\xEF\xBB\xBF<d>";
    while (*s_ != 0) {
      if (*s_ == '<') {
        ++s_;
        if (!markup()) return std::nullopt;
      } else {
        text();
      }
    }
    // Every element closed, and at least one.
    if (!open_.empty() || !sawElement_) return std::nullopt;
    out_.text += "</d>";
    return std::move(out_);
  }

 private:
  bool inElement() const { return !open_.empty(); }

  void write(std::string_view markup) {
    out_.text += markup;
    nonAscii_ = 0;
    textLast_ = false;
  }

  void writeNumber(std::size_t n) { out_.text += std::to_string(n); }

  void writeByte(Char byte) { writeCharacter(detail::kByteFirst + byte); }

  // Any character of a value, keeping runs without ASCII short.
  void writeCharacter(char32_t code) {
    if (code < 0x80) {
      out_.text += static_cast<char>(code);
      nonAscii_ = 0;
      return;
    }
    std::size_t bytes = 2;
    if (code >= 0x800) bytes = code >= 0x10000 ? 4 : 3;
    if (nonAscii_ + bytes > kLongestNonAscii) write("<![CDATA[]]>");
    detail::appendUtf8(code, out_.text);
    nonAscii_ += bytes;
  }

  // A text or CDATA node's value: its characters, or its bytes where XML
  // cannot carry them.
  void writeText(std::string_view value) {
    childMade();
    if (textLast_) write("<!---->");
    if (value.empty()) writeByte(0);
    const auto* v = reinterpret_cast<const Char*>(value.data());
    const std::size_t n = value.size();
    std::size_t i = 0;
    while (i < n) {
      char32_t code = v[i];
      std::size_t length = 1;
      if (code >= 0x80) length = utf8Sequence(v + i, n - i, code);
      if (length == 0 || !isCarried(code)) {
        writeByte(v[i]);
        ++i;
        continue;
      }
      i += length;
      if (code == '<') {
        write("&lt;");
      } else if (code == '&') {
        write("&amp;");
      } else if (code == '>') {
        write("&gt;");  // so that no "]]>" appears in text
      } else {
        writeCharacter(code);
      }
    }
    textLast_ = true;
  }

  // A node made inside the current element: the element now has a child.
  void childMade() {
    if (inElement()) open_.back() = true;
  }

  // Comments and processing instructions make no nodes, but they end a text
  // node: "a<!---->b" is two.
  void separator() {
    if (textLast_) write("<!---->");
  }

  // After '<'.
  bool markup() {
    if (isNameStart(*s_)) return startTag();
    if (*s_ == '/') {
      ++s_;
      return endTag();
    }
    if (*s_ == '?') {
      ++s_;
      return processingInstruction();
    }
    if (*s_ == '!') {
      ++s_;
      return exclamation();
    }
    return false;
  }

  bool startTag() {
    const Char* name = s_;
    while (isNameChar(*s_)) ++s_;
    const std::size_t id = idOf(name);
    bool empty = false;
    const Char after = *s_;
    if (after == '>') {
      ++s_;
    } else if (after == '/') {
      ++s_;
      if (*s_ != '>') return false;
      ++s_;
      empty = true;
    } else if (isSpace(after)) {
      ++s_;
      if (!attributes(empty)) return false;
    } else {
      return false;  // also the end of the document
    }
    childMade();
    sawElement_ = true;
    write("<e");
    writeNumber(id);
    write(empty ? "/>" : ">");
    if (!empty) open_.push_back(false);
    return true;
  }

  // Checked as the pugixml binding checks them, then dropped: name, '=', a
  // quoted value (anything but its quote), and no name right after it.
  bool attributes(bool& empty) {
    for (;;) {
      while (isSpace(*s_)) ++s_;
      if (isNameStart(*s_)) {
        while (isNameChar(*s_)) ++s_;
        while (isSpace(*s_)) ++s_;
        if (*s_ != '=') return false;
        ++s_;
        while (isSpace(*s_)) ++s_;
        const Char quote = *s_;
        if (quote != '"' && quote != '\'') return false;
        ++s_;
        while (*s_ != 0 && *s_ != quote) ++s_;
        if (*s_ == 0) return false;
        ++s_;
        if (isNameStart(*s_)) return false;
      } else if (*s_ == '/') {
        ++s_;
        if (*s_ != '>') return false;
        ++s_;
        empty = true;
        return true;
      } else if (*s_ == '>') {
        ++s_;
        return true;
      } else {
        return false;
      }
    }
  }

  // After "</". The name must be the open element's; XmlLite checks that on
  // the numbers, a name never opened cannot match.
  bool endTag() {
    const Char* name = s_;
    while (isNameChar(*s_)) ++s_;
    if (!inElement() || s_ == name) return false;
    const auto found = ids_.find(
        std::string(reinterpret_cast<const char*>(name), static_cast<std::size_t>(s_ - name)));
    if (found == ids_.end()) return false;
    while (isSpace(*s_)) ++s_;
    if (*s_ != '>') return false;
    ++s_;
    open_.pop_back();
    write("</e");
    writeNumber(found->second);
    write(">");
    return true;
  }

  // After "<?": a target, then anything up to "?>". The declaration is one of these.
  bool processingInstruction() {
    if (!isNameStart(*s_)) return false;
    while (isNameChar(*s_)) ++s_;
    if (*s_ == 0) return false;
    while (*s_ != 0 && !(s_[0] == '?' && s_[1] == '>')) ++s_;
    if (*s_ == 0) return false;
    s_ += 2;
    separator();
    return true;
  }

  // After "<!": a comment, a CDATA section or the document type.
  bool exclamation() {
    if (*s_ == '-') {
      ++s_;
      if (*s_ != '-') return false;
      ++s_;
      // Anything up to the first "-->", "--" included.
      while (*s_ != 0 && !startsWith(s_, "-->")) ++s_;
      if (*s_ == 0) return false;
      s_ += 3;
      separator();
      return true;
    }
    if (*s_ == '[') {
      ++s_;
      if (!startsWith(s_, "CDATA[")) return false;
      s_ += 6;
      std::string value;
      for (;;) {
        if (*s_ == 0) return false;
        if (startsWith(s_, "]]>")) break;
        if (*s_ == '\r') {
          value += '\n';
          ++s_;
          if (*s_ == '\n') ++s_;
        } else {
          value += static_cast<char>(*s_++);
        }
      }
      s_ += 3;
      if (inElement()) writeText(value);  // outside the elements, no element's child
      return true;
    }
    if (startsWith(s_, "DOCTYPE")) {
      if (inElement()) return false;
      return documentType();
    }
    return false;
  }

  // The document type is skipped, internal subset and all: its entities are
  // not known to the pugixml binding either. Nested "<!...>" groups, quoted
  // strings, comments, processing instructions and "<![...]]>" sections may
  // hold a '>' of their own.
  bool documentType() {
    std::size_t depth = 0;
    while (*s_ != 0) {
      if (s_[0] == '<' && s_[1] == '!' && s_[2] != '-') {
        if (s_[2] == '[') {
          if (!ignoredSection()) return false;
        } else {
          s_ += 2;
          ++depth;
        }
      } else if (s_[0] == '<' || s_[0] == '"' || s_[0] == '\'') {
        if (!documentTypeItem()) return false;
      } else if (*s_ == '>') {
        ++s_;
        if (depth == 0) return true;
        --depth;
      } else {
        ++s_;
      }
    }
    return false;
  }

  bool documentTypeItem() {
    if (*s_ == '"' || *s_ == '\'') {
      const Char quote = *s_++;
      while (*s_ != 0 && *s_ != quote) ++s_;
      if (*s_ == 0) return false;
      ++s_;
      return true;
    }
    if (startsWith(s_, "<?")) {
      s_ += 2;
      while (*s_ != 0 && !startsWith(s_, "?>")) ++s_;
      if (*s_ == 0) return false;
      s_ += 2;
      return true;
    }
    if (startsWith(s_, "<!--")) {
      s_ += 4;
      while (*s_ != 0 && !startsWith(s_, "-->")) ++s_;
      if (*s_ == 0) return false;
      s_ += 3;
      return true;
    }
    return false;
  }

  bool ignoredSection() {
    std::size_t depth = 0;
    s_ += 3;  // "<!["
    while (*s_ != 0) {
      if (startsWith(s_, "<![")) {
        s_ += 3;
        ++depth;
      } else if (startsWith(s_, "]]>")) {
        s_ += 3;
        if (depth == 0) return true;
        --depth;
      } else {
        ++s_;
      }
    }
    return false;
  }

  // Text up to the next '<'. Outside the elements it is dropped unread. White
  // space alone makes a node only when it is all its element holds.
  void text() {
    const Char* mark = s_;
    while (isSpace(*s_)) ++s_;
    if (*s_ == '<' || *s_ == 0) {
      const bool alone = inElement() && s_[0] == '<' && s_[1] == '/' && !open_.back();
      if (!alone) return;
    }
    s_ = mark;
    if (!inElement()) {
      while (*s_ != 0 && *s_ != '<') ++s_;
      return;
    }
    std::string value;
    while (*s_ != 0 && *s_ != '<') {
      if (*s_ == '\r') {  // CR LF and a lone CR both end a line as LF
        value += '\n';
        ++s_;
        if (*s_ == '\n') ++s_;
      } else if (*s_ == '&') {
        reference(value);
      } else {
        value += static_cast<char>(*s_++);
      }
    }
    writeText(value);
  }

  // At '&'. The five predefined entities and character references in decimal
  // or hexadecimal are replaced; anything else, such as "&nbsp;" or the '&'
  // of an address's query, is text as it stands.
  void reference(std::string& value) {
    static constexpr struct {
      std::string_view name;
      char replacement;
    } kEntities[] = {{"amp;", '&'}, {"apos;", '\''}, {"gt;", '>'}, {"lt;", '<'}, {"quot;", '"'}};
    const Char* e = s_ + 1;
    if (*e == '#') {
      const bool hex = e[1] == 'x';
      e += hex ? 2 : 1;
      std::uint32_t code = 0;  // wraps at 32 bits, as the pugixml binding's does
      const Char* first = e;
      for (;; ++e) {
        const Char c = *e;
        if (c >= '0' && c <= '9') {
          code = code * (hex ? 16u : 10u) + (c - '0');
        } else if (hex && (c | 0x20) >= 'a' && (c | 0x20) <= 'f') {
          code = code * 16u + ((c | 0x20u) - 'a' + 10u);
        } else {
          break;
        }
      }
      if (*e == ';' && e != first) {
        detail::appendUtf8(code, value);
        s_ = e + 1;
        return;
      }
    } else {
      for (const auto& entity : kEntities) {
        if (startsWith(e, entity.name)) {
          value += entity.replacement;
          s_ = e + entity.name.size();
          return;
        }
      }
    }
    value += '&';
    ++s_;
  }

  std::size_t idOf(const Char* nameStart) {
    std::string name(reinterpret_cast<const char*>(nameStart),
                     static_cast<std::size_t>(s_ - nameStart));
    const auto [it, added] = ids_.try_emplace(name, out_.names.size());
    if (added) out_.names.push_back(std::move(name));
    return it->second;
  }

  std::string source_;
  const Char* s_ = nullptr;
  PlainMarkup out_;
  std::unordered_map<std::string, std::size_t> ids_;
  std::vector<bool> open_;  // per open element: whether it has a child node yet
  bool sawElement_ = false;
  bool textLast_ = false;     // the last thing written was a text node
  std::size_t nonAscii_ = 0;  // bytes written since the last ASCII one
};

}  // namespace

std::optional<PlainMarkup> toPlainMarkup(std::string_view document) {
  return Scanner(document).run();
}

}  // namespace mw::xmllite
