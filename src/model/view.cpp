// World-to-screen transform and the drawing primitives of the view.
#include "model/view.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "model/geometry.h"

namespace zefkon {

TScaleScreen::TScaleScreen(Canvas* c) : canvas(c) {}

void TScaleScreen::WorldToScreen(double X, double Y, int& SX, int& SY) const {
  SX = RoundClamp16((X - MinX) * (ScreenRight - ScreenLeft) / (MaxX - MinX) + ScreenLeft);
  SY = RoundClamp16((Y - MaxY) * (ScreenBottom - ScreenTop) / (MinY - MaxY) + ScreenTop);
}

void TScaleScreen::ScreenToWorld(int SX, int SY, double& X, double& Y) const {
  X = (MaxX - MinX) * (SX - ScreenLeft) / (ScreenRight - ScreenLeft) + MinX;
  Y = (MinY - MaxY) * (SY - ScreenTop) / (ScreenBottom - ScreenTop) + MaxY;
}

int TScaleScreen::LengthToPixels(double L) const {
  const double v = std::nearbyint((ScreenRight - ScreenLeft) / (MaxX - MinX) * L);
  if (std::isnan(v)) return 0;
  if (v > 2147483647.0) return 2147483647;
  if (v < -2147483648.0) return -2147483647 - 1;
  return static_cast<int>(v);
}

void TScaleScreen::SnapToGrid(double& X, double& Y, double GX, double GY) {
  if (X < 0) GX = -GX;
  if (Y < 0) GY = -GY;
  X = IntPart((GX / 2 + X) / GX) * GX;
  Y = IntPart((GY / 2 + Y) / GY) * GY;
}

namespace {

// A window narrower than this (a nanometre) or wider than this (a million
// kilometres) is no view of a plan: the pixel arithmetic would lose every digit
// or overflow, and loops stepping over it would never end.
constexpr double kMinWindowSize = 1e-6;
constexpr double kMaxWindowSize = 1e12;

bool UsableExtent(double lo, double hi) {
  const double size = hi - lo;
  return std::isfinite(lo) && std::isfinite(hi) && size >= kMinWindowSize && size <= kMaxWindowSize;
}

}  // namespace

bool TScaleScreen::UsableWindow(double minX, double minY, double maxX, double maxY) {
  return UsableExtent(minX, maxX) && UsableExtent(minY, maxY);
}

void TScaleScreen::SetWindow(double minX, double minY, double maxX, double maxY) {
  const PixelRect r = canvas->ClipRect();
  ScreenLeft = r.left;
  ScreenTop = r.top;
  ScreenRight = r.right;
  ScreenBottom = r.bottom;
  if (!UsableWindow(minX, minY, maxX, maxY)) return;  // the previous window stays
  MinX = minX;
  MinY = minY;
  MaxX = maxX;
  MaxY = maxY;
}

void TScaleScreen::FitWindow(double X1, double Y1, double X2, double Y2) {
  const PixelRect r = canvas->ClipRect();
  ScreenLeft = r.left;
  ScreenTop = r.top;
  ScreenRight = r.right;
  ScreenBottom = r.bottom;
  const DeviceMetrics m = canvas->Metrics();
  double k = (m.horzSizeMm / m.horzRes) * (m.vertRes / m.vertSizeMm);
  if (ScreenBottom != ScreenTop)
    k = (ScreenRight - ScreenLeft) * k / (ScreenBottom - ScreenTop);
  else
    k = 1.0;
  if (X1 > X2) std::swap(X1, X2);
  if (Y1 > Y2) std::swap(Y1, Y2);
  // A single point (a plan of one degenerate object) would give a window of
  // zero size, and every transform would divide by zero: show 2 mm around it.
  if (X2 - X1 == 0 && Y2 - Y1 == 0) {
    X1 -= 1;
    X2 += 1;
    Y1 -= 1;
    Y2 += 1;
  }
  double minX, minY, maxX, maxY;
  double d = std::fabs(X2 - X1) - std::fabs(Y2 - Y1) * k;
  if (d > 0) {
    X1 = X1 - (X2 - X1) * Margin;
    X2 = X2 + (X2 - X1) * Margin;
    minX = X1;
    maxX = X2;
    d = std::fabs(X2 - X1) - std::fabs(Y2 - Y1) * k;
    minY = Y1 - d / 2 / k;
    maxY = (maxX - minX) / k + minY;
  } else {
    Y1 = Y1 - (Y2 - Y1) * Margin;
    Y2 = Y2 + (Y2 - Y1) * Margin;
    minY = Y1;
    maxY = Y2;
    d = std::fabs(X2 - X1) - std::fabs(Y2 - Y1) * k;
    minX = X1 + d / 2;
    maxX = (maxY - minY) * k + minX;
  }
  // An inverted (or undefined) window falls back to a unit window at the origin.
  if (!(maxX >= minX) || !(maxY >= minY)) {
    minX = 0;
    minY = 0;
    maxY = 1.0;
    maxX = (maxY - minY) * k + minX;
  }
  // A rectangle too small or too large for the pixel arithmetic (a plan whose
  // extent is a denormal, or spans the whole range of doubles) leaves the
  // previous window as it was.
  if (!UsableWindow(minX, minY, maxX, maxY)) return;
  MinX = minX;
  MinY = minY;
  MaxX = maxX;
  MaxY = maxY;
}

void TScaleScreen::GetWindow(double& minX, double& minY, double& maxX, double& maxY) const {
  minX = MinX;
  minY = MinY;
  maxX = MaxX;
  maxY = MaxY;
}

void TScaleScreen::ScrollLeft() {
  const double w = std::fabs(MaxX - MinX) / 4;
  SetWindow(MinX - w, MinY, MaxX - w, MaxY);
}

void TScaleScreen::ScrollRight() {
  const double w = std::fabs(MaxX - MinX) / 4;
  SetWindow(MinX + w, MinY, MaxX + w, MaxY);
}

void TScaleScreen::ScrollDown() {
  const double h = std::fabs(MaxY - MinY) / 4;
  SetWindow(MinX, MinY - h, MaxX, MaxY - h);
}

void TScaleScreen::ScrollUp() {
  const double h = std::fabs(MaxY - MinY) / 4;
  SetWindow(MinX, MinY + h, MaxX, MaxY + h);
}

void TScaleScreen::SetPen(TColor color, int width, PenStyle style) {
  canvas->pen.color = color;
  canvas->pen.width = width;
  canvas->pen.style = style;
}

void TScaleScreen::DrawLine(double X1, double Y1, double X2, double Y2) {
  const bool x1In = X1 > MinX && X1<MaxX, x2In = X2> MinX && X2 < MaxX;
  const bool y1In = Y1 > MinY && Y1<MaxY, y2In = Y2> MinY && Y2 < MaxY;
  if (!x1In && !x2In && !y1In && !y2In) return;
  // A line wholly beyond one edge of the window, its pen's width included, leaves no pixel on
  // the surface: a printed sheet draws only the part of the plan on it, not the whole of every
  // piece that reaches it.
  const double ppm = std::min(PixelsPerMm(), std::fabs((ScreenBottom - ScreenTop) / (MaxY - MinY)));
  const double reach = (std::max(canvas->pen.width, 1) + 2) / std::max(ppm, 1e-300);
  if ((X1 < MinX - reach && X2 < MinX - reach) || (X1 > MaxX + reach && X2 > MaxX + reach) ||
      (Y1 < MinY - reach && Y2 < MinY - reach) || (Y1 > MaxY + reach && Y2 > MaxY + reach))
    return;
  // Pixel positions are held in 16 bits. An end beyond them (a long line on a fine printer page)
  // is first moved along the line to where it enters that range; clamping each coordinate on its
  // own would change the line's slope.
  const double kx = (ScreenRight - ScreenLeft) / (MaxX - MinX), ky = (ScreenBottom - ScreenTop) / (MinY - MaxY);
  double px1 = (X1 - MinX) * kx + ScreenLeft, py1 = (Y1 - MaxY) * ky + ScreenTop;
  double px2 = (X2 - MinX) * kx + ScreenLeft, py2 = (Y2 - MaxY) * ky + ScreenTop;
  constexpr double kLimit = 32000;
  if (std::isfinite(px1) && std::isfinite(py1) && std::isfinite(px2) && std::isfinite(py2) &&
      (std::fabs(px1) > kLimit || std::fabs(py1) > kLimit || std::fabs(px2) > kLimit || std::fabs(py2) > kLimit)) {
    // Liang-Barsky against the square of the range.
    double t0 = 0, t1 = 1;
    const double dx = px2 - px1, dy = py2 - py1;
    const auto edge = [&](double p, double q) {
      if (p == 0) return q >= 0;
      const double r = q / p;
      if (p < 0) {
        if (r > t1) return false;
        t0 = std::max(t0, r);
      } else {
        if (r < t0) return false;
        t1 = std::min(t1, r);
      }
      return true;
    };
    if (!edge(-dx, px1 + kLimit) || !edge(dx, kLimit - px1) || !edge(-dy, py1 + kLimit) || !edge(dy, kLimit - py1))
      return;
    const double ax = px1 + t0 * dx, ay = py1 + t0 * dy, bx = px1 + t1 * dx, by = py1 + t1 * dy;
    canvas->MoveTo(RoundClamp16(ax), RoundClamp16(ay));
    canvas->LineTo(RoundClamp16(bx), RoundClamp16(by));
    return;
  }
  int sx, sy;
  WorldToScreen(X1, Y1, sx, sy);
  canvas->MoveTo(sx, sy);
  WorldToScreen(X2, Y2, sx, sy);
  canvas->LineTo(sx, sy);
}

void TScaleScreen::LineTo(double X, double Y) {
  int sx, sy;
  WorldToScreen(X, Y, sx, sy);
  canvas->LineTo(sx, sy);
}

void TScaleScreen::DrawCross(double X, double Y) {
  int sx, sy;
  WorldToScreen(X, Y, sx, sy);
  // A cross off the surface leaves no pixel on it.
  const int reach = 3 + std::max(canvas->pen.width, 1) + 2;
  if (sx + reach < std::min(ScreenLeft, ScreenRight) || sx - reach > std::max(ScreenLeft, ScreenRight) ||
      sy + reach < std::min(ScreenTop, ScreenBottom) || sy - reach > std::max(ScreenTop, ScreenBottom))
    return;
  canvas->MoveTo(sx - 3, sy);
  canvas->LineTo(sx + 3, sy);
  canvas->MoveTo(sx, sy - 3);
  canvas->LineTo(sx, sy + 3);
}

double TScaleScreen::PixelsPerMm() const { return std::fabs((ScreenRight - ScreenLeft) / (MaxX - MinX)); }

TScaleScreen::ArcAngles::ArcAngles(double A0, double Sweep)
    : A0(A0), Sweep(Sweep), sinA0(std::sin(A0)), cosA0(std::cos(A0)) {
  const double step = Sweep / kChords;
  for (int i = 0; i <= kChords; ++i) {
    const double a = A0 + i * step;
    sinA[i] = std::sin(a);
    cosA[i] = std::cos(a);
  }
}

void TScaleScreen::DrawArc(double X0, double Y0, double A0, double R, double Sweep) {
  DrawArc(X0, Y0, R, ArcAngles(A0, Sweep));
}

bool TScaleScreen::OfferArc(double CX, double CY, double R, double A0, double Sweep) {
  // Pixels per millimetre across and up; Y flips, so a window the usual way round has both positive.
  const double kx = (ScreenRight - ScreenLeft) / (MaxX - MinX);
  const double ky = (ScreenBottom - ScreenTop) / (MaxY - MinY);
  // On pixels that are not square a circle is an ellipse: such a canvas gets the chords.
  if (!(kx > 0) || !(std::fabs(ky - kx) <= kx * 1e-9)) return false;
  if (R < 0) {
    R = -R;
    A0 += kPi;
  }
  const double sx = (CX - MinX) * kx + ScreenLeft, sy = (MaxY - CY) * ky + ScreenTop, r = R * kx;
  if (!(r > 0) || Sweep == 0 || !std::isfinite(sx) || !std::isfinite(sy) || !std::isfinite(r) || !std::isfinite(A0) ||
      !std::isfinite(Sweep))
    return false;
  return canvas->Arc(sx, sy, r, A0, Sweep);
}

void TScaleScreen::DrawArc(double X0, double Y0, double R, const ArcAngles& angles) {
  const double cx = X0 - R * angles.sinA0, cy = Y0 + R * angles.cosA0;
  // The chords' points lie at C + R (sin a, -cos a), that is at angle a - pi/2 from the centre.
  if (OfferArc(cx, cy, R, angles.A0 - kPi / 2, angles.Sweep)) return;
  double px = X0, py = Y0;
  for (int i = 0; i <= ArcAngles::kChords; ++i) {
    const double x = cx + R * angles.sinA[i], y = cy - R * angles.cosA[i];
    DrawLine(px, py, x, y);
    px = x;
    py = y;
  }
}

void TScaleScreen::DrawCircle(double CX, double CY, double R) {
  if (OfferArc(CX, CY, R, 0, kTwoPi)) return;
  int sx, sy;
  WorldToScreen(CX + R, CY, sx, sy);
  canvas->MoveTo(sx, sy);
  for (int i = 0; i <= 30; ++i) {
    const double a = i * kTwoPi / 30;
    LineTo(CX + R * std::cos(a), CY + R * std::sin(a));
  }
}

void TScaleScreen::DrawRect(double X1, double Y1, double X2, double Y2) {
  int ax, ay, bx, by;
  WorldToScreen(X1, Y1, ax, ay);
  WorldToScreen(X2, Y2, bx, by);
  canvas->MoveTo(ax, ay);
  canvas->LineTo(bx, ay);
  canvas->LineTo(bx, by);
  canvas->LineTo(ax, by);
  canvas->LineTo(ax, ay);
}

// On the screen a text that cannot reach the visible part is not laid out at all (laying out the
// names of a large plan's hidden tracks costs more than drawing what shows). No glyph is wider
// than twice the font's height, so the test needs no measuring.
static bool TextOffScreen(const Canvas& c, const std::string& S, int sx, int sy) {
  if (!c.drawAsSeen) return false;
  const PixelRect clip = c.ClipRect();
  const long long h = std::max(c.font.height, 1), w = 2 * h * static_cast<long long>(S.size());
  return sx + w < clip.left || sx - w > clip.right || sy + 2 * h < clip.top || sy - 2 * h > clip.bottom;
}

void TScaleScreen::TextAt(const std::string& S, double X, double Y) {
  int sx, sy;
  WorldToScreen(X, Y, sx, sy);
  if (TextOffScreen(*canvas, S, sx, sy)) return;
  canvas->TextOut(sx, sy, S);
}

void TScaleScreen::TextCentered(const std::string& S, double X, double Y) {
  int sx, sy;
  WorldToScreen(X, Y, sx, sy);
  if (TextOffScreen(*canvas, S, sx, sy)) return;
  canvas->TextOut(sx - canvas->TextWidth(S) / 2, sy - canvas->TextHeight(S) / 2, S);
}

void TScaleScreen::DrawGridDots(double GX, double GY) {
  if (!(GX > 0) || !(GY > 0) || !std::isfinite(GX) || !std::isfinite(GY)) return;
  // Shown only when one grid step, as the screen shows it (rounded to whole
  // pixels), is wider than GridMinPixels in both directions; a negative setting
  // still asks for at least one pixel.
  int ox, oy, gx, gy;
  WorldToScreen(0, 0, ox, oy);
  WorldToScreen(GX, GY, gx, gy);
  const int minPixels = GridMinPixels > 0 ? GridMinPixels : 0;
  if (std::abs(gx - ox) <= minPixels || std::abs(gy - oy) <= minPixels) return;
  const double sxPerMm = (ScreenRight - ScreenLeft) / (MaxX - MinX);
  const double syPerMm = (ScreenBottom - ScreenTop) / (MinY - MaxY);  // negative: Y flips
  const double stepX = GX * sxPerMm, stepY = GY * syPerMm;
  if (!(std::fabs(stepX) > 0) || !(std::fabs(stepY) > 0) || !std::isfinite(stepX) || !std::isfinite(stepY)) return;
  const double firstX = IntPart(MinX / GX) * GX, lastX = IntPart(MaxX / GX) * GX;
  const double firstY = IntPart(MinY / GY) * GY, lastY = IntPart(MaxY / GY) * GY;
  const double sx0 = (firstX - MinX) * sxPerMm + ScreenLeft, sx1 = (lastX - MinX) * sxPerMm + ScreenLeft;
  const double sy0 = (firstY - MaxY) * syPerMm + ScreenTop, sy1 = (lastY - MaxY) * syPerMm + ScreenTop;
  // The columns and rows lie inside the screen rectangle and are at least half
  // a pixel apart, so no real grid has more of them than this; the bound keeps
  // a step that vanishes against a huge coordinate from looping for ever.
  const long maxCols = 2L * std::abs(ScreenRight - ScreenLeft) + 4;
  const long maxRows = 2L * std::abs(ScreenBottom - ScreenTop) + 4;
  long row = 0;
  for (double y = sy0; y >= sy1 - 1 && row < maxRows; y += stepY, ++row) {
    const int iy = RoundClamp16(y);
    long col = 0;
    for (double x = sx0; x <= sx1 + 1 && col < maxCols; x += stepX, ++col)
      canvas->SetPixel(RoundClamp16(x), iy, kBlack);
  }
}

}  // namespace zefkon
