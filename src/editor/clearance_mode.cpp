// The clearance route: picking its ends (mode 13) and the clearance-profile command.
#include <string>

#include "editor/editor.h"
#include "model/connect.h"

namespace zefkon {

void Editor::ClearanceProfileCommand() {
  DropSelection();
  switch (Host.AskClearanceProfile(Vehicle, DriveList.empty())) {
    case ClearanceChoice::New:
      EditMode = 13;
      DriveList.Clear();
      break;
    case ClearanceChoice::Profile:
      // "Profil" cannot be pressed without a route.
      if (!DriveList.empty()) EditMode = 14;
      break;
    case ClearanceChoice::End: EditMode = 1; break;
    case ClearanceChoice::Closed: break;
  }
  if (EditMode == 13 || EditMode == 14) {
    Host.SetCursor(kCursorProfile);
  } else {
    Host.SetToolButtonDown(ToolButton::Cursor);
    ToolButtonPressed(ToolButton::Cursor);
  }
  ShowPickPrompt();
  Host.RequestRepaint();
}

void Editor::DriveListPick(double x, double y) {
  TZefTrackSet* track = nullptr;
  TZefConnect* end = nullptr;
  if (!HitEnd(x, y, track, end)) return;
  DriveList.AddUnique(end);
  // The picture numbers the route's ends (see MakeRenderInput).
  Host.RequestRepaint();
}

}  // namespace zefkon
