// The editor driven end to end through editor scripts: placing, turning, inserting, joining, texts.
#include "editor/script.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <sstream>

#include "editor/network.h"
#include "library/library_test_support.h"
#include "model/connect.h"
#include "model/drawing.h"
#include "model/tracks.h"
#include "support/script_output.h"

namespace zefkon {
namespace {

using testing::ScratchFolder;
using testing::StatusTexts;
using testing::WithoutStatusTexts;

// ZEFKON_LIB_DIR is joined with no separator, so it must already end in one.
const std::string kLib = std::string(ZEFKON_LIB_DIR) + "MC_H0";

// A scripted editor in a scratch program folder, with settings of its own.
class Play {
 public:
  // runner_ is built from dir_.path(), which works only because dir_ is declared before runner_
  // and is therefore constructed first.
  Play() : runner_(out, err, dir_.path()) {
    ::setenv("ZEFKON_CONFIG_DIR", dir_.path().c_str(), 1);
    // A missing library only prints a warning; construction goes on, and the script steps that
    // load pieces are then the ones that report it.
    if (!std::filesystem::exists(kLib)) std::cerr << "library missing: " << kLib << '\n';
  }
  // Runs the lines; the exit status of the script.
  int Run(const std::string& script) {
    std::istringstream in(script);
    // The runner keeps its editor between calls, so successive Run calls continue one session on
    // the same plan.
    return runner_.Run(in);
  }
  Editor& ed() { return runner_.editor(); }
  const std::string& dir() const { return dir_.path(); }
  std::ostringstream out, err;

  // at() throws past the end of the plan; AsA gives null for an object that is not a track set,
  // which the checks below rely on.
  TZefTrackSet* Track(size_t i) { return AsA<TZefTrackSet>(ed().PlanList.at(i).get()); }
  // Starts at FirstEnd and steps NextEnd k times. For example, k = 1 gives the second end, and the
  // result is null when the track has fewer than k + 1 ends.
  static TZefConnect* End(TZefTrackSet* t, int k) {
    TZefConnect* e = t->FirstEnd();
    while (e && k-- > 0) e = t->NextEnd(e);
    return e;
  }
  static std::string At(const TZefConnect* e) {
    std::ostringstream s;
    // Seventeen significant digits print a double so that it reads back as the same value, so a
    // click at At(e) lands exactly on that end.
    s.precision(17);
    s << e->X << ' ' << e->Y;
    return s.str();
  }

 private:
  // Must stay declared above runner_, whose initializer uses its path.
  ScratchFolder dir_;
  ScriptRunner runner_;
};

// Every joint names its partner and the partner names it back.
void ExpectLinksTwoSided(Editor& ed) {
  // For each joined end of each track set, checks that the partner points back, names this set as
  // its own set, and is really found in the set this end names.
  for (const ObjPtr& o : ed.PlanList)
    if (auto* t = AsA<TZefTrackSet>(o.get()))
      for (const ObjPtr& item : t->Items)
        if (auto* e = AsA<TZefConnect>(item.get()); e && e->Partner) {
          EXPECT_EQ(e->Partner->Partner, e);
          EXPECT_EQ(e->Partner->PartnerSet, t);
          ASSERT_NE(e->PartnerSet, nullptr);
          EXPECT_GE(e->PartnerSet->IndexOf(e->Partner), 0);
        }
}

void ExpectJoinedHeadOn(const TZefConnect* a, const TZefConnect* b) {
  EXPECT_EQ(a->Partner, b);
  EXPECT_EQ(b->Partner, a);
  EXPECT_NEAR(a->X, b->X, 1e-9);
  EXPECT_NEAR(a->Y, b->Y, 1e-9);
  // A cosine of -1 means the angles differ by 180° up to whole turns, so ends facing each other
  // pass whatever the angles' raw values are.
  EXPECT_NEAR(std::cos(a->Angle - b->Angle), -1.0, 1e-12);
}

const char* kSetup =
    "start\n"
    "window -200 -300 800 450\n";  // one millimetre a pixel: whole millimetres stay exact

// The returned line selects a library piece for the placements that follow; it places nothing by
// itself.
std::string Track(const std::string& piece) { return "track " + kLib + " " + piece + "\n"; }

TEST(ScriptLines, BadLinesStopWithTheirNumberAndStatusTwo) {
  struct Case {
    const char* script;
    const char* error;
  } cases[] = {
      {"start\nfrobnicate 1\n", "Zeile 2: unbekannter Befehl \"frobnicate\""},
      {"# comment only\n\nclick 1 x\n", "Zeile 3: \"x\" ist keine Zahl"},
      {"answer text \"open\n", "Zeile 1: Text ohne schließendes Anführungszeichen"},
      {"do NoSuchEntry\n", "Zeile 1: unbekannter Befehl \"NoSuchEntry\""},
      {"click 1 2 sideways\n", "Zeile 1: unbekannte Taste \"sideways\" (left, right, middle, shift, ctrl, alt)"},
      {"window 0 0 0 0\n", "Zeile 1: kein brauchbarer Ausschnitt"},
      {"answer maybe\n", "Zeile 1: unbekannte Antwort \"maybe\""},
      // An empty path word is no name at all (it used to end the program).
      {"start\nanswer file \"\"\n", "Zeile 2: \"answer\": ein leerer Pfad (\"\") ist kein Datei- oder Ordnername"},
      {"start\ntrack \"\" 24188\n", "Zeile 2: \"track\": ein leerer Pfad (\"\") ist kein Datei- oder Ordnername"},
      {"start\ntrack . \"\"\n", "Zeile 2: \"track\": ein leerer Pfad (\"\") ist kein Datei- oder Ordnername"},
      {"start\nsymbol \"\" HAUS\n", "Zeile 2: \"symbol\": ein leerer Pfad (\"\") ist kein Datei- oder Ordnername"},
      {"start\nsave \"\"\n", "Zeile 2: \"save\": ein leerer Pfad (\"\") ist kein Datei- oder Ordnername"},
      {"start\nshot \"\"\n", "Zeile 2: \"shot\": ein leerer Pfad (\"\") ist kein Datei- oder Ordnername"},
      {"start \"\"\n", "Zeile 1: \"start\": ein leerer Pfad (\"\") ist kein Datei- oder Ordnername"},
  };
  for (const Case& c : cases) {
    // A fresh Play per case, so an earlier case leaves no plan, settings or output behind.
    Play p;
    EXPECT_EQ(p.Run(c.script), 2) << c.script;
    EXPECT_EQ(p.err.str(), std::string(c.error) + "\n") << c.script;
  }
}

TEST(ScriptLines, WordsQuotesAndComments) {
  std::vector<std::string> w;
  std::string error;
  // Inside quotes, \" keeps a literal quote and # is plain text; an unquoted # starts a comment
  // that drops the rest of the line.
  ASSERT_TRUE(ScriptRunner::SplitWords("answer text \"a \\\"b\\\" # c\" 2.5 # tail", w, error));
  EXPECT_EQ(w, (std::vector<std::string>{"answer", "text", "a \"b\" # c", "2.5"}));
}

// A damaged plan's settings entry may hold any number: each is checked as the settings file's
// numbers are (not finite: the default; denormal: zero), so a new piece never lands at infinity
// or NaN; a step so fine that snapping overflows snaps nothing.
TEST(DamagedPlanSettings, NumbersAreCheckedAsTheSettingsFileChecksThem) {
  const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    // stored is written into every number of the setting; the other fields are what the editor
    // must hold after loading. Denormals (5e-324, -1e-310) become 0, the infinities and NaN fall
    // back to the defaults 1, 5, 1 and 2, and 2.5 and the normal 2.5e-308 are kept as they are.
    double stored, snap, grid, text, tolerance;
  } cases[] = {
      {5e-324, 0, 0, 0, 0},       {-1e-310, 0, 0, 0, 0},   {inf, 1, 5, 1, 2},  {-inf, 1, 5, 1, 2},
      {nan, 1, 5, 1, 2},          {2.5, 2.5, 2.5, 2.5, 2.5}, {2.5e-308, 2.5e-308, 2.5e-308, 2.5e-308, 2.5e-308},
  };
  for (const Case& c : cases) {
    Play p;
    OwnedList plan;
    // The values reach the editor only by loading this file with "start file", so the check runs
    // on the load path and not on direct assignment.
    auto setting = std::make_unique<TZefSetting>();
    PlanSettings& s = setting->S;
    s.SnapOn = true;
    s.SnapX = s.SnapY = s.GridX = s.GridY = s.TextSize = c.stored;
    s.LengthTolerance = s.CrossTolerance = s.AngleTolerance = c.stored;
    plan.push_back(std::move(setting));
    const std::string file = p.dir() + "/damaged.glp";
    ASSERT_TRUE(TZefArchive().WritePlan(file, plan).ok);
    // Placing a straight with snapping on shows that even the tiny or zero steps snap without
    // sending its first end to infinity or NaN.
    ASSERT_EQ(p.Run("start " + file + "\nwindow -200 -300 800 450\n" + Track("24188") + "do DropTrackButton\nclick 10 20\n"),
              0)
        << c.stored << ": " << p.err.str();
    const ZefSettings& got = p.ed().Settings;
    EXPECT_EQ(got.SnapX, c.snap) << c.stored;
    EXPECT_EQ(got.SnapY, c.snap) << c.stored;
    EXPECT_EQ(got.GridX, c.grid) << c.stored;
    EXPECT_EQ(got.TextSize, c.text) << c.stored;
    EXPECT_EQ(got.LengthTolerance, c.tolerance) << c.stored;
    // For non-finite input the angle tolerance falls back to π/180 (one degree), not to the 2 of
    // the other tolerances; finite inputs, denormals included, follow c.tolerance.
    EXPECT_DOUBLE_EQ(got.AngleTolerance, std::isfinite(c.stored) ? c.tolerance : std::numbers::pi / 180) << c.stored;
    ASSERT_EQ(p.ed().PlanList.size(), 1u) << c.stored;
    const TZefConnect* end = Play::End(p.Track(0), 0);
    EXPECT_NEAR(end->X, 10, 1) << c.stored;
    EXPECT_NEAR(end->Y, 20, 1) << c.stored;
  }
}

TEST(Placing, FreeThenAtAFreeEndOfACurveContinuesItExactly) {
  Play p;
  // A curve is placed freely at the origin in place mode.
  ASSERT_EQ(p.Run(std::string(kSetup) + Track("24130") + "do DropTrackButton\nclick 0 0\n"), 0) << p.err.str();
  ASSERT_EQ(p.ed().PlanList.size(), 1u);
  TZefTrackSet* first = p.Track(0);
  // StatusTexts keeps only the status lines; the last one reports where the piece went.
  EXPECT_EQ(StatusTexts(p.out.str()).back(), "Einfügepunkt:    0,0;   0,0");
  // The second end of the first curve is its free far end, and clicking exactly on it attaches the
  // next piece there.
  TZefConnect* free = Play::End(first, 1);
  ASSERT_EQ(p.Run("click " + Play::At(free) + "\n"), 0) << p.err.str();
  ASSERT_EQ(p.ed().PlanList.size(), 2u);
  TZefTrackSet* second = p.Track(1);
  ExpectJoinedHeadOn(free, Play::End(second, 0));
  // PartnerSet on the new piece's end names the set the partner belongs to, here the first curve.
  EXPECT_EQ(Play::End(second, 0)->PartnerSet, first);
  // The new piece is selected, so F6 turns it next.
  EXPECT_EQ(p.ed().SelectList, TZefSelectList{second});
  EXPECT_TRUE(p.ed().Modified);
  ExpectLinksTwoSided(p.ed());
}

TEST(Placing, ShiftPlacesFreelyEvenOnAFreeEndAndAPieceWithoutEndsIsNeverAttached) {
  Play p;
  ASSERT_EQ(p.Run(std::string(kSetup) + Track("24188") + "do DropTrackButton\nclick 0 0\n"), 0);
  // The free far end of the first straight.
  const std::string end = Play::At(Play::End(p.Track(0), 1));
  // A shift click on that end places a piece freely, so neither end is joined afterwards.
  ASSERT_EQ(p.Run("click " + end + " shift\n"), 0);
  ASSERT_EQ(p.ed().PlanList.size(), 2u);
  EXPECT_EQ(Play::End(p.Track(1), 0)->Partner, nullptr);
  EXPECT_EQ(Play::End(p.Track(0), 1)->Partner, nullptr);
}

TEST(Placing, InsertionPushesTheFarSideByThePieceWhileTheAnchorStays) {
  Play p;
  // A line of three straights from the origin to the right.
  ASSERT_EQ(p.Run(std::string(kSetup) + Track("24188") + "do DropTrackButton\nclick 0 0\n"), 0);
  // Each click on the previous straight's far end adds one joined straight, giving three in a
  // line.
  for (int i = 0; i < 2; ++i) ASSERT_EQ(p.Run("click " + Play::At(Play::End(p.Track(i), 1)) + "\n"), 0);
  TZefTrackSet *a = p.Track(0), *c = p.Track(2);
  // ax is the line's fixed start and cx the far end that the insertion must push.
  const double ax = Play::End(a, 0)->X, cx = Play::End(c, 1)->X;
  // The joint between the second and third straight takes a 64.3 mm straight.
  const std::string joint = Play::At(Play::End(p.Track(1), 1));
  ASSERT_EQ(p.Run(Track("24064") + "click " + joint + "\n"), 0) << p.err.str();
  ASSERT_EQ(p.ed().PlanList.size(), 4u);
  EXPECT_DOUBLE_EQ(Play::End(a, 0)->X, ax);
  // The far side moves by exactly the inserted piece's length, while the anchor (checked above)
  // keeps its position bit for bit.
  EXPECT_NEAR(Play::End(c, 1)->X, cx + 64.3, 1e-9);
  // The insertion is one undo step.
  EXPECT_EQ(p.ed().UndoText(), "Rückgängig: Gleis setzen");
  ExpectLinksTwoSided(p.ed());
  // Undo takes the piece out again and the gap closes.
  ASSERT_EQ(p.Run("do UndoMenu\n"), 0);
  ASSERT_EQ(p.ed().PlanList.size(), 3u);
  // After undo, the far end returns to cx within 1e-9, and the two straights that bordered the gap
  // are joined head on again.
  EXPECT_NEAR(Play::End(c, 1)->X, cx, 1e-9);
  ExpectJoinedHeadOn(Play::End(p.Track(1), 1), Play::End(c, 0));
}

TEST(Placing, NoInsertionInALoopNorOfATurnout) {
  Play p;
  // Twelve 30° curves and a connect press where the ring meets itself close the loop.
  ASSERT_EQ(
      p.Run(std::string(kSetup) + "window -500 -100 500 650\n" + Track("24130") + "do DropTrackButton\nclick 0 0\n"),
      0);
  // Eleven clicks on the last free end make twelve curves in a ring.
  for (int i = 0; i < 11; ++i) ASSERT_EQ(p.Run("click " + Play::At(Play::End(p.Track(i), 1)) + "\n"), 0);
  ASSERT_EQ(p.ed().PlanList.size(), 12u);
  // A connect press at the origin, where the first curve's start meets the last curve's free end,
  // joins them.
  ASSERT_EQ(p.Run("do ConnectButton\nclick 0 0\n"), 0);
  ASSERT_NE(Play::End(p.Track(0), 0)->Partner, nullptr) << "the ring did not close";
  const std::string joint = Play::At(Play::End(p.Track(3), 1));
  // Dropping a piece into a joint of a closed ring is refused: the plan keeps twelve pieces and
  // nothing is selected.
  ASSERT_EQ(p.Run("do DropTrackButton\nclick " + joint + "\n"), 0);
  EXPECT_EQ(p.ed().PlanList.size(), 12u);
  EXPECT_TRUE(p.ed().SelectList.empty());

  Play q;
  ASSERT_EQ(q.Run(std::string(kSetup) + Track("24188") + "do DropTrackButton\nclick 0 0\n"), 0);
  ASSERT_EQ(q.Run("click " + Play::At(Play::End(q.Track(0), 1)) + "\n"), 0);
  // A turnout (per the test name) dropped on the joint of two straights is not inserted, so the
  // plan keeps its two pieces.
  ASSERT_EQ(q.Run(Track("24611") + "click " + Play::At(Play::End(q.Track(0), 1)) + "\n"), 0);
  EXPECT_EQ(q.ed().PlanList.size(), 2u);
}

TEST(Turning, F6AndARightClickTurnAPieceAtItsJoint) {
  Play p;
  ASSERT_EQ(p.Run(std::string(kSetup) + Track("24188") + "do DropTrackButton\nclick 0 0\n"), 0);
  ASSERT_EQ(p.Run(Track("24130") + "click " + Play::At(Play::End(p.Track(0), 1)) + "\n"), 0);
  TZefTrackSet* curve = p.Track(1);
  const double bendY = Play::End(curve, 1)->Y;
  // F6 turns the selected piece, which is the curve just placed.
  ASSERT_EQ(p.Run("key F6\n"), 0);
  // Reversed at the joint: end 0 is free now and the curve bends to the other side.
  EXPECT_EQ(Play::End(curve, 0)->Partner, nullptr);
  ExpectJoinedHeadOn(Play::End(curve, 1), Play::End(p.Track(0), 1));
  // The straight lies on y = 0, so turning mirrors the curve's free end to the other side of it.
  EXPECT_NEAR(Play::End(curve, 0)->Y, -bendY, 1e-9);
  // A right click on the now free end turns the curve back, so end 1 is free again at its first
  // height.
  ASSERT_EQ(p.Run("click " + Play::At(Play::End(curve, 0)) + " right\n"), 0);
  EXPECT_NEAR(Play::End(curve, 1)->Y, bendY, 1e-9);
  EXPECT_EQ(p.ed().PlanList.size(), 2u);
  ExpectLinksTwoSided(p.ed());
}

// A buffer stop has one end: turning it cannot move its joint anywhere, and the status bar says so
// instead of the plan being marked changed for nothing.
TEST(Turning, ABufferStopIsNotTurnedAndTheStatusBarSaysWhy) {
  Play p;
  ASSERT_EQ(p.Run(std::string(kSetup) + Track("24188") + "do DropTrackButton\nclick 0 0\n"), 0);
  ASSERT_EQ(p.Run(Track("24977") + "click " + Play::At(Play::End(p.Track(0), 1)) + "\n"), 0);
  TZefTrackSet* stop = p.Track(1);
  ASSERT_EQ(stop->EndCount(), 1);
  const std::string before = Play::At(Play::End(stop, 0));
  // Modified is reset and the output is cleared, so only this F6's effect is measured.
  p.ed().Modified = false;
  p.out.str("");
  ASSERT_EQ(p.Run("key F6\n"), 0);
  EXPECT_EQ(p.out.str(), "status: Drehen: Ein Gleis mit nur einem Ende (Prellbock) lässt sich nicht drehen.\n");
  EXPECT_FALSE(p.ed().Modified);
  // The end keeps its exact position and its partner: nothing moved and nothing was re-joined.
  EXPECT_EQ(Play::At(Play::End(stop, 0)), before);
  EXPECT_EQ(Play::End(stop, 0)->Partner, Play::End(p.Track(0), 1));
  // Nothing (or more than one thing) selected: the status bar says what turning needs.
  p.out.str("");
  ASSERT_EQ(p.Run("do CursorButton\nkey F6\n"), 0);
  // The place mode's prompt goes with the mode.
  EXPECT_EQ(p.out.str(), "status: \nstatus: Drehen: Zuerst genau ein Gleis anwählen.\n");
  EXPECT_FALSE(p.ed().Modified);
}

TEST(Connecting, TheFirstPickedNetworkMovesToTheSecond) {
  Play p;
  ASSERT_EQ(p.Run(std::string(kSetup) + Track("24188") + "do DropTrackButton\nclick 0 0\n"), 0);
  ASSERT_EQ(p.Run("click " + Play::At(Play::End(p.Track(0), 1)) + "\n"), 0);
  // A lone straight, away from the line of two.
  ASSERT_EQ(p.Run("click 100 300\n"), 0);  // a lone straight elsewhere
  TZefTrackSet *a0 = p.Track(0), *a1 = p.Track(1), *b = p.Track(2);
  const std::string e1 = Play::At(Play::End(a1, 1)), e2 = Play::At(Play::End(b, 0));
  // The first pick is the end that moves and the second is the end it goes to, so the line of two
  // travels to b.
  ASSERT_EQ(p.Run("do ConnectButton\nclick " + e1 + "\nclick " + e2 + "\n"), 0) << p.err.str();
  ExpectJoinedHeadOn(Play::End(a1, 1), Play::End(b, 0));
  // The whole first line followed, rigidly.
  ExpectJoinedHeadOn(Play::End(a0, 1), Play::End(a1, 0));
  // b, the target, stays exactly where it was placed.
  EXPECT_DOUBLE_EQ(Play::End(b, 0)->X, 100);
  // After joining, the edit mode returns to 1.
  EXPECT_EQ(p.ed().EditMode, 1);
  ExpectLinksTwoSided(p.ed());
}

// Connecting asks for the end that moves, then for the end it goes to, and is quiet once joined.
TEST(Connecting, TheStatusBarSaysWhichEndToPickNext) {
  Play p;
  ASSERT_EQ(p.Run(std::string(kSetup) + Track("24188") + "do DropTrackButton\nclick 0 0\nclick 100 300\n"), 0);
  const std::string e1 = Play::At(Play::End(p.Track(0), 1)), e2 = Play::At(Play::End(p.Track(1), 0));
  const std::string first = "Fügen: freies Gleisende des Gleises anklicken, das angesetzt wird";
  const std::string second = "Fügen: freies Gleisende anklicken, an das es angesetzt wird";
  p.out.str("");
  ASSERT_EQ(p.Run("do ConnectButton\nclick " + e1 + "\nclick " + e2 + "\n"), 0);
  // One prompt per pick, then an empty status once the ends are joined.
  EXPECT_EQ(StatusTexts(p.out.str()), (std::vector<std::string>{first, second, ""}));
  EXPECT_EQ(Play::End(p.Track(0), 1)->Partner, Play::End(p.Track(1), 0));
  // Left for another mode, the prompt gives way to that mode's; placing then says where it placed.
  p.out.str("");
  // F7 starts connecting again, so its first prompt shows before place mode's own prompt and the
  // placement report.
  ASSERT_EQ(p.Run("key F7\ndo DropTrackButton\nclick 500 0\n"), 0);
  EXPECT_EQ(StatusTexts(p.out.str()),
            (std::vector<std::string>{first, p.ed().PickPrompt(), "Einfügepunkt:  500,0;   0,0"}));
}

TEST(Connecting, TwoEndsOfOneNetworkCannotBeJoinedThatWay) {
  Play p;
  ASSERT_EQ(p.Run(std::string(kSetup) + Track("24188") + "do DropTrackButton\nclick 0 0\n"), 0);
  ASSERT_EQ(p.Run("click " + Play::At(Play::End(p.Track(0), 1)) + "\n"), 0);
  const std::string a = Play::At(Play::End(p.Track(0), 0)), b = Play::At(Play::End(p.Track(1), 1));
  p.out.str("");
  ASSERT_EQ(p.Run("do ConnectButton\nclick " + a + "\nclick " + b + "\n"), 0);
  // WithoutStatusTexts drops the status lines, so only the refusal message is left to compare.
  EXPECT_EQ(WithoutStatusTexts(p.out.str()), "message: Schließen nicht möglich\n");
  EXPECT_EQ(Play::End(p.Track(0), 0)->Partner, nullptr);
}

TEST(Connecting, EndsThatNearlyMeetAreJoinedByOnePressOnHiddenLayersTooButNeverOneSided) {
  Play p;
  // The shift click lands on a whole millimetre (188, as checked below), 0.3 mm short of the first
  // straight's end at 188.3, so the two ends nearly meet but are not joined.
  ASSERT_EQ(p.Run(std::string(kSetup) + Track("24188") + "do DropTrackButton\nclick 0 0\nclick 188.3 0 shift\n"), 0);
  // Both on layer 1, which is then hidden while layer 2 is current.
  p.ed().Layers.CurrentLayer = 2;
  p.ed().Layers.VisibleLayers = 0b10;
  TZefConnect *a = Play::End(p.Track(0), 1), *b = Play::End(p.Track(1), 0);
  // One connect press near both ends joins them in place, even though their layer is now hidden.
  ASSERT_EQ(p.Run("do ConnectButton\nclick 188 0\n"), 0);
  EXPECT_EQ(a->Partner, b);  // joined where they lie: nothing moves
  EXPECT_EQ(b->Partner, a);
  EXPECT_EQ(b->X, 188);
  EXPECT_EQ(p.ed().EditMode, 1);

  // A third straight whose end lies on the joint: the pair it would make is refused.
  Play q;
  ASSERT_EQ(q.Run(std::string(kSetup) + Track("24188") + "do DropTrackButton\nclick 0 0\n"), 0);
  ASSERT_EQ(q.Run("click " + Play::At(Play::End(q.Track(0), 1)) + "\n"), 0);
  ASSERT_EQ(q.Run("click 188.3 0 shift\n"), 0);
  ASSERT_EQ(q.ed().PlanList.size(), 3u);
  ASSERT_EQ(q.Run("do ConnectButton\nclick 188 0\n"), 0);
  ExpectLinksTwoSided(q.ed());
  // The press finds the existing pair and does not join the third end to either side, so every
  // link stays two-sided.
  EXPECT_EQ(Play::End(q.Track(2), 0)->Partner, nullptr);
}

TEST(Disconnecting, FreesBothEndsAndMovesNothing) {
  Play p;
  ASSERT_EQ(p.Run(std::string(kSetup) + Track("24188") + "do DropTrackButton\nclick 0 0\n"), 0);
  ASSERT_EQ(p.Run("click " + Play::At(Play::End(p.Track(0), 1)) + "\n"), 0);
  const double x = Play::End(p.Track(1), 1)->X;
  // A disconnect click near the joint at 188.3 frees it.
  ASSERT_EQ(p.Run("do DisconnectButton\nclick 188 0\n"), 0);
  EXPECT_EQ(Play::End(p.Track(0), 1)->Partner, nullptr);
  EXPECT_EQ(Play::End(p.Track(1), 0)->Partner, nullptr);
  // The far end keeps its exact X: disconnecting moves nothing.
  EXPECT_EQ(Play::End(p.Track(1), 1)->X, x);
  EXPECT_EQ(p.ed().EditMode, 1);
}

TEST(ChangingConnection, AFreeEndOfThePieceTakesTheJointAndThePieceMoves) {
  Play p;
  ASSERT_EQ(p.Run(std::string(kSetup) + Track("24188") + "do DropTrackButton\nclick 0 0\n"), 0);
  ASSERT_EQ(p.Run(Track("24130") + "click " + Play::At(Play::End(p.Track(0), 1)) + "\n"), 0);
  TZefTrackSet *straight = p.Track(0), *curve = p.Track(1);
  const std::string freeEnd = Play::At(Play::End(curve, 1)), joint = Play::At(Play::End(curve, 0));
  // In turn mode, the first click picks the piece's free end and the second picks its joined end;
  // the free end then takes the joint, and the curve moves to it.
  ASSERT_EQ(p.Run("do TurnButton\nclick " + freeEnd + "\nclick " + joint + "\n"), 0);
  ExpectJoinedHeadOn(Play::End(curve, 1), Play::End(straight, 1));
  EXPECT_EQ(Play::End(curve, 0)->Partner, nullptr);
  EXPECT_EQ(p.ed().EditMode, 1);
  ExpectLinksTwoSided(p.ed());
}

TEST(Bending, AltCtrlDragOnAFreeEndOfFlexTrackInPlaceModeBendsIt) {
  Play p;
  ASSERT_EQ(p.Run(std::string(kSetup) + Track("FLEX") + "do DropTrackButton\nclick 0 0\n"), 0);
  // AsA gives null unless the placed piece is a flex track.
  auto* flex = AsA<TZefFlexTrack>(p.Track(0));
  ASSERT_NE(flex, nullptr);
  const std::string end = Play::At(Play::End(flex, 1));
  const double x = Play::End(flex, 1)->X;
  // With place mode active, dragging the flex track's free end with alt and ctrl bends it toward
  // the drop point.
  ASSERT_EQ(p.Run("drag " + end + " " + std::to_string(x) + " 200 10 alt ctrl\n"), 0) << p.err.str();
  EXPECT_NEAR(Play::End(flex, 1)->Y, 200, 1e-9);
  // The end reaches the target height exactly, while X may shift by up to 1 mm as the track bends.
  EXPECT_NEAR(Play::End(flex, 1)->X, x, 1.0);
  EXPECT_EQ(p.ed().EditMode, 1);
  // Bending leaves the selection empty.
  EXPECT_TRUE(p.ed().SelectList.empty());
}

TEST(FlexClosing, TheSameFlexTrackPickedTwiceDragsItsEndOntoAnother) {
  for (const bool doubleClosing : {false, true}) {
    Play p;
    ASSERT_EQ(p.Run(std::string(kSetup) + Track("FLEX") + "do DropTrackButton\nclick 0 0\n"), 0);
    // A straight placed freely, away from the flex track.
    ASSERT_EQ(p.Run(Track("24188") + "click 200 300 shift\n"), 0);
    p.ed().Settings.DoubleClosing = doubleClosing;
    TZefTrackSet *flex = p.Track(0), *straight = p.Track(1);
    const std::string flexEnd = Play::At(Play::End(flex, 1)), target = Play::At(Play::End(straight, 0));
    // In close mode, picking the same flex track's end twice (click, then press) starts dragging
    // that end, which shows as mode 9.
    ASSERT_EQ(p.Run("do CloseButton\nclick " + flexEnd + "\npress " + flexEnd + "\n"), 0);
    EXPECT_EQ(p.ed().EditMode, 9);
    ASSERT_EQ(p.Run("move " + target + "\nrelease " + target + "\n"), 0);
    TZefConnect *e = Play::End(flex, 1), *s = Play::End(straight, 0);
    // The flex end lands exactly on the straight's end and faces it; whether the two are joined
    // depends only on DoubleClosing.
    EXPECT_EQ(e->X, s->X);
    EXPECT_EQ(e->Y, s->Y);
    EXPECT_NEAR(std::cos(e->Angle - s->Angle), -1, 1e-12);
    EXPECT_EQ(e->Partner != nullptr, doubleClosing);
    EXPECT_EQ(p.ed().EditMode, 1);
    ExpectLinksTwoSided(p.ed());
  }
}

TEST(Texts, PlacedWithTheDialogSizeLimitedAndABadSizeRefused) {
  Play p;
  // Text size 50 is limited to 30, the comma decimal "0,01" is accepted and raised to 0.1, and
  // "abc" is refused with a message. The last click has no answer queued, so its dialog is
  // cancelled.
  ASSERT_EQ(p.Run(std::string(kSetup) + "do TextButton\n"
                                        "answer text \"Bahnhof Süd\" 50\nclick 10 20\n"
                                        "answer text \"klein\" 0,01\nclick 10 40\n"
                                        "answer text \"nichts\" abc\nclick 10 60\n"
                                        "click 10 80\n"),
            0);
  // Only the first two texts are placed.
  ASSERT_EQ(p.ed().PlanList.size(), 2u);
  const auto text = [&](size_t i) { return AsA<TZefText>(AsA<TZefSet>(p.ed().PlanList[i].get())->Items.at(0).get()); };
  // The literal is split because a hex escape would otherwise swallow the following "d".
  EXPECT_EQ(text(0)->Text,
            "Bahnhof S\xFC"
            "d");  // Windows-1252 in the plan
  EXPECT_EQ(text(0)->Size, 30);
  EXPECT_EQ(text(0)->X, 10);
  EXPECT_EQ(text(0)->Y, 20);
  EXPECT_EQ(text(1)->Size, 0.1);
  EXPECT_NE(p.out.str().find("message: \"abc\" ist keine gültige Zahl."), std::string::npos) << p.out.str();
  EXPECT_NE(p.out.str().find("note: Dialog \"Text\" ohne Antwort abgebrochen"), std::string::npos);
  // The mode stays at 12 after the texts.
  EXPECT_EQ(p.ed().EditMode, 12);
}

TEST(Texts, CharactersWithoutAWindows1252ByteBecomeAVisibleMark) {
  Play p;
  ASSERT_EQ(p.Run(std::string(kSetup) + "do TextButton\nanswer text \"Gleis \xE2\x86\x92 Nord\" 1\nclick 0 0\n"), 0);
  ASSERT_EQ(p.ed().PlanList.size(), 1u);
  // The character outside Windows-1252 is replaced by '?', while the rest of the text is kept.
  EXPECT_EQ(AsA<TZefText>(AsA<TZefSet>(p.ed().PlanList[0].get())->Items.at(0).get())->Text, "Gleis ? Nord");
}

TEST(HalfMadePicks, MenuCommandsActOnPlanObjectsOnly) {
  Play p;
  ASSERT_EQ(p.Run(std::string(kSetup) + Track("24188") + "do DropTrackButton\nclick 0 0\n"), 0);
  ASSERT_EQ(p.Run("click " + Play::At(Play::End(p.Track(0), 1)) + "\n"), 0);
  // Connect mode holds [track, end] after the first pick; delete and turn must cope.
  ASSERT_EQ(p.Run("do ConnectButton\nclick 376 0\nkey F6\ndo NeueEbeneMenu\nkey F2\n"), 0);
  ASSERT_EQ(p.ed().PlanList.size(), 1u);
  // The remaining straight's end is freed and its links stay two-sided.
  EXPECT_EQ(Play::End(p.Track(0), 1)->Partner, nullptr);
  ExpectLinksTwoSided(p.ed());
}

TEST(SaveCommand, WritesThePlanWithItsSettings) {
  Play p;
  ASSERT_EQ(p.Run(std::string(kSetup) + Track("24188") + "do DropTrackButton\nclick 0 0\nsave " + p.dir() + "a.glp\n"),
            0);
  OwnedList back;
  TZefArchive archive;
  // clean() on the read result requires that the file read back without any problem.
  ASSERT_TRUE(archive.ReadPlan(p.dir() + "a.glp", back).clean());
  ASSERT_EQ(back.size(), 2u);
  // The settings object is written after the plan's own objects.
  EXPECT_TRUE(IsA<TZefSetting>(back[1].get()));
  // The editor's plan still holds just the straight: the settings object exists only in the file.
  EXPECT_EQ(p.ed().PlanList.size(), 1u);
}

}  // namespace
}  // namespace zefkon
