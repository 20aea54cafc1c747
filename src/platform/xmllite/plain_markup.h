#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mw::xmllite {

// XmlLite reads strictly; the gadget reads documents as its pugixml binding
// does: an unknown entity or a stray '&' stays as text, attributes and
// comments are hardly checked, several top-level elements and text around them
// are fine, the declared encoding is ignored and bytes that are not UTF-8 are
// kept as they are. So a document is first scanned by those rules and written
// again as plain markup that XmlLite reads to the same elements and text:
//   <d> ... </d>      the document, around all top-level elements
//   <e7> </e7> <e7/>  an element named names[7]; attributes are dropped
//   text              the final value of a text or CDATA node, with &lt; &amp;
//                     &gt; for its markup characters
//   <!---->           between two text nodes, which a comment, processing
//                     instruction or CDATA section separated
//   <![CDATA[]]>      nothing: where a value has gone 1024 bytes without an
//                     ASCII character, so that XmlLite may read the text in
//                     pieces that end with one (see xmllite_reader.cpp)
// Comments, processing instructions, the declaration, the document type and
// text outside the elements make no nodes there and are not written; white
// space between tags is written only where it makes a text node there (alone
// in its element). Reading the plain markup, consecutive text and CDATA
// reports make one text node.
// A byte that XML cannot carry as a character (a control character, a carriage
// return from a character reference, a byte of malformed UTF-8) is written as
// the private-use character U+F700 + byte; a character of that block in the
// document is written as its bytes so. An empty value is written as the byte 0.
struct PlainMarkup {
  std::string text;  // UTF-8, starting with its byte-order mark
  std::vector<std::string> names;
};

// nullopt when the document does not parse.
std::optional<PlainMarkup> toPlainMarkup(std::string_view document);

// The longest run of bytes without an ASCII character in the plain markup.
constexpr std::size_t kLongestNonAscii = 1024;

// Appends a text value as XmlLite reads it from the plain markup (UTF-16 code
// units) to out, back in the document's own bytes. A NUL ends a value, as in
// the C strings of the pugixml binding: false once it is met, and the rest is
// not appended.
template <typename Unit>
bool appendValueBytes(const Unit* units, std::size_t count, std::string& out);

// Implementation details shared with the template.
namespace detail {
constexpr char32_t kByteFirst = 0xF700;  // U+F700..U+F7FF stand for bytes
void appendUtf8(char32_t code, std::string& out);
}  // namespace detail

template <typename Unit>
bool appendValueBytes(const Unit* units, std::size_t count, std::string& out) {
  for (std::size_t i = 0; i < count; ++i) {
    const auto unit = static_cast<char16_t>(units[i]);
    if (unit >= detail::kByteFirst && unit <= detail::kByteFirst + 0xFF) {
      const auto byte = static_cast<char>(unit - detail::kByteFirst);
      if (byte == '\0') return false;
      out += byte;
    } else if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < count && units[i + 1] >= 0xDC00 &&
               units[i + 1] <= 0xDFFF) {
      const auto low = static_cast<char16_t>(units[++i]);
      detail::appendUtf8(0x10000 + ((char32_t{unit} - 0xD800) << 10) + (char32_t{low} - 0xDC00),
                         out);
    } else {
      // A lone surrogate cannot come from the plain markup; keep it visible.
      detail::appendUtf8(unit >= 0xD800 && unit <= 0xDFFF ? char32_t{0xFFFD} : char32_t{unit}, out);
    }
  }
  return true;
}

}  // namespace mw::xmllite
