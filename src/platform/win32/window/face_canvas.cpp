#include "platform/win32/window/face_canvas.h"

#include <algorithm>
#include <cmath>

#include "platform/face_design.h"
#include "platform/win32/window/face_control.h"

namespace mw::win32 {

namespace {
// How a disabled button fades: the same as the other face's.
constexpr BYTE kDisabledAlpha = 115;  // 45 %
}  // namespace

FaceCanvas::~FaceCanvas() { dropBuffer(); }

void FaceCanvas::setScale(unsigned dpi) {
  dpi_ = dpi == 0 ? USER_DEFAULT_SCREEN_DPI : dpi;
  artScale_ = artScaleFor(dpi_);
  // Made again for the new scale; none stays selected while it goes.
  if (bufferDc_ && selectedFont_) SelectObject(bufferDc_.get(), bufferFontBefore_);
  selectedFont_ = nullptr;
  fonts_.clear();
}

int FaceCanvas::toDevice(double logical) const {
  return static_cast<int>(std::lround(logical * dpi_ / USER_DEFAULT_SCREEN_DPI));
}

double FaceCanvas::toLogical(int device) const {
  return device * static_cast<double>(USER_DEFAULT_SCREEN_DPI) / dpi_;
}

RECT FaceCanvas::toDevice(const RECT& logical) const {
  return {toDevice(logical.left), toDevice(logical.top), toDevice(logical.right),
          toDevice(logical.bottom)};
}

HFONT FaceCanvas::font(const std::wstring& family, int pixelSize, bool bold) {
  const FontKey key{family, pixelSize, bold};
  if (const auto found = fonts_.find(key); found != fonts_.end()) return found->second.get();
  OwnedFont made(CreateFontW(-MulDiv(pixelSize, static_cast<int>(dpi_), USER_DEFAULT_SCREEN_DPI), 0,
                             0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                             DEFAULT_PITCH | FF_SWISS, family.c_str()));
  const HFONT handle = made.get();
  if (handle) fonts_.emplace(key, std::move(made));
  return handle;
}

SIZE FaceCanvas::measure(HFONT font, const std::wstring& text) {
  SIZE extent{0, 0};
  // Any size will do for measuring; a window not yet shown may have none.
  if (!prepare(bufferSize_.cx > 0 ? bufferSize_ : SIZE{1, 1})) return extent;
  select(font);
  if (!text.empty()) {
    GetTextExtentPoint32W(bufferDc_.get(), text.c_str(), static_cast<int>(text.size()), &extent);
  }
  TEXTMETRICW metrics{};
  GetTextMetricsW(bufferDc_.get(), &metrics);
  extent.cy = metrics.tmHeight;
  return extent;
}

bool FaceCanvas::prepare(SIZE size) {
  if (bufferDc_ && bufferSize_.cx == size.cx && bufferSize_.cy == size.cy) return true;
  dropBuffer();
  const WindowDc screen(nullptr);
  if (!screen) return false;
  OwnedDc bufferDc(CreateCompatibleDC(screen.get()));
  OwnedDc pictureDc(CreateCompatibleDC(screen.get()));
  OwnedBitmap buffer(
      CreateCompatibleBitmap(screen.get(), std::max(1L, size.cx), std::max(1L, size.cy)));
  if (!bufferDc || !pictureDc || !buffer) return false;
  bufferBitmapBefore_ = SelectObject(bufferDc.get(), buffer.get());
  bufferFontBefore_ = GetCurrentObject(bufferDc.get(), OBJ_FONT);
  SetBkMode(bufferDc.get(), TRANSPARENT);
  buffer_ = std::move(buffer);
  bufferDc_ = std::move(bufferDc);
  pictureDc_ = std::move(pictureDc);
  bufferSize_ = size;
  return true;
}

void FaceCanvas::dropBuffer() {
  if (bufferDc_) {
    // The context gives back what it held, so that the bitmap and the fonts
    // are never deleted while selected.
    SelectObject(bufferDc_.get(), bufferBitmapBefore_);
    SelectObject(bufferDc_.get(), bufferFontBefore_);
  }
  selectedFont_ = nullptr;
  bufferDc_.reset();
  pictureDc_.reset();
  buffer_.reset();
  bufferSize_ = {0, 0};
}

void FaceCanvas::select(HFONT font) {
  if (font == selectedFont_) return;
  SelectObject(bufferDc_.get(), font);
  selectedFont_ = font;
}

void FaceCanvas::paint(HDC target, const RECT& area, SIZE size,
                       std::span<const FaceControl> controls) {
  if (!prepare(size)) return;
  const HDC dc = bufferDc_.get();
  // Pictures and texts that reach into the area touch only its pixels.
  IntersectClipRect(dc, area.left, area.top, area.right, area.bottom);
  const Rgb frame = design::kFrameColour;
  SetDCBrushColor(dc, RGB(frame.r, frame.g, frame.b));
  FillRect(dc, &area, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
  // Back to front, only the controls that reach into the area.
  for (auto c = controls.rbegin(); c != controls.rend(); ++c) {
    RECT r = toDevice(c->place());
    if (!c->visible() || !IntersectRect(&r, &r, &area)) continue;
    if (c->image()) drawImage(*c);
    if (c->label()) drawLabel(*c);
  }
  SelectClipRgn(dc, nullptr);
  BitBlt(target, area.left, area.top, area.right - area.left, area.bottom - area.top, dc, area.left,
         area.top, SRCCOPY);
}

void FaceCanvas::drawImage(const FaceControl& c) {
  if (c.picture().empty()) return;
  const RECT box = toDevice(c.place());
  int width = 0;
  int height = 0;
  if (c.image()->fit) {
    // Each edge to its nearest device pixel, the picture made for exactly
    // the pixels in between: none cut off, none resampled when drawn.
    width = box.right - box.left;
    height = box.bottom - box.top;
  }
  const ArtBitmap& picture = art_.bitmap(c.picture(), artScale_, width, height);
  if (!picture) return;
  // An unfitted picture shows from the corner, clipped to its box.
  const int shownWidth = std::min(picture.width(), static_cast<int>(box.right - box.left));
  const int shownHeight = std::min(picture.height(), static_cast<int>(box.bottom - box.top));
  // Not left selected: nothing may hold a picture of the cache.
  const SelectedObject selected(pictureDc_.get(), picture.handle());
  const BLENDFUNCTION blend{AC_SRC_OVER, 0, c.enabled() ? BYTE{255} : kDisabledAlpha, AC_SRC_ALPHA};
  AlphaBlend(bufferDc_.get(), box.left, box.top, shownWidth, shownHeight, pictureDc_.get(), 0, 0,
             shownWidth, shownHeight, blend);
}

void FaceCanvas::drawLabel(const FaceControl& c) {
  if (c.text().empty() || !c.font()) return;
  RECT r = toDevice(c.place());
  select(c.font());
  SetTextColor(bufferDc_.get(), RGB(c.colour().r, c.colour().g, c.colour().b));
  // Feed texts are shown as they arrive: no "&" mnemonics, one line.
  DrawTextW(bufferDc_.get(), c.text().c_str(), static_cast<int>(c.text().size()), &r,
            DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP);
}

}  // namespace mw::win32
