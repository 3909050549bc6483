// Gap closing from the editor: the dialog for two picked free ends, and laying the chosen pieces.
#include "editor/editor.h"

namespace zefkon {

// Until the search lands, picking two ends closes nothing.
void Editor::RunGapClosing(TZefTrackSet&, TZefConnect&, TZefTrackSet&, TZefConnect&) {}

}  // namespace zefkon
