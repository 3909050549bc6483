// Importing the open parameter-file collection: what the user waits for after "Importieren" with
// every installed file ticked, and for the import dialog to list the folder.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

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
// into a scratch folder, replacing the folders of the run before, as a second import does.
void BM_ImportWholeCollection(benchmark::State& state) {
  const std::vector<std::string> files = InstalledFiles();
  if (files.empty()) {
    state.SkipWithError("xtrkcad-common ist nicht installiert");
    return;
  }
  const fs::path out = fs::temp_directory_path() / ("zefkon-bench-xtp-" + std::to_string(::getpid()));
  XtpImportSummary last;
  for (auto _ : state) {
    XtpImportSummary sum;
    for (const std::string& f : files) ImportXtpFile(f, (out / "LIB").string(), (out / "SYM").string(), sum);
    last = sum;
  }
  std::error_code ec;
  fs::remove_all(out, ec);
  state.counters["files"] = last.files;
  state.counters["pieces"] = last.pieces;
  state.counters["accessories"] = last.symbols;
}
BENCHMARK(BM_ImportWholeCollection)->Unit(benchmark::kMillisecond)->Iterations(3);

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
