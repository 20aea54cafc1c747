#pragma once

#include <array>
#include <functional>
#include <map>
#include <string>
#include <tuple>

#include "platform/face.h"
#include "platform/face_design.h"
#include "platform/keyed_image_list.h"
#include "platform/win32/support/art.h"
#include "platform/win32/support/handles.h"
#include "platform/window.h"

struct IAccPropServices;

namespace mw::win32 {

// The gadget's one window and its face on Win32: a borderless, topmost tool
// window of 150 x 223 logical pixels holding the twenty controls of the
// face's design.
//
// Every control is a child window of its own, so that the system finds the
// control under the pointer, keeps the mouse on the control that was
// pressed, shows its tooltip and tells screen readers its name and value.
// The children draw nothing: the window paints the whole face at once, back
// to front, from one off-screen bitmap.
//
// The logic sees 15 twips per logical pixel. The window maps logical pixels
// to the device pixels of its monitor (per-monitor DPI awareness, declared
// in the program's manifest) and draws from the artwork rendered for the
// nearest scale at or above the monitor's.
class GadgetWindow final : public Face, public Window {
 public:
  static constexpr int kTwipsPerPixel = design::kTwipsPerPixel;

  // What the face shows of one control, for the program's test builds.
  struct ControlState {
    bool visible = false;
    bool enabled = false;
    std::string text;     // a label's caption
    std::string picture;  // an image's picture ("images/usd_on"), "" for none
  };

  // Creates the window, hidden, on the calling thread, which must run the
  // message loop and have COM initialised.
  GadgetWindow();
  ~GadgetWindow() override;
  GadgetWindow(const GadgetWindow&) = delete;
  GadgetWindow& operator=(const GadgetWindow&) = delete;

  HWND hwnd() const { return hwnd_; }
  HWND controlWindow(Control c) const { return controls_[index(c)].hwnd; }
  ControlState state(Control c) const;
  // The monitor's scale as the window last learnt it: 96 is 100 %.
  unsigned dpi() const { return dpi_; }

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
  WindowHandle handle() const override { return reinterpret_cast<WindowHandle>(hwnd_); }
  void makeTopmost() override;
  Rect taskbarRect() override;
  Point screenSizePixels() const override;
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
  struct FaceControl {
    HWND hwnd = nullptr;
    const design::ImageDesign* image = nullptr;  // one of the two
    const design::LabelDesign* label = nullptr;
    bool visible = true;
    bool enabled = true;
    std::string picture;                   // image
    std::wstring text;                     // label
    std::wstring family;                   // label
    Rgb colour{};                          // label
    HFONT font = nullptr;                  // label, for the current scale (one of fonts_)
    RECT logical{};                        // where it sits, logical pixels
    unsigned placedDpi = 0;                // the scale its child window was placed for
    std::map<std::wstring, SIZE> extents;  // label: sizes of captions shown lately
    bool leftPressed = false;
  };

  static LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM w, LPARAM l);
  static LRESULT CALLBACK controlProc(HWND hwnd, UINT message, WPARAM w, LPARAM l);
  static std::size_t index(Control c) { return static_cast<std::size_t>(c); }

  LRESULT handle(UINT message, WPARAM w, LPARAM l);
  LRESULT handleControl(FaceControl& control, UINT message, WPARAM w, LPARAM l);
  void createControls();
  void layOut();  // places every child for the current scale
  void fitLabel(FaceControl& label);
  void makeFont(FaceControl& label);
  void releaseFonts();
  void placeChild(const FaceControl& control);
  HDC bufferDc();
  void releaseBuffer();
  void selectFont(HFONT font);
  void paint(HDC target, const RECT& area);
  void drawImage(HDC dc, const FaceControl& control);
  void drawLabel(HDC dc, const FaceControl& control);
  void invalidate();
  void invalidate(const FaceControl& control);
  RECT deviceRect(const FaceControl& control) const;
  void annotate(HWND hwnd, DWORD role, const design::AccessibleText& text,
                const std::wstring* value);
  void annotateValue(HWND hwnd, const std::wstring& value);
  void changeScale(unsigned dpi, const RECT* suggested);
  bool setCursorFor(const FaceControl* control);
  void endWindow();
  void mouse(FaceControl& control, UINT message, WPARAM w, LPARAM l);
  FaceControl& image(Control c);
  FaceControl& label(Control c);
  int toDevice(double logical) const;
  double toLogical(int device) const;

  HWND hwnd_ = nullptr;
  HWND toolTips_ = nullptr;
  // The labels' fonts for the current scale, by family, size and weight.
  using FontKey = std::tuple<std::wstring, int, bool>;
  std::map<FontKey, HFONT> fonts_;
  // The off-screen face, its bitmap and the font selected in it; a second
  // device context to draw pictures from; what each held at first.
  HDC bufferDc_ = nullptr;
  HBITMAP buffer_ = nullptr;
  SIZE bufferSize_{0, 0};
  HFONT bufferFont_ = nullptr;
  HDC pictureDc_ = nullptr;
  HGDIOBJ bufferBitmap_ = nullptr;
  HGDIOBJ bufferFontBefore_ = nullptr;
  HGDIOBJ pictureBitmap_ = nullptr;
  IAccPropServices* accessibility_ = nullptr;
  unsigned dpi_ = 96;
  int artScale_ = 100;
  Art art_;
  KeyedImageList images_{design::kImagesKeys};
  KeyedImageList icons16_{design::kIcons16Keys};
  std::array<FaceControl, kControlCount> controls_{};
  WindowEvents* events_ = nullptr;
  std::string appTitle_;
  OwnedIcon bigIcon_;
  OwnedIcon smallIcon_;
  POINT placed_{0, 0};  // logical pixels: where Left and Top say the window is
  MousePointer windowPointer_ = MousePointer::Default;
  MousePointer appPointer_ = MousePointer::Default;
  bool ended_ = false;
  bool leftHeld_ = false;  // a left press on a routed control is not yet released
};

}  // namespace mw::win32
