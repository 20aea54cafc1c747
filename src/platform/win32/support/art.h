#pragma once

#include "platform/win32/support/windows_api.h"

#include <array>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include "platform/win32/support/handles.h"

namespace mw::win32 {

// The scales the artwork is rendered at when the program is built, percent.
inline constexpr std::array<int, 7> kArtScales = {100, 125, 150, 175, 200, 250, 300};

// The smallest rendered scale at or above the monitor's (96 DPI is 100 %),
// else the largest: drawing shrinks a picture, never blows one up.
int artScaleFor(unsigned dpi);

// A 32-bit, top-down, premultiplied BGRA DIB section, ready for AlphaBlend or
// for a menu item's bitmap. Owns its handle.
class ArtBitmap {
 public:
  ArtBitmap() = default;
  ArtBitmap(OwnedBitmap bitmap, int width, int height)
      : bitmap_(std::move(bitmap)), width_(width), height_(height) {}

  HBITMAP handle() const { return bitmap_.get(); }
  int width() const { return width_; }
  int height() const { return height_; }
  explicit operator bool() const { return bitmap_ != nullptr; }

 private:
  OwnedBitmap bitmap_;
  int width_ = 0;
  int height_ = 0;
};

// The program's embedded artwork: PNGs rendered from the project's SVGs at
// every scale in kArtScales, decoded with WIC. Pictures are named by folder
// and key, as "images/usd_on", "icons16/about" or "face/bg". One object
// serves the whole program (the window, the menu and the tray icon), from
// the window's thread, with COM initialised there.
class Art {
 public:
  Art() = default;
  Art(const Art&) = delete;
  Art& operator=(const Art&) = delete;

  // The picture's size in logical pixels (its size at 100 %); {0, 0} when the
  // program has no such picture.
  static SIZE naturalSize(std::string_view name);

  // The picture at `scale` percent, resampled to width x height device pixels
  // (its own size at that scale when both are 0). Decoded once and kept for
  // the object's life, so that what it gives stays valid for as long: the
  // face and the menu ask for the same few pictures again and again, at the
  // few scales of the monitors in use. A picture the program lacks gives an
  // empty bitmap, never a failure.
  const ArtBitmap& bitmap(std::string_view name, int scale, int width = 0, int height = 0);

  // An icon of pixels x pixels made from the picture (for the tray and the
  // window); null when there is no such picture.
  OwnedIcon icon(std::string_view name, int pixels);

 private:
  std::map<std::tuple<std::string, int, int, int>, ArtBitmap, std::less<>> cache_;
};

}  // namespace mw::win32
