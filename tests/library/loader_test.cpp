// Library loaders: which piece files they accept, how they find them, and the info lines.
#include <gtest/gtest.h>

#include <functional>

#include "files/library.h"
#include "library_test_support.h"
#include "model/connect.h"
#include "model/drawing.h"
#include "model/tracks.h"

namespace zefkon {
namespace {

using testing::ScratchFolder;
using testing::WriteBytes;
using testing::WritePlanFile;

std::unique_ptr<TZefStraight> Straight(double length = 100) {
  auto t = std::make_unique<TZefStraight>(length, 2.5, 30, 7, 18.5, 1);
  t->AddItem(std::make_unique<TZefConnect>(nullptr, 0, 0, 30, 0, nullptr));
  t->AddItem(std::make_unique<TZefConnect>(nullptr, length, 0, 30, kPi, nullptr));
  t->AddItem(std::make_unique<TZefName>("G" + std::to_string(static_cast<int>(length)), length / 2, 0));
  return t;
}

std::unique_ptr<TZefSet> Tree() {
  auto s = std::make_unique<TZefSet>();
  s->AddItem(std::make_unique<TZefCircle>(32768, 0, 0, 30, 1));
  return s;
}

std::string PlanBytes(OwnedList list) {
  std::string bytes;
  TZefArchive::SerializePlan(list, bytes);
  return bytes;
}

template <class... T>
OwnedList ListOf(std::unique_ptr<T>... objects) {
  OwnedList list;
  (list.push_back(std::move(objects)), ...);
  return list;
}

// Every kind of file a piece loader may meet, with what the track and the accessory loader make of it.
TEST(PieceFile, AcceptsExactlyOneObjectOfTheRightClass) {
  struct Case {
    const char* what;
    std::function<std::string()> bytes;  // null: no file at all
    const char* trackReason;             // empty: accepted
    const char* symbolReason;
  };
  const std::string header(TZefArchive::kHeader);
  const Case cases[] = {
      {"one track", [] { return PlanBytes(ListOf(Straight())); }, "", ""},
      {"one plain set", [] { return PlanBytes(ListOf(Tree())); }, "Das Objekt ist kein Gleis", ""},
      {"a track and a set", [] { return PlanBytes(ListOf(Straight(), Tree())); },
       "Die Datei enthält mehr als ein Objekt", "Die Datei enthält mehr als ein Objekt"},
      {"two tracks", [] { return PlanBytes(ListOf(Straight(), Straight(50))); },
       "Die Datei enthält mehr als ein Objekt", "Die Datei enthält mehr als ein Objekt"},
      {"only settings", [] { return PlanBytes(ListOf(std::make_unique<TZefSetting>())); }, "Das Objekt ist kein Gleis",
       "Das Objekt ist kein Symbol"},
      {"header only", [&] { return header; }, "Die Datei enthält kein Objekt", "Die Datei enthält kein Objekt"},
      {"empty file", [] { return std::string(); }, "Keine Gleisplandatei", "Keine Gleisplandatei"},
      {"text file", [] { return std::string("R: 360.00\r\nA: 30.00\r\n"); }, "Keine Gleisplandatei",
       "Keine Gleisplandatei"},
      {"track cut short",
       [] {
         const std::string b = PlanBytes(ListOf(Straight()));
         return b.substr(0, b.size() - 20);
       },
       "Die Datei ist beschädigt", "Die Datei ist beschädigt"},
      {"missing file", nullptr, "Die Datei ist nicht vorhanden", "Die Datei ist nicht vorhanden"},
  };
  ScratchFolder dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir / "PIECE.sym";
    std::filesystem::remove(path);
    if (c.bytes) WriteBytes(path, c.bytes());
    for (bool track : {true, false}) {
      SCOPED_TRACE(track ? "track loader" : "accessory loader");
      const std::string reason = track ? c.trackReason : c.symbolReason;
      PieceCheck check = CheckPieceFile(path, track);
      EXPECT_EQ(check.reason, reason);
      EXPECT_EQ(check.object != nullptr, reason.empty());
    }
  }
}

TEST(PieceFile, LoadedPiecesAreUnjoinedWhateverTheFileSays) {
  auto t = Straight();
  auto* e0 = static_cast<TZefConnect*>(t->Items[0].get());
  auto* e1 = static_cast<TZefConnect*>(t->Items[1].get());
  // A piece whose two ends name each other: the file reads cleanly, but placing it would tie it to itself.
  e0->Partner = e1;
  e0->PartnerSet = t.get();
  e1->Partner = e0;
  e1->PartnerSet = t.get();
  ScratchFolder dir;
  WritePlanFile(dir / "G.sym", ListOf(std::move(t)));
  PieceCheck check = CheckPieceFile(dir / "G.sym", true);
  ASSERT_TRUE(check);
  auto* piece = AsA<TZefTrackSet>(check.object.get());
  ASSERT_NE(piece, nullptr);
  EXPECT_EQ(piece->EndCount(), 2);
  EXPECT_EQ(piece->ConnectedEndCount(), 0);
  for (TZefConnect* e = piece->FirstEnd(); e; e = piece->NextEnd(e)) EXPECT_EQ(e->Partner, nullptr);
}

// The library folder and the piece file are found in any case; an exact match wins.
TEST(PieceLookup, FolderAndFileInAnyCase) {
  ScratchFolder lib;
  WritePlanFile(lib / "GLEISE/24130.SYM", ListOf(Straight(130)));
  WritePlanFile(lib / "GLEISE/g1.sym", ListOf(Straight(1)));
  WritePlanFile(lib / "GLEISE/G1.SYM", ListOf(Straight(2)));
  WritePlanFile(lib / "Baum.sym", ListOf(Tree()));
  WritePlanFile(lib / "GLEISE/ODD.sym", ListOf(Straight(3)));
  WritePlanFile(lib / "gleise/ODD.sym", ListOf(Straight(4)));

  auto length = [](const ObjPtr& o) {
    const auto* s = AsA<TZefStraight>(o.get());
    return s ? s->Length : -1.0;
  };
  struct Case {
    const char* library;
    const char* name;
    double length;  // -1: not found
  };
  const Case cases[] = {
      {"GLEISE", "24130", 130},                            // ".SYM" found for ".sym"
      {"gleise", "ODD", 4},                                // exact folder first
      {"GLEISE", "ODD", 3},     {"Gleise", "24130", 130},  // no exact folder: the folder in another case
      {"GLEISE", "g1", 1},                                 // exact file first
      {"GLEISE", "G1", 2},      {"GLEISE", "NONE", -1},
      {"OTHER", "24130", -1},   {"GLEISE", "../Baum", -1},  // a name never reaches outside the library
      {"..", "Baum", -1},       {"GLEISE", "", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.library) + "/" + c.name);
    EXPECT_EQ(length(LoadTrackPiece(lib.path(), c.library, c.name)), c.length);
  }
  // The accessory loader looks for ".SYM" and takes ".sym" too; a track is also a set.
  EXPECT_NE(LoadSymbolPiece(lib.path(), "BAUM"), nullptr);
  EXPECT_NE(LoadSymbolPiece(lib.path() + "GLEISE", "24130"), nullptr);
  EXPECT_EQ(LoadSymbolPiece(lib.path(), "Busch"), nullptr);
  // A folder value without its closing "/" is the same folder.
  EXPECT_EQ(length(LoadTrackPiece(lib.path().substr(0, lib.path().size() - 1), "GLEISE", "24130")), 130);
}

TEST(PieceLookup, FindsOnlyEntriesOfTheAskedKind) {
  ScratchFolder dir;
  std::filesystem::create_directories(dir / "piece.sym");  // a folder named like a piece
  WriteBytes(dir / "LIB", "a file named like a library");
  EXPECT_EQ(FindEntryNoCase(dir.path(), "PIECE.SYM", EntryType::File), "");
  EXPECT_EQ(FindEntryNoCase(dir.path(), "PIECE.SYM", EntryType::Folder), dir / "piece.sym");
  EXPECT_EQ(FindEntryNoCase(dir.path(), "lib", EntryType::Folder), "");
  EXPECT_EQ(FindEntryNoCase(dir.path(), "lib", EntryType::File), dir / "LIB");
}

TEST(InfoLines, FromTheInfoFileBesideThePiece) {
  ScratchFolder dir;
  // A folder with a dot: only the file's own extension is replaced.
  const std::string piece = dir / "lib.v2/24130.sym";
  WritePlanFile(piece, ListOf(Straight()));
  WriteBytes(dir / "lib.v2/24130.txt", "Gebogenes Gleis\r\nL\xe4nge 100 mm\n\nletzte Zeile");
  WriteBytes(dir / "lib.TXT", "the folder's name with TXT: not the info file");

  EXPECT_EQ(FindInfoFile(piece), dir / "lib.v2/24130.txt");
  const std::vector<std::string> expected = {"Gebogenes Gleis", "L\xe4nge 100 mm", "", "letzte Zeile"};
  EXPECT_EQ(ReadInfoLines(FindInfoFile(piece)), expected);
  // The info file wins over the piece's own info text.
  TZefCurve curve(360, kPi / 6);
  EXPECT_EQ(PieceInfoLines(piece, &curve), expected);

  // Without an info file the piece's info text gives the lines.
  const std::string bare = dir / "lib.v2/24131.sym";
  WritePlanFile(bare, ListOf(Straight()));
  EXPECT_EQ(FindInfoFile(bare), "");
  EXPECT_EQ(PieceInfoLines(bare, &curve), (std::vector<std::string>{"R: 360,00", "A: 30,00"}));
  EXPECT_TRUE(PieceInfoLines(bare, nullptr).empty());
  TZefSet plain;
  EXPECT_TRUE(PieceInfoLines(bare, &plain).empty());
}

TEST(InfoLines, SplitAtCommas) {
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"", {}},
      {"-", {"-"}},
      {"L: 230.00", {"L: 230.00"}},
      {"R: 360.00,A: 30.00", {"R: 360.00", "A: 30.00"}},
      {"L: 188.30,R: 437.50,A: 24.30", {"L: 188.30", "R: 437.50", "A: 24.30"}},
      {"a,,b,", {"a", "", "b", ""}},
  };
  for (const Case& c : cases) EXPECT_EQ(InfoLinesFromText(c.text), c.lines) << c.text;
}

}  // namespace
}  // namespace zefkon
