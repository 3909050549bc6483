// Library tables: reading them, the pieces they build, and the folder they write.
#include "files/library_builder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "files/library.h"
#include "library_test_support.h"
#include "model/connect.h"
#include "model/cp1252.h"
#include "model/record.h"
#include "model/view.h"
#include "support/recording_canvas.h"

namespace zefkon {
namespace {

namespace fs = std::filesystem;
using testing::ReadBytes;
using testing::ScratchFolder;
using testing::WriteBytes;

// Seven lines: the rows of a table built on it start at line 8.
const std::string kHeader =
    "Bibliothek\tTest\n"
    "Schwellenbreite\t2.5\n"
    "Schwellenlänge\t30\n"
    "Schwellenabstand\t7\n"
    "Gleisbreite\t18.5\n"
    "Schienenbreite\t1\n"
    "Nummer\tArt\tMaße\tBezeichnung\n";

// One row of every kind, both sides where a kind has sides.
const std::string kEveryKind = kHeader +
                               "G1\tGerade\tL=188.3\tGerade\n"
                               "P1\tPrellbock\tL=77.5\tPrellbock\n"
                               "F1\tFlexgleis\tL=1000\tFlexgleis\n"
                               "B1\tBogen\tR=360 W=30\tBogen\n"
                               "WL\tWeiche links\tL=188.3 R=437.5 W=24.3\tWeiche\n"
                               "WR\tWeiche rechts\tL=188.3 R=437.5 W=24.3\tWeiche\n"
                               "DW\tDreiwegweiche\tL=188.3 R=437 W=24.3\tDreiweg\n"
                               "BWL\tBogenweiche links\tR1=360 W1=30 L=77.5 R2=360 W2=30\tBogenweiche\n"
                               "BWR\tBogenweiche rechts\tR1=358 W1=30 L=61.6 R2=358 W2=30\tBogenweiche\n"
                               "K1\tKreuzung\tL=188.3 W=24.3\tKreuzung\n"
                               "DS\tDrehscheibe\tRB=80 RA=108.5 T=10 N=36\tDrehscheibe\n"
                               "SB\tSchiebebühne\tL=360 B=390 S=20 links=0,-154.8,77.4 rechts=-154.8,-90.2\tBühne\n";

// Reduces an angle to the range [0, 2π). std::fmod keeps the sign of its first argument, so a
// negative remainder has 2π added back: -0.5 folds to about 5.783.
double Folded(double a) {
  a = std::fmod(a, kTwoPi);
  return a < 0 ? a + kTwoPi : a;
}

// Two headings count as the same when their folded difference lies within 1e-9 of either 0 or 2π.
// Both checks are needed because a tiny negative difference, such as 0 minus 1e-12, folds to just
// under 2π rather than to a value near 0.
bool SameDirection(double a, double b) {
  const double d = Folded(a - b);
  return d < 1e-9 || kTwoPi - d < 1e-9;
}

// A failed parse marks the test as failed and shows the parser's message, but still returns the
// table, so callers go on and their own row checks report what is missing.
LibraryTable Parse(const std::string& text) {
  LibraryTable table;
  std::string error;
  EXPECT_TRUE(ParseLibraryTable(text, table, error)) << error;
  return table;
}

// --- reading tables --------------------------------------------------------------------------------------------

TEST(LibraryTable, BadTablesNameTheLineAndTheFault) {
  // Each case pairs a bad table with the start of the message it must produce. Only a prefix is
  // compared, so the parser may add detail after it.
  struct Case {
    std::string text;
    std::string message;
  };
  const Case cases[] = {
      {kHeader + "B1\tBogen\tR=360\tx", "Zeile 8: Das Maß \"W\" fehlt."},
      {kHeader + "B1\tBogen\tR=360 W=30,5\tx", "Zeile 8: Das Maß W braucht eine Zahl"},
      {kHeader + "B1\tBogen\tR=360 W=1e2\tx", "Zeile 8: Das Maß W braucht eine Zahl"},
      {kHeader + "B1\tKurve\tR=360 W=30\tx", "Zeile 8: Unbekannte Art \"Kurve\""},
      {kHeader + "B1\tBogen\tR=360 W=30 L=5\tx", "Zeile 8: Unbekanntes Maß \"L\" für Bogen"},
      {kHeader + "B1\tBogen\tR=360 R=361 W=30\tx", "Zeile 8: Das Maß \"R\" steht doppelt."},
      {kHeader + "B1\tBogen\tR 360\tx", "Zeile 8: Ein Maß wird als Name=Wert geschrieben"},
      {kHeader + "B1\tBogen\tR=360 W=30", "Zeile 8: Eine Gleiszeile hat vier Spalten"},
      {kHeader + "G1\tGerade\tL=10\tx\n\n# Kommentar\nG1\tGerade\tL=20\ty",
       "Zeile 11: Die Nummer \"G1\" steht doppelt."},
      {kHeader + "123456789\tGerade\tL=10\tx", "Zeile 8: Die Nummer \"123456789\" ist länger als 8 Zeichen."},
      {kHeader + "g1\tGerade\tL=10\tx", "Zeile 8: Die Nummer \"g1\" enthält Kleinbuchstaben"},
      {kHeader + "42616/61\tGerade\tL=10\tx", "Zeile 8: Die Nummer \"42616/61\" darf nur"},
      {kHeader + "G1\tGerade\tL=-5\tx", "Zeile 8: Das Maß L muss größer als 0"},
      {kHeader + "G1\tGerade\tL=0\tx", "Zeile 8: Das Maß L muss größer als 0"},
      {kHeader + "W1\tWeiche links\tL=188.3 R=437.5 W=0\tx", "Zeile 8: Der Winkel W muss größer als 0"},
      {kHeader + "W1\tWeiche links\tL=188.3 R=437.5 W=180\tx", "Zeile 8: Der Winkel W muss größer als 0"},
      {kHeader + "D1\tDrehscheibe\tRB=131.5 RA=131.5 T=12 N=31\tx", "Zeile 8: 31 Anschlüsse zu je 12.00 Grad"},
      {kHeader + "D1\tDrehscheibe\tRB=131.5 RA=100 T=12 N=30\tx", "Zeile 8: Die Anschlüsse (RA)"},
      {kHeader + "D1\tDrehscheibe\tRB=131.5 RA=131.5 T=12 N=2.5\tx", "Zeile 8: N (die Zahl der Anschlüsse)"},
      {kHeader + "S1\tSchiebebühne\tL=360 B=390 S=20 links=0,200\tx", "Zeile 8: Der Anschluss bei 200.00"},
      {kHeader + "S1\tSchiebebühne\tL=360 B=390 S=20 links=0,x\tx", "Zeile 8: In der Liste links steht \"x\""},
      {kHeader + "S1\tSchiebebühne\tL=40 B=390 S=20 links=0\tx", "Zeile 8: Die Schiebebühne (L) muss länger"},
      {"Bibliothek\tTest\nSpurweite\t16.5\n", "Zeile 2: Unbekannter Eintrag \"Spurweite\""},
      {"Bibliothek\tTest\nSchwellenbreite\t2,5\n", "Zeile 2: \"Schwellenbreite\" braucht eine Zahl"},
      {"Bibliothek\tTest\nSchwellenbreite\t2.5\nSchwellenbreite\t2.5\n", "Zeile 3: \"Schwellenbreite\" steht doppelt."},
      {"Bibliothek\tTest\nNummer\tArt\tMaße\tBezeichnung\n",
       "Zeile 2: Vor den Spaltenköpfen fehlt der Eintrag \"Schwellenbreite\"."},
      {"Bibliothek\tTest\nSchwellenbreite\t2.5\nSchwellenlänge\t30\nSchwellenabstand\t7\nGleisbreite\t1.5\n"
       "Schienenbreite\t1\nNummer\tArt\tMaße\tBezeichnung\n",
       "Zeile 7: Die Gleisbreite muss größer sein als zwei Schienenbreiten."},
      {"Bibliothek\tTest\n", "Die Zeile mit den Spaltenköpfen \"Nummer, Art, Maße, Bezeichnung\" fehlt."},
      {kHeader, "Die Tabelle enthält kein Gleis."},
      {kHeader + "G1\tGerade\tL=10\tL\xe4nge", "Die Tabelle ist nicht in UTF-8 geschrieben."},
  };
  // A failed parse alone is not enough: the message must also name the expected line and fault.
  // When the error is shorter than the expected text, substr returns all of it and the comparison
  // shows the whole message.
  for (const Case& c : cases) {
    LibraryTable table;
    std::string error;
    EXPECT_FALSE(ParseLibraryTable(c.text, table, error)) << c.message;
    EXPECT_EQ(error.substr(0, c.message.size()), c.message) << "got: " << error;
  }
}

// The comment line and CR LF endings are added to every line of the table, to check that both are
// ignored.
TEST(LibraryTable, ReadsEveryKindWithWindowsLineEndsAndComments) {
  std::string text = "# Kopfkommentar\r\n";
  // Each '\n' becomes "\r\n", one character at a time. Every other byte is copied unchanged,
  // including the UTF-8 umlauts.
  for (char c : kEveryKind) text += c == '\n' ? std::string("\r\n") : std::string(1, c);
  const LibraryTable table = Parse(text);
  ASSERT_EQ(table.rows.size(), 12u);
  EXPECT_EQ(table.title, "Test");
  EXPECT_EQ(table.drawing.TrackWidth, 18.5);
  EXPECT_EQ(table.drawing.BarLength, 30);  // the sleeper length unless the table says otherwise
  EXPECT_EQ(table.rows[0].line, 9);
  // Rows keep table order, so index 8 is the BWR row: G1, P1, F1, B1, WL, WR, DW and BWL come
  // first.
  const PieceRow& bw = table.rows[8];
  EXPECT_EQ(bw.kind, PieceKind::CurvedSwitchRight);
  EXPECT_EQ(bw.R1, 358);
  EXPECT_EQ(bw.L, 61.6);
  const PieceRow& sb = table.rows[11];
  EXPECT_EQ(sb.left, (std::vector<double>{0, -154.8, 77.4}));
  EXPECT_EQ(sb.right, (std::vector<double>{-154.8, -90.2}));
}

// --- the pieces ------------------------------------------------------------------------------------------------

// A drawn route of a piece: a straight or an arc from a start pose.
struct Route {
  // Only arcs are checked again, after the ends, so this flag picks them out.
  bool arc;
  double x, y, a;     // start and direction
  double ex, ey, ea;  // end and direction there
};

// Derives from a real piece class and overrides its two drawing hooks. Each hook records the route
// it was asked for and then calls the base, so the drawing itself is unchanged.
template <class Base>
class RouteSpy : public Base {
 public:
  // Routes are recorded in the order the piece draws them.
  std::vector<Route> routes;
  void DrawStraightTrack(TScaleScreen& V, double X, double Y, double A, double L, double SW, double SL, double SS,
                         double TW, double RW) override {
    // A straight ends L along its heading and keeps that heading: from (0,0) at A=0, a straight
    // with L=188.3 ends at (188.3,0).
    routes.push_back({false, X, Y, A, X + L * std::cos(A), Y + L * std::sin(A), A});
    Base::DrawStraightTrack(V, X, Y, A, L, SW, SL, SS, TW, RW);
  }
  void DrawCurvedTrack(TScaleScreen& V, double X, double Y, double A, double R, double Sweep, double SW, double SL,
                       double SS, double TW, double RW) override {
    // The arc's own centre and far end, worked out independently of the model's helpers.
    const double cx = X - R * std::sin(A), cy = Y + R * std::cos(A);
    // The centre lies R to the left of the start heading. The far end is the point on the circle
    // at heading A+Sweep. For example, from (0,0) with A=0, R=1 and Sweep=π/2, the centre is (0,1)
    // and the end is (1,1), heading π/2.
    routes.push_back({true, X, Y, A, cx + R * std::sin(A + Sweep), cy - R * std::cos(A + Sweep), A + Sweep});
    Base::DrawCurvedTrack(V, X, Y, A, R, Sweep, SW, SL, SS, TW, RW);
  }
};

// Draws a copy of the piece (same record, same ends) and returns the routes it drew.
template <class T>
std::vector<Route> RoutesOf(const TZefTrackSet& piece) {
  // The spy is a fresh object of the piece's own class. It is filled from the piece's serialised
  // record, so it draws with the same values.
  RouteSpy<T> spy;
  std::string bytes;
  RecordWriter w(bytes);
  piece.WriteRecord(w);
  RecordReader r(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  spy.ReadRecord(r);
  // The ends are copied one by one, keeping position, bar length and angle but no partner, so the
  // spy draws with the same ends as the piece.
  for (TZefConnect* e = piece.FirstEnd(); e; e = piece.NextEnd(e))
    spy.AddItem(std::make_unique<TZefConnect>(nullptr, e->X, e->Y, e->BarLength, e->Angle, nullptr));
  // The drawing goes to a recording canvas, so nothing is shown on screen. Only the routes caught
  // by the spy are used.
  testing::RecordingCanvas canvas;
  TScaleScreen view(&canvas);
  spy.Draw(view);
  return spy.routes;
}

// The spy has to be instantiated for the concrete class, so the runtime kind picks the template
// argument. An unexpected kind fails the test and returns no routes, and then every end is
// reported as unmatched as well.
std::vector<Route> DrawnRoutes(const TZefTrackSet& p) {
  switch (p.Kind()) {
    case ObjKind::Straight: return RoutesOf<TZefStraight>(p);
    case ObjKind::Bumper: return RoutesOf<TZefBumper>(p);
    case ObjKind::FlexTrack: return RoutesOf<TZefFlexTrack>(p);
    case ObjKind::Curve: return RoutesOf<TZefCurve>(p);
    case ObjKind::Switch: return RoutesOf<TZefSwitch>(p);
    case ObjKind::DSwitch: return RoutesOf<TZefDSwitch>(p);
    case ObjKind::CSwitch: return RoutesOf<TZefCSwitch>(p);
    case ObjKind::Cross: return RoutesOf<TZefCross>(p);
    case ObjKind::TurnTabel: return RoutesOf<TZefTurnTabel>(p);
    case ObjKind::MoveTabel: return RoutesOf<TZefMoveTabel>(p);
    default: ADD_FAILURE() << "unexpected class " << KindName(p.Kind()); return {};
  }
}

// The number of ends each kind must have. A turntable has N ends, and a transfer table has one per
// listed offset on either side: the SB row lists 3 on the left and 2 on the right, so it has 5.
int ExpectedEnds(const PieceRow& row) {
  switch (row.kind) {
    case PieceKind::Bumper: return 1;
    case PieceKind::Straight:
    case PieceKind::Flex:
    case PieceKind::Curve: return 2;
    case PieceKind::SwitchLeft:
    case PieceKind::SwitchRight:
    case PieceKind::CurvedSwitchLeft:
    case PieceKind::CurvedSwitchRight: return 3;
    case PieceKind::ThreeWay:
    case PieceKind::Crossing: return 4;
    case PieceKind::TurnTable: return row.N;
    case PieceKind::TransferTable: return static_cast<int>(row.left.size() + row.right.size());
  }
  // Reached only for a kind value outside the listed ones, and then the end count cannot match.
  return -1;
}

// The ends lie exactly where the drawn tracks begin or end, pointing into them; every drawn arc
// ends at an end; the connecting end is the first, at the origin, pointing along +X.
void ExpectEndsOnTheDrawing(const TZefTrackSet& piece, const PieceRow& row) {
  SCOPED_TRACE(row.stem);
  // The row's kind alone fixes how many ends the built piece needs.
  EXPECT_EQ(piece.EndCount(), ExpectedEnds(row));
  const TZefConnect* first = piece.FirstEnd();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->X, 0);
  EXPECT_EQ(first->Y, 0);
  EXPECT_EQ(first->Angle, 0);
  EXPECT_EQ(piece.GetName(), row.stem);
  const std::vector<Route> routes = DrawnRoutes(piece);
  for (const TZefConnect* e = piece.FirstEnd(); e; e = piece.NextEnd(e)) {
    SCOPED_TRACE(::testing::Message() << "end at " << e->X << "," << e->Y);
    // A piece built from a table is not joined to anything.
    EXPECT_EQ(e->Partner, nullptr);
    EXPECT_GE(e->Angle, 0);
    EXPECT_LT(e->Angle, kTwoPi);
    bool found = false;
    for (const Route& r : routes) {
      // An end at the start of a route points the same way as the route.
      if (PointDistance(e->X, e->Y, r.x, r.y) < 1e-9 && SameDirection(e->Angle, r.a)) found = true;
      // At a route's far end, the end points back into the track, so its heading is the route's
      // end heading plus π. A straight with L=188.3 at heading 0 needs an end at (188.3,0) with
      // angle π.
      if (PointDistance(e->X, e->Y, r.ex, r.ey) < 1e-9 && SameDirection(e->Angle, r.ea + kPi)) found = true;
    }
    EXPECT_TRUE(found) << "no drawn track begins or ends at this end";
  }
  // Only arcs are checked here, and only by position: each arc's far end must coincide with some
  // end of the piece.
  for (const Route& r : routes) {
    if (!r.arc) continue;
    bool found = false;
    for (const TZefConnect* e = piece.FirstEnd(); e; e = piece.NextEnd(e))
      if (PointDistance(e->X, e->Y, r.ex, r.ey) < 1e-9) found = true;
    EXPECT_TRUE(found) << "an arc ends at " << r.ex << "," << r.ey << " where the piece has no end";
  }
}

TEST(LibraryPieces, EveryKindEndsWhereItsDrawingEnds) {
  const LibraryTable table = Parse(kEveryKind);
  for (const PieceRow& row : table.rows) {
    // Each piece is built from the drawing settings in the header together with its own row.
    auto piece = BuildPiece(table.drawing, row);
    ASSERT_NE(piece, nullptr);
    ExpectEndsOnTheDrawing(*piece, row);
  }
}

// A right-hand turnout bends to the right, drawn and placed alike; its parts-list length stays positive.
TEST(LibraryPieces, RightHandPiecesTurnRight) {
  const LibraryTable table = Parse(kEveryKind);
  for (const PieceRow& row : table.rows) {
    if (row.kind != PieceKind::SwitchRight && row.kind != PieceKind::CurvedSwitchRight) continue;
    auto piece = BuildPiece(table.drawing, row);
    SCOPED_TRACE(row.stem);
    // The walk starts at the second end, which skips the connecting end at the origin. Every other
    // end must lie ahead (X>0) and not to the left (Y at most 1e-9).
    for (const TZefConnect* e = piece->NextEnd(piece->FirstEnd()); e; e = piece->NextEnd(e)) {
      EXPECT_GT(e->X, 0);
      EXPECT_LE(e->Y, 1e-9);
    }
    EXPECT_GT(piece->GetLength(), 0);
  }
}

// Diverging ends against the published geometry (rounded to 0.01 mm there).
TEST(LibraryPieces, EndsMatchTheSystemGeometry) {
  struct Case {
    const char* row;
    int end;
    // The end is counted from the connecting end, which is index 0.
    double x, y, degrees;  // heading of the track leaving the piece there
  };
  // For a plain switch, x = R·sin W and y = R·(1−cos W). With R=437.5 and W=24.3°, that gives
  // 180.04 and 38.76. A right-hand switch mirrors y and the heading.
  const Case cases[] = {
      {"24611\tWeiche links\tL=188.3 R=437.5 W=24.3\tx", 2, 180.04, 38.76, 24.3},
      {"24612\tWeiche rechts\tL=188.3 R=437.5 W=24.3\tx", 2, 180.04, -38.76, -24.3},
      {"24612\tWeiche rechts\tL=188.3 R=437.5 W=24.3\tx", 1, 188.3, 0, 0},
      {"24630\tDreiwegweiche\tL=188.3 R=437 W=24.3\tx", 2, 179.83, 38.72, 24.3},
      {"24630\tDreiwegweiche\tL=188.3 R=437 W=24.3\tx", 3, 179.83, -38.72, -24.3},
      {"24671\tBogenweiche links\tR1=360 W1=30 L=77.5 R2=360 W2=30\tx", 1, 180.00, 48.23, 30},
      {"24671\tBogenweiche links\tR1=360 W1=30 L=77.5 R2=360 W2=30\tx", 2, 257.50, 48.23, 30},
      {"42465\tBogenweiche rechts\tR1=358 W1=30 L=61.6 R2=358 W2=30\tx", 2, 240.60, -47.96, -30},
      {"20-240\tWeiche rechts\tL=124 R=150 W=45\tx", 2, 106.07, -43.93, -45},
      {"55220\tWeiche links\tL=239.07 R=907.97 W=15\tx", 2, 235.00, 30.94, 15},
      {"24640\tKreuzung\tL=188.3 W=24.3\tx", 3, 179.96, 38.74, 24.3},
      {"74861\tDrehscheibe\tRB=131.5 RA=131.5 T=12 N=30\tx", 15, 263, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    const LibraryTable table = Parse(kHeader + c.row);
    auto piece = BuildPiece(table.drawing, table.rows.front());
    const TZefConnect* e = piece->FirstEnd();
    // If the piece has fewer ends than asked for, the walk stops at null and the next assertion
    // reports it.
    for (int i = 0; e && i < c.end; ++i) e = piece->NextEnd(e);
    ASSERT_NE(e, nullptr);
    // The tolerance of 0.011 allows for the published values being rounded to 0.01 mm.
    EXPECT_NEAR(e->X, c.x, 0.011);
    EXPECT_NEAR(e->Y, c.y, 0.011);
    // An end's angle points into the piece, so it is the heading of the leaving track turned by π.
    // For the right-hand switch, -24.3° plus 180° is 155.7°.
    EXPECT_TRUE(SameDirection(e->Angle, c.degrees * kPi / 180 + kPi)) << e->Angle;
  }
}

TEST(LibraryPieces, InfoLinesAndClosingList) {
  const LibraryTable table = Parse(kHeader +
                                   "G2\tGerade\tL=94.2\tGerade\n"
                                   "G1\tGerade\tL=188.3\tGerade\n"
                                   "K1\tGerade\tL=188.3\tKontaktgleis\n"
                                   "B2\tBogen\tR=437.5 W=30\tBogen\n"
                                   "B1\tBogen\tR=360 W=30\tBogen R1 30°\n"
                                   "B3\tBogen\tR=360 W=15\tBogen\n"
                                   "P1\tPrellbock\tL=77.5\tPrellbock\n"
                                   "WL\tWeiche links\tL=188.3 R=437.5 W=24.3\tWeiche\n");
  // Row 4 is B1. Its description comes first, then the German name of its kind, then each measure
  // with two decimals and its unit.
  EXPECT_EQ(RowInfoLines(table.rows[4]),
            (std::vector<std::string>{"Bogen R1 30°", "Bogen", "Radius 360.00 mm", "Winkel 30.00°"}));
  // Row 7 is WL. A switch lists its length, radius and angle.
  EXPECT_EQ(RowInfoLines(table.rows[7]), (std::vector<std::string>{"Weiche", "Weiche links", "Länge 188.30 mm",
                                                                   "Radius 437.50 mm", "Winkel 24.30°"}));
  // Straights long to short, then curves by radius; a second piece of one size adds nothing.
  EXPECT_EQ(ClosingListText(table), Utf8ToCp1252("* Datei: LIBRARY.INI \r\n"
                                                 "* Enthält alle Gleise, die zum Schließen verwendet werden\r\n"
                                                 "* Unbedingt Formatierung beibehalten * = Kommentar\r\n"
                                                 "*\r\n"
                                                 "G1       L    188.30\r\n"
                                                 "G2       L     94.20\r\n"
                                                 "B1       R    360.00 A     30.00\r\n"
                                                 "B3       R    360.00 A     15.00\r\n"
                                                 "B2       R    437.50 A     30.00\r\n"));
}

// --- the folder --------------------------------------------------------------------------------------------------

std::vector<std::string> Listing(const std::string& dir) {
  // With the error_code overload, a missing folder gives an empty list instead of throwing.
  // Sorting makes the list comparable with a fixed vector.
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(LibraryFolder, BuildsPiecesInfoFilesAndClosingList) {
  ScratchFolder dir;
  WriteBytes(dir / "T.tsv", kEveryKind);
  std::string error;
  // The library is built into LIB/TEST but later loaded as "test", so loading has to find the
  // folder whatever its case.
  ASSERT_TRUE(BuildLibrary(dir / "T.tsv", dir / "LIB/TEST", error)) << error;
  const LibraryTable table = Parse(kEveryKind);
  for (const PieceRow& row : table.rows) {
    SCOPED_TRACE(row.stem);
    ObjPtr loaded = LoadTrackPiece(dir / "LIB/", "test", row.stem);
    auto* piece = AsA<TZefTrackSet>(loaded.get());
    ASSERT_NE(piece, nullptr);
    ExpectEndsOnTheDrawing(*piece, row);
    const std::string info = FindInfoFile(TrackPiecePath(dir / "LIB/", "TEST", row.stem));
    ASSERT_FALSE(info.empty());
    // The first line of each info file is the row's description in CP1252.
    EXPECT_EQ(ReadInfoLines(info).front(), Utf8ToCp1252(row.description));
  }
  // CR LF and the fixed columns are kept in the written closing list.
  EXPECT_NE(ReadBytes(dir / "LIB/TEST/LIBRARY.INI").find("G1       L    188.30\r\n"), std::string::npos);
  // Building again replaces the folder; nothing is left beside it.
  ASSERT_TRUE(BuildLibrary(dir / "T.tsv", dir / "LIB/TEST/", error)) << error;
  // The old folder is removed in the background. Waiting first means the listing shows only the
  // new one.
  WaitForFolderRemovals();
  EXPECT_EQ(Listing(dir / "LIB"), std::vector<std::string>{"TEST"});
}

TEST(LibraryFolder, BadTableWritesNothing) {
  ScratchFolder dir;
  WriteBytes(dir / "good.tsv", kEveryKind);
  WriteBytes(dir / "bad.tsv", kEveryKind + "X1\tBogen\tR=360 W=30,5\tx\n");
  std::string error;
  EXPECT_FALSE(BuildLibrary(dir / "bad.tsv", dir / "LIB/NEW", error));
  // The build error starts with the path of the table, followed by the parser's message.
  EXPECT_EQ(error, dir / "bad.tsv" +
                       ": Zeile 20: Das Maß W braucht eine Zahl mit Punkt als Dezimalzeichen, nicht "
                       "\"30,5\".");
  // A failed build must not leave even an empty target folder.
  EXPECT_FALSE(fs::exists(dir / "LIB/NEW"));

  // A library built before stays exactly as it was.
  ASSERT_TRUE(BuildLibrary(dir / "good.tsv", dir / "LIB/OLD", error)) << error;
  // A snapshot of the old library: its listing and the bytes of one piece.
  const std::vector<std::string> before = Listing(dir / "LIB/OLD");
  const std::string piece = ReadBytes(dir / "LIB/OLD/B1.sym");
  EXPECT_FALSE(BuildLibrary(dir / "bad.tsv", dir / "LIB/OLD", error));
  EXPECT_EQ(Listing(dir / "LIB/OLD"), before);
  EXPECT_EQ(ReadBytes(dir / "LIB/OLD/B1.sym"), piece);
  // No temporary or half-built folder is left beside OLD after the failed rebuild.
  EXPECT_EQ(Listing(dir / "LIB"), std::vector<std::string>{"OLD"});

  EXPECT_FALSE(BuildLibrary(dir / "missing.tsv", dir / "LIB/OLD", error));
  // A table that cannot be read gives its own message, again with the path in front.
  EXPECT_EQ(error, dir / "missing.tsv" + ": Die Tabelle kann nicht gelesen werden.");
}

// A folder that holds anything but library files is someone's work, not an old build.
TEST(LibraryFolder, AForeignFolderIsNotReplaced) {
  ScratchFolder dir;
  WriteBytes(dir / "T.tsv", kEveryKind);
  WriteBytes(dir / "HOME/notes.doc", "mine");
  std::string error;
  // Building into a folder with unrelated content is refused, and the error names the file that is
  // in the way.
  EXPECT_FALSE(BuildLibrary(dir / "T.tsv", dir / "HOME", error));
  EXPECT_NE(error.find("notes.doc"), std::string::npos) << error;
  EXPECT_EQ(Listing(dir / "HOME"), std::vector<std::string>{"notes.doc"});
  // A plain file as the target is refused too, and its content stays untouched.
  WriteBytes(dir / "FILE", "a file");
  EXPECT_FALSE(BuildLibrary(dir / "T.tsv", dir / "FILE", error));
  EXPECT_EQ(ReadBytes(dir / "FILE"), "a file");
}

// A folder that cannot be made is explained in German, not in the C library's English.
TEST(LibraryFolder, AFolderThatCannotBeMadeSaysWhyInGerman) {
  ScratchFolder dir;
  WriteBytes(dir / "T.tsv", kEveryKind);
  WriteBytes(dir / "FILE", "a file");
  std::string error;
  // The target path runs through a plain file, so the folder cannot be created.
  EXPECT_FALSE(BuildLibrary(dir / "T.tsv", dir / "FILE/LIB/TEST", error));
  EXPECT_NE(error.find("kann nicht angelegt werden: ein Teil des Pfades ist kein Ordner."), std::string::npos)
      << error;
  // The English system text must not appear anywhere in the message.
  EXPECT_EQ(error.find("Not a directory"), std::string::npos) << error;
  EXPECT_EQ(ReadBytes(dir / "FILE"), "a file");
}

// --- the bundled libraries -------------------------------------------------------------------------------------

TEST(BundledLibraries, EveryTableBuildsAndEveryPieceLoads) {
  ScratchFolder dir;
  int libraries = 0;
  // Every ".tsv" file in the data folder is one bundled library. Other files are skipped.
  for (const auto& entry : fs::directory_iterator(std::string(ZEFKON_DATA_DIR) + "/libraries")) {
    if (entry.path().extension() != ".tsv") continue;
    ++libraries;
    const std::string name = entry.path().stem().string();
    SCOPED_TRACE(name);
    // The library name is also the folder name, and must be at most eight characters.
    EXPECT_LE(name.size(), 8u);
    std::string error;
    ASSERT_TRUE(BuildLibrary(entry.path().string(), dir / ("LIB/" + name), error)) << error;
    // The table is parsed again, independently of the build, to get the rows to check against the
    // built files.
    const LibraryTable table = Parse(ReadBytes(entry.path().string()));
    bool flex = false;
    for (const PieceRow& row : table.rows) {
      ObjPtr loaded = LoadTrackPiece(dir / "LIB/", name, row.stem);
      auto* piece = AsA<TZefTrackSet>(loaded.get());
      ASSERT_NE(piece, nullptr) << row.stem;
      ExpectEndsOnTheDrawing(*piece, row);
      flex = flex || row.kind == PieceKind::Flex;
    }
    // Flex is set if any row of this library is a flex track.
    EXPECT_TRUE(flex) << "every library has a flex track";
    // Every entry of the closing list names a piece of the library.
    const std::string ini = ReadBytes(dir / ("LIB/" + name + "/LIBRARY.INI"));
    std::size_t pos = 0, entries = 0;
    while (pos < ini.size()) {
      const std::size_t eol = ini.find("\r\n", pos);
      // A line without CR LF ends the scan of this library, since the assertion returns from the
      // test.
      ASSERT_NE(eol, std::string::npos) << "every line ends with CR LF";
      const std::string line = ini.substr(pos, eol - pos);
      pos = eol + 2;
      // Blank lines and lines starting with '*' are comments, not entries.
      if (line.empty() || line[0] == '*') continue;
      ++entries;
      // The stem fills the first eight columns and is padded with spaces, which are trimmed here.
      // In "G1       L    188.30", G1 is followed by seven spaces and the kind letter sits at
      // index 9.
      std::string stem = line.substr(0, 8);
      while (!stem.empty() && stem.back() == ' ') stem.pop_back();
      // A non-empty path means a piece file with that stem exists in the built library.
      EXPECT_FALSE(TrackPiecePath(dir / "LIB/", name, stem).empty()) << line;
      EXPECT_TRUE(line[9] == 'L' || line[9] == 'R') << line;
    }
    // Each library must list more than three closing pieces.
    EXPECT_GT(entries, 3u);
  }
  // At least three bundled tables must be found, so an empty or wrong data folder cannot pass
  // unnoticed.
  EXPECT_GE(libraries, 3);
}

}  // namespace
}  // namespace zefkon
