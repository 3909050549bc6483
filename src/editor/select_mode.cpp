// Select mode (1) with its label move (2) and rotation (3); select all, delete, clipboard, undo.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <unordered_set>

#include "editor/editor.h"
#include "editor/network.h"
#include "editor/pointer_set.h"
#include "files/safe_write.h"
#include "model/connect.h"
#include "model/drawing.h"
#include "model/tracks.h"

namespace zefkon {

namespace {

// The objects of a selection that stand in the plan itself, in selection order, each once.
// Ends and labels picked by the modes are items of their sets, never plan objects of their own.
std::vector<TZefObj*> TopLevelOf(const TZefSelectList& selection, const OwnedList& plan) {
  // One pass over the plan against an open-addressed table of the selection (twice its size at
  // least, so a lookup is a multiplication and a probe or two): a command on a few pieces of a
  // plan of a million costs a millisecond, not the tens a table of the whole plan would. The same
  // table drops repeats of the selection.
  std::size_t capacity = 16;
  while (capacity < 2 * selection.size()) capacity *= 2;
  const int shift = 64 - std::countr_zero(capacity);
  struct Entry {
    const TZefObj* object = nullptr;
    bool inPlan = false;
  };
  std::vector<Entry> table(capacity);
  // The entry of o, or the free one where it would go.
  const auto slotFor = [&](const TZefObj* o) -> Entry& {
    std::size_t k = static_cast<std::size_t>((reinterpret_cast<std::uintptr_t>(o) * 0x9E3779B97F4A7C15ull) >> shift);
    while (table[k].object && table[k].object != o) k = (k + 1) & (capacity - 1);
    return table[k];
  };
  std::vector<TZefObj*> distinct;
  for (TZefObj* o : selection) {
    if (!o) continue;
    Entry& e = slotFor(o);
    if (e.object) continue;
    e.object = o;
    distinct.push_back(o);
  }
  std::size_t left = distinct.size();
  for (const ObjPtr& o : plan) {
    if (left == 0) break;
    if (!o) continue;
    Entry& e = slotFor(o.get());
    if (e.object && !e.inPlan) {
      e.inPlan = true;
      --left;
    }
  }
  std::erase_if(distinct, [&](const TZefObj* o) { return !slotFor(o).inPlan; });
  return distinct;
}

// Every track reachable from t over joined ends, t included.
std::vector<TZefTrackSet*> NetworkOf(TZefTrackSet& t) {
  std::vector<TZefTrackSet*> members{&t}, stack{&t};
  std::unordered_set<const TZefTrackSet*> seen{&t};
  while (!stack.empty()) {
    TZefTrackSet* at = stack.back();
    stack.pop_back();
    for (const ObjPtr& item : at->Items) {
      const auto* e = AsA<TZefConnect>(item.get());
      auto* next = e ? AsA<TZefTrackSet>(e->PartnerSet) : nullptr;
      if (next && seen.insert(next).second) {
        members.push_back(next);
        stack.push_back(next);
      }
    }
  }
  return members;
}

}  // namespace

void Editor::NoteDragFollowers(const std::vector<TZefObj*>& picked) {
  dragFollowers_.clear();
  // A drag of more than a station shows only what it picked; its networks follow at the release.
  if (picked.size() > kMaxFollowersShown) return;
  std::unordered_set<const TZefObj*> taken(picked.begin(), picked.end()), walked;
  for (TZefObj* o : picked) {
    auto* t = AsA<TZefTrackSet>(o);
    if (!t || walked.count(t)) continue;
    for (TZefTrackSet* member : NetworkOf(*t)) {
      walked.insert(member);
      if (!taken.insert(member).second) continue;
      dragFollowers_.push_back(member);
      if (dragFollowers_.size() > kMaxFollowersShown) {
        dragFollowers_.clear();
        return;
      }
    }
  }
}

// --- mode 1: the select click ------------------------------------------------------------------

void Editor::SelectPress(const MouseEvent& e) {
  if (e.button != MouseButton::Left) return;
  if (!e.ShiftLeft()) DropSelection();
  TZefObj *obj = nullptr, *part = nullptr;
  if (!HitObject(LastPoint.X, LastPoint.Y, obj, part)) return;
  if (e.AltLeft() && PickUpLabel(obj, part)) return;
  if (e.CtrlLeft()) {
    DropSelection();
    SelectList.push_back(obj);
    EditMode = 3;
    PivotPoint = RotationPivot(*obj);
    RotatedBy = 0;
    Edit.Name("Rotieren");
    Edit.Moving({obj});
    if (auto* t = AsA<TZefTrackSet>(obj)) Edit.ChangeNetwork(*t);
    // The network turns with it on the screen as it will at the release.
    NoteDragFollowers({obj});
    return;
  }
  if (DoubleClicked) {
    if (auto* text = AsA<TZefText>(part)) {
      EditText(*text);
    } else if (IsA<TZefTrackSet>(obj)) {
      // The first track of a network in the plan is its anchor.
      const auto it = std::find_if(PlanList.begin(), PlanList.end(), [obj](const ObjPtr& o) { return o.get() == obj; });
      if (it != PlanList.end() && it != PlanList.begin()) {
        Edit.Name("Verankern");
        Edit.Reordered(static_cast<std::size_t>(it - PlanList.begin()), 0, it->get());
        std::rotate(PlanList.begin(), it, it + 1);
      }
    }
    return;
  }
  if (!SelectList.Contains(obj)) {
    SelectList.push_back(obj);
    Host.RequestRepaint();
  }
}

bool Editor::PickUpLabel(TZefObj* obj, TZefObj* part) {
  if (!IsA<TZefName>(part)) return false;
  DropSelection();
  SelectList.push_back(part);
  EditMode = 2;
  Edit.Name("Beschriftung verschieben");
  Edit.Change(obj);
  return true;
}

void Editor::LabelMoveCommand() {
  DropSelection();
  SetMode(kLabelMode, kCursorDefault);
  Host.SetToolButtonDown(ToolButton::Cursor);
}

void Editor::LabelPress(const MouseEvent& e) {
  if (e.button != MouseButton::Left) return;
  TZefObj *obj = nullptr, *part = nullptr;
  // A press beside every label leaves the mode waiting for one.
  if (HitObject(LastPoint.X, LastPoint.Y, obj, part)) PickUpLabel(obj, part);
}

void Editor::SelectRelease(const MouseEvent&, double, double) {
  if (SelectList.empty()) {
    // The rubber band (already erased) selects what lies wholly inside it.
    if (!MouseMoved) return;
    for (TZefObj* o : ObjectsInside(DownPoint.X, DownPoint.Y, CurrentPoint.X, CurrentPoint.Y)) SelectList.push_back(o);
    if (!SelectList.empty()) Host.RequestRepaint();
    return;
  }
  if (!MouseMoved) return;
  AlignSelectedNetworks();
}

void Editor::AlignSelectedNetworks() {
  // Each network follows the last of its tracks in selection order. Every selected object
  // moved by the same delta, so aligning from an earlier track of the same network first
  // would change nothing that the later one does not set again: it is skipped, which keeps
  // the release linear however many tracks of one network are selected.
  std::unordered_set<const TZefObj*> aligned;
  for (auto it = SelectList.rbegin(); it != SelectList.rend(); ++it) {
    auto* t = AsA<TZefTrackSet>(*it);
    if (!t || aligned.count(t)) continue;
    AlignNetwork(PlanList, *t);
    for (TZefTrackSet* member : NetworkOf(*t)) aligned.insert(member);
  }
  Host.RequestRepaint();
}

std::vector<TZefObj*> Editor::SelectedPlanObjects() const { return TopLevelOf(SelectList, PlanList); }

void Editor::LabelRelease(const MouseEvent&, double, double) {
  if (!SelectList.empty()) Host.RequestRepaint();
  SetMode(1, kCursorDefault);
}

void Editor::RotateRelease(const MouseEvent&, double, double) {
  if (SelectList.size() == 1) {
    TZefObj* o = SelectList.front();
    if (auto* t = AsA<TZefTrackSet>(o)) AlignNetwork(PlanList, *t);
    Host.RequestRepaint();
  }
  SetMode(1, kCursorDefault);
}

// --- select all and delete ---------------------------------------------------------------------

void Editor::SelectAll() {
  SelectList.Clear();
  for (const ObjPtr& o : PlanList)
    if (IsLayerVisible(o.get(), Layers)) SelectList.push_back(o.get());
  if (!SelectList.empty()) Host.RequestRepaint();
}

void Editor::DestroyObjects(const std::vector<TZefObj*>& doomed) {
  // The route holds ends of tracks: it cannot outlive any of them.
  DriveList.Clear();
  // Items of a dying set may be selected too (an end, a label): the selection goes with them.
  SelectList.Clear();
  if (doomed.empty()) return;
  const PointerSet dying(doomed);
  // The objects leave the plan into the history, which keeps them (not images of them) for undo,
  // with the joints to the neighbours that stay. The edit's commit files the change and asks for
  // the picture.
  EditScope edit(*this, "Löschen");
  if (MostOfThePlan(doomed.size())) {
    // The plan index is built anew for what stays instead of being told of each object.
    PlanChanged();
    const auto moving = std::move(Edit.onMoving);
    Edit.onMoving = nullptr;
    Edit.Remove(PlanList, [&dying](const TZefObj* o) { return dying.Contains(o); });
    Edit.onMoving = moving;
  } else {
    Edit.Remove(PlanList, [&dying](const TZefObj* o) { return dying.Contains(o); });
  }
}

void Editor::DeleteSelection() {
  EditScope edit(*this, "Löschen");
  DestroyObjects(TopLevelOf(SelectList, PlanList));
}

// --- clipboard ---------------------------------------------------------------------------------

bool Editor::CopySelection() {
  const std::vector<TZefObj*> objects = TopLevelOf(SelectList, PlanList);
  if (objects.empty()) return false;
  if (TempDir.empty()) {
    Host.ShowError("Die Zwischenablage kann nicht geschrieben werden.\n" + TempDirProblem);
    return false;
  }
  // Written aside and renamed, so another running copy never pastes half a file; a link
  // planted at the name is replaced, never written through.
  const WriteStatus s = PlanArchive.WritePlan(TempDir + "COPY.TMP", objects, kPrivateFixedName);
  if (!s.ok) Host.ShowError("Die Zwischenablage kann nicht geschrieben werden.\n" + s.message);
  return s.ok;
}

void Editor::CutSelection() {
  if (TopLevelOf(SelectList, PlanList).empty()) return;
  EditScope edit(*this, "Ausschneiden");
  // Objects that could not be put on the clipboard would be lost: then nothing is cut.
  if (!CopySelection()) return;
  DestroyObjects(TopLevelOf(SelectList, PlanList));
}

void Editor::Paste() {
  const std::string file = TempDir + "COPY.TMP";
  if (!PasteAvailable()) return;
  EditScope edit(*this, "Einfügen");
  DropSelection();
  OwnedList pasted;
  const PlanReadStatus status = PlanArchive.ReadPlan(file, pasted);
  RemovePlanSettings(pasted);
  ClearVisited(pasted);
  const double w = View.MaxX - View.MinX, h = View.MaxY - View.MinY;
  for (ObjPtr& o : pasted) {
    TZefObj* p = o.get();
    PlanList.push_back(std::move(o));
    Edit.Added(p);
    // As it always was: the x offset from the height, the y offset from the width.
    p->MoveBy(h / 50, w / 50);
    SelectList.push_back(p);
  }
  if (!status.clean()) Host.ShowWarning("Die Zwischenablage ist beschädigt.\n" + status.Message());
}

void Editor::Undo() {
  CancelGesture();
  if (!UndoList.CanUndo()) return;
  PointerSet touched;
  AnnounceHistoryStep(*UndoList.History()[static_cast<std::size_t>(UndoList.Count()) - 1], touched);
  UndoList.Undo(PlanList);
  AfterHistoryStep(touched);
}

void Editor::Redo() {
  CancelGesture();
  if (!UndoList.CanRedo()) return;
  PointerSet touched;
  AnnounceHistoryStep(*UndoList.History()[static_cast<std::size_t>(UndoList.Count())], touched);
  UndoList.Redo(PlanList);
  AfterHistoryStep(touched);
}

// Notes what a step about to be undone or redone touches, and tells the plan index; a step that
// touches most of a large plan has the index built anew instead.
void Editor::AnnounceHistoryStep(const TZefHistoryStep& step, PointerSet& touched) {
  const auto note = [&touched](const TZefObj* o) { touched.Insert(o); };
  for (const auto& record : step.records) record->Touches(PlanList, note, note);
  if (MostOfThePlan(touched.Size())) {
    PlanChanged();
    return;
  }
  const auto changing = [this](const TZefObj* o) { planIndex_.Changing(PlanList, planGeneration_, o); };
  const auto moving = [this](const TZefObj* o) { planIndex_.Moving(o); };
  for (const auto& record : step.records) record->Touches(PlanList, changing, moving);
}

bool Editor::MostOfThePlan(std::size_t objects) const {
  return objects >= kScanBeforeBuild && 2 * objects > PlanList.size();
}

void Editor::AfterHistoryStep(const PointerSet& touched) {
  // The selection and the route may name objects the step took out of the plan. The objects the
  // step put back or changed, and that stand in the plan now, are selected: what was undone can
  // be looked at (Ctrl+I) or undone otherwise at once.
  SelectList.Clear();
  for (const ObjPtr& o : PlanList)
    if (touched.Contains(o.get()) && IsLayerVisible(o.get(), Layers)) SelectList.push_back(o.get());
  DriveList.Clear();
  ClearVisited(PlanList);
  Modified = !UndoList.AtSaved();
  planIndex_.Settle(PlanList, planGeneration_);
  Host.RequestRepaint();
}

std::string Editor::UndoText() const {
  return UndoList.CanUndo() ? "Rückgängig: " + UndoList.UndoName() : "Rückgängig";
}

std::string Editor::RedoText() const {
  return UndoList.CanRedo() ? "Wiederholen: " + UndoList.RedoName() : "Wiederholen";
}

Editor::EditScope::EditScope(Editor& editor, const std::string& name) : editor_(editor), owns_(!editor.Edit.Open()) {
  if (owns_) editor_.Edit.Begin(name);
}

Editor::EditScope::~EditScope() {
  if (owns_) editor_.CommitEdit();
}

void Editor::CommitEdit() {
  std::unique_ptr<TZefHistoryStep> step = Edit.Commit(PlanList);
  planIndex_.Settle(PlanList, planGeneration_);
  if (!step) return;
  UndoList.Push(std::move(step));
  Modified = true;
  Host.RequestRepaint();
}

void Editor::CancelGesture() {
  if (MouseIsDown) {
    // The band and the dragged outline go with the picture; what the gesture changed goes back.
    MouseIsDown = false;
    DoubleClicked = false;
    bandShown_ = false;
    rulerShown_ = false;
    Edit.Cancel(PlanList);
    planIndex_.Settle(PlanList, planGeneration_);
    if (EditMode == 2 || EditMode == 3) SetMode(1, kCursorDefault);
    if (EditMode == 9) EditMode = 8;
    Host.RequestRepaint();
  }
  // A half-made pick of two ends, or of the clearance route, is dropped.
  const bool picking = EditMode == 8 || EditMode == 9 || EditMode == 11 || EditMode == 15 || EditMode == 4;
  if (picking && !SelectList.empty()) {
    SelectList.Clear();
    BackToSelectMode();
    Host.RequestRepaint();
  }
  if (EditMode == 13 && !DriveList.empty()) {
    DriveList.Clear();
    Host.RequestRepaint();
  }
}

}  // namespace zefkon
