#pragma once

#include <QPoint>
#include <optional>

class QWidget;

// What the window asks of the window manager beyond Qt's window flags, and
// what it learns from the window system directly. One implementation per
// window system, chosen by CMake; elsewhere both do nothing.
namespace mw::window_hints {

// Leaves the window out of the taskbar. The window manager drops the states
// of a withdrawn window, so this is asked again before every map.
void skipTaskbar(const QWidget& window);

// Where the window's client area is on the screen in device pixels, in the
// window system's own words; nothing when it cannot tell.
std::optional<QPoint> positionOnScreen(const QWidget& window);

// Hands the keyboard's focus to the window that most likely had it before
// this one: the topmost other application window. False when it cannot.
bool activatePreviousWindow(const QWidget& window);

}  // namespace mw::window_hints
