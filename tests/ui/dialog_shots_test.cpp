// Every dialog shown with real data: no caption, label or list entry is cut off, and with
// ZEFKON_SHOT_DIR set each one is saved as a picture named after the screen size, for a person to look at.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QGuiApplication>
#include <QListWidget>
#include <QScreen>
#include <QTimer>
#include <filesystem>
#include <functional>

#include "config/baseboard.h"
#include "config/options.h"
#include "editor/editor_host.h"
#include "files/archive.h"
#include "render/clearance.h"
#include "render/renderer.h"
#include "whole_texts.h"
#include "ui/bibsel_dialog.h"
#include "ui/clearance_dialog.h"
#include "ui/close_dialog.h"
#include "ui/desk_dialog.h"
#include "ui/exact_dialogs.h"
#include "ui/help_window.h"
#include "ui/layer_dialog.h"
#include "ui/option_dialog.h"
#include "ui/prev_open_dialog.h"
#include "ui/statistik_dialog.h"
#include "ui/text_dialog.h"

namespace zefkon {
namespace {

namespace fs = std::filesystem;

// Runs a nested event loop, unlike a sleep, so timers, painting and background filling go on while
// waiting.
void Wait(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// The bundled LIB, SYM and DAT folders are looked for next to the test executable; the trailing
// slash lets callers append names directly.
std::string BinDir() { return QCoreApplication::applicationDirPath().toStdString() + "/"; }

// Checks the texts of a shown window and saves its picture.
void Look(QWidget* window, const QString& name) {
  // Folder trees and lists fill in the background.
  Wait(400);
  const QStringList cut = CutTexts(window);
  EXPECT_TRUE(cut.isEmpty()) << name.toStdString() << ":\n" << cut.join('\n').toStdString();
  const QString dir = qEnvironmentVariable("ZEFKON_SHOT_DIR");
  if (dir.isEmpty()) return;
  // Putting the screen size in the file name keeps pictures taken on different screens from
  // overwriting each other.
  const QSize screen = QGuiApplication::primaryScreen()->size();
  window->grab().save(QDir(dir).filePath(QString("%1_%2x%3.png").arg(name).arg(screen.width()).arg(screen.height())));
}

// Runs steps once the modal dialog is up, looks at it, and closes it with Cancel.
void WhenShown(QDialog* dialog, const QString& name, std::function<void()> steps = {}) {
  // Look waits 400 ms inside the modal loop, so the dialog's background work can finish before its
  // texts are checked.
  QTimer::singleShot(0, dialog, [=] {
    if (steps) steps();
    Look(dialog, name);
    dialog->reject();
  });
}

class DialogShots : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every test here needs the bundled data, so the whole fixture is skipped when the track
    // library folder is absent.
    if (!fs::is_directory(BinDir() + "LIB/MC_H0")) GTEST_SKIP() << "the bundled libraries are not built";
  }
};

TEST_F(DialogShots, LibraryDialogWithRealPieces) {
  TBibselDlg dialog;
  std::string dir = BinDir() + "LIB/", library = "MC_H0", track;
  WhenShown(&dialog, "bibsel_track", [&] {
    auto* files = dialog.findChild<QListWidget*>("TrackListBox");
    ASSERT_GT(files->count(), 3);
    // A curve: its info lines are the longest.
    for (int i = 0; i < files->count(); ++i)
      if (files->item(i)->text().startsWith("24130")) files->setCurrentRow(i);
    // When no entry starts with "24130", the last row is chosen so that info lines are still
    // shown.
    if (files->currentRow() < 0) files->setCurrentRow(files->count() - 1);
  });
  dialog.ExecuteTrack(dir, library, track, BinDir());
  std::string symDir = BinDir() + "SYM/", symbol;
  WhenShown(&dialog, "bibsel_symbol", [&] {
    auto* files = dialog.findChild<QListWidget*>("TrackListBox");
    if (files->count() > 0) files->setCurrentRow(0);
  });
  // An empty library name is passed for the symbol folder.
  dialog.ExecuteSymbol(symDir, "", symbol, BinDir());
}

TEST_F(DialogShots, OpenDialogWithLongNames) {
  // Spaces and long names in the folder and the file names test how the open dialog shortens what
  // it shows; the files are all copies of the sample plan.
  const fs::path folder = fs::temp_directory_path() / "zefkon_shots_plans" / "ein ziemlich langer Ordnername";
  fs::create_directories(folder);
  for (const char* name : {"AUTOLOAD.GLP", "truncated_in_the_middle_of_a_record.glp",
                           "Bahnhof mit Abstellgruppe und Lokschuppen.glp", "kurz.glp", "Modul_Ost_2025-03-17.glp"})
    fs::copy_file(BinDir() + "DAT/AUTOLOAD.GLP", folder / name, fs::copy_options::overwrite_existing);
  TPrevOpenDlg dialog;
  std::string dir = folder.string() + "/", file;
  WhenShown(&dialog, "prev_open");
  dialog.Execute(dir, file);
  // The whole temporary tree is removed only if the test gets this far.
  fs::remove_all(folder.parent_path());
}

TEST_F(DialogShots, SmallDialogs) {
  {
    TTextDialog dialog(nullptr);
    std::string text = "Bahnhof Neustadt", size = "5";
    WhenShown(&dialog, "text");
    dialog.Execute(text, size);
  }
  {
    TMoveByDlg dialog(nullptr);
    std::string dx = "250,00", dy = "abc";
    // With the reason of a refused field shown, the longest the dialog gets.
    WhenShown(&dialog, "move_by", [&] { dialog.findChild<QAbstractButton*>("OKBtn")->click(); });
    dialog.Execute(dx, dy);
  }
  {
    TRotateByDlg dialog(nullptr);
    std::string angle = "15,00";
    bool aboutBox = false;
    WhenShown(&dialog, "rotate_by");
    dialog.Execute(angle, aboutBox);
  }
  {
    TPropertiesDlg dialog(nullptr);
    WhenShown(&dialog, "properties");
    // The longest line, the first end's connection, sets how wide the dialog must grow.
    dialog.Execute(
        "Klasse: Weiche\nName: 24611\nEbene: 1\nMaße: L: 188.30,R: 437.50,A: 24.30\n"
        "Ende 1: X 564.90, Y 0.00, Richtung 0.00°, verbunden mit Gerade \"24188\", Ende 2\n"
        "Ende 2: X 753.20, Y 0.00, Richtung 180.00°, frei\nEnde 3: X 744.94, Y 38.76, Richtung 204.30°, frei\n"
        "Umriss: von X 564.90, Y -19.00 bis X 753.20, Y 38.76, 188.30 × 57.76 mm\n");
  }
  {
    TLayerDialog dialog;
    LayerSettings layers;
    WhenShown(&dialog, "layers");
    dialog.Execute(layers);
  }
  {
    TDeskDlg dialog(nullptr);
    BaseboardValues values;
    WhenShown(&dialog, "baseboard");
    dialog.Execute(values);
  }
  {
    TLichtraumDlg dialog(nullptr);
    ClearanceVehicle vehicle;
    WhenShown(&dialog, "clearance");
    dialog.Execute(vehicle, false);
  }
  {
    TOptionDialog dialog;
    OptionFields fields;
    fields.TrackLibraryDir = BinDir() + "LIB/";
    fields.SymbolLibraryDir = BinDir() + "SYM/";
    fields.DataDir = BinDir() + "DAT/";
    WhenShown(&dialog, "options");
    dialog.Execute(fields);
  }
}

TEST_F(DialogShots, StatisticsOfTheSamplePlan) {
  OwnedList plan;
  TZefArchive().ReadPlan(BinDir() + "DAT/AUTOLOAD.GLP", plan);
  TStatistik dialog;
  WhenShown(&dialog, "statistik");
  dialog.Execute(BinDir() + "DAT/AUTOLOAD.GLP", plan);
}

TEST_F(DialogShots, GapClosingWithTheBundledLibrary) {
  TZefCloseDlg dialog(nullptr);
  CloseRequest request;
  request.libraryDir = BinDir() + "LIB/MC_H0/";
  request.ax = 0, request.ay = 0, request.aAngle = 3.14159265358979;
  request.bx = 462, request.by = -3, request.bAngle = 0.01;
  WhenShown(&dialog, "close");
  dialog.Execute(request);
}

TEST_F(DialogShots, HelpWindow) {
  // ShowContext opens its window on its own, so that window is found among the visible top-level
  // widgets afterwards.
  if (!THelpWindow::ShowContext(11)) GTEST_SKIP() << "no help pages";
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* help = dynamic_cast<THelpWindow*>(w); help && help->isVisible()) {
      Look(help, "help");
      // Deleting the window keeps it from outliving the test; the loop walks a copied list, so the
      // deletion does not disturb it.
      delete help;
    }
}

}  // namespace
}  // namespace zefkon
