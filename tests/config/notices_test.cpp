/*
 * Checks the two notices fetched from the server: a message shown as it is, and a version document
 * that may prompt for a download. Both fetch through InternetAccess, so proxy settings apply to
 * them, and both skip empty bodies and HTML pages silently. A version document is cut at its $$
 * marks into the version and the prompt, and a Yes to the prompt passes DOWNLOADURL to the shell
 * if its scheme is http or https. Failures end up in the log under the notice's name, and the
 * completion runs all the same.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/internet_access.h"
#include "config/server_notices.h"
#include "fakes/fake_services.h"
#include "fakes/log_capture.h"

namespace mw {
namespace {

using test::FakeHttp;
using test::FakeInternetSettings;
using test::FakeMessageBox;
using test::FakeShell;
using test::LogCapture;

constexpr const char* kMsgUrl = "http://exchange.test/msg.txt";
constexpr const char* kVersionUrl = "http://exchange.test/version.txt";
constexpr const char* kDownloadUrl = "http://exchange.test/download/Setup.exe";
constexpr const char* kTitle = "Corvane Stock Exchange Limited";

// Each notice completes exactly once, whatever happened on the way.
void showServerMessage(ServerNotices& notices) {
  // Captured by reference, so the completion has to run before the call returns; the count is read
  // straight afterwards.
  int completions = 0;
  notices.ShowServerMessage([&] { ++completions; });
  EXPECT_EQ(completions, 1);
}
void checkForNewVersion(ServerNotices& notices) {
  int completions = 0;
  notices.CheckForNewVersion([&] { ++completions; });
  EXPECT_EQ(completions, 1);
}

// The notices over fake services, writing their log to memory at a fixed time.
class NoticesTest : public ::testing::Test {
 protected:
  NoticesTest() {
    config.MSGURL = kMsgUrl;
    config.VERSIONURL = kVersionUrl;
    config.DOWNLOADURL = kDownloadUrl;
  }

  FakeInternetSettings internet;
  FakeHttp http;
  const std::unique_ptr<HttpTransfer> transfer =
      http.createTransfer(HttpTransfer::kDocumentTimeout);
  InternetAccess access{internet, *transfer};
  FakeMessageBox box;
  FakeShell shell;
  // Tests change addresses in here after notices has been built and expect the next call to use
  // them.
  ConfigSettings config;
  LogCapture logs;
  // Declared last because it is built from the members above. The final argument is the running
  // version that the server's is compared with.
  ServerNotices notices{access, box, shell, config, logs.report, "1.0.25"};
};

TEST_F(NoticesTest, MessageIsShownWholeAsPlainText) {
  // The third body contains .html in an address and the fourth has a tag, yet neither is taken for
  // an HTML page. The text reaches the box unchanged, with markup and line breaks kept.
  const char* bodies[] = {
      "Trading closes at 15:00 today.\r\nSettlement as usual.\n",
      "   \r\n  ",  // only blanks and line breaks: not empty, so shown
      "The circular is at http://exchange.test/circular.html for details.",
      "Rates <b>firm</b> & steady",
  };
  for (const char* body : bodies) {
    box.shown.clear();
    http.answerAll(std::string(body));
    showServerMessage(notices);
    ASSERT_EQ(box.shown.size(), 1u) << body;
    EXPECT_EQ(box.shown[0].text, body);
    EXPECT_EQ(box.shown[0].title, kTitle);
    EXPECT_EQ(box.shown[0].buttons, MessageButtons::Ok);
    EXPECT_EQ(box.shown[0].icon, MessageIcon::Information);
  }
  EXPECT_TRUE(logs.lines().empty());
}

TEST_F(NoticesTest, FetchRunsThroughTheAccessPreamble) {
  internet.values["ProxyEnable"] = "1";
  internet.values["ProxyServer"] = "10.1.1.1:3128";
  http.answerAll(std::string("Hello"));
  showServerMessage(notices);
  checkForNewVersion(notices);
  ASSERT_EQ(http.requests.size(), 2u);
  EXPECT_EQ(http.requests[0].url, kMsgUrl);
  EXPECT_EQ(http.requests[1].url, kVersionUrl);
  // Both notices must carry the proxy, since each goes through the same access object.
  for (const auto& r : http.requests) {
    EXPECT_EQ(r.accessType, HttpTransfer::kNamedProxy);
    EXPECT_EQ(r.proxy, "10.1.1.1:3128");
  }
}

TEST_F(NoticesTest, EmptyBodiesAndHtmlPagesAreNoNotices) {
  // The last body would be a valid version document with a prompt, but an html tag anywhere in it
  // rules it out. None of these bodies is a failure, so the log stays empty.
  const char* bodies[] = {"", "<html><body>502 Bad Gateway</body></html>",
                          "<!DOCTYPE html>\n<HTML lang=x><p>Not found</p>",
                          "1.0.26$$Update?<html>"};
  for (const char* body : bodies) {
    http.answerAll(std::string(body));
    showServerMessage(notices);
    checkForNewVersion(notices);
  }
  EXPECT_TRUE(box.shown.empty());
  EXPECT_TRUE(shell.calls.empty());
  EXPECT_TRUE(logs.lines().empty());
}

TEST_F(NoticesTest, OnlyAVersionThatDiffersExactlyPrompts) {
  // Versions are compared as text, not as numbers: a trailing blank, a line break or leading zeros
  // make them differ, and an older version prompts like a newer one. The prompt is the piece
  // between the first and second $$, so whatever follows the second is dropped. An empty prompt is
  // still shown.
  const struct {
    const char* body;
    const char* prompt;  // nullptr: no prompt
  } cases[] = {
      {"1.0.25", nullptr},
      {"1.0.25$$A new version is available.", nullptr},
      {"1.0.25 $$Blank after the version", "Blank after the version"},
      {"1.0.25\r\n$$Line break after the version", "Line break after the version"},
      {"1.00.0025$$Leading zeros", "Leading zeros"},
      {"1.0.24$$An older server version prompts too", "An older server version prompts too"},
      {"1.0.26$$Get 1.0.26 now?\r\nIt is faster.$$ignored$$too",
       "Get 1.0.26 now?\r\nIt is faster."},
      {"1.0.26$$", ""},
  };
  for (const auto& c : cases) {
    box.shown.clear();
    http.answerAll(std::string(c.body));
    checkForNewVersion(notices);
    if (c.prompt == nullptr) {
      EXPECT_TRUE(box.shown.empty()) << c.body;
      // No box was shown, so box.shown[0] below would not exist.
      continue;
    }
    ASSERT_EQ(box.shown.size(), 1u) << c.body;
    EXPECT_EQ(box.shown[0].text, c.prompt);
    EXPECT_EQ(box.shown[0].title, kTitle);
    EXPECT_EQ(box.shown[0].buttons, MessageButtons::YesNo);
    EXPECT_EQ(box.shown[0].icon, MessageIcon::None);
  }
  EXPECT_TRUE(shell.calls.empty()) << "every prompt was answered No";
  EXPECT_TRUE(logs.lines().empty());
}

TEST_F(NoticesTest, YesHandsTheDownloadAddressToTheShell) {
  // The version differs from 1.0.25 and a prompt follows, so the box appears and its answer
  // decides.
  http.answer(kVersionUrl, std::string("1.1.0$$Download the new version?"));
  shell.result = 2;  // a shell failure is not looked at
  box.answers = {MessageResult::Yes};
  checkForNewVersion(notices);
  ASSERT_EQ(shell.calls.size(), 1u);
  const FakeShell::Call& call = shell.calls[0];
  EXPECT_EQ(call.owner, 0);
  EXPECT_EQ(call.operation, "open");
  // The address comes from the configuration; the version document supplies only the version and
  // the prompt.
  EXPECT_EQ(call.file, kDownloadUrl);
  EXPECT_EQ(call.parameters, "");
  EXPECT_EQ(call.directory, "");
  EXPECT_EQ(call.show, 1);
  EXPECT_TRUE(logs.lines().empty());
}

TEST_F(NoticesTest, OnlyWebAddressesAreOpened) {
  // The scheme is what stands before the first colon, compared without regard to case and logged
  // in lower case. A drive letter therefore reads as a scheme: C:\Temp\Setup.exe is refused for
  // scheme c. A bare file name has no scheme and gets its own message.
  const struct {
    const char* address;
    const char* logged;  // nullptr: opened
  } cases[] = {
      {"HTTPS://exchange.test/Setup.exe", nullptr},
      {"file:///C:/Windows/system32/cmd.exe",
       "The download address was refused: its scheme \"file\" is neither http nor https"},
      {"C:\\Temp\\Setup.exe",
       "The download address was refused: its scheme \"c\" is neither http nor https"},
      {"JavaScript:alert(1)",
       "The download address was refused: its scheme \"javascript\" is neither http nor https"},
      {"Setup.exe",
       "The download address was refused: it has no scheme, and only http and https addresses "
       "are opened"},
  };
  http.answerAll(std::string("2.0.0$$Update?"));
  for (const auto& c : cases) {
    logs.fs.files.clear();
    // Emptied for each case, so that a call left from an opened address cannot be counted for a
    // refused one.
    shell.calls.clear();
    config.DOWNLOADURL = c.address;
    // Queued again for each case, because a box without a queued answer counts as No and the
    // address would then not be looked at.
    box.answers = {MessageResult::Yes};
    checkForNewVersion(notices);
    if (c.logged == nullptr) {
      ASSERT_EQ(shell.calls.size(), 1u) << c.address;
      EXPECT_EQ(shell.calls[0].file, c.address);
      EXPECT_TRUE(logs.lines().empty());
    } else {
      EXPECT_TRUE(shell.calls.empty()) << c.address;
      EXPECT_EQ(logs.lines(),
                std::vector<std::string>{std::string("09:05:07  : CheckForNewVersion : ") +
                                         c.logged + " : Exception"});
    }
  }
}

TEST_F(NoticesTest, EachNoticeTrapsItsOwnFailures) {
  // The message cannot be fetched; the version check still runs and fails
  // on a differing version without a prompt piece.
  http.answer(kMsgUrl, FakeHttp::Failed{"Couldn't connect to server"});
  // A bare version is accepted when it equals the running one, as the table above shows. Here it
  // differs, so the missing prompt becomes a failure.
  http.answer(kVersionUrl, std::string("1.0.26"));
  showServerMessage(notices);
  checkForNewVersion(notices);
  EXPECT_TRUE(box.shown.empty());
  EXPECT_EQ(logs.lines(),
            (std::vector<std::string>{
                "09:05:07  : ShowServerMessage : Couldn't connect to server : Exception",
                "09:05:07  : CheckForNewVersion : The version document differs from "
                "1.0.25 but has no \"$$\" and so no prompt : Exception"}));

  // A proxy setting without a port fails the preamble; a message box that
  // cannot be shown fails the notice too.
  logs.fs.files.clear();
  // Without a colon there is no port, so the check fails before a request is made, and the failure
  // names the setting.
  internet.values = {{"ProxyEnable", "1"}, {"ProxyServer", "proxyonly"}};
  checkForNewVersion(notices);
  // The proxy has to go, or the next notice would fail on it before it got as far as the box.
  internet.values.clear();
  http.answerAll(std::string("Hello"));
  // Another address keeps this fetch clear of the failure set for kMsgUrl above.
  config.MSGURL = "http://exchange.test/other.txt";
  // Throws after the fetch has succeeded, while its result is being handled. The trap has to cover
  // that stage too, and the helper still expects one completion.
  box.onShow = [](const FakeMessageBox::Shown&) { throw Failure("No desktop to show it on"); };
  showServerMessage(notices);
  EXPECT_EQ(logs.lines(),
            (std::vector<std::string>{
                "09:05:07  : CheckForNewVersion : The proxy server setting "
                "\"proxyonly\" has no port : Exception",
                "09:05:07  : ShowServerMessage : No desktop to show it on : Exception"}));
  EXPECT_TRUE(shell.calls.empty());
}

}  // namespace
}  // namespace mw
