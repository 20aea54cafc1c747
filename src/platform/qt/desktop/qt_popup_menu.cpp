#include "platform/qt/desktop/qt_popup_menu.h"

#include <QCoreApplication>
#include <QCursor>
#include <set>

#include "platform/failure.h"
#include "platform/qt/desktop/icons16.h"

namespace mw {

QtPopupMenu::QtPopupMenu() = default;

QtPopupMenu::~QtPopupMenu() {
  // Clicks are delivered outside QMenu's own handling, so the menu is never
  // running code of its own here and can go at once.
  delete menu_.data();
}

QtPopupMenu::Item& QtPopupMenu::at(std::int32_t index) const {
  const auto& items = shared_->current;
  if (index < 1 || static_cast<std::size_t>(index) > items.size()) {
    throw Failure("Invalid item index");
  }
  return *items[static_cast<std::size_t>(index - 1)];
}

void QtPopupMenu::StoreMenu(const std::string& name) { stored_[name] = shared_->current; }

void QtPopupMenu::RestoreMenu(const std::string& name) {
  const auto it = stored_.find(name);
  if (it != stored_.end()) shared_->current = it->second;
}

std::int32_t QtPopupMenu::AddItem(const std::string& caption, const std::string& secondText,
                                  std::int32_t itemData, std::int32_t parentIndex,
                                  std::int32_t iconIndex, std::int32_t, bool enabled,
                                  const std::string& key) {
  auto item = std::make_shared<Item>();
  item->caption = caption;
  item->secondText = secondText;
  item->key = key;
  item->itemData = itemData;
  item->enabled = enabled;
  if (parentIndex != 0) {
    if (parentIndex < 0 || static_cast<std::size_t>(parentIndex) > shared_->current.size()) {
      throw Failure("Invalid parent index");
    }
    item->parent = shared_->current[static_cast<std::size_t>(parentIndex - 1)];
  }
  if (iconIndex >= 0) {
    if (!icons_ || iconIndex >= icons_->count()) throw Failure("Invalid icon index");
    item->iconKey = icons_->key(iconIndex + 1);
  }
  shared_->current.push_back(std::move(item));
  return static_cast<std::int32_t>(shared_->current.size());
}

std::int32_t QtPopupMenu::IndexForKey(const std::string& key) const {
  const auto& items = shared_->current;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i]->key == key) return static_cast<std::int32_t>(i + 1);
  }
  return 0;
}

std::string QtPopupMenu::ItemKey(std::int32_t index) const { return at(index).key; }

std::int32_t QtPopupMenu::ItemData(std::int32_t index) const { return at(index).itemData; }

void QtPopupMenu::ItemEnabled(std::int32_t index, bool enabled) {
  Item& item = at(index);
  item.enabled = enabled;
  if (item.action) item.action->setEnabled(enabled);  // a menu that is open follows
}

void QtPopupMenu::ClearItems() { shared_->current.clear(); }

std::int32_t QtPopupMenu::ShowAtPoint(std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                                      std::int32_t, std::int32_t, std::int32_t) {
  // The values are twips relative to the pressed control; the pointer is
  // where the press was.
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
  const std::vector<ItemPtr>& items = shared_->current;
  if (items.empty()) return 0;

  std::set<const Item*> parents;
  for (const ItemPtr& item : items) {
    if (item->parent) parents.insert(item->parent.get());
  }

  auto* top = new QMenu;
  menu_ = top;
  std::map<const Item*, QMenu*> submenus;
  const std::weak_ptr<Shared> weakShared = shared_;
  for (const ItemPtr& item : items) {
    QMenu* into = top;
    if (item->parent) {
      const auto sub = submenus.find(item->parent.get());
      if (sub == submenus.end()) continue;  // its parent is not in this set
      into = sub->second;
    }
    const QString caption = QString::fromStdString(item->caption);
    if (item->caption == "-") {
      item->action = into->addSeparator();
      continue;
    }
    const QIcon icon = iconFor(item->iconKey);
    if (parents.count(item.get()) != 0) {
      QMenu* sub = into->addMenu(icon, caption);
      submenus[item.get()] = sub;
      item->action = sub->menuAction();
    } else {
      QString text = caption;
      if (!item->secondText.empty())
        text += QLatin1Char('\t') + QString::fromStdString(item->secondText);
      QAction* action = into->addAction(icon, text);
      const std::weak_ptr<Item> weakItem = item;
      QObject::connect(action, &QAction::triggered, action,
                       [weakShared, weakItem] { deliverClick(weakShared, weakItem); });
      item->action = action;
    }
    item->action->setEnabled(item->enabled);
  }
  top->popup(position);
  return 0;
}

void QtPopupMenu::deliverClick(const std::weak_ptr<Shared>& weakShared,
                               const std::weak_ptr<Item>& weakItem) {
  // Queued: QMenu has closed and left its own signal handling before the
  // handler runs, and the handler may then destroy the menu object.
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [weakShared, weakItem] {
        const std::shared_ptr<Shared> shared = weakShared.lock();
        const std::shared_ptr<Item> item = weakItem.lock();
        if (!shared || !item) return;  // the object went before the click
        const auto& items = shared->current;
        std::int32_t index = 0;
        for (std::size_t i = 0; i < items.size() && index == 0; ++i) {
          if (items[i] == item) index = static_cast<std::int32_t>(i + 1);
        }
        if (index == 0) return;  // no longer in the current set
        // A copy runs, so that the handler may release this object.
        const std::function<void(std::int32_t)> handler = shared->handler;
        if (handler) handler(index);
      },
      Qt::QueuedConnection);
}

}  // namespace mw
