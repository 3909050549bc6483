// Parameter files as libraries: the class each definition becomes, pieces of their own, structures,
// safe names, folders replaced whole, and the installed collection against the bundled libraries.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>

#include "files/library.h"
#include "files/xtp_import.h"
#include "files/xtp_routes.h"
#include "library_test_support.h"
#include "model/connect.h"
#include "model/drawing.h"

namespace zefkon {
namespace {

namespace fs = std::filesystem;
using testing::ReadBytes;
using testing::ScratchFolder;
using testing::WriteBytes;

double Rad(double deg) { return deg * kPi / 180; }

// An end given in the program's terms (mm, direction into the piece in degrees), as a file's E line.
std::string E(double x, double y, double inwardDeg) {
  char line[128];
  std::snprintf(line, sizeof line, "\tE %.6f %.6f %.6f\r\n", x / 25.4, y / 25.4, std::fmod(270 - inwardDeg + 720, 360));
  return line;
}
std::string S(double x1, double y1, double x2, double y2) {
  char line[128];
  std::snprintf(line, sizeof line, "\tS 0 0 %.6f %.6f %.6f %.6f\r\n", x1 / 25.4, y1 / 25.4, x2 / 25.4, y2 / 25.4);
  return line;
}
// A track arc of radius r mm round (cx, cy) from the file angle a0 clockwise through a1 degrees.
std::string C(double r, double cx, double cy, double a0, double a1) {
  char line[128];
  std::snprintf(line, sizeof line, "\tC 0 0 %.6f %.6f %.6f %.6f %.6f\r\n", r / 25.4, cx / 25.4, cy / 25.4, a0, a1);
  return line;
}

// The far end of an arc from the origin along +X (left for positive values).
std::string ArcEnd(double r, double sweepDeg) {
  const double s = Rad(sweepDeg);
  return E(r * std::sin(s), r * (1 - std::cos(s)), 180 + sweepDeg);
}
// The track arc from (x, 0) along +X with radius r turning through sweepDeg (left for positive values).
std::string Arc(double r, double sweepDeg, double x = 0) {
  return r > 0 ? C(r, x, r, 180 - sweepDeg, sweepDeg) : C(-r, x, r, 0, -sweepDeg);
}
// A route line: the segments (from 1) in groups, 0 between two routes.
std::string P(const char* name, const std::string& segments) { return "\tP \"" + std::string(name) + "\" " + segments + "\r\n"; }

XtpDefinition Definition(const std::string& body, const std::string& scale = "HO") {
  const XtpFile f = ReadXtp("TURNOUT " + scale + " \"Maker\tTest piece\tT1\"\r\n" + body + "\tEND\r\n", "t.xtp");
  EXPECT_TRUE(f.messages.empty()) << f.messages.front();
  return f.definitions.empty() ? XtpDefinition{} : f.definitions.front();
}

// The routes a piece's info lines list, "Fahrweg ..." lines only.
std::vector<std::string> RouteLines(const ConvertedTrack& t) {
  std::vector<std::string> out;
  for (const std::string& line : t.info)
    if (line.rfind("Fahrweg", 0) == 0) out.push_back(line);
  return out;
}

struct ClassCase {
  const char* name;
  std::string body;
  ImportClass expected;
  double L, R, W;  // the row's main dimensions, where the class has them
  int start;       // the definition's end that becomes the piece's first end; -1: any
  std::vector<std::string> routes;  // of a piece of its own, as its info lines list them
};

class XtpClass : public ::testing::TestWithParam<ClassCase> {};

TEST_P(XtpClass, DefinitionBecomesTheClassThatRunsItsRoutes) {
  const ClassCase& c = GetParam();
  const XtpDefinition def = Definition(c.body);
  ConvertedTrack t;
  std::string reason;
  ASSERT_TRUE(ConvertTrack(def, "T1", t, reason)) << reason;
  EXPECT_EQ(ImportClassName(t.cls), std::string(ImportClassName(c.expected))) << t.decision;
  ASSERT_TRUE(t.piece);
  EXPECT_EQ(t.piece->EndCount(), static_cast<int>(def.ends.size()));
  if (c.start >= 0) {
    EXPECT_EQ(t.start, static_cast<std::size_t>(c.start));
  }
  // Every piece says which rule decided it.
  const std::string kind =
      t.cls == ImportClass::OwnTrack ? "Eigenes Gleis: " : std::string(PieceKindName(t.row.kind)) + ": ";
  EXPECT_EQ(t.decision.rfind(kind, 0), 0u) << t.decision;
  if (c.expected == ImportClass::OwnTrack) {
    EXPECT_EQ(RouteLines(t), c.routes);
    // The first end is where the most routes begin.
    const TZefConnect* first = t.piece->FirstEnd();
    EXPECT_NEAR(first->X, 0, 1e-9);
    EXPECT_NEAR(first->Angle, 0, 1e-9);
    return;
  }
  EXPECT_TRUE(RouteLines(t).empty());
  EXPECT_LE(t.endDistance, kEndTolerance);
  EXPECT_LE(t.endAngle, kAngleToleranceDeg);
  double deviation = 0;
  EXPECT_EQ(RouteMismatch(def, t.start, *t.piece, deviation), "");
  EXPECT_LE(deviation, kRouteTolerance);
  if (c.L > 0) {
    EXPECT_NEAR(t.row.L, c.L, 1e-3);
  }
  if (c.R > 0) {
    EXPECT_NEAR(c.expected == ImportClass::CSwitch ? t.row.R1 : t.row.R, c.R, 1e-3);
  }
  if (c.W > 0) {
    EXPECT_NEAR(c.expected == ImportClass::CSwitch ? t.row.W1 : t.row.W, c.W, 1e-4);
  }
}

const double kH = 188.3 / 2, kA = Rad(22.5);
// A crossing of two 188.3 mm straights at 22.5 degrees: ends, then the two straights as segments 1 and 2.
const std::string kCrossingEnds = E(0, 0, 0) + E(188.3, 0, 180) + E(kH - kH * std::cos(kA), -kH * std::sin(kA), 22.5) +
                                  E(kH + kH * std::cos(kA), kH * std::sin(kA), 202.5);
const std::string kCrossingTracks =
    S(0, 0, 188.3, 0) + S(kH - kH * std::cos(kA), -kH * std::sin(kA), kH + kH * std::cos(kA), kH * std::sin(kA));
// The slip curve from end 1 of that crossing to its end 4: an arc that turns by the crossing angle.
const double kSlipRadius = kH / std::tan(kA / 2);
// A turnout: straight 188.3 mm, arc 437.5 mm through 24.28 degrees.
const std::string kTurnoutTracks = S(0, 0, 188.3, 0) + Arc(437.5, 24.28) + P("Normal", "1") + P("Abzweig", "2");
// A curved turnout: inner arc 360 mm through 30 degrees, outer the same arc 77.5 mm further on.
const std::string kCurvedTurnoutTracks =
    Arc(360, 30) + S(0, 0, 77.5, 0) + Arc(360, 30, 77.5) + P("Innen", "1") + P("Aussen", "2 3");
const std::string kCurvedTurnoutOuterEnd = E(77.5 + 360 * std::sin(Rad(30)), 360 * (1 - std::cos(Rad(30))), 210);

INSTANTIATE_TEST_SUITE_P(
    Cases, XtpClass,
    ::testing::Values(
        ClassCase{"Straight", E(0, 0, 0) + E(100, 0, 180) + S(0, 0, 100, 0) + P("Normal", "1"), ImportClass::Straight,
                  100, 0, 0, -1, {}},
        // Ends 0.04 mm off the line are still a straight; 0.06 mm off, or 0.02 degrees turned, are not.
        ClassCase{"StraightWithin", E(0, 0, 0) + E(100, 0.04, 180) + S(0, 0, 100, 0) + P("Normal", "1"),
                  ImportClass::Straight, 100, 0, 0, -1, {}},
        ClassCase{"StraightOffBy006", E(0, 0, 0) + E(100, 0.06, 180) + S(0, 0, 100, 0) + P("Normal", "1"),
                  ImportClass::OwnTrack, 0, 0, 0, 0, {"Fahrweg \"Normal\" 1–2"}},
        ClassCase{"StraightTurned", E(0, 0, 0) + E(100, 0, 180.02) + S(0, 0, 100, 0) + P("Normal", "1"),
                  ImportClass::OwnTrack, 0, 0, 0, 0, {"Fahrweg \"Normal\" 1–2"}},
        // Ends alone make a straight, but a file without routes says nothing a class could run.
        ClassCase{"StraightWithoutRoutes", E(0, 0, 0) + E(100, 0, 180) + S(0, 0, 100, 0), ImportClass::OwnTrack, 0, 0,
                  0, 0, {}},
        ClassCase{"CurveLeft", E(0, 0, 0) + ArcEnd(360, 30) + Arc(360, 30) + P("Normal", "1"), ImportClass::Curve, 0,
                  360, 30, -1, {}},
        // A curve the file draws turning right is the same piece entered from its other end.
        ClassCase{"CurveRight", E(0, 0, 0) + ArcEnd(-360, -30) + Arc(-360, -30) + P("Normal", "1"),
                  ImportClass::Curve, 0, 360, 30, 1, {}},
        ClassCase{"Bumper", E(0, 0, 0) + S(0, 0, 50, 0) + P("Normal", "1"), ImportClass::Bumper, 50, 0, 0, 0, {}},
        ClassCase{"SwitchLeft", E(0, 0, 0) + E(188.3, 0, 180) + ArcEnd(437.5, 24.28) + kTurnoutTracks,
                  ImportClass::Switch, 188.3, 437.5, 24.28, 0, {}},
        ClassCase{"SwitchRight",
                  ArcEnd(-437.5, -24.28) + E(0, 0, 0) + E(188.3, 0, 180) + S(0, 0, 188.3, 0) + Arc(-437.5, -24.28) +
                      P("Normal", "1") + P("Abzweig", "2"),
                  ImportClass::Switch, 188.3, 437.5, 24.28, 1, {}},
        // The file lists the straight route's far end first: from there the ends alone also fit a
        // hairpin of a few millimetres' radius turning back by 168 degrees, which is no turnout.
        ClassCase{"SwitchFromTheHeel", E(188.3, 0, 180) + E(0, 0, 0) + ArcEnd(437.5, 24.28) + kTurnoutTracks,
                  ImportClass::Switch, 188.3, 437.5, 24.28, 1, {}},
        // A route that stops short of the diverging end's curve runs elsewhere than any class's.
        ClassCase{"SwitchWithKinkedRoute",
                  E(0, 0, 0) + E(188.3, 0, 180) + ArcEnd(437.5, 24.28) + S(0, 0, 188.3, 0) +
                      S(0, 0, 437.5 * std::sin(Rad(24.28)), 437.5 * (1 - std::cos(Rad(24.28)))) + P("Normal", "1") +
                      P("Abzweig", "2"),
                  ImportClass::OwnTrack, 0, 0, 0, 0, {"Fahrweg \"Normal\" 1–2", "Fahrweg \"Abzweig\" 1–3"}},
        ClassCase{"CurvedSwitch", E(0, 0, 0) + ArcEnd(360, 30) + kCurvedTurnoutOuterEnd + kCurvedTurnoutTracks,
                  ImportClass::CSwitch, 77.5, 360, 30, 0, {}},
        ClassCase{"CurvedSwitchFromAnExit", kCurvedTurnoutOuterEnd + ArcEnd(360, 30) + E(0, 0, 0) + kCurvedTurnoutTracks,
                  ImportClass::CSwitch, 77.5, 360, 30, 2, {}},
        ClassCase{"ThreeWay",
                  E(0, 0, 0) + E(188.3, 0, 180) + ArcEnd(437.5, 24.28) + ArcEnd(-437.5, -24.28) + kTurnoutTracks +
                      Arc(-437.5, -24.28) + P("Rechts", "3"),
                  ImportClass::DSwitch, 188.3, 437.5, 24.28, 0, {}},
        ClassCase{"Crossing", kCrossingEnds + kCrossingTracks + P("Normal", "1 0 2"), ImportClass::Cross, 188.3, 0,
                  22.5, -1, {}},
        // The mirror image: from its first end the crossing turns by 157.5 degrees; makers say 22.5.
        ClassCase{"CrossingMirrored",
                  E(0, 0, 0) + E(188.3, 0, 180) + E(kH - kH * std::cos(kA), kH * std::sin(kA), -22.5) +
                      E(kH + kH * std::cos(kA), -kH * std::sin(kA), 157.5) + S(0, 0, 188.3, 0) +
                      S(kH - kH * std::cos(kA), kH * std::sin(kA), kH + kH * std::cos(kA), -kH * std::sin(kA)) +
                      P("Normal", "1 0 2"),
                  ImportClass::Cross, 188.3, 0, 22.5, -1, {}},
        // Square: its ends also fit a three-way turnout with quarter-circle arcs of half its length.
        ClassCase{"Crossing90",
                  E(0, 0, 0) + E(100, 0, 180) + E(50, -50, 90) + E(50, 50, 270) + S(0, 0, 100, 0) + S(50, -50, 50, 50) +
                      P("Normal", "1 0 2"),
                  ImportClass::Cross, 100, 0, 90, -1, {}},
        // A single slip: the crossing's two routes and a slip curve from end 1 to end 4.
        ClassCase{"SingleSlip",
                  kCrossingEnds + kCrossingTracks + Arc(kSlipRadius, 22.5) + P("Normal", "1 0 2") + P("Bogen", "3"),
                  ImportClass::OwnTrack, 0, 0, 0, 0,
                  {"Fahrweg \"Normal\" 1–2", "Fahrweg \"Normal\" 3–4", "Fahrweg \"Bogen\" 1–4"}},
        // Two arcs to either side and no straight route: no class has that shape.
        ClassCase{"Wye",
                  E(0, 0, 0) + ArcEnd(500, 15) + ArcEnd(-500, -15) + Arc(500, 15) + Arc(-500, -15) + P("Links", "1") +
                      P("Rechts", "2"),
                  ImportClass::OwnTrack, 0, 0, 0, 0, {"Fahrweg \"Links\" 1–2", "Fahrweg \"Rechts\" 1–3"}},
        // Entered where both its routes begin, whatever the file's order.
        ClassCase{"WyeFromAnExit",
                  ArcEnd(500, 15) + E(0, 0, 0) + ArcEnd(-500, -15) + Arc(500, 15) + Arc(-500, -15) + P("Links", "1") +
                      P("Rechts", "2"),
                  ImportClass::OwnTrack, 0, 0, 0, 1, {"Fahrweg \"Links\" 1–2", "Fahrweg \"Rechts\" 1–3"}},
        ClassCase{"SCurve", E(0, 0, 0) + E(100, 20, 180) + S(0, 0, 100, 20) + P("Normal", "1"), ImportClass::OwnTrack,
                  0, 0, 0, 0, {"Fahrweg \"Normal\" 1–2"}}),
    [](const ::testing::TestParamInfo<ClassCase>& i) { return std::string(i.param.name); });

// A file whose segments only approximate its turnout (the diverging route as two chords, 2.4 mm
// inside the arc) keeps the class only when its title names the class's radius and angle.
TEST(XtpClassByTitle, SegmentsFurtherOffThanHalfAMillimetreNeedTheTitlesMeasures) {
  const double r = 437.5, w = 24.28;
  const double mx = r * std::sin(Rad(w / 2)), my = r * (1 - std::cos(Rad(w / 2)));
  const double ex = r * std::sin(Rad(w)), ey = r * (1 - std::cos(Rad(w)));
  const std::string body = E(0, 0, 0) + E(188.3, 0, 180) + ArcEnd(r, w) + S(0, 0, 188.3, 0) + S(0, 0, mx, my) +
                           S(mx, my, ex, ey) + P("Normal", "1") + P("Abzweig", "2 3");
  const struct {
    const char* title;
    ImportClass expected;
  } cases[] = {
      {"Left Turnout 188.3mm R2=437.5mm 24.28\xB0", ImportClass::Switch},
      {"Weiche links R 437,5 24,28 Grad", ImportClass::Switch},
      {"Left Turnout", ImportClass::OwnTrack},
      {"Left Turnout R500mm 24.28\xB0", ImportClass::OwnTrack},  // the title's radius is not the class's
      {"Left Turnout R437.5mm 15d", ImportClass::OwnTrack},
  };
  for (const auto& c : cases) {
    const XtpFile f = ReadXtp("TURNOUT HO \"Maker\t" + std::string(c.title) + "\tT1\"\r\n" + body + "\tEND\r\n", "t.xtp");
    ASSERT_EQ(f.definitions.size(), 1u);
    ConvertedTrack t;
    std::string reason;
    ASSERT_TRUE(ConvertTrack(f.definitions[0], "T1", t, reason)) << reason;
    EXPECT_EQ(t.cls, c.expected) << c.title << ": " << t.decision;
    if (c.expected == ImportClass::OwnTrack) {
      EXPECT_NE(t.decision.find("liegt bis 2."), std::string::npos) << t.decision;
      EXPECT_EQ(RouteLines(t).size(), 2u);
    } else {
      EXPECT_NE(t.decision.find("Maße wie im Titel"), std::string::npos) << t.decision;
    }
  }
}

TEST(XtpOwnTrack, CarriesItsEndsAndRailsAsChordsWithinATenthOfAMillimetre) {
  // A wye: the arcs run from the origin, to the left round (0, 500) and to the right round (0, -500).
  const double r = 500;
  const std::string body = E(0, 0, 0) + ArcEnd(r, 15) + ArcEnd(-r, -15) + C(r, 0, r, 180, -15) + C(r, 0, -r, 0, 15);
  ConvertedTrack t;
  std::string reason;
  ASSERT_TRUE(ConvertTrack(Definition(body), "WYE", t, reason)) << reason;
  ASSERT_EQ(t.cls, ImportClass::OwnTrack);
  const TrackDrawing d = DrawingForScale("HO");
  const std::vector<double> edges = {d.TrackWidth / 2, d.TrackWidth / 2 - d.RailWidth};
  // Ends where the file puts them.
  const TZefConnect* first = t.piece->FirstEnd();
  ASSERT_TRUE(first);
  EXPECT_NEAR(first->X, 0, 1e-6);
  EXPECT_NEAR(first->Angle, 0, 1e-9);
  int rails = 0;
  for (const ObjPtr& item : t.piece->Items) {
    const auto* line = AsA<TZefLine>(item.get());
    if (!line) continue;
    ++rails;
    // The arc a chord belongs to is the one whose centre both of its ends are equally far from.
    auto skew = [&](double cy) { return std::fabs(std::hypot(line->X1, line->Y1 - cy) - std::hypot(line->X2, line->Y2 - cy)); };
    const double cy = skew(r) < skew(-r) ? r : -r;
    const double r1 = std::hypot(line->X1, line->Y1 - cy), r2 = std::hypot(line->X2, line->Y2 - cy);
    EXPECT_NEAR(r1, r2, 1e-6);
    // Each rail is drawn as its two edges, on either side of the centre line.
    EXPECT_TRUE(std::any_of(edges.begin(), edges.end(), [&](double o) {
      return std::fabs(r1 - (r - o)) < 1e-6 || std::fabs(r1 - (r + o)) < 1e-6;
    })) << r1;
    const double mid = std::hypot((line->X1 + line->X2) / 2, (line->Y1 + line->Y2) / 2 - cy);
    EXPECT_LE(r1 - mid, kChordTolerance);
  }
  EXPECT_GT(rails, 8);  // more than one chord per rail
  EXPECT_EQ(t.piece->GetInfoText(), "-");
}

TEST(XtpStructure, BecomesDrawingObjectsTrueToSize) {
  const XtpFile f = ReadXtp(
      "STRUCTURE HO \"Maker\tShed\t7\"\r\n"
      "\tL3 16711680 0.01 0 0 0 1 0 0\r\n"      // a 1-inch red line
      "\tF3 255 0 4\r\n\t\t0 0 0\r\n\t\t2 0 0\r\n\t\t2 1 0\r\n\t\t0 1 0\r\n"  // a filled 2 x 1 inch blue rectangle
      "\tG3 0 0 0.5 3 3 0\r\n"                  // a filled disc
      "\tA3 0 0.01 4 0 0 0 0 90\r\n"            // a quarter arc of 4 inches
      "\tZ 0 1 1 0 0 12 \"label\"\r\n"
      "\tEND\r\n",
      "s.xtp");
  ASSERT_EQ(f.definitions.size(), 1u);
  std::unique_ptr<TZefSet> set;
  std::string reason;
  ASSERT_TRUE(ConvertStructure(f.definitions[0], set, reason)) << reason;
  const auto* line = AsA<TZefLine>(set->Items[0].get());
  ASSERT_TRUE(line);
  EXPECT_NEAR(line->X2 - line->X1, 25.4, 1e-9);
  EXPECT_EQ(line->Color, 255u);  // red keeps its place in the low byte
  const auto* rect = AsA<TZefFillPoly>(set->Items[1].get());
  ASSERT_TRUE(rect);
  EXPECT_EQ(rect->FillStyle, 0);
  EXPECT_EQ(rect->FillColor, 0xFF0000u);
  ASSERT_EQ(rect->Vertices.size(), 4u);
  EXPECT_NEAR(rect->Vertices[2].X, 50.8, 1e-9);
  const auto* disc = AsA<TZefFillPoly>(set->Items[2].get());
  ASSERT_TRUE(disc);
  EXPECT_EQ(disc->FillStyle, 0);
  for (const TZefPoint& p : disc->Vertices) EXPECT_NEAR(std::hypot(p.X - 76.2, p.Y - 76.2), 12.7, 1e-9);
  int chords = 0;
  const double r = 4 * 25.4;
  for (std::size_t i = 3; i < set->Items.size(); ++i) {
    const auto* c = AsA<TZefLine>(set->Items[i].get());
    ASSERT_TRUE(c);
    ++chords;
    EXPECT_NEAR(std::hypot(c->X1, c->Y1), r, 1e-9);
    EXPECT_LE(r - std::hypot((c->X1 + c->X2) / 2, (c->Y1 + c->Y2) / 2), kChordTolerance);
  }
  EXPECT_GT(chords, 10);
}

TEST(XtpNames, NeverChooseAPathAndStayShortAndUnique) {
  struct {
    std::string contents, file, expected;
  } cases[] = {
      {"M\xE4rklin C-Track HO-Scale", "x.xtp", "Maerklin_C-Track_HO-Scale"},
      {"../../etc/passwd", "x.xtp", "etc_passwd"},
      {"", "HO-Roco HO Code 83.xtp", "HO-Roco_HO_Code_83"},
      {"a\x01\x02/b", "x.xtp", "a_b"},
      {"...", "..", "Bibliothek"},
      {std::string(300, 'x'), "x.xtp", std::string(40, 'x')},
  };
  for (const auto& c : cases) EXPECT_EQ(LibraryNameFor(c.contents, c.file), c.expected) << c.contents;

  StemSet used;
  EXPECT_EQ(UniqueStem("24064", used, 8), "24064");
  EXPECT_EQ(UniqueStem("24064", used, 8), "24064_2");
  EXPECT_EQ(UniqueStem("a/b", used, 8), "A_B");
  EXPECT_EQ(UniqueStem("..", used, 8), "TEIL");
  EXPECT_EQ(UniqueStem("123456789012", used, 8), "12345678");
  EXPECT_EQ(UniqueStem("123456789099", used, 8), "123456_2");
  EXPECT_EQ(UniqueStem("\x01\x7F", used, 8), "TEIL_2");
}

const std::string kSmallFile =
    "CONTENTS Test-Gleis H0\r\n"
    "TURNOUT HO \"Maker\tStraight 100\t100\"\r\n" +
    E(0, 0, 0) + E(100, 0, 180) + S(0, 0, 100, 0) + P("Normal", "1") +
    "\tEND\r\n"
    "TURNOUT HO \"Maker\tCurve R360\t360\"\r\n" +
    E(0, 0, 0) + ArcEnd(360, 30) + Arc(360, 30) + P("Normal", "1") +
    "\tEND\r\n"
    "STRUCTURE HO \"Maker\tShed\tS/1\"\r\n"
    "\tL 0 0 0 0 1 1\r\n"
    "\tEND\r\n";

// Every entry below root, so that a test can see nothing was written elsewhere.
std::set<std::string> Tree(const std::string& root) {
  std::set<std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(root)) out.insert(fs::relative(e.path(), root).string());
  return out;
}

TEST(XtpImport, WritesOneFolderPerFileWithLoadablePieces) {
  ScratchFolder dir;
  WriteBytes(dir / "in/test.xtp", kSmallFile);
  XtpImportSummary sum;
  ASSERT_TRUE(ImportXtpFile(dir / "in/test.xtp", dir / "LIB", dir / "SYM", sum));
  EXPECT_EQ(sum.pieces, 2);
  EXPECT_EQ(sum.symbols, 1);
  EXPECT_EQ(sum.perClass[static_cast<std::size_t>(ImportClass::Straight)], 1);
  EXPECT_EQ(sum.perClass[static_cast<std::size_t>(ImportClass::Curve)], 1);
  EXPECT_EQ(Tree(dir / "LIB"), (std::set<std::string>{"Test-Gleis_H0", "Test-Gleis_H0/100.sym", "Test-Gleis_H0/100.TXT",
                                                      "Test-Gleis_H0/360.sym", "Test-Gleis_H0/360.TXT",
                                                      "Test-Gleis_H0/LIBRARY.INI", "Test-Gleis_H0/_QUELLE.TXT"}));
  ObjPtr straight = LoadTrackPiece(dir / "LIB/", "Test-Gleis_H0", "100");
  ASSERT_TRUE(straight);
  EXPECT_EQ(straight->Kind(), ObjKind::Straight);
  EXPECT_EQ(AsA<TZefSet>(straight.get())->GetInfoText(), "L: 100.00");
  const std::string closing = ReadBytes(dir / "LIB/Test-Gleis_H0/LIBRARY.INI");
  EXPECT_NE(closing.find("100      L    100.00"), std::string::npos) << closing;
  EXPECT_NE(closing.find("360      R    360.00 A     30.00"), std::string::npos) << closing;
  // The structure's part number "S/1" names a file without a slash.
  EXPECT_TRUE(LoadSymbolPiece(dir / "SYM/Test-Gleis_H0/", "S_1"));
}

TEST(XtpImport, ReimportReplacesTheFolderWholeAndLeavesOtherFilesFoldersAlone) {
  ScratchFolder dir;
  WriteBytes(dir / "in/test.xtp", kSmallFile);
  XtpImportSummary sum;
  ASSERT_TRUE(ImportXtpFile(dir / "in/test.xtp", dir / "LIB", "", sum));
  // The file now has only its curve: the straight goes with the old folder, no scratch folder stays.
  WriteBytes(dir / "in/test.xtp", kSmallFile.substr(0, kSmallFile.find("TURNOUT")) +
                                      kSmallFile.substr(kSmallFile.find("TURNOUT HO \"Maker\tCurve")));
  ASSERT_TRUE(ImportXtpFile(dir / "in/test.xtp", dir / "LIB", "", sum));
  WaitForFolderRemovals();
  EXPECT_EQ(Tree(dir / "LIB"), (std::set<std::string>{"Test-Gleis_H0", "Test-Gleis_H0/360.sym", "Test-Gleis_H0/360.TXT",
                                                      "Test-Gleis_H0/LIBRARY.INI", "Test-Gleis_H0/_QUELLE.TXT"}));
  // Another file with the same CONTENTS line gets a folder of its own.
  WriteBytes(dir / "in/other.xtp", kSmallFile);
  ASSERT_TRUE(ImportXtpFile(dir / "in/other.xtp", dir / "LIB", "", sum));
  EXPECT_TRUE(fs::exists(dir / "LIB/Test-Gleis_H0_2/100.sym"));
  EXPECT_FALSE(fs::exists(dir / "LIB/Test-Gleis_H0/100.sym"));
  EXPECT_EQ(sum.folders.back(), dir / "LIB/Test-Gleis_H0_2");
}

TEST(XtpImport, HostileNamesStayInsideTheTargetAndNothingImportableWritesNothing) {
  ScratchFolder dir;
  std::string hostile = kSmallFile;
  hostile.replace(0, hostile.find('\r'), "CONTENTS ../../../tmp/../x");
  for (const char* part : {"\t100\"", "\t360\""}) {
    const std::size_t at = hostile.find(part);
    hostile.replace(at, std::string(part).size(), "\t../../evil\"");
  }
  WriteBytes(dir / "in/hostile.xtp", hostile);
  XtpImportSummary sum;
  ASSERT_TRUE(ImportXtpFile(dir / "in/hostile.xtp", dir / "out/LIB", dir / "out/SYM", sum));
  for (const std::string& entry : Tree(dir / "out"))
    EXPECT_TRUE(entry.rfind("LIB", 0) == 0 || entry.rfind("SYM", 0) == 0) << entry;
  EXPECT_TRUE(fs::exists(dir / "out/LIB/tmp_x/EVIL.sym"));
  EXPECT_TRUE(fs::exists(dir / "out/LIB/tmp_x/EVIL_2.sym"));

  WriteBytes(dir / "in/empty.xtp", "CONTENTS nothing\r\n# just a comment\r\nTURNOUT HO \"x\"\r\n\tK\r\n\tEND\r\n");
  XtpImportSummary none;
  EXPECT_FALSE(ImportXtpFile(dir / "in/empty.xtp", dir / "none/LIB", dir / "none/SYM", none));
  EXPECT_FALSE(fs::exists(dir / "none"));
  ASSERT_EQ(none.messages.size(), 1u);
  EXPECT_NE(none.messages[0].find("empty.xtp, Zeile 4"), std::string::npos) << none.messages[0];
  EXPECT_FALSE(ImportXtpFile(dir / "in/missing.xtp", dir / "none/LIB", "", none));
}

TEST(XtpScan, ListsTheFolderWithScalesAndCountsFromTheHeadingsOnly) {
  ScratchFolder dir;
  WriteBytes(dir / "a.xtp",
             "CONTENTS M\xE4rklin\r\nTURNOUT\tHO\t\"M\tx\t1\"\r\n\tEND\r\nSTRUCTURE N \"M\ty\t2\"\r\n\tEND\r\n"
             "TURNOUT  HO \"M\tz\t3\"\r\n\tEND\r\n# TURNOUT Z in a comment\r\n");
  WriteBytes(dir / "B.XTP", "CONTENTS B\nTURNOUT Z \"x\"\nEND\n");
  WriteBytes(dir / "c.txt", "TURNOUT HO \"x\"");
  const std::vector<XtpFileInfo> files = ScanXtpFolder(dir.path());
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0].path, dir / "B.XTP");
  EXPECT_EQ(files[1].contents, "M\xC3\xA4rklin");  // Latin-1 as UTF-8 for the dialog
  EXPECT_EQ(files[1].scales, (std::vector<std::string>{"HO", "N"}));
  EXPECT_EQ(files[1].tracks, 2);
  EXPECT_EQ(files[1].structures, 1);
  EXPECT_EQ(files[0].scales, (std::vector<std::string>{"Z"}));
}

// ---- The installed collection ----

bool HaveCollection() { return fs::is_directory(kXtpInstalledDir); }

// Every end of b has an end of a within the limits, once both are seen from some end of a.
void EndDifference(const TZefTrackSet& a, const TZefTrackSet& b, double& dist, double& angle) {
  std::vector<const TZefConnect*> ea, eb;
  for (const TZefConnect* e = a.FirstEnd(); e; e = a.NextEnd(e)) ea.push_back(e);
  for (const TZefConnect* e = b.FirstEnd(); e; e = b.NextEnd(e)) eb.push_back(e);
  dist = angle = 1e9;
  if (ea.size() != eb.size() || eb.empty()) return;
  const TZefConnect& b0 = *eb.front();
  for (const TZefConnect* start : ea) {
    // Turn a so that start lies on b's first end.
    const double rot = b0.Angle - start->Angle, c = std::cos(rot), s = std::sin(rot);
    double worstD = 0, worstA = 0;
    for (const TZefConnect* p : ea) {
      const double dx = p->X - start->X, dy = p->Y - start->Y;
      const double x = b0.X + dx * c - dy * s, y = b0.Y + dx * s + dy * c;
      double bestD = 1e9, bestA = 1e9;
      for (const TZefConnect* q : eb) {
        const double da = std::fabs(std::remainder(p->Angle + rot - q->Angle, kTwoPi)) * 180 / kPi;
        const double dd = std::hypot(q->X - x, q->Y - y);
        if (dd + da < bestD + bestA) bestD = dd, bestA = da;
      }
      worstD = std::max(worstD, bestD);
      worstA = std::max(worstA, bestA);
    }
    if (worstD + worstA < dist + angle) dist = worstD, angle = worstA;
  }
}

TEST(XtpCollection, PiecesTheBundledLibrariesShareComeOutWithTheSameEnds) {
  if (!HaveCollection()) GTEST_SKIP() << "xtrkcad-common ist nicht installiert";
  const std::pair<const char*, const char*> pairs[] = {
      {"HO-Marklin C-Track.xtp", "MC_H0"}, {"HO-Marklin M-Track.xtp", "MM_H0"}, {"Piko-A.xtp", "PIKOA_H0"},
      {"HO-Roco HO Code 83.xtp", "ROCO_H0"}, {"N-Kato Track and Structures.xtp", "KATO_N"},
  };
  // Where the file declares a diverging end off its own arc, the piece keeps the declared end and
  // the import follows the file (a piece of its own, or a turnout of another radius), off the
  // bundled piece by the file's error.
  const std::map<std::string, double> fileErrors = {
      {"MC_H0 24711", 0.763}, {"MC_H0 24712", 0.761}, {"KATO_N 20-202", 0.167},
      {"KATO_N 20-203", 0.167}, {"MM_H0 5203", 0.052}, {"MM_H0 5204", 0.053},
  };
  double worstD = 0, worstA = 0;
  std::string worstName;
  int compared = 0;
  for (const auto& [xtp, table] : pairs) {
    const std::string path = std::string(kXtpInstalledDir) + "/" + xtp;
    if (!fs::exists(path)) continue;
    LibraryTable lib;
    std::string error;
    ASSERT_TRUE(ParseLibraryTable(ReadBytes(std::string(ZEFKON_DATA_DIR) + "/libraries/" + table + ".tsv"), lib, error))
        << error;
    XtpFile file;
    ASSERT_TRUE(ReadXtpFile(path, file, error)) << error;
    std::map<std::string, const PieceRow*> rows;
    for (const PieceRow& r : lib.rows) rows[r.stem] = &r;
    int here = 0;
    std::set<std::string> seen;
    for (const XtpDefinition& def : file.definitions) {
      const auto it = rows.find(def.partNumber);
      if (def.structure || it == rows.end() || seen.count(def.partNumber)) continue;
      seen.insert(def.partNumber);
      ConvertedTrack t;
      ASSERT_TRUE(ConvertTrack(def, "X", t, error)) << error;
      const auto bundled = BuildPiece(lib.drawing, *it->second);
      const std::string name = std::string(table) + " " + def.partNumber;
      // Turntables and transfer tables have no class of their own among the imported: their ends
      // are compared where the file has as many as the bundled piece.
      const bool table_ = it->second->kind == PieceKind::TurnTable || it->second->kind == PieceKind::TransferTable;
      if (table_ && t.piece->EndCount() != bundled->EndCount()) continue;
      double d = 0, a = 0;
      EndDifference(*t.piece, *bundled, d, a);
      ++here;
      if (const auto known = fileErrors.find(name); known != fileErrors.end()) {
        EXPECT_NEAR(d, known->second, 0.002) << name;
        continue;
      }
      EXPECT_LE(d, kEndTolerance) << name << " " << ImportClassName(t.cls);
      EXPECT_LE(a, kAngleToleranceDeg) << name << " " << ImportClassName(t.cls);
      // A piece of its own only where a class with these ends runs other routes than the file's
      // (slips, turnouts whose file draws another shape and whose title names no measures).
      if (!table_ && t.cls == ImportClass::OwnTrack) {
        EXPECT_NE(t.decision.find("passt nicht"), std::string::npos) << name << ": " << t.decision;
      }
      if (d / kEndTolerance + a / kAngleToleranceDeg > worstD / kEndTolerance + worstA / kAngleToleranceDeg)
        worstD = d, worstA = a, worstName = name;
    }
    std::printf("%-9s %3d von %3zu Gleisen verglichen\n", table, here, lib.rows.size());
    EXPECT_GT(here, 0) << xtp;
    compared += here;
  }
  std::printf("Größte Abweichung der Enden: %.4f mm, %.5f° (%s)\n", worstD, worstA, worstName.c_str());
  EXPECT_GT(compared, 100);
}

// Every piece of the collection that took a class runs the file's routes and no others, a
// turnout from its points and through less than a quarter circle, a crossing at its acute angle;
// every other piece lists all of its file's routes.
TEST(XtpCollection, EveryClassPieceRunsTheFileRoutesAndEveryOwnTrackListsThem) {
  if (!HaveCollection()) GTEST_SKIP() << "xtrkcad-common ist nicht installiert";
  std::array<int, kImportClassCount> counts{};
  std::map<std::string, std::string> named;  // file and part number: what it became
  int files = 0, byTitles = 0;
  for (const XtpFileInfo& info : ScanXtpFolder(kXtpInstalledDir)) {
    XtpFile file;
    std::string error;
    ASSERT_TRUE(ReadXtpFile(info.path, file, error)) << error;
    ++files;
    for (const XtpDefinition& def : file.definitions) {
      if (def.structure) continue;
      ConvertedTrack t;
      if (!ConvertTrack(def, "X", t, error)) continue;
      counts[static_cast<std::size_t>(t.cls)] += 1;
      const std::string name = XtpBaseName(info.path) + ":" + std::to_string(def.line) + " " + def.partNumber;
      named[XtpBaseName(info.path) + " " + def.partNumber] = ImportClassName(t.cls) + std::string(" ") + t.decision;
      if (t.cls == ImportClass::OwnTrack) {
        std::vector<XtpRoute> routes;
        if (RoutesOf(def, routes, error)) {
          EXPECT_EQ(RouteLines(t).size(), routes.size()) << name;
        }
        continue;
      }
      double deviation = 0;
      bool byTitle = false;
      EXPECT_EQ(RouteMismatch(def, t.start, *t.piece, deviation, &byTitle), "") << name;
      // Further off than the tolerance only where the title names the class's measures.
      EXPECT_LE(deviation, byTitle ? kTitleRouteTolerance : kRouteTolerance) << name;
      EXPECT_EQ(byTitle, t.decision.find("Maße wie im Titel") != std::string::npos) << name;
      if (byTitle) ++byTitles;
      switch (t.row.kind) {
        case PieceKind::SwitchLeft:
        case PieceKind::SwitchRight:
        case PieceKind::ThreeWay: EXPECT_LT(t.row.W, 90) << name; break;
        case PieceKind::CurvedSwitchLeft:
        case PieceKind::CurvedSwitchRight:
          EXPECT_LT(t.row.W1, 90) << name;
          EXPECT_LT(t.row.W2, 90) << name;
          break;
        case PieceKind::Crossing: EXPECT_LE(t.row.W, 90 + 1e-9) << name; break;
        default: break;
      }
    }
  }
  EXPECT_EQ(files, 259);
  std::printf("  davon nach den Maßen im Titel: %d\n", byTitles);
  for (int c = 0; c < kImportClassCount; ++c)
    std::printf("  %-13s %5d\n", ImportClassLabel(static_cast<ImportClass>(c)), counts[static_cast<std::size_t>(c)]);
  // The pieces that went wrong when ends alone decided.
  const std::pair<const char*, const char*> expected[] = {
      {"N-Kato Track and Structures.xtp 20-320", "TZefCross "},     // "Crossing 90°"
      {"HO-Peco-Code100Streamline.xtp SL-80", "TZefOwnTrack "},     // a single slip
      {"HO-Peco-Code100Streamline.xtp SL-90", "TZefOwnTrack "},     // a double slip
      {"HO-Marklin C-Track.xtp 24611", "TZefSwitch "},              // "Left Turnout ... R2=437.5mm 24.3°"
  };
  for (const auto& [piece, cls] : expected) {
    const auto it = named.find(piece);
    ASSERT_NE(it, named.end()) << piece;
    EXPECT_EQ(it->second.rfind(cls, 0), 0u) << piece << ": " << it->second;
  }
}

TEST(XtpCollection, TheWholeCollectionConvertsAndEveryDefinitionIsCounted) {
  if (!HaveCollection()) GTEST_SKIP() << "xtrkcad-common ist nicht installiert";
  XtpImportSummary sum;
  int tracks = 0, structures = 0;
  for (const XtpFileInfo& info : ScanXtpFolder(kXtpInstalledDir)) {
    tracks += info.tracks;
    structures += info.structures;
    XtpFile file;
    std::string error;
    ASSERT_TRUE(ReadXtpFile(info.path, file, error)) << error;
    XtpLibraryFiles lib;
    ConvertXtp(file, XtpBaseName(info.path), lib, sum);
  }
  std::printf("Dateien %d, Gleise %d, Zubehör %d, übersprungen %d\n", sum.files, sum.pieces, sum.symbols, sum.skipped);
  for (int c = 0; c < kImportClassCount; ++c)
    std::printf("  %-13s %5d\n", ImportClassLabel(static_cast<ImportClass>(c)), sum.perClass[static_cast<std::size_t>(c)]);
  EXPECT_GT(sum.files, 0);
  EXPECT_EQ(sum.pieces + sum.symbols + sum.skipped, tracks + structures);
  // Sectional straights and curves are most of every maker's range.
  EXPECT_GT(sum.perClass[static_cast<std::size_t>(ImportClass::Straight)], 0);
  EXPECT_GT(sum.perClass[static_cast<std::size_t>(ImportClass::Curve)], 0);
}

}  // namespace
}  // namespace zefkon
