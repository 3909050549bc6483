// The gap-closing dialog as the user meets it: how long the window waits at a time while the dialog opens
// on a bundled library and its search fills the result list (the lines checked for reaching end B).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <numbers>
#include <string>

#include "closing/gap_search.h"
#include "ui/close_dialog.h"

using namespace zefkon;

namespace {

constexpr double kPi = std::numbers::pi;
const char* const kLibraries[] = {"KATO_N", "MC_H0", "MM_H0", "PIKOA_H0", "ROCO_H0"};

double Ms(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

// The dialog for a gap of range(1): 0 a straight run of 1.9 m (the search lists its full 1000 lines, every
// one complete and checked), 1 a gap 1.2 m ahead and 0.4 m aside, turned by 50° (the radius loop).
// Opened (the piece list read from the folder, ticked by its LIBRARY.INI), shown, "Suchen" clicked, and
// the window's event loop run until the search is done, as the window runs it. Each pass of the loop is
// timed; longest_wait_ms is the longest time the window was busy at once (opening included), open_ms the
// opening alone, lines the lines listed. The time is the whole, from opening to the finished list.
void BM_CloseDialogLongestWait(benchmark::State& state) {
  const std::size_t lib = static_cast<std::size_t>(state.range(0));
  state.SetLabel(kLibraries[lib]);
  const std::string dir = std::string(ZEFKON_LIB_DIR) + kLibraries[lib] + "/";
  const closing::GapEnd a{0, 0, kPi};
  const closing::GapEnd b = state.range(1) == 0 ? closing::GapEnd{1900, 0, 0} : closing::GapEnd{1200, 400, 50 * kPi / 180};
  using Clock = std::chrono::steady_clock;
  double longest = 0, open = 0;
  int lines = 0;
  for (auto _ : state) {
    TZefCloseDlg dlg(nullptr);
    const auto t0 = Clock::now();
    dlg.SetCloseParams(dir, a, b, {});
    dlg.FormShow();
    dlg.show();
    QCoreApplication::processEvents();
    const auto t1 = Clock::now();
    open = Ms(t0, t1);
    longest = std::max(longest, open);
    auto* search = dlg.findChild<QPushButton*>("SearchBtn");
    const auto t2 = Clock::now();
    search->click();
    longest = std::max(longest, Ms(t2, Clock::now()));
    while (dlg.Searching()) {
      const auto s = Clock::now();
      QCoreApplication::processEvents(QEventLoop::AllEvents);
      longest = std::max(longest, Ms(s, Clock::now()));
      QThread::usleep(500);
    }
    lines = dlg.findChild<QListWidget*>("CloseResultListBox")->count();
    const auto s = Clock::now();
    dlg.reject();
    QCoreApplication::processEvents();
    longest = std::max(longest, Ms(s, Clock::now()));
  }
  if (lines == 0) state.SkipWithError("no result lines (build the zefkon_data target)");
  state.counters["longest_wait_ms"] = longest;
  state.counters["open_ms"] = open;
  state.counters["lines"] = lines;
}
BENCHMARK(BM_CloseDialogLongestWait)
    ->ArgsProduct({{0, 1, 2, 3, 4}, {0, 1}})
    ->ArgNames({"library", "gap"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
