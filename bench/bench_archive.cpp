// Plan file speed and memory, as the user meets them: the first read of a plan in a fresh
// process against a plain read of the same file into fresh memory, reading again in a warm
// process, the memory a read leaves behind, and saving with the memory it takes.
//
// Cold figures come from fresh processes: the benchmark starts itself again with "--once ..."
// for every measurement, so no page of the reader's memory has been touched before. The file
// itself stays in the page cache, as it does for a plan the user just saved or opened before.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "files/archive.h"
#include "support/plan_factory.h"

using namespace zefkon;

namespace {

constexpr int kTracks = 100000;
constexpr int kSaveTracks = 1000000;

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Resident memory of this process in bytes.
double ResidentBytes() {
  long pages = 0, resident = 0;
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return 0;
  if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
  std::fclose(f);
  return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE));
}

// The largest resident memory since the last ResetPeak(), in bytes.
double PeakResidentBytes() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) * 1024.0;
  return 0;
}

void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

std::string gSelf;

struct Fixture {
  std::string dir = std::filesystem::temp_directory_path() / ("zefkon_bench_" + std::to_string(::getpid()));
  std::string planFile = dir + "/plan.glp";
  std::string rawFile = dir + "/raw.bin";
  std::string bytes;
  OwnedList plan;
  Fixture() {
    std::filesystem::create_directories(dir);
    plan = testing::MakeMixedPlan(kTracks);
    TZefArchive::SerializePlan(plan, bytes);
    std::FILE* f = std::fopen(planFile.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  ~Fixture() { std::filesystem::remove_all(dir); }

  // The plan file of n tracks, written on first use (the 100,000-track one is planFile).
  const std::string& PlanFile(int n) {
    if (n == kTracks) return planFile;
    auto [it, added] = files.try_emplace(n, dir + "/plan" + std::to_string(n) + ".glp");
    if (added) TZefArchive().WritePlan(it->second, testing::MakeMixedPlan(n));
    return it->second;
  }
  std::map<int, std::string> files;
};

Fixture& F() {
  static Fixture f;
  return f;
}

double FileBytes(const std::string& file) {
  struct stat st {};
  ::stat(file.c_str(), &st);
  return static_cast<double>(st.st_size);
}

// --- one measurement in this fresh process, printed as "name value" lines -----------------

// A plain read of the whole file into memory allocated for it and not touched before.
int OnceRead(const char* file) {
  const auto t0 = Clock::now();
  const int fd = ::open(file, O_RDONLY | O_CLOEXEC);
  struct stat st {};
  ::fstat(fd, &st);
  const size_t size = static_cast<size_t>(st.st_size);
  char* buf = static_cast<char*>(std::malloc(size + 1));
  size_t have = 0;
  for (ssize_t n; (n = ::read(fd, buf + have, size + 1 - have)) > 0;) have += static_cast<size_t>(n);
  ::close(fd);
  const auto t1 = Clock::now();
  benchmark::DoNotOptimize(buf[have / 2]);
  std::printf("ms %.4f\n", Ms(t1 - t0));
  std::free(buf);
  return have == size ? 0 : 1;
}

// The program's first ReadPlan of the file, the most the process holds while reading, the
// memory the read leaves, and the teardown of the plan.
int OncePlan(const char* file) {
  const double size = FileBytes(file);
  const double before = ResidentBytes();
  ResetPeak();
  OwnedList list;
  const auto t0 = Clock::now();
  const PlanReadStatus s = TZefArchive().ReadPlan(file, list);
  const auto t1 = Clock::now();
  const double after = ResidentBytes();
  const double peak = PeakResidentBytes();
  list.clear();
  const auto t2 = Clock::now();
  std::printf("ms %.4f\nrss_per_file_byte %.4f\npeak_per_file_byte %.4f\nteardown_ms %.4f\n", Ms(t1 - t0),
              (after - before) / size, (peak - before) / size, Ms(t2 - t1));
  return s.clean() ? 0 : 1;
}

// Saving a plan of n tracks: the plan's own memory and the most the process holds while saving.
int OnceSave(const char* file, int n) {
  const double base = ResidentBytes();
  OwnedList plan = testing::MakeMixedPlan(n);
  const double withPlan = ResidentBytes();
  ResetPeak();
  const auto t0 = Clock::now();
  const WriteStatus w = TZefArchive().WritePlan(file, plan);
  const auto t1 = Clock::now();
  const double peak = PeakResidentBytes();
  struct stat st {};
  ::stat(file, &st);
  std::printf("ms %.4f\nplan_MB %.2f\nfile_MB %.2f\nsave_peak_per_plan %.4f\n", Ms(t1 - t0), (withPlan - base) / 1e6,
              static_cast<double>(st.st_size) / 1e6, (peak - base) / (withPlan - base));
  ::unlink(file);
  return w.ok ? 0 : 1;
}

int Once(int argc, char** argv) {
  const std::string what = argv[2];
  if (what == "read" && argc == 4) return OnceRead(argv[3]);
  if (what == "plan" && argc == 4) return OncePlan(argv[3]);
  if (what == "save" && argc == 5) return OnceSave(argv[3], std::atoi(argv[4]));
  return 2;
}

// Runs "--once ARGS" in a fresh process of this program and returns what it printed.
std::map<std::string, double> Fresh(const std::vector<std::string>& args) {
  int out[2];
  if (::pipe(out) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out[1], 1);
    ::close(out[0]);
    ::close(out[1]);
    std::vector<char*> argv{gSelf.data(), const_cast<char*>("--once")};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(gSelf.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  std::string text;
  char chunk[4096];
  for (ssize_t n; (n = ::read(out[0], chunk, sizeof chunk)) > 0;) text.append(chunk, static_cast<size_t>(n));
  ::close(out[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  std::map<std::string, double> values;
  std::istringstream in(text);
  std::string key;
  double v;
  while (in >> key >> v) values[key] = v;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) values.clear();
  return values;
}

// --- cold --------------------------------------------------------------------------------

// Time: the first ReadPlan of a plan of Arg tracks (100,000: 21 MB; 1,000,000: 210 MB) in a fresh
// process. In the same run, each time, a plain read() of the same file into fresh memory in another
// fresh process; plan_vs_read is the ratio of the two means. Also, per file byte: the most the
// process held while reading (peak_per_file_byte, from VmHWM) and the resident memory the read
// leaves behind; and the teardown of the read plan (paid when the next plan is opened).
void BM_ColdReadPlan(benchmark::State& state) {
  const std::string& file = F().PlanFile(static_cast<int>(state.range(0)));
  double plan = 0, read = 0, rss = 0, peak = 0, teardown = 0;
  for (auto _ : state) {
    auto r = Fresh({"read", file});
    auto p = Fresh({"plan", file});
    if (r.empty() || p.empty()) {
      state.SkipWithError("helper failed");
      return;
    }
    state.SetIterationTime(p["ms"] / 1e3);
    plan += p["ms"], read += r["ms"], teardown += p["teardown_ms"];
    rss = std::max(rss, p["rss_per_file_byte"]), peak = std::max(peak, p["peak_per_file_byte"]);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["plan_ms"] = plan / n;
  state.counters["read_ms"] = read / n;
  state.counters["plan_vs_read"] = plan / read;
  state.counters["teardown_ms"] = teardown / n;
  state.counters["rss_per_file_byte"] = rss;
  state.counters["peak_per_file_byte"] = peak;
  state.counters["file_MB"] = FileBytes(file) / 1e6;
  state.SetLabel("first ReadPlan in a fresh process; read_ms: fresh read() of the file");
}

// Time: a plain read() of the plan file into fresh memory in a fresh process (the reference above).
void BM_ColdRead(benchmark::State& state) {
  for (auto _ : state) {
    auto r = Fresh({"read", F().planFile});
    if (r.empty()) {
      state.SkipWithError("helper failed");
      return;
    }
    state.SetIterationTime(r["ms"] / 1e3);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(F().bytes.size()));
}

// Time: WritePlan of 1,000,000 tracks (about 210 MB) in a fresh process: temporary file, fsync,
// rename. save_peak_per_plan: the most the process held while saving, per byte of the plan's own
// memory (process memory before the plan counted as neither).
void BM_ColdSaveMemory(benchmark::State& state) {
  const std::string file = F().dir + "/million.glp";
  for (auto _ : state) {
    auto s = Fresh({"save", file, std::to_string(kSaveTracks)});
    if (s.empty()) {
      state.SkipWithError("helper failed");
      return;
    }
    state.SetIterationTime(s["ms"] / 1e3);
    state.counters["plan_MB"] = s["plan_MB"];
    state.counters["file_MB"] = s["file_MB"];
    state.counters["save_peak_per_plan"] = s["save_peak_per_plan"];
  }
  state.SetLabel("WritePlan of 1,000,000 tracks; memory while saving");
}

// --- warm --------------------------------------------------------------------------------

// Time: opening the same plan again in a running process, as "Öffnen" of a plan just closed:
// ReadPlan, and the teardown of the plan read before it (the editor drops the old plan when the
// new one has been read).
void BM_ReadPlanAgain(benchmark::State& state) {
  TZefArchive archive;
  OwnedList open;
  archive.ReadPlan(F().planFile, open);
  for (auto _ : state) {
    OwnedList list;
    archive.ReadPlan(F().planFile, list);
    open = std::move(list);
    benchmark::DoNotOptimize(open.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(F().bytes.size()));
  state.SetLabel("ReadPlan again in a warm process, with the old plan's teardown");
}

// Time: read() of the same file into a buffer used before (the warm reference).
void BM_ReadSameBuffer(benchmark::State& state) {
  std::string buf(F().bytes.size(), '\0');
  for (auto _ : state) {
    const int fd = ::open(F().planFile.c_str(), O_RDONLY | O_CLOEXEC);
    size_t have = 0;
    for (ssize_t n; have < buf.size() && (n = ::read(fd, buf.data() + have, buf.size() - have)) > 0;)
      have += static_cast<size_t>(n);
    ::close(fd);
    benchmark::DoNotOptimize(have);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(F().bytes.size()));
}

// Time: WritePlan of 100,000 tracks: temporary file, fsync, rename over the plan.
void BM_WritePlan(benchmark::State& state) {
  TZefArchive archive;
  for (auto _ : state) benchmark::DoNotOptimize(archive.WritePlan(F().planFile, F().plan).ok);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(F().bytes.size()));
}

// Time: the same bytes with plain fwrite (Arg 0), and with the same durability (Arg 1: fsync, rename).
void BM_FwriteSameBytes(benchmark::State& state) {
  const bool durable = state.range(0) != 0;
  for (auto _ : state) {
    const std::string target = durable ? F().rawFile + ".tmp" : F().rawFile;
    std::FILE* f = std::fopen(target.c_str(), "wb");
    std::fwrite(F().bytes.data(), 1, F().bytes.size(), f);
    std::fflush(f);
    if (durable) ::fsync(::fileno(f));
    std::fclose(f);
    if (durable) std::rename(target.c_str(), F().rawFile.c_str());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(F().bytes.size()));
}

// Time: turning 100,000 tracks into bytes in memory (clipboard and undo), without the file system.
void BM_SerializePlan(benchmark::State& state) {
  std::string out;
  for (auto _ : state) {
    out.clear();
    TZefArchive::SerializePlan(F().plan, out);
    benchmark::DoNotOptimize(out.data());
  }
}

// Time: ReadPlanBytes from memory and the teardown of what it read, at 10k, 30k and 100k tracks;
// the time per track stays flat.
void BM_ReadPlanScaling(benchmark::State& state) {
  OwnedList plan = testing::MakeMixedPlan(static_cast<int>(state.range(0)));
  std::string bytes;
  TZefArchive::SerializePlan(plan, bytes);
  for (auto _ : state) {
    OwnedList list;
    TZefArchive::ReadPlanBytes(bytes, list);
    benchmark::DoNotOptimize(list.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

BENCHMARK(BM_ColdReadPlan)
    ->Arg(kTracks)
    ->Arg(kSaveTracks)
    ->Iterations(10)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColdRead)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColdSaveMemory)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadPlanAgain)->MinTime(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadSameBuffer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WritePlan)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FwriteSameBytes)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SerializePlan)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadPlanScaling)->Arg(10000)->Arg(30000)->Arg(100000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "--once") == 0) return Once(argc, argv);
  gSelf = std::filesystem::read_symlink("/proc/self/exe").string();
  F();  // build and write the plan before anything is timed
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
