// The clearance profile and the baseboard assistant driven through editor scripts.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <sstream>

#include "editor/script.h"
#include "library/library_test_support.h"
#include "model/connect.h"
#include "model/drawing.h"
#include "model/tracks.h"
#include "support/script_output.h"

namespace zefkon {
namespace {

using testing::ScratchFolder;

// The library folder comes from a build-time macro; kStraight below places track 24188 from it.
const std::string kLib = std::string(ZEFKON_LIB_DIR) + "MC_H0";

// Members are built in declaration order, so out and err exist before runner_ takes them, and dir_
// must stay declared before runner_ for its path to be valid when runner_ is built.
class Play {
 public:
  Play() : runner_(out, err, dir_.path()) { ::setenv("ZEFKON_CONFIG_DIR", dir_.path().c_str(), 1); }
  // Each call runs one more script on the same editor, so modes, routes and queued answers carry
  // over from one Run to the next; 0 means the script ran through, and 2 means a line was
  // rejected.
  int Run(const std::string& script) {
    std::istringstream in(script);
    return runner_.Run(in);
  }
  Editor& ed() { return runner_.editor(); }
  std::ostringstream out, err;

 private:
  ScratchFolder dir_;
  ScriptRunner runner_;
};

// A straight of 188.3 from the origin along X, in a window of one millimetre a pixel.
const std::string kStraight =
    "start\nwindow -200 -300 800 450\ntrack " + kLib + " 24188\ndo DropTrackButton\nclick 0 0\ndo CursorButton\n";

// An answer line queues the reply for the next dialog, so it must come before the command that
// opens the dialog; "neu" enters picking mode 13.
TEST(ProfileScript, PickARouteThenShowTheProfileWithTheTypedVehicle) {
  Play p;
  ASSERT_EQ(p.Run(kStraight + "answer profile 100 30 10 80 neu\ndo Lichtraumprofil\n"), 0) << p.err.str();
  EXPECT_EQ(p.ed().EditMode, 13);
  // Clicks at 0 and 188 hit the straight's two ends; the second click at 188 finds an end already
  // in the route and adds nothing.
  ASSERT_EQ(p.Run("click 0 0\nclick 188 0\nclick 188 0\n"), 0) << p.err.str();
  ASSERT_EQ(p.ed().DriveList.size(), 2u);
  // Enter in mode 13 opens the dialog again; the fields are read as they are left, with a decimal
  // comma as good as a point.
  ASSERT_EQ(p.Run("answer profile 120 12,5 5 60 profil\nkey Enter\n"), 0) << p.err.str();
  // Mode 14 shows the profile with the typed vehicle, where "12,5" was read as 12.5.
  EXPECT_EQ(p.ed().EditMode, 14);
  EXPECT_EQ(p.ed().Vehicle, (ClearanceVehicle{120, 12.5, 5, 60}));
  // "ende" leaves for mode 1 but keeps the picked ends.
  ASSERT_EQ(p.Run("answer profile 120 12 5 60 ende\nkey Enter\n"), 0) << p.err.str();
  EXPECT_EQ(p.ed().EditMode, 1);
  EXPECT_EQ(p.ed().DriveList.size(), 2u);
}

// The status bar leads through the route: pick ends, then the dialog, then the profile shown.
TEST(ProfileScript, TheStatusBarSaysWhatToDoNext) {
  Play p;
  ASSERT_EQ(p.Run(kStraight), 0) << p.err.str();
  // Clearing the output leaves only the status texts of the following script for comparison.
  p.out.str("");
  ASSERT_EQ(p.Run("answer profile 100 30 10 80 neu\ndo Lichtraumprofil\nclick 0 0\nclick 0 0\nclick 188 0\n"
                  "answer profile 100 30 10 80 profil\nkey Enter\nanswer profile 100 30 10 80 ende\nkey Enter\n"),
            0)
      << p.err.str();
  const std::string pick = "Lichtraumprofil: Gleisenden der Strecke der Reihe nach anklicken";
  const std::string more = "; Eingabetaste oder rechte Maustaste: Fahrzeug und Profil";
  EXPECT_EQ(testing::StatusTexts(p.out.str()),
            (std::vector<std::string>{pick, pick + " (1 gewählt)" + more, pick + " (2 gewählt)" + more,
                                      "Lichtraumprofil: Eingabetaste öffnet den Dialog für eine neue Strecke oder das Ende",
                                      ""}))
      << "an end picked twice counts once";
}

// While picking, a right click anywhere opens the dialog again and picks nothing.
TEST(ProfileScript, ARightClickWhilePickingOpensTheDialog) {
  Play p;
  ASSERT_EQ(p.Run(kStraight + "answer profile 100 30 10 80 neu\ndo Lichtraumprofil\nclick 0 0\n"), 0) << p.err.str();
  // A right click with "neu" empties the route rather than picking the end under the pointer.
  ASSERT_EQ(p.Run("answer profile 100 30 10 80 neu\nclick 188 0 right\n"), 0) << p.err.str();
  EXPECT_EQ(p.ed().EditMode, 13);
  EXPECT_TRUE(p.ed().DriveList.empty()) << "\"Neu\" starts the route again";
  // With two ends picked, "profil" through a right click switches to mode 14.
  ASSERT_EQ(p.Run("click 0 0\nclick 188 0\nanswer profile 100 30 10 80 profil\nclick 188 0 right\n"), 0) << p.err.str();
  EXPECT_EQ(p.ed().EditMode, 14);
  EXPECT_EQ(p.ed().DriveList.size(), 2u);
}

TEST(ProfileScript, ProfileIsLockedWithoutARouteAndAMissingAnswerIsNoted) {
  Play p;
  // With an empty route the dialog refuses "profil" and writes a note, so the mode stays 1.
  ASSERT_EQ(p.Run(kStraight + "answer profile 100 30 10 80 profil\ndo Lichtraumprofil\n"), 0) << p.err.str();
  EXPECT_EQ(p.ed().EditMode, 1);
  EXPECT_NE(p.out.str().find("note: \"Profil\" ist ohne Fahrstrecke gesperrt"), std::string::npos) << p.out.str();
  // No answer is queued here, so the dialog closes without one; the script still ends with 0.
  ASSERT_EQ(p.Run("do Lichtraumprofil\n"), 0);
  EXPECT_NE(p.out.str().find("note: Dialog \"Lichtraumprofil\" ohne Antwort abgebrochen"), std::string::npos);
}

TEST(BaseboardScript, ErzeugenAddsTheOutlineAtThePlansCornerAndMarksThePlan) {
  Play p;
  ASSERT_EQ(p.Run(kStraight), 0) << p.err.str();
  p.ed().Modified = false;
  // Shape 1 with A 600 and B 1200 gives a four-piece outline on layer 1, and the values are kept.
  ASSERT_EQ(p.Run("answer baseboard 1 600 1200 0 0 0 erzeugen\ndo Grundplatte1\n"), 0) << p.err.str();
  ASSERT_EQ(p.ed().PlanList.size(), 2u);
  EXPECT_TRUE(p.ed().Modified);
  auto* outline = AsA<TZefSet>(p.ed().PlanList[1].get());
  ASSERT_NE(outline, nullptr);
  EXPECT_EQ(outline->Items.size(), 4u);
  EXPECT_EQ(outline->Layer, 1);
  EXPECT_EQ(p.ed().Baseboard, (BaseboardValues{1, {600, 1200, 0, 0, 0}}));
  // "Abbrechen", and "Erzeugen" while a value of the shape is 0, add nothing.
  ASSERT_EQ(p.Run("answer baseboard 2 600 1200 0 0 0 erzeugen\ndo Grundplatte1\n"
                  "answer baseboard 1 600 1200 0 0 0 abbrechen\ndo Grundplatte1\n"),
            0);
  EXPECT_EQ(p.ed().PlanList.size(), 2u);
  EXPECT_NE(p.out.str().find("note: \"Erzeugen\" ist gesperrt"), std::string::npos) << p.out.str();
}

TEST(AnswerForms, MistypedProfileAndBaseboardAnswersStopTheScript) {
  // The cases are a wrong closing word, one number too few, shape 5 outside 1 to 4, and "ok" in
  // place of a baseboard choice.
  const char* cases[][2] = {
      {"answer profile 1 2 3 4 los\n",
       "Zeile 1: erwartet: answer profile LÄNGE BREITE VERSATZ ACHSABSTAND neu|profil|ende"},
      {"answer profile 1 2 3 neu\n",
       "Zeile 1: erwartet: answer profile LÄNGE BREITE VERSATZ ACHSABSTAND neu|profil|ende"},
      {"answer baseboard 5 1 1 1 1 1 erzeugen\n",
       "Zeile 1: erwartet: answer baseboard 1|2|3|4 A B C D E erzeugen|abbrechen"},
      {"answer baseboard 1 1 1 1 1 1 ok\n", "Zeile 1: erwartet: answer baseboard 1|2|3|4 A B C D E erzeugen|abbrechen"},
  };
  for (const auto& c : cases) {
    // A fresh Play for each case keeps one rejected script from affecting the next.
    Play p;
    EXPECT_EQ(p.Run(c[0]), 2) << c[0];
    EXPECT_EQ(p.err.str(), std::string(c[1]) + "\n");
  }
}

}  // namespace
}  // namespace zefkon
