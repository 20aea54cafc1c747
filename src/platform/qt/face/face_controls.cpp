/*
 * Implements the picture and text widgets of the face, which report mouse input to a shared
 * FaceMouseSink under their control id. A Routed image and every label forward presses, moves and
 * releases as they come, while a Clickable image reduces a left press and release to one click.
 * Labels also resize to their text and shift so that their anchor stays in place. The sink is
 * called from later events, so it must stay alive as long as the widgets receive them.
 */
#include "face/face_controls.h"

#include <QMouseEvent>
#include <QPainter>
#include <cmath>

#include "face/qt_image_list.h"

namespace mw {

FaceImage::FaceImage(Control id, MouseRole role, bool fit, FaceMouseSink& sink, QWidget* parent)
    : QWidget(parent), id_(id), role_(role), fit_(fit), sink_(sink) {
  setObjectName(
      QString::fromUtf8(controlName(id).data(), static_cast<qsizetype>(controlName(id).size())));
  // Routed controls report moves without a button too, as the face always did.
  setMouseTracking(role == MouseRole::Routed);
}

void FaceImage::setPicturePath(const QString& path) {
  if (path == picture_) return;
  picture_ = path;
  update();
}

void FaceImage::paintEvent(QPaintEvent*) {
  if (picture_.isEmpty()) return;
  const QPixmap pixmap = renderSvg(picture_, fit_ ? size() : QSize(), devicePixelRatioF());
  if (pixmap.isNull()) return;
  QPainter painter(this);
  // A button that cannot be clicked (the currency buttons in the error look)
  // says so by fading.
  if (!isEnabled()) painter.setOpacity(0.45);
  painter.drawPixmap(0, 0, pixmap);
}

void FaceImage::mousePressEvent(QMouseEvent* event) {
  event->accept();
  if (role_ == MouseRole::Routed) {
    sink_.controlMouse(id_, FaceMouseSink::Kind::Down, *event);
  } else if (event->button() == Qt::LeftButton) {
    // Remembered until the release, which alone decides whether this was a click.
    leftPressed_ = true;
  }
}

void FaceImage::mouseMoveEvent(QMouseEvent* event) {
  event->accept();
  if (role_ == MouseRole::Routed) sink_.controlMouse(id_, FaceMouseSink::Kind::Move, *event);
}

void FaceImage::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  if (role_ == MouseRole::Routed) {
    sink_.controlMouse(id_, FaceMouseSink::Kind::Up, *event);
    return;
  }
  if (event->button() != Qt::LeftButton) return;
  // Qt sends the release to the widget that was pressed, even when the pointer has left it;
  // letting go outside thus cancels the click.
  const bool click = leftPressed_ && rect().contains(event->position().toPoint());
  leftPressed_ = false;
  // A disabled image receives no mouse events at all, so it never clicks.
  if (click && isEnabled()) sink_.controlClicked(id_);
}

// anchorX is the left edge, centre or right edge in parent pixels, and stays fractional: rounding
// happens only when the label is placed, so errors do not add up over caption changes.
FaceLabel::FaceLabel(Control id, Anchor anchor, double anchorX, int top, FaceMouseSink& sink,
                     QWidget* parent)
    : QLabel(parent), id_(id), anchor_(anchor), anchorX_(anchorX), top_(top), sink_(sink) {
  setObjectName(
      QString::fromUtf8(controlName(id).data(), static_cast<qsizetype>(controlName(id).size())));
  // Feed texts are shown as they arrive, never as markup.
  setTextFormat(Qt::PlainText);
  setWordWrap(false);
  setAutoFillBackground(false);
  setMargin(0);
  setIndent(0);
  Qt::Alignment horizontal = Qt::AlignLeft;
  if (anchor == Anchor::Centre) horizontal = Qt::AlignHCenter;
  if (anchor == Anchor::Right) horizontal = Qt::AlignRight;
  setAlignment(horizontal | Qt::AlignTop);
  setMouseTracking(true);
  fitToText();
}

void FaceLabel::setCaption(const QString& text) {
  setText(text);
  fitToText();
}

// Size and weight carry over from the current font. The refit comes through changeEvent, which
// setFont triggers when the font changes.
void FaceLabel::setFamily(const QString& family) {
  QFont f = font();
  f.setFamily(family);
  setFont(f);
}

void FaceLabel::changeEvent(QEvent* event) {
  QLabel::changeEvent(event);
  if (event->type() == QEvent::FontChange) fitToText();
}

void FaceLabel::fitToText() {
  // The width must be current before the left edge is worked out from it. With a right anchor at
  // 138.33 and a text 30 wide, left is 108.33 and the label moves to 108.
  adjustSize();
  const double w = width();
  double left = anchorX_;
  if (anchor_ == Anchor::Centre) left = anchorX_ - w / 2.0;
  if (anchor_ == Anchor::Right) left = anchorX_ - w;
  // Nearest whole pixel, halves to the even neighbour.
  move(static_cast<int>(std::nearbyint(left)), top_);
}

// Buttons are not filtered here; the sink gets the whole event and decides.
void FaceLabel::mousePressEvent(QMouseEvent* event) {
  event->accept();
  sink_.controlMouse(id_, FaceMouseSink::Kind::Down, *event);
}

void FaceLabel::mouseMoveEvent(QMouseEvent* event) {
  event->accept();
  sink_.controlMouse(id_, FaceMouseSink::Kind::Move, *event);
}

void FaceLabel::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  sink_.controlMouse(id_, FaceMouseSink::Kind::Up, *event);
}

}  // namespace mw
