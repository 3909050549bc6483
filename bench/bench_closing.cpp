// Gap-closing search speed: what the user waits for between "Suchen" and the finished result list,
// with a large ticked library and with every straight and curve of each bundled library.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "closing/gap_search.h"
#include "closing/line_reach.h"
#include "closing/piece_list.h"

using namespace zefkon;
using namespace zefkon::closing;

namespace {

constexpr double kPi = std::numbers::pi;

// What a plain enumeration of every count vector would test: the product over the candidates of
// (trunc(target / value) + 2), added up over every enumeration the search runs. Counted beside the
// pruned search, which it leaves unchanged.
double g_plain = 0;
void CountingEnumerate(Enumeration& e) {
  double product = 1;
  for (double v : e.values) {
    const double n = std::trunc(e.target / v) + 2;
    product *= std::max(n, 0.0);
  }
  if (!e.values.empty()) g_plain += product;
  EnumeratePruned(e);
}

// 100 ticked pieces: 50 straights of 60 to 400 mm and 50 curves, ten sweeps on each of five radii,
// as a user who ticked a whole large track system would have them. Values in whole hundredths, as
// the piece list writes them.
std::vector<PieceEntry> LargeLibrary() {
  std::mt19937 rng(20261213);
  std::vector<PieceEntry> entries;
  for (int i = 0; i < 50; ++i) {
    const double length = std::round(std::uniform_real_distribution<double>(60, 400)(rng) * 100) / 100;
    entries.push_back({StraightEntryText("S" + std::to_string(i), length), true});
  }
  const double radii[] = {360, 437.5, 515, 579.44, 642.94};
  const double sweeps[] = {5.7, 7.5, 10, 12.1, 15, 18, 22.5, 24.3, 30, 36};
  int k = 0;
  for (double r : radii)
    for (double s : sweeps) entries.push_back({CurveEntryText("C" + std::to_string(k++), r, s), true});
  return entries;
}

// Twenty gaps from end A at the origin (its piece lies towards -x; an end's angle points into its own
// piece, so B's is the direction the closure arrives in): aligned straight gaps, arcs of
// a library radius, and offset gaps that need a straight, an arc and a straight, growing in size.
std::vector<GapEnd> LargeGaps() {
  std::vector<GapEnd> gaps;
  for (int i = 0; i < 7; ++i) gaps.push_back({300.0 + 33.3 * i, 0, 0});  // straight, 300 to 500 mm
  // Arcs of 437.5 mm from A turning left; a half circle is left out, its end lines never meet.
  for (double degrees : {60, 90, 120, 150, 210, 240}) {
    const double r = 437.5, sweep = degrees * kPi / 180;
    gaps.push_back({r * std::sin(sweep), r * (1 - std::cos(sweep)), sweep});
  }
  for (int i = 0; i < 7; ++i) {
    // Offset gaps: B further out and turned by 20° to 80°, to either side.
    const double turn = (20 + 10 * i) * kPi / 180 * (i % 2 ? -1 : 1);
    gaps.push_back({560.0 + 50 * i, (240.0 + 30 * i) * (i % 2 ? -1 : 1), turn});
  }
  return gaps;
}

SearchInput Input(const std::vector<PieceEntry>& entries, const GapEnd& b) {
  SearchInput in;
  in.entries = entries;
  in.a = {0, 0, kPi};
  in.b = b;
  return in;
}

// One whole search (the worker's StartSearch) for gap number range(0) with the 100 ticked pieces.
// Counters: evaluations (leaf sums the search tested), plain (what the plain enumeration would
// test), plain_per_evaluation, lines.
void BM_CloseSearch100Pieces(benchmark::State& state) {
  static const std::vector<PieceEntry> entries = LargeLibrary();
  const SearchInput in = Input(entries, LargeGaps()[static_cast<std::size_t>(state.range(0))]);
  g_plain = 0;
  const SearchOutput once = StartSearch(in, nullptr, nullptr, CountingEnumerate);
  for (auto _ : state) {
    SearchOutput out = StartSearch(in);
    benchmark::DoNotOptimize(out.lines.data());
  }
  state.counters["evaluations"] = static_cast<double>(once.evaluations);
  state.counters["plain"] = g_plain;
  state.counters["plain_per_evaluation"] = once.evaluations ? g_plain / static_cast<double>(once.evaluations) : 0;
  // The same two as powers of ten: the console prints numbers beyond 10^27 without their exponent.
  state.counters["plain_log10"] = g_plain > 0 ? std::log10(g_plain) : 0;
  state.counters["ratio_log10"] = once.evaluations ? std::log10(g_plain / static_cast<double>(once.evaluations)) : 0;
  state.counters["lines"] = static_cast<double>(once.lines.size());
}
BENCHMARK(BM_CloseSearch100Pieces)->DenseRange(0, 19)->Unit(benchmark::kMillisecond);

const char* const kLibraries[] = {"KATO_N", "MC_H0", "MM_H0", "PIKOA_H0", "ROCO_H0"};

std::string LibraryDir(std::size_t i) { return std::string(ZEFKON_LIB_DIR) + kLibraries[i] + "/"; }

// Opening the dialog: the piece list of a bundled library read from its folder and its closing list.
void BM_CloseReadTracks(benchmark::State& state) {
  const std::string dir = LibraryDir(static_cast<std::size_t>(state.range(0)));
  state.SetLabel(kLibraries[state.range(0)]);
  std::size_t n = 0;
  for (auto _ : state) {
    std::vector<PieceEntry> entries = ReadTracks(dir);
    n = entries.size();
    benchmark::DoNotOptimize(entries.data());
  }
  if (n == 0) state.SkipWithError("library not generated (build the zefkon_data target)");
  state.counters["entries"] = static_cast<double>(n);
}
BENCHMARK(BM_CloseReadTracks)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

// 100 random gaps a user could pick: a third aligned, a third on an arc of one of the library's
// radii, a third anywhere within 2 m with any turn.
std::vector<GapEnd> RandomGaps(const std::vector<PieceEntry>& entries, unsigned seed) {
  std::vector<double> radii;
  for (const PieceEntry& e : entries) {
    double r = 0;
    if (ReadEntryRadius(e.text, r)) radii.push_back(r);
  }
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(0, 1);
  std::vector<GapEnd> gaps;
  for (int i = 0; i < 100; ++i) {
    if (i % 3 == 0 || radii.empty()) {
      gaps.push_back({100 + 1900 * u(rng), 0, 0});
    } else if (i % 3 == 1) {
      const double r = radii[static_cast<std::size_t>(u(rng) * radii.size()) % radii.size()];
      const double sweep = (5 + 175 * u(rng)) * kPi / 180 * (u(rng) < 0.5 ? -1 : 1);
      gaps.push_back({r * std::sin(std::abs(sweep)), (sweep < 0 ? -1 : 1) * r * (1 - std::cos(sweep)), sweep});
    } else {
      gaps.push_back({2000 * u(rng), 2000 * u(rng) - 1000, (2 * u(rng) - 1) * kPi});
    }
  }
  return gaps;
}

// Every straight and curve of a bundled library ticked, 100 random gaps searched one after another.
// The time is that of all 100 searches; the counters give the median and the longest single search
// (ms) and the most leaf sums one search tested.
void BM_CloseSearchBundledLibrary(benchmark::State& state) {
  const std::size_t lib = static_cast<std::size_t>(state.range(0));
  state.SetLabel(kLibraries[lib]);
  std::vector<PieceEntry> entries = ReadTrackEntries(LibraryDir(lib));
  if (entries.empty()) {
    state.SkipWithError("library not generated (build the zefkon_data target)");
    return;
  }
  for (PieceEntry& e : entries) e.ticked = true;
  const std::vector<GapEnd> gaps = RandomGaps(entries, 7 + static_cast<unsigned>(lib));
  std::vector<double> best(gaps.size(), 1e300);
  std::uint64_t mostEvaluations = 0;
  std::size_t lines = 0;
  for (auto _ : state) {
    lines = 0;
    for (std::size_t i = 0; i < gaps.size(); ++i) {
      const auto t0 = std::chrono::steady_clock::now();
      SearchOutput out = StartSearch(Input(entries, gaps[i]));
      const auto t1 = std::chrono::steady_clock::now();
      best[i] = std::min(best[i], std::chrono::duration<double, std::milli>(t1 - t0).count());
      mostEvaluations = std::max(mostEvaluations, out.evaluations);
      lines += out.lines.size();
    }
  }
  std::vector<double> sorted = best;
  std::sort(sorted.begin(), sorted.end());
  state.counters["median_ms"] = (sorted[49] + sorted[50]) / 2;
  state.counters["max_ms"] = sorted.back();
  state.counters["most_evaluations"] = static_cast<double>(mostEvaluations);
  state.counters["pieces"] = static_cast<double>(entries.size());
  state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(BM_CloseSearchBundledLibrary)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

// The reach check against the search it belongs to, on the same 100 gaps of each bundled library with
// every straight and curve ticked. For each gap: the search alone (StartSearch without the library),
// then the check of what the dialog checks: every complete line, with a fresh checker that reads each
// piece it needs once, as one search does. The time is the whole round (searches and checks); the figures
// are the counters, each gap's best of the rounds. Counters: check_vs_search
// (all checks against all searches, the figure with the target 0.2), all_lines_vs_search (every line
// checked, as zefkon-tool close does), search_ms and check_ms (the 100 gaps' total), compose_ms (the same
// checks again with the pieces already read: the rest of check_ms is reading files), the longest single
// check (max_check_ms), lines checked and files read.
void BM_CloseCheckVsSearch(benchmark::State& state) {
  const std::size_t lib = static_cast<std::size_t>(state.range(0));
  state.SetLabel(kLibraries[lib]);
  const std::string dir = LibraryDir(lib);
  std::vector<PieceEntry> entries = ReadTrackEntries(dir);
  if (entries.empty()) {
    state.SkipWithError("library not generated (build the zefkon_data target)");
    return;
  }
  for (PieceEntry& e : entries) e.ticked = true;
  const std::vector<GapEnd> gaps = RandomGaps(entries, 7 + static_cast<unsigned>(lib));
  using Clock = std::chrono::steady_clock;
  const auto ms = [](Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
  };
  // Best of the runs for each gap, so a busy moment on the machine does not count.
  std::vector<double> search(gaps.size(), 1e300), check(gaps.size(), 1e300), compose(gaps.size(), 1e300),
      all(gaps.size(), 1e300);
  std::size_t checked = 0, files = 0, reaching = 0;
  const ClosingTolerances tol;
  for (auto _ : state) {
    checked = files = reaching = 0;
    for (std::size_t i = 0; i < gaps.size(); ++i) {
      const SearchInput in = Input(entries, gaps[i]);
      const auto t0 = Clock::now();
      const SearchOutput out = StartSearch(in);
      const auto t1 = Clock::now();
      LineChecker checker(dir);
      for (const ResultLine& l : out.lines) {
        if (!l.complete) continue;
        const LineReach r = checker.Check(l.line, in.a, in.b, tol.LengthTolerance, tol.AngleTolerance);
        benchmark::DoNotOptimize(r.distance);
        ++checked;
        reaching += r.reaches;
      }
      const auto t2 = Clock::now();
      files += checker.FilesRead();
      // The same checks again with the pieces at hand: the composing alone.
      for (const ResultLine& l : out.lines)
        if (l.complete)
          benchmark::DoNotOptimize(checker.Check(l.line, in.a, in.b, tol.LengthTolerance, tol.AngleTolerance).distance);
      const auto t2b = Clock::now();
      LineChecker every(dir);
      for (const ResultLine& l : out.lines)
        benchmark::DoNotOptimize(every.Check(l.line, in.a, in.b, tol.LengthTolerance, tol.AngleTolerance).distance);
      const auto t3 = Clock::now();
      search[i] = std::min(search[i], ms(t0, t1));
      check[i] = std::min(check[i], ms(t1, t2));
      compose[i] = std::min(compose[i], ms(t2, t2b));
      all[i] = std::min(all[i], ms(t2b, t3));
    }
  }
  double searchMs = 0, checkMs = 0, composeMs = 0, allMs = 0, maxCheck = 0;
  for (std::size_t i = 0; i < gaps.size(); ++i) {
    searchMs += search[i];
    checkMs += check[i];
    composeMs += compose[i];
    allMs += all[i];
    maxCheck = std::max(maxCheck, check[i]);
  }
  state.counters["check_vs_search"] = checkMs / searchMs;
  state.counters["all_lines_vs_search"] = allMs / searchMs;
  state.counters["search_ms"] = searchMs;
  state.counters["check_ms"] = checkMs;
  state.counters["compose_ms"] = composeMs;
  state.counters["max_check_ms"] = maxCheck;
  state.counters["lines_checked"] = static_cast<double>(checked);
  state.counters["reaching"] = static_cast<double>(reaching);
  state.counters["files_read"] = static_cast<double>(files);
}
BENCHMARK(BM_CloseCheckVsSearch)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
