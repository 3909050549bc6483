// Connection ends: their bar, its colours, the highlight, bounds and turning.
#include "model/connect.h"

#include <gtest/gtest.h>

#include "model/tracks.h"
#include "model_helpers.h"

namespace zefkon {
namespace {

using testing::Scene;

// The bar's colour depends only on whether the end has a partner: none gives green, one gives red.
TEST(ConnectDraw, FreeEndIsGreenJoinedEndIsRed) {
  TZefStraight other(10);
  // A second end that stands as the partner.
  TZefConnect partner(nullptr, 0, 0, 30, kPi, nullptr);
  struct Case {
    TZefConnect* partner;
    TColor color;
  } cases[] = {{nullptr, kGreen}, {&partner, kRed}};
  for (const Case& c : cases) {
    Scene s;
    // A distinct starting pen lets the test see which pen fields Draw overrides, and that Draw
    // restores all of them.
    s.canvas.pen = Pen{4242, 5, PenStyle::Dot, PenMode::Copy};
    TZefConnect end(c.partner, 10, 20, 30, 0, c.partner ? &other : nullptr);
    end.Draw(s.view);
    ASSERT_EQ(s.canvas.segments.size(), 1u);
    const auto& bar = s.canvas.segments[0];
    EXPECT_EQ(bar.pen.color, c.color);
    // The width is forced to 1, while the colour comes from the partner state.
    EXPECT_EQ(bar.pen.width, 1);
    EXPECT_EQ(bar.pen.style, PenStyle::Dot);  // style and mode are the caller's
    // Across the track (direction 0), centred on the end.
    EXPECT_TRUE(testing::SameSegment(bar, s.Px(10, 35), s.Px(10, 5)));
    EXPECT_EQ(s.canvas.pen, (Pen{4242, 5, PenStyle::Dot, PenMode::Copy}));
  }
}

TEST(ConnectDraw, BarLiesAcrossTheDirection) {
  Scene s;
  TZefConnect end(nullptr, 0, 0, 20, kPi / 2, nullptr);  // track runs along Y: bar along X
  end.Draw(s.view);
  ASSERT_EQ(s.canvas.segments.size(), 1u);
  // The third constructor argument is the bar's full length: 20 reaches 10 on either side of the
  // end, and 30 reached 15 in the test above.
  EXPECT_TRUE(testing::SameSegment(s.canvas.segments[0], s.Px(-10, 0), s.Px(10, 0)));
}

TEST(ConnectDraw, SelectedEndIsADarkRedXorBarAndMarker) {
  Scene s;
  const Pen user{4242, 5, PenStyle::Dot, PenMode::Copy};
  s.canvas.pen = user;
  TZefConnect end(nullptr, 10, 20, 30, 0, nullptr);
  end.DrawSelected(s.view);
  // One bar plus a square marker of four segments around the end point.
  ASSERT_EQ(s.canvas.segments.size(), 1u + 4);
  for (const auto& seg : s.canvas.segments) EXPECT_EQ(seg.pen, (Pen{kDarkRed, 1, PenStyle::Solid, PenMode::Xor}));
  EXPECT_TRUE(testing::SameSegment(s.canvas.segments[0], s.Px(10, 35), s.Px(10, 5)));
  // h is the marker's half size in model units. segments[1] is the top edge of the marker.
  const double h = 640.0 / 200;
  EXPECT_TRUE(testing::SameSegment(s.canvas.segments[1], s.Px(10 - h, 20 - h), s.Px(10 + h, 20 - h)));
  EXPECT_EQ(s.canvas.pen, user);
}

TEST(ConnectGeometry, BoundsAreTheEndPoint) {
  TZefConnect end(nullptr, 3, -4, 30, 1, nullptr);
  double minX, minY, maxX, maxY;
  end.GetBounds(minX, minY, maxX, maxY);
  EXPECT_EQ(minX, 3);
  EXPECT_EQ(maxX, 3);
  EXPECT_EQ(minY, -4);
  EXPECT_EQ(maxY, -4);
  // A box of zero size lies inside any rectangle around it.
  EXPECT_TRUE(end.InsideRect(2, -5, 4, -3));
  // A rectangle whose edge passes through the point does not contain it, so the comparison is
  // strict.
  EXPECT_FALSE(end.InsideRect(3, -5, 4, -3));
  TZefObj* part = &end;
  // The distance from (3,-4) to (6,0) is hypot(3,4) = 5, and the part pointer comes back null.
  EXPECT_DOUBLE_EQ(end.Distance(part, 6, 0), 5);
  EXPECT_EQ(part, nullptr);
}

TEST(ConnectGeometry, RotateByTurnsPositionAndDirectionTheOtherWay) {
  TZefConnect end(nullptr, 20, 10, 30, 0.25, nullptr);
  // A quarter turn about (10,10) takes (20,10) to (10,0), which is a clockwise turn, and the
  // direction drops by the same angle.
  end.RotateBy(10, 10, kPi / 2);
  EXPECT_NEAR(end.X, 10, 1e-12);
  EXPECT_NEAR(end.Y, 0, 1e-12);
  EXPECT_DOUBLE_EQ(end.Angle, 0.25 - kPi / 2);
  // Moving shifts the position only; the angle stays.
  end.MoveBy(-1, 2);
  EXPECT_NEAR(end.X, 9, 1e-12);
  EXPECT_NEAR(end.Y, 2, 1e-12);
  EXPECT_DOUBLE_EQ(end.Angle, 0.25 - kPi / 2);
}

// Bars of length 300 would reach far past these values, so the piece's box comes from the end
// points alone: x from -5 to 20 and y from -3 to 7.
TEST(ConnectGeometry, PieceOfEndsOnlyHasTheBoxOfItsEndPoints) {
  TZefOwnTrack t(0, 0, 0, 0, 0);
  t.AddItem(std::make_unique<TZefConnect>(nullptr, -5, 7, 300, 0, nullptr));
  t.AddItem(std::make_unique<TZefConnect>(nullptr, 20, -3, 300, kPi, nullptr));
  double minX, minY, maxX, maxY;
  t.GetBounds(minX, minY, maxX, maxY);
  EXPECT_EQ(minX, -5);
  EXPECT_EQ(minY, -3);
  EXPECT_EQ(maxX, 20);
  EXPECT_EQ(maxY, 7);
}

}  // namespace
}  // namespace zefkon
