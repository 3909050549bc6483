// The editor's document commands, view control and picking, driven through a fake host.
#include "editor/editor.h"

#include <gtest/gtest.h>

#include <functional>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "model/connect.h"
#include "model/drawing.h"
#include "model/tracks.h"
#include "support/fake_host.h"
#include "support/plan_factory.h"
#include "support/recording_canvas.h"

namespace zefkon {
namespace {

namespace fs = std::filesystem;
using testing::FakeHost;
using testing::RecordingCanvas;

// Each test gets its own folder under the system temp directory, holding a prog and a data folder,
// and an editor built on the FakeHost and RecordingCanvas members. The members are declared in
// this order, so the host and canvas outlive the editor.
class EditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name make the folder unique, so concurrent runs and different
    // tests never share plan files.
    dir = fs::temp_directory_path() / ("zefkon_editor_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir / "prog");
    fs::create_directories(dir / "data");
    editor = std::make_unique<Editor>(host, &canvas, (dir / "prog").string());
    editor->Startup((dir / "ZEFKON.INI").string());
    // Set after Startup so it wins over anything Startup read from the ini file; the trailing
    // slash is the form the tests later compare against.
    editor->Settings.DataDir = (dir / "data").string() + "/";
    // Snapping is off so picks and coordinates land exactly where the tests put them; the snapping
    // test turns it back on.
    editor->Settings.SnapOn = false;
  }
  void TearDown() override {
    // The editor is destroyed before its folders are removed.
    editor.reset();
    fs::remove_all(dir);
  }
  std::string File(const std::string& name) { return (dir / "data" / name).string(); }
  // Writes through TZefArchive and asserts the write reported ok.
  void WritePlan(const std::string& name, OwnedList list) { ASSERT_TRUE(TZefArchive().WritePlan(File(name), list).ok); }

  fs::path dir;
  FakeHost host;
  // A 600 by 400 pixel canvas: with a 600 by 400 mm window that is one pixel per millimetre.
  RecordingCanvas canvas{{0, 0, 600, 400}};
  std::unique_ptr<Editor> editor;
};

// Three plan objects followed by a TZefSetting carrying a current layer, the colour of layer 2, a
// draw mode and Carried1 = 4711. The settings object goes last, in the position SavePlanAs writes
// it, so the open and insert tests can see which of its values get applied.
OwnedList PlanWithSettings(std::uint8_t layer, TColor color, int drawMode) {
  OwnedList list = testing::MakeMixedPlan(3);
  auto s = std::make_unique<TZefSetting>();
  s->S.CurrentLayer = layer;
  s->S.LayerColors[2] = color;
  s->S.DrawMode = static_cast<std::uint8_t>(drawMode);
  s->S.Carried1 = 4711;
  list.push_back(std::move(s));
  return list;
}

// Deleting or cutting takes the objects off the screen by drawing the plan again, whether few or
// many of them are in the window: painting them over in white would wipe what overlaps them.
TEST_F(EditorTest, DeletedObjectsLeaveTheScreenByARepaintNeverByWhitePaint) {
  struct Case {
    const char* what;
    size_t doomed;
    double maxY;  // the window: the plan's left part, up to this height
    bool cut;
  } cases[] = {
      {"600 fill the window", 600, 950, false},
      {"600 cut, filling the window", 600, 950, true},
      {"one of them", 1, 950, false},
      {"600 of 2000 shown", 600, 3300, false},
  };
  // Each case starts from a fresh 2000-object plan, so no case sees what an earlier case deleted.
  for (const Case& c : cases) {
    editor->PlanList = testing::MakeMixedPlan(2000);  // 40 lines of 50, 80 mm apart
    // maxY decides how much of the plan lies in the window, and so whether the doomed objects fill
    // it or are a part of what is shown.
    editor->View.SetWindow(-100, -100, 6100, c.maxY);
    // The doomed objects are the first c.doomed objects in plan order.
    for (size_t i = 0; i < c.doomed; ++i) editor->SelectList.push_back(editor->PlanList[i].get());
    // The counters are reset so only this command's repaints and drawn segments are checked.
    host.repaints = 0;
    canvas.Clear();
    if (c.cut)
      editor->CutSelection();
    else
      editor->DeleteSelection();
    EXPECT_EQ(editor->PlanList.size(), 2000 - c.doomed) << c.what;
    EXPECT_TRUE(editor->SelectList.empty()) << c.what;
    EXPECT_GT(host.repaints, 0) << c.what;
    for (const auto& seg : canvas.segments) EXPECT_NE(seg.pen.mode, PenMode::White) << c.what;
    // Deleting must leave an undo step; the check is waived for cut.
    EXPECT_TRUE(editor->UndoAvailable() || c.cut) << c.what;
  }
}

TEST_F(EditorTest, OpenAppliesThePlansSettingsAndRemovesTheSettingsObject) {
  WritePlan("a.glp", PlanWithSettings(3, 255, 1));
  host.openFiles.push_back(File("a.glp"));
  // The host reports the data folder as the browsed folder, and DataDir is expected to become that
  // folder with a slash appended.
  host.browsedDir = (dir / "data").string();
  editor->OpenPlan();
  // Three, not four: the settings object is taken out of the list once its values are applied.
  EXPECT_EQ(editor->PlanList.size(), 3u);
  EXPECT_EQ(editor->Layers.CurrentLayer, 3);
  EXPECT_EQ(editor->Layers.LayerColors[2], 255u);
  EXPECT_EQ(editor->Settings.DrawMode, 1);
  EXPECT_EQ(editor->Carried1, 4711u);
  EXPECT_EQ(editor->PlanFileName, File("a.glp"));
  EXPECT_EQ(editor->Settings.DataDir, (dir / "data").string() + "/");
  EXPECT_FALSE(editor->Modified);
  EXPECT_GT(host.layerColorChanges, 0);
}

TEST_F(EditorTest, InsertDoesNotApplySettingsAndMovesSetsToTheCurrentLayer) {
  // This file carries current layer 5 and draw mode 0, but the editor's layer 2 and draw mode 2
  // must survive the insert.
  OwnedList list = PlanWithSettings(5, 255, 0);
  auto deco = std::make_unique<TZefSet>();
  deco->Layer = 7;
  // A set on layer 7 is put first, so the four inserted objects cover both a foreign layer and the
  // mixed plan's own.
  list.insert(list.begin(), std::move(deco));
  WritePlan("b.glp", std::move(list));
  editor->Layers.CurrentLayer = 2;
  editor->Settings.DrawMode = 2;
  host.openFiles.push_back(File("b.glp"));
  editor->InsertPlan();
  ASSERT_EQ(editor->PlanList.size(), 4u);
  // Every inserted object, including the one from layer 7, ends up on the current layer 2.
  for (auto& o : editor->PlanList) EXPECT_EQ(AsA<TZefSet>(o.get())->Layer, 2);
  EXPECT_EQ(editor->Layers.CurrentLayer, 2);
  EXPECT_EQ(editor->Settings.DrawMode, 2);
  EXPECT_TRUE(editor->Modified);
  // The editor had no file name before the insert and still has none afterwards.
  EXPECT_TRUE(editor->PlanFileName.empty());
}

// SaveQuery returns whether the caller may go on. No discards the changes; Cancel stops with the
// plan still modified; Yes with a confirmed save dialog writes q.glp and goes on; Yes with the
// dialog cancelled stops.
TEST_F(EditorTest, SaveQueryAnswers) {
  struct Case {
    QueryAnswer answer;
    bool saveDialogConfirms;
    bool goesOn;
    bool modifiedAfter;
  } cases[] = {
      {QueryAnswer::No, false, true, false},
      {QueryAnswer::Cancel, false, false, true},
      {QueryAnswer::Yes, true, true, false},
      {QueryAnswer::Yes, false, false, true},  // save as cancelled inside the query
  };
  for (const Case& c : cases) {
    editor->Modified = true;
    // With no file name, Yes has to go through the save-as dialog, so the saveFiles queue decides
    // that case.
    editor->PlanFileName.clear();
    host.answers = {c.answer};
    host.saveFiles.clear();
    if (c.saveDialogConfirms) host.saveFiles.push_back(File("q.glp"));
    EXPECT_EQ(editor->SaveQuery(), c.goesOn);
    EXPECT_EQ(editor->Modified, c.modifiedAfter);
  }
}

// Cancel in the query keeps the five-object plan modified, yet the undo list is already empty at
// that point.
TEST_F(EditorTest, CancelInTheSaveQueryKeepsThePlanButOpenHasEmptiedTheUndoList) {
  WritePlan("a.glp", testing::MakeMixedPlan(2));
  editor->PlanList = testing::MakeMixedPlan(5);
  editor->Modified = true;
  host.answers = {QueryAnswer::Cancel};
  host.openFiles.push_back(File("a.glp"));
  editor->OpenPlan();
  EXPECT_EQ(editor->PlanList.size(), 5u);
  EXPECT_TRUE(editor->Modified);
  EXPECT_EQ(editor->UndoList.Count(), 0);
}

TEST_F(EditorTest, NoInTheSaveQueryDiscardsForNew) {
  editor->PlanList = testing::MakeMixedPlan(5);
  editor->Modified = true;
  editor->PlanFileName = File("x.glp");
  host.answers = {QueryAnswer::No};
  // Answering No discards the plan: it is emptied, unmodified and nameless, and the editor is back
  // in mode 1, the mode the Cursor button selects.
  editor->NewPlan();
  EXPECT_TRUE(editor->PlanList.empty());
  EXPECT_FALSE(editor->Modified);
  EXPECT_TRUE(editor->PlanFileName.empty());
  EXPECT_EQ(editor->EditMode, 1);
}

TEST_F(EditorTest, SaveAsWritesAPlanThatReadsBackWithItsSettingsLast) {
  editor->PlanList = testing::MakeMixedPlan(4);
  editor->Layers.LayerColors[0] = 32768;
  editor->Modified = true;
  host.saveFiles.push_back(File("saved.glp"));
  ASSERT_TRUE(editor->SavePlanAs());
  EXPECT_FALSE(editor->Modified);
  EXPECT_EQ(editor->PlanFileName, File("saved.glp"));
  // The in-memory plan keeps its four objects while the file holds five, the TZefSetting last with
  // layer 0's colour.
  EXPECT_EQ(editor->PlanList.size(), 4u);  // the settings object is gone again
  OwnedList back;
  EXPECT_TRUE(TZefArchive().ReadPlan(File("saved.glp"), back).clean());
  ASSERT_EQ(back.size(), 5u);
  auto* s = AsA<TZefSetting>(back.back().get());
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->S.LayerColors[0], 32768u);
}

// Two windows on one plan file: the second is told the plan is open elsewhere, and a save over
// the file the other window wrote meanwhile asks first (overwrite, another name, or not at all)
// instead of losing the other window's track without a word.
TEST_F(EditorTest, TwoWindowsOnOnePlanFileNeverLoseAnEditWithoutAWord) {
  // Counts the objects in a plan file, less the one settings object every save writes at the end.
  const auto tracksIn = [&](const std::string& file) {
    OwnedList back;
    TZefArchive().ReadPlan(file, back);
    return back.size() - 1;  // without the settings
  };
  // Appends the single object of a one-object plan and marks the editor modified, as an edit
  // would.
  const auto addTrack = [](Editor& e) {
    OwnedList one = testing::MakeMixedPlan(1);
    e.PlanList.push_back(std::move(one.front()));
    e.Modified = true;
  };
  struct Case {
    const char* what;
    QueryAnswer answer;
    bool saved;
    std::size_t inFile;  // tracks in the shared file afterwards
  } cases[] = {
      {"cancel keeps the other window's save", QueryAnswer::Cancel, false, 3},
      {"another name keeps both", QueryAnswer::No, true, 3},
      {"overwrite replaces it", QueryAnswer::Yes, true, 4},
  };
  // Each case rewrites shared.glp with two objects and opens it in two editors with separate
  // hosts, sharing the prog folder and ini file.
  for (const Case& c : cases) {
    WritePlan("shared.glp", testing::MakeMixedPlan(2));
    FakeHost hostB;
    RecordingCanvas canvasB{{0, 0, 600, 400}};
    auto b = std::make_unique<Editor>(hostB, &canvasB, (dir / "prog").string());
    b->Startup((dir / "ZEFKON.INI").string());
    host.openFiles = {File("shared.glp")};
    editor->OpenPlan();
    hostB.openFiles = {File("shared.glp")};
    b->OpenPlan();
    // Only the second opener is warned, with exactly one message.
    EXPECT_TRUE(host.warnings.empty()) << c.what;
    ASSERT_EQ(hostB.warnings.size(), 1u) << c.what;
    EXPECT_NE(hostB.warnings[0].find("bereits in einem anderen Zefkon-Fenster"), std::string::npos);

    // Window A adds one object and saves: three in the file, with no question, since nobody else
    // had written it.
    addTrack(*editor);
    ASSERT_TRUE(editor->SavePlan()) << c.what;
    EXPECT_TRUE(host.questions.empty()) << c.what << ": nobody else wrote the file";
    ASSERT_EQ(tracksIn(File("shared.glp")), 3u);

    // B now holds four objects but its copy predates A's save, so its save asks first. Cancel
    // leaves A's three in the file; No writes four to other.glp and renames B's plan; Yes
    // overwrites the shared file with four.
    addTrack(*b);
    addTrack(*b);
    hostB.answers = {c.answer};
    hostB.saveFiles = {File("other.glp")};
    EXPECT_EQ(b->SavePlan(), c.saved) << c.what;
    ASSERT_EQ(hostB.questions.size(), 1u) << c.what;
    EXPECT_EQ(hostB.questions[0].rfind("Die Datei wurde inzwischen geändert", 0), 0u) << hostB.questions[0];
    EXPECT_EQ(tracksIn(File("shared.glp")), c.inFile) << c.what;
    EXPECT_EQ(b->Modified, !c.saved) << c.what;
    if (c.answer == QueryAnswer::No) {
      EXPECT_EQ(tracksIn(File("other.glp")), 4u);
      EXPECT_EQ(b->PlanFileName, File("other.glp"));
    }
    // After overwriting, B's next save asks nothing more, while A, whose copy is now stale, is
    // asked and cancels.
    if (c.answer == QueryAnswer::Yes) {
      // Its own write is no change to ask about; the first window's next save is.
      ASSERT_TRUE(b->SavePlan());
      EXPECT_EQ(hostB.questions.size(), 1u) << c.what;
      host.answers = {QueryAnswer::Cancel};
      EXPECT_FALSE(editor->SavePlan());
      EXPECT_EQ(host.questions.size(), 1u) << c.what;
    }
    // B is destroyed before the next case, the first host's records are cleared and other.glp is
    // deleted, so every case starts alike.
    b.reset();
    host.questions.clear();
    host.warnings.clear();
    fs::remove(File("other.glp"));
  }
  // When the last window lets a plan go, opening it says nothing.
  host.answers = {QueryAnswer::No};
  editor->NewPlan();
  host.openFiles = {File("shared.glp")};
  editor->OpenPlan();
  EXPECT_TRUE(host.warnings.empty());
}

TEST_F(EditorTest, SavingAnEmptyPlanStillWritesTheSettings) {
  editor->PlanFileName = File("empty.glp");
  ASSERT_TRUE(editor->SavePlan());
  OwnedList back;
  TZefArchive().ReadPlan(File("empty.glp"), back);
  // Even with no objects, the file holds exactly one object: the TZefSetting.
  ASSERT_EQ(back.size(), 1u);
  EXPECT_TRUE(IsA<TZefSetting>(back[0].get()));
}

TEST_F(EditorTest, FailedSaveTellsTheUserAndKeepsModified) {
  editor->PlanList = testing::MakeMixedPlan(2);
  editor->Modified = true;
  // The file's folder does not exist, so the write fails: the save returns false, the plan stays
  // modified and unchanged, and one error is shown.
  editor->PlanFileName = (dir / "no_such_folder" / "p.glp").string();
  EXPECT_FALSE(editor->SavePlan());
  EXPECT_TRUE(editor->Modified);
  EXPECT_EQ(host.errors.size(), 1u);
  EXPECT_EQ(editor->PlanList.size(), 2u);
}

TEST_F(EditorTest, DamagedPlanOpensWithWhatCouldBeReadAndSaysWhy) {
  std::string bytes;
  // A three-object plan serialized and then cut short by 20 bytes: loading still succeeds with all
  // three objects, and a single warning says the file ends midway.
  TZefArchive::SerializePlan(testing::MakeMixedPlan(3), bytes);
  bytes.resize(bytes.size() - 20);
  std::ofstream(File("broken.glp"), std::ios::binary) << bytes;
  ASSERT_TRUE(editor->LoadPlanFile(File("broken.glp")));
  EXPECT_EQ(editor->PlanList.size(), 3u);
  ASSERT_EQ(host.warnings.size(), 1u);
  EXPECT_NE(host.warnings[0].find("endet mitten"), std::string::npos);
}

TEST_F(EditorTest, AFileThatIsNoPlanLeavesTheOpenPlanAlone) {
  // A text file: loading is refused with one error and the two-object plan stays open.
  std::ofstream(File("text.glp")) << "kein Gleisplan";
  editor->PlanList = testing::MakeMixedPlan(2);
  EXPECT_FALSE(editor->LoadPlanFile(File("text.glp")));
  EXPECT_EQ(editor->PlanList.size(), 2u);
  EXPECT_EQ(host.errors.size(), 1u);
}

TEST_F(EditorTest, ImportKeepsTheDataFolderAndTakesTheFileName) {
  WritePlan("old.ma1", testing::MakeMixedPlan(2));
  const std::string dataDir = editor->Settings.DataDir;
  host.openFiles.push_back(File("old.ma1"));
  // The browsed folder points elsewhere, but import keeps DataDir and only takes the file's name
  // as the plan name.
  host.browsedDir = "/somewhere/else";
  editor->ImportPlan();
  EXPECT_EQ(editor->PlanList.size(), 2u);
  EXPECT_EQ(editor->PlanFileName, File("old.ma1"));
  EXPECT_EQ(editor->Settings.DataDir, dataDir);
  // A file without the plan header is refused and the plan stays.
  std::ofstream(File("junk.ma1")) << "no plan";
  host.openFiles.push_back(File("junk.ma1"));
  editor->ImportPlan();
  EXPECT_EQ(editor->PlanList.size(), 2u);
  EXPECT_EQ(editor->PlanFileName, File("old.ma1"));
  EXPECT_EQ(host.errors.size(), 1u);
}

// A single start argument is opened, and its folder replaces DataDir.
TEST_F(EditorTest, StartWithOneArgumentOpensItAndTakesItsFolder) {
  WritePlan("start.glp", testing::MakeMixedPlan(2));
  editor->Settings.DataDir = "/nowhere/";
  editor->FirstActivate({File("start.glp")});
  EXPECT_EQ(editor->PlanList.size(), 2u);
  EXPECT_EQ(editor->Settings.DataDir, (dir / "data").string() + "/");
  EXPECT_EQ(editor->PlanFileName, File("start.glp"));
}

TEST_F(EditorTest, StartWithTwoArgumentsLoadsTheAutoloadPlan) {
  WritePlan("AUTOLOAD.GLP", testing::MakeMixedPlan(3));
  WritePlan("start.glp", testing::MakeMixedPlan(2));
  // With two arguments neither is opened: AUTOLOAD.GLP from the data folder is loaded instead
  // (three objects, not two), and the plan has no name.
  editor->FirstActivate({File("start.glp"), File("start.glp")});
  EXPECT_EQ(editor->PlanList.size(), 3u);
  EXPECT_TRUE(editor->PlanFileName.empty());
}

TEST_F(EditorTest, StartupRemovesTheClipboardOfAnEarlierRun) {
  // A COPY.TMP in TempDir is what makes paste available; a second Startup removes it.
  std::ofstream(editor->TempDir + "COPY.TMP") << "x";
  EXPECT_TRUE(editor->PasteAvailable());
  editor->Startup((dir / "ZEFKON.INI").string());
  EXPECT_FALSE(editor->PasteAvailable());
}

// Select-all and close need a non-empty plan; delete and layer change need a selection.
TEST_F(EditorTest, MenuStateFollowsPlanAndSelection) {
  EditMenuState m = editor->MenuStateForPlan();
  EXPECT_FALSE(m.selectAll);
  EXPECT_FALSE(m.connect);
  EXPECT_FALSE(m.copy);
  editor->PlanList = testing::MakeMixedPlan(2);
  m = editor->MenuStateForPlan();
  EXPECT_TRUE(m.selectAll);
  EXPECT_TRUE(m.close);
  EXPECT_FALSE(m.del);
  editor->SelectList.push_back(editor->PlanList[0].get());
  m = editor->MenuStateForPlan();
  EXPECT_TRUE(m.del);
  EXPECT_TRUE(m.changeLayer);
}

// With an empty selection nothing changes, so Modified stays false; then only the selected second
// object moves to layer 6, and the first keeps layer 1.
TEST_F(EditorTest, ChangeLayerMovesSelectedSetsOnly) {
  editor->ChangeLayerOfSelection();
  EXPECT_FALSE(editor->Modified);  // an empty selection changes nothing
  editor->PlanList = testing::MakeMixedPlan(2);
  editor->Layers.CurrentLayer = 6;
  editor->SelectList.push_back(editor->PlanList[1].get());
  editor->ChangeLayerOfSelection();
  EXPECT_TRUE(editor->Modified);
  EXPECT_EQ(AsA<TZefSet>(editor->PlanList[0].get())->Layer, 1);
  EXPECT_EQ(AsA<TZefSet>(editor->PlanList[1].get())->Layer, 6);
}

TEST_F(EditorTest, TrackButtonChoosesThePieceAndPlacesNext) {
  host.chosenLibraryDir = "/bahn/lib/";
  host.chosenLibrary = "GLEISE";
  host.chosenTrack = "24188";
  // The host's track dialog supplies folder, library and piece; the editor stores all three, shows
  // the piece and library in the host, and enters mode 5 with the DropTrack button down.
  editor->ToolButtonPressed(ToolButton::Track);
  EXPECT_EQ(editor->CurrentTrack, "24188");
  EXPECT_EQ(editor->Settings.CurrentLibrary, "GLEISE");
  EXPECT_EQ(editor->Settings.TrackLibraryDir, "/bahn/lib/");
  EXPECT_EQ(host.trackInfo, "24188");
  EXPECT_EQ(host.libraryInfo, "GLEISE");
  EXPECT_EQ(editor->EditMode, 5);
  EXPECT_EQ(host.down, ToolButton::DropTrack);
  // Placing again needs no dialog while a piece is chosen.
  editor->ToolButtonPressed(ToolButton::Cursor);
  // DropTrack opens no second dialog while a piece is chosen: the dialog count stays at one.
  editor->ToolButtonPressed(ToolButton::DropTrack);
  EXPECT_EQ(host.trackDialogs, 1);
  EXPECT_EQ(editor->EditMode, 5);
}

// "Abbrechen" in the track or accessory dialog leaves the mode as it was, with its button and
// cursor; the piece chosen before stays chosen.
TEST_F(EditorTest, ACancelledLibraryDialogLeavesTheModeAsItWas) {
  // One way of entering a mode, with the mode, button and cursor that a cancelled dialog must
  // leave in place.
  struct Start {
    const char* what;
    std::function<void()> enter;
    int mode;
    ToolButton button;
    int cursor;
  };
  // Disconnect is entered from the panel; its mode 10 shows the Tool button.
  const Start starts[] = {
      {"select", [&] { editor->ToolButtonPressed(ToolButton::Cursor); }, 1, ToolButton::Cursor, kCursorDefault},
      {"text", [&] { editor->ToolButtonPressed(ToolButton::Text); }, 12, ToolButton::Text, kCursorTextPos},
      {"zoom", [&] { editor->ToolButtonPressed(ToolButton::Zoom); }, 7, ToolButton::Zoom, kCursorZoom},
      {"ruler", [&] { editor->ToolButtonPressed(ToolButton::Ruler); }, Editor::kRulerMode, ToolButton::Ruler,
       kCursorDefault},
      {"disconnect", [&] { editor->PanelButtonPressed(Editor::PanelButton::Disconnect); }, 10, ToolButton::Tool,
       kCursorSplit},
  };
  const std::pair<const char*, ToolButton> dialogs[] = {{"track", ToolButton::Track}, {"accessory", ToolButton::Graph}};
  // The earlier choices must survive every cancelled dialog.
  editor->CurrentTrack = "ALT";
  editor->CurrentSymbol = "Baum";
  for (const Start& start : starts)
    for (const auto& [dialog, button] : dialogs) {
      SCOPED_TRACE(std::string(start.what) + ", " + dialog);
      // Each pair re-enters its mode first, so no pair depends on the state the previous one left.
      start.enter();
      const int before = host.trackDialogs + host.symbolDialogs;
      editor->ToolButtonPressed(button);
      // Exactly one dialog is opened per press, the track or the accessory dialog.
      EXPECT_EQ(host.trackDialogs + host.symbolDialogs, before + 1);
      EXPECT_EQ(editor->EditMode, start.mode);
      EXPECT_EQ(host.down, start.button);
      EXPECT_EQ(host.cursor, start.cursor);
      EXPECT_EQ(editor->CurrentTrack, "ALT");
      EXPECT_EQ(editor->CurrentSymbol, "Baum");
    }
  // Without a piece, "Gleis plazieren" asks for one first; cancelled, nothing is to be placed.
  editor->ToolButtonPressed(ToolButton::Cursor);
  editor->CurrentTrack.clear();
  const int dialogsBefore = host.trackDialogs;
  // With no piece chosen, DropTrack opens the track dialog once; cancelled, the editor stays in
  // select mode 1 with the Cursor button down.
  editor->ToolButtonPressed(ToolButton::DropTrack);
  EXPECT_EQ(host.trackDialogs, dialogsBefore + 1);
  EXPECT_EQ(editor->EditMode, 1);
  EXPECT_EQ(host.down, ToolButton::Cursor);
}

TEST_F(EditorTest, GraphButtonChoosesASymbol) {
  host.chosenSymbol = "Baum1";
  host.chosenSymbolDir = "/bahn/sym/";
  // The symbol and its folder are stored, the name is shown through trackInfo, and the editor
  // enters mode 6.
  editor->ToolButtonPressed(ToolButton::Graph);
  EXPECT_EQ(editor->CurrentSymbol, "Baum1");
  EXPECT_EQ(editor->Settings.SymbolLibraryDir, "/bahn/sym/");
  EXPECT_EQ(host.trackInfo, "Baum1");
  EXPECT_EQ(editor->EditMode, 6);
}

// --- view ---------------------------------------------------------------------------------

TEST_F(EditorTest, EnlargeStopsAtAHeightOf120AndReduceKeepsTheAspect) {
  // Enlarging shrinks the window to two thirds of its size about the same aspect: 300 by 200
  // becomes 200 by 133.3, and reducing brings the height back to 200. A window only 120 mm high is
  // not enlarged.
  editor->View.SetWindow(0, 0, 180, 120);
  editor->Enlarge();
  EXPECT_EQ(editor->View.MaxY, 120);  // exactly 120 mm high: refused
  editor->View.SetWindow(0, 0, 300, 200);
  editor->Enlarge();
  EXPECT_DOUBLE_EQ(editor->View.MaxY - editor->View.MinY, 200.0 * 2 / 3);
  EXPECT_DOUBLE_EQ(editor->View.MaxX - editor->View.MinX, 200.0);
  editor->Reduce();
  EXPECT_DOUBLE_EQ(editor->View.MaxY - editor->View.MinY, 200.0);
  editor->View.SetWindow(0, 0, 9e6, 6e6);
  editor->Reduce();
  EXPECT_EQ(editor->View.MaxX, 9e6);  // a quarter of the height reached a kilometre
}

TEST_F(EditorTest, PlanExtents) {
  double x1, y1, x2, y2;
  // An empty plan gives the default extents, which reach from x = -200 to y = 200.
  editor->PlanExtents(x1, y1, x2, y2);
  EXPECT_EQ(x1, -200);
  EXPECT_EQ(y2, 200);
  editor->PlanList = testing::MakeMixedPlan(2);  // ends at (0,0), (100,0), (120,0), (220,0); names at y=10
  editor->PlanExtents(x1, y1, x2, y2);
  EXPECT_EQ(x1, 0);
  EXPECT_EQ(x2, 220);
  EXPECT_EQ(y2, 11);
  // Everything on a hidden layer: the default extents.
  for (auto& o : editor->PlanList) AsA<TZefSet>(o.get())->Layer = 4;
  editor->Layers.VisibleLayers = 0;
  editor->PlanExtents(x1, y1, x2, y2);
  EXPECT_EQ(x1, -200);
  // Unless it is the current layer.
  editor->Layers.CurrentLayer = 4;
  editor->PlanExtents(x1, y1, x2, y2);
  EXPECT_EQ(x1, 0);
}

TEST_F(EditorTest, ScrollBarsMoveByTheThumbAndRestAtFifty) {
  // A 100 by 50 mm window. A thumb released at 0 moves MinX one width left, to -100; a vertical
  // thumb at 100 moves MinY one height down, to -50, since Y runs up.
  editor->View.SetWindow(0, 0, 100, 50);
  editor->HorScroll(ScrollEvent::ThumbReleased, 0);
  EXPECT_EQ(editor->View.MinX, -100);
  editor->VerScroll(ScrollEvent::ThumbReleased, 100);
  EXPECT_EQ(editor->View.MinY, -50);
  // A line step forward moves a quarter of the width, from -100 to -75; a page back on the
  // vertical bar moves 12.5, a quarter of the height.
  editor->HorScroll(ScrollEvent::LineForward, 50);
  EXPECT_EQ(editor->View.MinX, -75);
  editor->VerScroll(ScrollEvent::PageBack, 50);
  EXPECT_DOUBLE_EQ(editor->View.MinY, -37.5);
}

TEST_F(EditorTest, ResizeRefitsOnlyTheInitialWindow) {
  // The initial window is refitted to the canvas's 3:2 shape; once the test sets a window, a
  // resize leaves it as it is.
  editor->Resized();
  EXPECT_DOUBLE_EQ(editor->View.MaxX - editor->View.MinX, 1.5 * (editor->View.MaxY - editor->View.MinY));
  editor->View.SetWindow(0, 0, 10, 10);
  editor->Resized();
  EXPECT_EQ(editor->View.MaxX, 10);
}

TEST_F(EditorTest, SnappingAndTheCoordinateDisplay) {
  editor->View.SetWindow(0, 0, 600, 400);  // one pixel per millimetre, Y up
  editor->Settings.SnapOn = true;
  editor->Settings.SnapX = 10;
  editor->Settings.SnapY = 5;
  double x, y;
  // Pixel (14, 387) is plan point (14, 13); snapping to 10 by 5 gives (10, 15).
  editor->ScreenToPlan(14, 400 - 13, x, y);
  EXPECT_EQ(x, 10);
  EXPECT_EQ(y, 15);
  EXPECT_EQ(editor->CoordinateText(x, y), "  10,0;  15,0");
  editor->Settings.UnitInch = true;
  // Inches are shown with two decimals (25.4 mm is 1,00), millimetres with one, both with a
  // decimal comma.
  EXPECT_EQ(editor->CoordinateText(25.4, -50.8), "  1,00; -2,00");
  EXPECT_EQ(editor->CoordinateText(-0.001, -0.0), "  0,00;  0,00");  // never a negative zero
  editor->Settings.UnitInch = false;
  EXPECT_EQ(editor->CoordinateText(-0.04, -0.0), "   0,0;   0,0");
  // -0.05 rounds to -0,1, while -0.04 and -1e-9 show as zero without a sign.
  EXPECT_EQ(editor->CoordinateText(-0.05, -1e-9), "  -0,1;   0,0");
  editor->Settings.UnitInch = true;
  editor->Settings.SnapX = 0;  // a zero step from the settings file must not break the mouse
  editor->ScreenToPlan(14, 387, x, y);
  EXPECT_TRUE(std::isfinite(x));
}

TEST_F(EditorTest, EnsureVisibleScrollsAQuarterPerAxis) {
  // The point at x = 150 lies outside the 0..100 window: MinX moves a quarter width, to 25, and Y
  // stays, since y = 50 is inside. EnsureVisible returns true when it scrolled and false for a
  // point already inside.
  editor->View.SetWindow(0, 0, 100, 100);
  TZefPoint p(0, 150, 50);
  EXPECT_TRUE(editor->EnsureVisible(&p));
  EXPECT_EQ(editor->View.MinX, 25);
  EXPECT_EQ(editor->View.MinY, 0);
  TZefPoint inside(0, 50, 50);
  EXPECT_FALSE(editor->EnsureVisible(&inside));
}

TEST_F(EditorTest, ZoomPartGesture) {
  editor->EditMode = 7;
  editor->View.SetWindow(0, 0, 600, 400);
  auto press = [&](MouseButton b, int x, int y) {
    MouseEvent e;
    e.button = b;
    e.x = x;
    e.y = y;
    editor->MouseDown(e);
    return e;
  };
  // A drag fits the rectangle; the band was drawn with the inverting pen and erased.
  press(MouseButton::Left, 100, 100);
  MouseEvent move;
  move.x = 250;
  move.y = 300;
  move.leftHeld = true;
  editor->MouseMove(move);
  MouseEvent up = move;
  up.button = MouseButton::Left;
  canvas.Clear();
  editor->MouseUp(up);
  ASSERT_FALSE(canvas.segments.empty());
  EXPECT_EQ(canvas.segments[0].pen.mode, PenMode::NotXor);
  EXPECT_NEAR(editor->View.MinY, 100 - 0.1 * 200, 1e-9);  // taller than wide: Y gets the margin
  // A click without moving enlarges; the right button reduces.
  editor->View.SetWindow(0, 0, 600, 400);
  press(MouseButton::Left, 10, 10);
  MouseEvent click;
  click.button = MouseButton::Left;
  click.x = 10;
  click.y = 10;
  editor->MouseUp(click);
  EXPECT_DOUBLE_EQ(editor->View.MaxY - editor->View.MinY, 400.0 * 2 / 3);
  press(MouseButton::Right, 10, 10);
  click.button = MouseButton::Right;
  editor->MouseUp(click);
  EXPECT_DOUBLE_EQ(editor->View.MaxY - editor->View.MinY, 400.0);
}

// --- picking ------------------------------------------------------------------------------------

class PickTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    // Every PickTest starts from this two-track plan and window.
    editor->PlanList = testing::MakeMixedPlan(2);  // straight 0..100, curve from 120
    editor->View.SetWindow(0, -150, 300, 150);     // pick tolerance 10 mm
  }
};

TEST_F(PickTest, ObjectHitExactlyAtTheToleranceButEndsMustBeCloser) {
  TZefObj *obj, *part;
  // The straight's middle is at (50, 0); its name label at (50, 10) is nearer from above.
  EXPECT_TRUE(editor->HitObject(50, -10, obj, part));
  EXPECT_EQ(obj, editor->PlanList[0].get());
  EXPECT_EQ(part, nullptr);
  EXPECT_FALSE(editor->HitObject(50, -10.5, obj, part));
  EXPECT_EQ(obj, nullptr);
  TZefTrackSet* track;
  TZefConnect* end;
  EXPECT_FALSE(editor->HitEnd(0, -10, track, end));  // exactly T away
  EXPECT_TRUE(editor->HitEnd(0, -9.9, track, end));
  EXPECT_EQ(end, AsA<TZefTrackSet>(editor->PlanList[0].get())->FirstEnd());
}

TEST_F(PickTest, FreeEndAndEndExcept) {
  TZefTrackSet* track;
  TZefConnect* end;
  // (100,0) and (120,0) are joined ends; a pick at 101 finds the joined one and so no free end.
  EXPECT_TRUE(editor->HitEnd(101, 0, track, end));
  EXPECT_FALSE(editor->HitFreeEnd(101, 0, track, end));
  EXPECT_EQ(end, nullptr);
  EXPECT_TRUE(editor->HitFreeEnd(1, 0, track, end));
  TZefConnect* joined =
      AsA<TZefTrackSet>(editor->PlanList[0].get())->NextEnd(AsA<TZefTrackSet>(editor->PlanList[0].get())->FirstEnd());
  // The pick at 111 is 11 mm from the excluded end at 100 and 9 mm from the end at 120, so that
  // end is returned.
  ASSERT_TRUE(editor->HitEndExcept(111, 0, joined, track, end));
  EXPECT_NE(end, joined);
  EXPECT_EQ(end->X, 120);
}

TEST_F(PickTest, HiddenLayersAreNotPicked) {
  AsA<TZefSet>(editor->PlanList[0].get())->Layer = 3;
  // Bit 2 is cleared to hide layer 3, so a layer's bit is its number minus one; the current layer
  // is picked even while hidden.
  editor->Layers.VisibleLayers = 0xFF & ~(1 << 2);
  TZefObj *obj, *part;
  EXPECT_FALSE(editor->HitObject(50, 0, obj, part));
  editor->Layers.CurrentLayer = 3;
  EXPECT_TRUE(editor->HitObject(50, 0, obj, part));
}

TEST_F(EditorTest, ProgramsAreFoundUnderTheirLowerCaseNames) {
  EXPECT_TRUE(editor->EditorProgram().empty());
  // The program is found only once a lower-case zefedit exists in the prog folder;
  // StartTrackEditor then asks the host to start it. StartTarnovi finds no program of its own and
  // shows one error.
  std::ofstream((dir / "prog" / "zefedit").string()) << "#!/bin/sh\n";
  EXPECT_EQ(editor->EditorProgram(), (dir / "prog" / "zefedit").string());
  editor->StartTrackEditor();
  EXPECT_EQ(host.started.size(), 1u);
  editor->StartTarnovi();
  EXPECT_EQ(host.errors.size(), 1u);
}

}  // namespace
}  // namespace zefkon
