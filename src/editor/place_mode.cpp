// Placing track and accessories (modes 5 and 6), the pipette, and turning a piece.
#include "editor/editor.h"
#include "editor/network.h"
#include "files/library.h"
#include "model/connect.h"
#include "model/drawing.h"
#include "model/tracks.h"

namespace zefkon {

namespace {

std::string PlaceText(double x, double y) {
  const auto field = [](double v) {
    std::string s = ShownNumber(v, 1);
    return s.size() >= 6 ? s : std::string(6 - s.size(), ' ') + s;
  };
  return "Einfügepunkt: " + field(x) + ";" + field(y);
}

// The text of a set's name labels; the last one wins. Empty without a label.
std::string LastNameOf(const TZefSet& set) {
  std::string name;
  for (const ObjPtr& item : set.Items)
    if (const auto* n = AsA<TZefName>(item.get())) name = n->Text;
  return name;
}

}  // namespace

void Editor::DropSelection() {
  const bool had = !SelectList.empty();
  SelectList.Clear();
  // The highlights go with the next picture drawn from the plan: drawing them off with the
  // inverting pen left specks wherever they were smoothed.
  if (had) Host.RequestRepaint();
}

void Editor::PlaceTrackPress(const MouseEvent& e) {
  if (e.button == MouseButton::Right) {
    TZefTrackSet* t = nullptr;
    TZefObj* part = nullptr;
    Edit.Name("Drehen");
    bool turnable = HitTrack(LastPoint.X, LastPoint.Y, t, part) && !TurnRefusedInLoop(*t);
    if (turnable && t->EndCount() < 2) {
      Host.SetStatusText("Drehen: Ein Gleis mit nur einem Ende (Prellbock) lässt sich nicht drehen.");
      turnable = false;
    }
    if (turnable) {
      Edit.ChangeNetwork(*t);
      TurnPiece(PlanList, *t);
    }
    return;
  }
  if (e.button != MouseButton::Left) return;
  if (e.AltLeft()) {
    TZefTrackSet* t = nullptr;
    TZefObj* part = nullptr;
    if (HitTrack(LastPoint.X, LastPoint.Y, t, part)) {
      if (std::string name = LastNameOf(*t); !name.empty()) CurrentTrack = name;
      Host.SetTrackInfo(CurrentTrack);
    }
    return;
  }
  ObjPtr loaded = LoadTrackPiece(Settings.TrackLibraryDir, Settings.CurrentLibrary, CurrentTrack);
  if (!IsA<TZefTrackSet>(loaded.get())) return;
  std::unique_ptr<TZefTrackSet> piece(static_cast<TZefTrackSet*>(loaded.release()));
  piece->SetLayer(Layers.CurrentLayer);
  TZefTrackSet* p = piece.get();

  TZefTrackSet* t = nullptr;
  TZefConnect* end = nullptr;
  const bool atEnd = !e.ShiftLeft() && HitEnd(LastPoint.X, LastPoint.Y, t, end);
  bool placed = false, inserted = false;
  // A piece without ends has nothing to attach with: it goes where the click was.
  if (!atEnd || (end->Partner == nullptr && p->FirstEnd() == nullptr)) {
    p->MoveBy(LastPoint.X, LastPoint.Y);
    PlanList.push_back(std::move(piece));
    Edit.Added(p);
    Host.SetStatusText(PlaceText(LastPoint.X, LastPoint.Y));
    placed = true;
  } else if (end->Partner == nullptr) {
    const double ex = end->X, ey = end->Y;
    Edit.Change(t);
    AttachAtEnd(PlanList, *t, *end, std::move(piece));
    Edit.Added(p);
    Host.SetStatusText(PlaceText(ex, ey));
    placed = true;
  } else if (IsInLoop(PlanList, *t)) {
    Host.SetStatusText(kInsertInLoop);
  } else {
    // Insertion into a joint: the side of the network without the anchor is pushed away.
    Edit.ChangeNetwork(*t);
    if (InsertBetween(PlanList, *t, *end, piece)) {
      Edit.Added(p);
      TZefTrackSet* anchor = FindAnchor(PlanList, *t);
      AlignNetwork(PlanList, anchor ? *anchor : *t);
      Host.SetStatusText(PlaceText(end->X, end->Y));
      Host.RequestRepaint();
      inserted = true;
    }
  }
  if (placed && Settings.ScreenTracking && EnsureVisible(p)) Host.RequestRepaint();
  DropSelection();
  if (!placed && !inserted) return;  // refused: the piece is discarded
  SelectList.push_back(p);
  Host.RequestRepaint();
}

void Editor::PlaceSymbolPress(const MouseEvent& e) {
  if (e.button != MouseButton::Left) return;
  if (e.AltLeft()) {
    TZefObj *o = nullptr, *part = nullptr;
    if (HitObject(LastPoint.X, LastPoint.Y, o, part) && !IsA<TZefTrackSet>(o)) {
      if (const auto* set = AsA<TZefSet>(o))
        if (std::string name = LastNameOf(*set); !name.empty()) CurrentSymbol = name;
      Host.SetTrackInfo(CurrentSymbol);
    }
    return;
  }
  ObjPtr loaded = LoadSymbolPiece(Settings.SymbolLibraryDir, CurrentSymbol);
  auto* s = AsA<TZefSet>(loaded.get());
  if (!s) return;
  s->SetLayer(Layers.CurrentLayer);
  s->MoveBy(LastPoint.X, LastPoint.Y);
  PlanList.push_back(std::move(loaded));
  Edit.Added(s);
}

void Editor::PickUpSelectedPiece() {
  const std::vector<TZefObj*> objects = SelectedPlanObjects();
  auto* set = objects.size() == 1 ? AsA<TZefSet>(objects.front()) : nullptr;
  if (!set) {
    Host.SetStatusText("Teil übernehmen: Zuerst genau ein Gleis oder Zubehör anwählen.");
    return;
  }
  const std::string name = LastNameOf(*set);
  if (name.empty()) {
    Host.SetStatusText("Teil übernehmen: Das gewählte Teil trägt keinen Namen.");
    return;
  }
  // As Alt+click while placing takes it.
  const bool track = IsA<TZefTrackSet>(set);
  (track ? CurrentTrack : CurrentSymbol) = name;
  Host.SetTrackInfo(name);
  DropSelection();
  ReturnToMode(track ? 5 : 6);
}

bool Editor::TurnRefusedInLoop(TZefTrackSet& t) {
  // Turning swaps the piece's two joints and lets the network follow from its anchor; inside a
  // closed loop the far side cannot follow, and the joints would be torn apart.
  if (!IsInLoop(PlanList, t)) return false;
  Host.SetStatusText(kTurnInLoop);
  return true;
}

void Editor::TurnMenu() {
  ShowToolPanel(false);
  auto* t = SelectList.size() == 1 ? AsA<TZefTrackSet>(SelectList.front()) : nullptr;
  if (!t) {
    Host.SetStatusText("Drehen: Zuerst genau ein Gleis anwählen.");
    return;
  }
  if (t->EndCount() < 2) {
    // A buffer stop has no second end the joint could move to.
    Host.SetStatusText("Drehen: Ein Gleis mit nur einem Ende (Prellbock) lässt sich nicht drehen.");
    return;
  }
  if (TurnRefusedInLoop(*t)) return;
  EditScope edit(*this, "Drehen");
  Edit.ChangeNetwork(*t);
  TurnPiece(PlanList, *t);
}

}  // namespace zefkon
