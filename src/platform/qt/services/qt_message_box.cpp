#include "platform/qt/services/qt_message_box.h"

#include <QApplication>
#include <QGridLayout>
#include <QMessageBox>
#include <QScreen>
#include <QSpacerItem>
#include <algorithm>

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

}  // namespace

MessageResult QtMessageBox::show(const std::string& text, const std::string& title,
                                 MessageButtons buttons, MessageIcon icon) {
  QMessageBox box;
  // Modality first: setting it rebuilds the window flags.
  box.setWindowModality(Qt::ApplicationModal);
  box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
  box.setTextFormat(Qt::PlainText);
  box.setWindowTitle(QString::fromStdString(title));
  box.setText(QString::fromStdString(text));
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
