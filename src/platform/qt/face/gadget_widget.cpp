#include "face/gadget_widget.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QShowEvent>
#include <QThread>
#include <QWindow>
#include <cmath>
#include <exception>
#include <limits>
#include <optional>

#include "platform/failure.h"

#if MW_REPORT_FIRST_QUOTE
#include <time.h>

#include <cstdio>
#endif

#if MW_FACE_X11
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <cstdlib>
#include <cstring>
#endif

namespace mw {

namespace {

struct Place {
  int left, top, width, height;  // twips
};

struct ImageLayout {
  Control id;
  Place place;
  MouseRole role;
  bool fit;
  bool hand;
  const char* picture;  // resource path; "" for none
  const char* toolTip;  // "" for none
};

struct LabelLayout {
  Control id;
  Place place;
  const char* text;
  FaceLabel::Anchor anchor;
  int pixelSize;
  bool bold;
  Rgb colour;
};

constexpr Rgb kWhite{255, 255, 255};

// The controls, front first. Places in twips: left, top, width, height.
// Images: place, mouse role, fit (scaled to the box), hand pointer, picture
// at creation, tooltip.
// clang-format off
constexpr ImageLayout kImages[] = {
  {Control::imgJPY,            {1620,  675,  390,  195}, MouseRole::Clickable, true,  true,  ":/images/jpy.svg",    "JPYINR"},
  {Control::imgGBP,            {1125,  675,  420,  195}, MouseRole::Clickable, true,  true,  ":/images/gbp.svg",    "GBPINR"},
  {Control::imgEUR,            { 660,  675,  405,  195}, MouseRole::Clickable, true,  true,  ":/images/euro.svg",   "EURINR"},
  {Control::imgUSD,            { 180,  675,  405,  195}, MouseRole::Clickable, true,  true,  ":/images/usd_on.svg", "USDINR"},
  {Control::imgConnectionBand, {  50, 1080, 2160,  360}, MouseRole::Routed,    false, false, ":/face/band.svg",     ""},
  {Control::imgLogo,           { 555, 2700, 1050,  300}, MouseRole::Routed,    true,  false, ":/face/logo.svg",     ""},
  {Control::imgCharts,         { 480, 2180,  165,  165}, MouseRole::Clickable, false, true,  ":/face/charts.svg",   "Charts"},
  {Control::imgNews,           { 170, 2180,  240,  165}, MouseRole::Clickable, false, true,  ":/face/news.svg",     "News"},
  {Control::imgLTPChange,      {1300, 1420,  465,  435}, MouseRole::Routed,    true,  false, "",                    ""},
  {Control::imgMinimize,       {1680,  150,  165,  135}, MouseRole::Clickable, false, true,  ":/face/minimize.svg", "Minimize"},
  {Control::imgClose,          {1920,  150,  165,  135}, MouseRole::Clickable, true,  true,  ":/face/close.svg",    "Close"},
  {Control::imgBG,             {  50,   50, 2160, 3255}, MouseRole::Routed,    false, false, ":/face/bg.svg",       ""},
};

// Labels: place, text at creation, kept edge, font pixel size, bold, colour.
constexpr LabelLayout kLabels[] = {
  {Control::lblConnectionStatus, { 550, 1150, 1110, 195}, "connection...",  FaceLabel::Anchor::Centre, 11, false, kWhite},
  {Control::lblFooterDate,       { 720, 3000,  795, 180}, "Date Time",      FaceLabel::Anchor::Centre,  9, false, kWhite},
  {Control::lblValue,            { 480, 2760, 1275, 195}, "Footer Value",   FaceLabel::Anchor::Centre, 11, true,  kWhite},
  {Control::lblHeading,          { 480, 2520, 1305, 195}, "Footer Heading", FaceLabel::Anchor::Centre, 11, false, Rgb{192, 255, 255}},
  {Control::lblPriceChange,      { 260, 1630, 1140, 195}, "Price Change",   FaceLabel::Anchor::Left,   11, false, kWhite},
  {Control::lblLTP,              { 260, 1380,  375, 240}, "LTP",            FaceLabel::Anchor::Left,   13, true,  kWhite},
  {Control::lblContract,         { 255, 1030,  945, 240}, "Contract",       FaceLabel::Anchor::Left,   13, true,  kWhite},
  {Control::lblDate,             {1700, 2160,  375, 180}, "Time",           FaceLabel::Anchor::Right,   9, false, Rgb{192, 192, 192}},
};
// clang-format on

constexpr const char* kFontFamily = "Verdana";

// Twips to the nearest whole pixel, a half to the even neighbour.
int toPixels(double twips) {
  return static_cast<int>(std::nearbyint(twips / GadgetWidget::kTwipsPerPixel));
}

QRect pixelRect(const Place& p) {
  return {toPixels(p.left), toPixels(p.top), p.width / GadgetWidget::kTwipsPerPixel,
          p.height / GadgetWidget::kTwipsPerPixel};
}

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

// Runs an event handler of the logic. An exception must not cross Qt's event
// loop; the logic traps and logs its own failures, so one that still gets
// here is only reported on the console.
template <typename F>
void dispatch(const char* what, F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    qWarning("%s: %s", what, e.what());
  } catch (...) {
    qWarning("%s: unknown failure", what);
  }
}

int pixelsFromTwips(float twips) {
  const double pixels = std::nearbyint(static_cast<double>(twips) / GadgetWidget::kTwipsPerPixel);
  // A window can only be placed on the pixel grid of the virtual desktop.
  if (!std::isfinite(pixels) || pixels < -1'000'000.0 || pixels > 1'000'000.0) {
    throw Failure("Invalid property value");
  }
  return static_cast<int>(pixels);
}

#if MW_FACE_X11
xcb_atom_t internAtom(xcb_connection_t* connection, const char* name) {
  const xcb_intern_atom_cookie_t cookie =
      xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
  if (!reply) return XCB_ATOM_NONE;
  const xcb_atom_t atom = reply->atom;
  std::free(reply);
  return atom;
}

// Adds _NET_WM_STATE_SKIP_TASKBAR to a window that is about to be mapped; Qt
// merges its own states with those already there when it maps the window.
void skipTaskbarOnX11(WId window) {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (!x11 || !x11->connection() || window == 0) return;
  xcb_connection_t* connection = x11->connection();
  const auto id = static_cast<xcb_window_t>(window);
  const xcb_atom_t state = internAtom(connection, "_NET_WM_STATE");
  const xcb_atom_t skip = internAtom(connection, "_NET_WM_STATE_SKIP_TASKBAR");
  if (state == XCB_ATOM_NONE || skip == XCB_ATOM_NONE) return;
  bool present = false;
  const xcb_get_property_cookie_t cookie =
      xcb_get_property(connection, 0, id, state, XCB_ATOM_ATOM, 0, 1024);
  if (xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, nullptr)) {
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
    const int count = xcb_get_property_value_length(reply) / static_cast<int>(sizeof(xcb_atom_t));
    for (int i = 0; i < count; ++i) present = present || atoms[i] == skip;
    std::free(reply);
  }
  if (!present) {
    xcb_change_property(connection, XCB_PROP_MODE_APPEND, id, state, XCB_ATOM_ATOM, 32, 1, &skip);
    xcb_flush(connection);
  }
}

// Where the window is on the screen, in the X server's own words.
std::optional<QPoint> positionOnX11(WId window) {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (!x11 || !x11->connection() || window == 0) return std::nullopt;
  xcb_connection_t* connection = x11->connection();
  const auto id = static_cast<xcb_window_t>(window);
  xcb_get_geometry_reply_t* geometry =
      xcb_get_geometry_reply(connection, xcb_get_geometry(connection, id), nullptr);
  if (!geometry) return std::nullopt;
  const xcb_window_t root = geometry->root;
  std::free(geometry);
  xcb_translate_coordinates_reply_t* at = xcb_translate_coordinates_reply(
      connection, xcb_translate_coordinates(connection, id, root, 0, 0), nullptr);
  if (!at) return std::nullopt;
  const QPoint position(at->dst_x, at->dst_y);
  std::free(at);
  return position;
}
#endif

}  // namespace

GadgetWidget::GadgetWidget(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setObjectName(QStringLiteral("frmVovEredi"));
  setWindowTitle(QStringLiteral("Zelora Market Watch"));
  setWindowIcon(QtImageList::icons16().icon("zelora"));
  setFixedSize(kWidthPixels, kHeightPixels);

  frame_ = new QWidget(this);
  frame_->setObjectName(QStringLiteral("frmBg"));
  frame_->setGeometry(pixelRect({0, 0, 2250, 3350}));
  frame_->setAutoFillBackground(true);
  QPalette framePalette = frame_->palette();
  framePalette.setColor(QPalette::Window, QColor(192, 192, 192));
  frame_->setPalette(framePalette);

  // Created back to front, so that each control lies in front of those below
  // it in the layout's order.
  const QCursor hand = handCursor();
  for (int i = kControlCount - 1; i >= 0; --i) {
    const auto id = static_cast<Control>(i);
    QWidget* widget = nullptr;
    for (const ImageLayout& row : kImages) {
      if (row.id != id) continue;
      auto* img = new FaceImage(id, row.role, row.fit, *this, frame_);
      img->setGeometry(pixelRect(row.place));
      img->setPicturePath(QString::fromLatin1(row.picture));
      if (row.hand) img->setCursor(hand);
      if (*row.toolTip != '\0') img->setToolTip(QString::fromLatin1(row.toolTip));
      widget = img;
    }
    for (const LabelLayout& row : kLabels) {
      if (row.id != id) continue;
      const QRect r = pixelRect(row.place);
      const double left = row.place.left / double(kTwipsPerPixel);
      const double width = row.place.width / double(kTwipsPerPixel);
      double anchorX = left;
      if (row.anchor == FaceLabel::Anchor::Centre) anchorX = left + width / 2.0;
      if (row.anchor == FaceLabel::Anchor::Right) anchorX = left + width;
      auto* lbl = new FaceLabel(id, row.anchor, anchorX, r.top(), *this, frame_);
      QFont font(QString::fromLatin1(kFontFamily));
      font.setPixelSize(row.pixelSize);
      font.setBold(row.bold);
      lbl->setFont(font);
      setTextColour(lbl, row.colour);
      lbl->setCaption(QString::fromLatin1(row.text));
      widget = lbl;
    }
    controls_[static_cast<std::size_t>(i)] = widget;
  }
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
#if MW_REPORT_FIRST_QUOTE
  // Start-up measurements: the moment the first contract reaches the face,
  // on the monotonic clock that the measuring script reads too.
  static bool reported = false;
  if (!reported && c == Control::lblContract && !text.empty()) {
    reported = true;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::fprintf(stderr, "first-quote-ms %.3f\n",
                 static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6);
  }
#endif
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
  // Right and bottom one past the last pixel, as the system's rectangles are.
  const int right = s.x() + s.width();
  const int bottom = s.y() + s.height();
  const int availRight = a.x() + a.width();
  const int availBottom = a.y() + a.height();
  if (a.isEmpty() || !s.contains(a)) return {};
  if (availBottom < bottom) return {s.x(), availBottom, right, bottom};
  if (a.y() > s.y()) return {s.x(), s.y(), right, a.y()};
  if (a.x() > s.x()) return {s.x(), s.y(), a.x(), bottom};
  if (availRight < right) return {availRight, s.y(), right, bottom};
  return {};
}

Rect GadgetWidget::taskbarRect() {
  const QScreen* s = screen();
  if (!s) return {};
  return taskbarBand(s->geometry(), s->availableGeometry());
}

Point GadgetWidget::screenSizePixels() const {
  const QScreen* s = screen();
  if (!s) return {};
  return {s->geometry().width(), s->geometry().height()};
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
#if MW_FACE_X11
  if (QGuiApplication::platformName() == QLatin1String("xcb")) {
    if (const std::optional<QPoint> onScreen = positionOnX11(internalWinId())) {
      actual = (QPointF(*onScreen) / devicePixelRatioF()).toPoint();
    }
  }
#endif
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
  if (!QWidget::isVisible()) return;
  // A window just shown is mapped by the window system a moment later; until
  // it is exposed nothing painted reaches the screen. Wait for that without
  // handling user input, timers or sockets, so that no other handler of the
  // gadget runs in the middle of the one that repaints.
  QWindow* window = windowHandle();
  QElapsedTimer waited;
  waited.start();
  while (window && !window->isExposed() && waited.elapsed() < 2000) {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents |
                                    QEventLoop::ExcludeSocketNotifiers |
                                    QEventLoop::X11ExcludeTimers);
    if (!window->isExposed()) QThread::msleep(2);
  }
  QWidget::repaint();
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
#if MW_FACE_X11
  // The window manager drops the states of a withdrawn window, so they are
  // set again before every map.
  if (!event->spontaneous() && QGuiApplication::platformName() == QLatin1String("xcb")) {
    skipTaskbarOnX11(internalWinId());
  }
#endif
}

void GadgetWidget::endWindow() {
  if (ended_) return;
  ended_ = true;
  if (events_) {
    dispatch("Form_QueryUnload", [&] { events_->Form_QueryUnload(); });
    dispatch("Form_Unload", [&] { events_->Form_Unload(); });
    dispatch("Form_Terminate", [&] { events_->Form_Terminate(); });
  }
  // Queued, so that an unload during start-up, before the event loop runs,
  // still ends the program as soon as it does.
  QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit,
                            Qt::QueuedConnection);
}

void GadgetWidget::deliverTrayMessage(int code) {
  if (!events_) return;
  dispatch("Form_MouseMove",
           [&] { events_->Form_MouseMove(0, 0, static_cast<float>(code * kTwipsPerPixel), 0.0F); });
}

void GadgetWidget::controlClicked(Control c) {
  if (!events_) return;
  dispatch("Click", [&] { events_->onClick(c); });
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
      dispatch("MouseDown", [&] { events_->onMouseDown(c, button, shift, x, y); });
      break;
    }
    case Kind::Move:
      dispatch("MouseMove",
               [&] { events_->onMouseMove(c, buttonValue(event.buttons()), shift, x, y); });
      break;
    case Kind::Up: {
      const std::int16_t button = buttonValue(event.button());
      if (button == 0) return;
      dispatch("MouseUp", [&] { events_->onMouseUp(c, button, shift, x, y); });
      break;
    }
  }
}

}  // namespace mw
