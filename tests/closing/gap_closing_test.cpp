// Applying a result line in the editor: pieces laid from end A, turned for negative counts, double closing,
// and the messages for pieces that cannot be laid.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

#include "closing/gap_search.h"
#include "closing/line_reach.h"
#include "editor/editor.h"
#include "editor/gap_reach.h"
#include "editor/network.h"
#include "files/library_builder.h"
#include "library/library_test_support.h"
#include "model/connect.h"
#include "model/tracks.h"
#include "support/fake_host.h"
#include "support/recording_canvas.h"

namespace zefkon {
namespace {

using testing::FakeHost;
using testing::RecordingCanvas;
using testing::ScratchFolder;
using testing::WritePlanFile;
constexpr double kHalfPi = std::numbers::pi / 2;

void WriteRow(const std::string& dir, PieceRow row) {
  TrackDrawing drawing;
  drawing.SleeperWidth = 2.6, drawing.SleeperLength = 29, drawing.SleeperSpacing = 6.9, drawing.TrackWidth = 18.3;
  drawing.RailWidth = 0.9, drawing.BarLength = 29;
  OwnedList list;
  list.push_back(BuildPiece(drawing, row));
  WritePlanFile(dir + row.stem + ".sym", list);
}

// A straight of the plan between two points; its ends point into it.
TZefTrackSet* AddStraight(Editor& ed, double x1, double y1, double x2, double y2) {
  const double len = std::hypot(x2 - x1, y2 - y1), a = std::atan2(y2 - y1, x2 - x1);
  auto t = std::make_unique<TZefStraight>(len);
  t->AddItem(std::make_unique<TZefConnect>(nullptr, x1, y1, 29, a, nullptr));
  t->AddItem(std::make_unique<TZefConnect>(nullptr, x2, y2, 29, a + std::numbers::pi, nullptr));
  TZefTrackSet* p = t.get();
  ed.PlanList.push_back(std::move(t));
  return p;
}
TZefConnect& EndOf(TZefTrackSet* t, int k) { return *AsA<TZefConnect>(t->Items[static_cast<size_t>(k)].get()); }

// Notes, at every full repaint, how many objects are selected and how many dialogs were shown.
class RepaintWatchingHost : public FakeHost {
 public:
  Editor* editor = nullptr;
  std::vector<std::pair<std::size_t, std::size_t>> repaintsAt;  // (dialogs so far, selected)
  void RequestRepaint() override {
    FakeHost::RequestRepaint();
    if (editor) repaintsAt.emplace_back(closeRequests.size(), editor->SelectList.size());
  }
};

class GapClosingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string libs = root.path() + "LIB/", lib = libs + "ROCO_H0/";
    WriteRow(lib, {0, "G231", PieceKind::Straight, "", 231});
    WriteRow(lib, {0, "G119", PieceKind::Straight, "", 119});
    WriteRow(lib, {0, "R2", PieceKind::Curve, "", 0, 437.5, 30});
    editor = std::make_unique<Editor>(host, &canvas, root.path());
    host.editor = editor.get();
    editor->Startup(root / "ZEFKON.INI");
    editor->View.ScreenRight = 800;
    editor->View.ScreenBottom = 600;
    editor->View.SetWindow(-300, -800, 1000, 1000);
    editor->Settings.TrackLibraryDir = libs;
    editor->Settings.CurrentLibrary = "roco_h0";  // any case
    a = AddStraight(*editor, -230, 0, 0, 0);
  }
  // End B where a run of 231, a quarter circle of 437.5 and a run of 119 arrive (mirrored for -1).
  TZefTrackSet* AddB(double sign) {
    const double x = 231 + 437.5, y = sign * (437.5 + 119);
    return AddStraight(*editor, x, y, x, y + sign * 230);
  }

  // A left click at a point of the plan.
  void Click(double x, double y) {
    MouseEvent e;
    editor->View.WorldToScreen(x, y, e.x, e.y);
    e.button = MouseButton::Left;
    e.leftHeld = true;
    editor->MouseDown(e);
    e.leftHeld = false;
    editor->MouseUp(e);
  }

  ScratchFolder root;
  RepaintWatchingHost host;
  RecordingCanvas canvas{{0, 0, 800, 600}};
  std::unique_ptr<Editor> editor;
  TZefTrackSet* a = nullptr;
};

TEST_F(GapClosingTest, TheSearchResultIsLaidFromEndAAndMeetsEndB) {
  for (double sign : {1.0, -1.0}) {
    SCOPED_TRACE(sign);
    editor->PlanList.clear();
    a = AddStraight(*editor, -230, 0, 0, 0);
    TZefTrackSet* b = AddB(sign);
    host.closeRequests.clear();
    // The line the search finds for this gap is the line the editor lays.
    closing::SearchInput in;
    in.entries = closing::ReadTracks(root.path() + "LIB/ROCO_H0/");
    for (auto& e : in.entries) e.ticked = true;
    in.a = {0, 0, std::numbers::pi};
    in.b = {EndOf(b, 0).X, EndOf(b, 0).Y, EndOf(b, 0).Angle};
    const closing::SearchOutput found = closing::StartSearch(in);
    ASSERT_EQ(found.lines.size(), 1u);
    EXPECT_TRUE(found.lines[0].complete);
    host.closeAnswers = {found.lines[0].line};
    editor->Settings.DoubleClosing = true;
    EXPECT_EQ(editor->RunGapClosing(*a, EndOf(a, 1), *b, EndOf(b, 0)), "");

    ASSERT_EQ(host.closeRequests.size(), 1u);
    const CloseRequest& r = host.closeRequests[0];
    EXPECT_EQ(r.libraryDir, root.path() + "LIB/ROCO_H0/");
    EXPECT_EQ(r.bx, EndOf(b, 0).X);
    EXPECT_EQ(r.angleTolerance, editor->Settings.AngleTolerance);
    // 1 + 3 + 1 pieces after the two tracks; the last one's free end lies on end B, head on.
    ASSERT_EQ(editor->PlanList.size(), 7u);
    auto* last = AsA<TZefTrackSet>(editor->PlanList.back().get());
    TZefConnect* joined = AsA<TZefConnect>(EndOf(b, 0).Partner);
    ASSERT_NE(joined, nullptr);
    EXPECT_EQ(EndOf(b, 0).PartnerSet, last);
    EXPECT_NEAR(joined->X, EndOf(b, 0).X, 0.01);
    EXPECT_NEAR(joined->Y, EndOf(b, 0).Y, 0.01);
    EXPECT_NEAR(std::remainder(joined->Angle - EndOf(b, 0).Angle - std::numbers::pi, 2 * std::numbers::pi), 0, 1e-6);
    // Every laid piece is joined on both sides and lies on the current layer.
    for (std::size_t i = 2; i < editor->PlanList.size(); ++i) {
      auto* t = AsA<TZefTrackSet>(editor->PlanList[i].get());
      EXPECT_EQ(t->Layer, editor->Layers.CurrentLayer);
      EXPECT_EQ(t->FirstFreeEnd(), nullptr) << i;
    }
    EXPECT_TRUE(editor->Modified);
    EXPECT_TRUE(host.errors.empty());
  }
}

TEST_F(GapClosingTest, WithoutDoubleClosingEndBStaysFree) {
  TZefTrackSet* b = AddB(1);
  host.closeAnswers = {"G231,1,R2,3,G119,1,"};
  editor->Settings.DoubleClosing = false;
  EXPECT_EQ(editor->RunGapClosing(*a, EndOf(a, 1), *b, EndOf(b, 0)),
            "Nicht verbunden: das letzte Gleisende liegt 0,0 mm von Ende B entfernt; \"Fügen\" verbindet die beiden.");
  EXPECT_EQ(editor->PlanList.size(), 7u);
  EXPECT_EQ(EndOf(b, 0).Partner, nullptr);
  auto* last = AsA<TZefTrackSet>(editor->PlanList.back().get());
  ASSERT_NE(last->FirstFreeEnd(), nullptr);
  EXPECT_NEAR(last->FirstFreeEnd()->X, EndOf(b, 0).X, 0.01);
}

// A line that does not end on B is laid but never joined to B: a joint holds only ends that meet.
TEST_F(GapClosingTest, ALineThatMissesEndBIsLaidButNeverJoinedToIt) {
  struct Case {
    const char* what;
    double bx, by;  // where end B lies; the line always ends at (668.5, 556.5)
  } cases[] = {
      {"B behind A", -900, 556.5},
      {"B 3 mm beside the line's end", 668.5 + 3, 556.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    editor->PlanList.clear();
    a = AddStraight(*editor, -230, 0, 0, 0);
    TZefTrackSet* b = AddStraight(*editor, c.bx, c.by, c.bx, c.by + 230);
    host.closeAnswers = {"G231,1,R2,3,G119,1,"};
    editor->Settings.DoubleClosing = true;
    const std::string note = editor->RunGapClosing(*a, EndOf(a, 1), *b, EndOf(b, 0));
    EXPECT_EQ(editor->PlanList.size(), 7u);
    EXPECT_EQ(EndOf(b, 0).Partner, nullptr);
    EXPECT_EQ(note, "Nicht verbunden: die gelegten Gleise verfehlen Ende B um " +
                        ShownNumber(std::hypot(c.bx - 668.5, c.by - 556.5), 1) + " mm.");
    // The check the dialog and the command line use says the same, with the distance.
    const closing::LineReach reach =
        closing::LineChecker(root.path() + "LIB/ROCO_H0/")
            .Check("G231,1,R2,3,G119,1,", {0, 0, std::numbers::pi}, {EndOf(b, 0).X, EndOf(b, 0).Y, EndOf(b, 0).Angle},
                   2.0, std::numbers::pi / 180);
    EXPECT_FALSE(reach.reaches);
    EXPECT_NEAR(reach.distance, std::hypot(c.bx - 668.5, c.by - 556.5), 0.01);
    EXPECT_NE(reach.Reason().find("verfehlt Ende B um"), std::string::npos) << reach.Reason();
  }
}

TEST_F(GapClosingTest, TheReachCheckAcceptsTheLineThatMeetsBAndNamesAMissingPiece) {
  TZefTrackSet* b = AddB(1);
  const closing::GapEnd ga{0, 0, std::numbers::pi}, gb{EndOf(b, 0).X, EndOf(b, 0).Y, EndOf(b, 0).Angle};
  const std::string lib = root.path() + "LIB/ROCO_H0/";
  closing::LineChecker checker(lib);
  const closing::LineReach good = checker.Check("G231,1,R2,3,G119,1,", ga, gb, 2.0, std::numbers::pi / 180);
  EXPECT_TRUE(good.reaches) << good.Reason();
  EXPECT_LT(good.distance, 0.01);
  // Turned the other way, the curves lead off to the other side.
  EXPECT_FALSE(checker.Check("G231,1,R2,-3,G119,1,", ga, gb, 2.0, std::numbers::pi / 180).reaches);
  const closing::LineReach missing = checker.Check("G231,1,X9,2,", ga, gb, 2.0, std::numbers::pi / 180);
  EXPECT_FALSE(missing.reaches);
  EXPECT_EQ(missing.Reason(), "Kann Gleis X9 nicht finden");
}

TEST_F(GapClosingTest, CancelLaysNothing) {
  TZefTrackSet* b = AddB(1);
  editor->RunGapClosing(*a, EndOf(a, 1), *b, EndOf(b, 0));
  EXPECT_EQ(editor->PlanList.size(), 2u);
  EXPECT_FALSE(editor->Modified);
  EXPECT_EQ(host.closeRequests.size(), 1u);
}

TEST_F(GapClosingTest, APieceThatIsGoneIsReportedAndTheRestIsLaid) {
  TZefTrackSet* b = AddB(1);
  editor->Settings.DoubleClosing = true;
  host.closeAnswers = {"G231,1,X9,2,R2,3,G119,x,"};
  // The three curves end 119 mm short of B, facing it.
  EXPECT_EQ(editor->RunGapClosing(*a, EndOf(a, 1), *b, EndOf(b, 0)),
            "Nicht verbunden: die gelegten Gleise verfehlen Ende B um 119,0 mm.");
  EXPECT_EQ(host.errors, std::vector<std::string>{"Kann Gleis X9 nicht finden"});
  // G231 and three curves; the unreadable count lays nothing; no double closing after a failure.
  EXPECT_EQ(editor->PlanList.size(), 6u);
  EXPECT_EQ(EndOf(b, 0).Partner, nullptr);
}

// After the picks the status bar says how far the last end stays from B whenever it is left unjoined;
// the mode's own prompt, taken back as the picks end, does not take the note with it.
TEST_F(GapClosingTest, TheStatusBarSaysHowFarAnUnjoinedLastEndIsFromB) {
  struct Case {
    const char* what;
    bool doubleClosing;
    const char* line;
    double shift;  // B moved along x
    const char* status;
  } cases[] = {
      {"joined", true, "G231,1,R2,3,G119,1,", 0, ""},
      {"Doppelschließen off", false, "G231,1,R2,3,G119,1,", 0.3,
       "Nicht verbunden: das letzte Gleisende liegt 0,3 mm von Ende B entfernt; \"Fügen\" verbindet die beiden."},
      {"B 3 mm beside", true, "G231,1,R2,3,G119,1,", 3, "Nicht verbunden: die gelegten Gleise verfehlen Ende B um 3,0 mm."},
      {"turned one degree", true, "G231,1,R2,3,G119,1,", 0, "Nicht verbunden: die gelegten Gleise treffen Ende B um 1,5° verdreht."},
      {"cancelled", true, "", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    editor->PlanList.clear();
    a = AddStraight(*editor, -230, 0, 0, 0);
    const double x = 231 + 437.5 + c.shift, y = 437.5 + 119;
    const double turn = std::string(c.what) == "turned one degree" ? 1.5 * std::numbers::pi / 180 : 0;
    TZefTrackSet* b = AddStraight(*editor, x, y, x + 230 * std::sin(turn), y + 230 * std::cos(turn));
    host.closeAnswers.clear();
    if (*c.line) host.closeAnswers = {c.line};
    editor->Settings.DoubleClosing = c.doubleClosing;
    ASSERT_TRUE(editor->RunCommand("CloseButton"));
    Click(0, 0);
    Click(x, y);
    EXPECT_EQ(host.status, c.status);
    EXPECT_EQ(EndOf(b, 0).Partner != nullptr, std::string(c.what) == "joined");
  }
}

TEST_F(GapClosingTest, PickedEndsLeaveNoHighlightBehindWhetherAppliedOrCancelled) {
  TZefTrackSet* b = AddB(1);
  const double bx = EndOf(b, 0).X, by = EndOf(b, 0).Y;
  for (const bool apply : {false, true}) {
    SCOPED_TRACE(apply);
    host.closeAnswers.clear();
    if (apply) host.closeAnswers = {"G231,1,R2,3,G119,1,"};
    host.closeRequests.clear();
    host.repaintsAt.clear();
    ASSERT_TRUE(editor->RunCommand("CloseButton"));
    Click(0, 0);
    Click(bx, by);
    ASSERT_EQ(host.closeRequests.size(), 1u);
    // Every picture drawn once the dialog has closed shows nothing selected: a picked track drawn
    // as selected there would stay on the screen.
    std::size_t after = 0;
    for (const auto& [dialogs, selected] : host.repaintsAt)
      if (dialogs == 1) {
        ++after;
        EXPECT_EQ(selected, 0u);
      }
    EXPECT_GE(after, 1u);
    EXPECT_TRUE(editor->SelectList.empty());
    EXPECT_EQ(editor->EditMode, 1);
  }
  EXPECT_EQ(editor->PlanList.size(), 7u);
}

}  // namespace
}  // namespace zefkon
