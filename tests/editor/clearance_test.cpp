// The clearance profile: route polylines, the point at a distance, the vehicle outline, the walk.
#include "render/clearance.h"

#include <gtest/gtest.h>

#include <cmath>

#include "model/connect.h"
#include "model/geometry.h"
#include "model/tracks.h"
#include "render/renderer.h"
#include "support/recording_canvas.h"

namespace zefkon {
namespace {

using testing::RecordingCanvas;

constexpr double kDeg = kPi / 180;

void ExpectPoints(const std::vector<RoutePoint>& got, const std::vector<RoutePoint>& want, double tol = 1e-9) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_NEAR(got[i].X, want[i].X, tol) << "point " << i;
    EXPECT_NEAR(got[i].Y, want[i].Y, tol) << "point " << i;
  }
}

// Every point from `from` on lies on the circle about (cx, cy) with radius r, evenly spaced.
void ExpectArc(const std::vector<RoutePoint>& got, size_t from, size_t count, double cx, double cy, double r) {
  ASSERT_GE(got.size(), from + count);
  double step = -1;
  for (size_t i = from; i < from + count; ++i) {
    EXPECT_NEAR(PointDistance(got[i].X, got[i].Y, cx, cy), r, 1e-6) << "point " << i;
    if (i + 1 < from + count) {
      const double d = PointDistance(got[i].X, got[i].Y, got[i + 1].X, got[i + 1].Y);
      if (step < 0) step = d;
      EXPECT_NEAR(d, step, 1e-6) << "point " << i;
    }
  }
}

// --- the route polyline ---------------------------------------------------------------------

TEST(BuildRoute, AStraightTrackAndParallelEndsGiveOneStraightPiece) {
  // The two ends of a straight track 230 long, as stored: each points into the track.
  ExpectPoints(BuildRoute({{0, 0, 0}, {230, 0, kPi}}), {{0, 0}, {230, 0}});
  // Two ends side by side, heading the same way: a straight piece across.
  ExpectPoints(BuildRoute({{0, 0, 0}, {300, 50, kPi}}), {{0, 0}, {300, 50}});
  // A stored direction of 3.5 and one of 0.36 differ by pi across the 2 pi seam.
  const RouteEnd far{100 * std::cos(3.5 - kPi), 100 * std::sin(3.5 - kPi), 3.5};
  ExpectPoints(BuildRoute({{0, 0, 3.5 - kPi}, far}), {{0, 0}, {far.X, far.Y}});
}

TEST(BuildRoute, TwoEndsOfACurveGiveItsArcAsElevenPoints) {
  const double r = 358, sweep = 30 * kDeg;
  const RouteEnd p{0, 0, 0};
  const RouteEnd c{r * std::sin(sweep), r - r * std::cos(sweep), sweep + kPi};
  const std::vector<RoutePoint> route = BuildRoute({p, c});
  ASSERT_EQ(route.size(), 11u);
  ExpectArc(route, 0, 11, 0, r, r);
  EXPECT_NEAR(route.back().X, c.X, 1e-9);
  EXPECT_NEAR(route.back().Y, c.Y, 1e-9);
  // A right-hand curve: the centre lies on the other side.
  const RouteEnd cr{r * std::sin(sweep), -(r - r * std::cos(sweep)), kPi - sweep};
  const std::vector<RoutePoint> right = BuildRoute({p, cr});
  ASSERT_EQ(right.size(), 11u);
  ExpectArc(right, 0, 11, 0, -r, r);
}

// The tangents of the two ends meet at S; the longer side gets a straight piece first or last.
TEST(BuildRoute, ArcAndStraightBothWays) {
  const double a = 30 * kDeg;
  {
    SCOPED_TRACE("straight first: S 200 after P, C 100 after S");
    const RouteEnd p{0, 0, 0};
    const RouteEnd c{200 + 100 * std::cos(a), 100 * std::sin(a), a + kPi};
    const std::vector<RoutePoint> route = BuildRoute({p, c});
    ASSERT_EQ(route.size(), 12u);
    ExpectPoints({route[0], route[1]}, {{0, 0}, {100, 0}});
    const double radius = 100 / std::tan(a / 2);
    ExpectArc(route, 1, 11, 100, radius, radius);
    EXPECT_NEAR(route.back().X, c.X, 1e-9);
    EXPECT_NEAR(route.back().Y, c.Y, 1e-9);
  }
  {
    SCOPED_TRACE("arc first: S 100 after P, C 200 after S");
    const RouteEnd p{0, 0, 0};
    const RouteEnd c{100 + 200 * std::cos(a), 200 * std::sin(a), a + kPi};
    const std::vector<RoutePoint> route = BuildRoute({p, c});
    ASSERT_EQ(route.size(), 12u);
    const double radius = 100 / std::tan(a / 2);
    ExpectArc(route, 0, 11, 0, radius, radius);
    const RoutePoint q{100 + 100 * std::cos(a), 100 * std::sin(a)};
    ExpectPoints({route[10], route[11]}, {q, {c.X, c.Y}});
  }
}

// At a joint two ends lie on one point, heading against each other; which one the user picked
// must not change the route.
TEST(BuildRoute, EitherEndOfAJointGivesTheSameRoute) {
  const double r = 358, sweep = 30 * kDeg;
  const RouteEnd p{0, 0, 0};
  const RouteEnd c{r * std::sin(sweep), r - r * std::cos(sweep), sweep + kPi};
  const RouteEnd pOther{p.X, p.Y, p.Angle + kPi}, cOther{c.X, c.Y, c.Angle - kPi};
  const std::vector<RoutePoint> want = BuildRoute({p, c});
  ExpectPoints(BuildRoute({pOther, c}), want);
  ExpectPoints(BuildRoute({p, cOther}), want);
  ExpectPoints(BuildRoute({pOther, cOther}), want);
  // A middle end serves both pieces of a longer route.
  const RouteEnd next{c.X + 230 * std::cos(sweep), c.Y + 230 * std::sin(sweep), sweep + kPi};
  const std::vector<RoutePoint> three = BuildRoute({p, c, next});
  ASSERT_EQ(three.size(), 12u);
  ExpectPoints(BuildRoute({p, cOther, next}), three);
  EXPECT_NEAR(three.back().X, next.X, 1e-9);
}

TEST(BuildRoute, FewerThanTwoEndsGiveNoRoute) {
  EXPECT_TRUE(BuildRoute({}).empty());
  EXPECT_TRUE(BuildRoute({{5, 5, 0}}).empty());
}

// --- the point at a distance --------------------------------------------------------------

TEST(PointAtDistance, OnTheSegmentAfterItAndNone) {
  const std::vector<RoutePoint> line{{0, 0}, {10, 0}, {10, 10}, {10, 20}};
  struct Case {
    RoutePoint r;
    double d;
    bool found;
    RoutePoint want;
  };
  const Case cases[] = {
      {{0, 0}, 4, true, {4, 0}},
      {{2, 0}, 8, true, {10, 0}},
      {{0, 0}, 15, true, {10, std::sqrt(225.0 - 100)}},  // past the corner, on the line of (10,10)-(10,20)
      {{10, 5}, 10, true, {10, 15}},
      {{10, 15}, 6, false, {}},  // the route ends first
      {{50, 50}, 1, false, {}},  // not on the route
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.r.X << "," << c.r.Y << " d " << c.d);
    RoutePoint out;
    size_t segment = 0;
    ASSERT_EQ(PointAtDistance(line, c.r, c.d, out, segment), c.found);
    if (!c.found) continue;
    EXPECT_NEAR(out.X, c.want.X, 1e-9);
    EXPECT_NEAR(out.Y, c.want.Y, 1e-9);
  }
}

// The circle only touches the segment's line: both meeting points are one, as near to the far
// point; a hair more distance decides for the one ahead.
TEST(PointAtDistance, ATieIsDecidedWithAHairMore) {
  const std::vector<RoutePoint> line{{0, 0}, {10, 0}};
  RoutePoint out;
  size_t segment = 0;
  ASSERT_TRUE(PointAtDistance(line, {5, 3}, 3, out, segment));
  EXPECT_GT(out.X, 5);
  EXPECT_LT(out.X, 5.001);
  EXPECT_EQ(out.Y, 0);
}

// --- the vehicle and the walk -------------------------------------------------------------

struct Screen {
  RecordingCanvas canvas{{0, 0, 1000, 1000}};
  TScaleScreen view{&canvas};
  explicit Screen(double minX = -500, double minY = -500, double maxX = 500, double maxY = 500) {
    view.ScreenRight = 1000;
    view.ScreenBottom = 1000;
    view.SetWindow(minX, minY, maxX, maxY);
  }
  testing::Segment Line(double x1, double y1, double x2, double y2) {
    int a, b, c, d;
    view.WorldToScreen(x1, y1, a, b);
    view.WorldToScreen(x2, y2, c, d);
    return {a, b, c, d, {}};
  }
  bool Has(const testing::Segment& s) const {
    for (const testing::Segment& g : canvas.segments)
      if (g.x1 == s.x1 && g.y1 == s.y1 && g.x2 == s.x2 && g.y2 == s.y2) return true;
    return false;
  }
};

// The defaults: a body of 100 whose front lies 10 ahead of the front axle (80 ahead of the rear
// one) and whose rear lies 10 behind the rear axle; 30 wide.
TEST(DrawVehicle, AxleCrossesAndTheTwoSidesOfTheBody) {
  for (const double a : {0.0, kPi / 2}) {
    SCOPED_TRACE(a);
    Screen s;
    DrawVehicle(s.view, ClearanceVehicle{}, {0, 0}, a);
    // Two crosses of two strokes each, and the two sides.
    ASSERT_EQ(s.canvas.segments.size(), 6u);
    const double c = std::cos(a), n = std::sin(a);
    auto at = [&](double x, double y) { return RoutePoint{x * c - y * n, x * n + y * c}; };
    for (const double w : {15.0, -15.0}) {
      const RoutePoint front = at(90, w), rear = at(-10, w);
      EXPECT_TRUE(s.Has(s.Line(front.X, front.Y, rear.X, rear.Y))) << "side " << w;
    }
    int fx, fy;
    const RoutePoint axle = at(80, 0);
    s.view.WorldToScreen(axle.X, axle.Y, fx, fy);
    EXPECT_TRUE(s.Has({fx - 3, fy, fx + 3, fy, {}}));
  }
}

std::unique_ptr<TZefStraight> StraightWithEnds(double length) {
  auto t = std::make_unique<TZefStraight>(length);
  t->AddItem(std::make_unique<TZefConnect>(nullptr, 0, 0, 30, 0, nullptr));
  t->AddItem(std::make_unique<TZefConnect>(nullptr, length, 0, 30, kPi, nullptr));
  return t;
}

TZefDriveList RouteOf(TZefSet& t) { return TZefDriveList{t.Items[0].get(), t.Items[1].get()}; }

TEST(DrawClearanceProfile, OneOutlineEveryFiveMillimetresWhileTheFrontAxleIsOnTheRoute) {
  auto t = StraightWithEnds(230);
  Screen s;
  // Rear axle at 0, 5, ..., 150: the front axle is still on the route.
  EXPECT_EQ(DrawClearanceProfile(s.view, RouteOf(*t), ClearanceVehicle{}), 31);
  // The outlines form a band of the vehicle's width along the track.
  for (const testing::Segment& g : s.canvas.segments) {
    if (g.y1 != g.y2 || std::abs(g.x1 - g.x2) < 50) continue;  // crosses
    int top, bottom, x;
    s.view.WorldToScreen(0, 15, x, top);
    s.view.WorldToScreen(0, -15, x, bottom);
    EXPECT_TRUE(g.y1 == top || g.y1 == bottom);
  }
}

TEST(DrawClearanceProfile, NothingForFewerThanTwoEndsOrARouteShorterThanTheAxles) {
  auto shortTrack = StraightWithEnds(60);
  Screen s;
  EXPECT_EQ(DrawClearanceProfile(s.view, RouteOf(*shortTrack), ClearanceVehicle{}), 0);
  EXPECT_EQ(DrawClearanceProfile(s.view, TZefDriveList{shortTrack->Items[0].get()}, ClearanceVehicle{}), 0);
  EXPECT_EQ(DrawClearanceProfile(s.view, TZefDriveList{}, ClearanceVehicle{}), 0);
  EXPECT_TRUE(s.canvas.segments.empty());
}

// On a curve the body's corners swing out beyond the track's half width on the outside
// (overhang) and its middle cuts in on the inside (axle distance).
TEST(DrawClearanceProfile, ACurveWidensTheEnvelopeOnBothSides) {
  const double r = 358, sweep = 60 * kDeg;
  auto curve = std::make_unique<TZefCurve>(r, sweep);
  curve->AddItem(std::make_unique<TZefConnect>(nullptr, 0, 0, 30, 0, nullptr));
  curve->AddItem(
      std::make_unique<TZefConnect>(nullptr, r * std::sin(sweep), r - r * std::cos(sweep), 30, sweep + kPi, nullptr));
  // The drawn lines in world terms, at about 0.5 mm a pixel.
  Screen s(-50, -50, 400, 400);
  ASSERT_GT(DrawClearanceProfile(s.view, RouteOf(*curve), ClearanceVehicle{}), 10);
  double outer = 0, inner = 1e9;
  for (const testing::Segment& g : s.canvas.segments) {
    if (std::hypot(g.x2 - g.x1, g.y2 - g.y1) < 50) continue;  // crosses
    double x1, y1, x2, y2;
    s.view.ScreenToWorld(g.x1, g.y1, x1, y1);
    s.view.ScreenToWorld(g.x2, g.y2, x2, y2);
    outer = std::max({outer, PointDistance(x1, y1, 0, r), PointDistance(x2, y2, 0, r)});
    // The middle of a side is its point nearest to the centre.
    inner = std::min(inner, PointDistance((x1 + x2) / 2, (y1 + y2) / 2, 0, r));
  }
  // Corners: sqrt((sqrt(358^2 - 40^2) + 15)^2 + 50^2) = 374.1; middles: sqrt(358^2 - 40^2) - 15 = 340.8.
  EXPECT_GT(outer, r + 15 + 0.6);
  EXPECT_LT(inner, r - 15 - 1.5);
}

// A fixed number of steps bounds one drawing: 20 m are drawn whole, a longer route in part.
TEST(DrawClearanceProfile, AFixedStepCountDrawsTwentyMetresWhole) {
  Screen s;
  auto twenty = StraightWithEnds(20000);
  EXPECT_EQ(DrawClearanceProfile(s.view, RouteOf(*twenty), ClearanceVehicle{}), (20000 - 80) / 5 + 1);
  auto fifty = StraightWithEnds(50000);
  EXPECT_EQ(DrawClearanceProfile(s.view, RouteOf(*fifty), ClearanceVehicle{}), kMaxProfileSteps);
}

// A route that crosses itself: the walk keeps going forward instead of jumping back to the first
// piece where the last one crosses it (which would repeat the same stretch over and over).
TEST(DrawClearanceProfile, AWalkOverACrossingGoesOn) {
  TZefConnect e0(nullptr, 0, 0, 30, 0, nullptr), e1(nullptr, 200, 0, 30, kPi, nullptr);
  TZefConnect e2(nullptr, 100, 100, 30, 0, nullptr), e3(nullptr, 100, -100, 30, 0, nullptr);
  const TZefDriveList route{&e0, &e1, &e2, &e3};
  ExpectPoints(BuildRoute(RouteEndsOf(route)), {{0, 0}, {200, 0}, {100, 100}, {100, -100}});
  Screen s;
  const int drawn = DrawClearanceProfile(s.view, route, ClearanceVehicle{});
  const double length = 200 + std::sqrt(2.0) * 100 + 200;
  EXPECT_GT(drawn, 60);
  EXPECT_LE(drawn, static_cast<int>(length / 5) + 1);
}

TEST(DrawPlan, TheProfileIsDrawnLastOnlyWithARoute) {
  auto t = StraightWithEnds(230);
  OwnedList plan;
  TZefDriveList route = RouteOf(*t);
  plan.push_back(std::move(t));
  RenderInput in;
  in.plan = &plan;
  Screen plain;
  DrawPlan(plain.view, in);
  Screen profile;
  in.route = &route;
  DrawPlan(profile.view, in);
  ASSERT_GT(profile.canvas.segments.size(), plain.canvas.segments.size());
  // Everything before the profile is the same picture.
  for (size_t i = 0; i < plain.canvas.segments.size(); ++i) {
    EXPECT_EQ(profile.canvas.segments[i].x1, plain.canvas.segments[i].x1);
    EXPECT_EQ(profile.canvas.segments[i].y2, plain.canvas.segments[i].y2);
  }
}

// --- the route and dying tracks -------------------------------------------------------------

TEST(DropRouteIfAnyDies, OnlyWhenATrackOfTheRouteDies) {
  auto a = StraightWithEnds(100), b = StraightWithEnds(100);
  TZefDriveList route = RouteOf(*a);
  EXPECT_FALSE(DropRouteIfAnyDies(route, {b.get()}));
  EXPECT_EQ(route.size(), 2u);
  EXPECT_TRUE(DropRouteIfAnyDies(route, {b.get(), a.get()}));
  EXPECT_TRUE(route.empty());
}

}  // namespace
}  // namespace zefkon
