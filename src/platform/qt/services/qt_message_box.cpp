#include "platform/qt/services/qt_message_box.h"

#include <QApplication>
#include <QGridLayout>
#include <QMessageBox>
#include <QScreen>
#include <QShowEvent>
#include <QSpacerItem>
#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/message_text.h"

namespace mw {

namespace {

// Qt leaves room for the title plus about one title-bar button; a window
// manager that also shows a window icon and three buttons then cuts the
// title short ("Corvane S... e Limited"). A spacer row as wide as the title
// in bold, with room for four buttons, keeps the whole title readable.
void makeRoomForTitle(QMessageBox& box) {
  auto* grid = qobject_cast<QGridLayout*>(box.layout());
  if (!grid) return;
  QFont font = QApplication::font("QMdiSubWindowTitleBar");
  font.setBold(true);
  const QFontMetrics metrics(font);
  int width = metrics.horizontalAdvance(box.windowTitle()) + 6 * metrics.height();
  if (const QScreen* screen = box.screen()) {
    width = std::min(width, screen->availableGeometry().width());
  }
  grid->addItem(new QSpacerItem(width, 0), grid->rowCount(), 0, 1, grid->columnCount());
}

// A box that keeps within its screen's work area with its buttons in view:
// the text laid out as every binding lays it out (platform/message_text.h),
// and should it still wrap to more lines than the screen holds, cut shorter
// until the box fits. Qt sizes the box as it is shown and again at every new
// text.
class FittingMessageBox : public QMessageBox {
 public:
  // text: the caller's, which outlives the box.
  explicit FittingMessageBox(std::string_view text) : text_(text) {
    setText(QString::fromStdString(messageText(text_)));
  }

 protected:
  void showEvent(QShowEvent* event) override {
    QMessageBox::showEvent(event);
    const QScreen* screen = this->screen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    std::size_t chars = kMessageChars;
    while (frameGeometry().height() > area.height() && chars > 1) {
      chars /= 2;
      setText(QString::fromStdString(messageText(text_, chars)));
    }
    // The title's room is as wide as the screen at most, which the frame and
    // margins may still pass.
    if (const int frameWidth = frameGeometry().width() - width();
        frameGeometry().width() > area.width()) {
      setFixedWidth(area.width() - frameWidth);
    }
    QRect frame = frameGeometry();
    frame.moveTo(std::clamp(frame.left(), area.left(),
                            std::max(area.left(), area.right() - frame.width() + 1)),
                 std::clamp(frame.top(), area.top(),
                            std::max(area.top(), area.bottom() - frame.height() + 1)));
    move(frame.topLeft());
  }

 private:
  std::string_view text_;
};

}  // namespace

MessageResult QtMessageBox::show(const std::string& text, const std::string& title,
                                 MessageButtons buttons, MessageIcon icon) {
  // The text is prepared and cut before the box lays it out: a text of
  // megabytes would hold up the start-up for as long as its layout takes.
  FittingMessageBox box(text);
  // Modality first: setting it rebuilds the window flags.
  box.setWindowModality(Qt::ApplicationModal);
  box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
  box.setTextFormat(Qt::PlainText);
  box.setWindowTitle(QString::fromStdString(title));
  box.setIcon(icon == MessageIcon::Information ? QMessageBox::Information : QMessageBox::NoIcon);
  if (buttons == MessageButtons::YesNo) {
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(QMessageBox::Yes);
  } else {
    box.setStandardButtons(QMessageBox::Ok);
    box.setDefaultButton(QMessageBox::Ok);
  }
  // Last: the setters above may lay the box out anew.
  makeRoomForTitle(box);
  const int answer = box.exec();
  if (buttons == MessageButtons::Ok) return MessageResult::Ok;
  // Closing a Yes/No box any other way answers No, its escape button.
  return answer == QMessageBox::Yes ? MessageResult::Yes : MessageResult::No;
}

}  // namespace mw
