/*
 * Stands in for a real window by keeping its state in public fields, which a test can set
 * beforehand and read afterwards. Getters return those fields, and most setters only store into
 * them. Actions such as show, hide and unload also append a word to one shared list, so a test can
 * check their order as well as their effect.
 */
#pragma once

#include <string>
#include <vector>

#include "platform/failure.h"
#include "platform/window.h"

namespace mw::test {

// A window on a screen of the test's choosing, 15 twips to the pixel.
class FakeWindow : public Window {
 public:
  // Screen, taskbar and cursor are in pixels, but the position and size below are in twips: the
  // default 2250 by 3345 is 150 by 223 pixels.
  Rect screen{0, 0, 1024, 768};  // the screen the window is on
  Rect taskbar{0, 728, 1024, 768};
  Point cursor{0, 0};
  float left = 0, top = 0;
  float width = 2250, height = 3345;
  bool visible = false;
  bool topmost = false;
  std::string appTitle;
  MousePointer pointer = MousePointer::Default;
  MousePointer appPointer = MousePointer::Default;
  int unloads = 0;
  // Makes setLeft and setTop throw before they store, so the old position survives the failure.
  bool failSetPosition = false;
  std::vector<std::string> calls;  // show, hide, repaint, normal, foreground, unload, topmost
  std::function<void()> onUnload;  // the closing notifications, as the platform sends them

  void setAppTitle(const std::string& t) override { appTitle = t; }
  WindowHandle handle() const override { return 4242; }
  void makeTopmost() override {
    topmost = true;
    calls.push_back("topmost");
  }
  Rect taskbarRect() override { return taskbar; }
  Rect screenRectPixels() const override { return screen; }
  int twipsPerPixelX() const override { return 15; }
  int twipsPerPixelY() const override { return 15; }
  Point cursorPos() const override { return cursor; }
  float Left() const override { return left; }
  float Top() const override { return top; }
  float Width() const override { return width; }
  float Height() const override { return height; }
  void setLeft(float v) override {
    if (failSetPosition) throw Failure("Invalid procedure call or argument");
    left = v;
  }
  void setTop(float v) override {
    if (failSetPosition) throw Failure("Invalid procedure call or argument");
    top = v;
  }
  void show() override {
    visible = true;
    calls.push_back("show");
  }
  void repaint() override { calls.push_back("repaint"); }
  void hide() override {
    visible = false;
    calls.push_back("hide");
  }
  bool isVisible() const override { return visible; }
  void setWindowStateNormal() override { calls.push_back("normal"); }
  void setForeground() override { calls.push_back("foreground"); }
  void setMousePointer(MousePointer p) override { pointer = p; }
  void setAppMousePointer(MousePointer p) override { appPointer = p; }
  // The window is already hidden and the call recorded when onUnload runs, so whatever the handler
  // logs comes after "unload".
  void unload() override {
    ++unloads;
    visible = false;
    calls.push_back("unload");
    if (onUnload) onUnload();
  }
};

}  // namespace mw::test
