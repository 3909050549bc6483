// The reach check of gap-closing lines: its composed transforms give what laying the pieces from end A
// in a plan gives, on the bundled libraries and on pieces that end or branch; each piece file is read
// once per search; the search and its worker hand the answer over with every complete line.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <numbers>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "closing/gap_search.h"
#include "closing/line_reach.h"
#include "closing/piece_list.h"
#include "closing/search_worker.h"
#include "editor/gap_reach.h"
#include "files/library.h"
#include "files/library_builder.h"
#include "library/library_test_support.h"
#include "model/connect.h"
#include "model/cp1252.h"
#include "model/tracks.h"

namespace zefkon::closing {
namespace {

using zefkon::testing::ScratchFolder;
using zefkon::testing::WritePlanFile;
constexpr double kPi = std::numbers::pi;
constexpr double kLengthTol = 2.0, kAngleTol = kPi / 180;

// What laying says of a line: whether it reaches B, how far off its end is, and why not in words.
struct Laid {
  bool reaches = false;
  double distance = 0, angleError = 0;
  std::string reason;
};

// The old way, kept as the oracle: the line laid piece by piece from a stand-in of end A's track in a
// scratch plan, each piece read from its file and the network aligned after each, then its last end
// judged against B.
Laid LaidReach(const std::string& dir, const std::string& line, const GapEnd& a, const GapEnd& b) {
  OwnedList scratch;
  auto stub = std::make_unique<TZefTrackSet>();
  auto endA = std::make_unique<TZefConnect>(nullptr, a.X, a.Y, 0, a.Angle, nullptr);
  TZefConnect* ea = endA.get();
  stub->AddItem(std::move(endA));
  TZefTrackSet* ta = stub.get();
  scratch.push_back(std::move(stub));
  const PieceLoader load = [&dir](const std::string& name) -> ObjPtr {
    const std::string path = FindEntryNoCase(dir, name + ".sym", EntryType::File);
    return path.empty() || name.find('/') != std::string::npos ? nullptr : CheckPieceFile(path, true).object;
  };
  std::string failure;
  const LaidLine laid = LayLine(scratch, *ta, *ea, line, 1, load, [&](const std::string& m) {
    if (failure.empty()) failure = m;
  });
  Laid r;
  if (!laid.complete) {
    r.reason = failure;
  } else if (!laid.end) {
    r.reason = "endet an einem Prellbock vor Ende B";
  } else {
    const LineReach j = JudgeEnd(laid.end->X, laid.end->Y, laid.end->Angle, b, kLengthTol, kAngleTol);
    r = {j.reaches, j.distance, j.angleError, j.Reason()};
  }
  return r;
}

// The reason with its number taken out, and the number.
std::string Words(const std::string& reason) { return std::regex_replace(reason, std::regex("[0-9]+[.,][0-9]"), "#"); }
double NumberIn(const std::string& reason) {
  std::smatch m;
  if (!std::regex_search(reason, m, std::regex("([0-9]+)[.,]([0-9])"))) return 0;
  return std::stod(m[1].str() + "." + m[2].str());
}

// The composed answer is the laid one: the same verdict, the same words, distances and angles equal
// but for rounding (a reason's number may differ by its last digit only where it lies on a rounding
// boundary).
void ExpectSameReach(const LineReach& composed, const Laid& laid, const std::string& what) {
  SCOPED_TRACE(what);
  EXPECT_EQ(composed.reaches, laid.reaches) << laid.reason;
  EXPECT_NEAR(composed.distance, laid.distance, 1e-6);
  EXPECT_NEAR(composed.angleError, laid.angleError, 1e-6);
  EXPECT_EQ(Words(composed.Reason()), Words(laid.reason));
  EXPECT_NEAR(NumberIn(composed.Reason()), NumberIn(laid.reason), 0.1 + 1e-9);
}

const char* const kLibraries[] = {"KATO_N", "MC_H0", "MM_H0", "PIKOA_H0", "ROCO_H0"};

// Gaps from end A at the origin (its track towards -x) on a library with the radius r: straight runs,
// arcs of r both ways, a half circle with an offset, offset and turned gaps that need the radius loop,
// B behind A, and B just beside an arc's end.
std::vector<GapEnd> GapTable(double r) {
  std::vector<GapEnd> gaps = {{470.5, 0, 0}, {1234, 0, 0}, {900, -150, 0}, {-400, 50, kPi}};
  for (double degrees : {30.0, 90.0, -60.0, 180.0}) {
    const double sweep = degrees * kPi / 180;
    gaps.push_back({r * std::sin(std::fabs(sweep)), (sweep < 0 ? -1 : 1) * r * (1 - std::cos(sweep)), sweep});
  }
  gaps.push_back({r * std::sin(kPi / 4) + 1.5, r * (1 - std::cos(kPi / 4)), kPi / 4});
  for (int i = 0; i < 4; ++i) {
    const double turn = (25 + 20 * i) * kPi / 180 * (i % 2 ? -1 : 1);
    gaps.push_back({600.0 + 120 * i, (300.0 + 40 * i) * (i % 2 ? -1 : 1), turn});
  }
  return gaps;
}

TEST(LineReach, ComposedEqualsLaidOnTheBundledLibraries) {
  std::size_t compared = 0, reaching = 0, missing = 0;
  for (const char* name : kLibraries) {
    const std::string dir = std::string(ZEFKON_LIB_DIR) + name + "/";
    if (!std::filesystem::exists(dir)) GTEST_SKIP() << "bundled libraries not generated";
    SCOPED_TRACE(name);
    std::vector<PieceEntry> entries = ReadTrackEntries(dir);
    ASSERT_FALSE(entries.empty());
    for (PieceEntry& e : entries) e.ticked = true;
    double radius = 0;
    for (const PieceEntry& e : entries)
      if (double r = 0; ReadEntryRadius(e.text, r) && (radius == 0 || r < radius)) radius = r;
    // One checker for the library's whole table: pieces read for one gap serve every other.
    LineChecker checker(dir);
    for (const GapEnd& b : GapTable(radius)) {
      SearchInput in;
      in.entries = entries;
      in.a = {0, 0, kPi};
      in.b = b;
      in.maxResults = 25;
      const SearchOutput out = StartSearch(in);
      // Complete lines and the radius loop's unfinished ones alike.
      for (const ResultLine& l : out.lines) {
        const LineReach composed = checker.Check(l.line, in.a, b, kLengthTol, kAngleTol);
        ExpectSameReach(composed, LaidReach(dir, l.line, in.a, b), l.line);
        ++compared;
        reaching += composed.reaches;
      }
    }
    // Lines no search would list: any piece of the folder (turnouts, crossings, turntables, buffer
    // stops, flexible track), turned or not, and a name that is not there.
    const std::vector<std::string> files = PieceFiles(dir);
    std::mt19937 rng(28);
    for (int k = 0; k < 40; ++k) {
      std::string line;
      const int parts = 1 + static_cast<int>(rng() % 4);
      for (int p = 0; p < parts; ++p) {
        std::string stem = std::filesystem::path(files[rng() % files.size()]).stem().string();
        if (rng() % 15 == 0) stem = "FEHLT" + std::to_string(k);
        line += stem + "," + std::to_string(static_cast<int>(rng() % 7) - 3) + ",";
      }
      const GapEnd b{300.0 + (rng() % 900), static_cast<double>(rng() % 600) - 300, (rng() % 360) * kPi / 180};
      const Laid laid = LaidReach(dir, line, {0, 0, kPi}, b);
      ExpectSameReach(checker.Check(line, {0, 0, kPi}, b, kLengthTol, kAngleTol), laid, line);
      ++compared;
      missing += laid.reason.find("nicht finden") != std::string::npos;
    }
  }
  // The table really holds lines that reach B, lines that miss, and pieces that are not there.
  EXPECT_GT(compared, 400u);
  EXPECT_GT(reaching, 50u);
  EXPECT_GT(missing, 5u);
}

void WriteRow(const std::string& dir, PieceRow row) {
  OwnedList list;
  list.push_back(BuildPiece(TrackDrawing{}, row));
  WritePlanFile(dir + row.stem + ".sym", list);
}

class SmallLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteRow(dir.path(), {0, "G231", PieceKind::Straight, "", 231});
    WriteRow(dir.path(), {0, "R2", PieceKind::Curve, "", 0, 437.5, 30});
    WriteRow(dir.path(), {0, "PB", PieceKind::Bumper, "", 50});
    WriteRow(dir.path(), {0, "WL", PieceKind::SwitchLeft, "", 230, 437.5, 15});
  }
  ScratchFolder dir;
  // B where a run of 231 mm, a quarter circle of 437.5 mm and another run of 231 mm arrive.
  const GapEnd a{0, 0, kPi}, b{231 + 437.5, 437.5 + 231, kPi / 2};
};

// Where laying stops, and why, named as laying names it: the first piece that cannot be laid stands
// for the line; a buffer stop ends it; a turned turnout goes on from its first end. One checker takes
// the cases in turn, as it takes a search's lines.
TEST_F(SmallLibrary, EveryWayALineCanEndIsJudgedAsLayingJudgesIt) {
  struct Case {
    const char* line;
    bool reaches;
    const char* reason;  // empty: the laid answer alone is the measure
  } cases[] = {
      {"G231,1,R2,3,G231,1,", true, ""},
      // Lines that share their first names with the one before, up to a count that goes on.
      {"G231,1,R2,3,G231,11,", false, ""},
      {"G231,1,R2,3,G231,1", true, ""},
      {"G231,1,R2,31,", false, ""},
      {"g231,1,r2,3,G231,1,", true, ""},  // names in any case, as the files are found
      {"G231,1,R2,-3,G231,1,", false, ""},
      {"G231,-1,R2,3,G231,-1,", true, ""},  // a turned straight lies the same
      {"G231,1,X9,2,R2,3,", false, "Kann Gleis X9 nicht finden"},
      {"G231,1,PB,1,", false, "endet an einem Prellbock vor Ende B"},
      {"G231,1,PB,-1,", false, "endet an einem Prellbock vor Ende B"},
      {"PB,2,", false, "Gleis PB kann nicht angesetzt werden"},
      {"PB,1,G231,1,", false, "Gleis G231 kann nicht angesetzt werden"},
      {"PB,1,X9,1,", false, "Kann Gleis X9 nicht finden"},
      {"G231,x,R2,3,", false, ""},  // a count that does not read lays nothing
      {"WL,1,R2,2,", false, ""},
      {"WL,-1,R2,-2,G231,3,", false, ""},
      {"../G231,1,", false, "Kann Gleis ../G231 nicht finden"},
      {"", false, ""},
  };
  LineChecker checker(dir.path());
  for (const Case& c : cases) {
    const Laid laid = LaidReach(dir.path(), c.line, a, b);
    const LineReach composed = checker.Check(c.line, a, b, kLengthTol, kAngleTol);
    ExpectSameReach(composed, laid, c.line);
    EXPECT_EQ(composed.reaches, c.reaches) << c.line;
    if (*c.reason) EXPECT_EQ(composed.Reason(), c.reason) << c.line;
  }
}

// Nothing reads a piece file again within one search: a file taken away after its first use changes
// no later answer of that checker, while the next search (a new checker) no longer finds it.
TEST_F(SmallLibrary, EachPieceFileIsReadOncePerSearch) {
  LineChecker checker(dir.path());
  const LineReach first = checker.Check("G231,1,R2,3,G231,1,", a, b, kLengthTol, kAngleTol);
  ASSERT_TRUE(first.reaches) << first.Reason();
  EXPECT_EQ(checker.FilesRead(), 2u);
  std::filesystem::remove(dir / "R2.sym");
  EXPECT_EQ(checker.Check("G231,1,R2,3,G231,1,", a, b, kLengthTol, kAngleTol), first);
  EXPECT_EQ(checker.Check("G231,2,R2,-3,", a, b, kLengthTol, kAngleTol).reaches, false);
  EXPECT_EQ(checker.FilesRead(), 2u);
  EXPECT_EQ(LineChecker(dir.path()).Check("G231,1,R2,3,G231,1,", a, b, kLengthTol, kAngleTol).Reason(),
            "Kann Gleis R2 nicht finden");
}

// A search told the library gives every complete line its reach, as the checker says it, and leaves the
// unfinished ones without; the worker's events carry it to the window's copy, the Completed ones too.
TEST_F(SmallLibrary, TheSearchAndItsWorkerHandOverEachCompleteLinesReach) {
  // The radius loop first tries 400 mm: a straight of 268.5 mm is found, but no curve, and that line
  // stays unfinished; at 437.5 mm it closes the gap.
  SearchInput in;
  in.entries = {{StraightEntryText("G231", 231), true},
                {StraightEntryText("G268", 268.5), true},
                {CurveEntryText("R9", 437.5, 40), true},
                {CurveEntryText("R2", 437.5, 30), true},
                {CurveEntryText("R4", 400, 40), true}};
  in.a = a;
  in.b = b;
  in.libraryDir = dir.path();
  const SearchOutput out = StartSearch(in);
  ASSERT_EQ(out.lines.size(), 2u);
  std::size_t complete = 0;
  LineChecker checker(dir.path());
  for (const ResultLine& l : out.lines) {
    SCOPED_TRACE(l.line);
    ASSERT_EQ(l.reach.has_value(), l.complete);
    if (!l.complete) continue;
    ++complete;
    EXPECT_EQ(*l.reach, checker.Check(l.line, a, b, kLengthTol, kAngleTol));
    EXPECT_TRUE(l.reach->reaches) << l.reach->Reason();
  }
  EXPECT_EQ(complete, 1u);
  EXPECT_EQ(out.lines.front().line, "G268,1,");
  EXPECT_EQ(out.lines.back().line, "G231,1,R2,3,G231,1,");  // joined and completed by the radius loop

  SearchWorker worker;
  worker.Start(in);
  std::vector<ResultLine> copy;
  for (bool finished = false; !finished;)
    for (const SearchEvent& e : worker.TakeEvents()) {
      ApplySearchEvent(copy, e);
      finished = finished || e.kind == SearchEvent::Kind::Finished;
    }
  EXPECT_EQ(copy, out.lines);
  // Without the library nothing is checked.
  in.libraryDir.clear();
  for (const ResultLine& l : StartSearch(in).lines) EXPECT_FALSE(l.reach.has_value());
}

TEST(LineReach, ResultLinesReadAsLayingReadsThem) {
  const std::vector<LinePart> parts = ParseResultLine("24130,2,A,-3,B,x,C, 4,D,+1,ABCDEFGHIJKLMN,1,E");
  const std::vector<LinePart> want = {{"24130", 2}, {"A", -3}, {"B", 0},  {"C", 4},
                                      {"D", 1},     {"ABCDEFGHIJKL", 1}, {"E", 0}};
  EXPECT_EQ(parts, want);
  EXPECT_TRUE(ParseResultLine("").empty());
}

}  // namespace
}  // namespace zefkon::closing
