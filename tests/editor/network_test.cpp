// Rigid networks: attaching, inserting, re-aligning, turning and changing connections, and walks
// that stay flat on very long lines.
#include "editor/network.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "files/library.h"
#include "model/drawing.h"
#include "model/geometry.h"
#include "model/tracks.h"

namespace zefkon {
namespace {

double Folded(double a) {
  a = std::fmod(a, kTwoPi);
  return a < 0 ? a + kTwoPi : a;
}

// A straight with its ends as a library lays them.
std::unique_ptr<TZefTrackSet> Straight(double length) {
  auto t = std::make_unique<TZefStraight>(length);
  t->AddItem(std::make_unique<TZefConnect>(nullptr, 0, 0, 30, 0, nullptr));
  t->AddItem(std::make_unique<TZefConnect>(nullptr, length, 0, 30, kPi, nullptr));
  return t;
}

TZefConnect& EndOf(TZefSet& s, int k) { return *static_cast<TZefConnect*>(s.Items[static_cast<size_t>(k)].get()); }
TZefTrackSet& TrackAt(const OwnedList& plan, size_t i) { return static_cast<TZefTrackSet&>(*plan[i]); }

// A piece of the bundled Roco library; the test is skipped when the libraries were not generated.
std::unique_ptr<TZefTrackSet> Roco(const std::string& number) {
  ObjPtr o = LoadTrackPiece(ZEFKON_LIB_DIR, "ROCO_H0", number);
  auto* t = AsA<TZefTrackSet>(o.get());
  if (t == nullptr) return nullptr;
  o.release();
  return std::unique_ptr<TZefTrackSet>(t);
}

#define ROCO(var, number)                                                       \
  auto var = Roco(number);                                                      \
  if (!var) GTEST_SKIP() << "Roco library not generated under " ZEFKON_LIB_DIR; \
  static_assert(true)

// Every link of the plan is known to both of its ends, and no walk mark is left behind.
void ExpectSound(const OwnedList& plan) {
  for (const ObjPtr& o : plan) {
    auto* t = AsA<TZefTrackSet>(o.get());
    if (t == nullptr) continue;
    EXPECT_FALSE(t->Visited) << "mark left behind";
    for (const ObjPtr& item : t->Items) {
      auto* e = AsA<TZefConnect>(item.get());
      if (e == nullptr) continue;
      EXPECT_EQ(e->Partner == nullptr, e->PartnerSet == nullptr);
      if (e->Partner == nullptr) continue;
      EXPECT_EQ(e->Partner->Partner, e) << "one-sided link";
      EXPECT_EQ(e->Partner->PartnerSet, t) << "one-sided link";
      EXPECT_GE(e->PartnerSet->IndexOf(e->Partner), 0);
    }
  }
}

// Two joined ends lie on one point, heading against each other.
void ExpectMeet(const TZefConnect& a, const TZefConnect& b) {
  EXPECT_NEAR(a.X, b.X, 1e-9);
  EXPECT_NEAR(a.Y, b.Y, 1e-9);
  EXPECT_NEAR(std::cos(Folded(a.Angle - b.Angle)), -1, 1e-12);
}

void ExpectJoined(TZefConnect& a, TZefSet& sa, TZefConnect& b, TZefSet& sb) {
  EXPECT_EQ(a.Partner, &b);
  EXPECT_EQ(a.PartnerSet, &sb);
  EXPECT_EQ(b.Partner, &a);
  EXPECT_EQ(b.PartnerSet, &sa);
}

void ExpectFree(const TZefConnect& e) {
  EXPECT_EQ(e.Partner, nullptr);
  EXPECT_EQ(e.PartnerSet, nullptr);
}

struct Spot {
  double x, y, a;
};
Spot SpotOf(const TZefConnect& e) { return {e.X, e.Y, e.Angle}; }
void ExpectAt(const TZefConnect& e, const Spot& s) {
  EXPECT_NEAR(e.X, s.x, 1e-9);
  EXPECT_NEAR(e.Y, s.y, 1e-9);
  EXPECT_NEAR(std::cos(e.Angle - s.a), 1, 1e-12);
}

// Appends to plan and answers the piece.
TZefTrackSet& Add(OwnedList& plan, std::unique_ptr<TZefTrackSet> t) {
  TZefTrackSet& r = *t;
  plan.push_back(std::move(t));
  return r;
}

// A line of n straights in plan order, each joined by its end 1 to the next one's end 0, all
// lying at the origin until a walk aligns them.
OwnedList Line(int n, double length) {
  OwnedList plan;
  plan.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    TZefTrackSet& t = Add(plan, Straight(length));
    if (i > 0)
      LinkEnds(TrackAt(plan, static_cast<size_t>(i - 1)), EndOf(TrackAt(plan, static_cast<size_t>(i - 1)), 1), t,
               EndOf(t, 0));
  }
  return plan;
}

// --- attaching ---------------------------------------------------------------------------

TEST(AttachAtEnd, ContinuesACurveExactlyAndMovesNothingElse) {
  ROCO(first, "42422");
  ROCO(second, "42422");
  OwnedList plan;
  TZefTrackSet& s = Add(plan, Straight(230));
  TZefTrackSet& c1 = *first;
  AttachAtEnd(plan, s, EndOf(s, 1), std::move(first));
  TZefConnect& free = EndOf(c1, 1);
  const Spot fixed = SpotOf(free);
  AttachAtEnd(plan, c1, free, std::move(second));
  ASSERT_EQ(plan.size(), 3u);
  TZefTrackSet& c2 = TrackAt(plan, 2);
  ExpectJoined(free, c1, EndOf(c2, 0), c2);
  ExpectMeet(free, EndOf(c2, 0));
  ExpectAt(free, fixed);
  EXPECT_EQ(EndOf(s, 0).X, 0);
  // Two 30° curves of R358 after a straight: the line heads 60° round at the second curve's end.
  EXPECT_NEAR(Folded(EndOf(c2, 1).Angle), Folded(kPi + kPi / 3), 1e-9);
  ExpectSound(plan);
}

TEST(AttachAtEnd, APieceWithoutEndOrAJoinedEndIsNotAttached) {
  OwnedList plan;
  TZefTrackSet& a = Add(plan, Straight(100));
  TZefTrackSet& b = Add(plan, Straight(100));
  LinkEnds(a, EndOf(a, 1), b, EndOf(b, 0));
  auto bare = std::make_unique<TZefStraight>(50);
  bare->MoveBy(7, 8);
  AttachAtEnd(plan, a, EndOf(a, 0), std::move(bare));
  EXPECT_EQ(static_cast<TZefStraight&>(*plan[2]).X, 7);
  // The end is joined already: joining it again would leave b one-sided.
  auto p = Straight(50);
  p->MoveBy(0, 500);
  AttachAtEnd(plan, a, EndOf(a, 1), std::move(p));
  ASSERT_EQ(plan.size(), 4u);
  ExpectFree(EndOf(TrackAt(plan, 3), 0));
  EXPECT_EQ(EndOf(TrackAt(plan, 3), 0).Y, 500);
  ExpectJoined(EndOf(a, 1), a, EndOf(b, 0), b);
  ExpectSound(plan);
}

// --- walks ----------------------------------------------------------------------------------

// Three straights joined in a ring: the walk takes end 0 of the start first and goes on depth
// first, so the ring unfolds backwards and the joint it reaches last is the one left open.
TEST(AlignNetwork, DepthFirstInItemOrderAndTheClosingJointStaysOpen) {
  OwnedList plan;
  TZefTrackSet& s0 = Add(plan, Straight(100));
  TZefTrackSet& s1 = Add(plan, Straight(100));
  TZefTrackSet& s2 = Add(plan, Straight(100));
  LinkEnds(s0, EndOf(s0, 1), s1, EndOf(s1, 0));
  LinkEnds(s1, EndOf(s1, 1), s2, EndOf(s2, 0));
  LinkEnds(s2, EndOf(s2, 1), s0, EndOf(s0, 0));
  s1.MoveBy(33, 44);
  AlignNetwork(plan, s0);
  EXPECT_NEAR(EndOf(s2, 0).X, -100, 1e-9);
  EXPECT_NEAR(EndOf(s1, 0).X, -200, 1e-9);
  EXPECT_NEAR(EndOf(s1, 0).Y, 0, 1e-9);
  EXPECT_EQ(EndOf(s0, 0).X, 0);
  ExpectSound(plan);
}

TEST(AlignNetwork, TheStartStaysAndAllReachableTracksFit) {
  ROCO(w, "42470");
  OwnedList plan;
  TZefTrackSet& s = Add(plan, Straight(230));
  TZefTrackSet& turnout = *w;
  AttachAtEnd(plan, s, EndOf(s, 1), std::move(w));
  TZefTrackSet& leg1t = Add(plan, Straight(115));
  AttachAtEnd(plan, turnout, EndOf(turnout, 2), Straight(57.5));
  LinkEnds(turnout, EndOf(turnout, 1), leg1t, EndOf(leg1t, 0));
  turnout.RotateBy(0, 0, 1.0);
  const Spot sEnd = SpotOf(EndOf(s, 1));
  AlignNetwork(plan, s);
  ExpectAt(EndOf(s, 1), sEnd);
  ExpectMeet(EndOf(s, 1), EndOf(turnout, 0));
  ExpectMeet(EndOf(turnout, 1), EndOf(leg1t, 0));
  ExpectMeet(EndOf(turnout, 2), EndOf(TrackAt(plan, 3), 0));
  ExpectSound(plan);
}

TEST(FindAnchor, TheNetworksTrackFirstInPlanOrNoneOutsideThePlan) {
  OwnedList plan = Line(5, 10);
  Add(plan, Straight(10));  // another network
  std::swap(plan[0], plan[3]);
  EXPECT_EQ(FindAnchor(plan, TrackAt(plan, 4)), &TrackAt(plan, 0));
  EXPECT_EQ(FindAnchor(plan, TrackAt(plan, 5)), &TrackAt(plan, 5));
  auto outside = Straight(10);
  LinkEnds(TrackAt(plan, 4), EndOf(TrackAt(plan, 4), 1), *outside, EndOf(*outside, 0));
  EXPECT_EQ(FindAnchor(plan, *outside), nullptr);
  EndOf(TrackAt(plan, 4), 1).Partner = nullptr;
  EndOf(TrackAt(plan, 4), 1).PartnerSet = nullptr;
  ExpectSound(plan);
}

TEST(SameNetwork, OnlyOverJoinedEnds) {
  OwnedList plan = Line(4, 10);
  OwnedList other = Line(3, 10);
  for (ObjPtr& o : other) plan.push_back(std::move(o));
  EXPECT_TRUE(SameNetwork(plan, TrackAt(plan, 0), TrackAt(plan, 3)));
  EXPECT_TRUE(SameNetwork(plan, TrackAt(plan, 3), TrackAt(plan, 1)));
  EXPECT_TRUE(SameNetwork(plan, TrackAt(plan, 2), TrackAt(plan, 2)));
  EXPECT_FALSE(SameNetwork(plan, TrackAt(plan, 0), TrackAt(plan, 4)));
  EXPECT_FALSE(SameNetwork(plan, TrackAt(plan, 6), TrackAt(plan, 3)));
  ExpectSound(plan);
}

TEST(IsInLoop, TwelveCurvesClosedToACircle) {
  OwnedList plan;
  for (int i = 0; i < 12; ++i) {
    ROCO(c, "42422");
    if (plan.empty()) {
      plan.push_back(std::move(c));
    } else {
      TZefTrackSet& last = TrackAt(plan, plan.size() - 1);
      AttachAtEnd(plan, last, EndOf(last, 1), std::move(c));
    }
  }
  TZefTrackSet& first = TrackAt(plan, 0);
  TZefTrackSet& last = TrackAt(plan, 11);
  ExpectMeet(EndOf(first, 0), EndOf(last, 1));
  EXPECT_FALSE(IsInLoop(plan, first));
  LinkEnds(last, EndOf(last, 1), first, EndOf(first, 0));
  for (size_t i = 0; i < 12; ++i) EXPECT_TRUE(IsInLoop(plan, TrackAt(plan, i))) << i;
  ExpectSound(plan);
  // Separated anywhere, the circle is a line again.
  EndOf(TrackAt(plan, 5), 1).Partner = nullptr;
  EndOf(TrackAt(plan, 5), 1).PartnerSet = nullptr;
  EndOf(TrackAt(plan, 6), 0).Partner = nullptr;
  EndOf(TrackAt(plan, 6), 0).PartnerSet = nullptr;
  for (size_t i = 0; i < 12; ++i) EXPECT_FALSE(IsInLoop(plan, TrackAt(plan, i))) << i;
}

TEST(IsInLoop, ALoopThroughAnyTwoEndsOfATurnoutCounts) {
  ROCO(w, "42470");
  OwnedList plan;
  TZefTrackSet& turnout = Add(plan, std::move(w));
  // Its two legs joined by a chain of two straights: end 0 stays free.
  TZefTrackSet& a = Add(plan, Straight(100));
  TZefTrackSet& b = Add(plan, Straight(100));
  LinkEnds(turnout, EndOf(turnout, 1), a, EndOf(a, 0));
  LinkEnds(a, EndOf(a, 1), b, EndOf(b, 0));
  EXPECT_FALSE(IsInLoop(plan, turnout));
  LinkEnds(b, EndOf(b, 1), turnout, EndOf(turnout, 2));
  EXPECT_TRUE(IsInLoop(plan, turnout));
  EXPECT_TRUE(IsInLoop(plan, a));
  // A line hanging off end 0 is not on the loop.
  TZefTrackSet& spur = Add(plan, Straight(100));
  LinkEnds(turnout, EndOf(turnout, 0), spur, EndOf(spur, 1));
  EXPECT_FALSE(IsInLoop(plan, spur));
  EXPECT_TRUE(IsInLoop(plan, b));
  ExpectSound(plan);
}

// A line of 100,000 tracks: every walk goes to its far end without deep recursion (this test runs
// under the address sanitizer, whose larger frames would overflow a recursive walk).
TEST(NetworkWalks, AHundredThousandTracksInALine) {
  const int n = 100000;
  OwnedList plan = Line(n, 10);
  TZefTrackSet& first = TrackAt(plan, 0);
  TZefTrackSet& last = TrackAt(plan, n - 1);
  AlignNetwork(plan, first);
  EXPECT_NEAR(EndOf(last, 1).X, 10.0 * n, 1e-6);
  EXPECT_EQ(FindAnchor(plan, last), &first);
  EXPECT_TRUE(SameNetwork(plan, last, first));
  EXPECT_FALSE(IsInLoop(plan, TrackAt(plan, n / 2)));
  first.RotateBy(0, 0, -kPi / 2);
  AlignNetwork(plan, first);
  EXPECT_NEAR(EndOf(last, 1).X, 0, 1e-6);
  EXPECT_NEAR(EndOf(last, 1).Y, 10.0 * n, 1e-6);
  LinkEnds(last, EndOf(last, 1), first, EndOf(first, 0));
  EXPECT_TRUE(IsInLoop(plan, TrackAt(plan, n / 2)));
  ExpectSound(plan);
}

TEST(NetworkWalks, MarksReadFromAFileAreClearedOnce) {
  OwnedList plan = Line(3, 10);
  for (ObjPtr& o : plan) static_cast<TZefSet&>(*o).Visited = true;
  ClearVisited(plan);
  EXPECT_TRUE(SameNetwork(plan, TrackAt(plan, 0), TrackAt(plan, 2)));
  ExpectSound(plan);
}

// --- inserting ----------------------------------------------------------------------------

// A line of three: the piece goes into a joint, the anchor (first in plan) keeps its place and the
// far side of the joint moves on by the piece's length, whichever side of the joint was clicked.
TEST(InsertBetween, PushesTheFarSideByThePiecesLengthWhileTheAnchorStays) {
  struct Case {
    size_t track;
    int end;
    double shiftA, shiftB, shiftC;
  };
  const Case cases[] = {
      {0, 1, 0, 115, 115},  // between A and B, clicked on A
      {1, 0, 0, 115, 115},  // the same joint, clicked on B
      {1, 1, 0, 0, 115},    // between B and C
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "track " << c.track << " end " << c.end);
    ROCO(piece, "42412");
    OwnedList plan = Line(3, 230);
    AlignNetwork(plan, TrackAt(plan, 0));
    const double before[] = {EndOf(TrackAt(plan, 0), 0).X, EndOf(TrackAt(plan, 1), 0).X, EndOf(TrackAt(plan, 2), 0).X};
    TZefTrackSet& t = TrackAt(plan, c.track);
    ASSERT_TRUE(InsertBetween(plan, t, EndOf(t, c.end), piece));
    EXPECT_EQ(piece, nullptr);
    ASSERT_EQ(plan.size(), 4u);
    TZefTrackSet& p = TrackAt(plan, 3);
    ExpectJoined(EndOf(t, c.end), t, EndOf(p, 0), p);
    TZefTrackSet* anchor = FindAnchor(plan, t);
    ASSERT_EQ(anchor, &TrackAt(plan, 0));
    AlignNetwork(plan, *anchor);
    EXPECT_NEAR(EndOf(TrackAt(plan, 0), 0).X, before[0] + c.shiftA, 1e-9);
    EXPECT_NEAR(EndOf(TrackAt(plan, 1), 0).X, before[1] + c.shiftB, 1e-9);
    EXPECT_NEAR(EndOf(TrackAt(plan, 2), 0).X, before[2] + c.shiftC, 1e-9);
    EXPECT_NEAR(PointDistance(EndOf(p, 0).X, EndOf(p, 0).Y, EndOf(p, 1).X, EndOf(p, 1).Y), 115, 1e-9);
    ExpectMeet(EndOf(t, c.end), EndOf(p, 0));
    ExpectMeet(EndOf(p, 1), *EndOf(p, 1).Partner);
    ExpectSound(plan);
  }
}

TEST(InsertBetween, RefusedWithoutChangeForAFreeEndOrAPieceWithoutTwoEnds) {
  ROCO(turnout, "42470");
  OwnedList plan = Line(2, 100);
  TZefTrackSet& a = TrackAt(plan, 0);
  EXPECT_FALSE(InsertBetween(plan, a, EndOf(a, 1), turnout));
  EXPECT_NE(turnout, nullptr);  // handed back
  std::unique_ptr<TZefTrackSet> straight = Straight(50);
  EXPECT_FALSE(InsertBetween(plan, a, EndOf(a, 0), straight));
  EXPECT_NE(straight, nullptr);
  EXPECT_EQ(plan.size(), 2u);
  ExpectJoined(EndOf(a, 1), a, EndOf(TrackAt(plan, 1), 0), TrackAt(plan, 1));
  ExpectSound(plan);
}

// --- turning --------------------------------------------------------------------------------

// A curve at the end of a line: each turn moves the joint to its other end, so the curve bends
// to the other side, and the line itself never moves.
TEST(TurnPiece, TwoEndsWithOneJointReverseThePieceAtTheJoint) {
  ROCO(curve, "42422");
  OwnedList plan;
  TZefTrackSet& s = Add(plan, Straight(230));
  TZefTrackSet& c = *curve;
  AttachAtEnd(plan, s, EndOf(s, 1), std::move(curve));
  const Spot joint = SpotOf(EndOf(s, 1));
  const double bend = EndOf(c, 1).Y;
  ASSERT_GT(std::abs(bend), 10);
  // End 0 joined, end 1 free.
  ASSERT_TRUE(TurnPiece(plan, c));
  ExpectFree(EndOf(c, 0));
  ExpectJoined(EndOf(c, 1), c, EndOf(s, 1), s);
  ExpectMeet(EndOf(s, 1), EndOf(c, 1));
  EXPECT_NEAR(EndOf(c, 0).Y, -bend, 1e-9);
  ExpectAt(EndOf(s, 1), joint);
  ExpectSound(plan);
  // End 1 joined, end 0 free: back as it was.
  ASSERT_TRUE(TurnPiece(plan, c));
  ExpectJoined(EndOf(c, 0), c, EndOf(s, 1), s);
  ExpectFree(EndOf(c, 1));
  EXPECT_NEAR(EndOf(c, 1).Y, bend, 1e-9);
  ExpectAt(EndOf(s, 1), joint);
  ExpectSound(plan);
}

TEST(TurnPiece, BothEndsFreeOrFewerThanTwoEndsDoNotTurn) {
  OwnedList plan;
  TZefTrackSet& lone = Add(plan, Straight(100));
  lone.MoveBy(5, 6);
  EXPECT_FALSE(TurnPiece(plan, lone));
  EXPECT_EQ(EndOf(lone, 0).X, 5);
  auto oneEnd = std::make_unique<TZefStraight>(100);
  oneEnd->AddItem(std::make_unique<TZefConnect>(nullptr, 0, 0, 30, 0, nullptr));
  TZefTrackSet& one = Add(plan, std::move(oneEnd));
  LinkEnds(lone, EndOf(lone, 0), one, EndOf(one, 0));
  EXPECT_FALSE(TurnPiece(plan, one));
  EXPECT_FALSE(TurnPiece(plan, *std::make_unique<TZefStraight>(10)));
  ExpectJoined(EndOf(lone, 0), lone, EndOf(one, 0), one);
  ExpectSound(plan);
}

// A curve between two straights: its joints change ends; the anchor keeps its place and the
// rest is re-aligned from it.
TEST(TurnPiece, TwoJointsAreSwapped) {
  ROCO(curve, "42422");
  OwnedList plan;
  TZefTrackSet& a = Add(plan, Straight(230));
  TZefTrackSet& c = *curve;
  AttachAtEnd(plan, a, EndOf(a, 1), std::move(curve));
  AttachAtEnd(plan, c, EndOf(c, 1), Straight(230));
  TZefTrackSet& b = TrackAt(plan, 2);
  const Spot anchorEnd = SpotOf(EndOf(a, 1));
  const double farBefore = EndOf(b, 1).Y;
  ASSERT_TRUE(TurnPiece(plan, c));
  ExpectJoined(EndOf(c, 0), c, EndOf(b, 0), b);
  ExpectJoined(EndOf(c, 1), c, EndOf(a, 1), a);
  ExpectAt(EndOf(a, 1), anchorEnd);
  ExpectMeet(EndOf(a, 1), EndOf(c, 1));
  ExpectMeet(EndOf(c, 0), EndOf(b, 0));
  // The curve now bends the other way, and so does the line after it.
  EXPECT_NEAR(EndOf(b, 1).Y, -farBefore, 1e-9);
  ExpectSound(plan);
}

// A turnout at the end of a line is attached with each of its ends in turn.
TEST(TurnPiece, ATurnoutWithOneJointMovesItToItsNextEnd) {
  for (const char* number : {"42470", "42497"}) {
    SCOPED_TRACE(number);
    ROCO(piece, number);
    OwnedList plan;
    TZefTrackSet& s = Add(plan, Straight(230));
    TZefTrackSet& w = *piece;
    AttachAtEnd(plan, s, EndOf(s, 1), std::move(piece));
    const int n = w.EndCount();
    ASSERT_GE(n, 3);
    const Spot joint = SpotOf(EndOf(s, 1));
    for (int turn = 1; turn <= n; ++turn) {
      ASSERT_TRUE(TurnPiece(plan, w));
      const int k = turn % n;
      for (int i = 0; i < n; ++i) {
        if (i == k) {
          ExpectJoined(EndOf(w, i), w, EndOf(s, 1), s);
          ExpectMeet(EndOf(w, i), EndOf(s, 1));
        } else {
          ExpectFree(EndOf(w, i));
        }
      }
      ExpectAt(EndOf(s, 1), joint);
      ExpectSound(plan);
    }
  }
}

TEST(TurnPiece, ATurnoutWithNoneOrTwoJointsDoesNotTurn) {
  ROCO(piece, "42470");
  OwnedList plan;
  TZefTrackSet& w = Add(plan, std::move(piece));
  EXPECT_FALSE(TurnPiece(plan, w));
  AttachAtEnd(plan, w, EndOf(w, 1), Straight(100));
  AttachAtEnd(plan, w, EndOf(w, 2), Straight(100));
  const Spot leg = SpotOf(EndOf(w, 1));
  EXPECT_FALSE(TurnPiece(plan, w));
  ExpectAt(EndOf(w, 1), leg);
  ExpectJoined(EndOf(w, 1), w, EndOf(TrackAt(plan, 1), 0), TrackAt(plan, 1));
  ExpectJoined(EndOf(w, 2), w, EndOf(TrackAt(plan, 2), 0), TrackAt(plan, 2));
  ExpectSound(plan);
}

// --- changing connections -----------------------------------------------------------------

// A turnout W with a straight S at its end 0 and a straight U at its end 1; end 2 is free.
struct Junction {
  OwnedList plan;
  TZefTrackSet* s = nullptr;
  TZefTrackSet* w = nullptr;
  TZefTrackSet* u = nullptr;
  bool Build(bool withU) {
    auto piece = Roco("42470");
    if (!piece) return false;
    s = &Add(plan, Straight(230));
    w = piece.get();
    AttachAtEnd(plan, *s, EndOf(*s, 1), std::move(piece));
    if (withU) {
      AttachAtEnd(plan, *w, EndOf(*w, 1), Straight(100));
      u = &TrackAt(plan, 2);
    }
    return true;
  }
};

#define JUNCTION(j, withU) \
  Junction j;              \
  if (!j.Build(withU)) GTEST_SKIP() << "Roco library not generated under " ZEFKON_LIB_DIR

TEST(ChangeConnection, BothJoinedSwapsTheJointsWithAllFourLinks) {
  JUNCTION(j, true);
  TZefTrackSet* r = ChangeConnection(*j.w, EndOf(*j.w, 0), *j.w, EndOf(*j.w, 1));
  EXPECT_EQ(r, j.u);
  ExpectJoined(EndOf(*j.w, 0), *j.w, EndOf(*j.u, 0), *j.u);
  ExpectJoined(EndOf(*j.w, 1), *j.w, EndOf(*j.s, 1), *j.s);
  ExpectSound(j.plan);
  AlignNetwork(j.plan, *r);
  ExpectMeet(EndOf(*j.w, 0), EndOf(*j.u, 0));
  ExpectMeet(EndOf(*j.w, 1), EndOf(*j.s, 1));
}

TEST(ChangeConnection, FirstFreeSecondJoinedMovesThePieceToItsNeighbour) {
  JUNCTION(j, false);
  const Spot fixed = SpotOf(EndOf(*j.s, 1));
  TZefTrackSet* r = ChangeConnection(*j.w, EndOf(*j.w, 2), *j.w, EndOf(*j.w, 0));
  EXPECT_EQ(r, j.s);
  ExpectJoined(EndOf(*j.w, 2), *j.w, EndOf(*j.s, 1), *j.s);
  ExpectFree(EndOf(*j.w, 0));
  ExpectSound(j.plan);
  AlignNetwork(j.plan, *r);
  ExpectAt(EndOf(*j.s, 1), fixed);
  ExpectMeet(EndOf(*j.w, 2), EndOf(*j.s, 1));
}

TEST(ChangeConnection, FirstJoinedSecondFreeMovesTheNeighbourToThePiece) {
  JUNCTION(j, false);
  const Spot leg = SpotOf(EndOf(*j.w, 2));
  TZefTrackSet* r = ChangeConnection(*j.w, EndOf(*j.w, 0), *j.w, EndOf(*j.w, 2));
  EXPECT_EQ(r, j.w);
  ExpectJoined(EndOf(*j.w, 2), *j.w, EndOf(*j.s, 1), *j.s);
  ExpectFree(EndOf(*j.w, 0));
  ExpectSound(j.plan);
  AlignNetwork(j.plan, *r);
  ExpectAt(EndOf(*j.w, 2), leg);
  ExpectMeet(EndOf(*j.w, 2), EndOf(*j.s, 1));
}

TEST(ChangeConnection, BothFreeOrNoCommonPieceChangesNothing) {
  JUNCTION(j, false);
  EXPECT_EQ(ChangeConnection(*j.w, EndOf(*j.w, 1), *j.w, EndOf(*j.w, 2)), nullptr);
  TZefTrackSet& other = Add(j.plan, Straight(50));
  EXPECT_EQ(ChangeConnection(*j.s, EndOf(*j.s, 0), other, EndOf(other, 0)), nullptr);
  EXPECT_EQ(ChangeConnection(*j.w, EndOf(*j.w, 2), other, EndOf(other, 1)), nullptr);
  ExpectJoined(EndOf(*j.w, 0), *j.w, EndOf(*j.s, 1), *j.s);
  ExpectFree(EndOf(*j.w, 1));
  ExpectFree(EndOf(*j.w, 2));
  ExpectSound(j.plan);
}

// Picks on two different tracks are carried over to the piece they share.
TEST(ChangeConnection, PicksOnTwoTracksAreCarriedOverToTheCommonPiece) {
  {
    SCOPED_TRACE("second pick joined to the first track");
    JUNCTION(j, false);
    EXPECT_EQ(ChangeConnection(*j.w, EndOf(*j.w, 1), *j.s, EndOf(*j.s, 1)), j.s);
    ExpectJoined(EndOf(*j.w, 1), *j.w, EndOf(*j.s, 1), *j.s);
    ExpectFree(EndOf(*j.w, 0));
    ExpectSound(j.plan);
  }
  {
    SCOPED_TRACE("first pick joined to the second track");
    JUNCTION(j, false);
    EXPECT_EQ(ChangeConnection(*j.s, EndOf(*j.s, 1), *j.w, EndOf(*j.w, 1)), j.w);
    ExpectJoined(EndOf(*j.w, 1), *j.w, EndOf(*j.s, 1), *j.s);
    ExpectFree(EndOf(*j.w, 0));
    ExpectSound(j.plan);
  }
  {
    SCOPED_TRACE("both picks joined to one third track");
    JUNCTION(j, true);
    EXPECT_EQ(ChangeConnection(*j.s, EndOf(*j.s, 1), *j.u, EndOf(*j.u, 0)), j.u);
    ExpectJoined(EndOf(*j.w, 0), *j.w, EndOf(*j.u, 0), *j.u);
    ExpectJoined(EndOf(*j.w, 1), *j.w, EndOf(*j.s, 1), *j.s);
    ExpectSound(j.plan);
  }
}

}  // namespace
}  // namespace zefkon
