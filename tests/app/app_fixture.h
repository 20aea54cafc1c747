#pragma once

#include <memory>
#include <string>

#include "fakes/fake_image_list.h"
#include "fakes/fake_popup_menu.h"
#include "fakes/fake_services.h"
#include "fakes/fake_window.h"
#include "fakes/log_capture.h"

namespace mw::test {

// A window, its tray icon and the menu object held in cP, as the window
// owns them; menu points at the object while cP holds it.
struct WindowFixture : LogCapture {
  FakeWindow window;
  FakeTray tray;
  std::unique_ptr<PopupMenuObject> cP = std::make_unique<FakePopupMenu>();
  FakePopupMenu* menu = static_cast<FakePopupMenu*>(cP.get());
  // The face's menu icons, as the window hands them to the menu.
  FakeImageList icons = FakeImageList::icons16();

  WindowFixture() {
    menu->IconList(icons);
    menu->calls.clear();
  }

  // The two items that follow the window state, as the menu starts.
  void addStateItems() {
    menu->AddItem("Mi&nimize", "", 0, 0, 6, 0, true, "minimize");
    menu->AddItem("&Restore", "", 0, 0, 10, 0, false, "restore");
    menu->StoreMenu("SysTray");
    menu->calls.clear();
  }
  bool enabled(const std::string& key) { return menu->byKey(key).enabled; }
};

}  // namespace mw::test
