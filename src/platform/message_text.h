#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/combining_marks.h"
#include "platform/shown_text.h"
#include "platform/utf8.h"

namespace mw {

// The longest word a message box shows on one line, in characters; a longer
// one goes on over as many lines as it needs. Also the widest run of blanks,
// in columns, where a tab takes kMessageTabColumns.
inline constexpr std::size_t kMessageWordChars = 64;
inline constexpr std::size_t kMessageTabColumns = 8;
// The most marks a message box stacks on one character: enough for the
// letters of every script in use, which carry up to four.
inline constexpr std::size_t kMessageMarksPerCharacter = 4;

namespace message_text_detail {

// Characters that end a line in some reader: LF, VT, FF, CR, NEL, and the
// line and paragraph separators. A box that drew one as a glyph would not
// count it as a line, and one that broke there would.
constexpr bool breaksLine(char32_t c) {
  return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

}  // namespace message_text_detail

// The text of a message box as every binding lays it out, so that a box keeps
// within the work area whatever its text holds:
// - every line break is one "\n": CR LF, CR, LF, VT, FF, NEL (U+0085) and the
//   line and paragraph separators (U+2028, U+2029), so that each counts as
//   one line wherever it is drawn;
// - a word longer than wordChars characters goes on over as many lines as it
//   needs, each break a line;
// - a run of blanks keeps at most wordChars columns, a tab counting as
//   kMessageTabColumns; the blanks beyond are left out;
// - a NUL is a blank, since a Windows box would end the text there, and
//   bytes that are not UTF-8 are U+FFFD, as every binding would show them;
// - the bidirectional embeddings, overrides and isolates are left out, so
//   that no part of the text shows in another order than it was written;
// - at most kMessageMarksPerCharacter marks stack on one character (see
//   isStackingMark); those beyond are left out, so that no character's marks
//   draw over the lines above or below;
// - at most maxChars characters (a break counts as one) and maxLines lines;
//   a longer text is cut and ends with the ellipsis, which counts as one
//   of the characters and never makes a word too long.
// A text that needs none of this comes back unchanged, and preparing a text
// twice changes nothing.
inline std::string messageText(std::string_view text, std::size_t maxChars = kMessageChars,
                               std::size_t wordChars = kMessageWordChars,
                               std::size_t maxLines = kMessageLines) {
  if (maxChars == 0 || maxLines == 0 || wordChars == 0) return {};
  std::string out;
  std::size_t chars = 0;
  std::size_t lines = 1;
  std::size_t word = 0;    // characters of the word that ends the text so far
  std::size_t blanks = 0;  // columns of the blanks that end it
  std::size_t marks = 0;   // marks stacked on the character that ends it
  std::size_t keep = 0;    // bytes of the first maxChars - 1 characters
  std::size_t keepWord = 0;
  bool cut = false;
  const auto cutAt = [&](std::size_t bytes, std::size_t wordThere) {
    out.resize(bytes);
    if (wordThere >= wordChars) {
      // The ellipsis joins the word: one character of it makes way.
      while ((static_cast<unsigned char>(out.back()) & 0xC0U) == 0x80U) out.pop_back();
      out.pop_back();
    }
    out.append(kEllipsis);
    cut = true;
  };
  // Appends one character; false once the text is cut.
  const auto put = [&](std::string_view character, bool lineBreak) {
    if (chars == maxChars - 1) {
      keep = out.size();
      keepWord = word;
    }
    if (chars == maxChars) {
      cutAt(keep, keepWord);
      return false;
    }
    if (lineBreak && ++lines > maxLines) {
      cutAt(out.size(), word);
      return false;
    }
    out.append(character);
    ++chars;
    return true;
  };
  const auto newLine = [&] {
    const bool going = put("\n", true);
    word = 0;
    blanks = 0;
    return going;
  };
  for (std::size_t at = 0; at < text.size() && !cut;) {
    if (text.substr(at, 2) == "\r\n") {
      at += 2;
      marks = 0;
      newLine();
      continue;
    }
    const Utf8Character c = utf8CharacterAt(text, at);
    const std::size_t length = c.length == 0 ? 1 : c.length;
    const std::string_view bytes = c.length == 0 ? "\xEF\xBF\xBD" : text.substr(at, length);
    at += length;
    if (c.length != 0 && isDirectionControl(c.value)) continue;
    if (c.length == 0 || !isStackingMark(c.value)) {
      marks = 0;
    } else if (marks == kMessageMarksPerCharacter) {
      continue;
    } else {
      ++marks;
    }
    // The counts of the word and the blanks change after put(), which takes
    // them as they end the text before this character.
    if (c.length != 0 && message_text_detail::breaksLine(c.value)) {
      newLine();
    } else if (c.length != 0 && (c.value == ' ' || c.value == '\t' || c.value == 0)) {
      const std::size_t columns = c.value == '\t' ? kMessageTabColumns : 1;
      if (blanks + columns > wordChars) continue;
      put(c.value == '\t' ? "\t" : " ", false);
      blanks += columns;
      word = 0;
    } else {
      if (word == wordChars && !newLine()) break;
      put(bytes, false);
      blanks = 0;
      ++word;
    }
  }
  return out;
}

}  // namespace mw
