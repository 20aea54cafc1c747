/*
 * Turns PNG resources embedded in the program into GDI bitmaps and icons through WIC. A name and
 * scale become a resource name, decode opens the first frame, and toBitmap resamples and converts
 * it into a DIB section. Bitmaps are cached by name, scale and size, while icons and natural sizes
 * are decoded anew on each call. A picture that cannot be found or decoded gives an empty result
 * rather than an exception.
 */
#include "platform/win32/support/art.h"

#include <wincodec.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <utility>

namespace mw::win32 {

namespace {

// The first call must come after COM is initialised on the thread: a failed creation is kept as
// null too, and every later decode then finds nothing.
IWICImagingFactory* factory() {
  // One factory for the program's life: creating it costs more than a decode.
  static IWICImagingFactory* const instance = [] {
    IWICImagingFactory* f = nullptr;
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                IID_PPV_ARGS(&f)))) {
      return static_cast<IWICImagingFactory*>(nullptr);
    }
    return f;
  }();
  return instance;
}

// "images/usd_on" at 125 % is the resource IMAGES_USD_ON_125.
std::wstring resourceName(std::string_view name, int scale) {
  std::wstring out;
  for (const char c : name) {
    out += c == '/' ? L'_' : static_cast<wchar_t>(std::toupper(static_cast<unsigned char>(c)));
  }
  out += L'_';
  out += std::to_wstring(scale);
  return out;
}

// The embedded PNG's first frame, or nothing.
bool decode(std::string_view name, int scale, ComPtr<IWICBitmapFrameDecode>& frame) {
  IWICImagingFactory* wic = factory();
  if (!wic) return false;
  const HRSRC resource = FindResourceW(nullptr, resourceName(name, scale).c_str(), RT_RCDATA);
  if (!resource) return false;
  const HGLOBAL loaded = LoadResource(nullptr, resource);
  const DWORD size = SizeofResource(nullptr, resource);
  auto* bytes = loaded ? static_cast<BYTE*>(LockResource(loaded)) : nullptr;
  if (!bytes || size == 0) return false;
  // The stream reads the resource's bytes in place without copying them; they stay mapped as long
  // as the module is loaded, so the frame can outlive this call.
  ComPtr<IWICStream> stream;
  ComPtr<IWICBitmapDecoder> decoder;
  return SUCCEEDED(wic->CreateStream(stream.GetAddressOf())) &&
         SUCCEEDED(stream->InitializeFromMemory(bytes, size)) &&
         SUCCEEDED(wic->CreateDecoderFromStream(
             stream.Get(), nullptr, WICDecodeMetadataCacheOnDemand, decoder.GetAddressOf())) &&
         SUCCEEDED(decoder->GetFrame(0, frame.GetAddressOf()));
}

// The frame resampled to width x height and converted to 32-bit BGRA
// (premultiplied or straight), in a top-down DIB section.
ArtBitmap toBitmap(IWICBitmapSource* source, int width, int height, bool premultiplied) {
  IWICImagingFactory* wic = factory();
  UINT w = 0;
  UINT h = 0;
  source->GetSize(&w, &h);
  // Lives outside the branch because source becomes a bare pointer to it, which the converter's
  // Initialize still needs after the branch ends.
  ComPtr<IWICBitmapScaler> scaler;
  if (width > 0 && height > 0 && (static_cast<int>(w) != width || static_cast<int>(h) != height)) {
    if (FAILED(wic->CreateBitmapScaler(scaler.GetAddressOf())) ||
        FAILED(scaler->Initialize(source, static_cast<UINT>(width), static_cast<UINT>(height),
                                  WICBitmapInterpolationModeFant))) {
      return {};
    }
    source = scaler.Get();
    w = static_cast<UINT>(width);
    h = static_cast<UINT>(height);
  }
  ComPtr<IWICFormatConverter> converter;
  if (FAILED(wic->CreateFormatConverter(converter.GetAddressOf())) ||
      FAILED(converter->Initialize(
          source, premultiplied ? GUID_WICPixelFormat32bppPBGRA : GUID_WICPixelFormat32bppBGRA,
          WICBitmapDitherTypeNone, nullptr, 0.0, WICBitmapPaletteTypeCustom))) {
    return {};
  }
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = static_cast<LONG>(w);
  info.bmiHeader.biHeight = -static_cast<LONG>(h);  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  OwnedBitmap bitmap(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!bitmap ||
      FAILED(converter->CopyPixels(nullptr, w * 4, w * h * 4, static_cast<BYTE*>(bits)))) {
    return {};
  }
  return {std::move(bitmap), static_cast<int>(w), static_cast<int>(h)};
}

}  // namespace

// The percentage is rounded up before the search: 120 DPI gives 12095 / 96 = 125, an exact match;
// 97 DPI gives 102 and takes 125; 384 DPI gives 400, beyond the list, and takes 300.
int artScaleFor(unsigned dpi) {
  const int wanted = static_cast<int>((dpi * 100 + 95) / 96);
  for (const int scale : kArtScales) {
    if (scale >= wanted) return scale;
  }
  return kArtScales.back();
}

SIZE Art::naturalSize(std::string_view name) {
  ComPtr<IWICBitmapFrameDecode> frame;
  UINT w = 0;
  UINT h = 0;
  if (!decode(name, 100, frame) || FAILED(frame->GetSize(&w, &h))) return {0, 0};
  return {static_cast<LONG>(w), static_cast<LONG>(h)};
}

const ArtBitmap& Art::bitmap(std::string_view name, int scale, int width, int height) {
  auto key = std::make_tuple(std::string(name), scale, width, height);
  if (const auto found = cache_.find(key); found != cache_.end()) return found->second;
  ArtBitmap made;
  ComPtr<IWICBitmapFrameDecode> frame;
  if (decode(name, scale, frame)) made = toBitmap(frame.Get(), width, height, true);
  // An empty bitmap is stored as well, so a missing picture is looked up only once per key.
  // References into a std::map survive later insertions, which keeps earlier results valid.
  return cache_.emplace(std::move(key), std::move(made)).first->second;
}

OwnedIcon Art::icon(std::string_view name, int pixels) {
  // The smallest rendering that is at least as large: shrinking keeps it sharp.
  const SIZE natural = naturalSize(name);
  if (natural.cx <= 0 || pixels <= 0) return nullptr;
  int scale = kArtScales.back();
  for (const int s : kArtScales) {
    // Only the width is compared. A picture 16 wide at 100 %, wanted at 20 pixels, gives 16, then
    // 16 * 125 / 100 = 20, and takes 125. Wanted at 64, no scale reaches it (16 * 300 / 100 = 48),
    // so the largest stays chosen and is enlarged.
    if (natural.cx * s / 100 >= pixels) {
      scale = s;
      break;
    }
  }
  ComPtr<IWICBitmapFrameDecode> frame;
  if (!decode(name, scale, frame)) return nullptr;
  // Icons take straight alpha, not premultiplied.
  ArtBitmap colour = toBitmap(frame.Get(), pixels, pixels, false);
  if (!colour) return nullptr;
  const OwnedBitmap mask(CreateBitmap(pixels, pixels, 1, 1, nullptr));
  ICONINFO info{};
  info.fIcon = TRUE;
  info.hbmColor = colour.handle();
  info.hbmMask = mask.get();
  // The system copies both bitmaps into the icon, so colour and mask may be freed on return.
  return OwnedIcon(CreateIconIndirect(&info));
}

}  // namespace mw::win32
