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
  PlaceBaseboard(PlanList, std::move(outline));
  PlanChanged();
  // A new outline is a change like any other: closing the program asks to save it.
  Modified = true;
  Host.RequestRepaint();
}

}  // namespace zefkon
