#include "platform/win32/window/face_control.h"

#include <oleacc.h>
#include <windowsx.h>

#include <cmath>
#include <utility>

#include "platform/win32/support/text.h"
#include "platform/win32/window/face_canvas.h"

namespace mw::win32 {

namespace {

constexpr WindowClass kControlClass{L"ZeloraMarketWatchFaceControl"};
// How many caption sizes a label keeps: more than any rotation shows.
constexpr std::size_t kRememberedExtents = 32;

const design::ImageDesign* imageDesign(Control id) {
  for (const design::ImageDesign& d : design::kImages) {
    if (d.id == id) return &d;
  }
  return nullptr;
}

const design::LabelDesign* labelDesign(Control id) {
  for (const design::LabelDesign& d : design::kLabels) {
    if (d.id == id) return &d;
  }
  return nullptr;
}

}  // namespace

void FaceControl::create(Control id, HWND face, FaceControlHost& host,
                         IAccPropServices* accessibility) {
  id_ = id;
  image_ = imageDesign(id);
  label_ = labelDesign(id);
  host_ = &host;
  accessibility_ = accessibility;
  if (image_) picture_ = std::string(image_->picture);
  if (label_) {
    text_ = toUtf16(label_->text);
    family_ = toUtf16(design::kFontFamily);
    colour_ = label_->colour;
  }
  // Its name is its window's text, which every screen reader finds.
  const design::AccessibleText accessible = design::accessibleText(id);
  WindowBase::create(kControlClass, 0, WS_CHILD | WS_VISIBLE, toUtf16(accessible.name).c_str(),
                     RECT{0, 0, 1, 1}, face, static_cast<UINT_PTR>(id) + 1);
  // In front of the controls made before it: the face makes them back to
  // front, so the system finds the front-most control under the pointer.
  SetWindowPos(hwnd(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);

  // Screen readers learn the role, value and description beside the name;
  // where the system has no such service the name alone is still there.
  if (!accessibility_) return;
  const auto client = static_cast<DWORD>(OBJID_CLIENT);
  VARIANT role;
  VariantInit(&role);
  role.vt = VT_I4;
  role.lVal = label_        ? ROLE_SYSTEM_STATICTEXT
              : clickable() ? ROLE_SYSTEM_PUSHBUTTON
                            : ROLE_SYSTEM_GRAPHIC;
  accessibility_->SetHwndProp(hwnd(), client, CHILDID_SELF, PROPID_ACC_ROLE, role);
  if (*accessible.description) {
    accessibility_->SetHwndPropStr(hwnd(), client, CHILDID_SELF, PROPID_ACC_DESCRIPTION,
                                   toUtf16(accessible.description).c_str());
  }
  if (label_) annotateValue();
}

// A label gives its caption as its value.
void FaceControl::annotateValue() {
  if (!accessibility_) return;
  accessibility_->SetHwndPropStr(hwnd(), static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF,
                                 PROPID_ACC_VALUE, text_.c_str());
}

bool FaceControl::setVisible(bool visible) {
  if (visible_ == visible) return false;
  visible_ = visible;
  ShowWindow(hwnd(), visible ? SW_SHOWNA : SW_HIDE);
  return true;
}

bool FaceControl::setEnabled(bool enabled) {
  if (enabled_ == enabled) return false;
  enabled_ = enabled;
  leftPressed_ = false;
  // A disabled control receives no mouse input, so it never clicks.
  EnableWindow(hwnd(), enabled ? TRUE : FALSE);
  return true;
}

bool FaceControl::setText(std::wstring text) {
  if (text == text_) return false;
  text_ = std::move(text);
  annotateValue();
  NotifyWinEvent(EVENT_OBJECT_VALUECHANGE, hwnd(), OBJID_CLIENT, CHILDID_SELF);
  return true;
}

void FaceControl::setFamily(std::wstring family) {
  // The label keeps the name given even where the system substitutes
  // another font for it.
  family_ = std::move(family);
  font_ = nullptr;
  extents_.clear();
}

void FaceControl::layOut(FaceCanvas& canvas) {
  RECT placed{};
  if (image_) {
    const design::PixelRect r = design::pixelRect(image_->place);
    placed = {r.left, r.top, r.left + r.width, r.top + r.height};
  } else {
    if (placedDpi_ != canvas.dpi() || !font_) {
      font_ = canvas.font(family_, label_->pixelSize, label_->bold);
      extents_.clear();
    }
    // The rotations bring the same contract names, headings and dates back
    // every few seconds: their sizes are measured once.
    auto known = extents_.find(text_);
    if (known == extents_.end()) {
      if (extents_.size() >= kRememberedExtents) extents_.clear();
      known = extents_.emplace(text_, canvas.measure(font_, text_)).first;
    }
    const double w = std::ceil(canvas.toLogical(static_cast<int>(known->second.cx)));
    const double h = std::ceil(canvas.toLogical(static_cast<int>(known->second.cy)));
    const double anchor = design::anchorX(*label_);
    double left = anchor;
    if (label_->anchor == design::Anchor::Centre) left = anchor - w / 2.0;
    if (label_->anchor == design::Anchor::Right) left = anchor - w;
    const int top = design::pixelRect(label_->place).top;
    const int x = static_cast<int>(std::nearbyint(left));
    placed = {x, top, x + static_cast<int>(w), top + static_cast<int>(h)};
  }
  // A label's window moves only when its place changes.
  if (EqualRect(&placed, &place_) && placedDpi_ == canvas.dpi()) return;
  place_ = placed;
  placedDpi_ = canvas.dpi();
  const RECT device = canvas.toDevice(place_);
  SetWindowPos(hwnd(), nullptr, device.left, device.top, device.right - device.left,
               device.bottom - device.top, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
}

LRESULT FaceControl::onMessage(UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_PAINT:
      // The face's window paints the face; the control only takes the update.
      ValidateRect(hwnd(), nullptr);
      return 0;
    case WM_NCCALCSIZE:
      // No frame: the whole window is client area. Answered here because the
      // system's own answer looks up the non-client metrics, and a label's
      // window is resized whenever its caption's width changes.
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_SETCURSOR:
      SetCursor(LoadCursorW(nullptr, host_->cursorOver(this)));
      return TRUE;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MOUSEMOVE:
      mouse(message, w, l);
      return 0;
    case WM_CAPTURECHANGED:
      leftPressed_ = false;
      return 0;
    default:
      return systemDefault(message, w, l);
  }
}

// The control pressed keeps the mouse until every button is up. Nothing of
// this object is touched after the host has the event: a click may end the
// program.
void FaceControl::mouse(UINT message, WPARAM w, LPARAM l) {
  const bool down =
      message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN;
  const bool up = message == WM_LBUTTONUP || message == WM_RBUTTONUP || message == WM_MBUTTONUP;
  if (down) SetCapture(hwnd());
  const bool release =
      up && (w & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)) == 0 && GetCapture() == hwnd();
  if (!clickable()) {
    if (release) ReleaseCapture();
    host_->controlMouse(*this, message, w);
    return;
  }
  if (message == WM_LBUTTONDOWN) leftPressed_ = true;
  bool click = false;
  if (message == WM_LBUTTONUP) {
    // Released over the button itself, in its own coordinates.
    const POINT p{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
    RECT r{};
    GetClientRect(hwnd(), &r);
    click = leftPressed_ && PtInRect(&r, p) && enabled_;
    leftPressed_ = false;
  }
  if (release) ReleaseCapture();
  if (click) host_->controlClicked(id_);
}

}  // namespace mw::win32
