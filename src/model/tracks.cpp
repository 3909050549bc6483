// Track pieces: records, drawing, moving, turning and hit distances.
#include "model/tracks.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "model/connect.h"
#include "model/record.h"
#include "model/view.h"

namespace zefkon {

namespace {

// A bad file must not make drawing hang: a track never draws more sleepers than
// a 16-bit counter can count.
constexpr int kMaxSleepers = 32767;

// A turn by one angle, its sine and cosine computed once for every point of a track; the same
// arithmetic as RotatePoint, so the points come out the same to the last bit.
struct Rotation {
  double c = 1, s = 0;
  bool on = false;
  explicit Rotation(double A) : on(A != 0) {
    if (on) {
      c = std::cos(A);
      s = std::sin(A);
    }
  }
  Rotation(double A, double sinA, double cosA) : c(cosA), s(sinA), on(A != 0) {}
  void Apply(double& X, double& Y, double CX, double CY) const {
    if (!on) return;
    const double dx = X - CX, dy = Y - CY;
    X = CX + dx * c - dy * s;
    Y = CY + dx * s + dy * c;
  }
};

// The turn DrawSleeper used last: the sleepers of a straight share their angle, and a curve's
// sleeper is turned by the angle whose sine and cosine placed it, so neither computes them again.
thread_local double lastAngle = std::numeric_limits<double>::quiet_NaN();
thread_local Rotation lastRotation(0.0);

const Rotation& RotationFor(double A) {
  if (!(A == lastAngle)) {
    lastRotation = Rotation(A);
    lastAngle = A;
  }
  return lastRotation;
}

void KnownRotation(double A, double sinA, double cosA) {
  lastRotation = Rotation(A, sinA, cosA);
  lastAngle = A;
}

void SleeperOutline(TScaleScreen& View, double X, double Y, const Rotation& r, double W, double L) {
  double x[4] = {X, X + W, X + W, X}, y[4] = {Y - L / 2, Y - L / 2, Y + L / 2, Y + L / 2};
  for (int i = 0; i < 4; ++i) r.Apply(x[i], y[i], X, Y);
  for (int i = 0; i < 4; ++i) View.DrawLine(x[i], y[i], x[(i + 1) % 4], y[(i + 1) % 4]);
}

// --- the screen's picture of detail finer than a pixel ------------------------------------------

// What of a track's cross-section the screen can tell apart: the offsets (from the track's
// middle) of the lines that draw its rails, and those of the lines that fill its band of
// sleepers when they lie closer than kBandSpacing.
struct SeenSection {
  double rails[4];
  int railCount = 0;
  double band[64];
  int bandCount = 0;
};

// Sleepers closer than this many pixels draw as the band they form. Up to a pixel and a half
// apart they would look like one, but between one pixel and that their outlines still leave a
// visible pattern of gaps, which the band would fill in.
constexpr double kBandSpacing = 1.0;

SeenSection SectionAsSeen(double ppm, bool sleepers, double SL, double SS, double TW, double RW) {
  SeenSection s;
  if (TW * ppm < 1) {
    s.rails[s.railCount++] = 0;  // the whole track is narrower than a pixel
  } else if (RW * ppm < 0.25) {
    // Each rail one line: its two edges almost always fall on the same pixels. (Up to a pixel
    // apart they would often fall on neighbouring ones, and the rails would look thinner.)
    s.rails[s.railCount++] = TW / 2 - RW / 2;
    s.rails[s.railCount++] = -TW / 2 + RW / 2;
  } else {
    for (double o : {TW / 2, TW / 2 - RW, -TW / 2, -TW / 2 + RW}) s.rails[s.railCount++] = o;
  }
  if (sleepers && SS * ppm < kBandSpacing) {
    // Lines along the track no more than a pixel apart fill the band about as densely as the
    // outlines do (closer lines would fill it more solidly than they ever do).
    const double across = std::fabs(SL) * ppm;
    const int lines = across < 1 ? 1 : static_cast<int>(std::min(std::ceil(across) + 1, 64.0));
    for (int i = 0; i < lines; ++i)
      s.band[s.bandCount++] = lines == 1 ? 0 : -std::fabs(SL) / 2 + std::fabs(SL) * i / (lines - 1);
  }
  return s;
}

// An arc about (cx, cy) of radius R from direction a0 over sweep, in as few chords as keep it
// within a quarter pixel of the circle (at most the 20 of an exact arc).
void ArcAsSeen(TScaleScreen& View, double cx, double cy, double R, double a0, double sweep, double ppm) {
  const double radiusPx = std::fabs(R) * ppm;
  int chords = TScaleScreen::ArcAngles::kChords;
  if (radiusPx > 0 && std::isfinite(radiusPx)) {
    const double maxAngle = std::sqrt(2.0 / radiusPx);  // a chord's sagitta R(1 - cos(t/2)) ~ R t^2 / 8
    chords = static_cast<int>(std::clamp(std::ceil(std::fabs(sweep) / maxAngle), 1.0, static_cast<double>(chords)));
  }
  double px = cx + R * std::sin(a0), py = cy - R * std::cos(a0);
  for (int i = 1; i <= chords; ++i) {
    const double a = a0 + sweep * i / chords;
    const double x = cx + R * std::sin(a), y = cy - R * std::cos(a);
    View.DrawLine(px, py, x, y);
    px = x;
    py = y;
  }
}

// On the screen a piece that lies wholly outside the window shows nothing: it is not drawn at all.
// The box is the piece's centre line widened by `spread` (how far an arc leaves its chord), its
// sleepers and rails, and a few pixels for the pen. Printers and recorders still get every line.
bool OffScreen(TScaleScreen& View, double x1, double y1, double x2, double y2, double spread, double SL, double TW,
               double RW) {
  if (!View.GetCanvas()->drawAsSeen) return false;
  const double m = spread + std::max(std::fabs(SL), std::fabs(TW)) / 2 + std::fabs(RW) + 4 / View.PixelsPerMm();
  const double left = std::min(View.MinX, View.MaxX), right = std::max(View.MinX, View.MaxX);
  const double bottom = std::min(View.MinY, View.MaxY), top = std::max(View.MinY, View.MaxY);
  // Written so that any NaN keeps the piece drawn.
  return std::max(x1, x2) + m < left || std::min(x1, x2) - m > right || std::max(y1, y2) + m < bottom ||
         std::min(y1, y2) - m > top;
}

}  // namespace

void ArcEnd(double X, double Y, double A, double R, double Sweep, double& EX, double& EY) {
  EX = X - R * std::sin(A) + R * std::sin(A + Sweep);
  EY = Y + R * std::cos(A) - R * std::cos(A + Sweep);
}

// --- the track drawing operations every set offers -------------------------------------------

void TZefSet::DrawSleeper(TScaleScreen& View, double X, double Y, double A, double W, double L) {
  if (View.DrawMode != kDrawRealistic) return;
  SleeperOutline(View, X, Y, RotationFor(A), W, L);
}

void TZefSet::DrawStraightTrack(TScaleScreen& View, double X, double Y, double A, double Length, double SW, double SL,
                                double SS, double TW, double RW) {
  const Rotation turn = RotationFor(A);
  double endX = X + Length, endY = Y;
  turn.Apply(endX, endY, X, Y);
  if (OffScreen(View, X, Y, endX, endY, 0, SL, TW, RW)) return;
  if (View.DrawMode == kDrawSymbolic) {
    View.DrawLine(X, Y, endX, endY);
    return;
  }
  // Sleepers are laid in every mode (drawing them is the sleeper's own business); they are shown
  // only in the realistic one.
  const bool sleepers = !NoSleepers && SS > 0;
  const bool shown = sleepers && View.DrawMode == kDrawRealistic;
  const auto along = [&](double o, double from, double to) {
    double sx = X + from, sy = Y + o, ex = X + to, ey = Y + o;
    turn.Apply(sx, sy, X, Y);
    turn.Apply(ex, ey, X, Y);
    View.DrawLine(sx, sy, ex, ey);
  };
  // Where the sleepers go: centred on the piece, as many as fit.
  const auto firstSleeper = [&] {
    const double q = (Length + SS - SW) / SS;
    return (q - IntPart(q)) * SS / 2 + X;
  };
  if (View.GetCanvas()->drawAsSeen) {
    const double ppm = View.PixelsPerMm();
    const SeenSection seen = SectionAsSeen(ppm, shown, SL, SS, TW, RW);
    for (int i = 0; i < seen.railCount; ++i) along(seen.rails[i], 0, Length);
    if (seen.bandCount > 0) {
      const double first = firstSleeper(), last = X + Length - SW;
      if (first <= last) {
        const double count = std::min(std::floor((last - first) / SS), double{kMaxSleepers});
        const double from = first - X, to = first + count * SS + SW - X;
        for (int i = 0; i < seen.bandCount; ++i)
          if (!(seen.railCount == 1 && seen.band[i] == 0)) along(seen.band[i], from, to);
        // The band's ends, as the first and the last sleeper close it (a line leaves out an end pixel).
        for (double at : {from, to}) {
          double x1 = X + at, y1 = Y - SL / 2, x2 = X + at, y2 = Y + SL / 2;
          turn.Apply(x1, y1, X, Y);
          turn.Apply(x2, y2, X, Y);
          View.DrawLine(x1, y1, x2, y2);
        }
      }
      return;
    }
    if (!shown) return;
  } else {
    for (double o : {TW / 2, TW / 2 - RW, -TW / 2, -TW / 2 + RW}) along(o, 0, Length);
  }
  if (!sleepers) return;
  double pos = firstSleeper();
  for (int count = 0; pos <= X + Length - SW && count <= kMaxSleepers; ++count, pos += SS) {
    double px = pos, py = Y;
    turn.Apply(px, py, X, Y);
    DrawSleeper(View, px, py, A, SW, SL);
  }
}

void TZefSet::DrawCurvedTrack(TScaleScreen& View, double X, double Y, double A, double R, double Sweep, double SW,
                              double SL, double SS, double TW, double RW) {
  if (R == 0) return;
  if (View.GetCanvas()->drawAsSeen) {
    double ex, ey;
    ArcEnd(X, Y, A, R, Sweep, ex, ey);
    const double half = std::fabs(Sweep) / 2;
    const double spread = half < kPi / 2 ? std::fabs(R) * (1 - std::cos(half)) : 2 * std::fabs(R);
    if (OffScreen(View, X, Y, ex, ey, spread, SL, TW, RW)) return;
  }
  if (View.DrawMode == kDrawSymbolic) {
    View.DrawArc(X, Y, A, R, Sweep);
    return;
  }
  const double s = std::sin(A), c = std::cos(A);
  const bool sleepers = !NoSleepers && SS > 0;
  const bool shown = sleepers && View.DrawMode == kDrawRealistic;
  const double step = SS / R;
  const double nReal = std::trunc((R * Sweep - SW) / SS);
  // The count is a 16-bit value; out-of-range (or undefined) counts clamp.
  const int n = std::isnan(nReal)      ? 0
                : nReal > kMaxSleepers ? kMaxSleepers
                : nReal < -32768       ? -32768
                                       : static_cast<int>(nReal);
  const double a0 = (Sweep - n * step - SW / R) / 2 + A;
  const double cx = X - R * s, cy = Y + R * c;
  if (View.GetCanvas()->drawAsSeen) {
    const double ppm = View.PixelsPerMm();
    const SeenSection seen = SectionAsSeen(ppm, shown, SL, SS, TW, RW);
    // An offset o to the left of the direction of travel shortens the radius by o.
    for (int i = 0; i < seen.railCount; ++i) ArcAsSeen(View, cx, cy, R - seen.rails[i], A, Sweep, ppm);
    if (seen.bandCount > 0) {
      if (n > 0) {
        const double sweep = n * step + SW / R;
        for (int i = 0; i < seen.bandCount; ++i)
          if (!(seen.railCount == 1 && seen.band[i] == 0)) ArcAsSeen(View, cx, cy, R - seen.band[i], a0, sweep, ppm);
        // The band's ends, as the first and the last sleeper close it.
        for (double a : {a0, a0 + sweep}) {
          const double sa = std::sin(a), ca = std::cos(a), r1 = R - SL / 2, r2 = R + SL / 2;
          View.DrawLine(cx + r1 * sa, cy - r1 * ca, cx + r2 * sa, cy - r2 * ca);
        }
      }
      return;
    }
    if (!shown) return;
  } else {
    // The four rails share their directions: the sines and cosines are computed once.
    const TScaleScreen::ArcAngles angles(A, Sweep);
    for (double o : {TW / 2, TW / 2 - RW}) View.DrawArc(X - o * s, Y + o * c, R - o, angles);
    for (double o : {TW / 2, TW / 2 - RW}) View.DrawArc(X + o * s, Y - o * c, R + o, angles);
  }
  if (!sleepers || n <= 0) return;
  double a = a0;
  for (int i = 0; i <= n; ++i) {
    if (i > 0) a += step;
    const double sa = std::sin(a), ca = std::cos(a);
    KnownRotation(a, sa, ca);
    DrawSleeper(View, cx + R * sa, cy - R * ca, a, SW, SL);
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
