#include "platform/qt/window/gadget_widget.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QShowEvent>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "platform/callback_barrier.h"
#include "platform/failure.h"
#include "platform/qt/window/face_layout.h"
#include "platform/qt/window/startup_report.h"
#include "platform/qt/window/window_hints.h"
#include "platform/work_area.h"

namespace mw {

namespace {

QString toQString(const std::string& s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

QColor toQColor(Rgb c) { return {c.r, c.g, c.b}; }

void setTextColour(QWidget* w, Rgb colour) {
  QPalette palette = w->palette();
  palette.setColor(QPalette::WindowText, toQColor(colour));
  w->setPalette(palette);
}

std::int16_t buttonValue(Qt::MouseButtons buttons) {
  std::int16_t value = 0;
  if (buttons & Qt::LeftButton) value = static_cast<std::int16_t>(value | 1);
  if (buttons & Qt::RightButton) value = static_cast<std::int16_t>(value | 2);
  if (buttons & Qt::MiddleButton) value = static_cast<std::int16_t>(value | 4);
  return value;
}

std::int16_t shiftValue(Qt::KeyboardModifiers modifiers) {
  std::int16_t value = 0;
  if (modifiers & Qt::ShiftModifier) value = static_cast<std::int16_t>(value | 1);
  if (modifiers & Qt::ControlModifier) value = static_cast<std::int16_t>(value | 2);
  if (modifiers & Qt::AltModifier) value = static_cast<std::int16_t>(value | 4);
  return value;
}

// Positions on the face are whole pixels, so twips are whole multiples of 15.
float toTwips(qreal pixels) {
  return static_cast<float>(std::floor(pixels) * GadgetWidget::kTwipsPerPixel);
}

int pixelsFromTwips(float twips) {
  const double pixels = std::nearbyint(static_cast<double>(twips) / GadgetWidget::kTwipsPerPixel);
  // A window can only be placed on the pixel grid of the virtual desktop.
  if (!std::isfinite(pixels) || pixels < -1'000'000.0 || pixels > 1'000'000.0) {
    throw Failure("Invalid property value");
  }
  return static_cast<int>(pixels);
}

}  // namespace

GadgetWidget::GadgetWidget(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setObjectName(QStringLiteral("frmVovEredi"));
  setWindowTitle(QString::fromLatin1(design::kWindowTitle));
  setWindowIcon(QtImageList::icons16().icon("zelora"));
  setFixedSize(kWidthPixels, kHeightPixels);

  frame_ = new QWidget(this);
  frame_->setObjectName(QStringLiteral("frmBg"));
  frame_->setGeometry(layout::pixelRect(layout::kFrame));
  frame_->setAutoFillBackground(true);
  QPalette framePalette = frame_->palette();
  framePalette.setColor(QPalette::Window, toQColor(layout::kFrameColour));
  frame_->setPalette(framePalette);

  // Created back to front, so that each control lies in front of those below
  // it in the layout's order.
  const QCursor hand = handCursor();
  for (int i = kControlCount - 1; i >= 0; --i) {
    const auto id = static_cast<Control>(i);
    QWidget* widget = nullptr;
    for (const layout::ImageLayout& row : layout::images()) {
      if (row.id != id) continue;
      auto* img = new FaceImage(id, row.role, row.fit, *this, frame_);
      img->setGeometry(layout::pixelRect(row.place));
      img->setPicturePath(layout::picturePath(row.picture));
      if (row.hand) img->setCursor(hand);
      if (!row.toolTip.empty()) {
        img->setToolTip(
            QString::fromLatin1(row.toolTip.data(), static_cast<qsizetype>(row.toolTip.size())));
      }
      widget = img;
    }
    for (const layout::LabelLayout& row : layout::labels()) {
      if (row.id != id) continue;
      const QRect r = layout::pixelRect(row.place);
      auto* lbl = new FaceLabel(id, row.anchor, design::anchorX(row), r.top(), *this, frame_);
      QFont font(QString::fromLatin1(layout::kFontFamily));
      font.setPixelSize(row.pixelSize);
      font.setBold(row.bold);
      lbl->setFont(font);
      setTextColour(lbl, row.colour);
      lbl->setCaption(
          QString::fromLatin1(row.text.data(), static_cast<qsizetype>(row.text.size())));
      widget = lbl;
    }
    controls_[static_cast<std::size_t>(i)] = widget;
  }
  watchScreens();
  startup_report::watch(*this);
}

void GadgetWidget::watchScreens() {
  // A resolution change, a panel moved or a monitor unplugged: the logic
  // keeps the window within the new work area.
  const auto changed = [this] {
    if (events_) barrier("DisplayChange", [&] { events_->onDisplayChange(); });
  };
  const auto watch = [this, changed](QScreen* s) {
    connect(s, &QScreen::geometryChanged, this, changed);
    connect(s, &QScreen::availableGeometryChanged, this, changed);
  };
  for (QScreen* s : QGuiApplication::screens()) watch(s);
  connect(qApp, &QGuiApplication::screenAdded, this, [watch, changed](QScreen* s) {
    watch(s);
    changed();
  });
  // Queued: the window moves to another screen only after the removal.
  connect(qApp, &QGuiApplication::screenRemoved, this, changed, Qt::QueuedConnection);
}

GadgetWidget::~GadgetWidget() {
  if (overrideCursor_) QGuiApplication::restoreOverrideCursor();
}

QCursor GadgetWidget::handCursor() const {
  const QScreen* s = QGuiApplication::primaryScreen();
  const qreal dpr = s ? s->devicePixelRatio() : 1.0;
  const QPixmap pixmap = renderSvg(QStringLiteral(":/cursors/hand.svg"), QSize(32, 32), dpr);
  // The hot spot is the fingertip, in device independent pixels.
  if (!pixmap.isNull()) return QCursor(pixmap, 12, 1);
  return QCursor(Qt::PointingHandCursor);
}

FaceImage* GadgetWidget::image(Control c) const {
  auto* img = qobject_cast<FaceImage*>(control(c));
  if (!img) throw Failure("Object doesn't support this property or method");
  return img;
}

FaceLabel* GadgetWidget::label(Control c) const {
  auto* lbl = qobject_cast<FaceLabel*>(control(c));
  if (!lbl) throw Failure("Object doesn't support this property or method");
  return lbl;
}

// Face

void GadgetWidget::setVisible(Control c, bool visible) { control(c)->setVisible(visible); }

void GadgetWidget::setCaption(Control c, const std::string& text) {
  label(c)->setCaption(toQString(text));
  startup_report::captionShown(c, text);
}

void GadgetWidget::setForeColor(Control c, Rgb colour) { setTextColour(label(c), colour); }

void GadgetWidget::setFontName(Control c, const std::string& family) {
  // The family keeps the name given even where the system substitutes
  // another font for it.
  label(c)->setFamily(toQString(family));
}

void GadgetWidget::setPicture(Control c, const std::string& imagesKey) {
  FaceImage* img = image(c);
  const QString path = QtImageList::images().resourcePath(imagesKey);  // raises for unknown
  img->setPicturePath(path);
}

void GadgetWidget::setEnabled(Control c, bool enabled) { control(c)->setEnabled(enabled); }

void GadgetWidget::setToolTip(Control c, const std::string& text) {
  control(c)->setToolTip(toQString(text));
}

const ImageList& GadgetWidget::Images() const { return QtImageList::images(); }

const ImageList& GadgetWidget::ilsIcons16() const { return QtImageList::icons16(); }

// Window

void GadgetWidget::setAppTitle(const std::string& title) {
  // The application's name, not its display name: Qt would append a display
  // name to every window title, and the message boxes' titles are exact.
  QCoreApplication::setApplicationName(toQString(title));
}

WindowHandle GadgetWidget::handle() const { return static_cast<WindowHandle>(winId()); }

void GadgetWidget::makeTopmost() {
  if (!(windowFlags() & Qt::WindowStaysOnTopHint)) {
    const bool shown = QWidget::isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, true);  // hides the window
    if (shown) QWidget::show();
  }
  if (QWidget::isVisible()) raise();
}

Rect GadgetWidget::taskbarBand(const QRect& s, const QRect& a) {
  if (a.isEmpty()) return {};
  return mw::taskbarBand({s.x(), s.y(), s.x() + s.width(), s.y() + s.height()},
                         {a.x(), a.y(), a.x() + a.width(), a.y() + a.height()});
}

// The screen that holds most of the window where Left and Top place it, else
// the nearest one: during a drag Qt's own idea of the window's screen lags
// behind the moves asked, as its idea of the position does.
const QScreen* GadgetWidget::placedScreen() const {
  const QRect placed(placed_, size());
  const QScreen* best = QGuiApplication::primaryScreen();
  qint64 bestArea = -1;
  qint64 bestDistance = std::numeric_limits<qint64>::max();
  for (const QScreen* s : QGuiApplication::screens()) {
    const QRect g = s->geometry();
    const QRect common = g.intersected(placed);
    const qint64 area = common.isEmpty() ? 0 : qint64{common.width()} * common.height();
    const qint64 dx = std::max({0, g.left() - placed.right(), placed.left() - g.right()});
    const qint64 dy = std::max({0, g.top() - placed.bottom(), placed.top() - g.bottom()});
    const qint64 distance = dx * dx + dy * dy;
    if (area > bestArea || (area == bestArea && distance < bestDistance)) {
      best = s;
      bestArea = area;
      bestDistance = distance;
    }
  }
  return best;
}

Rect GadgetWidget::screenRectPixels() const {
  const QScreen* s = placedScreen();
  if (!s) return {};
  const QRect g = s->geometry();
  return {g.x(), g.y(), g.x() + g.width(), g.y() + g.height()};
}

Rect GadgetWidget::taskbarRect() {
  const QScreen* s = placedScreen();
  if (!s) return {};
  return taskbarBand(s->geometry(), s->availableGeometry());
}

Point GadgetWidget::cursorPos() const {
  const QPoint p = QCursor::pos();
  return {p.x(), p.y()};
}

// Left and Top are where the program placed the window last. Qt's own idea
// of the position cannot stand in for it: once an X11 window manager has
// reparented the frameless window, Qt can believe it is at the origin while
// it sits in its corner, and during a drag it lags behind the moves asked.
void GadgetWidget::adoptWindowSystemPosition() {
  if (!QWidget::isVisible() || !windowHandle()) return;
  QPoint actual = mapToGlobal(QPoint(0, 0));
  if (const std::optional<QPoint> onScreen = window_hints::positionOnScreen(*this)) {
    actual = (QPointF(*onScreen) / devicePixelRatioF()).toPoint();
  }
  // Qt learns the place too, so that a later move to where it wrongly
  // believed the window to be is still sent to the window system.
  if (actual != pos()) move(actual);
  placed_ = actual;
}

float GadgetWidget::Left() const { return static_cast<float>(placed_.x() * kTwipsPerPixel); }
float GadgetWidget::Top() const { return static_cast<float>(placed_.y() * kTwipsPerPixel); }
float GadgetWidget::Width() const { return static_cast<float>(width() * kTwipsPerPixel); }
float GadgetWidget::Height() const { return static_cast<float>(height() * kTwipsPerPixel); }

void GadgetWidget::setLeft(float twips) {
  placed_.setX(pixelsFromTwips(twips));
  move(placed_);
}

void GadgetWidget::setTop(float twips) {
  placed_.setY(pixelsFromTwips(twips));
  move(placed_);
}

void GadgetWidget::show() { QWidget::show(); }

void GadgetWidget::repaint() {
  // Painted by the event loop, which the fetches never hold up: a window
  // just shown is drawn as soon as the window system exposes it.
  if (QWidget::isVisible()) update();
}

void GadgetWidget::hide() { QWidget::hide(); }

bool GadgetWidget::isVisible() const { return QWidget::isVisible(); }

void GadgetWidget::setWindowStateNormal() {
  setWindowState(windowState() &
                 ~(Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
}

void GadgetWidget::setForeground() {
  raise();
  activateWindow();
}

void GadgetWidget::setMousePointer(MousePointer p) {
  // Controls without a pointer of their own show the window's.
  switch (p) {
    case MousePointer::SizeAll:
      setCursor(Qt::SizeAllCursor);
      break;
    case MousePointer::Hourglass:
      setCursor(Qt::WaitCursor);
      break;
    case MousePointer::Default:
      unsetCursor();
      break;
  }
}

void GadgetWidget::setAppMousePointer(MousePointer p) {
  if (p == MousePointer::Default) {
    if (overrideCursor_) QGuiApplication::restoreOverrideCursor();
    overrideCursor_ = false;
    return;
  }
  const QCursor cursor(p == MousePointer::Hourglass ? Qt::WaitCursor : Qt::SizeAllCursor);
  if (overrideCursor_) {
    QGuiApplication::changeOverrideCursor(cursor);
  } else {
    QGuiApplication::setOverrideCursor(cursor);
    overrideCursor_ = true;
  }
}

void GadgetWidget::unload() {
  endWindow();
  close();
}

void GadgetWidget::closeEvent(QCloseEvent* event) {
  // The window manager or the end of the session closes the window: the same
  // path as an unload of the program's own.
  endWindow();
  event->accept();
}

void GadgetWidget::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!event->spontaneous()) window_hints::skipTaskbar(*this);
}

bool GadgetWidget::event(QEvent* event) {
  // A window activated without a focused button keeps the focus itself, so
  // that no button shows a ring until Tab reaches it (Qt would focus the
  // first button created).
  if (event->type() == QEvent::WindowActivate && !focusWidget()) setFocus(Qt::OtherFocusReason);
  return QWidget::event(event);
}

bool GadgetWidget::focusNextPrevChild(bool next) {
  // The buttons in reading order, whatever order they were created in; from
  // no button, Tab starts at the first and Shift+Tab at the last. Buttons
  // that cannot be clicked are passed over.
  constexpr auto count = static_cast<int>(std::size(design::kTabOrder));
  const QWidget* current = focusWidget();
  int at = next ? -1 : count;
  for (int i = 0; i < count; ++i) {
    if (control(design::kTabOrder[static_cast<std::size_t>(i)]) == current) at = i;
  }
  for (int step = 1; step <= count; ++step) {
    const int i = ((next ? at + step : at - step) % count + count) % count;
    QWidget* candidate = control(design::kTabOrder[static_cast<std::size_t>(i)]);
    if (candidate->isEnabled() && candidate->isVisibleTo(this)) {
      candidate->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
      return true;
    }
  }
  return false;
}

void GadgetWidget::keyPressEvent(QKeyEvent* event) {
  const bool shiftOnly = event->modifiers() == Qt::ShiftModifier;
  if (event->key() == Qt::Key_Menu || (event->key() == Qt::Key_F10 && shiftOnly)) {
    event->accept();
    if (!event->isAutoRepeat()) keyboardMenu(event->modifiers());
    return;
  }
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    event->accept();
    // The focus goes back; the window stays as it is.
    if (QWidget* focused = focusWidget()) focused->clearFocus();
    window_hints::activatePreviousWindow(*this);
    return;
  }
  QWidget::keyPressEvent(event);
}

void GadgetWidget::keyboardMenu(Qt::KeyboardModifiers modifiers) {
  if (!events_) return;
  // Below the focused button's left edge, else at the face's top-left corner
  // as far in as the background begins. The popup menu reads the place from
  // this property, which is set only while the request is handed on.
  const QWidget* focused = focusWidget();
  const QPoint local = focused ? focused->mapTo(this, focused->rect().bottomLeft() + QPoint(0, 1))
                               : control(Control::imgBG)->geometry().topLeft();
  const QPoint global = mapToGlobal(local);
  const QPoint inBackground = local - control(Control::imgBG)->mapTo(this, QPoint(0, 0));
  const float x = toTwips(inBackground.x());
  const float y = toTwips(inBackground.y());
  const std::int16_t shift = shiftValue(modifiers);
  setProperty("keyboardMenuAt", global);
  barrier("MouseDown", [&] { events_->onMouseDown(Control::imgBG, 2, shift, x, y); });
  barrier("MouseUp", [&] { events_->onMouseUp(Control::imgBG, 2, shift, x, y); });
  setProperty("keyboardMenuAt", QVariant());
}

void GadgetWidget::endWindow() {
  if (ended_) return;
  ended_ = true;
  if (events_) {
    barrier("Form_QueryUnload", [&] { events_->Form_QueryUnload(); });
    barrier("Form_Unload", [&] { events_->Form_Unload(); });
    barrier("Form_Terminate", [&] { events_->Form_Terminate(); });
  }
  // Queued, so that an unload during start-up, before the event loop runs,
  // still ends the program as soon as it does.
  QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit,
                            Qt::QueuedConnection);
}

void GadgetWidget::deliverTrayMessage(int code) {
  if (!events_) return;
  barrier("Form_MouseMove",
          [&] { events_->Form_MouseMove(0, 0, static_cast<float>(code * kTwipsPerPixel), 0.0F); });
}

void GadgetWidget::controlClicked(Control c) {
  if (!events_) return;
  barrier("Click", [&] { events_->onClick(c); });
}

void GadgetWidget::controlMouse(Control c, Kind kind, const QMouseEvent& event) {
  if (!events_) return;
  QPointF at = event.position();
  if (kind == Kind::Down && event.button() == Qt::LeftButton) {
    // A drag starts from where the window really is.
    adoptWindowSystemPosition();
    leftHeld_ = true;
  } else if (leftHeld_) {
    // The event's own position is relative to where the window was when the
    // window system sent it, which lags behind the moves asked: moves queued
    // behind one would count its displacement again and the window would run
    // away from the pointer. Relative to where the window was placed last,
    // the grabbed point stays under the pointer.
    at = event.globalPosition() - QPointF(placed_ + control(c)->mapTo(this, QPoint(0, 0)));
    if (kind == Kind::Up && event.button() == Qt::LeftButton) leftHeld_ = false;
  }
  const float x = toTwips(at.x());
  const float y = toTwips(at.y());
  const std::int16_t shift = shiftValue(event.modifiers());
  switch (kind) {
    case Kind::Down: {
      const std::int16_t button = buttonValue(event.button());
      if (button == 0) return;
      barrier("MouseDown", [&] { events_->onMouseDown(c, button, shift, x, y); });
      break;
    }
    case Kind::Move:
      barrier("MouseMove",
              [&] { events_->onMouseMove(c, buttonValue(event.buttons()), shift, x, y); });
      break;
    case Kind::Up: {
      const std::int16_t button = buttonValue(event.button());
      if (button == 0) return;
      barrier("MouseUp", [&] { events_->onMouseUp(c, button, shift, x, y); });
      break;
    }
  }
}

}  // namespace mw
