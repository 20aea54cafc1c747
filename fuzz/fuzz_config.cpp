// The configuration document: the input is the body the configuration
// address answers with, read by ReadConfigFile through the real XML reader.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "config/config_elements.h"
#include "config/config_file.h"
#include "config/internet_access.h"
#include "fakes/fake_services.h"
#include "fakes/log_capture.h"
#include "fakes/memory_file_system.h"
#include "fuzz_support.h"
#include "platform/expat/expat_xml_reader.h"

namespace {

using mw::fuzz::contains;

// Compares the fields one by one, so a field added to ConfigSettings has to be added here too;
// otherwise the "stores nothing" check below would not notice that a refused body changed it.
bool sameSettings(const mw::ConfigSettings& a, const mw::ConfigSettings& b) {
  return a.SITEURL == b.SITEURL && a.MARKETURL == b.MARKETURL && a.PRURL == b.PRURL &&
         a.PCURL == b.PCURL && a.CIRCULARSURL == b.CIRCULARSURL && a.EVENTSURL == b.EVENTSURL &&
         a.CURRENCYUPDATEURL == b.CURRENCYUPDATEURL && a.MWURL == b.MWURL &&
         a.NEWSURL == b.NEWSURL && a.CHARTURL == b.CHARTURL && a.VERSIONURL == b.VERSIONURL &&
         a.MSGURL == b.MSGURL && a.DOWNLOADURL == b.DOWNLOADURL &&
         a.CONTRACTREFRESHTIME == b.CONTRACTREFRESHTIME && a.CONNCHKTIME == b.CONNCHKTIME &&
         a.DEFAULTCURR == b.DEFAULTCURR && a.logFolder == b.logFolder;
}

// Built on the first call and kept for the whole process, so successive inputs go through the same
// reader instead of a fresh one each.
mw::ExpatXmlReader& xmlReader() {
  static mw::ExpatXmlReader reader;
  return reader;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string body(mw::fuzz::asText(data, size));
  const std::string programFolder = "/opt/marketwatch";

  mw::test::MemoryFileSystem fs;
  fs.folders.insert("/opt");
  fs.folders.insert(programFolder);
  mw::test::FakeClock clock;
  mw::ErrorLog log(fs, clock);
  mw::test::FakeInternetSettings internetSettings;
  mw::test::FakeHttp http;
  const std::unique_ptr<mw::HttpTransfer> transfer =
      http.createTransfer(mw::HttpTransfer::kDocumentTimeout);
  // The answer has to be in place before ReadConfigFile, because the background fake does its work
  // at once.
  http.answerAll(body);
  mw::InternetAccess access(internetSettings, *transfer);
  mw::test::FakeMessageBox messageBox;  // answers No
  mw::ConfigSettings settings;
  // A known starting value: the checks below tell a kept currency from a replaced one by it.
  std::string selectedCurrency = "USD";
  int retries = 0;

  mw::test::FakeBackgroundWork background;  // reads at once
  mw::ConfigFile file({access,
                       xmlReader(),
                       background,
                       messageBox,
                       log,
                       "http://127.0.0.1:8750/quellam/mwconfig.xml",
                       programFolder,
                       settings,
                       selectedCurrency,
                       [&] { ++retries; },
                       [] { return false; },
                       {}});
  bool read = false;
  int completions = 0;
  // The work runs inside this call, so read and completions are final when it returns and nothing
  // has to be waited for.
  file.ReadConfigFile([&](bool r) {
    read = r;
    ++completions;
  });
  MW_FUZZ_REQUIRE(completions == 1, "one completion");

  const std::string logText = mw::test::dayLogText(fs, programFolder);
  MW_FUZZ_REQUIRE(retries == 0, "a No never retries");
  MW_FUZZ_REQUIRE(messageBox.shown.size() <= 1, "one dialog at most");
  MW_FUZZ_REQUIRE(fs.openStreams == 0, "the log file is closed again");
  MW_FUZZ_REQUIRE(fs.files.size() <= 1, "one log file, in the program's folder");
  MW_FUZZ_REQUIRE(http.requests.size() == 1, "one fetch");

  // This test is case-sensitive and wants the whole tag: an empty body or a literal "<html>" must
  // bring the dialog. Other spellings are left open here.
  if (body.empty() || contains(body, "<html>")) {
    MW_FUZZ_REQUIRE(messageBox.shown.size() == 1, body);
  }
  if (!messageBox.shown.empty()) {
    const mw::test::FakeMessageBox::Shown& shown = messageBox.shown[0];
    MW_FUZZ_REQUIRE(!read, body);
    // The reverse direction is looser: a dialog is allowed for "<HTML" in any case and without the
    // closing bracket. So <html lang="en"> may be refused, but a body with no such text may not.
    MW_FUZZ_REQUIRE(body.empty() || contains(mw::fuzz::upper(body), "<HTML"), body);
    MW_FUZZ_REQUIRE(shown.text == mw::ConfigFile::kFailureText &&
                        shown.title == mw::ConfigFile::kFailureTitle &&
                        shown.buttons == mw::MessageButtons::YesNo &&
                        shown.icon == mw::MessageIcon::None,
                    shown.text);
    // The whole log is compared, so this also proves that the refusal wrote exactly one line,
    // stamped with the fake clock's time.
    MW_FUZZ_REQUIRE(logText == "09:05:07  : Config File not found: MWConfig.xml : ERROR:  : \r\n",
                    logText);
    MW_FUZZ_REQUIRE(sameSettings(settings, mw::ConfigSettings{}) && selectedCurrency == "USD",
                    "a refused body stores nothing");
  } else if (read) {
    MW_FUZZ_REQUIRE(logText.empty(), logText);
    // A successful read needs each configuration element to occur in the body. Only "<" and the
    // name are looked for, so attributes or a self-closing tag do not matter.
    for (const std::string_view name : mw::kConfigElements) {
      MW_FUZZ_REQUIRE(contains(body, "<" + std::string(name)), name);
    }
    MW_FUZZ_REQUIRE(settings.logFolder == programFolder, settings.logFolder);
    // A stored MWURL carries the query already, which is why the feed can append further
    // parameters with "&". An empty one stays empty.
    MW_FUZZ_REQUIRE(settings.MWURL.empty() || mw::fuzz::endsWith(settings.MWURL, "?app=kovap"),
                    settings.MWURL);
    // The default currency becomes the selected one, but an empty default leaves the earlier
    // selection: DEFAULTCURR "EUR" gives "EUR", "" keeps "USD".
    MW_FUZZ_REQUIRE(selectedCurrency == settings.DEFAULTCURR ||
                        (settings.DEFAULTCURR.empty() && selectedCurrency == "USD"),
                    selectedCurrency);
  } else {
    // Neither a dialog nor success: the read failed part way, which must leave exactly one report.
    // Settings stored before the failure may remain, so they are not compared with the defaults
    // here.
    MW_FUZZ_REQUIRE(mw::fuzz::requireReportLines(logText, {"ReadConfigFile"}) == 1, logText);
    // logFolder comes only after CONNCHKTIME has been handled.
    MW_FUZZ_REQUIRE(settings.logFolder.empty() || contains(body, "<CONNCHKTIME"),
                    settings.logFolder);
  }
  return 0;
}
