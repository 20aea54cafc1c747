// The exchange's message and the new-version prompt, shown by the real gadget
// on a real X desktop before its first quote.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/gadget_session.h"

namespace mw {
namespace {

using test::eventually;
using test::FaceState;
using test::GadgetSession;

constexpr const char* kBoxTitle = "Corvane Stock Exchange Limited";
constexpr const char* kFeed = "GET /quellam/marketwatch";

bool connected(const FaceState& f) {
  return f["lblContract"].visible && f["lblContract"].content.find("INR") != std::string::npos;
}

bool anyFeedRequest(const std::vector<std::string>& requests) {
  return std::any_of(requests.begin(), requests.end(),
                     [](const std::string& r) { return r.rfind(kFeed, 0) == 0; });
}

bool boxShown(const GadgetSession& s) { return !s.windowId(kBoxTitle).empty(); }

// Answers the box with a key, as a user would with the box in front.
void press(GadgetSession& s, const std::string& key) {
  s.x().run("xdotool search --onlyvisible --name '" + std::string(kBoxTitle) +
            "' windowactivate --sync key " + key);
}

// The lines of the gadget's log (written next to its copy) under one
// operation, or all of them.
std::vector<std::string> logLines(const GadgetSession& s, const std::string& operation = {}) {
  std::vector<std::string> found;
  for (const auto& e : std::filesystem::directory_iterator(s.dir())) {
    const std::string name = e.path().filename().string();
    if (name.rfind("AppLog_", 0) != 0) continue;
    std::stringstream text(s.file(name));
    std::string line;
    while (std::getline(text, line)) {
      if (operation.empty() || line.find(" : " + operation + " : ") != std::string::npos) {
        found.push_back(line);
      }
    }
  }
  return found;
}

TEST(NoticesE2E, MessageIsShownBeforeTheFirstQuoteAndOkLetsTheFeedStart) {
  GadgetSession s({.simulatorArgs = {"--message", "Markets close early today."}});
  ASSERT_TRUE(eventually([&] { return boxShown(s); })) << s.file("gadget-0.out");
  // The box holds up the start-up: configuration and message fetched, nothing more.
  EXPECT_EQ(s.requests(),
            (std::vector<std::string>{"GET /quellam/mwconfig.xml", "GET /quellam/message.txt"}));
  // The face file is written a few times a second, also while the box waits.
  EXPECT_TRUE(eventually([&] {
    const FaceState f = s.face();
    return f.windowVisible && f["lblConnectionStatus"].visible &&
           f["lblConnectionStatus"].content == "Trying to connect..." && !connected(f);
  }));
  s.screenshot("server-message.png");

  press(s, "Return");
  ASSERT_TRUE(eventually([&] { return connected(s.face()); })) << s.file("gadget-0.out");
  EXPECT_FALSE(boxShown(s));
  const auto requests = s.requests();
  ASSERT_GE(requests.size(), 4u);
  EXPECT_EQ(requests[2], "GET /quellam/version.txt");
  EXPECT_EQ(requests[3], "GET /quellam/marketwatch?app=kovap&cur=USD");
  EXPECT_TRUE(logLines(s).empty());
}

// Any difference from the running version prompts: a newer one, and the
// same numbers written with leading zeros.
TEST(NoticesE2E, VersionPromptOpensTheDownloadOnYesOnlyAndTheFeedGoesOn) {
  struct Case {
    const char* version;
    const char* key;
    bool opens;
  };
  for (const Case& c : {Case{"1.0.26", "Return", true}, Case{"1.00.0025", "n", false}}) {
    SCOPED_TRACE(c.version);
    GadgetSession s({.simulatorArgs = {"--version", c.version, "--prompt",
                                       "A new version is out.\nDownload it now?"}});
    ASSERT_TRUE(eventually([&] { return boxShown(s); })) << s.file("gadget-0.out");
    EXPECT_FALSE(anyFeedRequest(s.requests()));
    s.screenshot(std::string("version-prompt-") + c.version + ".png");

    press(s, c.key);
    ASSERT_TRUE(eventually([&] { return connected(s.face()); })) << s.file("gadget-0.out");
    EXPECT_FALSE(boxShown(s));
    if (c.opens) {
      // The opener runs detached: wait for its line rather than assume it.
      EXPECT_TRUE(eventually([&] { return !s.file("opened.txt").empty(); }));
      EXPECT_EQ(s.file("opened.txt"), s.sim().url("/download/marketwatch-setup") + "\n");
    } else {
      EXPECT_FALSE(std::filesystem::exists(s.dir() / "opened.txt"));
    }
    EXPECT_TRUE(logLines(s).empty());
  }
}

// A notice that cannot be had never stops the feed: a failed fetch leaves one
// line under the notice's name, an error page is silently no notice.
TEST(NoticesE2E, FailedNoticesLeaveOneLogLineEachAndQuotesStillCome) {
  struct Case {
    std::vector<std::string> faults;
    std::size_t messageLines;
    std::size_t versionLines;
  };
  const Case cases[] = {
      {{"message=drop"}, 1, 0},
      {{"message=html", "version=drop"}, 0, 1},
      // A plain-text error body differs from the version and has no prompt.
      {{"message=html-attr", "version=status500"}, 0, 1},
      {{"message=drop", "version=drop"}, 1, 1},
  };
  const std::regex logLine(R"(\d\d:\d\d:\d\d  : \w+ : .+ : Exception\r)");
  for (const Case& c : cases) {
    std::vector<std::string> args;
    std::string name;
    for (const auto& f : c.faults) {
      args.insert(args.end(), {"--fault", f});
      name += f + " ";
    }
    SCOPED_TRACE(name);
    GadgetSession s({.simulatorArgs = args});
    ASSERT_TRUE(eventually([&] { return connected(s.face()); })) << s.file("gadget-0.out");
    // libcurl asks once more when a kept-alive connection closes unanswered,
    // so a dropped document may appear twice; the order is what counts.
    auto requests = s.requests();
    requests.erase(std::unique(requests.begin(), requests.end()), requests.end());
    ASSERT_GE(requests.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(requests.begin(), requests.begin() + 4),
              (std::vector<std::string>{"GET /quellam/mwconfig.xml", "GET /quellam/message.txt",
                                        "GET /quellam/version.txt",
                                        "GET /quellam/marketwatch?app=kovap&cur=USD"}));

    const auto messageLines = logLines(s, "ShowServerMessage");
    const auto versionLines = logLines(s, "CheckForNewVersion");
    EXPECT_EQ(messageLines.size(), c.messageLines);
    EXPECT_EQ(versionLines.size(), c.versionLines);
    for (const auto& line : messageLines) EXPECT_TRUE(std::regex_match(line, logLine)) << line;
    for (const auto& line : versionLines) EXPECT_TRUE(std::regex_match(line, logLine)) << line;
    EXPECT_EQ(logLines(s).size(), c.messageLines + c.versionLines);
    EXPECT_FALSE(std::filesystem::exists(s.dir() / "opened.txt"));
  }
}

}  // namespace
}  // namespace mw
