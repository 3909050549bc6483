// Exporting a plan of 10,000 tracks (straights, curves and turnouts with names, in rows) to each
// format, as "Exportieren..." and zefkon-tool export do: recording the plan as drawn, producing the
// file and writing it through the checked, flushed and renamed temporary file. PNG at 1:10 and
// 150 dpi (the defaults). The vector formats are also timed into memory only, without the disk.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <string>

#include "output/dxf_export.h"
#include "support/plan_factory.h"
#include "ui/plan_export_file.h"

using namespace zefkon;

namespace {

constexpr int kTracks = 10000;

struct Scene {
  OwnedList plan = testing::MakeMixedPlan(kTracks);
  LayerSettings layers;
  PrintDisplay display;
  ExportOptions options;
  QTemporaryDir dir;
};

Scene& TheScene() {
  static Scene s;
  return s;
}

void ExportTo(benchmark::State& state, const char* name) {
  Scene& s = TheScene();
  const std::string path = QDir(s.dir.path()).filePath(name).toStdString();
  for (auto _ : state) {
    const std::string error = ExportPlanFile(path, s.plan, s.layers, s.display, s.options);
    if (!error.empty()) {
      state.SkipWithError(error.c_str());
      return;
    }
  }
  state.counters["tracks"] = kTracks;
}

void BM_ExportSvg(benchmark::State& state) { ExportTo(state, "plan.svg"); }
void BM_ExportDxf(benchmark::State& state) { ExportTo(state, "plan.dxf"); }
void BM_ExportPng_1to10_150dpi(benchmark::State& state) { ExportTo(state, "plan.png"); }

// The SVG and DXF documents produced in memory: recording plus formatting, no file.
void BM_SvgInMemory(benchmark::State& state) {
  Scene& s = TheScene();
  for (auto _ : state) {
    ExportDrawing d;
    RecordPlanWithFonts(s.plan, s.layers, s.display, s.options, d);
    size_t bytes = 0;
    WriteSvg(d, [&](std::string_view piece) {
      bytes += piece.size();
      return true;
    });
    benchmark::DoNotOptimize(bytes);
  }
}

void BM_DxfInMemory(benchmark::State& state) {
  Scene& s = TheScene();
  for (auto _ : state) {
    ExportDrawing d;
    RecordPlanWithFonts(s.plan, s.layers, s.display, s.options, d);
    benchmark::DoNotOptimize(DxfDocument(d).size());
  }
}

BENCHMARK(BM_ExportSvg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportDxf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportPng_1to10_150dpi)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SvgInMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DxfInMemory)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Texts are measured in Qt's fonts, which need a GUI application (but no display).
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
