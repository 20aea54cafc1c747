#pragma once

#include <QCursor>
#include <QRect>
#include <QWidget>
#include <array>

#include "platform/face.h"
#include "platform/qt/window/face_controls.h"
#include "platform/qt/window/face_layout.h"
#include "platform/qt/window/qt_image_list.h"
#include "platform/window.h"

class QKeyEvent;
class QScreen;

namespace mw {

// The gadget's one window and its face: a borderless, always-on-top tool
// window of 150 x 223 pixels holding the frame frmBg and the twenty controls.
//
// The controls are placed by the table in face_layout.cpp. The frame is
// 223.3 pixels tall in twips and so gets 223: the 5-twip strip beyond the
// client area is never drawn.
class GadgetWidget final : public QWidget, public Face, public Window, private FaceMouseSink {
  Q_OBJECT

 public:
  static constexpr int kTwipsPerPixel = layout::kTwipsPerPixel;
  static constexpr int kWidthPixels = layout::kWidthPixels;
  static constexpr int kHeightPixels = layout::kHeightPixels;

  explicit GadgetWidget(QWidget* parent = nullptr);
  ~GadgetWidget() override;

  // Where the events of the window and its face go; null drops them.
  void setEvents(WindowEvents* events) { events_ = events; }
  // The tray icon's mouse message, handed on as the window's own mouse move
  // with the message code in twips.
  void deliverTrayMessage(int code);

  QWidget* frame() const { return frame_; }
  QWidget* control(Control c) const { return controls_[static_cast<std::size_t>(c)]; }

  // The taskbar among the parts of a screen that the available area leaves
  // out: the bottom band, else the top, the left or the right one; all zeros
  // when the whole screen is available. Pixels, right and bottom exclusive.
  static Rect taskbarBand(const QRect& screen, const QRect& available);

  // Face
  using QWidget::setEnabled;
  using QWidget::setToolTip;
  using QWidget::setVisible;
  void setVisible(Control c, bool visible) override;
  void setCaption(Control c, const std::string& text) override;
  void setForeColor(Control c, Rgb colour) override;
  void setFontName(Control c, const std::string& family) override;
  void setPicture(Control c, const std::string& imagesKey) override;
  void setEnabled(Control c, bool enabled) override;
  void setToolTip(Control c, const std::string& text) override;
  const ImageList& Images() const override;
  const ImageList& ilsIcons16() const override;

  // Window
  void setAppTitle(const std::string& title) override;
  WindowHandle handle() const override;
  void makeTopmost() override;
  Rect screenRectPixels() const override;
  Rect taskbarRect() override;
  int twipsPerPixelX() const override { return kTwipsPerPixel; }
  int twipsPerPixelY() const override { return kTwipsPerPixel; }
  Point cursorPos() const override;
  float Left() const override;
  float Top() const override;
  float Width() const override;
  float Height() const override;
  void setLeft(float twips) override;
  void setTop(float twips) override;
  void show() override;
  void repaint() override;
  void hide() override;
  bool isVisible() const override;
  void setWindowStateNormal() override;
  void setForeground() override;
  void setMousePointer(MousePointer p) override;
  void setAppMousePointer(MousePointer p) override;
  void unload() override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  // Shift+F10 and the Menu key open the popup menu as a right-click on the
  // face does; Escape hands the focus back. Tab and Space reach the buttons.
  void keyPressEvent(QKeyEvent* event) override;
  bool event(QEvent* event) override;
  bool focusNextPrevChild(bool next) override;

 private:
  // Takes the window's place from the window system as the place last set.
  void adoptWindowSystemPosition();
  const QScreen* placedScreen() const;
  void controlClicked(Control control) override;
  void controlMouse(Control control, Kind kind, const QMouseEvent& event) override;
  // The right-click on the face that a menu key stands for, with the menu
  // placed at the face instead of at the pointer.
  void keyboardMenu(Qt::KeyboardModifiers modifiers);
  void watchScreens();
  // Runs the closing notifications and ends the program, once.
  void endWindow();
  FaceImage* image(Control c) const;
  FaceLabel* label(Control c) const;
  QCursor handCursor() const;

  WindowEvents* events_ = nullptr;
  QWidget* frame_ = nullptr;
  std::array<QWidget*, kControlCount> controls_{};
  bool ended_ = false;
  bool overrideCursor_ = false;
  QPoint placed_;          // pixels: where Left and Top say the window is
  bool leftHeld_ = false;  // a left press on a routed control has not been released
};

}  // namespace mw
