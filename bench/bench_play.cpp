// zefkon-tool play as a reviewer meets it: one script line on a plan of 100,000 tracks, timed as a
// whole with the repaint that follows it, on the tool's own surface (the window's screen drawing,
// 1000 × 750 pixels as a script starts). exact_ms: the same line on a surface that draws every
// line exactly, as printouts do and as the tool's surface did before it drew as the window does.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "editor/script.h"
#include "files/archive.h"
#include "support/plan_factory.h"
#include "ui/qt_canvas.h"
#include "ui/script_surface.h"

using namespace zefkon;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kTracks = 100000;

struct Files {
  fs::path dir = fs::temp_directory_path() / ("zefkon_bench_play_" + std::to_string(::getpid()));
  std::string plan = (dir / "plan.glp").string();
  Files() {
    fs::create_directories(dir / "program");
    ::setenv("ZEFKON_CONFIG_DIR", dir.c_str(), 1);
    TZefArchive().WritePlan(plan, testing::MakeMixedPlan(kTracks));
  }
  ~Files() { fs::remove_all(dir); }
};

Files& F() {
  static Files f;
  return f;
}

// Every line exactly, on an image: the drawing of printouts.
class ExactSurface : public ScriptSurface {
 public:
  Canvas* Resize(int w, int h) override {
    canvas_.reset();
    image_ = QImage(w, h, QImage::Format_RGB32);
    image_.fill(Qt::white);
    canvas_ = std::make_unique<QtCanvas>(&image_);
    return canvas_.get();
  }
  void Clear() override {
    QPainter& p = canvas_->Painter();
    p.save();
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(image_.rect(), Qt::white);
    p.restore();
  }

 private:
  QImage image_;
  std::unique_ptr<QtCanvas> canvas_;
};

struct Player {
  std::ostringstream out, err;
  ScriptRunner runner;
  explicit Player(std::unique_ptr<ScriptSurface> surface)
      : runner(out, err, (F().dir / "program").string() + "/", std::move(surface)) {}
  // One line as `play` runs it: the line, then the repaint it asked for.
  bool Line(const std::string& line) {
    std::string error;
    int status = 0;
    if (!runner.RunLine(line, error, status)) return false;
    runner.Repaint();
    return true;
  }
};

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Times `line` (after `before`, untimed, each time) on the tool's surface; exact_ms is the same on
// the exact surface, taken in the same run.
void TimeLine(benchmark::State& state, const std::string& before, const std::string& line) {
  Player screen(MakeScreenSurface()), exact(std::make_unique<ExactSurface>());
  for (Player* p : {&screen, &exact})
    if (!p->Line("start " + F().plan)) {
      state.SkipWithError("the plan did not open");
      return;
    }
  double exactMs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    screen.Line(before);
    exact.Line(before);
    auto t0 = Clock::now();
    exact.Line(line);
    exactMs += Ms(Clock::now() - t0);
    state.ResumeTiming();
    if (!screen.Line(line)) state.SkipWithError("the line failed");
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["exact_ms"] = exactMs / n;
}

// Time: "key Home" ("Gesamt", the whole plan in view) with its repaint, after a line that showed
// a station.
void BM_PlayWholePlan100k(benchmark::State& state) { TimeLine(state, "window 0 0 1000 750", "key Home"); }

// Time: "window" onto a station (a working zoom, about 1 m × 0.75 m) with its repaint, after the
// whole plan was in view.
void BM_PlayStation100k(benchmark::State& state) { TimeLine(state, "key Home", "window 0 0 1000 750"); }

// Time: the first line of a script, "start PLAN": opening the plan (read from the page cache)
// and its first picture in a fresh runner; exact_ms as above.
void BM_PlayStartPlan100k(benchmark::State& state) {
  double exactMs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto exact = std::make_unique<Player>(std::make_unique<ExactSurface>());
    auto t0 = Clock::now();
    exact->Line("start " + F().plan);
    exactMs += Ms(Clock::now() - t0);
    exact.reset();
    auto screen = std::make_unique<Player>(MakeScreenSurface());
    state.ResumeTiming();
    screen->Line("start " + F().plan);
    state.PauseTiming();
    screen.reset();
    state.ResumeTiming();
  }
  state.counters["exact_ms"] = exactMs / static_cast<double>(state.iterations());
}

}  // namespace

BENCHMARK(BM_PlayWholePlan100k)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PlayStation100k)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PlayStartPlan100k)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  F();  // the plan is written before anything is timed
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
