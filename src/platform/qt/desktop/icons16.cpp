#include "platform/qt/desktop/icons16.h"

#include <QFile>
#include <QString>

namespace mw {

QIcon icon16(std::string_view key) {
  const QString path = QStringLiteral(":/icons16/%1.svg")
                           .arg(QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size())));
  // QIcon would accept a missing file and then draw nothing at all sizes;
  // a null icon lets the callers see the difference.
  if (!QFile::exists(path)) return {};
  return QIcon(path);
}

}  // namespace mw
