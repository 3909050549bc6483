// The history's own rules: the bound on its memory, redo dropped by a new step, the saved mark;
// and what the editor's moves, turns and deletions leave in it.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "editor/editor.h"
#include "editor/network.h"
#include "editor/undo.h"
#include "support/fake_host.h"
#include "support/plan_factory.h"
#include "support/random_editor.h"
#include "support/recording_canvas.h"

namespace zefkon {
namespace {

// A record that only claims a size and counts how often it was undone and redone.
class SizedRecord : public TZefUndoObj {
 public:
  SizedRecord(std::size_t bytes, int& undone) : bytes_(bytes), undone_(undone) {}
  void Undo(OwnedList&) override { ++undone_; }
  void Redo(OwnedList&) override { --undone_; }
  std::size_t Bytes() const override { return bytes_; }
  void Touches(const OwnedList&, const Announce&, const Announce&) const override {}  // no plan object

 private:
  std::size_t bytes_;
  int& undone_;
};

std::unique_ptr<TZefHistoryStep> Step(const std::string& name, std::size_t bytes, int& undone) {
  auto step = std::make_unique<TZefHistoryStep>();
  step->name = name;
  step->records.push_back(std::make_unique<SizedRecord>(bytes, undone));
  return step;
}

TEST(History, DropsTheOldestStepsBeyondTheBoundButKeepsTheLast) {
  struct Case {
    const char* what;
    std::size_t stepBytes;
    int pushed;
    std::size_t kept;
  } cases[] = {
      {"small steps are all kept", 1000, 300, 300},
      {"large steps: as many as fit in the bound", std::size_t{10} << 20, 150, 25},
      {"middling steps: as many as fit in the bound", std::size_t{2} << 20, 200, 127},
      {"a step beyond the bound on its own: the last is kept", std::size_t{300} << 20, 3, 1},
  };
  for (const Case& c : cases) {
    TZefUndoList history;
    int undone = 0;
    OwnedList plan;
    for (int i = 0; i < c.pushed; ++i) history.Push(Step("S" + std::to_string(i), c.stepBytes, undone));
    EXPECT_EQ(history.Steps(), c.kept) << c.what;
    EXPECT_EQ(history.UndoName(), "S" + std::to_string(c.pushed - 1)) << c.what;
    EXPECT_TRUE(history.Steps() == 1 || history.Bytes() <= TZefUndoList::kMaxBytes) << c.what;
    // Everything kept can be undone, the newest first.
    while (history.CanUndo()) history.Undo(plan);
    EXPECT_EQ(undone, static_cast<int>(c.kept)) << c.what;
  }
}

TEST(History, ANewStepDropsRedoAndTheSavedMarkFollowsTheSteps) {
  TZefUndoList history;
  int undone = 0;
  OwnedList plan;
  history.Push(Step("A", 10, undone));
  history.Push(Step("B", 10, undone));
  history.MarkSaved();
  EXPECT_TRUE(history.AtSaved());
  EXPECT_EQ(history.Undo(plan), "B");
  EXPECT_FALSE(history.AtSaved());
  EXPECT_EQ(history.RedoName(), "B");
  EXPECT_EQ(history.Redo(plan), "B");
  EXPECT_TRUE(history.AtSaved());
  // Back behind the saved state and on with a new step: the saved state can never come back.
  history.Undo(plan);
  history.Push(Step("C", 10, undone));
  EXPECT_FALSE(history.CanRedo());
  EXPECT_EQ(history.UndoName(), "C");
  EXPECT_FALSE(history.AtSaved());
  history.Undo(plan);
  EXPECT_FALSE(history.AtSaved());
  EXPECT_EQ(history.Undo(plan), "A");
  EXPECT_EQ(history.Undo(plan), "");
}

// An editor on a plan of lines of joined tracks (as files hold them: their joints aligned).
struct PlanEditor {
  testing::FakeHost host;
  testing::RecordingCanvas canvas{{0, 0, 1000, 750}};
  Editor editor{host, &canvas, "/tmp/"};

  explicit PlanEditor(int tracks) {
    editor.PlanList = testing::MakeMixedPlan(tracks);
    for (std::size_t i = 0; i < editor.PlanList.size(); i += 50)
      AlignNetwork(editor.PlanList, *AsA<TZefTrackSet>(editor.PlanList[i].get()));
    editor.PlanChanged();
    editor.ZoomToPlan();
  }
  std::string Plan() const { return testing::Canonical(editor.PlanList); }
  // A drag of the selection in several steps, with Shift so that the press keeps the selection.
  void Drag(const TZefObj* on, const std::vector<std::pair<int, int>>& steps) {
    editor.EditMode = 1;
    Bounds b;
    const_cast<TZefObj*>(on)->GetBounds(b.MinX, b.MinY, b.MaxX, b.MaxY);
    MouseEvent e;
    editor.View.WorldToScreen((b.MinX + b.MaxX) / 2, (b.MinY + b.MaxY) / 2, e.x, e.y);
    editor.MouseMove(e);
    e.button = MouseButton::Left;
    e.leftHeld = true;
    e.shift = true;
    editor.MouseDown(e);
    e.button = MouseButton::None;
    for (const auto& [dx, dy] : steps) {
      e.x += dx;
      e.y += dy;
      editor.MouseMove(e);
    }
    e.button = MouseButton::Left;
    e.leftHeld = false;
    editor.MouseUp(e);
  }
  // Undoes every step, checking each state on the way back, and redoes them all the same way.
  void ExpectExactHistory(const std::vector<std::string>& states) {
    for (std::size_t k = states.size() - 1; k > 0; --k) {
      ASSERT_TRUE(editor.UndoAvailable());
      editor.Undo();
      ASSERT_EQ(Plan(), states[k - 1]) << "undo back to state " << k - 1;
    }
    for (std::size_t k = 1; k < states.size(); ++k) {
      editor.Redo();
      ASSERT_EQ(Plan(), states[k]) << "redo to state " << k;
    }
  }
};

// Which records a step holds, by kind: images, motions, parked objects.
struct RecordKinds {
  int images = 0, moves = 0, parked = 0;
};
RecordKinds KindsOf(const TZefHistoryStep& step) {
  RecordKinds k;
  for (const auto& r : step.records) {
    k.images += dynamic_cast<const TZefChangeUndoObj*>(r.get()) != nullptr;
    k.moves += dynamic_cast<const TZefMoveUndoObj*>(r.get()) != nullptr;
    k.parked += dynamic_cast<const TZefParkUndoObj*>(r.get()) != nullptr;
  }
  return k;
}

// Whole-plan moves: by awkward offsets (whose inverse does not give back the bits), drags of
// several steps and turns, or small moves as drags make them. Each step holds the motions and one
// list shared by all steps: far less than images (turns and long moves lose low bits that the
// history keeps; small moves of an aligned plan, whose alignment at the release changes no bits,
// a few bytes a track), and undo and redo give back every state bit for bit.
TEST(HistoryOfEdits, MovesAndTurnsKeepMotionsAndRestoreEveryStateExactly) {
  constexpr int kTracks = 1000, kSteps = 20;
  struct Case {
    const char* what;
    std::function<void(PlanEditor&, int)> step;
    bool small;
  } cases[] = {
      {"awkward moves, drags and turns",
       [](PlanEditor& p, int i) {
         Editor& ed = p.editor;
         switch (i % 5) {
           case 0:
           case 1: ed.MoveSelectionBy(0.1 * (i + 1) + 1e-3 * kPi, -(i + 1) * 7.77777 - 1234.5678); break;
           case 2: p.Drag(ed.PlanList[7].get(), {{3, 1}, {5, -2}, {1, 1}, {-7, 3}}); break;
           case 3: ed.RotateSelectionBy(17.3 + i, i % 2 == 0); break;
           default: ed.MoveSelectionBy(-1e5 / 3, 9999.99 + i / 7.0); break;
         }
       },
       false},
      {"small moves", [](PlanEditor& p, int i) { p.editor.MoveSelectionBy(0.37 * (i % 3 + 1), -0.21 * (i % 2 + 1)); },
       true},
  };
  for (const Case& c : cases) {
    PlanEditor p(kTracks);
    Editor& ed = p.editor;
    std::vector<std::string> states{p.Plan()};
    ed.SelectAll();
    for (int i = 0; i < kSteps; ++i) {
      c.step(p, i);
      ASSERT_EQ(ed.UndoList.Count(), i + 1) << c.what << ", step " << i;
      ASSERT_EQ(ed.SelectList.size(), static_cast<std::size_t>(kTracks));
      states.push_back(p.Plan());
      ASSERT_NE(states.back(), states[states.size() - 2]) << c.what << ", step " << i << " changed nothing";
      EXPECT_EQ(KindsOf(*ed.UndoList.History().back()).moves, 1) << c.what << ", step " << i;
    }
    TZefChangeUndoObj images;
    for (const ObjPtr& o : ed.PlanList) images.Capture(o.get());
    EXPECT_LT(ed.UndoList.Bytes(), kSteps * images.Bytes() / 4) << c.what;
    if (c.small) EXPECT_LT(ed.UndoList.Bytes(), kTracks * sizeof(TZefObj*) + kSteps * kTracks * 8) << c.what;
    p.ExpectExactHistory(states);
  }
}

// A move of one track of a line: the line follows (the neighbours keep images of what the
// alignment did to them, the moved track only its motion), and undo puts every bit back.
TEST(HistoryOfEdits, AMoveOfOneTrackKeepsImagesOnlyOfTheNetworkThatFollows) {
  PlanEditor p(200);
  Editor& ed = p.editor;
  std::vector<std::string> states{p.Plan()};
  ed.SelectList.push_back(ed.PlanList[10].get());
  ed.MoveSelectionBy(12.345678, -0.1);
  states.push_back(p.Plan());
  const RecordKinds k = KindsOf(*ed.UndoList.History().back());
  EXPECT_EQ(k.moves, 1);
  EXPECT_EQ(k.images, 1);
  ed.SelectList.Clear();
  ed.SelectList.push_back(ed.PlanList[60].get());
  ed.RotateSelectionBy(-33.3, false);
  states.push_back(p.Plan());
  p.ExpectExactHistory(states);
}

// Deleting everything parks the objects themselves: no image of any, and undo brings them back,
// joined as they were, selected; a partial deletion frees the joints to what stays and undo joins
// them again.
TEST(HistoryOfEdits, DeletionParksTheObjectsAndUndoBringsThemBackSelected) {
  struct Case {
    const char* what;
    std::size_t from, count;
  } cases[] = {
      {"everything", 0, 500},
      {"the middle of lines", 20, 45},
      {"single tracks here and there", 3, 1},
  };
  for (const Case& c : cases) {
    PlanEditor p(500);
    Editor& ed = p.editor;
    std::vector<std::string> states{p.Plan()};
    std::vector<TZefObj*> doomed;
    for (std::size_t i = c.from; i < c.from + c.count; ++i) doomed.push_back(ed.PlanList[i].get());
    if (c.count == 1)
      for (std::size_t i : {120u, 499u, 0u}) doomed.push_back(ed.PlanList[i].get());
    for (TZefObj* o : doomed) ed.SelectList.push_back(o);
    ed.DeleteSelection();
    EXPECT_EQ(ed.PlanList.size(), 500 - doomed.size()) << c.what;
    states.push_back(p.Plan());
    EXPECT_TRUE(testing::Violations(ed).empty()) << c.what << ": " << testing::Violations(ed);
    const RecordKinds k = KindsOf(*ed.UndoList.History().back());
    EXPECT_EQ(k.images, 0) << c.what;
    EXPECT_EQ(k.parked, 1) << c.what;
    ed.Undo();
    EXPECT_EQ(p.Plan(), states[0]) << c.what;
    // What the undo brought back is selected, in plan order: the properties can be shown at once.
    std::vector<TZefObj*> expected = doomed;
    std::sort(expected.begin(), expected.end(), [&](TZefObj* a, TZefObj* b) {
      const auto at = [&](TZefObj* o) {
        return std::find_if(ed.PlanList.begin(), ed.PlanList.end(), [o](const ObjPtr& x) { return x.get() == o; });
      };
      return at(a) < at(b);
    });
    std::vector<TZefObj*> selected(ed.SelectList.begin(), ed.SelectList.end());
    std::vector<TZefObj*> selectedPlanObjects;
    for (TZefObj* o : selected)
      if (std::find(doomed.begin(), doomed.end(), o) != doomed.end()) selectedPlanObjects.push_back(o);
    EXPECT_EQ(selectedPlanObjects, expected) << c.what;
    EXPECT_FALSE(ed.PropertiesLines().empty()) << c.what;
    ed.Redo();
    EXPECT_EQ(p.Plan(), states[1]) << c.what;
    p.ExpectExactHistory(states);
  }
}

// After undoing a move the moved objects are selected (and nothing the step did not touch).
TEST(HistoryOfEdits, UndoAndRedoSelectWhatTheyRestore) {
  PlanEditor p(300);
  Editor& ed = p.editor;
  TZefObj* text = nullptr;
  {
    auto t = std::make_unique<TZefText>("Bahnhof", 500.0, 500.0);
    text = t.get();
    ed.PlanList.push_back(std::move(t));
    ed.PlanChanged();
  }
  ed.SelectList.push_back(text);
  ed.MoveSelectionBy(5, 5);
  ed.SelectList.Clear();
  ed.Undo();
  ASSERT_EQ(ed.SelectList.size(), 1u);
  EXPECT_EQ(ed.SelectList.front(), text);
  ed.SelectList.Clear();
  ed.Redo();
  ASSERT_EQ(ed.SelectList.size(), 1u);
  EXPECT_EQ(ed.SelectList.front(), text);
}

}  // namespace
}  // namespace zefkon
