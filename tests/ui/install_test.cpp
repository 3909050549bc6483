// cmake --install into a scratch prefix: every file in its freedesktop place, and the installed
// programs find their data in share/zefkon and never write into it.
#include <gtest/gtest.h>

#include <QDir>
#include <QDateTime>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <map>
#include <string>

#include "files/archive.h"

namespace zefkon {
namespace {

// Gives an empty array when the file cannot be opened, so a missing file makes the contains()
// checks below fail instead of stopping the test.
QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Path and modification time of every file below folder.
std::map<QString, qint64> Snapshot(const QString& folder) {
  // Keyed by full path, so comparing two snapshots catches a file added, removed or touched (a
  // changed modification time).
  std::map<QString, qint64> files;
  // QDir::Hidden takes dot files in as well, and Subdirectories walks the whole tree below folder.
  QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    files[path] = QFileInfo(path).lastModified().toMSecsSinceEpoch();
  }
  return files;
}

// The install runs once for the whole suite into one shared prefix; each test gets a fresh home_
// of its own.
class Installed : public ::testing::Test {
 protected:
  // ZEFKON_CMAKE and ZEFKON_BUILD_DIR come from the build; the outcome is kept in installed_ and
  // log_ so that every test, not only the suite setup, reports a failed install.
  static void SetUpTestSuite() {
    prefix_ = new QTemporaryDir;
    QProcess p;
    p.start(ZEFKON_CMAKE, {"--install", ZEFKON_BUILD_DIR, "--prefix", prefix_->path()});
    // Two minutes for the install; a process still running after that fails here.
    ASSERT_TRUE(p.waitForFinished(120000));
    // A crashed cmake reports CrashExit, so both the normal exit and a zero code are required.
    installed_ = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (!installed_) log_ = (p.readAllStandardOutput() + p.readAllStandardError()).toStdString();
  }
  // Deleting the QTemporaryDir removes the scratch prefix with everything installed into it.
  static void TearDownTestSuite() {
    delete prefix_;
    prefix_ = nullptr;
  }
  void SetUp() override {
    // With a failed install each test stops here and prints cmake's output.
    ASSERT_TRUE(installed_) << log_;
    ASSERT_TRUE(home_.isValid());
  }
  static QString Prefix(const QString& rest) { return prefix_->path() + "/" + rest; }

  // Runs the installed zefkon-tool with a home of its own.
  int Play(const QString& script, std::string& out) {
    // The script is written into the test's own home, which is also the tool's working directory.
    QFile f(home_.filePath("script.txt"));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(script.toUtf8());
    f.close();
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // HOME, XDG_STATE_HOME and ZEFKON_CONFIG_DIR all point into home_, so state and settings land
    // there; the last test looks for state/zefkon/COPY.TMP and config/ZEFKON.INI under it.
    env.insert("HOME", home_.path());
    env.insert("XDG_STATE_HOME", home_.filePath("state"));
    env.insert("ZEFKON_CONFIG_DIR", home_.filePath("config"));
    // Turns off the sanitizer's leak check so that a leak report in a sanitizer build does not
    // change the exit code.
    env.insert("ASAN_OPTIONS", "detect_leaks=0");
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(home_.path());
    p.start(Prefix("bin/zefkon-tool"), {"play", f.fileName()});
    EXPECT_TRUE(p.waitForFinished(60000));
    out = (p.readAllStandardOutput() + p.readAllStandardError()).toStdString();
    // A crash gives -1, which no caller expects, so the test fails with the captured output.
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  }

  // Suite-wide: the install prefix, whether the install succeeded, and cmake's output when it did
  // not.
  static QTemporaryDir* prefix_;
  static bool installed_;
  static std::string log_;
  // Per test; it is created afresh for each test, so scripts and outputs never carry over.
  QTemporaryDir home_;
};

QTemporaryDir* Installed::prefix_ = nullptr;
bool Installed::installed_ = false;
std::string Installed::log_;

TEST_F(Installed, EveryFileIsInItsPlace) {
  for (const char* file :
       {"bin/zefkon", "bin/zefkon-tool", "share/zefkon/DAT/AUTOLOAD.GLP", "share/zefkon/help/index.html",
        "share/zefkon/LIB/MC_H0/LIBRARY.INI", "share/applications/zefkon.desktop",
        "share/icons/hicolor/scalable/apps/zefkon.svg",
        "share/icons/hicolor/scalable/mimetypes/application-x-zefkon-plan.svg", "share/mime/packages/zefkon.xml",
        "share/thumbnailers/zefkon.thumbnailer", "share/man/man1/zefkon-tool.1.gz"}) {
    // The streamed name tells which of the files is missing.
    EXPECT_TRUE(QFileInfo(Prefix(file)).isFile()) << file;
  }
  // The symbol files are not named one by one; at least one *.SYM file must be there.
  EXPECT_FALSE(QDir(Prefix("share/zefkon/SYM")).entryList({"*.SYM"}, QDir::Files).isEmpty());
  EXPECT_TRUE(QFileInfo(Prefix("bin/zefkon")).isExecutable());
  // Nothing but the programs goes into bin/.
  EXPECT_EQ(QDir(Prefix("bin")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 2);
}

TEST_F(Installed, DesktopEntryFileTypeAndThumbnailerAgree) {
  // Each expected line carries its newline, so a key with a longer value, such as an Icon with a
  // suffix, does not pass.
  const QByteArray desktop = ReadAll(Prefix("share/applications/zefkon.desktop"));
  for (const char* line : {"Exec=zefkon %f\n", "Categories=Graphics;Engineering;\n",
                           "MimeType=application/x-zefkon-plan;\n", "Icon=zefkon\n", "Type=Application\n"})
    EXPECT_TRUE(desktop.contains(line)) << line;
  const QByteArray thumbnailer = ReadAll(Prefix("share/thumbnailers/zefkon.thumbnailer"));
  // %i, %o and %s are the thumbnailer's input file, output file and size.
  EXPECT_TRUE(thumbnailer.contains("Exec=zefkon-tool thumbnail %i %o %s\n"));
  EXPECT_TRUE(thumbnailer.contains("MimeType=application/x-zefkon-plan;\n"));
  const QByteArray mime = ReadAll(Prefix("share/mime/packages/zefkon.xml"));
  EXPECT_TRUE(mime.contains("type=\"application/x-zefkon-plan\""));
  // The glob ignores case, so *.GLP names such as AUTOLOAD.GLP match as well.
  EXPECT_TRUE(mime.contains("<glob pattern=\"*.glp\" case-sensitive=\"false\"/>"));
  // The magic is the reader's own header, spelt with the escape shared-mime-info reads.
  std::string magic;
  // Bytes below 0x20 become the four characters \xNN and all others stay as they are; for instance
  // 0x0d becomes \x0d.
  for (char c : TZefArchive::kHeader) {
    if (static_cast<unsigned char>(c) < 0x20) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", static_cast<unsigned char>(c));
      magic += hex;
    } else {
      magic += c;
    }
  }
  // The whole attribute, quotes included, must match, so a header spelt only in part does not
  // pass.
  EXPECT_TRUE(mime.contains(("value=\"" + magic + "\"").c_str())) << magic;
}

TEST_F(Installed, ProgramsFindTheirDataAndWriteOnlyIntoTheUsersFolders) {
  // Taken before the run; the installed tree must come out of it unchanged.
  const auto before = Snapshot(prefix_->path());
  std::string out;
  // Start-up opens the sample plan from share/zefkon/DAT; a selection copied to the clipboard.
  const int code = Play("start\nsave " + home_.filePath("loaded.glp") +
                            "\ndo CursorButton\ndrag -5000 -5000 9000 9000\ndo CopyMenu\n",
                        out);
  // On failure the tool's combined output shows what went wrong.
  ASSERT_EQ(code, 0) << out;
  OwnedList sample, loaded;
  ASSERT_TRUE(TZefArchive().ReadPlan(Prefix("share/zefkon/DAT/AUTOLOAD.GLP").toStdString(), sample).clean());
  ASSERT_TRUE(TZefArchive().ReadPlan(home_.filePath("loaded.glp").toStdString(), loaded).clean());
  // More than ten objects, so an empty plan on both sides cannot pass the count check below.
  EXPECT_GT(sample.size(), 10u);
  // The plan saved right after start has as many objects as the installed sample, so start-up did
  // load it from share/zefkon/DAT.
  EXPECT_EQ(loaded.size(), sample.size());
  // The copy's clipboard file is in the redirected state folder, not beside the program.
  EXPECT_TRUE(QFileInfo(home_.filePath("state/zefkon/COPY.TMP")).isFile()) << out;
  // Map equality compares every path together with its modification time.
  EXPECT_TRUE(Snapshot(prefix_->path()) == before);
  const QByteArray settings = ReadAll(home_.filePath("config/ZEFKON.INI"));
  // Settings are either not written or, when they are, name the installed library folder.
  EXPECT_TRUE(settings.isEmpty() || settings.contains(QFile::encodeName(Prefix("share/zefkon/LIB/")))) << settings.toStdString();
}

}  // namespace
}  // namespace zefkon
