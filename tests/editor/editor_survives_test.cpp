// Long random sequences of every editor command, with the plan's invariants checked after each step.
// ZEFKON_EDITOR_STEPS and ZEFKON_EDITOR_SEED run it longer or with another seed.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <random>
#include <sstream>
#include <unordered_map>
#include <unordered_set>

#include "library/library_test_support.h"
#include "support/random_editor.h"

namespace zefkon {
namespace {

using testing::EnvNumber;
using testing::RandomScript;
using testing::ScratchFolder;
using testing::Violations;

const std::string kBin = std::string(ZEFKON_LIB_DIR) + "../";

TEST(EditorSurvives, RandomCommandsOnTheSamplePlanKeepThePlanSound) {
  const std::string sample = kBin + "DAT/AUTOLOAD.GLP";
  if (!std::filesystem::exists(sample)) GTEST_SKIP() << "sample plan not generated: " << sample;
  const unsigned long steps = EnvNumber("ZEFKON_EDITOR_STEPS", 1500);
  const unsigned seed = static_cast<unsigned>(EnvNumber("ZEFKON_EDITOR_SEED", 20261213));
  ScratchFolder dir;
  testing::PrepareRandomSession(dir, sample);

  std::ostringstream out, err;
  ScriptRunner runner(out, err, dir.path());
  std::string error;
  int status = 0;
  ASSERT_TRUE(runner.RunLine("start " + (dir / "plan.glp"), error, status)) << error;
  RandomScript script(seed, runner.editor(), dir.path(), kBin);
  std::vector<std::string> history;
  std::string base = testing::Canonical(runner.editor().PlanList);
  for (unsigned long i = 0; i < steps; ++i) {
    const std::string line = script.Next();
    history.push_back(line);
    if (!runner.RunLine(line, error, status)) {
      // A random window may be refused; anything else is a fault of the generator.
      ASSERT_EQ(error, "kein brauchbarer Ausschnitt") << line;
    }
    out.str("");
    const std::string bad = Violations(runner.editor(), &base);
    if (!bad.empty()) {
      std::string tail;
      for (size_t k = history.size() > 30 ? history.size() - 30 : 0; k < history.size(); ++k) tail += history[k] + "\n";
      FAIL() << "after step " << i << " (seed " << seed << "):\n" << bad << "last lines:\n" << tail;
    }
  }
}

}  // namespace
}  // namespace zefkon
