// Modes that work on track ends: bend (4), gap picks (8, 9), disconnect (10), connect (11), change (15).
#include <cmath>

#include "editor/editor.h"
#include "editor/gap_reach.h"
#include "editor/network.h"
#include "model/connect.h"
#include "model/tracks.h"

namespace zefkon {

namespace {

// SelectList as [flexible track, one of its ends]: the pair bend and flexible closing work on.
bool FlexPair(const TZefSelectList& s, TZefFlexTrack*& flex, TZefConnect*& end) {
  flex = s.size() == 2 ? AsA<TZefFlexTrack>(s[0]) : nullptr;
  end = s.size() == 2 ? AsA<TZefConnect>(s[1]) : nullptr;
  return flex && end && flex->IndexOf(end) >= 0;
}

}  // namespace

void Editor::BackToSelectMode() {
  SetMode(1, kCursorDefault);
  Host.SetToolButtonDown(ToolButton::Cursor);
}

// --- mode 4: bending flexible track ---------------------------------------------------------

void Editor::BendPress(const MouseEvent&) {
  TZefTrackSet* t = nullptr;
  TZefObj* part = nullptr;
  if (!HitTrack(LastPoint.X, LastPoint.Y, t, part)) return;
  auto* end = AsA<TZefConnect>(part);
  if (IsA<TZefFlexTrack>(t) && end && t->IndexOf(end) >= 0 && end->Partner == nullptr) {
    DropSelection();
    SelectList.push_back(t);
    SelectList.push_back(end);
    Edit.Change(t);
  }
}

void Editor::BendDrag(const MouseEvent& e) {
  TZefFlexTrack* flex;
  TZefConnect* end;
  if (!FlexPair(SelectList, flex, end) || end->Partner) return;
  PivotPoint = {end->X, end->Y};
  const double dx = CurrentPoint.X - LastPoint.X, dy = CurrentPoint.Y - LastPoint.Y;
  const bool turn = e.CtrlLeft();
  const double a = LineAngle(PivotPoint.X, PivotPoint.Y, LastPoint.X, LastPoint.Y) -
                   LineAngle(PivotPoint.X, PivotPoint.Y, CurrentPoint.X, CurrentPoint.Y);
  // The track takes its shape from its two ends, so moving one bends it.
  DragStep(false, {flex}, [&] {
    if (turn)
      end->RotateBy(PivotPoint.X, PivotPoint.Y, a);
    else
      end->MoveBy(dx, dy);
  });
}

void Editor::BendRelease(const MouseEvent&, double, double) {
  SelectList.Clear();
  BackToSelectMode();
  Host.RequestRepaint();
}

// --- modes 8 and 9: picking two free ends for gap closing -------------------------------------

void Editor::ClosePickPress(const MouseEvent&) {
  TZefTrackSet* t = nullptr;
  TZefConnect* end = nullptr;
  if (!HitFreeEnd(LastPoint.X, LastPoint.Y, t, end)) return;
  if (SelectList.size() == 2 && IsA<TZefFlexTrack>(t) && SelectList[0] == t) {
    EditMode = 9;  // the same flexible track again: its first picked end is dragged onto another end
    return;
  }
  if (SelectList.size() >= 4) return;
  SelectList.push_back(t);
  SelectList.push_back(end);
  Host.RequestRepaint();
}

void Editor::ClosePickRelease(const MouseEvent&, double, double) {
  if (SelectList.size() != 4) return;
  auto* ta = AsA<TZefTrackSet>(SelectList[0]);
  auto* ea = AsA<TZefConnect>(SelectList[1]);
  auto* tb = AsA<TZefTrackSet>(SelectList[2]);
  auto* eb = AsA<TZefConnect>(SelectList[3]);
  const std::string note = ta && ea && tb && eb ? RunGapClosing(*ta, *ea, *tb, *eb) : std::string();
  DropSelection();
  BackToSelectMode();
  // After the mode's own prompt is taken back, or it would take the note with it.
  if (!note.empty()) Host.SetStatusText(note);
}

void Editor::FlexCloseDrag(const MouseEvent&) {
  TZefFlexTrack* flex;
  TZefConnect* end;
  if (!FlexPair(SelectList, flex, end)) return;
  Edit.Change(flex);
  const double dx = CurrentPoint.X - LastPoint.X, dy = CurrentPoint.Y - LastPoint.Y;
  DragStep(false, {flex}, [&] { end->MoveBy(dx, dy); });
}

void Editor::FlexCloseRelease(const MouseEvent&, double, double) {
  TZefFlexTrack* flex;
  TZefConnect* dragged;
  if (FlexPair(SelectList, flex, dragged)) {
    TZefTrackSet* t = nullptr;
    TZefConnect* e = nullptr;
    if (HitEndExcept(CurrentPoint.X, CurrentPoint.Y, dragged, t, e) && t != flex) {
      Edit.Change(flex);
      Edit.Change(t);
      dragged->X = e->X;
      dragged->Y = e->Y;
      dragged->Angle = e->Angle + kPi;
      // Only a free end can take a partner; joining a joined one would leave a one-sided link.
      if (Settings.DoubleClosing && e->Partner == nullptr && dragged->Partner == nullptr)
        LinkEnds(*flex, *dragged, *t, *e);
    }
  }
  SelectList.Clear();
  BackToSelectMode();
  Host.RequestRepaint();
}

// --- mode 10: disconnect ----------------------------------------------------------------------

void Editor::DisconnectPress(const MouseEvent&) {
  TZefTrackSet* t = nullptr;
  TZefConnect* end = nullptr;
  if (HitEnd(LastPoint.X, LastPoint.Y, t, end) && end->Partner) {
    Edit.Change(t);
    Edit.Change(end->PartnerSet);
    TZefConnect* q = end->Partner;
    q->Partner = nullptr;
    q->PartnerSet = nullptr;
    end->Partner = nullptr;
    end->PartnerSet = nullptr;
  }
  BackToSelectMode();
}

// --- mode 11: connect -------------------------------------------------------------------------

bool Editor::AutoJoin(double x, double y) {
  // Hidden layers too: ends that nearly meet belong together wherever they are shown.
  const JoinPair pair = NearestTwoEnds(x, y);
  TZefTrackSet *bestTrack = pair.bestTrack, *secondTrack = pair.secondTrack;
  TZefConnect *best = pair.best, *second = pair.second;
  if (!best || !second) return false;
  // An end joined to a third one is left alone: joining it would leave a link only one side knows.
  if ((best->Partner && best->Partner != second) || (second->Partner && second->Partner != best)) return false;
  if (!EndsMeet(*best, *second, Settings.LengthTolerance, Settings.AngleTolerance)) return false;
  Edit.Change(bestTrack);
  Edit.Change(secondTrack);
  LinkEnds(*bestTrack, *best, *secondTrack, *second);
  return true;
}

void Editor::ConnectPress(const MouseEvent&) {
  if (SelectList.empty()) {
    if (AutoJoin(LastPoint.X, LastPoint.Y)) {
      BackToSelectMode();
      return;
    }
    TZefTrackSet* t = nullptr;
    TZefConnect* end = nullptr;
    if (HitFreeEnd(LastPoint.X, LastPoint.Y, t, end)) {
      SelectList.push_back(t);
      SelectList.push_back(end);
      Host.RequestRepaint();
    } else {
      BackToSelectMode();
    }
    return;
  }
  auto* t1 = SelectList.size() == 2 ? AsA<TZefTrackSet>(SelectList[0]) : nullptr;
  auto* e1 = SelectList.size() == 2 ? AsA<TZefConnect>(SelectList[1]) : nullptr;
  TZefTrackSet* t2 = nullptr;
  TZefConnect* e2 = nullptr;
  DropSelection();
  if (t1 && e1 && e1->Partner == nullptr && HitFreeEnd(CurrentPoint.X, CurrentPoint.Y, t2, e2) && t2 != t1) {
    if (SameNetwork(PlanList, *t2, *t1)) {
      Host.ShowInfo("Schließen nicht möglich");
    } else {
      Edit.ChangeNetwork(*t1);
      Edit.ChangeNetwork(*t2);
      LinkEnds(*t2, *e2, *t1, *e1);
      AlignNetwork(PlanList, *t2);
    }
  }
  BackToSelectMode();
}

// --- mode 15: change connection ---------------------------------------------------------------

void Editor::ChangeConnectionPress(const MouseEvent&) {
  TZefTrackSet* t = nullptr;
  TZefConnect* end = nullptr;
  if (!HitEnd(LastPoint.X, LastPoint.Y, t, end)) {
    SelectList.Clear();
    BackToSelectMode();
    return;
  }
  if (SelectList.empty()) {
    SelectList.push_back(t);
    SelectList.push_back(end);
    return;
  }
  auto* t1 = SelectList.size() == 2 ? AsA<TZefTrackSet>(SelectList[0]) : nullptr;
  auto* e1 = SelectList.size() == 2 ? AsA<TZefConnect>(SelectList[1]) : nullptr;
  SelectList.Clear();
  if (t1 && e1) {
    Edit.ChangeNetwork(*t1);
    Edit.ChangeNetwork(*t);
    if (TZefTrackSet* r = ChangeConnection(*t1, *e1, *t, *end)) AlignNetwork(PlanList, *r);
  }
  BackToSelectMode();
}

}  // namespace zefkon
