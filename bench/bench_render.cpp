// Painting and picking as the user meets them: the plan window's full repaint of 10,000 tracks
// against the same segments replayed raw through QPainter, zooming with its repaint, and presses
// on plans of 10,000 and 1,000,000 tracks, each warm and cold.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "editor/editor.h"
#include "model/view.h"
#include "render/renderer.h"
#include "support/bench_window.h"
#include "support/fake_host.h"
#include "support/plan_factory.h"
#include "support/recording_canvas.h"
#include "ui/qt_canvas.h"

using namespace zefkon;

namespace {

constexpr int kTracks = 10000;

using testing::EvictCaches;

// What one paint hands its canvas: the segments in their order with their pens, and the pixels.
struct Drawn {
  std::vector<testing::Segment> segments;
  std::vector<PixelPoint> pixels;
};

struct Scene {
  OwnedList plan = testing::MakeMixedPlan(kTracks);
  QImage image{1920, 1080, QImage::Format_RGB32};
  double minX, minY, maxX, maxY;
  // Through the recording canvas once each: what the window's paint draws (detail finer than a
  // pixel as it looks), and the exact picture (every segment a printout would get).
  Drawn seen, exact;

  Scene() {
    Bounds box;
    for (auto& o : plan) {
      Bounds b;
      o->GetBounds(b.MinX, b.MinY, b.MaxX, b.MaxY);
      box.Merge(b.MinX, b.MinY, b.MaxX, b.MaxY);
    }
    minX = box.MinX, minY = box.MinY, maxX = box.MaxX, maxY = box.MaxY;
    seen = Record(true);
    exact = Record(false);
  }

  Drawn Record(bool asSeen) {
    testing::RecordingCanvas rec({0, 0, 1920, 1080});
    rec.drawAsSeen = asSeen;
    TScaleScreen view(&rec);
    view.FitWindow(minX, minY, maxX, maxY);
    RenderInput in;
    in.plan = &plan;
    DrawPlan(view, in);
    return {std::move(rec.segments), std::move(rec.pixels)};
  }

  // The recorded segments straight into QPainter::drawLines, in batches that end where the
  // colour changes, and the pixels in one drawPoints, onto the cleared image: no plan is looked at.
  void Replay(const Drawn& d) {
    static std::vector<QLine> lines;
    static std::vector<QPoint> points;
    image.fill(Qt::white);
    QPainter p(&image);
    TColor last = 0xFFFFFFFF;
    for (const testing::Segment& seg : d.segments) {
      if (seg.pen.color != last && !lines.empty()) {
        p.drawLines(lines.data(), static_cast<int>(lines.size()));
        lines.clear();
      }
      if (seg.pen.color != last) {
        p.setPen(QPen(ToQColor(seg.pen.color), 0));
        last = seg.pen.color;
      }
      lines.emplace_back(seg.x1, seg.y1, seg.x2, seg.y2);
    }
    p.drawLines(lines.data(), static_cast<int>(lines.size()));
    lines.clear();
    points.clear();
    for (const PixelPoint& px : d.pixels) points.emplace_back(px.x, px.y);
    if (!points.empty()) p.drawPoints(points.data(), static_cast<int>(points.size()));
  }

  // The window's full repaint: the image cleared, the plan drawn at fit-to-plan.
  void Paint(bool asSeen) {
    image.fill(Qt::white);
    QtCanvas canvas(&image);
    canvas.drawAsSeen = asSeen;
    TScaleScreen view(&canvas);
    view.FitWindow(minX, minY, maxX, maxY);
    RenderInput in;
    in.plan = &plan;
    DrawPlan(view, in);
  }
};

Scene& S() {
  static Scene s;
  return s;
}

// The plan window's repaint of 10,000 tracks at fit-to-plan, 1920 × 1080, as the window draws it
// (detail finer than a pixel as it looks). Warm: the same picture again and again.
// Counters from the same run: paint_ms and raw_ms, the medians of 15 alternating repaints and
// replays of the very segments and pixels this paint draws (BM_RawDrawLinesSameSegments), their
// ratio, and how many segments the paint draws against the exact picture's.
void BM_PaintScreen10k(benchmark::State& state) {
  Scene& s = S();
  for (auto _ : state) s.Paint(true);
  using Clock = std::chrono::steady_clock;
  std::vector<double> paint, raw;
  for (int i = 0; i < 15; ++i) {
    auto t0 = Clock::now();
    s.Paint(true);
    auto t1 = Clock::now();
    s.Replay(s.seen);
    auto t2 = Clock::now();
    paint.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    raw.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
  }
  std::nth_element(paint.begin(), paint.begin() + 7, paint.end());
  std::nth_element(raw.begin(), raw.begin() + 7, raw.end());
  state.counters["paint_ms"] = paint[7];
  state.counters["raw_ms"] = raw[7];
  state.counters["paint_vs_raw"] = paint[7] / raw[7];
  state.counters["segments"] = static_cast<double>(s.seen.segments.size());
  state.counters["pixels"] = static_cast<double>(s.seen.pixels.size());
  state.counters["exact_segments"] = static_cast<double>(s.exact.segments.size());
}

// The same repaint, each with the caches emptied first (not timed): the first paint of a plan.
void BM_PaintScreen10kCold(benchmark::State& state) {
  Scene& s = S();
  for (auto _ : state) {
    state.PauseTiming();
    EvictCaches();
    state.ResumeTiming();
    s.Paint(true);
  }
}

// Every segment drawn, as on a printer page or a preview: the exact picture, warm.
void BM_PaintExact10k(benchmark::State& state) {
  Scene& s = S();
  for (auto _ : state) s.Paint(false);
}

// The yardstick: the segments and pixels the window's paint draws, replayed straight into
// QPainter::drawLines, in batches that end where the colour changes, onto the cleared image. No
// plan is looked at.
void BM_RawDrawLinesSameSegments(benchmark::State& state) {
  Scene& s = S();
  for (auto _ : state) s.Replay(s.seen);
  state.counters["segments"] = static_cast<double>(s.seen.segments.size());
}

// The exact picture's segments replayed the same way: the yardstick of BM_PaintExact10k.
void BM_RawDrawLinesExactSegments(benchmark::State& state) {
  Scene& s = S();
  for (auto _ : state) s.Replay(s.exact);
  state.counters["segments"] = static_cast<double>(s.exact.segments.size());
}

// The paint's segments one QPainter::drawLine call each (how the canvas drew them before batching).
void BM_RawDrawLineEachSameSegments(benchmark::State& state) {
  Scene& s = S();
  for (auto _ : state) {
    s.image.fill(Qt::white);
    QPainter p(&s.image);
    TColor last = 0xFFFFFFFF;
    for (const testing::Segment& seg : s.seen.segments) {
      if (seg.pen.color != last) {
        p.setPen(QPen(ToQColor(seg.pen.color), 0));
        last = seg.pen.color;
      }
      p.drawLine(seg.x1, seg.y1, seg.x2, seg.y2);
    }
  }
}

using Window = testing::BenchWindow;

Window& W10k() {
  static Window w(kTracks);
  return w;
}

Window& W1M() {
  static Window w(1000000);
  return w;
}

// "Ganzer Plan" on 10,000 tracks: the plan's extent, the fitted window and the repaint it asks for.
void BM_ZoomToPlan10kWithRepaint(benchmark::State& state) {
  Window& w = W10k();
  for (auto _ : state) {
    w.editor.ZoomToPlan();
    w.Settle();
  }
}

// Presses along a row of the plan (a hit about every other one): HitObject as the select click
// calls it. Warm: the index is built; cold: every press comes after a change to the plan, so the
// index is built anew first (the first press after a move, a delete or opening the plan).
template <class Hit>
void Presses(benchmark::State& state, Window& w, bool cold, bool scan, Hit hit) {
  w.editor.SearchByIndex = !scan;
  double x = 0;
  for (auto _ : state) {
    if (cold) w.editor.PlanChanged();
    benchmark::DoNotOptimize(hit(w.editor, x, 40.0));
    x += 37;
    if (x > 6000) x = 0;
  }
  w.editor.SearchByIndex = true;
}

bool HitObjectAt(Editor& e, double x, double y) {
  TZefObj *obj, *part;
  return e.HitObject(x, y, obj, part);
}

bool HitEndAt(Editor& e, double x, double y) {
  TZefTrackSet* t;
  TZefConnect* end;
  return e.HitEnd(x, y, t, end);
}

void BM_HitObject10k(benchmark::State& state) { Presses(state, W10k(), false, false, HitObjectAt); }
void BM_HitObject10kScan(benchmark::State& state) { Presses(state, W10k(), false, true, HitObjectAt); }
void BM_HitEnd10k(benchmark::State& state) { Presses(state, W10k(), false, false, HitEndAt); }
void BM_HitObject1M(benchmark::State& state) { Presses(state, W1M(), false, false, HitObjectAt); }
// The first press after a change measures every object (the index waits for a few more).
void BM_HitObject1MAfterChange(benchmark::State& state) { Presses(state, W1M(), true, false, HitObjectAt); }
// The press that builds the index, after the few that measured every object since the change.
void BM_HitObject1MBuildingPress(benchmark::State& state) {
  Window& w = W1M();
  for (auto _ : state) {
    state.PauseTiming();
    w.editor.PlanChanged();
    for (int i = 0; i < Editor::kScansBeforeBuild; ++i) HitObjectAt(w.editor, 500, 40);
    state.ResumeTiming();
    benchmark::DoNotOptimize(HitObjectAt(w.editor, 500, 40));
  }
}
// The way every press went before the index: each object measured.
void BM_HitObject1MScan(benchmark::State& state) { Presses(state, W1M(), false, true, HitObjectAt); }
void BM_HitEnd1M(benchmark::State& state) { Presses(state, W1M(), false, false, HitEndAt); }

// Connect mode's press at a point where nothing is to be joined: the two nearest ends of the plan
// are looked for, at 1,000,000 tracks.
void BM_NearestTwoEnds1M(benchmark::State& state) {
  Window& w = W1M();
  double x = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(w.editor.NearestTwoEnds(x, 45));
    x += 37;
    if (x > 6000) x = 0;
  }
}

}  // namespace

BENCHMARK(BM_PaintScreen10k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintScreen10kCold)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintExact10k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawDrawLinesSameSegments)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawDrawLinesExactSegments)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawDrawLineEachSameSegments)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZoomToPlan10kWithRepaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HitObject10k)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HitObject10kScan)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HitEnd10k)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HitObject1M)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HitObject1MAfterChange)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HitObject1MBuildingPress)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_HitObject1MScan)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HitEnd1M)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NearestTwoEnds1M)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  S();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
