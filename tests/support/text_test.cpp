/*
 * Exercises the text helpers one by one: splitting at a delimiter, spotting an HTML page in a
 * reply body, rounding to 32 bits, trimming and version text. The two splitting functions are tied
 * together, since the cases of the limited split are also checked against the full split of the
 * same text. The tests share no state, so their order does not matter.
 */
#include "support/text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "platform/failure.h"

namespace mw {
namespace {

using Pieces = std::vector<std::string>;

TEST(SplitText, KeepsEmptyPiecesAndGivesNoneForAnEmptyText) {
  // An empty text has no pieces, while a lone delimiter has two empty ones: otherwise the count is
  // delimiters plus one.
  EXPECT_EQ(splitText("", "|"), Pieces{});
  EXPECT_EQ(splitText("a", "|"), Pieces{"a"});
  EXPECT_EQ(splitText("|", "|"), (Pieces{"", ""}));
  EXPECT_EQ(splitText("a||b|", "|"), (Pieces{"a", "", "b", ""}));
  EXPECT_EQ(splitText("1.0.25$$Prompt$$x", "$$"), (Pieces{"1.0.25", "Prompt", "x"}));
  // Matching runs from the left: the first two dollars form the delimiter and the third begins the
  // next piece.
  EXPECT_EQ(splitText("a$$$b", "$$"), (Pieces{"a", "$b"}));
}

TEST(SplitFirst, TheFirstPiecesOfTheSplittingRule) {
  using Views = std::vector<std::string_view>;
  struct Case {
    std::string_view text;
    std::size_t most;
    Views pieces;
  };
  const std::vector<Case> cases = {
      {"", 3, {}},
      {"a", 3, {"a"}},
      {"a|b", 0, {}},
      {"a|b|c", 2, {"a", "b"}},
      {"a|b|c", 3, {"a", "b", "c"}},
      {"a|b|c", 9, {"a", "b", "c"}},
      {"||", 2, {"", ""}},
      {"||", 3, {"", "", ""}},
      {"a||b|", 4, {"a", "", "b", ""}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(splitFirst(c.text, "|", c.most), c.pieces) << c.text << " " << c.most;
    // As many as the whole split has, and the same ones.
    const Pieces all = splitText(c.text, "|");
    // Stops the test on a wrong count, because the loop below indexes both lists. For "a|b|c" with
    // a limit of 9 this is min(3, 9) = 3.
    ASSERT_EQ(c.pieces.size(), std::min(all.size(), c.most)) << c.text;
    for (std::size_t i = 0; i < c.pieces.size(); ++i) EXPECT_EQ(c.pieces[i], all[i]);
  }
  EXPECT_EQ(splitFirst("1.0$$Prompt$$x", "$$", 2), (Views{"1.0", "Prompt"}));
  // Millions of delimiters cost the pieces asked for.
  const std::string many = "a|b" + std::string(8'000'000, '|');
  EXPECT_EQ(splitFirst(many, "|", 4), (Views{"a", "b", "", ""}));
}

// The tag name must be followed by ">", "/" or white space, so "<htmlx>" and a "<html" cut off at
// the end do not count.
TEST(ContainsHtmlPage, FindsOpeningTagsInAnyCaseOnly) {
  const struct {
    const char* body;
    bool page;
  } cases[] = {
      {"<html><body>Proxy error</body></html>", true},
      {"<HTML>", true},
      {"<!DOCTYPE html>\n<Html lang=\"en\">", true},
      {"<html\n>", true},
      {"<html/>", true},
      {"See http://example.test/page.html", false},
      {"C1|L1|P1|+#V|Q|R|D#T", false},
      {"<htmlx>", false},
      {"<html", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(containsHtmlPage(c.body), c.page) << c.body;
}

TEST(RoundHalfEven32, RoundsHalvesToEvenAndRefusesOverflow) {
  EXPECT_EQ(roundHalfEven32(2.5), 2);
  EXPECT_EQ(roundHalfEven32(3.5), 4);
  EXPECT_EQ(roundHalfEven32(-2.5), -2);
  EXPECT_EQ(roundHalfEven32(166.66), 167);
  EXPECT_EQ(roundHalfEven32(2147483647.0), std::numeric_limits<std::int32_t>::max());
  // One past either end of the 32-bit range throws instead of wrapping or clamping.
  EXPECT_THROW(roundHalfEven32(2147483648.0), Failure);
  EXPECT_THROW(roundHalfEven32(-2147483649.0), Failure);
}

TEST(TrimAndVersion, Basics) {
  // Only spaces are trimmed here, so the tab stays and shields what stands before it; trimBlanks
  // takes tabs as well.
  EXPECT_EQ(trimSpaces("  a b\t "), "a b\t");
  EXPECT_EQ(trimBlanks(" \t500 \t"), "500");
  EXPECT_EQ(versionText(1, 0, 25), "1.0.25");
}

}  // namespace
}  // namespace mw
