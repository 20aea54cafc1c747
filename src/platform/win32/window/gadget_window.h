#pragma once

#include "platform/win32/support/windows_api.h"

#include <array>
#include <string>

#include "platform/face.h"
#include "platform/face_design.h"
#include "platform/keyed_image_list.h"
#include "platform/win32/support/art.h"
#include "platform/win32/support/handles.h"
#include "platform/win32/support/window_base.h"
#include "platform/win32/window/face_canvas.h"
#include "platform/win32/window/face_control.h"
#include "platform/window.h"

struct IAccPropServices;

namespace mw::win32 {

// The gadget's one window and its face on Win32: a borderless, topmost tool
// window of 150 x 223 logical pixels holding the twenty controls of the
// face's design.
//
// This class is the window's shell: its place, its scale and its end. Each
// control is a FaceControl with a child window of its own (input, pointer,
// screen readers), and the FaceCanvas paints the whole face at once, back
// to front, from one off-screen picture.
//
// The logic sees 15 twips per logical pixel. The window maps logical pixels
// to the device pixels of its monitor (per-monitor DPI awareness, declared
// in the program's manifest) and draws from the artwork rendered for the
// nearest scale at or above the monitor's.
class GadgetWindow final : public Face, public Window, private WindowBase, private FaceControlHost {
 public:
  static constexpr int kTwipsPerPixel = design::kTwipsPerPixel;

  // What the face shows of one control, for the program's test builds.
  struct ControlState {
    bool visible = false;
    bool enabled = false;
    std::string text;     // a label's caption
    std::string picture;  // an image's picture ("images/usd_on"), "" for none
    Rgb colour{};         // a label's text colour
    RECT place{};         // where it is, device pixels of the window
  };

  // Creates the window, hidden, on the calling thread, which must run the
  // message loop and have COM initialised. The artwork outlives the window.
  explicit GadgetWindow(Art& art);
  ~GadgetWindow() override;

  using WindowBase::hwnd;
  HWND controlWindow(Control c) const { return control(c).hwnd(); }
  ControlState state(Control c) const;
  // The monitor's scale as the window last learnt it: 96 is 100 %.
  unsigned dpi() const { return canvas_.dpi(); }

  // Where the events of the window and its face go; null drops them.
  void setEvents(WindowEvents* events) { events_ = events; }
  // The tray icon's mouse message, handed on as the window's own mouse move
  // with the message code in twips.
  void deliverTrayMessage(int code);

  // Face
  void setVisible(Control c, bool visible) override;
  void setCaption(Control c, const std::string& text) override;
  void setForeColor(Control c, Rgb colour) override;
  void setFontName(Control c, const std::string& family) override;
  void setPicture(Control c, const std::string& imagesKey) override;
  void setEnabled(Control c, bool enabled) override;
  void setToolTip(Control c, const std::string& text) override;
  const ImageList& Images() const override { return images_; }
  const ImageList& ilsIcons16() const override { return icons16_; }

  // Window
  void setAppTitle(const std::string& title) override;
  WindowHandle handle() const override { return reinterpret_cast<WindowHandle>(hwnd()); }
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

 private:
  LRESULT onMessage(UINT message, WPARAM w, LPARAM l) override;
  // FaceControlHost
  void controlClicked(Control control) override;
  void controlMouse(const FaceControl& control, UINT message, WPARAM w) override;
  LPCWSTR cursorOver(const FaceControl* control) const override;

  const FaceControl& control(Control c) const { return controls_[static_cast<std::size_t>(c)]; }
  FaceControl& control(Control c) { return controls_[static_cast<std::size_t>(c)]; }
  FaceControl& image(Control c);
  FaceControl& label(Control c);
  void paint(HDC target, const RECT& area);
  void changeScale(unsigned dpi, const RECT* suggested);
  void placeWindow();
  // A device pixel's place in logical pixels, rounded up or down.
  std::int32_t logicalUp(std::int32_t device) const;
  std::int32_t logicalDown(std::int32_t device) const;
  void invalidate();
  void invalidate(const FaceControl& c);
  void invalidateDevice(const RECT& area);
  // Runs the closing notifications and ends the message loop, once.
  void endWindow();

  FaceCanvas canvas_;
  ComPtr<IAccPropServices> accessibility_;
  OwnedIcon bigIcon_;
  OwnedIcon smallIcon_;
  OwnedWindow toolTips_;
  std::array<FaceControl, kControlCount> controls_;
  KeyedImageList images_{design::kImagesKeys};
  KeyedImageList icons16_{design::kIcons16Keys};
  WindowEvents* events_ = nullptr;
  std::string appTitle_;
  POINT placed_{0, 0};  // logical pixels: where Left and Top say the window is
  MousePointer windowPointer_ = MousePointer::Default;
  MousePointer appPointer_ = MousePointer::Default;
  bool ended_ = false;
};

}  // namespace mw::win32
