// The library commands of zefkon-tool: exit codes, messages, and nothing written on a fault.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>

#include "library_test_support.h"

namespace zefkon {
namespace {

namespace fs = std::filesystem;
using testing::ReadBytes;
using testing::ScratchFolder;
using testing::WriteBytes;

// Runs zefkon-tool with the arguments; returns its exit code, its error output in err.
int Tool(const std::string& args, const ScratchFolder& dir, std::string& err) {
  // stderr goes to a file in the scratch folder so the test can read it, and stdout is thrown
  // away.
  const std::string errFile = dir / "stderr.txt";
  // Leak detection is turned off for the child. Paths sit in single quotes so spaces in them
  // survive the shell.
  const std::string command =
      "ASAN_OPTIONS=detect_leaks=0 '" + std::string(ZEFKON_TOOL) + "' " + args + " 2>'" + errFile + "' >/dev/null";
  const int status = std::system(command.c_str());
  err = ReadBytes(errFile);
  // When the tool does not exit normally, for example when a signal ends it, the result is −1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ToolLibrary, MklibOnABadTableNamesTheLineAndWritesNothing) {
  ScratchFolder dir;
  WriteBytes(dir / "bad.tsv",
             "Bibliothek\tTest\nSchwellenbreite\t2.5\nSchwellenlänge\t30\nSchwellenabstand\t7\nGleisbreite\t18.5\n"
             "Schienenbreite\t1\nNummer\tArt\tMaße\tBezeichnung\nG1\tGerade\tL=10\tx\nB1\tBogen\tR=360\tx\n");
  std::string err;
  EXPECT_EQ(Tool("mklib '" + dir / "bad.tsv" + "' '" + dir / "LIB/TEST" + "'", dir, err), 1);
  EXPECT_EQ(err, dir / "bad.tsv" + ": Zeile 9: Das Maß \"W\" fehlt.\n");
  EXPECT_FALSE(fs::exists(dir / "LIB/TEST"));

  // The good table is the bad one cut before "B1\t", leaving only G1. mklib then writes G1's .sym
  // and .TXT files and LIBRARY.INI.
  WriteBytes(dir / "good.tsv", ReadBytes(dir / "bad.tsv").substr(0, ReadBytes(dir / "bad.tsv").rfind("B1\t")));
  EXPECT_EQ(Tool("mklib '" + dir / "good.tsv" + "' '" + dir / "LIB/TEST" + "'", dir, err), 0) << err;
  EXPECT_TRUE(fs::exists(dir / "LIB/TEST/G1.sym"));
  EXPECT_TRUE(fs::exists(dir / "LIB/TEST/G1.TXT"));
  EXPECT_TRUE(fs::exists(dir / "LIB/TEST/LIBRARY.INI"));
}

TEST(ToolLibrary, WrongArgumentsShowTheHelp) {
  ScratchFolder dir;
  std::string err;
  // A wrong number of arguments exits with 2 and prints that command's usage.
  EXPECT_EQ(Tool("mklib only-one", dir, err), 2);
  EXPECT_NE(err.find("Aufruf: zefkon-tool mklib TABELLE ORDNER"), std::string::npos) << err;
  EXPECT_EQ(Tool("mksample a b", dir, err), 2);
  // The argument count is right, but the folders hold no library, so the run exits with 1, names
  // the missing piece and writes no plan.
  EXPECT_EQ(Tool("mksample '" + dir / "LIB" + "' '" + dir / "SYM" + "' '" + dir / "OUT.GLP" + "'", dir, err), 1);
  EXPECT_NE(err.find("fehlt in der Bibliothek"), std::string::npos) << err;
  EXPECT_FALSE(fs::exists(dir / "OUT.GLP"));
}

TEST(ToolLibrary, ImportPrintsTheSummaryAndFailsWhenNothingImports) {
  ScratchFolder dir;
  WriteBytes(dir / "good.xtp",
             "CONTENTS Test H0\r\nTURNOUT HO \"M\tStraight\t100\"\r\n\tE 0 0 270\r\n\tE 3.937008 0 90\r\n"
             "\tS 0 0 0 0 3.937008 0\r\n\tP \"Normal\" 1\r\n\tEND\r\nTURNOUT HO \"M\tBroken\tB\"\r\n\tE 0 x 270\r\n"
             "\tEND\r\n");
  WriteBytes(dir / "bad.xtp", "CONTENTS nichts\r\n");
  const std::string out = dir / "stdout.txt";
  std::string err;
  const std::string command = "ASAN_OPTIONS=detect_leaks=0 '" + std::string(ZEFKON_TOOL) + "' import '" +
                              dir / "good.xtp" + "' '" + dir / "bad.xtp" + "' --into '" + dir / "LIB" + "' --detail >'" +
                              out + "' 2>'" + dir / "err.txt" + "'";
  const int status = std::system(command.c_str());
  err = ReadBytes(dir / "err.txt");
  EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0) << err;
  EXPECT_EQ(err, "good.xtp, Zeile 9: Das Gleis \"B\" (ab Zeile 8) wird übersprungen: ein Gleisende braucht x, y und Winkel.\n");
  const std::string summary = ReadBytes(out);
  EXPECT_NE(summary.find("Dateien: 2\nBibliotheken: 1\nGleise: 1\n  Gerade: 1\nZubehör: 0\nÜbersprungen: 1\n"),
            std::string::npos)
      << summary;
  // --detail: what each piece became and the rule that decided it.
  EXPECT_NE(summary.find("good.xtp, Zeile 2, \"100\": Gerade: Enden und Fahrwege wie in der Datei"), std::string::npos)
      << summary;
  // The library folder comes from the CONTENTS line with its space turned into "_", and the piece
  // file from its number "100".
  EXPECT_TRUE(fs::exists(dir / "LIB/Test_H0/100.sym"));

  // A file with no pieces makes the run exit with 1, and no target folder is created.
  EXPECT_EQ(Tool("import '" + dir / "bad.xtp" + "' --into '" + dir / "LIB2" + "'", dir, err), 1);
  EXPECT_FALSE(fs::exists(dir / "LIB2"));
  // Without --into the run is a usage error and exits with 2.
  EXPECT_EQ(Tool("import '" + dir / "good.xtp" + "'", dir, err), 2);
  EXPECT_NE(err.find("Aufruf: zefkon-tool import"), std::string::npos) << err;
}

}  // namespace
}  // namespace zefkon
