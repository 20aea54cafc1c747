#include "platform/qt/desktop/qt_popup_menu.h"

#include <QCoreApplication>
#include <QCursor>
#include <QVariant>
#include <QWidget>

#include "platform/callback_barrier.h"
#include "platform/failure.h"
#include "platform/qt/desktop/icons16.h"

namespace mw {

QtPopupMenu::QtPopupMenu() = default;

QtPopupMenu::~QtPopupMenu() {
  // Clicks are delivered outside QMenu's own handling, so the menu is never
  // running code of its own here and can go at once.
  delete menu_.data();
}

std::int32_t QtPopupMenu::AddItem(const std::string& caption, const std::string& secondText,
                                  std::int32_t itemData, std::int32_t parentIndex,
                                  std::int32_t iconIndex, std::int32_t flag, bool enabled,
                                  const std::string& key) {
  return shared_->items.add(caption, secondText, itemData, parentIndex, iconIndex, flag, enabled,
                            key, icons_);
}

void QtPopupMenu::ItemEnabled(std::int32_t index, bool enabled) {
  MenuItem& item = shared_->items.at(index);
  item.enabled = enabled;
  // A menu that is open follows.
  if (const auto shown = actions_.find(&item); shown != actions_.end() && shown->second) {
    shown->second->setEnabled(enabled);
  }
}

std::int32_t QtPopupMenu::ShowAtPoint(std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                                      std::int32_t, std::int32_t, std::int32_t) {
  // The values are twips relative to the pressed control; the pointer is
  // where the press was. A menu key stands for the press: the owner window
  // then names the place on its face ("keyboardMenuAt") while it asks.
  if (const QWidget* owner = QWidget::find(static_cast<WId>(owner_))) {
    const QVariant at = owner->property("keyboardMenuAt");
    if (at.isValid()) return popupAt(at.toPoint());
  }
  return popupAt(QCursor::pos());
}

std::int32_t QtPopupMenu::ShowAtCursor(std::int32_t x, std::int32_t y, std::int32_t, std::int32_t) {
  return popupAt(QPoint(x, y));
}

void QtPopupMenu::setClickHandler(std::function<void(std::int32_t)> handler) {
  shared_->handler = std::move(handler);
}

QIcon QtPopupMenu::iconFor(const std::string& key) {
  if (key.empty()) return {};
  auto it = iconCache_.find(key);
  if (it == iconCache_.end()) it = iconCache_.emplace(key, icon16(key)).first;
  return it->second;
}

void QtPopupMenu::discardMenu() {
  actions_.clear();
  if (!menu_) return;
  QMenu* old = menu_.data();
  menu_.clear();
  old->hide();
  // It may still be finishing a mouse event of its own (a press outside an
  // open menu that closes it and opens the next one).
  old->deleteLater();
}

std::int32_t QtPopupMenu::popupAt(const QPoint& position) {
  discardMenu();
  const MenuItems& model = shared_->items;
  if (model.current().empty()) return 0;

  auto* top = new QMenu;
  menu_ = top;
  std::map<const MenuItem*, QMenu*> submenus;
  const std::weak_ptr<Shared> weakShared = shared_;
  for (const MenuItems::ItemPtr& item : model.current()) {
    QMenu* into = top;
    if (item->parent) {
      const auto sub = submenus.find(item->parent.get());
      if (sub == submenus.end()) continue;  // its parent is not in this set
      into = sub->second;
    }
    const QString caption = QString::fromStdString(item->caption);
    if (item->caption == "-") {
      actions_[item.get()] = into->addSeparator();
      continue;
    }
    const QIcon icon = iconFor(item->iconKey);
    QAction* action = nullptr;
    if (model.opensSubmenu(*item)) {
      QMenu* sub = into->addMenu(icon, caption);
      submenus[item.get()] = sub;
      action = sub->menuAction();
    } else {
      QString text = caption;
      if (!item->secondText.empty())
        text += QLatin1Char('\t') + QString::fromStdString(item->secondText);
      action = into->addAction(icon, text);
      const std::weak_ptr<MenuItem> weakItem = item;
      QObject::connect(action, &QAction::triggered, action,
                       [weakShared, weakItem] { deliverClick(weakShared, weakItem); });
    }
    action->setEnabled(item->enabled);
    actions_[item.get()] = action;
  }
  top->popup(position);
  return 0;
}

void QtPopupMenu::deliverClick(const std::weak_ptr<Shared>& weakShared,
                               const std::weak_ptr<MenuItem>& weakItem) {
  // Queued: QMenu has closed and left its own signal handling before the
  // handler runs, and the handler may then destroy the menu object.
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [weakShared, weakItem] {
        const std::shared_ptr<Shared> shared = weakShared.lock();
        const std::shared_ptr<MenuItem> item = weakItem.lock();
        if (!shared || !item) return;  // the object went before the click
        const std::int32_t index = shared->items.indexOf(item.get());
        if (index == 0) return;  // no longer in the current set
        // A copy runs, so that the handler may release this object. The
        // logic traps its own failures; none may cross the event loop.
        const std::function<void(std::int32_t)> handler = shared->handler;
        if (handler) barrier("popup menu", [&] { handler(index); });
      },
      Qt::QueuedConnection);
}

}  // namespace mw
