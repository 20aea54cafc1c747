#pragma once

#include "platform/win32/support/windows_api.h"

#include <map>
#include <span>
#include <string>
#include <tuple>

#include "platform/win32/support/art.h"
#include "platform/win32/support/handles.h"

namespace mw::win32 {

class FaceControl;

// The face drawn for one monitor's scale: the off-screen picture of the
// whole face, the labels' fonts, and the painting of the controls back to
// front with AlphaBlend and DrawTextW.
//
// Places are logical pixels (96 DPI); the canvas maps them to the device
// pixels of its scale and draws from the artwork rendered for the nearest
// scale at or above it. The off-screen picture and a device context to draw
// pictures from are kept from paint to paint (and serve to measure
// captions): each new device context costs the system a round of set-up,
// and the face repaints several times a second.
class FaceCanvas {
 public:
  explicit FaceCanvas(Art& art) : art_(art) {}
  ~FaceCanvas();
  FaceCanvas(const FaceCanvas&) = delete;
  FaceCanvas& operator=(const FaceCanvas&) = delete;

  // A new scale: the fonts are made again for it, and the pictures come
  // from its rendering.
  void setScale(unsigned dpi);
  unsigned dpi() const { return dpi_; }
  int toDevice(double logical) const;
  double toLogical(int device) const;
  RECT toDevice(const RECT& logical) const;

  // The font of that family, pixel size and weight for the current scale,
  // shared by every label that asks for it: labels drawn one after the
  // other then need no new selection.
  HFONT font(const std::wstring& family, int pixelSize, bool bold);
  // The text's width and line height in device pixels, in that font.
  SIZE measure(HFONT font, const std::wstring& text);

  // Paints the controls, back to front, over the frame's colour into the
  // area of `target` (device pixels of a client area `size` large); only
  // the controls that reach into the area are drawn, and only its pixels.
  void paint(HDC target, const RECT& area, SIZE size, std::span<const FaceControl> controls);

 private:
  // The off-screen picture, made again when the client area's size changes.
  bool prepare(SIZE size);
  void dropBuffer();
  void select(HFONT font);
  void drawImage(const FaceControl& control);
  void drawLabel(const FaceControl& control);

  Art& art_;
  unsigned dpi_ = USER_DEFAULT_SCREEN_DPI;
  int artScale_ = 100;
  using FontKey = std::tuple<std::wstring, int, bool>;
  std::map<FontKey, OwnedFont> fonts_;
  OwnedBitmap buffer_;
  SIZE bufferSize_{0, 0};
  OwnedDc bufferDc_;
  OwnedDc pictureDc_;
  // What each context held when it was made, selected back before it goes.
  HGDIOBJ bufferBitmapBefore_ = nullptr;
  HGDIOBJ bufferFontBefore_ = nullptr;
  HFONT selectedFont_ = nullptr;
};

}  // namespace mw::win32
