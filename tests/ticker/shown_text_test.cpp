// How much of a text from outside a label or a message box lays out.
#include "platform/shown_text.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "platform/message_text.h"
#include "platform/message_text_cases.h"

namespace mw {
namespace {

// One character but three bytes; where a text is cut, it takes one of the allowed places itself.
const std::string kCut = "\xE2\x80\xA6";        // U+2026
const std::string kE = "\xC3\xA9";              // é, two bytes
const std::string kRupee = "\xE2\x82\xB9";      // ₹, three bytes
const std::string kSmile = "\xF0\x9F\x98\x80";  // four bytes

// Repeats whole pieces, so an expected text ends on a character boundary, and also builds runs of
// stray bytes such as six 0x80.
std::string times(const std::string& piece, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += piece;
  return out;
}

// A text over its character bound keeps one character fewer than allowed and ends in the ellipsis:
// "abcde" with 4 gives "abc" and the ellipsis. Over the line bound, the text stops before the
// break that would open a line too many. With zero characters nothing is shown, not even the
// ellipsis.
TEST(ShownText, CutsAtCharacterBoundariesWithinBothBounds) {
  struct Case {
    const char* name;
    std::string text;
    std::size_t chars, lines;
    std::string shown;
  };
  // Breaks count as characters, so "abc\n" just fits in 4. The line ends at the LF, which is why a
  // cut after "b\r\n" keeps the CR. Bytes that form no whole sequence count singly: "abc\xE2\x82"
  // has 5 characters and is cut. The literal after "\xC3" is split because "abcd" would otherwise
  // be read as more hex digits of the escape.
  const std::vector<Case> cases = {
      {"empty", "", 4, 2, ""},
      {"within", "abcd", 4, 2, "abcd"},
      {"one over", "abcde", 4, 2, "abc" + kCut},
      {"two bytes kept whole", times(kE, 5), 4, 2, times(kE, 3) + kCut},
      {"three bytes kept whole", times("a", 1) + times(kRupee, 4), 4, 2,
       times("a", 1) + times(kRupee, 2) + kCut},
      {"four bytes kept whole", times(kSmile, 4), 4, 2, times(kSmile, 4)},
      {"four bytes cut", times(kSmile, 5), 4, 2, times(kSmile, 3) + kCut},
      {"a cut sequence at the end is one byte", "abc\xE2\x82", 4, 2, "abc" + kCut},
      {"a cut sequence fits", "ab\xE2\x82", 4, 2, "ab\xE2\x82"},
      {"stray continuation bytes are one each", times("\x80", 6), 4, 2, times("\x80", 3) + kCut},
      {"an invalid lead is one byte", "\xFF\xFE\xFD\xFC\xFB", 4, 2, "\xFF\xFE\xFD" + kCut},
      {"a lead without its continuation",
       "\xC3"
       "abcd",
       4, 2,
       "\xC3"
       "ab" +
           kCut},
      {"lines within", "a\nb", 10, 2, "a\nb"},
      {"lines over", "a\nb\nc", 10, 2, "a\nb" + kCut},
      {"CR LF counts once", "a\r\nb\r\nc", 10, 2, "a\r\nb\r" + kCut},
      {"empty lines count", "\n\n\n", 10, 2, "\n" + kCut},
      {"lines and characters", "abc\nd\ne", 4, 2, "abc" + kCut},
      {"a break as the last character", "abc\n", 4, 2, "abc\n"},
      {"no characters", "abc", 0, 2, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The result is cut a second time below; that holds because the ellipsis is counted within the
    // bound.
    const std::string shown = shownText(c.text, c.chars, c.lines);
    EXPECT_EQ(shown, c.shown);
    // Cutting again changes nothing.
    EXPECT_EQ(shownText(shown, c.chars, c.lines), shown);
  }
}

TEST(ShownText, TheBoundsOfLabelsAndMessageBoxes) {
  const std::string huge(8 * 1024 * 1024, 'x');
  EXPECT_EQ(shownText(huge, kLabelChars), std::string(kLabelChars - 1, 'x') + kCut);
  EXPECT_EQ(shownText(huge, kMessageChars, kMessageLines),
            std::string(kMessageChars - 1, 'x') + kCut);
  const std::string lines = times("line\n", 100);
  // The line bound is what cuts here: 39 whole lines and a fortieth without its break, 39 * 5 + 4
  // + 1 = 200 characters.
  EXPECT_EQ(shownText(lines, kMessageChars, kMessageLines), times("line\n", 39) + "line" + kCut);
  // The bound counts characters, not bytes: this label has three bytes to each character and is
  // still shown whole. One more character costs it the last rupee sign.
  const std::string label = times(kRupee, kLabelChars);
  EXPECT_EQ(shownText(label, kLabelChars), label);
  EXPECT_EQ(shownText(label + "x", kLabelChars), times(kRupee, kLabelChars - 1) + kCut);
}

// The rules of a message box's text, with small bounds: 8 characters to a
// word, 12 characters and 3 lines in all.
TEST(MessageText, EveryBreakIsALineLongWordsGoOnAndBlanksAreCapped) {
  struct Case {
    const char* name;
    std::string text;
    std::string shown;
  };
  // Breaks put into long words count too: 8 + 1 + 2 and the ellipsis make the 12 of
  // "abcdefgh\nij". After "ab abcdefgh" the ellipsis would be a ninth character of the word, so
  // the "h" goes as well. A line holds at most 8 columns of blanks: in "a \t b" the tab would make
  // 9 and is dropped, while the space after it still fits.
  const std::vector<Case> cases = {
      {"within", "ab cd\nef", "ab cd\nef"},
      {"CR LF is one break", "ab\r\ncd", "ab\ncd"},
      {"CR, VT, FF", "a\rb\vc", "a\nb\nc"},
      {"form feed", "a\fb", "a\nb"},
      {"NEL",
       "a\xC2\x85"
       "b",
       "a\nb"},
      {"line and paragraph separators",
       "a\xE2\x80\xA8"
       "b\xE2\x80\xA9"
       "c",
       "a\nb\nc"},
      {"a break beyond the third line",
       "a\vb\fc\xC2\x85"
       "d",
       "a\nb\nc" + kCut},
      {"a long word goes on", "abcdefghij", "abcdefgh\nij"},
      {"a long word cut at the last character", "abcdefghijklmnopqrstuvwxyz",
       "abcdefgh\nij" + kCut},
      {"the ellipsis never makes a word too long", "ab abcdefghXYZ", "ab abcdefg" + kCut},
      {"words of four-byte characters", times(kSmile, 9), times(kSmile, 8) + "\n" + kSmile},
      {"a tab takes eight columns", "\t\tx", "\tx"},
      {"blanks capped", "a          b", "a        b"},
      {"a tab beyond the cap", "a \t b", "a  b"},
      {"blanks count afresh on each line", "\t\n\tx", "\t\n\tx"},
      {"NUL is a blank", std::string("a\0b", 3), "a b"},
      {"bytes that are not UTF-8", "a\xFF\xC0\x80", "a\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"characters", "abc defg hijk", "abc defg hi" + kCut},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The bounds are passed as total characters, characters to a word, then lines.
    const std::string shown = messageText(c.text, 12, 8, 3);
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(messageText(shown, 12, 8, 3), shown) << "prepared twice";
  }
  // A word as long as a line, cut at the last line.
  EXPECT_EQ(messageText("abcdefghij", 100, 4, 2), "abcd\nefg" + kCut);
  // A zero for any one of the three bounds leaves an empty text, without an ellipsis.
  EXPECT_EQ(messageText("abc", 0), "");
  EXPECT_EQ(messageText("abc", 4000, 0), "");
  EXPECT_EQ(messageText("abc", 4000, 64, 0), "");
}

// The table every message box binding shows: the preparation they share
// gives what the table says, and preparing it again changes nothing.
TEST(MessageText, TheTableOfMessageBoxTexts) {
  for (const test::MessageTextCase& c : test::messageTextCases()) {
    SCOPED_TRACE(c.name);
    // Called with the default bounds, so changing those defaults can change what the table has to
    // say.
    const std::string prepared = messageText(c.text);
    EXPECT_EQ(prepared, c.prepared);
    EXPECT_EQ(messageText(prepared), prepared);
  }
}

}  // namespace
}  // namespace mw
