/*
 * Runs GadgetMenu against a fake window, tray, shell and menu, and checks the popup menu it
 * builds, the effect of choosing an item and the chart and news buttons. An address travels from
 * settings into an item's key when createMenus runs, and from there to the shell when cP_Click
 * gets that item's index. The effects are read back from the calls the fakes recorded, the unload
 * counter and the captured log lines. Tests that choose a standard item therefore build the menu
 * first, while the button tests need no menu at all.
 */
#include "app/gadget_menu.h"

#include <gtest/gtest.h>

#include "app_fixture.h"
#include "fakes/fake_face.h"

namespace mw::test {
namespace {

// Members are built in the order they are declared, and gadgetMenu takes the ones above it in its
// context, so it has to stay last. Some tests change settings after that and expect the new
// address to be used.
class GadgetMenuTest : public ::testing::Test, protected WindowFixture {
 protected:
  FakeFace face;
  FakeShell shell;
  ShellOpen shellOpen{shell, "Gadget"};
  TrayState trayState{window, tray, cP, report};
  ConfigSettings settings = [] {
    ConfigSettings s;
    s.SITEURL = "http://www.zelora.example/";
    s.MARKETURL = "http://www.zelora.example/market";
    s.CIRCULARSURL = "http://www.zelora.example/circulars";
    s.PRURL = "http://www.zelora.example/pr";
    s.PCURL = "http://www.zelora.example/pc";
    s.EVENTSURL = "http://www.zelora.example/events";
    s.CURRENCYUPDATEURL = "http://www.zelora.example/cu";
    s.CHARTURL = "http://www.zelora.example/charts?cur=USD";
    s.NEWSURL = "https://www.zelora.example/news";
    return s;
  }();
  // Counts the unload requests; the callback does nothing else, so a test can go on after an exit
  // and look at what is left.
  int unloads = 0;
  GadgetMenu gadgetMenu{GadgetMenu::Context{window, face, shell, shellOpen, cP, trayState, settings,
                                            report, "WWW.ZELORA.EXAMPLE", "Version 1.0.25",
                                            [this] { ++unloads; }}};

  void SetUp() override { window.visible = true; }

  // Chooses the first item that has the key.
  void choose(const std::string& key) {
    // Index 0 means that no item has the key, as items count from 1. The ASSERT leaves only this
    // helper, not the calling test. Clearing the recorded calls afterwards makes later checks see
    // just what the click did.
    const std::int32_t index = menu->IndexForKey(key);
    ASSERT_NE(index, 0) << key;
    menu->calls.clear();
    window.calls.clear();
    gadgetMenu.cP_Click(index);
  }
};

// The parent column holds the 1-based row of the parent: 2 puts an item under Quick Links, 10 puts
// the version under About, and 0 is the top level. Rows that open a page have -32768 as item data
// and their address as key.
TEST_F(GadgetMenuTest, BuildsTheSixteenItemsInOrderAndStoresThem) {
  struct Expected {
    const char* caption;
    const char* secondText;
    std::int32_t itemData, parent, icon;
    bool enabled;
    std::string key;
  };
  const std::vector<Expected> rows = {
      {"WWW.ZELORA.EXAMPLE", "", -32768, 0, 6, true, settings.SITEURL},
      {"Quick Links", "QL", 0, 0, 10, true, "QL"},
      {"Market Data", "", -32768, 2, 2, true, settings.MARKETURL},
      {"Circulars", "", -32768, 2, 3, true, settings.CIRCULARSURL},
      {"Press Release", "", -32768, 2, 9, true, settings.PRURL},
      {"Press Coverage", "", -32768, 2, 9, true, settings.PCURL},
      {"Events", "", -32768, 2, 5, true, settings.EVENTSURL},
      {"Currency Updates", "", -32768, 2, 12, true, settings.CURRENCYUPDATEURL},
      {"-", "", 0, 0, -1, true, ""},
      {"A&bout", "", 0, 0, 1, true, "about"},
      {"Version 1.0.25", "", 0, 10, 1, true, "version"},
      {"-", "", 0, 0, -1, true, ""},
      {"Mi&nimize", "", 0, 0, 7, true, "minimize"},
      {"&Restore", "", 0, 0, 11, false, "restore"},
      {"-", "", 0, 0, -1, true, ""},
      {"E&xit", "", 0, 0, 4, true, "close"},
  };
  // An item from an earlier build must not survive: if createMenus did not clear first, seventeen
  // items would be stored instead of sixteen.
  menu->AddItem("left over", "", 0, 0, -1, 0, true, "old");
  menu->calls.clear();

  gadgetMenu.createMenus();

  EXPECT_EQ(menu->calls.front(), "ClearItems");
  EXPECT_EQ(menu->calls.back(), "StoreMenu SysTray");
  const std::vector<MenuItems::ItemPtr> stored = menu->stored("SysTray");
  // The loop below indexes stored by the row count, so a shorter menu has to end the test here.
  ASSERT_EQ(stored.size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "row " << i + 1);
    const MenuItem& item = *stored[i];
    EXPECT_EQ(item.caption, rows[i].caption);
    EXPECT_EQ(item.secondText, rows[i].secondText);
    EXPECT_EQ(item.itemData, rows[i].itemData);
    EXPECT_EQ(item.parentIndex, rows[i].parent);
    EXPECT_EQ(item.iconIndex, rows[i].icon);
    EXPECT_EQ(item.flag, 0);
    EXPECT_EQ(item.enabled, rows[i].enabled);
    EXPECT_EQ(item.key, rows[i].key);
  }
  EXPECT_TRUE(lines().empty());
}

// Currency Updates is the eighth item, so seven are in the menu when the failure strikes. Storing
// is the last step of the build and is not reached, which leaves nothing under SysTray.
TEST_F(GadgetMenuTest, AFailedBuildKeepsItsItemsButStoresNothing) {
  menu->failOn = "AddItem Currency Updates";
  gadgetMenu.createMenus();
  EXPECT_EQ(menu->items.current().size(), 7u);
  EXPECT_EQ(menu->items.stored("SysTray"), nullptr);
  EXPECT_EQ(lines(), std::vector<std::string>{
                         reportLine("createMenus", "Injected failure: AddItem Currency Updates")});
}

// choose empties window.calls before each click, so each expected list holds the steps of one
// click alone. The enabled flags must swap both ways, leaving just one of the two items available
// at a time.
TEST_F(GadgetMenuTest, MinimizeAndRestoreSwapTheItemsAndTheWindow) {
  gadgetMenu.createMenus();
  choose("minimize");
  EXPECT_EQ(window.calls, std::vector<std::string>{"hide"});
  EXPECT_TRUE(enabled("restore"));
  EXPECT_FALSE(enabled("minimize"));

  choose("restore");
  EXPECT_EQ(window.calls, (std::vector<std::string>{"normal", "foreground", "show"}));
  EXPECT_FALSE(enabled("restore"));
  EXPECT_TRUE(enabled("minimize"));
  EXPECT_EQ(unloads, 0);
  EXPECT_TRUE(shell.calls.empty());
}

TEST_F(GadgetMenuTest, ExitEmptiesAndReleasesTheMenuThenUnloads) {
  gadgetMenu.createMenus();
  // With the emptying made to fail, neither the release nor the unload may follow: cP still holds
  // the menu, and Exit can be chosen again.
  menu->failOn = "ClearItems";  // the menu is emptied before anything else
  choose("close");
  EXPECT_NE(cP, nullptr);
  EXPECT_EQ(unloads, 0);
  EXPECT_EQ(lines(),
            std::vector<std::string>{reportLine("cP_Click", "Injected failure: ClearItems")});

  // Empties the log, so that the last check covers the second click only.
  fs.files.clear();
  menu->failOn.clear();
  // This click destroys the menu object, so the fixture's menu pointer dangles from here on and
  // must not be used again.
  choose("close");
  EXPECT_EQ(cP, nullptr);
  EXPECT_EQ(unloads, 1);
  EXPECT_TRUE(lines().empty());
}

TEST_F(GadgetMenuTest, CommandKeysComeBeforeTheLinkTest) {
  // A link item whose address happens to be "close" closes the program.
  menu->AddItem("odd link", "", GadgetMenu::kLinkItemData, 0, -1, 0, true, "close");
  // createMenus is not called here, as its own Exit item has the same key and would be found
  // first.
  choose("close");
  EXPECT_EQ(unloads, 1);
  EXPECT_TRUE(shell.calls.empty());
}

TEST_F(GadgetMenuTest, LinksOpenTheirAddressUnderTheHourglass) {
  gadgetMenu.createMenus();
  for (const std::string* address : {&settings.PCURL, &settings.MARKETURL, &settings.SITEURL}) {
    shell.calls.clear();
    choose(*address);
    // Stops before calls[0] is read when the click did not reach the shell.
    ASSERT_EQ(shell.calls.size(), 1u);
    const FakeShell::Call& call = shell.calls[0];
    EXPECT_EQ(call.file, *address);
    EXPECT_EQ(call.operation, "open");
    EXPECT_EQ(call.owner, 0) << "menu links have no owner window";
    EXPECT_EQ(call.show, 1) << "without parameters the shell asks for a normal window";
  }
  EXPECT_EQ(window.appPointer, MousePointer::Default);
}

// The pointer is back to its default by the time cP_Click returns, so the hourglass can only be
// seen from inside the shell call. The fake notes it there, then answers with a failure to show
// that the pointer is restored on that path too.
TEST_F(GadgetMenuTest, TheHourglassCoversTheShellCall) {
  struct PointerShell : FakeShell {
    FakeWindow* window = nullptr;
    MousePointer seen = MousePointer::Default;
    std::int32_t ShellExecute(WindowHandle o, const std::string& op, const std::string& f,
                              const std::string& p, const std::string& d, std::int32_t s) override {
      seen = window->appPointer;
      return FakeShell::ShellExecute(o, op, f, p, d, s);
    }
  } pointerShell;
  pointerShell.window = &window;
  pointerShell.result = 31;  // the shell cannot open it: no trace is left
  ShellOpen opener(pointerShell, "Gadget");
  // A second GadgetMenu over the same cP, because the fixture's own one is bound to the plain
  // shell. Both work on one menu object, so menu still finds the items built here.
  GadgetMenu m(GadgetMenu::Context{window, face, pointerShell, opener, cP, trayState, settings,
                                   report, "", "", [] {}});
  m.createMenus();
  m.cP_Click(menu->IndexForKey(settings.MARKETURL));
  EXPECT_EQ(pointerShell.seen, MousePointer::Hourglass);
  EXPECT_EQ(window.appPointer, MousePointer::Default);
  EXPECT_FALSE(opener.lastFailure().description.empty());
  EXPECT_TRUE(lines().empty());
}

TEST_F(GadgetMenuTest, ItemsWithoutACommandOrLinkDoNothing) {
  gadgetMenu.createMenus();
  // The empty key belongs to the separators; choose takes the first of them, item 9.
  for (const char* key : {"QL", "about", "version", ""}) {
    choose(key);
    EXPECT_TRUE(window.calls.empty()) << key;
    EXPECT_EQ(window.appPointer, MousePointer::Default);
  }
  EXPECT_TRUE(shell.calls.empty());
  EXPECT_EQ(unloads, 0);
  EXPECT_TRUE(lines().empty());
}

// The scheme is what stands before the first colon, in lower case: HTTP passes as http, while a
// Windows path is refused as scheme "c". A refusal is logged under cP_Click and must leave the
// pointer at its default.
TEST_F(GadgetMenuTest, OnlyWebAddressesReachTheShell) {
  struct Case {
    std::string address;
    bool opened;
    std::string logged;
  };
  const Case cases[] = {
      {"HTTP://WWW.ZELORA.EXAMPLE/", true, ""},
      {"https://www.zelora.example/x", true, ""},
      {"file:///etc/passwd", false, "Refused to open an address with the scheme \"file\""},
      {"javascript:alert(document.cookie)", false,
       "Refused to open an address with the scheme \"javascript\""},
      {"docs/readme.html", false, "Refused to open an address without a scheme"},
      {"/usr/bin/xterm", false, "Refused to open an address without a scheme"},
      {"C:\\Windows\\system32\\calc.exe", false,
       "Refused to open an address with the scheme \"c\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    fs.files.clear();
    shell.calls.clear();
    // The address has to be in place before createMenus, which copies it into the item key that
    // choose looks for.
    settings.PRURL = c.address;
    gadgetMenu.createMenus();
    choose(c.address);
    EXPECT_EQ(shell.calls.size(), c.opened ? 1u : 0u);
    EXPECT_EQ(window.appPointer, MousePointer::Default);
    if (c.opened) {
      EXPECT_TRUE(lines().empty());
    } else {
      EXPECT_EQ(lines(), std::vector<std::string>{reportLine("cP_Click", c.logged)});
    }
  }
}

TEST_F(GadgetMenuTest, AFailingChoiceIsLoggedUnderCpClick) {
  gadgetMenu.createMenus();
  // 99 lies beyond the sixteen items. The failure is logged and not passed on, so the test can go
  // on to the second case, a click after the menu object is gone.
  gadgetMenu.cP_Click(99);
  cP.reset();
  gadgetMenu.cP_Click(1);
  EXPECT_EQ(lines(), (std::vector<std::string>{reportLine("cP_Click", "Invalid item index"),
                                               reportLine("cP_Click", TrayState::kNoMenuObject)}));
}

TEST_F(GadgetMenuTest, ChartAndNewsButtonsOpenTheirPageWithTheWindowAsOwner) {
  gadgetMenu.imgCharts_Click();
  gadgetMenu.imgNews_Click();
  ASSERT_EQ(shell.calls.size(), 2u);
  // Pointers into shell.calls stay valid only because no further shell call is made after this
  // point.
  const std::pair<const FakeShell::Call*, std::string> expected[] = {
      {&shell.calls[0], settings.CHARTURL}, {&shell.calls[1], settings.NEWSURL}};
  for (const auto& [call, address] : expected) {
    EXPECT_EQ(call->owner, window.handle());
    EXPECT_EQ(call->operation, "open");
    EXPECT_EQ(call->file, address);
    EXPECT_EQ(call->parameters, "");
    EXPECT_EQ(call->directory, "");
    EXPECT_EQ(call->show, 1);
  }
  EXPECT_EQ(face.at(Control::imgCharts).toolTip, "Charts");
  EXPECT_EQ(face.at(Control::imgNews).toolTip, "News");
  EXPECT_EQ(window.appPointer, MousePointer::Default) << "the buttons set no hourglass";
}

// The tooltip is set before the address is checked, so a refused button still gets it. Each
// refusal is logged under its own button's name, and the first does not keep the second from
// running.
TEST_F(GadgetMenuTest, ButtonsRefuseAddressesThatAreNotWebPages) {
  settings.CHARTURL = "file:///home/user/.bashrc";
  settings.NEWSURL = "smb://server/share/run.exe";
  gadgetMenu.imgCharts_Click();
  gadgetMenu.imgNews_Click();
  EXPECT_TRUE(shell.calls.empty());
  EXPECT_EQ(face.at(Control::imgCharts).toolTip, "Charts") << "the tooltip is still set";
  EXPECT_EQ(face.at(Control::imgNews).toolTip, "News");
  EXPECT_EQ(
      lines(),
      (std::vector<std::string>{
          reportLine("imgCharts_Click", "Refused to open an address with the scheme \"file\""),
          reportLine("imgNews_Click", "Refused to open an address with the scheme \"smb\"")}));
}

}  // namespace
}  // namespace mw::test
