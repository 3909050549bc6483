// The clearance profile command and route picking, and the baseboard command, through a fake host.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "editor/editor.h"
#include "files/archive.h"
#include "model/connect.h"
#include "model/drawing.h"
#include "model/tracks.h"
#include "support/fake_host.h"
#include "support/recording_canvas.h"

namespace zefkon {
namespace {

namespace fs = std::filesystem;
using testing::FakeHost;
using testing::RecordingCanvas;

class ClearanceModeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("zefkon_clearance_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir / "prog");
    editor = std::make_unique<Editor>(host, &canvas, (dir / "prog").string() + "/");
    editor->Startup((dir / "ZEFKON.INI").string());
    editor->View.ScreenRight = 600;
    editor->View.ScreenBottom = 400;
    editor->View.SetWindow(-100, -100, 500, 300);
    // A straight of 230 from the origin along X.
    auto t = std::make_unique<TZefStraight>(230);
    t->AddItem(std::make_unique<TZefConnect>(nullptr, 0, 0, 30, 0, nullptr));
    t->AddItem(std::make_unique<TZefConnect>(nullptr, 230, 0, 30, kPi, nullptr));
    track = t.get();
    editor->PlanList.push_back(std::move(t));
  }
  void TearDown() override {
    editor.reset();
    fs::remove_all(dir);
  }
  TZefObj* End(int k) { return track->Items[static_cast<size_t>(k)].get(); }

  fs::path dir;
  FakeHost host;
  RecordingCanvas canvas{{0, 0, 600, 400}};
  std::unique_ptr<Editor> editor;
  TZefTrackSet* track = nullptr;
};

TEST_F(ClearanceModeTest, NewStartsAnEmptyRouteInPickingMode) {
  editor->DriveList = {End(1)};
  host.profileAnswers = {ClearanceChoice::New};
  editor->ClearanceProfileCommand();
  EXPECT_EQ(host.profileRouteEmpty, std::vector<bool>{false});
  EXPECT_EQ(editor->EditMode, 13);
  EXPECT_TRUE(editor->DriveList.empty());
  EXPECT_EQ(host.cursor, kCursorProfile);
  EXPECT_GT(host.repaints, 0);
}

TEST_F(ClearanceModeTest, PickingAddsEachEndOnceAndNumbersThemAll) {
  editor->EditMode = 13;
  editor->DriveListPick(1, 1);
  editor->DriveListPick(0, 0);
  editor->DriveListPick(229, -1);
  EXPECT_EQ(editor->DriveList, (TZefDriveList{End(0), End(1)}));
  // The picture numbers every end of the route in pick order; it is drawn from the plan, so it
  // holds the numbers whenever it is drawn again, and loses them when the mode is left.
  const auto numbers = [&] {
    canvas.Clear();
    editor->Paint();
    std::vector<std::string> labels;
    for (const auto& t : canvas.texts)
      if (t.text == "0" || t.text == "1") labels.push_back(t.text);
    return labels;
  };
  EXPECT_EQ(numbers(), (std::vector<std::string>{"0", "1"}));
  host.repaints = 0;
  editor->DriveListPick(115, 150);  // no end there
  EXPECT_EQ(editor->DriveList.size(), 2u);
  EXPECT_EQ(host.repaints, 0);
  editor->EditMode = 1;
  EXPECT_TRUE(numbers().empty());
}

TEST_F(ClearanceModeTest, ProfileShowsTheVehicleAlongTheRouteOnEveryRepaint) {
  editor->DriveList = {End(0), End(1)};
  editor->Paint();
  const size_t plain = canvas.segments.size();
  host.profileAnswers = {ClearanceChoice::Profile};
  editor->ClearanceProfileCommand();
  EXPECT_EQ(host.profileRouteEmpty, std::vector<bool>{false});
  EXPECT_EQ(editor->EditMode, 14);
  EXPECT_EQ(host.cursor, kCursorProfile);
  EXPECT_EQ(editor->MakeRenderInput(false).route, &editor->DriveList);
  canvas.Clear();
  editor->Paint();
  // 31 outlines of 6 strokes and a cross after each step.
  EXPECT_GE(canvas.segments.size(), plain + 31 * 6);
}

TEST_F(ClearanceModeTest, EndKeepsTheRouteAndReturnsToSelecting) {
  editor->DriveList = {End(0), End(1)};
  editor->EditMode = 14;
  host.profileAnswers = {ClearanceChoice::End};
  editor->ClearanceProfileCommand();
  EXPECT_EQ(editor->EditMode, 1);
  EXPECT_EQ(host.cursor, kCursorDefault);
  EXPECT_EQ(host.down, ToolButton::Cursor);
  EXPECT_EQ(editor->DriveList.size(), 2u);
  EXPECT_EQ(editor->MakeRenderInput(false).route, nullptr);
}

TEST_F(ClearanceModeTest, ProfileWithoutARouteOrAClosedDialogChangesNoMode) {
  host.profileAnswers = {ClearanceChoice::Profile};
  editor->ClearanceProfileCommand();
  EXPECT_EQ(host.profileRouteEmpty, std::vector<bool>{true});
  EXPECT_EQ(editor->EditMode, 1);
  // Closed by the window while picking: picking goes on.
  editor->EditMode = 13;
  editor->ClearanceProfileCommand();
  EXPECT_EQ(editor->EditMode, 13);
  EXPECT_EQ(host.cursor, kCursorProfile);
}

TEST_F(ClearanceModeTest, TheRouteGoesWithItsTrack) {
  editor->DriveList = {End(0), End(1)};
  editor->DestroyObjects({track});
  EXPECT_TRUE(editor->DriveList.empty());
  EXPECT_TRUE(editor->PlanList.empty());
}

// Every command that kills the route's track or replaces the plan empties the route, so that a
// repaint in profile mode never walks ends that are gone (the sanitizer would see it).
TEST_F(ClearanceModeTest, DeletingCuttingOrReplacingThePlanEmptiesTheRoute) {
  const auto writeOtherPlan = [this] {
    OwnedList plan;
    auto t = std::make_unique<TZefStraight>(100);
    t->AddItem(std::make_unique<TZefConnect>(nullptr, 0, 0, 30, 0, nullptr));
    t->AddItem(std::make_unique<TZefConnect>(nullptr, 100, 0, 30, kPi, nullptr));
    plan.push_back(std::move(t));
    const std::string file = (dir / "other.glp").string();
    EXPECT_TRUE(TZefArchive().WritePlan(file, plan).ok);
    return file;
  };
  const struct {
    const char* what;
    std::function<void(Editor&)> run;
  } cases[] = {
      {"delete", [](Editor& e) { e.DeleteSelection(); }},
      {"cut", [](Editor& e) { e.CutSelection(); }},
      {"new plan", [](Editor& e) { e.NewPlan(); }},
      {"open another plan", [&](Editor& e) { EXPECT_TRUE(e.LoadPlanFile(writeOtherPlan())); }},
  };
  bool first = true;
  for (const auto& c : cases) {
    if (!first) {
      TearDown();
      SetUp();
    }
    first = false;
    editor->Modified = false;
    editor->EditMode = 14;
    editor->DriveList = {End(0), End(1)};
    editor->SelectList = {track};
    c.run(*editor);
    EXPECT_TRUE(editor->DriveList.empty()) << c.what;
    canvas.Clear();
    editor->Paint();
  }
}

TEST_F(ClearanceModeTest, ABaseboardIsAddedAtThePlansCornerAndMarksThePlanChanged) {
  editor->Modified = false;
  host.baseboardAnswers = {BaseboardValues{1, {600, 1200, 0, 0, 0}}};
  editor->BaseboardCommand();
  ASSERT_EQ(editor->PlanList.size(), 2u);
  EXPECT_TRUE(editor->Modified);
  EXPECT_GT(host.repaints, 0);
  auto* outline = AsA<TZefSet>(editor->PlanList[1].get());
  ASSERT_NE(outline, nullptr);
  EXPECT_EQ(outline->Items.size(), 4u);
  // The straight's ends lie at y 0; its bars reach 15 either side.
  double minX, minY, maxX, maxY;
  outline->GetBounds(minX, minY, maxX, maxY);
  double pMinX, pMinY, pMaxX, pMaxY;
  track->GetBounds(pMinX, pMinY, pMaxX, pMaxY);
  EXPECT_EQ(minX, pMinX);
  EXPECT_EQ(minY, pMinY);
  EXPECT_EQ(maxX - minX, 1200);
  // The values are kept for the next showing.
  EXPECT_EQ(editor->Baseboard.Values[1], 1200);
}

TEST_F(ClearanceModeTest, ACancelledOrEmptyBaseboardAddsNothing) {
  editor->Modified = false;
  editor->BaseboardCommand();  // "Abbrechen"
  host.baseboardAnswers = {BaseboardValues{2, {600, 1200, 0, 0, 0}}};
  editor->BaseboardCommand();  // c and d are 0: no outline
  EXPECT_EQ(host.baseboardDialogs, 2);
  EXPECT_EQ(editor->PlanList.size(), 1u);
  EXPECT_FALSE(editor->Modified);
}

}  // namespace
}  // namespace zefkon
