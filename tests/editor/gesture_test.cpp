// Gestures that something interrupts: a key or menu entry while a button is held, a release that a
// dialog took, and turns that must come back exactly; turning inside a closed loop.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <sstream>

#include "editor/gap_reach.h"
#include "editor/script.h"
#include "support/scripted_editor.h"
#include "library/library_test_support.h"
#include "model/connect.h"
#include "model/record.h"
#include "model/tracks.h"

namespace zefkon {
namespace {

using testing::ScratchFolder;

using testing::Num;
const std::string& kBin = testing::kBundled;
const std::string& kLib = testing::kMcH0;

class Gesture : public testing::ScriptedEditorTest {
 protected:
  // Three straights in a line from the origin, joined, and select mode.
  void Line() {
    Run("track " + kLib + " 24188\ndo DropTrackButton\nclick 0 0\n");
    for (int i = 0; i < 2; ++i) Run("click " + Num(Track(ed().PlanList.size() - 1)->NextEnd(Track(ed().PlanList.size() - 1)->FirstEnd())->X) + " 0\n");
    Run("do CursorButton\n");
  }
  // Every joint of the plan: the number of them, and whether all hold ends that meet.
  std::pair<int, bool> Joints() {
    int n = 0;
    bool meet = true;
    for (const ObjPtr& o : ed().PlanList)
      if (auto* t = AsA<TZefTrackSet>(o.get()))
        for (TZefConnect* e = t->FirstEnd(); e; e = t->NextEnd(e))
          if (e->Partner) {
            ++n;
            meet = meet && EndsMeet(*e, *e->Partner, ed().Settings.LengthTolerance, ed().Settings.AngleTolerance);
          }
    return {n, meet};
  }
};

// A key or menu entry that changes the mode while a selection is dragged: the drag ends in select
// mode first, so its networks follow and no joint is left apart.
TEST_F(Gesture, AModeChangeDuringADragFinishesTheMoveFirst) {
  for (const char* interrupt : {"key F10", "key F11", "key F12", "do ConnectButton", "do TextButton", "key F6"}) {
    SCOPED_TRACE(interrupt);
    Run("do Neu1\nanswer no\n");
    Line();
    ASSERT_EQ(Joints(), std::make_pair(4, true));
    Run("click 94 0\npress 94 0\nmove 150 60\nmove 194 100\n" + std::string(interrupt) + "\nrelease 194 100\n");
    EXPECT_FALSE(ed().MouseIsDown);
    const auto [joints, meet] = Joints();
    EXPECT_EQ(joints, 4);
    EXPECT_TRUE(meet);
    // The whole line moved with the dragged piece.
    EXPECT_NEAR(Track(0)->FirstEnd()->Y, 100, 1e-6);
    Run("do CursorButton\n");
  }
}

// A press whose release a dialog took (here: the message that the ends cannot be joined) leaves no
// button held: the next move with no button draws no rubber band and starts nothing.
TEST_F(Gesture, AReleaseThatADialogTookEndsTheGesture) {
  Line();
  const double xEnd = Track(2)->NextEnd(Track(2)->FirstEnd())->X;
  MouseEvent press;
  ed().View.WorldToScreen(100, 200, press.x, press.y);
  press.button = MouseButton::Left;
  press.leftHeld = true;
  ed().SelectList.Clear();
  ed().MouseDown(press);  // a band would start here
  ASSERT_TRUE(ed().MouseIsDown);
  MouseEvent move;
  ed().View.WorldToScreen(xEnd, 200, move.x, move.y);
  ed().MouseMove(move);  // no button held: the release went elsewhere
  EXPECT_FALSE(ed().MouseIsDown);
  ed().MouseMove(move);
  ed().MouseUp(move);
  EXPECT_TRUE(ed().SelectList.empty());
  // The same through the connect mode's message box, as a user meets it: two free ends of one
  // network; the script presses and moves on with no button held.
  Run("do ConnectButton\nclick 0 0\npress " + Num(xEnd) + " 0\n");
  EXPECT_NE(out_.str().find("Schließen nicht möglich"), std::string::npos) << out_.str();
  ASSERT_TRUE(ed().MouseIsDown);
  MouseEvent free;
  ed().View.WorldToScreen(400, 300, free.x, free.y);
  ed().MouseMove(free);
  EXPECT_FALSE(ed().MouseIsDown);
}

TEST_F(Gesture, TurningAPieceInsideAClosedLoopIsRefusedWithAWord) {
  // Twelve curves of 30 degrees close a circle; the connect mode joins its last gap.
  Run("track " + kLib + " 24130\ndo DropTrackButton\nclick 0 0\n");
  for (int i = 1; i < 12; ++i) {
    TZefTrackSet* last = Track(ed().PlanList.size() - 1);
    // The free end away from where the circle began.
    TZefConnect* free = nullptr;
    for (TZefConnect* e = last->FirstEnd(); e; e = last->NextEnd(e))
      if (!e->Partner && (!free || std::hypot(e->X, e->Y) > std::hypot(free->X, free->Y))) free = e;
    ASSERT_NE(free, nullptr);
    Run("click " + Num(free->X) + " " + Num(free->Y) + "\n");
  }
  TZefConnect* gap = Track(11)->FirstFreeEnd();
  ASSERT_NE(gap, nullptr);
  Run("do ConnectButton\nclick " + Num(gap->X) + " " + Num(gap->Y) + "\n");
  ASSERT_EQ(Joints(), std::make_pair(24, true));
  const std::string before = out_.str();
  // The menu entry, and a right click in the place mode.
  Run("do CursorButton\nclick " + Num(Track(5)->FirstEnd()->X) + " " + Num(Track(5)->FirstEnd()->Y) + "\n");
  ed().SelectList.Clear();
  ed().SelectList.push_back(Track(5));
  Run("do TurnMenu\n");
  EXPECT_NE(out_.str().find(std::string("status: ") + Editor::kTurnInLoop), std::string::npos) << out_.str();
  EXPECT_EQ(Joints(), std::make_pair(24, true));
  out_.str("");
  TZefConnect* e = Track(3)->FirstEnd();
  const double mx = e->X, my = e->Y;
  Run("do DropTrackButton\nclick " + Num(mx) + " " + Num(my) + " right\n");
  EXPECT_NE(out_.str().find(Editor::kTurnInLoop), std::string::npos) << out_.str();
  EXPECT_EQ(Joints(), std::make_pair(24, true));
  (void)before;
}

// A Ctrl-drag turns an accessory about the centre its box had at the press; undo turns it back
// exactly, however many steps the drag took.
TEST_F(Gesture, UndoTakesBackACtrlDragTurnOfAnAccessoryExactly) {
  Run("symbol " + kBin + "SYM BAHNHOF\ndo GraphButton\nclick 100 50\ndo CursorButton\n");
  ASSERT_EQ(ed().PlanList.size(), 1u);
  TZefObj* s = ed().PlanList[0].get();
  Bounds before;
  s->GetBounds(before.MinX, before.MinY, before.MaxX, before.MaxY);
  // A point on the accessory's outline to grab it by.
  double gx = 0, gy = 0;
  bool found = false;
  for (int i = 0; i <= 200 && !found; ++i) {
    const double x = before.MinX + (before.MaxX - before.MinX) * i / 200.0;
    for (double y : {before.MinY, before.MaxY}) {
      TZefObj *o = nullptr, *part = nullptr;
      if (!found && ed().HitObject(x, y, o, part) && o == s) {
        gx = x, gy = y;
        found = true;
      }
    }
  }
  ASSERT_TRUE(found);
  Run("drag " + Num(gx) + " " + Num(gy) + " " + Num(gx + 60) + " " + Num(gy + 140) + " 17 ctrl\n");
  Bounds turned;
  s->GetBounds(turned.MinX, turned.MinY, turned.MaxX, turned.MaxY);
  ASSERT_GT(std::fabs(turned.MaxX - before.MaxX) + std::fabs(turned.MaxY - before.MaxY), 1.0);
  Run("do UndoMenu\n");
  Bounds back;
  s->GetBounds(back.MinX, back.MinY, back.MaxX, back.MaxY);
  EXPECT_NEAR(back.MinX, before.MinX, 1e-6);
  EXPECT_NEAR(back.MinY, before.MinY, 1e-6);
  EXPECT_NEAR(back.MaxX, before.MaxX, 1e-6);
  EXPECT_NEAR(back.MaxY, before.MaxY, 1e-6);
}

// Escape during a gesture puts the plan back as it was before the press and records nothing.
TEST_F(Gesture, EscapeCancelsEveryGestureInProgress) {
  Line();
  const auto plan = [&] {
    std::string bytes;
    for (const ObjPtr& o : ed().PlanList) {
      RecordWriter w(bytes);
      o->WriteRecord(w);
      if (auto* set = AsA<TZefSet>(o.get()))
        for (const ObjPtr& item : set->Items) item->WriteRecord(w);
    }
    return bytes;
  };
  struct Case {
    const char* what;
    std::string setup, gesture;
  } cases[] = {
      {"a drag of the selection", "click 94 0\n", "press 94 0\nmove 150 60\nmove 194 100\n"},
      {"a rotation", "", "press 94 0 ctrl\nmove 120 40\nmove 94 90\n"},
      {"a rubber band", "", "press -50 -100\nmove 300 100\n"},
      {"a label move", "", "press 94 0 alt\nmove 94 40\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Run("do CursorButton\n" + c.setup);
    const std::string before = plan();
    const int steps = ed().UndoList.Count();
    Run(c.gesture + "key Escape\n");
    EXPECT_FALSE(ed().MouseIsDown);
    EXPECT_EQ(plan(), before);
    EXPECT_EQ(ed().UndoList.Count(), steps);
    EXPECT_EQ(ed().EditMode, 1);
    // The release that follows does nothing more.
    Run("release 194 100\n");
    EXPECT_EQ(plan(), before);
    EXPECT_EQ(ed().UndoList.Count(), steps);
    EXPECT_EQ(Joints(), std::make_pair(4, true));
  }
}

TEST_F(Gesture, EscapeDropsAHalfMadePickOfTwoEnds) {
  Line();
  const double xEnd = Track(2)->NextEnd(Track(2)->FirstEnd())->X;
  for (const char* mode : {"do ConnectButton", "do CloseButton", "do TurnButton"}) {
    SCOPED_TRACE(mode);
    Run(std::string(mode) + "\nclick " + Num(xEnd) + " 0\n");
    ASSERT_FALSE(ed().SelectList.empty());
    Run("key Escape\n");
    EXPECT_TRUE(ed().SelectList.empty());
    EXPECT_EQ(ed().EditMode, 1);
  }
  // The clearance route: its picked ends are dropped, the picking goes on.
  Run("answer profile 200 40 0 100 neu\ndo Lichtraumprofil\nclick 0 0\n");
  ASSERT_EQ(ed().EditMode, 13);
  ASSERT_EQ(ed().DriveList.size(), 1u);
  Run("key Escape\n");
  EXPECT_TRUE(ed().DriveList.empty());
}

TEST_F(Gesture, UndoAndRedoWalkTheHistoryAndTheSavedStateClearsTheMark) {
  Line();  // three placements
  Run("click 94 0\ndrag 94 0 94 50\n");
  Run("save " + (dir_ / "plan.glp") + "\n");
  ed().UndoList.MarkSaved();
  ed().Modified = false;
  Run("key Del\n");
  EXPECT_TRUE(ed().Modified);
  EXPECT_EQ(ed().UndoText(), "Rückgängig: Löschen");
  Run("do UndoMenu\n");
  EXPECT_FALSE(ed().Modified);  // back where it was saved
  EXPECT_EQ(ed().RedoText(), "Wiederholen: Löschen");
  Run("do UndoMenu\n");
  EXPECT_TRUE(ed().Modified);
  EXPECT_EQ(Track(0)->FirstEnd()->Y, 0);
  Run("do RedoMenu\n");
  EXPECT_FALSE(ed().Modified);
  // A new command drops what could be redone.
  Run("click 400 300\ndo DropTrackButton\nclick 600 300 shift\n");
  EXPECT_FALSE(ed().RedoAvailable());
  EXPECT_TRUE(ed().Modified);
  // Undo everything: back to the empty plan the history began with.
  while (ed().UndoAvailable()) Run("do UndoMenu\n");
  EXPECT_TRUE(ed().PlanList.empty());
}

}  // namespace
}  // namespace zefkon
