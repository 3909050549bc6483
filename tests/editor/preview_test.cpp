// Plan and piece previews, the library dialog's take-over and its file look-ups.
#include "render/preview.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "files/archive.h"
#include "model/connect.h"
#include "model/cp1252.h"
#include "model/drawing.h"
#include "model/tracks.h"
#include "support/recording_canvas.h"

namespace zefkon {
namespace {

namespace fs = std::filesystem;
using testing::RecordingCanvas;

// A straight of length 100 from (x, 0) with two ends (bars 30 long) and a name label.
std::unique_ptr<TZefStraight> Straight(double x = 0, std::int16_t layer = 1, const std::string& name = "G1") {
  // Length 100, as the helper's comment says; the other arguments are the same in every piece
  // these tests build.
  auto t = std::make_unique<TZefStraight>(100, 5, 30, 9, 16.5, 1);
  t->X = x;
  t->Layer = layer;
  // The two ends face each other along the x axis: angle 0 at the start and kPi at x + 100.
  // Preview tests read the end bar length of 30 back as the widening of the piece box.
  t->AddItem(std::make_unique<TZefConnect>(nullptr, x, 0, 30, 0, nullptr));
  t->AddItem(std::make_unique<TZefConnect>(nullptr, x + 100, 0, 30, kPi, nullptr));
  // The label sits at the middle of the straight, 10 above it, so any test that checks names can
  // find it in the drawing.
  t->AddItem(std::make_unique<TZefName>(name, x + 50, 10));
  return t;
}

// Radius 360 through kPi / 6, which the info test expects as "R: 360,00" and "A: 30,00". The far
// end (180, 48.2) is 360·sin 30° and 360·(1 − cos 30°) rounded.
std::unique_ptr<TZefCurve> Curve() {
  auto c = std::make_unique<TZefCurve>(360, kPi / 6, 5, 30, 9, 16.5, 1);
  c->AddItem(std::make_unique<TZefConnect>(nullptr, 0, 0, 30, 0, nullptr));
  c->AddItem(std::make_unique<TZefConnect>(nullptr, 180, 48.2, 30, kPi, nullptr));
  return c;
}

// A set of plain drawing objects with no ends. It is a valid symbol but not a track, and its box
// is its own bounds.
std::unique_ptr<TZefSet> Symbol() {
  auto s = std::make_unique<TZefSet>();
  s->AddItem(std::make_unique<TZefLine>(kBlack, -10, -5, 10, 5, 1));
  s->AddItem(std::make_unique<TZefCircle>(kBlack, 0, 0, 8, 1));
  return s;
}

// Each test gets its own temporary folder, named after the process id and the test name. Parallel
// runs and tests never see each other's files, and TearDown deletes the folder with everything
// written into it.
class PreviewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("zefkon_preview_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  // Stores the list as a plan archive, creating any subfolders the name contains. A failed write
  // is reported through EXPECT but the path is still returned, so the test goes on and fails at
  // the load.
  std::string Write(const std::string& name, OwnedList list) {
    const fs::path p = dir / name;
    fs::create_directories(p.parent_path());
    EXPECT_TRUE(TZefArchive().WritePlan(p.string(), list).ok);
    return p.string();
  }
  // The fold expression pushes the objects in argument order, so the file holds them in the order
  // given.
  template <class... T>
  std::string WriteObjects(const std::string& name, std::unique_ptr<T>... objects) {
    OwnedList list;
    (list.push_back(std::move(objects)), ...);
    return Write(name, std::move(list));
  }
  std::string WriteText(const std::string& name, const std::string& bytes) {
    const fs::path p = dir / name;
    fs::create_directories(p.parent_path());
    // Written in binary so that CR LF pairs and non-ASCII bytes reach the file unchanged.
    std::ofstream(p, std::ios::binary) << bytes;
    return p.string();
  }

  fs::path dir;
};

// The cases show the rules: the track name loses only its last extension and is upper-cased, as is
// the last folder component, which becomes the library name. The library directory is the parent
// with a trailing slash, a trailing slash on the folder changes nothing, and dots in folder names
// survive. An empty file name gives an empty track, and a 150-character folder name is cut to 100.
TEST(PieceTakeOver, TrackChoice) {
  const std::string longName(150, 'x');
  struct Case {
    std::string file, folder;
    TrackChoice want;
  } cases[] = {
      {"/bahn/lib/GLEISE/g231.sym", "/bahn/lib/GLEISE", {"G231", "GLEISE", "/bahn/lib/"}},
      {"/bahn/lib/gleise/G231.SYM", "/bahn/lib/gleise/", {"G231", "GLEISE", "/bahn/lib/"}},
      {"/bahn/lib.v2/Gleise.H0/w.15.Sym", "/bahn/lib.v2/Gleise.H0", {"W.15", "GLEISE.H0", "/bahn/lib.v2/"}},
      {"", "/bahn/lib/Gleise", {"", "GLEISE", "/bahn/lib/"}},
      {"/b/" + longName + "/a.sym", "/b/" + longName, {"A", std::string(100, 'X'), "/b/"}},
  };
  for (const Case& k : cases) {
    const TrackChoice got = TakeTrackChoice(k.file, k.folder);
    EXPECT_EQ(got.CurrentTrack, k.want.CurrentTrack) << k.file;
    EXPECT_EQ(got.CurrentLibrary, k.want.CurrentLibrary) << k.folder;
    EXPECT_EQ(got.TrackLibraryDir, k.want.TrackLibraryDir) << k.folder;
  }
}

// Unlike tracks, symbol names keep their case, including non-ASCII letters. An extension in any
// case is still dropped, and the directory gets a trailing slash.
TEST(PieceTakeOver, SymbolChoiceKeepsCase) {
  struct Case {
    std::string file, folder;
    SymbolChoice want;
  } cases[] = {
      {"/bahn/sym/Baum.sym", "/bahn/sym", {"Baum", "/bahn/sym/"}},
      {"/bahn/sym/Baum.SYM", "/bahn/sym/", {"Baum", "/bahn/sym/"}},
      {"/bahn/sym.alt/Haus.groß.sym", "/bahn/sym.alt", {"Haus.groß", "/bahn/sym.alt/"}},
      {"", "/bahn/sym", {"", "/bahn/sym/"}},
  };
  for (const Case& k : cases) {
    const SymbolChoice got = TakeSymbolChoice(k.file, k.folder);
    EXPECT_EQ(got.CurrentSymbol, k.want.CurrentSymbol) << k.file;
    EXPECT_EQ(got.SymbolLibraryDir, k.want.SymbolLibraryDir) << k.folder;
  }
}

TEST_F(PreviewTest, PieceBoxIsWidenedInXOnlyByTheEndBar) {
  auto track = Straight();
  double x1, y1, x2, y2;
  // The bounds are read before the track is moved into the written list, since the pointer is
  // empty afterwards.
  track->GetBounds(x1, y1, x2, y2);
  PiecePreview p;
  p.Load(Write("g.sym",
               [&] {
                 OwnedList l;
                 l.push_back(std::move(track));
                 return l;
               }()),
         true);
  ASSERT_TRUE(p.HasPiece());
  double b1, c1, b2, c2;
  ASSERT_TRUE(p.Box(b1, c1, b2, c2));
  // Widened by 30 on each side in x, the length of the end bars; y stays as GetBounds gave it.
  EXPECT_DOUBLE_EQ(b1, x1 - 30);
  EXPECT_DOUBLE_EQ(b2, x2 + 30);
  EXPECT_DOUBLE_EQ(c1, y1);
  EXPECT_DOUBLE_EQ(c2, y2);

  // A symbol has no ends: its own box.
  auto symbol = Symbol();
  symbol->GetBounds(x1, y1, x2, y2);
  // Loaded as a symbol (false), so no end bars are added.
  p.Load(WriteObjects("s.sym", Symbol()), false);
  ASSERT_TRUE(p.Box(b1, c1, b2, c2));
  EXPECT_DOUBLE_EQ(b1, x1);
  EXPECT_DOUBLE_EQ(b2, x2);
  EXPECT_DOUBLE_EQ(c1, y1);
  EXPECT_DOUBLE_EQ(c2, y2);
}

TEST_F(PreviewTest, PieceIsDrawnRealisticallyWithoutNameAndTheViewKeepsItsSettings) {
  PiecePreview p;
  p.Load(WriteObjects("g.sym", Straight()), true);
  RecordingCanvas c({0, 0, 118, 104});
  TScaleScreen view(&c);
  view.DrawMode = kDrawSymbolic;
  view.ShowNames = true;
  // The view is set to symbolic mode with names on, yet the piece must come out realistic and
  // unnamed. Afterwards the view must hold its own settings again.
  p.Draw(view);
  EXPECT_TRUE(c.texts.empty());
  // Realistic mode draws sleepers: far more than the two rails and two bars of a symbol.
  EXPECT_GT(c.segments.size() + c.polygons.size(), 10u);
  EXPECT_EQ(view.DrawMode, kDrawSymbolic);
  EXPECT_TRUE(view.ShowNames);
  // The whole box lies in the view.
  double x1, y1, x2, y2;
  p.Box(x1, y1, x2, y2);
  // Draw fits the view around the piece box.
  EXPECT_LE(view.MinX, x1);
  EXPECT_GE(view.MaxX, x2);
}

TEST_F(PreviewTest, PieceIsRefusedWithAReason) {
  const std::string notPlan = WriteText("junk.sym", "kein Gleisplan");
  OwnedList two;
  two.push_back(Straight());
  two.push_back(Symbol());
  struct Case {
    std::string file;
    bool track;
    std::string reason;
  } cases[] = {
      {notPlan, true, "Keine Gleisplandatei"},
      {Write("empty.sym", {}), true, "Die Datei enthält kein Objekt"},
      {Write("two.sym", std::move(two)), true, "Die Datei enthält mehr als ein Objekt"},
      {WriteObjects("set.sym", Symbol()), true, "Das Objekt ist kein Gleis"},
      {WriteObjects("set2.sym", Symbol()), false, ""},
      {WriteObjects("track.sym", Straight()), false, ""},
      {WriteObjects("setting.sym", std::make_unique<TZefSetting>()), false, "Das Objekt ist kein Symbol"},
      {(dir / "gone.sym").string(), true, "Die Datei ist nicht vorhanden"},
  };
  for (const Case& k : cases) {
    PiecePreview p;
    p.Load(k.file, k.track);
    EXPECT_EQ(p.Reason(), k.reason) << k.file;
    EXPECT_EQ(p.HasPiece(), k.reason.empty()) << k.file;
    if (!k.reason.empty()) {
      ASSERT_FALSE(p.InfoLines().empty());
      // Reasons are compared in UTF-8 but the info lines hold them converted to CP1252.
      EXPECT_EQ(p.InfoLines().front(), Utf8ToCp1252(k.reason));
      // Nothing is drawn, not even a stale piece.
      RecordingCanvas c;
      TScaleScreen view(&c);
      p.Draw(view);
      // A refused load must also drop any piece, so drawing yields no segments.
      EXPECT_TRUE(c.segments.empty()) << k.file;
    }
  }
}

TEST_F(PreviewTest, InfoLinesFromTheTextFileOrFromTheInfoText) {
  // The info file lies beside the piece, even in a folder with a dot; its extension may be in any case.
  const std::string beside = WriteObjects("lib.v2/Gleise.H0/g1.sym", Straight());
  WriteText("lib.v2/Gleise.H0/g1.txt", "Gerade 100 mm\r\nH\xF6he 0\r\n\r\nEnde\n");
  // An exact "TXT" wins over another case.
  const std::string both = WriteObjects("both.sym", Curve());
  WriteText("both.TXT", "exakt");
  WriteText("both.txt", "anders");
  const std::string curve = WriteObjects("curve.sym", Curve());
  const std::string straight = WriteObjects("straight.sym", Straight());
  const std::string symbol = WriteObjects("symbol.sym", Symbol());
  // A file named like the piece without any extension must not be taken for its info file.
  WriteText("curve", "not an info file");  // no extension: not the info file of curve.sym
  // A refused piece: the reason first, then what its info file says.
  const std::string refused = WriteObjects("baum.sym", Symbol());
  WriteText("baum.txt", "Laubbaum");

  struct Case {
    std::string file;
    bool track;
    std::vector<std::string> lines;
  } cases[] = {
      {beside, true, {"Gerade 100 mm", "H\xF6he 0", "", "Ende"}},
      {both, true, {"exakt"}},
      {curve, true, {"R: 360,00", "A: 30,00"}},
      {straight, true, {"L: 100,00"}},
      {symbol, false, {}},
      {refused, true, {"Das Objekt ist kein Gleis", "Laubbaum"}},
  };
  for (const Case& k : cases) {
    PiecePreview p;
    p.Load(k.file, k.track);
    EXPECT_EQ(p.InfoLines(), k.lines) << k.file;
  }
}

TEST_F(PreviewTest, PlanIsDrawnWithItsOwnLayersAndNeverShowsNames) {
  constexpr TColor c1 = 0x0000F0, c2 = 0x00F000, c3 = 0xF00000, lineColor = 0x123456;
  OwnedList plan;
  plan.push_back(Straight(0, 1, "EINS"));
  plan.push_back(Straight(500, 2, "ZWEI"));
  plan.push_back(Straight(-900, 3, "DREI"));
  // Accessories: drawing objects in sets of their own, on a shown and on a hidden layer.
  auto shown = std::make_unique<TZefSet>();
  shown->AddItem(std::make_unique<TZefLine>(lineColor, 0, -50, 100, -50, 1));
  shown->AddItem(std::make_unique<TZefText>("Bahnhof", 0, 50));
  plan.push_back(std::move(shown));
  auto hidden = std::make_unique<TZefSet>();
  hidden->Layer = 2;
  hidden->AddItem(std::make_unique<TZefLine>(lineColor, 0, 500, 100, 500, 1));
  hidden->AddItem(std::make_unique<TZefText>("Lager", 0, 550));
  plan.push_back(std::move(hidden));
  auto setting = std::make_unique<TZefSetting>();
  // The file's own settings: only layer 1 visible, colours c1 to c3 for layers 1 to 3, names on.
  setting->S.CurrentLayer = 1;
  setting->S.VisibleLayers = 1;
  setting->S.LayerColors = {c1, c2, c3};
  setting->S.ShowNames = true;
  setting->S.DrawMode = kDrawSymbolic;
  plan.push_back(std::move(setting));
  const std::string file = Write("plan.glp", std::move(plan));

  PreviewDisplay program;  // the program shows every layer, in other colours
  program.layers.VisibleLayers = 255;
  program.layers.CurrentLayer = 3;
  PlanPreview p;
  ASSERT_TRUE(p.Load(file, program));
  // Three tracks and two sets; the settings object is taken as display settings instead of an
  // object.
  EXPECT_EQ(p.Objects().size(), 5u);  // the settings object is not a plan object
  EXPECT_EQ(p.Display().layers.VisibleLayers, 1);
  EXPECT_EQ(p.Display().DrawMode, kDrawSymbolic);

  // The box holds the visible objects only: the layer-2 and layer-3 tracks lie outside it.
  double x1, y1, x2, y2;
  p.Box(x1, y1, x2, y2);
  // Only the layer-1 straight (0 to 100) and the shown set count for the box. The tracks at -900
  // and 500 and the hidden set at y 500 lie outside it.
  EXPECT_GT(x1, -10);  // the layer-3 track lies at -900
  EXPECT_LT(x2, 110);  // the layer-2 track at 500
  EXPECT_LT(y2, 500);

  RecordingCanvas c({0, 0, 333, 297});
  TScaleScreen view(&c);
  view.ShowNames = true;
  p.Draw(view);
  EXPECT_GT(c.CountColor(c1), 0);
  EXPECT_EQ(c.CountColor(c2), 0);
  EXPECT_EQ(c.CountColor(c3), 0);
  EXPECT_EQ(c.CountColor(lineColor), 1);     // the line of the shown accessory only
  // The red origin cross is drawn before any plan object.
  EXPECT_EQ(c.segments[0].pen.color, kRed);  // the origin cross comes first
  // The drawing text is drawn; no name label is.
  ASSERT_EQ(c.texts.size(), 1u);
  EXPECT_EQ(c.texts[0].text, "Bahnhof");
  // Names stay off in the preview although both the file and the view turn them on, and the view's
  // own setting is left as it was.
  EXPECT_TRUE(view.ShowNames);
}

TEST_F(PreviewTest, PlanWithoutSettingsUsesTheProgramsAndEmptyOrForeignFilesShowTheCross) {
  OwnedList plan;
  plan.push_back(Straight(0, 2));
  const std::string file = Write("plain.glp", std::move(plan));
  PreviewDisplay program;
  // 0b10 shows layer 2 only, whose colour sits at index 1 of LayerColors.
  program.layers.VisibleLayers = 0b10;
  program.layers.CurrentLayer = 1;
  program.layers.LayerColors[1] = 0x00AA00;
  PlanPreview p;
  ASSERT_TRUE(p.Load(file, program));
  {
    RecordingCanvas c;
    TScaleScreen view(&c);
    p.Draw(view);
    EXPECT_GT(c.CountColor(0x00AA00), 0);
  }

  // A missing file leaves the previous preview.
  EXPECT_FALSE(p.Load((dir / "gone.glp").string(), program));
  EXPECT_EQ(p.Objects().size(), 1u);

  // A file that is not a plan and an empty plan both load successfully. They leave no objects,
  // fall back to the box from -200 to 200, and draw only the two red segments of the origin cross.
  for (const std::string& other : {WriteText("fremd.glp", "\x07ZefV9.9 kein Plan"), Write("leer.glp", {})}) {
    ASSERT_TRUE(p.Load(other, program));
    EXPECT_TRUE(p.Objects().empty());
    double x1, y1, x2, y2;
    p.Box(x1, y1, x2, y2);
    EXPECT_EQ(std::vector<double>({x1, y1, x2, y2}), std::vector<double>({-200, -200, 200, 200}));
    RecordingCanvas c;
    TScaleScreen view(&c);
    p.Draw(view);
    ASSERT_EQ(c.segments.size(), 2u) << other;
    EXPECT_EQ(c.CountColor(kRed), 2);
    EXPECT_TRUE(c.texts.empty());
  }
}

TEST_F(PreviewTest, PlanExtentsFallBackWhenNothingIsVisible) {
  OwnedList plan;
  plan.push_back(Straight(1000, 4));
  LayerSettings layers;
  layers.VisibleLayers = 1;
  layers.CurrentLayer = 1;
  double x1, y1, x2, y2;
  PlanExtentsOf(plan, layers, x1, y1, x2, y2);
  EXPECT_EQ(std::vector<double>({x1, y1, x2, y2}), std::vector<double>({-200, -200, 200, 200}));
  // The current layer counts even when it is not among the visible layers, so the layer-4 straight
  // at 1000 now sets the extents. No end bar widening applies here.
  layers.CurrentLayer = 4;
  PlanExtentsOf(plan, layers, x1, y1, x2, y2);
  EXPECT_DOUBLE_EQ(x1, 1000);
}

TEST_F(PreviewTest, FilesOfAFolderMatchTheExtensionInAnyCase) {
  // Only a real ".sym" ending matches, in any case. "sym", ".symx" and a folder named "folder.sym"
  // do not.
  for (const char* name : {"b.SYM", "a.sym", "C.Sym", "d.txt", "sym", "e.symx"}) WriteText(name, "x");
  fs::create_directories(dir / "folder.sym");
  std::vector<std::string> names;
  for (const std::string& p : ListFilesWithExtension(dir.string(), ".sym")) names.push_back(fs::path(p).filename());
  // The result is sorted without regard to case: a byte order would put "C.Sym" first.
  EXPECT_EQ(names, (std::vector<std::string>{"a.sym", "b.SYM", "C.Sym"}));
  EXPECT_TRUE(ListFilesWithExtension((dir / "missing").string(), ".sym").empty());
}

TEST_F(PreviewTest, StartFolderFindsTheLibraryWithoutRegardToCase) {
  fs::create_directories(dir / "lib" / "Gleise");
  fs::create_directories(dir / "prog");
  const std::string lib = (dir / "lib").string() + "/", prog = (dir / "prog").string() + "/";
  // The library subfolder is matched in any case. When it or the library directory is missing, or
  // the directory is empty, the program folder is returned without its trailing slash.
  EXPECT_EQ(LibraryStartFolder(lib, "GLEISE", prog), (dir / "lib" / "Gleise").string());
  EXPECT_EQ(LibraryStartFolder(lib, "Gleise", prog), (dir / "lib" / "Gleise").string());
  EXPECT_EQ(LibraryStartFolder(lib, "FEHLT", prog), (dir / "prog").string());
  EXPECT_EQ(LibraryStartFolder((dir / "nirgends").string() + "/", "GLEISE", prog), (dir / "prog").string());
  EXPECT_EQ(LibraryStartFolder("", "GLEISE", prog), (dir / "prog").string());

  // Climbs to the nearest folder that exists; a trailing slash on an existing folder is dropped.
  EXPECT_EQ(ExistingFolderOrParent((dir / "lib" / "Gleise" / "weg" / "weiter").string()),
            (dir / "lib" / "Gleise").string());
  EXPECT_EQ(ExistingFolderOrParent((dir / "lib").string() + "/"), (dir / "lib").string());
}

}  // namespace
}  // namespace zefkon
