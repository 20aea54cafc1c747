// The feed fetched through the real HTTP client from the exchange simulator.
#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fakes/fake_face.h"
#include "fakes/fake_services.h"
#include "fakes/fake_timer.h"
#include "fakes/log_capture.h"
#include "harness/child_process.h"
#include "harness/task_queue.h"
#include "harness/x_session.h"
#include "platform/curl/curl_transfer.h"
#include "support/text.h"
#include "ticker/quote_feed.h"
#include "ticker/quote_ticker.h"

namespace mw::test {
namespace {

class TickerHttpTest : public ::testing::Test {
 protected:
  TickerHttpTest() {
    config.MWURL = sim.url("/quellam/marketwatch?app=kovap");
    config.CONTRACTREFRESHTIME = 3000;
    config.logFolder = "/logs";
  }

  std::string control(const std::string& query) {
    return commandOutput("curl -s --noproxy '*' '" + sim.url("/control/" + query) + "'");
  }
  // The fetch's outcome once its completion has run.
  bool connectionStatus(QuoteFeed& feed) {
    std::optional<bool> connected;
    feed.GetConnectionStatus(config.MWURL, "EUR", [&](bool c) { connected = c; });
    EXPECT_TRUE(loop.runUntil([&] { return connected.has_value(); }));
    return connected.value_or(false);
  }
  std::vector<std::string> reports() const { return logs.reports(config.logFolder); }

  Simulator sim;
  LogCapture logs;
  ConfigSettings config;
  Reporter report{logs.log, config.logFolder};
  FakeInternetSettings internetSettings;  // no proxy: direct
  TaskQueue loop;
  CurlTransferFactory http{loop.post()};
  const std::unique_ptr<HttpTransfer> transfer =
      http.createTransfer(std::chrono::milliseconds(5000));
  InternetAccess access{internetSettings, *transfer};
};

TEST_F(TickerHttpTest, FeedAddressValidityAndParseOverHttp) {
  QuoteSnapshot snapshot;
  QuoteFeed feed(access, snapshot, report);

  ASSERT_TRUE(connectionStatus(feed));
  ASSERT_TRUE(feed.GetZeloraUrlData(feed.lastFeedText()));
  ASSERT_EQ(snapshot.contractRows.size(), 3u) << feed.lastFeedText();
  for (const std::string_view row : snapshot.contractRows) {
    EXPECT_EQ(splitText(row, "|").size(), 4u) << row;
  }
  EXPECT_FALSE(snapshot.feedTime.empty());

  control("fault?doc=feed&kind=html-attr");
  EXPECT_FALSE(connectionStatus(feed));
  EXPECT_EQ(feed.lastFeedText().rfind("<html lang=", 0), 0u) << feed.lastFeedText();

  control("fault?doc=feed&kind=empty");
  EXPECT_FALSE(connectionStatus(feed));
  EXPECT_TRUE(reports().empty());

  // A connection closed without an answer is a failed fetch, logged.
  control("fault?doc=feed&kind=drop");
  EXPECT_FALSE(connectionStatus(feed));
  EXPECT_EQ(feed.lastFeedText(), "");
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].rfind("GetConnectionStatus : ", 0), 0u) << reports()[0];

  // Every fetch asked for the code as given (a dropped answer may be retried
  // once by the client on a fresh connection).
  const std::vector<std::string> requests = splitText(control("requests"), "\n");
  ASSERT_GE(requests.size(), 5u);  // four fetches and the empty piece after the last line
  for (std::size_t i = 0; i + 1 < requests.size(); ++i) {
    EXPECT_EQ(requests[i], "GET /quellam/marketwatch?app=kovap&cur=EUR");
  }
}

// An answer that is malformed in its framing or its head is one failed
// fetch, logged once under the fetch's operation with what was wrong.
TEST_F(TickerHttpTest, AMalformedAnswerIsOneFailedFetchAndOneLogLine) {
  QuoteSnapshot snapshot;
  QuoteFeed feed(access, snapshot, report);
  const std::string url = config.MWURL + "&cur=EUR";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"raw=chunk-cut", ""},
      {"raw=chunk-no-end", ""},
      {"raw=chunk-size-zz", ""},
      {"raw=chunk-size-huge", ""},
      {"raw=status-abc", "The response from " + url + " has an invalid status line"},
      {"raw=no-colon", "The response from " + url + " has a malformed header line"},
      {"raw=two-lengths", "The response from " + url + " has conflicting Content-Length headers"},
      {"long-header=200", "The headers of the response from " + url + " are larger than 64 KiB"},
  };
  for (const auto& [kind, description] : cases) {
    SCOPED_TRACE(kind);
    control("fault?doc=feed&kind=" + kind);
    const std::size_t before = reports().size();
    EXPECT_FALSE(connectionStatus(feed));
    loop.runUntil([] { return false; }, std::chrono::milliseconds(200));
    const std::vector<std::string> all = reports();
    ASSERT_EQ(all.size(), before + 1);
    EXPECT_EQ(all.back().rfind("GetConnectionStatus : ", 0), 0u) << all.back();
    EXPECT_NE(all.back().find(description), std::string::npos) << all.back();
  }
}

TEST_F(TickerHttpTest, TickerLosesAndRegainsTheFeed) {
  FakeFace face;
  FakeTimerFactory timers;
  std::string currency = "USD";
  QuoteTicker ticker(face, timers, access, config, currency, report);
  ticker.setCheckConnectionPeriod(10000);
  FakeTimer& check = *timers.created.at(0);
  FakeTimer& refresh = *timers.created.at(2);

  // Each step's fetch completes through the loop before the face is read.
  const auto settled = [&] { return loop.runUntil([&] { return !ticker.fetching(); }); };
  ticker.onCurrencyClick(Control::imgJPY);
  ASSERT_TRUE(settled());
  EXPECT_EQ(face.at(Control::lblConnectionStatus).visible, false);
  EXPECT_EQ(ticker.snapshot().contractRows.size(), 6u);
  EXPECT_EQ(refresh.interval(), 6 * 3000);
  EXPECT_EQ(face.at(Control::lblFooterDate).caption, "(JPYINR)");
  EXPECT_EQ(splitText(ticker.snapshot().contractRows[0], "|")[0],
            face.at(Control::lblContract).caption);

  control("fault?doc=feed&kind=html");
  ASSERT_TRUE(refresh.fire());
  ASSERT_TRUE(settled());
  EXPECT_EQ(face.at(Control::lblConnectionStatus).caption, "Error in Connection...");
  EXPECT_TRUE(check.running());
  EXPECT_FALSE(refresh.enabled());

  control("clear");
  ASSERT_TRUE(check.fire());
  ASSERT_TRUE(settled());
  EXPECT_FALSE(face.at(Control::lblConnectionStatus).visible);
  EXPECT_FALSE(check.enabled());
  EXPECT_TRUE(refresh.running());
  EXPECT_TRUE(reports().empty());
}

// A body near the 8 MiB limit through the real client: the simulator's many
// rows (715,828 for its 3000 ms period, all empty after the first) show their
// first row and refresh after all of them at 100 ms a row; at 3000 ms a row
// their time does not fit in 32 bits and the ticker retries behind the error
// look.
TEST_F(TickerHttpTest, AFeedOfManyRowsIsShownOrRetriedAsItsPeriodsAllow) {
  FakeFace face;
  FakeTimerFactory timers;
  std::string currency = "USD";
  config.CONTRACTREFRESHTIME = 100;
  QuoteTicker ticker(face, timers, access, config, currency, report);
  ticker.setCheckConnectionPeriod(10000);
  FakeTimer& check = *timers.created.at(0);
  FakeTimer& refresh = *timers.created.at(2);
  FakeTimer& zelora = *timers.created.at(3);
  const auto settled = [&] { return loop.runUntil([&] { return !ticker.fetching(); }); };
  constexpr std::size_t kRows = 2'147'483'647u / 3000u + 1u;

  control("fault?doc=feed&kind=many-rows");
  ticker.onCurrencyClick(Control::imgUSD);
  ASSERT_TRUE(settled());
  EXPECT_FALSE(face.at(Control::lblConnectionStatus).visible);
  ASSERT_EQ(ticker.snapshot().contractRows.size(), kRows);
  const std::string first(ticker.snapshot().contractRows[0]);
  EXPECT_EQ(first.rfind("USDINR ", 0), 0u) << first;
  EXPECT_EQ(face.at(Control::lblContract).caption, splitText(first, "|")[0]);
  EXPECT_EQ(refresh.interval(), static_cast<std::int32_t>(kRows) * 100);
  EXPECT_TRUE(reports().empty());
  // The next row is empty: nothing of it to show, logged, the row kept.
  ASSERT_TRUE(zelora.fire());
  EXPECT_EQ(ticker.state().contractIndex, 1);
  EXPECT_EQ(reports(), std::vector<std::string>{"SetContractDetails : Subscript out of range"});

  config.CONTRACTREFRESHTIME = 3000;
  ASSERT_TRUE(refresh.fire());
  ASSERT_TRUE(settled());
  EXPECT_EQ(face.at(Control::lblConnectionStatus).caption, "Error in Connection...");
  EXPECT_TRUE(check.running());
  EXPECT_FALSE(refresh.enabled());
  ASSERT_EQ(reports().size(), 2u);
  EXPECT_EQ(reports()[1], "timerRefreshUrl_Timer : Overflow");
}

}  // namespace
}  // namespace mw::test
