/*
 * Checks the quote feed in two halves over a fake transfer: fetching a body and judging it, then
 * parsing a text into the snapshot. The fetch half looks at the address and proxy of the recorded
 * requests, the verdict given to the callback, the text kept and the lines logged. The parse half
 * skips the fetch and hands text straight to the parser, starting each case from a snapshot of
 * known old values so that kept fields can be told from replaced ones.
 */
#include "ticker/quote_feed.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "fakes/fake_services.h"
#include "fakes/log_capture.h"

namespace mw::test {
namespace {

// The base already holds a query, so the currency is joined on with an ampersand.
const std::string kBase = "http://quotes.test/mw?app=kovap";

class QuoteFeedTest : public ::testing::Test {
 protected:
  std::vector<std::string> reports() const { return logs.reports(); }
  // What the fetch completes with; it completes exactly once.
  bool connectionStatus(const std::string& base, const std::string& code) {
    // The callback writes to these locals by reference, so it has to run before this method
    // returns. The count catches a callback that never came as well as one that came twice.
    bool connected = false;
    int completions = 0;
    feed.GetConnectionStatus(base, code, [&](bool c) {
      connected = c;
      ++completions;
    });
    EXPECT_EQ(completions, 1);
    return connected;
  }

  // Members are built from top to bottom: the access needs the transfer made by the fake, and the
  // feed needs the access, the snapshot and the reporter.
  LogCapture logs;
  FakeInternetSettings internetSettings;
  FakeHttp http;
  const std::unique_ptr<HttpTransfer> transfer = http.createTransfer(HttpTransfer::kFeedTimeout);
  InternetAccess access{internetSettings, *transfer};
  QuoteSnapshot snapshot;
  QuoteFeed feed{access, snapshot, logs.report};
};

TEST_F(QuoteFeedTest, AddressIsBaseThenCurThenTheCodeUnchanged) {
  struct Case {
    std::string code;
    std::string url;
  };
  // The code is appended as it stands: lower case stays, the blank in "X Y" is not escaped, and an
  // empty code still leaves "&cur=" at the end.
  const std::vector<Case> cases = {
      {"EUR", kBase + "&cur=EUR"},
      {"usd", kBase + "&cur=usd"},
      {"X Y", kBase + "&cur=X Y"},
      {"", kBase + "&cur="},
  };
  http.answerAll(std::string("C|1|2|+#V|Q|R|D#T"));
  for (const Case& c : cases) {
    SCOPED_TRACE("code '" + c.code + "'");
    // Clearing the record makes entry 0 this case's request and lets the count show that one call
    // fetches once.
    http.requests.clear();
    EXPECT_TRUE(connectionStatus(kBase, c.code));
    ASSERT_EQ(http.requests.size(), 1u);
    EXPECT_EQ(http.requests[0].url, c.url);
    EXPECT_EQ(http.requests[0].accessType, HttpTransfer::kDirect);
  }
}

TEST_F(QuoteFeedTest, FetchGoesThroughTheUsersProxyWhenOneIsEnabled) {
  internetSettings.values = {{"ProxyEnable", "1"}, {"ProxyServer", "10.0.0.7:3128"}};
  http.answerAll(std::string("C|1|2|+#V|Q|R|D#T"));
  EXPECT_TRUE(connectionStatus(kBase, "USD"));
  ASSERT_EQ(http.requests.size(), 1u);
  EXPECT_EQ(http.requests[0].accessType, HttpTransfer::kNamedProxy);
  EXPECT_EQ(http.requests[0].proxy, "10.0.0.7:3128");
}

// The user's server value is quoted in the description of the failed
// preamble; a line break in it stays on the report's one line.
TEST_F(QuoteFeedTest, ProxyServerWithALineBreakAndNoPortIsReportedOnOneLine) {
  internetSettings.values = {{"ProxyEnable", "1"}, {"ProxyServer", "proxy.example\r\n"}};
  EXPECT_FALSE(connectionStatus(kBase, "USD"));
  EXPECT_TRUE(http.requests.empty());
  // The carriage return and the line feed each become a blank, which gives the two blanks before
  // the closing quote.
  EXPECT_EQ(logs.lines(), std::vector<std::string>{LogCapture::reportLine(
                              "GetConnectionStatus",
                              "The proxy server setting \"proxy.example  \" has no port")});
}

struct BodyCase {
  const char* name;
  std::string body;
  bool valid;
};

TEST_F(QuoteFeedTest, ValidityIsANonEmptyBodyWithoutAnHtmlPage) {
  // The tag counts in either case, anywhere in the text, and with attributes or a line break after
  // its name. "<htmlx>" passes because its name goes on past "html". "Service down" passes too:
  // this verdict does not look at the feed's structure.
  const std::vector<BodyCase> cases = {
      {"empty body", "", false},
      {"lower-case tag", "<html><body>Gateway timeout</body></html>", false},
      {"mixed-case tag after text", "oops\n<HtMl>\n</html>", false},
      {"tag with attributes", "<html lang=\"en\"><body>Proxy error</body></html>", false},
      {"tag with a line break", "<!DOCTYPE html>\n<HTML\n><body/></HTML>", false},
      {"plain feed", "C1|L1|P1|+#V|Q|R|D#T", true},
      {"feed naming html in a field", "HTML|<htmlx>|1|+#V|Q|R|D#T", true},
      {"any other text", "Service down", true},
  };
  for (const BodyCase& c : cases) {
    http.answerAll(c.body);
    EXPECT_EQ(connectionStatus(kBase, "USD"), c.valid) << c.name;
    // The body is kept whatever the verdict: the cycle parses it next.
    EXPECT_EQ(feed.lastFeedText(), c.body) << c.name;
  }
  // A body judged invalid is not a failed fetch, so it leaves no report.
  EXPECT_TRUE(reports().empty());
}

TEST_F(QuoteFeedTest, AFailedFetchIsLoggedAndLeavesNoText) {
  // A good fetch first leaves text behind, so the empty text after the failure shows that it was
  // cleared and not merely never set.
  http.answerAll(std::string("C|1|2|+#V|Q|R|D#T"));
  ASSERT_TRUE(connectionStatus(kBase, "USD"));

  http.answerAll(FakeHttp::Failed{"Couldn't connect to server"});
  EXPECT_FALSE(connectionStatus(kBase, "USD"));
  EXPECT_EQ(feed.lastFeedText(), "");

  // A proxy setting without a port fails before anything is fetched.
  internetSettings.values = {{"ProxyEnable", "1"}, {"ProxyServer", "proxyhost"}};
  EXPECT_FALSE(connectionStatus(kBase, "USD"));
  // The two requests are the good fetch and the failed one; the bad proxy setting adds none.
  EXPECT_EQ(http.requests.size(), 2u);

  const std::vector<std::string> lines = logs.lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "09:05:07  : GetConnectionStatus : Couldn't connect to server : Exception");
  EXPECT_EQ(lines[1].rfind("09:05:07  : GetConnectionStatus : ", 0), 0u) << lines[1];
}

// The expected snapshot is given whole, so a case also states which old values must survive. The
// logged lines are those this case adds.
struct ParseCase {
  const char* name;
  std::string text;
  bool result;
  QuoteSnapshot after;
  std::vector<std::string> logged;
};

const std::vector<std::string> kOldRows = {"OLD|1|2|+"};

// Each old value differs from the others and from the values in the table, so a field that was
// kept or mixed up shows in the comparison.
QuoteSnapshot old() { return {kOldRows, "v0", "q0", "r0", "d0", "t0"}; }

TEST_F(QuoteFeedTest, ParseTable) {
  const std::string noFooter = "GetZeloraUrlData : The feed has no footer section";
  const std::string noTime = "GetZeloraUrlData : The feed has no time section";
  // Sections are stored as they are reached. With one hash, "C1|L1|P1|+#V|Q|R|D" replaces the rows
  // and the footer, keeps "t0", logs the lack of a time and returns false. An empty section or an
  // absent footer field keeps the old value and is no failure, while empty text fails without a
  // log line.
  const std::vector<ParseCase> cases = {
      {"three sections",
       "C1|L1|P1|+$C2|L2|P2|-#V|Q|R|D#T",
       true,
       {{"C1|L1|P1|+", "C2|L2|P2|-"}, "V", "Q", "R", "D", "T"},
       {}},
      {"trailing dollar gives an empty row",
       "C1|L1|P1|+$C2|L2|P2|-$#V|Q|R|D#T",
       true,
       {{"C1|L1|P1|+", "C2|L2|P2|-", ""}, "V", "Q", "R", "D", "T"},
       {}},
      {"no hash: the whole text becomes rows",
       "C1|L1|P1|+$C2|L2",
       false,
       {{"C1|L1|P1|+", "C2|L2"}, "v0", "q0", "r0", "d0", "t0"},
       {noFooter}},
      {"one hash: rows and footer, time kept",
       "C1|L1|P1|+#V|Q|R|D",
       false,
       {{"C1|L1|P1|+"}, "V", "Q", "R", "D", "t0"},
       {noTime}},
      {"empty rows section keeps the rows",
       "#V|Q|R|D#T",
       true,
       {kOldRows, "V", "Q", "R", "D", "T"},
       {}},
      {"two footer fields", "C|1|2|+#V|Q#T", true, {{"C|1|2|+"}, "V", "Q", "r0", "d0", "T"}, {}},
      {"empty footer section", "C|1|2|+##T", true, {{"C|1|2|+"}, "v0", "q0", "r0", "d0", "T"}, {}},
      {"six footer fields",
       "C|1|2|+#V|Q|R|D|E|F#T",
       true,
       {{"C|1|2|+"}, "V", "Q", "R", "D", "T"},
       {}},
      {"fourth section ignored, time whole",
       "C|1|2|+#V|Q|R|D#14:32|05$x#extra",
       true,
       {{"C|1|2|+"}, "V", "Q", "R", "D", "14:32|05$x"},
       {}},
      {"empty text", "", false, old(), {}},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.name);
    snapshot = old();
    // Reports pile up over the whole loop, so the count taken here marks where this case's own
    // lines begin.
    const std::size_t before = reports().size();
    EXPECT_EQ(feed.GetZeloraUrlData(c.text), c.result);
    EXPECT_EQ(snapshot.contractRows, c.after.contractRows);
    EXPECT_EQ(snapshot.totalValue, c.after.totalValue);
    EXPECT_EQ(snapshot.totalVolume, c.after.totalVolume);
    EXPECT_EQ(snapshot.referenceRate, c.after.referenceRate);
    EXPECT_EQ(snapshot.footerDate, c.after.footerDate);
    EXPECT_EQ(snapshot.feedTime, c.after.feedTime);
    const std::vector<std::string> all = reports();
    EXPECT_EQ(
        std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(before), all.end()),
        c.logged);
  }
}

// Bodies near the transfer's 8 MiB that are mostly delimiters: what is read
// is what a short feed of the same shape gives.
TEST_F(QuoteFeedTest, BodiesOfDelimitersReadAsShortOnes) {
  const std::string row = "USDINR 29DEC2026|83.5|0.25|+";
  struct Case {
    const char* name;
    std::string text;
    std::size_t rows;
    std::string lastRow;
    std::vector<std::string> footer;  // value, volume, rate, date
    std::string time;
  };
  // In the first case 8,000,000 dollar signs cut the rows section into 8,000,001 pieces, the last
  // one empty. In the last case the footer is only "V", so the other three fields keep their old
  // values, and the delimiters after the second hash stay in the time text.
  const std::vector<Case> cases = {
      {"millions of empty rows",
       row + std::string(8'000'000, '$') + "#V|Q|R|D#T",
       8'000'001,
       "",
       {"V", "Q", "R", "D"},
       "T"},
      {"millions of footer fields",
       row + "#V|Q|R|D" + std::string(8'000'000, '|') + "#T",
       1,
       row,
       {"V", "Q", "R", "D"},
       "T"},
      {"millions of sections",
       row + "#V|Q|R|D#T" + std::string(8'000'000, '#'),
       1,
       row,
       {"V", "Q", "R", "D"},
       "T"},
      {"millions of rows and fields in the time section",
       row + "$" + row + "#V#T" + std::string(4'000'000, '$') + std::string(4'000'000, '|'),
       2,
       row,
       {"V", "q0", "r0", "d0"},
       "T" + std::string(4'000'000, '$') + std::string(4'000'000, '|')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    snapshot = old();
    EXPECT_TRUE(feed.GetZeloraUrlData(c.text));
    // This check has to stop the test on a mismatch, because the lines below index the rows by the
    // expected count.
    ASSERT_EQ(snapshot.contractRows.size(), c.rows);
    EXPECT_EQ(snapshot.contractRows[0], row);
    EXPECT_EQ(snapshot.contractRows[c.rows - 1], c.lastRow);
    EXPECT_EQ(snapshot.totalValue, c.footer[0]);
    EXPECT_EQ(snapshot.totalVolume, c.footer[1]);
    EXPECT_EQ(snapshot.referenceRate, c.footer[2]);
    EXPECT_EQ(snapshot.footerDate, c.footer[3]);
    EXPECT_EQ(snapshot.feedTime, c.time);
  }
  EXPECT_TRUE(reports().empty());
}

}  // namespace
}  // namespace mw::test
