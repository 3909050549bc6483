// Start-up as the user meets it: from starting the program with a plan to the first painted
// picture of that plan, for a plan of 10,000 tracks against an empty plan, measured in the
// same run. Every start is a fresh process of the real program (bin/zefkon beside this one)
// with ZEFKON_STARTUP_PROBE set: it paints the plan, says so on standard error and quits.
// The time runs from just before the process is created to that line, so loading the program
// and its libraries counts; closing the program afterwards does not (the user sees the plan).
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "files/archive.h"
#include "support/plan_factory.h"

using namespace zefkon;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Fixture {
  fs::path dir = fs::temp_directory_path() / ("zefkon_bench_start_" + std::to_string(::getpid()));
  std::string emptyPlan = (dir / "leer.glp").string();
  std::string bigPlan = (dir / "gross.glp").string();
  std::string program = (fs::read_symlink("/proc/self/exe").parent_path() / "zefkon").string();
  std::string screens = (dir / "screen.json").string();
  Fixture() {
    fs::create_directories(dir / "config");
    TZefArchive archive;
    archive.WritePlan(emptyPlan, OwnedList{});
    archive.WritePlan(bigPlan, testing::MakeMixedPlan(10000));
    // A full-HD screen for the window-system-less platform.
    std::FILE* f = std::fopen(screens.c_str(), "w");
    std::fputs(
        R"({"screens":[{"name":"bench","x":0,"y":0,"width":1920,"height":1080,"logicalDpiX":96,"logicalDpiY":96}]})",
        f);
    std::fclose(f);
  }
  ~Fixture() { fs::remove_all(dir); }
};

Fixture& F() {
  static Fixture f;
  return f;
}

// Starts the program with the plan and returns the milliseconds to its first painted picture
// (negative when it did not report one).
double StartUp(const std::string& plan, double& probeMs) {
  int err[2];
  if (::pipe(err) != 0) return -1;
  const auto t0 = Clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(err[1], 2);
    ::close(err[0]);
    ::close(err[1]);
    ::setenv("ZEFKON_STARTUP_PROBE", "1", 1);
    ::setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + F().screens).c_str(), 1);
    ::setenv("ZEFKON_CONFIG_DIR", (F().dir / "config").c_str(), 1);
    ::execl(F().program.c_str(), F().program.c_str(), plan.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(err[1]);
  std::string text;
  double ms = -1;
  char chunk[4096];
  for (ssize_t n; (n = ::read(err[0], chunk, sizeof chunk)) > 0;) {
    text.append(chunk, static_cast<size_t>(n));
    const size_t at = text.find("erstes Bild nach ");
    if (ms < 0 && at != std::string::npos && text.find('\n', at) != std::string::npos) {
      ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
      probeMs = std::atof(text.c_str() + at + std::strlen("erstes Bild nach "));
    }
  }
  ::close(err[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return ms;
}

// Time: start to first picture of the 10,000-track plan. In the same run, each time, the
// empty plan; plan_vs_empty is the ratio of the two means. probe_ms: the program's own figure
// (from the kernel's start time of the process, in steps of 10 ms).
void BM_StartUpToFirstPicture(benchmark::State& state) {
  double big = 0, empty = 0, probe = 0, probeEmpty = 0;
  for (auto _ : state) {
    double p = 0, pe = 0;
    const double e = StartUp(F().emptyPlan, pe);
    const double b = StartUp(F().bigPlan, p);
    if (e < 0 || b < 0) {
      state.SkipWithError("the program reported no picture");
      return;
    }
    state.SetIterationTime(b / 1e3);
    big += b, empty += e, probe += p, probeEmpty += pe;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["plan_ms"] = big / n;
  state.counters["empty_ms"] = empty / n;
  state.counters["plan_vs_empty"] = big / empty;
  state.counters["probe_plan_ms"] = probe / n;
  state.counters["probe_empty_ms"] = probeEmpty / n;
  state.SetLabel("fresh process to first painted picture, 10,000 tracks vs empty plan");
}

}  // namespace

BENCHMARK(BM_StartUpToFirstPicture)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  F();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
