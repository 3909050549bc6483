// Attaching a piece to a free end: the ends meet exactly and are joined both ways.
#include "editor/network.h"

#include <gtest/gtest.h>

#include <cmath>

#include "model/drawing.h"
#include "model/tracks.h"

namespace zefkon {
namespace {

double Folded(double a) {
  a = std::fmod(a, kTwoPi);
  return a < 0 ? a + kTwoPi : a;
}

// The straight's ends as a library lays them.
std::unique_ptr<TZefStraight> Straight(double length) {
  auto t = std::make_unique<TZefStraight>(length);
  t->AddItem(std::make_unique<TZefConnect>(nullptr, 0, 0, 30, 0, nullptr));
  t->AddItem(std::make_unique<TZefConnect>(nullptr, length, 0, 30, kPi, nullptr));
  return t;
}

std::unique_ptr<TZefCurve> Curve(double radius, double sweep) {
  auto t = std::make_unique<TZefCurve>(radius, sweep);
  double x = 0, y = 0;
  ArcEnd(0, 0, 0, radius, sweep, x, y);
  t->AddItem(std::make_unique<TZefConnect>(nullptr, 0, 0, 30, 0, nullptr));
  t->AddItem(std::make_unique<TZefConnect>(nullptr, x, y, 30, sweep + kPi, nullptr));
  return t;
}

TZefConnect& EndOf(TZefSet& s, int k) { return *static_cast<TZefConnect*>(s.Items[static_cast<size_t>(k)].get()); }

void ExpectJoined(TZefConnect& a, TZefSet& sa, TZefConnect& b, TZefSet& sb) {
  EXPECT_EQ(a.Partner, &b);
  EXPECT_EQ(a.PartnerSet, &sb);
  EXPECT_EQ(b.Partner, &a);
  EXPECT_EQ(b.PartnerSet, &sa);
  EXPECT_NEAR(a.X, b.X, 1e-9);
  EXPECT_NEAR(a.Y, b.Y, 1e-9);
  EXPECT_NEAR(Folded(a.Angle - b.Angle), kPi, 1e-9);
}

// The target may stand anywhere at any angle, and the piece may come with either end.
TEST(AttachPiece, EndsMeetExactlyAndTheRestOfThePieceFollows) {
  struct Case {
    double targetX, targetY, targetAngle;
    int ownEnd;
  };
  const Case cases[] = {
      {0, 0, 0, 0}, {0, 0, 0, 1}, {120, -40, 1.0, 0}, {-35.5, 800, -2.5, 1}, {1e4, 1e4, kPi, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.targetX << "," << c.targetY << " angle " << c.targetAngle << " end "
                                      << c.ownEnd);
    auto base = Straight(188.3);
    base->RotateBy(0, 0, -c.targetAngle);
    base->MoveBy(c.targetX, c.targetY);
    auto curve = Curve(360, kPi / 6);
    TZefConnect& own = EndOf(*curve, c.ownEnd);
    TZefConnect& target = EndOf(*base, 1);
    AttachPiece(*curve, own, target, *base);
    ExpectJoined(own, *curve, target, *base);
    // The curve keeps its shape: its ends are still one 30° arc of R360 apart.
    TZefConnect& other = EndOf(*curve, 1 - c.ownEnd);
    EXPECT_NEAR(PointDistance(own.X, own.Y, other.X, other.Y), 2 * 360 * std::sin(kPi / 12), 1e-9);
    EXPECT_EQ(other.Partner, nullptr);
    // The curve's own position follows its first end.
    EXPECT_NEAR(curve->X, EndOf(*curve, 0).X, 1e-9);
    EXPECT_NEAR(curve->Y, EndOf(*curve, 0).Y, 1e-9);
  }
}

TEST(AttachPiece, TwelveCurvesCloseACircle) {
  OwnedList pieces;
  pieces.push_back(Curve(360, kPi / 6));
  for (int i = 1; i < 12; ++i) {
    auto next = Curve(360, kPi / 6);
    auto& previous = static_cast<TZefSet&>(*pieces.back());
    AttachPiece(*next, EndOf(*next, 0), EndOf(previous, 1), previous);
    pieces.push_back(std::move(next));
  }
  const TZefConnect& start = EndOf(static_cast<TZefSet&>(*pieces.front()), 0);
  const TZefConnect& end = EndOf(static_cast<TZefSet&>(*pieces.back()), 1);
  EXPECT_NEAR(start.X, end.X, 1e-9);
  EXPECT_NEAR(start.Y, end.Y, 1e-9);
  EXPECT_NEAR(Folded(end.Angle - start.Angle), kPi, 1e-9);
}

TEST(AttachPiece, NeverToItself) {
  auto t = Straight(100);
  AttachPiece(*t, EndOf(*t, 0), EndOf(*t, 1), *t);
  EXPECT_EQ(EndOf(*t, 0).Partner, nullptr);
  EXPECT_EQ(EndOf(*t, 0).X, 0);
  // Nor with an end that is not the piece's own.
  auto a = Straight(100), b = Straight(50), c = Straight(20);
  AttachPiece(*a, EndOf(*c, 0), EndOf(*b, 1), *b);
  EXPECT_EQ(EndOf(*b, 1).Partner, nullptr);
  EXPECT_EQ(a->X, 0);
}

TEST(JoinEnds, BothWaysWithoutMoving) {
  auto a = Straight(100), b = Straight(50);
  JoinEnds(EndOf(*a, 1), *a, EndOf(*b, 0), *b);
  EXPECT_EQ(EndOf(*a, 1).Partner, &EndOf(*b, 0));
  EXPECT_EQ(EndOf(*a, 1).PartnerSet, b.get());
  EXPECT_EQ(EndOf(*b, 0).Partner, &EndOf(*a, 1));
  EXPECT_EQ(EndOf(*b, 0).PartnerSet, a.get());
  EXPECT_EQ(EndOf(*b, 0).X, 0);
}

}  // namespace
}  // namespace zefkon
