#pragma once

#include <cstdint>
#include <string>

#include "platform/face.h"
#include "platform/noncopyable.h"

namespace mw {

struct Rect {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;
  friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

struct Point {
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend constexpr bool operator==(const Point&, const Point&) = default;
};

enum class MousePointer { Default, SizeAll, Hourglass };

// Opaque identity of the gadget's window, handed to the menu and the shell.
using WindowHandle = std::intptr_t;

// The window itself: geometry in twips, state, pointers and the screen.
class Window : public Interface {
 public:
  virtual void setAppTitle(const std::string& title) = 0;
  virtual WindowHandle handle() const = 0;

  // Keeps the window above every window that is not topmost.
  virtual void makeTopmost() = 0;
  // The screen the window is on: the monitor that holds most of the window
  // where Left and Top place it, else the nearest one. Pixels of the virtual
  // desktop, whose origin is the primary monitor's top-left corner; right
  // and bottom one past the last pixel.
  virtual Rect screenRectPixels() const = 0;
  // The taskbar's rectangle on that screen in pixels; all zeros when there
  // is none.
  virtual Rect taskbarRect() = 0;
  virtual int twipsPerPixelX() const = 0;
  virtual int twipsPerPixelY() const = 0;
  // The pointer's place on the screen, as the popup menu's ShowAtCursor
  // takes it.
  virtual Point cursorPos() const = 0;

  virtual float Left() const = 0;
  virtual float Top() const = 0;
  virtual float Width() const = 0;
  virtual float Height() const = 0;
  virtual void setLeft(float twips) = 0;
  virtual void setTop(float twips) = 0;

  virtual void show() = 0;
  virtual void repaint() = 0;
  virtual void hide() = 0;
  virtual bool isVisible() const = 0;
  virtual void setWindowStateNormal() = 0;
  virtual void setForeground() = 0;

  virtual void setMousePointer(MousePointer p) = 0;     // over the window
  virtual void setAppMousePointer(MousePointer p) = 0;  // over the whole screen

  // Ends the window: the closing notifications run, then the program ends.
  virtual void unload() = 0;
};

// Events of the window and its face, delivered one at a time on the window's
// thread. Button and Shift as the platform's mouse events: 1 left, 2 right,
// 4 middle. X and Y in twips relative to the control that raised the event.
class WindowEvents : public Interface {
 public:
  virtual void onClick(Control control) = 0;
  virtual void onMouseDown(Control control, std::int16_t button, std::int16_t shift, float x,
                           float y) = 0;
  virtual void onMouseMove(Control control, std::int16_t button, std::int16_t shift, float x,
                           float y) = 0;
  virtual void onMouseUp(Control control, std::int16_t button, std::int16_t shift, float x,
                         float y) = 0;
  // The window's own mouse move: the tray icon's callback (X = code in twips).
  virtual void Form_MouseMove(std::int16_t button, std::int16_t shift, float x, float y) = 0;
  // The screen's size, its work area (a panel moved or resized) or the set
  // of monitors changed.
  virtual void onDisplayChange() = 0;
  // The three closing notifications, in the order the platform sends them.
  virtual void Form_QueryUnload() = 0;
  virtual void Form_Unload() = 0;
  virtual void Form_Terminate() = 0;
};

}  // namespace mw
