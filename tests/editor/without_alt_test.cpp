// What a newcomer meets in the editor: a status prompt in every mode that waits for a click, ways
// without Alt to what Alt+click and Alt+drag do, and the tool panel closed by Escape or a second click.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <sstream>

#include "editor/script.h"
#include "support/scripted_editor.h"
#include "library/library_test_support.h"
#include "model/connect.h"
#include "model/drawing.h"
#include "model/tracks.h"
#include "support/script_output.h"

namespace zefkon {
namespace {

using testing::ScratchFolder;
using testing::StatusTexts;

using testing::Num;
const std::string& kBin = testing::kBundled;
const std::string& kLib = testing::kMcH0;

class WithoutAlt : public testing::ScriptedEditorTest {
 protected:
  // Three straights in a line from the origin, one network.
  void LayLine() {
    Run("track " + kLib + " 24188\ndo DropTrackButton\nclick 0 0\nclick 188 0\nclick 376 0\ndo CursorButton\n");
    ASSERT_EQ(ed().PlanList.size(), 3u);
  }
  std::string LastStatus() {
    const std::vector<std::string> s = StatusTexts(out_.str());
    return s.empty() ? std::string() : s.back();
  }

};

// Every mode that waits for a click says what the click does, and Escape leaves the prompt in place.
TEST_F(WithoutAlt, EveryWaitingModeHasAPromptThatEscapeLeavesStanding) {
  LayLine();
  struct Case {
    const char* command;
    int mode;
    const char* prompt;  // its beginning
  } cases[] = {
      {"DropTrackButton", 5, "Gleis plazieren: "},
      {"GraphButton", 6, "Zubehör plazieren: "},
      {"TextButton", 12, "Text: "},
      {"DisConnectMenu", 10, "Trennen: "},
      {"WechselnMenu", 15, "Wechseln: "},
      {"BendMenu", 4, "Biegen: "},
      {"RulerButton", Editor::kRulerMode, "Lineal: "},
      {"ZoomButton", 7, "Ausschnitt: "},
      {"CloseMenu", 8, "Schließen: "},
      {"ConnectMenu", 11, "Fügen: "},
      {"LabelMoveMenu", Editor::kLabelMode, "Beschriftung verschieben: "},
  };
  Run("symbol " + kBin + "SYM BAHNHOF\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    Run(std::string("do CursorButton\ndo ") + c.command + "\n");
    EXPECT_EQ(ed().EditMode, c.mode);
    EXPECT_EQ(LastStatus().rfind(c.prompt, 0), 0u) << LastStatus();
    EXPECT_EQ(LastStatus(), ed().PickPrompt());
    // A message over it (a refused turn), then Escape: the prompt is there again.
    ed().Host.SetStatusText("etwas anderes");
    Run("key Escape\n");
    EXPECT_EQ(ed().EditMode, c.mode);
    EXPECT_EQ(LastStatus(), ed().PickPrompt());
  }
  // The select mode has none: its prompt is taken back.
  Run("do CursorButton\n");
  EXPECT_EQ(LastStatus(), "");
}

// Alt+drag of a name label: "Beschriftung verschieben", then a plain drag. One undo step puts it back;
// the track stays where it was.
TEST_F(WithoutAlt, ALabelIsMovedByAPlainDragAfterTheMenuEntry) {
  LayLine();
  TZefName* label = nullptr;
  for (const ObjPtr& item : Track(1)->Items)
    if (auto* n = AsA<TZefName>(item.get())) label = n;
  ASSERT_NE(label, nullptr);
  const double x = label->X, y = label->Y;
  const double endX = Track(1)->FirstEnd()->X;
  // A press beside every label picks nothing and leaves the mode waiting.
  Run("do LabelMoveMenu\nclick 700 -300\n");
  EXPECT_EQ(ed().EditMode, Editor::kLabelMode);
  Run("drag " + Num(x) + " " + Num(y) + " " + Num(x + 40) + " " + Num(y + 30) + "\n");
  EXPECT_NEAR(label->X, x + 40, 1.0);
  EXPECT_NEAR(label->Y, y + 30, 1.0);
  EXPECT_EQ(Track(1)->FirstEnd()->X, endX);
  EXPECT_EQ(ed().EditMode, 1);  // back to selecting, as after Alt+drag
  EXPECT_EQ(ed().UndoText(), "Rückgängig: Beschriftung verschieben");
  Run("do UndoMenu\n");
  EXPECT_EQ(label->X, x);
  EXPECT_EQ(label->Y, y);
}

// Alt+click while placing takes the clicked piece: "Gewähltes Teil übernehmen" takes the selected one.
TEST_F(WithoutAlt, TheSelectedPieceBecomesThePieceToPlace) {
  LayLine();
  Run("track " + kLib + " 24130\n");  // another piece is current
  ASSERT_EQ(ed().CurrentTrack, "24130");
  // Nothing or several selected: the status bar says what is needed, nothing changes.
  Run("click 700 -300\ndo PickUpMenu\n");
  EXPECT_EQ(LastStatus(), "Teil übernehmen: Zuerst genau ein Gleis oder Zubehör anwählen.");
  EXPECT_EQ(ed().EditMode, 1);
  Run("click 94 0\ndo PickUpMenu\n");
  EXPECT_EQ(ed().CurrentTrack, "24188");
  EXPECT_EQ(ed().EditMode, 5);
  EXPECT_TRUE(ed().SelectList.empty());
  // The next click places the piece taken.
  Run("click 564 0\n");
  ASSERT_EQ(ed().PlanList.size(), 4u);
  EXPECT_EQ(Track(3)->GetName(), "24188");

  // An accessory of the bundled library carries no name in the plan: the status bar says so.
  Run("symbol " + kBin + "SYM BAHNHOF\ndo GraphButton\nclick 300 200\ndo CursorButton\n");
  ASSERT_EQ(ed().PlanList.size(), 5u);
  ed().SelectList.Clear();
  ed().SelectList.push_back(ed().PlanList[4].get());
  Run("do PickUpMenu\n");
  EXPECT_EQ(LastStatus(), "Teil übernehmen: Das gewählte Teil trägt keinen Namen.");
  EXPECT_EQ(ed().EditMode, 1);
}

// The tool panel closes on Escape and on a second press of its button; the mode it was opened in
// stays, with its button down again.
TEST_F(WithoutAlt, EscapeOrASecondPressClosesTheToolPanel) {
  LayLine();
  Run("do TextButton\ndo ToolButton\n");
  ASSERT_TRUE(ed().ToolPanelOpen());
  Run("key Escape\n");
  EXPECT_FALSE(ed().ToolPanelOpen());
  EXPECT_EQ(ed().EditMode, 12);
  Run("do ToolButton\n");
  ASSERT_TRUE(ed().ToolPanelOpen());
  Run("do ToolButton\n");
  EXPECT_FALSE(ed().ToolPanelOpen());
  EXPECT_EQ(ed().EditMode, 12);
  // Escape with the panel closed still cancels a half-made pick.
  Run("do ConnectMenu\nclick 0 0\n");
  ASSERT_FALSE(ed().SelectList.empty());
  Run("key Escape\n");
  EXPECT_TRUE(ed().SelectList.empty());
}

}  // namespace
}  // namespace zefkon
