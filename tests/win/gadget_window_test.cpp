// The Windows window and its face in process: the face painted into a
// bitmap and compared with the reference pictures of the face, a click and
// the routed mouse, a change of the monitor's scale, and the names that
// screen readers read.
#include "platform/win32/window/gadget_window.h"

#include <gtest/gtest.h>
#include <objbase.h>
#include <oleacc.h>
#include <wincodec.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cwctype>
#include <memory>
#include <string>
#include <vector>

#include "face/face_cases.h"
#include "platform/face_design.h"
#include "platform/win32/support/handles.h"
#include "platform/win32/support/text.h"
#include "win32_message_pump.h"

namespace mw::win32 {
namespace {

using std::chrono::milliseconds;

// Straight BGRA pixels, top row first.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
  std::uint32_t at(int x, int y) const {
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(x)];
  }
};

// The face as the window paints it (WM_PRINTCLIENT, the path a capture of
// the window takes), into a 32-bit DIB section of the client area's size.
Image capture(const GadgetWindow& window) {
  RECT client{};
  GetClientRect(window.hwnd(), &client);
  Image image{client.right, client.bottom, {}};
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = image.width;
  info.bmiHeader.biHeight = -image.height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  const OwnedBitmap bitmap(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  const OwnedDc dc(CreateCompatibleDC(nullptr));
  if (!bitmap || !dc) return {};
  {
    const SelectedObject selected(dc.get(), bitmap.get());
    SendMessageW(window.hwnd(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc.get()), PRF_CLIENT);
    GdiFlush();
  }
  const auto* p = static_cast<const std::uint32_t*>(bits);
  image.pixels.assign(p, p + image.width * image.height);
  // GDI leaves the alpha byte as it was; the face is opaque.
  for (std::uint32_t& px : image.pixels) px |= 0xFF000000u;
  return image;
}

ComPtr<IWICImagingFactory> wic() {
  ComPtr<IWICImagingFactory> factory;
  CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                   IID_PPV_ARGS(factory.GetAddressOf()));
  return factory;
}

// A reference picture embedded in this test program, by its resource name.
Image reference(const std::wstring& name) {
  const HRSRC resource = FindResourceW(nullptr, name.c_str(), RT_RCDATA);
  const HGLOBAL loaded = resource ? LoadResource(nullptr, resource) : nullptr;
  auto* bytes = loaded ? static_cast<BYTE*>(LockResource(loaded)) : nullptr;
  const ComPtr<IWICImagingFactory> factory = wic();
  ComPtr<IWICStream> stream;
  ComPtr<IWICBitmapDecoder> decoder;
  ComPtr<IWICBitmapFrameDecode> frame;
  ComPtr<IWICFormatConverter> converter;
  UINT w = 0;
  UINT h = 0;
  if (!bytes || !factory || FAILED(factory->CreateStream(stream.GetAddressOf())) ||
      FAILED(stream->InitializeFromMemory(bytes, SizeofResource(nullptr, resource))) ||
      FAILED(factory->CreateDecoderFromStream(stream.Get(), nullptr, WICDecodeMetadataCacheOnDemand,
                                              decoder.GetAddressOf())) ||
      FAILED(decoder->GetFrame(0, frame.GetAddressOf())) ||
      FAILED(factory->CreateFormatConverter(converter.GetAddressOf())) ||
      FAILED(converter->Initialize(frame.Get(), GUID_WICPixelFormat32bppBGRA,
                                   WICBitmapDitherTypeNone, nullptr, 0.0,
                                   WICBitmapPaletteTypeCustom)) ||
      FAILED(converter->GetSize(&w, &h))) {
    return {};
  }
  Image image{static_cast<int>(w), static_cast<int>(h), std::vector<std::uint32_t>(w * h)};
  if (FAILED(converter->CopyPixels(nullptr, w * 4, w * h * 4,
                                   reinterpret_cast<BYTE*>(image.pixels.data())))) {
    return {};
  }
  return image;
}

// Writes the picture as a PNG, for a person to look at when a comparison
// fails.
void save(const Image& image, const std::wstring& path) {
  const ComPtr<IWICImagingFactory> factory = wic();
  ComPtr<IWICStream> stream;
  ComPtr<IWICBitmapEncoder> encoder;
  ComPtr<IWICBitmapFrameEncode> frame;
  WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGRA;
  if (!factory || FAILED(factory->CreateStream(stream.GetAddressOf())) ||
      FAILED(stream->InitializeFromFilename(path.c_str(), GENERIC_WRITE)) ||
      FAILED(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, encoder.GetAddressOf())) ||
      FAILED(encoder->Initialize(stream.Get(), WICBitmapEncoderNoCache)) ||
      FAILED(encoder->CreateNewFrame(frame.GetAddressOf(), nullptr)) ||
      FAILED(frame->Initialize(nullptr)) ||
      FAILED(frame->SetSize(static_cast<UINT>(image.width), static_cast<UINT>(image.height))) ||
      FAILED(frame->SetPixelFormat(&format))) {
    return;
  }
  const auto stride = static_cast<UINT>(image.width * 4);
  frame->WritePixels(static_cast<UINT>(image.height), stride,
                     stride * static_cast<UINT>(image.height),
                     reinterpret_cast<BYTE*>(const_cast<std::uint32_t*>(image.pixels.data())));
  frame->Commit();
  encoder->Commit();
}

int channelDifference(std::uint32_t a, std::uint32_t b) {
  int most = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const int d =
        std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF));
    most = std::max(most, d);
  }
  return most;
}

bool inside(const RECT& r, int x, int y) {
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// Where a failed comparison leaves its picture: MW_FACE_SCREENSHOT_DIR, else
// the temporary folder.
std::wstring screenshotPath(const std::string& name) {
  std::wstring folder(MAX_PATH + 1, L'\0');
  if (const char* named = std::getenv("MW_FACE_SCREENSHOT_DIR"); named && *named) {
    folder = toUtf16(named) + L"\\";
  } else {
    folder.resize(GetTempPathW(static_cast<DWORD>(folder.size()), folder.data()));
  }
  return folder + L"win32-face-" + toUtf16(name) + L".png";
}

class GadgetWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    window = std::make_unique<GadgetWindow>(art);
    window->setEvents(&events);
    scaleTo(96);  // whatever the system's own scale
  }
  void TearDown() override {
    window.reset();
    CoUninitialize();
  }

  // What the system sends when the window reaches a monitor of that scale:
  // the scale and where it suggests the window goes.
  void scaleTo(unsigned dpi, POINT at = {0, 0}) {
    RECT suggested{at.x, at.y, at.x + 150 * static_cast<LONG>(dpi) / 96,
                   at.y + 223 * static_cast<LONG>(dpi) / 96};
    SendMessageW(window->hwnd(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi),
                 reinterpret_cast<LPARAM>(&suggested));
  }
  RECT screenRect(Control c) const {
    RECT r{};
    GetWindowRect(window->controlWindow(c), &r);
    return r;
  }
  // Posts a mouse message to a control as the system would, the pointer on
  // the spot (client coordinates of the control) that the message names.
  void mouse(Control c, UINT message, POINT at, WPARAM keys = 0) {
    const RECT r = screenRect(c);
    SetCursorPos(r.left + at.x, r.top + at.y);
    PostMessageW(window->controlWindow(c), message, keys, MAKELPARAM(at.x, at.y));
  }

  Art art;
  test::RecordingEvents events;
  std::unique_ptr<GadgetWindow> window;
};

// Outside the labels the face is pixel for pixel the reference of the other
// window binding (the same artwork, the same places). Text is the system's
// own: its glyphs and smoothing differ from one system and font set to the
// next, so each label is checked for its place instead: its box anchored
// where the design keeps its edge or centre, and its text drawn in its
// colour across that box.
TEST_F(GadgetWindowTest, PaintsEachLookAsTheReferenceShowsItAtOneAndTwiceTheScale) {
  constexpr int kTolerance = 24;            // per channel: resampled edges differ a little
  constexpr double kOutsideLabels = 0.995;  // of the pixels outside the labels
  // Of each picture's own pixels: one resampled to its box differs at its
  // edges, one missing or a pixel off differs in a third of them or more.
  constexpr double kInsideAPicture = 0.9;
  for (const test::Look& look : test::kLooks) {
    look.apply(*window);
    for (const unsigned dpi : {96U, 192U}) {
      scaleTo(dpi);
      const std::string name = std::string(look.name) + (dpi == 96 ? "@1x" : "@2x");
      SCOPED_TRACE(name);
      const Image shot = capture(*window);
      std::wstring resource =
          toUtf16("FACE_" + name.substr(0, name.size() - 3) + (dpi == 96 ? "_1X" : "_2X"));
      for (wchar_t& ch : resource) ch = static_cast<wchar_t>(towupper(ch));
      const Image expected = reference(resource);
      ASSERT_EQ(expected.width, shot.width) << "no reference picture embedded";
      ASSERT_EQ(expected.height, shot.height);
      const double scale = dpi / 96.0;

      std::vector<RECT> labels;
      for (const design::LabelDesign& d : design::kLabels) {
        const GadgetWindow::ControlState state = window->state(d.id);
        if (!state.visible || state.text.empty()) continue;
        const RECT box = state.place;
        labels.push_back(box);
        // The kept edge or centre where the design puts it, within a pixel.
        const double anchor = design::anchorX(d) * scale;
        const double kept = d.anchor == design::Anchor::Left    ? box.left
                            : d.anchor == design::Anchor::Right ? box.right
                                                                : (box.left + box.right) / 2.0;
        EXPECT_NEAR(kept, anchor, scale + 0.5) << controlName(d.id);
        // The text in its colour, from one end of the box to the other.
        RECT ink{box.right, box.bottom, box.left, box.top};
        for (int y = std::max(0L, box.top); y < std::min<LONG>(shot.height, box.bottom); ++y) {
          for (int x = std::max(0L, box.left); x < std::min<LONG>(shot.width, box.right); ++x) {
            const std::uint32_t colour = 0xFF000000u | (std::uint32_t{state.colour.r} << 16) |
                                         (std::uint32_t{state.colour.g} << 8) | state.colour.b;
            if (channelDifference(shot.at(x, y), colour) > 48) continue;
            ink = {std::min<LONG>(ink.left, x), std::min<LONG>(ink.top, y),
                   std::max<LONG>(ink.right, x + 1), std::max<LONG>(ink.bottom, y + 1)};
          }
        }
        ASSERT_LT(ink.left, ink.right) << controlName(d.id) << ": no text in its colour";
        EXPECT_LE(ink.left - box.left, 3 * scale) << controlName(d.id);
        EXPECT_LE(std::min<LONG>(box.right, shot.width) - ink.right, 3 * scale)
            << controlName(d.id);
      }

      const auto share = [&](const RECT& area) {
        int matching = 0;
        int counted = 0;
        for (int y = std::max(0L, area.top); y < std::min<LONG>(shot.height, area.bottom); ++y) {
          for (int x = std::max(0L, area.left); x < std::min<LONG>(shot.width, area.right); ++x) {
            if (std::any_of(labels.begin(), labels.end(),
                            [&](const RECT& l) { return inside(l, x, y); })) {
              continue;
            }
            ++counted;
            if (channelDifference(shot.at(x, y), expected.at(x, y)) <= kTolerance) ++matching;
          }
        }
        return counted == 0 ? 1.0 : static_cast<double>(matching) / counted;
      };
      const double outside = share(RECT{0, 0, shot.width, shot.height});
      EXPECT_GE(outside, kOutsideLabels);
      for (const design::ImageDesign& d : design::kImages) {
        const GadgetWindow::ControlState state = window->state(d.id);
        if (!state.visible || state.picture.empty()) continue;
        EXPECT_GE(share(state.place), kInsideAPicture) << controlName(d.id);
      }
      if (HasFailure()) save(shot, screenshotPath(name));
    }
  }
}

TEST_F(GadgetWindowTest, AClickNeedsALeftPressAndReleaseOverAnEnabledButton) {
  window->setEnabled(Control::imgGBP, false);
  const POINT middle{10, 5};
  mouse(Control::imgEUR, WM_LBUTTONDOWN, middle, MK_LBUTTON);
  mouse(Control::imgEUR, WM_LBUTTONUP, middle);
  ASSERT_TRUE(pumpUntil([&] { return !events.lines.empty(); }));
  EXPECT_EQ(events.lines, std::vector<std::string>{"click imgEUR"});

  // Released beside it, pressed with the right button, disabled: no click.
  events.lines.clear();
  mouse(Control::imgEUR, WM_LBUTTONDOWN, middle, MK_LBUTTON);
  mouse(Control::imgEUR, WM_LBUTTONUP, POINT{-20, 5});
  mouse(Control::imgEUR, WM_RBUTTONDOWN, middle, MK_RBUTTON);
  mouse(Control::imgEUR, WM_RBUTTONUP, middle);
  mouse(Control::imgGBP, WM_LBUTTONDOWN, middle, MK_LBUTTON);
  mouse(Control::imgGBP, WM_LBUTTONUP, middle);
  pumpFor(milliseconds(200));
  EXPECT_TRUE(events.lines.empty()) << events.lines.front();
}

// Presses, moves and releases over a routed control reach the logic in
// twips from the control's corner, whatever the monitor's scale.
TEST_F(GadgetWindowTest, RoutedControlsPassTheirMouseOnInTwipsOfTheirOwn) {
  for (const unsigned dpi : {96U, 144U}) {
    scaleTo(dpi, POINT{30, 40});
    events.lines.clear();
    // 4 and 6 logical pixels into the contract's label.
    const POINT at{4 * static_cast<LONG>(dpi) / 96, 6 * static_cast<LONG>(dpi) / 96};
    mouse(Control::lblContract, WM_RBUTTONDOWN, at, MK_RBUTTON);
    mouse(Control::lblContract, WM_RBUTTONUP, at);
    ASSERT_TRUE(pumpUntil([&] { return events.lines.size() == 2; })) << dpi;
    EXPECT_EQ(events.lines,
              (std::vector<std::string>{"down lblContract 2 0 60 90", "up lblContract 2 0 60 90"}))
        << dpi;
  }
}

// The system's new scale: the window takes the size of 150 x 223 logical
// pixels at it, where the system suggests, every control its place scaled
// with it; Left and Top stay logical.
TEST_F(GadgetWindowTest, AChangeOfScaleResizesAndPlacesTheFaceForTheNewScale) {
  const RECT eurAtOne = window->state(Control::imgEUR).place;
  scaleTo(192, POINT{100, 60});
  EXPECT_EQ(window->dpi(), 192U);
  RECT frame{};
  GetWindowRect(window->hwnd(), &frame);
  EXPECT_EQ(frame.left, 100);
  EXPECT_EQ(frame.top, 60);
  EXPECT_EQ(frame.right - frame.left, 300);
  EXPECT_EQ(frame.bottom - frame.top, 446);
  EXPECT_EQ(window->Left(), 50 * 15.0F);
  EXPECT_EQ(window->Top(), 30 * 15.0F);
  const RECT eur = screenRect(Control::imgEUR);
  EXPECT_EQ(eur.left - frame.left, 2 * eurAtOne.left);
  EXPECT_EQ(eur.top - frame.top, 2 * eurAtOne.top);
  EXPECT_EQ(eur.right - eur.left, 2 * (eurAtOne.right - eurAtOne.left));
  // A label is measured again in the new scale's font.
  window->setCaption(Control::lblContract, "USDINR 29DEC2026");
  const RECT contract = window->state(Control::lblContract).place;
  scaleTo(96);
  const RECT contractAtOne = window->state(Control::lblContract).place;
  EXPECT_NEAR(contract.right - contract.left, 2 * (contractAtOne.right - contractAtOne.left), 4);
}

// Screen readers find every control that shows data or clicks by the name
// the design gives it, through the system's own accessibility objects.
TEST_F(GadgetWindowTest, ScreenReadersFindEachControlByItsName) {
  for (int i = 0; i < kControlCount; ++i) {
    const auto c = static_cast<Control>(i);
    ComPtr<IAccessible> accessible;
    ASSERT_TRUE(SUCCEEDED(AccessibleObjectFromWindow(
        window->controlWindow(c), static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
        reinterpret_cast<void**>(accessible.GetAddressOf()))))
        << controlName(c);
    VARIANT self;
    VariantInit(&self);
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    BSTR name = nullptr;
    accessible->get_accName(self, &name);
    const std::string read = name ? toUtf8(std::wstring(name, SysStringLen(name))) : "";
    SysFreeString(name);
    EXPECT_EQ(read, design::accessibleText(c).name) << controlName(c);
  }
}

}  // namespace
}  // namespace mw::win32
