// The Win32 popup menu: the menus it builds, read back from the system, and
// real showings under the test's own message loop, driven with the keys a
// user would press.
#include "platform/win32/desktop/win32_popup_menu.h"

#include <gtest/gtest.h>
#include <objbase.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "app/gadget_menu.h"
#include "fakes/fake_face.h"
#include "fakes/fake_image_list.h"
#include "fakes/fake_services.h"
#include "fakes/fake_window.h"
#include "fakes/memory_file_system.h"
#include "platform/failure.h"
#include "platform/menu_cases.h"
#include "platform/win32/support/art.h"
#include "platform/win32/support/handles.h"
#include "platform/win32/support/text.h"
#include "support/error_log.h"
#include "win32_message_pump.h"

namespace mw::win32 {
namespace {

using std::chrono::milliseconds;

// One menu item as the system holds it.
struct HeldItem {
  std::wstring text;  // "-" for a separator
  bool enabled = true;
  bool hasBitmap = false;
  HMENU submenu = nullptr;
  UINT id = 0;
};

HeldItem itemAt(HMENU menu, int position) {
  MENUITEMINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_SUBMENU | MIIM_BITMAP | MIIM_ID | MIIM_STRING;
  wchar_t text[256] = {};
  info.dwTypeData = text;
  info.cch = 255;
  HeldItem item;
  if (!GetMenuItemInfoW(menu, static_cast<UINT>(position), TRUE, &info)) {
    ADD_FAILURE() << "no item at " << position;
    return item;
  }
  item.text = (info.fType & MFT_SEPARATOR) != 0 ? L"-" : std::wstring(text);
  item.enabled = (info.fState & MFS_DISABLED) == 0;
  item.hasBitmap = info.hbmpItem != nullptr;
  item.submenu = info.hSubMenu;
  item.id = info.wID;
  return item;
}

std::vector<std::wstring> texts(HMENU menu) {
  std::vector<std::wstring> out;
  for (int i = 0; i < GetMenuItemCount(menu); ++i) out.push_back(itemAt(menu, i).text);
  return out;
}

using MenuHandle = OwnedMenu;

// Runs `action` from the message loop of an open menu, once it has been
// open for a moment: a thread timer, which that loop dispatches too.
std::function<void()>* pendingAction = nullptr;
void CALLBACK runPendingAction(HWND, UINT, UINT_PTR timer, DWORD) {
  KillTimer(nullptr, timer);
  if (pendingAction) (*pendingAction)();
}
UINT_PTR whileOpen(std::function<void()>& action, UINT afterMs = 100) {
  pendingAction = &action;
  return SetTimer(nullptr, 0, afterMs, &runPendingAction);
}

// Keys as the user types them, to the menu open on this thread.
void pressKeys(HWND window, std::initializer_list<WPARAM> keys) {
  for (const WPARAM key : keys) {
    PostMessageW(window, WM_KEYDOWN, key, 1);
    PostMessageW(window, WM_KEYUP, key, 0xC0000001);
  }
}

class Win32PopupMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The artwork's decoder needs COM on the thread, as the window's has.
    (void)CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    menu->IconList(icons);
    menu->setClickHandler([this](std::int32_t item) { clicks.push_back(item); });
  }
  void TearDown() override {
    owned.reset();
    pumpFor(milliseconds(20));  // clicks still queued go nowhere
    pendingAction = nullptr;
  }

  Art art;
  std::unique_ptr<PopupMenuObject> owned = Win32PopupMenuFactory(art).createPopupMenu();
  Win32PopupMenu* menu = static_cast<Win32PopupMenu*>(owned.get());
  test::FakeImageList icons = test::FakeImageList::icons16();
  std::vector<std::int32_t> clicks;
};

// The gadget's own menu, built by its logic, as the system holds it.
TEST_F(Win32PopupMenuTest, BuildsTheGadgetMenuWithSubmenusSeparatorsAndPictures) {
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
  TrayState trayState(window, tray, owned, report);
  ConfigSettings settings;
  settings.SITEURL = "http://www.zelora.example/";
  settings.MARKETURL = "http://www.zelora.example/market";
  GadgetMenu gadgetMenu(GadgetMenu::Context{window, face, shell, opener, owned, trayState, settings,
                                            report, "WWW.ZELORA.EXAMPLE", "Version 1.0.25", [] {}});
  gadgetMenu.createMenus();
  ASSERT_TRUE(fs.files.empty()) << "the build failed";
  menu->RestoreMenu("SysTray");

  const MenuHandle built(menu->buildMenu(96));
  ASSERT_NE(built, nullptr);
  HMENU top = built.get();
  EXPECT_EQ(texts(top),
            (std::vector<std::wstring>{L"WWW.ZELORA.EXAMPLE", L"Quick Links", L"-", L"A&bout", L"-",
                                       L"Mi&nimize", L"&Restore", L"-", L"E&xit"}));
  const HeldItem quickLinks = itemAt(top, 1);
  ASSERT_NE(quickLinks.submenu, nullptr);
  EXPECT_EQ(quickLinks.text, L"Quick Links") << "no second text beside a submenu";
  EXPECT_EQ(texts(quickLinks.submenu),
            (std::vector<std::wstring>{L"Market Data", L"Circulars", L"Press Release",
                                       L"Press Coverage", L"Events", L"Currency Updates"}));
  const HeldItem about = itemAt(top, 3);
  ASSERT_NE(about.submenu, nullptr);
  EXPECT_EQ(texts(about.submenu), std::vector<std::wstring>{L"Version 1.0.25"});
  EXPECT_FALSE(itemAt(top, 6).enabled) << "Restore";
  EXPECT_TRUE(itemAt(top, 5).enabled) << "Minimize";
  EXPECT_EQ(itemAt(top, 8).id, 16U) << "an item's command is its index";
  EXPECT_EQ(itemAt(quickLinks.submenu, 0).id, 3U);

  // Every item with an icon index shows its picture; separators have none.
  for (int i = 0; i < GetMenuItemCount(top); ++i) {
    const HeldItem item = itemAt(top, i);
    EXPECT_EQ(item.hasBitmap, item.text != L"-") << i;
  }
  for (HMENU sub : {quickLinks.submenu, about.submenu}) {
    for (int i = 0; i < GetMenuItemCount(sub); ++i) EXPECT_TRUE(itemAt(sub, i).hasBitmap) << i;
  }
}

// The pictures are drawn 16 logical pixels square for the window's DPI.
TEST_F(Win32PopupMenuTest, DrawsThePicturesForTheDpi) {
  menu->AddItem("A&bout", "", 0, 0, 1, 0, true, "about");
  menu->AddItem("Plain", "", 0, 0, -1, 0, true, "plain");
  for (const auto& [dpi, pixels] : {std::pair{96U, 16L}, {144U, 24L}, {192U, 32L}}) {
    const MenuHandle built(menu->buildMenu(dpi));
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_BITMAP;
    ASSERT_TRUE(GetMenuItemInfoW(built.get(), 0, TRUE, &info));
    BITMAP bitmap{};
    ASSERT_NE(GetObjectW(info.hbmpItem, sizeof bitmap, &bitmap), 0) << dpi;
    EXPECT_EQ(bitmap.bmWidth, pixels) << dpi;
    EXPECT_EQ(bitmap.bmHeight, pixels) << dpi;
    EXPECT_EQ(bitmap.bmBitsPixel, 32) << "alpha needs 32 bits";
    EXPECT_FALSE(itemAt(built.get(), 1).hasBitmap);
  }
}

// What a showing lays out, read back from the menu the system holds.
test::ShownMenu shownOf(HMENU menu) {
  test::ShownMenu out;
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    const HeldItem item = itemAt(menu, i);
    out.push_back(test::ShownMenuItem{toUtf8(item.text), item.enabled, item.hasBitmap,
                                      item.submenu ? shownOf(item.submenu) : test::ShownMenu{}});
  }
  return out;
}

TEST(Win32PopupMenuCases, MeetsTheSharedMenuCases) {
  (void)CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  Art art;
  const test::FakeImageList icons = test::FakeImageList::icons16();
  const test::ShowMenu show = [](PopupMenuObject& menu) {
    const MenuHandle built(static_cast<Win32PopupMenu&>(menu).buildMenu(96));
    return shownOf(built.get());
  };
  for (const test::MenuCase& c : test::menuCases()) {
    Win32PopupMenu menu(art);
    menu.IconList(icons);
    EXPECT_EQ(test::mismatch(c, menu, show), "") << c.name;
  }
}

TEST_F(Win32PopupMenuTest, WithoutAnIconListOrAnOwnerNothingIsShown) {
  Win32PopupMenu withoutList(art);
  EXPECT_THROW(withoutList.AddItem("x", "", 0, 0, 0, 0, true, ""), Failure);
  EXPECT_EQ(withoutList.AddItem("x", "", 0, 0, -1, 0, true, ""), 1) << "-1 is no icon";
  // An empty set shows nothing.
  EXPECT_EQ(menu->ShowAtCursor(10, 10, 0, PopupMenuObject::kTrue), 0);
  EXPECT_EQ(menu->shownMenu(), nullptr);
  // An owner that has gone.
  menu->AddItem("One", "", 0, 0, -1, 0, true, "one");
  const HWND gone =
      CreateWindowExW(0, L"Static", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(DestroyWindow(gone));
  menu->OwnerWindow(reinterpret_cast<WindowHandle>(gone));
  EXPECT_THROW(menu->ShowAtCursor(10, 10, 0, PopupMenuObject::kTrue), Failure);
}

// A real showing: the menu opens for its owner, follows ItemEnabled while it
// is open, and the chosen item reaches the handler only after the show
// operation has returned.
TEST_F(Win32PopupMenuTest, AChosenItemReachesTheHandlerAfterTheMenuHasClosed) {
  menu->AddItem("Quick Links", "", 0, 0, -1, 0, true, "QL");
  menu->AddItem("Market Data", "", -32768, 1, -1, 0, true, "http://m.example/");
  menu->AddItem("-", "", 0, 0, -1, 0, true, "");
  menu->AddItem("Mi&nimize", "", 0, 0, -1, 0, true, "minimize");
  menu->AddItem("E&xit", "", 0, 0, -1, 0, true, "close");

  bool wasOpen = false;
  UINT stateWhileOpen = 0;
  std::function<void()> choose = [&] {
    HMENU open = menu->shownMenu();
    wasOpen = open != nullptr;
    menu->ItemEnabled(menu->IndexForKey("minimize"), false);  // an open menu follows
    if (open) stateWhileOpen = GetMenuState(open, 2, MF_BYPOSITION);
    // The mnemonic, as the user types it: x for E&xit.
    PostMessageW(menu->ownWindow(), WM_CHAR, L'x', 1);
  };
  whileOpen(choose);
  EXPECT_EQ(menu->ShowAtCursor(100, 100, 0, PopupMenuObject::kTrue), 0);
  EXPECT_TRUE(wasOpen);
  EXPECT_NE(stateWhileOpen & MF_GRAYED, 0U);
  EXPECT_EQ(menu->shownMenu(), nullptr);
  EXPECT_TRUE(clicks.empty()) << "not inside the show operation";
  ASSERT_TRUE(pumpUntil([&] { return !clicks.empty(); }));
  EXPECT_EQ(clicks, std::vector<std::int32_t>{5});

  // An item of a submenu gives its own index; ShowAtPoint shows at the
  // pointer.
  std::function<void()> chooseInSubmenu = [&] {
    pressKeys(menu->ownWindow(), {VK_DOWN, VK_RIGHT, VK_RETURN});
  };
  whileOpen(chooseInSubmenu);
  EXPECT_EQ(menu->ShowAtPoint(10, 10, 20, 10, 20, 20, PopupMenuObject::kTrue), 0);
  ASSERT_TRUE(pumpUntil([&] { return clicks.size() == 2; }));
  EXPECT_EQ(clicks.back(), 2);

  // Closed without a choice, nothing comes.
  std::function<void()> cancel = [] { EndMenu(); };
  whileOpen(cancel);
  menu->ShowAtCursor(100, 100, 0, PopupMenuObject::kTrue);
  pumpFor(milliseconds(100));
  EXPECT_EQ(clicks.size(), 2U);
}

TEST_F(Win32PopupMenuTest, TheHandlerMayDestroyTheMenuObject) {
  menu->AddItem("E&xit", "", 0, 0, -1, 0, true, "close");
  bool released = false;
  menu->setClickHandler([this, &released](std::int32_t item) {
    // What the exit item does: empty the menu, then release the object.
    owned->ClearItems();
    owned.reset();
    released = true;
    clicks.push_back(item);
  });
  std::function<void()> choose = [&] { PostMessageW(menu->ownWindow(), WM_CHAR, L'x', 1); };
  whileOpen(choose);
  menu->ShowAtCursor(100, 100, 0, PopupMenuObject::kTrue);
  ASSERT_TRUE(pumpUntil([&] { return released; }));
  EXPECT_EQ(owned, nullptr);
  EXPECT_EQ(clicks, std::vector<std::int32_t>{1});
}

TEST_F(Win32PopupMenuTest, AClickQueuedForAnObjectThatIsGoneIsDropped) {
  menu->AddItem("E&xit", "", 0, 0, -1, 0, true, "close");
  std::function<void()> choose = [&] { PostMessageW(menu->ownWindow(), WM_CHAR, L'x', 1); };
  whileOpen(choose);
  menu->ShowAtCursor(100, 100, 0, PopupMenuObject::kTrue);  // the click is now queued
  owned.reset();
  pumpFor(milliseconds(100));
  EXPECT_TRUE(clicks.empty());
}

// A click goes to the item chosen as long as the current set holds it when
// the click is delivered; it is dropped otherwise.
TEST_F(Win32PopupMenuTest, AQueuedClickIsForTheCurrentSet) {
  menu->AddItem("E&xit", "", 0, 0, -1, 0, true, "close");
  menu->StoreMenu("one");
  std::function<void()> choose = [&] { PostMessageW(menu->ownWindow(), WM_CHAR, L'x', 1); };
  whileOpen(choose);
  menu->ShowAtCursor(100, 100, 0, PopupMenuObject::kTrue);
  menu->ClearItems();
  pumpFor(milliseconds(100));
  EXPECT_TRUE(clicks.empty());

  menu->RestoreMenu("one");
  whileOpen(choose);
  menu->ShowAtCursor(100, 100, 0, PopupMenuObject::kTrue);
  // What the tray does around every showing.
  menu->ClearItems();
  menu->RestoreMenu("one");
  ASSERT_TRUE(pumpUntil([&] { return !clicks.empty(); }));
  EXPECT_EQ(clicks, std::vector<std::int32_t>{1});
}

// What the tray's right-click does while the menu is still open: the open
// menu closes and the new showing takes its place.
TEST_F(Win32PopupMenuTest, AShowingAskedForWhileOpenReplacesTheMenu) {
  menu->AddItem("E&xit", "", 0, 0, -1, 0, true, "close");
  int openings = 0;
  HMENU first = nullptr;
  std::function<void()> second;
  std::function<void()> again = [&] {
    ++openings;
    first = menu->shownMenu();
    EXPECT_EQ(menu->ShowAtCursor(200, 200, 0, PopupMenuObject::kTrue), 0) << "returns at once";
    whileOpen(second);
  };
  second = [&] {
    ++openings;
    EXPECT_NE(menu->shownMenu(), nullptr);
    EXPECT_NE(menu->shownMenu(), first);
    PostMessageW(menu->ownWindow(), WM_CHAR, L'x', 1);
  };
  whileOpen(again);
  menu->ShowAtCursor(100, 100, 0, PopupMenuObject::kTrue);
  EXPECT_EQ(openings, 2);
  ASSERT_TRUE(pumpUntil([&] { return !clicks.empty(); }));
  EXPECT_EQ(clicks, std::vector<std::int32_t>{1});
}

// The object may go while its menu is open (the program ends from a message
// the menu's loop dispatched): the showing ends and returns safely.
TEST_F(Win32PopupMenuTest, TheObjectMayGoWhileItsMenuIsOpen) {
  menu->AddItem("E&xit", "", 0, 0, -1, 0, true, "close");
  Win32PopupMenu* shown = menu;
  std::function<void()> release = [&] { owned.reset(); };
  whileOpen(release);
  EXPECT_EQ(shown->ShowAtCursor(100, 100, 0, PopupMenuObject::kTrue), 0);
  EXPECT_EQ(owned, nullptr);
  pumpFor(milliseconds(100));
  EXPECT_TRUE(clicks.empty());
}

}  // namespace
}  // namespace mw::win32
