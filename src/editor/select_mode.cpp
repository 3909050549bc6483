// Select mode (1) with its label move (2) and rotation (3); select all, delete, clipboard, undo.
#include <algorithm>
#include <unordered_set>

#include "editor/editor.h"
#include "editor/network.h"
#include "files/safe_write.h"
#include "model/connect.h"
#include "model/drawing.h"
#include "model/tracks.h"

namespace zefkon {

namespace {

// The objects of a selection that stand in the plan itself, in selection order, each once.
// Ends and labels picked by the modes are items of their sets, never plan objects of their own.
std::vector<TZefObj*> TopLevelOf(const TZefSelectList& selection, const OwnedList& plan) {
  std::unordered_set<const TZefObj*> inPlan;
  inPlan.reserve(plan.size());
  for (const ObjPtr& o : plan) inPlan.insert(o.get());
  std::vector<TZefObj*> out;
  std::unordered_set<const TZefObj*> seen;
  for (TZefObj* o : selection)
    if (inPlan.count(o) && seen.insert(o).second) out.push_back(o);
  return out;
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

// --- mode 1: the select click ------------------------------------------------------------------

void Editor::SelectPress(const MouseEvent& e) {
  if (e.button != MouseButton::Left) return;
  if (!e.ShiftLeft()) DropSelection();
  TZefObj *obj = nullptr, *part = nullptr;
  if (!HitObject(LastPoint.X, LastPoint.Y, obj, part)) return;
  if (e.AltLeft() && IsA<TZefName>(part)) {
    DropSelection();
    SelectList.push_back(part);
    EditMode = 2;
    return;
  }
  if (e.CtrlLeft()) {
    DropSelection();
    SelectList.push_back(obj);
    EditMode = 3;
    return;
  }
  if (DoubleClicked) {
    if (auto* text = AsA<TZefText>(part)) {
      EditText(*text);
    } else if (IsA<TZefTrackSet>(obj)) {
      // The first track of a network in the plan is its anchor.
      const auto it = std::find_if(PlanList.begin(), PlanList.end(), [obj](const ObjPtr& o) { return o.get() == obj; });
      if (it != PlanList.end()) std::rotate(PlanList.begin(), it, it + 1);
      PlanChanged();
    }
    return;
  }
  if (!SelectList.Contains(obj)) {
    SelectList.push_back(obj);
    obj->DrawSelected(View);
    Host.RequestUpdate();
  }
}

void Editor::SelectRelease(const MouseEvent&, double, double) {
  if (SelectList.empty()) {
    // The rubber band (already erased) selects what lies wholly inside it.
    if (!MouseMoved) return;
    for (TZefObj* o : ObjectsInside(DownPoint.X, DownPoint.Y, CurrentPoint.X, CurrentPoint.Y)) SelectList.push_back(o);
    for (TZefObj* o : SelectList) o->DrawSelected(View);
    if (!SelectList.empty()) Host.RequestUpdate();
    return;
  }
  if (!MouseMoved) return;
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
  PlanChanged();
  const double dx = DownPoint.X - CurrentPoint.X, dy = DownPoint.Y - CurrentPoint.Y;
  for (TZefObj* o : SelectList)
    if (!IsA<TZefConnect>(o) && !IsA<TZefName>(o)) UndoList.Add(std::make_unique<TZefMoveUndoObj>(o, dx, dy));
  Host.RequestRepaint();
}

void Editor::LabelRelease(const MouseEvent&, double, double) {
  if (!SelectList.empty()) Host.RequestRepaint();
  SetMode(1, kCursorDefault);
}

void Editor::RotateRelease(const MouseEvent&, double, double) {
  if (SelectList.size() == 1) {
    TZefObj* o = SelectList.front();
    if (!MouseMoved) PivotPoint = RotationPivot(*o);
    const double a = LineAngle(PivotPoint.X, PivotPoint.Y, CurrentPoint.X, CurrentPoint.Y) -
                     LineAngle(PivotPoint.X, PivotPoint.Y, DownPoint.X, DownPoint.Y);
    UndoList.Add(std::make_unique<TZefTurnUndoObj>(o, PivotPoint.X, PivotPoint.Y, a));
    if (auto* t = AsA<TZefTrackSet>(o)) AlignNetwork(PlanList, *t);
    PlanChanged();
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

// Few objects are taken off the screen one by one: their highlight drawn off, then each erased.
// When many of them are in the window and they are more than what would stay in it, drawing once
// what stays costs less: the window is repainted instead.
constexpr size_t kErasedOneByOne = 500;

bool Editor::ErasesOneByOne(const std::vector<TZefObj*>& doomed) {
  if (doomed.size() <= kErasedOneByOne) return true;
  const auto inWindow = [&](TZefObj* o) {
    Bounds b;
    o->GetBounds(b.MinX, b.MinY, b.MaxX, b.MaxY);
    return b.MaxX >= View.MinX && b.MinX <= View.MaxX && b.MaxY >= View.MinY && b.MinY <= View.MaxY;
  };
  const size_t shown = static_cast<size_t>(std::count_if(doomed.begin(), doomed.end(), inWindow));
  if (shown <= kErasedOneByOne) return true;
  size_t all = 0;
  for (const ObjPtr& o : PlanList)
    if (inWindow(o.get()) && ++all >= 3 * shown) return true;  // what stays outnumbers them
  return false;
}

void Editor::DestroyObjects(const std::vector<TZefObj*>& doomed) {
  // The route holds ends of tracks: it cannot outlive any of them.
  DriveList.Clear();
  const bool oneByOne = ErasesOneByOne(doomed);
  if (oneByOne)
    for (TZefObj* o : SelectList) o->DrawSelected(View);
  // Items of a dying set may be selected too (an end, a label): the selection goes with them.
  SelectList.Clear();
  if (doomed.empty()) return;
  std::unordered_set<const TZefObj*> dying(doomed.begin(), doomed.end());
  for (TZefObj* o : doomed) {
    if (oneByOne) o->Erase(View);
    if (auto* t = AsA<TZefTrackSet>(o)) UnlinkTrack(*t);
    UndoList.Forget(o);
  }
  std::erase_if(PlanList, [&](const ObjPtr& o) { return dying.count(o.get()) != 0; });
  PlanChanged();
  if (oneByOne)
    Host.RequestUpdate();
  else
    Host.RequestRepaint();
}

void Editor::DeleteSelection() {
  UndoList.Clear();
  Modified = true;
  const std::vector<TZefObj*> doomed = TopLevelOf(SelectList, PlanList);
  if (!doomed.empty()) {
    const WriteStatus s = UndoArchive.WritePlan(TempDir + "UNDO.TMP", doomed);
    if (s.ok)
      UndoList.Add(std::make_unique<TZefDeleteUndoObj>());
    else
      Host.ShowWarning("Das Löschen kann nicht rückgängig gemacht werden.\n" + s.message);
  }
  DestroyObjects(doomed);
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
  UndoList.Clear();
  // Objects that could not be put on the clipboard would be lost: then nothing is cut.
  if (!CopySelection()) return;
  Modified = true;
  DestroyObjects(TopLevelOf(SelectList, PlanList));
}

void Editor::Paste() {
  const std::string file = TempDir + "COPY.TMP";
  if (!PasteAvailable()) return;
  UndoList.Clear();
  Modified = true;
  DropSelection();
  OwnedList pasted;
  const PlanReadStatus status = PlanArchive.ReadPlan(file, pasted);
  RemovePlanSettings(pasted);
  ClearVisited(pasted);
  const double w = View.MaxX - View.MinX, h = View.MaxY - View.MinY;
  for (ObjPtr& o : pasted) {
    TZefObj* p = o.get();
    PlanList.push_back(std::move(o));
    // As it always was: the x offset from the height, the y offset from the width.
    p->MoveBy(h / 50, w / 50);
    DrawInLayerColor(p);
    SelectList.push_back(p);
    p->DrawSelected(View);
  }
  if (!status.clean()) Host.ShowWarning("Die Zwischenablage ist beschädigt.\n" + status.Message());
  Host.RequestUpdate();
}

void Editor::Undo() {
  UndoContext context{PlanList, SelectList, DriveList, UndoArchive, TempDir + "UNDO.TMP"};
  UndoList.Undo(context);
  PlanChanged();
  Host.RequestRepaint();
}

}  // namespace zefkon
