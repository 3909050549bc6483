// Painting and picking on a plan of 10,000 tracks: the renderer against raw QPainter lines.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "editor/editor.h"
#include "model/view.h"
#include "render/renderer.h"
#include "support/fake_host.h"
#include "support/plan_factory.h"
#include "support/recording_canvas.h"
#include "ui/qt_canvas.h"

using namespace zefkon;

namespace {

constexpr int kTracks = 10000;

struct Scene {
  OwnedList plan = testing::MakeMixedPlan(kTracks);
  QImage image{1920, 1080, QImage::Format_RGB32};
  std::vector<testing::Segment> segments;
  double minX, minY, maxX, maxY;

  Scene() {
    Bounds box;
    for (auto& o : plan) {
      Bounds b;
      o->GetBounds(b.MinX, b.MinY, b.MaxX, b.MaxY);
      box.Merge(b.MinX, b.MinY, b.MaxX, b.MaxY);
    }
    minX = box.MinX, minY = box.MinY, maxX = box.MaxX, maxY = box.MaxY;
    // The same picture once through the recording canvas: the segments to replay raw.
    testing::RecordingCanvas rec({0, 0, 1920, 1080});
    TScaleScreen view(&rec);
    view.FitWindow(minX, minY, maxX, maxY);
    RenderInput in;
    in.plan = &plan;
    DrawPlan(view, in);
    segments = rec.segments;
  }
};

Scene& S() {
  static Scene s;
  return s;
}

void BM_DrawPlanRealistic(benchmark::State& state) {
  Scene& s = S();
  for (auto _ : state) {
    s.image.fill(Qt::white);
    QtCanvas canvas(&s.image);
    TScaleScreen view(&canvas);
    view.FitWindow(s.minX, s.minY, s.maxX, s.maxY);
    RenderInput in;
    in.plan = &s.plan;
    DrawPlan(view, in);
  }
  state.counters["segments"] = static_cast<double>(s.segments.size());
}

// The same segments drawn straight onto a QPainter, with pen changes only where the colour changes.
void BM_RawQPainterSameSegments(benchmark::State& state) {
  Scene& s = S();
  for (auto _ : state) {
    s.image.fill(Qt::white);
    QPainter p(&s.image);
    TColor last = 0xFFFFFFFF;
    for (const testing::Segment& seg : s.segments) {
      if (seg.pen.color != last) {
        p.setPen(QPen(ToQColor(seg.pen.color), 0));
        last = seg.pen.color;
      }
      p.drawLine(seg.x1, seg.y1, seg.x2, seg.y2);
    }
  }
  state.counters["segments"] = static_cast<double>(s.segments.size());
}

struct PickFixture {
  testing::FakeHost host;
  testing::RecordingCanvas canvas{{0, 0, 1920, 1080}};
  Editor editor{host, &canvas, "/tmp/"};
  PickFixture() {
    editor.PlanList = testing::MakeMixedPlan(kTracks);
    editor.ZoomToPlan();
  }
};

void BM_HitObject(benchmark::State& state) {
  static PickFixture f;
  double x = 0;
  for (auto _ : state) {
    TZefObj *obj, *part;
    benchmark::DoNotOptimize(f.editor.HitObject(x, 40, obj, part));
    x += 37;
    if (x > 6000) x = 0;
  }
}

void BM_HitEnd(benchmark::State& state) {
  static PickFixture f;
  double x = 0;
  for (auto _ : state) {
    TZefTrackSet* t;
    TZefConnect* e;
    benchmark::DoNotOptimize(f.editor.HitEnd(x, 40, t, e));
    x += 37;
    if (x > 6000) x = 0;
  }
}

void BM_ZoomToPlan(benchmark::State& state) {
  static PickFixture f;
  for (auto _ : state) f.editor.ZoomToPlan();
}

}  // namespace

BENCHMARK(BM_DrawPlanRealistic)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawQPainterSameSegments)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HitObject)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HitEnd)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ZoomToPlan)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  S();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
