#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <tuple>
#include <vector>

#include "app/frm_vov_eredi.h"
#include "fakes/fake_platform.h"
#include "fakes/log_capture.h"

namespace mw {
namespace {

using test::FakeHttp;
using test::FakeTimer;

constexpr const char* kConfigUrl = "http://exchange.test/quellam/mwconfig.xml";

std::string configDocument(const std::string& defaultCurrency = "USD") {
  return "<MWCONFIG><SITEURL>http://exchange.test/</SITEURL>"
         "<MARKETURL>http://exchange.test/m</MARKETURL><PRURL>http://exchange.test/pr</PRURL>"
         "<PCURL>http://exchange.test/pc</PCURL><CIRCULARSURL>http://exchange.test/c</CIRCULARSURL>"
         "<EVENTSURL>http://exchange.test/e</EVENTSURL>"
         "<CURRENCYUPDATEURL>http://exchange.test/cu</CURRENCYUPDATEURL>"
         "<MWURL>http://exchange.test/feed</MWURL><NEWSURL>http://exchange.test/n</NEWSURL>"
         "<CHARTURL>http://exchange.test/ch</CHARTURL>"
         "<VERSIONURL>http://exchange.test/version.txt</VERSIONURL>"
         "<MSGURL>http://exchange.test/msg.txt</MSGURL>"
         "<DOWNLOADURL>http://exchange.test/setup</DOWNLOADURL>"
         "<CONTRACTREFRESHTIME>3000</CONTRACTREFRESHTIME><CONNCHKTIME>10000</CONNCHKTIME>"
         "<FileName>x</FileName><DEFAULTCURR>" +
         defaultCurrency + "</DEFAULTCURR></MWCONFIG>";
}

class StartupTest : public ::testing::Test {
 protected:
  StartupTest() {
    p.fileSystem.folders.insert("/opt");
    p.fileSystem.folders.insert("/opt/marketwatch");
    p.http.answer("http://exchange.test/version.txt", std::string("1.0.25"));
    p.http.answer("http://exchange.test/msg.txt", std::string(""));
    p.http.answerPrefix(
        "http://exchange.test/feed",
        std::string("USDINR 29DEC2026|84.1250|0.1325|+#1.5|20|84.0|16-Dec-2026#14:32:05"));
    // The platform sends the closing notifications when the window unloads.
    p.window.onUnload = [this] {
      frm->Form_QueryUnload();
      frm->Form_Unload();
      frm->Form_Terminate();
    };
  }

  void start() {
    frm = std::make_unique<frmVovEredi>(p.platform(),
                                        BuildSettings{kConfigUrl, "WWW.ZELORA.EXAMPLE", 1, 0, 25});
    frm->Form_Load();
  }

  int requestsFor(const std::string& prefix) const {
    int n = 0;
    for (const auto& r : p.http.requests) n += r.url.rfind(prefix, 0) == 0;
    return n;
  }
  std::string programLog() const { return test::dayLogText(p.fileSystem, "/opt/marketwatch"); }

  test::FakePlatform p;
  std::unique_ptr<frmVovEredi> frm;
};

TEST_F(StartupTest, PlacesTheWindowAboveTheTaskbarAndComesUp) {
  p.http.answer(kConfigUrl, configDocument());
  start();
  EXPECT_FALSE(frm->configurationUnread());
  EXPECT_EQ(p.window.appTitle, "ZELORA VOVEREDI");
  EXPECT_TRUE(p.window.topmost);
  EXPECT_FLOAT_EQ(p.window.left, 13110.0f);
  EXPECT_FLOAT_EQ(p.window.top, 7575.0f);
  EXPECT_TRUE(p.window.visible);
  EXPECT_EQ(p.window.unloads, 0);
  EXPECT_EQ(frm->taskbarRect(), (Rect{0, 728, 1024, 768}));
  EXPECT_EQ(p.tray.adds, 1);
  EXPECT_EQ(p.tray.tooltip, " Zelora RazireVidiz ");
  EXPECT_EQ(frm->settings().logFolder, "/opt/marketwatch");
  ASSERT_EQ(p.menus.created.size(), 1u);
  EXPECT_EQ(frm->menu(), p.menus.created[0]);
  EXPECT_EQ(programLog(), "");
}

TEST_F(StartupTest, TaskbarAlongTheTopLeavesItsThicknessFreeAtTheBottom) {
  p.window.taskbar = {0, 0, 1024, 30};
  p.http.answer(kConfigUrl, configDocument());
  start();
  EXPECT_FLOAT_EQ(p.window.top, 11520.0f - 3345.0f - 450.0f);
}

TEST_F(StartupTest, NoTaskbarPlacesTheWindowInTheCorner) {
  p.window.taskbar = {};
  p.http.answer(kConfigUrl, configDocument());
  start();
  EXPECT_FLOAT_EQ(p.window.top, 11520.0f - 3345.0f);
}

TEST_F(StartupTest, AChangedScreenKeepsThePlacedWindowAboveTheNewTaskbar) {
  p.http.answer(kConfigUrl, configDocument());
  start();
  // The resolution drops to 800 x 600 and the panel grows to 60 pixels.
  p.window.screen = {0, 0, 800, 600};
  p.window.taskbar = {0, 540, 800, 600};
  frm->onDisplayChange();
  EXPECT_EQ(frm->taskbarRect(), (Rect{0, 540, 800, 600}));
  EXPECT_FLOAT_EQ(p.window.left, 12000.0f - 2250.0f);
  EXPECT_FLOAT_EQ(p.window.top, 9000.0f - 3345.0f - 900.0f);

  p.window.failSetPosition = true;
  p.window.screen = {0, 0, 640, 480};
  frm->onDisplayChange();
  EXPECT_NE(programLog().find("DisplayChange : Invalid procedure call or argument : Exception"),
            std::string::npos)
      << programLog();
}

TEST_F(StartupTest, AScreenChangeBeforeThePlacementMovesNothing) {
  frm = std::make_unique<frmVovEredi>(p.platform(),
                                      BuildSettings{kConfigUrl, "WWW.ZELORA.EXAMPLE", 1, 0, 25});
  p.window.left = 100;
  p.window.top = 200;
  p.window.screen = {0, 0, 800, 600};
  frm->onDisplayChange();
  EXPECT_FLOAT_EQ(p.window.left, 100.0f);
  EXPECT_FLOAT_EQ(p.window.top, 200.0f);
  EXPECT_EQ(programLog(), "");
}

TEST_F(StartupTest, DefaultCurrencyAmongTheFourFetchesTheFeedTwice) {
  p.http.answer(kConfigUrl, configDocument("EUR"));
  start();
  EXPECT_EQ(requestsFor("http://exchange.test/feed?app=kovap&cur=EUR"), 2);
}

TEST_F(StartupTest, OtherDefaultCurrencyFetchesTheFeedOnceAsItStands) {
  p.http.answer(kConfigUrl, configDocument("eur"));
  start();
  EXPECT_EQ(requestsFor("http://exchange.test/feed"), 1);
  EXPECT_EQ(requestsFor("http://exchange.test/feed?app=kovap&cur=eur"), 1);
}

TEST_F(StartupTest, SecondInstanceActivatesTheFirstAndEndsWithoutATrace) {
  p.singleInstance.otherRunning = true;
  p.fileSystem.folders.insert(
      "C:\\Documents and Settings\\All Users\\Start Menu\\Programs\\Startup");
  p.fileSystem.files["C:\\Documents and Settings\\All Users\\Start Menu\\Programs\\Startup/a.log"];
  start();
  EXPECT_EQ(p.singleInstance.activated, std::vector<std::string>{"ZELORA VOVEREDI"});
  EXPECT_EQ(p.window.unloads, 1);
  EXPECT_EQ(p.tray.adds, 0);
  EXPECT_TRUE(p.http.requests.empty());
  EXPECT_EQ(std::count(p.window.calls.begin(), p.window.calls.end(), "show"), 0);
  EXPECT_EQ(p.fileSystem.files.size(), 1u);
}

TEST_F(StartupTest, SecondInstanceEndsEvenWhenTheFirstCannotBeReached) {
  p.singleInstance.otherRunning = true;
  p.singleInstance.activationFails = true;
  start();
  EXPECT_EQ(p.window.unloads, 1);
  EXPECT_EQ(p.tray.adds, 0);
  EXPECT_NE(programLog().find("Form_Load() : No window titled ZELORA VOVEREDI : Exception"),
            std::string::npos);
}

// The configuration is read off the window's thread: the start-up goes on
// once the reading is back, and a closing meanwhile ends it there, with
// nothing of the document read or logged.
TEST_F(StartupTest, TheStartupGoesOnOnceTheConfigurationIsReadAndAClosingMeanwhileEndsIt) {
  p.background.hold = true;
  p.http.answer(kConfigUrl, configDocument());
  start();
  EXPECT_EQ(p.http.requests.size(), 1u);
  EXPECT_EQ(p.background.runs, 1);
  p.background.finish();
  EXPECT_EQ(requestsFor("http://exchange.test/msg.txt"), 1);
  EXPECT_EQ(requestsFor("http://exchange.test/feed"), 2);
  EXPECT_EQ(programLog(), "");
}

TEST_F(StartupTest, AClosingWhileTheConfigurationIsReadEndsTheStartupThere) {
  p.background.hold = true;
  p.http.answer(kConfigUrl, std::string("<MWCONFIG>cut short"));
  start();
  ASSERT_EQ(p.background.held.size(), 1u);
  frm->onClick(Control::imgClose);
  EXPECT_EQ(p.window.unloads, 1);
  p.background.finish();
  // The document's failure line never comes, nor a dialog or a fetch.
  EXPECT_EQ(programLog(), "");
  EXPECT_TRUE(p.messageBox.shown.empty());
  EXPECT_EQ(p.http.requests.size(), 1u);
}

TEST_F(StartupTest, UnreadableConfigurationUnloadsAfterShowingTheWindow) {
  p.http.answer(kConfigUrl, FakeHttp::Failed{"Couldn't connect to server"});
  start();
  EXPECT_EQ(p.window.unloads, 1);
  EXPECT_EQ(p.tray.adds, 1);
  EXPECT_FALSE(p.tray.present);  // removed by the closing notifications
  // Logged, then offered for a retry; the user's No ends the program.
  EXPECT_EQ(p.messageBox.shown.size(), 1u);
  EXPECT_EQ(programLog(),
            "09:05:07  : ReadConfigFile : Couldn't connect to server : Exception\r\n"
            "09:05:07  : Config File not found: MWConfig.xml : ERROR:  : \r\n");
  EXPECT_EQ(requestsFor("http://exchange.test/feed"), 0);
  EXPECT_TRUE(frm->configurationUnread());
}

// Every fetch of the start-up completes later: the sequence goes on from
// each completion, in the same order, and the window answers meanwhile.
TEST_F(StartupTest, TheSequenceGoesOnFromEachCompletionAndTheWindowAnswersMeanwhile) {
  p.http.answer(kConfigUrl, configDocument());
  p.http.holdCompletions = true;
  start();
  // The configuration is on its way: the window is up, the icon is there.
  ASSERT_TRUE(p.http.waiting());
  EXPECT_TRUE(p.window.visible);
  EXPECT_EQ(p.tray.adds, 1);
  p.http.complete();

  // The message is on its way: no menu yet, so a right-click on the face or
  // on the icon does nothing, not even a log line; a drag still moves.
  ASSERT_TRUE(p.http.waiting());
  EXPECT_EQ(frm->menu(), nullptr);
  frm->onMouseDown(Control::imgBG, 2, 0, 300, 120);
  frm->Form_MouseMove(0, 0, static_cast<float>(TrayIcon::kRightButtonUp * 15), 0);
  EXPECT_EQ(programLog(), "");
  frm->onMouseDown(Control::imgBG, 1, 0, 300, 120);
  frm->onMouseMove(Control::imgBG, 1, 0, 150, 120);
  EXPECT_FLOAT_EQ(p.window.left, 13110.0f - 150.0f);
  frm->onMouseUp(Control::imgBG, 1, 0, 150, 120);

  while (p.http.waiting()) p.http.complete();
  const std::vector<std::string> order = {
      kConfigUrl, "http://exchange.test/msg.txt", "http://exchange.test/version.txt",
      "http://exchange.test/feed?app=kovap&cur=USD", "http://exchange.test/feed?app=kovap&cur=USD"};
  ASSERT_EQ(p.http.requests.size(), order.size());
  for (std::size_t i = 0; i < order.size(); ++i) EXPECT_EQ(p.http.requests[i].url, order[i]);
  EXPECT_NE(frm->menu(), nullptr);
  EXPECT_EQ(p.face.at(Control::lblContract).caption, "USDINR 29DEC2026");
  EXPECT_EQ(p.window.unloads, 0);
  EXPECT_EQ(programLog(), "");
}

// What the user or the system does while the start-up waits for one of its
// fetches. Each fetch belongs to the step that asked for it: no input cuts
// the start-up short, except those that end the program; a currency click
// and an input that needs the menu (the minimise image, the tray icon's left
// click and double click) are held until the sequence has returned, then
// handled as the click they were.
enum class Input {
  currencyClick,    // EUR on the face
  closeImage,       // the close image
  menuExit,         // a right-click on the tray icon, then the menu's Exit if a menu shows
  termination,      // the system asks the program to end (a signal, logoff)
  drag,             // the face dragged 150 pixels to the left
  minimiseImage,    // the minimise image
  charts,           // the chart button
  rightClickFace,   // a right-click on the face
  trayClick,        // a left click on the tray icon
  trayDoubleClick,  // a double click on the tray icon
};

struct InputCase {
  const char* name;
  Input input;
};

const InputCase kInputs[] = {
    {"a currency click", Input::currencyClick},
    {"the close image", Input::closeImage},
    {"the menu's Exit", Input::menuExit},
    {"a termination request", Input::termination},
    {"a drag", Input::drag},
    {"the minimise image", Input::minimiseImage},
    {"the chart button", Input::charts},
    {"a right-click on the face", Input::rightClickFace},
    {"a left click on the tray icon", Input::trayClick},
    {"a double click on the tray icon", Input::trayDoubleClick},
};

// The start-up's fetches in order: the configuration, the message, the
// version, the default currency's feed and the second feed.
const char* const kStartupSteps[] = {"the configuration", "the message", "the version",
                                     "the default currency's feed", "the second feed"};

class StartupInputs : public StartupTest {
 protected:
  static constexpr const char* kFeed = "http://exchange.test/feed?app=kovap&cur=";
  static constexpr int kLeftButtonDown = 513;  // no action of its own

  void give(Input input) {
    switch (input) {
      case Input::currencyClick:
        frm->onClick(Control::imgEUR);
        break;
      case Input::closeImage:
        frm->onClick(Control::imgClose);
        break;
      case Input::menuExit:
        frm->Form_MouseMove(0, 0, static_cast<float>(TrayIcon::kRightButtonUp * 15), 0);
        if (frm->menu() != nullptr)
          p.menus.created.at(0)->click(p.menus.created.at(0)->IndexForKey("close"));
        break;
      case Input::termination:
        frm->unload();
        break;
      case Input::drag:
        frm->onMouseDown(Control::imgBG, 1, 0, 300, 120);
        frm->onMouseMove(Control::imgBG, 1, 0, 150, 120);
        // The window has moved with the pointer: it is where it was pressed.
        frm->onMouseUp(Control::imgBG, 1, 0, 300, 120);
        break;
      case Input::minimiseImage:
        frm->onClick(Control::imgMinimize);
        break;
      case Input::charts:
        frm->onClick(Control::imgCharts);
        break;
      case Input::rightClickFace:
        frm->onMouseDown(Control::imgBG, 2, 0, 300, 120);
        break;
      case Input::trayClick:
        trayMessage(TrayIcon::kLeftButtonUp);
        break;
      case Input::trayDoubleClick:
        // What the system sends for a double click.
        for (int code : {kLeftButtonDown, TrayIcon::kLeftButtonUp, TrayIcon::kLeftButtonDoubleClick,
                         TrayIcon::kLeftButtonUp}) {
          trayMessage(code);
        }
        break;
    }
  }
  void trayMessage(int code) { frm->Form_MouseMove(0, 0, static_cast<float>(code * 15), 0); }
  std::vector<std::string> urls() const {
    std::vector<std::string> out;
    for (const auto& r : p.http.requests) out.push_back(r.url);
    return out;
  }
  int menuShowings() const {
    if (p.menus.created.empty()) return 0;
    int n = 0;
    for (const std::string& call : p.menus.created[0]->calls) n += call.rfind("Show", 0) == 0;
    return n;
  }
};

class StartupInputTest : public StartupInputs,
                         public ::testing::WithParamInterface<std::tuple<InputCase, int>> {};

TEST_P(StartupInputTest, InputDuringAStartupFetch) {
  const auto& [input, step] = GetParam();
  const std::vector<std::string> startup = {kConfigUrl, "http://exchange.test/msg.txt",
                                            "http://exchange.test/version.txt",
                                            std::string(kFeed) + "USD", std::string(kFeed) + "USD"};
  p.http.answer(kConfigUrl, configDocument());
  p.http.holdCompletions = true;
  start();
  for (int i = 0; i < step; ++i) p.http.complete();
  ASSERT_TRUE(p.http.waiting());
  const bool menuBuilt = step == 4;  // the menu is built before the second feed
  ASSERT_EQ(frm->menu() != nullptr, menuBuilt);

  give(input.input);
  const bool ends = input.input == Input::closeImage || input.input == Input::termination ||
                    (input.input == Input::menuExit && menuBuilt);
  if (ends) {
    // At once: the fetch is dropped, no later step runs, the icon goes.
    EXPECT_EQ(p.window.unloads, 1);
    EXPECT_FALSE(p.http.waiting());
    EXPECT_EQ(p.http.cancelled, 1);
    EXPECT_FALSE(p.tray.present);
    EXPECT_EQ(urls(), std::vector<std::string>(startup.begin(), startup.begin() + step + 1));
    for (auto* t : p.timers.created) EXPECT_FALSE(t->running());
    EXPECT_FALSE(frm->configurationUnread());
    return;
  }

  // Whatever else came, the start-up runs to its end as if nothing had.
  while (p.http.waiting()) p.http.complete();
  std::vector<std::string> expected = startup;
  if (input.input == Input::currencyClick) expected.push_back(std::string(kFeed) + "EUR");
  EXPECT_EQ(urls(), expected);
  EXPECT_EQ(p.http.cancelled, 0);
  EXPECT_EQ(p.window.unloads, 0);
  EXPECT_TRUE(p.tray.present);
  ASSERT_NE(frm->menu(), nullptr);
  const std::string code = input.input == Input::currencyClick ? "EUR" : "USD";
  EXPECT_EQ(p.face.at(Control::lblContract).caption, "USDINR 29DEC2026");
  EXPECT_EQ(p.face.at(Control::lblFooterDate).caption, "(" + code + "INR)");
  EXPECT_EQ(p.face.at(Control::imgEUR).picture, code == "EUR" ? "euro_on" : "euro");
  EXPECT_EQ(p.face.at(Control::imgUSD).picture, code == "USD" ? "usd_on" : "usd");
  EXPECT_FALSE(p.face.at(Control::lblConnectionStatus).visible);
  // The timers as after any start-up: one row of 3000 ms, no retries pending.
  FakeTimer& check = *p.timers.created.at(0);
  FakeTimer& refresh = *p.timers.created.at(2);
  EXPECT_FALSE(check.enabled());
  EXPECT_EQ(check.interval(), 10000);
  EXPECT_TRUE(refresh.running());
  EXPECT_EQ(refresh.interval(), 3000);

  // The input's own effect, as if it had waited for the whole sequence: the
  // minimise image hides the window the start-up showed, with the menu's
  // items to match; the tray icon's clicks leave it shown.
  EXPECT_FLOAT_EQ(p.window.left, input.input == Input::drag ? 13110.0f - 150.0f : 13110.0f);
  const bool hides = input.input == Input::minimiseImage;
  EXPECT_EQ(p.window.visible, !hides);
  EXPECT_EQ(p.menus.created.at(0)->byKey("restore").enabled, hides);
  EXPECT_EQ(p.menus.created.at(0)->byKey("minimize").enabled, !hides);
  EXPECT_EQ(programLog(), "");
  const int expectedShowings =
      (input.input == Input::rightClickFace || input.input == Input::menuExit) && menuBuilt ? 1 : 0;
  EXPECT_EQ(menuShowings(), expectedShowings);
  if (input.input == Input::charts) {
    // Once the configuration names the chart page it is opened; before, the
    // empty address is refused.
    EXPECT_EQ(p.shell.calls.size(), step > 0 ? 1u : 0u);
  } else {
    EXPECT_TRUE(p.shell.calls.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(EachInputAtEachStep, StartupInputTest,
                         ::testing::Combine(::testing::ValuesIn(kInputs), ::testing::Range(0, 5)),
                         [](const ::testing::TestParamInfo<std::tuple<InputCase, int>>& param) {
                           std::string name = std::get<0>(param.param).name;
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name + "_during_" + std::to_string(std::get<1>(param.param));
                         });

// Of the held inputs that need the menu the last one counts, wherever in the
// start-up each came; a currency click keeps a slot of its own, handled
// first. A later start brings the window to the front at once, and a hide
// held before it is dropped.
struct HeldInputsCase {
  const char* name;
  std::vector<Input> inputs;  // one during each of the first fetches
  bool activated;             // a later start after the inputs
  bool visible;
  const char* currency;
};

const HeldInputsCase kHeldInputs[] = {
    {"minimise_then_the_tray_icon", {Input::minimiseImage, Input::trayClick}, false, true, "USD"},
    {"the_tray_icon_then_minimise",
     {Input::trayDoubleClick, Input::minimiseImage},
     false,
     false,
     "USD"},
    {"minimise_and_a_currency", {Input::minimiseImage, Input::currencyClick}, false, false, "EUR"},
    {"a_currency_and_minimise", {Input::currencyClick, Input::minimiseImage}, false, false, "EUR"},
    {"minimise_then_a_later_start", {Input::minimiseImage}, true, true, "USD"},
};

class HeldInputsTest : public StartupInputs,
                       public ::testing::WithParamInterface<HeldInputsCase> {};

TEST_P(HeldInputsTest, TheLastMenuInputWinsBesideTheCurrencyClick) {
  const HeldInputsCase& c = GetParam();
  p.http.answer(kConfigUrl, configDocument());
  p.http.holdCompletions = true;
  start();
  for (Input input : c.inputs) {
    give(input);
    p.http.complete();
  }
  if (c.activated) {
    frm->activate();
    EXPECT_TRUE(p.window.visible);
  }
  while (p.http.waiting()) p.http.complete();
  EXPECT_EQ(p.window.visible, c.visible);
  EXPECT_EQ(p.menus.created.at(0)->byKey("restore").enabled, !c.visible);
  EXPECT_EQ(p.menus.created.at(0)->byKey("minimize").enabled, c.visible);
  EXPECT_EQ(p.face.at(Control::lblFooterDate).caption, std::string("(") + c.currency + "INR)");
  EXPECT_EQ(p.window.unloads, 0);
  EXPECT_EQ(programLog(), "");
}

INSTANTIATE_TEST_SUITE_P(Orders, HeldInputsTest, ::testing::ValuesIn(kHeldInputs),
                         [](const auto& param) { return std::string(param.param.name); });

// A start-up that stalls before the menu exists still returns: a minimise
// held until then fails as it would have after the start-up, with the line
// of its own name, and the window stays shown.
TEST_F(StartupInputs, AMinimiseHeldThroughAStartupThatStallsIsLoggedUnderItsOwnName) {
  p.menus.fail = true;
  p.http.answer(kConfigUrl, configDocument());
  p.http.holdCompletions = true;
  start();
  give(Input::minimiseImage);
  while (p.http.waiting()) p.http.complete();
  ASSERT_EQ(frm->menu(), nullptr);
  EXPECT_TRUE(p.window.visible);
  EXPECT_EQ(programLog(),
            "09:05:07  : Form_Load() : ActiveX component can't create object : Exception\r\n"
            "09:05:07  : imgMinimize_Click : Object variable or With block variable not set : "
            "Exception\r\n");
}

// A held click meets the look that the start-up ended in: behind the error
// look the buttons are disabled and the click does nothing.
TEST_F(StartupTest, AClickHeldWhileTheFeedFailsIsDroppedWithTheErrorLook) {
  p.http.answer(kConfigUrl, configDocument());
  p.http.answerPrefix("http://exchange.test/feed", FakeHttp::Failed{"Timeout was reached"});
  p.http.holdCompletions = true;
  start();
  for (int i = 0; i < 3; ++i) p.http.complete();
  frm->onClick(Control::imgGBP);
  while (p.http.waiting()) p.http.complete();
  EXPECT_EQ(p.http.requests.size(), 5u);
  EXPECT_EQ(p.face.at(Control::lblConnectionStatus).caption, "Error in Connection...");
  EXPECT_TRUE(p.timers.created.at(0)->running()) << "the retries go on";
  EXPECT_EQ(p.face.at(Control::imgGBP).picture, "gbp");
}

// Only the last of several clicks made during the start-up counts.
TEST_F(StartupTest, TheLastClickHeldDuringTheStartupWins) {
  p.http.answer(kConfigUrl, configDocument());
  p.http.holdCompletions = true;
  start();
  frm->onClick(Control::imgGBP);
  p.http.complete();
  frm->onClick(Control::imgJPY);
  while (p.http.waiting()) p.http.complete();
  ASSERT_EQ(p.http.requests.size(), 6u);
  EXPECT_EQ(p.http.requests.back().url, "http://exchange.test/feed?app=kovap&cur=JPY");
  EXPECT_EQ(p.face.at(Control::lblFooterDate).caption, "(JPYINR)");
}

// Each owner's fetches go through a transfer of its own, the feed's with
// the shorter time-out: a quote must not look live for long when it is not.
TEST_F(StartupTest, DocumentsAndTheFeedHaveTransfersAndTimeOutsOfTheirOwn) {
  p.http.answer(kConfigUrl, configDocument());
  start();
  ASSERT_EQ(p.http.requests.size(), 5u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(p.http.requests[i].timeout, HttpTransfer::kDocumentTimeout) << p.http.requests[i].url;
  }
  for (std::size_t i = 3; i < 5; ++i) {
    EXPECT_EQ(p.http.requests[i].timeout, HttpTransfer::kFeedTimeout) << p.http.requests[i].url;
  }
}

TEST_F(StartupTest, RetryThatSucceedsKeepsTheGadgetUpWithOneTrayIcon) {
  p.http.answer(kConfigUrl, std::string("<html><body>proxy error</body></html>"));
  p.http.answer(kConfigUrl, configDocument());
  p.messageBox.answers = {MessageResult::Yes};
  start();
  EXPECT_EQ(requestsFor(kConfigUrl), 2);
  EXPECT_EQ(p.window.unloads, 0);
  EXPECT_EQ(p.tray.adds, 1);
  EXPECT_TRUE(p.tray.present);
  EXPECT_EQ(p.menus.created.size(), 1u);  // the first run stood down after its read
  EXPECT_EQ(frm->settings().MWURL, "http://exchange.test/feed?app=kovap");
  EXPECT_FALSE(frm->configurationUnread());
}

TEST_F(StartupTest, RetryThatFailsAgainEndsOnTheUsersNo) {
  p.http.answer(kConfigUrl, std::string(""));
  p.messageBox.answers = {MessageResult::Yes, MessageResult::No};
  start();
  EXPECT_EQ(requestsFor(kConfigUrl), 2);
  EXPECT_EQ(p.messageBox.shown.size(), 2u);
  EXPECT_EQ(p.window.unloads, 1);
  EXPECT_EQ(p.tray.adds, 1);
  EXPECT_EQ(programLog(), "09:05:07  : Config File not found: MWConfig.xml : ERROR:  : \r\n");
}

// A termination while the retry dialog waits ends the program as any
// termination does: no refusal line, not counted as a configuration unread.
// It reaches the window first and closes the box as if with No (Linux), or
// the box goes without an answer first (Windows).
TEST_F(StartupTest, TerminationDuringTheRetryDialogIsNoAnswer) {
  for (const bool windowFirst : {true, false}) {
    SCOPED_TRACE(windowFirst ? "the window first" : "the box first");
    p.fileSystem.files.clear();
    p.window.unloads = 0;
    p.http.answer(kConfigUrl, std::string(""));
    p.messageBox.answers = {windowFirst ? MessageResult::No : MessageResult::None};
    p.messageBox.onShow = [&](const test::FakeMessageBox::Shown&) {
      if (windowFirst) frm->unload();
    };
    start();
    EXPECT_EQ(p.window.unloads, 1);
    EXPECT_FALSE(p.tray.present);
    EXPECT_FALSE(frm->configurationUnread());
    EXPECT_EQ(requestsFor(kConfigUrl), windowFirst ? 1 : 2);
    EXPECT_EQ(programLog(), "");
  }
}

TEST_F(StartupTest, TaskbarArithmeticOverflowStopsTheSequence) {
  p.window.taskbar = {0, -2147483647, 0, 2147483647};
  p.http.answer(kConfigUrl, configDocument());
  start();
  EXPECT_NE(programLog().find("Form_Load() : Overflow : Exception"), std::string::npos);
  EXPECT_EQ(p.tray.adds, 0);
  EXPECT_TRUE(p.http.requests.empty());
  EXPECT_EQ(p.window.unloads, 0);  // stalled, not ended
}

TEST_F(StartupTest, ReadOnlyProgramFolderLogsToTheUsersDataFolder) {
  p.program.writable = false;
  p.fileSystem.folders.insert("/home/tester/.local/share");
  p.http.answer(kConfigUrl, FakeHttp::Failed{"Timeout was reached"});
  start();
  EXPECT_EQ(frm->programFolder(), "/home/tester/.local/share/marketwatch");
  EXPECT_EQ(p.fileSystem.files.count("/home/tester/.local/share/marketwatch/AppLog_14122024.log"),
            1u);
}

TEST_F(StartupTest, LaterStartBringsAHiddenGadgetBackLikeTheTrayIcon) {
  p.http.answer(kConfigUrl, configDocument());
  start();
  frm->onClick(Control::imgMinimize);
  ASSERT_FALSE(p.window.visible);
  frm->activate();
  EXPECT_TRUE(p.window.visible);
  auto* menu = p.menus.created.at(0);
  EXPECT_FALSE(menu->byKey("restore").enabled);
  EXPECT_TRUE(menu->byKey("minimize").enabled);
}

TEST_F(StartupTest, ClosingRemovesTheTrayIconOnceAndStopsTheTicker) {
  p.http.answer(kConfigUrl, configDocument());
  start();
  frm->onClick(Control::imgClose);
  EXPECT_EQ(p.window.unloads, 1);
  EXPECT_FALSE(p.tray.present);
  EXPECT_EQ(p.tray.removes, 3);  // each closing notification tries; only the first finds it
  for (auto* t : p.timers.created) EXPECT_FALSE(t->running());
}

}  // namespace
}  // namespace mw
