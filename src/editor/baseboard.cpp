// The baseboard assistant from the editor.
#include "editor/editor.h"

namespace zefkon {

// Until the assistant lands, the entry adds nothing.
void Editor::BaseboardCommand() {}

}  // namespace zefkon
