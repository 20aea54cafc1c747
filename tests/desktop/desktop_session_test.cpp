/*
 * Moves and clicks the real pointer over a tray icon and its popup menu, on a desktop with a
 * running panel. The fixture puts the icon in the panel and records the codes its callback
 * delivers; a test may also set react to act on each code. Input goes out through the X server and
 * comes back as Qt events, so results are read only after a wait that runs the event loop. The
 * second test joins the parts: a right click's code shows the menu, and a choice in it ends in a
 * handler that destroys the menu object.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QProcess>
#include <QScreen>
#include <QTest>

#include "platform/qt/desktop/icons16.h"
#include "platform/qt/desktop/qt_popup_menu.h"
#include "platform/qt/desktop/qt_tray_icon.h"

namespace mw {
namespace {

// Real pointer input through the X server, as the user gives it.
void xdotool(const QStringList& arguments) {
  // A fatal assertion leaves only this helper: the test is marked as failed, but the caller goes
  // on.
  ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), arguments), 0)
      << arguments.join(' ').toStdString();
}

// Button 1 is the left and 3 the right; repeated clicks come 60 ms apart, close enough to count as
// a double-click.
void clickAt(const QPoint& at, int button, int repeat = 1) {
  xdotool({"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "--repeat",
           QString::number(repeat), "--delay", "60", QString::number(button)});
}

class TrayOnADesktop : public ::testing::Test {
 protected:
  // The icon's callback uses messages and react, so both are declared before it and outlive it.
  std::vector<int> messages;
  std::function<void(int)> react;  // what the gadget does with a message
  QtTrayIcon icon{icon16("zelora"), [this](int code) {
                    messages.push_back(code);
                    if (react) react(code);
                  }};

  void SetUp() override {
    ASSERT_TRUE(QTest::qWaitFor([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, 10000));
    ASSERT_TRUE(icon.add(" Zelora RazireVidiz "));
    // Embedded in the panel along the bottom edge (40 pixels high).
    ASSERT_TRUE(QTest::qWaitFor(
        [this] {
          const QRect g = icon.systemTrayIcon().geometry();
          return g.isValid() && g.top() >= 728;
        },
        10000))
        << "the icon never reached the panel";
    messages.clear();
  }
  void TearDown() override { icon.remove(); }

  QPoint iconCentre() { return icon.systemTrayIcon().geometry().center(); }

  // The expected count only ends the first wait early. The whole list is returned, so a surplus
  // code fails the comparison just as a missing one does.
  std::vector<int> after(const QPoint& at, int button, int repeat, std::size_t expected) {
    messages.clear();
    clickAt(at, button, repeat);
    (void)QTest::qWaitFor([&] { return messages.size() >= expected; }, 5000);
    QTest::qWait(300);  // nothing more may follow
    return messages;
  }
};

TEST_F(TrayOnADesktop, ClicksOnTheIconBecomeTheTraysMouseMessages) {
  EXPECT_EQ(after(iconCentre(), 1, 1, 1), std::vector<int>{514});
  // Past the double-click interval, the next click cannot be joined to this one.
  QTest::qWait(QApplication::doubleClickInterval() + 100);
  EXPECT_EQ(after(iconCentre(), 3, 1, 1), std::vector<int>{517});
  QTest::qWait(QApplication::doubleClickInterval() + 100);
  EXPECT_EQ(after(iconCentre(), 1, 2, 3), (std::vector<int>{514, 515, 514}));
}

TEST_F(TrayOnADesktop, ARightClickOpensTheMenuAtThePointerAndAChoiceArrivesAfterItCloses) {
  std::unique_ptr<PopupMenuObject> cP = std::make_unique<QtPopupMenu>();
  // Borrowed from cP, so it dangles once the handler has reset cP.
  auto* menu = static_cast<QtPopupMenu*>(cP.get());
  menu->AddItem("Mi&nimize", "", 0, 0, -1, 0, true, "minimize");
  menu->AddItem("&Restore", "", 0, 0, -1, 0, false, "restore");
  menu->AddItem("-", "", 0, 0, -1, 0, true, "");
  menu->AddItem("E&xit", "", 0, 0, -1, 0, true, "close");
  menu->StoreMenu("SysTray");

  QPoint pointer;
  std::vector<std::int32_t> chosen;
  // Starts as true, so the check below also fails if the handler never ran.
  bool menuOpenAtClick = true;
  menu->setClickHandler([&](std::int32_t item) {
    chosen.push_back(item);
    menuOpenAtClick = QApplication::activePopupWidget() != nullptr;
    cP->ClearItems();
    cP.reset();  // as the exit item does
  });
  // What the gadget does with a right release over its icon.
  react = [&](int code) {
    if (code != TrayIcon::kRightButtonUp || !cP) return;
    pointer = QCursor::pos();
    // The menu is stored again while it is still open. ShowAtCursor therefore has to return
    // without waiting for a choice, or cP could be null by the next line.
    cP->RestoreMenu("SysTray");
    cP->ShowAtCursor(pointer.x(), pointer.y(), 0, PopupMenuObject::kTrue);
    cP->StoreMenu("SysTray");
  };

  clickAt(iconCentre(), 3);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        QMenu* m = menu->shownMenu();
        return m && m->isVisible() && QApplication::activePopupWidget() == m;
      },
      5000))
      << "no menu after the right click";
  QMenu* shown = menu->shownMenu();
  // At the pointer, as far as Qt keeps it on the screen and off the panel
  // (40 pixels high) that the pointer is on.
  const QRect placed = shown->geometry();
  EXPECT_TRUE(shown->screen()->availableGeometry().contains(placed));
  // Growing the rectangle by 40 pixels allows for a menu pushed off the panel: with its bottom at
  // 727 and the pointer at 748, the grown edge at 767 still takes in the pointer.
  EXPECT_TRUE(placed.adjusted(-40, -40, 40, 40).contains(pointer))
      << placed.left() << "," << placed.top() << " " << placed.width() << "x" << placed.height()
      << " pointer " << pointer.x() << "," << pointer.y();
  EXPECT_FALSE(shown->actions()[1]->isEnabled()) << "&Restore";

  QPointer<QMenu> watch(shown);
  // Actions count from 0 and items from 1, separators included, so action 3 is item 4.
  QAction* exit = shown->actions()[3];
  clickAt(shown->mapToGlobal(shown->actionGeometry(exit).center()), 1);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !chosen.empty(); }, 5000));
  EXPECT_EQ(chosen, std::vector<std::int32_t>{4});
  EXPECT_FALSE(menuOpenAtClick) << "the choice arrives after the menu has closed";
  EXPECT_EQ(cP, nullptr);
  QApplication::processEvents();
  EXPECT_TRUE(watch.isNull());
}

}  // namespace
}  // namespace mw
