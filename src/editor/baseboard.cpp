// The baseboard assistant from the editor: the outline the user chose is added to the plan.
#include "config/baseboard.h"

#include "editor/editor.h"

namespace zefkon {

void Editor::BaseboardCommand() {
  if (!Host.AskBaseboard(Baseboard)) return;
  std::unique_ptr<TZefSet> outline = BuildBaseboard(Baseboard);
  if (!outline) return;
  EditScope edit(*this, "Grundplatte");
  Edit.Added(outline.get());
  // A new outline is a change like any other: the edit's commit marks the plan modified.
  PlaceBaseboard(PlanList, std::move(outline));
}

}  // namespace zefkon
