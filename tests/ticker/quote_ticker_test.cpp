#include "ticker/quote_ticker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "face_cells.h"
#include "fakes/fake_face.h"
#include "fakes/fake_services.h"
#include "fakes/fake_timer.h"
#include "fakes/log_capture.h"
#include "platform/failure.h"

namespace mw::test {
namespace {

const std::string kFeed3 = "C1|L1|P1|+$C2|L2|P2|-$C3|L3|P3|=#V|Q|R|D#T";
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

// Waiting for the first answer: the data hidden, the green notice on the band.
const FaceCells kConnectingLook = {
    {"lblDate.visible", "0"},
    {"lblContract.visible", "0"},
    {"lblPriceChange.visible", "0"},
    {"lblLTP.visible", "0"},
    {"lblHeading.visible", "0"},
    {"lblValue.visible", "0"},
    {"lblFooterDate.visible", "0"},
    {"imgConnectionBand.visible", "1"},
    {"lblConnectionStatus.visible", "1"},
    {"lblConnectionStatus.color", "0,255,0"},
    {"lblConnectionStatus.caption", "Trying to connect..."},
    {"lblConnectionStatus.font", "Verdana"},
};

// Connected: the data shown, the band, logo and notice hidden (the notice
// reset to the connecting text for the next time), the currency buttons live.
const FaceCells kConnectedLook = {
    {"lblDate.visible", "1"},
    {"lblContract.visible", "1"},
    {"lblPriceChange.visible", "1"},
    {"lblLTP.visible", "1"},
    {"lblHeading.visible", "1"},
    {"lblValue.visible", "1"},
    {"lblFooterDate.visible", "1"},
    {"imgConnectionBand.visible", "0"},
    {"imgLogo.visible", "0"},
    {"imgLTPChange.visible", "1"},
    {"lblConnectionStatus.visible", "0"},
    {"lblConnectionStatus.color", "0,255,0"},
    {"lblConnectionStatus.caption", "Trying to connect..."},
    {"lblConnectionStatus.font", "Verdana"},
    {"imgUSD.enabled", "1"},
    {"imgEUR.enabled", "1"},
    {"imgGBP.enabled", "1"},
    {"imgJPY.enabled", "1"},
};

// No connection: the data hidden, the logo and the red notice on the band,
// and the currency buttons cannot be clicked.
const FaceCells kErrorLook = {
    {"lblDate.visible", "0"},
    {"lblContract.visible", "0"},
    {"lblPriceChange.visible", "0"},
    {"lblLTP.visible", "0"},
    {"lblHeading.visible", "0"},
    {"lblValue.visible", "0"},
    {"lblFooterDate.visible", "0"},
    {"imgConnectionBand.visible", "1"},
    {"imgLogo.visible", "1"},
    {"imgLTPChange.visible", "0"},
    {"lblConnectionStatus.visible", "1"},
    {"lblConnectionStatus.color", "255,0,0"},
    {"lblConnectionStatus.caption", "Error in Connection..."},
    {"lblConnectionStatus.font", "Verdana"},
    {"imgUSD.enabled", "0"},
    {"imgEUR.enabled", "0"},
    {"imgGBP.enabled", "0"},
    {"imgJPY.enabled", "0"},
};

// What a start on kFeed3 for USD shows in the data labels: row 0 and the
// first footer panel.
const FaceCells kFeed3FirstRow = {
    {"lblContract.caption", "C1"},    {"lblLTP.caption", "L1"},
    {"lblPriceChange.caption", "P1"}, {"imgLTPChange.picture", "up"},
    {"lblDate.caption", "T"},         {"lblHeading.caption", "Total Value (In Crores)"},
    {"lblValue.caption", "V"},        {"lblFooterDate.caption", "(USDINR)"},
};

class QuoteTickerTest : public ::testing::Test {
 protected:
  QuoteTickerTest() {
    config.MWURL = "http://quotes.test/mw?app=kovap";
    config.CONTRACTREFRESHTIME = 250;
    config.CONNCHKTIME = 10000;
    config.logFolder = "/logs";
    ticker = std::make_unique<QuoteTicker>(face, timers, access, config, currency, report);
  }

  FakeTimer& check() { return *timers.created.at(0); }
  FakeTimer& footer() { return *timers.created.at(1); }
  FakeTimer& refresh() { return *timers.created.at(2); }
  FakeTimer& zelora() { return *timers.created.at(3); }
  bool dataTimersRunning() {
    return footer().running() || refresh().running() || zelora().running();
  }

  std::string url(const std::string& code) const { return config.MWURL + "&cur=" + code; }
  std::vector<std::string> reports() const { return logs.reports(config.logFolder); }
  std::string caption(Control c) const { return face.at(c).caption; }
  ::testing::AssertionResult connectedLookShown() const { return faceShows(face, kConnectedLook); }
  ::testing::AssertionResult errorLookShown() const { return faceShows(face, kErrorLook); }
  // A successful start on the three-row feed.
  void startConnected() {
    http.answerAll(kFeed3);
    ticker->StartQuoteFeed("Form_Load()");
    ASSERT_TRUE(connectedLookShown());
  }

  LogCapture logs;
  ConfigSettings config;
  Reporter report{logs.log, config.logFolder};
  FakeFace face;
  FakeTimerFactory timers;
  FakeInternetSettings internetSettings;
  FakeHttp http;
  const std::unique_ptr<HttpTransfer> transfer = http.createTransfer(HttpTransfer::kFeedTimeout);
  InternetAccess access{internetSettings, *transfer};
  std::string currency = "USD";
  std::unique_ptr<QuoteTicker> ticker;
};

struct PeriodCase {
  std::int32_t contractPeriod;
  std::string feed;
  std::int32_t refresh, zelora, footer;
  std::int32_t contractPeriodInEffect;
};

TEST_F(QuoteTickerTest, PeriodsFollowTheNumberOfRows) {
  const std::string two = "C1|L1|P1|+$C2|L2|P2|-#V|Q|R|D#T";
  const std::string one = "C1|L1|P1|+#V|Q|R|D#T";
  // Whatever the server asks for, a rotation is at least 100 ms, feed requests
  // at least 500 ms apart; 0 still never fires.
  const std::vector<PeriodCase> cases = {
      {250, kFeed3, 750, 250, 250, 250},
      {250, two, 500, 250, 167, 250},
      {350, two, 700, 350, 233, 350},
      {0, kFeed3, 0, 0, 0, 0},
      {kMax, one, kMax, kMax, 715827882, kMax},
      {1, kFeed3, 500, 100, 167, 100},
      {1, one, 500, 100, 167, 100},
      {99, two, 500, 100, 167, 100},
      {100, kFeed3, 500, 100, 167, 100},
      {166, kFeed3, 500, 166, 167, 166},
      {167, kFeed3, 501, 167, 167, 167},
      {100, one, 500, 100, 167, 100},
      {120, two, 500, 120, 167, 120},
      {600, one, 600, 600, 200, 600},
  };
  for (const PeriodCase& c : cases) {
    SCOPED_TRACE(c.feed + " at " + std::to_string(c.contractPeriod));
    config.CONTRACTREFRESHTIME = c.contractPeriod;
    http.answerAll(c.feed);
    // The start path and the refresh path compute the same periods.
    ticker->StartQuoteFeed("Form_Load()");
    for (int path = 0; path < 2; ++path) {
      EXPECT_EQ(refresh().interval(), c.refresh);
      EXPECT_EQ(zelora().interval(), c.zelora);
      EXPECT_EQ(footer().interval(), c.footer);
      EXPECT_TRUE(refresh().enabled() && zelora().enabled() && footer().enabled());
      EXPECT_FALSE(check().enabled());
      EXPECT_EQ(ticker->state().contractPeriod, c.contractPeriodInEffect);
      if (!refresh().fire()) break;  // a period of 0 never fires
    }
  }
  EXPECT_TRUE(reports().empty());
}

TEST_F(QuoteTickerTest, StartShowsTheFirstRowAndPanelAndTheTimersStepOn) {
  EXPECT_EQ(timers.created.size(), 4u);
  startConnected();
  EXPECT_EQ(caption(Control::lblContract), "C1");
  EXPECT_EQ(caption(Control::lblValue), "V");
  EXPECT_EQ(caption(Control::lblDate), "T");
  ASSERT_TRUE(zelora().fire());
  ASSERT_TRUE(footer().fire());
  EXPECT_EQ(caption(Control::lblContract), "C2");
  EXPECT_EQ(caption(Control::lblHeading), "Total Volume (In Lots)");

  // A refresh lines both rotations up again at row 0 and the first panel.
  ASSERT_TRUE(zelora().fire());
  ASSERT_TRUE(refresh().fire());
  EXPECT_EQ(caption(Control::lblContract), "C1");
  EXPECT_EQ(caption(Control::lblHeading), "Total Value (In Crores)");
  EXPECT_EQ(ticker->state().contractIndex, 1);
  EXPECT_EQ(ticker->state().footerPhase, 1);
  EXPECT_EQ(http.requests.size(), 2u);
  EXPECT_EQ(http.requests.back().url, url("USD"));
  EXPECT_TRUE(reports().empty());
}

// Each look runs from both settings of every switch and with a stale value in
// every other cell: a cell it fails to set shows, and so does one it should
// have left alone.
TEST_F(QuoteTickerTest, EachLookLeavesItsCellsAndNoOthers) {
  struct Case {
    const char* name;
    std::function<void()> step;
    FaceCells shown;
    std::size_t fetches;
  };
  const std::vector<Case> cases = {
      // DEFAULTCURR is empty: the look only.
      {"connecting", [this] { ticker->OnLoadControls(); }, kConnectingLook, 0},
      {"connected",
       [this] {
         http.answerAll(kFeed3);
         ticker->StartQuoteFeed("Form_Load()");
       },
       with(kConnectedLook, kFeed3FirstRow), 1},
      {"error",
       [this] {
         http.answerAll(std::string());
         ticker->StartQuoteFeed("Form_Load()");
       },
       kErrorLook, 1},
  };
  for (const Case& c : cases) {
    for (bool switches : {false, true}) {
      SCOPED_TRACE(std::string(c.name) +
                   (switches ? ", switches on before" : ", switches off before"));
      fillStale(face, switches);
      const FaceCells before = cellsOf(face);
      const std::size_t fetchesBefore = http.requests.size();
      c.step();
      EXPECT_TRUE(faceShows(face, with(before, c.shown)));
      EXPECT_EQ(http.requests.size() - fetchesBefore, c.fetches);
    }
  }
  EXPECT_TRUE(reports().empty());
}

TEST_F(QuoteTickerTest, ALookThatFailsStopsThereIsLoggedAndTheCycleGoesOn) {
  face.failWhen = [](const std::string& call) { return call == "visible imgLogo 0"; };
  http.answerAll(kFeed3);
  // The look's steps before the failing one are done and the rest skipped
  // (the notice stays up); the row and the panel are shown all the same.
  const FaceCells lookBeforeTheLogo = {
      {"lblDate.visible", "1"},        {"lblContract.visible", "1"},
      {"lblPriceChange.visible", "1"}, {"lblLTP.visible", "1"},
      {"lblHeading.visible", "1"},     {"lblValue.visible", "1"},
      {"lblFooterDate.visible", "1"},  {"imgConnectionBand.visible", "0"},
  };
  for (bool switches : {false, true}) {
    SCOPED_TRACE(switches ? "switches on before" : "switches off before");
    fillStale(face, switches);
    const FaceCells before = cellsOf(face);
    ticker->StartQuoteFeed("Form_Load()");
    EXPECT_TRUE(faceShows(face, with(with(before, lookBeforeTheLogo), kFeed3FirstRow)));
    EXPECT_TRUE(refresh().running());
  }
  EXPECT_EQ(reports(),
            (std::vector<std::string>(2, "OnConnection : Injected failure: visible imgLogo 0")));
}

// The same answer taken by the start path and by the refresh path, after a
// successful start on three rows with the time text "T".
struct PathCase {
  const char* name;
  std::string answer;
  bool startConnects;
  std::vector<std::string> rowsAfterStart;
  std::string timeAfterStart;
  std::vector<std::string> rowsAfterRefresh;
  std::string timeAfterRefresh;
  std::vector<std::string> refreshLogs;
};

TEST_F(QuoteTickerTest, StartAndRefreshTakeAResponseDifferently) {
  const std::vector<std::string> rows3 = {"C1|L1|P1|+", "C2|L2|P2|-", "C3|L3|P3|="};
  const std::string noFooter = "GetZeloraUrlData : The feed has no footer section";
  const std::string noTime = "GetZeloraUrlData : The feed has no time section";
  const std::string shortRow = "SetContractDetails : Subscript out of range";
  const std::vector<PathCase> cases = {
      {"no hash", "X1|A9", false, {"X1|A9"}, "T", {"X1|A9"}, "", {noFooter, shortRow}},
      {"one hash", "X1|A|B|+#V2|Q2|R2|D2", false, {"X1|A|B|+"}, "T", {"X1|A|B|+"}, "", {noTime}},
      {"empty rows section", "#V2|Q2|R2|D2#T2", true, rows3, "T2", {""}, "T2", {shortRow}},
  };
  for (const PathCase& c : cases) {
    for (bool viaRefresh : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (viaRefresh ? " via refresh" : " via start"));
      currency = "USD";
      config.CONTRACTREFRESHTIME = 250;
      startConnected();
      const std::size_t logsBefore = reports().size();
      http.answerAll(c.answer);
      if (viaRefresh) {
        ASSERT_TRUE(refresh().fire());
        // The refresh shows the connected look before it parses and goes on
        // with whatever the parse gave.
        EXPECT_TRUE(connectedLookShown());
        EXPECT_EQ(ticker->snapshot().contractRows, c.rowsAfterRefresh);
        EXPECT_EQ(ticker->snapshot().feedTime, c.timeAfterRefresh);
        // Feed requests stay at least 500 ms apart.
        EXPECT_EQ(refresh().interval(),
                  std::max(static_cast<std::int32_t>(c.rowsAfterRefresh.size()) * 250, 500));
        const std::vector<std::string> all = reports();
        EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(logsBefore),
                                           all.end()),
                  c.refreshLogs);
      } else {
        ticker->StartQuoteFeed("Form_Load()");
        // The start parses over the last snapshot and connects only on a whole parse.
        EXPECT_TRUE(c.startConnects ? connectedLookShown() : errorLookShown());
        EXPECT_EQ(check().enabled(), !c.startConnects);
        EXPECT_EQ(dataTimersRunning(), c.startConnects);
        EXPECT_EQ(ticker->snapshot().contractRows, c.rowsAfterStart);
        EXPECT_EQ(ticker->snapshot().feedTime, c.timeAfterStart);
      }
    }
  }
}

TEST_F(QuoteTickerTest, AStartWithoutAnyRowEverIsAFailedConnection) {
  http.answerAll(std::string("#V|Q|R|D#T"));
  ticker->StartQuoteFeed("Form_Load()");
  EXPECT_TRUE(errorLookShown());
  EXPECT_TRUE(check().enabled());
  EXPECT_FALSE(dataTimersRunning());
  EXPECT_TRUE(reports().empty());
}

TEST_F(QuoteTickerTest, AFailedRefreshLeavesOnlyTheReconnectionRunning) {
  ticker->setCheckConnectionPeriod(config.CONNCHKTIME);
  startConnected();
  ASSERT_TRUE(zelora().fire());
  ASSERT_TRUE(footer().fire());

  http.answerAll(FakeHttp::Failed{"Operation timed out"});
  ASSERT_TRUE(refresh().fire());
  EXPECT_TRUE(errorLookShown());
  EXPECT_EQ(ticker->snapshot().contractRows, std::vector<std::string>{""});
  EXPECT_EQ(ticker->snapshot().feedTime, "");
  EXPECT_EQ(ticker->state().contractIndex, 0);
  EXPECT_EQ(ticker->state().footerPhase, 0);
  EXPECT_TRUE(check().running());
  EXPECT_FALSE(dataTimersRunning());

  // Each retry fails the same way and writes only the fetch's own line.
  ASSERT_TRUE(check().fire());
  EXPECT_EQ(reports(), (std::vector<std::string>{"GetConnectionStatus : Operation timed out",
                                                 "GetConnectionStatus : Operation timed out"}));
  EXPECT_EQ(http.requests.size(), 3u);

  // The retry that gets through brings the ticker back.
  http.answerAll(kFeed3);
  ASSERT_TRUE(check().fire());
  EXPECT_TRUE(connectedLookShown());
  EXPECT_FALSE(check().enabled());
  EXPECT_EQ(refresh().interval(), 750);
  EXPECT_TRUE(dataTimersRunning());
  EXPECT_EQ(caption(Control::lblContract), "C1");
  EXPECT_EQ(reports().size(), 2u);
}

// Periods that cannot be set make the cycle a failed connection: one line
// under the operation, the error look, and the retries take over.
TEST_F(QuoteTickerTest, PeriodsThatCannotBeSetFallBackToRetrying) {
  struct Case {
    const char* name;
    std::int32_t contractPeriod;
    std::string description;
  };
  const std::vector<Case> cases = {
      {"overflow", kMax / 2 + 1, "Overflow"},  // × 3 rows does not fit
      {"refused", -5, "Invalid property value"},
  };
  ticker->setCheckConnectionPeriod(config.CONNCHKTIME);
  for (const Case& c : cases) {
    for (bool viaRefresh : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (viaRefresh ? " via refresh" : " via start"));
      config.CONTRACTREFRESHTIME = 250;
      startConnected();
      const std::size_t logsBefore = reports().size();
      config.CONTRACTREFRESHTIME = c.contractPeriod;
      const std::string operation = viaRefresh ? "timerRefreshUrl_Timer" : "Form_Load()";
      if (viaRefresh) {
        ASSERT_TRUE(refresh().fire());
      } else {
        ticker->StartQuoteFeed(operation);
      }
      const std::vector<std::string> all = reports();
      EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(logsBefore),
                                         all.end()),
                std::vector<std::string>{operation + " : " + c.description});
      EXPECT_TRUE(errorLookShown());
      EXPECT_FALSE(dataTimersRunning());
      EXPECT_TRUE(check().running());

      // Each retry takes the same way until the periods can be set again.
      const std::size_t fetches = http.requests.size();
      ASSERT_TRUE(check().fire());
      EXPECT_EQ(http.requests.size(), fetches + 1);
      EXPECT_EQ(reports().back(), "timerCheckConnection_Timer : " + c.description);
      EXPECT_TRUE(errorLookShown());
      EXPECT_TRUE(check().running());

      config.CONTRACTREFRESHTIME = 250;
      ASSERT_TRUE(check().fire());
      EXPECT_TRUE(connectedLookShown());
      EXPECT_FALSE(check().enabled());
      EXPECT_EQ(refresh().interval(), 750);
      EXPECT_TRUE(dataTimersRunning());
      EXPECT_EQ(caption(Control::lblContract), "C1");
      EXPECT_EQ(reports().size(), logsBefore + 2);
    }
  }
}

// The retries behind the error look are at least a second apart, whatever
// CONNCHKTIME says; 0 still never fires.
TEST_F(QuoteTickerTest, RetriesAreAtLeastASecondApart) {
  const struct {
    std::int32_t asked, taken;
  } cases[] = {{1, 1000},    {100, 1000}, {999, 1000}, {1000, 1000},
               {1001, 1001}, {0, 0},      {kMax, kMax}};
  for (const auto& c : cases) {
    ticker->setCheckConnectionPeriod(c.asked);
    EXPECT_EQ(check().interval(), c.taken) << c.asked;
  }
}

struct ButtonCase {
  Control button;
  std::string code;
  FaceCells pictures;
  std::string handler;
};

FaceCells buttonPictures(const char* usd, const char* eur, const char* gbp, const char* jpy) {
  return {{"imgUSD.picture", usd},
          {"imgEUR.picture", eur},
          {"imgGBP.picture", gbp},
          {"imgJPY.picture", jpy}};
}

TEST_F(QuoteTickerTest, EachButtonSelectsItsCurrencyAndReportsUnderItsOwnName) {
  const std::vector<ButtonCase> cases = {
      {Control::imgUSD, "USD", buttonPictures("usd_on", "euro", "gbp", "jpy"), "imgUSD_Click"},
      {Control::imgEUR, "EUR", buttonPictures("usd", "euro_on", "gbp", "jpy"), "imgEUR_Click"},
      {Control::imgGBP, "GBP", buttonPictures("usd", "euro", "gbp_on", "jpy"), "imgGBP_Click"},
      {Control::imgJPY, "JPY", buttonPictures("usd", "euro", "gbp", "jpy_on"), "imgJPY_Click"},
  };
  // A period that overflows makes each start fail after its fetch, so the
  // failure shows which name a click by the user reports under, and that
  // the pictures are switched before the start. The failure shows the error
  // look, whose buttons take no click: each click comes from the connected look.
  http.answerAll(kFeed3);
  for (const ButtonCase& c : cases) {
    SCOPED_TRACE(c.handler);
    config.CONTRACTREFRESHTIME = 250;
    ticker->StartQuoteFeed("Form_Load()");
    ASSERT_TRUE(connectedLookShown());
    config.CONTRACTREFRESHTIME = kMax;
    fillStale(face, true);
    ticker->onCurrencyClick(c.button);
    EXPECT_EQ(currency, c.code);
    EXPECT_TRUE(faceShows(face, c.pictures));
    EXPECT_EQ(http.requests.back().url, url(c.code));
    EXPECT_EQ(reports().back(), c.handler + " : Overflow");
  }
  EXPECT_EQ(reports().size(), 4u);
}

TEST_F(QuoteTickerTest, AClickWhileConnectedRestartsForTheNewCurrency) {
  startConnected();
  ASSERT_TRUE(zelora().fire());
  ASSERT_TRUE(footer().fire());
  ticker->onCurrencyClick(Control::imgEUR);
  EXPECT_EQ(http.requests.back().url, url("EUR"));
  EXPECT_EQ(caption(Control::lblFooterDate), "(EURINR)");
  EXPECT_EQ(caption(Control::lblContract), "C1");

  // The same button again fetches again and starts both rotations over.
  ASSERT_TRUE(zelora().fire());
  ASSERT_TRUE(footer().fire());
  ticker->onCurrencyClick(Control::imgEUR);
  EXPECT_EQ(http.requests.size(), 3u);
  EXPECT_EQ(ticker->state().contractIndex, 1);  // row 0 shown
  EXPECT_EQ(ticker->state().footerPhase, 1);    // panel 0 shown
  EXPECT_EQ(caption(Control::lblContract), "C1");
  EXPECT_TRUE(reports().empty());
}

TEST_F(QuoteTickerTest, AFailedClickKeepsTheNewCurrencyForTheRetries) {
  ticker->setCheckConnectionPeriod(config.CONNCHKTIME);
  startConnected();
  http.answerAll(std::string("<html><body>Bad gateway</body></html>"));
  ticker->onCurrencyClick(Control::imgGBP);
  EXPECT_TRUE(errorLookShown());
  EXPECT_EQ(face.at(Control::imgGBP).picture, "gbp_on");
  for (Control b : {Control::imgUSD, Control::imgEUR, Control::imgGBP, Control::imgJPY}) {
    EXPECT_FALSE(face.at(b).enabled);
  }
  // The rotation of the previous currency does not go on behind the error look.
  EXPECT_FALSE(dataTimersRunning());
  ASSERT_TRUE(check().fire());
  EXPECT_EQ(http.requests.back().url, url("GBP"));
}

struct DefaultCase {
  std::string defaultCurrency;
  std::vector<std::string> urls;
  std::string usdPicture, eurPicture;
};

TEST_F(QuoteTickerTest, StartUpSelectsTheDefaultCurrencyOnlyWhenItIsOneOfTheCodes) {
  const std::vector<DefaultCase> cases = {
      {"EUR", {url("EUR"), url("EUR")}, "usd", "euro_on"},
      {"eur", {url("eur")}, "usd_on", "euro"},  // the layout's pictures stay
  };
  for (const DefaultCase& c : cases) {
    SCOPED_TRACE(c.defaultCurrency);
    FakeFace freshFace;
    FakeTimerFactory freshTimers;
    FakeHttp freshHttp;
    const std::unique_ptr<HttpTransfer> freshTransfer =
        freshHttp.createTransfer(HttpTransfer::kFeedTimeout);
    InternetAccess freshAccess{internetSettings, *freshTransfer};
    freshHttp.answerAll(kFeed3);
    config.DEFAULTCURR = c.defaultCurrency;
    currency = c.defaultCurrency;  // as the configuration reader leaves it
    QuoteTicker t(freshFace, freshTimers, freshAccess, config, currency, report);

    // The window's start-up: the look, the period of the retries, the start.
    t.OnLoadControls();
    t.setCheckConnectionPeriod(config.CONNCHKTIME);
    t.StartQuoteFeed("Form_Load()");

    std::vector<std::string> urls;
    for (const auto& r : freshHttp.requests) urls.push_back(r.url);
    EXPECT_EQ(urls, c.urls);
    EXPECT_EQ(freshFace.at(Control::imgUSD).picture, c.usdPicture);
    EXPECT_EQ(freshFace.at(Control::imgEUR).picture, c.eurPicture);
    EXPECT_EQ(freshTimers.created.at(0)->interval(), 10000);
    EXPECT_FALSE(freshTimers.created.at(0)->enabled());
  }
  EXPECT_TRUE(reports().empty());
}

TEST_F(QuoteTickerTest, AFailureInTheDefaultSelectionIsLoggedUnderOnLoadControls) {
  config.DEFAULTCURR = "JPY";
  config.CONTRACTREFRESHTIME = kMax;
  http.answerAll(kFeed3);
  ticker->OnLoadControls();
  EXPECT_EQ(currency, "JPY");
  EXPECT_EQ(reports(), (std::vector<std::string>{"OnLoadControls : Overflow"}));
}

TEST_F(QuoteTickerTest, TheRetryPeriodIsSetOnceAndNeverSwitchesTheTimer) {
  http.answerAll(std::string());
  ticker->StartQuoteFeed("Form_Load()");  // fails while the retry period is still 0
  EXPECT_TRUE(check().enabled());
  EXPECT_FALSE(check().fire());
  ticker->setCheckConnectionPeriod(config.CONNCHKTIME);
  EXPECT_TRUE(check().running());

  http.answerAll(kFeed3);
  ASSERT_TRUE(check().fire());
  ticker->setCheckConnectionPeriod(5000);
  EXPECT_FALSE(check().enabled());
  EXPECT_EQ(check().interval(), 5000);
  EXPECT_THROW(ticker->setCheckConnectionPeriod(-1), Failure);
}

TEST_F(QuoteTickerTest, StopSilencesEveryTimer) {
  ticker->setCheckConnectionPeriod(config.CONNCHKTIME);
  startConnected();
  ticker->stop();
  for (FakeTimer* t : timers.created) EXPECT_FALSE(t->enabled());
  const std::size_t fetches = http.requests.size();
  for (FakeTimer* t : timers.created) EXPECT_FALSE(t->fire());
  EXPECT_EQ(http.requests.size(), fetches);
}

}  // namespace
// Fetches that complete later: at most one is in flight, a tick that falls
// due meanwhile starts none, and the newest currency wins.
TEST_F(QuoteTickerTest, TicksThatFallDueWhileTheFeedIsFetchedStartNoSecondFetch) {
  ticker->setCheckConnectionPeriod(1000);
  startConnected();
  http.holdCompletions = true;
  // The refresh fails, then retries: the check timer ticks while the next
  // fetch waits, and its ticks are skipped.
  http.answerAll(FakeHttp::Failed{"Operation timed out"});
  ASSERT_TRUE(refresh().fire());
  ASSERT_TRUE(http.waiting());
  EXPECT_FALSE(dataTimersRunning()) << "the refresh stopped the rotation for its fetch";
  http.complete();
  EXPECT_TRUE(errorLookShown());
  ASSERT_TRUE(check().fire());
  ASSERT_TRUE(http.waiting());
  ASSERT_TRUE(check().fire());
  ASSERT_TRUE(check().fire());
  EXPECT_EQ(http.requests.size(), 3u);  // start, refresh, one retry
  EXPECT_EQ(http.cancelled, 0);

  // The completion sets the periods again, as after any refresh.
  http.answerAll(kFeed3);
  // The waiting fetch still gives the failure it was answered with.
  http.complete();
  EXPECT_TRUE(errorLookShown());
  ASSERT_TRUE(check().fire());
  http.complete();
  EXPECT_TRUE(connectedLookShown());
  EXPECT_TRUE(refresh().running());
  EXPECT_EQ(refresh().interval(), 3 * 250);
  EXPECT_FALSE(check().enabled());
  EXPECT_EQ(reports(), (std::vector<std::string>{"GetConnectionStatus : Operation timed out",
                                                 "GetConnectionStatus : Operation timed out"}));
}

TEST_F(QuoteTickerTest, AClickWhileTheFeedIsFetchedDropsThatFetchForTheNewCurrency) {
  startConnected();
  http.holdCompletions = true;
  ASSERT_TRUE(refresh().fire());
  ASSERT_TRUE(http.waiting());
  ticker->onCurrencyClick(Control::imgGBP);
  EXPECT_EQ(http.cancelled, 1);
  ASSERT_TRUE(http.waiting());
  EXPECT_EQ(http.requests.back().url, url("GBP"));
  http.complete();
  EXPECT_FALSE(http.waiting());
  EXPECT_TRUE(connectedLookShown());
  EXPECT_EQ(caption(Control::lblFooterDate), "(GBPINR)");
  EXPECT_TRUE(reports().empty()) << "a dropped fetch leaves no line";

  // A second click while the first click's fetch waits: the last one wins.
  ticker->onCurrencyClick(Control::imgEUR);
  ticker->onCurrencyClick(Control::imgJPY);
  EXPECT_EQ(http.cancelled, 2);
  http.complete();
  EXPECT_EQ(currency, "JPY");
  EXPECT_EQ(caption(Control::lblFooterDate), "(JPYINR)");
  EXPECT_TRUE(reports().empty());
}

TEST_F(QuoteTickerTest, StopDropsTheFetchInFlight) {
  startConnected();
  http.holdCompletions = true;
  ASSERT_TRUE(refresh().fire());
  ASSERT_TRUE(ticker->fetching());
  ticker->stop();
  EXPECT_FALSE(ticker->fetching());
  EXPECT_FALSE(http.waiting());
  EXPECT_EQ(http.cancelled, 1);
  EXPECT_FALSE(dataTimersRunning());
  EXPECT_FALSE(check().enabled());
}

}  // namespace mw::test
