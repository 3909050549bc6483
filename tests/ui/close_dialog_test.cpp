// The gap-closing dialog: its controls and their states, the search on its worker thread, stopping,
// moving and saving pieces, and applying a result.
#include "ui/close_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <numbers>

#include "closing/gap_search.h"
#include "closing/piece_list.h"
#include "files/library_builder.h"
#include "library/library_test_support.h"
#include "whole_texts.h"

namespace zefkon {
namespace {

using testing::ReadBytes;
using testing::ScratchFolder;
using testing::WriteBytes;
using testing::WritePlanFile;
constexpr double kPi = std::numbers::pi;

void WriteRow(const std::string& dir, PieceRow row) {
  OwnedList list;
  list.push_back(BuildPiece(TrackDrawing{}, row));
  WritePlanFile(dir + row.stem + ".sym", list);
}

// Runs the event loop for ms milliseconds, as the window does while the user waits.
void Wait(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::msleep(1);
  }
}

class CloseDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteRow(dir.path(), {0, "G231", PieceKind::Straight, "", 231});
    WriteRow(dir.path(), {0, "G119", PieceKind::Straight, "", 119});
    WriteRow(dir.path(), {0, "R2", PieceKind::Curve, "", 0, 437.5, 30});
    WriteRow(dir.path(), {0, "R9", PieceKind::Curve, "", 0, 437.5, 40});
    WriteBytes(dir / "LIBRARY.INI", "*\r\nG231\r\nG119\r\nR9\r\nR2\r\n");
  }
  template <class T>
  T* Find(const char* name) {
    T* w = dlg.findChild<T*>(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  // Lets the window take the search's results until it is done (or 10 s have passed).
  void WaitForSearch() {
    QElapsedTimer t;
    t.start();
    while (dlg.Searching() && t.elapsed() < 10000) Wait(5);
    EXPECT_FALSE(dlg.Searching());
  }
  // Short pieces ticked as well, and no tolerance, and a gap of 1000 km: the enumeration could run for ever.
  void EndlessSearch() {
    WriteRow(dir.path(), {0, "G5", PieceKind::Straight, "", 5});
    WriteRow(dir.path(), {0, "G57", PieceKind::Straight, "", 57.5});
    WriteBytes(dir / "LIBRARY.INI", "G\r\n");
    closing::ClosingTolerances tight;
    tight.LengthTolerance = 0;
    dlg.SetCloseParams(dir.path(), {0, 0, kPi}, {1e9, 0, 0}, tight);
    dlg.FormShow();
  }
  std::vector<std::string> ResultTexts() {
    std::vector<std::string> out;
    auto* list = Find<QListWidget>("CloseResultListBox");
    for (int i = 0; i < list->count(); ++i) out.push_back(list->item(i)->text().toStdString());
    return out;
  }

  ScratchFolder dir;
  TZefCloseDlg dlg{nullptr};
};

TEST_F(CloseDialogTest, ShowFillsTheListAndTheOffsets) {
  dlg.SetCloseParams(dir.path(), {0, 0, kPi}, {462, -3, 0.5 * kPi / 180}, {});
  dlg.FormShow();
  EXPECT_EQ(dlg.windowTitle(), QString::fromUtf8("Schließen"));
  auto* pieces = Find<QListWidget>("UsedTrackCListBox");
  ASSERT_EQ(pieces->count(), 4);
  EXPECT_EQ(pieces->item(0)->text(), "G231     L    231.00");
  EXPECT_EQ(pieces->item(2)->text(), "R9       R    437.50 A     40.00");
  for (int i = 0; i < 4; ++i) EXPECT_EQ(pieces->item(i)->checkState(), Qt::Checked);
  EXPECT_EQ(Find<QLabel>("XOffsetLabel")->text(), "X-Versatz:     462.00");
  EXPECT_EQ(Find<QLabel>("YOffsetLabel")->text(), "Y-Versatz:     -3.00");
  EXPECT_EQ(Find<QLabel>("AngleOffsetLabel")->text(), QString::fromUtf8("Winkelversatz:  0.50°"));
  EXPECT_EQ(Find<QLabel>("FoundLabel")->text(), "0");
  EXPECT_FALSE(Find<QPushButton>("AnwendenBtn")->isEnabled());
  auto* stop = Find<QPushButton>("StopSearchBtn");
  EXPECT_TRUE(stop->isHidden());
  // Laid out, the stop button covers the cancel button below the piece list.
  dlg.show();
  QApplication::processEvents();
  auto* cancel = Find<QPushButton>("CancelBtn");
  EXPECT_EQ(stop->geometry(), cancel->geometry());
  EXPECT_EQ(stop->mapTo(&dlg, QPoint()), cancel->mapTo(&dlg, QPoint()));
  EXPECT_GT(cancel->mapTo(&dlg, QPoint()).y(), pieces->geometry().bottom());
  EXPECT_LT(cancel->mapTo(&dlg, QPoint()).x(), pieces->geometry().right());
  EXPECT_TRUE(CutTexts(&dlg).isEmpty()) << CutTexts(&dlg).join('\n').toStdString();
  dlg.hide();
}

// Ends that meet all but a rounding error show no "-0.00": what rounds to nothing has no sign.
TEST_F(CloseDialogTest, OffsetsThatRoundToNothingHaveNoSign) {
  struct Case {
    double dy, angle;
    const char* y;
    const char* degrees;
  } cases[] = {
      {-1e-9, -1e-12, "Y-Versatz:      0.00", "Winkelversatz:  0.00°"},
      {-0.004, -0.00008, "Y-Versatz:      0.00", "Winkelversatz:  0.00°"},
      {-0.006, -0.0001, "Y-Versatz:     -0.01", "Winkelversatz: -0.01°"},
      {-1234.5, 0, "Y-Versatz:     -1234.50", "Winkelversatz:  0.00°"},
  };
  for (const Case& c : cases) {
    dlg.SetCloseParams(dir.path(), {0, 0, kPi}, {462, c.dy, c.angle}, {});
    dlg.FormShow();
    EXPECT_EQ(Find<QLabel>("YOffsetLabel")->text().toStdString(), c.y);
    EXPECT_EQ(Find<QLabel>("AngleOffsetLabel")->text().toStdString(), c.degrees);
  }
}

TEST_F(CloseDialogTest, SearchFillsTheResultsAndApplies) {
  const closing::GapEnd a{0, 0, kPi}, b{231 + 437.5, 437.5 + 119, kPi / 2};
  dlg.SetCloseParams(dir.path(), a, b, {});
  dlg.FormShow();
  // R9 (40 degrees) is tried before R2 and finds no quarter circle: that line stays, marked.
  Find<QPushButton>("SearchBtn")->click();
  WaitForSearch();
  closing::SearchInput in;
  in.entries = closing::ReadTracks(dir.path());
  in.a = a;
  in.b = b;
  const closing::SearchOutput want = closing::StartSearch(in);
  std::vector<std::string> lines;
  for (const auto& l : want.lines) lines.push_back(l.line);
  EXPECT_EQ(ResultTexts(), lines);
  ASSERT_FALSE(lines.empty());
  auto* results = Find<QListWidget>("CloseResultListBox");
  EXPECT_EQ(results->currentRow(), 0);
  EXPECT_TRUE(Find<QPushButton>("AnwendenBtn")->isEnabled());
  EXPECT_TRUE(Find<QPushButton>("SearchBtn")->isEnabled());
  EXPECT_FALSE(Find<QPushButton>("CancelBtn")->isHidden());
  EXPECT_EQ(Find<QLabel>("FoundLabel")->text().toInt(), dlg.FoundCount);
  for (int i = 0; i < results->count(); ++i)
    EXPECT_EQ(results->item(i)->toolTip().isEmpty(), want.lines[static_cast<size_t>(i)].complete) << i;
  results->setCurrentRow(results->count() - 1);
  Find<QPushButton>("AnwendenBtn")->click();
  EXPECT_TRUE(dlg.CloseAccepted);
  EXPECT_EQ(dlg.CloseResult, lines.back());
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
}

// B behind A: the single-arc search lists a quarter circle that, laid from A, ends 875 mm from B. The
// search's own thread has checked it; the window shows it grey with the reason, and it can still be applied.
TEST_F(CloseDialogTest, ALineThatMissesEndBIsGreyAndSaysByHowMuch) {
  dlg.SetCloseParams(dir.path(), {0, 0, kPi}, {-437.5, 437.5, kPi / 2}, {});
  dlg.FormShow();
  Find<QPushButton>("SearchBtn")->click();
  WaitForSearch();
  ASSERT_EQ(ResultTexts(), std::vector<std::string>{"R2,3,"});
  QListWidgetItem* item = Find<QListWidget>("CloseResultListBox")->item(0);
  EXPECT_EQ(item->toolTip().toStdString(), "Erreicht Ende B nicht: verfehlt Ende B um 875.0 mm");
  EXPECT_EQ(item->foreground().color(), QColor(Qt::gray));
  EXPECT_TRUE(Find<QPushButton>("AnwendenBtn")->isEnabled());
}

TEST_F(CloseDialogTest, AnhaltenStopsALongSearchAndKeepsTheButtonsUsable) {
  EndlessSearch();
  Find<QPushButton>("SearchBtn")->click();
  EXPECT_TRUE(dlg.Searching());
  EXPECT_FALSE(Find<QPushButton>("StopSearchBtn")->isHidden());
  EXPECT_TRUE(Find<QPushButton>("CancelBtn")->isHidden());
  EXPECT_FALSE(Find<QPushButton>("SearchBtn")->isEnabled());
  EXPECT_FALSE(Find<QPushButton>("SaveBtn")->isEnabled());
  EXPECT_FALSE(Find<QPushButton>("UpBtn")->isEnabled());
  Wait(600);  // the busy indicator moves while the window stays responsive
  EXPECT_GT(Find<QProgressBar>("ProgressBar1")->value(), 0);
  EXPECT_TRUE(dlg.Searching());
  Find<QPushButton>("StopSearchBtn")->click();
  WaitForSearch();
  EXPECT_TRUE(Find<QPushButton>("StopSearchBtn")->isHidden());
  EXPECT_FALSE(Find<QPushButton>("CancelBtn")->isHidden());
  EXPECT_TRUE(Find<QPushButton>("SearchBtn")->isEnabled());
  EXPECT_EQ(Find<QProgressBar>("ProgressBar1")->value(), 0);
  EXPECT_FALSE(Find<QPushButton>("AnwendenBtn")->isEnabled());
}

TEST_F(CloseDialogTest, ClosingTheWindowDuringASearchEndsIt) {
  EndlessSearch();
  Find<QPushButton>("SearchBtn")->click();
  dlg.reject();
  EXPECT_FALSE(dlg.Searching());
  EXPECT_FALSE(dlg.CloseAccepted);
  EXPECT_TRUE(dlg.CloseResult.empty());
}

TEST_F(CloseDialogTest, UpDownKeepTheMarksAndSaveWritesTheOrder) {
  dlg.SetCloseParams(dir.path(), {0, 0, kPi}, {462, 0, 0}, {});
  dlg.FormShow();
  auto* pieces = Find<QListWidget>("UsedTrackCListBox");
  pieces->item(1)->setCheckState(Qt::Unchecked);  // G119
  pieces->setCurrentRow(1);
  Find<QPushButton>("UpBtn")->click();
  EXPECT_EQ(pieces->item(0)->text().left(4), "G119");
  EXPECT_EQ(pieces->item(0)->checkState(), Qt::Unchecked);
  EXPECT_EQ(pieces->currentRow(), 0);
  Find<QPushButton>("UpBtn")->click();  // already first
  EXPECT_EQ(pieces->currentRow(), 0);
  pieces->setCurrentRow(3);
  Find<QPushButton>("DownBtn")->click();  // already last
  EXPECT_EQ(pieces->currentRow(), 3);
  pieces->setCurrentRow(2);  // R9 below R2
  Find<QPushButton>("DownBtn")->click();
  EXPECT_EQ(pieces->item(3)->text().left(2), "R9");
  Find<QPushButton>("SaveBtn")->click();
  const std::string saved = ReadBytes(dir / "LIBRARY.INI");
  EXPECT_NE(saved.find("*\r\nG231     L    231.00\r\nR2       R    437.50 A     30.00\r\nR9 "), std::string::npos);
  EXPECT_EQ(saved.find("G119"), std::string::npos);
  // The next show follows the file.
  dlg.FormShow();
  EXPECT_EQ(pieces->item(0)->text().left(4), "G231");
  EXPECT_EQ(pieces->item(3)->text().left(4), "G119");
  EXPECT_EQ(pieces->item(3)->checkState(), Qt::Unchecked);
}

}  // namespace
}  // namespace zefkon
