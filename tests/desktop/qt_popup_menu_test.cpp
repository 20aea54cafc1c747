/*
 * Follows a popup menu object from the items added to it, through the QMenu it shows, to the item
 * number its handler receives. The fixture owns the object and shows it at a fixed point; the
 * tests then read the QMenu's actions or click them with synthetic mouse events. A choice travels
 * through the event queue, so the loop must run before clicks is checked. Two tests destroy the
 * object early, one inside the handler and one with a choice still queued.
 */
#include "platform/qt/desktop/qt_popup_menu.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QTest>
#include <string>
#include <utility>
#include <vector>

#include "app/gadget_menu.h"
#include "fakes/fake_face.h"
#include "fakes/fake_image_list.h"
#include "fakes/fake_services.h"
#include "fakes/fake_window.h"
#include "fakes/memory_file_system.h"
#include "platform/callback_barrier.h"
#include "platform/failure.h"
#include "platform/menu_cases.h"
#include "platform/qt/desktop/icons16.h"
#include "support/error_log.h"

namespace mw {
namespace {

// Icons have no comparison of their own, so both sides are drawn at 16 by 16 and compared as
// images.
QImage picture(const QIcon& icon) { return icon.pixmap(QSize(16, 16)).toImage(); }

// The visible, non-separator actions of a menu, as their texts.
QStringList texts(const QMenu* menu) {
  QStringList out;
  for (const QAction* a : menu->actions())
    out << (a->isSeparator() ? QStringLiteral("-") : a->text());
  return out;
}

// Looks at one level only, so an entry of a submenu needs that submenu passed in. The ampersand is
// part of the text: "Restore" would not find "&Restore". Gives null when nothing matches.
QAction* actionNamed(const QMenu* menu, const QString& text) {
  for (QAction* a : menu->actions()) {
    if (a->text() == text) return a;
  }
  return nullptr;
}

class QtPopupMenuTest : public ::testing::Test {
 protected:
  std::unique_ptr<PopupMenuObject> owned = std::make_unique<QtPopupMenu>();
  // The same object as owned, seen as its concrete type; not to be used after owned is reset.
  QtPopupMenu* menu = static_cast<QtPopupMenu*>(owned.get());
  test::FakeImageList icons = test::FakeImageList::icons16();
  std::vector<std::int32_t> clicks;

  void SetUp() override {
    menu->IconList(icons);
    menu->setClickHandler([this](std::int32_t item) { clicks.push_back(item); });
  }
  void TearDown() override {
    // Released before the events run, so that whatever is still queued for the object is dealt
    // with here, while clicks exists, and not during the next test.
    owned.reset();
    QApplication::processEvents();  // pending deletions and clicks of this test
  }

  // Fatal assertions cannot be used in a function that returns a value, so a failure is noted here
  // and null returned; callers assert on the pointer before they use it.
  QMenu* show() {
    menu->ShowAtCursor(100, 100, 0, PopupMenuObject::kTrue);
    QMenu* shown = menu->shownMenu();
    EXPECT_NE(shown, nullptr);
    if (shown) {
      EXPECT_TRUE(QTest::qWaitForWindowExposed(shown));
    }
    return shown;
  }
  // The position is in the coordinates of the menu that holds the action, so an entry of a submenu
  // must be clicked through the submenu itself.
  static void click(QMenu* shown, QAction* action) {
    ASSERT_NE(action, nullptr);
    QTest::mouseClick(shown, Qt::LeftButton, {}, shown->actionGeometry(action).center());
  }
};

// The gadget's own menu, built by its logic, as the user sees it.
TEST_F(QtPopupMenuTest, ShowsTheGadgetMenuWithSubmenusSeparatorsAndIcons) {
  test::FakeWindow window;
  test::FakeFace face;
  test::FakeShell shell;
  test::FakeTray tray;
  test::MemoryFileSystem fs;
  test::FakeClock clock;
  ErrorLog log(fs, clock);
  const std::string folder = "/logs";
  Reporter report(log, folder);
  ShellOpen opener(shell, "Gadget");
  // The gadget's logic gets the fixture's own pointer, so the menu it builds can be read through
  // menu.
  TrayState trayState(window, tray, owned, report);
  ConfigSettings settings;
  settings.SITEURL = "http://www.zelora.example/";
  settings.MARKETURL = "http://www.zelora.example/market";
  GadgetMenu gadgetMenu(GadgetMenu::Context{window, face, shell, opener, owned, trayState, settings,
                                            report, "WWW.ZELORA.EXAMPLE", "Version 1.0.25", [] {}});
  gadgetMenu.createMenus();
  // Failures are logged to this in-memory file system, so a file here means that something went
  // wrong during the build.
  ASSERT_TRUE(fs.files.empty()) << "the build failed";
  menu->RestoreMenu("SysTray");

  QMenu* shown = show();
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(texts(shown), (QStringList{"WWW.ZELORA.EXAMPLE", "Quick Links", "-", "A&bout", "-",
                                       "Mi&nimize", "&Restore", "-", "E&xit"}));
  QAction* quickLinks = actionNamed(shown, "Quick Links");
  ASSERT_NE(quickLinks, nullptr);
  ASSERT_NE(quickLinks->menu(), nullptr);
  EXPECT_EQ(texts(quickLinks->menu()),
            (QStringList{"Market Data", "Circulars", "Press Release", "Press Coverage", "Events",
                         "Currency Updates"}));
  QAction* about = actionNamed(shown, "A&bout");
  ASSERT_NE(about->menu(), nullptr);
  EXPECT_EQ(texts(about->menu()), QStringList{"Version 1.0.25"});
  EXPECT_FALSE(actionNamed(shown, "&Restore")->isEnabled());
  EXPECT_TRUE(actionNamed(shown, "Mi&nimize")->isEnabled());

  // Each icon index finds its picture through the list's key.
  const std::pair<QAction*, const char*> pictures[] = {
      {actionNamed(shown, "WWW.ZELORA.EXAMPLE"), "zelora"},
      {actionNamed(shown, "&Restore"), "maximize"},
      {actionNamed(quickLinks->menu(), "Press Coverage"), "pr"},
      {actionNamed(about->menu(), "Version 1.0.25"), "about"},
  };
  for (const auto& [action, key] : pictures) {
    ASSERT_NE(action, nullptr) << key;
    // Two missing pictures would compare as equal, so the expected one is checked first.
    ASSERT_FALSE(icon16(key).isNull()) << key << " is missing from the resources";
    EXPECT_EQ(picture(action->icon()), picture(icon16(key))) << key;
  }
  EXPECT_TRUE(shown->actions()[2]->icon().isNull()) << "a separator has no picture";
}

// What a showing lays out, read from the menu it pops up.
test::ShownMenu shownOf(const QMenu* menu) {
  // Calls itself for submenus. An entry without a submenu and one whose submenu is empty both give
  // an empty list.
  test::ShownMenu out;
  for (const QAction* a : menu->actions()) {
    out.push_back(test::ShownMenuItem{a->isSeparator() ? "-" : a->text().toStdString(),
                                      a->isEnabled(), !a->isSeparator() && !a->icon().isNull(),
                                      a->menu() ? shownOf(a->menu()) : test::ShownMenu{}});
  }
  return out;
}

TEST(QtPopupMenuCases, MeetsTheSharedMenuCases) {
  const test::FakeImageList icons = test::FakeImageList::icons16();
  const test::ShowMenu show = [](PopupMenuObject& object) {
    auto& menu = static_cast<QtPopupMenu&>(object);
    menu.ShowAtCursor(100, 100, 0, PopupMenuObject::kTrue);
    QMenu* shown = menu.shownMenu();
    if (!shown) return test::ShownMenu{};
    // Copied out before the menu is hidden, so the result does not depend on how long the QMenu
    // lives.
    test::ShownMenu read = shownOf(shown);
    shown->hide();
    return read;
  };
  for (const test::MenuCase& c : test::menuCases()) {
    // A new object for each case, so no items carry over from the one before.
    QtPopupMenu menu;
    menu.IconList(icons);
    EXPECT_EQ(test::mismatch(c, menu, show), "") << c.name;
  }
  QApplication::processEvents();  // the menus' deferred deletions
}

TEST_F(QtPopupMenuTest, AnOpenMenuFollowsItemEnabled) {
  menu->AddItem("Mi&nimize", "", 0, 0, -1, 0, true, "minimize");
  menu->AddItem("&Restore", "", 0, 0, -1, 0, false, "restore");
  QMenu* shown = show();
  ASSERT_NE(shown, nullptr);
  // The menu is not shown again: the changes have to reach the actions already on the screen. One
  // item goes on and the other off, so a change in one direction only would be noticed.
  menu->ItemEnabled(menu->IndexForKey("restore"), true);
  menu->ItemEnabled(menu->IndexForKey("minimize"), false);
  EXPECT_TRUE(actionNamed(shown, "&Restore")->isEnabled());
  EXPECT_FALSE(actionNamed(shown, "Mi&nimize")->isEnabled());
}

TEST_F(QtPopupMenuTest, AChosenItemReachesTheHandlerAfterTheMenuHasClosed) {
  // Items are numbered in the order they are added, across levels and separators: Quick Links is
  // 1, Market Data 2, the separator 3 and E&xit 4.
  menu->AddItem("Quick Links", "", 0, 0, -1, 0, true, "QL");
  menu->AddItem("Market Data", "", -32768, 1, -1, 0, true, "http://m.example/");
  menu->AddItem("-", "", 0, 0, -1, 0, true, "");
  menu->AddItem("E&xit", "", 0, 0, -1, 0, true, "close");

  QMenu* shown = show();
  ASSERT_NE(shown, nullptr);
  click(shown, actionNamed(shown, "E&xit"));
  EXPECT_TRUE(clicks.empty()) << "not inside QMenu's own handling";
  EXPECT_FALSE(shown->isVisible());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !clicks.empty(); }));
  EXPECT_EQ(clicks, std::vector<std::int32_t>{4});

  // An item of a submenu gives its own index.
  shown = show();
  ASSERT_NE(shown, nullptr);
  QMenu* sub = actionNamed(shown, "Quick Links")->menu();
  ASSERT_NE(sub, nullptr);
  // Opened by hand beside its parent entry, because a synthetic click needs the submenu laid out
  // and on show. popup() takes screen coordinates, hence the mapping.
  sub->popup(shown->mapToGlobal(shown->actionGeometry(sub->menuAction()).topRight()));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(sub));
  click(sub, actionNamed(sub, "Market Data"));
  // The 4 from the first choice is still in the list, so the second choice is complete at size 2
  // and is the last element.
  ASSERT_TRUE(QTest::qWaitFor([&] { return clicks.size() == 2; }));
  EXPECT_EQ(clicks.back(), 2);
}

TEST_F(QtPopupMenuTest, TheHandlerMayDestroyTheMenuObject) {
  menu->AddItem("E&xit", "", 0, 0, -1, 0, true, "close");
  // Set after the reset, so it shows that the handler ran to its end with the object gone. Those
  // last lines still use the captures, which therefore have to outlive the menu object.
  bool released = false;
  menu->setClickHandler([this, &released](std::int32_t item) {
    // What the exit item does: empty the menu, then release the object.
    owned->ClearItems();
    owned.reset();
    released = true;
    clicks.push_back(item);
  });
  QMenu* shown = show();
  ASSERT_NE(shown, nullptr);
  QPointer<QMenu> watch(shown);
  click(shown, actionNamed(shown, "E&xit"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return released; }));
  EXPECT_EQ(owned, nullptr);
  EXPECT_EQ(clicks, std::vector<std::int32_t>{1});
  QApplication::processEvents();
  EXPECT_TRUE(watch.isNull()) << "the menu went with its object";
}

// A failure that escapes the handler ends at the one barrier, as the log's
// line under the menu's name; the menu goes on to take the next click.
TEST_F(QtPopupMenuTest, AFailureOutOfTheHandlerIsReportedAndTheMenuGoesOn) {
  menu->AddItem("E&xit", "", 0, 0, -1, 0, true, "close");
  std::vector<std::string> reported;
  // Receives uncaught failures for as long as it is in scope, so it has to be there before the
  // first click.
  const UncaughtReportScope scope([&](const std::string& where, const std::string& what) {
    reported.push_back(where + " : " + what);
  });
  bool fail = true;
  menu->setClickHandler([&](std::int32_t item) {
    // exchange() gives the old value and stores false: the first call throws, the second records
    // its item.
    if (std::exchange(fail, false)) throw Failure("Object variable or With block variable not set");
    clicks.push_back(item);
  });
  for (int round = 0; round < 2; ++round) {
    QMenu* shown = show();
    ASSERT_NE(shown, nullptr);
    click(shown, actionNamed(shown, "E&xit"));
    // Round 0 is over once the handler has cleared fail, as it threw before recording anything;
    // round 1 is over once the item is in clicks.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !fail && (round == 0 || !clicks.empty()); }));
  }
  EXPECT_EQ(reported, std::vector<std::string>{
                          "popup menu : Object variable or With block variable not set"});
  EXPECT_EQ(clicks, std::vector<std::int32_t>{1});
}

TEST_F(QtPopupMenuTest, AClickQueuedForAnObjectThatIsGoneIsDropped) {
  menu->AddItem("E&xit", "", 0, 0, -1, 0, true, "close");
  QMenu* shown = show();
  ASSERT_NE(shown, nullptr);
  // trigger() chooses the item without a mouse event. Nothing runs the loop before the reset, so
  // the choice is still waiting when its object goes.
  actionNamed(shown, "E&xit")->trigger();  // the click is now queued
  owned.reset();
  QApplication::processEvents();
  // The handler writes to the fixture, which is still alive, so a late delivery would show up
  // here.
  EXPECT_TRUE(clicks.empty());
}

}  // namespace
}  // namespace mw
