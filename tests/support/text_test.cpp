#include "support/text.h"

#include <gtest/gtest.h>

#include <limits>

#include "platform/failure.h"

namespace mw {
namespace {

using Pieces = std::vector<std::string>;

TEST(SplitText, KeepsEmptyPiecesAndGivesNoneForAnEmptyText) {
  EXPECT_EQ(splitText("", "|"), Pieces{});
  EXPECT_EQ(splitText("a", "|"), Pieces{"a"});
  EXPECT_EQ(splitText("|", "|"), (Pieces{"", ""}));
  EXPECT_EQ(splitText("a||b|", "|"), (Pieces{"a", "", "b", ""}));
  EXPECT_EQ(splitText("1.0.25$$Prompt$$x", "$$"), (Pieces{"1.0.25", "Prompt", "x"}));
  EXPECT_EQ(splitText("a$$$b", "$$"), (Pieces{"a", "$b"}));
}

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
  EXPECT_THROW(roundHalfEven32(2147483648.0), Failure);
  EXPECT_THROW(roundHalfEven32(-2147483649.0), Failure);
}

TEST(TrimAndVersion, Basics) {
  EXPECT_EQ(trimSpaces("  a b\t "), "a b\t");
  EXPECT_EQ(trimBlanks(" \t500 \t"), "500");
  EXPECT_EQ(versionText(1, 0, 25), "1.0.25");
}

}  // namespace
}  // namespace mw
