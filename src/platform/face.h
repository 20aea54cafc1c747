#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/noncopyable.h"

namespace mw {

// The twenty controls of the face, in stacking order (front first).
enum class Control : int {
  imgJPY,
  imgGBP,
  imgEUR,
  imgUSD,
  lblConnectionStatus,
  imgConnectionBand,
  imgLogo,
  lblFooterDate,
  lblValue,
  lblHeading,
  imgCharts,
  imgNews,
  imgLTPChange,
  lblPriceChange,
  lblLTP,
  lblContract,
  lblDate,
  imgMinimize,
  imgClose,
  imgBG,
};

inline constexpr int kControlCount = 20;

inline constexpr std::array<std::string_view, kControlCount> kControlNames = {
    "imgJPY",
    "imgGBP",
    "imgEUR",
    "imgUSD",
    "lblConnectionStatus",
    "imgConnectionBand",
    "imgLogo",
    "lblFooterDate",
    "lblValue",
    "lblHeading",
    "imgCharts",
    "imgNews",
    "imgLTPChange",
    "lblPriceChange",
    "lblLTP",
    "lblContract",
    "lblDate",
    "imgMinimize",
    "imgClose",
    "imgBG",
};

constexpr std::string_view controlName(Control c) {
  return kControlNames[static_cast<std::size_t>(c)];
}

struct Rgb {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  friend constexpr bool operator==(Rgb, Rgb) = default;
};

// A list of pictures under text keys; positions count from 1.
class ImageList : public Interface {
 public:
  virtual int count() const = 0;
  virtual std::string key(int position) const = 0;
  // Raises when the key is not in the list.
  virtual int position(std::string_view key) const = 0;
};

// What the logic does to the face of the window and nothing else. Every
// operation raises mw::Failure when it cannot be done (an unknown picture key).
class Face : public Interface {
 public:
  virtual void setVisible(Control c, bool visible) = 0;
  virtual void setCaption(Control c, const std::string& text) = 0;
  virtual void setForeColor(Control c, Rgb colour) = 0;
  virtual void setFontName(Control c, const std::string& family) = 0;
  // The picture stored under the key in the Images list.
  virtual void setPicture(Control c, const std::string& imagesKey) = 0;
  virtual void setEnabled(Control c, bool enabled) = 0;
  virtual void setToolTip(Control c, const std::string& text) = 0;

  virtual const ImageList& Images() const = 0;
  virtual const ImageList& ilsIcons16() const = 0;
};

}  // namespace mw
