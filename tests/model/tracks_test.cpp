// Track pieces: sleepers and rails, curves, flexible track, turnouts, crossings, turntables; lengths,
// info texts, hit distances, moving and turning.
#include "model/tracks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "model/connect.h"
#include "model/drawing.h"
#include "model/record.h"
#include "model_helpers.h"
#include "support/plan_factory.h"

namespace zefkon {
namespace {

using testing::DrawSpy;
using testing::ExpectCalls;
using testing::Expected;
using testing::Scene;

// Sleeper width 5, length 30, spacing 10; track width 16 with 1 mm rails.
constexpr double SW = 5, SL = 30, SS = 10, TW = 16, RW = 1;

// --- straights ----------------------------------------------------------------------------------

TEST(StraightTrack, SleepersSplitTheRemainderEvenlyAtBothEnds) {
  // Each case gives the piece length, the sleeper width and spacing, the expected sleeper count
  // and where the first sleeper starts. With length 100, width 5 and spacing 10, the count is (100
  // - 5) / 10 = 9.5, so 9 steps and 10 sleepers. The 95 - 90 = 5 left over is halved, so the first
  // sleeper is at 2.5. Length 7 fits one sleeper with 2 to spare, which puts it at 1. A width of 0
  // on length 100 fits 11 sleepers at 0, 10, …, 100.
  struct Case {
    double length, width, spacing;
    int count;
    double first;
  } cases[] = {
      {100, 5, 10, 10, 2.5},  // 92.5 + 5 leaves 2.5 at the far end too
      {95, 5, 10, 10, 0},    {100, 0, 10, 11, 0},  {7, 5, 10, 1, 1},
      {3, 5, 10, 0, 0},      {100, 5, 30, 4, 2.5}, {0, 5, 10, 0, 0},
  };
  for (const Case& c : cases) {
    // Each piece of the case goes into every failure message, so a failing row can be told apart
    // inside the loop.
    SCOPED_TRACE(::testing::Message() << "length " << c.length << " width " << c.width << " spacing " << c.spacing);
    Scene s;
    // The spy records every sleeper the piece draws, with its point, angle, width and length. The
    // piece sits at the origin with angle 0, so the recorded values are in the piece's own frame.
    DrawSpy<TZefStraight> t(c.length, c.width, SL, c.spacing, TW, RW);
    t.Draw(s.view);
    ASSERT_EQ(t.sleepers.size(), static_cast<size_t>(c.count));
    for (size_t i = 0; i < t.sleepers.size(); ++i) {
      // Sleepers follow one another at exactly the spacing, starting from the centred first one.
      EXPECT_NEAR(t.sleepers[i].x, c.first + static_cast<double>(i) * c.spacing, 1e-9);
      // An unturned piece at the origin keeps its sleepers on the X axis and unturned, each with
      // the given width and the fixed sleeper length SL.
      EXPECT_EQ(t.sleepers[i].y, 0);
      EXPECT_EQ(t.sleepers[i].a, 0);
      EXPECT_EQ(t.sleepers[i].w, c.width);
      EXPECT_EQ(t.sleepers[i].l, SL);
    }
    if (c.count > 0) {  // as much room after the last sleeper as before the first
      // For the 100 / 5 / 10 case the last sleeper starts at 92.5 and ends at 97.5, which also
      // leaves 2.5.
      EXPECT_NEAR(c.length - (t.sleepers.back().x + c.width), c.first, 1e-9);
    }
  }
}

// Placing the piece at (10, 20) and turning it a quarter turn carries the sleeper points along +Y.
// A positive angle therefore turns from +X toward +Y in model coordinates.
TEST(StraightTrack, TurnedStraightPutsItsSleepersAlongItsDirection) {
  Scene s;
  DrawSpy<TZefStraight> t(100, SW, SL, SS, TW, RW);
  t.X = 10;
  t.Y = 20;
  t.Angle = kPi / 2;
  t.Draw(s.view);
  ASSERT_EQ(t.sleepers.size(), 10u);
  // The first sleeper lies 2.5 along the direction, at (10, 22.5), and the tenth lies 92.5 along
  // it, at y = 112.5. Each sleeper carries the piece's angle.
  EXPECT_NEAR(t.sleepers[0].x, 10, 1e-9);
  EXPECT_NEAR(t.sleepers[0].y, 22.5, 1e-9);
  EXPECT_NEAR(t.sleepers[9].y, 112.5, 1e-9);
  EXPECT_EQ(t.sleepers[0].a, kPi / 2);
}

// Each case sets a draw mode and whether sleepers are suppressed, then counts the segments that
// reach the canvas.
TEST(StraightTrack, WhatEachDrawModeDraws) {
  struct Case {
    int mode;
    bool noSleepers;
    size_t segments;
  } cases[] = {
      {kDrawRealistic, false, 4 + 10 * 4},  // four rails and ten sleepers of four edges
      {kDrawRealistic, true, 4},
      {kDrawSimplified, false, 4},
      {kDrawSymbolic, false, 1},
  };
  for (const Case& c : cases) {
    Scene s;
    s.view.DrawMode = c.mode;
    // Drawing without a spy shows what the canvas actually receives in each mode.
    TZefStraight t(100, SW, SL, SS, TW, RW);
    t.NoSleepers = c.noSleepers;
    t.Draw(s.view);
    // Realistic drawing gives 4 rail lines plus 10 sleeper rectangles of 4 edges, 44 in all.
    // NoSleepers or simplified drawing leaves the 4 rail lines, and symbolic drawing leaves one
    // centre line.
    EXPECT_EQ(s.canvas.segments.size(), c.segments) << "mode " << c.mode;
    if (c.mode == kDrawSymbolic) {
      // Px turns model millimetres into the view's pixel coordinates, so segments are compared in
      // pixels.
      EXPECT_TRUE(testing::SameSegment(s.canvas.segments[0], s.Px(0, 0), s.Px(100, 0)));
    } else {
      // Rails at +8, +7, -8 and -7 mm from the centre line, along the whole length.
      const double offsets[] = {8, 7, -8, -7};
      // The outer rail edges sit at TW / 2 = 8 and the inner edges RW = 1 mm nearer the centre, at
      // 7. The order is +8, +7, -8, -7.
      for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(testing::SameSegment(s.canvas.segments[i], s.Px(0, offsets[i]), s.Px(100, offsets[i]))) << i;
    }
  }
}

TEST(StraightTrack, SleeperIsARectangleStartingAtItsPoint) {
  // On length 10 the single sleeper starts at (10 - 5) / 2 = 2.5. Its rectangle spans x 2.5 to 7.5
  // (width SW) and y -15 to 15 (SL / 2 either side).
  Scene s;
  TZefStraight t(10, SW, SL, SS, TW, RW);  // one sleeper at 2.5
  t.Draw(s.view);
  // The four rail lines come first, so the sleeper's edges are segments 4 to 7, drawn in the order
  // bottom, right, top, left.
  ASSERT_EQ(s.canvas.segments.size(), 8u);
  EXPECT_TRUE(testing::SameSegment(s.canvas.segments[4], s.Px(2.5, -15), s.Px(7.5, -15)));
  EXPECT_TRUE(testing::SameSegment(s.canvas.segments[5], s.Px(7.5, -15), s.Px(7.5, 15)));
  EXPECT_TRUE(testing::SameSegment(s.canvas.segments[6], s.Px(7.5, 15), s.Px(2.5, 15)));
  EXPECT_TRUE(testing::SameSegment(s.canvas.segments[7], s.Px(2.5, 15), s.Px(2.5, -15)));
}

TEST(StraightTrack, SymbolicLineFollowsTheAngle) {
  Scene s;
  s.view.DrawMode = kDrawSymbolic;
  // The bumper is built with only a length and draws like a straight in symbolic mode.
  TZefBumper t(100);
  t.X = 20;
  t.Angle = kPi / 2;
  t.Draw(s.view);
  ASSERT_EQ(s.canvas.segments.size(), 1u);
  // A quarter turn from (20, 0) sends the 100 mm line up to (20, 100).
  EXPECT_TRUE(testing::SameSegment(s.canvas.segments[0], s.Px(20, 0), s.Px(20, 100)));
}

TEST(StraightTrack, SleepersWithoutSpacingAreLeftOut) {
  // A spacing of 0 would never advance; such a piece draws its rails only.
  Scene s;
  // Spacing 0 with the usual width and length draws nothing but the four rail lines.
  DrawSpy<TZefStraight> t(100, SW, SL, 0, TW, RW);
  t.Draw(s.view);
  EXPECT_TRUE(t.sleepers.empty());
  EXPECT_EQ(s.canvas.segments.size(), 4u);
}

// --- curves -------------------------------------------------------------------------------------

TEST(CurvedTrack, SleeperCountAndPlacement) {
  // Each case gives a radius, a sweep in radians and the expected sleeper count. The arc length is
  // radius times sweep, so 360 × 0.5236 ≈ 188.5 and 100 × 0.2 = 20, which gives (20 - 5) / 10 =
  // 1.5, one step and 2 sleepers.
  struct Case {
    double radius, sweep;
    int count;
  } cases[] = {
      {360, 0.5236, 19},                   // (188.5 - 5) / 10 = 18.35: 18 steps, 19 sleepers
      {100, 0.2, 2},     {100, 0.1, 0},    // a single step that does not fit: no sleeper at all
      {100, -0.5, 0},    {-100, -0.5, 5},  // a right-hand arc drawn with a negative radius
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "R " << c.radius << " sweep " << c.sweep);
    // Unlike a straight, an arc with no whole step gets no sleeper. Length 10 leaves (10 - 5) / 10
    // = 0.5 steps, so the count is 0.
    Scene s;
    DrawSpy<TZefCurve> t(c.radius, c.sweep, SW, SL, SS, TW, RW);
    t.Draw(s.view);
    ASSERT_EQ(t.sleepers.size(), static_cast<size_t>(c.count));
    if (c.count == 0) continue;
    // An arc starting at (0, 0) in direction 0 turns about (0, radius). A negative radius puts the
    // centre below the X axis.
    const double cx = 0, cy = c.radius;  // centre of an arc from (0, 0) in direction 0
    const double step = SS / c.radius;
    for (size_t i = 0; i < t.sleepers.size(); ++i) {
      const auto& sl = t.sleepers[i];
      // The recorded sleeper angle is also its angle about the centre, so its point is (R sin a, R
      // − R cos a). This holds for either sign of R.
      EXPECT_NEAR(sl.x, cx + c.radius * std::sin(sl.a), 1e-9);
      EXPECT_NEAR(sl.y, cy - c.radius * std::cos(sl.a), 1e-9);
      if (i > 0) {
        // Successive sleepers are SS / R radians apart, so the arc distance between them is SS.
        // With R = -100 the step is -0.1 radians.
        EXPECT_NEAR(sl.a - t.sleepers[i - 1].a, step, 1e-12);
      }
    }
    // Centred: the angle left before the first sleeper equals the angle left after the last.
    const double before = t.sleepers.front().a;
    // The last sleeper covers SW / R radians. For R = 360: 18 steps of 1/36 rad take 0.5, the
    // sleeper takes 0.0139, and the remaining 0.0097 is split, leaving about 0.0049 at each end.
    const double after = c.sweep - (t.sleepers.back().a + SW / c.radius);
    EXPECT_NEAR(before, after, 1e-12);
  }
}

// Every arc comes out as 21 chords. Symbolic mode draws one arc, simplified mode draws four rail
// arcs (84), and realistic mode adds 19 sleepers of 4 edges.
TEST(CurvedTrack, WhatEachDrawModeDraws) {
  struct Case {
    int mode;
    size_t segments;
  } cases[] = {{kDrawSymbolic, 21}, {kDrawSimplified, 4 * 21}, {kDrawRealistic, 4 * 21 + 19 * 4}};
  for (const Case& c : cases) {
    Scene s;
    s.view.DrawMode = c.mode;
    TZefCurve t(360, 0.5236, SW, SL, SS, TW, RW);
    t.Draw(s.view);
    EXPECT_EQ(s.canvas.segments.size(), c.segments) << "mode " << c.mode;
  }
}

TEST(CurvedTrack, RailsAreConcentricArcs) {
  Scene s;
  s.view.DrawMode = kDrawSimplified;
  // A quarter turn of radius 200 about (0, 200) in simplified mode draws 4 rails of 21 chords.
  TZefCurve t(200, kPi / 2, SW, SL, SS, TW, RW);
  t.Draw(s.view);
  ASSERT_EQ(s.canvas.segments.size(), 84u);
  // Each rail starts at its offset from (0, 0) and ends a quarter turn later about (0, 200).
  const double offsets[] = {8, 7, -8, -7};
  for (int r = 0; r < 4; ++r) {
    // A rail at +8 lies toward the centre, so its radius is 200 - 8 = 192 and it ends at (192,
    // 200). The rail at -8 has radius 208.
    const double radius = 200 - offsets[r];
    // Chord r * 21 is the first chord of rail r, and chord r * 21 + 20 is its last.
    EXPECT_EQ(s.canvas.segments[r * 21].x1, s.Px(0, offsets[r]).x) << r;
    EXPECT_EQ(s.canvas.segments[r * 21].y1, s.Px(0, offsets[r]).y) << r;
    EXPECT_EQ(s.canvas.segments[r * 21 + 20].x2, s.Px(radius, 200).x) << r;
    EXPECT_EQ(s.canvas.segments[r * 21 + 20].y2, s.Px(radius, 200).y) << r;
  }
}

TEST(CurvedTrack, ZeroRadiusDrawsNothing) {
  for (int mode : {kDrawSymbolic, kDrawSimplified, kDrawRealistic}) {
    Scene s;
    s.view.DrawMode = mode;
    // A radius of 0 leaves no arc to draw in any mode, and no sleepers.
    DrawSpy<TZefCurve> t(0, 1, SW, SL, SS, TW, RW);
    t.Draw(s.view);
    EXPECT_TRUE(s.canvas.segments.empty()) << mode;
    EXPECT_TRUE(t.sleepers.empty());
  }
}

TEST(CurvedTrack, NegativeRadiusAndSweepTurnRight) {
  Scene s;
  s.view.DrawMode = kDrawSymbolic;
  // A radius of -100 with a sweep of -π/2 turns about (0, -100) and ends at (100, -100), the
  // mirror image of a left-hand quarter arc.
  TZefCurve t(-100, -kPi / 2);
  t.Draw(s.view);
  ASSERT_EQ(s.canvas.segments.size(), 21u);
  EXPECT_EQ(s.canvas.segments[20].x2, s.Px(100, -100).x);
  EXPECT_EQ(s.canvas.segments[20].y2, s.Px(100, -100).y);
  // The length is |R| × |sweep|, positive even though both values are negative.
  EXPECT_NEAR(t.GetLength(), 100 * kPi / 2, 1e-9);  // the length stays positive
}

// --- flexible track -----------------------------------------------------------------------------

struct FlexCase {
  // Each case names a pair of ends by position and direction, plus the pieces the flexible track
  // is expected to draw. 'S' takes start x, y, direction and length; 'C' takes start x, y,
  // direction, radius and sweep.
  const char* name;
  double x1, y1, a1, x2, y2, a2;
  std::vector<Expected> calls;
};

// Googletest prints a parameter through this overload, so failures show the case name and not its
// raw bytes.
void PrintTo(const FlexCase& c, std::ostream* os) { *os << c.name; }

class FlexDrawing : public ::testing::TestWithParam<FlexCase> {};

TEST_P(FlexDrawing, DrawsTheExpectedPieces) {
  const FlexCase& c = GetParam();
  Scene s;
  DrawSpy<TZefFlexTrack> t(c.x1, c.y1, c.a1, c.x2, c.y2, c.a2, SW, SL, SS, TW, RW);
  t.Draw(s.view);
  // ExpectCalls compares the spy's recorded straight and arc calls, in order, with the case's
  // list.
  ExpectCalls(t.calls, c.calls);
  // When the track resolves to no piece, nothing may reach the canvas either.
  if (c.calls.empty()) {
    EXPECT_TRUE(s.canvas.segments.empty());
  }
}

// The chord from (0, 0) to (100, 10) is √10100 ≈ 100.50.
const double kChord100x10 = std::hypot(100, 10);

// Ends whose directions point toward each other on one line give a straight, whichever end is
// listed first. An L-shaped pair gives an arc, plus a straight on the end farther from the corner.
// For (100, -150) the corner is (100, 0), 100 from end 1 and 150 from end 2. So a radius-100 arc
// starts 50 up from end 2, after a 50 mm straight. Directions off by a thousandth or more from
// exactly opposite, and equal directions, draw nothing.
INSTANTIATE_TEST_SUITE_P(
    Flex, FlexDrawing,
    ::testing::Values(
        FlexCase{"FacingOnOneLine", 0, 0, 0, 100, 0, kPi, {{'S', 0, 0, 0, 100}}},
        FlexCase{"FacingGivenTheOtherWayRound", 100, 0, kPi, 0, 0, 0, {{'S', 0, 0, 0, 100}}},
        FlexCase{"FacingWithAnUnnormalisedAngle", 0, 0, 0, 100, 0, -kPi, {{'S', 0, 0, 0, 100}}},
        FlexCase{"QuarterArc", 0, 0, 0, 100, -100, kPi / 2, {{'C', 100, -100, kPi / 2, 100, kPi / 2}}},
        FlexCase{
            "QuarterArcGivenTheOtherWayRound", 100, -100, kPi / 2, 0, 0, 0, {{'C', 100, -100, kPi / 2, 100, kPi / 2}}},
        FlexCase{"RightHandQuarterArc", 0, 0, 0, 100, 100, 3 * kPi / 2, {{'C', 100, 100, 3 * kPi / 2, -100, -kPi / 2}}},
        // The second end is 50 mm farther from the corner: the straight part is there.
        FlexCase{"ArcThenStraightAtTheSecondEnd",
                 0,
                 0,
                 0,
                 100,
                 -150,
                 kPi / 2,
                 {{'C', 100, -100, kPi / 2, 100, kPi / 2}, {'S', 100, -150, kPi / 2, 50}}},
        FlexCase{"ArcThenStraightAtTheFirstEnd",
                 0,
                 0,
                 0,
                 100,
                 -50,
                 kPi / 2,
                 {{'C', 100, -50, kPi / 2, 50, kPi / 2}, {'S', 0, 0, 0, 50}}},
        // Exactly opposite directions draw the chord's length from end 1, even offset sideways.
        FlexCase{"OppositeButOffset", 0, 0, 0, 100, 10, kPi, {{'S', 0, 0, 0, kChord100x10}}},
        FlexCase{"AlmostOppositeBelowATenThousandth", 0, 0, 0, 100, 10, kPi + 0.00005, {{'S', 0, 0, 0, kChord100x10}}},
        FlexCase{"AlmostOppositeBelowAThousandth", 0, 0, 0, 100, 10, kPi + 0.0005, {}},
        FlexCase{"AlmostOppositeCountedAsParallel", 0, 0, 0, 100, 10, kPi + 0.005, {}},
        FlexCase{"UTurn", 0, 0, 0, 0, 50, 0, {}}),
    [](const ::testing::TestParamInfo<FlexCase>& i) { return std::string(i.param.name); });

TEST(FlexTrack, QuarterArcReachesTheOtherEnd) {
  Scene s;
  s.view.DrawMode = kDrawSymbolic;
  // The arc starts at end 2 and runs back to end 1: its first segment lies at (100, -100) and the
  // 21st chord ends at (0, 0).
  TZefFlexTrack t(0, 0, 0, 100, -100, kPi / 2);
  t.Draw(s.view);
  ASSERT_EQ(s.canvas.segments.size(), 21u);
  EXPECT_TRUE(testing::SameSegment(s.canvas.segments[0], s.Px(100, -100), s.Px(100, -100)));
  EXPECT_EQ(s.canvas.segments[20].x2, s.Px(0, 0).x);
  EXPECT_EQ(s.canvas.segments[20].y2, s.Px(0, 0).y);
}

// Both added items are ends, and their positions and directions describe a straight from (0, 0) to
// (100, 0).
TEST(FlexTrack, TwoEndItemsWinOverTheStoredFields) {
  // Stored as a quarter arc; the ends say it is a straight along the X axis.
  Scene s;
  DrawSpy<TZefFlexTrack> t(0, 0, 0, 100, -100, kPi / 2);
  // Only the X, Y and direction arguments of the end matter to these checks.
  t.AddItem(std::make_unique<TZefConnect>(nullptr, 0, 0, 30, 0, nullptr));
  t.AddItem(std::make_unique<TZefConnect>(nullptr, 100, 0, 30, kPi, nullptr));
  // Length and info text follow the ends before anything was drawn or measured.
  EXPECT_DOUBLE_EQ(t.GetLength(), 100);
  EXPECT_EQ(t.GetInfoText(), "L: 100.00");
  t.Draw(s.view);
  // The drawing follows the ends, not the stored quarter arc.
  ExpectCalls(t.calls, {{'S', 0, 0, 0, 100}});
  double minX, minY, maxX, maxY;
  t.GetBounds(minX, minY, maxX, maxY);
  // The box spans only the two end points, so its height is 0.
  EXPECT_EQ(minX, 0);
  EXPECT_EQ(minY, 0);
  EXPECT_EQ(maxX, 100);
  EXPECT_EQ(maxY, 0);
}

// Drawing and measuring take the ends into the stored fields, directions too,
// so a saved flexible track never carries stale angles.
TEST(FlexTrack, DrawingAndMeasuringStoreTheEndsPositionsAndDirections) {
  // Way 0 draws, way 1 measures the bounds, and way 2 does neither before saving.
  for (int way = 0; way < 3; ++way) {
    Scene s;
    TZefFlexTrack t(0, 0, 0, 100, -100, kPi / 2);
    // These ends differ from the stored fields in every coordinate and direction.
    t.AddItem(std::make_unique<TZefConnect>(nullptr, 5, 6, 30, 0.25, nullptr));
    t.AddItem(std::make_unique<TZefConnect>(nullptr, 105, 7, 30, 3.0, nullptr));
    double minX, minY, maxX, maxY;
    if (way == 0) t.Draw(s.view);
    if (way == 1) t.GetBounds(minX, minY, maxX, maxY);
    if (way < 2) {
      EXPECT_EQ(t.X1, 5) << way;
      EXPECT_EQ(t.Y1, 6) << way;
      EXPECT_EQ(t.A1, 0.25) << way;
      EXPECT_EQ(t.X2, 105) << way;
      EXPECT_EQ(t.Y2, 7) << way;
      EXPECT_EQ(t.A2, 3.0) << way;
    }
    // Saving writes the ends' values whether or not the fields were synchronised.
    std::string record;
    RecordWriter w(record);
    t.WriteRecord(w);
    // The record ends with six raw doubles in the order X1, Y1, A1, X2, Y2, A2. Copying them into
    // an array avoids reading misaligned doubles from the string's bytes.
    double fields[6];
    ASSERT_GE(record.size(), sizeof fields);
    std::memcpy(fields, record.data() + record.size() - sizeof fields, sizeof fields);
    // Way 2 never synchronised the fields, yet the saved values still come from the ends.
    EXPECT_EQ(fields[0], 5) << way;
    EXPECT_EQ(fields[2], 0.25) << way;
    EXPECT_EQ(fields[4], 7) << way;
    EXPECT_EQ(fields[5], 3.0) << way;
  }
}

TEST(FlexTrack, WithoutTwoEndsTheStoredFieldsCount) {
  Scene s;
  DrawSpy<TZefFlexTrack> t(0, 0, 0, 100, -100, kPi / 2);
  // One end and one label are not two ends, so the stored quarter arc decides what is drawn.
  t.AddItem(std::make_unique<TZefConnect>(nullptr, 0, 0, 30, 0, nullptr));
  t.AddItem(std::make_unique<TZefName>("F", 500, 500));
  t.Draw(s.view);
  ExpectCalls(t.calls, {{'C', 100, -100, kPi / 2, 100, kPi / 2}});
  double minX, minY, maxX, maxY;
  t.GetBounds(minX, minY, maxX, maxY);
  // Only the two end points: neither the bulge of the arc nor the label.
  EXPECT_EQ(minX, 0);
  EXPECT_EQ(minY, -100);
  EXPECT_EQ(maxX, 100);
  EXPECT_EQ(maxY, 0);
  // The stored fields stay as built, because only a pair of ends overwrites them.
  EXPECT_EQ(t.X1, 0);
  EXPECT_EQ(t.X2, 100);
}

// --- turnouts and crossings ---------------------------------------------------------------------

TEST(Turnouts, SwitchDrawsItsArcThenItsStraightWithItsParameters) {
  Scene s;
  // The arguments are the straight length 100, the arc radius 400 and the sweep 0.25, followed by
  // the sleeper and rail sizes.
  DrawSpy<TZefSwitch> t(100, 400, 0.25, SW, SL, SS, TW, RW);
  t.X = 10;
  t.Y = 5;
  t.Angle = 0.5;
  t.Draw(s.view);
  // The diverging arc is drawn first, then the straight, both from the piece's own point and
  // direction.
  ExpectCalls(t.calls, {{'C', 10, 5, 0.5, 400, 0.25}, {'S', 10, 5, 0.5, 100}});
  // Every sub-piece receives the switch's own sleeper and rail sizes.
  for (const auto& call : t.calls) {
    EXPECT_EQ(call.sw, SW);
    EXPECT_EQ(call.sl, SL);
    EXPECT_EQ(call.ss, SS);
    EXPECT_EQ(call.tw, TW);
    EXPECT_EQ(call.rw, RW);
  }
}

TEST(Turnouts, ThreeWaySwitchAddsTheMirroredArc) {
  DrawSpy<TZefDSwitch> t(100, 400, 0.25, SW, SL, SS, TW, RW);
  Scene s;
  s.view.DrawMode = kDrawSymbolic;
  t.Draw(s.view);
  // The third call has both radius and sweep negated, which mirrors the arc about the piece's
  // axis.
  ExpectCalls(t.calls, {{'C', 0, 0, 0, 400, 0.25}, {'S', 0, 0, 0, 100}, {'C', 0, 0, 0, -400, -0.25}});
  // Arc, straight, arc: the last chord of the mirrored arc ends below the axis.
  ASSERT_EQ(s.canvas.segments.size(), 21u + 1 + 21);
  // ArcEnd gives the end of the left-hand arc. The mirrored arc ends at the same x with y negated.
  double ex, ey;
  ArcEnd(0, 0, 0, 400, 0.25, ex, ey);
  // Chord 20 closes the first arc, chord 21 is the straight, and chord 42 closes the mirrored arc.
  EXPECT_EQ(s.canvas.segments[20].x2, s.Px(ex, ey).x);
  EXPECT_EQ(s.canvas.segments[20].y2, s.Px(ex, ey).y);
  EXPECT_EQ(s.canvas.segments[42].x2, s.Px(ex, -ey).x);
  EXPECT_EQ(s.canvas.segments[42].y2, s.Px(ex, -ey).y);
}

TEST(Turnouts, CurvedSwitchSecondArcStartsAtTheEndOfTheStraight) {
  // The arguments are the first arc (radius 360, sweep 0.3), the straight length 50 and the second
  // arc (radius 400, sweep 0.25).
  DrawSpy<TZefCSwitch> t(360, 0.3, 50, 400, 0.25);
  t.Angle = 0.5;
  Scene s;
  t.Draw(s.view);
  // The second arc starts 50 mm along the direction 0.5 and keeps that direction. The straight is
  // recorded last.
  ExpectCalls(t.calls, {{'C', 0, 0, 0.5, 360, 0.3},
                        {'C', 50 * std::cos(0.5), 50 * std::sin(0.5), 0.5, 400, 0.25},
                        {'S', 0, 0, 0.5, 50}});
}

TEST(Turnouts, CurvedSwitchWithoutLengthDrawsNoStraight) {
  // A length of zero or below drops the straight, and only the two arcs are recorded.
  for (double length : {0.0, -5.0}) {
    DrawSpy<TZefCSwitch> t(360, 0.3, length, 400, 0.25);
    Scene s;
    t.Draw(s.view);
    ASSERT_EQ(t.calls.size(), 2u) << length;
    EXPECT_EQ(t.calls[0].kind, 'C');
    EXPECT_EQ(t.calls[1].kind, 'C');
    // With length 0 the second arc starts at the piece's own point. For a negative length its
    // start is left unchecked.
    if (length == 0) {
      EXPECT_EQ(t.calls[1].x, 0);
      EXPECT_EQ(t.calls[1].y, 0);
    }
  }
}

TEST(Turnouts, CrossAtARightAngle) {
  // The arguments are the length of each straight and the angle between them.
  DrawSpy<TZefCross> t(100, kPi / 2);
  Scene s;
  s.view.DrawMode = kDrawSymbolic;
  t.Draw(s.view);
  // The second straight crosses the first at its midpoint (50, 0). Turned by π/2 it starts 50
  // below that point, at (50, -50), and ends at (50, 50).
  ExpectCalls(t.calls, {{'S', 0, 0, 0, 100}, {'S', 50, -50, kPi / 2, 100}});
  ASSERT_EQ(s.canvas.segments.size(), 2u);
  EXPECT_TRUE(testing::SameSegment(s.canvas.segments[0], s.Px(0, 0), s.Px(100, 0)));
  EXPECT_TRUE(testing::SameSegment(s.canvas.segments[1], s.Px(50, -50), s.Px(50, 50)));
}

TEST(Turnouts, TurnedCrossTurnsAboutItsMidpoint) {
  DrawSpy<TZefCross> t(100, 0.4);
  t.X = 10;
  t.Y = 20;
  t.Angle = kPi / 2;
  Scene s;
  t.Draw(s.view);
  // Midpoint (10, 70); the start turned by 0.4 about it.
  double px = 10, py = 20;
  // The second straight's start is the first's start turned about the midpoint, and its direction
  // is the piece's direction plus 0.4.
  RotatePoint(px, py, 10, 70, 0.4);
  ExpectCalls(t.calls, {{'S', 10, 20, kPi / 2, 100}, {'S', px, py, kPi / 2 + 0.4, 100}});
}

// --- turntable and transfer table ----------------------------------------------------------------

TEST(Tables, TurntableDrawsAStubAtEveryEndAndTheBridge) {
  // The bridge reaches 100 either side of the centre, and the end items sit 120 out, which matches
  // the "R2" of 120 in the info text.
  DrawSpy<TZefTurnTabel> t(100, 120, 0, SW, SL, SS, TW, RW);
  // Each end item points toward the table's centre.
  t.AddItem(std::make_unique<TZefConnect>(nullptr, 120, 0, 30, kPi, nullptr));
  t.AddItem(std::make_unique<TZefConnect>(nullptr, -120, 0, 30, 0, nullptr));
  t.AddItem(std::make_unique<TZefConnect>(nullptr, 0, 120, 30, 3 * kPi / 2, nullptr));
  t.AddItem(std::make_unique<TZefName>("DS", 0, -130));
  // The label is the fourth item and is drawn as text, not as a segment.
  Scene s(-320, -240, 320, 240);
  s.view.DrawMode = kDrawSymbolic;
  t.Draw(s.view);
  // Each end gets a 120 - 100 = 20 mm stub along its own direction, ending at the bridge circle.
  // The bridge straight comes last, from (-100, 0) over 200 mm.
  ExpectCalls(t.calls,
              {{'S', 120, 0, kPi, 20}, {'S', -120, 0, 0, 20}, {'S', 0, 120, 3 * kPi / 2, 20}, {'S', -100, 0, 0, 200}});
  // Three end bars, three stubs, the bridge.
  ASSERT_EQ(s.canvas.segments.size(), 7u);
  EXPECT_TRUE(testing::SameSegment(s.canvas.segments.back(), s.Px(-100, 0), s.Px(100, 0)));
  // The end items come first as three bars, so segment 3 is the first stub, from (120, 0) in to
  // (100, 0).
  EXPECT_TRUE(testing::SameSegment(s.canvas.segments[3], s.Px(120, 0), s.Px(100, 0)));
  EXPECT_EQ(s.canvas.texts.size(), 1u);
}

TEST(Tables, TurnedTurntableBridge) {
  // Without end items only the bridge is drawn.
  DrawSpy<TZefTurnTabel> t(100, 120, 0);
  t.X = 10;
  t.Y = 20;
  t.Angle = kPi / 2;
  Scene s;
  t.Draw(s.view);
  // Turned by π/2 about (10, 20), the bridge starts 100 before the centre along +Y, at (10, -80).
  ExpectCalls(t.calls, {{'S', 10, -80, kPi / 2, 200}});
}

TEST(Tables, TransferTableDrawsStubsAndAnInsetBridge) {
  // The table is 300 wide and 200 deep, with 20 mm end stubs, and the bridge is inset by the same
  // 20 at each side.
  DrawSpy<TZefMoveTabel> t(300, 200, 20, 0, SW, SL, SS, TW, RW);
  t.AddItem(std::make_unique<TZefConnect>(nullptr, 0, 100, 30, 0, nullptr));
  t.AddItem(std::make_unique<TZefConnect>(nullptr, 300, 100, 30, kPi, nullptr));
  Scene s;
  s.view.DrawMode = kDrawSymbolic;
  t.Draw(s.view);
  // Stubs run from each end along its direction. The bridge crosses at mid-depth y = 100, from x =
  // 20 over 300 - 2 × 20 = 260.
  ExpectCalls(t.calls, {{'S', 0, 100, 0, 20}, {'S', 300, 100, kPi, 20}, {'S', 20, 100, 0, 260}});
  EXPECT_TRUE(testing::SameSegment(s.canvas.segments.back(), s.Px(20, 100), s.Px(280, 100)));
  // The length is 340, which is also what the info text reports as L.
  EXPECT_DOUBLE_EQ(t.GetLength(), 340);
}

TEST(Tables, TurnedTransferTableBridge) {
  DrawSpy<TZefMoveTabel> t(300, 200, 20, 0);
  t.X = 5;
  t.Angle = kPi / 2;
  Scene s;
  t.Draw(s.view);
  // Turning by π/2 carries the bridge start (20, 100) to (-100, 20), and adding X = 5 gives (-95,
  // 20).
  ExpectCalls(t.calls, {{'S', 5 - 100, 20, kPi / 2, 260}});
}

TEST(Tables, TransferTableBoxCoversTheTurnedTableAndItsItems) {
  TZefMoveTabel t(300, 200, 20, 0);
  struct Case {
    double angle, minX, minY, maxX, maxY;
  } cases[] = {{0, 0, 0, 300, 200}, {kPi / 2, -200, 0, 0, 300}, {kPi, -300, -200, 0, 0}};
  for (const Case& c : cases) {
    t.Angle = c.angle;
    double minX, minY, maxX, maxY;
    t.GetBounds(minX, minY, maxX, maxY);
    EXPECT_NEAR(minX, c.minX, 1e-9) << c.angle;
    EXPECT_NEAR(minY, c.minY, 1e-9) << c.angle;
    EXPECT_NEAR(maxX, c.maxX, 1e-9) << c.angle;
    EXPECT_NEAR(maxY, c.maxY, 1e-9) << c.angle;
  }
  t.Angle = 0;
  // An item outside the rectangle widens the box to take it in: minY -50 and maxX 400, while maxY
  // stays at the table's 200.
  t.AddItem(std::make_unique<TZefConnect>(nullptr, 400, -50, 30, kPi, nullptr));
  double minX, minY, maxX, maxY;
  t.GetBounds(minX, minY, maxX, maxY);
  EXPECT_EQ(minY, -50);
  EXPECT_EQ(maxX, 400);
  EXPECT_EQ(maxY, 200);
}

TEST(Tables, OwnTrackDrawsOnlyItsItems) {
  // This piece draws no straights or arcs of its own. Its one end item accounts for the single
  // segment.
  DrawSpy<TZefOwnTrack> t(SW, SL, SS, TW, RW);
  t.AddItem(std::make_unique<TZefConnect>(nullptr, 0, 0, 30, 0, nullptr));
  Scene s;
  t.Draw(s.view);
  EXPECT_TRUE(t.calls.empty());
  EXPECT_EQ(s.canvas.segments.size(), 1u);
}

// --- lengths and info texts ---------------------------------------------------------------------

TEST(TrackInfo, LengthAndInfoTextOfEveryClass) {
  // Each row holds a piece built through its concrete class, the length GetLength must return and
  // the exact info text. Angles are stored in radians and shown in degrees.
  struct Case {
    std::unique_ptr<TZefTrackSet> track;
    double length;
    const char* info;
  };
  // A curve's length is |R| × |sweep|, with 360 × π/6 = 60π for the negative curve. A switch adds
  // its arc to its straight, and a three-way switch counts two arcs. A curved switch sums both
  // arcs and its straight. A cross counts both straights, and a turntable counts twice its 120.
  Case cases[] = {
      {std::make_unique<TZefStraight>(230), 230, "L: 230.00"},
      {std::make_unique<TZefBumper>(230), 230, "L: 230.00"},
      {std::make_unique<TZefCurve>(360, 0.5236), 360 * 0.5236, "R: 360.00,A: 30.00"},
      {std::make_unique<TZefCurve>(-360, -kPi / 6), 60 * kPi, "R: -360.00,A: -30.00"},
      // The chord, not the drawn arc.
      {std::make_unique<TZefFlexTrack>(0, 0, 0, 100, -100, kPi / 2), std::hypot(100, 100), "L: 141.42"},
      {std::make_unique<TZefSwitch>(100, 400, kPi / 12), 400 * kPi / 12 + 100, "L: 100.00,R: 400.00,A: 15.00"},
      {std::make_unique<TZefDSwitch>(100, 400, kPi / 12), 2 * 400 * kPi / 12 + 100, "L: 100.00,R: 400.00,A: 15.00"},
      {std::make_unique<TZefCSwitch>(360, kPi / 6, 50, 400, kPi / 12), 60 * kPi + 50 + 400 * kPi / 12,
       "R1: 360.00,A1: 30.00,L: 50.00,R2: 400.00,A2: 15.00"},
      {std::make_unique<TZefCross>(100, kPi / 2), 200, "L: 100.00,A: 90.00"},
      {std::make_unique<TZefOwnTrack>(SW, SL, SS, TW, RW), 0, "-"},
      {std::make_unique<TZefTurnTabel>(100, 120, 7), 240, "R2: 120.00"},
      {std::make_unique<TZefMoveTabel>(300, 200, 20, 7), 340, "L: 340.00"},
  };
  for (const Case& c : cases) {
    // The kind name tells the rows apart in failure output.
    SCOPED_TRACE(KindName(c.track->Kind()));
    EXPECT_NEAR(c.track->GetLength(), c.length, 1e-9);
    EXPECT_EQ(c.track->GetInfoText(), c.info);
  }
}

TEST(TrackInfo, NumbersRoundToTwoDecimals) {
  // 0.005 is expected to show as 0.01, and large values keep all their whole digits.
  TZefStraight t(0.005);
  EXPECT_EQ(t.GetInfoText(), "L: 0.01");
  t.Length = 12345.678;
  EXPECT_EQ(t.GetInfoText(), "L: 12345.68");
  t.Length = 0;
  EXPECT_EQ(t.GetInfoText(), "L: 0.00");
}

// --- hit distances ------------------------------------------------------------------------------

struct HitCase {
  // Googletest copies parameter values, so each case holds a factory that builds a fresh piece for
  // every run, not the piece itself.
  const char* name;
  std::function<std::unique_ptr<TZefTrackSet>()> make;
  double px, py, distance;
};

void PrintTo(const HitCase& c, std::ostream* os) { *os << c.name; }

class TrackHit : public ::testing::TestWithParam<HitCase> {};

TEST_P(TrackHit, OwnReferencePointUnlessAnItemIsAsNear) {
  const HitCase& c = GetParam();
  auto t = c.make();
  // Distance reports through part which object was nearest. It is null when the piece's own
  // reference point wins and an item's pointer when that item wins.
  TZefObj* part = t.get();
  EXPECT_NEAR(t->Distance(part, c.px, c.py), c.distance, 1e-9);
  EXPECT_EQ(part, nullptr);
  // A label a little farther away does not win; one exactly as near does.
  auto* far = new TZefName("far", c.px, c.py + c.distance + 0.5);
  t->AddItem(ObjPtr(far));
  EXPECT_NEAR(t->Distance(part, c.px, c.py), c.distance, 1e-9);
  EXPECT_EQ(part, nullptr);
  // This label sits exactly the same distance away on the other side of the point, and it takes
  // over.
  auto* tie = new TZefName("tie", c.px, c.py - c.distance);
  t->AddItem(ObjPtr(tie));
  EXPECT_NEAR(t->Distance(part, c.px, c.py), c.distance, 1e-9);
  EXPECT_EQ(part, tie);
}

// The arguments are captured by value, so every call of the returned factory builds a new piece of
// type T, handed out as the base class.
template <class T, class... Args>
std::function<std::unique_ptr<TZefTrackSet>()> Make(Args... args) {
  return [=] { return std::unique_ptr<TZefTrackSet>(std::make_unique<T>(args...)); };
}

// Reference points of pieces at (0, 0), direction 0: the middle of a straight,
// the far end of a curve, of a turnout's diverging arc and of a curved turnout's
// first arc, the crossing point, the nearest of a flex track's chord middle and ends.
INSTANTIATE_TEST_SUITE_P(
    Tracks, TrackHit,
    ::testing::Values(HitCase{"Straight", Make<TZefStraight>(100.0), 50, 10, 10},
                      HitCase{"Bumper", Make<TZefBumper>(100.0), 50, -7, 7},
                      HitCase{"Curve", Make<TZefCurve>(100.0, kPi / 2), 100, 110, 10},
                      HitCase{"Switch", Make<TZefSwitch>(100.0, 100.0, kPi / 2), 100, 110, 10},
                      HitCase{"ThreeWaySwitch", Make<TZefDSwitch>(100.0, 100.0, kPi / 2), 100, 110, 10},
                      HitCase{"CurvedSwitch", Make<TZefCSwitch>(100.0, kPi / 2, 50.0, 200.0, 0.3), 100, 110, 10},
                      HitCase{"Cross", Make<TZefCross>(100.0, kPi / 2), 50, 10, 10},
                      HitCase{"FlexChordMiddle", Make<TZefFlexTrack>(0.0, 0.0, 0.0, 100.0, 0.0, kPi), 50, 10, 10},
                      HitCase{"FlexFirstEnd", Make<TZefFlexTrack>(0.0, 0.0, 0.0, 100.0, 0.0, kPi), -3, 4, 5},
                      HitCase{"FlexSecondEnd", Make<TZefFlexTrack>(0.0, 0.0, 0.0, 100.0, 0.0, kPi), 106, -8, 10}),
    [](const ::testing::TestParamInfo<HitCase>& i) { return std::string(i.param.name); });

TEST(TrackHitRule, TablesUseTheNearestItemOnly) {
  // The three table-like pieces have no reference point of their own, so only their items can be
  // hit.
  std::unique_ptr<TZefTrackSet> tables[] = {std::make_unique<TZefOwnTrack>(SW, SL, SS, TW, RW),
                                            std::make_unique<TZefTurnTabel>(100, 120, 0),
                                            std::make_unique<TZefMoveTabel>(300, 200, 20, 0)};
  for (auto& t : tables) {
    TZefObj* part = t.get();
    // With no items the distance is BigDistance and no object is reported.
    EXPECT_EQ(t->Distance(part, 0, 0), BigDistance) << KindName(t->Kind());
    EXPECT_EQ(part, nullptr);
    auto* a = new TZefConnect(nullptr, 120, 0, 30, kPi, nullptr);
    auto* b = new TZefConnect(nullptr, -120, 0, 30, 0, nullptr);
    t->AddItem(ObjPtr(a));
    t->AddItem(ObjPtr(b));
    // The point (100, 0) lies 20 from a and 220 from b.
    EXPECT_DOUBLE_EQ(t->Distance(part, 100, 0), 20);
    EXPECT_EQ(part, a);
    // The centre is 120 from both ends, and b, added after a, is the one reported.
    EXPECT_DOUBLE_EQ(t->Distance(part, 0, 0), 120);
    EXPECT_EQ(part, b);  // a later item wins a tie
  }
}

TEST(TrackHitRule, StraightDistanceIgnoresEndsThatAreFarther) {
  TZefStraight t(100);
  t.AddItem(std::make_unique<TZefConnect>(nullptr, 0, 0, 30, 0, nullptr));
  t.AddItem(std::make_unique<TZefConnect>(nullptr, 100, 0, 30, kPi, nullptr));
  // From (50, 10) the middle is 10 away and each end about 51, so the piece's own point wins and
  // part is null.
  TZefObj* part = nullptr;
  EXPECT_DOUBLE_EQ(t.Distance(part, 50, 10), 10);
  EXPECT_EQ(part, nullptr);
  // From (95, 0) the far end is 5 away and the middle 45, so the second item wins.
  EXPECT_DOUBLE_EQ(t.Distance(part, 95, 0), 5);
  EXPECT_EQ(part, t.GetItem(1));
}

// --- moving and turning -------------------------------------------------------------------------

struct MoveCase {
  // Each case carries a factory for the piece, a getter and a setter for its stored X and Y, and
  // whether moving and turning are expected to change them.
  const char* name;
  std::function<std::unique_ptr<TZefTrackSet>()> make;
  // The stored position of the piece, and whether moving and turning changes it.
  std::function<std::pair<double, double>(TZefTrackSet&)> position;
  std::function<void(TZefTrackSet&, double, double)> place;
  bool positionFollows;
};

void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.name; }

// T names the class whose X and Y fields are read and written. The static casts assume the made
// piece is a T or derives from one.
template <class T>
MoveCase MoveCaseOf(const char* name, std::function<std::unique_ptr<TZefTrackSet>()> make, bool follows = true) {
  return {name, make,
          [](TZefTrackSet& t) {
            return std::pair{static_cast<T&>(t).X, static_cast<T&>(t).Y};
          },
          [](TZefTrackSet& t, double x, double y) {
            static_cast<T&>(t).X = x;
            static_cast<T&>(t).Y = y;
          },
          follows};
}

class TrackMove : public ::testing::TestWithParam<MoveCase> {
 protected:
  // Every piece starts at (10, 0) with angle 0.3, with an end item at the same point and angle and
  // a label 5 above it. The pointers are kept for checking after the piece holds the items.
  std::unique_ptr<TZefTrackSet> Placed(TZefConnect*& end, TZefName*& label) {
    auto t = GetParam().make();
    GetParam().place(*t, 10, 0);
    t->Angle = 0.3;
    end = new TZefConnect(nullptr, 10, 0, 30, 0.3, nullptr);
    label = new TZefName("N", 10, 5);
    t->AddItem(ObjPtr(end));
    t->AddItem(ObjPtr(label));
    return t;
  }
};

TEST_P(TrackMove, MoveByMovesItemsAndPosition) {
  TZefConnect* end;
  TZefName* label;
  auto t = Placed(end, label);
  // A shift of (5, -2) moves the end to (15, -2) and the label to (15, 3). It moves the position
  // only where the case says it follows, and it leaves every angle alone.
  t->MoveBy(5, -2);
  const auto [x, y] = GetParam().position(*t);
  EXPECT_DOUBLE_EQ(x, GetParam().positionFollows ? 15 : 10);
  EXPECT_DOUBLE_EQ(y, GetParam().positionFollows ? -2 : 0);
  EXPECT_DOUBLE_EQ(end->X, 15);
  EXPECT_DOUBLE_EQ(end->Y, -2);
  EXPECT_DOUBLE_EQ(label->Y, 3);
  EXPECT_EQ(t->Angle, 0.3);
  EXPECT_EQ(end->Angle, 0.3);
}

TEST_P(TrackMove, RotateByTurnsClockwiseByTheAngle) {
  TZefConnect* end;
  TZefName* label;
  auto t = Placed(end, label);
  // Positive angles turn clockwise here: (x, y) goes to (y, -x) about the origin, so the label
  // (10, 5) goes to (5, -10).
  t->RotateBy(0, 0, kPi / 2);  // (10, 0) goes to (0, -10)
  const auto [x, y] = GetParam().position(*t);
  EXPECT_NEAR(x, GetParam().positionFollows ? 0 : 10, 1e-12);
  EXPECT_NEAR(y, GetParam().positionFollows ? -10 : 0, 1e-12);
  EXPECT_NEAR(end->X, 0, 1e-12);
  EXPECT_NEAR(end->Y, -10, 1e-12);
  EXPECT_NEAR(label->X, 5, 1e-12);
  EXPECT_NEAR(label->Y, -10, 1e-12);
  // The piece and its end item both lose π/2 from their angle.
  EXPECT_DOUBLE_EQ(t->Angle, 0.3 - kPi / 2);
  EXPECT_DOUBLE_EQ(end->Angle, 0.3 - kPi / 2);
}

INSTANTIATE_TEST_SUITE_P(
    Tracks, TrackMove,
    ::testing::Values(MoveCaseOf<TZefStraight>("Straight", Make<TZefStraight>(100.0)),
                      MoveCaseOf<TZefStraight>("Bumper", Make<TZefBumper>(100.0)),
                      MoveCaseOf<TZefCurve>("Curve", Make<TZefCurve>(100.0, 0.5)),
                      MoveCaseOf<TZefSwitch>("Switch", Make<TZefSwitch>(100.0, 400.0, 0.25)),
                      MoveCaseOf<TZefSwitch>("ThreeWaySwitch", Make<TZefDSwitch>(100.0, 400.0, 0.25)),
                      MoveCaseOf<TZefCSwitch>("CurvedSwitch", Make<TZefCSwitch>(360.0, 0.3, 50.0, 400.0, 0.25)),
                      MoveCaseOf<TZefCross>("Cross", Make<TZefCross>(100.0, 0.4)),
                      MoveCaseOf<TZefOwnTrack>("OwnTrack", Make<TZefOwnTrack>(SW, SL, SS, TW, RW), false),
                      MoveCaseOf<TZefOwnTrack>("Turntable", Make<TZefTurnTabel>(100.0, 120.0, 0.0)),
                      MoveCaseOf<TZefOwnTrack>("TransferTable", Make<TZefMoveTabel>(300.0, 200.0, 20.0, 0.0))),
    [](const ::testing::TestParamInfo<MoveCase>& i) { return std::string(i.param.name); });

TEST(TrackMoveFlex, BothEndPointsAndDirectionsFollow) {
  // The ends are (10, 0) facing 0 and (110, 0) facing π, a straight 100 long.
  TZefFlexTrack t(10, 0, 0, 110, 0, kPi);
  t.MoveBy(5, -2);
  EXPECT_EQ(t.X1, 15);
  EXPECT_EQ(t.Y1, -2);
  EXPECT_EQ(t.X2, 115);
  EXPECT_EQ(t.Y2, -2);
  // Turning about the shifted first end leaves it in place. The second end, 100 along +X, goes to
  // 100 along -Y, at (15, -102).
  t.RotateBy(15, -2, kPi / 2);
  EXPECT_NEAR(t.X1, 15, 1e-12);
  EXPECT_NEAR(t.Y1, -2, 1e-12);
  EXPECT_NEAR(t.X2, 15, 1e-12);
  EXPECT_NEAR(t.Y2, -102, 1e-12);
  // Each direction loses π/2, so π becomes π/2 and the piece's angle follows end 1's.
  EXPECT_DOUBLE_EQ(t.A1, -kPi / 2);
  EXPECT_DOUBLE_EQ(t.A2, kPi / 2);
  EXPECT_DOUBLE_EQ(t.Angle, -kPi / 2);
}

TEST(TrackMoveJoined, TurningBothPiecesKeepsTheirEndsTogether) {
  // The centres and angles include a half turn and an angle beyond 2π, so turning has to work for
  // any angle, not only small ones.
  struct Case {
    double cx, cy, a;
  } cases[] = {{37, -12, 0.7}, {0, 0, kPi}, {-500, 250, -2.9}, {100, 0, 7.5}};
  for (const Case& c : cases) {
    TZefStraight s1(100), s2(100);
    auto* a1 = new TZefConnect(nullptr, 0, 0, 30, 0, nullptr);
    auto* b1 = new TZefConnect(nullptr, 100, 0, 30, kPi, nullptr);
    auto* a2 = new TZefConnect(nullptr, 100, 0, 30, 0, nullptr);
    auto* b2 = new TZefConnect(nullptr, 200, 0, 30, kPi, nullptr);
    s1.AddItem(ObjPtr(a1));
    s1.AddItem(ObjPtr(b1));
    // The second piece starts where the first one's far end lies, and its near end joins that far
    // end.
    s2.X = 100;
    s2.AddItem(ObjPtr(a2));
    s2.AddItem(ObjPtr(b2));
    // JoinEnds links the first piece's far end with the second piece's near end.
    testing::JoinEnds(b1, &s1, a2, &s2);
    // Both pieces are turned about the same centre and then shifted by the same amount, one after
    // the other.
    s1.RotateBy(c.cx, c.cy, c.a);
    s2.RotateBy(c.cx, c.cy, c.a);
    s1.MoveBy(3, 4);
    s2.MoveBy(3, 4);
    EXPECT_NEAR(b1->X, a2->X, 1e-9) << c.a;
    EXPECT_NEAR(b1->Y, a2->Y, 1e-9) << c.a;
    // AngleMod reduces the difference into one turn, so joined ends must still face each other,
    // exactly π apart.
    EXPECT_NEAR(testing::AngleMod(b1->Angle - a2->Angle), kPi, 1e-9) << c.a;
    // The second piece still starts where the first one ends.
    EXPECT_NEAR(s2.X, b1->X, 1e-9);
    EXPECT_NEAR(s2.Y, b1->Y, 1e-9);
    EXPECT_NEAR(testing::AngleMod(s1.Angle - s2.Angle), 0, 1e-9);
  }
}

}  // namespace
}  // namespace zefkon
