// The pictures of the tool buttons and the mouse cursors of the editing modes, drawn in code.
#pragma once

#include <QCursor>
#include <QIcon>

#include "editor/editor.h"

namespace zefkon {

QIcon ToolIcon(ToolButton button);
QIcon PanelIcon(Editor::PanelButton button);
// The cursor of a cursor slot (kCursorDefault, kCursorZoom, ...); unknown slots give the arrow.
QCursor SlotCursor(int slot);

}  // namespace zefkon
