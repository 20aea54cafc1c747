#include "platform/qt/window/face_controls.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/qt/window/qt_image_list.h"

namespace mw {

namespace {

// The width QLabel lays an unwrapped text out in for its size hint.
constexpr int kHintWidth = 2000;
// How many caption sizes a label keeps: more than any rotation shows.
constexpr qsizetype kRememberedSizes = 32;

void setAccessibleTexts(QWidget& widget, Control id) {
  const AccessibleText text = accessibleText(id);
  widget.setAccessibleName(QString::fromUtf8(text.name));
  widget.setAccessibleDescription(QString::fromUtf8(text.description));
}

// A label's name says what it shows; its text is the value and, for screen
// readers that read a label's text rather than its value, the text too.
class FaceLabelAccessible final : public QAccessibleWidget, public QAccessibleTextInterface {
 public:
  explicit FaceLabelAccessible(FaceLabel* label)
      : QAccessibleWidget(label, QAccessible::StaticText) {}

  void* interface_cast(QAccessible::InterfaceType t) override {
    if (t == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(t);
  }

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Value) return shown();
    if (t == QAccessible::Name && label()->accessibleName().isEmpty()) return shown();
    return QAccessibleWidget::text(t);
  }

  // A read-only text without selection or caret.
  QString text(int start, int end) const override {
    const QString all = shown();
    start = std::clamp(start, 0, static_cast<int>(all.size()));
    end = end < 0 ? static_cast<int>(all.size()) : std::clamp(end, start, int(all.size()));
    return all.mid(start, end - start);
  }
  int characterCount() const override { return static_cast<int>(shown().size()); }
  void selection(int, int* start, int* end) const override { *start = *end = 0; }
  int selectionCount() const override { return 0; }
  void addSelection(int, int) override {}
  void removeSelection(int) override {}
  void setSelection(int, int, int) override {}
  int cursorPosition() const override { return 0; }
  void setCursorPosition(int) override {}
  QRect characterRect(int) const override { return {}; }
  int offsetAtPoint(const QPoint&) const override { return -1; }
  void scrollToSubstring(int, int) override {}
  QString attributes(int offset, int* start, int* end) const override {
    *start = *end = offset;
    return {};
  }

 private:
  const FaceLabel* label() const { return static_cast<const FaceLabel*>(widget()); }
  QString shown() const { return label()->spokenText(); }
};

// Clickable images are buttons that assistive tools can press; the currency
// buttons are checked while they show their selected picture. The direction
// arrow gives its direction as its value.
class FaceImageAccessible final : public QAccessibleWidget {
 public:
  explicit FaceImageAccessible(FaceImage* image)
      : QAccessibleWidget(image, image->clickable() ? QAccessible::Button : QAccessible::Graphic) {}

  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    if (isCurrencyButton()) {
      s.checkable = true;
      s.checked = pictureKey().endsWith(QLatin1String("_on"));
    }
    return s;
  }

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Value && image()->id() == Control::imgLTPChange) {
      const QString key = pictureKey();
      if (key == QLatin1String("up")) return QStringLiteral("Up");
      if (key == QLatin1String("down")) return QStringLiteral("Down");
      if (key == QLatin1String("equal")) return QStringLiteral("Equal");
      return {};
    }
    return QAccessibleWidget::text(t);
  }

  QStringList actionNames() const override {
    if (!image()->clickable()) return QAccessibleWidget::actionNames();
    return QStringList{pressAction()} + QAccessibleWidget::actionNames();
  }

  void doAction(const QString& action) override {
    if (action == pressAction() && image()->clickable()) {
      image()->press();
      return;
    }
    QAccessibleWidget::doAction(action);
  }

 private:
  FaceImage* image() const { return static_cast<FaceImage*>(widget()); }
  QString pictureKey() const { return QFileInfo(image()->picturePath()).baseName(); }
  bool isCurrencyButton() const {
    const Control id = image()->id();
    return id == Control::imgUSD || id == Control::imgEUR || id == Control::imgGBP ||
           id == Control::imgJPY;
  }
};

QAccessibleInterface* faceAccessibleFactory(const QString& className, QObject* object) {
  if (className == QLatin1String("mw::FaceLabel")) {
    if (auto* label = qobject_cast<FaceLabel*>(object)) return new FaceLabelAccessible(label);
  }
  if (className == QLatin1String("mw::FaceImage")) {
    if (auto* image = qobject_cast<FaceImage*>(object)) return new FaceImageAccessible(image);
  }
  return nullptr;
}

void installAccessibleFactory() {
  static const bool installed = [] {
    QAccessible::installFactory(faceAccessibleFactory);
    return true;
  }();
  (void)installed;
}

}  // namespace

FaceImage::FaceImage(Control id, MouseRole role, bool fit, FaceMouseSink& sink, QWidget* parent)
    : QWidget(parent), id_(id), role_(role), fit_(fit), sink_(sink) {
  setObjectName(
      QString::fromUtf8(controlName(id).data(), static_cast<qsizetype>(controlName(id).size())));
  // Routed controls report moves without a button too, as the face always did.
  setMouseTracking(role == MouseRole::Routed);
  // Tab only: a click on a button presses it and leaves the focus where it
  // was, as before.
  if (role == MouseRole::Clickable) setFocusPolicy(Qt::TabFocus);
  installAccessibleFactory();
  setAccessibleTexts(*this, id);
}

void FaceImage::press() {
  if (role_ == MouseRole::Clickable && isEnabled()) sink_.controlClicked(id_);
}

void FaceImage::setPicturePath(const QString& path) {
  if (path == picture_) return;
  picture_ = path;
  // Read once here rather than at every paint.
  naturalSize_ = fit_ || path.isEmpty() ? QSize() : svgSize(path);
  rendered_ = QPixmap();
  renderedPixels_ = QSize();
  renderedRatio_ = 0.0;
  update();
  if (!QAccessible::isActive()) return;
  // A currency button's check or the arrow's direction may have changed.
  QAccessible::State changed;
  changed.checked = true;
  QAccessibleStateChangeEvent stateEvent(this, changed);
  QAccessible::updateAccessibility(&stateEvent);
  if (QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(this)) {
    QAccessibleValueChangeEvent valueEvent(this, accessible->text(QAccessible::Value));
    QAccessible::updateAccessibility(&valueEvent);
  }
}

void FaceImage::paintEvent(QPaintEvent* event) {
  if (picture_.isEmpty()) return;
  const QSize logical = fit_ ? size() : naturalSize_;
  if (logical.isEmpty()) return;
  // At a fractional ratio the picture's edges fall between device pixels.
  // Each edge goes to the nearest one, as the widget's own clip does, and the
  // picture is rendered for exactly the device pixels in between: none is cut
  // off and none is resampled.
  const qreal ratio = devicePixelRatioF();
  const QPoint origin = mapTo(window(), QPoint(0, 0));
  const auto edge = [ratio](int logicalPlace) {
    return static_cast<int>(std::lround(logicalPlace * ratio));
  };
  const QSize devicePixels(edge(origin.x() + logical.width()) - edge(origin.x()),
                           edge(origin.y() + logical.height()) - edge(origin.y()));
  if (devicePixels != renderedPixels_ || ratio != renderedRatio_) {
    rendered_ = renderSvg(picture_, devicePixels, 1.0);
    // Copies the cached pixels once, here, rather than at every paint.
    if (!rendered_.isNull()) rendered_.setDevicePixelRatio(ratio);
    renderedPixels_ = devicePixels;
    renderedRatio_ = ratio;
  }
  if (rendered_.isNull()) return;
  QPainter painter(this);
  // A button that cannot be clicked (the currency buttons in the error look)
  // says so by fading.
  if (!isEnabled()) painter.setOpacity(0.45);
  // One rectangle of the region at a time. Under a clip of many rectangles
  // (several labels changing at once above the picture) Qt's raster engine
  // blends row by row, and a blend of many rows on threads of Qt's global
  // pool, which would then wake at every change of the labels; under one
  // rectangle it copies the pixels straight.
  for (const QRect& part : event->region()) {
    painter.setClipRect(part);
    painter.drawPixmap(0, 0, rendered_);
  }
  if (hasFocus()) {
    // Inside the box, so that no neighbour paints over it; in logical
    // pixels, so that it is as wide on a scaled screen.
    const Rgb c = design::kFocusRingColour;
    painter.setClipping(false);
    painter.setOpacity(1.0);
    painter.setPen(QPen(QColor(c.r, c.g, c.b), 1.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
  }
}

void FaceImage::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) {
    event->accept();
    // A held key repeats; the button is pressed once.
    if (!event->isAutoRepeat()) press();
    return;
  }
  QWidget::keyPressEvent(event);
}

void FaceImage::mousePressEvent(QMouseEvent* event) {
  event->accept();
  if (role_ == MouseRole::Routed) {
    sink_.controlMouse(id_, FaceMouseSink::Kind::Down, *event);
  } else if (event->button() == Qt::LeftButton) {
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
  const bool click = leftPressed_ && rect().contains(event->position().toPoint());
  leftPressed_ = false;
  // A disabled image receives no mouse events at all, so it never clicks.
  if (click && isEnabled()) sink_.controlClicked(id_);
}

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
  installAccessibleFactory();
  setAccessibleTexts(*this, id);
  announced_ = spokenText();
}

void FaceLabel::setCaption(const QString& text) {
  // The rotations set many captions to the text they already show.
  if (text == this->text()) return;
  setText(text);
  fitToText();
  if (QAccessible::isActive()) {
    QAccessibleValueChangeEvent event(this, text);
    QAccessible::updateAccessibility(&event);
  }
  announceLook();
}

void FaceLabel::setVisible(bool visible) {
  QLabel::setVisible(visible);
  announceLook();
}

QString FaceLabel::spokenText() const {
  // The connection status is hidden while quotes arrive: connected.
  if (id_ == Control::lblConnectionStatus && !isVisibleTo(parentWidget())) {
    return QString::fromLatin1(design::kConnectedStatus);
  }
  return text();
}

void FaceLabel::announceLook() {
  // Only the connection status tells the look; the quotes' rotation would
  // speak every second and is read on demand instead.
  if (id_ != Control::lblConnectionStatus) return;
  const QString now = spokenText();
  if (now == announced_) return;
  const QString before = std::exchange(announced_, now);
  // Rare enough to be sent whether or not a reader listens.
  QAccessibleTextUpdateEvent event(this, 0, before, now);
  QAccessible::updateAccessibility(&event);
}

void FaceLabel::setFamily(const QString& family) {
  QFont f = font();
  f.setFamily(family);
  setFont(f);
}

void FaceLabel::changeEvent(QEvent* event) {
  QLabel::changeEvent(event);
  if (event->type() == QEvent::FontChange || event->type() == QEvent::LayoutDirectionChange) {
    textSizes_.clear();
    fitToText();
  }
}

void FaceLabel::fitToText() {
  // The size QLabel's own hint gives a one-line plain-text label without
  // margins, from one text layout: the hint runs three, and this runs at
  // every caption change.
  ensurePolished();
  const qreal ratio = devicePixelRatioF();
  if (ratio != textSizesRatio_ || textSizes_.size() >= kRememberedSizes) {
    textSizes_.clear();
    textSizesRatio_ = ratio;
  }
  const QString caption = this->text();
  auto known = textSizes_.constFind(caption);
  if (known == textSizes_.cend()) {
    const auto flags = QStyle::visualAlignment(layoutDirection(), alignment()) &
                       ~(Qt::AlignVCenter | Qt::AlignHCenter);
    const QRect bounds =
        fontMetrics().boundingRect(0, 0, kHintWidth, kHintWidth, static_cast<int>(flags), caption);
    known = textSizes_.insert(caption, bounds.size());
  }
  resize(known.value().expandedTo(minimumSize()));
  const double w = width();
  double left = anchorX_;
  if (anchor_ == Anchor::Centre) left = anchorX_ - w / 2.0;
  if (anchor_ == Anchor::Right) left = anchorX_ - w;
  // Nearest whole pixel, halves to the even neighbour.
  move(static_cast<int>(std::nearbyint(left)), top_);
}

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
