// The piece list from a library folder, its order and marks from LIBRARY.INI, and saving that file.
#include "closing/piece_list.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "library/library_test_support.h"
#include "model/cp1252.h"
#include "model/tracks.h"

namespace zefkon::closing {
namespace {

using zefkon::testing::ReadBytes;
using zefkon::testing::ScratchFolder;
using zefkon::testing::WriteBytes;
using zefkon::testing::WritePlanFile;

// Wraps one object in a plan file, which is the only form the folder reader counts as a piece.
void WritePiece(const std::string& path, std::unique_ptr<TZefObj> piece) {
  OwnedList list;
  list.push_back(std::move(piece));
  WritePlanFile(path, list);
}

// Texts and Ticks reduce entries to one column each, so a whole list can be compared in a single
// expectation.
std::vector<std::string> Texts(const std::vector<PieceEntry>& entries) {
  std::vector<std::string> t;
  for (const PieceEntry& e : entries) t.push_back(e.text);
  return t;
}
std::vector<bool> Ticks(const std::vector<PieceEntry>& entries) {
  std::vector<bool> t;
  for (const PieceEntry& e : entries) t.push_back(e.ticked);
  return t;
}

// A name fills the first nine columns, then comes the kind letter, then the value right-aligned to
// ten columns with two decimals. A curve adds " A" and its sweep in degrees. The kind letter reads
// in any case ("l"), and a ten-character name does not read back.
TEST(PieceEntries, FixedColumns) {
  EXPECT_EQ(StraightEntryText("G231", 231), "G231     L    231.00");
  EXPECT_EQ(CurveEntryText("R2", 437.5, 30), "R2       R    437.50 A     30.00");
  StraightEntry s;
  ASSERT_TRUE(ReadStraightEntry("G231     l    231.00", s));
  EXPECT_EQ(s.name, "G231");
  EXPECT_EQ(s.length, 231);
  CurveEntry c;
  ASSERT_TRUE(ReadCurveEntry(CurveEntryText("ABCDEFGHI", 360, 7.5), c));
  EXPECT_EQ(c.name, "ABCDEFGHI");
  EXPECT_EQ(c.radius, 360);
  EXPECT_EQ(c.sweepDegrees, 7.5);
  // Out of layout or unreadable: never a candidate.
  const char* bad[] = {"G231     L    2x1.00", "G231     R    231.00", "ABCDEFGHIJL    231.00", "G231     L", "",
                       "G231     L       nan", "G231     L       inf"};
  for (const char* t : bad) EXPECT_FALSE(ReadStraightEntry(t, s)) << t;
  EXPECT_FALSE(ReadCurveEntry("R2       R    437.50 A      x.00", c));
  EXPECT_FALSE(ReadCurveEntry(CurveEntryText("ABCDEFGHIJ", 360, 30), c));
}

// Only .sym files, with the extension in any case, that hold exactly one piece are listed. They
// are sorted by name ignoring case: B1, F1, g231, LONGNAME10, R2. The buffer stop and flexible
// track show as L with a length, and the turnout W1 is not listed. With no LIBRARY.INI, nothing is
// ticked.
TEST(PieceList, ReadFromTheFolderInNameOrder) {
  ScratchFolder dir;
  WritePiece(dir / "g231.sym", std::make_unique<TZefStraight>(231));
  WritePiece(dir / "B1.SYM", std::make_unique<TZefBumper>(80));
  WritePiece(dir / "R2.sym", std::make_unique<TZefCurve>(437.5, std::numbers::pi / 6));
  WritePiece(dir / "F1.sym", std::make_unique<TZefFlexTrack>(0, 0, 0, 500, 0, 0));
  WritePiece(dir / "W1.sym", std::make_unique<TZefSwitch>(230, 437.5, 0.3));
  WritePiece(dir / "LONGNAME10.sym", std::make_unique<TZefStraight>(100));
  // Not pieces: junk, an empty file, two objects, a file of another kind.
  WriteBytes(dir / "junk.sym", std::string("\x07ZefV0.0\xff\xff\x01garbage", 18));
  WriteBytes(dir / "empty.sym", "");
  OwnedList two;
  two.push_back(std::make_unique<TZefStraight>(10));
  two.push_back(std::make_unique<TZefStraight>(20));
  WritePlanFile(dir / "two.sym", two);
  // Same content as a piece, but the .txt extension keeps it out of the list.
  WritePiece(dir / "g119.txt", std::make_unique<TZefStraight>(119));
  const std::vector<PieceEntry> entries = ReadTracks(dir.path());
  EXPECT_EQ(Texts(entries),
            (std::vector<std::string>{"B1       L     80.00", "F1       L    500.00", "g231     L    231.00",
                                      "LONGNAME10L    100.00", "R2       R    437.50 A     30.00"}));
  EXPECT_EQ(Ticks(entries), std::vector<bool>(5, false));
}

// Names read from the closing list move their entries to the front in the list's order and tick
// them; all other entries keep their base order. A name ticks every entry it prefixes: G1 takes
// G1, G12 and G1A, but not g231.
TEST(PieceList, SortedAndTickedByTheClosingList) {
  const std::vector<PieceEntry> base = {{"G1       L    100.00", false},
                                        {"G12      L    120.00", false},
                                        {"R2       R    437.50 A     30.00", false},
                                        {"g231     L    231.00", false},
                                        {"G1A      L    110.00", false}};
  struct Case {
    const char* name;
    std::string file;
    std::vector<std::string> order;
    std::vector<bool> ticks;
  } cases[] = {
      {"prefix takes the later entries",
       "*\r\nR2\r\nG1\r\n",
       {"R2 ", "G1 ", "G12", "G1A", "g23"},
       {true, true, true, true, false}},
      {"case is ignored, only 8 characters count",
       "g231     L    231.00\r\nr2xxxxxxxxx\n",
       {"g23", "G1 ", "G12", "R2 ", "G1A"},
       {true, false, false, false, false}},
      {"only the first 8 characters of a line count",
       "G12LLLLLL\r\n",
       {"G1 ", "G12", "R2 ", "g23", "G1A"},
       {false, false, false, false, false}},
      {"unknown names, comments and blank lines are skipped",
       "*G1\r\n\r\n   \r\nXYZ\r\nG1A\r\n",
       {"G1A", "G1 ", "G12", "R2 ", "g23"},
       {true, false, false, false, false}},
      {"junk and a long line",
       std::string("\x01\xff\x00zz\n", 6) + std::string(100000, 'G') + "\nR2",
       {"R2 ", "G1 ", "G12", "g23", "G1A"},
       {true, false, false, false, false}},
  };
  for (const Case& c : cases) {
    // Each case sorts a fresh copy of base, so no earlier case's ticks carry over.
    std::vector<PieceEntry> entries = base;
    SortListBox(entries, ParseClosingListNames(c.file));
    std::vector<std::string> heads;
    for (const PieceEntry& e : entries) heads.push_back(e.text.substr(0, 3));
    EXPECT_EQ(heads, c.order) << c.name;
    EXPECT_EQ(Ticks(entries), c.ticks) << c.name;
  }
}

// "Library.ini" is found despite its spelling, which is why G119 starts ticked. Saving writes four
// header lines, then the ticked entries in the given order, with CRLF endings and Windows-1252
// bytes, under the name LIBRARY.INI.
TEST(ClosingList, SaveWritesTheTickedEntriesAndReadsBack) {
  ScratchFolder dir;
  WritePiece(dir / "G231.sym", std::make_unique<TZefStraight>(231));
  WritePiece(dir / "G119.sym", std::make_unique<TZefStraight>(119));
  WritePiece(dir / "R2.sym", std::make_unique<TZefCurve>(437.5, std::numbers::pi / 6));
  // An old list under another spelling is replaced, not joined by a second one.
  WriteBytes(dir / "Library.ini", "G119\r\n");
  std::vector<PieceEntry> entries = ReadTracks(dir.path());
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].text.substr(0, 4), "G119");
  EXPECT_TRUE(entries[0].ticked);
  // R2 ticked, G231 unticked, G119 ticked. Reading back, R2 and G119 come first and ticked, then
  // G231 unticked.
  entries = {{entries[2].text, true}, {entries[1].text, false}, {entries[0].text, true}};
  const SaveResult r = WriteClosingList(dir.path(), entries);
  EXPECT_TRUE(r.ok && r.written) << r.message;
  EXPECT_FALSE(std::filesystem::exists(dir / "Library.ini"));
  const std::string bytes = ReadBytes(dir / "LIBRARY.INI");
  EXPECT_EQ(bytes, Utf8ToCp1252("* Datei: LIBRARY.INI \r\n"
                                "* Enthält alle Gleise, die zum Schließen verwendet werden\r\n"
                                "* Unbedingt Formatierung beibehalten * = Kommentar\r\n"
                                "*\r\n"
                                "R2       R    437.50 A     30.00\r\n"
                                "G119     L    119.00\r\n"));
  EXPECT_NE(bytes.find('\xe4'), std::string::npos);  // "ä" as one Windows-1252 byte
  const std::vector<PieceEntry> again = ReadTracks(dir.path());
  EXPECT_EQ(Texts(again)[0].substr(0, 2), "R2");
  EXPECT_EQ(Ticks(again), (std::vector<bool>{true, true, false}));
}

// An empty entry list writes no file at all. A list with nothing ticked still writes the four
// header lines, so its four line breaks read back as no ticks.
TEST(ClosingList, NothingTickedAndNothingListed) {
  ScratchFolder dir;
  WritePiece(dir / "G231.sym", std::make_unique<TZefStraight>(231));
  std::vector<PieceEntry> entries = ReadTracks(dir.path());
  EXPECT_FALSE(WriteClosingList(dir.path(), {}).written);
  EXPECT_FALSE(std::filesystem::exists(dir / "LIBRARY.INI"));
  EXPECT_TRUE(WriteClosingList(dir.path(), entries).written);
  const std::string written = ReadBytes(dir / "LIBRARY.INI");
  EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 4);
  EXPECT_EQ(Ticks(ReadTracks(dir.path())), std::vector<bool>{false});
}

// A folder that does not exist gives ok false together with a message to show.
TEST(ClosingList, AFolderThatCannotTakeTheFileKeepsItsList) {
  ScratchFolder dir;
  const SaveResult r = WriteClosingList(dir / "missing/", {{"G231     L    231.00", true}});
  EXPECT_FALSE(r.ok);
  EXPECT_FALSE(r.message.empty());
}

// The kept corpus of the closing-list fuzz target: every input is read without fault.
TEST(ClosingList, FuzzCorpusReadsCleanly) {
  // Sorting may only reorder and tick, so every corpus file must leave both base entries in place.
  std::vector<PieceEntry> base = {{"G1       L    100.00", false}, {"R2       R    437.50 A     30.00", false}};
  int files = 0;
  for (const auto& f : std::filesystem::directory_iterator(ZEFKON_CLOSING_CORPUS)) {
    std::vector<PieceEntry> entries = base;
    SortListBox(entries, ParseClosingListNames(ReadBytes(f.path().string())));
    EXPECT_EQ(entries.size(), base.size());
    ++files;
  }
  // An empty corpus folder would pass the loop vacuously, so at least one file is required.
  EXPECT_GT(files, 0);
}

}  // namespace
}  // namespace zefkon::closing
