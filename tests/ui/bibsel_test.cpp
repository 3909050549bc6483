// The library dialog driven like a user would: browse, click pieces, look at preview and info, OK or cancel.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "files/archive.h"
#include "model/connect.h"
#include "model/drawing.h"
#include "model/tracks.h"
#include "ui/bibsel_dialog.h"
#include "ui/preview_widgets.h"
#include "whole_texts.h"

namespace zefkon {
namespace {

namespace fs = std::filesystem;

// Looks the child up by object name; when it is absent, a non-fatal failure naming it is recorded
// and null is returned.
template <typename W>
W* Find(QWidget* dialog, const QString& name) {
  W* w = dialog->findChild<W*>(name);
  EXPECT_NE(w, nullptr) << name.toStdString();
  return w;
}

// Runs the user's steps once the dialog is up, then presses the closing button.
void WhenShown(QDialog* dialog, std::function<void()> steps, const QString& closeWith) {
  // A zero-delay timer fires once the modal loop of the Execute call is running, that is, with the
  // dialog shown. The closing button is pressed only if the steps have not already closed the
  // dialog, for instance by a double-click or Return. Either way the loop ends and Execute
  // returns.
  QTimer::singleShot(0, dialog, [dialog, steps, closeWith] {
    EXPECT_TRUE(dialog->isVisible());
    steps();
    if (dialog->isVisible()) Find<QPushButton>(dialog, closeWith)->click();
  });
}

// The texts of the list in display order.
QStringList Items(QListWidget* list) {
  QStringList items;
  for (int i = 0; i < list->count(); ++i) items << list->item(i)->text();
  return items;
}

// Selects a file of the list as a click does.
void ClickFile(QWidget* dialog, const QString& name) {
  auto* list = Find<QListWidget>(dialog, "TrackListBox");
  const auto found = list->findItems(name, Qt::MatchExactly);
  // A failed assertion returns from this helper only; the caller's steps go on.
  ASSERT_EQ(found.size(), 1) << name.toStdString();
  list->setCurrentItem(found.front());
}

// Renders the preview and counts every pixel that is not pure white, so 0 means nothing was drawn.
int InkedPixels(QWidget* dialog) {
  const QImage image = Find<PreviewBox>(dialog, "PrevPaintBox")->Render();
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixel(x, y) != qRgb(255, 255, 255)) ++n;
  return n;
}

// A straight whose two ends sit at x 0 and x length, facing each other (angles 0 and pi), with a
// name label at its middle.
std::unique_ptr<TZefStraight> Straight(double length = 100) {
  auto t = std::make_unique<TZefStraight>(length, 5, 30, 9, 16.5, 1);
  t->AddItem(std::make_unique<TZefConnect>(nullptr, 0, 0, 30, 0, nullptr));
  t->AddItem(std::make_unique<TZefConnect>(nullptr, length, 0, 30, kPi, nullptr));
  t->AddItem(std::make_unique<TZefName>("G100", length / 2, 12));
  return t;
}

// Two ends and no label; its info lines come from the R360.txt file beside it.
std::unique_ptr<TZefCurve> Curve() {
  auto c = std::make_unique<TZefCurve>(360, kPi / 6, 5, 30, 9, 16.5, 1);
  c->AddItem(std::make_unique<TZefConnect>(nullptr, 0, 0, 30, 0, nullptr));
  c->AddItem(std::make_unique<TZefConnect>(nullptr, 180, 48.2, 30, kPi - kPi / 6, nullptr));
  return c;
}

// A set of a circle and a line with no track ends, standing in for an accessory symbol.
std::unique_ptr<TZefSet> Tree() {
  auto s = std::make_unique<TZefSet>();
  s->AddItem(std::make_unique<TZefCircle>(0x008000, 0, 0, 10, 1));
  s->AddItem(std::make_unique<TZefLine>(0x004080, 0, -14, 0, 0, 2));
  return s;
}

// Each test builds its own tree under the temp folder, named by process id and test name, so runs
// and tests never share files. It holds lib/Gleise with three .sym files, an info file and a stray
// text, lib/Andere with one piece, sym with one accessory, and an empty prog folder.
class BibselTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() / ("zefkon_bibsel_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(root / "prog");
    Piece("lib/Gleise/G100.sym", Straight());
    Piece("lib/Gleise/R360.SYM", Curve());
    // CRLF line ends and single-byte non-ASCII characters; the test expects two lines, "Bogen R
    // 360" and "Ø 30°".
    Text("lib/Gleise/R360.txt", "Bogen R 360\r\n\xD8 30\xB0\r\n");
    OwnedList two;
    two.push_back(Straight());
    two.push_back(Straight(50));
    // Two objects in one file, which the dialog must refuse to preview.
    Write("lib/Gleise/doppelt.sym", std::move(two));
    // Not a .sym file, so it must never appear in the list.
    Text("lib/Gleise/liesmich.txt", "keine Gleise");
    Piece("lib/Andere/W15.sym", Straight(200));
    Piece("sym/Baum.sym", Tree());
  }
  void TearDown() override { fs::remove_all(root); }

  void Write(const std::string& name, OwnedList list) {
    fs::create_directories((root / name).parent_path());
    ASSERT_TRUE(TZefArchive().WritePlan((root / name).string(), list).ok);
  }
  void Piece(const std::string& name, ObjPtr piece) {
    OwnedList list;
    list.push_back(std::move(piece));
    Write(name, std::move(list));
  }
  void Text(const std::string& name, const std::string& bytes) {
    std::ofstream(root / name, std::ios::binary) << bytes;
  }
  // With a trailing slash, the form in which ExecuteTrack takes and gives back its folder.
  std::string Dir(const std::string& name) const { return (root / name).string() + "/"; }
  std::string Path(const std::string& name) const { return (root / name).string(); }

  fs::path root;
};

TEST_F(BibselTest, ListsTheLibraryAndPreviewsTheClickedPiece) {
  TBibselDlg dialog;
  // The library is named in capitals while the folder on disk is "Gleise".
  std::string dir = Dir("lib"), library = "GLEISE", track = "ALT";
  WhenShown(
      &dialog,
      [&] {
        EXPECT_EQ(dialog.windowTitle(), "Gleis auswählen");
        EXPECT_EQ(dialog.HelpTopic(), 5);
        // Laid out to fit: at least the designed size and resizable.
        EXPECT_GE(dialog.width(), 261);
        EXPECT_GE(dialog.height(), 327);
        EXPECT_LT(dialog.minimumWidth(), dialog.maximumWidth());
        EXPECT_EQ(Find<QGroupBox>(&dialog, "GroupBox1")->title(), "Info");
        EXPECT_EQ(Find<QPushButton>(&dialog, "CancelBtn")->text(), "Abbrechen");
        EXPECT_EQ(Find<QWidget>(&dialog, "TrackListBox")->toolTip(), "Erlaubt die Auswahl der Symbole");
        EXPECT_EQ(Find<QWidget>(&dialog, "DirectoryListBox")->toolTip(),
                  "Erlaubt die Auswahl des aktuellen Verzeichnisses");
        EXPECT_EQ(Find<QWidget>(&dialog, "PrevPaintBox")->toolTip(), "Zeigt die Symbolvorschau");
        // The library folder is found although its name differs in case.
        EXPECT_EQ(dialog.Folder(), Path("lib/Gleise"));
        auto* files = Find<QListWidget>(&dialog, "TrackListBox");
        // Only .sym names appear, whatever the case of the extension, sorted without regard to
        // case: "doppelt" comes before "G100" even though capitals sort first in ASCII.
        EXPECT_EQ(Items(files), QStringList({"doppelt.sym", "G100.sym", "R360.SYM"}));
        auto* info = Find<QListWidget>(&dialog, "InfoListBox");
        // Before any click, nothing is previewed.
        EXPECT_EQ(InkedPixels(&dialog), 0);

        ClickFile(&dialog, "G100.sym");
        EXPECT_GT(InkedPixels(&dialog), 100);
        // The length is shown with a decimal comma.
        EXPECT_EQ(Items(info), QStringList({"L: 100,00"}));

        ClickFile(&dialog, "R360.SYM");
        EXPECT_EQ(Items(info), QStringList({"Bogen R 360", "Ø 30°"}));
        EXPECT_TRUE(CutTexts(&dialog).isEmpty()) << CutTexts(&dialog).join('\n').toStdString();

        // Two objects: no preview, and the reason in the info box.
        ClickFile(&dialog, "doppelt.sym");
        EXPECT_EQ(InkedPixels(&dialog), 0);
        EXPECT_EQ(Items(info), QStringList({"Die Datei enthält mehr als ein Objekt"}));

        ClickFile(&dialog, "G100.sym");
      },
      "OKBtn");
  // On OK, dir stays the parent folder, library becomes the folder name in capitals, and track
  // becomes the file name without its extension.
  EXPECT_TRUE(dialog.ExecuteTrack(dir, library, track, Dir("prog")));
  EXPECT_EQ(dir, Dir("lib"));
  EXPECT_EQ(library, "GLEISE");
  EXPECT_EQ(track, "G100");
  // The preview does not outlive the dialog.
  EXPECT_FALSE(dialog.Preview().HasPiece());
}

// The double-click ends the dialog as an acceptance, so the result is true even though Cancel is
// named as the closing button.
TEST_F(BibselTest, AnotherFolderFromTheTreeAndDoubleClickTakeOver) {
  TBibselDlg dialog;
  std::string dir = Dir("lib"), library = "Gleise", track;
  WhenShown(
      &dialog,
      [&] {
        auto* tree = Find<FolderTree>(&dialog, "DirectoryListBox");
        tree->setCurrentIndex(tree->Model()->index(QString::fromStdString(Path("lib/Andere"))));
        EXPECT_EQ(dialog.Folder(), Path("lib/Andere"));
        auto* files = Find<QListWidget>(&dialog, "TrackListBox");
        EXPECT_EQ(Items(files), QStringList({"W15.sym"}));
        ClickFile(&dialog, "W15.sym");
        // The signal is emitted directly instead of simulating two mouse clicks.
        emit files->itemDoubleClicked(files->currentItem());
        // The dialog is hidden now, so WhenShown does not press Cancel.
        EXPECT_FALSE(dialog.isVisible());
      },
      "CancelBtn");
  EXPECT_TRUE(dialog.ExecuteTrack(dir, library, track, Dir("prog")));
  EXPECT_EQ(dir, Dir("lib"));
  EXPECT_EQ(library, "ANDERE");
  EXPECT_EQ(track, "W15");
}

// An import writes a library beside its place before it swaps it in, and a killed import leaves
// that folder behind: neither is a library to choose from.
TEST_F(BibselTest, TheTreeNeverListsTheScratchFoldersOfAnImport) {
  // The scratch folder of a running import, and a hidden leftover from a killed one.
  Piece("lib/Gleise.neu.4242/G1.sym", Straight());
  Piece("lib/.Gleise.neu.4242.1/G1.sym", Straight());
  Piece("lib/Gleise.alt/G1.sym", Straight());  // a name of the user's stays
  TBibselDlg dialog;
  std::string dir = Dir("lib"), library = "Gleise", track;
  WhenShown(
      &dialog,
      [&] {
        auto* tree = Find<FolderTree>(&dialog, "DirectoryListBox");
        const QModelIndex lib = tree->Model()->index(QString::fromStdString(Path("lib")));
        QElapsedTimer clock;
        clock.start();
        // The file system model fills in the background; poll for up to five seconds until the
        // rows arrive.
        while (tree->Model()->rowCount(lib) < 4 && clock.elapsed() < 5000)
          QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // The model holds four of the five folders, and hiding rows must remove one more, leaving
        // three.
        ASSERT_EQ(tree->Model()->rowCount(lib), 4);
        QStringList shown;
        for (int row = 0; row < tree->Model()->rowCount(lib); ++row)
          if (!tree->isRowHidden(row, lib)) shown << tree->Model()->fileName(tree->Model()->index(row, 0, lib));
        shown.sort();
        EXPECT_EQ(shown, QStringList({"Andere", "Gleise", "Gleise.alt"}));
      },
      "CancelBtn");
  // Cancel makes the call return false.
  EXPECT_FALSE(dialog.ExecuteTrack(dir, library, track, Dir("prog")));
}

// Even after a folder change and a file pick, Cancel leaves all three in-out strings as they were.
TEST_F(BibselTest, CancelChangesNothing) {
  TBibselDlg dialog;
  std::string dir = Dir("lib"), library = "GLEISE", track = "R360";
  WhenShown(
      &dialog,
      [&] {
        dialog.ShowFolder(Path("lib/Andere"));
        ClickFile(&dialog, "W15.sym");
      },
      "CancelBtn");
  EXPECT_FALSE(dialog.ExecuteTrack(dir, library, track, Dir("prog")));
  EXPECT_EQ(dir, Dir("lib"));
  EXPECT_EQ(library, "GLEISE");
  EXPECT_EQ(track, "R360");
}

// An accessory keeps its name's case; compare the library names of tracks, which come back in
// capitals.
TEST_F(BibselTest, AccessoryKeepsTheCaseOfItsName) {
  TBibselDlg dialog;
  std::string dir = Dir("sym"), symbol = "alt";
  WhenShown(
      &dialog,
      [&] {
        EXPECT_EQ(dialog.windowTitle(), "Zubehör auswählen");
        EXPECT_EQ(dialog.HelpTopic(), 8);
        EXPECT_EQ(Items(Find<QListWidget>(&dialog, "TrackListBox")), QStringList({"Baum.sym"}));
        ClickFile(&dialog, "Baum.sym");
        EXPECT_GT(InkedPixels(&dialog), 50);
        // A set has no info text and no info file here: the info box stays empty.
        EXPECT_EQ(Find<QListWidget>(&dialog, "InfoListBox")->count(), 0);
      },
      "OKBtn");
  EXPECT_TRUE(dialog.ExecuteSymbol(dir, "", symbol, Dir("prog")));
  EXPECT_EQ(symbol, "Baum");
  EXPECT_EQ(dir, Dir("sym"));
}

// "WEG" does not exist under lib, so the dialog opens in the program folder.
TEST_F(BibselTest, MissingLibraryStartsInTheProgramFolderAndOkWithoutFileClearsTheTrack) {
  TBibselDlg dialog;
  std::string dir = Dir("lib"), library = "WEG", track = "G100";
  int helpAsked = 0;
  dialog.onHelp = [&](int topic) { helpAsked = topic; };
  WhenShown(
      &dialog,
      [&] {
        EXPECT_EQ(dialog.Folder(), Path("prog"));
        EXPECT_EQ(Find<QListWidget>(&dialog, "TrackListBox")->count(), 0);
        // F1 sent to the dialog reaches onHelp with the dialog's help topic, 5 for tracks.
        QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
        QApplication::sendEvent(&dialog, &f1);
      },
      "OKBtn");
  EXPECT_TRUE(dialog.ExecuteTrack(dir, library, track, Dir("prog")));
  EXPECT_EQ(helpAsked, 5);
  EXPECT_EQ(track, "");
  // OK with no file picked clears the track and reports the program folder as library "PROG" under
  // its parent.
  EXPECT_EQ(library, "PROG");
  EXPECT_EQ(dir, root.string() + "/");
}

// The list has focus from the start, yet no piece is current until the user picks
// one: Return takes nothing, and the track is cleared as with an empty folder.
TEST_F(BibselTest, NothingIsCurrentUntilPickedAndReturnTakesNoPiece) {
  TBibselDlg dialog;
  std::string dir = Dir("lib"), library = "GLEISE", track = "G100";
  WhenShown(
      &dialog,
      [&] {
        auto* files = Find<QListWidget>(&dialog, "TrackListBox");
        dialog.activateWindow();
        files->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        EXPECT_EQ(files->count(), 3);
        EXPECT_EQ(files->currentRow(), -1);
        EXPECT_TRUE(files->selectedItems().isEmpty());
        EXPECT_FALSE(dialog.Preview().HasPiece());
        EXPECT_EQ(dialog.SelectedFile(), "");
        // Moving the keyboard cursor picks a piece as a click does.
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
        QApplication::sendEvent(files, &down);
        EXPECT_EQ(files->currentRow(), 0);  // doppelt.sym: no piece, its reason in the info box
        EXPECT_EQ(Find<QListWidget>(&dialog, "InfoListBox")->count(), 1);
        QApplication::sendEvent(files, &down);
        EXPECT_EQ(files->currentRow(), 1);
        EXPECT_TRUE(dialog.Preview().HasPiece());
        // Another folder starts again with nothing picked.
        dialog.ShowFolder(Path("lib/Gleise"));
        // ShowFolder resets the current row even when it shows the folder that is already shown.
        EXPECT_EQ(files->currentRow(), -1);
        EXPECT_FALSE(dialog.Preview().HasPiece());
        files->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
        EXPECT_EQ(files->currentRow(), -1);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        // Return accepts the dialog with no piece picked, which is why the call below returns true
        // with an empty track.
        QApplication::sendEvent(files, &enter);
        EXPECT_FALSE(dialog.isVisible());
      },
      "CancelBtn");
  EXPECT_TRUE(dialog.ExecuteTrack(dir, library, track, Dir("prog")));
  EXPECT_EQ(track, "");
  EXPECT_EQ(library, "GLEISE");
  EXPECT_EQ(dir, Dir("lib"));
}

// An info line wider than the box wraps onto further lines; none is cut, however narrow the dialog.
TEST_F(BibselTest, LongInfoLinesWrapInsteadOfBeingCut) {
  // The first line is far wider than the box; the second, "kurz", fits, so a wrapped first line
  // has to be taller than the second.
  Text("lib/Gleise/G100.txt",
       "Gerades Gleis mit Bettung, L\xE4nge 100.00 mm, passend zu Weichen und Kreuzungen der Serie\r\nkurz\r\n");
  TBibselDlg dialog;
  std::string dir = Dir("lib"), library = "GLEISE", track;
  WhenShown(
      &dialog,
      [&] {
        ClickFile(&dialog, "G100.sym");
        auto* info = Find<QListWidget>(&dialog, "InfoListBox");
        // Tried at a wide size and at the designed minimum of 261 by 327.
        for (const QSize size : {QSize(620, 520), QSize(261, 327)}) {
          dialog.resize(size);
          QApplication::processEvents();
          ASSERT_EQ(info->count(), 2);
          EXPECT_GT(info->visualItemRect(info->item(0)).height(), info->visualItemRect(info->item(1)).height())
              << dialog.width();
          EXPECT_TRUE(CutTexts(&dialog).isEmpty()) << CutTexts(&dialog).join('\n').toStdString();
        }
      },
      "CancelBtn");
  // Only the wrapping is checked; the result does not matter.
  dialog.ExecuteTrack(dir, library, track, Dir("prog"));
}

TEST_F(BibselTest, VanishedFolderAndFileShowNothingAndDoNotCrash) {
  TBibselDlg dialog;
  std::string dir = Dir("lib"), library = "GLEISE", track;
  WhenShown(
      &dialog,
      [&] {
        // The file vanishes after it was listed, so the click finds it gone.
        fs::remove(root / "lib/Gleise/G100.sym");
        ClickFile(&dialog, "G100.sym");
        EXPECT_EQ(InkedPixels(&dialog), 0);
        EXPECT_EQ(Items(Find<QListWidget>(&dialog, "InfoListBox")), QStringList({"Die Datei ist nicht vorhanden"}));
        fs::remove_all(root / "lib/Gleise");
        dialog.ShowFolder(Path("lib/Gleise"));
        // A folder that no longer exists falls back to its parent, and OK then reports "LIB".
        EXPECT_EQ(dialog.Folder(), Path("lib"));
        EXPECT_EQ(Find<QListWidget>(&dialog, "TrackListBox")->count(), 0);
      },
      "OKBtn");
  EXPECT_TRUE(dialog.ExecuteTrack(dir, library, track, Dir("prog")));
  EXPECT_EQ(library, "LIB");
}

// A large library lists and previews without a pause the user would notice.
TEST_F(BibselTest, FiveHundredPiecesListAndPreviewQuickly) {
  fs::create_directories(root / "big");
  // Odd indices get a curve, even ones a straight of length 50 plus the index.
  for (int i = 0; i < 500; ++i) {
    OwnedList list;
    if (i % 2)
      list.push_back(Curve());
    else
      list.push_back(Straight(50 + i));
    ASSERT_TRUE(TZefArchive().WritePlan(Path("big/P" + std::to_string(1000 + i) + ".sym"), list).ok);
  }
  TBibselDlg dialog;
  dialog.resize(261, 327);
  QElapsedTimer clock;
  clock.start();
  dialog.ShowFolder(Path("big"));
  // nsecsElapsed divided by a million gives milliseconds with a fraction.
  const double listMs = clock.nsecsElapsed() / 1e6;
  auto* files = Find<QListWidget>(&dialog, "TrackListBox");
  ASSERT_EQ(files->count(), 500);
  clock.restart();
  // Row 250 is P1250.sym, an even index, so a straight of length 300.
  files->setCurrentRow(250);
  const QImage image = Find<PreviewBox>(&dialog, "PrevPaintBox")->Render();
  const double previewMs = clock.nsecsElapsed() / 1e6;
  EXPECT_FALSE(image.isNull());
  std::printf("[ timing ] list 500 pieces: %.1f ms, preview one piece: %.1f ms\n", listMs, previewMs);
  // Generous bounds: this build runs under the address sanitizer.
  EXPECT_LT(listMs, 1000);
  EXPECT_LT(previewMs, 500);
}

TEST_F(BibselTest, Screenshot) {
  const char* shots = std::getenv("ZEFKON_SHOT_DIR");
  // Runs only when a folder for the screenshots is given.
  if (!shots) GTEST_SKIP() << "set ZEFKON_SHOT_DIR to write screenshots";
  TBibselDlg dialog;
  std::string dir = Dir("lib"), library = "GLEISE", track;
  WhenShown(
      &dialog,
      [&] {
        ClickFile(&dialog, "R360.SYM");
        // The folder tree fills in the background.
        QEventLoop wait;
        // Waits 700 ms in a nested loop so the tree can fill before the grab.
        QTimer::singleShot(700, &wait, &QEventLoop::quit);
        wait.exec();
        dialog.grab().save(QString(shots) + "/bibsel.png");
        ClickFile(&dialog, "G100.sym");
        dialog.grab().save(QString(shots) + "/bibsel_straight.png");
      },
      "CancelBtn");
  dialog.ExecuteTrack(dir, library, track, Dir("prog"));
}

}  // namespace
}  // namespace zefkon
