// Every input a fuzzer ever kept, and every hostile file found by hand, runs through its target
// again, each corpus under a watchdog: a past finding, hang or crash never comes back.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "fuzz_targets.h"
#include "support/watchdog.h"

namespace zefkon {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct Corpus {
  const char* folder;
  void (*target)(std::string_view);
};

class FuzzCorpusReplay : public ::testing::TestWithParam<Corpus> {};

TEST_P(FuzzCorpusReplay, EveryKeptInputRunsThroughItsTarget) {
  const fs::path folder = fs::path(ZEFKON_FUZZ_DIR) / GetParam().folder;
  std::vector<fs::path> inputs;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.is_regular_file()) inputs.push_back(entry.path());
  ASSERT_FALSE(inputs.empty()) << folder;
  // One child for the whole corpus; the limit is generous for a sanitised build on a busy machine.
  EXPECT_TRUE(testing::FinishesWithin(120s, [&] {
    for (const fs::path& p : inputs) {
      std::ifstream in(p, std::ios::binary);
      const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      GetParam().target(bytes);
    }
    fuzz::RemoveClosingLibrary();
    return std::string();
  }));
}

INSTANTIATE_TEST_SUITE_P(Fuzz, FuzzCorpusReplay,
                         ::testing::Values(Corpus{"corpus", fuzz::FuzzPlan}, Corpus{"corpus_piece", fuzz::FuzzPiece},
                                           Corpus{"corpus_settings", fuzz::FuzzSettings},
                                           Corpus{"corpus_library_table", fuzz::FuzzLibraryTable},
                                           Corpus{"corpus_closing_list", fuzz::FuzzClosingList},
                                           Corpus{"corpus_xtp", fuzz::FuzzXtp}),
                         [](const ::testing::TestParamInfo<Corpus>& i) {
                           std::string name = i.param.folder;
                           std::erase(name, '_');
                           return name;
                         });

}  // namespace
}  // namespace zefkon
