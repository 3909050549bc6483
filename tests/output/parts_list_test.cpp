// The parts list: counting, sorting and grouping, the dialog texts, printed lines and the export file.
#include "output/parts_list.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "output/output_plans.h"

namespace zefkon {
namespace {

using testing::NamedStraight;
using testing::NamedSymbol;

// Reads the file in binary mode, so CR LF pairs and single non-UTF-8 bytes reach the comparison
// exactly as they were written.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// One row of the grouping table: the objects to place, given by kind and name, the dialog lines
// expected for tracks and for accessories, and the two expected counts.
struct PlanCase {
  const char* what;
  std::vector<std::pair<char, std::string>> objects;  // 'T' track, 'S' symbol, 'B' baseboard (unnamed set), 'L' line
  std::vector<std::string> trackLines, symbolLines;
  int tracks, symbols;
};

// Each object goes 100 mm further along X, so the 100 mm straights abut without overlapping.
// Accessories sit at y 50. For 'B' and for any other kind letter the name is ignored: a baseboard
// is an empty set and the rest become plain lines.
OwnedList Build(const PlanCase& c) {
  OwnedList plan;
  double x = 0;
  for (const auto& [kind, name] : c.objects) {
    switch (kind) {
      case 'T': plan.push_back(NamedStraight(name, x, 0)); break;
      case 'S': plan.push_back(NamedSymbol(name, x, 50)); break;
      case 'B': plan.push_back(std::make_unique<TZefSet>()); break;
      default: plan.push_back(std::make_unique<TZefLine>(kBlack, x, 0, x + 5, 5, 1)); break;
    }
    x += 100;
  }
  return plan;
}

TEST(PartsList, GroupsAndCountsAsTheDialogShows) {
  // A listed name is padded with points to 20 characters before its count, so a two-character name
  // takes 18. The Latin-1 names show up UTF-8-encoded in the lines, yet are still padded by
  // characters, not bytes, and sort by their own byte values because only ASCII letters fold.
  const std::string dots20 = "....................";
  const PlanCase cases[] = {
      {"case-only differences sort together and never group",
       {{'T', "g231"}, {'T', "G231"}, {'T', "G231"}, {'T', "G230"}},
       {"G230................1", "G231................2", "g231................1"},
       {},
       4,
       0},
      {"an unnamed track is counted, not listed", {{'T', ""}, {'T', "G1"}}, {"G1..................1"}, {}, 2, 0},
      {"only unnamed tracks: counted, empty list", {{'T', ""}, {'T', ""}}, {}, {}, 2, 0},
      {"a baseboard and a plain line count as accessories",
       {{'B', ""}, {'L', ""}, {'S', "Haus"}},
       {},
       {"Haus................1"},
       0,
       3},
      {"a name of 25 characters is listed in full, its count right after",
       {{'T', "ABCDEFGHIJKLMNOPQRSTUVWXY"}},
       {"ABCDEFGHIJKLMNOPQRSTUVWXY1"},
       {},
       1,
       0},
      {"exactly 20 characters get no point", {{'S', "ABCDEFGHIJKLMNOPQRST"}}, {}, {"ABCDEFGHIJKLMNOPQRST1"}, 0, 1},
      {"symbols and tracks apart; folding only ASCII letters",
       {{'S', "b"}, {'S', "A"}, {'T', "\xe4x"}, {'T', "\xc4x"}, {'S', "_"}},
       {"\xc3\x84x" + dots20.substr(2) + "1", "\xc3\xa4x" + dots20.substr(2) + "1"},
       {"A...................1", "b...................1", "_...................1"},
       2,
       3},
      {"an empty plan", {}, {}, {}, 0, 0},
  };
  // The count labels count every object of their kind, named or not, while the lists hold only
  // named ones. So a case can expect two tracks and an empty list.
  for (const PlanCase& c : cases) {
    const OwnedList plan = Build(c);
    const PartsList p = ComputePartsList(plan);
    EXPECT_EQ(ListLines(p.tracks), c.trackLines) << c.what;
    EXPECT_EQ(ListLines(p.symbols), c.symbolLines) << c.what;
    EXPECT_EQ(TrackCountLabelText(p), "Anzahl Gleise: " + std::to_string(c.tracks)) << c.what;
    EXPECT_EQ(SymbolCountLabelText(p), "Anzahl Zubehör: " + std::to_string(c.symbols)) << c.what;
  }
}

TEST(PartsList, SizeAndLength) {
  OwnedList plan;
  // The first straight starts left of the origin, so the size must come from the extent of all
  // boxes rather than from the origin.
  plan.push_back(NamedStraight("G1", -10.4, 0, 100.9));
  plan.push_back(NamedStraight("G1", 200, 300.6, 100.9));
  const PartsList p = ComputePartsList(plan);
  // x from -10.4 to 300.9: 311.3 rounds to 311; y from 0 to 311.6 (the upper name label's box): 312.
  EXPECT_EQ(SizeLabelText(p), "Abmessung: 311x312");
  // 201.8 truncated.
  EXPECT_EQ(LengthLabelText(p), "Gleislänge: 201");

  // An empty plan and a plan of boxless sets must both give zero, not the inverted extent of an
  // empty box.
  const PartsList empty = ComputePartsList(OwnedList{});
  EXPECT_EQ(SizeLabelText(empty), "Abmessung: 0x0");
  EXPECT_EQ(LengthLabelText(empty), "Gleislänge: 0");
  // Objects without any box give 0 too, not the size of the empty box.
  OwnedList boxless;
  boxless.push_back(std::make_unique<TZefSet>());
  EXPECT_EQ(SizeLabelText(ComputePartsList(boxless)), "Abmessung: 0x0");
}

// Each entry line is the name indented by five spaces, then five spaces and the count. The Latin-1
// accessory name is expected back UTF-8-encoded.
TEST(PartsList, PrintedLines) {
  OwnedList plan;
  plan.push_back(NamedStraight("G231", 0, 0));
  plan.push_back(NamedStraight("G231", 100, 0));
  plan.push_back(
      NamedSymbol("Br\xfc"
                  "cke",
                  0, 100));
  const std::string stars = "     *************************************************************";
  const std::vector<std::string> want = {"",
                                         stars,
                                         "                             Zefkon Stückliste                   ",
                                         stars,
                                         "",
                                         "     Verwendete Gleise:",
                                         "",
                                         "     G231     2",
                                         "",
                                         "     Verwendetes Zubehör:",
                                         "",
                                         "     Brücke     1"};
  EXPECT_EQ(PrintedListLines(ComputePartsList(plan)), want);
  // With nothing in the plan, the banner and both section headings remain: the twelve expected
  // lines above minus the two entry lines.
  EXPECT_EQ(PrintedListLines(ComputePartsList(OwnedList{})).size(), 10u);
}

// What a spreadsheet needs to open the list without asking: the BOM marks UTF-8, a name holding
// the separator or a quote is quoted with the quote doubled, tracks come before accessories.
TEST(PartsList, CsvForSpreadsheets) {
  OwnedList plan;
  plan.push_back(NamedStraight("G231", 0, 0));
  plan.push_back(NamedStraight("G231", 100, 0));
  plan.push_back(NamedStraight("W;15 \"links\"", 200, 0));
  plan.push_back(NamedSymbol("Br\xfc"
                             "cke",
                             0, 100));
  // Rows end in CR LF. The Latin-1 name is converted to UTF-8, as in the dialog. An empty plan
  // still gets the BOM and the header row.
  EXPECT_EQ(PartsListCsv(ComputePartsList(plan)),
            "\xEF\xBB\xBFName;Anzahl;Art\r\n"
            "G231;2;Gleis\r\n"
            "\"W;15 \"\"links\"\"\";1;Gleis\r\n"
            "Brücke;1;Zubehör\r\n");
  EXPECT_EQ(PartsListCsv(ComputePartsList(OwnedList{})), "\xEF\xBB\xBFName;Anzahl;Art\r\n");
}

TEST(PartsList, PrintedPagesHoldWhatFits) {
  // Ten lines of 20 on a page of 100 fit five to a page, so pages start at 0 and 5. Zero lines
  // give no page at all.
  EXPECT_EQ(PrintedPageStarts(10, 20, 100), (std::vector<size_t>{0, 5}));
  EXPECT_EQ(PrintedPageStarts(5, 20, 100), (std::vector<size_t>{0}));
  EXPECT_EQ(PrintedPageStarts(0, 20, 100), (std::vector<size_t>{}));
  // A page lower than a line still takes one line, so printing always ends.
  EXPECT_EQ(PrintedPageStarts(3, 50, 10), (std::vector<size_t>{0, 1, 2}));
  // A line and page height of zero still advance one line per page instead of looping or dividing
  // by zero.
  EXPECT_EQ(PrintedPageStarts(2, 0, 0), (std::vector<size_t>{0, 1}));
}

class ExportFile : public ::testing::Test {
 protected:
  // Each test gets its own folder under the system temp directory, named from the random seed and
  // the test name, so parallel or repeated runs do not meet.
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("zefkon_export_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clearing first removes anything a crashed earlier run left behind.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  // Every test writes to the same fixed export name inside its own folder.
  std::string Path() const { return (dir_ / kExportFileName).string(); }
  std::filesystem::path dir_;
};

TEST_F(ExportFile, NamesInPlanOrderWithCrLf) {
  OwnedList plan;
  plan.push_back(NamedStraight("G231", 0, 0));
  // This unnamed straight carries no label and must give no line. The two G231 entries stay apart
  // because the export does not group.
  plan.push_back(NamedStraight("", 100, 0));
  plan.push_back(
      NamedSymbol("Br\xfc"
                  "cke",
                  0, 100));
  plan.push_back(NamedStraight("a", 200, 0));
  plan.push_back(NamedStraight("G231", 300, 0));
  const ExportStatus s = WriteExportFile(Path(), plan);
  EXPECT_TRUE(s.written);
  EXPECT_TRUE(s.message.empty());
  // Unsorted, ungrouped, the names' own bytes.
  EXPECT_EQ(ReadFile(Path()),
            "G231\r\nBr\xfc"
            "cke\r\na\r\nG231\r\n");
}

TEST_F(ExportFile, EmptyPlanLeavesAnExistingFileAlone) {
  // The file is written with content first, so the check can tell that an empty plan neither
  // truncates nor rewrites it.
  std::ofstream(Path()) << "old";
  const ExportStatus s = WriteExportFile(Path(), OwnedList{});
  EXPECT_FALSE(s.written);
  EXPECT_TRUE(s.message.empty());
  EXPECT_EQ(ReadFile(Path()), "old");
  std::filesystem::remove(Path());
  // With the file gone, an empty plan must not create one either.
  WriteExportFile(Path(), OwnedList{});
  EXPECT_FALSE(std::filesystem::exists(Path()));
}

TEST_F(ExportFile, FailureIsReportedAndNothingIsLost) {
  // A folder where the file should go: nothing can be written, and the folder stays.
  std::filesystem::create_directory(Path());
  std::ofstream(Path() + "/keep") << "kept";
  OwnedList plan;
  plan.push_back(NamedStraight("G1", 0, 0));
  const ExportStatus s = WriteExportFile(Path(), plan);
  EXPECT_FALSE(s.written);
  // rfind with position 0 only matches at the start, so this checks that the message begins with
  // the expected German text.
  EXPECT_EQ(s.message.rfind("Die Stückliste kann nicht nach", 0), 0u) << s.message;
  EXPECT_EQ(ReadFile(Path() + "/keep"), "kept");
}

// CALC.001 has a fixed name in whatever folder is current: a link planted there is replaced by
// the export, and the file it pointed to is never written.
TEST_F(ExportFile, ALinkPlantedAtTheNameIsReplacedNotWrittenThrough) {
  // The target lies next to the export name. After writing, the name must be a regular file with
  // the new content, and the target's bytes must be unchanged.
  const std::string victim = Path() + ".victim";
  std::ofstream(victim) << "victim";
  std::filesystem::create_symlink(victim, Path());
  OwnedList plan;
  plan.push_back(NamedStraight("G1", 0, 0));
  ASSERT_TRUE(WriteExportFile(Path(), plan).written);
  EXPECT_FALSE(std::filesystem::is_symlink(Path()));
  EXPECT_EQ(ReadFile(Path()), "G1\r\n");
  EXPECT_EQ(ReadFile(victim), "victim");
  std::filesystem::remove(victim);
}

}  // namespace
}  // namespace zefkon
