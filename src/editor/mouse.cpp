// The three mouse handlers of the drawing surface: their common steps and the table of modes.
#include <cmath>

#include "editor/editor.h"
#include "model/connect.h"
#include "model/drawing.h"
#include "model/tracks.h"

namespace zefkon {

// Each mode's press, drag step and release live in the file of their group; this table is the
// only place that says which mode does what.
const Editor::ModeHandler& Editor::HandlerFor(int mode) {
  static const ModeHandler none{};
  static const ModeHandler table[] = {
      /* 0 */ {},
      /* 1 */ {&Editor::SelectPress, &Editor::MoveDrag, &Editor::SelectRelease},
      /* 2 */ {nullptr, &Editor::MoveDrag, &Editor::LabelRelease},
      /* 3 */ {nullptr, &Editor::RotateDrag, &Editor::RotateRelease},
      /* 4 */ {&Editor::BendPress, &Editor::BendDrag, &Editor::BendRelease},
      /* 5 */ {&Editor::PlaceTrackPress, nullptr, nullptr},
      /* 6 */ {&Editor::PlaceSymbolPress, nullptr, nullptr},
      /* 7 */ {nullptr, nullptr, &Editor::ZoomPartRelease},
      /* 8 */ {&Editor::ClosePickPress, nullptr, &Editor::ClosePickRelease},
      /* 9 */ {nullptr, &Editor::FlexCloseDrag, &Editor::FlexCloseRelease},
      /* 10 */ {&Editor::DisconnectPress, nullptr, nullptr},
      /* 11 */ {&Editor::ConnectPress, nullptr, nullptr},
      /* 12 */ {&Editor::TextPress, nullptr, nullptr},
      /* 13 */ {&Editor::ProfilePress, nullptr, nullptr},
      /* 14 */ {},
      /* 15 */ {&Editor::ChangeConnectionPress, nullptr, nullptr},
      /* 16 */ {&Editor::RulerPress, &Editor::RulerDrag, &Editor::RulerRelease},
      /* 17 */ {&Editor::LabelPress, nullptr, nullptr},
  };
  if (mode < 0 || mode >= static_cast<int>(std::size(table))) return none;
  return table[mode];
}

void Editor::DrawInverting(const std::function<void()>& draw) {
  Canvas& c = *View.GetCanvas();
  const Pen saved = c.pen;
  c.pen = Pen{kBlack, 1, PenStyle::Solid, PenMode::NotXor};
  draw();
  c.pen = saved;
}

void Editor::DrawRubberBand() {
  DrawInverting([this] { View.DrawRect(LastPoint.X, LastPoint.Y, CurrentPoint.X, CurrentPoint.Y); });
  bandShown_ = !bandShown_;
}

void Editor::EndGesture() {
  if (!MouseIsDown) return;
  MouseEvent up = pressEvent_;
  View.WorldToScreen(CurrentPoint.X, CurrentPoint.Y, up.x, up.y);
  up.leftHeld = up.rightHeld = up.middleHeld = false;
  MouseUp(up);
}

// The toolkit tells of a double click before the press that belongs to it.
void Editor::DoubleClick() { DoubleClicked = true; }

void Editor::MouseDown(const MouseEvent& e) {
  const ModeShown shown(*this);
  // A second press while one is still held ends the first gesture first.
  EndGesture();
  MouseIsDown = true;
  pressEvent_ = e;
  MouseMoved = false;
  dragNoted_ = false;
  dragFollowers_.clear();
  // Whatever the gesture changes, from this press to its release, is one step of the history.
  static const char* const names[] = {"",        "Verschieben", "Beschriftung verschieben", "Rotieren", "Biegen",
                                      "Gleis setzen", "Zubehör setzen", "", "Schließen", "Flexgleis anlegen",
                                      "Trennen", "Fügen", "Text", "", "", "Wechseln"};
  if (!Edit.Open()) Edit.Begin(EditMode >= 0 && EditMode < 16 ? names[EditMode] : "");
  ScreenToPlan(e.x, e.y, LastPoint.X, LastPoint.Y);
  DownPoint = LastPoint;
  // The band starts at the press point even when the pointer came here without a move event.
  CurrentPoint = LastPoint;
  bandShown_ = false;
  ShowToolPanel(false);
  if (e.AltCtrlLeft()) EditMode = 4;
  if (auto press = HandlerFor(EditMode).press) (this->*press)(e);
  ShowPickPrompt();  // a pick made, or a mode left by the press
}

void Editor::MouseMove(const MouseEvent& e) {
  // A move with no button held while a press is still open: its release went elsewhere (a dialog
  // the press opened took it). The gesture ends where it was; this move is a plain one.
  if (MouseIsDown && !e.leftHeld && !e.rightHeld && !e.middleHeld) EndGesture();
  MouseMoved = true;
  PlanPoint p;
  ScreenToPlan(e.x, e.y, p.X, p.Y);
  if (MouseIsDown) {
    const bool band = (EditMode == 1 && SelectList.empty()) || EditMode == 7;
    if (band && bandShown_) DrawRubberBand();  // the old band goes
    CurrentPoint = p;
    if (band) {
      DrawRubberBand();
      Host.RequestUpdate();
    }
    if (auto drag = HandlerFor(EditMode).drag) (this->*drag)(e);
  } else {
    CurrentPoint = p;
  }
  Host.SetMouseInfo(CoordinateText(p.X, p.Y));
}

void Editor::MouseUp(const MouseEvent& e) {
  if (!MouseIsDown) return;
  const ModeShown shown(*this);
  double x, y;
  ScreenToPlan(e.x, e.y, x, y);
  if (bandShown_ && (EditMode == 1 || EditMode == 7)) {
    DrawRubberBand();
    Host.RequestUpdate();
  }
  if (auto release = HandlerFor(EditMode).release) (this->*release)(e, x, y);
  MouseIsDown = false;
  DoubleClicked = false;
  CommitEdit();
}

void Editor::DragStep(bool useDrawXor, const std::vector<TZefObj*>& shown, const std::function<void()>& step) {
  const int savedMode = View.DrawMode;
  const bool savedNames = View.ShowNames;
  View.DrawMode = kDrawSimplified;
  View.ShowNames = false;
  Canvas& c = *View.GetCanvas();
  const Pen savedPen = c.pen;
  const auto outline = [&] {
    for (TZefObj* o : shown) {
      if (useDrawXor) {
        o->DrawXor(View);
      } else {
        c.pen.mode = PenMode::NotXor;
        o->Draw(View);
      }
    }
  };
  outline();  // the previous outline goes
  step();
  outline();
  c.pen = savedPen;
  View.DrawMode = savedMode;
  View.ShowNames = savedNames;
  LastPoint = CurrentPoint;
  Host.RequestUpdate();
}

// --- modes 1 and 2: moving the selection or a label ------------------------------------------

void Editor::MoveDrag(const MouseEvent&) {
  if (SelectList.empty()) return;
  const double dx = CurrentPoint.X - LastPoint.X, dy = CurrentPoint.Y - LastPoint.Y;
  // In select mode an end or label left over from a pick moves with its track, never on its own.
  std::vector<TZefObj*> moved;
  for (TZefObj* o : SelectList)
    if (EditMode == 2 || !(IsA<TZefConnect>(o) || IsA<TZefName>(o))) moved.push_back(o);
  // What moves, and the networks that follow at the release, as they were before the first step.
  if (!dragNoted_ && EditMode == 1) {
    dragNoted_ = true;
    Edit.Moving(moved);
    Edit.ChangeNetworks(moved);
    NoteDragFollowers(moved);
  }
  // The networks go along with what was picked, as the release will align them, so the outline
  // shows where everything will stand.
  std::vector<TZefObj*> shown = moved;
  if (EditMode == 1) shown.insert(shown.end(), dragFollowers_.begin(), dragFollowers_.end());
  DragStep(true, shown, [&] {
    if (EditMode == 1 && Edit.MovingObjects() == moved)
      Edit.MoveBy(dx, dy);  // the history keeps the steps, not images of what moved
    else
      for (TZefObj* o : moved) o->MoveBy(dx, dy);
    if (EditMode == 1)
      for (TZefObj* f : dragFollowers_) f->MoveBy(dx, dy);  // noted with their networks: images are kept
  });
}

// --- mode 3: rotating one object ---------------------------------------------------------------

// A track turns about its first end, anything else about the centre of its box.
PlanPoint Editor::RotationPivot(TZefObj& o) {
  if (auto* t = AsA<TZefTrackSet>(&o))
    if (TZefConnect* first = t->FirstEnd()) return {first->X, first->Y};
  Bounds b;
  o.GetBounds(b.MinX, b.MinY, b.MaxX, b.MaxY);
  return {(b.MinX + b.MaxX) / 2, (b.MinY + b.MaxY) / 2};
}

void Editor::RotateDrag(const MouseEvent&) {
  if (SelectList.size() != 1) return;
  TZefObj* o = SelectList.front();
  // The pivot stays where the press found it: the centre of a turning box moves as the box turns,
  // and turns about a wandering centre add up to no single turn that undo could take back.
  const double a = LineAngle(PivotPoint.X, PivotPoint.Y, LastPoint.X, LastPoint.Y) -
                   LineAngle(PivotPoint.X, PivotPoint.Y, CurrentPoint.X, CurrentPoint.Y);
  std::vector<TZefObj*> turned{o};
  turned.insert(turned.end(), dragFollowers_.begin(), dragFollowers_.end());
  DragStep(false, turned, [&] {
    if (Edit.MovingObjects() == std::vector<TZefObj*>{o})
      Edit.RotateBy(PivotPoint.X, PivotPoint.Y, a);  // o, said to be moving at the press
    else
      o->RotateBy(PivotPoint.X, PivotPoint.Y, a);
    // The network turns along on the screen; the release aligns it, and its images are kept.
    for (TZefObj* f : dragFollowers_) f->RotateBy(PivotPoint.X, PivotPoint.Y, a);
  });
  RotatedBy += a;
}

// --- mode 7: zoom part -------------------------------------------------------------------------

void Editor::ZoomPartRelease(const MouseEvent& e, double x, double y) {
  if (DoubleClicked)
    ZoomToPlan();
  else if (e.button == MouseButton::Right)
    Reduce();
  else if (e.button == MouseButton::Left && (x == DownPoint.X || y == DownPoint.Y))
    Enlarge();
  else if (e.button == MouseButton::Left)
    ZoomPart(DownPoint.X, DownPoint.Y, x, y);
}

// --- mode 13: the clearance route ----------------------------------------------------------------

void Editor::ProfilePress(const MouseEvent& e) {
  if (e.button == MouseButton::Right)
    ClearanceProfileCommand();
  else if (e.button == MouseButton::Left)
    DriveListPick(LastPoint.X, LastPoint.Y);
}

}  // namespace zefkon
