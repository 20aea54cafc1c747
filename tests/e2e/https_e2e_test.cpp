// The real gadget against the simulator serving HTTPS, as the exchange's own
// server does: with the authority that signed the server's certificate it
// shows live quotes; a certificate it cannot trust ends the start-up as an
// unreachable configuration does, with the certificate problem in its log.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/gadget_session.h"
#include "harness/log_line.h"
#include "harness/test_authority.h"

namespace mw {
namespace {

using namespace std::chrono_literals;
using test::eventually;
using test::FaceState;
using test::GadgetSession;
using test::LogLine;
using test::parseLogLine;
using test::shellQuoted;
using test::TestAuthority;
using test::timeOfDay;

// Every line of the gadget's logs, in file order.
std::vector<LogLine> logLines(const GadgetSession& s) {
  std::vector<LogLine> lines;
  for (const auto& e : std::filesystem::directory_iterator(s.dir())) {
    const std::string name = e.path().filename().string();
    if (!name.starts_with("AppLog_") || !name.ends_with(".log")) continue;
    const std::string text = s.file(name);
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
      const std::optional<LogLine> parsed = parseLogLine(text.substr(start, end - start));
      EXPECT_TRUE(parsed) << text.substr(start, end - start);
      if (parsed) lines.push_back(*parsed);
    }
  }
  return lines;
}

bool quotesShown(const FaceState& f) {
  return f.valid && !f["lblConnectionStatus"].visible && f["lblContract"].visible &&
         f["lblContract"].content.starts_with("USDINR ") && timeOfDay(f["lblDate"].content) &&
         f["imgUSD"].enabled;
}

// The simulator's request log, read over HTTPS with the test authority and
// the name its certificate gives; nothing when it could not be read.
std::optional<std::vector<std::string>> requests(GadgetSession& s, const TestAuthority& authority,
                                                 TestAuthority::Host host) {
  const std::string name = host == TestAuthority::Host::loopback ? "127.0.0.1" : "wrong.example";
  const std::string port = std::to_string(s.sim().port());
  const std::string out = test::commandOutput(
      "curl -s --noproxy '*' --cacert " + shellQuoted(authority.caFile()) +
      " --resolve wrong.example:" + port + ":127.0.0.1 -w '\\n%{http_code}' 'https://" + name +
      ":" + port + "/control/requests'");
  if (!out.ends_with("\n200")) return std::nullopt;
  std::vector<std::string> lines;
  std::stringstream text(out.substr(0, out.size() - 4));
  for (std::string line; std::getline(text, line);) {
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

TEST(HttpsE2E, QuotesOverHttpsOnlyWithACertificateTheGadgetTrusts) {
  const TestAuthority authority;
  struct Case {
    std::string name;
    TestAuthority::Host host;          // whom the server's certificate names
    bool trustTestAuthority;           // else the system's store
    std::vector<std::string> refusal;  // parts of the logged description; empty: quotes
  };
  const std::vector<Case> cases = {
      {"certificate for 127.0.0.1 from the authority named",
       TestAuthority::Host::loopback,
       true,
       {}},
      {"certificate for another host",
       TestAuthority::Host::otherHost,
       true,
       {"certificate", "host name"}},
      {"authority unknown to the system", TestAuthority::Host::loopback, false, {"certificate"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GadgetSession s(
        {.simulatorArgs = authority.serverArgs(c.host),
         .gadgetEnv = c.trustTestAuthority
                          ? std::vector<std::string>{"MW_E2E_CA_FILE=" + authority.caFile()}
                          : std::vector<std::string>{}});
    ASSERT_TRUE(s.sim().url("").starts_with("https://"));

    if (c.refusal.empty()) {
      ASSERT_TRUE(eventually([&] { return quotesShown(s.face()); })) << s.file("gadget-0.out");
      EXPECT_TRUE(logLines(s).empty());
      // The simulator speaks nothing but HTTPS, and the feed's address came
      // from the configuration document: both were fetched over it.
      const auto seen = requests(s, authority, c.host);
      ASSERT_TRUE(seen);
      ASSERT_GE(seen->size(), 4u);
      EXPECT_EQ(seen->front(), "GET /quellam/mwconfig.xml");
      EXPECT_EQ(seen->back(), "GET /quellam/marketwatch?app=kovap&cur=USD");
      s.screenshot("https-quotes.png");
      continue;
    }

    // The handshake fails, so no request reaches the server; the start-up
    // offers the retry, and No ends the gadget with a failure.
    ASSERT_TRUE(eventually([&] { return !s.windowId("Corvane Stock Exchange Ltd.").empty(); }))
        << s.file("gadget-0.out");
    s.x().run("xdotool search --name 'Corvane Stock Exchange Ltd.' windowactivate --sync key n");
    int status = 0;
    ASSERT_TRUE(eventually([&] { return s.gadget().exited(&status); }, 15s))
        << "still running; dialog: " << s.windowId("Corvane Stock Exchange Ltd.");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << status;
    const std::vector<LogLine> lines = logLines(s);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].name, "ReadConfigFile");
    for (const std::string& part : c.refusal) {
      EXPECT_NE(lines[0].description.find(part), std::string::npos) << lines[0].description;
    }
    EXPECT_EQ(lines[0].status, "Exception");
    EXPECT_EQ(lines[1].name, "Config File not found: MWConfig.xml");
    EXPECT_EQ(requests(s, authority, c.host), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace mw
