// Closing a gap through editor scripts: the sample plan's oval opened, two free ends picked in close
// mode, and the dialog answered with a result line of its own search, a line it does not list, or cancel.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <sstream>

#include "editor/script.h"
#include "library/library_test_support.h"
#include "model/connect.h"
#include "model/tracks.h"
#include "support/script_output.h"

namespace zefkon {
namespace {

using testing::ScratchFolder;
using testing::StatusTexts;
using testing::WithoutStatusTexts;

const std::string kBin = std::string(ZEFKON_LIB_DIR) + "../";
const std::string kLib = std::string(ZEFKON_LIB_DIR) + "MC_H0";

// The left half circle of the sample plan's oval (radius 360 mm about (0, 360)): two of its 30°
// curves are taken out, leaving free ends at A (upper) and B (lower) that a 60° arc joins again.
const char* kEndA = "-311.769 540";
const char* kEndB = "-311.769 180";

class CloseScript : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(kBin + "DAT/AUTOLOAD.GLP") || !std::filesystem::exists(kLib))
      GTEST_SKIP() << "sample plan or library not generated";
    ::setenv("ZEFKON_CONFIG_DIR", dir_.path().c_str(), 1);
    out.str("");
    err.str("");
    runner_ = std::make_unique<ScriptRunner>(out, err, dir_.path());
    // One millimetre a pixel, so the picks land exactly; the closing dialog lists the current library.
    ASSERT_EQ(Run("start " + kBin + "DAT/AUTOLOAD.GLP\nwindow -500 -100 500 650\ntrack " + kLib + " 24130\n"
                  "click -347.73 453.18\nkey Del\nclick -347.73 266.82\nkey Del\n"),
              0)
        << err.str();
    ASSERT_EQ(FreeEnds().size(), 2u) << "the oval did not open";
    tracks_ = ed().PlanList.size();
    out.str("");
  }
  int Run(const std::string& script) {
    std::istringstream in(script);
    return runner_->Run(in);
  }
  Editor& ed() { return runner_->editor(); }

  // The free ends of the oval's tracks (the turntable's unused tracks are left out).
  std::vector<TZefConnect*> FreeEnds() {
    std::vector<TZefConnect*> ends;
    for (const ObjPtr& o : ed().PlanList)
      if (auto* t = AsA<TZefTrackSet>(o.get()); t && !IsA<TZefTurnTabel>(t))
        for (const ObjPtr& item : t->Items)
          if (auto* e = AsA<TZefConnect>(item.get()); e && !e->Partner && std::abs(e->X + 311.769) < 0.01) ends.push_back(e);
    return ends;
  }
  // Curves laid by the closing, in the order they were laid.
  std::vector<TZefCurve*> Laid() {
    std::vector<TZefCurve*> laid;
    for (std::size_t i = tracks_; i < ed().PlanList.size(); ++i) laid.push_back(AsA<TZefCurve>(ed().PlanList[i].get()));
    return laid;
  }

  std::ostringstream out, err;

 private:
  ScratchFolder dir_;
  std::unique_ptr<ScriptRunner> runner_;
  std::size_t tracks_ = 0;
};

// Every joint names its partner and the partner names it back, head on.
void ExpectSoundJoints(Editor& ed) {
  for (const ObjPtr& o : ed.PlanList)
    if (auto* t = AsA<TZefTrackSet>(o.get()))
      for (const ObjPtr& item : t->Items)
        if (auto* e = AsA<TZefConnect>(item.get()); e && e->Partner) {
          EXPECT_EQ(e->Partner->Partner, e);
          EXPECT_EQ(e->Partner->PartnerSet, t);
          EXPECT_NEAR(e->X, e->Partner->X, 0.01);
          EXPECT_NEAR(e->Y, e->Partner->Y, 0.01);
          EXPECT_NEAR(std::cos(e->Angle - e->Partner->Angle), -1.0, 1e-9);
        }
}

TEST_F(CloseScript, AnAnsweredLineIsLaidFromEndAAndTheLoopIsClosedAndJoined) {
  struct Case {
    const char* first;  // end A
    const char* second;
    const char* line;
    std::size_t pieces;
    bool doubleClosing;
  };
  // Picked from below, the arc turns the other way: the search lists its curves with negative counts
  // and they are laid turned.
  const Case cases[] = {
      {kEndA, kEndB, "24115,2,24130,1,", 3, true},
      {kEndB, kEndA, "24130,-2,", 2, true},
      {kEndA, kEndB, "24107,8,", 8, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    SetUp();
    ed().Settings.DoubleClosing = c.doubleClosing;
    ASSERT_EQ(Run(std::string("do CloseButton\nclick ") + c.first + "\nanswer close \"" + c.line + "\"\nclick " +
                  c.second + "\n"),
              0)
        << err.str();
    EXPECT_EQ(WithoutStatusTexts(out.str()), "");
    // The status bar's last word: nothing once B is joined; how far off B the last end lies when it
    // is left unjoined.
    const std::vector<std::string> status = StatusTexts(out.str());
    ASSERT_FALSE(status.empty());
    EXPECT_EQ(status.back(), c.doubleClosing ? "" : "Nicht verbunden: das letzte Gleisende liegt 0,0 mm von Ende B "
                                                    "entfernt; \"Fügen\" verbindet die beiden.");
    const std::vector<TZefCurve*> laid = Laid();
    ASSERT_EQ(laid.size(), c.pieces);
    for (TZefCurve* curve : laid) {
      ASSERT_NE(curve, nullptr);
      EXPECT_NEAR(curve->Radius, 360, 1e-9);
      // On the old circle: every laid curve keeps 360 mm from its centre.
      for (const ObjPtr& item : curve->Items)
        if (auto* e = AsA<TZefConnect>(item.get())) {
          EXPECT_NEAR(std::hypot(e->X, e->Y - 360), 360, 0.01);
        }
    }
    EXPECT_TRUE(ed().Modified);
    EXPECT_EQ(ed().EditMode, 1);
    EXPECT_TRUE(ed().SelectList.empty());
    if (!c.doubleClosing) {
      // The last piece lies on end B; the connect command's one press joins them where they lie.
      ASSERT_EQ(FreeEnds().size(), 2u);
      ASSERT_EQ(Run(std::string("do ConnectButton\nclick ") + c.second + "\n"), 0);
    }
    EXPECT_TRUE(FreeEnds().empty()) << "the loop is not joined";
    ExpectSoundJoints(ed());
  }
}

TEST_F(CloseScript, ALineTheSearchDoesNotListCancelsAndNamesWhatItFound) {
  const std::size_t before = ed().PlanList.size();
  // 24130,3, is 90°: a real piece line, but not a closure of this 60° gap.
  ASSERT_EQ(Run(std::string("do CloseButton\nclick ") + kEndA + "\nanswer close \"24130,3,\"\nclick " + kEndB + "\n"), 0);
  EXPECT_EQ(WithoutStatusTexts(out.str()),
            "note: Dialog \"Schließen\": \"24130,3,\" ist kein Ergebnis der Suche (9 gefunden: \"24130,2,\" "
            "\"24115,2,24130,1,\" \"24115,4,\" \"24107,2,24115,1,24130,1,\" \"24107,2,24115,3,\" \"24107,4,24130,1,\" "
            "\"24107,4,24115,2,\" \"24107,6,24115,1,\" \"24107,8,\"); abgebrochen\n");
  EXPECT_EQ(ed().PlanList.size(), before);
  EXPECT_EQ(FreeEnds().size(), 2u);
  EXPECT_EQ(ed().EditMode, 1);
  EXPECT_TRUE(ed().SelectList.empty());
}

TEST_F(CloseScript, CancelLaysNothingAndAMissingAnswerIsNoted) {
  const std::size_t before = ed().PlanList.size();
  ed().Modified = false;
  const std::string pick = std::string("do CloseButton\nclick ") + kEndA + "\n";
  ASSERT_EQ(Run(pick + "answer cancel\nclick " + kEndB + "\n"), 0);
  EXPECT_EQ(WithoutStatusTexts(out.str()), "");
  ASSERT_EQ(Run(pick + "click " + kEndB + "\n"), 0);
  EXPECT_EQ(WithoutStatusTexts(out.str()), "note: Dialog \"Schließen\" ohne Antwort abgebrochen\n");
  EXPECT_EQ(ed().PlanList.size(), before);
  EXPECT_FALSE(ed().Modified);
  EXPECT_EQ(ed().EditMode, 1);
}

// The status bar asks for end A, then for end B, and gives way when the picks are over: cleared
// after the dialog, and replaced by the prompt of another mode chosen halfway.
TEST_F(CloseScript, TheStatusBarSaysWhichEndToPickNext) {
  const std::string a = "Schließen: erstes freies Gleisende (A) anklicken";
  const std::string b = "Schließen: zweites freies Gleisende (B) anklicken";
  ASSERT_EQ(Run(std::string("do CloseButton\nclick ") + kEndA + "\nanswer cancel\nclick " + kEndB + "\n"), 0);
  EXPECT_EQ(StatusTexts(out.str()), (std::vector<std::string>{a, b, ""}));
  out.str("");
  ASSERT_EQ(Run(std::string("do CloseMenu\nclick ") + kEndA + "\ndo ZoomButton\n"), 0);
  // The zoom tool then says what its clicks do.
  EXPECT_EQ(StatusTexts(out.str()), (std::vector<std::string>{a, b, ed().PickPrompt()}));
  EXPECT_EQ(ed().PickPrompt().rfind("Ausschnitt: ", 0), 0u);
  EXPECT_EQ(ed().EditMode, 7);
}

TEST_F(CloseScript, AnAnswerWithoutItsLineStopsTheScriptAtThatLine) {
  EXPECT_EQ(Run("answer close\n"), 2);
  EXPECT_EQ(err.str(), "Zeile 1: erwartet: answer close \"ZEILE\"\n");
  err.str("");
  EXPECT_EQ(Run("answer close \"24130,2,\" \"24107,8,\"\n"), 2);
  EXPECT_NE(err.str().find("answer close"), std::string::npos);
}

}  // namespace
}  // namespace zefkon
