// The quote feed's road from body to face: the validity test, the parse into
// the snapshot, every row and every footer phase through the ticker display,
// then the same body through the whole quote ticker (start, ticks, refresh).

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "config/internet_access.h"
#include "fakes/fake_face.h"
#include "fakes/fake_services.h"
#include "fakes/fake_timer.h"
#include "fakes/log_capture.h"
#include "fuzz_support.h"
#include "platform/shown_text.h"
#include "ticker/quote_feed.h"
#include "ticker/quote_ticker.h"
#include "ticker/ticker_display.h"

namespace {

// What a label shows of a field: the face is 150 pixels wide.
std::string labelText(const std::string& field) { return mw::shownText(field, mw::kLabelChars); }

using mw::Control;
using mw::fuzz::contains;
using mw::fuzz::upper;
using mw::test::FakeFace;
using mw::test::LogCapture;

// Already holds a "?", so the currency is expected to follow as "&cur=USD".
constexpr std::string_view kBase = "http://127.0.0.1:8750/quellam/marketwatch?app=kovap";

// The pieces a text splits into at one character, counted without splitting.
std::vector<std::string> pieces(std::string_view text, char delimiter) {
  // An empty text has no pieces; otherwise n delimiters give n + 1 pieces, empty ones included.
  // "a||b" gives "a", "", "b", and "a|" gives "a", "".
  std::vector<std::string> out;
  if (text.empty()) return out;
  std::string current;
  for (char c : text) {
    if (c == delimiter) {
      out.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  out.push_back(current);
  return out;
}

// Undoes pieces() for a non-empty text, so parsed rows can be compared with the section they came
// from without a second row parser.
std::string join(const mw::ContractRows& rows, char delimiter) {
  std::string out;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (i > 0) out += delimiter;
    out += rows[i];
  }
  return out;
}

// A snapshot that an earlier response filled, so that what a parse keeps shows.
mw::QuoteSnapshot earlierSnapshot() {
  // Each field gets its own non-empty text, so a value that was kept, cleared or put in the wrong
  // field can be told apart.
  mw::QuoteSnapshot s;
  s.contractRows = {"OLDFUT|1.0|0.1|+"};
  s.totalValue = "old value";
  s.totalVolume = "old volume";
  s.referenceRate = "old rate";
  s.footerDate = "old date";
  s.feedTime = "old time";
  return s;
}

// What the face showed before a call; the face itself cannot be copied.
struct FaceState {
  std::array<FakeFace::ControlState, mw::kControlCount> controls;
  std::size_t calls = 0;
  const FakeFace::ControlState& at(Control c) const {
    return controls[static_cast<std::size_t>(c)];
  }
};

FaceState capture(const FakeFace& face) {
  FaceState s;
  // Relies on the Control values running from 0 to kControlCount - 1 without gaps, as they serve
  // as array indexes.
  for (std::size_t i = 0; i < s.controls.size(); ++i) {
    s.controls[i] = face.at(static_cast<Control>(i));
  }
  s.calls = face.calls.size();
  return s;
}

// Only the exact one-character signs change the picture. Anything else, such as "" or "++", leaves
// the arrow of the row shown before.
std::string arrowFor(const std::string& sign, const std::string& previous) {
  if (sign == "+") return "up";
  if (sign == "-") return "down";
  if (sign == "=") return "equal";
  return previous;
}

// Every row in turn and one step past the end, then an index out of range.
void showEveryRow(const mw::QuoteSnapshot& snapshot, LogCapture& logs) {
  FakeFace face;
  mw::TickerState state;
  const std::string currency = "USD";
  // The display works on this state and snapshot, so setting state.contractIndex below steers
  // which row the next call shows.
  mw::TickerDisplay display(face, snapshot, state, currency, logs.report);
  const mw::ContractRows& rows = snapshot.contractRows;
  // The caller's log may already hold a parse report, so only lines added from here on are
  // counted.
  const std::size_t linesBefore = logs.lines().size();

  // The first rows and one tick past them; for a long list also its end.
  constexpr std::size_t kHead = 32;
  std::size_t failures = 0;
  // Runs one tick more than there are rows, so the last row is shown twice when all rows are
  // complete. An empty list still gets one tick.
  for (std::size_t tick = 0; tick <= rows.size(); ++tick) {
    // With 100 rows, ticks 0 to 32 run normally, then index and tick jump to 98 and the loop ends
    // after tick 100. The size condition makes the jump go forward: with 34 rows it would set tick
    // back to 32 and the loop would never end.
    if (tick == kHead + 1 && rows.size() > kHead + 3) {
      state.contractIndex = static_cast<std::int32_t>(rows.size() - 2);
      tick = rows.size() - 2;
    }
    const FaceState before = capture(face);
    const std::int32_t index = state.contractIndex;
    // For an empty list the max makes 0 the one index allowed; otherwise the index must name an
    // existing row.
    MW_FUZZ_REQUIRE(
        index >= 0 && static_cast<std::size_t>(index) < std::max<std::size_t>(rows.size(), 1),
        std::to_string(index));
    display.SetContractDetails();
    if (rows.empty()) {
      ++failures;
      MW_FUZZ_REQUIRE(face.calls.size() == before.calls, "no row, nothing shown");
      MW_FUZZ_REQUIRE(state.contractIndex == index, "no row, index kept");
      continue;
    }
    const std::string row(rows[static_cast<std::size_t>(index)]);
    const std::vector<std::string> fields = pieces(row, '|');
    const Control labels[] = {Control::lblContract, Control::lblLTP, Control::lblPriceChange};
    // A short row still fills the labels it has fields for: "A|1.0" changes the contract and the
    // price, while the price change keeps its earlier caption.
    for (std::size_t f = 0; f < 3; ++f) {
      const std::string expected =
          f < fields.size() ? labelText(fields[f]) : before.at(labels[f]).caption;
      MW_FUZZ_REQUIRE(face.at(labels[f]).caption == expected, row);
    }
    // The arrow, the time and the step to the next row all need the fourth field. Fields after it
    // are ignored.
    if (fields.size() >= 4) {
      MW_FUZZ_REQUIRE(face.at(Control::imgLTPChange).picture ==
                          arrowFor(fields[3], before.at(Control::imgLTPChange).picture),
                      row);
      MW_FUZZ_REQUIRE(face.at(Control::lblDate).caption == labelText(snapshot.feedTime), row);
      // On the last row the index stays where it is; going back to the first row is not this
      // method's work.
      const std::int32_t next =
          static_cast<std::size_t>(index) + 1 < rows.size() ? index + 1 : index;
      MW_FUZZ_REQUIRE(state.contractIndex == next, row);
    } else {
      // A row with fewer than four fields is reported and not stepped over, so the next tick meets
      // it again and each of those ticks counts as one more failure.
      ++failures;
      MW_FUZZ_REQUIRE(
          face.at(Control::imgLTPChange).picture == before.at(Control::imgLTPChange).picture, row);
      MW_FUZZ_REQUIRE(face.at(Control::lblDate).caption == before.at(Control::lblDate).caption,
                      row);
      MW_FUZZ_REQUIRE(state.contractIndex == index, row);
    }
  }

  // An index past the end (a list shortened without a reset) shows nothing.
  for (const std::int32_t outside : {static_cast<std::int32_t>(rows.size()), -1}) {
    // Both ends are tried: rows.size() is the first index past the list, and -1 lies before it.
    // Each call must add one report and leave the index alone.
    state.contractIndex = outside;
    const std::size_t calls = face.calls.size();
    display.SetContractDetails();
    ++failures;
    MW_FUZZ_REQUIRE(face.calls.size() == calls && state.contractIndex == outside, "out of range");
  }

  // Four footer calls from phase 0: value, volume, rate, value again.
  state.footerPhase = 0;
  // Hidden beforehand, so that the check in phase 2 proves that the footer call itself makes the
  // date visible.
  face.at(Control::lblFooterDate).visible = false;
  for (int call = 0; call < 4; ++call) {
    const std::int32_t phase = state.footerPhase;
    display.SetFooterDetails();
    const std::string heading = face.at(Control::lblHeading).caption;
    const std::string value = face.at(Control::lblValue).caption;
    const std::string date = face.at(Control::lblFooterDate).caption;
    switch (phase) {
      case 0:
        MW_FUZZ_REQUIRE(heading == "Total Value (In Crores)" &&
                            value == labelText(snapshot.totalValue) && date == "(USDINR)",
                        value);
        break;
      case 1:
        MW_FUZZ_REQUIRE(heading == "Total Volume (In Lots)" &&
                            value == labelText(snapshot.totalVolume) && date == "(USDINR)",
                        value);
        break;
      case 2:
        MW_FUZZ_REQUIRE(heading == "RBI Reference Rate" &&
                            value == labelText(snapshot.referenceRate) + " (USDINR)" &&
                            date == labelText(snapshot.footerDate) &&
                            face.at(Control::lblFooterDate).visible,
                        value);
        break;
      default:
        MW_FUZZ_REQUIRE(false, std::to_string(phase));
    }
    // The phases go 0, 1, 2 and back to 0, so the fourth call shows the total value again after
    // the rate phase has changed the date label.
    MW_FUZZ_REQUIRE(state.footerPhase == (phase + 1) % 3, std::to_string(state.footerPhase));
  }

  const std::size_t lines = logs.lines().size();
  // Ties the log to the face: one line for each failed contract call, and none from the four
  // footer calls.
  MW_FUZZ_REQUIRE(lines - linesBefore == failures, std::to_string(lines - linesBefore));
}

// The fetch, the validity test and the parse onto an earlier snapshot, each
// against what the feed's format says of this body.
void feedAlone(const std::string& body) {
  LogCapture logs;
  mw::test::FakeInternetSettings settings;
  mw::test::FakeHttp http;
  const std::unique_ptr<mw::HttpTransfer> transfer =
      http.createTransfer(mw::HttpTransfer::kFeedTimeout);
  http.answerAll(body);
  mw::InternetAccess access(settings, *transfer);
  mw::QuoteSnapshot snapshot = earlierSnapshot();
  // A copy taken before the parse. Fields the body does not supply are compared with it further
  // down.
  const mw::QuoteSnapshot old = snapshot;
  mw::QuoteFeed feed(access, snapshot, logs.report);

  bool valid = false;
  int completions = 0;
  feed.GetConnectionStatus(std::string(kBase), "USD", [&](bool v) {
    valid = v;
    ++completions;
  });
  MW_FUZZ_REQUIRE(completions == 1, "one completion");
  MW_FUZZ_REQUIRE(
      http.requests.size() == 1 && http.requests[0].url == std::string(kBase) + "&cur=USD",
      http.requests.empty() ? "" : http.requests[0].url);
  MW_FUZZ_REQUIRE(feed.lastFeedText() == body, "lastFeedText");
  const std::string up = upper(body);
  // The two tests leave a gap on purpose: an empty body or "<HTML>" must be invalid, a non-empty
  // body without "<HTML" must be valid, and for one like <html lang="en"> either verdict passes.
  if (body.empty() || contains(up, "<HTML>")) MW_FUZZ_REQUIRE(!valid, body);
  if (!body.empty() && !contains(up, "<HTML")) MW_FUZZ_REQUIRE(valid, body);

  // Parsed whatever the verdict was, so the parser also meets bodies that the validity test turns
  // down.
  const bool parsed = feed.GetZeloraUrlData(body);
  const std::vector<std::string> sections = pieces(body, '#');
  // Two "#" are enough, even with nothing between them: "##" parses, "a#b" does not. Sections
  // after the third are ignored.
  MW_FUZZ_REQUIRE(parsed == (sections.size() >= 3), body);

  const std::string section0 = sections.empty() ? std::string() : sections[0];
  if (section0.empty()) {
    MW_FUZZ_REQUIRE(snapshot.contractRows == old.contractRows, "rows kept");
  } else {
    // Equality after joining shows that no row was lost, empty ones included, but a single unsplit
    // row would pass it too. The loop below rules that out.
    MW_FUZZ_REQUIRE(join(snapshot.contractRows, '$') == section0, section0);
    for (const std::string_view row : snapshot.contractRows) {
      MW_FUZZ_REQUIRE(!contains(row, "$") && !contains(row, "#"), row);
    }
  }
  const std::vector<std::string> footer =
      sections.size() >= 2 ? pieces(sections[1], '|') : std::vector<std::string>();
  const std::string* now[] = {&snapshot.totalValue, &snapshot.totalVolume, &snapshot.referenceRate,
                              &snapshot.footerDate};
  const std::string* was[] = {&old.totalValue, &old.totalVolume, &old.referenceRate,
                              &old.footerDate};
  for (std::size_t i = 0; i < 4; ++i) {
    // Footer fields are taken one by one: a second section "v|w" replaces the value and the volume
    // and keeps the old rate and date. This holds even when the parse as a whole returns false.
    MW_FUZZ_REQUIRE(*now[i] == (i < footer.size() ? footer[i] : *was[i]), *now[i]);
  }
  // An empty third section counts as present, so "a#b#" clears the time instead of keeping the old
  // one.
  MW_FUZZ_REQUIRE(snapshot.feedTime == (sections.size() >= 3 ? sections[2] : old.feedTime),
                  snapshot.feedTime);

  const std::size_t lines = mw::fuzz::requireReportLines(mw::test::dayLogText(logs.fs, logs.folder),
                                                         {"GetZeloraUrlData"});
  // An empty body fails the parse without a report; any other failed parse writes exactly one
  // line.
  MW_FUZZ_REQUIRE(lines == (!body.empty() && !parsed ? 1u : 0u), std::to_string(lines));

  showEveryRow(snapshot, logs);
  mw::fuzz::requireReportLines(mw::test::dayLogText(logs.fs, logs.folder),
                               {"GetZeloraUrlData", "SetContractDetails"});
}

// The same body through the quote ticker: the start by the default currency,
// every tick of the rotations, a refresh and the ticks after it.
void wholeTicker(const std::string& body) {
  LogCapture logs;
  FakeFace face;
  mw::test::FakeTimerFactory timers;
  mw::test::FakeInternetSettings internetSettings;
  mw::test::FakeHttp http;
  const std::unique_ptr<mw::HttpTransfer> transfer =
      http.createTransfer(mw::HttpTransfer::kFeedTimeout);
  http.answerAll(body);
  mw::InternetAccess access(internetSettings, *transfer);
  mw::ConfigSettings settings;
  settings.MWURL = std::string(kBase);
  settings.CONTRACTREFRESHTIME = 5000;
  settings.DEFAULTCURR = "USD";
  std::string currency = "USD";
  mw::QuoteTicker ticker(face, timers, access, settings, currency, logs.report);

  // What must hold after each event: the contract index names a row, or is 0 with no rows, the
  // footer phase is 0 to 2, and no timer has a negative interval.
  const auto requireSound = [&](const char* when) {
    const mw::TickerState& state = ticker.state();
    const std::size_t rows = ticker.snapshot().contractRows.size();
    MW_FUZZ_REQUIRE(state.contractIndex >= 0 && static_cast<std::size_t>(state.contractIndex) <
                                                    std::max<std::size_t>(rows, 1),
                    when);
    MW_FUZZ_REQUIRE(state.footerPhase >= 0 && state.footerPhase <= 2, when);
    for (const mw::test::FakeTimer* t : timers.created) MW_FUZZ_REQUIRE(t->interval() >= 0, when);
  };

  ticker.OnLoadControls();
  requireSound("start");
  const std::vector<std::string> sections = pieces(body, '#');
  // The ticker's verdict is read from the face: a hidden connection label means connected.
  const bool connected = !face.at(Control::lblConnectionStatus).visible;
  if (body.empty() || contains(upper(body), "<HTML>")) {
    MW_FUZZ_REQUIRE(!connected, body);
  } else if (!contains(upper(body), "<HTML")) {
    // Stricter than the parse alone. This ticker starts without earlier rows, so an empty first
    // section leaves nothing to show and must not count as connected.
    MW_FUZZ_REQUIRE(connected == (sections.size() >= 3 && !sections[0].empty()), body);
  }

  // The fakes are told apart only by the order in which the ticker creates its timers. Changing
  // that order in QuoteTicker means changing these indexes too.
  mw::test::FakeTimer& timerCheckConnection = *timers.created.at(0);
  mw::test::FakeTimer& timerFooter = *timers.created.at(1);
  mw::test::FakeTimer& timerRefreshUrl = *timers.created.at(2);
  mw::test::FakeTimer& timerZelora = *timers.created.at(3);
  const auto rotate = [&](const char* when) {
    // One tick more than there are rows, to go past the last one, but at most 64 so that a long
    // list does not slow the run. The count is fixed before the first tick.
    const std::size_t ticks = std::min<std::size_t>(ticker.snapshot().contractRows.size() + 1, 64);
    for (std::size_t i = 0; i < ticks; ++i) {
      timerZelora.fire();
      requireSound(when);
    }
    for (int i = 0; i < 4; ++i) {
      timerFooter.fire();
      requireSound(when);
    }
  };
  rotate("rotation");
  // Fired by hand, so no time passes. The fake answers with the same body again, and the second
  // rotation then runs on what the refresh left.
  timerRefreshUrl.fire();
  timerCheckConnection.fire();
  requireSound("refresh");
  rotate("rotation after refresh");

  ticker.stop();
  for (const mw::test::FakeTimer* t : timers.created) MW_FUZZ_REQUIRE(!t->running(), "stopped");
  // Reports may come from any of these operations, and their number is left open because it
  // depends on the body.
  mw::fuzz::requireReportLines(
      mw::test::dayLogText(logs.fs, logs.folder),
      {"GetZeloraUrlData", "SetContractDetails", "SetFooterDetails", "OnConnection",
       "OnConnectionErr", "OnLoadControls", "timerZelora_Timer", "timerFooter_Timer",
       "timerRefreshUrl_Timer", "timerCheckConnection_Timer"});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string body(mw::fuzz::asText(data, size));
  // Each half builds its own log, face and transfer, so the second starts clean whatever the first
  // did with the body.
  feedAlone(body);
  wholeTicker(body);
  return 0;
}
