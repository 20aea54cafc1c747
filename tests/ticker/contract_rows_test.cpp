/*
 * Checks a list of rows that is built either by cutting a section at its dollars or from rows
 * already separate, and expects both ways to give equal lists. Rows are then read by index in any
 * order, through copies and after a move, with an index outside the list throwing Failure.
 * Comparison goes by the rows' text and number, and a section of millions of rows checks indexing
 * and iteration at scale.
 */
#include "ticker/contract_rows.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/failure.h"

namespace mw::test {
namespace {

TEST(ContractRowsTest, ASectionSplitsAtEveryDollar) {
  struct Case {
    std::string_view section;
    std::vector<std::string> rows;
  };
  // Rows number one more than the dollars, so "$$B" gives three, but an empty section gives none.
  // The characters "|" and "#" stay inside a row.
  const std::vector<Case> cases = {
      {"", {}},
      {"A|1|2|+", {"A|1|2|+"}},
      {"A|1|2|+$B|3|4|-", {"A|1|2|+", "B|3|4|-"}},
      {"$", {"", ""}},
      {"A$", {"A", ""}},
      {"$$B", {"", "", "B"}},
      {"A#x$B|", {"A#x", "B|"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.section));
    const ContractRows rows = ContractRows::fromSection(c.section);
    EXPECT_EQ(rows, c.rows);
    EXPECT_EQ(rows.size(), c.rows.size());
    EXPECT_EQ(rows.empty(), c.rows.empty());
    for (std::size_t i = 0; i < c.rows.size(); ++i) EXPECT_EQ(rows[i], c.rows[i]) << i;
    EXPECT_EQ(rows, ContractRows(c.rows));
  }
}

TEST(ContractRowsTest, RowsReadInAnyOrderAndAfterACopy) {
  // The empty third row must keep its place, or the indexes of "D" and "E" would shift.
  const ContractRows rows = ContractRows::fromSection("A$B$$D$E");
  // Forwards, back to the start, skipping ahead, back by one.
  const std::vector<std::pair<std::size_t, std::string_view>> reads = {
      {0, "A"}, {1, "B"}, {2, ""}, {3, "D"}, {4, "E"}, {0, "A"},
      {3, "D"}, {3, "D"}, {2, ""}, {4, "E"}, {1, "B"},
  };
  for (const auto& [index, row] : reads) EXPECT_EQ(rows[index], row) << index;
  // Five rows end at index 4, so 5 is the first index refused.
  EXPECT_THROW((void)rows[5], Failure);

  // A copy made after the reads above reads its own text.
  ContractRows copy = rows;
  // Starts far from the last row read in the source, so a reading position carried over wrongly
  // would show.
  EXPECT_EQ(copy[4], "E");
  EXPECT_EQ(copy[1], "B");
  copy = ContractRows{"X", "Y"};
  EXPECT_EQ(copy[1], "Y");
  EXPECT_EQ(copy[0], "X");
  // Assigning new rows to the copy must leave the source as it was.
  EXPECT_EQ(rows[4], "E");
}

TEST(ContractRowsTest, AMovedFromListHoldsNoRows) {
  ContractRows rows = ContractRows::fromSection("A$B");
  // Reads before the move, so that the list moved from is one already in use.
  EXPECT_EQ(rows[1], "B");
  ContractRows taken = std::move(rows);
  EXPECT_EQ(taken, (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(taken[1], "B");
  EXPECT_TRUE(rows.empty());  // NOLINT(bugprone-use-after-move): what a move leaves is the point
  EXPECT_THROW((void)rows[0], Failure);
}

TEST(ContractRowsTest, ListsCompareRowByRow) {
  // One empty row differs from no rows at all, in both directions of the comparison.
  EXPECT_EQ(ContractRows{""}, std::vector<std::string>{""});
  EXPECT_NE(ContractRows{""}, std::vector<std::string>{});
  EXPECT_NE(ContractRows{}, ContractRows{""});
  EXPECT_NE((ContractRows{"A", "B"}), (std::vector<std::string>{"A", "C"}));
  EXPECT_NE((ContractRows{"A", "B"}), (std::vector<std::string>{"A"}));
  // A row never holds the delimiter between rows.
  EXPECT_THROW((ContractRows{"A$B"}), Failure);
}

// A feed of millions of rows (one byte each when empty) is kept as its text.
TEST(ContractRowsTest, MillionsOfEmptyRows) {
  // The first row holds no dollar, so the 4,000,000 appended ones give 4,000,001 rows, all but the
  // first empty.
  const std::string section = "USDINR 29DEC2026|83.5|0.25|+" + std::string(4'000'000, '$');
  const ContractRows rows = ContractRows::fromSection(section);
  ASSERT_EQ(rows.size(), 4'000'001u);
  EXPECT_EQ(rows[0], "USDINR 29DEC2026|83.5|0.25|+");
  EXPECT_EQ(rows[1], "");
  EXPECT_EQ(rows[4'000'000], "");
  std::size_t seen = 0;
  std::size_t withText = 0;
  // Iteration must visit as many rows as size() reports, including the empty one after the last
  // dollar.
  for (const std::string_view row : rows) {
    ++seen;
    if (!row.empty()) ++withText;
  }
  EXPECT_EQ(seen, rows.size());
  EXPECT_EQ(withText, 1u);
}

}  // namespace
}  // namespace mw::test
