// zefkon-tool play: the scripted editor as a reviewer runs it.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>

#include "files/archive.h"
#include "files/xtp_import.h"
#include "library_test_support.h"
#include "model/connect.h"
#include "model/drawing.h"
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
  // The place mode says what a click does; each piece laid shows where it went, with decimal commas.
  EXPECT_EQ(r.out,
            "status: Gleis plazieren: Klick setzt das Gleis an ein Gleisende oder frei; Umschalt+Klick immer frei, "
            "rechte Maustaste dreht ein Gleis\n"
            "status: Einfügepunkt:    0,0;   0,0\nstatus: Einfügepunkt:  188,3;   0,0\n");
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

// The names on the name labels of the plan's tracks, in plan order.
std::vector<std::string> TrackNames(const OwnedList& plan) {
  std::vector<std::string> names;
  for (const ObjPtr& o : plan)
    if (auto* t = AsA<TZefTrackSet>(o.get()))
      for (const ObjPtr& item : t->Items)
        if (auto* n = AsA<TZefName>(item.get())) names.push_back(n->Text);
  return names;
}

TEST(ToolPlay, ImportedPiecesAreLaidJoinedAndCloseAGap) {
  ScratchFolder dir;
  // Two straights and a wye, in inches as the parameter files have them.
  WriteBytes(dir / "in/test.xtp",
             "CONTENTS Test H0\r\n"
             "TURNOUT HO \"M\tGerade 230.93\tG231\"\r\n\tE 0 0 270\r\n\tE 9.091732 0 90\r\n"
             "\tS 0 0 0 0 9.091732 0\r\n\tP \"Normal\" 1\r\n\tEND\r\n"
             "TURNOUT HO \"M\tGerade 119\tG119\"\r\n\tE 0 0 270\r\n\tE 4.685039 0 90\r\n"
             "\tS 0 0 0 0 4.685039 0\r\n\tP \"Normal\" 1\r\n\tEND\r\n"
             "TURNOUT HO \"M\tWye\tY1\"\r\n\tE 0 0 270\r\n"
             "\tE 5.094863 0.670751 75\r\n\tE 5.094863 -0.670751 105\r\n"
             "\tC 0 0 19.685 0 19.685 180 -15\r\n\tC 0 0 19.685 0 -19.685 0 15\r\n\tEND\r\n");
  XtpImportSummary sum;
  ASSERT_TRUE(ImportXtpFile(dir / "in/test.xtp", dir / "LIB", "", sum));
  ASSERT_EQ(sum.perClass[static_cast<std::size_t>(ImportClass::OwnTrack)], 1);
  const std::string lib = dir / "LIB/Test_H0";
  // A straight at the origin, another 349.93 mm beyond its end (the two imported straights'
  // lengths), the wye at the first one's free end; then the gap closed between the two straights.
  const ToolRun r = Play("start\n"
                         "do Neu1\n"
                         "window -400 -400 900 400\n"
                         "track " + lib + " G231\n"
                         "do DropTrackButton\n"
                         "click 0 0\n"
                         "click 580.86 0\n"
                         "track " + lib + " Y1\n"
                         "click 0 0\n"
                         "answer close \"G119,1,G231,1,\"\n"
                         "do CloseButton\n"
                         "click 230.93 0\n"
                         "click 580.86 0\n"
                         "save " + (dir / "out.glp") + "\n",
                         dir);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out.find("note:"), std::string::npos) << r.out;
  OwnedList plan;
  TZefArchive archive;
  ASSERT_TRUE(archive.ReadPlan(dir / "out.glp", plan).clean());
  std::vector<std::string> names = TrackNames(plan);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"G119", "G231", "G231", "G231", "Y1"}));
  // One line: the wye's first end on the first straight, which carries the gap pieces; the last
  // gap piece meets the second straight without being joined to it ("Fügen" would join it).
  int joined = 0, ends = 0;
  for (const ObjPtr& o : plan)
    if (auto* t = AsA<TZefTrackSet>(o.get())) {
      ends += t->EndCount();
      joined += t->ConnectedEndCount();
    }
  EXPECT_EQ(ends, 11);
  EXPECT_EQ(joined, 6);
}

}  // namespace
}  // namespace zefkon
