#include "ticker/ticker_display.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fakes/fake_face.h"
#include "fakes/log_capture.h"

namespace mw::test {
namespace {

class TickerDisplayTest : public ::testing::Test {
 protected:
  std::vector<std::string> reports() const { return logs.reports(); }
  const FakeFace::ControlState& at(Control c) const { return face.at(c); }

  LogCapture logs;
  FakeFace face;
  QuoteSnapshot snapshot{{}, "1234.56", "98765", "83.1234", "16-Dec-2026", "14:32:05"};
  TickerState state;
  std::string currency = "USD";
  TickerDisplay display{face, snapshot, state, currency, logs.report};
};

TEST_F(TickerDisplayTest, RotationStopsAtTheLastRow) {
  snapshot.contractRows = {"A|1|2|+", "B|3|4|-", "C|5|6|="};
  std::vector<std::string> shown;
  for (int i = 0; i < 5; ++i) {
    display.SetContractDetails();
    shown.push_back(at(Control::lblContract).caption);
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"A", "B", "C", "C", "C"}));
  EXPECT_EQ(state.contractIndex, 2);

  snapshot.contractRows = {"Z|1|2|+"};
  state.contractIndex = 0;
  for (int i = 0; i < 3; ++i) display.SetContractDetails();
  EXPECT_EQ(at(Control::lblContract).caption, "Z");
  EXPECT_EQ(state.contractIndex, 0);
  EXPECT_TRUE(reports().empty());
}

TEST_F(TickerDisplayTest, SignSelectsTheArrowOrLeavesIt) {
  struct Case {
    std::string sign;
    std::string picture;  // after the call; "before" when untouched
  };
  const std::vector<Case> cases = {
      {"+", "up"}, {"-", "down"}, {"=", "equal"}, {"x", "before"}, {"", "before"}, {" +", "before"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("sign '" + c.sign + "'");
    snapshot.contractRows = {"USDINR 29DEC2026|83.5|0.25|" + c.sign, "next|1|2|+"};
    state.contractIndex = 0;
    face.at(Control::imgLTPChange).picture = "before";
    face.at(Control::lblDate).caption = "";
    display.SetContractDetails();
    EXPECT_EQ(at(Control::lblContract).caption, "USDINR 29DEC2026");
    EXPECT_EQ(at(Control::lblLTP).caption, "83.5");
    EXPECT_EQ(at(Control::lblPriceChange).caption, "0.25");
    EXPECT_EQ(at(Control::imgLTPChange).picture, c.picture);
    EXPECT_EQ(at(Control::lblDate).caption, "14:32:05");
    EXPECT_EQ(state.contractIndex, 1);
  }
  EXPECT_TRUE(reports().empty());
}

TEST_F(TickerDisplayTest, RowsThatCannotBeShownWholeStopAtTheMissingFieldAndKeepTheIndex) {
  struct Case {
    const char* name;
    std::vector<std::string> rows;
    std::int32_t index;
    std::vector<std::string> calls;
    std::int32_t indexAfter;
    bool logged;
  };
  const std::vector<Case> cases = {
      {"two fields", {"A|1", "B|2|3|+"}, 0, {"caption lblContract A", "caption lblLTP 1"}, 0, true},
      {"empty row", {""}, 0, {}, 0, true},
      {"index past the end", {"A|1|2|+", "B|3|4|-"}, 5, {}, 5, true},
      {"five fields",
       {"A|1|2|-|extra", "B|3|4|+"},
       0,
       {"caption lblContract A", "caption lblLTP 1", "caption lblPriceChange 2",
        "picture imgLTPChange down", "caption lblDate 14:32:05"},
       1,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    snapshot.contractRows = c.rows;
    state.contractIndex = c.index;
    face.calls.clear();
    const std::size_t before = reports().size();
    display.SetContractDetails();
    EXPECT_EQ(face.calls, c.calls);
    EXPECT_EQ(state.contractIndex, c.indexAfter);
    const std::vector<std::string> all = reports();
    if (c.logged) {
      ASSERT_EQ(all.size(), before + 1);
      EXPECT_EQ(all.back(), "SetContractDetails : Subscript out of range");
    } else {
      EXPECT_EQ(all.size(), before);
    }
  }
}

TEST_F(TickerDisplayTest, AFaceThatRefusesAPictureIsLoggedAndTheIndexKept) {
  snapshot.contractRows = {"A|1|2|+", "B|3|4|-"};
  face.failWhen = [](const std::string& call) { return call == "picture imgLTPChange up"; };
  display.SetContractDetails();
  EXPECT_EQ(at(Control::lblPriceChange).caption, "2");
  EXPECT_EQ(at(Control::lblDate).caption, "Time");
  EXPECT_EQ(state.contractIndex, 0);
  EXPECT_EQ(
      reports(),
      (std::vector<std::string>{"SetContractDetails : Injected failure: picture imgLTPChange up"}));
}

TEST_F(TickerDisplayTest, FooterCyclesThroughThreePanels) {
  face.at(Control::lblFooterDate).visible = false;
  std::vector<bool> dateVisible;
  for (int i = 0; i < 4; ++i) {
    display.SetFooterDetails();
    dateVisible.push_back(at(Control::lblFooterDate).visible);
    if (i == 2) face.at(Control::lblFooterDate).visible = false;  // a look hides it again
  }
  EXPECT_EQ(face.calls, (std::vector<std::string>{
                            "caption lblHeading Total Value (In Crores)",
                            "caption lblValue 1234.56",
                            "caption lblFooterDate (USDINR)",
                            "caption lblHeading Total Volume (In Lots)",
                            "caption lblValue 98765",
                            "caption lblFooterDate (USDINR)",
                            "caption lblHeading RBI Reference Rate",
                            "caption lblValue 83.1234 (USDINR)",
                            "visible lblFooterDate 1",
                            "caption lblFooterDate 16-Dec-2026",
                            "caption lblHeading Total Value (In Crores)",
                            "caption lblValue 1234.56",
                            "caption lblFooterDate (USDINR)",
                        }));
  // Only the reference-rate panel shows the date label.
  EXPECT_EQ(dateVisible, (std::vector<bool>{false, false, true, false}));
  EXPECT_EQ(state.footerPhase, 1);
}

TEST_F(TickerDisplayTest, FooterNamesTheSelectedCurrency) {
  currency = "EUR";
  display.SetFooterDetails();
  EXPECT_EQ(at(Control::lblFooterDate).caption, "(EURINR)");
  display.SetFooterDetails();
  display.SetFooterDetails();
  EXPECT_EQ(at(Control::lblValue).caption, "83.1234 (EURINR)");
}

TEST_F(TickerDisplayTest, FooterFailureKeepsThePhaseAndAnUnknownPhaseDoesNothing) {
  state.footerPhase = 1;
  face.failWhen = [](const std::string& call) { return call.rfind("caption lblValue", 0) == 0; };
  display.SetFooterDetails();
  EXPECT_EQ(state.footerPhase, 1);
  EXPECT_EQ(
      reports(),
      (std::vector<std::string>{"SetFooterDetails : Injected failure: caption lblValue 98765"}));

  face.failWhen = nullptr;
  face.calls.clear();
  state.footerPhase = 3;
  display.SetFooterDetails();
  EXPECT_TRUE(face.calls.empty());
  EXPECT_EQ(state.footerPhase, 3);
  EXPECT_EQ(reports().size(), 1u);
}

}  // namespace
}  // namespace mw::test
