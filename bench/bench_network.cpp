// Network speed: re-aligning long lines of joined track, and building a line piece by piece.
#include <benchmark/benchmark.h>

#include <memory>

#include "editor/network.h"
#include "files/library.h"
#include "model/connect.h"
#include "model/geometry.h"
#include "model/tracks.h"

using namespace zefkon;

namespace {

// A curve of R360 and 7.5° with its ends as a library lays them, so every step of a walk turns.
std::unique_ptr<TZefTrackSet> Piece(int i) {
  const double radius = 360, sweep = kPi / 24;
  std::unique_ptr<TZefTrackSet> t;
  if (i % 2 == 0) {
    t = std::make_unique<TZefStraight>(100.0, 2.6, 29, 6.9, 18.3, 0.9);
    t->AddItem(std::make_unique<TZefConnect>(nullptr, 0, 0, 30, 0, nullptr));
    t->AddItem(std::make_unique<TZefConnect>(nullptr, 100, 0, 30, kPi, nullptr));
  } else {
    t = std::make_unique<TZefCurve>(radius, sweep, 2.6, 29, 6.9, 18.3, 0.9);
    double x = 0, y = 0;
    ArcEnd(0, 0, 0, radius, sweep, x, y);
    t->AddItem(std::make_unique<TZefConnect>(nullptr, 0, 0, 30, 0, nullptr));
    t->AddItem(std::make_unique<TZefConnect>(nullptr, x, y, 30, sweep + kPi, nullptr));
  }
  return t;
}

TZefConnect& EndOf(TZefSet& s, int k) { return *static_cast<TZefConnect*>(s.Items[static_cast<size_t>(k)].get()); }

// n pieces joined end 1 to end 0, straights and curves taking turns, all at the origin.
OwnedList Line(int n) {
  OwnedList plan;
  plan.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    auto t = Piece(i);
    if (i > 0) {
      auto& previous = static_cast<TZefTrackSet&>(*plan.back());
      LinkEnds(previous, EndOf(previous, 1), *t, EndOf(*t, 0));
    }
    plan.push_back(std::move(t));
  }
  return plan;
}

// AlignNetwork from the line's first track: every other track is moved and turned into place.
// The first track is turned a little before each walk so that every walk moves everything.
void BM_AlignNetworkLine(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  OwnedList plan = Line(n);
  auto& first = static_cast<TZefTrackSet&>(*plan.front());
  for (auto _ : state) {
    first.RotateBy(0, 0, 0.001);
    AlignNetwork(plan, first);
    benchmark::DoNotOptimize(EndOf(static_cast<TZefSet&>(*plan.back()), 1).X);
  }
  state.SetItemsProcessed(state.iterations() * n);
  state.counters["ns_per_track"] = benchmark::Counter(static_cast<double>(state.iterations()) * n,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_AlignNetworkLine)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Placing 1,000 pieces one after another, each at the free end of the one placed before, as the
// user clicks them on: a fresh piece each time (as the library loader gives it), attached with its
// first end. The plan is built from nothing in every iteration.
void BM_Place1000AtFreeEnds(benchmark::State& state) {
  for (auto _ : state) {
    OwnedList plan;
    plan.push_back(Piece(0));
    for (int i = 1; i < 1000; ++i) {
      auto& last = static_cast<TZefTrackSet&>(*plan.back());
      AttachAtEnd(plan, last, *last.FirstFreeEnd(), Piece(i));
    }
    benchmark::DoNotOptimize(plan.data());
    state.PauseTiming();
    plan.clear();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_Place1000AtFreeEnds)->Unit(benchmark::kMicrosecond);

// The same with the pieces read from the bundled Roco library each time, as the placing mode
// loads them: straight 230 mm and curve R358 30° taking turns.
void BM_Place1000FromLibrary(benchmark::State& state) {
  auto load = [](int i) {
    ObjPtr o = LoadTrackPiece(ZEFKON_LIB_DIR, "ROCO_H0", i % 2 == 0 ? "42410" : "42422");
    auto* t = AsA<TZefTrackSet>(o.get());
    if (t != nullptr) o.release();
    return std::unique_ptr<TZefTrackSet>(t);
  };
  if (!load(0)) {
    state.SkipWithError("Roco library not generated");
    return;
  }
  for (auto _ : state) {
    OwnedList plan;
    plan.push_back(load(0));
    for (int i = 1; i < 1000; ++i) {
      auto& last = static_cast<TZefTrackSet&>(*plan.back());
      AttachAtEnd(plan, last, *last.FirstFreeEnd(), load(i));
    }
    benchmark::DoNotOptimize(plan.data());
    state.PauseTiming();
    plan.clear();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_Place1000FromLibrary)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
