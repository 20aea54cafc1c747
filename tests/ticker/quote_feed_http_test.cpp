/*
 * Runs the quote feed against a real HTTP server on the loopback interface, with the curl transfer
 * doing the fetch. The server answers USD with a feed and other currencies with a 503 html page,
 * noting each query. A test fetches, hands the kept text to the parser, then checks the snapshot,
 * the queries and the log. The parser is given the text of the last fetch, so the fetch has to
 * come first.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "curl/curl_transfer.h"
#include "fakes/fake_services.h"
#include "log_harness.h"
#include "ticker/quote_feed.h"

namespace mw::test {
namespace {

// The dollar sign parts rows and the hash parts sections: two rows, then a four-field footer, then
// the time. The third footer field, 83.4012, is the reference rate.
const std::string kFeed =
    "USDINR 29DEC2026|83.4525|0.1250|+$USDINR 27JAN2027|83.6100|0.0000|=#"
    "1523.45|98231|83.4012|16-Dec-2026#14:32:05";

// A feed server on a free loopback port, stopped and joined on every path.
class LoopbackFeedServer {
 public:
  LoopbackFeedServer() {
    server_.Get("/quellam/marketwatch", [this](const httplib::Request& req,
                                               httplib::Response& res) {
      {
        // The handler runs on a server thread while queries() is called from the test thread, so
        // both take the lock.
        std::lock_guard<std::mutex> lock(mutex_);
        queries_.push_back(req.get_param_value("app") + "/" + req.get_param_value("cur"));
      }
      if (req.get_param_value("cur") == "USD") {
        res.set_content(kFeed, "text/plain");
      } else {
        res.status = 503;
        res.set_content("<html lang=\"en\"><body>Service unavailable</body></html>", "text/html");
      }
    });
    // One request per connection: the client's kept-alive connection would
    // otherwise hold stop() until the server's keep-alive time-out.
    server_.set_keep_alive_max_count(1);
    // Binding comes before the thread starts, so the port is already known when the constructor
    // returns.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // stop() only reaches a server that has begun listening.
    for (int i = 0; i < 5000 && !server_.is_running(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  ~LoopbackFeedServer() {
    server_.stop();
    if (thread_.joinable()) thread_.join();
  }
  LoopbackFeedServer(const LoopbackFeedServer&) = delete;
  LoopbackFeedServer& operator=(const LoopbackFeedServer&) = delete;

  int port() const { return port_; }
  std::vector<std::string> queries() {
    std::lock_guard<std::mutex> lock(mutex_);
    return queries_;
  }

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  std::mutex mutex_;
  std::vector<std::string> queries_;
};

class QuoteFeedHttpTest : public ::testing::Test {
 protected:
  QuoteFeedHttpTest() { http.setTimeout(std::chrono::milliseconds(5000)); }

  // Members are built in this order, and later ones take earlier ones as arguments, so reordering
  // them would pass on unbuilt objects.
  LogHarness logs;
  std::string folder = "/logs";
  Reporter report{logs.log, folder};
  FakeInternetSettings internetSettings;  // no proxy: a direct fetch
  CurlTransfer http;
  InternetAccess access{internetSettings, http};
  QuoteSnapshot snapshot;
  QuoteFeed feed{access, snapshot, report};
};

TEST_F(QuoteFeedHttpTest, FetchesAndParsesTheFeedOverHttp) {
  LoopbackFeedServer server;
  const std::string base =
      "http://127.0.0.1:" + std::to_string(server.port()) + "/quellam/marketwatch?app=kovap";

  ASSERT_TRUE(feed.GetConnectionStatus(base, "USD"));
  EXPECT_EQ(feed.lastFeedText(), kFeed);
  ASSERT_TRUE(feed.GetZeloraUrlData(feed.lastFeedText()));
  EXPECT_EQ(snapshot.contractRows, (std::vector<std::string>{"USDINR 29DEC2026|83.4525|0.1250|+",
                                                             "USDINR 27JAN2027|83.6100|0.0000|="}));
  EXPECT_EQ(snapshot.referenceRate, "83.4012");
  EXPECT_EQ(snapshot.feedTime, "14:32:05");

  // An error page whose html tag carries attributes is no feed.
  EXPECT_FALSE(feed.GetConnectionStatus(base, "XYZ"));
  EXPECT_EQ(feed.lastFeedText().rfind("<html lang=", 0), 0u);

  EXPECT_EQ(server.queries(), (std::vector<std::string>{"kovap/USD", "kovap/XYZ"}));
  // The error page makes the fetch return false but adds no log line, since the exchange itself
  // went through.
  EXPECT_TRUE(logs.lines(folder).empty());
}

TEST_F(QuoteFeedHttpTest, ARefusedConnectionIsLoggedAsNoConnection) {
  int port = 0;
  {
    // The inner block destroys the server before the fetch, so the port no longer has its
    // listener.
    LoopbackFeedServer closed;  // a port that was free a moment ago and is closed now
    port = closed.port();
  }
  EXPECT_FALSE(feed.GetConnectionStatus(
      "http://127.0.0.1:" + std::to_string(port) + "/quellam/marketwatch?app=kovap", "USD"));
  EXPECT_EQ(feed.lastFeedText(), "");
  const std::vector<std::string> lines = logs.lines(folder);
  ASSERT_EQ(lines.size(), 1u);
  // Only the front of the line is compared; the description after it is the transfer's own
  // wording.
  EXPECT_EQ(lines[0].rfind("09:05:07  : GetConnectionStatus : ", 0), 0u) << lines[0];
}

}  // namespace
}  // namespace mw::test
