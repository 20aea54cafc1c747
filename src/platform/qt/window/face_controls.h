#pragma once

#include <QHash>
#include <QLabel>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QWidget>

#include "platform/face.h"
#include "platform/face_design.h"

class QKeyEvent;
class QMouseEvent;

namespace mw {

// Where a control's mouse events go: the window that owns the face.
class FaceMouseSink {
 public:
  enum class Kind { Down, Move, Up };

  virtual void controlClicked(Control control) = 0;
  virtual void controlMouse(Control control, Kind kind, const QMouseEvent& event) = 0;

 protected:
  ~FaceMouseSink() = default;
};

using design::MouseRole;

// A picture box without a border. A fitted picture is rendered at the box's
// size, any other at its own size from the top-left corner; either way it is
// rendered at the screen's device pixel ratio. No picture draws nothing.
// A clickable picture is a button of the keyboard too: Tab reaches it, a
// ring around it shows the focus, and Space or Enter press it.
class FaceImage final : public QWidget {
  Q_OBJECT

 public:
  FaceImage(Control id, MouseRole role, bool fit, FaceMouseSink& sink, QWidget* parent);

  Control id() const { return id_; }
  bool fit() const { return fit_; }
  bool clickable() const { return role_ == MouseRole::Clickable; }
  // What a left click raises, for assistive tools that press the button:
  // a click when the image is enabled, nothing otherwise.
  void press();
  // A resource path, or empty for no picture.
  void setPicturePath(const QString& path);
  const QString& picturePath() const { return picture_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  Control id_;
  MouseRole role_;
  bool fit_;
  FaceMouseSink& sink_;
  QString picture_;
  QSize naturalSize_;  // of an unfitted picture
  // The last rendering and what it was made for: repaints beneath a changed
  // label reuse it instead of looking the picture up again.
  QPixmap rendered_;
  QSize renderedPixels_;
  qreal renderedRatio_ = 0.0;
  bool leftPressed_ = false;
};

using design::AccessibleText;
using design::accessibleText;

// A borderless label that sizes itself to its text and keeps one edge (or
// its centre) where the layout put it, so a growing text is never clipped.
class FaceLabel final : public QLabel {
  Q_OBJECT

 public:
  using Anchor = design::Anchor;

  // anchorX: the kept edge or centre, in (possibly fractional) pixels.
  FaceLabel(Control id, Anchor anchor, double anchorX, int top, FaceMouseSink& sink,
            QWidget* parent);

  Control id() const { return id_; }
  Anchor anchor() const { return anchor_; }
  double anchorX() const { return anchorX_; }
  void setCaption(const QString& text);
  void setFamily(const QString& family);
  void setVisible(bool visible) override;
  // What a screen reader reads: the caption, or for the hidden connection
  // status, that the gadget is connected.
  QString spokenText() const;

 protected:
  void changeEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void fitToText();
  // A change of the connection status, which tells the look, is announced
  // once as a change of its text.
  void announceLook();

  Control id_;
  Anchor anchor_;
  double anchorX_;
  int top_;
  FaceMouseSink& sink_;
  // The sizes of the captions shown lately: the rotations bring the same
  // contract names, headings and dates back every few seconds.
  QHash<QString, QSize> textSizes_;
  qreal textSizesRatio_ = 0.0;
  QString announced_;
};

}  // namespace mw
