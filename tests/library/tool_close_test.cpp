// zefkon-tool close: every result line says whether, laid from end A, it really ends on end B.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "library_test_support.h"

namespace zefkon {
namespace {

using testing::ReadBytes;
using testing::ScratchFolder;

nlohmann::json Close(const std::string& args, const ScratchFolder& dir) {
  const std::string lib = (std::filesystem::path(ZEFKON_TOOL).parent_path() / "LIB" / "MC_H0").string();
  const std::string out = dir / "out.json";
  const std::string command = "ASAN_OPTIONS=detect_leaks=0 QT_QPA_PLATFORM=offscreen '" + std::string(ZEFKON_TOOL) +
                              "' close '" + lib + "' " + args + " >'" + out + "' 2>/dev/null";
  const int status = std::system(command.c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
  return nlohmann::json::parse(ReadBytes(out));
}

TEST(ToolClose, ALineThatEndsBesideEndBSaysSoAndHowFar) {
  ScratchFolder dir;
  // The straight-arc-straight the search finds for B ahead of A reaches it; for B mirrored behind
  // A the search lists the same kind of line, which laid from A ends 1836.5 mm away from B.
  struct Case {
    const char* b;
    const char* line;
    bool reaches;
    const char* reason;
  } cases[] = {
      {"548.3 736.6 1.5707963267948966", "24188,1,24130,3,24188,2,", true, ""},
      {"-548.3 -736.6 1.5707963267948966", "24188,1,24130,3,24188,2,", false, "verfehlt Ende B um 1836.5 mm"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.b);
    const nlohmann::json doc = Close("0 0 3.141592653589793 " + std::string(c.b), dir);
    ASSERT_EQ(doc["lines"].size(), 1u);
    const nlohmann::json& line = doc["lines"][0];
    EXPECT_EQ(line["line"], c.line);
    EXPECT_EQ(line["complete"], true);
    EXPECT_EQ(line["reaches"], c.reaches);
    EXPECT_EQ(line.contains("reason"), !c.reaches);
    if (!c.reaches) EXPECT_EQ(line["reason"], c.reason);
  }
}

}  // namespace
}  // namespace zefkon
