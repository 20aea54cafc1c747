/*
 * Feeds configuration documents to ConfigFile through a fake HTTP service and checks the settings
 * it fills, the log it writes to an in-memory file system, the message box it shows and the retry
 * and end callbacks it makes. Most tests build a body with document(), which can replace or drop
 * an element, and hand it to read(), which sets it as the answer for kUrl and runs one read to its
 * completion. Settings, log files and box records outlive a read, so a test that reads repeatedly
 * resets the ones it compares.
 */
#include "config/config_file.h"

#include <gtest/gtest.h>

#include "fakes/fake_services.h"
#include "fakes/log_capture.h"
#include "fakes/memory_file_system.h"
#include "platform/expat/expat_xml_reader.h"

namespace mw {
namespace {

using test::FakeClock;
using test::FakeHttp;
using test::FakeInternetSettings;
using test::FakeMessageBox;
using test::MemoryFileSystem;

constexpr const char* kUrl = "http://exchange.test/quellam/mwconfig.xml";

// The text goes in unescaped, so callers can nest markup in it or break the document on purpose
// with a bare ampersand.
std::string element(const std::string& name, const std::string& text) {
  return "<" + name + ">" + text + "</" + name + ">";
}

// A complete document; replace or drop elements through the map.
std::string document(std::map<std::string, std::optional<std::string>> changes = {}) {
  // The vector fixes the order of the elements in the body. A name in the map that is not listed
  // here has no effect.
  const std::vector<std::pair<std::string, std::string>> values = {
      {"SITEURL", "http://exchange.test/"},
      {"MARKETURL", "http://exchange.test/market"},
      {"PRURL", "http://exchange.test/pr"},
      {"PCURL", "http://exchange.test/pc"},
      {"CIRCULARSURL", "http://exchange.test/circulars"},
      {"EVENTSURL", "http://exchange.test/events"},
      {"CURRENCYUPDATEURL", "http://exchange.test/cu"},
      {"MWURL", "http://exchange.test/feed"},
      {"NEWSURL", "http://exchange.test/news"},
      {"CHARTURL", "http://exchange.test/charts"},
      {"VERSIONURL", "http://exchange.test/version.txt"},
      {"MSGURL", "http://exchange.test/msg.txt"},
      {"DOWNLOADURL", "http://exchange.test/setup"},
      {"CONTRACTREFRESHTIME", "3000"},
      {"CONNCHKTIME", "30000"},
      {"FileName", "MarketWatch.exe"},
      {"DEFAULTCURR", "EUR"},
  };
  std::string body = "<?xml version=\"1.0\"?>\n<MWCONFIG>";
  for (const auto& [name, text] : values) {
    // Three outcomes: a name without a change gets its default element, a change holding nullopt
    // drops the element, and a change holding a string goes in as it stands, so that string must
    // bring its own tags.
    auto it = changes.find(name);
    if (it == changes.end()) {
      body += element(name, text);
    } else if (it->second) {
      body += *it->second;
    }
  }
  return body + "</MWCONFIG>";
}

class ConfigFileTest : public ::testing::Test {
 protected:
  // The log is read back from this folder, which is also the one handed to ConfigFile below.
  ConfigFileTest() { fs.folders.insert("/opt/mw"); }

  bool read(const std::string& body) {
    http.answer(kUrl, body);
    return readConfigFile();
  }
  // The result that the call completes with; it completes exactly once.
  bool readConfigFile() {
    // Both locals are captured by reference, which is sound only if the completion runs before
    // ReadConfigFile returns. The count checked right after the call would be 0 if it came later
    // and 2 if it came twice.
    bool result = false;
    int completions = 0;
    config.ReadConfigFile([&](bool read) {
      result = read;
      ++completions;
    });
    EXPECT_EQ(completions, 1);
    return result;
  }
  std::string logText() const { return test::dayLogText(fs, "/opt/mw"); }

  // Members are built in declaration order, so each one made from others stands after them, and
  // config, which takes nearly all of them, stands last.
  FakeInternetSettings internet;
  FakeHttp http;
  const std::unique_ptr<HttpTransfer> transfer =
      http.createTransfer(HttpTransfer::kDocumentTimeout);
  InternetAccess access{internet, *transfer};
  ExpatXmlReader xml;
  FakeMessageBox box;
  MemoryFileSystem fs;
  FakeClock clock;
  ErrorLog log{fs, clock};
  ConfigSettings settings;
  // Receives the default currency as well, beside settings.DEFAULTCURR.
  std::string selected;
  int retries = 0;
  // Handed over as a callback, not as a value, so a test can change it while the dialog is up and
  // have the new state seen.
  bool ending = false;
  int ends = 0;
  test::FakeBackgroundWork background;
  ConfigFile config{{access, xml, background, box, log, kUrl, "/opt/mw", settings, selected,
                     [this] { ++retries; }, [this] { return ending; }, [this] { ++ends; }}};
};

TEST_F(ConfigFileTest, ReadsAllSeventeenElements) {
  ASSERT_TRUE(read(document()));
  EXPECT_EQ(settings.SITEURL, "http://exchange.test/");
  EXPECT_EQ(settings.MARKETURL, "http://exchange.test/market");
  EXPECT_EQ(settings.PRURL, "http://exchange.test/pr");
  EXPECT_EQ(settings.PCURL, "http://exchange.test/pc");
  EXPECT_EQ(settings.CIRCULARSURL, "http://exchange.test/circulars");
  EXPECT_EQ(settings.EVENTSURL, "http://exchange.test/events");
  EXPECT_EQ(settings.CURRENCYUPDATEURL, "http://exchange.test/cu");
  // Unlike the other addresses compared here, this one is not stored as it was sent: a query is
  // appended to the element's text.
  EXPECT_EQ(settings.MWURL, "http://exchange.test/feed?app=kovap");
  EXPECT_EQ(settings.NEWSURL, "http://exchange.test/news");
  EXPECT_EQ(settings.CHARTURL, "http://exchange.test/charts");
  EXPECT_EQ(settings.VERSIONURL, "http://exchange.test/version.txt");
  EXPECT_EQ(settings.MSGURL, "http://exchange.test/msg.txt");
  EXPECT_EQ(settings.DOWNLOADURL, "http://exchange.test/setup");
  EXPECT_EQ(settings.CONTRACTREFRESHTIME, 3000);
  EXPECT_EQ(settings.CONNCHKTIME, 30000);
  EXPECT_EQ(settings.DEFAULTCURR, "EUR");
  EXPECT_EQ(selected, "EUR");
  // Comes from the folder passed to ConfigFile, not from the document. FileName is the one element
  // without a comparison in this test; the test that leaves it out shows that it is required.
  EXPECT_EQ(settings.logFolder, "/opt/mw");
  EXPECT_TRUE(box.shown.empty());
  EXPECT_EQ(logText(), "");
  ASSERT_EQ(http.requests.size(), 1u);
  EXPECT_EQ(http.requests[0].url, kUrl);
}

TEST_F(ConfigFileTest, ElementsAreFoundAtAnyDepthAndOnlyTheFirstCounts) {
  const std::string nested = "  <?xml version=\"1.0\"?><a><b><c>" +
                             element("MWURL", "http://one/feed") + "</c></b>" +
                             element("MWURL", "http://two/feed") + "</a>";
  // Drops the regular MWURL so that the two nested ones are the only candidates.
  std::string body = document({{"MWURL", std::nullopt}});
  // The lengths 10 and 11 are those of the root's start and end tags. Taking nested from its first
  // <a> cuts off the declaration, which XML allows only at the very start of a document.
  body.replace(body.find("<MWCONFIG>"), 10, "<ROOT><x>" + nested.substr(nested.find("<a>")));
  body.replace(body.rfind("</MWCONFIG>"), 11, "</x></ROOT>");
  ASSERT_TRUE(read("   " + body + "   "));
  // The first in document order wins, although it lies deeper than the second.
  EXPECT_EQ(settings.MWURL, "http://one/feed?app=kovap");
}

// A value nested as deep as the reader lets elements nest (256, the root's
// and SITEURL's included) is read as its text; one level more and the
// document is not read at all.
TEST_F(ConfigFileTest, DeeplyNestedValueIsReadAsItsText) {
  // Wraps the text in depth levels of <a> inside SITEURL. With 254 of them, SITEURL and the root
  // make 256 levels; with 255 they make 257.
  const auto nestedValue = [](std::size_t depth) {
    std::string deep;
    for (std::size_t i = 0; i < depth; ++i) deep += "<a>";
    deep += "http://deep/";
    for (std::size_t i = 0; i < depth; ++i) deep += "</a>";
    return element("SITEURL", deep);
  };
  ASSERT_TRUE(read(document({{"SITEURL", nestedValue(254)}})));
  EXPECT_EQ(settings.SITEURL, "http://deep/");

  // Cleared so that the empty SITEURL below proves the refused document stored nothing, not even
  // the value of the read before.
  settings = {};
  EXPECT_FALSE(read(document({{"SITEURL", nestedValue(255)}})));
  EXPECT_EQ(settings.SITEURL, "");
  EXPECT_EQ(logText(),
            "09:05:07  : ReadConfigFile : Element SITEURL not found in the configuration "
            "document : Exception\r\n");
}

TEST_F(ConfigFileTest, AddressesThatNameHtmlPagesAreRead) {
  // The text html inside an address must not make the body pass for an error page; compare the
  // pages with an actual html tag further down.
  ASSERT_TRUE(read(document({{"SITEURL", element("SITEURL", "http://exchange.test/index.html")}})));
  EXPECT_EQ(settings.SITEURL, "http://exchange.test/index.html");
  EXPECT_TRUE(box.shown.empty());
}

TEST_F(ConfigFileTest, PeriodsConvertToRoundedThirtyTwoBitIntegers) {
  const struct {
    const char* text;
    // Without a value the read must fail. Halves round to the even neighbour, so 2.5 gives 2 while
    // 3.5 gives 4. Blanks around a number are accepted, trailing letters are not, and 3000000000
    // is refused because a signed 32-bit integer ends at 2147483647.
    std::optional<std::int32_t> value;
  } cases[] = {{"30000", 30000},
               {"2.5", 2},
               {"3.5", 4},
               {" 500 ", 500},
               {"-20", -20},
               {"1e3", 1000},
               {"abc", std::nullopt},
               {" ", std::nullopt},
               {"12ms", std::nullopt},
               {"3000000000", std::nullopt}};
  for (const auto& c : cases) {
    // Without the reset, a period left by the previous case could satisfy this one.
    settings = {};
    const bool ok = read(document({{"CONNCHKTIME", element("CONNCHKTIME", c.text)}}));
    EXPECT_EQ(ok, c.value.has_value()) << c.text;
    if (c.value) {
      EXPECT_EQ(settings.CONNCHKTIME, *c.value) << c.text;
    }
  }
}

// A period's text is quoted in the description: its line breaks must not
// split the report into several log lines (XML reads CR LF as one LF).
TEST_F(ConfigFileTest, APeriodWithLineBreaksIsReportedOnOneLine) {
  EXPECT_FALSE(read(document({{"CONNCHKTIME", element("CONNCHKTIME", "10\r\n000")}})));
  // The CR LF reaches the value as one LF and is written as one space, hence the single blank in
  // the quoted number.
  EXPECT_EQ(logText(),
            "09:05:07  : ReadConfigFile : Type mismatch: \"10 000\" is not a number : "
            "Exception\r\n");
}

TEST_F(ConfigFileTest, EmptyElementKeepsTheEarlierValue) {
  // Set beforehand because an empty element must leave this setting alone. Such an element still
  // counts as found, so the read succeeds, unlike one with the element missing. The two changes
  // below cover both spellings of an empty element.
  settings.NEWSURL = "http://earlier/";
  ASSERT_TRUE(
      read(document({{"NEWSURL", "<NEWSURL/>"}, {"DEFAULTCURR", "<DEFAULTCURR></DEFAULTCURR>"}})));
  EXPECT_EQ(settings.NEWSURL, "http://earlier/");
  EXPECT_EQ(settings.DEFAULTCURR, "");
  EXPECT_EQ(selected, "");
}

TEST_F(ConfigFileTest, MissingElementStopsTheReadWhereItIs) {
  EXPECT_FALSE(read(document({{"FileName", std::nullopt}})));
  // Nothing is rolled back: what was read before the gap stays stored, and DEFAULTCURR, which was
  // not reached, stays empty.
  EXPECT_EQ(settings.CONNCHKTIME, 30000);
  EXPECT_EQ(settings.logFolder, "/opt/mw");
  EXPECT_EQ(settings.DEFAULTCURR, "");
  EXPECT_EQ(logText(),
            "09:05:07  : ReadConfigFile : Element FileName not found in the configuration "
            "document : Exception\r\n");
  EXPECT_TRUE(box.shown.empty());
}

// Spaces around the body go before it is read, so spaces before the
// declaration do no harm; any other character before it does (see below).
TEST_F(ConfigFileTest, SpacesBeforeTheDeclarationAreRemoved) {
  ASSERT_TRUE(read("   " + document() + "  "));
  EXPECT_EQ(settings.DEFAULTCURR, "EUR");
  EXPECT_EQ(logText(), "");
}

TEST_F(ConfigFileTest, UnparsableBodiesFailAtTheFirstElementWithoutTheDialog) {
  const std::string complete = document();
  // Six blanks are not an empty body, so they fail as a document and bring no dialog. Only spaces
  // are trimmed: a line break or tab before the declaration makes the body unreadable. The others
  // have a mismatched tag, a second root, a bare ampersand or a DOCTYPE, the last being refused
  // although XML itself permits it.
  for (const std::string& body :
       {std::string("      "), std::string("not xml at all"),
        std::string("<MWCONFIG><SITEURL>x</MWCONFIG>"), "\n" + complete, "\r\n" + complete,
        "\t" + complete, complete + "<MWCONFIG/>",
        document({{"MWURL", element("MWURL", "http://x.test/feed?a=1&b=2")}}),
        "<!DOCTYPE MWCONFIG>" + complete.substr(complete.find("<MWCONFIG>"))}) {
    // Starts a fresh log, so that the line found below belongs to this body and not to an earlier
    // one.
    fs.files.clear();
    EXPECT_FALSE(read(body)) << body;
    EXPECT_NE(logText().find("ReadConfigFile : Element SITEURL not found"), std::string::npos)
        << body;
  }
  EXPECT_TRUE(box.shown.empty());
}

// Documents near the transfer's 8 MiB of millions of nodes read, or are
// refused, as short ones of the same shape.
TEST_F(ConfigFileTest, BigDocumentsAreReadOrRefusedAsShortOnes) {
  std::string manyElements;
  // Four bytes each, 8,000,000 in all, which leaves room for the real elements under the 8,388,608
  // bytes of 8 MiB.
  for (int i = 0; i < 2'000'000; ++i) manyElements += "<p/>";
  std::string manyTexts;
  // Six bytes each, 6,000,000 in all, of which 2,000,000 are text.
  for (int i = 0; i < 1'000'000; ++i) manyTexts += "ab<p/>";
  struct Case {
    const char* name;
    std::string body;
    bool read;
    std::string site;  // SITEURL as read
  };
  const std::string good = document();
  const std::string afterRoot = "<MWCONFIG>";
  // Inserts the padding straight after the root's start tag, so the reader has to get past it
  // before it meets a real element.
  const auto padded = [&](const std::string& body, const std::string& padding) {
    std::string out = body;
    out.insert(out.find(afterRoot) + afterRoot.size(), padding);
    return out;
  };
  // The wrong end tag comes after millions of well-formed elements, yet none of them may be used.
  // In the third case the value is the text pieces joined across the elements between them. In the
  // last, a comment's content counts as the element's value.
  const std::vector<Case> cases = {
      {"millions of elements before the real ones", padded(good, manyElements), true,
       "http://exchange.test/"},
      {"the same with the root's end tag wrong",
       padded(good.substr(0, good.rfind("</MWCONFIG>")) + "</MWCONFIGURATION>", manyElements),
       false, ""},
      {"a value beneath an element among millions of others",
       document({{"SITEURL", element("SITEURL", "<a>" + manyTexts + "</a>")}}), true,
       [&] {
         std::string text;
         for (int i = 0; i < 1'000'000; ++i) text += "ab";
         return text;
       }()},
      {"a value that is a comment of megabytes",
       document({{"SITEURL", element("SITEURL", "<!--" + std::string(7'000'000, 'c') + "-->")}}),
       true, std::string(7'000'000, 'c')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs.files.clear();
    // SITEURL must come out empty for the refused document, which a value from the case before
    // would hide.
    settings = ConfigSettings();
    EXPECT_EQ(read(c.body), c.read);
    EXPECT_EQ(settings.SITEURL, c.site);
    if (c.read) {
      EXPECT_EQ(settings.MWURL, "http://exchange.test/feed?app=kovap");
      EXPECT_EQ(settings.DEFAULTCURR, "EUR");
      EXPECT_EQ(logText(), "");
    } else {
      EXPECT_NE(logText().find("ReadConfigFile : Element SITEURL not found"), std::string::npos);
    }
  }
  EXPECT_TRUE(box.shown.empty());
}

// No document at all (refused, unresolved, timed out, an error status) is
// logged, then offered for a retry like an error page.
TEST_F(ConfigFileTest, FetchFailureIsLoggedAndOffersTheRetryDialog) {
  // One failure without any response and one with an error status take the same path.
  for (const char* failure : {"Couldn't connect to server", "HTTP 503 Service Unavailable"}) {
    fs.files.clear();
    box.shown.clear();
    http.answer(kUrl, FakeHttp::Failed{failure});
    EXPECT_FALSE(readConfigFile());
    // Two lines: the first reports the fetch, the second the retry that was declined, because the
    // fake box counts as answered No when no answer is queued.
    EXPECT_EQ(logText(), std::string("09:05:07  : ReadConfigFile : ") + failure +
                             " : Exception\r\n09:05:07  : Config File not found: MWConfig.xml : "
                             "ERROR:  : \r\n");
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].title, "Corvane Stock Exchange Ltd.");
    EXPECT_EQ(box.shown[0].buttons, MessageButtons::YesNo);
  }
  // The last failure set in the loop still answers kUrl, so this read fails in the same way and
  // only the answer to the dialog differs.
  box.answers = {MessageResult::Yes};
  EXPECT_FALSE(readConfigFile());
  EXPECT_EQ(retries, 1);
}

TEST_F(ConfigFileTest, AFetchThatCannotStartIsLoggedWithoutADialog) {
  // A server without a port fails while the proxy is being worked out, before any request. That
  // goes to the log alone, and the read still completes once, with false.
  internet.values["ProxyEnable"] = "1";
  internet.values["ProxyServer"] = "proxy.test";  // no port
  EXPECT_FALSE(readConfigFile());
  EXPECT_NE(logText().find("ReadConfigFile : "), std::string::npos) << logText();
  EXPECT_TRUE(box.shown.empty());
  EXPECT_TRUE(http.requests.empty());
}

TEST_F(ConfigFileTest, ErrorPagesAndEmptyBodiesOfferTheRetryDialog) {
  // An empty body and a page with an html tag in either case are taken for a failed connection,
  // not for a faulty document, so they bring the dialog instead of a missing-element line.
  for (const char* body : {"", "<html><body>502 Bad Gateway</body></html>",
                           "<!DOCTYPE html><HTML lang=\"en\"><p>down</p>"}) {
    box.shown.clear();
    fs.files.clear();
    EXPECT_FALSE(read(body)) << body;
    ASSERT_EQ(box.shown.size(), 1u) << body;
    EXPECT_EQ(box.shown[0].text,
              "Config setting not found, please try again. Please check the internet "
              "connection, close the application and run it again.");
    EXPECT_EQ(box.shown[0].title, "Corvane Stock Exchange Ltd.");
    EXPECT_EQ(box.shown[0].buttons, MessageButtons::YesNo);
    EXPECT_EQ(box.shown[0].icon, MessageIcon::None);
    // No: one line outside the convention, with an empty status.
    EXPECT_EQ(logText(), "09:05:07  : Config File not found: MWConfig.xml : ERROR:  : \r\n");
  }
  EXPECT_EQ(retries, 0);
}

TEST_F(ConfigFileTest, YesRunsTheStartUpAgainAndReadsNothing) {
  box.answers = {MessageResult::Yes};
  EXPECT_FALSE(read(""));
  EXPECT_EQ(retries, 1);
  EXPECT_EQ(ends, 0);
  // With Yes, not even the line about the missing file is written.
  EXPECT_EQ(logText(), "");
}

// A dialog that a termination ends is no refusal: whether the box went
// without an answer or closed as if with No while the program was being
// ended, no line, no retry, and the program ends.
TEST_F(ConfigFileTest, ADialogEndedByATerminationIsNoRefusal) {
  // In the first pair the box returns no answer and the program is not yet marked as ending. In
  // the second it returns No, and only the ending flag tells this from a user's refusal.
  for (const auto& [answer, terminated] :
       {std::pair{MessageResult::None, false}, std::pair{MessageResult::No, true}}) {
    fs.files.clear();
    box.shown.clear();
    ends = 0;
    ending = false;
    box.answers = {answer};
    // The flag changes while the box is up, so it has to be asked for after the box returns. The
    // capture with an initializer is needed because a lambda cannot capture a structured binding
    // directly before C++20.
    box.onShow = [&, terminated = terminated](const FakeMessageBox::Shown&) {
      ending = terminated;
    };
    http.answer(kUrl, FakeHttp::Failed{"Couldn't connect to server"});
    EXPECT_FALSE(readConfigFile());
    EXPECT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(retries, 0);
    // Exactly one end per pass, which is why the counter is reset above; retries has to stay at 0
    // throughout.
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(logText(), "09:05:07  : ReadConfigFile : Couldn't connect to server : Exception\r\n");
  }
}

}  // namespace
}  // namespace mw
