// The popup menu's item model, through the fake menu that the logic's tests
// use, against the table of cases that both real menus meet too
// (platform/menu_cases.h): the fake keeps and shows its items as they do.
#include <gtest/gtest.h>

#include "fakes/fake_image_list.h"
#include "fakes/fake_popup_menu.h"
#include "platform/menu_cases.h"

namespace mw::test {
namespace {

TEST(FakePopupMenuTest, MeetsTheSharedMenuCases) {
  const FakeImageList icons = FakeImageList::icons16();
  const ShowMenu show = [](PopupMenuObject& menu) {
    return shownByModel(static_cast<FakePopupMenu&>(menu).items);
  };
  for (const MenuCase& c : menuCases()) {
    FakePopupMenu menu;
    menu.IconList(icons);
    EXPECT_EQ(mismatch(c, menu, show), "") << c.name;
  }
}

}  // namespace
}  // namespace mw::test
