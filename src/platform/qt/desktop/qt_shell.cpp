#include "platform/qt/desktop/qt_shell.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace mw {

namespace {

constexpr std::int32_t kFileNotFound = 2;
constexpr std::int32_t kPathNotFound = 3;
constexpr std::int32_t kNoAssociation = 31;

}  // namespace

QtShell::QtShell(QString openerName) : openerName_(std::move(openerName)) {}

std::int32_t QtShell::ShellExecute(WindowHandle, const std::string& operation,
                                   const std::string& file, const std::string&,
                                   const std::string& directory, std::int32_t) {
  const QString verb = QString::fromStdString(operation);
  if (!verb.isEmpty() && verb.compare(QLatin1String("open"), Qt::CaseInsensitive) != 0) {
    return kNoAssociation;  // the opener knows no other verb
  }
  if (file.empty()) return kFileNotFound;

  QString workingDirectory;
  if (!directory.empty()) {
    workingDirectory = QString::fromStdString(directory);
    if (!QFileInfo(workingDirectory).isDir()) return kPathNotFound;
  }

  QString target = QString::fromStdString(file);
  // A one-letter "scheme" is a drive letter, never an address.
  const std::string scheme = addressScheme(file);
  if (scheme.size() < 2 || scheme == "file") {
    QString path = target;
    if (scheme == "file") {
      const QUrl url(target);
      if (!url.isLocalFile()) return kFileNotFound;
      path = url.toLocalFile();
    }
    if (QDir::isRelativePath(path)) {
      if (workingDirectory.isEmpty()) return kFileNotFound;
      path = QDir(workingDirectory).filePath(path);
    }
    if (!QFileInfo::exists(path)) return kFileNotFound;
    target = path;
  }

  const QString opener = QStandardPaths::findExecutable(openerName_);
  if (opener.isEmpty()) return kNoAssociation;
  if (!QProcess::startDetached(opener, {target}, workingDirectory)) return kNoAssociation;
  return kHandedOver;
}

}  // namespace mw
