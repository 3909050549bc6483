// zefkon-tool play: the scripted editor as a reviewer runs it.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>

#include "files/archive.h"
#include "library_test_support.h"
#include "model/connect.h"
#include "model/tracks.h"

namespace zefkon {
namespace {

using testing::ReadBytes;
using testing::ScratchFolder;
using testing::WriteBytes;

struct ToolRun {
  int code;
  std::string out, err;
};

ToolRun Play(const std::string& script, const ScratchFolder& dir) {
  WriteBytes(dir / "script.txt", script);
  const std::string out = dir / "stdout.txt", err = dir / "stderr.txt";
  const std::string command = "ASAN_OPTIONS=detect_leaks=0 QT_QPA_PLATFORM=offscreen ZEFKON_CONFIG_DIR='" + dir.path() +
                              "' '" + std::string(ZEFKON_TOOL) + "' play '" + (dir / "script.txt") + "' >'" + out +
                              "' 2>'" + err + "'";
  const int status = std::system(command.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadBytes(out), ReadBytes(err)};
}

std::string LibDir() {
  return (std::filesystem::path(ZEFKON_TOOL).parent_path() / "LIB" / "MC_H0").string();
}

TEST(ToolPlay, LaysTwoJoinedPiecesSavesThemAndPhotographsTheSurface) {
  ScratchFolder dir;
  const ToolRun r = Play("start   # opens the sample plan\n"
                         "do Neu1\n"
                         "window -200 -300 800 450\n"
                         "track " + LibDir() + " 24188\n"
                         "do DropTrackButton\n"
                         "click 0 0   # the first straight\n"
                         "click 188 0\n"
                         "save " + (dir / "out.glp") + "\n"
                         "shot " + (dir / "out.png") + "\n",
                         dir);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "status: Einfügepunkt:    0.0,   0.0\nstatus: Einfügepunkt:  188.3,   0.0\n");
  OwnedList plan;
  TZefArchive archive;
  ASSERT_TRUE(archive.ReadPlan(dir / "out.glp", plan).clean());
  ASSERT_EQ(plan.size(), 3u);  // two tracks and the settings
  auto* a = AsA<TZefTrackSet>(plan[0].get());
  auto* b = AsA<TZefTrackSet>(plan[1].get());
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->FirstEnd()->Partner, nullptr);
  EXPECT_EQ(a->NextEnd(a->FirstEnd())->Partner, b->FirstEnd());
  EXPECT_EQ(ReadBytes(dir / "out.png").substr(1, 3), "PNG");
}

// A shot shows the surface as the window does: the number written at a picked route end stays
// until the next repaint, so the picture after the pick differs from the one before it.
TEST(ToolPlay, AShotKeepsWhatWasDrawnSinceTheLastRepaint) {
  ScratchFolder dir;
  const ToolRun r = Play("start\n"
                         "do Neu1\n"
                         "window -200 -300 800 450\n"
                         "track " + LibDir() + " 24188\n"
                         "do DropTrackButton\n"
                         "click 0 0\n"
                         "do CursorButton\n"
                         "answer profile 100 30 10 80 neu\n"
                         "do Lichtraumprofil\n"
                         "shot " + (dir / "before.png") + "\n"
                         "shot " + (dir / "again.png") + "\n"
                         "click 188 0\n"
                         "shot " + (dir / "picked.png") + "\n",
                         dir);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(ReadBytes(dir / "before.png"), ReadBytes(dir / "again.png"));
  EXPECT_NE(ReadBytes(dir / "before.png"), ReadBytes(dir / "picked.png"));
}

TEST(ToolPlay, ABadLineStopsWithItsNumber) {
  ScratchFolder dir;
  const ToolRun r = Play("start\n\nclick 1\n", dir);
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.err.find("Zeile 3: \"click\" erwartet X Y\n"), std::string::npos) << r.err;
  const ToolRun missing = Play("save /nonexistent-folder/x.glp\n", dir);
  EXPECT_EQ(missing.code, 1);
  EXPECT_NE(missing.err.find("Zeile 1: Die Datei \"/nonexistent-folder/x.glp\" kann nicht geschrieben werden"),
            std::string::npos)
      << missing.err;
}

}  // namespace
}  // namespace zefkon
