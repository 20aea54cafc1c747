// The gadget's window and face over Qt: layout, looks, mouse routing and
// window operations.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFontInfo>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <QWindow>
#include <cmath>
#include <iterator>
#include <map>
#include <memory>

#include "face_test_support.h"
#include "platform/failure.h"
#include "platform/qt/window/gadget_widget.h"
#include "platform/qt/window/qt_image_list.h"

namespace mw::test {
namespace {

using Lines = std::vector<std::string>;

// Hands Qt strings to gtest as std::string, so they compare with the plain literals in the tables
// and a failure prints readable text.
std::string str(const QString& s) { return s.toStdString(); }

// The ":/" prefix names Qt's compiled-in resources, so this asks whether the pictures were linked
// into the test program, not whether a file lies on disk. One file stands for the whole set.
bool hasArtwork() { return QFile::exists(QStringLiteral(":/face/bg.svg")); }

// Each test gets its own window and its own recorder, so positions, captions and recorded lines do
// not carry over. State of the application itself, such as the override cursor or the thread
// pool's settings, is shared and has to be put back by the test that changes it.
class FaceTest : public ::testing::Test {
 protected:
  void SetUp() override { w.setEvents(&events); }

  // Shows the window and waits until the window system has it on screen.
  void showExposed() {
    // ASSERT_TRUE needs a function returning void, and a failure leaves this helper only, not the
    // test that called it.
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  }

  // Looks a control up and narrows it to the class a test needs. The result is null when the
  // control is of another class, so the table tests assert on it before they use it.
  template <typename T = QWidget>
  T* child(Control c) {
    return qobject_cast<T*>(w.control(c));
  }

  GadgetWidget w;
  RecordingEvents events;
};

// ---------------------------------------------------------------- layout

TEST_F(FaceTest, WindowIsAFramelessTopmostToolWindowOf150By223Pixels) {
  const Qt::WindowFlags flags = w.windowFlags();
  // Qt::Tool is made of several bits that it shares with other window types. The type is therefore
  // masked out and compared whole; testing single bits would also accept a popup or a dialog.
  EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Tool);
  EXPECT_TRUE(flags & Qt::FramelessWindowHint);
  EXPECT_TRUE(flags & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(w.size(), QSize(150, 223));
  // Equal minimum and maximum sizes are what keep the window from being resized.
  EXPECT_EQ(w.minimumSize(), QSize(150, 223));
  EXPECT_EQ(w.maximumSize(), QSize(150, 223));
  EXPECT_EQ(str(w.objectName()), "frmVovEredi");
  EXPECT_EQ(str(w.windowTitle()), "Zelora Market Watch");
  EXPECT_FALSE(w.windowIcon().isNull());
  // The window reports itself in twips, 15 to the pixel: 150 * 15 = 2250 and 223 * 15 = 3345. Both
  // are whole numbers that a float holds exactly, so plain equality works.
  EXPECT_EQ(w.Width(), 2250.0F);
  EXPECT_EQ(w.Height(), 3345.0F);

  // The frame covers the client area in light grey; its 5-twip overhang is cut.
  QWidget* frame = w.frame();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(str(frame->objectName()), "frmBg");
  EXPECT_EQ(frame->geometry(), QRect(0, 0, 150, 223));
  EXPECT_TRUE(frame->autoFillBackground());
  EXPECT_EQ(frame->palette().color(QPalette::Window), QColor(192, 192, 192));
}

// What one image control must look like before anything has changed it. The test below compares
// each field with the live widget.
struct ImageRow {
  Control id;
  // Relative to the frame, as x, y, width and height.
  QRect pixels;
  // An empty string means that the control starts without a picture.
  const char* picture;  // at creation
  // A fitted picture is scaled to its control; the others are drawn at the artwork's own size.
  bool fit;
  // True for the controls that show the hand pointer; the others keep the arrow.
  bool hand;
  const char* toolTip;
};

// Twips / 15, places to the nearest pixel.
const ImageRow kImageRows[] = {
    {Control::imgJPY, {108, 45, 26, 13}, ":/images/jpy.svg", true, true, "JPYINR"},
    {Control::imgGBP, {75, 45, 28, 13}, ":/images/gbp.svg", true, true, "GBPINR"},
    {Control::imgEUR, {44, 45, 27, 13}, ":/images/euro.svg", true, true, "EURINR"},
    {Control::imgUSD, {12, 45, 27, 13}, ":/images/usd_on.svg", true, true, "USDINR"},
    {Control::imgConnectionBand, {3, 72, 144, 24}, ":/face/band.svg", false, false, ""},
    {Control::imgLogo, {37, 180, 70, 20}, ":/face/logo.svg", true, false, ""},
    {Control::imgCharts, {32, 145, 11, 11}, ":/face/charts.svg", false, true, "Charts"},
    {Control::imgNews, {11, 145, 16, 11}, ":/face/news.svg", false, true, "News"},
    {Control::imgLTPChange, {87, 95, 31, 29}, "", true, false, ""},
    {Control::imgMinimize, {112, 10, 11, 9}, ":/face/minimize.svg", false, true, "Minimize"},
    {Control::imgClose, {128, 10, 11, 9}, ":/face/close.svg", true, true, "Close"},
    {Control::imgBG, {3, 3, 144, 217}, ":/face/bg.svg", false, false, ""},
};

// What one label must look like at first. No left edge or width is listed, because both follow
// from the text and the font in use; what stays put is the anchor.
struct LabelRow {
  Control id;
  int top;
  FaceLabel::Anchor anchor;
  // In pixels and often fractional: 1105 / 15.0 is about 73.67. The divisor is written as 15.0
  // because whole-number division would cut this to 73.
  double anchorX;  // the kept left edge, centre or right edge
  const char* text;
  // Given in pixels rather than points, so it does not depend on the screen's resolution.
  int pixelSize;
  bool bold;
  QColor colour;
};

const LabelRow kLabelRows[] = {
    {Control::lblConnectionStatus, 77, FaceLabel::Anchor::Centre, 1105 / 15.0, "connection...", 11,
     false, QColor(255, 255, 255)},
    {Control::lblFooterDate, 200, FaceLabel::Anchor::Centre, 1117.5 / 15.0, "Date Time", 9, false,
     QColor(255, 255, 255)},
    {Control::lblValue, 184, FaceLabel::Anchor::Centre, 1117.5 / 15.0, "Footer Value", 11, true,
     QColor(255, 255, 255)},
    {Control::lblHeading, 168, FaceLabel::Anchor::Centre, 1132.5 / 15.0, "Footer Heading", 11,
     false, QColor(192, 255, 255)},
    {Control::lblPriceChange, 109, FaceLabel::Anchor::Left, 17, "Price Change", 11, false,
     QColor(255, 255, 255)},
    {Control::lblLTP, 92, FaceLabel::Anchor::Left, 17, "LTP", 13, true, QColor(255, 255, 255)},
    {Control::lblContract, 69, FaceLabel::Anchor::Left, 17, "Contract", 13, true,
     QColor(255, 255, 255)},
    {Control::lblDate, 144, FaceLabel::Anchor::Right, 2075 / 15.0, "Time", 9, false,
     QColor(192, 192, 192)},
};

// Where a label's kept edge or centre lies now, in pixels.
double anchorOf(const QLabel& l, FaceLabel::Anchor a) {
  // The centre is halved as a double to keep half pixels: x 40 and width 67 give 73.5. The right
  // edge is x plus width, one more than QRect::right() would say.
  switch (a) {
    case FaceLabel::Anchor::Left:
      return l.x();
    case FaceLabel::Anchor::Centre:
      return l.x() + l.width() / 2.0;
    case FaceLabel::Anchor::Right:
      return l.x() + l.width();
  }
  // Reached only by a value that none of the cases handles; it gives the function a result on that
  // path too.
  return 0;
}

// The text inside a label is aligned to the same side that the label keeps fixed, so the two agree
// while the label grows.
Qt::Alignment horizontal(FaceLabel::Anchor a) {
  if (a == FaceLabel::Anchor::Centre) return Qt::AlignHCenter;
  if (a == FaceLabel::Anchor::Right) return Qt::AlignRight;
  return Qt::AlignLeft;
}

TEST_F(FaceTest, ImagesSitWhereTheLayoutPutsThemWithTheirPicturesPointersAndTips) {
  for (const ImageRow& row : kImageRows) {
    // Adds the control's name to any failure in this pass; without it a message would not tell
    // which row of the table was wrong.
    SCOPED_TRACE(std::string(controlName(row.id)));
    auto* img = child<FaceImage>(row.id);
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(str(img->objectName()), controlName(row.id));
    EXPECT_EQ(img->parentWidget(), w.frame());
    EXPECT_EQ(img->geometry(), row.pixels);
    // isHidden() tells whether the control itself was hidden. isVisible() would be false for all
    // of them here, because the window is not shown in this test.
    EXPECT_FALSE(img->isHidden());
    EXPECT_TRUE(img->isEnabled());
    EXPECT_EQ(str(img->picturePath()), row.picture);
    EXPECT_EQ(img->fit(), row.fit);
    EXPECT_EQ(str(img->toolTip()), row.toolTip);
    const QCursor cursor = img->cursor();
    if (row.hand) {
      // The artwork's pointing hand, its hot spot at the fingertip.
      ASSERT_EQ(cursor.shape(), Qt::BitmapCursor);
      EXPECT_EQ(cursor.hotSpot(), QPoint(12, 1));
    } else {
      EXPECT_EQ(cursor.shape(), Qt::ArrowCursor);
    }
  }
}

TEST_F(FaceTest, LabelsAreAutoSizedPlainVerdanaTextsInTheirColours) {
  for (const LabelRow& row : kLabelRows) {
    SCOPED_TRACE(std::string(controlName(row.id)));
    auto* lbl = child<QLabel>(row.id);
    ASSERT_NE(lbl, nullptr);
    EXPECT_EQ(str(lbl->objectName()), controlName(row.id));
    EXPECT_EQ(lbl->parentWidget(), w.frame());
    EXPECT_FALSE(lbl->isHidden());
    EXPECT_TRUE(lbl->isEnabled());
    EXPECT_EQ(str(lbl->text()), row.text);
    EXPECT_EQ(lbl->textFormat(), Qt::PlainText);
    EXPECT_FALSE(lbl->wordWrap());
    EXPECT_FALSE(lbl->autoFillBackground());
    // Alignment also carries vertical bits, so only the horizontal part is compared.
    EXPECT_EQ(lbl->alignment() & Qt::AlignHorizontal_Mask, horizontal(row.anchor));
    // font() gives the family that was asked for, not the one the system draws with; that one is
    // checked after the loop.
    EXPECT_EQ(str(lbl->font().family()), "Verdana");
    EXPECT_EQ(lbl->font().pixelSize(), row.pixelSize);
    EXPECT_EQ(lbl->font().bold(), row.bold);
    EXPECT_EQ(lbl->palette().color(QPalette::WindowText), row.colour);
    EXPECT_EQ(lbl->cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(lbl->y(), row.top);
    // A widget sits on whole pixels, so a fractional anchor can only be met to within half a
    // pixel. For 73.67 a label 67 wide at x 40 has its centre at 73.5, which is 0.17 off.
    EXPECT_NEAR(anchorOf(*lbl, row.anchor), row.anchorX, 0.5);
    EXPECT_EQ(lbl->size(), lbl->sizeHint());
    EXPECT_TRUE(lbl->toolTip().isEmpty());
  }
  // Verdana is missing here: the family name stays, the system draws with
  // its substitute.
  const QFontInfo used(child<QLabel>(Control::lblContract)->font());
  // Depends on the machine: the test needs one without Verdana where DejaVu Sans is the
  // substitute.
  EXPECT_EQ(str(used.family()), "DejaVu Sans");
}

TEST_F(FaceTest, ControlsAreStackedWithTheFirstRowInFront) {
  std::vector<std::string> backToFront;
  for (QObject* o : w.frame()->children()) {
    // A QObject's children need not be widgets, and only widgets take part in the stacking.
    if (o->isWidgetType()) backToFront.push_back(str(o->objectName()));
  }
  // Qt keeps child widgets from back to front, while kControlNames starts with the front one;
  // hence the reversed iterators. Adding or moving a control means keeping creation order and this
  // list in step.
  const std::vector<std::string> expected(kControlNames.rbegin(), kControlNames.rend());
  EXPECT_EQ(backToFront, expected);
  // Where controls overlap, the front one gets the mouse.
  EXPECT_EQ(w.frame()->childAt(20, 50), w.control(Control::imgUSD));
  // The point also lies inside the connection band, which spans x 3 to 146 and y 72 to 95, and
  // inside the background. The label wins because it is stacked before both.
  EXPECT_EQ(w.frame()->childAt(60, 80), w.control(Control::lblConnectionStatus));
}

TEST_F(FaceTest, LabelsShowMarkupLiterallyAndGrowFromTheirKeptEdge) {
  for (const LabelRow& row : kLabelRows) {
    SCOPED_TRACE(std::string(controlName(row.id)));
    auto* lbl = child<QLabel>(row.id);
    w.setCaption(row.id, "<b>x</b>");
    EXPECT_EQ(str(lbl->text()), "<b>x</b>");
    // Taken before the long text goes in, so the growth can be checked without knowing any font's
    // real widths.
    const int shortWidth = lbl->width();
    const std::string longText = "USDINR 29DEC2026 <i>and a longer tail</i>";
    w.setCaption(row.id, longText);
    // The text's own advance is a lower bound only, since a label may add space around its text.
    EXPECT_GE(lbl->width(), lbl->fontMetrics().horizontalAdvance(QString::fromStdString(longText)));
    EXPECT_GT(lbl->width(), shortWidth);
    EXPECT_EQ(lbl->y(), row.top);
    EXPECT_NEAR(anchorOf(*lbl, row.anchor), row.anchorX, 0.5);
  }
}

// Captions come back in rotation; each time, and after a change of font, the
// label has the size of its own text in its present font.
TEST_F(FaceTest, CaptionsShownAgainAreSizedForTheFontInUse) {
  auto* lbl = child<QLabel>(Control::lblContract);
  // Returning to 13 after 20 shows that a size worked out for one font is not reused for another.
  // The text list likewise ends with the caption it began with, so a repeated caption is tried in
  // each font.
  for (const int pixelSize : {13, 20, 13}) {
    QFont font = lbl->font();
    font.setPixelSize(pixelSize);
    // The font is set on the label directly, past the window's own methods, so setCaption has to
    // notice the change by itself.
    lbl->setFont(font);
    for (const char* text : {"USDINR 29DEC2026", "EURINR 29DEC2026 wide", "USDINR 29DEC2026"}) {
      w.setCaption(Control::lblContract, text);
      EXPECT_EQ(lbl->size(), lbl->sizeHint()) << pixelSize << " px: " << text;
      EXPECT_NEAR(anchorOf(*lbl, FaceLabel::Anchor::Left), 17.0, 0.5);
    }
  }
}

TEST_F(FaceTest, FontNameColourVisibilityEnabledAndTipAreSetPerControl) {
  auto* status = child<QLabel>(Control::lblConnectionStatus);
  // Remembered before the caption and font change, because both alter the width and the centre
  // must survive them.
  const double centre = anchorOf(*status, FaceLabel::Anchor::Centre);
  w.setCaption(Control::lblConnectionStatus, "Trying to connect...");
  w.setForeColor(Control::lblConnectionStatus, Rgb{0, 255, 0});
  w.setFontName(Control::lblConnectionStatus, "DejaVu Sans Mono");
  EXPECT_EQ(str(status->font().family()), "DejaVu Sans Mono");
  // Only the family is replaced. The label would change height and width if the size were reset
  // along with it.
  EXPECT_EQ(status->font().pixelSize(), 11);  // the size stays
  w.setFontName(Control::lblConnectionStatus, "Verdana");
  EXPECT_EQ(str(status->font().family()), "Verdana");
  EXPECT_EQ(status->palette().color(QPalette::WindowText), QColor(0, 255, 0));
  EXPECT_NEAR(anchorOf(*status, FaceLabel::Anchor::Centre), centre, 0.5);

  w.setVisible(Control::imgLogo, false);
  EXPECT_TRUE(w.control(Control::imgLogo)->isHidden());
  w.setVisible(Control::imgLogo, true);
  EXPECT_FALSE(w.control(Control::imgLogo)->isHidden());
  w.setEnabled(Control::imgEUR, false);
  EXPECT_FALSE(w.control(Control::imgEUR)->isEnabled());
  w.setToolTip(Control::imgCharts, "Charts and more");
  EXPECT_EQ(str(w.control(Control::imgCharts)->toolTip()), "Charts and more");
}

TEST_F(FaceTest, PicturesComeFromTheImagesListByKeyAndUnknownKeysChangeNothing) {
  auto* arrow = child<FaceImage>(Control::imgLTPChange);
  // The key is looked up in the image list and ends as a resource path, here ":/images/up.svg".
  w.setPicture(Control::imgLTPChange, "up");
  EXPECT_EQ(str(arrow->picturePath()), ":/images/up.svg");
  // Keys are matched with their case, so "UP" is unknown although "up" exists.
  EXPECT_THROW(w.setPicture(Control::imgLTPChange, "UP"), Failure);
  EXPECT_THROW(w.setPicture(Control::imgLTPChange, ""), Failure);
  // The two failed calls must leave the earlier picture in place, so the lookup has to succeed
  // before the control is touched.
  EXPECT_EQ(str(arrow->picturePath()), ":/images/up.svg");
  // Labels have no picture and images no caption, colour or font.
  EXPECT_THROW(w.setPicture(Control::lblLTP, "up"), Failure);
  // Asking a control for something its kind does not have raises Failure instead of being ignored.
  EXPECT_THROW(w.setCaption(Control::imgUSD, "x"), Failure);
  EXPECT_THROW(w.setForeColor(Control::imgBG, Rgb{}), Failure);
  EXPECT_THROW(w.setFontName(Control::imgLogo, "Verdana"), Failure);
}

TEST(QtImageListTest, BothListsKeepTheirKeysInOrderAndRenderCrisply) {
  GadgetWidget w;
  const std::vector<std::string> images{"down",    "equal", "up",     "usd", "usd_on", "euro",
                                        "euro_on", "gbp",   "gbp_on", "jpy", "jpy_on"};
  const std::vector<std::string> icons{"restore", "about",    "charts",   "circular", "close",
                                       "events",  "zelora",   "minimize", "news",     "pr",
                                       "ql",      "maximize", "cu"};
  const auto keysOf = [](const ImageList& list) {
    std::vector<std::string> keys;
    // Positions start at 1 and include count(), so the usual loop from 0 would throw on its first
    // step.
    for (int i = 1; i <= list.count(); ++i) keys.push_back(list.key(i));
    return keys;
  };
  EXPECT_EQ(keysOf(w.Images()), images);
  EXPECT_EQ(keysOf(w.ilsIcons16()), icons);
  EXPECT_EQ(w.Images().position("up"), 3);
  EXPECT_EQ(w.ilsIcons16().position("cu"), 13);
  // This key belongs to the icon list; the two lists do not share their keys.
  EXPECT_THROW((void)w.Images().position("zelora"), Failure);
  EXPECT_THROW((void)w.Images().key(0), Failure);
  // The image list has 11 keys, so 12 is the first position past its end, as 0 is the last one
  // before its start.
  EXPECT_THROW((void)w.Images().key(12), Failure);

  ASSERT_TRUE(hasArtwork()) << "the resource file is not compiled in";
  const QtImageList& list = QtImageList::images();
  // Own sizes of the artwork, rendered at the device pixel ratio asked.
  EXPECT_EQ(list.pixmap("up").size(), QSize(32, 29));
  EXPECT_EQ(list.pixmap("down").size(), QSize(31, 29));
  EXPECT_EQ(list.pixmap("gbp").size(), QSize(28, 13));
  // The size asked for is logical: 31 x 29 at ratio 2.0 makes 62 x 58 real pixels, and the pixmap
  // still reports 31 x 29 to the code that lays it out.
  const QPixmap dense = list.pixmap("up", QSize(31, 29), 2.0);
  EXPECT_EQ(dense.size(), QSize(62, 58));
  EXPECT_EQ(dense.deviceIndependentSize(), QSizeF(31, 29));
  for (const std::string& key : icons) {
    SCOPED_TRACE(key);
    EXPECT_FALSE(QtImageList::icons16().icon(key).pixmap(16, 16).isNull());
  }
}

// Two kinds of failure are kept apart: a known key whose file is absent gives a null picture,
// while a key outside the list throws Failure.
TEST(QtImageListTest, AMissingPictureDrawsNothing) {
  static constexpr std::string_view kKeys[] = {"up"};
  const QtImageList list(QStringLiteral(":/no-such-folder"), kKeys);
  EXPECT_TRUE(list.pixmap("up", QSize(10, 10), 1.0).isNull());
  EXPECT_TRUE(list.icon("up").isNull());
  EXPECT_THROW((void)list.pixmap("down"), Failure);
}

// ---------------------------------------------------------------- mouse

TEST_F(FaceTest, OnlyAnEnabledClickableImageRaisesClickOnALeftPressAndRelease) {
  showExposed();
  QWidget* usd = w.control(Control::imgUSD);
  QTest::mouseClick(usd, Qt::LeftButton, {}, QPoint(5, 5));
  QTest::mouseClick(w.control(Control::imgClose), Qt::LeftButton, {}, QPoint(2, 2));
  EXPECT_EQ(events.lines, (Lines{"click imgUSD", "click imgClose"}));

  events.lines.clear();
  QTest::mouseClick(usd, Qt::RightButton, {}, QPoint(5, 5));
  // Pressed on the image, released beside it.
  QTest::mousePress(usd, Qt::LeftButton, {}, QPoint(5, 5));
  // The image is 27 pixels wide, so x 40 is outside it. The release still goes to the pressed
  // widget, which has to check the position before it raises a click.
  QTest::mouseRelease(usd, Qt::LeftButton, {}, QPoint(40, 5));
  w.setEnabled(Control::imgUSD, false);
  QTest::mouseClick(usd, Qt::LeftButton, {}, QPoint(5, 5));
  // Covers three attempts at once: the right button, a release outside and a disabled image.
  EXPECT_EQ(events.lines, Lines{});

  // Enabling the image again shows that the last silence came from the disabled state and not from
  // the aborted press before it.
  w.setEnabled(Control::imgUSD, true);
  QTest::mouseClick(usd, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(events.lines, Lines{"click imgUSD"});
}

TEST_F(FaceTest, RoutedControlsReportPressMoveAndReleaseInTwipsOfTheirOwn) {
  // The connection band lies in front of the contract label; the connected
  // look hides it.
  w.setVisible(Control::imgConnectionBand, false);
  showExposed();
  QWidget* contract = w.control(Control::lblContract);
  QTest::mouseMove(contract, QPoint(5, 3));
  // The fields are event, control, buttons, modifier keys, x and y. The position is 5 * 15 = 75
  // and 3 * 15 = 45 twips from the label's own corner.
  EXPECT_EQ(events.lines, Lines{"move lblContract 0 0 75 45"});  // no button held

  events.lines.clear();
  QTest::mousePress(contract, Qt::LeftButton, Qt::ShiftModifier | Qt::ControlModifier,
                    QPoint(5, 3));
  QTest::mouseMove(contract, QPoint(20, 4));
  // Beyond the label: the label that was pressed still gets the events.
  QTest::mouseMove(contract, QPoint(-10, 30));
  QTest::mouseRelease(contract, Qt::LeftButton, {}, QPoint(-10, 30));
  // Shift counts 1 and Control 2, so the press reports 3; the later events carry no modifiers and
  // report 0. Positions may go negative: x -10 becomes -150.
  EXPECT_EQ(events.lines, (Lines{"down lblContract 1 3 75 45", "move lblContract 1 0 300 60",
                                 "move lblContract 1 0 -150 450", "up lblContract 1 0 -150 450"}));

  QWidget* bg = w.control(Control::imgBG);
  // Brings the pointer to the spot first; the move this reports is thrown away by the next line,
  // so the list starts with the press.
  QTest::mouseMove(bg, QPoint(100, 200));
  events.lines.clear();
  QTest::mousePress(bg, Qt::RightButton, Qt::AltModifier, QPoint(100, 200));
  QTest::mousePress(bg, Qt::LeftButton, {}, QPoint(100, 200));
  QTest::mouseMove(bg, QPoint(101, 200));
  QTest::mouseRelease(bg, Qt::LeftButton, {}, QPoint(101, 200));
  QTest::mouseRelease(bg, Qt::RightButton, {}, QPoint(101, 200));
  QTest::mousePress(bg, Qt::MiddleButton, {}, QPoint(101, 200));
  QTest::mouseRelease(bg, Qt::MiddleButton, {}, QPoint(101, 200));
  // Press and release name the one button that changed: left 1, right 2, middle 4. A move names
  // all buttons held, so left and right together give 1 + 2 = 3. Alt counts 4 in the modifier
  // field.
  EXPECT_EQ(events.lines,
            (Lines{"down imgBG 2 4 1500 3000", "down imgBG 1 0 1500 3000",
                   "move imgBG 3 0 1515 3000", "up imgBG 1 0 1515 3000", "up imgBG 2 0 1515 3000",
                   "down imgBG 4 0 1515 3000", "up imgBG 4 0 1515 3000"}));

  // Clickable images are never routed.
  QWidget* news = w.control(Control::imgNews);
  QTest::mouseMove(news, QPoint(2, 2));
  events.lines.clear();
  QTest::mousePress(news, Qt::RightButton, {}, QPoint(2, 2));
  QTest::mouseRelease(news, Qt::RightButton, {}, QPoint(2, 2));
  QTest::mousePress(news, Qt::LeftButton, {}, QPoint(2, 2));
  QTest::mouseMove(news, QPoint(3, 2));
  QTest::mouseRelease(news, Qt::LeftButton, {}, QPoint(3, 2));
  // The right button leaves no trace, and a left press, move and release inside the image shrink
  // to a single click.
  EXPECT_EQ(events.lines, Lines{"click imgNews"});
}

TEST_F(FaceTest, TrayMessageArrivesAsTheWindowsOwnMouseMoveInTwips) {
  w.deliverTrayMessage(514);
  w.deliverTrayMessage(517);
  // The message number travels in the x place and is scaled like a pixel position: 514 * 15 = 7710
  // and 517 * 15 = 7755. A receiver gets the number back by dividing by 15.
  EXPECT_EQ(events.lines, (Lines{"Form_MouseMove 0 0 7710 0", "Form_MouseMove 0 0 7755 0"}));
}

// ---------------------------------------------------------------- window

TEST(GadgetWindowTest, TaskbarIsTheOneBandOfTheScreenLeftOutOfTheAvailableArea) {
  const QRect screen(0, 0, 1024, 768);
  struct Case {
    // QRect takes x, y, width and height, whereas Rect below holds the four edges. With an
    // available area of 0, 30, 1024, 698 the free part ends at 30 + 698 = 728, so the lower band
    // runs from 728 to 768.
    QRect available;
    Rect taskbar;
  };
  const Case cases[] = {
      {QRect(0, 0, 1024, 728), Rect{0, 728, 1024, 768}},   // bottom, 40 pixels
      {QRect(0, 30, 1024, 738), Rect{0, 0, 1024, 30}},     // top
      {QRect(60, 0, 964, 768), Rect{0, 0, 60, 768}},       // left
      {QRect(0, 0, 980, 768), Rect{980, 0, 1024, 768}},    // right
      {QRect(0, 30, 1024, 698), Rect{0, 728, 1024, 768}},  // top and bottom: the bottom one
      {QRect(0, 0, 1024, 768), Rect{}},                    // none
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GadgetWidget::taskbarBand(screen, c.available), c.taskbar);
  }
  // A second screen to the right of the first.
  EXPECT_EQ(GadgetWidget::taskbarBand(QRect(1024, 0, 800, 600), QRect(1024, 0, 800, 560)),
            (Rect{1024, 560, 1824, 600}));
}

TEST_F(FaceTest, GeometryIsInTwipsAndPlacesSnapToTheNearestPixel) {
  w.setLeft(13110.0F);  // 874 pixels
  w.setTop(7575.0F);    // 505 pixels
  EXPECT_EQ(w.pos(), QPoint(874, 505));
  // Read back from the pixel position: 874 * 15 = 13110. A place that is not a multiple of 15
  // would therefore come back changed.
  EXPECT_EQ(w.Left(), 13110.0F);
  EXPECT_EQ(w.Top(), 7575.0F);
  w.setLeft(22.5F);  // 1.5 pixels: the even neighbour
  w.setTop(52.5F);   // 3.5 pixels
  EXPECT_EQ(w.pos(), QPoint(2, 4));
  w.setLeft(-20.0F);
  // -20 / 15 is about -1.33, and the nearest pixel is -1; places left of the screen's origin are
  // allowed.
  EXPECT_EQ(w.x(), -1);
  // A value that is not a number has no nearest pixel, so it is refused with Failure.
  EXPECT_THROW(w.setTop(std::nanf("")), Failure);

  const QScreen* screen = w.screen();
  ASSERT_NE(screen, nullptr);
  const QRect g = screen->geometry();
  // The far edges are x plus width and y plus height, one past the last pixel. QRect::right() and
  // bottom() would each be one short.
  EXPECT_EQ(w.screenRectPixels(), (Rect{g.x(), g.y(), g.x() + g.width(), g.y() + g.height()}));
  EXPECT_EQ(w.twipsPerPixelX(), 15);
  EXPECT_EQ(w.twipsPerPixelY(), 15);
  // The test screen has no panel.
  EXPECT_EQ(w.taskbarRect(), Rect{});
  QCursor::setPos(QPoint(33, 44));
  EXPECT_EQ(w.cursorPos(), (Point{33, 44}));
}

TEST_F(FaceTest, ShowRepaintHideAndStates) {
  w.setAppTitle("ZELORA VOVEREDI");
  EXPECT_EQ(str(QCoreApplication::applicationName()), "ZELORA VOVEREDI");
  // The application's name and the window's title are separate; setting the first must leave the
  // second alone.
  EXPECT_EQ(str(w.windowTitle()), "Zelora Market Watch");
  EXPECT_EQ(w.handle(), static_cast<WindowHandle>(w.winId()));
  EXPECT_NE(w.handle(), 0);

  EXPECT_FALSE(w.isVisible());
  w.show();
  w.repaint();  // returns at once: the loop paints the window once it is exposed
  ASSERT_NE(w.windowHandle(), nullptr);
  EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
  EXPECT_TRUE(w.isVisible());
  w.makeTopmost();
  EXPECT_TRUE(w.windowFlags() & Qt::WindowStaysOnTopHint);
  // Qt hides a widget whose window flags are set anew, so staying on top is not enough: the window
  // must also still be visible.
  EXPECT_TRUE(w.isVisible());
  w.setWindowState(Qt::WindowMinimized);
  w.setWindowStateNormal();
  EXPECT_FALSE(w.windowState() & Qt::WindowMinimized);
  w.setForeground();
  EXPECT_TRUE(w.isVisible());
  w.hide();
  EXPECT_FALSE(w.isVisible());
  w.repaint();  // a hidden window has nothing to paint
  // Repainting must not bring a hidden window back.
  EXPECT_FALSE(w.isVisible());
}

// The threads of Qt's global pool in this process and how often each has
// been switched in: a thread given work wakes, so its count moves.
std::map<std::string, long> pooledThreadSwitches() {
  // Keyed by thread id and read from Linux's /proc, where each thread has a directory of its own.
  // Comparing two such maps reveals both new threads and woken ones.
  std::map<std::string, long> found;
  const QDir tasks(QStringLiteral("/proc/self/task"));
  for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile comm(tasks.filePath(tid + QStringLiteral("/comm")));
    // The file ends in a line break, hence the trimming. Linux keeps 15 characters of a thread's
    // name, and "Thread (pooled)" has exactly 15.
    if (!comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != "Thread (pooled)") continue;
    QFile status(tasks.filePath(tid + QStringLiteral("/status")));
    // A thread may end between the listing and the reading; it is then left out.
    if (!status.open(QIODevice::ReadOnly)) continue;
    long switches = 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
      // A thread gives up the processor by waiting or is made to; both counts are added so that
      // either kind of activity shows.
      if (line.startsWith("voluntary_ctxt_switches") ||
          line.startsWith("nonvoluntary_ctxt_switches")) {
        // The line holds a name, a colon and a number after white space, so the part behind the
        // colon is trimmed before it is converted.
        switches += line.split(':').value(1).trimmed().toLong();
      }
    }
    found[tid.toStdString()] = switches;
  }
  return found;
}

// Qt's raster engine hands a fill of many rows under a clip of many
// rectangles to threads of its global pool. The labels change every second
// over the face's pictures, so a repaint beneath them must stay on the
// window's thread, whatever the shape of the region.
TEST_F(FaceTest, RepaintsBeneathChangingLabelsPutNoWorkOnQtsThreadPool) {
  if (!hasArtwork()) GTEST_SKIP() << "the artwork is not built in";
  QThreadPool& pool = *QThreadPool::globalInstance();
  // The pool belongs to the whole process, so its setting is kept and put back before the final
  // check.
  const int expiry = pool.expiryTimeout();
  pool.setExpiryTimeout(-1);  // a thread of the pool stays, so that its wake-ups show
  showExposed();
  // Lets paints still pending from the showing finish before the first count is taken.
  QCoreApplication::processEvents();
  QWidget* face = w.control(Control::imgLTPChange)->parentWidget();
  ASSERT_NE(face, nullptr);

  // Thin bands over the whole face: a region of many rectangles and rows,
  // as several labels changing at once make it.
  QRegion bands;
  // Bands 2 pixels high start every 4 pixels. On a face 223 high they start at 0, 4 and so on up
  // to 220, which makes 56 separate rectangles.
  for (int y = 0; y < face->height(); y += 4) bands += QRect(0, y, face->width(), 2);
  const std::map<std::string, long> before = pooledThreadSwitches();
  for (int i = 0; i < 3; ++i) {
    face->repaint(bands);
    face->repaint();
    // Picture and caption differ from the previous pass each time, so there is something to redraw
    // when the events are processed.
    w.setPicture(Control::imgLTPChange, i % 2 == 0 ? "down" : "up");
    w.setCaption(Control::lblContract, "USDINR DEC" + std::to_string(26 + i));
    QCoreApplication::processEvents();
  }
  const std::map<std::string, long> after = pooledThreadSwitches();
  pool.setExpiryTimeout(expiry);
  // The maps differ if a new thread appears as a key or if a known one has a higher count.
  EXPECT_EQ(after, before) << "a thread of the pool was started or woken";
}

// In the tray the window is not painted at all, whatever its captions and
// pictures do meanwhile.
TEST_F(FaceTest, AHiddenFaceIsNeverPaintedWhileItsCaptionsAndPicturesChange) {
  showExposed();
  // Paints caused by the showing must be over before counting begins, or they would be charged to
  // the hidden window.
  QCoreApplication::processEvents();
  w.hide();
  QCoreApplication::processEvents();
  struct PaintCounter : QObject {
    int paints = 0;
    // Installed on the application, the filter sees events for all its widgets. Returning false
    // passes each one on, so counting does not alter the painting.
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::Paint) ++paints;
      return false;
    }
  } counter;
  qApp->installEventFilter(&counter);
  for (int i = 0; i < 5; ++i) {
    w.setCaption(Control::lblContract, "USDINR DEC" + std::to_string(20 + i));
    w.setPicture(Control::imgLTPChange, i % 2 == 0 ? "down" : "up");
    w.repaint();
    // Paint requests are delivered by the event loop, so it has to run for a while in each pass
    // for an unwanted one to show up.
    QTest::qWait(20);
  }
  qApp->removeEventFilter(&counter);
  EXPECT_EQ(counter.paints, 0);
  // The same changes on the shown window are painted: the counter sees paints.
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  qApp->installEventFilter(&counter);
  w.setCaption(Control::lblContract, "USDINR JAN27");
  QTest::qWait(50);
  qApp->removeEventFilter(&counter);
  EXPECT_GT(counter.paints, 0);
}

TEST_F(FaceTest, MovePointerShowsOverTheFaceButNotOverTheButtons) {
  w.setMousePointer(MousePointer::SizeAll);
  EXPECT_EQ(w.control(Control::lblContract)->cursor().shape(), Qt::SizeAllCursor);
  EXPECT_EQ(w.control(Control::imgBG)->cursor().shape(), Qt::SizeAllCursor);
  // Controls with a pointer of their own keep it; the window's pointer reaches only those without
  // one.
  EXPECT_EQ(w.control(Control::imgUSD)->cursor().shape(), Qt::BitmapCursor);
  w.setMousePointer(MousePointer::Default);
  EXPECT_EQ(w.control(Control::lblContract)->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(FaceTest, HourglassCoversTheWholeApplicationUntilTheDefaultComesBack) {
  // The override cursor belongs to the application, so one left over from another test would spoil
  // the checks below.
  ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
  w.setAppMousePointer(MousePointer::Hourglass);
  // Qt keeps override cursors on a stack. Setting the hourglass twice and the default once must
  // leave none, so the second call may not push another.
  w.setAppMousePointer(MousePointer::Hourglass);
  ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
  w.setAppMousePointer(MousePointer::Default);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  // A default with no hourglass showing has nothing to take off the stack and must do no harm.
  w.setAppMousePointer(MousePointer::Default);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// Runs the application's event loop until it quits, at most a few seconds.
bool runsUntilQuit() {
  bool timedOut = false;
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [&] {
    timedOut = true;
    QCoreApplication::quit();
  });
  guard.start(5000);
  QCoreApplication::exec();
  return !timedOut;
}

TEST_F(FaceTest, UnloadRunsTheThreeClosingNotificationsOnceAndEndsTheProgram) {
  showExposed();
  // A zero timer fires once the loop is running, so the closing happens inside exec() as it does
  // in the program.
  QTimer::singleShot(0, &w, [&] {
    w.unload();
    w.unload();
    w.close();
  });
  EXPECT_TRUE(runsUntilQuit());
  // Three requests to close give one set of notifications, in this order.
  EXPECT_EQ(events.lines, (Lines{"Form_QueryUnload", "Form_Unload", "Form_Terminate"}));
  EXPECT_FALSE(w.isVisible());
}

TEST_F(FaceTest, ASystemCloseTakesTheSamePathOnce) {
  showExposed();
  // What the window manager's close button or the end of the session sends.
  QTimer::singleShot(0, &w, [&] {
    QCloseEvent close;
    // sendEvent delivers at once, before the next line runs, so the event can live on the stack.
    // The close() after it must find the closing already under way and add nothing.
    QCoreApplication::sendEvent(&w, &close);
    w.close();
  });
  EXPECT_TRUE(runsUntilQuit());
  EXPECT_EQ(events.lines, (Lines{"Form_QueryUnload", "Form_Unload", "Form_Terminate"}));
}

TEST_F(FaceTest, UnloadBeforeTheEventLoopRunsStillEndsTheProgram) {
  w.unload();  // as the start-up of a second instance does
  // Qt ignores a quit() made before exec() starts, so unload() has to bring the end about in a way
  // that still works once the loop runs.
  EXPECT_TRUE(runsUntilQuit());
  EXPECT_EQ(events.lines.size(), 3U);
}

}  // namespace

}  // namespace mw::test
