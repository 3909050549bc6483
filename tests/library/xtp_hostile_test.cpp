// An import nothing can break: earlier folders with link loops, source notes that are no small
// file, files that would write without end or report millions of faults, thousands of equal
// part numbers, pieces no one could lay, and the scratch folders of a killed import.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <set>

#include "files/folder_removal.h"
#include "files/xtp_import.h"
#include "library_test_support.h"

namespace zefkon {
namespace {

namespace fs = std::filesystem;
using testing::ReadBytes;
using testing::ScratchFolder;
using testing::WriteBytes;

// A straight of 100 mm (ends in inches, pointing out of the piece clockwise from +y) and a shed.
const std::string kFile =
    "CONTENTS Test-Gleis H0\r\n"
    "TURNOUT HO \"Maker\tStraight 100\t100\"\r\n"
    "\tP \"Normal\" 1\r\n\tE 0 0 270\r\n\tE 3.937008 0 90\r\n\tS 0 0 0 0 3.937008 0\r\n\tEND\r\n"
    "STRUCTURE HO \"Maker\tShed\tS1\"\r\n\tL 0 0 0 0 1 1\r\n\tEND\r\n";

std::set<std::string> Entries(const std::string& dir) {
  std::set<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.insert(e.path().filename().string());
  return out;
}

bool Contains(const std::vector<std::string>& messages, const std::string& part) {
  for (const std::string& m : messages)
    if (m.find(part) != std::string::npos) return true;
  return false;
}

std::string Joined(const std::vector<std::string>& messages) {
  std::string s;
  for (const std::string& m : messages) s += m + "\n";
  return s;
}

TEST(XtpHostile, LinkLoopsInAnEarlierImportEndInAMessageAndLoseNothing) {
  ScratchFolder dir;
  WriteBytes(dir / "in/test.xtp", kFile);
  XtpImportSummary first;
  ASSERT_TRUE(ImportXtpFile(dir / "in/test.xtp", dir / "LIB", dir / "SYM", first));
  // A link to itself among the pieces, and the accessories' folder replaced by a loop of two links.
  fs::create_symlink("loop.sym", dir / "LIB/Test-Gleis_H0/loop.sym");
  fs::rename(dir / "SYM/Test-Gleis_H0", dir / "SYM/kept");
  fs::create_symlink("Test-Gleis_H0_b", dir / "SYM/Test-Gleis_H0");
  fs::create_symlink("Test-Gleis_H0", dir / "SYM/Test-Gleis_H0_b");

  XtpImportSummary again;
  EXPECT_TRUE(ImportXtpFileSafely(dir / "in/test.xtp", dir / "LIB", dir / "SYM", again));
  // The library with the loop is not replaced and says why; the accessories get a folder of their own.
  EXPECT_TRUE(Contains(again.messages, "(loop.sym); er wird nicht ersetzt")) << Joined(again.messages);
  EXPECT_EQ(again.pieces, 0);
  EXPECT_TRUE(fs::exists(dir / "LIB/Test-Gleis_H0/100.sym"));
  EXPECT_TRUE(fs::exists(dir / "SYM/Test-Gleis_H0_2/S1.SYM"));
  EXPECT_TRUE(fs::exists(dir / "SYM/kept/S1.SYM"));
  EXPECT_TRUE(fs::is_symlink(dir / "SYM/Test-Gleis_H0"));
}

// The note names the file a folder came from; anything but a small regular file says nothing, so
// the folder counts as another file's: it stays, and the import takes the next free name. Were
// the note read as before, the FIFO would block and /dev/zero fill the memory for ever.
TEST(XtpHostile, ASourceNoteThatIsNoSmallRegularFileIsNotReadAndItsFolderStays) {
  const std::pair<const char*, std::function<void(const std::string&)>> cases[] = {
      {"/dev/zero", [](const std::string& p) { fs::create_symlink("/dev/zero", p); }},
      {"FIFO", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
      {"Schleife", [](const std::string& p) { fs::create_symlink(p, p); }},
      {"Ordner", [](const std::string& p) { fs::create_directory(p); }},
      {"zu groß", [](const std::string& p) { WriteBytes(p, "test.xtp\r\n" + std::string(100000, 'x')); }},
  };
  for (const auto& [name, make] : cases) {
    SCOPED_TRACE(name);
    ScratchFolder dir;
    WriteBytes(dir / "in/test.xtp", kFile);
    XtpImportSummary sum;
    ASSERT_TRUE(ImportXtpFile(dir / "in/test.xtp", dir / "LIB", "", sum));
    const std::string note = dir / "LIB/Test-Gleis_H0/_QUELLE.TXT";
    fs::remove(note);
    make(note);
    ASSERT_TRUE(ImportXtpFile(dir / "in/test.xtp", dir / "LIB", "", sum)) << Joined(sum.messages);
    EXPECT_TRUE(fs::exists(dir / "LIB/Test-Gleis_H0/100.sym"));
    EXPECT_EQ(ReadBytes(dir / "LIB/Test-Gleis_H0_2/_QUELLE.TXT"), "test.xtp\r\n");
  }
}

// 28 arcs of nearly a full circle, 2.5 m across, per accessory: about 10,000 lines each. A
// hundred of them, 90 kB of file, would write far more than a library may hold.
std::string ArcFile(int structures) {
  std::string f = "CONTENTS Boegen\r\n";
  for (int i = 0; i < structures; ++i) {
    f += "STRUCTURE HO \"Maker\tArcs\tA" + std::to_string(i) + "\"\r\n";
    for (int k = 0; k < 28; ++k) f += "\tA 0 0 100 0 0 0 359.9\r\n";
    f += "\tEND\r\n";
  }
  return f;
}

TEST(XtpHostile, WhatOneFileMayWriteIsBoundedAndTheRestIsRefusedWithAMessage) {
  const XtpFile file = ReadXtp(ArcFile(100), "boegen.xtp");
  ASSERT_EQ(file.definitions.size(), 100u);
  XtpLibraryFiles lib;
  XtpImportSummary sum;
  ConvertXtp(file, "boegen.xtp", lib, sum);
  std::size_t bytes = 0;
  for (const OutputFile& f : lib.symbols) bytes += f.bytes.size();
  EXPECT_LE(bytes, kXtpMaxOutputBytes);
  EXPECT_GT(sum.symbols, 10);
  EXPECT_LT(sum.symbols, 100);
  // Every definition is either written or counted as left out, and one message says so.
  EXPECT_EQ(sum.symbols + sum.skipped, 100);
  ASSERT_EQ(sum.messages.size(), 1u);
  EXPECT_NE(sum.messages[0].find("übrigen Definitionen (" + std::to_string(sum.skipped) + ") werden übersprungen"),
            std::string::npos)
      << sum.messages[0];
}

TEST(XtpHostile, MillionsOfBadLinesKeepTheFirstHundredMessagesAndCountTheRest) {
  std::string bytes;
  const int lines = 200000;
  for (int i = 0; i < lines; ++i) bytes += "BOGUS\n";
  const XtpFile file = ReadXtp(bytes, "viel.xtp");
  ASSERT_EQ(file.messages.size(), kXtpMaxMessages);
  EXPECT_EQ(file.unlisted, lines - 100);
  EXPECT_NE(file.messages.back().find("viel.xtp, Zeile 100: unbekannte Zeile"), std::string::npos);
  // The summary keeps the bound over all files and carries the count on.
  XtpImportSummary sum;
  for (int k = 0; k < 2; ++k) {
    XtpLibraryFiles lib;
    ConvertXtp(file, "viel.xtp", lib, sum);
  }
  EXPECT_EQ(sum.messages.size(), kXtpMaxMessages);
  EXPECT_EQ(sum.unlisted, 2 * lines - 100);
}

// Naming is linear: the next number for a name is remembered, not searched from 2 each time.
// (bench_xtp times 20,000 such definitions.)
TEST(XtpHostile, ThousandsOfEqualPartNumbersGetNumberedNamesInOrder) {
  StemSet used{"LIBRARY"};
  for (int i = 1; i <= 20000; ++i)
    ASSERT_EQ(UniqueStem("X", used, 8), i == 1 ? std::string("X") : "X_" + std::to_string(i));
  EXPECT_EQ(UniqueStem("library", used, 8), "LIBRAR_2");
  // A name a numbered one took already is passed over.
  EXPECT_EQ(UniqueStem("X_20001", used, 8), "X_20001");
  EXPECT_EQ(UniqueStem("X", used, 8), "X_20002");

  // Through the conversion: a definition left out does not use up a number.
  std::string f = "CONTENTS Gleiche\r\n";
  const std::string straight = "\tE 0 0 270\r\n\tE 3.937008 0 90\r\n\tS 0 0 0 0 3.937008 0\r\n\tEND\r\n";
  const int count = 2000;
  for (int i = 0; i < count; ++i) {
    f += "TURNOUT HO \"M\tGerade\t24064\"\r\n" + straight;
    if (i == 0) f += "TURNOUT HO \"M\tPunkt\t24064\"\r\n\tE 0 0 90\r\n\tE 0 0 90\r\n\tEND\r\n";
  }
  XtpLibraryFiles lib;
  XtpImportSummary sum;
  ConvertXtp(ReadXtp(f, "gleich.xtp"), "gleich.xtp", lib, sum);
  EXPECT_EQ(sum.pieces, count);
  EXPECT_EQ(sum.skipped, 1);
  std::set<std::string> names;
  for (const OutputFile& o : lib.tracks) names.insert(o.name);
  EXPECT_EQ(names.size(), lib.tracks.size());
  EXPECT_TRUE(names.count("24064.sym"));
  EXPECT_TRUE(names.count("24064_2.sym"));
  EXPECT_TRUE(names.count("240_2000.sym"));
  EXPECT_FALSE(names.count("240_2001.sym"));
}

TEST(XtpHostile, PiecesNoOneCouldLayAreLeftOutWithTheReason) {
  const struct {
    const char* name;
    std::string body;
    const char* reason;
  } cases[] = {
      {"two ends on one point facing one way", "\tE 0 0 90\r\n\tE 0 0 90\r\n\tS 0 0 0 0 1 0\r\n",
       "zwei seiner Enden liegen auf einem Punkt und zeigen in dieselbe Richtung"},
      {"three ends, two of them the same", "\tE 0 0 270\r\n\tE 1 0 90\r\n\tE 1 0 90\r\n\tS 0 0 0 0 1 0\r\n",
       "zwei seiner Enden liegen auf einem Punkt"},
      {"1e-320 inch long", "\tE 0 0 270\r\n\tE 1e-320 0 90\r\n\tS 0 0 0 0 1e-320 0\r\n", "es ist kürzer als 0,1 mm"},
      {"no length at all", "\tE 0 0 270\r\n\tE 0 0 90\r\n\tS 0 0 0 0 0 0\r\n", "es ist kürzer als 0,1 mm"},
      {"a buffer stop of a thousandth of an inch", "\tE 0 0 270\r\n\tS 0 0 0 0 0.001 0\r\n", "es ist kürzer als 0,1 mm"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const XtpFile file = ReadXtp("TURNOUT HO \"M\tSchlecht\t99\"\r\n" + c.body + "\tEND\r\n", "s.xtp");
    XtpLibraryFiles lib;
    XtpImportSummary sum;
    ConvertXtp(file, "s.xtp", lib, sum);
    EXPECT_EQ(sum.pieces, 0);
    EXPECT_EQ(sum.skipped, 1);
    EXPECT_TRUE(Contains(sum.messages, std::string("s.xtp, Zeile 1: Das Gleis \"99\" wird übersprungen: ") + c.reason))
        << Joined(sum.messages);
  }
}

TEST(XtpHostile, ScratchFolderNamesCarryTheirProcess) {
  const std::pair<const char*, long> cases[] = {
      {".Name.neu.123.4", 123}, {".Name.alt.123.4", 123}, {"Name.neu.123", 123}, {".A_b-c.neu.7.1", 7},
      {"Plan.alt.2019", 0},     {"Name.neu", 0},          {".neu.12.3", 0},      {".Name.neu.x.3", 0},
      {"Name", 0},              {"Name.neu.", 0},         {".Name.tmp.1.2", 0},
  };
  for (const auto& [name, pid] : cases) EXPECT_EQ(ScratchFolderProcess(name), pid) << name;
  const std::string scratch = ScratchFolderFor("/a/LIB/Name", "neu");
  EXPECT_EQ(scratch.rfind("/a/LIB/.Name.neu." + std::to_string(::getpid()) + ".", 0), 0u) << scratch;
  EXPECT_NE(ScratchFolderFor("/a/LIB/Name", "neu"), scratch);
}

// kill -9 during an import leaves its scratch folders; the next import into the folder removes
// those of processes that are gone and hold nothing but library files.
TEST(XtpHostile, TheNextImportRemovesTheScratchFoldersOfKilledImports) {
  ScratchFolder dir;
  const std::string gone = "999999999";  // beyond any process number
  WriteBytes(dir / ("LIB/.Halb.neu." + gone + ".3/A.sym"), "x");
  WriteBytes(dir / ("LIB/.Halb.neu." + gone + ".3/A.TXT"), "x");
  WriteBytes(dir / ("LIB/.Halb.alt." + gone + ".4/LIBRARY.INI"), "x");
  WriteBytes(dir / ("LIB/Frueher.neu." + gone + "/B.sym"), "x");
  WriteBytes(dir / ("LIB/Brief.neu." + gone + "/brief.doc"), "mine");
  WriteBytes(dir / "LIB/Laeuft.neu.1/C.sym", "x");  // process 1 always runs
  WriteBytes(dir / "in/test.xtp", kFile);
  XtpImportSummary sum;
  ASSERT_TRUE(ImportXtpFile(dir / "in/test.xtp", dir / "LIB", "", sum));
  WaitForFolderRemovals();
  EXPECT_EQ(Entries(dir / "LIB"),
            (std::set<std::string>{"Test-Gleis_H0", "Brief.neu." + gone, "Laeuft.neu.1"}));
  // Replacing the library leaves nothing beside it once the old one is removed.
  ASSERT_TRUE(ImportXtpFile(dir / "in/test.xtp", dir / "LIB", "", sum));
  WaitForFolderRemovals();
  EXPECT_EQ(Entries(dir / "LIB"),
            (std::set<std::string>{"Test-Gleis_H0", "Brief.neu." + gone, "Laeuft.neu.1"}));
  EXPECT_EQ(Entries(dir / "LIB/Test-Gleis_H0"),
            (std::set<std::string>{"100.sym", "100.TXT", "LIBRARY.INI", "_QUELLE.TXT"}));
}

}  // namespace
}  // namespace zefkon
