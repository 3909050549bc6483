// Plane geometry: angles, distances, intersections.
#include "model/geometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zefkon {
namespace {

// Checks the plane-geometry helpers against hand-worked cases, each one small enough to verify on
// paper. Angles are in radians, measured counter-clockwise from the positive x axis. Most cases
// compare with a tolerance because the results come from trigonometry. The intersection tests also
// check that the output variables are written only when the call reports success, and which found
// point lands in which variable.
TEST(Geometry, LineAngleQuadrantsAndDegenerateCases) {
  struct Case {
    double x1, y1, x2, y2, angle;
  } cases[] = {
      {0, 0, 0, 0, 3 * kPi / 2},  {0, 0, 0, 5, kPi / 2}, {0, 0, -1, 0, kPi},
      {0, 0, 1, -1, 7 * kPi / 4}, {0, 0, 1, 1, kPi / 4}, {0, 0, 0, -5, 3 * kPi / 2},
  };
  // The first case has both points equal, and the expected angle for it is 3pi/2.
  for (const Case& c : cases) EXPECT_NEAR(LineAngle(c.x1, c.y1, c.x2, c.y2), c.angle, 1e-12);
}

TEST(Geometry, NormalizeAngle) {
  struct Case {
    double in, out;
  } cases[] = {{-kPi / 2, 3 * kPi / 2}, {kTwoPi, kTwoPi}, {5 * kPi, kPi}, {-5 * kPi, kPi}, {0, 0}};
  for (const Case& c : cases) {
    double a = c.in;
    NormalizeAngle(a);
    EXPECT_NEAR(a, c.out, 1e-12) << c.in;
  }
}

TEST(Geometry, SegmentDistance) {
  // fabs is applied only to the perpendicular case, so the sign of that result is not fixed here.
  EXPECT_DOUBLE_EQ(std::fabs(SegmentDistance(0, 0, 10, 0, 5, 3)), 3);
  // Past the start, the distance is measured to (0, 0): hypot(3, 4) = 5.
  EXPECT_DOUBLE_EQ(SegmentDistance(0, 0, 10, 0, -3, 4), 5);   // beyond the start
  EXPECT_DOUBLE_EQ(SegmentDistance(0, 0, 10, 0, 13, -4), 5);  // beyond the end
}

TEST(Geometry, LineIntersection) {
  double x = 99, y = 99;
  // The first line runs through (0, 0) at angle 0 and the second through (10, -5) at pi/2, so they
  // cross at (10, 0).
  EXPECT_TRUE(LineIntersection(x, y, 0, 0, 0, 10, -5, kPi / 2));
  EXPECT_NEAR(x, 10, 1e-9);
  EXPECT_NEAR(y, 0, 1e-9);
  EXPECT_TRUE(LineIntersection(x, y, 0, 0, kPi / 4, 10, 0, 3 * kPi / 4));
  EXPECT_NEAR(x, 5, 1e-9);
  EXPECT_NEAR(y, 5, 1e-9);
  x = y = 99;
  // An angle difference of 0.005 rad, or pi plus 0.01, is already rejected.
  EXPECT_FALSE(LineIntersection(x, y, 0, 0, 0, 0, 5, 0.005));       // nearly parallel
  EXPECT_FALSE(LineIntersection(x, y, 0, 0, 0, 0, 5, kPi + 0.01));  // nearly anti-parallel
  EXPECT_EQ(x, 99);
  EXPECT_EQ(y, 99);
}

TEST(Geometry, LineCircleIntersection) {
  double xa = -10, ya = 0, xb = 10, yb = 0;
  EXPECT_TRUE(LineCircleIntersection(xa, ya, xb, yb, 5, 0, 0));
  // The crossings return swapped: xa gets the one on the side of the original b point (+10).
  EXPECT_NEAR(xa, 5, 1e-12);
  EXPECT_NEAR(xb, -5, 1e-12);
  xa = 3, ya = -10, xb = 3, yb = 10;
  EXPECT_TRUE(LineCircleIntersection(xa, ya, xb, yb, 5, 0, 0));
  EXPECT_NEAR(ya, 4, 1e-12);
  EXPECT_NEAR(yb, -4, 1e-12);
  // A tangent line yields the touching point twice.
  xa = -10, ya = 5, xb = 10, yb = 5;
  // The tolerance is looser here because a near-zero discriminant under the square root amplifies
  // rounding error.
  EXPECT_TRUE(LineCircleIntersection(xa, ya, xb, yb, 5, 0, 0));
  EXPECT_NEAR(xa, 0, 1e-6);
  EXPECT_NEAR(xb, 0, 1e-6);
}

TEST(Geometry, RotatePointTurnsCounterClockwise) {
  double x = 2, y = 1;
  // The offset (1, 0) from the centre (1, 1) turns to (0, 1), which lands on (2 + 0, 1 + 1)
  // relative terms, i.e. (1, 2).
  RotatePoint(x, y, 1, 1, kPi / 2);
  EXPECT_NEAR(x, 1, 1e-12);
  EXPECT_NEAR(y, 2, 1e-12);
}

}  // namespace
}  // namespace zefkon
