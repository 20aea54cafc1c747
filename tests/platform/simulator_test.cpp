// The exchange simulator, run as the real program and fetched over loopback.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "faults.h"
#include "feed_generator.h"
#include "harness/child_process.h"

namespace {

using namespace std::chrono_literals;

// Checks the exchange simulator from outside, as a child process fetched over loopback, and its
// feed generator from inside, by direct calls. Most tests start a SimulatorProcess, shape its
// answers through command-line options or the /control addresses, then fetch a document and take
// its text apart with split, element and tenThousandths. Where a client library would hide a
// half-sent or withheld answer, rawGet reads the bytes from a plain socket. Faults are state
// inside the running simulator: a test sets one, fetches the document, clears the fault and checks
// that the normal answer is back. The command-line tests run the program to its end through
// runToEnd and judge exit status and output, and the generator tests use fixed dates and seeds so
// that their results repeat.
std::vector<std::string> split(const std::string& text, char delimiter) {
  std::vector<std::string> pieces;
  // An empty text has no pieces, not one empty piece, so an empty body counts as 0 sections.
  if (text.empty()) return pieces;
  std::size_t start = 0;
  // Empty pieces are kept: "#f#t" gives "", "f" and "t". The section counts rely on this when the
  // rows are missing but their delimiter is still there.
  for (std::size_t at; (at = text.find(delimiter, start)) != std::string::npos; start = at + 1) {
    pieces.push_back(text.substr(start, at - start));
  }
  // The rest after the last delimiter is a piece even when empty, so the result has one piece more
  // than the text has delimiters.
  pieces.push_back(text.substr(start));
  return pieces;
}

// A price text such as "-0.0125" in ten-thousandths.
long tenThousandths(const std::string& price) {
  const std::size_t dot = price.find('.');
  // The sign is read from the text because it is lost in the number: the whole part of "-0.0125"
  // is "-0", which parses as 0.
  const bool negative = price.starts_with('-');
  const long whole = std::labs(std::stol(price.substr(0, dot)));
  // The digits after the point are added as they stand, so there must be exactly four of them.
  // "-0.0125" gives 0 * 10000 + 125 = 125, then -125 on return; "0.5" would count as 5, not 5000.
  const long value = whole * 10000 + std::stol(price.substr(dot + 1));
  return negative ? -value : value;
}

// The harness's simulator with its output kept, fetched with a client of
// the test's own.
class SimulatorProcess : public mw::test::Simulator {
 public:
  // Output is captured so that a test can read through output() what the program printed.
  explicit SimulatorProcess(std::vector<std::string> extraArgs = {})
      : Simulator(std::move(extraArgs), /*captureOutput=*/true) {}

  // Ends without a slash, so callers append a path that begins with one.
  std::string base() const { return url(""); }

  // Each call makes its own client and therefore its own connection, which the connection count
  // test relies on. Redirects are not followed, as is the httplib default, so a 302 reaches the
  // caller as it is. A dropped connection or ten seconds without data gives a result that tests
  // false.
  httplib::Result get(const std::string& path) const {
    httplib::Client client("127.0.0.1", port());
    client.set_read_timeout(10s);
    return client.Get(path.c_str());
  }
  // Throws when no answer came, but returns the body whatever the status. A test that cares about
  // a refusal calls get and looks at the status itself.
  std::string body(const std::string& path) const {
    const httplib::Result r = get(path);
    if (!r) throw std::runtime_error("no answer for " + path);
    return r->body;
  }
};

// What a plain socket receives for one request: every byte until the server
// closed the connection, or until the time was up (closed is then false).
struct RawAnswer {
  std::string bytes;
  bool closed = false;
};

// Speaks HTTP by hand so that an answer cut short or held back can be seen byte by byte. Failing
// to connect or send throws; running out of time does not, and returns what had arrived with
// closed left false.
RawAnswer rawGet(int port, const std::string& path, std::chrono::milliseconds timeout) {
  RawAnswer answer;
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) throw std::runtime_error("no socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    throw std::runtime_error("no connection");
  }
  // No "Connection: close" is asked for, so an early end of the connection is the server's own
  // doing and not something the request called for.
  const std::string request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  // MSG_NOSIGNAL turns a write to a closed connection into an error return. Without it SIGPIPE
  // would end the whole test program.
  if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) < 0) {
    close(fd);
    throw std::runtime_error("request not sent");
  }
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < end) {
    pollfd p{fd, POLLIN, 0};
    // Waits in slices of 50 ms so that the time limit is looked at again even when nothing
    // arrives. An interrupted poll is simply tried again.
    if (poll(&p, 1, 50) <= 0) continue;
    char buffer[8192];
    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    // Zero is an orderly end and a negative value an error such as a connection reset; both count
    // as closed by the server.
    if (n <= 0) {
      answer.closed = true;
      break;
    }
    answer.bytes.append(buffer, static_cast<std::size_t>(n));
  }
  close(fd);
  return answer;
}

// The pattern must cover the whole text, so stray characters before or after a value make it fail.
bool matches(const std::string& text, const std::string& pattern) {
  return std::regex_match(text, std::regex(pattern));
}

// The text of the first element of that name, or nothing.
std::optional<std::string> element(const std::string& xml, const std::string& name) {
  // The content may not contain a further tag and the start tag may not carry attributes. The name
  // goes into the pattern unescaped, so it must be free of regex characters. An element that is
  // present but empty gives an empty string, which still counts as found.
  const std::regex pattern("<" + name + ">([^<]*)</" + name + ">");
  std::smatch m;
  if (!std::regex_search(xml, m, pattern)) return std::nullopt;
  return m[1].str();
}

TEST(SimulatorTest, ConfigDocumentNamesEveryElementAndPointsBackAtItself) {
  SimulatorProcess sim;
  // The whole output is compared, so any further line the program printed at its start would fail
  // here.
  EXPECT_EQ(sim.output(), "exchange-sim listening on " + sim.base() + "\n");

  const std::string config = sim.body("/quellam/mwconfig.xml");
  // The search covers the whole document, addresses included, so even a link ending in .html would
  // fail.
  EXPECT_EQ(config.find("html"), std::string::npos) << "the gadget refuses such a document";
  const std::vector<std::string> addresses = {
      "SITEURL",           "MARKETURL", "PRURL",   "PCURL",    "CIRCULARSURL", "EVENTSURL",
      "CURRENCYUPDATEURL", "MWURL",     "NEWSURL", "CHARTURL", "VERSIONURL",   "MSGURL",
      "DOWNLOADURL"};
  for (const std::string& name : addresses) {
    const std::optional<std::string> url = element(config, name);
    ASSERT_TRUE(url) << name;
    // The slash after the base is part of the check, since the substr below cuts the base off and
    // needs the rest to begin with a slash to be a request path.
    ASSERT_TRUE(url->starts_with(sim.base() + "/")) << name << ": " << *url;
    // Every address is served, so a click in a demo never ends on an error.
    const httplib::Result r =
        sim.get(url->substr(sim.base().size()) + (name == "MWURL" ? "?app=kovap&cur=USD" : ""));
    ASSERT_TRUE(r) << name;
    EXPECT_EQ(r->status, 200) << name;
  }
  // The market watch address is given bare; whoever fetches the feed adds the app and cur
  // parameters, as the loop above does.
  EXPECT_EQ(element(config, "MWURL"), sim.base() + "/quellam/marketwatch");
  EXPECT_EQ(element(config, "CONTRACTREFRESHTIME"), "3000");
  EXPECT_EQ(element(config, "CONNCHKTIME"), "10000");
  // Asks for presence alone: the value may be anything, even empty.
  EXPECT_TRUE(element(config, "FileName"));
  EXPECT_EQ(element(config, "DEFAULTCURR"), "USD");

  // The version document is the version, then "$$", then the prompt shown to the user.
  EXPECT_EQ(sim.body("/quellam/version.txt"),
            std::string(MW_PROJECT_VERSION) +
                "$$A new version of Zelora Market Watch is available. Do you want to download "
                "it now?");
  EXPECT_EQ(sim.body("/quellam/message.txt"), "");
}

TEST(SimulatorTest, CommandLineShapesTheDocumentsAndStartsFaults) {
  // Covers both ways to pass a value, as the next argument and after "=", and a repeated --fault.
  // In "config=delay=1" the first "=" ends the document name and the rest, "delay=1", is the kind,
  // so the configuration is merely one millisecond late and can still be read below.
  SimulatorProcess sim({"--version", "2.0.1", "--prompt", "Get it", "--message", "Closed today",
                        "--default-currency", "JPY", "--contract-period", "2500",
                        "--reconnect-period=500", "--fault", "feed=empty-rows", "--fault",
                        "config=delay=1"});
  const std::string config = sim.body("/quellam/mwconfig.xml");
  EXPECT_EQ(element(config, "DEFAULTCURR"), "JPY");
  EXPECT_EQ(element(config, "CONTRACTREFRESHTIME"), "2500");
  EXPECT_EQ(element(config, "CONNCHKTIME"), "500");
  EXPECT_EQ(sim.body("/quellam/version.txt"), "2.0.1$$Get it");
  EXPECT_EQ(sim.body("/quellam/message.txt"), "Closed today");
  // With no rows left, the text begins at the delimiter that would have followed them.
  EXPECT_TRUE(sim.body("/quellam/marketwatch?app=kovap&cur=JPY").starts_with("#"));
}

TEST(SimulatorTest, FeedGivesEachCurrencyItsContractsAndWalksThePrices) {
  SimulatorProcess sim;
  // How many contract months each currency must list.
  const std::map<std::string, std::size_t> contracts = {
      {"USD", 4}, {"EUR", 3}, {"GBP", 5}, {"JPY", 6}};
  // Exactly four decimals, which tenThousandths needs to read a price correctly.
  const std::regex price(R"(-?\d+\.\d{4})");
  const std::regex footerDate(R"(\d\d-(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec)-\d{4})");

  for (const auto& [currency, count] : contracts) {
    SCOPED_TRACE(currency);
    std::vector<long> settlements;  // ltp - change, the same in every answer
    std::vector<std::string> lastPrices;
    bool moved = false;
    // Two requests to the same process, because the settlement must stay while the prices move,
    // and one answer could show neither.
    for (int request = 0; request < 2; ++request) {
      const std::string feed = sim.body("/quellam/marketwatch?app=kovap&cur=" + currency);
      const std::vector<std::string> sections = split(feed, '#');
      // Three sections separated by "#": the rows, the footer and the time.
      ASSERT_EQ(sections.size(), 3u) << feed;

      const std::vector<std::string> rows = split(sections[0], '$');
      // Stops the test on a wrong count, so that the index i below stays within the vectors filled
      // by the first request.
      ASSERT_EQ(rows.size(), count) << feed;
      std::vector<std::string> prices;
      for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::vector<std::string> f = split(rows[i], '|');
        ASSERT_EQ(f.size(), 4u) << rows[i];
        EXPECT_TRUE(matches(f[0], currency + R"(INR [A-Z]{3}\d\d)")) << rows[i];
        ASSERT_TRUE(std::regex_match(f[1], price)) << rows[i];
        ASSERT_TRUE(std::regex_match(f[2], price)) << rows[i];
        const long change = tenThousandths(f[2]);
        // The fourth field repeats the direction of the change: plus, minus, or an equals sign for
        // a change of zero.
        EXPECT_EQ(f[3], change > 0 ? "+" : change < 0 ? "-" : "=") << rows[i];
        // A price of 83.2500 with a change of -0.0125 gives 832500 + 125 = 832625. Whole numbers
        // make the comparison between the two answers exact, which floating point would not.
        const long settlement = tenThousandths(f[1]) - change;
        if (request == 0) {
          settlements.push_back(settlement);
        } else {
          EXPECT_EQ(settlement, settlements[i]) << "the change is not against the settlement";
          // One contract that moved is enough, since a random step may leave a single price where
          // it was.
          moved = moved || f[1] != lastPrices[i];
        }
        prices.push_back(f[1]);
      }
      // Replaced after all rows are compared, because the loop above still needs the prices of the
      // request before.
      lastPrices = prices;

      const std::vector<std::string> footer = split(sections[1], '|');
      ASSERT_EQ(footer.size(), 4u) << sections[1];
      EXPECT_TRUE(matches(footer[0], R"(\d+\.\d\d)")) << footer[0];
      EXPECT_TRUE(matches(footer[1], R"(\d+)")) << footer[1];
      EXPECT_TRUE(std::regex_match(footer[2], price)) << footer[2];
      EXPECT_TRUE(std::regex_match(footer[3], footerDate)) << footer[3];
      EXPECT_TRUE(matches(sections[2], R"(\d\d:\d\d:\d\d)")) << sections[2];
    }
    EXPECT_TRUE(moved) << "prices did not move between two requests";
  }

  // An unknown, an empty and an absent currency all give status 200 with an empty body, not an
  // HTTP error.
  for (const std::string path :
       {"/quellam/marketwatch?app=kovap&cur=CHF",
        "/quellam/marketwatch?app=kovap&cur=", "/quellam/marketwatch?app=kovap"}) {
    const httplib::Result r = sim.get(path);
    ASSERT_TRUE(r) << path;
    EXPECT_EQ(r->status, 200) << path;
    EXPECT_EQ(r->body, "") << path;
  }
}

// A simulator whose faults the test switches at run time, with the message
// set so that its normal answer is known.
class SimulatorFaultTest : public ::testing::Test {
 protected:
  // Runs once sim has been constructed and thus started, although sim is declared last, because
  // members are built before the constructor's body. The text is sent URL-encoded and comes back
  // with a blank.
  SimulatorFaultTest() { sim.body("/control/set?doc=message&body=Market%20closed"); }

  // Checks the document's normal answer, as it is without faults.
  void expectNormal(const std::string& path) const {
    // The ASSERT below leaves just this helper, not the test that called it.
    const httplib::Result r = sim.get(path);
    ASSERT_TRUE(r) << path;
    EXPECT_EQ(r->status, 200) << path;
    // Compares the text, since path is a string. The helper knows the four documents of this test;
    // a path that is none of the three named here is expected to be the XML configuration.
    if (path == kFeed) {
      EXPECT_EQ(sectionCount(r), 3u) << r->body;
      EXPECT_FALSE(r->body.starts_with("#")) << r->body;
    } else if (path == "/quellam/message.txt") {
      EXPECT_EQ(r->body, "Market closed");
    } else {
      EXPECT_TRUE(
          r->body.starts_with(path == "/quellam/version.txt" ? MW_PROJECT_VERSION "$$" : "<?xml"))
          << r->body;
    }
  }

  // Counts pieces, not delimiters: a feed without any "#" has 1 section, one with a single "#" has
  // 2, and an empty body has 0. It is static so that the checks in the table can call it without
  // capturing the fixture.
  static std::size_t sectionCount(const httplib::Result& r) { return split(r->body, '#').size(); }

  // The USD feed has four rows, which the row counts in the fault checks rest on.
  static constexpr const char* kFeed = "/quellam/marketwatch?app=kovap&cur=USD";
  // Each test gets a process of its own, so a fault left set by one cannot reach another.
  SimulatorProcess sim;
};

// One fault to set and the document to fetch under it. The doc and kind go into the control
// address as they stand, so special characters in them must already be percent-encoded.
struct FaultCase {
  std::string doc;
  std::string kind;
  std::string path;
  // Checks the faulty answer; a null result means no answer at all.
  std::function<void(const httplib::Result&)> check;
};

TEST_F(SimulatorFaultTest, EachFaultChangesItsAnswerAndClearRestoresIt) {
  // Outlives the table below, whose redirect check holds a reference to it.
  const std::string feed = kFeed;
  const std::vector<FaultCase> cases = {
      {"config", "html", "/quellam/mwconfig.xml",
       [](const httplib::Result& r) {
         EXPECT_EQ(r->status, 200);
         EXPECT_TRUE(r->body.starts_with("<html>")) << r->body;
       }},
      {"message", "html-attr", "/quellam/message.txt",
       [](const httplib::Result& r) {
         EXPECT_TRUE(r->body.starts_with("<html lang=\"en\">")) << r->body;
         std::string upper = r->body;
         // The cast to unsigned char is needed because toupper is undefined for negative values,
         // which a plain char above 127 may have.
         for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
         // No bare html tag may appear in any letter case, so a reader that looks for exactly that
         // tag does not find it here.
         EXPECT_EQ(upper.find("<HTML>"), std::string::npos);
       }},
      {"version", "empty", "/quellam/version.txt",
       [](const httplib::Result& r) {
         EXPECT_EQ(r->status, 200);
         EXPECT_EQ(r->body, "");
       }},
      {"feed", "status500", feed,
       [](const httplib::Result& r) {
         EXPECT_EQ(r->status, 500);
         EXPECT_FALSE(r->body.empty());
       }},
      {"feed", "no-sections", feed,
       [](const httplib::Result& r) {
         EXPECT_EQ(sectionCount(r), 1u);
         // The rows themselves are untouched; what is gone is everything from the first "#" on.
         EXPECT_EQ(split(r->body, '$').size(), 4u) << r->body;
       }},
      {"feed", "one-section", feed,
       [](const httplib::Result& r) { EXPECT_EQ(sectionCount(r), 2u) << r->body; }},
      {"feed", "empty-rows", feed,
       [](const httplib::Result& r) {
         EXPECT_EQ(sectionCount(r), 3u);
         EXPECT_TRUE(r->body.starts_with("#")) << r->body;
       }},
      {"feed", "drop", feed,
       [](const httplib::Result& r) { EXPECT_FALSE(r) << "answered " << r->status; }},
      {"feed", "status503", feed,
       [](const httplib::Result& r) {
         EXPECT_EQ(r->status, 503);
         EXPECT_EQ(r->body, "Service Unavailable\n");
       }},
      {"feed", "status503-reason", feed,
       [](const httplib::Result& r) {
         EXPECT_EQ(r->status, 503);
         // The reason phrase is compared byte for byte, so the bytes above 127 must come through
         // unchanged.
         EXPECT_TRUE(r->reason.starts_with("Service\xC2\x85Unavailable")) << r->reason;
         EXPECT_TRUE(r->reason.ends_with(" latin \x85\x9B")) << r->reason;
       }},
      {"version", "status503-html", "/quellam/version.txt",
       [](const httplib::Result& r) {
         EXPECT_EQ(r->status, 503);
         EXPECT_TRUE(r->body.starts_with("<html>")) << r->body;
       }},
      {"feed", "redirect-loop", feed,
       [&](const httplib::Result& r) {
         EXPECT_EQ(r->status, 302);
         // The target is the address just asked for, so a client that follows it arrives at the
         // same document again.
         EXPECT_EQ(r->get_header_value("Location"), feed);
       }},
      {"feed", "garbage", feed,
       [](const httplib::Result& r) {
         EXPECT_EQ(r->status, 200);
         EXPECT_EQ(r->body.size(), 4096u);
         // Searches for the character NUL. Written as a string literal it would be an empty text,
         // which is found anywhere.
         EXPECT_NE(r->body.find('\0'), std::string::npos);
       }},
      {"config", "missing:MWURL", "/quellam/mwconfig.xml",
       [](const httplib::Result& r) {
         EXPECT_FALSE(element(r->body, "MWURL"));
         // The neighbours must survive, so that a reader's complaint can be about the one missing
         // element alone.
         EXPECT_TRUE(element(r->body, "NEWSURL"));
         EXPECT_TRUE(element(r->body, "DEFAULTCURR"));
       }},
      {"config", "malformed:CONNCHKTIME", "/quellam/mwconfig.xml",
       [](const httplib::Result& r) {
         EXPECT_EQ(element(r->body, "CONNCHKTIME"), "not a value");
         EXPECT_EQ(element(r->body, "CONTRACTREFRESHTIME"), "3000");
       }},
      {"config", "not-well-formed", "/quellam/mwconfig.xml",
       [](const httplib::Result& r) {
         // Every element is whole; only the root's end tag is wrong.
         EXPECT_TRUE(element(r->body, "DEFAULTCURR"));
         EXPECT_TRUE(r->body.starts_with("<?xml")) << r->body;
         // The document opens its root as MWCONFIG, so this end tag does not match it.
         EXPECT_TRUE(r->body.ends_with("</MWCONFIGURATION>\n")) << r->body;
       }},
      {"config", "many-elements", "/quellam/mwconfig.xml",
       [](const httplib::Result& r) {
         // Just under 8 MiB, nearly all of it empty elements, then every
         // element of the good document and its end.
         EXPECT_LT(r->body.size(), 8u * 1024u * 1024u);
         EXPECT_GT(r->body.size(), 8u * 1024u * 1024u - 8192u);
         const std::size_t firstReal = r->body.find("<SITEURL>");
         ASSERT_NE(firstReal, std::string::npos);
         // 8 MiB is 8388608 bytes, so the first real element starts after byte 8380416 and a
         // reader must get through all the filling before it meets one.
         EXPECT_GT(firstReal, 8u * 1024u * 1024u - 8192u);
         EXPECT_NE(r->body.find("<MWCONFIG>\n<p/><p/><p/>"), std::string::npos);
         EXPECT_TRUE(element(r->body, "DEFAULTCURR"));
         EXPECT_TRUE(r->body.ends_with("</MWCONFIG>\n"));
       }},
      {"message", "oversized", "/quellam/message.txt",
       [](const httplib::Result& r) { EXPECT_EQ(r->body.size(), 9u * 1024u * 1024u); }},
      {"message", "huge", "/quellam/message.txt",
       [](const httplib::Result& r) {
         EXPECT_EQ(r->status, 200);
         // Stays below 8 MiB, which is 8388608, and has no line break, so all of it is one single
         // line.
         EXPECT_EQ(r->body.size(), 8'000'000u);
         EXPECT_EQ(r->body.find('\n'), std::string::npos);
       }},
      {"feed", "huge-field", feed,
       [](const httplib::Result& r) {
         ASSERT_EQ(sectionCount(r), 3u);
         EXPECT_LT(r->body.size(), 8u * 1024u * 1024u);
         const std::vector<std::string> rows = split(split(r->body, '#')[0], '$');
         ASSERT_EQ(rows.size(), 4u);
         const std::string name = split(rows[0], '|')[0];
         // The name alone takes more than 8384512 bytes while the whole body stays under 8388608,
         // leaving less than 4096 for everything else.
         EXPECT_GT(name.size(), 8u * 1024u * 1024u - 4096u);
         // The message shows 40 characters, as printing the whole name would flood the output with
         // megabytes.
         EXPECT_TRUE(name.starts_with("USDINR ")) << name.substr(0, 40);
         EXPECT_EQ(split(rows[0], '|').size(), 4u);
       }},
      {"feed", "many-rows", feed,
       [](const httplib::Result& r) {
         // The default period of 3000 ms: 715,828 rows × 3000 ms do not fit.
         ASSERT_EQ(sectionCount(r), 3u);
         EXPECT_LT(r->body.size(), 8u * 1024u * 1024u);
         const std::vector<std::string> rows = split(split(r->body, '#')[0], '$');
         // 2147483647 / 3000 is 715827 in whole numbers, and one more is the smallest count whose
         // product with 3000 passes the 32-bit limit: 715828 * 3000 = 2147484000. To stay under 8
         // MiB the rows may take fewer than 12 bytes each on average.
         EXPECT_EQ(rows.size(), 2'147'483'647u / 3000u + 1u);
         EXPECT_TRUE(rows[0].starts_with("USDINR ")) << rows[0];
       }},
      {"version", "redirect=300:/pages/a%09%C3%A9", "/quellam/version.txt",
       [](const httplib::Result& r) {
         EXPECT_EQ(r->status, 300);
         // The percent-encoding is undone when the fault is set, so the header carries a raw tab
         // and raw non-ASCII bytes.
         EXPECT_EQ(r->get_header_value("Location"), "/pages/a\t\xC3\xA9");
       }},
      {"feed", "none", feed, [](const httplib::Result& r) { EXPECT_EQ(sectionCount(r), 3u); }},
  };

  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.doc + "=" + c.kind);
    // The reply is compared because a refused fault would otherwise leave the normal answer in
    // place and the check below would fail for a misleading reason.
    EXPECT_EQ(sim.body("/control/fault?doc=" + c.doc + "&kind=" + c.kind), "ok\n");
    const httplib::Result r = sim.get(c.path);
    // The other checks use r-> at once, so a missing answer must stop the test first. For drop the
    // missing answer is the very thing expected.
    if (c.kind != "drop") {
      ASSERT_TRUE(r) << "no answer";
    }
    c.check(r);
    sim.body("/control/clear");
    // Run after each clear, so a fault that lingers is reported under the case that set it.
    expectNormal(c.path);
  }
}

// Set by POST with an unencoded "=" in the kind: the answer is only late.
TEST_F(SimulatorFaultTest, DelaySetByPostMakesTheAnswerOnlyLate) {
  httplib::Client client("127.0.0.1", sim.port());
  // In "kind=delay=300" the first "=" separates name and value, and the second one belongs to the
  // value.
  const httplib::Result set = client.Post("/control/fault?doc=version&kind=delay=300");
  ASSERT_TRUE(set);
  EXPECT_EQ(set->status, 200);
  const auto start = std::chrono::steady_clock::now();
  expectNormal("/quellam/version.txt");
  // Only a lower bound is checked, because a busy machine may add any amount of time on top.
  EXPECT_GE(std::chrono::steady_clock::now() - start, 300ms);
  sim.body("/control/clear");
}

// Reset: the headers promise the whole body, half of it comes, then the end.
TEST_F(SimulatorFaultTest, ResetSendsHalfThePromisedBodyThenCloses) {
  sim.body("/control/fault?doc=feed&kind=reset");
  const RawAnswer a = rawGet(sim.port(), kFeed, 5s);
  EXPECT_TRUE(a.closed);
  const std::size_t bodyAt = a.bytes.find("\r\n\r\n");
  ASSERT_NE(bodyAt, std::string::npos) << a.bytes;
  EXPECT_TRUE(a.bytes.starts_with("HTTP/1.1 200")) << a.bytes;
  // A match holds iterators into the searched string and no copy of it. Searching a.bytes is fine
  // as it lives on unchanged; a temporary string would leave the match dangling.
  const std::smatch length = [&] {
    std::smatch m;
    std::regex_search(a.bytes, m, std::regex("Content-Length: (\\d+)"));
    return m;
  }();
  ASSERT_FALSE(length.empty()) << a.bytes;
  // The 4 is the length of the blank-line mark itself, so this counts body bytes alone.
  const std::size_t received = a.bytes.size() - bodyAt - 4;
  EXPECT_GT(received, 0u);
  EXPECT_LT(received, std::stoul(length[1].str()));
  sim.body("/control/clear");
  expectNormal(kFeed);
}

// Hold-body: the headers and half the body come at once; the rest never,
// and the connection stays open until the fault is cleared.
TEST_F(SimulatorFaultTest, HoldBodySendsHalfThePromisedBodyAndHoldsTheConnection) {
  sim.body("/control/fault?doc=feed&kind=hold-body");
  // One second is ample for the first half over loopback, and the call then returns by its time
  // limit, which is why closed stays false.
  const RawAnswer early = rawGet(sim.port(), kFeed, 1s);
  EXPECT_FALSE(early.closed);
  const std::size_t bodyAt = early.bytes.find("\r\n\r\n");
  ASSERT_NE(bodyAt, std::string::npos) << early.bytes;
  EXPECT_TRUE(early.bytes.starts_with("HTTP/1.1 200")) << early.bytes;
  EXPECT_GT(early.bytes.size() - bodyAt - 4, 0u);

  // Cleared while a second request is held: that connection ends.
  sim.body("/control/reset-log");
  RawAnswer held;
  std::thread holding([&] { held = rawGet(sim.port(), kFeed, 10s); });
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  // Clearing before the request has arrived would give it a normal answer, so the test waits for
  // its log entry. The deadline keeps a failure from becoming an endless wait.
  while (sim.body("/control/requests").empty() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(10ms);
  }
  sim.body("/control/clear");
  // The thread writes held, so it may be read only after the join.
  holding.join();
  // True means that the server ended the connection; had the clear not released it, the ten
  // seconds would have run out with closed false.
  EXPECT_TRUE(held.closed);
  EXPECT_NE(held.bytes.find("\r\n\r\n"), std::string::npos) << held.bytes;
  expectNormal(kFeed);
}

// Late503: the 503 comes, but only after the delay.
TEST_F(SimulatorFaultTest, Late503AnswersWithTheStatusAfterTheDelay) {
  sim.body("/control/fault?doc=feed&kind=late503=300");
  const auto start = std::chrono::steady_clock::now();
  const httplib::Result r = sim.get(kFeed);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 503);
  // Measured from before the request, so the status must have been held back for the whole 300 ms.
  EXPECT_GE(std::chrono::steady_clock::now() - start, 300ms);
  sim.body("/control/clear");
  expectNormal(kFeed);
}

// Stall: not a byte while the fault lasts; the clear ends the connection and
// other requests are answered meanwhile.
TEST_F(SimulatorFaultTest, StallHoldsTheAnswerUntilClearedAndOthersAreAnswered) {
  const std::string feed = kFeed;
  const auto heldRequests = [&] {
    const std::string log = sim.body("/control/requests");
    std::size_t count = 0;
    // The line break in the search text makes the address match to its very end, so a longer
    // address that begins the same way is not counted. Moving on by one character is enough to get
    // past the match just found.
    for (std::size_t at = 0; (at = log.find("GET " + feed + "\n", at)) != std::string::npos; ++at) {
      ++count;
    }
    return count;
  };
  sim.body("/control/fault?doc=feed&kind=stall");
  const std::size_t before = heldRequests();
  RawAnswer held;
  std::thread stalled([&] { held = rawGet(sim.port(), feed, 10s); });
  // The request is logged as it arrives, before its answer is held back.
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  // Waits for one entry more than before instead of emptying the log, then goes on once the
  // request is known to be in the server.
  while (heldRequests() == before && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(10ms);
  }
  // Another document is answered while the feed request is still held, which shows that a stalled
  // answer does not block the server.
  expectNormal("/quellam/version.txt");
  sim.body("/control/clear");
  stalled.join();
  EXPECT_TRUE(held.closed);
  // Not even a status line was sent, unlike with hold-body, where the headers arrive.
  EXPECT_EQ(held.bytes.find("HTTP/"), std::string::npos) << held.bytes;
  expectNormal(feed);
}

// A redirect is answered once, so that a target that is the same document
// gets the normal answer; a raw answer every time.
TEST_F(SimulatorFaultTest, ARedirectIsAnsweredOnceARawAnswerEveryTime) {
  sim.body("/control/fault?doc=message&kind=redirect=302:%3Fagain");
  const httplib::Result first = sim.get("/quellam/message.txt");
  ASSERT_TRUE(first);
  EXPECT_EQ(first->status, 302);
  // The encoded question mark arrives decoded. As a relative address "?again" means the same
  // document with another query, so following it asks for the message once more.
  EXPECT_EQ(first->get_header_value("Location"), "?again");
  // The fault has not been cleared here: the one redirect used it up.
  expectNormal("/quellam/message.txt");

  sim.body("/control/fault?doc=message&kind=raw=no-reason");
  // The second round is the point, since a fault used up like the redirect would not show in the
  // first.
  for (int i = 0; i < 2; ++i) {
    const httplib::Result r = sim.get("/quellam/message.txt");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->body, "Market closed");
  }
}

// Unknown faults, the feed's section faults and the configuration's element
// faults for another document, and unknown elements, are refused.
TEST_F(SimulatorFaultTest, FaultsThatCannotApplyAreRefused) {
  // Beside faults that do not fit their document, this covers bad values: a delay that is no
  // number, a redirect with status 200 or with none, a header of length 0, and a target whose
  // decoded line break would start a header line of its own.
  for (const std::string query :
       {"doc=feed&kind=broken", "doc=config&kind=empty-rows", "doc=pages&kind=html",
        "doc=feed&kind=delay=soon", "doc=feed&kind=missing:MWURL",
        "doc=config&kind=malformed:NOSUCH", "doc=message&kind=not-well-formed",
        "doc=feed&kind=raw=nosuch", "doc=feed&kind=redirect=200:/x", "doc=feed&kind=redirect=/x",
        "doc=feed&kind=redirect=302:/a%0D%0AX-Injected:%201", "doc=feed&kind=long-header=0"}) {
    // Uses get because body would hand back the text of the refusal without a sign that it was
    // one.
    const httplib::Result r = sim.get("/control/fault?" + query);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 400) << query;
  }
  // A refused fault must leave nothing behind, so the feed is still normal after all of them.
  expectNormal(kFeed);
}

TEST(SimulatorTest, RequestLogListsRequestsInArrivalOrderWithoutControlRequests) {
  SimulatorProcess sim;
  sim.body("/quellam/mwconfig.xml");
  // Drops the request made just before, which must therefore be absent from the list below.
  EXPECT_EQ(sim.body("/control/reset-log"), "ok\n");

  sim.body("/quellam/mwconfig.xml");
  sim.body("/quellam/marketwatch?app=kovap&cur=EUR");
  sim.body("/control/set?doc=version&body=1.0.26");
  sim.body("/quellam/version.txt");
  sim.body("/pages/news");
  // The result is ignored: an address the simulator does not know is to be logged like the others.
  sim.get("/quellam/nothing-here");
  sim.body("/quellam/marketwatch?app=kovap&cur=");

  // Addresses are listed with their query as sent, even when its last value is empty.
  EXPECT_EQ(sim.body("/control/requests"),
            "GET /quellam/mwconfig.xml\n"
            "GET /quellam/marketwatch?app=kovap&cur=EUR\n"
            "GET /quellam/version.txt\n"
            "GET /pages/news\n"
            "GET /quellam/nothing-here\n"
            "GET /quellam/marketwatch?app=kovap&cur=\n");
}

// A client that keeps its connection counts once; each new one counts again.
TEST(SimulatorTest, CountsTheConnectionsThatLoggedRequestsCameOn) {
  SimulatorProcess sim;
  sim.body("/quellam/version.txt");
  EXPECT_EQ(sim.body("/control/reset-log"), "ok\n");
  // The reset and this question each came on a connection too, and neither is counted.
  EXPECT_EQ(sim.body("/control/connections"), "0\n");

  httplib::Client kept("127.0.0.1", sim.port());
  // All three requests below share this connection, so together they count as 1.
  kept.set_keep_alive(true);
  for (const char* path : {"/quellam/version.txt", "/quellam/message.txt", "/pages/news"}) {
    const httplib::Result r = kept.Get(path);
    ASSERT_TRUE(r) << path;
  }
  EXPECT_EQ(sim.body("/control/connections"), "1\n");
  sim.body("/quellam/version.txt");
  sim.body("/quellam/version.txt");
  // 1 for the kept connection and 1 for each of the two calls above, since each makes a new
  // client.
  EXPECT_EQ(sim.body("/control/connections"), "3\n");
}

TEST(SimulatorTest, ControlSetReplacesTheNoticeTextsUrlDecoded) {
  SimulatorProcess sim;
  sim.body("/control/set?doc=message&body=Trading%20halted%0Auntil%2010%3A00");
  // Version and prompt are set separately, and the version document joins them with "$$", as the
  // second check below shows.
  sim.body("/control/set?doc=version&body=1.0.26");
  sim.body("/control/set?doc=prompt&body=Update%20now%3F");
  EXPECT_EQ(sim.body("/quellam/message.txt"), "Trading halted\nuntil 10:00");
  EXPECT_EQ(sim.body("/quellam/version.txt"), "1.0.26$$Update now?");
  const httplib::Result refused = sim.get("/control/set?doc=config&body=x");
  ASSERT_TRUE(refused);
  // The configuration is not among the texts that can be replaced.
  EXPECT_EQ(refused->status, 400);
}

TEST(SimulatorTest, StopsCleanlyOnInterruptAndTerminate) {
  for (const int signalNumber : {SIGINT, SIGTERM}) {
    // A minute is far longer than the test waits anywhere, so the answer is certainly still
    // pending when the signal comes.
    SimulatorProcess sim({"--fault", "version=delay=60000"});
    // An answer held back must not keep the server from stopping.
    std::thread late([&] { sim.get("/quellam/version.txt"); });
    // The request is logged as it arrives, before its answer is held back.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (sim.body("/control/requests").find("version.txt") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(10ms);
    }
    const std::optional<int> status = sim.process().signalAndWait(signalNumber);
    // Comes before the ASSERT lines because they return from the test on failure, and destroying a
    // thread that has not been joined ends the whole program. The request gives up after its
    // ten-second read limit at the latest.
    late.join();
    ASSERT_TRUE(status) << "signal " << signalNumber << ": still running";
    // A process killed by the signal itself would not count as exited, so this shows that the
    // program handled the signal and ended by its own choice.
    ASSERT_TRUE(WIFEXITED(*status)) << "signal " << signalNumber << ", status " << *status;
    EXPECT_EQ(WEXITSTATUS(*status), 0);
  }
}

// The program's exit status and output (standard output and error) for a
// command line that makes it end by itself.
struct Ended {
  // The raw wait status, to be read with WIFEXITED and WEXITSTATUS, not the exit code itself.
  int status = -1;
  std::string output;
};

// Takes the arguments without the program name. Throws when the program is still running after ten
// seconds, for instance because a command line that should be refused started a server.
Ended runToEnd(std::vector<std::string> args) {
  // Declared first so that the directory, and with it the output file, lasts until the text has
  // been read.
  const mw::test::TempDir dir;
  const std::string outputFile = (dir.path() / "output").string();
  args.insert(args.begin(), MW_EXCHANGE_SIM);
  Ended ended;
  {
    // The inner block ends the life of the child object before its output file is read.
    mw::test::ChildProcess program(args, {}, outputFile);
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!program.exited(&ended.status)) {
      if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error("still running");
      std::this_thread::sleep_for(10ms);
    }
  }
  std::ifstream in(outputFile);
  ended.output.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return ended;
}

TEST(SimulatorCommandLineTest, HelpListsTheOptionsEveryFaultAndTheControlAddresses) {
  const Ended help = runToEnd({"--help"});
  ASSERT_TRUE(WIFEXITED(help.status)) << help.status;
  EXPECT_EQ(WEXITSTATUS(help.status), 0);
  EXPECT_TRUE(help.output.starts_with("usage: exchange-sim [options]\n")) << help.output;

  // How each fault is written: the parser reads exactly these, so that a new
  // kind cannot go without its line in the help.
  const std::vector<std::string> kinds = {"none",
                                          "html",
                                          "html-attr",
                                          "empty",
                                          "status500",
                                          "status503",
                                          "status503-html",
                                          "status503-reason",
                                          "delay=MS",
                                          "drop",
                                          "reset",
                                          "stall",
                                          "hold-body",
                                          "late503=MS",
                                          "gzip",
                                          "content-length=TEXT",
                                          "big-headers=KIB",
                                          "redirect-protocol-relative",
                                          "redirect=STATUS:LOCATION",
                                          "raw=NAME",
                                          "long-header=KIB",
                                          "redirect-loop",
                                          "garbage",
                                          "oversized",
                                          "no-sections",
                                          "one-section",
                                          "empty-rows",
                                          "missing:ELEMENT",
                                          "malformed:ELEMENT",
                                          "not-well-formed",
                                          "many-elements",
                                          "huge",
                                          "huge-field",
                                          "many-rows"};
  const std::vector<std::string_view> served = sim::faultKindNames();
  // Compared as sets, so order does not matter, but a kind missing on either side fails.
  EXPECT_EQ(std::set<std::string>(served.begin(), served.end()),
            std::set<std::string>(kinds.begin(), kinds.end()));
  for (const std::string& kind : kinds) {
    // The four leading blanks and the one after the name demand a help line of its own. Without
    // the last blank, "html" would be satisfied by the line for "html-attr".
    EXPECT_NE(help.output.find("\n    " + kind + " "), std::string::npos) << kind;
  }
  for (const std::string text :
       {"--fault DOC=KIND", "/control/fault?doc=DOC&kind=KIND", "kind=none clears it",
        "/control/clear", "/control/set?doc=D&body=TEXT", "/control/requests",
        "/control/connections", "/control/reset-log",
        "DOC is one of config, feed, message, version", "--tls-cert FILE", "--tls-key FILE"}) {
    EXPECT_NE(help.output.find(text), std::string::npos) << text;
  }

  // Asked for anywhere, even after a bad value, it is all the program does.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-h"}, {"--port", "none", "--help"}, {"--message", "--help"}}) {
    const Ended other = runToEnd(args);
    EXPECT_TRUE(WIFEXITED(other.status) && WEXITSTATUS(other.status) == 0) << args[0];
    // Equality with the plain help shows that no complaint about the other arguments was printed.
    EXPECT_EQ(other.output, help.output) << args[0];
  }
}

TEST(SimulatorCommandLineTest, BadArgumentIsNamedBeforeTheUsage) {
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  // The error quotes the value as given. In "--fault=feed=missing:MWURL" the option ends at the
  // first "=", so the quoted value is "feed=missing:MWURL". A certificate or a key alone is
  // refused whichever of the two is absent.
  const std::vector<Case> cases = {
      {{"--port", "70000"}, "bad value for --port: 70000"},
      {{"--port=-1"}, "bad value for --port: -1"},
      {{"--seed", "soon"}, "bad value for --seed: soon"},
      {{"--seed"}, "--seed needs a value"},
      {{"--colour", "red"}, "unknown option --colour"},
      {{"--fault", "feed"}, "bad value for --fault: feed"},
      {{"--fault", "pages=html"}, "bad value for --fault: pages=html"},
      {{"--fault=feed=missing:MWURL"}, "bad value for --fault: feed=missing:MWURL"},
      {{"--fault", "config=malformed:NOSUCH"}, "bad value for --fault: config=malformed:NOSUCH"},
      {{"--tls-cert", "server.pem"}, "--tls-cert and --tls-key go together"},
      {{"--tls-key=server.key"}, "--tls-cert and --tls-key go together"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    const Ended ended = runToEnd(c.args);
    ASSERT_TRUE(WIFEXITED(ended.status)) << ended.status;
    // A bad command line ends with 2, while a certificate that cannot be read ends with 1.
    EXPECT_EQ(WEXITSTATUS(ended.status), 2);
    EXPECT_TRUE(
        ended.output.starts_with("exchange-sim: " + c.error + "\nusage: exchange-sim [options]\n"))
        << ended.output;
  }
}

// A certificate or key that cannot be read is no HTTPS server: it says so and ends.
TEST(SimulatorCommandLineTest, CertificateThatCannotBeUsedEndsTheProgram) {
  const Ended ended = runToEnd({"--port", "0", "--tls-cert", "/nonexistent/server.pem", "--tls-key",
                                "/nonexistent/server.key"});
  ASSERT_TRUE(WIFEXITED(ended.status)) << ended.status;
  EXPECT_EQ(WEXITSTATUS(ended.status), 1);
  // The arguments are well formed, so no usage follows, and the exact comparison also rules out a
  // line claiming that the server is listening.
  EXPECT_EQ(ended.output,
            "exchange-sim: cannot serve HTTPS with /nonexistent/server.pem and "
            "/nonexistent/server.key\n");
}

// The contract months follow the exchange's calendar: expiry two working days
// before the month's last working day.
TEST(FeedGeneratorTest, ExpiriesRollToTheNextMonthAfterExpiryDay) {
  using namespace std::chrono;
  struct Case {
    year_month_day today;
    std::vector<year_month_day> expected;
  };
  // On expiry day itself the contract is still listed, and one day later the list moves on. In
  // February 2027 the last working day is Friday 26, giving Wednesday 24; in June 2026 it is
  // Tuesday 30, and stepping back over the weekend gives Friday 26.
  const std::vector<Case> cases = {
      // Last working day Thu 31 Dec; Jan 2027 ends on a Sunday.
      {2026y / December / 16, {2026y / December / 29, 2027y / January / 27}},
      {2026y / December / 29, {2026y / December / 29, 2027y / January / 27}},
      {2026y / December / 30, {2027y / January / 27, 2027y / February / 24}},
      // Last working day Fri 29 May 2026 (31 is a Sunday): expiry Wed 27.
      {2026y / May / 1, {2026y / May / 27, 2026y / June / 26}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sim::FeedGenerator::expiries(c.today, 2), c.expected)
        << static_cast<int>(c.today.year()) << "-" << static_cast<unsigned>(c.today.month()) << "-"
        << static_cast<unsigned>(c.today.day());
  }
}

TEST(FeedGeneratorTest, LongWalkStaysNearTheSettlementWithSignsThatAgree) {
  using namespace std::chrono;
  // The time stands still for the whole walk, so the contracts stay the same and the prices move
  // by the number of calls alone.
  const local_seconds now = local_days{2026y / December / 16} + 10h;
  // The fixed seed makes the 500 steps the same on each run. A change in how the generator draws
  // its numbers can alter which signs turn up below.
  sim::FeedGenerator generator(3);
  std::set<std::string> signs;
  for (int i = 0; i < 500; ++i) {
    const sim::FeedSections feed = *generator.next("JPY", now);
    for (const std::string& row : feed.rows) {
      const std::vector<std::string> f = split(row, '|');
      ASSERT_EQ(f.size(), 4u) << row;
      const long ltp = tenThousandths(f[1]);
      const long change = tenThousandths(f[2]);
      ASSERT_EQ(f[3], change > 0 ? "+" : change < 0 ? "-" : "=") << row;
      // Multiplying by 50 tests for 2% without a division that would round. At a price of 55.0000,
      // or 550000, the change may be at most 11000, which is 1.1000.
      ASSERT_LE(std::labs(change) * 50, ltp) << "more than 2% away from the settlement: " << row;
      signs.insert(f[3]);
    }
  }
  // All three signs must turn up: above, below and exactly at the settlement.
  EXPECT_EQ(signs.size(), 3u) << "the walk never crossed or met the settlement";
}

TEST(FeedGeneratorTest, SameSeedGivesTheSameWalkAndContractNamesFollowTheDate) {
  using namespace std::chrono;
  const local_seconds now = local_days{2026y / December / 30} + 14h + 32min + 5s;
  sim::FeedGenerator a(42);
  sim::FeedGenerator b(42);
  // The walk advances with each call, so three equal texts in a row show that the two generators
  // stay in step and do not merely start alike.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(a.next("GBP", now)->text(), b.next("GBP", now)->text());

  const sim::FeedSections feed = *a.next("USD", now);
  ASSERT_EQ(feed.rows.size(), 4u);
  // The December contract expired on the 29th, so on the 30th the first row already names January.
  EXPECT_TRUE(feed.rows[0].starts_with("USDINR JAN27|")) << feed.rows[0];
  // The footer carries the day asked for, not the expiry of a contract.
  EXPECT_TRUE(feed.footer.ends_with("|30-Dec-2026")) << feed.footer;
  EXPECT_EQ(feed.time, "14:32:05");
  // An unknown code gives an empty result, which is why the calls above may dereference theirs for
  // the codes they use.
  EXPECT_FALSE(a.next("usd", now)) << "codes are compared with letter case";
}

}  // namespace
