// The editor's commands by the objectName of their button or menu entry, their enabling, and keys.
#include <functional>
#include <unordered_map>

#include "editor/editor.h"
#include "files/safe_write.h"

namespace zefkon {

namespace {

using Command = std::function<void(Editor&)>;

// A panel entry of the menu presses ToolButton down first and then acts as its button.
Command Panel(Editor::PanelButton b) {
  return [b](Editor& e) { e.PanelButtonPressed(b); };
}
Command Button(ToolButton b) {
  return [b](Editor& e) { e.ToolButtonPressed(b); };
}

// Builds the name table once, on the first call, as a function-local static; every later call
// returns the same map, so RunCommand, CommandKnown and CommandEnabled all look up one set of
// names.
const std::unordered_map<std::string, Command>& Commands() {
  using P = Editor::PanelButton;
  // Several names share one action: "CloseButton" and "CloseMenu" both run Panel(P::Close), and
  // "TrackButton" and "Gleis1" both press ToolButton::Track. A new entry needs only a unique name
  // here to become runnable and known.
  static const std::unordered_map<std::string, Command> table = {
      // the tool column
      {"CursorButton", Button(ToolButton::Cursor)},
      {"ZoomButton", Button(ToolButton::Zoom)},
      {"TrackButton", Button(ToolButton::Track)},
      {"DropTrackButton", Button(ToolButton::DropTrack)},
      {"ToolButton", Button(ToolButton::Tool)},
      {"GraphButton", Button(ToolButton::Graph)},
      {"TextButton", Button(ToolButton::Text)},
      // the tool panel
      {"TurnButton", Panel(P::Turn)},
      {"BendButton", Panel(P::Bend)},
      {"CloseButton", Panel(P::Close)},
      {"ConnectButton", Panel(P::Connect)},
      {"DisconnectButton", Panel(P::Disconnect)},
      // Datei
      {"Neu1", [](Editor& e) { e.NewPlan(); }},
      {"OpenPlan", [](Editor& e) { e.OpenPlan(); }},
      {"SavePlanMenu", [](Editor& e) { e.SavePlan(); }},
      {"SavePlanAsMenu", [](Editor& e) { e.SavePlanAs(); }},
      {"InsertPlan", [](Editor& e) { e.InsertPlan(); }},
      {"Import", [](Editor& e) { e.ImportPlan(); }},
      // Bearbeiten
      {"UndoMenu", [](Editor& e) { e.Undo(); }},
      {"RedoMenu", [](Editor& e) { e.Redo(); }},
      {"CutMenu", [](Editor& e) { e.CutSelection(); }},
      {"CopyMenu", [](Editor& e) { e.CopySelection(); }},
      {"InsertMenu", [](Editor& e) { e.Paste(); }},
      {"DeleteMenu", [](Editor& e) { e.DeleteSelection(); }},
      {"DeleteAllMenu", [](Editor& e) { e.SelectAll(); }},
      {"NeueEbeneMenu", [](Editor& e) { e.ChangeLayerOfSelection(); }},
      {"CloseMenu", Panel(P::Close)},
      {"BendMenu", Panel(P::Bend)},
      {"TurnMenu", [](Editor& e) { e.TurnMenu(); }},
      {"ConnectMenu", Panel(P::Connect)},
      {"DisConnectMenu", Panel(P::Disconnect)},
      {"WechselnMenu", Panel(P::Turn)},
      {"MoveByMenu", [](Editor& e) { e.MoveByCommand(); }},
      {"RotateByMenu", [](Editor& e) { e.RotateByCommand(); }},
      {"PropertiesMenu", [](Editor& e) { e.PropertiesCommand(); }},
      {"LabelMoveMenu", [](Editor& e) { e.LabelMoveCommand(); }},
      {"PickUpMenu", [](Editor& e) { e.PickUpSelectedPiece(); }},
      {"RulerButton", Button(ToolButton::Ruler)},
      // Einfügen
      {"Gleis1", Button(ToolButton::Track)},
      {"Zubehr1", Button(ToolButton::Graph)},
      {"Text1", Button(ToolButton::Text)},
      {"Grundplatte1", [](Editor& e) { e.BaseboardCommand(); }},
      {"Lichtraumprofil", [](Editor& e) { e.ClearanceProfileCommand(); }},
      // Ansicht
      {"ZoomAllMenu", [](Editor& e) { e.ZoomToPlan(); }},
      {"ZoomInMenu", [](Editor& e) { e.Reduce(); }},
      {"ZoomOutMenu", [](Editor& e) { e.Enlarge(); }},
      {"ZoomPartMenu", Button(ToolButton::Zoom)},
      {"ZoomNeuzeich", [](Editor& e) { e.Host.RequestRepaint(); }},
  };
  return table;
}

}  // namespace

// Returns false for a name not in the table, and then leaves the gesture in progress untouched.
// shown lives for the whole call, so its destructor runs only after the command has finished.
bool Editor::RunCommand(const std::string& name) {
  const ModeShown shown(*this);
  const auto& table = Commands();
  const auto it = table.find(name);
  if (it == table.end()) return false;
  // Any half-done mouse gesture is ended before the command runs, so the command starts with no
  // drag or pick still open.
  EndGesture();
  it->second(*this);
  return true;
}

// True for every name in the table, whether or not the command can run in the plan's present
// state.
bool Editor::CommandKnown(const std::string& name) { return Commands().count(name) != 0; }

bool Editor::CommandEnabled(const std::string& name) const {
  // An unknown name is never enabled.
  if (!Commands().count(name)) return false;
  // The edit entries are decided when their menu opens; everything else is always there.
  const EditMenuState m = MenuStateForPlan();
  // Rebuilt on each call from the current MenuStateForPlan, so the answer follows the plan and
  // selection at the moment of asking.
  const std::unordered_map<std::string, bool> edit = {
      {"UndoMenu", m.undo},
      {"RedoMenu", m.redo},
      {"InsertMenu", m.paste},
      {"CutMenu", m.cut},
      {"CopyMenu", m.copy},
      {"DeleteMenu", m.del},
      {"DeleteAllMenu", m.selectAll},
      {"NeueEbeneMenu", m.changeLayer},
      {"CloseMenu", m.close},
      {"BendMenu", m.bend},
      {"TurnMenu", m.turn},
      {"ConnectMenu", m.connect},
      {"DisConnectMenu", m.disconnect},
      {"WechselnMenu", m.change},
      {"MoveByMenu", m.moveBy},
      {"RotateByMenu", m.rotateBy},
      {"PropertiesMenu", m.properties},
  };
  const auto it = edit.find(name);
  // For example, "UndoMenu" while m.undo is false gives false, and "ZoomAllMenu", which is not in
  // this map, gives true.
  return it == edit.end() || it->second;
}

// Returns true when the editor handled the key and false when the window should handle it.
bool Editor::KeyDown(EditorKey key) {
  const ModeShown shown(*this);
  if (key == EditorKey::Escape) {
    // Escape closes the open tool panel first, and only that.
    if (toolPanelOpen_ && !MouseIsDown)
      CloseToolPanel();
    else
      CancelGesture();
    // Runs after either branch, so the prompt of the current mode comes back once the panel has
    // closed or the gesture has been cancelled.
    ShowPickPrompt(true);
    return true;
  }
  // Every key other than Escape first ends the current gesture, just as RunCommand does.
  EndGesture();
  switch (key) {
    case EditorKey::Enter:
      // Enter acts only while a clearance route is being picked or profiled, asking the
      // clearance-profile question again. In any other mode the key is consumed without effect.
      if (EditMode == 13 || EditMode == 14) ClearanceProfileCommand();
      return true;
    case EditorKey::F2:
    case EditorKey::Delete: DeleteSelection(); return true;
    case EditorKey::Escape: return true;
    case EditorKey::F3: Host.RequestRepaint(); return true;
    case EditorKey::F6: TurnMenu(); return true;
    // F7 to F12 go through RunCommand, so they act exactly like the menu entries of the same names
    // and return true for them.
    case EditorKey::F7: return RunCommand("ConnectMenu");
    case EditorKey::F8: return RunCommand("DisConnectMenu");
    case EditorKey::F9: return RunCommand("WechselnMenu");
    case EditorKey::F10: return RunCommand("Gleis1");
    case EditorKey::F11: return RunCommand("Zubehr1");
    case EditorKey::F12: return RunCommand("Text1");
    case EditorKey::F4:
    // Returning false lets the window open these dialogs itself.
    case EditorKey::F5: return false;  // the window's own dialogs
  }
  return false;
}

}  // namespace zefkon
