// Track pieces: records, drawing, moving, turning and hit distances.
#include "model/tracks.h"

#include <cmath>

#include "model/connect.h"
#include "model/record.h"
#include "model/view.h"

namespace zefkon {

namespace {

// A bad file must not make drawing hang: a track never draws more sleepers than
// a 16-bit counter can count.
constexpr int kMaxSleepers = 32767;

void Turn(double& X, double& Y, double CX, double CY, double A) {
  if (A != 0) RotatePoint(X, Y, CX, CY, A);
}

}  // namespace

void ArcEnd(double X, double Y, double A, double R, double Sweep, double& EX, double& EY) {
  EX = X - R * std::sin(A) + R * std::sin(A + Sweep);
  EY = Y + R * std::cos(A) - R * std::cos(A + Sweep);
}

// --- the track drawing operations every set offers -------------------------------------------

void TZefSet::DrawSleeper(TScaleScreen& View, double X, double Y, double A, double W, double L) {
  if (View.DrawMode != kDrawRealistic) return;
  double x[4] = {X, X + W, X + W, X}, y[4] = {Y - L / 2, Y - L / 2, Y + L / 2, Y + L / 2};
  for (int i = 0; i < 4; ++i) Turn(x[i], y[i], X, Y, A);
  for (int i = 0; i < 4; ++i) View.DrawLine(x[i], y[i], x[(i + 1) % 4], y[(i + 1) % 4]);
}

void TZefSet::DrawStraightTrack(TScaleScreen& View, double X, double Y, double A, double Length, double SW, double SL,
                                double SS, double TW, double RW) {
  if (View.DrawMode == kDrawSymbolic) {
    double ex = X + Length, ey = Y;
    Turn(ex, ey, X, Y, A);
    View.DrawLine(X, Y, ex, ey);
    return;
  }
  const double offsets[4] = {TW / 2, TW / 2 - RW, -TW / 2, -TW / 2 + RW};
  for (double o : offsets) {
    double sx = X, sy = Y + o, ex = X + Length, ey = Y + o;
    Turn(sx, sy, X, Y, A);
    Turn(ex, ey, X, Y, A);
    View.DrawLine(sx, sy, ex, ey);
  }
  if (NoSleepers || !(SS > 0)) return;
  const double q = (Length + SS - SW) / SS;
  const double n = IntPart(q);
  double pos = (q - n) * SS / 2 + X;
  for (int count = 0; pos <= X + Length - SW && count <= kMaxSleepers; ++count, pos += SS) {
    double px = pos, py = Y;
    Turn(px, py, X, Y, A);
    DrawSleeper(View, px, py, A, SW, SL);
  }
}

void TZefSet::DrawCurvedTrack(TScaleScreen& View, double X, double Y, double A, double R, double Sweep, double SW,
                              double SL, double SS, double TW, double RW) {
  if (R == 0) return;
  if (View.DrawMode == kDrawSymbolic) {
    View.DrawArc(X, Y, A, R, Sweep);
    return;
  }
  const double s = std::sin(A), c = std::cos(A);
  for (double o : {TW / 2, TW / 2 - RW}) View.DrawArc(X - o * s, Y + o * c, A, R - o, Sweep);
  for (double o : {TW / 2, TW / 2 - RW}) View.DrawArc(X + o * s, Y - o * c, A, R + o, Sweep);
  if (NoSleepers || !(SS > 0)) return;
  const double step = SS / R;
  const double nReal = std::trunc((R * Sweep - SW) / SS);
  // The count is a 16-bit value; out-of-range (or undefined) counts clamp.
  const int n = std::isnan(nReal)      ? 0
                : nReal > kMaxSleepers ? kMaxSleepers
                : nReal < -32768       ? -32768
                                       : static_cast<int>(nReal);
  double a = (Sweep - n * step - SW / R) / 2 + A;
  const double cx = X - R * s, cy = Y + R * c;
  if (n <= 0) return;
  DrawSleeper(View, cx + R * std::sin(a), cy - R * std::cos(a), a, SW, SL);
  for (int i = 0; i < n; ++i) {
    a += step;
    DrawSleeper(View, cx + R * std::sin(a), cy - R * std::cos(a), a, SW, SL);
  }
}

void TZefSet::DrawBentTrack(TScaleScreen& View, double X1, double Y1, double A1, double X2, double Y2, double A2,
                            double SW, double SL, double SS, double TW, double RW) {
  NormalizeAngle(A1);
  NormalizeAngle(A2);
  if (A2 < A1) {
    std::swap(X1, X2);
    std::swap(Y1, Y2);
    std::swap(A1, A2);
  }
  const double T = kPi - (A2 - A1);
  double sx = 0, sy = 0;
  if (std::fabs(T) > 0.001 && LineIntersection(sx, sy, X1, Y1, A1, X2, Y2, A2)) {
    const double d1 = PointDistance(sx, sy, X1, Y1), d2 = PointDistance(sx, sy, X2, Y2);
    const double half = std::sin(T / 2);
    if (std::fabs(d1 - d2) < 0.001) {
      const double R = (PointDistance(X1, Y1, X2, Y2) / 2) / half;
      DrawCurvedTrack(View, X2, Y2, A2, R, T, SW, SL, SS, TW, RW);
      return;
    }
    const double D = d2 - d1;
    if (D >= 0) {
      const double qx = X2 + D * std::cos(A2), qy = Y2 + D * std::sin(A2);
      const double R = (PointDistance(X1, Y1, qx, qy) / 2) / half;
      DrawCurvedTrack(View, qx, qy, A2, R, T, SW, SL, SS, TW, RW);
      DrawStraightTrack(View, X2, Y2, A2, D, SW, SL, SS, TW, RW);
    } else {
      const double qx = X1 - D * std::cos(A1), qy = Y1 - D * std::sin(A1);
      const double R = (PointDistance(X2, Y2, qx, qy) / 2) / half;
      DrawCurvedTrack(View, X2, Y2, A2, R, T, SW, SL, SS, TW, RW);
      DrawStraightTrack(View, X1, Y1, A1, -D, SW, SL, SS, TW, RW);
    }
    return;
  }
  if (std::fabs(T) < 0.0001) DrawStraightTrack(View, X1, Y1, A1, PointDistance(X1, Y1, X2, Y2), SW, SL, SS, TW, RW);
}

// --- TZefStraight ----------------------------------------------------------------

TZefStraight::TZefStraight(double length, double SW, double SL, double SS, double TW, double RW) : Length(length) {
  SetTrackParams(SW, SL, SS, TW, RW);
}

void TZefStraight::WriteRecord(RecordWriter& F) const {
  TZefTrackSet::WriteRecord(F);
  F.F64(X);
  F.F64(Y);
  F.F64(Length);
}

void TZefStraight::ReadRecord(RecordReader& F) {
  TZefTrackSet::ReadRecord(F);
  X = F.F64();
  Y = F.F64();
  Length = F.F64();
}

void TZefStraight::Draw(TScaleScreen& View) {
  TZefSet::Draw(View);
  Straight(View, X, Y, Angle, Length);
}

void TZefStraight::MoveBy(double DX, double DY) {
  TZefSet::MoveBy(DX, DY);
  X += DX;
  Y += DY;
}

void TZefStraight::RotateBy(double CX, double CY, double A) {
  TZefSet::RotateBy(CX, CY, A);
  RotatePoint(X, Y, CX, CY, -A);
}

double TZefStraight::Distance(TZefObj*& Part, double PX, double PY) {
  const double mx = X + std::cos(Angle) * Length / 2, my = Y + std::sin(Angle) * Length / 2;
  return ItemsOrOwnDistance(Part, PointDistance(PX, PY, mx, my), PX, PY);
}

std::string TZefStraight::GetInfoText() const { return "L: " + FormatNumber(Length); }

// --- TZefCurve ------------------------------------------------------------------------

TZefCurve::TZefCurve(double radius, double sweep, double SW, double SL, double SS, double TW, double RW)
    : Radius(radius), Sweep(sweep) {
  SetTrackParams(SW, SL, SS, TW, RW);
}

void TZefCurve::WriteRecord(RecordWriter& F) const {
  TZefTrackSet::WriteRecord(F);
  F.F64(X);
  F.F64(Y);
  F.F64(Radius);
  F.F64(Sweep);
}

void TZefCurve::ReadRecord(RecordReader& F) {
  TZefTrackSet::ReadRecord(F);
  X = F.F64();
  Y = F.F64();
  Radius = F.F64();
  Sweep = F.F64();
}

void TZefCurve::Draw(TScaleScreen& View) {
  TZefSet::Draw(View);
  Curved(View, X, Y, Angle, Radius, Sweep);
}

void TZefCurve::MoveBy(double DX, double DY) {
  TZefSet::MoveBy(DX, DY);
  X += DX;
  Y += DY;
}

void TZefCurve::RotateBy(double CX, double CY, double A) {
  TZefSet::RotateBy(CX, CY, A);
  RotatePoint(X, Y, CX, CY, -A);
}

double TZefCurve::Distance(TZefObj*& Part, double PX, double PY) {
  double ex, ey;
  ArcEnd(X, Y, Angle, Radius, Sweep, ex, ey);
  return ItemsOrOwnDistance(Part, PointDistance(PX, PY, ex, ey), PX, PY);
}

std::string TZefCurve::GetInfoText() const {
  return "R: " + FormatNumber(Radius) + ",A: " + FormatNumber(Sweep * 180 / kPi);
}

// --- TZefFlexTrack ------------------------------------------------------------------------

TZefFlexTrack::TZefFlexTrack(double x1, double y1, double a1, double x2, double y2, double a2, double SW, double SL,
                             double SS, double TW, double RW)
    : X1(x1), Y1(y1), A1(a1), X2(x2), Y2(y2), A2(a2) {
  SetTrackParams(SW, SL, SS, TW, RW);
}

void TZefFlexTrack::WriteRecord(RecordWriter& F) const {
  TZefTrackSet::WriteRecord(F);
  const Shape s = CurrentShape();
  for (double v : {s.X1, s.Y1, s.A1, s.X2, s.Y2, s.A2}) F.F64(v);
}

void TZefFlexTrack::ReadRecord(RecordReader& F) {
  TZefTrackSet::ReadRecord(F);
  X1 = F.F64();
  Y1 = F.F64();
  A1 = F.F64();
  X2 = F.F64();
  Y2 = F.F64();
  A2 = F.F64();
}

bool TZefFlexTrack::EndItems(const TZefConnect*& e1, const TZefConnect*& e2) const {
  if (Items.size() < 2) return false;
  e1 = AsA<TZefConnect>(Items[0].get());
  e2 = AsA<TZefConnect>(Items[1].get());
  return e1 && e2;
}

// The ends win: bending moves them, and the stored fields follow, positions and
// directions alike. Without two ends the stored fields are the shape.
TZefFlexTrack::Shape TZefFlexTrack::CurrentShape() const {
  const TZefConnect *e1 = nullptr, *e2 = nullptr;
  if (EndItems(e1, e2)) return {e1->X, e1->Y, e1->Angle, e2->X, e2->Y, e2->Angle};
  return {X1, Y1, A1, X2, Y2, A2};
}

void TZefFlexTrack::SyncWithEnds() {
  const Shape s = CurrentShape();
  X1 = s.X1;
  Y1 = s.Y1;
  A1 = s.A1;
  X2 = s.X2;
  Y2 = s.Y2;
  A2 = s.A2;
}

void TZefFlexTrack::Draw(TScaleScreen& View) {
  SyncWithEnds();
  TZefSet::Draw(View);
  DrawBentTrack(View, X1, Y1, A1, X2, Y2, A2, SleeperWidth, SleeperLength, SleeperSpacing, TrackWidth, RailWidth);
}

void TZefFlexTrack::MoveBy(double DX, double DY) {
  TZefSet::MoveBy(DX, DY);
  X1 += DX;
  Y1 += DY;
  X2 += DX;
  Y2 += DY;
}

void TZefFlexTrack::RotateBy(double CX, double CY, double A) {
  TZefSet::RotateBy(CX, CY, A);
  RotatePoint(X1, Y1, CX, CY, -A);
  RotatePoint(X2, Y2, CX, CY, -A);
  A1 -= A;
  A2 -= A;
}

double TZefFlexTrack::Distance(TZefObj*& Part, double PX, double PY) {
  const Shape s = CurrentShape();
  double d = PointDistance(PX, PY, (s.X1 + s.X2) / 2, (s.Y1 + s.Y2) / 2);
  if (const double d1 = PointDistance(PX, PY, s.X1, s.Y1); d1 < d) d = d1;
  if (const double d2 = PointDistance(PX, PY, s.X2, s.Y2); d2 < d) d = d2;
  return ItemsOrOwnDistance(Part, d, PX, PY);
}

void TZefFlexTrack::GetBounds(double& MinX, double& MinY, double& MaxX, double& MaxY) {
  SyncWithEnds();
  MinX = std::fmin(X1, X2);
  MinY = std::fmin(Y1, Y2);
  MaxX = std::fmax(X1, X2);
  MaxY = std::fmax(Y1, Y2);
}

double TZefFlexTrack::GetLength() const {
  const Shape s = CurrentShape();
  return PointDistance(s.X1, s.Y1, s.X2, s.Y2);
}

std::string TZefFlexTrack::GetInfoText() const { return "L: " + FormatNumber(GetLength()); }

// --- TZefSwitch, TZefDSwitch ----------------------------------------------------------------------

TZefSwitch::TZefSwitch(double length, double radius, double sweep, double SW, double SL, double SS, double TW,
                       double RW)
    : Length(length), Radius(radius), Sweep(sweep) {
  SetTrackParams(SW, SL, SS, TW, RW);
}

// The record keeps the straight route's length in front of the position.
void TZefSwitch::WriteRecord(RecordWriter& F) const {
  TZefTrackSet::WriteRecord(F);
  for (double v : {Length, X, Y, Radius, Sweep}) F.F64(v);
}

void TZefSwitch::ReadRecord(RecordReader& F) {
  TZefTrackSet::ReadRecord(F);
  Length = F.F64();
  X = F.F64();
  Y = F.F64();
  Radius = F.F64();
  Sweep = F.F64();
}

void TZefSwitch::Draw(TScaleScreen& View) {
  TZefSet::Draw(View);
  Curved(View, X, Y, Angle, Radius, Sweep);
  Straight(View, X, Y, Angle, Length);
}

void TZefSwitch::MoveBy(double DX, double DY) {
  TZefSet::MoveBy(DX, DY);
  X += DX;
  Y += DY;
}

void TZefSwitch::RotateBy(double CX, double CY, double A) {
  TZefSet::RotateBy(CX, CY, A);
  RotatePoint(X, Y, CX, CY, -A);
}

double TZefSwitch::Distance(TZefObj*& Part, double PX, double PY) {
  double ex, ey;
  ArcEnd(X, Y, Angle, Radius, Sweep, ex, ey);
  return ItemsOrOwnDistance(Part, PointDistance(PX, PY, ex, ey), PX, PY);
}

std::string TZefSwitch::GetInfoText() const {
  return "L: " + FormatNumber(Length) + ",R: " + FormatNumber(Radius) + ",A: " + FormatNumber(Sweep * 180 / kPi);
}

void TZefDSwitch::Draw(TScaleScreen& View) {
  TZefSwitch::Draw(View);
  Curved(View, X, Y, Angle, -Radius, -Sweep);
}

// --- TZefCSwitch ---------------------------------------------------------------------------

TZefCSwitch::TZefCSwitch(double r1, double s1, double length, double r2, double s2, double SW, double SL, double SS,
                         double TW, double RW)
    : Radius1(r1), Sweep1(s1), Length(length), Radius2(r2), Sweep2(s2) {
  SetTrackParams(SW, SL, SS, TW, RW);
}

void TZefCSwitch::WriteRecord(RecordWriter& F) const {
  TZefTrackSet::WriteRecord(F);
  for (double v : {X, Y, Radius1, Sweep1, Length, Radius2, Sweep2}) F.F64(v);
}

void TZefCSwitch::ReadRecord(RecordReader& F) {
  TZefTrackSet::ReadRecord(F);
  X = F.F64();
  Y = F.F64();
  Radius1 = F.F64();
  Sweep1 = F.F64();
  Length = F.F64();
  Radius2 = F.F64();
  Sweep2 = F.F64();
}

void TZefCSwitch::Draw(TScaleScreen& View) {
  TZefSet::Draw(View);
  Curved(View, X, Y, Angle, Radius1, Sweep1);
  Curved(View, X + std::cos(Angle) * Length, Y + std::sin(Angle) * Length, Angle, Radius2, Sweep2);
  if (Length > 0) Straight(View, X, Y, Angle, Length);
}

void TZefCSwitch::MoveBy(double DX, double DY) {
  TZefSet::MoveBy(DX, DY);
  X += DX;
  Y += DY;
}

void TZefCSwitch::RotateBy(double CX, double CY, double A) {
  TZefSet::RotateBy(CX, CY, A);
  RotatePoint(X, Y, CX, CY, -A);
}

double TZefCSwitch::Distance(TZefObj*& Part, double PX, double PY) {
  double ex, ey;
  ArcEnd(X, Y, Angle, Radius1, Sweep1, ex, ey);
  return ItemsOrOwnDistance(Part, PointDistance(PX, PY, ex, ey), PX, PY);
}

std::string TZefCSwitch::GetInfoText() const {
  return "R1: " + FormatNumber(Radius1) + ",A1: " + FormatNumber(Sweep1 * 180 / kPi) + ",L: " + FormatNumber(Length) +
         ",R2: " + FormatNumber(Radius2) + ",A2: " + FormatNumber(Sweep2 * 180 / kPi);
}

// --- TZefCross ------------------------------------------------------------------------

TZefCross::TZefCross(double length, double crossAngle, double SW, double SL, double SS, double TW, double RW)
    : Length(length), CrossAngle(crossAngle) {
  SetTrackParams(SW, SL, SS, TW, RW);
}

void TZefCross::WriteRecord(RecordWriter& F) const {
  TZefTrackSet::WriteRecord(F);
  for (double v : {X, Y, Length, CrossAngle}) F.F64(v);
}

void TZefCross::ReadRecord(RecordReader& F) {
  TZefTrackSet::ReadRecord(F);
  X = F.F64();
  Y = F.F64();
  Length = F.F64();
  CrossAngle = F.F64();
}

void TZefCross::Draw(TScaleScreen& View) {
  TZefSet::Draw(View);
  Straight(View, X, Y, Angle, Length);
  const double mx = X + std::cos(Angle) * Length / 2, my = Y + std::sin(Angle) * Length / 2;
  double px = X, py = Y;
  RotatePoint(px, py, mx, my, CrossAngle);
  Straight(View, px, py, Angle + CrossAngle, Length);
}

void TZefCross::MoveBy(double DX, double DY) {
  TZefSet::MoveBy(DX, DY);
  X += DX;
  Y += DY;
}

void TZefCross::RotateBy(double CX, double CY, double A) {
  TZefSet::RotateBy(CX, CY, A);
  RotatePoint(X, Y, CX, CY, -A);
}

double TZefCross::Distance(TZefObj*& Part, double PX, double PY) {
  const double mx = X + std::cos(Angle) * Length / 2, my = Y + std::sin(Angle) * Length / 2;
  return ItemsOrOwnDistance(Part, PointDistance(PX, PY, mx, my), PX, PY);
}

std::string TZefCross::GetInfoText() const {
  return "L: " + FormatNumber(Length) + ",A: " + FormatNumber(CrossAngle * 180 / kPi);
}

// --- TZefOwnTrack, TZefTurnTabel, TZefMoveTabel ---------------------------------------------------

TZefOwnTrack::TZefOwnTrack(double SW, double SL, double SS, double TW, double RW) {
  SetTrackParams(SW, SL, SS, TW, RW);
}

void TZefOwnTrack::WriteRecord(RecordWriter& F) const {
  TZefTrackSet::WriteRecord(F);
  F.F64(X);
  F.F64(Y);
}

void TZefOwnTrack::ReadRecord(RecordReader& F) {
  TZefTrackSet::ReadRecord(F);
  X = F.F64();
  Y = F.F64();
}

TZefTurnTabel::TZefTurnTabel(double bridgeRadius, double endRadius, double carried, double SW, double SL, double SS,
                             double TW, double RW)
    : BridgeRadius(bridgeRadius), EndRadius(endRadius), Carried(carried) {
  SetTrackParams(SW, SL, SS, TW, RW);
}

void TZefTurnTabel::WriteRecord(RecordWriter& F) const {
  TZefOwnTrack::WriteRecord(F);
  F.F64(BridgeRadius);
  F.F64(EndRadius);
  F.F64(Carried);
}

void TZefTurnTabel::ReadRecord(RecordReader& F) {
  TZefOwnTrack::ReadRecord(F);
  BridgeRadius = F.F64();
  EndRadius = F.F64();
  Carried = F.F64();
}

void TZefTurnTabel::Draw(TScaleScreen& View) {
  TZefSet::Draw(View);
  for (auto& item : Items)
    if (auto* e = AsA<TZefConnect>(item.get())) Straight(View, e->X, e->Y, e->Angle, EndRadius - BridgeRadius);
  Straight(View, X - std::cos(Angle) * BridgeRadius, Y - std::sin(Angle) * BridgeRadius, Angle, 2 * BridgeRadius);
}

void TZefTurnTabel::MoveBy(double DX, double DY) {
  TZefSet::MoveBy(DX, DY);
  X += DX;
  Y += DY;
}

void TZefTurnTabel::RotateBy(double CX, double CY, double A) {
  TZefSet::RotateBy(CX, CY, A);
  RotatePoint(X, Y, CX, CY, -A);
}

std::string TZefTurnTabel::GetInfoText() const { return "R2: " + FormatNumber(EndRadius); }

TZefMoveTabel::TZefMoveTabel(double tableLength, double tableWidth, double stubLength, double carried, double SW,
                             double SL, double SS, double TW, double RW)
    : TableWidth(tableWidth), TableLength(tableLength), StubLength(stubLength), Carried(carried) {
  SetTrackParams(SW, SL, SS, TW, RW);
}

void TZefMoveTabel::WriteRecord(RecordWriter& F) const {
  TZefOwnTrack::WriteRecord(F);
  for (double v : {TableWidth, TableLength, StubLength, Carried}) F.F64(v);
}

void TZefMoveTabel::ReadRecord(RecordReader& F) {
  TZefOwnTrack::ReadRecord(F);
  TableWidth = F.F64();
  TableLength = F.F64();
  StubLength = F.F64();
  Carried = F.F64();
}

void TZefMoveTabel::Draw(TScaleScreen& View) {
  TZefSet::Draw(View);
  for (auto& item : Items)
    if (auto* e = AsA<TZefConnect>(item.get())) Straight(View, e->X, e->Y, e->Angle, StubLength);
  double px = X + StubLength, py = Y + TableWidth / 2;
  RotatePoint(px, py, X, Y, Angle);
  Straight(View, px, py, Angle, TableLength - 2 * StubLength);
}

void TZefMoveTabel::MoveBy(double DX, double DY) {
  TZefSet::MoveBy(DX, DY);
  X += DX;
  Y += DY;
}

void TZefMoveTabel::RotateBy(double CX, double CY, double A) {
  TZefSet::RotateBy(CX, CY, A);
  RotatePoint(X, Y, CX, CY, -A);
}

// The box of the whole turned table, so that it can be picked and zoomed to at any angle.
void TZefMoveTabel::GetBounds(double& MinX, double& MinY, double& MaxX, double& MaxY) {
  Bounds box;
  const double c = std::cos(Angle), s = std::sin(Angle);
  const double cornersX[4] = {0, TableLength, TableLength, 0}, cornersY[4] = {0, 0, TableWidth, TableWidth};
  for (int i = 0; i < 4; ++i) {
    const double x = X + cornersX[i] * c - cornersY[i] * s, y = Y + cornersX[i] * s + cornersY[i] * c;
    box.Merge(x, y, x, y);
  }
  for (auto& item : Items) {
    Bounds b;
    item->GetBounds(b.MinX, b.MinY, b.MaxX, b.MaxY);
    box.Merge(b.MinX, b.MinY, b.MaxX, b.MaxY);
  }
  MinX = box.MinX;
  MinY = box.MinY;
  MaxX = box.MaxX;
  MaxY = box.MaxY;
}

std::string TZefMoveTabel::GetInfoText() const { return "L: " + FormatNumber(TableLength + 2 * StubLength); }

}  // namespace zefkon
