// Plane geometry shared by every plan object.
#include "model/geometry.h"

#include <cmath>

namespace zefkon {

double PointDistance(double X1, double Y1, double X2, double Y2) {
  return std::sqrt((X1 - X2) * (X1 - X2) + (Y1 - Y2) * (Y1 - Y2));
}

// A standard rotation about the centre: with centre (0,0) and A = pi/2, the point (1,0) goes to
// (0,1).
void RotatePoint(double& X, double& Y, double CX, double CY, double A) {
  const double dx = X - CX, dy = Y - CY;
  const double c = std::cos(A), s = std::sin(A);
  X = CX + dx * c - dy * s;
  Y = CY + dx * s + dy * c;
}

double MinOf(double A, double B) { return A < B ? A : B; }

double Tangent(double A) { return std::sin(A) / std::cos(A); }

// Truncates towards zero, so -2.7 gives -2, not -3.
double IntPart(double X) { return std::trunc(X); }

double LineAngle(double X1, double Y1, double X2, double Y2) {
  // The vertical case comes first to avoid dividing by zero; two equal points also land here and
  // give 3pi/2.
  if (X2 == X1) return Y2 > Y1 ? kPi / 2 : 3 * kPi / 2;
  double a = std::atan((Y2 - Y1) / (X2 - X1));
  // atan only covers (-pi/2, pi/2): (0,0) to (-1,-1) gives pi/4 + pi = 5pi/4, and (0,0) to (1,-1)
  // gives -pi/4 + 2pi = 7pi/4.
  if (X2 < X1)
    a += kPi;
  else if (Y2 < Y1)
    a += kTwoPi;
  return a;
}

void NormalizeAngle(double& A) {
  // Example: 7pi / 2pi = 3.5, truncated to 3, leaves pi; -5pi leaves -pi, which the next line
  // turns into pi.
  if (A > kTwoPi || A < -kTwoPi) A -= IntPart(A / kTwoPi) * kTwoPi;
  if (A < 0) A += kTwoPi;
}

bool InBox(double AX, double AY, double BX, double BY, double PX, double PY) {
  // Either corner order is accepted, and points on an edge count as inside.
  const bool inX = (PX >= AX && PX <= BX) || (PX >= BX && PX <= AX);
  const bool inY = (PY >= AY && PY <= BY) || (PY >= BY && PY <= AY);
  return inX && inY;
}

namespace {
bool IsVertical(double A) {
  return std::fabs(A - kPi / 2) < 1e-10 || std::fabs(A + kPi / 2) < 1e-10 || std::fabs(A - 3 * kPi / 2) < 1e-10;
}
}  // namespace

bool LineIntersection(double& X, double& Y, double X1, double Y1, double A1, double X2, double Y2, double A2) {
  NormalizeAngle(A1);
  NormalizeAngle(A2);
  double d = A2 - A1;
  NormalizeAngle(d);
  // Directions within 0.01 radian of equal or opposite count as parallel.
  if (std::fabs(d) <= 0.01 || std::fabs(d - kTwoPi) <= 0.01 || std::fabs(d - kPi) <= 0.01) return false;
  // A vertical line fixes X, and Y follows from the other line's slope; the general case equates
  // the two forms y = T(x - X0) + Y0 and solves for x.
  if (IsVertical(A1)) {
    X = X1;
    Y = (X - X2) * std::tan(A2) + Y2;
  } else if (IsVertical(A2)) {
    X = X2;
    Y = (X - X1) * std::tan(A1) + Y1;
  } else {
    const double T1 = std::tan(A1), T2 = std::tan(A2);
    X = (T1 * X1 - T2 * X2 + Y2 - Y1) / (T1 - T2);
    Y = (X - X1) * T1 + Y1;
  }
  return true;
}

double SignedLineDistance(double X1, double Y1, double X2, double Y2, double PX, double PY) {
  const double L = PointDistance(X1, Y1, X2, Y2);
  if (L == 0) return PointDistance(X1, Y1, PX, PY);
  const double cross = X1 * Y2 - X2 * Y1;
  // The sign is chosen so that the side holding the origin comes out negative or zero; a
  // zero-length line returns the plain distance to point 1.
  const double Ls = cross > 0 ? -L : L;
  return ((Y1 - Y2) * PX + (X2 - X1) * PY + cross) / Ls;
}

double SegmentDistance(double X1, double Y1, double X2, double Y2, double PX, double PY) {
  const double L = PointDistance(X1, Y1, X2, Y2);
  const double d1 = PointDistance(PX, PY, X1, Y1), d2 = PointDistance(PX, PY, X2, Y2);
  // Both endpoint distances below the length stand in for the foot lying inside; otherwise the
  // nearer endpoint's distance is returned, and a zero-length segment always takes that branch.
  if (d1 < L && d2 < L) return ((Y1 - Y2) * PX + (X2 - X1) * PY + X1 * Y2 - X2 * Y1) / L;
  return MinOf(d1, d2);
}

bool LineCircleIntersection(double& XA, double& YA, double& XB, double& YB, double R, double CX, double CY) {
  // XA, YA, XB, YB go in as two points on the line and come back as the two crossings; a false
  // result leaves them unchanged.
  if (SignedLineDistance(XA, YA, XB, YB, CX, CY) > R) return false;
  const double dx = XB - XA, dy = YB - YA;
  if (std::fabs(dx) >= 1e-10) {
    if (std::fabs(dy) < 1e-10) {
      // Parallel to the X axis: y is fixed, solve (x - CX)^2 = R^2 - (y - CY)^2.
      double disc = R * R - (YA - CY) * (YA - CY);
      // A negative discriminant is clamped to zero, giving the tangent point twice. Example:
      // centre (0,0), R = 5, YA = 3 gives disc 16, XA = 4, XB = -4.
      if (disc < 0) disc = 0;
      const double y = YA;
      XA = CX + std::sqrt(disc);
      XB = CX - std::sqrt(disc);
      YA = YB = y;
      return true;
    }
    // y = m x + b
    const double m = dy / dx, b = YA - m * XA;
    const double qa = 1 + m * m;
    const double qb = 2 * (m * (b - CY) - CX);
    const double qc = CX * CX + (b - CY) * (b - CY) - R * R;
    double disc = qb * qb - 4 * qa * qc;
    if (disc < 0) disc = 0;
    XA = (-qb + std::sqrt(disc)) / (2 * qa);
    XB = (-qb - std::sqrt(disc)) / (2 * qa);
    YA = m * XA + b;
    YB = m * XB + b;
    return true;
  }
  // Solve for y: x = m y + b (also covers the line parallel to the Y axis, m = 0).
  const double m = std::fabs(dy) >= 1e-10 ? dx / dy : 0.0, b = XA - m * YA;
  const double qa = 1 + m * m;
  const double qb = 2 * (m * (b - CX) - CY);
  const double qc = CY * CY + (b - CX) * (b - CX) - R * R;
  double disc = qb * qb - 4 * qa * qc;
  if (disc < 0) disc = 0;
  YA = (-qb + std::sqrt(disc)) / (2 * qa);
  YB = (-qb - std::sqrt(disc)) / (2 * qa);
  XA = m * YA + b;
  XB = m * YB + b;
  return true;
}

}  // namespace zefkon
