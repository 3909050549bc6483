// The clearance profile: a vehicle drawn every 5 mm along a 10 m route into a 1920x1080 image,
// alone and in a whole repaint of the plan.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>

#include "editor/network.h"
#include "model/connect.h"
#include "model/geometry.h"
#include "model/tracks.h"
#include "model/view.h"
#include "render/clearance.h"
#include "render/renderer.h"
#include "support/recording_canvas.h"
#include "ui/qt_canvas.h"

using namespace zefkon;

namespace {

std::unique_ptr<TZefTrackSet> Straight(double length) {
  auto t = std::make_unique<TZefStraight>(length);
  t->AddItem(std::make_unique<TZefConnect>(nullptr, 0, 0, 30, 0, nullptr));
  t->AddItem(std::make_unique<TZefConnect>(nullptr, length, 0, 30, kPi, nullptr));
  return t;
}

std::unique_ptr<TZefTrackSet> Curve(double radius, double sweep) {
  auto t = std::make_unique<TZefCurve>(radius, sweep);
  t->AddItem(std::make_unique<TZefConnect>(nullptr, 0, 0, 30, 0, nullptr));
  t->AddItem(std::make_unique<TZefConnect>(nullptr, radius * std::sin(sweep), radius - radius * std::cos(sweep), 30,
                                           sweep + kPi, nullptr));
  return t;
}

// A 10 m route as a user picks it: the first end of a line and then the far end of every piece.
// "straight": one straight of 10 m, two ends. "winding": straights of 230 and curves of R 358 and
// 30° taking turns, turning left and right, 48 pieces and 49 ends.
struct Route {
  OwnedList plan;
  TZefDriveList ends;
  Bounds box;
  explicit Route(bool winding) {
    if (!winding) {
      plan.push_back(Straight(10000));
    } else {
      plan.push_back(Straight(230));
      for (int i = 1; plan.size() < 48; ++i) {
        auto& last = static_cast<TZefTrackSet&>(*plan.back());
        auto piece = i % 2 == 1 ? Curve(358, kPi / 6) : Straight(230);
        // Every other curve is laid with its far end first, so the line winds both ways.
        TZefConnect& own = *static_cast<TZefConnect*>(piece->Items[i % 4 == 3 ? 1 : 0].get());
        AttachPiece(*piece, own, *static_cast<TZefConnect*>(last.Items[1].get()), last);
        // Its free end is the end 1 the next piece attaches to: keep it last among the ends.
        if (i % 4 == 3) std::swap(piece->Items[0], piece->Items[1]);
        plan.push_back(std::move(piece));
      }
    }
    ends.push_back(static_cast<TZefSet&>(*plan.front()).Items[0].get());
    for (const ObjPtr& o : plan) ends.push_back(static_cast<TZefSet&>(*o).Items[1].get());
    for (const ObjPtr& o : plan) {
      Bounds b;
      o->GetBounds(b.MinX, b.MinY, b.MaxX, b.MaxY);
      box.Merge(b.MinX, b.MinY, b.MaxX, b.MaxY);
    }
  }
};

double RouteLength(const TZefDriveList& ends) {
  const std::vector<RoutePoint> line = BuildRoute(RouteEndsOf(ends));
  double length = 0;
  for (size_t i = 1; i < line.size(); ++i) length += PointDistance(line[i - 1].X, line[i - 1].Y, line[i].X, line[i].Y);
  return length;
}

// The whole profile as a repaint meets it: route built, walked and every outline drawn with the
// Qt canvas into a 1920x1080 image (the image is cleared outside the timing).
void BM_ProfileIntoImage(benchmark::State& state) {
  Route route(state.range(0) != 0);
  QImage image(1920, 1080, QImage::Format_RGB32);
  int outlines = 0;
  for (auto _ : state) {
    state.PauseTiming();
    image.fill(Qt::white);
    state.ResumeTiming();
    QtCanvas canvas(&image);
    TScaleScreen view(&canvas);
    view.ScreenRight = 1920;
    view.ScreenBottom = 1080;
    view.FitWindow(route.box.MinX, route.box.MinY, route.box.MaxX, route.box.MaxY);
    outlines = DrawClearanceProfile(view, route.ends, ClearanceVehicle{});
  }
  state.counters["outlines"] = outlines;
  state.counters["route_mm"] = RouteLength(route.ends);
}
BENCHMARK(BM_ProfileIntoImage)->ArgName("winding")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A repaint in profile mode as the window meets it: the image cleared, the route's pieces drawn
// realistically by the renderer, then the profile over them, all into 1920x1080.
void BM_RepaintWithProfile(benchmark::State& state) {
  Route route(state.range(0) != 0);
  QImage image(1920, 1080, QImage::Format_RGB32);
  RenderInput in;
  in.plan = &route.plan;
  in.route = &route.ends;
  for (auto _ : state) {
    image.fill(Qt::white);
    QtCanvas canvas(&image);
    TScaleScreen view(&canvas);
    view.ScreenRight = 1920;
    view.ScreenBottom = 1080;
    view.FitWindow(route.box.MinX, route.box.MinY, route.box.MaxX, route.box.MaxY);
    DrawPlan(view, in);
  }
}
BENCHMARK(BM_RepaintWithProfile)->ArgName("winding")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The geometry alone: the same walk drawn onto a canvas that only records the lines.
void BM_ProfileGeometryOnly(benchmark::State& state) {
  Route route(state.range(0) != 0);
  for (auto _ : state) {
    testing::RecordingCanvas canvas({0, 0, 1920, 1080});
    TScaleScreen view(&canvas);
    view.ScreenRight = 1920;
    view.ScreenBottom = 1080;
    view.FitWindow(route.box.MinX, route.box.MinY, route.box.MaxX, route.box.MaxY);
    benchmark::DoNotOptimize(DrawClearanceProfile(view, route.ends, ClearanceVehicle{}));
  }
}
BENCHMARK(BM_ProfileGeometryOnly)->ArgName("winding")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
