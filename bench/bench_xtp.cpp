// Importing the open parameter-file collection: what the user waits for after "Importieren" with
// every installed file ticked, against reading and writing the same bytes; naming thousands of
// equal part numbers; and the import dialog listing the folder.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "files/folder_removal.h"
#include "files/safe_write.h"
#include "files/xtp_import.h"

using namespace zefkon;

namespace {

namespace fs = std::filesystem;

std::vector<std::string> InstalledFiles() {
  std::vector<std::string> paths;
  for (const XtpFileInfo& f : ScanXtpFolder(kXtpInstalledDir)) paths.push_back(f.path);
  return paths;
}

// Every installed file read, converted and written as library folders (tracks and accessories)
// into a scratch folder, replacing the folders of the run before, as a second import does: what the
// user waits for in the import dialog. The replaced folders' files are removed in the background
// (RemoveFolderLater); that removal is waited for outside the timing, so it never overlaps the next
// run. BM_ImportWholeCollectionWithRemoval waits for it inside, as `zefkon-tool import` does.
void ImportWholeCollection(benchmark::State& state, bool waitForRemoval) {
  const std::vector<std::string> files = InstalledFiles();
  if (files.empty()) {
    state.SkipWithError("xtrkcad-common ist nicht installiert");
    return;
  }
  const fs::path out = fs::temp_directory_path() / ("zefkon-bench-xtp-" + std::to_string(::getpid()));
  XtpImportSummary first;
  // The first import into the empty folder is not timed: every timed run replaces libraries.
  for (const std::string& f : files) ImportXtpFile(f, (out / "LIB").string(), (out / "SYM").string(), first);
  XtpImportSummary last;
  for (auto _ : state) {
    XtpImportSummary sum;
    for (const std::string& f : files) ImportXtpFile(f, (out / "LIB").string(), (out / "SYM").string(), sum);
    if (waitForRemoval) {
      WaitForFolderRemovals();
    } else {
      state.PauseTiming();
      WaitForFolderRemovals();
      state.ResumeTiming();
    }
    last = sum;
  }
  std::error_code ec;
  fs::remove_all(out, ec);
  state.counters["files"] = last.files;
  state.counters["pieces"] = last.pieces;
  state.counters["accessories"] = last.symbols;
}
void BM_ImportWholeCollection(benchmark::State& state) { ImportWholeCollection(state, false); }
BENCHMARK(BM_ImportWholeCollection)->Unit(benchmark::kMillisecond)->Iterations(3);
void BM_ImportWholeCollectionWithRemoval(benchmark::State& state) { ImportWholeCollection(state, true); }
BENCHMARK(BM_ImportWholeCollectionWithRemoval)->Unit(benchmark::kMillisecond)->Iterations(3);

// The floor an import cannot go below: the installed files read and the very bytes the import
// writes written as the same files into one new folder per library (plain writes, no conversion),
// then those folders removed outside the timing. The import's time over this one is its overhead.
void BM_ReadAndWriteTheSameBytes(benchmark::State& state) {
  const std::vector<std::string> files = InstalledFiles();
  if (files.empty()) {
    state.SkipWithError("xtrkcad-common ist nicht installiert");
    return;
  }
  // What the import writes, converted once before the timing.
  std::vector<XtpLibraryFiles> libraries;
  std::size_t written = 0, count = 0;
  for (const std::string& f : files) {
    XtpFile file;
    std::string error;
    ReadXtpFile(f, file, error);
    XtpImportSummary sum;
    libraries.emplace_back();
    ConvertXtp(file, XtpBaseName(f), libraries.back(), sum);
    for (const auto* list : {&libraries.back().tracks, &libraries.back().symbols})
      for (const OutputFile& o : *list) written += o.bytes.size(), ++count;
  }
  const fs::path out = fs::temp_directory_path() / ("zefkon-bench-xtp-raw-" + std::to_string(::getpid()));
  std::size_t read = 0;
  for (auto _ : state) {
    read = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
      std::string bytes;
      ReadWholeFile(files[i], bytes);
      read += bytes.size();
      const std::string name = std::to_string(i);
      for (const auto& [sub, list] : {std::pair{"LIB", &libraries[i].tracks}, {"SYM", &libraries[i].symbols}}) {
        if (list->empty()) continue;
        const fs::path folder = out / sub / name;
        std::error_code ec;
        fs::create_directories(folder, ec);
        for (const OutputFile& o : *list) {
          std::ofstream file(folder / o.name, std::ios::binary | std::ios::trunc);
          file.write(o.bytes.data(), static_cast<std::streamsize>(o.bytes.size()));
        }
      }
    }
    state.PauseTiming();
    std::error_code ec;
    fs::remove_all(out, ec);
    state.ResumeTiming();
  }
  state.counters["read_MB"] = static_cast<double>(read) / 1e6;
  state.counters["written_MB"] = static_cast<double>(written) / 1e6;
  state.counters["files_written"] = static_cast<double>(count);
}
BENCHMARK(BM_ReadAndWriteTheSameBytes)->Unit(benchmark::kMillisecond)->Iterations(3);

// 20,000 definitions that share one part number, converted: the names numbered _2 ... _20000.
void BM_ConvertEqualPartNumbers(benchmark::State& state) {
  std::string text = "CONTENTS Gleiche\r\n";
  for (int i = 0; i < 20000; ++i)
    text += "TURNOUT HO \"M\tGerade\t24064\"\r\n\tE 0 0 270\r\n\tE 3.937008 0 90\r\n\tS 0 0 0 0 3.937008 0\r\n\tEND\r\n";
  const XtpFile file = ReadXtp(text, "gleich.xtp");
  for (auto _ : state) {
    XtpLibraryFiles lib;
    XtpImportSummary sum;
    ConvertXtp(file, "gleich.xtp", lib, sum);
    benchmark::DoNotOptimize(lib);
  }
}
BENCHMARK(BM_ConvertEqualPartNumbers)->Unit(benchmark::kMillisecond);

// Reading and converting alone, nothing written: the share of the import that is the program's own work,
// every class a definition might take checked against the file's routes before it is kept.
void BM_ConvertWholeCollection(benchmark::State& state) {
  const std::vector<std::string> files = InstalledFiles();
  if (files.empty()) {
    state.SkipWithError("xtrkcad-common ist nicht installiert");
    return;
  }
  for (auto _ : state) {
    XtpImportSummary sum;
    for (const std::string& f : files) {
      XtpFile file;
      std::string error;
      ReadXtpFile(f, file, error);
      XtpLibraryFiles lib;
      ConvertXtp(file, XtpBaseName(f), lib, sum);
      benchmark::DoNotOptimize(lib);
    }
  }
}
BENCHMARK(BM_ConvertWholeCollection)->Unit(benchmark::kMillisecond)->Iterations(3);

// What opening the import dialog does before it shows: the folder listed, each file's scales and counts.
void BM_ScanInstalledFolder(benchmark::State& state) {
  std::size_t n = 0;
  for (auto _ : state) n = ScanXtpFolder(kXtpInstalledDir).size();
  state.counters["files"] = static_cast<double>(n);
}
BENCHMARK(BM_ScanInstalledFolder)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
