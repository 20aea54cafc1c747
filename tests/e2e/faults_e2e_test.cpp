// The real gadget through every fault the exchange's server can show: it stays
// up, shows the look its state calls for, writes its log lines, and comes back
// by itself once the fault is gone.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <string_view>
#include <thread>

#include "e2e/gadget_session.h"
#include "harness/editor_lines.h"
#include "harness/log_line.h"

namespace mw {
namespace {

using namespace std::chrono_literals;
using test::eventually;
using test::FaceState;
using test::GadgetSession;
using test::LogLine;
using test::parseLogLine;
using test::timeOfDay;

// Short enough that a stalled server costs a few seconds, long enough for a
// body of megabytes over a loaded machine's loopback.
constexpr const char* kShortTimeout = "MW_E2E_HTTP_TIMEOUT_MS=3000";

// Every log line of the gadget's folder, in file order. A line that is not of
// the log's format, or a last line without its CR LF, fails the test where it
// is read.
std::vector<LogLine> logLines(const GadgetSession& s) {
  std::vector<LogLine> lines;
  for (const auto& e : std::filesystem::directory_iterator(s.dir())) {
    const std::string name = e.path().filename().string();
    if (!name.starts_with("AppLog_") || !name.ends_with(".log") || name.size() != 19) continue;
    const std::string text = s.file(name);
    EXPECT_TRUE(text.empty() || text.ends_with("\r\n")) << "torn last line in " << name;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
      const std::string line = text.substr(start, end - start);
      const std::optional<LogLine> parsed = parseLogLine(line);
      EXPECT_TRUE(parsed) << "not a log line: " << line;
      if (parsed) lines.push_back(*parsed);
    }
  }
  return lines;
}

// How many feed requests the simulator has received.
std::size_t feedFetches(const GadgetSession& s) {
  const std::vector<std::string> requests = s.requests();
  return static_cast<std::size_t>(std::count_if(
      requests.begin(), requests.end(),
      [](const std::string& r) { return r.find("/quellam/marketwatch") != std::string::npos; }));
}

std::set<std::string> namesSince(const GadgetSession& s, std::size_t first) {
  std::set<std::string> names;
  const std::vector<LogLine> lines = logLines(s);
  for (std::size_t i = first; i < lines.size(); ++i) names.insert(lines[i].name);
  return names;
}

bool errorLook(const FaceState& f) {
  return f["lblConnectionStatus"].visible &&
         f["lblConnectionStatus"].content == "Error in Connection..." &&
         !f["lblContract"].visible && !f["imgUSD"].enabled;
}

// Quotes as the feed sends them: a contract row, its time, the buttons live.
bool quotesShown(const FaceState& f) {
  return f.valid && !f["lblConnectionStatus"].visible && f["lblContract"].visible &&
         f["lblContract"].content.starts_with("USDINR ") && timeOfDay(f["lblDate"].content) &&
         f["imgUSD"].enabled;
}

std::size_t codePoints(const std::string& text) {
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0U) != 0x80U;
  }));
}

struct FeedFault {
  std::string kind;
  // What the face shows while the fault lasts.
  std::function<bool(const FaceState&)> look;
  // The operations that write a line while the fault lasts; empty: none may.
  std::set<std::string> logged;
};

TEST(FaultsE2E, EveryFeedFaultIsSurvivedLoggedAndLeftWithinAReconnectionPeriod) {
  GadgetSession s({.simulatorArgs = {}, .gadgetEnv = {kShortTimeout}});
  ASSERT_TRUE(eventually([&] { return quotesShown(s.face()); })) << s.file("gadget-0.out");
  ASSERT_TRUE(logLines(s).empty()) << "a clean start writes no line";

  const std::set<std::string> fetch = {"GetConnectionStatus"};
  // An answer that passes the feed test is shown as far as it goes: the
  // refresh shows the connected look before it parses.
  const auto noTime = [](const FaceState& f) {
    return !f["lblConnectionStatus"].visible && f["lblContract"].visible &&
           f["lblDate"].content.empty();
  };
  const std::vector<FeedFault> faults = {
      // First, where no line of an earlier fault can come late.
      // A field of megabytes is shown cut to 256 characters.
      {"huge-field",
       [](const FaceState& f) {
         const std::string& shown = f["lblContract"].content;
         return quotesShown(f) && shown.ends_with("\xE2\x80\xA6") && codePoints(shown) <= 256 &&
                codePoints(shown) > 200;
       },
       {}},
      // Rows × the contract period overflow: a failed connection, retried.
      {"many-rows", errorLook, {"timerRefreshUrl_Timer", "timerCheckConnection_Timer"}},
      {"html", errorLook, {}},
      // An HTML opening tag with attributes is an error page too.
      {"html-attr", errorLook, {}},
      // An error status is a failed fetch, whatever its body says.
      {"status503-html", errorLook, fetch},
      {"empty", errorLook, {}},
      {"drop", errorLook, fetch},
      {"reset", errorLook, fetch},
      // A body cut inside its chunked framing, and a malformed head, are
      // failed fetches like a body cut short.
      {"raw=chunk-cut", errorLook, fetch},
      {"raw=status-abc", errorLook, fetch},
      {"raw=two-lengths", errorLook, fetch},
      {"stall", errorLook, fetch},
      {"redirect-loop", errorLook, fetch},
      {"oversized", errorLook, fetch},
      {"status500", errorLook, fetch},
      {"status503", errorLook, fetch},
      // A reason phrase with line breaks and changes of direction for a log
      // viewer: one line all the same.
      {"status503-reason", errorLook, fetch},
      {"no-sections", noTime, {"GetZeloraUrlData"}},
      {"one-section", noTime, {"GetZeloraUrlData"}},
      {"empty-rows",
       [](const FaceState& f) { return !f["lblConnectionStatus"].visible; },
       {"SetContractDetails"}},
      // Random bytes pass the feed test; what they break depends on the bytes.
      {"garbage",
       [](const FaceState& f) { return f.valid; },
       {"GetZeloraUrlData", "SetContractDetails", "SetFooterDetails"}},
  };

  for (const FeedFault& fault : faults) {
    SCOPED_TRACE(fault.kind);
    const std::size_t before = logLines(s).size();
    const std::size_t fetchesBefore = feedFetches(s);
    s.control("fault?doc=feed&kind=" + fault.kind);
    // One fetch at a time: once a second feed request has come after the
    // switch, the gadget has handled at least one answer with the fault.
    ASSERT_TRUE(eventually([&] { return feedFetches(s) >= fetchesBefore + 2; }, 10s));
    EXPECT_TRUE(eventually([&] { return fault.look(s.face()); }, 10s)) << s.file("face.txt");
    if (!fault.logged.empty() && fault.kind != "garbage") {
      EXPECT_TRUE(eventually([&] { return namesSince(s, before) == fault.logged; }, 10s))
          << "logged: " << ::testing::PrintToString(namesSince(s, before));
    }
    s.screenshot("fault-" + fault.kind + ".png");
    s.control("clear");
    // Back within one reconnection period (at least 1 s) or one refresh (1.6 s),
    // with room for a loaded machine.
    EXPECT_TRUE(eventually([&] { return quotesShown(s.face()); }, 4s));
    ASSERT_FALSE(s.gadget().exited()) << s.file("gadget-0.out");
    const std::set<std::string> names = namesSince(s, before);
    EXPECT_TRUE(std::includes(fault.logged.begin(), fault.logged.end(), names.begin(), names.end()))
        << "logged: " << ::testing::PrintToString(names);
    for (const LogLine& l : logLines(s)) EXPECT_EQ(l.status, "Exception") << l.name;
  }

  // The failures carry the transfer's own description.
  std::set<std::string> descriptions;
  for (const LogLine& l : logLines(s)) {
    if (l.name == "GetConnectionStatus") descriptions.insert(l.description);
  }
  const auto described = [&](const std::string& part) {
    return std::any_of(descriptions.begin(), descriptions.end(),
                       [&](const std::string& d) { return d.find(part) != std::string::npos; });
  };
  EXPECT_TRUE(described("timed out")) << ::testing::PrintToString(descriptions);
  EXPECT_TRUE(described("edirects")) << ::testing::PrintToString(descriptions);
  EXPECT_TRUE(described("larger than 8192 KiB")) << ::testing::PrintToString(descriptions);
  EXPECT_TRUE(described("HTTP 500 Internal Server Error"))
      << ::testing::PrintToString(descriptions);
  EXPECT_TRUE(described("HTTP 503 Service Unavailable")) << ::testing::PrintToString(descriptions);
  EXPECT_TRUE(described("line paragraph  desrever")) << ::testing::PrintToString(descriptions);
  EXPECT_TRUE(described("has an invalid status line")) << ::testing::PrintToString(descriptions);
  EXPECT_TRUE(described("has conflicting Content-Length headers"))
      << ::testing::PrintToString(descriptions);
  // A text editor counts one line per CR LF in the day's file.
  for (const auto& e : std::filesystem::directory_iterator(s.dir())) {
    const std::string name = e.path().filename().string();
    if (!name.starts_with("AppLog_") || !name.ends_with(".log")) continue;
    const std::size_t crlfs = test::crlfCount(s.file(name));
    EXPECT_GT(crlfs, 0U);
    EXPECT_EQ(test::editorLineCount(e.path()), std::optional<std::size_t>(crlfs)) << name;
  }

  // Refused: the server is gone; a new one on the same port brings quotes back.
  const int port = s.sim().port();
  ASSERT_TRUE(s.sim().process().signalAndWait(SIGTERM));
  const std::size_t before = logLines(s).size();
  EXPECT_TRUE(eventually([&] { return errorLook(s.face()); }, 10s));
  EXPECT_TRUE(eventually([&] { return namesSince(s, before) == fetch; }, 10s));
  test::Simulator again(
      {"--port", std::to_string(port), "--contract-period", "400", "--reconnect-period", "800"});
  EXPECT_TRUE(eventually([&] { return quotesShown(s.face()); }, 4s));
  EXPECT_FALSE(s.gadget().exited());
}

// A server that asks for retries every millisecond gets at most one a second,
// and the log grows by no more than a line for each.
TEST(FaultsE2E, ARetryPeriodOfOneMillisecondRetriesAtMostOnceASecond) {
  GadgetSession s({.simulatorArgs = {"--reconnect-period", "1", "--fault", "feed=status500"},
                   .gadgetEnv = {kShortTimeout}});
  ASSERT_TRUE(eventually([&] { return errorLook(s.face()); }, 10s)) << s.file("gadget-0.out");
  s.control("reset-log");
  const std::size_t linesBefore = logLines(s).size();
  constexpr int kSeconds = 5;
  std::this_thread::sleep_for(std::chrono::seconds(kSeconds));
  const std::size_t fetches = feedFetches(s);
  const std::size_t lines = logLines(s).size() - linesBefore;
  EXPECT_GE(fetches, 2u) << "the retries go on";
  EXPECT_LE(fetches, static_cast<std::size_t>(kSeconds + 1));
  EXPECT_LE(lines, static_cast<std::size_t>(kSeconds + 2));
  EXPECT_FALSE(s.gadget().exited());
  s.control("clear");
  EXPECT_TRUE(eventually([&] { return quotesShown(s.face()); }, 4s));
}

// A message of megabytes neither holds up the start-up nor leaves the box's
// buttons off the screen; OK lets the quotes come.
TEST(FaultsE2E, AHugeMessageIsShownCutInABoxThatFitsTheScreen) {
  GadgetSession s({.simulatorArgs = {"--fault", "message=huge"}, .gadgetEnv = {kShortTimeout}});
  const std::string title = "Corvane Stock Exchange Limited";
  ASSERT_TRUE(eventually([&] { return !s.windowId(title).empty(); }, 10s))
      << s.file("gadget-0.out");
  const auto number = [](const std::string& out, const std::string& key) {
    const auto at = out.find(key + "=");
    return at == std::string::npos ? -1 : std::stoi(out.substr(at + key.size() + 1));
  };
  const std::string box = s.x().run("xdotool getwindowgeometry --shell " + s.windowId(title));
  const std::string screen = s.x().run("xdotool getdisplaygeometry");
  int screenWidth = 0;
  int screenHeight = 0;
  std::istringstream(screen) >> screenWidth >> screenHeight;
  ASSERT_GT(screenHeight, 0) << screen;
  EXPECT_GE(number(box, "X"), 0) << box;
  EXPECT_GE(number(box, "Y"), 0) << box;
  EXPECT_LE(number(box, "X") + number(box, "WIDTH"), screenWidth) << box;
  EXPECT_LE(number(box, "Y") + number(box, "HEIGHT"), screenHeight) << box;
  s.screenshot("huge-message.png");
  s.x().run("xdotool search --onlyvisible --name '" + title + "' windowactivate --sync key Return");
  EXPECT_TRUE(eventually([&] { return quotesShown(s.face()); }, 10s));
  EXPECT_TRUE(logLines(s).empty());
  EXPECT_FALSE(s.gadget().exited());
}

struct StartFault {
  std::string fault;        // DOC=KIND for the simulator, or "refused"
  std::string description;  // of the line the configuration read writes
  bool offered;             // no document at all: the retry dialog comes up
};

// A document that cannot be read ends the gadget with one line; one that
// cannot be fetched at all is logged and offered for a retry, and No ends the
// gadget. Either way the exit status says that it failed.
TEST(FaultsE2E, ConfigurationThatCannotBeReadEndsTheGadgetWithAFailure) {
  const std::vector<StartFault> cases = {
      {"config=missing:FileName", "Element FileName not found in the configuration document",
       false},
      {"config=malformed:CONTRACTREFRESHTIME", "Type mismatch: \"not a value\" is not a number",
       false},
      {"config=not-well-formed", "Element SITEURL not found in the configuration document", false},
      {"config=garbage", "Element SITEURL not found in the configuration document", false},
      {"config=stall", "Operation timed out after", true},
      {"config=reset", "transfer closed with", true},
      {"config=status503", "HTTP 503 Service Unavailable", true},
      {"refused", "Couldn't connect to server", true},
  };
  for (const StartFault& c : cases) {
    SCOPED_TRACE(c.fault);
    const bool refused = c.fault == "refused";
    GadgetSession s({.simulatorArgs = refused ? std::vector<std::string>{}
                                              : std::vector<std::string>{"--fault", c.fault},
                     .startGadget = false,
                     .gadgetEnv = {kShortTimeout}});
    if (refused) {
      ASSERT_TRUE(s.sim().process().signalAndWait(SIGTERM));
    }
    s.startGadget();
    if (c.offered) {
      ASSERT_TRUE(eventually([&] { return !s.windowId("Corvane Stock Exchange Ltd.").empty(); }))
          << s.file("gadget-0.out");
      s.x().run("xdotool search --name 'Corvane Stock Exchange Ltd.' windowactivate --sync key n");
    }
    int status = 0;
    ASSERT_TRUE(eventually([&] { return s.gadget().exited(&status); }, 15s))
        << "still running; dialog: " << s.windowId("Corvane Stock Exchange Ltd.");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << status;
    const std::vector<LogLine> lines = logLines(s);
    ASSERT_EQ(lines.size(), c.offered ? 2u : 1u);
    EXPECT_EQ(lines[0].name, "ReadConfigFile");
    EXPECT_NE(lines[0].description.find(c.description), std::string::npos) << lines[0].description;
    EXPECT_EQ(lines[0].status, "Exception");
    if (c.offered) {
      EXPECT_EQ(lines[1].name, "Config File not found: MWConfig.xml");
    }
    if (!refused) {
      const std::vector<std::string> requests = s.requests();
      EXPECT_EQ(requests, std::vector<std::string>{"GET /quellam/mwconfig.xml"});
    }
  }
}

// A notice never stops the gadget: a failed fetch leaves one line under the
// notice's own name and the start-up goes on; a rejected body leaves none.
TEST(FaultsE2E, NoticeThatCannotBeFetchedLeavesOneLineAndTheFeedStarts) {
  struct Case {
    std::string fault;
    std::string logged;  // the notice that writes a line, or ""
    std::string description;
  };
  const std::vector<Case> cases = {
      {"message=drop", "ShowServerMessage", "Empty reply from server"},
      {"version=stall", "CheckForNewVersion", "Operation timed out after"},
      {"version=status503-html", "CheckForNewVersion", "HTTP 503 Service Unavailable"},
      {"message=html", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    GadgetSession s({.simulatorArgs = {"--fault", c.fault}, .gadgetEnv = {kShortTimeout}});
    ASSERT_TRUE(eventually([&] { return quotesShown(s.face()); })) << s.file("gadget-0.out");
    const std::vector<LogLine> lines = logLines(s);
    if (c.logged.empty()) {
      EXPECT_TRUE(lines.empty());
      continue;
    }
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].name, c.logged);
    EXPECT_NE(lines[0].description.find(c.description), std::string::npos) << lines[0].description;
    EXPECT_EQ(lines[0].status, "Exception");
  }
}

}  // namespace
}  // namespace mw
