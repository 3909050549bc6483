// The open dialog driven like a user would: first plan previewed at once, browse, open, cancel, Escape.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QEventLoop>
#include <QFileSystemModel>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QTimer>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "files/archive.h"
#include "model/connect.h"
#include "model/drawing.h"
#include "model/tracks.h"
#include "ui/prev_open_dialog.h"
#include "ui/preview_widgets.h"
#include "whole_texts.h"

namespace zefkon {
namespace {

namespace fs = std::filesystem;

// Tests drive the plan-open dialog with a preview the way a user would, against a fresh folder of
// plan files built for each test. SetUp writes anlage.glp (two layer-1 tracks, one layer-2 track
// and a setting that shows layer 1 only), Bahnhof.GLP, a non-plan fremd.glp, a notiz.txt and a
// plan in the subfolder alt. Each test calls WhenShown before Execute, because Execute blocks and
// the queued steps only run inside its event loop. The helpers Find, Items and Colours read the
// dialog's widgets by object name and check lists and rendered preview pixels.
template <typename W>
W* Find(QWidget* dialog, const QString& name) {
  W* w = dialog->findChild<W*>(name);
  // A missing child is recorded as a failure, but the null is still returned, so a caller that
  // dereferences it crashes the test.
  EXPECT_NE(w, nullptr) << name.toStdString();
  return w;
}

// Runs the user's steps once the dialog is up; then presses closeWith unless the steps closed it.
void WhenShown(QDialog* dialog, std::function<void()> steps, const QString& closeWith = {}) {
  // The zero-delay timer fires once Execute's modal loop is running; with the dialog as context it
  // is dropped if the dialog is destroyed first.
  QTimer::singleShot(0, dialog, [dialog, steps, closeWith] {
    EXPECT_TRUE(dialog->isVisible());
    steps();
    // Steps such as Escape or a double click close the dialog themselves, and then no button is
    // pressed.
    if (dialog->isVisible() && !closeWith.isEmpty()) Find<QPushButton>(dialog, closeWith)->click();
  });
}

QStringList Items(QListWidget* list) {
  QStringList items;
  for (int i = 0; i < list->count(); ++i) items << list->item(i)->text();
  return items;
}

// Colours of the preview's pixels, white left out.
QSet<QRgb> Colours(QWidget* dialog) {
  // Only pixels that are not white are collected, so a blank preview holding just the origin cross
  // yields exactly its one red colour.
  const QImage image = Find<PreviewBox>(dialog, "PrevScreenBox")->Render();
  QSet<QRgb> colours;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixel(x, y) != qRgb(255, 255, 255)) colours.insert(image.pixel(x, y));
  return colours;
}

std::unique_ptr<TZefStraight> Straight(double x, double y, double angle, std::int16_t layer) {
  auto t = std::make_unique<TZefStraight>(200, 5, 30, 9, 16.5, 1);
  t->X = x;
  t->Y = y;
  t->Angle = angle;
  t->Layer = layer;
  // The far end lies 200 units along the angle, e.g. angle 0 from (0,0) gives (200,0); the second
  // connector faces back by adding kPi.
  const double ex = x + 200 * std::cos(angle), ey = y + 200 * std::sin(angle);
  t->AddItem(std::make_unique<TZefConnect>(nullptr, x, y, 30, angle, nullptr));
  t->AddItem(std::make_unique<TZefConnect>(nullptr, ex, ey, 30, angle + kPi, nullptr));
  // The name is "N" plus the layer, placed at the midpoint and 15 units higher.
  t->AddItem(std::make_unique<TZefName>("N" + std::to_string(layer), (x + ex) / 2, (y + ey) / 2 + 15));
  return t;
}

class PrevOpenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name make the folder unique, so parallel runs and successive tests
    // never share files.
    root = fs::temp_directory_path() / ("zefkon_prevopen_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(root / "plans" / "alt");
    // Layer 1 pure blue, layer 2 pure green; the plan shows layer 1 only.
    OwnedList plan;
    plan.push_back(Straight(0, 0, 0, 1));
    plan.push_back(Straight(0, 100, 0.3, 1));
    plan.push_back(Straight(0, -300, 0, 2));
    auto setting = std::make_unique<TZefSetting>();
    setting->S.CurrentLayer = 1;
    // One bit per layer: 1 shows layer 1 alone, while the tests use 255 for all eight.
    setting->S.VisibleLayers = 1;
    // The first colour is stored as 0xFF0000 yet is expected on screen as qRgb(0,0,255), so the
    // low byte is red here.
    setting->S.LayerColors = {0xFF0000, 0x00FF00, 0, 0, 0, 0, 0, 0};
    setting->S.ShowNames = true;
    plan.push_back(std::move(setting));
    Write("plans/anlage.glp", std::move(plan));
    OwnedList other;
    other.push_back(Straight(0, 0, 1.2, 3));
    Write("plans/Bahnhof.GLP", std::move(other));
    // The file has a .glp name but plan-less contents; it must still be listed, yet preview
    // nothing.
    std::ofstream(root / "plans" / "fremd.glp") << "kein Gleisplan";
    // Only .glp names in any letter case are expected in the list, so this one must not appear.
    std::ofstream(root / "plans" / "notiz.txt") << "x";
    OwnedList old;
    old.push_back(Straight(0, 0, 0, 1));
    Write("plans/alt/alt.glp", std::move(old));
  }
  void TearDown() override { fs::remove_all(root); }

  void Write(const std::string& name, OwnedList list) {
    ASSERT_TRUE(TZefArchive().WritePlan((root / name).string(), list).ok);
  }
  std::string Path(const std::string& name) const { return (root / name).string(); }

  fs::path root;
};

TEST_F(PrevOpenTest, PreviewsTheFirstPlanAtOnceAndOpensTheChosenOne) {
  TPrevOpenDlg dialog;
  // dir and file are in-out: the dialog starts in dir and writes back the chosen folder and full
  // path.
  std::string dir = Path("plans") + "/", file;
  PreviewDisplay program;  // every layer shown
  // The caller's own display settings must come back unchanged even though the preview uses the
  // plan's layers.
  program.layers.VisibleLayers = 255;
  WhenShown(
      &dialog,
      [&] {
        EXPECT_EQ(dialog.windowTitle(), "Gleisplan öffnen");
        // Laid out to fit: at least the designed size, resizable, every name whole, and the folder shown.
        EXPECT_GE(dialog.width(), 496);
        EXPECT_GE(dialog.height(), 340);
        EXPECT_LT(dialog.minimumWidth(), dialog.maximumWidth());
        EXPECT_TRUE(CutTexts(&dialog).isEmpty()) << CutTexts(&dialog).join('\n').toStdString();
        // Zero-width spaces the label may hold are stripped first, so only the visible path is
        // compared.
        EXPECT_TRUE(Find<QLabel>(&dialog, "PrevFolderLabel")->text().remove(QChar(0x200B)).endsWith(
            QString::fromStdString(Path("plans"))));
        EXPECT_FALSE(dialog.windowFlags() & Qt::WindowContextHelpButtonHint);
        EXPECT_EQ(Find<QPushButton>(&dialog, "OeffnenBtn")->text(), "Öffnen");
        EXPECT_EQ(Find<QPushButton>(&dialog, "AbbruchBtn")->text(), "Abbrechen");
        auto* files = Find<QListWidget>(&dialog, "PrevOpenListBox");
        // Sorting is case-insensitive here, since Bahnhof.GLP follows anlage.glp.
        EXPECT_EQ(Items(files), QStringList({"anlage.glp", "Bahnhof.GLP", "fremd.glp"}));
        EXPECT_EQ(files->currentRow(), 0);
        EXPECT_EQ(dialog.focusWidget(), files);
        // Previewed with its own layers: layer 1 in blue, the hidden layer-2 track not at all.
        EXPECT_EQ(dialog.Preview().Objects().size(), 3u);
        const QSet<QRgb> colours = Colours(&dialog);
        EXPECT_TRUE(colours.contains(qRgb(0, 0, 255)));
        EXPECT_FALSE(colours.contains(qRgb(0, 255, 0)));
        EXPECT_TRUE(colours.contains(qRgb(255, 0, 0)));  // the origin cross

        // A file that is not a plan shows only the origin cross.
        files->setCurrentRow(2);
        EXPECT_TRUE(dialog.Preview().Objects().empty());
        EXPECT_EQ(Colours(&dialog), QSet<QRgb>({qRgb(255, 0, 0)}));
        files->setCurrentRow(1);
      },
      "OeffnenBtn");
  // Execute blocks until the queued steps press OeffnenBtn with row 1, Bahnhof.GLP, selected.
  EXPECT_TRUE(dialog.Execute(dir, file, program));
  EXPECT_EQ(file, Path("plans/Bahnhof.GLP"));
  EXPECT_EQ(dir, Path("plans") + "/");
  EXPECT_EQ(program.layers.VisibleLayers, 255);
  // Closing clears the preview, so no plan stays loaded between uses.
  EXPECT_TRUE(dialog.Preview().Objects().empty());
}

TEST_F(PrevOpenTest, CancelKeepsTheFileButReportsTheFolderBrowsedTo) {
  TPrevOpenDlg dialog;
  // dir has no trailing slash here; the folder is handed back with one.
  std::string dir = Path("plans"), file = "vorher.glp";
  WhenShown(
      &dialog,
      [&] {
        auto* tree = Find<FolderTree>(&dialog, "PrevDirectoryListBox");
        // The folder is chosen through the tree's model index, as a click would do.
        tree->setCurrentIndex(tree->Model()->index(QString::fromStdString(Path("plans/alt"))));
        EXPECT_EQ(Items(Find<QListWidget>(&dialog, "PrevOpenListBox")), QStringList({"alt.glp"}));
        // A plan of the folder left behind is no longer shown.
        EXPECT_TRUE(dialog.Preview().Objects().empty());
      },
      "AbbruchBtn");
  // A cancel still updates dir to the browsed folder but leaves file untouched.
  EXPECT_FALSE(dialog.Execute(dir, file));
  EXPECT_EQ(file, "vorher.glp");
  EXPECT_EQ(dir, Path("plans/alt") + "/");
}

TEST_F(PrevOpenTest, EscapeCancelsAndDoubleClickOpens) {
  // The second Execute must start from a fresh listing with row 0 again, not from the earlier
  // state.
  TPrevOpenDlg dialog;  // reused, as the program does
  std::string dir = Path("plans") + "/", file;
  WhenShown(&dialog, [&] {
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(Find<QListWidget>(&dialog, "PrevOpenListBox"), &escape);
  });
  EXPECT_FALSE(dialog.Execute(dir, file));
  EXPECT_EQ(file, "");

  WhenShown(&dialog, [&] {
    auto* files = Find<QListWidget>(&dialog, "PrevOpenListBox");
    EXPECT_EQ(files->currentRow(), 0);  // a fresh listing again
    files->setCurrentRow(1);
    // The signal is emitted directly in place of a synthesized mouse double click.
    emit files->itemDoubleClicked(files->currentItem());
  });
  EXPECT_TRUE(dialog.Execute(dir, file));
  EXPECT_EQ(file, Path("plans/Bahnhof.GLP"));
}

TEST_F(PrevOpenTest, MissingFolderShowsItsNearestParentAndAVanishedFileKeepsThePreview) {
  TPrevOpenDlg dialog;
  // None of these three folders exist; the dialog falls back to the nearest existing one, plans.
  std::string dir = Path("plans/weg/noch/weiter") + "/", file;
  WhenShown(
      &dialog,
      [&] {
        EXPECT_EQ(dialog.Folder(), Path("plans"));
        EXPECT_EQ(dialog.Preview().Objects().size(), 3u);
        // The file is deleted after it was listed, so selecting it fails to load and the preview
        // of anlage.glp stays.
        fs::remove(root / "plans" / "Bahnhof.GLP");
        Find<QListWidget>(&dialog, "PrevOpenListBox")->setCurrentRow(1);
        EXPECT_EQ(dialog.Preview().Objects().size(), 3u);
      },
      "AbbruchBtn");
  EXPECT_FALSE(dialog.Execute(dir, file));
  // The returned folder is the fallback, not the missing path passed in.
  EXPECT_EQ(dir, Path("plans") + "/");
}

// A deep folder: the tree opens at its left edge, so no folder above it loses the start of its
// name, and the chosen folder is in sight, also after the folders arrived in the background.
TEST_F(PrevOpenTest, TheFolderTreeOpensAtItsLeftEdgeWithTheChosenFolderInSight) {
  const std::string deep = Path("plans/ein ziemlich langer Ordnername/noch ein langer Ordnername/Anlage");
  fs::create_directories(deep);
  TPrevOpenDlg dialog;
  std::string dir = deep + "/", file;
  WhenShown(
      &dialog,
      [&] {
        // A local loop runs for half a second so the folder model can fill in the background
        // before scrolling is checked.
        QEventLoop wait;
        QTimer::singleShot(500, &wait, &QEventLoop::quit);
        wait.exec();
        auto* tree = Find<FolderTree>(&dialog, "PrevDirectoryListBox");
        // ASSERT only leaves the lambda; WhenShown still presses AbbruchBtn, so Execute returns.
        ASSERT_GT(tree->horizontalScrollBar()->maximum(), 0) << "the names fit: nothing to scroll";
        EXPECT_EQ(tree->horizontalScrollBar()->value(), 0);
        EXPECT_TRUE(tree->viewport()->rect().contains(tree->visualRect(tree->currentIndex()).topLeft()));
      },
      "AbbruchBtn");
  // The result is ignored; only the layout checks inside the steps matter.
  dialog.Execute(dir, file);
}

TEST_F(PrevOpenTest, Screenshot) {
  const char* shots = std::getenv("ZEFKON_SHOT_DIR");
  // Without the variable the test is skipped, so normal runs write no images.
  if (!shots) GTEST_SKIP() << "set ZEFKON_SHOT_DIR to write screenshots";
  TPrevOpenDlg dialog;
  std::string dir = Path("plans") + "/", file;
  WhenShown(
      &dialog,
      [&] {
        QEventLoop wait;
        // Waiting lets the background folder listing and the preview settle before the grab.
        QTimer::singleShot(700, &wait, &QEventLoop::quit);
        wait.exec();
        dialog.grab().save(QString(shots) + "/prev_open.png");
      },
      "AbbruchBtn");
  dialog.Execute(dir, file);
}

}  // namespace
}  // namespace zefkon
