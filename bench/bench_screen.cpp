// The window on big plans, as the user meets it: every figure is a whole key or command with the
// repaint it asks for, on a 1920 × 1080 image drawn as the window draws.
//  - "Gesamt" (the key H: fit the plan, then the full repaint) on 100,000 and 1,000,000 tracks,
//    warm and with the caches emptied first;
//  - a zoom step (+ then -) and a line scroll (s and d) at a working zoom, a station in view;
//  - the way from the whole plan down to a station and back, one zoom step at a time;
//  - a press after an edit: a track moved by a command, then the select click;
//  - opening: the plan list handed to the editor until the first picture stands, the index
//    built on the way.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "editor/editor.h"
#include "model/view.h"
#include "support/bench_window.h"
#include "support/plan_factory.h"

using namespace zefkon;

namespace {

using testing::EvictCaches;

struct Window : testing::BenchWindow {
  using BenchWindow::BenchWindow;
  // A station in view: about 4 m × 2.3 m of the plan around its middle row.
  void WorkingZoom() {
    const double middle = 80.0 * (static_cast<double>(editor.PlanList.size()) / 50 / 2);
    editor.ZoomPart(0, middle, 4000, middle + 2250);
    Settle();
  }
};

Window& W100k() {
  static Window w(100000);
  return w;
}
Window& W1M() {
  static Window w(1000000);
  return w;
}

void Gesamt(benchmark::State& state, Window& w, bool cold) {
  for (auto _ : state) {
    if (cold) {
      state.PauseTiming();
      EvictCaches();
      state.ResumeTiming();
    }
    w.Key('H');
  }
  if (cold) return;
  // How far the picture is from drawing every object (the window's drawing before it used the
  // index): the share of the window's pixels, and of the pixels either picture inks, that differ.
  const QImage sketched = w.image.copy();
  w.editor.SearchByIndex = false;
  w.image.fill(Qt::white);
  w.editor.Paint();
  w.editor.SearchByIndex = true;
  long differ = 0, inked = 0;
  for (int y = 0; y < sketched.height(); ++y)
    for (int x = 0; x < sketched.width(); ++x) {
      const QRgb a = sketched.pixel(x, y), b = w.image.pixel(x, y);
      differ += a != b;
      inked += (a & 0xFFFFFF) != 0xFFFFFF || (b & 0xFFFFFF) != 0xFFFFFF;
    }
  state.counters["differing_pct"] = 100.0 * static_cast<double>(differ) / (sketched.width() * sketched.height());
  state.counters["differing_of_inked_pct"] = inked ? 100.0 * static_cast<double>(differ) / static_cast<double>(inked) : 0;
}

void BM_Gesamt100k(benchmark::State& state) { Gesamt(state, W100k(), false); }
void BM_Gesamt100kCold(benchmark::State& state) { Gesamt(state, W100k(), true); }
void BM_Gesamt1M(benchmark::State& state) { Gesamt(state, W1M(), false); }
void BM_Gesamt1MCold(benchmark::State& state) { Gesamt(state, W1M(), true); }

// Two keys again and again at a working zoom, each with its repaint; the figure is per key.
void KeysAtWorkingZoom(benchmark::State& state, Window& w, char first, char second) {
  w.WorkingZoom();
  for (auto _ : state) {
    w.Key(first);
    w.Key(second);
  }
  state.SetItemsProcessed(2 * state.iterations());
  w.Key('H');
}

// One step in and one out again ("+" then "-").
void BM_ZoomStepWorking1M(benchmark::State& state) { KeysAtWorkingZoom(state, W1M(), '+', '-'); }
// One line to the right and back ("s" then "d").
void BM_LineScrollWorking1M(benchmark::State& state) { KeysAtWorkingZoom(state, W1M(), 's', 'd'); }
// The same station in view on 100,000 tracks: the figure must not depend on the plan's size.
void BM_ZoomStepWorking100k(benchmark::State& state) { KeysAtWorkingZoom(state, W100k(), '+', '-'); }

// From the whole plan down to a close station view and back, one "+" (then "-") at a time: every
// zoom the user passes on the way, the ones where tracks are a pixel or two long among them. The
// figure is per key, "H" included; slowest_key_ms is the slowest single key of the way.
void BM_ZoomSweep1M(benchmark::State& state) {
  Window& w = W1M();
  double slowest = 0;
  for (auto _ : state) {
    w.Key('H');
    for (int i = 0; i < 24; ++i) {
      const auto start = std::chrono::steady_clock::now();
      w.Key(i < 12 ? '+' : '-');
      slowest = std::max(slowest, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
  }
  state.SetItemsProcessed(25 * state.iterations());
  state.counters["slowest_key_ms"] = slowest;
  w.Key('H');
}

// A select click after an edit: one track is moved by "Verschieben um" (not timed), then the
// press that hits a track is timed. Before, the first presses after any edit measured every
// object and the fourth rebuilt the index.
void BM_PressAfterEdit1M(benchmark::State& state) {
  Window& w = W1M();
  Editor& e = w.editor;
  int k = 0;
  for (auto _ : state) {
    state.PauseTiming();
    e.SelectList.Clear();
    e.SelectList.push_back(e.PlanList[static_cast<size_t>(k * 7919 % 1000000)].get());
    e.MoveSelectionBy(0.5, 0);
    ++k;
    state.ResumeTiming();
    TZefObj *obj, *part;
    benchmark::DoNotOptimize(e.HitObject(5.0 + (k % 40) * 120, 80.0 * (k % 20000), obj, part));
  }
  e.SelectList.Clear();
}

// The edit itself with everything it asks for: moving one track by a command on 1,000,000
// tracks, the history step, the index update and the repaint at a working zoom.
void BM_MoveCommandWorking1M(benchmark::State& state) {
  Window& w = W1M();
  Editor& e = w.editor;
  w.WorkingZoom();
  int k = 0;
  for (auto _ : state) {
    state.PauseTiming();
    e.SelectList.Clear();
    e.SelectList.push_back(e.PlanList[static_cast<size_t>(250000 + k % 2000)].get());
    ++k;
    state.ResumeTiming();
    e.MoveSelectionBy(0.5, 0);
    w.Settle();
  }
  e.SelectList.Clear();
  w.Key('H');
}

// Opening: the plan list handed over, fitted and painted, and the first press (which needs the
// index) answered.
void BM_FirstPictureAndPress1M(benchmark::State& state) {
  static OwnedList spare = testing::MakeMixedPlan(1000000);
  static Window& w = W1M();
  for (auto _ : state) {
    state.PauseTiming();
    std::swap(w.editor.PlanList, spare);
    w.editor.PlanChanged();
    EvictCaches();
    state.ResumeTiming();
    w.Key('H');
    TZefObj *obj, *part;
    benchmark::DoNotOptimize(w.editor.HitObject(500, 40, obj, part));
  }
}

// Building the index of 1,000,000 tracks from scratch, as after opening the plan (caches emptied
// first): every object's box and look, and the grid.
void BM_IndexBuild1M(benchmark::State& state) {
  Window& w = W1M();
  for (auto _ : state) {
    state.PauseTiming();
    auto index = std::make_unique<PlanIndex>();
    EvictCaches();
    state.ResumeTiming();
    index->Sync(w.editor.PlanList, 0);
    benchmark::DoNotOptimize(index->Boxes());
    state.PauseTiming();
    index.reset();
    state.ResumeTiming();
  }
}

}  // namespace

BENCHMARK(BM_IndexBuild1M)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Gesamt100k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Gesamt100kCold)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Gesamt1M)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Gesamt1MCold)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZoomStepWorking1M)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LineScrollWorking1M)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZoomStepWorking100k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZoomSweep1M)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PressAfterEdit1M)->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK(BM_MoveCommandWorking1M)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_FirstPictureAndPress1M)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
