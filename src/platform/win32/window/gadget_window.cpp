#include "platform/win32/window/gadget_window.h"

#include <commctrl.h>
#include <oleacc.h>
#include <shellapi.h>
#include <windowsx.h>

#include <cmath>
#include <cstdio>
#include <exception>
#include <utility>

#include "platform/failure.h"
#include "platform/win32/support/text.h"
#include "platform/win32/window/screen_geometry.h"

namespace mw::win32 {

namespace {

constexpr wchar_t kWindowClass[] = L"ZeloraMarketWatchGadget";
constexpr wchar_t kControlClass[] = L"ZeloraMarketWatchFaceControl";
// How many caption sizes a label keeps: more than any rotation shows.
constexpr std::size_t kRememberedExtents = 32;
// How a disabled button fades: the same as the other face's.
constexpr BYTE kDisabledAlpha = 115;  // 45 %

// Runs an event handler of the logic. An exception must not cross the
// system's window procedure; the logic traps and logs its own failures, so
// one that still gets here is only reported on the console.
template <typename F>
void dispatch(const char* what, F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", what, e.what());
  } catch (...) {
    std::fprintf(stderr, "%s: unknown failure\n", what);
  }
}

std::int16_t buttonsOf(WPARAM w) {
  std::int16_t value = 0;
  if (w & MK_LBUTTON) value = static_cast<std::int16_t>(value | 1);
  if (w & MK_RBUTTON) value = static_cast<std::int16_t>(value | 2);
  if (w & MK_MBUTTON) value = static_cast<std::int16_t>(value | 4);
  return value;
}

std::int16_t shiftOf(WPARAM w) {
  std::int16_t value = 0;
  if (w & MK_SHIFT) value = static_cast<std::int16_t>(value | 1);
  if (w & MK_CONTROL) value = static_cast<std::int16_t>(value | 2);
  if (GetKeyState(VK_MENU) < 0) value = static_cast<std::int16_t>(value | 4);
  return value;
}

int pixelsFromTwips(float twips) {
  const double pixels = std::nearbyint(static_cast<double>(twips) / design::kTwipsPerPixel);
  // A window can only be placed on the pixel grid of the virtual desktop.
  if (!std::isfinite(pixels) || pixels < -1'000'000.0 || pixels > 1'000'000.0) {
    throw Failure("Invalid property value");
  }
  return static_cast<int>(pixels);
}

void registerClasses(HINSTANCE instance, HICON big, HICON small) {
  WNDCLASSEXW window{};
  window.cbSize = sizeof(window);
  window.lpfnWndProc = &DefWindowProcW;  // replaced per window at creation
  // The face repaints a few times a second: one device context for the
  // window's life rather than one per paint.
  window.style = CS_OWNDC;
  window.hInstance = instance;
  window.hIcon = big;
  window.hIconSm = small;
  window.lpszClassName = kWindowClass;
  RegisterClassExW(&window);

  WNDCLASSEXW control{};
  control.cbSize = sizeof(control);
  control.lpfnWndProc = &DefWindowProcW;
  control.hInstance = instance;
  control.lpszClassName = kControlClass;
  RegisterClassExW(&control);
}

}  // namespace

// Screen readers learn a control's role, value and description beside the
// name its window text gives; where the system has no such service the
// name alone is still there.
void GadgetWindow::annotate(HWND hwnd, DWORD role, const design::AccessibleText& text,
                            const std::wstring* value) {
  if (!accessibility_) return;
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = static_cast<LONG>(role);
  accessibility_->SetHwndProp(hwnd, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, PROPID_ACC_ROLE,
                              v);
  if (*text.description) {
    accessibility_->SetHwndPropStr(hwnd, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF,
                                   PROPID_ACC_DESCRIPTION, toUtf16(text.description).c_str());
  }
  if (value) annotateValue(hwnd, *value);
}

void GadgetWindow::annotateValue(HWND hwnd, const std::wstring& value) {
  if (!accessibility_) return;
  accessibility_->SetHwndPropStr(hwnd, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF,
                                 PROPID_ACC_VALUE, value.c_str());
}

GadgetWindow::GadgetWindow() {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  INITCOMMONCONTROLSEX common{sizeof(common), ICC_WIN95_CLASSES};
  InitCommonControlsEx(&common);

  // The window starts on the primary monitor; its own scale is known, and
  // applied, once it exists.
  bigIcon_ = art_.icon(design::kIconPicture, GetSystemMetrics(SM_CXICON));
  smallIcon_ = art_.icon(design::kIconPicture, GetSystemMetrics(SM_CXSMICON));
  registerClasses(instance, bigIcon_.get(), smallIcon_.get());

  hwnd_ =
      CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kWindowClass,
                      toUtf16(design::kWindowTitle).c_str(), WS_POPUP, 0, 0, design::kWidthPixels,
                      design::kHeightPixels, nullptr, nullptr, instance, nullptr);
  if (!hwnd_) throw Failure("The window cannot be created: " + describeError(GetLastError()));
  SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SetWindowLongPtrW(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&windowProc));

  // One service object for the window's life: the captions change every
  // few hundred milliseconds, and each creation costs a registry walk.
  if (FAILED(CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER,
                              IID_IAccPropServices, reinterpret_cast<void**>(&accessibility_)))) {
    accessibility_ = nullptr;
  }

  toolTips_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP,
                              CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, hwnd_,
                              nullptr, instance, nullptr);
  createControls();
  changeScale(GetDpiForWindow(hwnd_), nullptr);
}

GadgetWindow::~GadgetWindow() {
  releaseBuffer();
  releaseFonts();
  if (hwnd_) {
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    DestroyWindow(hwnd_);
  }
  if (accessibility_) accessibility_->Release();
}

void GadgetWindow::createControls() {
  for (const design::ImageDesign& d : design::kImages) {
    FaceControl& c = controls_[index(d.id)];
    c.image = &d;
    c.picture = std::string(d.picture);
  }
  for (const design::LabelDesign& d : design::kLabels) {
    FaceControl& c = controls_[index(d.id)];
    c.label = &d;
    c.text = toUtf16(d.text);
    c.family = toUtf16(design::kFontFamily);
    c.colour = d.colour;
  }
  // Created back to front, each on top of those before it, so that the
  // system finds the front-most control under the pointer.
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  for (int i = kControlCount - 1; i >= 0; --i) {
    const auto id = static_cast<Control>(i);
    FaceControl& c = controls_[index(id)];
    const design::AccessibleText text = design::accessibleText(id);
    c.hwnd = CreateWindowExW(0, kControlClass, toUtf16(text.name).c_str(), WS_CHILD | WS_VISIBLE, 0,
                             0, 1, 1, hwnd_, nullptr, instance, nullptr);
    if (!c.hwnd) throw Failure("The face cannot be created: " + describeError(GetLastError()));
    SetWindowLongPtrW(c.hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtrW(c.hwnd, GWLP_ID, i + 1);
    SetWindowLongPtrW(c.hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&controlProc));
    SetWindowPos(c.hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    if (c.label) {
      annotate(c.hwnd, ROLE_SYSTEM_STATICTEXT, text, &c.text);
    } else if (c.image->role == design::MouseRole::Clickable) {
      annotate(c.hwnd, ROLE_SYSTEM_PUSHBUTTON, text, nullptr);
    } else {
      annotate(c.hwnd, ROLE_SYSTEM_GRAPHIC, text, nullptr);
    }
    if (c.image && !c.image->toolTip.empty()) {
      std::wstring tip = toUtf16(c.image->toolTip);
      TTTOOLINFOW tool{};
      tool.cbSize = sizeof(tool);
      tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
      tool.hwnd = hwnd_;
      tool.uId = reinterpret_cast<UINT_PTR>(c.hwnd);
      tool.lpszText = tip.data();
      SendMessageW(toolTips_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    }
  }
}

int GadgetWindow::toDevice(double logical) const {
  return static_cast<int>(std::lround(logical * dpi_ / 96.0));
}

double GadgetWindow::toLogical(int device) const { return device * 96.0 / dpi_; }

// Labels of one family, size and weight share a font, so that drawing them
// one after the other needs no new selection.
void GadgetWindow::makeFont(FaceControl& c) {
  c.extents.clear();
  const FontKey key{c.family, c.label->pixelSize, c.label->bold};
  if (const auto found = fonts_.find(key); found != fonts_.end()) {
    c.font = found->second;
    return;
  }
  c.font = CreateFontW(-MulDiv(c.label->pixelSize, static_cast<int>(dpi_), 96), 0, 0, 0,
                       c.label->bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                       DEFAULT_PITCH | FF_SWISS, c.family.c_str());
  if (c.font) fonts_.emplace(key, c.font);
}

void GadgetWindow::releaseFonts() {
  if (bufferDc_ && bufferFont_) SelectObject(bufferDc_, bufferFontBefore_);
  bufferFont_ = nullptr;
  for (const auto& [key, font] : fonts_) DeleteObject(font);
  fonts_.clear();
  for (FaceControl& c : controls_) c.font = nullptr;
}

// A label is as large as its text and keeps its anchored edge (or centre)
// where the design puts it, so a growing text is never clipped.
void GadgetWindow::fitLabel(FaceControl& c) {
  // The rotations bring the same contract names, headings and dates back
  // every few seconds: their sizes are measured once.
  SIZE extent{0, 0};
  if (const auto known = c.extents.find(c.text); known != c.extents.end()) {
    extent = known->second;
  } else if (const HDC dc = bufferDc()) {
    selectFont(c.font);
    if (!c.text.empty()) {
      GetTextExtentPoint32W(dc, c.text.c_str(), static_cast<int>(c.text.size()), &extent);
    }
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    extent.cy = metrics.tmHeight;
    if (c.extents.size() >= kRememberedExtents) c.extents.clear();
    c.extents.emplace(c.text, extent);
  }
  const double w = std::ceil(toLogical(static_cast<int>(extent.cx)));
  const double h = std::ceil(toLogical(static_cast<int>(extent.cy)));
  const double anchor = design::anchorX(*c.label);
  double left = anchor;
  if (c.label->anchor == design::Anchor::Centre) left = anchor - w / 2.0;
  if (c.label->anchor == design::Anchor::Right) left = anchor - w;
  const int top = design::pixelRect(c.label->place).top;
  const int x = static_cast<int>(std::nearbyint(left));
  const RECT placed{x, top, x + static_cast<int>(w), top + static_cast<int>(h)};
  if (EqualRect(&placed, &c.logical) && c.placedDpi == dpi_) return;
  c.logical = placed;
  c.placedDpi = dpi_;
  placeChild(c);
}

void GadgetWindow::placeChild(const FaceControl& c) {
  const int left = toDevice(c.logical.left);
  const int top = toDevice(c.logical.top);
  SetWindowPos(c.hwnd, nullptr, left, top, toDevice(c.logical.right) - left,
               toDevice(c.logical.bottom) - top, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
}

void GadgetWindow::layOut() {
  for (FaceControl& c : controls_) {
    if (c.label) {
      makeFont(c);
      fitLabel(c);
    } else {
      const design::PixelRect r = design::pixelRect(c.image->place);
      c.logical = {r.left, r.top, r.left + r.width, r.top + r.height};
      placeChild(c);
    }
  }
}

void GadgetWindow::changeScale(unsigned dpi, const RECT* suggested) {
  dpi_ = dpi == 0 ? 96 : dpi;
  artScale_ = artScaleFor(dpi_);
  const int width = toDevice(design::kWidthPixels);
  const int height = toDevice(design::kHeightPixels);
  if (suggested) {
    // The system's suggestion keeps the window on the monitor it moved to.
    SetWindowPos(hwnd_, nullptr, suggested->left, suggested->top, width, height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    placed_ = {static_cast<LONG>(std::lround(toLogical(suggested->left))),
               static_cast<LONG>(std::lround(toLogical(suggested->top)))};
  } else {
    SetWindowPos(hwnd_, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  releaseFonts();  // made again for the new scale
  layOut();
  invalidate();
}

// The children draw nothing, so they are left out: only the window repaints.
void GadgetWindow::invalidate() {
  if (hwnd_) RedrawWindow(hwnd_, nullptr, nullptr, RDW_INVALIDATE | RDW_NOCHILDREN);
}

RECT GadgetWindow::deviceRect(const FaceControl& c) const {
  return {toDevice(c.logical.left), toDevice(c.logical.top), toDevice(c.logical.right),
          toDevice(c.logical.bottom)};
}

void GadgetWindow::invalidate(const FaceControl& c) {
  // Only where the control is: a caption that changes repaints its own
  // label and what lies beneath it, not the whole face.
  const RECT r = deviceRect(c);
  if (hwnd_) RedrawWindow(hwnd_, &r, nullptr, RDW_INVALIDATE | RDW_NOCHILDREN);
}

// Painting

// The off-screen face and a device context to draw pictures from, kept from
// paint to paint (and for measuring captions): each new device context costs
// the system a round of set-up, and the face repaints several times a second.
HDC GadgetWindow::bufferDc() {
  RECT client{};
  GetClientRect(hwnd_, &client);
  if (bufferDc_ && bufferSize_.cx == client.right && bufferSize_.cy == client.bottom) {
    return bufferDc_;
  }
  releaseBuffer();
  const HDC screen = GetDC(hwnd_);
  if (!screen) return nullptr;
  bufferDc_ = CreateCompatibleDC(screen);
  pictureDc_ = CreateCompatibleDC(screen);
  buffer_ = CreateCompatibleBitmap(screen, std::max(1L, client.right), std::max(1L, client.bottom));
  ReleaseDC(hwnd_, screen);
  if (!bufferDc_ || !pictureDc_ || !buffer_) {
    releaseBuffer();
    return nullptr;
  }
  bufferSize_ = {client.right, client.bottom};
  bufferBitmap_ = SelectObject(bufferDc_, buffer_);
  bufferFontBefore_ = GetCurrentObject(bufferDc_, OBJ_FONT);
  pictureBitmap_ = GetCurrentObject(pictureDc_, OBJ_BITMAP);
  SetBkMode(bufferDc_, TRANSPARENT);
  return bufferDc_;
}

void GadgetWindow::releaseBuffer() {
  if (bufferDc_) {
    if (bufferBitmap_) SelectObject(bufferDc_, bufferBitmap_);
    if (bufferFontBefore_) SelectObject(bufferDc_, bufferFontBefore_);
    DeleteDC(bufferDc_);
  }
  if (pictureDc_) {
    if (pictureBitmap_) SelectObject(pictureDc_, pictureBitmap_);
    DeleteDC(pictureDc_);
  }
  if (buffer_) DeleteObject(buffer_);
  bufferDc_ = pictureDc_ = nullptr;
  buffer_ = nullptr;
  bufferBitmap_ = bufferFontBefore_ = pictureBitmap_ = nullptr;
  bufferFont_ = nullptr;
  bufferSize_ = {0, 0};
}

void GadgetWindow::selectFont(HFONT font) {
  if (font == bufferFont_) return;
  SelectObject(bufferDc_, font);
  bufferFont_ = font;
}

void GadgetWindow::paint(HDC target, const RECT& area) {
  const HDC dc = bufferDc();
  if (!dc) return;

  // Pictures and texts that reach into the area touch only its pixels.
  IntersectClipRect(dc, area.left, area.top, area.right, area.bottom);
  const COLORREF frame =
      RGB(design::kFrameColour.r, design::kFrameColour.g, design::kFrameColour.b);
  SetDCBrushColor(dc, frame);
  FillRect(dc, &area, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));

  // Back to front, only the controls that reach into the area to repaint.
  for (int i = kControlCount - 1; i >= 0; --i) {
    const FaceControl& c = controls_[static_cast<std::size_t>(i)];
    RECT r = deviceRect(c);
    if (!c.visible || !IntersectRect(&r, &r, &area)) continue;
    if (c.image) drawImage(dc, c);
    if (c.label) drawLabel(dc, c);
  }
  SelectClipRgn(dc, nullptr);
  BitBlt(target, area.left, area.top, area.right - area.left, area.bottom - area.top, dc, area.left,
         area.top, SRCCOPY);
}

void GadgetWindow::drawImage(HDC dc, const FaceControl& c) {
  if (c.picture.empty()) return;
  const int left = toDevice(c.logical.left);
  const int top = toDevice(c.logical.top);
  int width = 0;
  int height = 0;
  if (c.image->fit) {
    // Each edge to its nearest device pixel, the picture made for exactly
    // the pixels in between: none cut off, none resampled when drawn.
    width = toDevice(c.logical.right) - left;
    height = toDevice(c.logical.bottom) - top;
  }
  const ArtBitmap& picture = art_.bitmap(c.picture, artScale_, width, height);
  if (!picture) return;
  // An unfitted picture shows from the corner, clipped to its box.
  const int shownWidth = std::min(picture.width(), toDevice(c.logical.right) - left);
  const int shownHeight = std::min(picture.height(), toDevice(c.logical.bottom) - top);
  SelectObject(pictureDc_, picture.handle());
  const BLENDFUNCTION blend{AC_SRC_OVER, 0, c.enabled ? BYTE{255} : kDisabledAlpha, AC_SRC_ALPHA};
  AlphaBlend(dc, left, top, shownWidth, shownHeight, pictureDc_, 0, 0, shownWidth, shownHeight,
             blend);
  // Not left selected: the cache may delete the picture at a change of scale.
  SelectObject(pictureDc_, pictureBitmap_);
}

void GadgetWindow::drawLabel(HDC dc, const FaceControl& c) {
  if (c.text.empty()) return;
  RECT r{toDevice(c.logical.left), toDevice(c.logical.top), toDevice(c.logical.right),
         toDevice(c.logical.bottom)};
  selectFont(c.font);
  SetTextColor(dc, RGB(c.colour.r, c.colour.g, c.colour.b));
  // Feed texts are shown as they arrive: no "&" mnemonics, one line.
  DrawTextW(dc, c.text.c_str(), static_cast<int>(c.text.size()), &r,
            DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP);
}

// Face

GadgetWindow::FaceControl& GadgetWindow::image(Control c) {
  FaceControl& control = controls_[index(c)];
  if (!control.image) throw Failure("Object doesn't support this property or method");
  return control;
}

GadgetWindow::FaceControl& GadgetWindow::label(Control c) {
  FaceControl& control = controls_[index(c)];
  if (!control.label) throw Failure("Object doesn't support this property or method");
  return control;
}

GadgetWindow::ControlState GadgetWindow::state(Control c) const {
  const FaceControl& control = controls_[index(c)];
  return {control.visible, control.enabled, toUtf8(control.text), control.picture};
}

void GadgetWindow::setVisible(Control c, bool visible) {
  FaceControl& control = controls_[index(c)];
  if (control.visible == visible) return;
  control.visible = visible;
  ShowWindow(control.hwnd, visible ? SW_SHOWNA : SW_HIDE);
  invalidate(control);
}

void GadgetWindow::setCaption(Control c, const std::string& text) {
  FaceControl& control = label(c);
  std::wstring wide = toUtf16(text);
  // The rotations set many captions to the text they already show.
  if (wide == control.text) return;
  control.text = std::move(wide);
  invalidate(control);  // where the old text was
  fitLabel(control);
  invalidate(control);
  annotateValue(control.hwnd, control.text);
  NotifyWinEvent(EVENT_OBJECT_VALUECHANGE, control.hwnd, OBJID_CLIENT, CHILDID_SELF);
}

void GadgetWindow::setForeColor(Control c, Rgb colour) {
  FaceControl& control = label(c);
  control.colour = colour;
  invalidate(control);
}

void GadgetWindow::setFontName(Control c, const std::string& family) {
  // The label keeps the name given even where the system substitutes
  // another font for it.
  FaceControl& control = label(c);
  control.family = toUtf16(family);
  invalidate(control);
  makeFont(control);
  fitLabel(control);
  invalidate(control);
}

void GadgetWindow::setPicture(Control c, const std::string& imagesKey) {
  FaceControl& control = image(c);
  (void)images_.position(imagesKey);  // raises for a key the list lacks
  control.picture = std::string(design::kImagesFolder) + "/" + imagesKey;
  invalidate(control);
}

void GadgetWindow::setEnabled(Control c, bool enabled) {
  FaceControl& control = controls_[index(c)];
  if (control.enabled == enabled) return;
  control.enabled = enabled;
  control.leftPressed = false;
  // A disabled control receives no mouse input, so it never clicks.
  EnableWindow(control.hwnd, enabled ? TRUE : FALSE);
  invalidate(control);
}

void GadgetWindow::setToolTip(Control c, const std::string& text) {
  const FaceControl& control = controls_[index(c)];
  std::wstring tip = toUtf16(text);
  TTTOOLINFOW tool{};
  tool.cbSize = sizeof(tool);
  tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  tool.hwnd = hwnd_;
  tool.uId = reinterpret_cast<UINT_PTR>(control.hwnd);
  tool.lpszText = tip.data();
  if (SendMessageW(toolTips_, TTM_GETTOOLCOUNT, 0, 0) > 0 &&
      SendMessageW(toolTips_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool)) == 0) {
    // Updated (the message answers nothing); a control without a tip gets one.
  }
  TTTOOLINFOW probe{};
  probe.cbSize = sizeof(probe);
  probe.hwnd = hwnd_;
  probe.uId = tool.uId;
  if (!SendMessageW(toolTips_, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&probe))) {
    SendMessageW(toolTips_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  }
}

// Window

void GadgetWindow::setAppTitle(const std::string& title) {
  // The application's title, not the face's caption. The program shows it
  // nowhere: the single instance's window carries it for a later start.
  appTitle_ = title;
}

void GadgetWindow::makeTopmost() {
  SetWindowPos(hwnd_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

Rect GadgetWindow::taskbarRect() {
  const MonitorArea area = monitorArea(hwnd_);
  Rect band = taskbarOnMonitor(area);
  const auto logical = [this](LONG v) {
    return static_cast<std::int32_t>(std::lround(toLogical(static_cast<int>(v))));
  };
  return {logical(band.left), logical(band.top), logical(band.right), logical(band.bottom)};
}

Point GadgetWindow::screenSizePixels() const {
  const MonitorArea area = monitorArea(hwnd_);
  return {
      static_cast<std::int32_t>(std::lround(toLogical(area.monitor.right - area.monitor.left))),
      static_cast<std::int32_t>(std::lround(toLogical(area.monitor.bottom - area.monitor.top)))};
}

Point GadgetWindow::cursorPos() const {
  POINT p{};
  GetCursorPos(&p);
  return {static_cast<std::int32_t>(std::lround(toLogical(p.x))),
          static_cast<std::int32_t>(std::lround(toLogical(p.y)))};
}

float GadgetWindow::Left() const { return static_cast<float>(placed_.x * kTwipsPerPixel); }
float GadgetWindow::Top() const { return static_cast<float>(placed_.y * kTwipsPerPixel); }
float GadgetWindow::Width() const {
  return static_cast<float>(design::kWidthPixels * kTwipsPerPixel);
}
float GadgetWindow::Height() const {
  return static_cast<float>(design::kHeightPixels * kTwipsPerPixel);
}

void GadgetWindow::setLeft(float twips) {
  placed_.x = pixelsFromTwips(twips);
  SetWindowPos(hwnd_, nullptr, toDevice(placed_.x), toDevice(placed_.y), 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void GadgetWindow::setTop(float twips) {
  placed_.y = pixelsFromTwips(twips);
  SetWindowPos(hwnd_, nullptr, toDevice(placed_.x), toDevice(placed_.y), 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void GadgetWindow::show() {
  // Shown without taking the keyboard from whatever the user works in.
  ShowWindow(hwnd_, SW_SHOWNOACTIVATE);
}

void GadgetWindow::repaint() {
  // Painted by the message loop, which the fetches never hold up.
  invalidate();
}

void GadgetWindow::hide() { ShowWindow(hwnd_, SW_HIDE); }

bool GadgetWindow::isVisible() const { return IsWindowVisible(hwnd_) != FALSE; }

void GadgetWindow::setWindowStateNormal() {
  if (IsIconic(hwnd_) || IsZoomed(hwnd_)) ShowWindow(hwnd_, SW_RESTORE);
}

void GadgetWindow::setForeground() {
  BringWindowToTop(hwnd_);
  SetForegroundWindow(hwnd_);
}

void GadgetWindow::setMousePointer(MousePointer p) {
  windowPointer_ = p;
  POINT at{};
  GetCursorPos(&at);
  if (WindowFromPoint(at) == hwnd_ || GetParent(WindowFromPoint(at)) == hwnd_) {
    SendMessageW(hwnd_, WM_SETCURSOR, reinterpret_cast<WPARAM>(hwnd_), HTCLIENT);
  }
}

void GadgetWindow::setAppMousePointer(MousePointer p) {
  appPointer_ = p;
  if (p == MousePointer::Hourglass) SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  if (p == MousePointer::SizeAll) SetCursor(LoadCursorW(nullptr, IDC_SIZEALL));
  if (p == MousePointer::Default) SetCursor(LoadCursorW(nullptr, IDC_ARROW));
}

void GadgetWindow::unload() {
  endWindow();
  if (hwnd_) ShowWindow(hwnd_, SW_HIDE);
}

void GadgetWindow::endWindow() {
  if (ended_) return;
  ended_ = true;
  if (events_) {
    dispatch("Form_QueryUnload", [&] { events_->Form_QueryUnload(); });
    dispatch("Form_Unload", [&] { events_->Form_Unload(); });
    dispatch("Form_Terminate", [&] { events_->Form_Terminate(); });
  }
  // The message loop ends once it comes back, also when this runs during
  // start-up, before the loop does.
  PostQuitMessage(0);
}

void GadgetWindow::deliverTrayMessage(int code) {
  if (!events_) return;
  dispatch("Form_MouseMove",
           [&] { events_->Form_MouseMove(0, 0, static_cast<float>(code * kTwipsPerPixel), 0.0F); });
}

bool GadgetWindow::setCursorFor(const FaceControl* control) {
  LPCWSTR cursor = IDC_ARROW;
  if (appPointer_ == MousePointer::Hourglass) {
    cursor = IDC_WAIT;
  } else if (appPointer_ == MousePointer::SizeAll) {
    cursor = IDC_SIZEALL;
  } else if (control && control->image && control->image->hand) {
    cursor = IDC_HAND;
  } else if (windowPointer_ == MousePointer::SizeAll) {
    cursor = IDC_SIZEALL;
  } else if (windowPointer_ == MousePointer::Hourglass) {
    cursor = IDC_WAIT;
  }
  SetCursor(LoadCursorW(nullptr, cursor));
  return true;
}

// Messages

LRESULT CALLBACK GadgetWindow::windowProc(HWND hwnd, UINT message, WPARAM w, LPARAM l) {
  auto* self = reinterpret_cast<GadgetWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!self) return DefWindowProcW(hwnd, message, w, l);
  return self->handle(message, w, l);
}

LRESULT GadgetWindow::handle(UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      const HDC dc = BeginPaint(hwnd_, &ps);
      paint(dc, ps.rcPaint);
      EndPaint(hwnd_, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;
    case WM_SETCURSOR:
      if (LOWORD(l) == HTCLIENT) return setCursorFor(nullptr);
      break;
    case WM_DPICHANGED:
      changeScale(HIWORD(w), reinterpret_cast<const RECT*>(l));
      return 0;
    case WM_DISPLAYCHANGE:
      if (events_) dispatch("DisplayChange", [&] { events_->onDisplayChange(); });
      return 0;
    case WM_SETTINGCHANGE:
      // A taskbar moved or resized changes the work area.
      if (w == SPI_SETWORKAREA && events_) {
        dispatch("DisplayChange", [&] { events_->onDisplayChange(); });
      }
      break;
    case WM_CLOSE:
      // Alt+F4, "End task" and the end of the session: the same path as an
      // unload of the program's own.
      endWindow();
      ShowWindow(hwnd_, SW_HIDE);
      return 0;
    case WM_QUERYENDSESSION:
      return TRUE;
    case WM_ENDSESSION:
      if (w) endWindow();
      return 0;
    default:
      break;
  }
  return DefWindowProcW(hwnd_, message, w, l);
}

LRESULT CALLBACK GadgetWindow::controlProc(HWND hwnd, UINT message, WPARAM w, LPARAM l) {
  auto* self = reinterpret_cast<GadgetWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  const auto id = GetWindowLongPtrW(hwnd, GWLP_ID) - 1;
  if (!self || id < 0 || id >= kControlCount) return DefWindowProcW(hwnd, message, w, l);
  return self->handleControl(self->controls_[static_cast<std::size_t>(id)], message, w, l);
}

LRESULT GadgetWindow::handleControl(FaceControl& control, UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_PAINT:
      // The window paints the face; the control only takes the update.
      ValidateRect(control.hwnd, nullptr);
      return 0;
    case WM_NCCALCSIZE:
      // No frame: the whole window is client area. Answered here because the
      // system's own answer looks up the non-client metrics, and a label's
      // window is resized whenever its caption's width changes.
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_SETCURSOR:
      return setCursorFor(&control);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MOUSEMOVE:
      mouse(control, message, w, l);
      return 0;
    case WM_CAPTURECHANGED:
      control.leftPressed = false;
      if (reinterpret_cast<HWND>(l) != control.hwnd) leftHeld_ = false;
      return 0;
    default:
      return DefWindowProcW(control.hwnd, message, w, l);
  }
}

// A clickable button clicks on a left press and release over it; every
// other control passes presses, moves and releases on, in twips from its
// corner, for dragging and the right-button menu. The control pressed keeps
// the mouse until every button is up.
void GadgetWindow::mouse(FaceControl& control, UINT message, WPARAM w, LPARAM l) {
  const bool down =
      message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN;
  const bool up = message == WM_LBUTTONUP || message == WM_RBUTTONUP || message == WM_MBUTTONUP;
  if (down) SetCapture(control.hwnd);
  const auto releaseWhenIdle = [&] {
    if (up && (w & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)) == 0 && GetCapture() == control.hwnd) {
      ReleaseCapture();
    }
  };
  const Control id = static_cast<Control>(&control - controls_.data());

  if (control.image && control.image->role == design::MouseRole::Clickable) {
    if (message == WM_LBUTTONDOWN) control.leftPressed = true;
    if (message == WM_LBUTTONUP) {
      // Released over the button itself, in its own coordinates.
      const POINT p{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
      RECT r{};
      GetClientRect(control.hwnd, &r);
      const bool click = control.leftPressed && PtInRect(&r, p);
      control.leftPressed = false;
      releaseWhenIdle();
      if (click && control.enabled && events_) dispatch("Click", [&] { events_->onClick(id); });
      return;
    }
    releaseWhenIdle();
    return;
  }
  if (!events_) {
    releaseWhenIdle();
    return;
  }

  // Where the pointer is relative to where the window was placed last, not
  // to where the system believed it when it queued the message: during a
  // drag, moves queued behind one would count its displacement again.
  const DWORD at = GetMessagePos();
  const double x = toLogical(GET_X_LPARAM(at)) - placed_.x - control.logical.left;
  const double y = toLogical(GET_Y_LPARAM(at)) - placed_.y - control.logical.top;
  const auto twips = [](double pixels) {
    return static_cast<float>(std::floor(pixels) * kTwipsPerPixel);
  };
  const std::int16_t shift = shiftOf(w);
  std::int16_t button = 0;
  if (message == WM_LBUTTONDOWN || message == WM_LBUTTONUP) button = 1;
  if (message == WM_RBUTTONDOWN || message == WM_RBUTTONUP) button = 2;
  if (message == WM_MBUTTONDOWN || message == WM_MBUTTONUP) button = 4;

  if (message == WM_LBUTTONDOWN) leftHeld_ = true;
  if (message == WM_LBUTTONUP) leftHeld_ = false;
  if (down) {
    dispatch("MouseDown", [&] { events_->onMouseDown(id, button, shift, twips(x), twips(y)); });
  } else if (up) {
    releaseWhenIdle();
    dispatch("MouseUp", [&] { events_->onMouseUp(id, button, shift, twips(x), twips(y)); });
  } else {
    dispatch("MouseMove",
             [&] { events_->onMouseMove(id, buttonsOf(w), shift, twips(x), twips(y)); });
  }
}

}  // namespace mw::win32
