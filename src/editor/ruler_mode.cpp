// The ruler (mode 16): press and drag measure distance and direction; nothing enters the plan.
#include <cmath>

#include "editor/editor.h"
#include "model/connect.h"
#include "model/geometry.h"

namespace zefkon {

std::string Editor::RulerText(PlanPoint a, PlanPoint b) {
  const double dx = b.X - a.X, dy = b.Y - a.Y;
  const double distance = std::hypot(dx, dy);
  // Directions count as the plan's angles do; a point measured against itself has none.
  const double degrees = distance == 0 ? 0 : LineAngle(a.X, a.Y, b.X, b.Y) * 180 / kPi;
  std::string d = ShownNumber(degrees);
  if (d == "360,00") d = ShownNumber(0);
  return "Abstand: " + ShownNumber(distance) + " mm, Richtung: " + d + "°, ΔX: " + ShownNumber(dx) +
         ", ΔY: " + ShownNumber(dy);
}

PlanPoint Editor::RulerSnap(double x, double y) {
  // A track end near the pointer wins over the grid: a measurement between tracks is meant
  // from end to end, wherever the grid lies.
  TZefTrackSet* track = nullptr;
  TZefConnect* end = nullptr;
  if (HitEnd(x, y, track, end) && end) return {end->X, end->Y};
  PlanPoint p{x, y};
  if (Settings.SnapOn && Settings.SnapX > 0 && Settings.SnapY > 0) {
    double sx = x, sy = y;
    TScaleScreen::SnapToGrid(sx, sy, Settings.SnapX, Settings.SnapY);
    if (std::isfinite(sx) && std::isfinite(sy)) p = {sx, sy};
  }
  return p;
}

void Editor::DrawRulerLine() {
  DrawInverting([this] { View.DrawLine(RulerFrom.X, RulerFrom.Y, RulerTo.X, RulerTo.Y); });
  rulerShown_ = !rulerShown_;
  Host.RequestUpdate();
}

void Editor::RulerPress(const MouseEvent& e) {
  if (e.button != MouseButton::Left) return;
  double x, y;
  View.ScreenToWorld(e.x, e.y, x, y);
  RulerFrom = RulerTo = RulerSnap(x, y);
  DrawRulerLine();
  Host.SetStatusText(RulerText(RulerFrom, RulerTo));
}

void Editor::RulerDrag(const MouseEvent& e) {
  if (!rulerShown_) return;
  double x, y;
  View.ScreenToWorld(e.x, e.y, x, y);
  const PlanPoint to = RulerSnap(x, y);
  if (to.X == RulerTo.X && to.Y == RulerTo.Y) return;
  DrawRulerLine();  // the old line goes
  RulerTo = to;
  DrawRulerLine();
  Host.SetStatusText(RulerText(RulerFrom, RulerTo));
}

void Editor::RulerRelease(const MouseEvent&, double, double) {
  // The line is shown while the button is held; the status bar keeps the measurement.
  if (rulerShown_) DrawRulerLine();
}

}  // namespace zefkon
