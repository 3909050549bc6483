// The gap-closing search: gap offsets, candidate lists, the pruned count enumeration and the dispatch.
#include "closing/gap_search.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "model/geometry.h"

namespace zefkon::closing {

double NormalizeAngleSigned(double a) {
  constexpr double twoPi = 2.0 * std::numbers::pi;
  if (a > twoPi || a < -twoPi) a -= std::trunc(a / twoPi) * twoPi;
  if (a > std::numbers::pi) a -= twoPi;
  if (a < -std::numbers::pi) a += twoPi;
  return a;
}

Gap GapOffset(const GapEnd& a, const GapEnd& b) {
  const double theta = a.Angle + std::numbers::pi;
  const double dx = b.X - a.X, dy = b.Y - a.Y;
  Gap g;
  g.GapDX = dx * std::cos(theta) + dy * std::sin(theta);
  g.GapDY = dy * std::cos(theta) - dx * std::sin(theta);
  g.GapAngle = NormalizeAngleSigned(b.Angle - a.Angle + std::numbers::pi);
  return g;
}

double SingleArcRadius(const GapEnd& a, const GapEnd& b, double lengthTolerance) {
  const double aa = NormalizeAngleSigned(a.Angle), ba = NormalizeAngleSigned(b.Angle);
  const double phi = std::numbers::pi - (ba - aa);
  double px = 0, py = 0;
  if (!LineIntersection(px, py, a.X, a.Y, aa, b.X, b.Y, ba)) return 0;
  const double dA = PointDistance(px, py, a.X, a.Y), dB = PointDistance(px, py, b.X, b.Y);
  if (!(std::fabs(dA - dB) < lengthTolerance)) return 0;
  return std::fabs((PointDistance(a.X, a.Y, b.X, b.Y) / 2) / std::sin(phi / 2));
}

// ---------------------------------------------------------------------------------------------
// The pruned enumeration.
//
// A leaf sum is added up in candidate order, s = ((c0 v0 + c1 v1) + c2 v2) + ..., and every step of
// that (a product of a non-negative count with a positive value, an addition) is monotone in floating
// point as in the reals. So the sum is monotone in every count, and within the subtree below a level,
// with the prefix fixed, the smallest leaf sum is the prefix itself (all later counts 0) and the
// largest has every later count at its bound. A count whose subtree lies wholly outside the window
// cannot give a result; as both bounds are monotone in the count, the counts worth visiting form one
// range, found by bisection. The last level is solved the same way for its matching range directly.
// All decisions use the very sums the plain enumeration computes, so no boundary case moves. Skipped
// subtrees hold no result, so they cannot set the stop either, and the stop ends the search at once,
// where the plain enumeration would only spin through its remaining counts without testing a sum.
//
// Bounds alone leave subtrees whose range spans the window while no combination lands in it, and with
// many pieces those add up. When the values are whole multiples of a unit (the piece list holds them
// with two decimals), the sums the pieces below each level can reach are known exactly in units, and a
// subtree is skipped when none of them, widened by a margin far above any rounding, falls in the window.
// That test only ever skips subtrees without a result, so it changes nothing but the work.
namespace {

// Which sums, in units, the pieces from one level on can reach: one bit per sum.
class Reach {
 public:
  // False (and no filter) when the values do not fit the unit or the table would be too large.
  bool Build(const std::vector<double>& values, const std::vector<std::int64_t>& bounds, double unit, double top) {
    if (!(unit > 0) || !(top >= 0) || !std::isfinite(top)) return false;
    const double size = std::floor(top / unit) + 2;
    if (size * static_cast<double>(values.size() + 1) > kMaxBits) return false;
    bits_ = static_cast<std::size_t>(size);
    words_ = (bits_ + 63) / 64;
    std::vector<std::int64_t> steps;
    for (double v : values) {
      const double k = std::round(v / unit);
      if (!(k >= 1) || std::fabs(k * unit - v) > 1e-9 * v) return false;
      steps.push_back(static_cast<std::int64_t>(k));
    }
    const std::size_t n = values.size();
    table_.assign((n + 1) * words_, 0);
    table_[n * words_] = 1;  // nothing more to add: the sum 0
    for (std::size_t j = n; j-- > 0;) {
      std::uint64_t* acc = &table_[j * words_];
      std::copy_n(&table_[(j + 1) * words_], words_, acc);
      // acc holds the shifts 0 .. covered-1 of the next level; doubling reaches the bound in log steps.
      std::int64_t covered = 1;
      const std::int64_t want = bounds[j] + 1;
      while (covered < want) {
        const std::int64_t t = std::min(covered, want - covered);
        const double shift = static_cast<double>(t) * static_cast<double>(steps[j]);
        if (shift >= static_cast<double>(bits_)) break;
        OrShifted(acc, static_cast<std::size_t>(shift));
        covered += t;
      }
    }
    return true;
  }
  // Whether the pieces from level j on can reach a sum of lo..hi units.
  bool Any(std::size_t j, double lo, double hi) const {
    if (hi < 0 || lo >= static_cast<double>(bits_) || hi < lo) return false;
    const std::size_t a = lo < 0 ? 0 : static_cast<std::size_t>(lo);
    const std::size_t b = hi >= static_cast<double>(bits_) ? bits_ - 1 : static_cast<std::size_t>(hi);
    const std::uint64_t* row = &table_[j * words_];
    for (std::size_t w = a / 64; w <= b / 64; ++w) {
      std::uint64_t m = row[w];
      if (w == a / 64) m &= ~std::uint64_t(0) << (a % 64);
      if (w == b / 64 && b % 64 != 63) m &= (std::uint64_t(1) << (b % 64 + 1)) - 1;
      if (m) return true;
    }
    return false;
  }

 private:
  static constexpr double kMaxBits = 8.0 * 64 * 1024 * 1024;  // 64 MB of table

  void OrShifted(std::uint64_t* acc, std::size_t shift) {
    const std::size_t ws = shift / 64, bs = shift % 64;
    for (std::size_t w = words_; w-- > ws;) {
      std::uint64_t v = acc[w - ws] << bs;
      if (bs && w - ws > 0) v |= acc[w - ws - 1] >> (64 - bs);
      acc[w] |= v;
    }
    if (bits_ % 64) acc[words_ - 1] &= (std::uint64_t(1) << (bits_ % 64)) - 1;
  }

  std::size_t bits_ = 0, words_ = 0;
  std::vector<std::uint64_t> table_;
};

class Pruned {
 public:
  explicit Pruned(Enumeration& e) : e_(e), n_(e.values.size()), counts_(n_, 0) {}

  void Run() {
    if (n_ == 0 || e_.stopRequested || !std::isfinite(e_.target)) return;
    bound_.resize(n_);
    boundValue_.resize(n_);
    for (std::size_t j = 0; j < n_; ++j) {
      const double q = std::trunc(e_.target / e_.values[j]);
      // A level whose range is empty returns before it tests anything, on every visit.
      if (q + 1 < 0) return;
      bound_[j] = q + 1 > kHuge ? static_cast<std::int64_t>(kHuge) : static_cast<std::int64_t>(q) + 1;
      boundValue_[j] = static_cast<double>(bound_[j]) * e_.values[j];
    }
    if (e_.unit > 0 && e_.tolerance > 0) {
      double largest = 0;
      for (double b : boundValue_) largest += b;
      margin_ = 1e-8 * (std::fabs(e_.target) + e_.tolerance + largest) + 1e-12;
      const double top = std::min(largest, e_.target + e_.tolerance + margin_);
      useReach_ = reach_.Build(e_.values, bound_, e_.unit, top);
    }
    Level(0, 0.0);
  }

 private:
  static constexpr double kHuge = 4.0e18;

  bool Stopped() {
    if (e_.stopRequested) return true;
    if (e_.userStop && e_.userStop->load(std::memory_order_relaxed)) {
      e_.stopRequested = true;
      return true;
    }
    return false;
  }

  // d = sum - target as the plain enumeration computes it.
  double Diff(double sum) const { return sum - e_.target; }
  double Step(double prefix, std::size_t j, std::int64_t k) const {
    return prefix + static_cast<double>(k) * e_.values[j];
  }
  // The largest leaf sum below level i for the prefix.
  double Largest(std::size_t i, double prefix) {
    ++e_.evaluations;
    for (std::size_t j = i; j < n_; ++j) prefix = prefix + boundValue_[j];
    return prefix;
  }

  // Smallest k in [lo, hi] with pred(k), hi + 1 when none; pred is false ... false true ... true.
  template <class Pred>
  static std::int64_t FirstTrue(std::int64_t lo, std::int64_t hi, Pred pred) {
    std::int64_t a = lo, b = hi + 1;
    while (a < b) {
      const std::int64_t mid = a + (b - a) / 2;
      if (pred(mid))
        b = mid;
      else
        a = mid + 1;
    }
    return a;
  }

  void Level(std::size_t i, double prefix) {
    if (Stopped()) return;
    const double tol = e_.tolerance;
    if (useReach_) {
      // The margin already covers every rounding; widening to the next whole unit would let near misses in.
      const double lo = std::ceil((e_.target - tol - margin_ - prefix) / e_.unit);
      const double hi = std::floor((e_.target + tol + margin_ - prefix) / e_.unit);
      if (!reach_.Any(i, lo, hi)) return;
    }
    const std::int64_t m = bound_[i];
    if (i + 1 == n_) {
      // Leaf sums of this level; the matching counts are those with -tol < d < tol.
      const auto above = [&](std::int64_t k) {
        ++e_.evaluations;
        return Diff(Step(prefix, i, k)) > -tol;
      };
      const auto beyond = [&](std::int64_t k) {
        ++e_.evaluations;
        return Diff(Step(prefix, i, k)) >= tol;
      };
      const std::int64_t first = FirstTrue(0, m, above);
      if (first > m) return;
      const std::int64_t last = FirstTrue(first, m, beyond) - 1;
      for (std::int64_t k = first; k <= last; ++k) {
        // A window wide against a tiny piece may hold very many counts; the user may stop them.
        if ((k & 0x3ff) == 0x3ff && e_.userStop && e_.userStop->load(std::memory_order_relaxed)) break;
        counts_[i] = k;
        ++e_.evaluations;
        if (!(std::fabs(Diff(Step(prefix, i, k))) < tol)) continue;  // cannot happen; kept as the rule itself
        Report();
      }
      counts_[i] = 0;
      return;
    }
    // Counts whose largest leaf sum still falls short, and counts whose smallest already overshoots,
    // are skipped.
    const std::int64_t first =
        FirstTrue(0, m, [&](std::int64_t k) { return Diff(Largest(i + 1, Step(prefix, i, k))) > -tol; });
    if (first > m) return;
    const std::int64_t last = FirstTrue(first, m,
                                        [&](std::int64_t k) {
                                          ++e_.evaluations;
                                          return !(Diff(Step(prefix, i, k)) < tol);
                                        }) -
                              1;
    for (std::int64_t k = first; k <= last; ++k) {
      counts_[i] = k;
      Level(i + 1, Step(prefix, i, k));
      if (e_.stopRequested) break;
    }
    counts_[i] = 0;
  }

  void Report() {
    ++e_.listCount;
    if (e_.found) e_.found(counts_);
    if (e_.listCount >= e_.maxResults) e_.stopRequested = true;
  }

  Enumeration& e_;
  std::size_t n_;
  std::vector<std::int64_t> counts_, bound_;
  std::vector<double> boundValue_;
  Reach reach_;
  bool useReach_ = false;
  double margin_ = 0;
};

}  // namespace

void EnumeratePruned(Enumeration& e) { Pruned(e).Run(); }

// ---------------------------------------------------------------------------------------------
// The dispatch.
namespace {

struct Candidate {
  std::string name;
  double value;
};

class Search {
 public:
  Search(const SearchInput& in, SearchListener* listener, const std::atomic<bool>* userStop, EnumerateFunction f)
      : in_(in), listener_(listener), userStop_(userStop), enumerate_(f) {}

  SearchOutput Run() {
    const ClosingTolerances& tol = in_.tolerances;
    out_.gap = GapOffset(in_.a, in_.b);
    gapAngle_ = out_.gap.GapAngle;
    if (gapAngle_ < 0) {
      gapAngle_ = std::fabs(gapAngle_);
      out_.mirrored = true;
    }
    maxResults_ = in_.maxResults;
    if (gapAngle_ < tol.AngleTolerance && std::fabs(out_.gap.GapDY) < tol.CrossTolerance) {
      SearchStraights(out_.gap.GapDX, true);
    } else {
      const double r = SingleArcRadius(in_.a, in_.b, tol.LengthTolerance);
      bool closed = false;
      if (r != 0) {
        const std::size_t before = out_.lines.size();
        SearchCurves(gapAngle_, r, true);
        closed = out_.lines.size() > before;
      }
      if (!closed)
        for (double radius = NextRadius(0); radius > 0; radius = NextRadius(radius)) {
          if (UserStopped()) break;
          SearchArcWithStraights(radius);
        }
    }
    out_.stopped = UserStopped();
    return std::move(out_);
  }

 private:
  bool UserStopped() const { return userStop_ && userStop_->load(std::memory_order_relaxed); }

  void Enumerate(const std::vector<Candidate>& cands, double target, double tolerance, bool curves, bool complete) {
    Enumeration e;
    // The piece list holds lengths and angles with two decimals.
    e.unit = curves ? std::numbers::pi / 18000.0 : 0.01;
    e.values.reserve(cands.size());
    for (const Candidate& c : cands) e.values.push_back(c.value);
    e.target = target;
    e.tolerance = tolerance;
    e.maxResults = maxResults_;
    e.listCount = out_.lines.size();
    e.stopRequested = stopRequested_;
    e.userStop = userStop_;
    const bool negative = curves && out_.mirrored;
    e.found = [&](const std::vector<std::int64_t>& counts) {
      ResultLine line{{}, complete, {}};
      for (std::size_t j = 0; j < counts.size(); ++j) {
        if (counts[j] <= 0) continue;
        line.line += cands[j].name + "," + (negative ? "-" : "") + std::to_string(counts[j]) + ",";
      }
      if (complete) line.reach = Reach(line.line);
      out_.lines.push_back(line);
      if (listener_) listener_->Added(line);
    };
    enumerate_(e);
    stopRequested_ = e.stopRequested;
    out_.evaluations += e.evaluations;
  }

  void SearchStraights(double length, bool complete) {
    std::vector<Candidate> cands;
    for (const PieceEntry& entry : in_.entries) {
      StraightEntry s;
      if (!entry.ticked || !ReadStraightEntry(entry.text, s)) continue;
      if (!(s.length > 0) || cands.size() >= MaxCandidates) continue;
      cands.insert(cands.begin(), {s.name, s.length});
    }
    Enumerate(cands, length, in_.tolerances.LengthTolerance, false, complete);
  }

  void SearchCurves(double angle, double radius, bool complete) {
    std::vector<Candidate> cands;
    for (const PieceEntry& entry : in_.entries) {
      CurveEntry c;
      if (!entry.ticked || !ReadCurveEntry(entry.text, c)) continue;
      const double sweep = c.sweepDegrees * std::numbers::pi / 180.0;
      if (std::fabs(c.radius - radius) > in_.tolerances.CrossTolerance || !(c.radius > 0) || !(sweep > 0) ||
          cands.size() >= MaxCandidates)
        continue;
      cands.insert(cands.begin(), {c.name, sweep});
    }
    Enumerate(cands, angle, in_.tolerances.AngleTolerance, true, complete);
  }

  double NextRadius(double r) const {
    double best = 0;
    for (const PieceEntry& entry : in_.entries) {
      double radius = 0;
      if (!entry.ticked || !ReadEntryRadius(entry.text, radius)) continue;
      if (radius > r && (best == 0 || radius < best)) best = radius;
    }
    return best;
  }

  void Join(std::size_t m) {
    out_.lines[m].line += out_.lines[m + 1].line;
    out_.lines.erase(out_.lines.begin() + static_cast<std::ptrdiff_t>(m) + 1);
    if (listener_) listener_->Joined(m);
  }
  void Complete(std::size_t m) {
    out_.lines[m].complete = true;
    out_.lines[m].reach = Reach(out_.lines[m].line);
    if (listener_) listener_->Completed(m, out_.lines[m]);
  }

  // Whether a complete line laid from A meets B; nothing when the search was not told the library.
  std::optional<LineReach> Reach(const std::string& line) {
    if (in_.libraryDir.empty()) return std::nullopt;
    if (!checker_) checker_.emplace(in_.libraryDir);
    return checker_->Check(line, in_.a, in_.b, in_.tolerances.LengthTolerance, in_.tolerances.AngleTolerance);
  }

  // A straight run, an arc of radius r and a second straight run; every part may bring one result.
  void SearchArcWithStraights(double r) {
    const ClosingTolerances& tol = in_.tolerances;
    const double signedAngle = out_.mirrored ? -gapAngle_ : gapAngle_;
    if (!(std::fabs(signedAngle) > 0.001)) return;
    double px = 0, py = 0;
    if (!LineIntersection(px, py, 0, 0, 0, out_.gap.GapDX, out_.gap.GapDY, signedAngle)) return;
    const double t = r * Tangent(gapAngle_ / 2);
    const double l1 = std::fabs(px) - t;
    const std::size_t keep = maxResults_;
    maxResults_ = 1;
    const std::size_t m = out_.lines.size();
    SearchStraights(l1, false);
    if (out_.lines.size() == m + 1) {
      stopRequested_ = false;
      SearchCurves(gapAngle_, r, false);
      if (out_.lines.size() == m + 2) {
        Join(m);
        const double l2 =
            std::sqrt((out_.gap.GapDX - px) * (out_.gap.GapDX - px) + (out_.gap.GapDY - py) * (out_.gap.GapDY - py)) -
            t;
        if (!(std::fabs(l2) > tol.LengthTolerance)) {
          Complete(m);
        } else {
          stopRequested_ = false;
          SearchStraights(l2, false);
          if (out_.lines.size() == m + 2) {
            Join(m);
            Complete(m);
          }
        }
      }
    }
    maxResults_ = keep;
  }

  const SearchInput& in_;
  SearchListener* listener_;
  const std::atomic<bool>* userStop_;
  EnumerateFunction enumerate_;
  SearchOutput out_;
  std::optional<LineChecker> checker_;  // reads each piece once per search, on its first line
  double gapAngle_ = 0;
  std::size_t maxResults_ = DefaultMaxResults;
  bool stopRequested_ = false;
};

}  // namespace

SearchOutput StartSearch(const SearchInput& input, SearchListener* listener, const std::atomic<bool>* userStop,
                         EnumerateFunction enumerate) {
  return Search(input, listener, userStop, enumerate ? enumerate : EnumeratePruned).Run();
}

}  // namespace zefkon::closing
