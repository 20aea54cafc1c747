#pragma once

// The message texts that every message box binding shows, each in a box whose
// frame must lie within the work area with its default button answering
// Enter. The Qt binding's test (tests/services) and the Win32 binding's test
// under Wine (tests/win) run the same table, and the logic's unit test checks
// the preparation they share (platform/message_text.h) against it.

#include <cstddef>
#include <string>
#include <vector>

#include "platform/message_text.h"

namespace mw::test {

struct MessageTextCase {
  const char* name;
  std::string text;      // as the server sent it
  std::string prepared;  // as platform/message_text.h lays it out
  // Short enough to be shown whole on any screen; otherwise a box may cut
  // it shorter still to fit a small work area.
  bool whole;
};

inline std::string repeated(const std::string& piece, std::size_t n) {
  std::string out;
  out.reserve(piece.size() * n);
  for (std::size_t i = 0; i < n; ++i) out += piece;
  return out;
}

inline const std::vector<MessageTextCase>& messageTextCases() {
  static const std::vector<MessageTextCase> cases = [] {
    const std::string ellipsis(kEllipsis);
    const std::string x64(kMessageWordChars, 'x');
    const std::string acute = "\xCC\x81";                // U+0301
    const std::string diaeresis = "\xCC\x88";            // U+0308
    const std::string enclosingCircle = "\xE2\x83\x9D";  // U+20DD
    // 1,000 of one line-breaking character: 39 breaks make the 40 lines a
    // box shows, and the ellipsis stands at the start of the 40th.
    const std::string fortyLines = repeated("\n", kMessageLines - 1) + ellipsis;
    std::string words;
    for (int i = 0; i < 2000; ++i) words += "word ";
    std::string lines;
    for (int i = 0; i < 100; ++i) lines += "line " + std::to_string(i) + "\n";
    std::string wideLines;
    for (int i = 0; i < 40; ++i) wideLines += std::string(95, 'W') + " " + std::to_string(i) + "\n";
    std::vector<MessageTextCase> all = {
        {"ordinary text", "Trading closes at 15:00 today.\nSettlement as usual.",
         "Trading closes at 15:00 today.\nSettlement as usual.", true},
        {"ordinary text with CR LF and a tab",
         "A new version is out.\r\nPrice & change:\t<i>1.0825</i> \xE2\x82\xAC",
         "A new version is out.\nPrice & change:\t<i>1.0825</i> \xE2\x82\xAC", true},
        {"3,999 tabs and END", std::string(3999, '\t') + "END",
         std::string(kMessageWordChars / kMessageTabColumns, '\t') + "END", true},
        {"4,000 blanks and END", std::string(4000, ' ') + "END",
         std::string(kMessageWordChars, ' ') + "END", true},
        {"a 1 MB word", std::string(1'000'000, 'x'),
         repeated(x64 + "\n", kMessageLines - 1) + x64.substr(1) + ellipsis, false},
        {"1,000 paragraph separators", repeated("\xE2\x80\xA9", 1000), fortyLines, false},
        {"1,000 line separators", repeated("\xE2\x80\xA8", 1000), fortyLines, false},
        {"1,000 vertical tabs", std::string(1000, '\v'), fortyLines, false},
        {"1,000 form feeds", std::string(1000, '\f'), fortyLines, false},
        {"1,000 next-line characters", repeated("\xC2\x85", 1000), fortyLines, false},
        {"1,000 carriage returns", std::string(1000, '\r'), fortyLines, false},
        {"a NUL inside", std::string("before\0after", 12), "before after", true},
        {"words that wrap", words, words.substr(0, kMessageChars - 1) + ellipsis, false},
        {"a hundred lines", lines,
         lines.substr(0, lines.find("\n", lines.find("line 39"))) + ellipsis, false},
        {"one line of 8 MB", std::string(8'000'000, 'x'),
         repeated(x64 + "\n", kMessageLines - 1) + x64.substr(1) + ellipsis, false},
        // Nothing shows in another order than it was written: after U+202E,
        // "evil.exe" would show as "exe.live".
        {"a right-to-left override before a file name",
         "Install \xE2\x80\xAE"
         "evil.exe\xE2\x80\xAC now",
         "Install evil.exe now", true},
        {"every embedding, override and isolate",
         "a\xE2\x80\xAA"
         "b\xE2\x80\xAB"
         "c\xE2\x80\xAD"
         "d\xE2\x81\xA6"
         "e\xE2\x81\xA7"
         "f\xE2\x81\xA8"
         "g\xE2\x81\xA9"
         "h\xE2\x80\xAC",
         "abcdefgh", true},
        // Marks stack on their character up to kMessageMarksPerCharacter.
        {"thirty marks on one letter", "Z" + repeated(acute, 30) + "algo",
         "Z" + repeated(acute, kMessageMarksPerCharacter) + "algo", true},
        {"marks counted afresh on each character, and without one",
         repeated(enclosingCircle, 6) + "a" + repeated(acute, 6) + "b" + repeated(diaeresis, 5) +
             " " + repeated(acute, 9),
         repeated(enclosingCircle, 4) + "a" + repeated(acute, 4) + "b" + repeated(diaeresis, 4) +
             " " + repeated(acute, 4),
         true},
        {"the marks of written languages",
         "Vie\xCC\xA3\xCC\x82t Nam, \xD7\xA9\xD6\xBC\xD6\xB8\xD7\x81, \xE0\xA4\x95\xE0\xA5\x8D"
         "\xE0\xA4\xB7",
         "Vie\xCC\xA3\xCC\x82t Nam, \xD7\xA9\xD6\xBC\xD6\xB8\xD7\x81, \xE0\xA4\x95\xE0\xA5\x8D"
         "\xE0\xA4\xB7",
         true},
        // The cut: the ellipsis after a word as long as a line takes the
        // place of its last character.
        {"a blank as the 4,000th character, after a word as long as a line",
         repeated("word ", (kMessageChars - 1 - kMessageWordChars) / 5) + x64 + " tail",
         repeated("word ", (kMessageChars - 1 - kMessageWordChars) / 5) + x64.substr(1) + ellipsis,
         false},
        {"forty lines of wide letters", wideLines, "", false},
    };
    // Each W line is a word longer than a line: it goes on over two. (The
    // last row.)
    std::string& wide = all.back().prepared;
    for (int i = 0; i < 20; ++i) {
      wide += std::string(kMessageWordChars, 'W') + "\n" +
              std::string(95 - kMessageWordChars, 'W') + " " + std::to_string(i) + "\n";
    }
    wide.pop_back();
    wide += ellipsis;
    return all;
  }();
  return cases;
}

// True when a box showed the text as the table prepares it or, where the
// table allows, as the same preparation with shorter words or fewer
// characters, which a box takes to fit a small work area.
inline bool shownAsPrepared(const MessageTextCase& c, const std::string& shown) {
  if (shown == c.prepared) return true;
  if (c.whole) return false;
  for (std::size_t wordChars = kMessageWordChars; wordChars > 0; wordChars /= 2) {
    for (std::size_t chars = kMessageChars; chars > 0; chars /= 2) {
      if (shown == messageText(c.text, chars, wordChars)) return true;
    }
  }
  return false;
}

}  // namespace mw::test
