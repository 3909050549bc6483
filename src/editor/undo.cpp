// Undoing the last command: moves, turns, an inserted piece, deleted objects.
#include "editor/undo.h"

#include <algorithm>

#include "editor/network.h"
#include "files/archive.h"
#include "files/safe_write.h"
#include "model/connect.h"
#include "model/tracks.h"

namespace zefkon {

void UnlinkTrack(TZefTrackSet& T) {
  const int n = T.EndCount();
  for (int i = 0; i < n && i < static_cast<int>(T.Items.size()); ++i) {
    auto* e = AsA<TZefConnect>(T.Items[static_cast<size_t>(i)].get());
    if (!e) continue;
    if (e->Partner) {
      e->Partner->Partner = nullptr;
      e->Partner->PartnerSet = nullptr;
    }
    e->Partner = nullptr;
    e->PartnerSet = nullptr;
  }
}

void TZefMoveUndoObj::Undo(UndoContext&) {
  if (Target) Target->MoveBy(DX, DY);
}

void TZefTurnUndoObj::Undo(UndoContext&) {
  if (Target) Target->RotateBy(CX, CY, A);
}

void TZefInsertTrackUndoObj::Undo(UndoContext& c) {
  auto* t = AsA<TZefTrackSet>(Target);
  if (!t || t->EndCount() != 2) return;
  TZefConnect* e0 = t->FirstEnd();
  TZefConnect* e1 = e0 ? t->NextEnd(e0) : nullptr;
  if (!e0 || !e1) return;
  TZefConnect *p0 = e0->Partner, *p1 = e1->Partner;
  auto* n0 = AsA<TZefTrackSet>(e0->PartnerSet);
  auto* n1 = AsA<TZefTrackSet>(e1->PartnerSet);
  UnlinkTrack(*t);
  // The route and the selection may name the piece or its ends.
  c.select.Clear();
  c.drive.Clear();
  const auto it = std::find_if(c.plan.begin(), c.plan.end(), [t](const ObjPtr& o) { return o.get() == t; });
  if (it != c.plan.end()) c.plan.erase(it);
  Target = nullptr;
  if (n0 && n1 && p0 && p1) {
    LinkEnds(*n0, *p0, *n1, *p1);
    Target = n0;
  }
}

void TZefDeleteUndoObj::Undo(UndoContext& c) {
  if (!IsRegularFile(c.undoFile)) return;
  OwnedList restored;
  c.archive.ReadPlan(c.undoFile, restored);
  std::erase_if(restored, [](const ObjPtr& o) { return IsA<TZefSetting>(o.get()); });
  ClearVisited(restored);
  for (ObjPtr& o : restored) c.plan.push_back(std::move(o));
}

void TZefUndoList::Undo(UndoContext& context) {
  for (auto& r : records_) r->Undo(context);
  for (auto& r : records_)
    if (auto* t = AsA<TZefTrackSet>(r->Target)) AlignNetwork(context.plan, *t);
  records_.clear();
}

void TZefUndoList::Forget(const TZefObj* o) {
  std::erase_if(records_, [o](const std::unique_ptr<TZefUndoObj>& r) { return r->Target == o; });
}

}  // namespace zefkon
