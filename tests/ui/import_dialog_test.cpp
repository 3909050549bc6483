// The import dialog driven like a user would: list, filter by scale, tick, import; then the library
// dialog offers the imported libraries beside the bundled ones.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "config/program_folder.h"
#include "ui/bibsel_dialog.h"
#include "ui/import_dialog.h"

namespace zefkon {
namespace {

namespace fs = std::filesystem;

// Each test gets a fresh folder under the system temp folder, named by process id, with sample
// parameter files in params. XDG_DATA_HOME points inside that folder, so anything that follows the
// XDG data convention writes there. TearDown puts the variable back and removes the folder.
class ImportDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("zefkon-import-ui-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "params");
    // The old value is kept so TearDown can restore it, or unset the variable if there was none.
    const char* old = std::getenv("XDG_DATA_HOME");
    hadData_ = old != nullptr;
    if (old) oldData_ = old;
    ::setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
    // Two makers in two scales; the N file has a structure as well.
    Write("h0.xtp",
          "CONTENTS Gleise H0\r\nTURNOUT HO \"M\tGerade\tG100\"\r\n\tE 0 0 270\r\n\tE 3.937008 0 90\r\n"
          "\tS 0 0 0 0 3.937008 0\r\n\tP \"Normal\" 1\r\n\tEND\r\n");
    Write("n.xtp",
          "CONTENTS Gleise N\r\nTURNOUT N \"M\tGerade\tN50\"\r\n\tE 0 0 270\r\n\tE 1.968504 0 90\r\n"
          "\tS 0 0 0 0 1.968504 0\r\n\tP \"Normal\" 1\r\n\tEND\r\nTURNOUT N \"M\tKaputt\tK\"\r\n\tE 0 x 270\r\n\tEND\r\n"
          "STRUCTURE N \"M\tHaus\tH1\"\r\n\tL 0 0 0 0 1 1\r\n\tEND\r\n");
    // Not a parameter file, so the list holds only the two .xtp files.
    Write("readme.txt", "not a parameter file");
  }
  void TearDown() override {
    if (hadData_)
      ::setenv("XDG_DATA_HOME", oldData_.c_str(), 1);
    else
      ::unsetenv("XDG_DATA_HOME");
    fs::remove_all(root_);
  }
  void Write(const std::string& name, const std::string& bytes) {
    // Binary mode keeps the CRLF line ends exactly as written.
    std::ofstream(root_ / "params" / name, std::ios::binary) << bytes;
  }
  template <typename W>
  static W* Find(QWidget* w, const char* name) {
    W* found = w->findChild<W*>(name);
    EXPECT_NE(found, nullptr) << name;
    return found;
  }

  fs::path root_;
  bool hadData_ = false;
  std::string oldData_;
};

TEST_F(ImportDialogTest, ListsFiltersImportsTheTickedFilesAndSummarises) {
  // Imported tracks go to LIB and structures to SYM below the user data folder.
  const std::string data = UserDataFolder();
  TImportDlg dialog(data + "LIB", data + "SYM");
  dialog.ShowFolder((root_ / "params").string());
  auto* files = Find<QTreeWidget>(&dialog, "FileListView");
  // The readme is not listed.
  ASSERT_EQ(files->topLevelItemCount(), 2);
  QTreeWidgetItem* h0 = files->topLevelItem(0);
  QTreeWidgetItem* n = files->topLevelItem(1);
  // The name column joins the CONTENTS title and the file name. The scale column shows the scale
  // as the file writes it, here "HO".
  EXPECT_EQ(h0->text(0), "Gleise H0 (h0.xtp)");
  EXPECT_EQ(h0->text(1), "HO");
  // Column 2 counts both turnouts, the broken one included. Column 3 counts the structure.
  EXPECT_EQ(n->text(2), "2");
  EXPECT_EQ(n->text(3), "1");
  auto* importBtn = Find<QPushButton>(&dialog, "ImportBtn");
  EXPECT_FALSE(importBtn->isEnabled());  // nothing ticked

  // The scale filter lists the scales found and hides the other files; "Alle" ticks what is shown.
  auto* scales = Find<QComboBox>(&dialog, "ScaleComboBox");
  // "Alle Maßstäbe" followed by the two scales found.
  ASSERT_EQ(scales->count(), 3);
  EXPECT_EQ(scales->itemText(0), "Alle Maßstäbe");
  scales->setCurrentIndex(scales->findText("N"));
  EXPECT_TRUE(h0->isHidden());
  EXPECT_FALSE(n->isHidden());
  // Only the shown N file gets ticked.
  Find<QPushButton>(&dialog, "AllBtn")->click();
  EXPECT_EQ(h0->checkState(0), Qt::Unchecked);
  EXPECT_EQ(n->checkState(0), Qt::Checked);
  ASSERT_TRUE(importBtn->isEnabled());

  // The click imports at once, so everything below is finished when it returns.
  importBtn->click();
  auto* progress = Find<QProgressBar>(&dialog, "ImportProgress");
  EXPECT_EQ(progress->value(), progress->maximum());
  EXPECT_EQ(dialog.Summary().pieces, 1);
  EXPECT_EQ(dialog.Summary().symbols, 1);
  EXPECT_EQ(dialog.Summary().skipped, 1);
  const QString summary = Find<QPlainTextEdit>(&dialog, "SummaryText")->toPlainText();
  EXPECT_TRUE(summary.contains("Gleise: 1\n  Gerade: 1\nZubehör: 1\nÜbersprungen: 1\n")) << summary.toStdString();
  EXPECT_TRUE(summary.contains("n.xtp, Zeile 9: Das Gleis \"K\"")) << summary.toStdString();
  // Per the expected paths, the folder comes from the title "Gleise N" with an underscore for the
  // space, and the file name from the part number.
  EXPECT_TRUE(fs::exists(data + "LIB/Gleise_N/N50.sym"));
  EXPECT_TRUE(fs::exists(data + "SYM/Gleise_N/H1.SYM"));
  EXPECT_FALSE(fs::exists(data + "LIB/Gleise_H0"));  // hidden by the filter, though it was never ticked
}

TEST_F(ImportDialogTest, ListSortsByWhatItShowsByAnyColumnAndTheSearchKeepsMatchingNames) {
  // Names as they show: "aaa (z.xtp)" first though its file comes last; case does not count.
  Write("z.xtp", "CONTENTS aaa\r\nTURNOUT HO \"M\tx\t1\"\r\n\tEND\r\nTURNOUT HO \"M\ty\t2\"\r\n\tEND\r\n"
                 "TURNOUT HO \"M\tz\t3\"\r\n\tEND\r\n");
  Write("a.xtp", "CONTENTS Zeta\r\n");
  const std::string data = UserDataFolder();
  TImportDlg dialog(data + "LIB", data + "SYM");
  dialog.ShowFolder((root_ / "params").string());
  auto* files = Find<QTreeWidget>(&dialog, "FileListView");
  auto shown = [&](int column) {
    QStringList out;
    for (int i = 0; i < files->topLevelItemCount(); ++i)
      if (!files->topLevelItem(i)->isHidden()) out << files->topLevelItem(i)->text(column);
    return out;
  };
  EXPECT_EQ(shown(0), QStringList({"aaa (z.xtp)", "Gleise H0 (h0.xtp)", "Gleise N (n.xtp)", "Zeta (a.xtp)"}));
  // Counts sort as numbers: 10 pieces would come after 9.
  files->sortByColumn(2, Qt::DescendingOrder);
  // z has 3 pieces, n 2, h0 1 and a 0.
  EXPECT_EQ(shown(2), QStringList({"3", "2", "1", "0"}));
  // Setting the sort indicator alone sorts by names again.
  files->header()->setSortIndicator(0, Qt::AscendingOrder);
  EXPECT_EQ(shown(0).front(), "aaa (z.xtp)");
  // The list stays at least twelve text lines tall.
  EXPECT_GE(files->minimumHeight(), files->fontMetrics().height() * 12);

  auto* search = Find<QLineEdit>(&dialog, "SearchEdit");
  // The lower-case search matches the "Gleise" titles, so case does not count here either.
  search->setText("gleise");
  EXPECT_EQ(shown(0), QStringList({"Gleise H0 (h0.xtp)", "Gleise N (n.xtp)"}));
  // With a scale as well only what both keep; "Alle" ticks only those.
  auto* scales = Find<QComboBox>(&dialog, "ScaleComboBox");
  scales->setCurrentIndex(scales->findText("N"));
  EXPECT_EQ(shown(0), QStringList({"Gleise N (n.xtp)"}));
  Find<QPushButton>(&dialog, "AllBtn")->click();
  int ticked = 0;
  // Hidden rows are counted too, so ticking a hidden one would show.
  for (int i = 0; i < files->topLevelItemCount(); ++i) ticked += files->topLevelItem(i)->checkState(0) == Qt::Checked;
  EXPECT_EQ(ticked, 1);
  search->clear();
  // Clearing both filters shows all four files again.
  scales->setCurrentIndex(0);
  EXPECT_EQ(shown(0).size(), 4);
}

TEST_F(ImportDialogTest, SummaryNamesKindsInGermanAndSaysWhatEachPieceBecameAndWhy) {
  XtpImportSummary s;
  s.files = 1;
  s.pieces = 3;
  s.perClass[static_cast<std::size_t>(ImportClass::Straight)] = 2;
  s.perClass[static_cast<std::size_t>(ImportClass::OwnTrack)] = 1;
  for (int i = 0; i < 3; ++i) s.decisions.push_back("d" + std::to_string(i));
  // The second argument caps messages and the third caps decisions. With 2, d0 and d1 are listed
  // and d2 is only counted in the closing line.
  const std::string text = ImportSummaryText(s, 200, 2);
  EXPECT_NE(text.find("  Gerade: 2\n  Eigenes Gleis: 1\n"), std::string::npos) << text;
  // No text starting with "TZef" may appear; kinds are named only in German.
  EXPECT_EQ(text.find("TZef"), std::string::npos) << text;
  EXPECT_NE(text.find("d1\n"), std::string::npos);
  EXPECT_EQ(text.find("d2\n"), std::string::npos);
  EXPECT_NE(text.find("… und 1 weitere Gleise"), std::string::npos) << text;
}

TEST_F(ImportDialogTest, StopEndsTheImportAfterTheFileBeingConverted) {
  const std::string data = UserDataFolder();
  TImportDlg dialog(data + "LIB", data + "SYM");
  dialog.ShowFolder((root_ / "params").string());
  Find<QPushButton>(&dialog, "AllBtn")->click();
  auto* stop = Find<QPushButton>(&dialog, "StopBtn");
  EXPECT_FALSE(stop->isEnabled());
  // The press comes while the first file is converted.
  bool pressed = false;
  // Queued before Import, so it fires only if Import lets events run while converting. Stop is
  // enabled and the list locked at that time.
  QTimer::singleShot(0, &dialog, [&] {
    EXPECT_TRUE(stop->isEnabled());
    EXPECT_FALSE(Find<QTreeWidget>(&dialog, "FileListView")->isEnabled());
    stop->click();
    pressed = true;
  });
  dialog.Import();
  EXPECT_TRUE(pressed);
  // Stopping finishes the file being converted and skips the rest, so one of two files is counted.
  EXPECT_EQ(dialog.Summary().files, 1);
  EXPECT_TRUE(Find<QPlainTextEdit>(&dialog, "SummaryText")->toPlainText().startsWith("Angehalten nach 1 von 2 Dateien."));
  EXPECT_FALSE(stop->isEnabled());
  EXPECT_TRUE(Find<QPushButton>(&dialog, "ImportBtn")->isEnabled());
  EXPECT_TRUE(Find<QTreeWidget>(&dialog, "FileListView")->isEnabled());
}

TEST_F(ImportDialogTest, SummaryKeepsItsLengthWithManyMessages) {
  XtpImportSummary s;
  s.files = 1;
  for (int i = 0; i < 500; ++i) s.messages.push_back("m" + std::to_string(i));
  // Only the first 200 messages are listed: m0 to m199 appear, and the other 300 are counted in
  // one line.
  const std::string text = ImportSummaryText(s, 200);
  EXPECT_NE(text.find("m199\n"), std::string::npos);
  EXPECT_EQ(text.find("m200\n"), std::string::npos);
  EXPECT_NE(text.find("… und 300 weitere Meldungen"), std::string::npos);
}

TEST_F(ImportDialogTest, LibraryDialogOffersTheImportedLibrariesBesideTheBundled) {
  const fs::path prog = root_ / "prog";
  // The program folder holds one bundled library, MC_H0, the one the dialog opens on.
  fs::create_directories(prog / "LIB/MC_H0");
  const std::string data = UserDataFolder();
  XtpImportSummary sum;
  // Imports h0.xtp directly, without the import dialog.
  ASSERT_TRUE(ImportXtpFile((root_ / "params/h0.xtp").string(), data + "LIB", data + "SYM", sum));

  TBibselDlg dialog;
  std::string dir = (prog / "LIB").string() + "/", library = "MC_H0", track;
  QTimer::singleShot(0, &dialog, [&] {
    auto* places = Find<QComboBox>(&dialog, "PlacesComboBox");
    ASSERT_EQ(places->count(), 2);
    EXPECT_EQ(places->itemText(0), "Mitgelieferte Bibliotheken");
    EXPECT_EQ(places->itemText(1), "Importierte Bibliotheken");
    places->setCurrentIndex(1);
    // setCurrentIndex does not emit activated, which Qt raises only for user choices, so the test
    // emits it to switch the folder.
    emit places->activated(1);
    EXPECT_EQ(dialog.Folder(), data + "LIB");
    // The imported library is one folder down, like a bundled one.
    dialog.ShowFolder(data + "LIB/Gleise_H0");
    auto* files = Find<QListWidget>(&dialog, "TrackListBox");
    ASSERT_EQ(files->count(), 1);
    // The part number with kind, measures and the file's description, not "G100.sym".
    EXPECT_EQ(files->item(0)->text(), "G100 – Gerade, Länge 100.00 mm – Gerade");
    files->setCurrentRow(0);
    Find<QPushButton>(&dialog, "OKBtn")->click();
  });
  // The last argument is the program folder, with a trailing slash.
  ASSERT_TRUE(dialog.ExecuteTrack(dir, library, track, prog.string() + "/"));
  EXPECT_EQ(dir, data + "LIB/");
  // The library name comes back in upper case, though the folder is "Gleise_H0".
  EXPECT_EQ(library, "GLEISE_H0");
  EXPECT_EQ(track, "G100");
}

}  // namespace
}  // namespace zefkon
