#pragma once

#include "platform/win32/support/windows_api.h"

#include <cstdint>
#include <map>
#include <string>

#include "platform/face.h"
#include "platform/face_design.h"
#include "platform/win32/support/window_base.h"

struct IAccPropServices;

namespace mw::win32 {

class FaceCanvas;
class FaceControl;

// Where a control's input goes: the window that owns the face.
class FaceControlHost {
 public:
  // A clickable control was pressed and released with the left button.
  virtual void controlClicked(Control control) = 0;
  // A press, move or release over a routed control, as the system sent it.
  virtual void controlMouse(const FaceControl& control, UINT message, WPARAM w) = 0;
  // The pointer over a control, or over the face between controls (null).
  virtual LPCWSTR cursorOver(const FaceControl* control) const = 0;

 protected:
  ~FaceControlHost() = default;
};

// One control of the face and its child window.
//
// The child window draws nothing (the face canvas paints the whole face),
// but it is where the control is for the system: it finds the control under
// the pointer, keeps the mouse on the control that was pressed, shows its
// tooltip and tells screen readers its name (the window's text), role,
// value and description. A clickable button clicks on a left press and
// release over it; every other control passes presses, moves and releases
// on to the host. Places are logical pixels.
class FaceControl final : public WindowBase {
 public:
  FaceControl() : WindowBase("face") {}

  // Creates the control's window in the face's window, in front of the
  // controls created before it, showing what the design gives at creation.
  // `accessibility` may be null where the system has no such service.
  void create(Control id, HWND face, FaceControlHost& host, IAccPropServices* accessibility);

  Control id() const { return id_; }
  const design::ImageDesign* image() const { return image_; }  // one of the two
  const design::LabelDesign* label() const { return label_; }
  bool clickable() const { return image_ && image_->role == design::MouseRole::Clickable; }

  bool visible() const { return visible_; }
  bool enabled() const { return enabled_; }
  const std::string& picture() const { return picture_; }  // "images/usd_on", "" for none
  const std::wstring& text() const { return text_; }
  Rgb colour() const { return colour_; }
  HFONT font() const { return font_; }
  const RECT& place() const { return place_; }

  // False when it already was.
  bool setVisible(bool visible);
  bool setEnabled(bool enabled);
  void setPicture(std::string picture) { picture_ = std::move(picture); }
  // False when the caption already shows the text: the rotations set many
  // captions to the text they already show.
  bool setText(std::wstring text);
  void setColour(Rgb colour) { colour_ = colour; }
  void setFamily(std::wstring family);

  // Places the control for the canvas's scale: a label as large as its text,
  // its anchored edge (or centre) where the design puts it, so that a
  // growing text is never clipped; an image where the design puts it.
  void layOut(FaceCanvas& canvas);

 private:
  LRESULT onMessage(UINT message, WPARAM w, LPARAM l) override;
  void mouse(UINT message, WPARAM w, LPARAM l);
  void annotateValue();

  Control id_ = Control::imgBG;
  const design::ImageDesign* image_ = nullptr;
  const design::LabelDesign* label_ = nullptr;
  FaceControlHost* host_ = nullptr;
  IAccPropServices* accessibility_ = nullptr;
  bool visible_ = true;
  bool enabled_ = true;
  std::string picture_;
  std::wstring text_;
  std::wstring family_;
  Rgb colour_{};
  HFONT font_ = nullptr;  // a label's, one of the canvas's
  RECT place_{};
  unsigned placedDpi_ = 0;  // the scale its window was placed for
  // A label's caption sizes shown lately, in the font and scale of now.
  std::map<std::wstring, SIZE> extents_;
  bool leftPressed_ = false;
};

}  // namespace mw::win32
