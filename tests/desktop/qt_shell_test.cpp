/*
 * Calls ShellExecute with an xdg-open script of the test's own and compares both the returned code
 * and what the script was given. The fixture writes the script to a temporary folder, and a
 * PathGuard makes that folder, or an empty one, the whole of PATH. The script leaves its arguments
 * and working folder in a record file, which opened() waits for, reads and deletes. The last two
 * tests go through ShellOpen, which turns the code into a bool and a stored failure.
 */
#include "platform/qt/desktop/qt_shell.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include "support/shell_open.h"

namespace mw {
namespace {

// PATH set to folders of the test's own, and put back whatever happens.
class PathGuard {
 public:
  // An unset PATH and an empty one both read as an empty value; had_ tells them apart, so that the
  // destructor can restore either.
  explicit PathGuard(const QString& path)
      : saved_(qgetenv("PATH")), had_(qEnvironmentVariableIsSet("PATH")) {
    qputenv("PATH", path.toLocal8Bit());
  }
  ~PathGuard() {
    if (had_) {
      qputenv("PATH", saved_);
    } else {
      qunsetenv("PATH");
    }
  }
  PathGuard(const PathGuard&) = delete;
  PathGuard& operator=(const PathGuard&) = delete;

 private:
  QByteArray saved_;
  bool had_;
};

// A desktop whose opener only writes down what it was asked to open and
// where it was started.
class QtShellTest : public ::testing::Test {
 protected:
  // Declared first, because the paths below are built from it as the members are initialised.
  QTemporaryDir root;
  QString bin = root.filePath("bin");
  QString empty = root.filePath("empty");
  QString record = root.filePath("opened.txt");
  QString docs = root.filePath("docs");

  void SetUp() override {
    ASSERT_TRUE(root.isValid());
    ASSERT_TRUE(QDir().mkpath(bin) && QDir().mkpath(empty) && QDir().mkpath(docs));
    // The script writes a .part file and then renames it, so the record appears in one step and
    // opened() cannot read half of it.
    QFile script(QDir(bin).filePath("xdg-open"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // Shell built-ins and absolute paths only: PATH holds nothing else.
    QTextStream(&script) << "#!/bin/sh\n"
                         << "printf '%s\\n' \"$@\" \"$(pwd)\" > '" << record << ".part'\n"
                         << "/bin/mv '" << record << ".part' '" << record << "'\n";
    // Closing writes out the buffered text; Linux also refuses to run a file that is still open
    // for writing.
    script.close();
    ASSERT_TRUE(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QFile doc(QDir(docs).filePath("notes.txt"));
    ASSERT_TRUE(doc.open(QIODevice::WriteOnly));
  }

  // What the opener was given: its arguments and its working folder.
  QStringList opened() {
    if (!QTest::qWaitFor([&] { return QFile::exists(record); }, 10000)) return {};
    QFile f(record);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QStringList lines = QString::fromUtf8(f.readAll()).split('\n');
    // The final newline leaves an empty last piece: "a\n/tmp\n" splits into "a", "/tmp" and "",
    // and the first two are kept.
    if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
    f.close();
    // Deleted so that the next call waits for its own record and does not read this one again.
    QFile::remove(record);
    return lines;
  }
};

TEST_F(QtShellTest, HandsAddressesAndFilesToTheDesktopsOpener) {
  PathGuard path(bin);
  QtShell shell;
  // The & would end the command if a shell parsed the address; the record shows that it arrives
  // whole, as one argument.
  const std::string address = "https://www.zelora.example/news?cur=USD&x=1";
  // 42 is the code these tests expect whenever the opener is reached.
  EXPECT_EQ(shell.ShellExecute(0, "open", address, "", "", 10), 42);
  EXPECT_EQ(opened(), (QStringList{QString::fromStdString(address), QDir::currentPath()}));

  const QString notes = QDir(docs).filePath("notes.txt");
  EXPECT_EQ(shell.ShellExecute(0, "open", notes.toStdString(), "", "", 1), 42);
  EXPECT_EQ(opened(), (QStringList{notes, QDir::currentPath()}));

  // A relative name is found in the directory given, where the opener starts.
  EXPECT_EQ(shell.ShellExecute(0, "open", "notes.txt", "", docs.toStdString(), 1), 42);
  EXPECT_EQ(opened(), (QStringList{notes, docs}));

  // A file address reaches the opener as a plain path.
  EXPECT_EQ(shell.ShellExecute(0, "open", "file://" + notes.toStdString(), "", "", 1), 42);
  EXPECT_EQ(opened(), (QStringList{notes, QDir::currentPath()}));
}

TEST_F(QtShellTest, FailuresBecomeShellCodes) {
  PathGuard path(bin);
  QtShell shell;
  const std::string missing = QDir(docs).filePath("missing.txt").toStdString();
  EXPECT_EQ(shell.ShellExecute(0, "open", missing, "", "", 1), 2);
  EXPECT_EQ(shell.ShellExecute(0, "open", "file://" + missing, "", "", 1), 2);
  EXPECT_EQ(shell.ShellExecute(0, "open", "notes.txt", "", "", 1), 2) << "relative, no directory";
  EXPECT_EQ(shell.ShellExecute(0, "open", "", "", "", 1), 2);
  // The directory is checked even for a web address, and a missing one has its own code: 3, where
  // a missing file gives 2.
  EXPECT_EQ(shell.ShellExecute(0, "open", "http://x.example/", "",
                               root.filePath("nowhere").toStdString(), 1),
            3);
  // A verb other than "open" gives 31, the same code as having no opener at all.
  EXPECT_EQ(shell.ShellExecute(0, "print", "http://x.example/", "", "", 1), 31);
  EXPECT_FALSE(QFile::exists(record)) << "none of them reached the opener";
}

TEST_F(QtShellTest, WithoutAnOpenerNoApplicationIsAssociated) {
  PathGuard path(empty);
  QtShell shell;
  EXPECT_EQ(shell.ShellExecute(0, "open", "http://www.zelora.example/", "", "", 1), 31);

  ShellOpen opener(shell, "Gadget");
  EXPECT_FALSE(opener.ShellOpenDocument("http://www.zelora.example/", 10, "", "", "open", 0));
  EXPECT_EQ(opener.lastFailure().number, -2147220425);
  EXPECT_EQ(opener.lastFailure().description, "No application is associated with this file type.");
}

TEST_F(QtShellTest, TheShellOpenHelperReachesTheOpener) {
  PathGuard path(bin);
  QtShell shell;
  ShellOpen opener(shell, "Gadget");
  EXPECT_TRUE(opener.ShellOpenDocument("http://www.zelora.example/", 10, "", "", "open", 0));
  EXPECT_EQ(opened(), (QStringList{"http://www.zelora.example/", QDir::currentPath()}));
}

}  // namespace
}  // namespace mw
