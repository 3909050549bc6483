// The clearance route: picking its ends and the clearance-profile command.
#include "editor/editor.h"

namespace zefkon {

// Until the clearance profile lands, the route stays empty.
void Editor::ClearanceProfileCommand() {}
void Editor::DriveListPick(double, double) {}

}  // namespace zefkon
