// Selecting, moving, rotating, deleting, the clipboard and undo, driven through editor scripts.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>

#include "editor/script.h"
#include "library/library_test_support.h"
#include "model/connect.h"
#include "model/drawing.h"
#include "model/tracks.h"

namespace zefkon {
namespace {

using testing::ScratchFolder;

const std::string kLib = std::string(ZEFKON_LIB_DIR) + "MC_H0";

std::string Num(double v) {
  std::ostringstream s;
  s.precision(17);
  s << v;
  return s.str();
}

// A line of straights (188.3 mm each) from the origin to the right, in a view of one millimetre
// a pixel, and then select mode.
class Select : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("ZEFKON_CONFIG_DIR", dir_.path().c_str(), 1);
    runner_ = std::make_unique<ScriptRunner>(out_, err_, dir_.path());
  }
  void Run(const std::string& script) {
    std::istringstream in(script);
    ASSERT_EQ(runner_->Run(in), 0) << err_.str();
  }
  void Line(int pieces) {
    Run("start\nwindow -200 -300 800 450\ntrack " + kLib + " 24188\ndo DropTrackButton\nclick 0 0\n");
    for (int i = 1; i < pieces; ++i) Run("click " + Num(End(Track(i - 1), 1)->X) + " 0\n");
    Run("do CursorButton\n");
  }
  Editor& ed() { return runner_->editor(); }
  TZefTrackSet* Track(size_t i) { return AsA<TZefTrackSet>(ed().PlanList.at(i).get()); }
  static TZefConnect* End(TZefTrackSet* t, int k) { return k == 0 ? t->FirstEnd() : t->NextEnd(t->FirstEnd()); }
  // The middle of track i, on its rails.
  std::string Mid(size_t i) {
    TZefConnect *a = End(Track(i), 0), *b = End(Track(i), 1);
    return Num(std::round((a->X + b->X) / 2)) + " " + Num(std::round((a->Y + b->Y) / 2));
  }
  std::ostringstream out_, err_;
  ScratchFolder dir_;
  std::unique_ptr<ScriptRunner> runner_;
};

TEST_F(Select, ShiftClickAddsAndAPlainClickSelectsOneAlone) {
  Line(3);
  Run("click " + Mid(0) + "\nclick " + Mid(2) + " shift\n");
  EXPECT_EQ(ed().SelectList, (TZefSelectList{Track(0), Track(2)}));
  Run("click " + Mid(2) + " shift\n");  // already selected: kept once
  EXPECT_EQ(ed().SelectList.size(), 2u);
  Run("click " + Mid(2) + "\n");
  EXPECT_EQ(ed().SelectList, (TZefSelectList{Track(2)}));
  Run("click 300 300\n");
  EXPECT_TRUE(ed().SelectList.empty());
}

TEST_F(Select, TheRubberBandTakesWhatLiesStrictlyInsideOnVisibleLayers) {
  Line(3);
  Track(1)->Layer = 2;
  ed().Layers.VisibleLayers = 0b1;  // layer 2 hidden (layer 1 is current)
  // Around the first two straights only, and then around all three.
  Run("drag -20 -50 390 50\n");
  EXPECT_EQ(ed().SelectList, (TZefSelectList{Track(0)}));
  Run("click 300 300\ndrag -20 -50 590 50\n");
  EXPECT_EQ(ed().SelectList, (TZefSelectList{Track(0), Track(2)}));
}

// The line follows the dragged track already during the drag, so the outline shows where all of it
// will stand; the release aligns it there.
TEST_F(Select, DraggingOneTrackOfALineMovesTheWholeLine) {
  Line(3);
  Run("press " + Mid(1) + "\nmove " + Num(282) + " 30\n");
  EXPECT_NEAR(End(Track(0), 0)->Y, 30, 1e-9);
  EXPECT_NEAR(End(Track(1), 0)->Y, 30, 1e-9);
  EXPECT_NEAR(End(Track(2), 1)->Y, 30, 1e-9);
  Run("release 282 30\n");
  EXPECT_NEAR(End(Track(0), 0)->Y, 30, 1e-9);
  EXPECT_NEAR(End(Track(2), 1)->Y, 30, 1e-9);
  EXPECT_EQ(ed().UndoList.Count(), 4);  // three placements and the move
  EXPECT_EQ(ed().UndoText(), "Rückgängig: Verschieben");
  Run("do UndoMenu\n");
  EXPECT_EQ(End(Track(0), 0)->Y, 0);
  EXPECT_EQ(End(Track(2), 1)->Y, 0);
  EXPECT_EQ(ed().UndoList.Count(), 3);
  EXPECT_EQ(ed().RedoText(), "Wiederholen: Verschieben");
}

TEST_F(Select, TwoSelectedTracksOfOneNetworkTheLaterOneLeads) {
  Line(3);
  // Track 2 is selected last; dragging moves both, and the network is aligned to track 2.
  Run("click " + Mid(0) + "\nclick " + Mid(2) + " shift\ndrag " + Mid(2) + " 471 40 4 shift\n");
  EXPECT_NEAR(End(Track(2), 0)->Y, 40, 1e-9);
  EXPECT_NEAR(End(Track(1), 0)->Y, 40, 1e-9);
  EXPECT_NEAR(End(Track(0), 0)->Y, 40, 1e-9);
  EXPECT_EQ(ed().UndoList.Count(), 4);  // the whole drag is one step
}

TEST_F(Select, AClickThatChangesNothingLeavesTheHistoryAlone) {
  Line(2);
  ASSERT_EQ(ed().UndoList.Count(), 2);
  Run("click " + Mid(0) + "\n");
  EXPECT_EQ(ed().UndoList.Count(), 2);
  Run("drag " + Mid(0) + " 94 20\n");
  EXPECT_EQ(ed().UndoList.Count(), 3);
  // A click elsewhere, a scroll and a zoom: the move can still be undone.
  Run("click 300 300\nkey S\nkey +\n");
  EXPECT_EQ(ed().UndoList.Count(), 3);
  EXPECT_TRUE(ed().CommandEnabled("UndoMenu"));
  Run("do UndoMenu\n");
  EXPECT_EQ(End(Track(0), 0)->Y, 0);
}

TEST_F(Select, CtrlDragTurnsATrackAboutItsFirstEndAndUndoTurnsItBack) {
  Line(1);
  Run("drag 94 0 94 94 8 ctrl\n");  // a straight is picked near its middle
  TZefConnect *a = End(Track(0), 0), *b = End(Track(0), 1);
  EXPECT_EQ(a->X, 0);
  EXPECT_EQ(a->Y, 0);
  EXPECT_NEAR(std::atan2(b->Y, b->X), std::numbers::pi / 4, 1e-9);
  EXPECT_EQ(ed().EditMode, 1);
  EXPECT_EQ(ed().SelectList.size(), 1u);
  Run("do UndoMenu\n");
  EXPECT_NEAR(b->Y, 0, 1e-9);
  EXPECT_NEAR(b->X, 188.3, 1e-9);
}

TEST_F(Select, ADoubleClickMakesTheAnchorThatStaysOnALaterInsert) {
  Line(3);
  const double x2 = End(Track(2), 1)->X;
  TZefTrackSet* last = Track(2);
  Run("doubleclick " + Mid(2) + "\n");
  EXPECT_EQ(Track(0), last);
  // A piece into the first joint pushes the first straight away; the anchor stays.
  Run("track " + kLib + " 24064\ndo DropTrackButton\nclick 188 0\n");
  ASSERT_EQ(ed().PlanList.size(), 4u);
  EXPECT_NEAR(End(last, 1)->X, x2, 1e-9);
  EXPECT_NEAR(End(Track(1), 0)->X, -64.3, 1e-9);
}

TEST_F(Select, DeleteFreesTheNeighboursAndUndoBringsTheTrackBackJoinedInItsPlace) {
  Line(3);
  TZefTrackSet* middle = Track(1);
  Run("click " + Mid(1) + "\nkey Del\n");
  ASSERT_EQ(ed().PlanList.size(), 2u);
  EXPECT_EQ(End(Track(0), 1)->Partner, nullptr);
  EXPECT_EQ(End(Track(1), 0)->Partner, nullptr);
  Run("do UndoMenu\n");
  ASSERT_EQ(ed().PlanList.size(), 3u);
  // The very track, where it stood in the plan, joined to both neighbours again.
  EXPECT_EQ(Track(1), middle);
  EXPECT_EQ(End(middle, 0)->Partner, End(Track(0), 1));
  EXPECT_EQ(End(Track(0), 1)->Partner, End(middle, 0));
  EXPECT_EQ(End(middle, 1)->Partner, End(Track(2), 0));
  // Redo deletes it again, undo brings it back again.
  Run("do RedoMenu\n");
  ASSERT_EQ(ed().PlanList.size(), 2u);
  EXPECT_EQ(End(Track(0), 1)->Partner, nullptr);
  Run("do UndoMenu\n");
  EXPECT_EQ(Track(1), middle);
}

TEST_F(Select, CopyAndPasteTwiceGiveTwoCopiesAtOneOffset) {
  Line(2);
  Run("click " + Mid(0) + "\ndo CopyMenu\ndo InsertMenu\ndo InsertMenu\n");
  ASSERT_EQ(ed().PlanList.size(), 4u);
  // The window is 1000 × 750 mm: x by 750/50, y by 1000/50.
  for (size_t i : {2u, 3u}) {
    EXPECT_NEAR(End(Track(i), 0)->X, 15, 1e-9);
    EXPECT_NEAR(End(Track(i), 0)->Y, 20, 1e-9);
    EXPECT_EQ(End(Track(i), 0)->Partner, nullptr);
  }
  EXPECT_EQ(ed().SelectList, (TZefSelectList{Track(3)}));
}

TEST_F(Select, CutFromTheMiddleOfALineAndPasteBringsItBackUnjoined) {
  Line(3);
  Run("click " + Mid(1) + "\ndo CutMenu\n");
  ASSERT_EQ(ed().PlanList.size(), 2u);
  EXPECT_EQ(End(Track(0), 1)->Partner, nullptr);
  EXPECT_EQ(End(Track(1), 0)->Partner, nullptr);
  EXPECT_EQ(ed().UndoText(), "Rückgängig: Ausschneiden");
  Run("do InsertMenu\n");
  ASSERT_EQ(ed().PlanList.size(), 3u);
  EXPECT_NEAR(End(Track(2), 0)->X, 188.3 + 15, 1e-9);
  EXPECT_EQ(End(Track(2), 0)->Partner, nullptr);
}

TEST_F(Select, UndoTakesPlacedPiecesBackOneByOneAndRedoLaysThemAgain) {
  Line(2);
  EXPECT_EQ(ed().UndoList.Count(), 2);
  EXPECT_EQ(ed().UndoText(), "Rückgängig: Gleis setzen");
  Run("do UndoMenu\n");
  ASSERT_EQ(ed().PlanList.size(), 1u);
  EXPECT_EQ(End(Track(0), 1)->Partner, nullptr);
  Run("do UndoMenu\n");
  EXPECT_TRUE(ed().PlanList.empty());
  EXPECT_FALSE(ed().CommandEnabled("UndoMenu"));
  Run("do RedoMenu\ndo RedoMenu\n");
  ASSERT_EQ(ed().PlanList.size(), 2u);
  EXPECT_EQ(End(Track(0), 1)->Partner, End(Track(1), 0));
  EXPECT_FALSE(ed().CommandEnabled("RedoMenu"));
}

TEST_F(Select, SelectAllTakesTheVisibleObjectsInPlanOrder) {
  Line(3);
  Track(1)->Layer = 3;
  ed().Layers.VisibleLayers = 0b1;
  Run("do DeleteAllMenu\n");
  EXPECT_EQ(ed().SelectList, (TZefSelectList{Track(0), Track(2)}));
}

TEST_F(Select, ALabelMovesAloneWithAltAndUndoPutsItBack) {
  Line(1);
  TZefName* label = nullptr;
  for (const ObjPtr& item : Track(0)->Items)
    if (auto* n = AsA<TZefName>(item.get())) label = n;
  ASSERT_NE(label, nullptr);
  const double x = label->X, y = label->Y, endX = End(Track(0), 1)->X;
  Run("drag " + Num(std::round(x)) + " " + Num(std::round(y)) + " " + Num(std::round(x)) + " " +
      Num(std::round(y) + 40) + " 4 alt\n");
  EXPECT_NEAR(label->Y, y + 40, 1.0);
  EXPECT_EQ(End(Track(0), 1)->X, endX);
  EXPECT_EQ(ed().UndoText(), "Rückgängig: Beschriftung verschieben");
  EXPECT_EQ(ed().EditMode, 1);
  Run("do UndoMenu\n");
  EXPECT_EQ(label->X, x);
  EXPECT_EQ(label->Y, y);
}

// A clipboard that cannot be written: cut keeps everything; delete needs no file and can be undone.
TEST_F(Select, AFolderThatCannotBeWrittenCostsNoObjectOnCut) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  Line(2);
  const std::string ro = dir_ / "ro/";
  std::filesystem::create_directories(ro);
  ::chmod(ro.c_str(), 0500);
  ed().TempDir = ro;
  Run("click " + Mid(0) + "\ndo CutMenu\n");
  EXPECT_EQ(ed().PlanList.size(), 2u);
  EXPECT_NE(out_.str().find("message: Die Zwischenablage kann nicht geschrieben werden."), std::string::npos);
  Run("key Del\n");
  EXPECT_EQ(ed().PlanList.size(), 1u);
  EXPECT_TRUE(ed().CommandEnabled("UndoMenu"));
  ::chmod(ro.c_str(), 0700);
}

TEST_F(Select, AMissingFolderCostsNoObjectOnCutEvenForRoot) {
  Line(2);
  ed().TempDir = dir_ / "missing/deeper/";
  Run("click " + Mid(0) + "\ndo CutMenu\n");
  EXPECT_EQ(ed().PlanList.size(), 2u);
  Run("key F2\n");
  EXPECT_EQ(ed().PlanList.size(), 1u);
  Run("do UndoMenu\n");
  EXPECT_EQ(ed().PlanList.size(), 2u);
}

// The clipboard is shared by the running copies of the program: copy in one, paste in another.
// A copy that starts while another runs keeps the clipboard; only the first to start after all
// have ended removes it.
TEST_F(Select, RunningCopiesShareTheClipboardAndNoneRemovesItUnderAnother) {
  Line(2);
  Run("click " + Mid(0) + "\ndo CopyMenu\n");
  const std::string clip = dir_ / "COPY.TMP";
  ASSERT_TRUE(IsOwnRegularFile(clip));
  std::ostringstream out2, err2;
  auto second = std::make_unique<ScriptRunner>(out2, err2, dir_.path());
  std::istringstream start("start\nwindow -200 -300 800 450\ndo InsertMenu\n");
  ASSERT_EQ(second->Run(start), 0) << err2.str();
  EXPECT_TRUE(IsOwnRegularFile(clip)) << "a second copy removed the first one's clipboard";
  ASSERT_EQ(second->editor().PlanList.size(), 1u) << "pasted in the other window";
  EXPECT_TRUE(IsA<TZefTrackSet>(second->editor().PlanList[0].get()));

  // The first ends; a third starts while the second runs: the clipboard stays.
  runner_.reset();
  {
    std::ostringstream o, e;
    ScriptRunner third(o, e, dir_.path());
    std::istringstream s3("start\n");
    ASSERT_EQ(third.Run(s3), 0) << e.str();
    EXPECT_TRUE(third.editor().PasteAvailable());
  }
  second.reset();
  // All have ended: the next start removes what was left.
  std::ostringstream o, e;
  ScriptRunner fourth(o, e, dir_.path());
  std::istringstream s4("start\n");
  ASSERT_EQ(fourth.Run(s4), 0) << e.str();
  EXPECT_FALSE(std::filesystem::exists(clip));
  EXPECT_FALSE(fourth.editor().PasteAvailable());
}

// The clipboard's fixed name in a folder others may write: a link planted there is replaced by
// the clipboard (its user's alone), the file it pointed to is never written, and a link or
// another user's file at the name is never offered for pasting.
TEST_F(Select, ALinkPlantedAtTheClipboardIsReplacedNotWrittenThrough) {
  Line(2);
  const std::filesystem::path clip = dir_ / "COPY.TMP", victim = dir_ / "victim.txt";
  { std::ofstream(victim) << "victim"; }
  std::filesystem::create_symlink(victim, clip);
  EXPECT_FALSE(ed().PasteAvailable());
  Run("click " + Mid(0) + "\ndo CopyMenu\n");
  EXPECT_FALSE(std::filesystem::is_symlink(clip));
  std::ifstream in(victim);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "victim");
  struct stat st {};
  ASSERT_EQ(::stat(clip.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 077, 0u);
  EXPECT_TRUE(ed().PasteAvailable());
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(clip.c_str(), 65534, 65534), 0);
    EXPECT_FALSE(ed().PasteAvailable()) << "another user's file at the name";
  }
}

// Without a folder fit for it the program says at start that it cannot keep the clipboard, and
// copying says so too instead of writing somewhere else; undo lives in memory and still works.
TEST_F(Select, WithoutAFolderForTheClipboardTheProgramSaysSo) {
  ed().TempDir.clear();
  ed().TempDirProblem = "Der Ordner \"/tmp/zefkon-0\" gehört einem anderen Benutzer.";
  Line(2);
  EXPECT_NE(out_.str().find("message: Die Zwischenablage ist nicht verfügbar. Der Ordner"),
            std::string::npos)
      << out_.str();
  Run("click " + Mid(0) + "\ndo CutMenu\n");
  EXPECT_EQ(ed().PlanList.size(), 2u) << "nothing is cut that cannot be put on the clipboard";
  EXPECT_NE(out_.str().find("message: Die Zwischenablage kann nicht geschrieben werden. Der Ordner"),
            std::string::npos)
      << out_.str();
  EXPECT_FALSE(ed().PasteAvailable());
  EXPECT_FALSE(std::filesystem::exists("COPY.TMP")) << "written into the current folder instead";
  Run("key Del\ndo UndoMenu\n");
  EXPECT_EQ(ed().PlanList.size(), 2u);
}

// The plan is marked modified, and the history gets a step, exactly when an edit changed it:
// picking up a piece's name, pressing where nothing bends, moving the selection to the layer it
// is on, deleting nothing leave both alone.
TEST_F(Select, OnlyAnEditThatChangesThePlanMarksItModified) {
  struct Case {
    const char* name;
    std::string script;
    bool changes;
  };
  Line(2);
  const std::string mid = Mid(0);
  for (const Case& c : {Case{"Name aufnehmen", "do DropTrackButton\nclick " + mid + " alt\ndo CursorButton\n", false},
                        Case{"Biegen ohne Flexgleis", "do BendButton\nclick " + mid + "\ndo CursorButton\n", false},
                        Case{"Neue Ebene, dieselbe", "click " + mid + "\ndo NeueEbeneMenu\n", false},
                        Case{"Nichts löschen", "click 300 300\ndo DeleteMenu\n", false},
                        Case{"Löschen", "click " + mid + "\ndo DeleteMenu\n", true},
                        Case{"Gleis setzen", "do DropTrackButton\nclick 0 300\ndo CursorButton\n", true}}) {
    ed().Modified = false;
    const int steps = ed().UndoList.Count();
    Run(c.script);
    EXPECT_EQ(ed().Modified, c.changes) << c.name;
    EXPECT_EQ(ed().UndoList.Count(), steps + (c.changes ? 1 : 0)) << c.name;
  }
}

// A command acts on each selected plan object once, however often it is in the selection, and
// on nothing the selection holds that is not a plan object of its own: an end of a track, an
// object outside the plan. A plan of thousands, with selected objects spread through it.
TEST_F(Select, ACommandMovesEachSelectedPlanObjectOnceAndNothingElse) {
  Run("start\n");
  Editor& e = ed();
  for (int i = 0; i < 3000; ++i) e.PlanList.push_back(std::make_unique<TZefText>("T", i, 0));
  auto track = std::make_unique<TZefStraight>(100, 5, 30, 9, 16.5, 1);
  track->AddItem(std::make_unique<TZefConnect>(nullptr, 0, 500, 30, 0, nullptr));
  TZefObj* end = track->Items.front().get();
  e.PlanList.push_back(std::move(track));
  e.PlanChanged();
  TZefText outside("T", -1, 0);
  std::vector<size_t> picked;
  for (size_t i = 2999; i >= 73; i -= 73) picked.push_back(i);
  picked.push_back(0);
  e.SelectList.Clear();
  for (size_t i : picked) e.SelectList.push_back(e.PlanList[i].get());
  for (size_t i : picked) e.SelectList.push_back(e.PlanList[i].get());  // each twice
  e.SelectList.push_back(end);
  e.SelectList.push_back(&outside);
  e.MoveSelectionBy(0, 10);
  for (size_t i = 0; i < 3000; ++i) {
    const bool chosen = std::find(picked.begin(), picked.end(), i) != picked.end();
    EXPECT_EQ(static_cast<TZefText&>(*e.PlanList[i]).Y, chosen ? 10 : 0) << i;
  }
  EXPECT_EQ(static_cast<TZefConnect*>(end)->Y, 500);
  EXPECT_EQ(outside.Y, 0);
}

}  // namespace
}  // namespace zefkon
