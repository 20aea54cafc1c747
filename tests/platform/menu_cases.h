#pragma once

// How every popup menu binding keeps and shows its items, as one table that
// each binding's test runs against its own menu object: Qt's on Linux,
// Win32's under Wine or on Windows, and the fake that the logic's tests use.
// A runner gives a fresh menu object with the face's menu icons as its icon
// list, and the way that binding's showing lays the menu out; it expects
// mismatch(case, menu, shown) to be "" for every case. No test framework
// here: the runners bring their own.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/failure.h"
#include "platform/menu_items.h"
#include "platform/popup_menu.h"

namespace mw::test {

// One entry of a menu as a showing lays it out.
struct ShownMenuItem {
  std::string text;  // the caption, then a tab and the second text; "-" a separator
  bool enabled = true;
  bool picture = false;
  std::vector<ShownMenuItem> submenu;
  friend bool operator==(const ShownMenuItem&, const ShownMenuItem&) = default;
};
using ShownMenu = std::vector<ShownMenuItem>;
// What a showing of the menu's current set lays out; empty when a showing
// shows nothing.
using ShowMenu = std::function<ShownMenu(PopupMenuObject&)>;

struct MenuCase {
  std::string name;
  // "" when the menu answers as every binding must.
  std::function<std::string(PopupMenuObject& menu, const ShowMenu& show)> run;
};

inline std::string describe(const ShownMenu& menu) {
  std::string out = "[";
  for (const ShownMenuItem& item : menu) {
    if (out.size() > 1) out += ", ";
    out += "\"" + item.text + "\"";
    if (!item.enabled) out += " disabled";
    if (item.picture) out += " pictured";
    if (!item.submenu.empty()) out += " " + describe(item.submenu);
  }
  return out + "]";
}

inline std::string expectShown(const ShownMenu& shown, const ShownMenu& expected) {
  if (shown == expected) return "";
  return "shows " + describe(shown) + ", not " + describe(expected);
}

// The failure's text when the call raises, else "".
inline std::string failureOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const Failure& e) {
    return e.what();
  }
  return "";
}

// What a showing of a model's current set lays out, as every binding lays
// it out: items in order, an item that others name as parent opening their
// submenu (without its second text), a picture for an item with an icon.
inline ShownMenu shownByModel(const MenuItems& items) {
  const auto level = [&](const auto& self, const MenuItem* parent) -> ShownMenu {
    ShownMenu out;
    for (const MenuItems::ItemPtr& item : items.current()) {
      if (item->parent.get() != parent) continue;
      ShownMenuItem shown{item->caption, item->enabled, false, {}};
      if (item->caption != "-") {
        shown.picture = !item->iconKey.empty();
        if (items.opensSubmenu(*item)) {
          shown.submenu = self(self, item.get());
        } else if (!item->secondText.empty()) {
          shown.text += "\t" + item->secondText;
        }
      }
      out.push_back(std::move(shown));
    }
    return out;
  };
  return level(level, nullptr);
}

inline std::vector<MenuCase> menuCases() {
  using Item = ShownMenuItem;
  return {
      {"items in order, separators, second texts after a tab and pictures by icon index",
       [](PopupMenuObject& menu, const ShowMenu& show) {
         menu.AddItem("A&bout", "F1", 0, 0, 1, 0, true, "about");
         menu.AddItem("-", "", 0, 0, -1, 0, true, "");
         menu.AddItem("Plain", "", 0, 0, -1, 0, true, "plain");
         menu.AddItem("Caf\xC3\xA9 && more", "", 0, 0, 4, 0, true, "cafe");
         return expectShown(show(menu), {Item{"A&bout\tF1", true, true, {}},
                                         Item{"-", true, false, {}}, Item{"Plain", true, false, {}},
                                         Item{"Caf\xC3\xA9 && more", true, true, {}}});
       }},
      {"an item named as parent opens a submenu, without its second text",
       [](PopupMenuObject& menu, const ShowMenu& show) {
         menu.AddItem("Quick Links", "QL", 0, 0, 10, 0, true, "QL");
         menu.AddItem("Market Data", "", -32768, 1, 2, 0, true, "http://m.example/");
         menu.AddItem("E&xit", "", 0, 0, 4, 0, true, "close");
         menu.AddItem("Circulars", "", -32768, 1, -1, 0, false, "http://c.example/");
         return expectShown(
             show(menu),
             {Item{"Quick Links",
                   true,
                   true,
                   {Item{"Market Data", true, true, {}}, Item{"Circulars", false, false, {}}}},
              Item{"E&xit", true, true, {}}});
       }},
      {"items are numbered from 1 and keep their keys and data",
       [](PopupMenuObject& menu, const ShowMenu&) -> std::string {
         const std::int32_t first = menu.AddItem("Quick Links", "QL", 0, 0, -1, 0, true, "QL");
         const std::int32_t second =
             menu.AddItem("Market Data", "", -32768, 1, 2, 0, true, "http://m.example/");
         const std::int32_t third = menu.AddItem("E&xit", "", 7, 0, 4, 0, true, "close");
         if (first != 1 || second != 2 || third != 3) return "numbered otherwise";
         if (menu.IndexForKey("close") != 3) return "close is not 3";
         if (menu.IndexForKey("none") != 0) return "a key nobody has is found";
         if (menu.ItemKey(2) != "http://m.example/") return "the second item's key";
         if (menu.ItemData(2) != -32768 || menu.ItemData(3) != 7) return "the items' data";
         return "";
       }},
      {"indices, parents and icons the menu does not hold are refused, adding nothing",
       [](PopupMenuObject& menu, const ShowMenu& show) -> std::string {
         menu.AddItem("One", "", 0, 0, -1, 0, true, "one");
         const struct {
           const char* call;
           std::function<void()> run;
           const char* failure;
         } refused[] = {
             {"key of 0", [&] { menu.ItemKey(0); }, "Invalid item index"},
             {"key past the end", [&] { menu.ItemKey(2); }, "Invalid item index"},
             {"data past the end", [&] { menu.ItemData(2); }, "Invalid item index"},
             {"enabled of -1", [&] { menu.ItemEnabled(-1, true); }, "Invalid item index"},
             {"parent past the end", [&] { menu.AddItem("x", "", 0, 2, -1, 0, true, ""); },
              "Invalid parent index"},
             {"negative parent", [&] { menu.AddItem("x", "", 0, -1, -1, 0, true, ""); },
              "Invalid parent index"},
             {"icon past the list", [&] { menu.AddItem("x", "", 0, 0, 13, 0, true, ""); },
              "Invalid icon index"},
         };
         for (const auto& r : refused) {
           const std::string failure = failureOf(r.run);
           if (failure != r.failure) return std::string(r.call) + ": \"" + failure + "\"";
         }
         if (menu.AddItem("Two", "", 0, 0, -1, 0, true, "two") != 2)
           return "a refused item was added";
         return expectShown(show(menu),
                            {Item{"One", true, false, {}}, Item{"Two", true, false, {}}});
       }},
      {"an item's enabled state holds in every set that holds it, and for later showings",
       [](PopupMenuObject& menu, const ShowMenu& show) -> std::string {
         menu.AddItem("Mi&nimize", "", 0, 0, 7, 0, true, "minimize");
         menu.AddItem("&Restore", "", 0, 0, 11, 0, false, "restore");
         menu.StoreMenu("SysTray");
         // As the window is hidden between two showings.
         menu.ItemEnabled(menu.IndexForKey("restore"), true);
         menu.ItemEnabled(menu.IndexForKey("minimize"), false);
         menu.ClearItems();
         if (menu.IndexForKey("restore") != 0) return "a cleared set still holds restore";
         if (!show(menu).empty()) return "an empty set shows something";
         menu.RestoreMenu("SysTray");
         menu.RestoreMenu("never stored");  // leaves the current set alone
         return expectShown(show(menu),
                            {Item{"Mi&nimize", false, true, {}}, Item{"&Restore", true, true, {}}});
       }},
      {"a set stored again after a change keeps the change; another set is another list",
       [](PopupMenuObject& menu, const ShowMenu& show) -> std::string {
         menu.AddItem("One", "", 0, 0, -1, 0, true, "one");
         menu.StoreMenu("first");
         menu.AddItem("Two", "", 0, 0, -1, 0, true, "two");
         menu.StoreMenu("both");
         menu.RestoreMenu("first");
         if (menu.IndexForKey("two") != 0) return "the first set holds two";
         menu.ItemEnabled(1, false);
         menu.RestoreMenu("both");
         return expectShown(show(menu),
                            {Item{"One", false, false, {}}, Item{"Two", true, false, {}}});
       }},
  };
}

// "" when the menu answers the case as every binding must.
inline std::string mismatch(const MenuCase& c, PopupMenuObject& menu, const ShowMenu& show) {
  try {
    return c.run(menu, show);
  } catch (const std::exception& e) {
    return std::string("raised \"") + e.what() + "\"";
  }
}

}  // namespace mw::test
