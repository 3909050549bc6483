// Moving and turning by typed numbers, the properties sheet and the ruler, through editor scripts.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <sstream>

#include "editor/script.h"
#include "library/library_test_support.h"
#include "model/connect.h"
#include "model/geometry.h"
#include "model/tracks.h"
#include "support/script_output.h"

namespace zefkon {
namespace {

using testing::ScratchFolder;
using testing::StatusTexts;
using testing::WithoutStatusTexts;

const std::string kLib = std::string(ZEFKON_LIB_DIR) + "MC_H0";

// Every end of the plan as it lies: position, direction and partner.
struct EndState {
  double x, y, angle;
  const TZefConnect* partner;
  bool operator==(const EndState&) const = default;
};

// A scripted editor at one millimetre a pixel with two networks: a line of three straights from
// the origin to the right (the middle one selected), and a curve apart from it.
class ExactNumbers : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(kLib)) GTEST_SKIP() << "library not generated";
    ::setenv("ZEFKON_CONFIG_DIR", dir_.path().c_str(), 1);
    runner_ = std::make_unique<ScriptRunner>(out, err, dir_.path());
    ASSERT_EQ(Run("start\nwindow -200 -300 800 450\ntrack " + kLib + " 24188\ndo DropTrackButton\nclick 0 0\n"), 0)
        << err.str();
    for (int i = 0; i < 2; ++i) ASSERT_EQ(Run("click " + At(End(Track(i), 1)) + "\n"), 0);
    ASSERT_EQ(Run("track " + kLib + " 24130\nclick 0 -200 shift\ndo CursorButton\nclick " + Middle(Track(1)) + "\n"),
              0)
        << err.str();
    ASSERT_EQ(ed().PlanList.size(), 4u);
    ASSERT_EQ(ed().SelectList, TZefSelectList{Track(1)});
    setupStep_ = ed().UndoText();
    out.str("");
  }
  int Run(const std::string& script) {
    std::istringstream in(script);
    return runner_->Run(in);
  }
  Editor& ed() { return runner_->editor(); }
  TZefTrackSet* Track(size_t i) { return AsA<TZefTrackSet>(ed().PlanList.at(i).get()); }
  static TZefConnect* End(TZefTrackSet* t, int k) {
    TZefConnect* e = t->FirstEnd();
    while (e && k-- > 0) e = t->NextEnd(e);
    return e;
  }
  static std::string At(double x, double y) {
    std::ostringstream s;
    s.precision(17);
    s << x << ' ' << y;
    return s.str();
  }
  static std::string At(const TZefConnect* e) { return At(e->X, e->Y); }
  static std::string Middle(TZefTrackSet* t) {
    return At((End(t, 0)->X + End(t, 1)->X) / 2, (End(t, 0)->Y + End(t, 1)->Y) / 2);
  }
  std::vector<EndState> Ends() {
    std::vector<EndState> s;
    for (const ObjPtr& o : ed().PlanList)
      if (auto* t = AsA<TZefTrackSet>(o.get()))
        for (TZefConnect* e = t->FirstEnd(); e; e = t->NextEnd(e)) s.push_back({e->X, e->Y, e->Angle, e->Partner});
    return s;
  }
  // Undo gives back every end bit for bit, and redo the state after the command.
  void ExpectUndoneExactly(const std::vector<EndState>& before, const std::string& step) {
    const std::vector<EndState> after = Ends();
    EXPECT_EQ(ed().UndoText(), "Rückgängig: " + step);
    ASSERT_EQ(Run("do UndoMenu\n"), 0);
    EXPECT_EQ(Ends(), before);
    EXPECT_EQ(ed().UndoText(), setupStep_);
    ASSERT_EQ(Run("do RedoMenu\n"), 0);
    EXPECT_EQ(Ends(), after);
  }

  std::ostringstream out, err;
  std::string setupStep_;

 private:
  ScratchFolder dir_;
  std::unique_ptr<ScriptRunner> runner_;
};

TEST_F(ExactNumbers, MoveByMovesTheWholeNetworkAsADragOfThatOffsetAndIsOneStep) {
  const std::vector<EndState> before = Ends();
  const std::string from = Middle(Track(1));
  ASSERT_EQ(Run("answer move 250 0\ndo MoveByMenu\n"), 0) << err.str();
  EXPECT_EQ(WithoutStatusTexts(out.str()), "");
  const std::vector<EndState> moved = Ends();
  ASSERT_EQ(moved.size(), before.size());
  // The line's network follows the moved straight; the curve apart from it stays.
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_NEAR(moved[i].x, before[i].x + 250, 1e-9) << i;
    EXPECT_NEAR(moved[i].y, before[i].y, 1e-9) << i;
    EXPECT_EQ(moved[i].partner, before[i].partner) << i;
  }
  for (size_t i = 6; i < moved.size(); ++i) EXPECT_EQ(moved[i], before[i]) << i;
  EXPECT_TRUE(ed().Modified);
  ExpectUndoneExactly(before, "Um Strecke verschieben");

  // The same offset dragged with the mouse leaves the plan where the command left it.
  ASSERT_EQ(Run("do UndoMenu\nclick " + from + "\n"), 0);
  const double y = End(Track(1), 0)->Y;
  const double x = (End(Track(1), 0)->X + End(Track(1), 1)->X) / 2;
  ASSERT_EQ(Run("drag " + At(x, y) + " " + At(x + 250, y) + " 5\n"), 0) << err.str();
  const std::vector<EndState> dragged = Ends();
  for (size_t i = 0; i < moved.size(); ++i) {
    EXPECT_NEAR(dragged[i].x, moved[i].x, 1e-9) << i;
    EXPECT_NEAR(dragged[i].y, moved[i].y, 1e-9) << i;
    EXPECT_NEAR(dragged[i].angle, moved[i].angle, 1e-12) << i;
  }
}

TEST_F(ExactNumbers, RotateByTurnsAboutTheFirstEndOrTheBoxCentreTheWayStoredAnglesCount) {
  // A turn by +15° raises every stored direction by 15° and turns every point the same way.
  const double a = 15 * kPi / 180;
  const auto expectTurned = [&](const std::vector<EndState>& before, double cx, double cy, size_t count) {
    const std::vector<EndState> after = Ends();
    for (size_t i = 0; i < count; ++i) {
      const double dx = before[i].x - cx, dy = before[i].y - cy;
      EXPECT_NEAR(after[i].x, cx + dx * std::cos(a) - dy * std::sin(a), 1e-9) << i;
      EXPECT_NEAR(after[i].y, cy + dx * std::sin(a) + dy * std::cos(a), 1e-9) << i;
      EXPECT_NEAR(std::remainder(after[i].angle - before[i].angle - a, 2 * kPi), 0, 1e-12) << i;
      EXPECT_EQ(after[i].partner, before[i].partner) << i;
    }
    for (size_t i = count; i < after.size(); ++i) EXPECT_EQ(after[i], before[i]) << i;
  };

  // About the first end of the selected straight: the whole line turns with it.
  {
    const std::vector<EndState> before = Ends();
    const TZefConnect* pivot = End(Track(1), 0);
    const double px = pivot->X, py = pivot->Y;
    ASSERT_EQ(Run("answer rotate 15 first\ndo RotateByMenu\n"), 0) << err.str();
    expectTurned(before, px, py, 6);
    ExpectUndoneExactly(before, "Um Winkel drehen");
    ASSERT_EQ(Run("do UndoMenu\n"), 0);
  }
  // About the centre of the box of the selection: the curve alone, selected with a click.
  {
    ASSERT_EQ(Run("click " + Middle(Track(3)) + "\n"), 0);
    ASSERT_EQ(ed().SelectList, TZefSelectList{Track(3)});
    Bounds b;
    Track(3)->GetBounds(b.MinX, b.MinY, b.MaxX, b.MaxY);
    const std::vector<EndState> before = Ends();
    // The curve's ends are listed last; turned alone, only they move.
    std::vector<EndState> curveFirst(before.begin() + 6, before.end());
    ASSERT_EQ(Run("answer rotate 15,0 box\ndo RotateByMenu\n"), 0) << err.str();
    const std::vector<EndState> after = Ends();
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(after[i], before[i]) << i;
    const double cx = (b.MinX + b.MaxX) / 2, cy = (b.MinY + b.MaxY) / 2;
    for (size_t i = 6; i < after.size(); ++i) {
      const double dx = before[i].x - cx, dy = before[i].y - cy;
      EXPECT_NEAR(after[i].x, cx + dx * std::cos(a) - dy * std::sin(a), 1e-9) << i;
      EXPECT_NEAR(after[i].y, cy + dx * std::sin(a) + dy * std::cos(a), 1e-9) << i;
    }
    ExpectUndoneExactly(before, "Um Winkel drehen");
  }
}

TEST_F(ExactNumbers, BadFieldsAreRefusedWithAGermanMessageAndNothingMoves) {
  struct Case {
    const char* answer;
    const char* command;
    const char* message;
  } cases[] = {
      {"move \"\" 0", "MoveByMenu", "message: ΔX: Bitte eine Zahl eingeben.\n"},
      {"move 10 abc", "MoveByMenu", "message: ΔY: \"abc\" ist keine Zahl.\n"},
      // A number beyond the limit, however written, is too large (or too small), not "no number".
      {"move 1e309 0", "MoveByMenu", "message: ΔX: \"1e309\" ist zu groß (erlaubt von -1000000 bis 1000000).\n"},
      {"move 1e12 0", "MoveByMenu", "message: ΔX: \"1e12\" ist zu groß (erlaubt von -1000000 bis 1000000).\n"},
      {"move 0 -1E12", "MoveByMenu", "message: ΔY: \"-1E12\" ist zu klein (erlaubt von -1000000 bis 1000000).\n"},
      {"move 0x10 0", "MoveByMenu", "message: ΔX: \"0x10\" ist keine Zahl.\n"},
      {"move 1e 0", "MoveByMenu", "message: ΔX: \"1e\" ist keine Zahl.\n"},
      {"move NaN 0", "MoveByMenu", "message: ΔX: \"NaN\" ist keine Zahl.\n"},
      {"move 0 inf", "MoveByMenu", "message: ΔY: \"inf\" ist keine Zahl.\n"},
      {"move 1,5,0 0", "MoveByMenu", "message: ΔX: \"1,5,0\" ist keine Zahl.\n"},
      {"move 2000000 0", "MoveByMenu", "message: ΔX: \"2000000\" ist zu groß (erlaubt von -1000000 bis 1000000).\n"},
      {"rotate 36000,5 first", "RotateByMenu",
       "message: Winkel: \"36000,5\" ist zu groß (erlaubt von -36000 bis 36000).\n"},
      {"rotate \"\" first", "RotateByMenu", "message: Winkel: Bitte eine Zahl eingeben.\n"},
      {"rotate 15Grad box", "RotateByMenu", "message: Winkel: \"15Grad\" ist keine Zahl.\n"},
      {"rotate nan box", "RotateByMenu", "message: Winkel: \"nan\" ist keine Zahl.\n"},
  };
  const std::vector<EndState> before = Ends();
  for (const Case& c : cases) {
    out.str("");
    ASSERT_EQ(Run(std::string("answer ") + c.answer + "\ndo " + c.command + "\n"), 0) << err.str();
    EXPECT_EQ(WithoutStatusTexts(out.str()), c.message) << c.answer;
    EXPECT_EQ(Ends(), before) << c.answer;
    EXPECT_EQ(ed().UndoText(), setupStep_) << c.answer;
  }
  // A decimal comma and a point both count; blanks around the number do not matter.
  for (const char* dx : {"12,5", "\" 12.5 \""}) {
    // Undo drops the selection: the straight is picked again each time.
    ASSERT_EQ(Run("click " + Middle(Track(1)) + "\nanswer move " + dx + " -0,25\ndo MoveByMenu\n"), 0);
    EXPECT_NEAR(Ends()[0].x, before[0].x + 12.5, 1e-9) << dx;
    EXPECT_NEAR(Ends()[0].y, before[0].y - 0.25, 1e-9) << dx;
    ASSERT_EQ(Run("do UndoMenu\n"), 0);
  }
}

// An accessory's sheet says how far it is turned, following "Um Winkel drehen".
TEST_F(ExactNumbers, PropertiesOfAnAccessoryShowItsTurn) {
  const std::string sym = std::string(ZEFKON_LIB_DIR) + "../SYM";
  ASSERT_EQ(Run("symbol " + sym + " BAHNHOF\ndo GraphButton\nclick 300 -200\ndo CursorButton\n"), 0) << err.str();
  TZefObj* accessory = ed().PlanList.back().get();
  ASSERT_TRUE(IsA<TZefSet>(accessory) && !IsA<TZefTrackSet>(accessory));
  const auto sheet = [&] {
    ed().SelectList.Clear();
    ed().SelectList.push_back(accessory);
    out.str("");
    EXPECT_EQ(Run("answer properties\ndo PropertiesMenu\n"), 0) << err.str();
    return WithoutStatusTexts(out.str());
  };
  std::string first = sheet();
  EXPECT_NE(first.find("properties: Klasse: Zubehör\n"), std::string::npos) << first;
  EXPECT_NE(first.find("properties: Drehung: 0,00°\n"), std::string::npos) << first;
  ASSERT_EQ(Run("answer rotate 30,5 box\ndo RotateByMenu\n"), 0) << err.str();
  const std::string turned = sheet();
  EXPECT_NE(turned.find("properties: Drehung: 30,50°\n"), std::string::npos) << turned;
}

TEST_F(ExactNumbers, WithoutASelectionTheEntriesAreGreyAndNoDialogOpens) {
  ASSERT_EQ(Run("click 700 400\n"), 0);
  ASSERT_TRUE(ed().SelectList.empty());
  for (const char* name : {"MoveByMenu", "RotateByMenu", "PropertiesMenu"}) EXPECT_FALSE(ed().CommandEnabled(name));
  out.str("");
  ASSERT_EQ(Run("do MoveByMenu\ndo RotateByMenu\ndo PropertiesMenu\n"), 0);
  EXPECT_EQ(WithoutStatusTexts(out.str()), "");
}

TEST_F(ExactNumbers, PropertiesOfATurnoutWithOneJoinedEnd) {
  // A turnout continues the line at its free right end.
  ASSERT_EQ(Run("track " + kLib + " 24611\ndo DropTrackButton\nclick " + At(End(Track(2), 1)) + "\ndo CursorButton\n"),
            0)
      << err.str();
  ASSERT_EQ(ed().PlanList.size(), 5u);
  TZefTrackSet* turnout = Track(4);
  ASSERT_TRUE(IsA<TZefSwitch>(turnout));
  ed().SelectList.Clear();
  ed().SelectList.push_back(turnout);
  out.str("");
  ASSERT_EQ(Run("answer properties\ndo PropertiesMenu\n"), 0) << err.str();
  // The joined end names the straight and which of its ends it meets. Each direction points out of
  // the piece as the ruler counts it (the line runs along +X: its far end points at 0°, the end
  // it was laid from at 180°); every number has the decimal comma.
  EXPECT_EQ(WithoutStatusTexts(out.str()),
            "properties: Klasse: Weiche\n"
            "properties: Name: 24611\n"
            "properties: Ebene: 1\n"
            "properties: Maße: L: 188,30; R: 437,50; A: 24,30\n"
            "properties: Ende 1: X 564,90, Y 0,00, Richtung nach außen 180,00°, verbunden mit Gerade \"24188\", Ende 2\n"
            "properties: Ende 2: X 753,20, Y 0,00, Richtung nach außen 0,00°, frei\n"
            "properties: Ende 3: X 744,94, Y 38,76, Richtung nach außen 24,30°, frei\n"
            "properties: Umriss: von X 564,90, Y -19,00 bis X 753,20, Y 38,76, 188,30 × 57,76 mm\n");
  // The ruler laid from end 1 to end 2 counts the direction end 2 points in.
  out.str("");
  ASSERT_EQ(Run("do RulerButton\ndrag " + At(End(turnout, 0)) + " " + At(End(turnout, 1)) + "\ndo CursorButton\n"),
            0);
  EXPECT_NE(out.str().find("Richtung: 0,00°"), std::string::npos) << out.str();
  ed().SelectList.Clear();
  ed().SelectList.push_back(turnout);
  // The sheet is only shown: nothing enters the history.
  EXPECT_EQ(ed().UndoText(), "Rückgängig: Gleis setzen");

  // For several objects: the count per kind and the box of them all.
  ed().SelectList.push_back(Track(3));
  ed().SelectList.push_back(Track(0));
  out.str("");
  ASSERT_EQ(Run("answer properties\ndo PropertiesMenu\n"), 0) << err.str();
  const std::string sheet = WithoutStatusTexts(out.str());
  EXPECT_EQ(sheet.substr(0, sheet.find("properties: Umriss")),
            "properties: Auswahl: 3 Objekte\n"
            "properties: Gerade: 1\n"
            "properties: Kurve: 1\n"
            "properties: Weiche: 1\n");
  EXPECT_NE(sheet.find("properties: Umriss: von X 0,00, Y "), std::string::npos) << sheet;
}

TEST_F(ExactNumbers, TheRulerMeasuresFromAFreeEndToAGridPointAndLeavesNoTrace) {
  const TZefConnect* free = End(Track(2), 1);
  const double fx = free->X, fy = free->Y;
  const bool modified = ed().Modified;
  const std::string lastStep = ed().UndoText();
  // The press lands a little off the end and snaps onto it; the release lands on a grid point.
  ASSERT_EQ(Run("do RulerButton\ndrag " + At(fx + 1.4, fy + 1.2) + " 700 100\n"), 0) << err.str();
  const double dx = 700 - fx, dy = 100 - fy;
  const std::vector<std::string> status = StatusTexts(out.str());
  ASSERT_FALSE(status.empty());
  double dir = std::atan2(dy, dx) * 180 / kPi;
  if (dir < 0) dir += 360;
  EXPECT_EQ(status.back(), "Abstand: " + ShownNumber(std::hypot(dx, dy)) + " mm, Richtung: " + ShownNumber(dir) +
                               "°, ΔX: " + ShownNumber(dx) + ", ΔY: " + ShownNumber(dy));
  EXPECT_NE(status.back().find(','), std::string::npos);
  EXPECT_EQ(status.back().find('.'), std::string::npos);
  EXPECT_EQ(ed().Modified, modified);
  EXPECT_EQ(ed().UndoText(), lastStep);
  EXPECT_FALSE(ed().RedoAvailable());
  EXPECT_EQ(ed().PlanList.size(), 4u);
  // Leaving the mode asks for the picture, which has no line in it.
  ASSERT_EQ(Run("do CursorButton\n"), 0);
  EXPECT_EQ(ed().EditMode, 1);
}

}  // namespace
}  // namespace zefkon
