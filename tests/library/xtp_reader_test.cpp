// The parameter-file reader: every line kind of a small file, and hostile definitions skipped with file, line and reason.
#include <gtest/gtest.h>

#include <string>

#include "files/xtp_reader.h"

namespace zefkon {
namespace {

// Two good definitions around a place for a bad one; lines joined with CR LF.
std::string WithLines(std::initializer_list<std::string> lines) {
  std::string s;
  // The last line also gets CR LF, so pieces built by this helper can be concatenated and every
  // line stays whole.
  for (const std::string& l : lines) s += l + "\r\n";
  return s;
}

const std::string kGoodFirst = WithLines({"CONTENTS Test", "TURNOUT HO \"Maker\tGood one\t1\"", "\tE 0 0 270",
                                          "\tE 4 0 90", "\tS 0 0 0 0 4 0", "\tEND"});
// Ends in END and is appended after the bad block, so the test can see that reading resumes after
// the skipped definition.
const std::string kGoodLast = WithLines({"TURNOUT HO \"Maker\tGood two\t2\"", "\tE 0 0 270", "\tE 2 0 90",
                                         "\tS 0 0 0 0 2 0", "\tEND"});

TEST(XtpReader, ReadsEveryLineKindOfASmallFile) {
  // Latin-1 title (0xE4), CR LF, headings, comments, every segment kind, a structure.
  const std::string file = WithLines({
      "CONTENTS M\xE4rklin Test",
      "# a comment",
      "SUBCONTENTS Gerade",
      "TURNOUT HO \"M\xE4rklin C\tGerade 64.3mm\t24064\"",
      "\tU \"Straight Section\" \"x\" 2.531496",
      "\tP \"Normal\" 1 2 0 3",
      "\tE 0.000000 0.000000 270.000000",
      "\tT 1 2.531496 0.000000 90.000000",
      "\tS 0 0.000000 0.000000 0.000000 2.531496 0.000000",
      "\tC 0 0 -19.35 0 19.35 150 30",
      "\tL 8421376 0.030000 0.000000 0.787400 2.531496 0.787400",
      "\tL3 255 0.03 1 2 0 3 4 0",
      "\tA3 0 0.04 2 1 1 0 10 20",
      "\tA 0 0.04 2 1 1 10 20",
      "\tG3 16711680 0 0.5 1 2 0",
      "\tF3 14737632 0.000000 3",
      "\t\t0 0 0",
      "\t\t1 0 0",
      "\t\t1 1 0",
      "\tY 0 0 2",
      "\t\t0 0",
      "\t\t5 5",
      "\tZ 0 1.5 2.5 90 0 12 \"Text \"\"quoted\"\"\"",
      "\tX adjustable 0.5 6",
      "\tD 0.1 0.2",
      "\tEND",
      "CARPART HO \"a car\" 1 2 3",
      "CARPROTO \"Box\" 0 1 2",
      "\tF3 255 0 2",
      "\t\t0 0 0",
      "\t\t1 1 0",
      "\tEND",
      "STRUCTURE HO \"Maker\tShed\t99\"",
      "\tL3 0 0.01 0 0 0 1 0 0",
      "\tEND",
      "ENDCONTENTS",
  });
  // The second argument is the file name that messages quote.
  const XtpFile f = ReadXtp(file, "t.xtp");
  EXPECT_TRUE(f.messages.empty()) << f.messages.front();
  EXPECT_EQ(f.contents, "M\xE4rklin Test");
  // Only the TURNOUT and the STRUCTURE become definitions. CONTENTS, SUBCONTENTS, comment lines
  // and the CARPART and CARPROTO blocks add none.
  ASSERT_EQ(f.definitions.size(), 2u);
  const XtpDefinition& t = f.definitions[0];
  EXPECT_FALSE(t.structure);
  // Line numbers count from 1 and include comment and heading lines, so the TURNOUT heading is the
  // fourth line.
  EXPECT_EQ(t.line, 4);
  EXPECT_EQ(t.scale, "HO");
  EXPECT_EQ(t.maker, "M\xE4rklin C");
  EXPECT_EQ(t.description, "Gerade 64.3mm");
  EXPECT_EQ(t.partNumber, "24064");
  ASSERT_EQ(t.paths.size(), 1u);
  EXPECT_EQ(t.paths[0].name, "Normal");
  EXPECT_EQ(t.paths[0].segments, (std::vector<int>{1, 2, 0, 3}));
  // Both the E line and the T line become ends, in file order, so ends[1] comes from the T line.
  ASSERT_EQ(t.ends.size(), 2u);
  EXPECT_DOUBLE_EQ(t.ends[1].x, 2.531496);
  EXPECT_DOUBLE_EQ(t.ends[1].angle, 90);
  // Ten segments in file order: S, C, L, L3, A3, A, G3, F3, Y and Z. The U, P, E, T, X and D lines
  // add none, which fixes the indices used below.
  ASSERT_EQ(t.segments.size(), 10u);
  EXPECT_EQ(t.segments[0].kind, XtpSegKind::Straight);
  EXPECT_DOUBLE_EQ(t.segments[0].p2.x, 2.531496);
  const XtpSegment& c = t.segments[1];
  EXPECT_EQ(c.kind, XtpSegKind::Curve);
  // The sign of the radius is kept as written.
  EXPECT_DOUBLE_EQ(c.radius, -19.35);
  EXPECT_DOUBLE_EQ(c.centre.y, 19.35);
  EXPECT_DOUBLE_EQ(c.a0, 150);
  EXPECT_DOUBLE_EQ(c.a1, 30);
  EXPECT_EQ(t.segments[2].color, 8421376u);
  // The height after each point of a versioned line is passed over.
  EXPECT_DOUBLE_EQ(t.segments[3].p2.x, 3);
  EXPECT_DOUBLE_EQ(t.segments[3].p2.y, 4);
  // The versioned A3 line and the plain A line give the same arc angles.
  for (int i : {4, 5}) {
    EXPECT_EQ(t.segments[i].kind, XtpSegKind::Arc);
    EXPECT_DOUBLE_EQ(t.segments[i].a0, 10);
    EXPECT_DOUBLE_EQ(t.segments[i].a1, 20);
  }
  EXPECT_EQ(t.segments[6].kind, XtpSegKind::Disc);
  EXPECT_DOUBLE_EQ(t.segments[6].centre.y, 2);
  // The polygon keeps the three continuation lines after F3, the ones starting with two tabs.
  EXPECT_EQ(t.segments[7].kind, XtpSegKind::Polygon);
  EXPECT_EQ(t.segments[7].points.size(), 3u);
  EXPECT_EQ(t.segments[8].kind, XtpSegKind::Polyline);
  EXPECT_DOUBLE_EQ(t.segments[8].points[1].y, 5);
  EXPECT_TRUE(f.definitions[1].structure);
  EXPECT_EQ(f.definitions[1].description, "Shed");
}

TEST(XtpReader, TakesUtf8LinesAsUtf8AndLfLineEnds) {
  // The UTF-8 bytes C3 A4 are expected back as the single Latin-1 byte 0xE4, and a bare LF also
  // ends a line.
  const XtpFile f = ReadXtp("CONTENTS M\xC3\xA4rklin\nTURNOUT HO \"M\xC3\xA4rklin\tx\t1\"\n\tE 0 0 270\n\tEND\n", "u.xtp");
  EXPECT_EQ(f.contents, "M\xE4rklin");
  ASSERT_EQ(f.definitions.size(), 1u);
  EXPECT_EQ(f.definitions[0].maker, "M\xE4rklin");
}

// One hostile definition body, inserted between the two good definitions.
struct BadCase {
  const char* name;
  std::string lines;   // the bad definition's body lines, after its heading
  int line;            // the line the message names
  const char* reason;  // part of the message
};

class XtpBadDefinition : public ::testing::TestWithParam<BadCase> {};

TEST_P(XtpBadDefinition, IsSkippedWithFileLineAndReasonAndTheRestIsRead) {
  const BadCase& c = GetParam();
  // The bad definition's heading is line 7, after the six lines of the first good one.
  const std::string file = kGoodFirst + "TURNOUT HO \"Maker\tBad\tB1\"\r\n" + c.lines + kGoodLast;
  const XtpFile f = ReadXtp(file, "bad.xtp");
  // Both good definitions survive in every case, so the bad one is dropped without taking its
  // neighbours with it.
  ASSERT_EQ(f.definitions.size(), 2u) << c.name;
  EXPECT_EQ(f.definitions[0].partNumber, "1");
  EXPECT_EQ(f.definitions[1].partNumber, "2");
  // skipped counts dropped definitions, one here.
  EXPECT_EQ(f.skipped, 1);
  ASSERT_EQ(f.messages.size(), 1u);
  const std::string& m = f.messages[0];
  // rfind at position 0 checks that the message starts with the file name and the line number.
  EXPECT_EQ(m.rfind("bad.xtp, Zeile " + std::to_string(c.line) + ": ", 0), 0u) << m;
  // The message also quotes the bad definition's part number.
  EXPECT_NE(m.find("\"B1\""), std::string::npos) << m;
  EXPECT_NE(m.find(c.reason), std::string::npos) << m;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, XtpBadDefinition,
    ::testing::Values(
        BadCase{"truncated", "\tE 0 0 270\r\n", 9, "vor END beginnt die nächste Definition"},
        BadCase{"word", "\tE 0 abc 270\r\n\tEND\r\n", 8, "ein Gleisende braucht"},
        BadCase{"nan", "\tS 0 0 0 0 nan 0\r\n\tEND\r\n", 8, "eine Zeile S braucht"},
        BadCase{"inf", "\tE inf 0 270\r\n\tEND\r\n", 8, "ein Gleisende braucht"},
        BadCase{"huge", "\tS 0 0 0 0 1e9 0\r\n\tEND\r\n", 8, "weit außerhalb"},
        BadCase{"huge radius", "\tC 0 0 1e300 0 0 0 30\r\n\tEND\r\n", 8, "weit außerhalb"},
        BadCase{"unknown kind", "\tE 0 0 270\r\n\tK 1 2 3\r\n\tEND\r\n", 9, "unbekannte Zeilenart \"K\""},
        BadCase{"unknown version", "\tL77 0 0 0 0 1 1\r\n\tEND\r\n", 8, "unbekannte Zeilenart \"L77\""},
        BadCase{"not latin-1", "\tZ 0 0 0 0 0 12 \"a\x85\"\r\n\tEND\r\n", 8, "das Byte 0x85"},
        BadCase{"control", std::string("\tE 0 0\x01 270\r\n\tEND\r\n"), 8, "das Byte 0x01"},
        BadCase{"absurd count", "\tF3 0 0 999999999\r\n\tEND\r\n", 8, "die Zahl der Punkte ist unsinnig"},
        BadCase{"missing points", "\tF3 0 0 5\r\n\t\t0 0 0\r\n\t\t1 0 0\r\n\tEND\r\n", 11, "es fehlen Punkte"},
        BadCase{"too few numbers", "\tC 0 0 1 2\r\n\tEND\r\n", 8, "eine Zeile C braucht"},
        BadCase{"quote", "\tP \"Normal 1\r\n\tEND\r\n", 8, "Anführungszeichen"}),
    [](const ::testing::TestParamInfo<BadCase>& i) {
      // Parameter names may only hold letters, digits and underscores, so spaces and hyphens
      // become underscores.
      std::string n = i.param.name;
      for (char& ch : n)
        if (ch == ' ' || ch == '-') ch = '_';
      return n;
    });

TEST(XtpReader, ABlockCutOffAtTheEndOfTheFileIsSkipped) {
  // The block has no END before the file ends, and the good definition before it is still kept.
  const XtpFile f = ReadXtp(kGoodFirst + "TURNOUT HO \"M\tCut\tC\"\r\n\tE 0 0 270\r\n", "cut.xtp");
  ASSERT_EQ(f.definitions.size(), 1u);
  ASSERT_EQ(f.messages.size(), 1u);
  EXPECT_NE(f.messages[0].find("die Datei endet vor END"), std::string::npos) << f.messages[0];
}

TEST(XtpReader, MillionsOfSegmentsAreRefusedWithoutHoldingThem) {
  std::string file = kGoodFirst + "TURNOUT HO \"M\tMany\tM\"\r\n";
  // Reserving the room up front keeps two million appends from reallocating over and over.
  file.reserve(file.size() + 2'000'000 * 24);
  for (int i = 0; i < 2'000'000; ++i) file += "\tL 0 0 0 0 1 1\r\n";
  file += "\tEND\r\n" + kGoodLast;
  const XtpFile f = ReadXtp(file, "many.xtp");
  ASSERT_EQ(f.definitions.size(), 2u);
  ASSERT_EQ(f.messages.size(), 1u);
  // The over-long block is skipped with one message naming a limit of 20000 elements, and both
  // neighbours are still read.
  EXPECT_NE(f.messages[0].find("mehr als 20000 Elemente"), std::string::npos) << f.messages[0];
}

TEST(XtpReader, GarbageGivesNoDefinitionAndNoCrash) {
  std::string noise;
  // 7919 is odd, so multiplying by it permutes the residues modulo 256. Each byte value therefore
  // appears 16 times in the 4096 bytes.
  for (int i = 0; i < 4096; ++i) noise += static_cast<char>((i * 7919) % 256);
  // Inputs: empty text, stray END lines, lone quotes, byte noise, a bare heading, and an F block
  // that promises three points but ends with neither the points nor END.
  for (const std::string& input : {std::string(), std::string("END\r\nEND"), std::string("\"\r\n\"\"\r\n"), noise,
                                   std::string("TURNOUT"), std::string("TURNOUT HO \"x\"\r\n\tF 0 0 3\r\n")}) {
    const XtpFile f = ReadXtp(input, "noise.xtp");
    // Only the absence of definitions is checked, because the messages vary with the input.
    EXPECT_TRUE(f.definitions.empty());
  }
}

}  // namespace
}  // namespace zefkon
