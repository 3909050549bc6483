// zefkon-tool thumbnail as a file manager runs it, on the sample plan and on hostile files; the manual page.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <string>

namespace zefkon {
namespace {

struct Result {
  bool finishedNormally = false;
  int code = -1;
  qint64 ms = 0;
  std::string out, err;
  bool ok() const { return finishedNormally && code == 0; }
};

QString SamplePlan() {
  const QString tool = ZEFKON_TOOL;
  return tool.left(tool.lastIndexOf('/')) + "/DAT/AUTOLOAD.GLP";
}

class ToolThumbnail : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

  Result Run(const QStringList& args) {
    QProcess p;
    p.setWorkingDirectory(dir_.path());
    QElapsedTimer clock;
    clock.start();
    p.start(ZEFKON_TOOL, args);
    EXPECT_TRUE(p.waitForFinished(60000));
    Result r;
    r.ms = clock.elapsed();
    r.finishedNormally = p.exitStatus() == QProcess::NormalExit;
    r.code = p.exitCode();
    r.out = p.readAllStandardOutput().toStdString();
    r.err = p.readAllStandardError().toStdString();
    return r;
  }
  QString File(const char* name) const { return dir_.filePath(name); }
  void Write(const char* name, const QByteArray& bytes) {
    QFile f(File(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  QByteArray Read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

  QTemporaryDir dir_;
};

// The pixels that are not the white background, and the box they fill.
struct Ink {
  int count = 0;
  QRect box;
};

Ink InkOf(const QImage& image) {
  Ink ink;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if ((image.pixel(x, y) & 0xffffff) != 0xffffff) {
        ++ink.count;
        ink.box |= QRect(x, y, 1, 1);
      }
  return ink;
}

TEST_F(ToolThumbnail, SamplePlanFillsASquareOfTheAskedSize) {
  ASSERT_TRUE(QFile::exists(SamplePlan())) << SamplePlan().toStdString();
  for (int size : {256, 128, 37}) {
    SCOPED_TRACE(size);
    const QString out = File("thumb.png");
    QFile::remove(out);
    const Result r = Run({"thumbnail", SamplePlan(), out, QString::number(size)});
    ASSERT_TRUE(r.ok()) << r.err;
    QImage image;
    ASSERT_TRUE(image.load(out, "PNG"));
    EXPECT_EQ(image.size(), QSize(size, size));
    // Not blank, not a solid block, and the plan is fitted: its drawing reaches across the square
    // in at least one direction.
    const Ink ink = InkOf(image);
    EXPECT_GT(ink.count, size * size / 50);
    EXPECT_LT(ink.count, size * size * 9 / 10);
    EXPECT_GE(std::max(ink.box.width(), ink.box.height()), size * 8 / 10) << ink.box.width() << "x" << ink.box.height();
  }
}

TEST_F(ToolThumbnail, ADamagedPlanShowsWhatCouldBeRead) {
  const QByteArray plan = Read(SamplePlan());
  ASSERT_GT(plan.size(), 100);
  Write("half.glp", plan.left(plan.size() / 2));
  const Result r = Run({"thumbnail", File("half.glp"), File("half.png"), "64"});
  ASSERT_TRUE(r.ok()) << r.err;
  QImage image;
  ASSERT_TRUE(image.load(File("half.png"), "PNG"));
  EXPECT_GT(InkOf(image).count, 0);
}

// A thumbnailer runs on whatever a user merely looks at: each of these ends quickly with a failure
// and leaves an existing picture as it was.
TEST_F(ToolThumbnail, HostileFilesFailFastAndWriteNothing) {
  Write("garbage.glp", QByteArray::fromHex("ffd8ffe000104a464946") + QByteArray(5000, '\x9c'));
  Write("empty.glp", "");
  Write("header-only.glp", QByteArray("\x07ZefV0.", 7));
  Write("text.glp", "Dies ist kein Gleisplan.\n");
  ASSERT_TRUE(QDir(dir_.path()).mkdir("folder.glp"));
  // A pipe nobody writes to: opening it blocks until the time bound ends the process.
  ASSERT_EQ(::mkfifo(File("pipe.glp").toLocal8Bit().constData(), 0600), 0);
  const QString input[] = {"/dev/zero",         File("garbage.glp"), File("empty.glp"),
                           File("header-only.glp"), File("text.glp"),   File("folder.glp"),
                           File("missing.glp"),     File("pipe.glp")};
  for (const QString& in : input) {
    SCOPED_TRACE(in.toStdString());
    Write("old.png", "old picture");
    const Result r = Run({"thumbnail", in, File("old.png"), "256"});
    EXPECT_FALSE(r.ok());
    // The time bound is five seconds; the rest is room for a loaded machine, not a speed target.
    EXPECT_LT(r.ms, 20000);
    EXPECT_EQ(Read(File("old.png")), QByteArray("old picture"));
  }
}

TEST_F(ToolThumbnail, SizeMustBeAWholeNumberOfPixels) {
  for (const char* size : {"0", "-5", "abc", "12px", "", "4097", "99999999999"}) {
    SCOPED_TRACE(size);
    const Result r = Run({"thumbnail", SamplePlan(), File("x.png"), size});
    EXPECT_EQ(r.code, 2);
    EXPECT_FALSE(QFile::exists(File("x.png")));
  }
  EXPECT_EQ(Run({"thumbnail", SamplePlan(), File("x.png")}).code, 2);
  const Result help = Run({"thumbnail", "--help"});
  EXPECT_EQ(help.code, 0);
  EXPECT_NE(help.out.find("Aufruf: zefkon-tool thumbnail PLAN AUS.png"), std::string::npos);
}

// The manual page carries the overview and every command's help, line by line as --help prints them.
TEST_F(ToolThumbnail, ManualPageSaysWhatHelpSays) {
  const Result man = Run({"--man"});
  ASSERT_TRUE(man.ok());
  EXPECT_EQ(man.out.rfind(".\\\"", 0), 0u);
  EXPECT_NE(man.out.find(".TH ZEFKON-TOOL 1"), std::string::npos);
  const auto asRoff = [](const std::string& line) {
    std::string out = line[0] == '.' || line[0] == '\'' ? "\\&" : "";
    for (char c : line) out += c == '-' ? std::string("\\-") : c == '\\' ? std::string("\\e") : std::string(1, c);
    return out;
  };
  const auto everyLineIn = [&](const std::string& text) {
    size_t start = 0;
    while (start < text.size()) {
      const size_t end = text.find('\n', start);
      const std::string line = text.substr(start, end - start);
      if (!line.empty()) EXPECT_NE(man.out.find("\n" + asRoff(line) + "\n"), std::string::npos) << line;
      if (end == std::string::npos) break;
      start = end + 1;
    }
  };
  const Result usage = Run({"--help"});
  ASSERT_TRUE(usage.ok());
  everyLineIn(usage.out);
  for (const char* cmd : {"convert", "render", "play", "print", "close", "thumbnail"}) {
    SCOPED_TRACE(cmd);
    EXPECT_NE(man.out.find(std::string(".SS ") + cmd + "\n"), std::string::npos);
    const Result help = Run({cmd, "--help"});
    ASSERT_TRUE(help.ok());
    everyLineIn(help.out);
  }
}

}  // namespace
}  // namespace zefkon
