// The gap-closing search: gap offsets, the three shapes of closure, the stop rules, and the pruned
// enumeration against the plain one.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "closing/gap_search.h"
#include "closing/plain_enumeration.h"

namespace zefkon::closing {
namespace {

using testing::EnumeratePlain;
constexpr double kPi = std::numbers::pi;

PieceEntry Straight(const std::string& name, double length, bool ticked = true) {
  return {StraightEntryText(name, length), ticked};
}
PieceEntry Curve(const std::string& name, double radius, double degrees, bool ticked = true) {
  return {CurveEntryText(name, radius, degrees), ticked};
}

std::vector<std::string> Lines(const SearchOutput& out) {
  std::vector<std::string> lines;
  for (const ResultLine& l : out.lines) lines.push_back(l.line);
  return lines;
}

// End A at the origin, its track coming from the left; the closure leaves along +x.
constexpr GapEnd kA{0, 0, kPi};

TEST(GapGeometry, NormalizeAngleSigned) {
  const struct {
    double in, out;
  } cases[] = {
      {0, 0},
      {kPi, kPi},
      {-kPi, -kPi},
      {1.5 * kPi, -0.5 * kPi},
      {-1.5 * kPi, 0.5 * kPi},
      {5 * kPi, kPi},
      {-3.5 * kPi, 0.5 * kPi},
      {2 * kPi, 0},
      {0.25, 0.25},
  };
  for (const auto& c : cases) EXPECT_NEAR(NormalizeAngleSigned(c.in), c.out, 1e-12) << c.in;
}

TEST(GapGeometry, OffsetsInTheFrameOfEndA) {
  // Two ends facing each other across a straight gap.
  Gap g = GapOffset(kA, {462, 0, 0});
  EXPECT_NEAR(g.GapDX, 462, 1e-9);
  EXPECT_NEAR(g.GapDY, 0, 1e-9);
  EXPECT_NEAR(g.GapAngle, 0, 1e-12);
  // The same gap turned by 90 degrees in the world, B off to the left and turned a quarter.
  g = GapOffset({10, 20, -kPi / 2}, {10 - 30, 20 + 400, kPi});
  EXPECT_NEAR(g.GapDX, 400, 1e-9);
  EXPECT_NEAR(g.GapDY, 30, 1e-9);
  EXPECT_NEAR(g.GapAngle, kPi / 2, 1e-12);
}

TEST(GapGeometry, SingleArcRadius) {
  // A quarter circle of radius 437.5 to the left, and to the right.
  EXPECT_NEAR(SingleArcRadius(kA, {437.5, 437.5, kPi / 2}, 2.0), 437.5, 1e-9);
  EXPECT_NEAR(SingleArcRadius(kA, {437.5, -437.5, -kPi / 2}, 2.0), 437.5, 1e-9);
  // Legs of different length, and parallel lines: no single arc.
  EXPECT_EQ(SingleArcRadius(kA, {437.5, 537.5, kPi / 2}, 2.0), 0);
  EXPECT_EQ(SingleArcRadius(kA, {0, 400, kPi}, 2.0), 0);
}

TEST(GapSearch, AlignedEndsTakeStraightsOnly) {
  SearchInput in;
  in.entries = {Straight("G231", 231), Straight("G119", 119), Curve("R2", 437.5, 30)};
  in.a = kA;
  in.b = {462, 0, 0};
  const SearchOutput out = StartSearch(in);
  ASSERT_EQ(out.lines.size(), 1u);
  EXPECT_EQ(out.lines[0], (ResultLine{"G231,2,", true}));
  EXPECT_FALSE(out.mirrored);
}

TEST(GapSearch, UntickedAndUnreadableEntriesTakeNoPart) {
  SearchInput in;
  in.entries = {Straight("G231", 231, false),
                Straight("G119", 119),
                {"G462     L      x.00", true},
                Straight("G0", 0),
                Straight("ABCDEFGHIJ", 462)};
  in.a = kA;
  in.b = {462, 0, 0};
  EXPECT_TRUE(StartSearch(in).lines.empty());
  // A name of exactly nine characters is used whole.
  in.entries = {Straight("ABCDEFGHI", 231)};
  EXPECT_EQ(Lines(StartSearch(in)), std::vector<std::string>{"ABCDEFGHI,2,"});
}

TEST(GapSearch, SingleArcBothWays) {
  SearchInput in;
  in.entries = {Straight("G231", 231), Curve("R1", 360, 30), Curve("R2", 437.5, 30), Curve("R2K", 437.5, 15, false)};
  in.a = kA;
  in.b = {437.5, 437.5, kPi / 2};
  SearchOutput out = StartSearch(in);
  EXPECT_EQ(out.lines, (std::vector<ResultLine>{{"R2,3,", true}}));
  in.b = {437.5, -437.5, -kPi / 2};
  out = StartSearch(in);
  EXPECT_TRUE(out.mirrored);
  EXPECT_EQ(out.lines, (std::vector<ResultLine>{{"R2,-3,", true}}));
}

// Straight 231, a quarter circle of 437.5 and straight 119, to the left.
GapEnd LoopEnd(double sign) { return {231 + 437.5, sign * (437.5 + 119), sign * kPi / 2}; }

TEST(GapSearch, StraightArcStraightClosure) {
  SearchInput in;
  in.entries = {Straight("G231", 231), Straight("G119", 119), Curve("R1", 360, 30), Curve("R2", 437.5, 30),
                Curve("R3", 500, 30)};
  in.a = kA;
  for (double sign : {1.0, -1.0}) {
    in.b = LoopEnd(sign);
    const SearchOutput out = StartSearch(in);
    const std::string line = sign > 0 ? "G231,1,R2,3,G119,1," : "G231,1,R2,-3,G119,1,";
    // Radius 360 finds no first run; 437.5 closes; 500 is not tried any more.
    EXPECT_EQ(out.lines, (std::vector<ResultLine>{{line, true}})) << sign;
  }
}

TEST(GapSearch, RadiusLoopLeavesIncompleteLinesAndGoesOn) {
  SearchInput in;
  // No arc of 90 degrees from 40-degree pieces: the first run stays behind alone.
  in.entries = {Straight("G231", 231), Straight("G119", 119), Curve("R2", 437.5, 40)};
  in.a = kA;
  in.b = LoopEnd(1);
  EXPECT_EQ(StartSearch(in).lines, (std::vector<ResultLine>{{"G231,1,", false}}));
  // An arc but no second run (no 119 mm piece): the joined run and arc stay, incomplete.
  in.entries = {Straight("G231", 231), Curve("R2", 437.5, 30)};
  EXPECT_EQ(StartSearch(in).lines, (std::vector<ResultLine>{{"G231,1,R2,3,", false}}));
  // The arc ends on B's line within tolerance: no second run needed.
  in.b = {231 + 437.5, 437.5 + 1.5, kPi / 2};
  EXPECT_EQ(StartSearch(in).lines, (std::vector<ResultLine>{{"G231,1,R2,3,", true}}));
  // A first run of zero length: the empty combination is its result, the closure begins with the arc.
  in.b = {437.5, 437.5 + 119, kPi / 2};
  in.entries = {Straight("G119", 119), Curve("R2", 437.5, 45), Curve("R3", 500, 30)};
  EXPECT_EQ(StartSearch(in).lines, (std::vector<ResultLine>{{"R2,2,G119,1,", true}}));
}

TEST(GapSearch, NearlyParallelAndHalfTurnFindNothing) {
  SearchInput in;
  in.entries = {Straight("G231", 231), Curve("R2", 437.5, 30), Curve("R3", 500, 0.03)};
  in.a = kA;
  in.b = {800, 50, 0.0005};
  EXPECT_TRUE(StartSearch(in).lines.empty());
  in.b = {0, 400, kPi};
  EXPECT_TRUE(StartSearch(in).lines.empty());
}

TEST(GapSearch, MaxResultsLetsTheInnermostLoopFinish) {
  // Counts 3..6 of a 1 mm piece (6 is one more than fits) lie within 2.5 of 5: the stop comes with
  // the first, yet the innermost loop adds the other three.
  for (std::size_t levels : {1u, 2u, 3u}) {
    Enumeration e;
    e.values.assign(levels, 1.0);
    e.target = 5;
    e.tolerance = 2.5;
    e.maxResults = 1;
    Enumeration plain = e;
    std::vector<std::vector<std::int64_t>> got, want;
    e.found = [&](const auto& c) { got.push_back(c); };
    plain.found = [&](const auto& c) { want.push_back(c); };
    EnumeratePruned(e);
    EnumeratePlain(plain);
    EXPECT_EQ(got.size(), 4u);
    EXPECT_EQ(got, want);
    EXPECT_TRUE(e.stopRequested);
  }
}

TEST(GapSearch, UserStopKeepsLinesAndEndsTheSearch) {
  // A plain enumeration of this would test about 10^40 sums.
  Enumeration e;
  for (int i = 0; i < 40; ++i) e.values.push_back(1.0 + i * 0.37);
  e.target = 100;
  e.tolerance = 1e-9;
  e.unit = 0.01;
  e.maxResults = 1000000000;
  std::atomic<bool> stop{false};
  e.userStop = &stop;
  std::size_t seen = 0;
  e.found = [&](const auto&) {
    if (++seen == 100) stop = true;
  };
  EnumeratePruned(e);
  EXPECT_GE(seen, 100u);
  EXPECT_LT(seen, 2000u);
  EXPECT_TRUE(e.stopRequested);

  // Without the unit the search would wander far longer than anyone waits; the stop ends it.
  Enumeration f = e;
  f.unit = 0;
  f.found = nullptr;
  std::atomic<bool> stop2{false};
  f.userStop = &stop2;
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    stop2 = true;
  });
  EnumeratePruned(f);
  stopper.join();
  EXPECT_TRUE(f.stopRequested);
}

// --- the pruned enumeration equals the plain one ---------------------------------------------

struct EnumRun {
  std::vector<std::vector<std::int64_t>> found;
  std::size_t listCount;
  bool stop;
};

EnumRun RunWith(Enumeration e, EnumerateFunction f) {
  EnumRun r;
  e.found = [&](const auto& c) { r.found.push_back(c); };
  f(e);
  r.listCount = e.listCount;
  r.stop = e.stopRequested;
  return r;
}

TEST(PrunedEnumeration, EqualsPlainOnRandomProblems) {
  std::mt19937_64 rng(20261213);
  std::uniform_real_distribution<double> unit(0, 1);
  std::uint64_t pruned = 0, plain = 0;
  int compared = 0;
  for (int round = 0; round < 3000; ++round) {
    Enumeration e;
    const int n = 1 + static_cast<int>(rng() % 5);
    for (int i = 0; i < n; ++i) {
      // Values as the entries give them (two decimals), now and then a repeated or tiny one.
      double v = std::round((5 + unit(rng) * 300) * 100) / 100;
      if (rng() % 6 == 0 && i > 0) v = e.values[rng() % i];
      if (rng() % 10 == 0) v = 0.1 * (1 + rng() % 30);
      e.values.push_back(v);
    }
    // Targets made from a combination, so that sums land on or next to the window's edges.
    double target = 0;
    for (double v : e.values) target += static_cast<double>(rng() % 4) * v;
    switch (rng() % 4) {
      case 0: target += (unit(rng) - 0.5) * 20; break;
      case 1: target = -unit(rng) * 400; break;
      default: break;
    }
    e.target = target;
    const double tolerances[] = {2.0, 0.0, 1e-9, 0.5, 15.0, e.values[0], 0.1};
    e.tolerance = tolerances[rng() % 7];
    // Put the window's edge exactly on one sum: |sum - target| == tolerance must not count.
    if (rng() % 3 == 0) e.tolerance = std::fabs(static_cast<double>(rng() % 3) * e.values.back() - e.target);
    const std::size_t maxes[] = {1, 2, 3, 10, 1000};
    e.maxResults = maxes[rng() % 5];
    e.listCount = rng() % 3;
    e.stopRequested = rng() % 20 == 0;
    // Mostly the unit the values are made of; now and then none, or one they do not fit.
    const double units[] = {0.01, 0.01, 0.01, 0.0, 0.03};
    e.unit = units[rng() % 5];
    if (testing::PlainCount(e.values, e.target) > 2e5) continue;

    ++compared;
    Enumeration a = e, b = e;
    const EnumRun ra = RunWith(a, EnumeratePruned), rb = RunWith(b, EnumeratePlain);
    ASSERT_EQ(ra.found, rb.found) << "round " << round;
    ASSERT_EQ(ra.listCount, rb.listCount);
    ASSERT_EQ(ra.stop, rb.stop);
    Enumeration ca = e, cb = e;
    EnumeratePruned(ca);
    EnumeratePlain(cb);
    pruned += ca.evaluations;
    plain += cb.evaluations;
  }
  EXPECT_GT(compared, 1500);
  EXPECT_LT(pruned, plain);
}

TEST(PrunedEnumeration, EqualsPlainOnManyPiecesOfFewKinds) {
  // Wide, shallow problems: many candidates with small ranges, results plentiful, the stop decides.
  std::mt19937_64 rng(7);
  for (int round = 0; round < 300; ++round) {
    Enumeration e;
    const int n = 6 + static_cast<int>(rng() % 5);
    for (int i = 0; i < n; ++i) e.values.push_back(std::round((100 + (rng() % 400)) * 100.0) / 100.0 + 0.25 * i);
    e.target = 300 + static_cast<double>(rng() % 500);
    e.tolerance = 1 + static_cast<double>(rng() % 30);
    e.maxResults = 1 + rng() % 40;
    e.unit = rng() % 4 ? 0.01 : 0.0;
    if (testing::PlainCount(e.values, e.target) > 3e5) continue;
    const EnumRun ra = RunWith(e, EnumeratePruned), rb = RunWith(e, EnumeratePlain);
    ASSERT_EQ(ra.found, rb.found) << "round " << round;
    ASSERT_EQ(ra.stop, rb.stop);
  }
}

// --- the whole search with either enumeration ----------------------------------------------

TEST(GapSearch, PrunedEqualsPlainOnRandomLibrariesAndGaps) {
  std::mt19937_64 rng(424242);
  std::uniform_real_distribution<double> unit(0, 1);
  int withLines = 0, withK = 0;
  std::uint64_t prunedSums = 0, plainSums = 0;
  for (int round = 0; round < 400; ++round) {
    SearchInput in;
    const int straights = 1 + static_cast<int>(rng() % 4);
    std::vector<double> lengths;
    for (int i = 0; i < straights; ++i) {
      const double len = std::round((100 + unit(rng) * 300) * 100) / 100;
      lengths.push_back(len);
      in.entries.push_back(Straight("G" + std::to_string(i), len, rng() % 8 != 0));
    }
    const double radii[] = {360, 437.5, 500};
    std::vector<std::pair<double, double>> curves;
    const int curveCount = 1 + static_cast<int>(rng() % 4);
    for (int i = 0; i < curveCount; ++i) {
      const double r = radii[rng() % 3] + (rng() % 4 == 0 ? 1.0 : 0.0);
      const double sweep = (rng() % 2) ? 30.0 : 15.0 + static_cast<double>(rng() % 4) * 7.5;
      curves.push_back({r, sweep});
      in.entries.push_back(Curve("R" + std::to_string(i), r, sweep, rng() % 8 != 0));
    }
    std::shuffle(in.entries.begin(), in.entries.end(), rng);
    in.tolerances.LengthTolerance = 0.5 + unit(rng) * 4;
    in.tolerances.CrossTolerance = 0.5 + unit(rng) * 4;
    in.tolerances.AngleTolerance = (0.2 + unit(rng) * 2) * kPi / 180;
    in.maxResults = 1 + rng() % 50;
    // A gap that some path of the library's pieces would close: a run, an arc, a run, a little off.
    const double sign = rng() % 2 ? 1.0 : -1.0;
    const double l1 = lengths[rng() % lengths.size()] * static_cast<double>(rng() % 3);
    const double l2 = lengths[rng() % lengths.size()] * static_cast<double>(rng() % 3);
    const auto [r, sweep] = curves[rng() % curves.size()];
    const double turn = (rng() % 5 == 0 ? 0.0 : sweep * static_cast<double>(1 + rng() % 4)) * kPi / 180;
    double x = l1, y = 0;
    const double cx = l1, cy = sign * r;
    x = cx + r * std::sin(turn);
    y = cy - sign * r * std::cos(turn);
    x += l2 * std::cos(turn);
    y += sign * l2 * std::sin(turn);
    x += (unit(rng) - 0.5) * 3;
    y += (unit(rng) - 0.5) * 3;
    const double heading = sign * turn + (unit(rng) - 0.5) * 0.01;
    const double rot = unit(rng) * 2 * kPi, ox = unit(rng) * 1000, oy = unit(rng) * 1000;
    const auto world = [&](double px, double py, double a) {
      return GapEnd{ox + px * std::cos(rot) - py * std::sin(rot), oy + px * std::sin(rot) + py * std::cos(rot),
                    a + rot};
    };
    in.a = world(0, 0, kPi);
    in.b = world(x, y, heading);
    const SearchOutput pruned = StartSearch(in, nullptr, nullptr, EnumeratePruned);
    const SearchOutput plain = StartSearch(in, nullptr, nullptr, EnumeratePlain);
    ASSERT_EQ(pruned.lines, plain.lines) << "round " << round;
    prunedSums += pruned.evaluations;
    plainSums += plain.evaluations;
    if (!pruned.lines.empty()) ++withLines;
    for (const ResultLine& l : pruned.lines)
      if (l.line.find('R') != std::string::npos && l.line.find('G') != std::string::npos) {
        ++withK;
        break;
      }
  }
  // The comparison must have seen results, and closures of the radius loop among them.
  EXPECT_GT(withLines, 100);
  EXPECT_GT(withK, 20);
  EXPECT_LT(prunedSums, plainSums);
}

// The listener hears every change, so a copy kept from it ends up as the output.
TEST(GapSearch, ListenerReplaysToTheOutput) {
  struct Copy : SearchListener {
    std::vector<ResultLine> lines;
    void Added(const ResultLine& l) override { lines.push_back(l); }
    void Joined(std::size_t i) override {
      lines[i].line += lines[i + 1].line;
      lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i) + 1);
    }
    void Completed(std::size_t i, const ResultLine& l) override { lines[i] = l; }
  } copy;
  SearchInput in;
  in.entries = {Straight("G231", 231), Straight("G119", 119), Curve("R2", 437.5, 40), Curve("R3", 500, 30),
                Curve("R4", 437.5, 30)};
  in.a = kA;
  in.b = LoopEnd(1);
  const SearchOutput out = StartSearch(in, &copy);
  EXPECT_EQ(copy.lines, out.lines);
  EXPECT_FALSE(out.lines.empty());
}

}  // namespace
}  // namespace zefkon::closing
