// zefkon-tool print and partslist (also as CSV): run as a user would, the PDF and the texts read back.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "files/archive.h"
#include "model/connect.h"
#include "model/drawing.h"
#include "model/tracks.h"
#include "pdf_reader.h"
#include "support/full_disk.h"

namespace zefkon {
namespace {

// Filled by Run from the finished process: the exit code and everything the tool wrote to stdout
// and stderr. The -1 default is only a member initialiser; Run sets code from the process in every
// case.
struct Result {
  int code = -1;
  std::string out, err;
};

// Each test gets a fresh temporary folder. The tool runs with that folder as its working
// directory, so outputs named without a folder, such as CALC.001 from the export, land there too.
class ToolPrint : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

  // Starts the built tool with the given arguments and waits up to 60 s. Both streams are read
  // only after the wait, so the whole output of a run that ends is captured.
  Result Run(const QStringList& args) {
    QProcess p;
    p.setWorkingDirectory(dir_.path());
    p.start(ZEFKON_TOOL, args);
    EXPECT_TRUE(p.waitForFinished(60000));
    return {p.exitCode(), p.readAllStandardOutput().toStdString(), p.readAllStandardError().toStdString()};
  }
  // An absolute path inside the temporary folder, for inputs, targets and files checked
  // afterwards.
  QString File(const char* name) const { return dir_.filePath(name); }

  // Named straights, an accessory and a line from (0, 0) to (540, 300).
  QString WritePlan(bool empty = false) {
    OwnedList plan;
    if (!empty) {
      // G231 appears twice and g231 once, so parts lists must keep case apart: 2 × G231 and 1 ×
      // g231. The fourth straight has no name and appears in no list.
      const char* names[] = {"G231", "g231", "G231", ""};
      for (int i = 0; i < 4; ++i) {
        // Four straights of length 100 placed at X = 0, 100, 200, 300 give the 400 of track length
        // the parts list reports.
        auto t = std::make_unique<TZefStraight>(100);
        t->X = i * 100;
        // Connectors at both ends face opposite ways, 0 and kPi, one at each end of the straight.
        t->AddItem(std::make_unique<TZefConnect>(nullptr, i * 100, 0, 30, 0, nullptr));
        t->AddItem(std::make_unique<TZefConnect>(nullptr, i * 100 + 100, 0, 30, kPi, nullptr));
        // Each name sits at its straight's midpoint, 10 above it. An empty name is skipped.
        if (*names[i]) t->AddItem(std::make_unique<TZefName>(names[i], i * 100 + 50, 10));
        plan.push_back(std::move(t));
      }
      // This set is the one accessory, "Haus". Its line from (0, 0) to (540, 300) fixes the plan's
      // extent of 540 × 300.
      auto house = std::make_unique<TZefSet>();
      house->AddItem(std::make_unique<TZefLine>(kBlack, 0, 0, 540, 300, 1));
      house->AddItem(std::make_unique<TZefName>("Haus", 20, 20));
      plan.push_back(std::move(house));
    }
    // The empty plan gets its own file name, so both plans can exist side by side in one folder.
    const QString path = File(empty ? "leer.glp" : "plan.glp");
    EXPECT_TRUE(TZefArchive().WritePlan(path.toStdString(), plan).ok);
    return path;
  }

  QTemporaryDir dir_;
};

TEST_F(ToolPrint, SheetsInPrintOrderOnePageEach) {
  const QString plan = WritePlan();
  const Result r = Run({"print", plan, File("plan.pdf"), "--scale", "1"});
  ASSERT_EQ(r.code, 0) << r.err;
  const auto pages = testing::PdfReader(File("plan.pdf")).Pages();
  // 540 x 300 mm on A4 less Qt's margins (about 203 x 290 mm, 10 mm shared): 3 columns, 2 rows,
  // and the page map last.
  ASSERT_EQ(pages.size(), 7u);
  EXPECT_EQ(pages.back().texts.at(0), "Seitenübersicht");
  // Sheets go out column by column, and within a column by row. With 2 rows, the order runs 1/1,
  // 2/1, 1/2 and so on.
  const char* want[] = {"Zeile 1, Spalte 1", "Zeile 2, Spalte 1", "Zeile 1, Spalte 2",
                        "Zeile 2, Spalte 2", "Zeile 1, Spalte 3", "Zeile 2, Spalte 3"};
  for (size_t i = 0; i < 6; ++i) {
    ASSERT_FALSE(pages[i].texts.empty());
    EXPECT_EQ(pages[i].texts[0], want[i]);
  }

  // Fitted onto one sheet: the plan's size; a selected area: no heading; A3 landscape.
  ASSERT_EQ(Run({"print", plan, File("one.pdf"), "--page", "A3", "--landscape"}).code, 0);
  const auto one = testing::PdfReader(File("one.pdf")).Pages();
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].texts.at(0), "Zefkon Gleisplan: [541x301]");
  EXPECT_NEAR(one[0].widthMm, 420, 1);
  EXPECT_NEAR(one[0].heightMm, 297, 1);
  // A selected area in mode 0 prints one page, and no text on it may contain the plan heading.
  ASSERT_EQ(Run({"print", plan, File("area.pdf"), "--area", "0", "0", "100", "100", "--mode", "0"}).code, 0);
  const auto area = testing::PdfReader(File("area.pdf")).Pages();
  ASSERT_EQ(area.size(), 1u);
  for (const std::string& t : area[0].texts) EXPECT_EQ(t.find("Zefkon Gleisplan"), std::string::npos) << t;
}

// Scaled sheets come with their aids unless switched off one by one; an overlap beyond 0 to 50 mm
// is refused.
TEST_F(ToolPrint, SheetAidsAreOnUnlessSwitchedOff) {
  const QString plan = WritePlan();
  ASSERT_EQ(Run({"print", plan, File("aids.pdf"), "--scale", "1"}).code, 0);
  const auto aids = testing::PdfReader(File("aids.pdf")).Pages();
  ASSERT_FALSE(aids.empty());
  const auto has = [](const testing::PdfPage& p, const std::string& t) {
    return std::find(p.texts.begin(), p.texts.end(), t) != p.texts.end();
  };
  EXPECT_EQ(aids[0].texts.at(0), "Zeile 1, Spalte 1");
  // Row numbers grow upward, so the arrow up from row 1 names row 2, and the arrow right names
  // column 2.
  EXPECT_TRUE(has(aids[0], "↑ Zeile 2, Spalte 1"));
  EXPECT_TRUE(has(aids[0], "→ Zeile 1, Spalte 2"));
  EXPECT_TRUE(has(aids[0], "100 mm"));

  // With no overlap, 540 mm across fits 3 columns of about 203 mm and 300 mm down fits 2 rows of
  // about 290 mm. That gives 6 sheets, and without a page map there are 6 pages.
  const Result bare = Run({"print", plan, File("bare.pdf"), "--scale", "1", "--overlap", "0", "--no-marks",
                           "--no-neighbours", "--no-calibration", "--no-page-map", "--all-sheets"});
  ASSERT_EQ(bare.code, 0) << bare.err;
  const auto pages = testing::PdfReader(File("bare.pdf")).Pages();
  ASSERT_EQ(pages.size(), 6u);
  // The heading and the plan's names, nothing else.
  for (const auto& p : pages)
    for (size_t i = 1; i < p.texts.size(); ++i)
      EXPECT_TRUE(p.texts[i] == "G231" || p.texts[i] == "g231" || p.texts[i] == "Haus") << p.texts[i];

  // Each value is refused: 60 is above 50, -1 is below 0, and "zehn" is no number. Exit code 2
  // marks a bad argument.
  for (const char* overlap : {"60", "-1", "zehn"}) {
    const Result r = Run({"print", plan, File("x.pdf"), "--scale", "1", "--overlap", overlap});
    EXPECT_EQ(r.code, 2) << overlap;
    EXPECT_NE(r.err.find("Ungültige Überlappung"), std::string::npos) << r.err;
  }
  // The refusal comes before anything is written, so no x.pdf exists.
  EXPECT_FALSE(QFile::exists(File("x.pdf")));
}

TEST_F(ToolPrint, FailuresSayWhyAndKeepTheOldFile) {
  const QString plan = WritePlan();
  // good.pdf holds a known marker. After every failing case it must still hold exactly that
  // marker.
  QFile good(File("good.pdf"));
  ASSERT_TRUE(good.open(QIODevice::WriteOnly));
  good.write("%PDF good");
  good.close();
  // Code 1 is a failure while running and code 2 a bad argument. An empty message always matches,
  // because find("") returns 0.
  struct Case {
    QStringList args;
    int code;
    const char* message;
  } cases[] = {
      {{"print", File("fehlt.glp"), File("good.pdf")}, 1, ""},
      {{"print", WritePlan(true), File("good.pdf")}, 1, "keine sichtbaren Objekte"},
      {{"print", plan, File("good.pdf"), "--scale", "0.0001"}, 1, "mehr als 5000"},
      {{"print", plan, File("good.pdf"), "--scale", "abc"}, 2, "Ungültiger Maßstab"},
      {{"print", plan, File("good.pdf"), "--scale", "-1"}, 2, "Ungültiger Maßstab"},
      {{"print", plan, File("good.pdf"), "--page", "B5"}, 2, "Unbekanntes Papierformat"},
      {{"print", plan, File("good.pdf"), "--area", "0", "0", "0", "5"}, 2, "keine Fläche"},
      {{"print", plan, File("kein/ordner/x.pdf")}, 1, "nicht vorhanden"},
  };
  for (const Case& c : cases) {
    const Result r = Run(c.args);
    EXPECT_EQ(r.code, c.code) << c.args.join(' ').toStdString();
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    ASSERT_TRUE(good.open(QIODevice::ReadOnly));
    EXPECT_EQ(good.readAll(), "%PDF good");
    good.close();
  }
  // No temporary files are left in the folder, hidden ones included.
  EXPECT_EQ(QDir(dir_.path()).entryList({"*.tmp-*", ".zefkon.*"}, QDir::Files | QDir::Hidden), QStringList{});
}

// On a full disk every file the tool writes fails with exit 1 and a German reason, and the old
// file stays as it was: the PDF writer does not report a failed write itself, and a PNG used to
// be cut off over the old one. Runs where a small file system may be mounted (as root).
TEST_F(ToolPrint, AFullDiskFailsAndKeepsTheOldFile) {
  const QString plan = WritePlan();
  ASSERT_TRUE(QDir(dir_.path()).mkdir("voll"));
  testing::FullDisk disk(File("voll").toStdString());
  // A small file system mounted at voll lets the test fill it. Without the right to mount one, the
  // test is skipped.
  if (!disk.Mounted()) GTEST_SKIP() << "no right to mount a small file system here";
  const QString script = File("shot.txt");
  {
    QFile f(script);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // shot is the script's third line, which is why the play case expects "Zeile 3" in its error.
    f.write(("start\nsurface 300 200\nshot \"" + File("voll/shot.png") + "\"\n").toUtf8());
  }
  const char* names[] = {"plan.pdf", "render.png", "thumb.png", "shot.png"};
  // Each target already exists with the content "alt", written before the disk is filled.
  for (const char* name : names) {
    QFile old(File("voll/") + name);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("alt");
  }
  ASSERT_TRUE(disk.Fill());
  struct Case {
    QStringList args;
    const char* file;
    const char* message;
  } cases[] = {
      {{"print", plan, File("voll/plan.pdf"), "--scale", "1"}, "plan.pdf", "der Datenträger ist voll"},
      {{"render", plan, File("voll/render.png"), "--size", "800x600"}, "render.png", "der Datenträger ist voll"},
      {{"thumbnail", plan, File("voll/thumb.png"), "256"}, "thumb.png", "der Datenträger ist voll"},
      {{"play", script}, "shot.png", "Zeile 3: Die Datei"},
  };
  for (const Case& c : cases) {
    const Result r = Run(c.args);
    // Every case must exit with 1, give its reason, name the full folder and leave the old file
    // untouched.
    EXPECT_EQ(r.code, 1) << c.args.join(' ').toStdString() << "\n" << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("voll"), std::string::npos) << r.err;
    QFile old(File("voll/") + c.file);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), "alt") << c.file;
  }
  // Only the filler and the four old files remain, so no run left a temporary file behind.
  QStringList left = QDir(File("voll")).entryList(QDir::Files | QDir::Hidden);
  left.sort();
  EXPECT_EQ(left, (QStringList{"filler", "plan.pdf", "render.png", "shot.png", "thumb.png"}));
}

// A target whose name is no valid UTF-8 is written by its bytes, and no temporary file is left beside it.
TEST_F(ToolPrint, ANameThatIsNoUtf8IsPrintedByItsBytes) {
  namespace fs = std::filesystem;
  const std::string folder = dir_.path().toStdString();
  const std::string plan = WritePlan().toStdString();
  // The byte 0xff makes the name invalid UTF-8. The shell passes the quoted path on unchanged.
  const std::string target = folder + "/Plan\xff.pdf";
  // The offscreen platform needs no display, and stderr goes to err.txt inside the folder.
  const std::string command = "QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 '" + std::string(ZEFKON_TOOL) +
                              "' print '" + plan + "' '" + target + "' 2>'" + folder + "/err.txt'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::ifstream in(target, std::ios::binary);
  std::string head(5, '\0');
  // The file must open under exactly these bytes and begin with the PDF signature.
  ASSERT_TRUE(in.read(head.data(), 5)) << "no file by the name's bytes";
  EXPECT_EQ(head, "%PDF-");
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  // The folder holds exactly the target, err.txt and the plan, so no temporary file stayed beside
  // the target.
  EXPECT_EQ(names, (std::vector<std::string>{"Plan\xff.pdf", "err.txt", "plan.glp"}));
  fs::remove(target);  // the temporary folder cannot name it to remove it
}

TEST_F(ToolPrint, PartsListAsJsonTextAndExport) {
  const QString plan = WritePlan();
  const Result r = Run({"partslist", plan});
  ASSERT_EQ(r.code, 0) << r.err;
  // Stdout must parse as JSON. Each field carries its German label together with the value.
  const nlohmann::json j = nlohmann::json::parse(r.out);
  EXPECT_EQ(j["size"], "Abmessung: 540x300");
  EXPECT_EQ(j["length"], "Gleislänge: 400");
  EXPECT_EQ(j["tracks"], "Anzahl Gleise: 4");
  EXPECT_EQ(j["symbols"], "Anzahl Zubehör: 1");
  // Names are padded with dots before the count. Duplicates are merged only when case matches, and
  // the unnamed straight is absent.
  EXPECT_EQ(j["track_lines"], nlohmann::json({"G231................2", "g231................1"}));
  EXPECT_EQ(j["symbol_lines"], nlohmann::json({"Haus................1"}));

  const Result printed = Run({"partslist", plan, "--printed"});
  ASSERT_EQ(printed.code, 0);
  EXPECT_EQ(printed.out,
            "\n     *************************************************************\n"
            "                             Zefkon Stückliste                   \n"
            "     *************************************************************\n\n"
            "     Verwendete Gleise:\n\n     G231     2\n     g231     1\n\n"
            "     Verwendetes Zubehör:\n\n     Haus     1\n");

  const Result csv = Run({"partslist", plan, "--csv"});
  ASSERT_EQ(csv.code, 0) << csv.err;
  // The output starts with the UTF-8 byte order mark, uses semicolons between fields and ends each
  // row with CRLF.
  EXPECT_EQ(csv.out, "\xEF\xBB\xBFName;Anzahl;Art\r\nG231;2;Gleis\r\ng231;1;Gleis\r\nHaus;1;Zubehör\r\n");

  ASSERT_EQ(Run({"partslist", plan, "--export"}).code, 0);
  QFile calc(File("CALC.001"));
  ASSERT_TRUE(calc.open(QIODevice::ReadOnly));
  // The export lists one name per line in plan order, keeping duplicates and leaving out the
  // unnamed straight.
  EXPECT_EQ(calc.readAll(), "G231\r\ng231\r\nG231\r\nHaus\r\n");
  calc.close();
  // An empty plan leaves the file alone.
  const Result empty = Run({"partslist", WritePlan(true), "--export"});
  EXPECT_EQ(empty.code, 0);
  // The run still exits with 0, reports on stderr that nothing was written, and CALC.001 keeps its
  // earlier content.
  EXPECT_NE(empty.err.find("nicht geschrieben"), std::string::npos);
  ASSERT_TRUE(calc.open(QIODevice::ReadOnly));
  EXPECT_EQ(calc.readAll(), "G231\r\ng231\r\nG231\r\nHaus\r\n");
  // An unknown option is a bad argument, exit 2.
  EXPECT_EQ(Run({"partslist", plan, "--wrong"}).code, 2);
}

}  // namespace
}  // namespace zefkon
