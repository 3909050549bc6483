// Plan file speed and memory: reading and writing a plan of 100,000 tracks against plain fread/fwrite.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "files/archive.h"
#include "support/plan_factory.h"

using namespace zefkon;

namespace {

constexpr int kTracks = 100000;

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
};

Fixture& F() {
  static Fixture f;
  return f;
}

void BM_ReadPlan(benchmark::State& state) {
  TZefArchive archive;
  for (auto _ : state) {
    OwnedList list;
    archive.ReadPlan(F().planFile, list);
    benchmark::DoNotOptimize(list.data());
    state.PauseTiming();
    list.clear();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(F().bytes.size()));
}

void BM_FreadSameBytes(benchmark::State& state) {
  std::string buf;
  for (auto _ : state) {
    buf.resize(F().bytes.size());
    std::FILE* f = std::fopen(F().planFile.c_str(), "rb");
    const size_t n = std::fread(buf.data(), 1, buf.size(), f);
    std::fclose(f);
    benchmark::DoNotOptimize(n);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(F().bytes.size()));
}

// The same, into a buffer allocated anew each time (as a reader of a new file must).
void BM_FreadFreshBuffer(benchmark::State& state) {
  for (auto _ : state) {
    std::string buf(F().bytes.size(), '\0');
    std::FILE* f = std::fopen(F().planFile.c_str(), "rb");
    const size_t n = std::fread(buf.data(), 1, buf.size(), f);
    std::fclose(f);
    benchmark::DoNotOptimize(n);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(F().bytes.size()));
}

// WritePlan writes a temporary file, forces it to disk and renames it over the plan.
void BM_WritePlan(benchmark::State& state) {
  TZefArchive archive;
  for (auto _ : state) benchmark::DoNotOptimize(archive.WritePlan(F().planFile, F().plan).ok);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(F().bytes.size()));
}

// The same bytes with plain fwrite, and with the same durability (fsync, rename).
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

// Turning the objects into bytes, without the file system.
void BM_SerializePlan(benchmark::State& state) {
  std::string out;
  for (auto _ : state) {
    out.clear();
    TZefArchive::SerializePlan(F().plan, out);
    benchmark::DoNotOptimize(out.data());
  }
}

void BM_LoadedPlanMemory(benchmark::State& state) {
  TZefArchive archive;
  double ratio = 0;
  {
    // The reader keeps its file buffer and tables between reads; warm them so
    // that the figure below is the plan's own memory.
    OwnedList warm;
    archive.ReadPlan(F().planFile, warm);
  }
  for (auto _ : state) {
    malloc_trim(0);
    const size_t before = mallinfo2().uordblks + PooledObjectBytes();
    OwnedList list;
    archive.ReadPlan(F().planFile, list);
    const size_t after = mallinfo2().uordblks + PooledObjectBytes();
    ratio = static_cast<double>(after - before) / static_cast<double>(F().bytes.size());
  }
  state.counters["file_MB"] = static_cast<double>(F().bytes.size()) / 1e6;
  state.counters["memory_per_file_byte"] = ratio;
}

// Linear scaling: the time per track stays flat from 10k to 100k tracks.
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

BENCHMARK(BM_ReadPlan)->MinTime(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FreadSameBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FreadFreshBuffer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WritePlan)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FwriteSameBytes)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SerializePlan)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadedPlanMemory)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadPlanScaling)->Arg(10000)->Arg(30000)->Arg(100000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  F();  // build and write the plan before anything is timed
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
