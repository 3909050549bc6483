// A test that drives the program's own editor by script lines, as zefkon-tool play does, from a
// new plan in a window of its own, with the bundled libraries at hand.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>
#include <sstream>
#include <string>

#include "editor/script.h"
#include "library/library_test_support.h"
#include "model/tracks.h"

namespace zefkon::testing {

// The bundled data beside the programs, and its first track library.
inline const std::string kBundled = std::string(ZEFKON_LIB_DIR) + "../";
inline const std::string kMcH0 = std::string(ZEFKON_LIB_DIR) + "MC_H0";

// A coordinate as a script line takes it, without losing a bit.
inline std::string Num(double v) {
  std::ostringstream s;
  s.precision(17);
  s << v;
  return s.str();
}

class ScriptedEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("ZEFKON_CONFIG_DIR", dir_.path().c_str(), 1);
    runner_ = std::make_unique<ScriptRunner>(out_, err_, dir_.path());
    Run("start\ndo Neu1\nwindow -300 -400 900 500\n");
  }
  void Run(const std::string& script) {
    std::istringstream in(script);
    ASSERT_EQ(runner_->Run(in), 0) << err_.str();
  }
  Editor& ed() { return runner_->editor(); }
  TZefTrackSet* Track(size_t i) { return AsA<TZefTrackSet>(ed().PlanList.at(i).get()); }

  std::ostringstream out_, err_;
  ScratchFolder dir_;
  std::unique_ptr<ScriptRunner> runner_;
};

}  // namespace zefkon::testing
