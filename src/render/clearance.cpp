// The clearance profile: the route through picked track ends, and a vehicle's outlines along it.
#include "render/clearance.h"

#include <cmath>
#include <unordered_set>

#include "model/connect.h"
#include "model/geometry.h"

namespace zefkon {

namespace {

double Distance(RoutePoint a, RoutePoint b) { return PointDistance(a.X, a.Y, b.X, b.Y); }

// Into [-pi, pi].
double Folded(double a) {
  while (a > kPi) a -= kTwoPi;
  while (a < -kPi) a += kTwoPi;
  return a;
}

// The one of an end's two directions that heads along the chord from the pair's earlier end to its
// later one. When the chord gives no answer (the ends lie side by side, or on one point) the stored
// direction counts as it is: a start end points into the route, an end end back along it.
double AlongRoute(const RouteEnd& e, double chordX, double chordY, bool start) {
  const double c = std::cos(e.Angle) * chordX + std::sin(e.Angle) * chordY;
  const double tie = 1e-9 * std::hypot(chordX, chordY);
  if (c > tie) return e.Angle;
  if (c < -tie) return e.Angle + kPi;
  return start ? e.Angle : e.Angle + kPi;
}

// The arc from b0 to b1 with start direction d0 and the given sweep, without b0 (the route has it).
void AddArc(std::vector<RoutePoint>& out, RoutePoint b0, RoutePoint b1, double d0, double sweep) {
  const double r = (Distance(b0, b1) / 2) / std::sin(sweep / 2);
  const double mx = b0.X - r * std::sin(d0), my = b0.Y + r * std::cos(d0);
  for (int k = 1; k <= 10; ++k) {
    const double t = d0 + k * sweep / 10;
    out.push_back({mx + r * std::sin(t), my - r * std::cos(t)});
  }
}

void AddSegment(std::vector<RoutePoint>& out, const RouteEnd& p, const RouteEnd& c) {
  const RoutePoint P{p.X, p.Y}, C{c.X, c.Y};
  const double fp = AlongRoute(p, c.X - p.X, c.Y - p.Y, true);
  const double fc = AlongRoute(c, c.X - p.X, c.Y - p.Y, false);
  double sx = 0, sy = 0;
  if (std::fabs(Folded(fc - fp)) <= 0.001 || !LineIntersection(sx, sy, p.X, p.Y, fp, c.X, c.Y, fc)) {
    out.push_back(C);
    return;
  }
  const RoutePoint S{sx, sy};
  const double dp = Distance(S, P), dc = Distance(S, C);
  const double d0 = LineAngle(p.X, p.Y, sx, sy);
  const double sweep = Folded(LineAngle(sx, sy, c.X, c.Y) - d0);
  if (std::fabs(dp - dc) < 0.001) {
    AddArc(out, P, C, d0, sweep);
  } else if (dp > dc) {
    const RoutePoint Q{p.X + (dp - dc) * std::cos(fp), p.Y + (dp - dc) * std::sin(fp)};
    out.push_back(Q);
    AddArc(out, Q, C, d0, sweep);
  } else {
    const RoutePoint Q{c.X - (dc - dp) * std::cos(fc), c.Y - (dc - dp) * std::sin(fc)};
    AddArc(out, P, Q, d0, sweep);
    out.push_back(C);
  }
}

// Where the circle of radius d about r meets the line through a and b: the meeting point nearer
// to b in `near`. Answers 0 when they do not meet, 1 when one point is nearer, 2 when both are
// as near (the circle touches the line).
int CircleOnLine(RoutePoint a, RoutePoint b, RoutePoint r, double d, RoutePoint& near) {
  double xa = a.X, ya = a.Y, xb = b.X, yb = b.Y;
  if (!LineCircleIntersection(xa, ya, xb, yb, d, r.X, r.Y)) return 0;
  const RoutePoint one{xa, ya}, two{xb, yb};
  const double d1 = Distance(one, b), d2 = Distance(two, b);
  near = d1 <= d2 ? one : two;
  return d1 == d2 ? 2 : 1;
}

}  // namespace

std::vector<RouteEnd> RouteEndsOf(const std::vector<TZefObj*>& route) {
  std::vector<RouteEnd> ends;
  for (const TZefObj* o : route)
    if (const auto* e = AsA<TZefConnect>(o)) ends.push_back({e->X, e->Y, e->Angle});
  return ends;
}

std::vector<RoutePoint> BuildRoute(const std::vector<RouteEnd>& ends) {
  std::vector<RoutePoint> out;
  if (ends.size() < 2) return out;
  out.push_back({ends[0].X, ends[0].Y});
  for (size_t i = 1; i < ends.size(); ++i) AddSegment(out, ends[i - 1], ends[i]);
  return out;
}

bool PointAtDistance(const std::vector<RoutePoint>& route, RoutePoint r, double d, RoutePoint& out, size_t& segment) {
  const size_t n = route.size();
  size_t i = segment;
  for (; i + 1 < n; ++i) {
    const double length = Distance(route[i], route[i + 1]);
    if (Distance(r, route[i]) <= length && Distance(r, route[i + 1]) <= length) break;
  }
  if (i + 1 >= n) return false;
  size_t a = i, b = i + 1;
  if (Distance(r, route[b]) < d) {
    size_t j = i + 2;
    while (j < n && !(Distance(r, route[j]) > d && Distance(r, route[j - 1]) <= d)) ++j;
    if (j >= n) return false;
    a = j - 1;
    b = j;
  }
  RoutePoint near;
  int found = CircleOnLine(route[a], route[b], r, d, near);
  // Both as near to the far point: a hair more distance decides.
  if (found == 2) found = CircleOnLine(route[a], route[b], r, d + 1e-9, near);
  if (found == 0) return false;
  out = near;
  segment = a;
  return true;
}

void DrawVehicle(TScaleScreen& view, const ClearanceVehicle& v, RoutePoint r, double a) {
  view.DrawCross(r.X, r.Y);
  double fx = r.X + v.AxleDistance, fy = r.Y;
  RotatePoint(fx, fy, r.X, r.Y, a);
  view.DrawCross(fx, fy);
  for (const double w : {v.VehicleWidth / 2, -v.VehicleWidth / 2}) {
    double x1 = r.X + v.AxleDistance + v.AxleOverhang, y1 = r.Y + w;
    double x2 = x1 - v.VehicleLength, y2 = y1;
    RotatePoint(x1, y1, r.X, r.Y, a);
    RotatePoint(x2, y2, r.X, r.Y, a);
    view.DrawLine(x1, y1, x2, y2);
  }
}

int DrawClearanceProfile(TScaleScreen& view, const std::vector<TZefObj*>& route, const ClearanceVehicle& v) {
  const std::vector<RoutePoint> line = BuildRoute(RouteEndsOf(route));
  if (line.size() < 2) return 0;
  RoutePoint r = line.front();
  size_t segment = 0;
  int drawn = 0;
  for (int step = 0; step < kMaxProfileSteps; ++step) {
    RoutePoint front;
    size_t frontSegment = segment;
    if (!PointAtDistance(line, r, v.AxleDistance, front, frontSegment)) break;
    DrawVehicle(view, v, r, LineAngle(r.X, r.Y, front.X, front.Y));
    ++drawn;
    RoutePoint next;
    if (!PointAtDistance(line, r, kProfileStep, next, segment)) break;
    r = next;
    view.DrawCross(r.X, r.Y);
  }
  return drawn;
}

bool DropRouteIfAnyDies(TZefDriveList& route, const std::vector<TZefObj*>& doomed) {
  if (route.empty() || doomed.empty()) return false;
  const std::unordered_set<const TZefObj*> ends(route.begin(), route.end());
  for (const TZefObj* o : doomed) {
    bool hit = ends.count(o) > 0;
    if (const auto* set = AsA<TZefSet>(o))
      for (const ObjPtr& item : set->Items) hit = hit || ends.count(item.get()) > 0;
    if (hit) {
      route.Clear();
      return true;
    }
  }
  return false;
}

}  // namespace zefkon
