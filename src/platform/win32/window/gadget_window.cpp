#include "platform/win32/window/gadget_window.h"

#include <commctrl.h>
#include <oleacc.h>
#include <windowsx.h>

#include <cmath>
#include <utility>

#include "platform/callback_barrier.h"
#include "platform/failure.h"
#include "platform/win32/support/text.h"
#include "platform/win32/window/screen_geometry.h"

namespace mw::win32 {

namespace {

// The face repaints a few times a second: one device context for the
// window's life rather than one per paint.
constexpr WindowClass kWindowClass{L"ZeloraMarketWatchGadget", CS_OWNDC};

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

}  // namespace

GadgetWindow::GadgetWindow(Art& art) : WindowBase("window"), canvas_(art) {
  INITCOMMONCONTROLSEX common{sizeof(common), ICC_WIN95_CLASSES};
  InitCommonControlsEx(&common);
  // The window starts on the primary monitor; its own scale is known, and
  // applied, once it exists.
  create(kWindowClass, WS_EX_TOPMOST | WS_EX_TOOLWINDOW, WS_POPUP,
         toUtf16(design::kWindowTitle).c_str(),
         RECT{0, 0, design::kWidthPixels, design::kHeightPixels}, nullptr);
  bigIcon_ = art.icon(design::kIconPicture, GetSystemMetrics(SM_CXICON));
  smallIcon_ = art.icon(design::kIconPicture, GetSystemMetrics(SM_CXSMICON));
  SendMessageW(hwnd(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(bigIcon_.get()));
  SendMessageW(hwnd(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon_.get()));

  // One service object for the window's life: the captions change every
  // few hundred milliseconds, and each creation costs a registry walk.
  // (MinGW's header gives the interface no __uuidof: its IID is named.)
  if (FAILED(CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER,
                              IID_IAccPropServices,
                              reinterpret_cast<void**>(accessibility_.GetAddressOf())))) {
    accessibility_.Reset();
  }
  toolTips_.reset(CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP,
                                  CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                  hwnd(), nullptr, thisModule(), nullptr));
  // Back to front, each in front of those before it.
  for (int i = kControlCount - 1; i >= 0; --i) {
    FaceControl& c = controls_[static_cast<std::size_t>(i)];
    c.create(static_cast<Control>(i), hwnd(), *this, accessibility_.Get());
    if (c.image() && !c.image()->toolTip.empty()) {
      setToolTip(c.id(), std::string(c.image()->toolTip));
    }
  }
  changeScale(GetDpiForWindow(hwnd()), nullptr);
}

GadgetWindow::~GadgetWindow() {
  // The tooltips first, which the window owns; then the window, and its
  // controls' windows with it.
  toolTips_.reset();
  destroy();
}

// Face

FaceControl& GadgetWindow::image(Control c) {
  FaceControl& found = control(c);
  if (!found.image()) throw Failure("Object doesn't support this property or method");
  return found;
}

FaceControl& GadgetWindow::label(Control c) {
  FaceControl& found = control(c);
  if (!found.label()) throw Failure("Object doesn't support this property or method");
  return found;
}

GadgetWindow::ControlState GadgetWindow::state(Control c) const {
  const FaceControl& found = control(c);
  return {found.visible(), found.enabled(), toUtf8(found.text()),
          found.picture(), found.colour(),  canvas_.toDevice(found.place())};
}

void GadgetWindow::setVisible(Control c, bool visible) {
  FaceControl& found = control(c);
  if (found.setVisible(visible)) invalidate(found);
}

void GadgetWindow::setCaption(Control c, const std::string& text) {
  FaceControl& found = label(c);
  const RECT before = found.place();
  if (!found.setText(toUtf16(text))) return;
  found.layOut(canvas_);
  // Where the old text was, and where the new one is.
  invalidateDevice(canvas_.toDevice(before));
  invalidate(found);
}

void GadgetWindow::setForeColor(Control c, Rgb colour) {
  FaceControl& found = label(c);
  found.setColour(colour);
  invalidate(found);
}

void GadgetWindow::setFontName(Control c, const std::string& family) {
  FaceControl& found = label(c);
  invalidate(found);
  found.setFamily(toUtf16(family));
  found.layOut(canvas_);
  invalidate(found);
}

void GadgetWindow::setPicture(Control c, const std::string& imagesKey) {
  FaceControl& found = image(c);
  (void)images_.position(imagesKey);  // raises for a key the list lacks
  found.setPicture(std::string(design::kImagesFolder) + "/" + imagesKey);
  invalidate(found);
}

void GadgetWindow::setEnabled(Control c, bool enabled) {
  FaceControl& found = control(c);
  if (found.setEnabled(enabled)) invalidate(found);
}

void GadgetWindow::setToolTip(Control c, const std::string& text) {
  std::wstring tip = toUtf16(text);
  TTTOOLINFOW tool{};
  tool.cbSize = sizeof(tool);
  tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  tool.hwnd = hwnd();
  tool.uId = reinterpret_cast<UINT_PTR>(control(c).hwnd());
  tool.lpszText = tip.data();
  // A control with a tip has its text changed; one without gets one.
  TTTOOLINFOW known{};
  known.cbSize = sizeof(known);
  known.hwnd = tool.hwnd;
  known.uId = tool.uId;
  const bool has =
      SendMessageW(toolTips_.get(), TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&known)) != FALSE;
  SendMessageW(toolTips_.get(), has ? TTM_UPDATETIPTEXTW : TTM_ADDTOOLW, 0,
               reinterpret_cast<LPARAM>(&tool));
}

// Window

void GadgetWindow::setAppTitle(const std::string& title) {
  // The application's title, not the face's caption. The program shows it
  // nowhere: the single instance's window carries it for a later start.
  appTitle_ = title;
}

void GadgetWindow::makeTopmost() {
  SetWindowPos(hwnd(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// The logic places the window in logical pixels of the monitor's scale. The
// monitor's edges are taken inward and the taskbar's outward, so that a
// window within the limits covers neither the pixels beyond the monitor nor
// those of the taskbar, whatever the scale's rounding.
Rect GadgetWindow::screenRectPixels() const {
  const RECT monitor = monitorArea(hwnd()).monitor;
  return {logicalUp(monitor.left), logicalUp(monitor.top), logicalDown(monitor.right),
          logicalDown(monitor.bottom)};
}

Rect GadgetWindow::taskbarRect() {
  const Rect band = taskbarOnMonitor(monitorArea(hwnd()));
  return {logicalDown(band.left), logicalDown(band.top), logicalUp(band.right),
          logicalUp(band.bottom)};
}

std::int32_t GadgetWindow::logicalUp(std::int32_t device) const {
  return static_cast<std::int32_t>(std::ceil(canvas_.toLogical(device)));
}

std::int32_t GadgetWindow::logicalDown(std::int32_t device) const {
  return static_cast<std::int32_t>(std::floor(canvas_.toLogical(device)));
}

Point GadgetWindow::cursorPos() const {
  // The menus open at the system's own pointer position: device pixels.
  POINT p{};
  GetCursorPos(&p);
  return {p.x, p.y};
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
  placeWindow();
}

void GadgetWindow::setTop(float twips) {
  placed_.y = pixelsFromTwips(twips);
  placeWindow();
}

void GadgetWindow::placeWindow() {
  SetWindowPos(hwnd(), nullptr, canvas_.toDevice(placed_.x), canvas_.toDevice(placed_.y), 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void GadgetWindow::show() {
  // Shown without taking the keyboard from whatever the user works in.
  ShowWindow(hwnd(), SW_SHOWNOACTIVATE);
}

void GadgetWindow::repaint() {
  // Painted by the message loop, which the fetches never hold up.
  invalidate();
}

void GadgetWindow::hide() { ShowWindow(hwnd(), SW_HIDE); }

bool GadgetWindow::isVisible() const { return IsWindowVisible(hwnd()) != FALSE; }

void GadgetWindow::setWindowStateNormal() {
  if (IsIconic(hwnd()) || IsZoomed(hwnd())) ShowWindow(hwnd(), SW_RESTORE);
}

void GadgetWindow::setForeground() {
  BringWindowToTop(hwnd());
  SetForegroundWindow(hwnd());
}

void GadgetWindow::setMousePointer(MousePointer p) {
  windowPointer_ = p;
  POINT at{};
  GetCursorPos(&at);
  const HWND under = WindowFromPoint(at);
  if (under == hwnd() || GetParent(under) == hwnd()) {
    SendMessageW(under, WM_SETCURSOR, reinterpret_cast<WPARAM>(under), HTCLIENT);
  }
}

void GadgetWindow::setAppMousePointer(MousePointer p) {
  appPointer_ = p;
  SetCursor(LoadCursorW(nullptr, cursorOver(nullptr)));
}

LPCWSTR GadgetWindow::cursorOver(const FaceControl* over) const {
  if (appPointer_ == MousePointer::Hourglass) return IDC_WAIT;
  if (appPointer_ == MousePointer::SizeAll) return IDC_SIZEALL;
  if (over && over->image() && over->image()->hand) return IDC_HAND;
  if (windowPointer_ == MousePointer::SizeAll) return IDC_SIZEALL;
  if (windowPointer_ == MousePointer::Hourglass) return IDC_WAIT;
  return IDC_ARROW;
}

void GadgetWindow::unload() {
  endWindow();
  if (hwnd()) ShowWindow(hwnd(), SW_HIDE);
}

void GadgetWindow::endWindow() {
  if (ended_) return;
  ended_ = true;
  if (events_) {
    // Each notification runs whatever the one before it did.
    barrier("Form_QueryUnload", [&] { events_->Form_QueryUnload(); });
    barrier("Form_Unload", [&] { events_->Form_Unload(); });
    barrier("Form_Terminate", [&] { events_->Form_Terminate(); });
  }
  // The message loop ends once it comes back, also when this runs during
  // start-up, before the loop does.
  PostQuitMessage(0);
}

void GadgetWindow::deliverTrayMessage(int code) {
  if (!events_) return;
  barrier("Form_MouseMove",
          [&] { events_->Form_MouseMove(0, 0, static_cast<float>(code * kTwipsPerPixel), 0.0F); });
}

// Scale and painting

void GadgetWindow::changeScale(unsigned dpi, const RECT* suggested) {
  canvas_.setScale(dpi);
  const int width = canvas_.toDevice(design::kWidthPixels);
  const int height = canvas_.toDevice(design::kHeightPixels);
  if (suggested) {
    // The system's suggestion keeps the window on the monitor it moved to.
    SetWindowPos(hwnd(), nullptr, suggested->left, suggested->top, width, height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    placed_ = {static_cast<LONG>(std::lround(canvas_.toLogical(suggested->left))),
               static_cast<LONG>(std::lround(canvas_.toLogical(suggested->top)))};
  } else {
    SetWindowPos(hwnd(), nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  for (FaceControl& c : controls_) c.layOut(canvas_);
  invalidate();
}

// The children draw nothing, so they are left out: only the window repaints.
// A hidden window (in the tray) is not invalidated at all: it has nothing to
// paint, the system paints all of it when it is shown again, and each
// RedrawWindow is a round trip to the window server under Wine.
void GadgetWindow::invalidate() {
  if (!IsWindowVisible(hwnd())) return;
  RedrawWindow(hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_NOCHILDREN);
}

void GadgetWindow::invalidate(const FaceControl& c) {
  // Only where the control is: a caption that changes repaints its own
  // label and what lies beneath it, not the whole face.
  invalidateDevice(canvas_.toDevice(c.place()));
}

void GadgetWindow::invalidateDevice(const RECT& area) {
  if (!IsWindowVisible(hwnd())) return;
  RedrawWindow(hwnd(), &area, nullptr, RDW_INVALIDATE | RDW_NOCHILDREN);
}

void GadgetWindow::paint(HDC target, const RECT& area) {
  RECT client{};
  GetClientRect(hwnd(), &client);
  canvas_.paint(target, area, SIZE{client.right, client.bottom}, controls_);
}

// Messages

LRESULT GadgetWindow::onMessage(UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      const HDC dc = BeginPaint(hwnd(), &ps);
      paint(dc, ps.rcPaint);
      EndPaint(hwnd(), &ps);
      return 0;
    }
    case WM_PRINTCLIENT: {
      // The whole face into another device context (a capture of the window).
      RECT client{};
      GetClientRect(hwnd(), &client);
      paint(reinterpret_cast<HDC>(w), client);
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;
    case WM_SETCURSOR:
      if (LOWORD(l) != HTCLIENT) break;
      SetCursor(LoadCursorW(nullptr, cursorOver(nullptr)));
      return TRUE;
    case WM_DPICHANGED:
      changeScale(HIWORD(w), reinterpret_cast<const RECT*>(l));
      return 0;
    case WM_DISPLAYCHANGE:
      if (events_) barrier("DisplayChange", [&] { events_->onDisplayChange(); });
      return 0;
    case WM_SETTINGCHANGE:
      // A taskbar moved or resized changes the work area.
      if (w == SPI_SETWORKAREA && events_) {
        barrier("DisplayChange", [&] { events_->onDisplayChange(); });
      }
      break;
    case WM_CLOSE:
      // Alt+F4, "End task" and the end of the session: the same path as an
      // unload of the program's own.
      endWindow();
      ShowWindow(hwnd(), SW_HIDE);
      return 0;
    case WM_QUERYENDSESSION:
      return TRUE;
    case WM_ENDSESSION:
      if (w) endWindow();
      return 0;
    default:
      break;
  }
  return systemDefault(message, w, l);
}

void GadgetWindow::controlClicked(Control c) {
  if (events_) barrier("Click", [&] { events_->onClick(c); });
}

// Every routed control passes presses, moves and releases on, in twips from
// its corner, for dragging and the right-button menu.
void GadgetWindow::controlMouse(const FaceControl& c, UINT message, WPARAM w) {
  if (!events_) return;
  // Where the pointer is relative to where the window was placed last, not
  // to where the system believed it when it queued the message: during a
  // drag, moves queued behind one would count its displacement again.
  const DWORD at = GetMessagePos();
  const double x = canvas_.toLogical(GET_X_LPARAM(at)) - placed_.x - c.place().left;
  const double y = canvas_.toLogical(GET_Y_LPARAM(at)) - placed_.y - c.place().top;
  const auto twips = [](double pixels) {
    return static_cast<float>(std::floor(pixels) * kTwipsPerPixel);
  };
  const std::int16_t shift = shiftOf(w);
  std::int16_t button = 0;
  if (message == WM_LBUTTONDOWN || message == WM_LBUTTONUP) button = 1;
  if (message == WM_RBUTTONDOWN || message == WM_RBUTTONUP) button = 2;
  if (message == WM_MBUTTONDOWN || message == WM_MBUTTONUP) button = 4;
  const bool down =
      message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN;
  if (button == 0) {
    barrier("MouseMove",
            [&] { events_->onMouseMove(c.id(), buttonsOf(w), shift, twips(x), twips(y)); });
  } else if (down) {
    barrier("MouseDown", [&] { events_->onMouseDown(c.id(), button, shift, twips(x), twips(y)); });
  } else {
    barrier("MouseUp", [&] { events_->onMouseUp(c.id(), button, shift, twips(x), twips(y)); });
  }
}

}  // namespace mw::win32
