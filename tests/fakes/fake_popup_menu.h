/*
 * Stands in for the popup menu and its factory without drawing anything. Calls that alter items or
 * settings, or show the menu, pass through op(), which raises the failure a test asked for or else
 * records the call; then they act on the item model. Showing returns 0 at once, and the test makes
 * the choice separately with click(), which runs the handler that was set.
 */
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/failure.h"
#include "platform/menu_items.h"
#include "platform/popup_menu.h"

namespace mw::test {

// A popup menu that keeps its items in the model every binding keeps them
// in, and records every operation; the test chooses an item with click().
class FakePopupMenu : public PopupMenuObject {
 public:
  MenuItems items;
  std::vector<std::string> calls;
  std::int32_t settings[3] = {0, 0, 0};
  WindowHandle owner = 0;
  const ImageList* icons = nullptr;
  std::string failOn;  // the name of an operation that raises

  void Setting1(std::int32_t v) override {
    op("Setting1");
    settings[0] = v;
  }
  void Setting2(std::int32_t v) override {
    op("Setting2");
    settings[1] = v;
  }
  void Setting3(std::int32_t v) override {
    op("Setting3");
    settings[2] = v;
  }
  void StoreMenu(const std::string& name) override {
    op("StoreMenu " + name);
    items.store(name);
  }
  void RestoreMenu(const std::string& name) override {
    op("RestoreMenu " + name);
    items.restore(name);
  }
  void OwnerWindow(WindowHandle w) override {
    op("OwnerWindow");
    owner = w;
  }
  void IconList(const ImageList& l) override {
    op("IconList");
    // The address alone is kept, so the list has to outlive its use here. AddItem passes it on to
    // the model, as null until a list is set.
    icons = &l;
  }
  std::int32_t AddItem(const std::string& caption, const std::string& secondText,
                       std::int32_t itemData, std::int32_t parent, std::int32_t icon,
                       std::int32_t flag, bool enabled, const std::string& key) override {
    op("AddItem " + caption);
    return items.add(caption, secondText, itemData, parent, icon, flag, enabled, key, icons);
  }
  // These lookups go straight to the model and leave no entry in calls.
  std::int32_t IndexForKey(const std::string& key) const override { return items.indexForKey(key); }
  std::string ItemKey(std::int32_t index) const override { return items.at(index).key; }
  std::int32_t ItemData(std::int32_t index) const override { return items.at(index).itemData; }
  void ItemEnabled(std::int32_t index, bool enabled) override {
    op("ItemEnabled " + std::to_string(index) + (enabled ? " 1" : " 0"));
    items.at(index).enabled = enabled;
  }
  void ClearItems() override {
    op("ClearItems");
    items.clear();
  }
  std::int32_t ShowAtPoint(std::int32_t x, std::int32_t y, std::int32_t x2, std::int32_t y2,
                           std::int32_t x3, std::int32_t y3, std::int32_t flag) override {
    op("ShowAtPoint " + join({x, y, x2, y2, x3, y3, flag}));
    return 0;
  }
  std::int32_t ShowAtCursor(std::int32_t x, std::int32_t y, std::int32_t f1,
                            std::int32_t f2) override {
    op("ShowAtCursor " + join({x, y, f1, f2}));
    return 0;
  }
  void setClickHandler(std::function<void(std::int32_t)> h) override { click_ = std::move(h); }

  void click(std::int32_t index) {
    // Does nothing until a handler is set. The index is passed on as given, whether or not an item
    // has it.
    if (click_) click_(index);
  }
  MenuItem& byKey(const std::string& key) { return items.at(IndexForKey(key)); }
  // The set stored under the name; empty when none was.
  std::vector<MenuItems::ItemPtr> stored(const std::string& name) const {
    const auto* set = items.stored(name);
    return set ? *set : std::vector<MenuItems::ItemPtr>{};
  }

 private:
  static std::string join(std::initializer_list<std::int32_t> v) {
    std::string s;
    for (auto x : v) {
      if (!s.empty()) s += ',';
      s += std::to_string(x);
    }
    return s;
  }
  void op(const std::string& call) {
    // failOn is compared with the start of the call: "StoreMenu" hits "StoreMenu main" whatever
    // the name, and "ShowAt" hits both ways of showing. Callers run op() before they change
    // anything, so a call that raises here is not recorded and leaves the menu as it was.
    if (!failOn.empty() && call.rfind(failOn, 0) == 0) throw Failure("Injected failure: " + call);
    calls.push_back(call);
  }
  std::function<void(std::int32_t)> click_;
};

class FakePopupMenuFactory : public PopupMenuFactory {
 public:
  std::vector<FakePopupMenu*> created;  // the objects are owned by the caller
  bool fail = false;
  std::unique_ptr<PopupMenuObject> createPopupMenu() override {
    if (fail) throw Failure("ActiveX component can't create object");
    auto m = std::make_unique<FakePopupMenu>();
    // The pointer is valid for as long as the caller keeps the menu, so a test must not use it
    // after that.
    created.push_back(m.get());
    return m;
  }
};

}  // namespace mw::test
