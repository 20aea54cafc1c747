// The server's message and the version document through ServerNotices. The
// input holds up to four parts (see fuzz_support.h): the message body, the
// version body, the download address and the user's answer ("Yes" or not).
// A missing body stands for a fetch that fails.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "config/internet_access.h"
#include "config/server_notices.h"
#include "fakes/fake_services.h"
#include "fakes/log_capture.h"
#include "fuzz_support.h"
#include "platform/shown_text.h"

namespace {

using mw::fuzz::contains;

constexpr const char* kVersion = "1.0.25";
constexpr const char* kMessageUrl = "http://127.0.0.1:8750/quellam/message.txt";
constexpr const char* kVersionUrl = "http://127.0.0.1:8750/quellam/version.txt";

// A body that is certainly no document, and one that certainly is, whatever
// else the program's test for error pages refuses.
bool certainlyRefused(const std::string& body) { return body.empty() || contains(body, "<html>"); }
bool certainlyDocument(const std::string& body) {
  return !body.empty() && !contains(mw::fuzz::upper(body), "<HTML");
}

bool webScheme(const std::string& address) {
  const std::string up = mw::fuzz::upper(address.substr(0, 8));
  return mw::fuzz::startsWith(up, "HTTP:") || mw::fuzz::startsWith(up, "HTTPS:");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string> in = mw::fuzz::parts(mw::fuzz::asText(data, size));
  const bool messageFetched = !in.empty();
  const bool versionFetched = in.size() > 1;
  const std::string message = messageFetched ? in[0] : std::string();
  const std::string version = versionFetched ? in[1] : std::string();
  const bool yes = in.size() > 3 && in[3] == "Yes";

  mw::test::LogCapture logs;
  mw::test::FakeInternetSettings internetSettings;
  mw::test::FakeHttp http;
  const std::unique_ptr<mw::HttpTransfer> transfer =
      http.createTransfer(mw::HttpTransfer::kDocumentTimeout);
  http.answer(kMessageUrl, messageFetched ? mw::test::FakeHttp::Answer(message)
                                          : mw::test::FakeHttp::Failed{"Couldn't connect"});
  http.answer(kVersionUrl, versionFetched ? mw::test::FakeHttp::Answer(version)
                                          : mw::test::FakeHttp::Failed{"Couldn't connect"});
  mw::test::FakeMessageBox messageBox;
  if (yes) messageBox.answers.push_back(mw::MessageResult::Yes);
  mw::test::FakeShell shell;
  mw::ConfigSettings settings;
  settings.MSGURL = kMessageUrl;
  settings.VERSIONURL = kVersionUrl;
  settings.DOWNLOADURL = in.size() > 2 ? in[2] : "http://127.0.0.1:8750/download/setup";
  mw::InternetAccess access(internetSettings, *transfer);
  mw::ServerNotices notices(access, messageBox, shell, settings, logs.report, kVersion);

  std::size_t expectedLines = 0;
  bool versionMayFail = false;

  int messageDone = 0;
  notices.ShowServerMessage([&] { ++messageDone; });
  MW_FUZZ_REQUIRE(messageDone == 1, "the message completes once");
  if (!messageFetched) ++expectedLines;
  if (messageFetched && certainlyRefused(message))
    MW_FUZZ_REQUIRE(messageBox.shown.empty(), message);
  if (messageFetched && certainlyDocument(message))
    MW_FUZZ_REQUIRE(messageBox.shown.size() == 1, message);
  MW_FUZZ_REQUIRE(messageBox.shown.size() <= 1, message);
  if (!messageBox.shown.empty()) {
    const mw::test::FakeMessageBox::Shown& shown = messageBox.shown[0];
    // Shown as it arrived up to the box's bounds: no trimming, line breaks included.
    MW_FUZZ_REQUIRE(shown.text == mw::shownText(message, mw::kMessageChars, mw::kMessageLines) &&
                        shown.title == mw::ServerNotices::kTitle &&
                        shown.buttons == mw::MessageButtons::Ok &&
                        shown.icon == mw::MessageIcon::Information,
                    shown.text);
  }
  const std::size_t boxesBefore = messageBox.shown.size();

  int versionDone = 0;
  notices.CheckForNewVersion([&] { ++versionDone; });
  MW_FUZZ_REQUIRE(versionDone == 1, "the version check completes once");
  const std::size_t prompts = messageBox.shown.size() - boxesBefore;
  MW_FUZZ_REQUIRE(prompts <= 1, version);
  const std::size_t firstCut = version.find("$$");
  const std::string piece0 = version.substr(0, firstCut);
  if (!versionFetched) {
    ++expectedLines;
  } else if (certainlyRefused(version) || piece0 == kVersion) {
    MW_FUZZ_REQUIRE(prompts == 0, version);
  } else if (!certainlyDocument(version)) {
    // Whether this page is refused is the program's choice; a version body
    // that is not refused and has no prompt makes the check fail.
    versionMayFail = firstCut == std::string::npos;
  } else {
    if (firstCut == std::string::npos) {
      // Differs and has no prompt: the check fails and says so in the log.
      MW_FUZZ_REQUIRE(prompts == 0, version);
      ++expectedLines;
    } else {
      MW_FUZZ_REQUIRE(prompts == 1, version);
    }
  }
  if (prompts == 1) {
    MW_FUZZ_REQUIRE(firstCut != std::string::npos && piece0 != kVersion, version);
    const std::size_t from = firstCut + 2;
    const std::size_t secondCut = version.find("$$", from);
    const std::string prompt =
        version.substr(from, secondCut == std::string::npos ? std::string::npos : secondCut - from);
    const mw::test::FakeMessageBox::Shown& shown = messageBox.shown.back();
    MW_FUZZ_REQUIRE(shown.text == mw::shownText(prompt, mw::kMessageChars, mw::kMessageLines) &&
                        shown.title == mw::ServerNotices::kTitle &&
                        shown.buttons == mw::MessageButtons::YesNo &&
                        shown.icon == mw::MessageIcon::None,
                    shown.text);
  }

  // Only a Yes opens anything, and only a web address is handed to the shell.
  const bool opens = prompts == 1 && yes;
  MW_FUZZ_REQUIRE(shell.calls.size() == (opens && webScheme(settings.DOWNLOADURL) ? 1u : 0u),
                  settings.DOWNLOADURL);
  if (!shell.calls.empty()) {
    MW_FUZZ_REQUIRE(shell.calls[0].file == settings.DOWNLOADURL, shell.calls[0].file);
  }
  if (opens && shell.calls.empty()) ++expectedLines;

  const std::size_t lines = mw::fuzz::requireReportLines(
      mw::test::dayLogText(logs.fs, logs.folder), {"ShowServerMessage", "CheckForNewVersion"});
  MW_FUZZ_REQUIRE(lines == expectedLines || (versionMayFail && lines == expectedLines + 1),
                  std::to_string(lines));
  return 0;
}
