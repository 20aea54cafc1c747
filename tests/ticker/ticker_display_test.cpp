/*
 * Drives the display that writes quote data onto the labels and the arrow picture, using a fake
 * face and a captured log. A test fills the snapshot and the state, calls SetContractDetails or
 * SetFooterDetails, then reads the face, the log and the position kept in the state. The contract
 * call moves through the rows by contractIndex, the footer call through three panels by
 * footerPhase. Both write control by control and move their position on last, so a failure leaves
 * the earlier writes on the face, the position unchanged and one line in the log.
 */
#include "ticker/ticker_display.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "face_cells.h"
#include "fakes/fake_face.h"
#include "fakes/log_capture.h"

namespace mw::test {
namespace {

// The display works on the fixture's own face, snapshot, state and currency, so a test can change
// them after construction and the next call sees it.
class TickerDisplayTest : public ::testing::Test {
 protected:
  std::vector<std::string> reports() const { return logs.reports(); }
  const FakeFace::ControlState& at(Control c) const { return face.at(c); }

  LogCapture logs;
  FakeFace face;
  // Filled by position: no rows yet, then total value, total volume, reference rate, footer date
  // and feed time. Reordering the struct's fields would mix up strings without a compile error.
  QuoteSnapshot snapshot{{}, "1234.56", "98765", "83.1234", "16-Dec-2026", "14:32:05"};
  TickerState state;
  std::string currency = "USD";
  // Declared last because members are built in declaration order and this one is given those
  // above.
  TickerDisplay display{face, snapshot, state, currency, logs.report};
};

TEST_F(TickerDisplayTest, RotationStopsAtTheLastRow) {
  snapshot.contractRows = {"A|1|2|+", "B|3|4|-", "C|5|6|="};
  std::vector<std::string> shown;
  // Five calls on three rows: the index goes 0, 1, 2 and then stays at 2, so the last row is shown
  // again instead of wrapping to the first.
  for (int i = 0; i < 5; ++i) {
    display.SetContractDetails();
    shown.push_back(at(Control::lblContract).caption);
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"A", "B", "C", "C", "C"}));
  EXPECT_EQ(state.contractIndex, 2);

  // With a single row the first is also the last, so the index stays at 0.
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
  // The whole field has to match, so " +" with its leading space selects nothing. An empty sign is
  // still a fourth field, since the row ends in a separator, and so it is no error.
  const std::vector<Case> cases = {
      {"+", "up"}, {"-", "down"}, {"=", "equal"}, {"x", "before"}, {"", "before"}, {" +", "before"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("sign '" + c.sign + "'");
    // The second row gives the index somewhere to go; its step from 0 to 1 shows that the call ran
    // to its end even where the picture was left alone.
    snapshot.contractRows = {"USDINR 29DEC2026|83.5|0.25|" + c.sign, "next|1|2|+"};
    state.contractIndex = 0;
    // Reset for each case, or a value left by the previous one could pass for this one's.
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

// Each caption is set as soon as its field is read: a short row shows what
// it has before the missing field stops it, and nothing after.
TEST_F(TickerDisplayTest, RowsThatCannotBeShownWholeStopAtTheMissingFieldAndKeepTheIndex) {
  // The cells listed as shown are those the call may change; the rest of the face must stay as it
  // was.
  struct Case {
    const char* name;
    std::vector<std::string> rows;
    std::int32_t index;
    FaceCells shown;
    std::int32_t indexAfter;
    bool logged;
  };
  // Fields after the fourth are ignored, be it one or eight million, and the row counts as
  // complete. An empty row sets nothing, not even an empty contract caption.
  const std::vector<Case> cases = {
      {"two fields",
       {"A|1", "B|2|3|+"},
       0,
       {{"lblContract.caption", "A"}, {"lblLTP.caption", "1"}},
       0,
       true},
      {"empty row", {""}, 0, {}, 0, true},
      {"index past the end", {"A|1|2|+", "B|3|4|-"}, 5, {}, 5, true},
      {"five fields",
       {"A|1|2|-|extra", "B|3|4|+"},
       0,
       {{"lblContract.caption", "A"},
        {"lblLTP.caption", "1"},
        {"lblPriceChange.caption", "2"},
        {"imgLTPChange.picture", "down"},
        {"lblDate.caption", "14:32:05"}},
       1,
       false},
      {"millions of fields",
       {"A|1|2|=" + std::string(8'000'000, '|'), "B|3|4|+"},
       0,
       {{"lblContract.caption", "A"},
        {"lblLTP.caption", "1"},
        {"lblPriceChange.caption", "2"},
        {"imgLTPChange.picture", "equal"},
        {"lblDate.caption", "14:32:05"}},
       1,
       false},
  };
  for (const Case& c : cases) {
    // Run with the switches both off and on, because setting one to the value it already has would
    // go unnoticed.
    for (bool switches : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (switches ? ", switches on" : ", switches off"));
      snapshot.contractRows = c.rows;
      state.contractIndex = c.index;
      fillStale(face, switches);
      const FaceCells before = cellsOf(face);
      // The log grows over all cases, so each compares with the count from before its own call.
      const std::size_t logged = reports().size();
      display.SetContractDetails();
      EXPECT_TRUE(faceShows(face, with(before, c.shown)));
      EXPECT_EQ(state.contractIndex, c.indexAfter);
      const std::vector<std::string> all = reports();
      if (c.logged) {
        ASSERT_EQ(all.size(), logged + 1);
        EXPECT_EQ(all.back(), "SetContractDetails : Subscript out of range");
      } else {
        EXPECT_EQ(all.size(), logged);
      }
    }
  }
}

TEST_F(TickerDisplayTest, AFaceThatRefusesAPictureIsLoggedAndTheIndexKept) {
  snapshot.contractRows = {"A|1|2|+", "B|3|4|-"};
  // The picture is set after the three captions and before the date, so the price change is new
  // while the date label keeps the caption it started with.
  face.failWhen = [](const std::string& call) { return call == "picture imgLTPChange up"; };
  display.SetContractDetails();
  EXPECT_EQ(at(Control::lblPriceChange).caption, "2");
  EXPECT_EQ(at(Control::lblDate).caption, "Time");
  EXPECT_EQ(state.contractIndex, 0);
  EXPECT_EQ(
      reports(),
      (std::vector<std::string>{"SetContractDetails : Injected failure: picture imgLTPChange up"}));
}

// Only the reference-rate panel shows the date label, even where a look had
// hidden it; the other two panels leave it as it is.
TEST_F(TickerDisplayTest, FooterCyclesThroughThreePanels) {
  struct Panel {
    FaceCells shown;
    std::int32_t phaseAfter;
  };
  const Panel value = {{{"lblHeading.caption", "Total Value (In Crores)"},
                        {"lblValue.caption", "1234.56"},
                        {"lblFooterDate.caption", "(USDINR)"}},
                       1};
  // The phase goes 0, 1, 2, 0; the first panel is listed again to check the wrap.
  const std::vector<Panel> panels = {
      value,
      {{{"lblHeading.caption", "Total Volume (In Lots)"},
        {"lblValue.caption", "98765"},
        {"lblFooterDate.caption", "(USDINR)"}},
       2},
      {{{"lblHeading.caption", "RBI Reference Rate"},
        {"lblValue.caption", "83.1234 (USDINR)"},
        {"lblFooterDate.visible", "1"},
        {"lblFooterDate.caption", "16-Dec-2026"}},
       0},
      value,
  };
  for (bool switches : {false, true}) {
    // The first pass of four panels ends at phase 1, so the second has to be put back to the
    // start.
    state.footerPhase = 0;
    for (std::size_t i = 0; i < panels.size(); ++i) {
      SCOPED_TRACE("panel " + std::to_string(i) + (switches ? ", switches on" : ", switches off"));
      fillStale(face, switches);
      const FaceCells before = cellsOf(face);
      display.SetFooterDetails();
      EXPECT_TRUE(faceShows(face, with(before, panels[i].shown)));
      EXPECT_EQ(state.footerPhase, panels[i].phaseAfter);
    }
  }
  EXPECT_TRUE(reports().empty());
}

TEST_F(TickerDisplayTest, FooterNamesTheSelectedCurrency) {
  currency = "EUR";
  display.SetFooterDetails();
  EXPECT_EQ(at(Control::lblFooterDate).caption, "(EURINR)");
  // Two more calls pass the volume panel and reach the reference rate, where the currency stands
  // beside the value instead of in the date label.
  display.SetFooterDetails();
  display.SetFooterDetails();
  EXPECT_EQ(at(Control::lblValue).caption, "83.1234 (EURINR)");
}

// A label shows at most 256 characters of its field, cut at a character with
// an ellipsis; the snapshot keeps the field whole.
TEST_F(TickerDisplayTest, EachLabelShowsABoundedPartOfItsField) {
  const std::string cut = "\xE2\x80\xA6";
  const std::string rupee = "\xE2\x82\xB9";
  // 300 characters are 900 bytes; the label keeps 255 of them and the ellipsis, so the cut must
  // count characters.
  std::string rupees;
  for (int i = 0; i < 300; ++i) rupees += rupee;
  std::string rupees255;
  for (int i = 0; i < 255; ++i) rupees255 += rupee;
  const std::string big(8 * 1024 * 1024 - 64, 'N');
  const std::string big255 = std::string(255, 'N') + cut;
  // Exactly 256 characters, shown whole; the footer date below has one more and is cut.
  const std::string just(256, 'J');
  snapshot.contractRows = {big + "|" + rupees + "|" + just + "|+"};
  snapshot.feedTime = big;
  snapshot.totalValue = rupees;
  snapshot.totalVolume = just;
  snapshot.referenceRate = big;
  snapshot.footerDate = just + "x";
  display.SetContractDetails();
  const struct {
    Control label;
    std::string caption;
  } contract[] = {{Control::lblContract, big255},
                  {Control::lblLTP, rupees255 + cut},
                  {Control::lblPriceChange, just},
                  {Control::lblDate, big255}};
  for (const auto& c : contract) EXPECT_EQ(at(c.label).caption, c.caption);
  EXPECT_EQ(at(Control::imgLTPChange).picture, "up");

  // In panel order: value, volume, rate. The currency is added after the rate has been cut, so
  // that caption is 256 + 9 = 265 characters long and the currency stays readable.
  const std::string panels[] = {rupees255 + cut, just, big255 + " (USDINR)"};
  for (const std::string& value : panels) {
    display.SetFooterDetails();
    EXPECT_EQ(at(Control::lblValue).caption, value);
  }
  EXPECT_EQ(at(Control::lblFooterDate).caption, std::string(255, 'J') + cut);
  EXPECT_EQ(snapshot.feedTime.size(), big.size());
  EXPECT_TRUE(reports().empty());
}

TEST_F(TickerDisplayTest, FooterFailureKeepsThePhaseAndAnUnknownPhaseDoesNothing) {
  state.footerPhase = 1;
  // Matches the start of the call's text, so the caption is refused whatever its value.
  face.failWhen = [](const std::string& call) { return call.rfind("caption lblValue", 0) == 0; };
  display.SetFooterDetails();
  EXPECT_EQ(state.footerPhase, 1);
  // The heading before the failing value is shown, the pair after it is not.
  EXPECT_EQ(at(Control::lblHeading).caption, "Total Volume (In Lots)");
  EXPECT_EQ(at(Control::lblFooterDate).caption, "Date Time");
  EXPECT_EQ(
      reports(),
      (std::vector<std::string>{"SetFooterDetails : Injected failure: caption lblValue 98765"}));

  face.failWhen = nullptr;
  // The phases in use are 0 to 2. With 3 the call changes no cell, keeps the phase and logs
  // nothing, so the one report below is still that of the refused caption.
  state.footerPhase = 3;
  for (bool switches : {false, true}) {
    fillStale(face, switches);
    const FaceCells before = cellsOf(face);
    display.SetFooterDetails();
    EXPECT_TRUE(faceShows(face, before));
    EXPECT_EQ(state.footerPhase, 3);
  }
  EXPECT_EQ(reports().size(), 1u);
}

}  // namespace
}  // namespace mw::test
