// The editor: the open plan, all program-wide editing state, and the document and view commands.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "config/baseboard.h"
#include "config/settings.h"
#include "editor/editor_host.h"
#include "editor/plan_index.h"
#include "editor/pointer_set.h"
#include "editor/undo.h"
#include "files/archive.h"
#include "files/plan_guard.h"
#include "files/running_copies.h"
#include "model/objects.h"
#include "model/view.h"
#include "render/renderer.h"

namespace zefkon {

class TZefConnect;
class TZefTrackSet;
class TZefText;

enum class MouseButton { None, Left, Right, Middle };

// A mouse event on the drawing surface, converted from the toolkit in one place.
struct MouseEvent {
  MouseButton button = MouseButton::None;
  bool shift = false, ctrl = false, alt = false;
  bool leftHeld = false, rightHeld = false, middleHeld = false;
  int x = 0, y = 0;  // pixels on the drawing surface

  // The gestures compare the complete set of held keys and buttons: a press with
  // more or other keys matches none of them.
  bool HeldExactly(bool s, bool c, bool a) const {
    return shift == s && ctrl == c && alt == a && leftHeld && !rightHeld && !middleHeld;
  }
  bool ShiftLeft() const { return HeldExactly(true, false, false); }
  bool AltLeft() const { return HeldExactly(false, false, true); }
  bool CtrlLeft() const { return HeldExactly(false, true, false); }
  bool AltCtrlLeft() const { return HeldExactly(false, true, true); }
};

// A point of the plan in millimetres.
struct PlanPoint {
  double X = 0, Y = 0;
};

// Keys of the main window that the editor handles (letters and zoom keys go through KeyPressed).
enum class EditorKey { F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12, Enter, Delete, Escape };

// Scroll bar events (the bars carry no state: they rest at 50).
enum class ScrollEvent { LineBack, LineForward, PageBack, PageForward, ThumbReleased, Other };

// Enabled state of the edit entries, decided from the plan when a menu opens.
struct EditMenuState {
  bool undo = true, redo = true, cut = true, copy = true, paste = true, del = true, selectAll = true, changeLayer = true;
  bool close = true, bend = true, turn = true, connect = true, disconnect = true, change = true;
  bool moveBy = true, rotateBy = true, properties = true;
};

class Editor {
 public:
  static constexpr double kPickDivisor = 30.0;
  static constexpr const char* kPlanFilter = "Gleisplan (*.glp)|*.glp";
  static constexpr const char* kImportTitle = "Gleisplan importieren";
  static constexpr const char* kImportFilter =
      "Gleispläne ZefDOS|*.arn;*.ats;*.ath;*.at4;*.at5;*.bem;*.pit;*.bri;*.flm;*.fln;*.flp;*.kah;*.kan;*.lgb;*.lio;"
      "*.mak;*.mam;*.ma1;*.maz;*.mac;*.mig;*.peh;*.pen;*.rcm;*.rcn;*.rco;*.rcs;*.shh;*.shn;*.trn;*.tre|Alle "
      "Dateien|*.*";
  static constexpr const char* kSaveQuestion =
      "Es wurden Änderungen am Gleisplan vorgenommen. Möchten Sie diese speichern?";

  // programDir: the executable's folder, ending in "/"; canvas: the drawing surface.
  Editor(EditorHost& host, Canvas* screen, std::string programDir);
  ~Editor();
  Editor(const Editor&) = delete;
  Editor& operator=(const Editor&) = delete;

  // --- program-wide state ---
  EditorHost& Host;
  OwnedList PlanList;
  TZefSelectList SelectList;
  TZefDriveList DriveList;
  // The clearance profile's vehicle and the baseboard assistant's values, kept for the run.
  ClearanceVehicle Vehicle;
  BaseboardValues Baseboard;
  // The undo history of this window's plan, and the edit in progress.
  TZefUndoList UndoList;
  TZefEditTransaction Edit;
  TZefArchive PlanArchive;
  TScaleScreen View;
  int EditMode = 1;
  bool Modified = false;
  LayerSettings Layers;
  // Values a plan carries without the program using them.
  std::uint32_t Carried1 = 0, Carried2 = 255;
  std::uint8_t Carried3 = 1, Carried4 = 0, Carried5 = 0;
  ZefSettings Settings;
  std::string CurrentTrack, CurrentSymbol;
  std::string DialogDir;
  std::string PlanFileName;
  std::string ProgramDir;
  // Where the clipboard and undo files live: the program folder when writable and not installed.
  // Empty when no folder is fit for them; TempDirProblem then says why.
  std::string TempDir;
  std::string TempDirProblem;
  // The copies of the program that share the clipboard in TempDir.
  RunningCopies Copies;
  bool FirstActivation = true;
  std::string SettingsPath;

  // --- start and end ---
  // Reads the settings; the undo file of an earlier run is removed, and so is the clipboard
  // when no other copy of the program runs (the running copies share it).
  void Startup(const std::string& settingsPath);
  // First activation of the window: args are the command-line arguments after the program name.
  void FirstActivate(const std::vector<std::string>& args);
  // Writes the settings file; false (and a message to the user) when it cannot be written.
  bool WriteSettings();

  // --- document ---
  void ClearPlan();
  void AppendPlanSettings(OwnedList& list) const;
  void ApplyPlanSettings(const OwnedList& list);
  static void RemovePlanSettings(OwnedList& list);
  // Asks to save unsaved changes; true when the caller may go on (Modified is false).
  bool SaveQuery();
  void NewPlan();
  void OpenPlan();
  bool SavePlan();
  bool SavePlanAs();
  void InsertPlan();
  // Opens a plan of the older program (the same container under other extensions).
  void ImportPlan();
  // True when the window may close.
  bool CloseQuery();
  // Loads a file into the plan as opening does; the user is told what could not be read.
  bool LoadPlanFile(const std::string& path);
  // The file a relative plan name stands for: resolved against the data folder.
  std::string PlanPath() const;

  // --- view ---
  void Enlarge();
  void Reduce();
  void ZoomToPlan();
  void ZoomPart(double x1, double y1, double x2, double y2);
  void PlanExtents(double& minX, double& minY, double& maxX, double& maxY);
  void HorScroll(ScrollEvent e, int position);
  void VerScroll(ScrollEvent e, int position);
  // The drawing surface changed size (and once after the first activation).
  void Resized();
  bool EnsureVisible(TZefObj* o);
  // Converts and snaps a mouse position.
  void ScreenToPlan(int sx, int sy, double& x, double& y) const;
  std::string CoordinateText(double x, double y) const;
  // Letter keys and zoom keys of the window; true when handled.
  bool KeyPressed(char key);

  // --- picking ---
  // The plan index follows the edits through the edit transaction (Edit): what it is told changes
  // is searched exactly until the edit is committed, and filed anew then. A plan list replaced as
  // a whole, or changed without a transaction, is said here: the index is built again.
  void PlanChanged() { ++planGeneration_; }
  // Off: every search by position measures every object (tests compare both ways).
  bool SearchByIndex = true;
  // From this many objects on, the first kScansBeforeBuild searches after a change measure every
  // object instead of building the index at once.
  static constexpr std::size_t kScanBeforeBuild = 50000;
  static constexpr int kScansBeforeBuild = 3;
  double PickTolerance() const;
  bool HitObject(double x, double y, TZefObj*& obj, TZefObj*& part);
  bool HitTrack(double x, double y, TZefTrackSet*& track, TZefObj*& part);
  bool HitEnd(double x, double y, TZefTrackSet*& track, TZefConnect*& end);
  bool HitFreeEnd(double x, double y, TZefTrackSet*& track, TZefConnect*& end);
  bool HitEndExcept(double x, double y, const TZefConnect* except, TZefTrackSet*& track, TZefConnect*& end);
  // The two tracks whose nearest ends lie nearest to (x, y), on every layer; of equals the later
  // in the plan ranks first. Connect mode joins them when they nearly meet.
  struct JoinPair {
    TZefTrackSet *bestTrack = nullptr, *secondTrack = nullptr;
    TZefConnect *best = nullptr, *second = nullptr;
    bool operator==(const JoinPair&) const = default;
  };
  JoinPair NearestTwoEnds(double x, double y);
  // The visible objects lying wholly inside the rectangle, in plan order: what a rubber band selects.
  std::vector<TZefObj*> ObjectsInside(double x1, double y1, double x2, double y2);
  const PlanIndex& Index() const { return planIndex_; }

  // --- mouse on the drawing surface ---
  void MouseDown(const MouseEvent& e);
  void MouseMove(const MouseEvent& e);
  void MouseUp(const MouseEvent& e);
  void DoubleClick();
  // A gesture in progress (a button held on the surface) ends here as if the button were released
  // where the pointer last was, so that whatever its release finishes (a network aligned, a band
  // selected) is finished in the mode it began in. Every command, key and mode change calls it first.
  void EndGesture();

  // --- modes and tool buttons ---
  void ToolButtonPressed(ToolButton b);
  void SetMode(int mode, int cursor);
  // Back to select mode after a one-shot command: default cursor, CursorButton down.
  void BackToSelectMode();
  // What the next click of a picking mode (gap ends, connect, clearance route) is for; empty in
  // the other modes (editor/prompts.cpp).
  std::string PickPrompt() const;
  // Puts the prompt into the status bar when it changed (or, with again, whenever there is one),
  // and takes an outdated one back.
  void ShowPickPrompt(bool again = false);

  // --- interaction state of the mouse handlers ---
  bool MouseIsDown = false;
  bool MouseMoved = false;
  bool DoubleClicked = false;
  PlanPoint DownPoint, LastPoint, CurrentPoint, PivotPoint;
  // The angle a rotation drag has turned its object by so far, about PivotPoint.
  double RotatedBy = 0;

  // --- commands by the objectName of their button or menu entry (editor/commands.cpp) ---
  // Runs the command; false when the name is none the editor knows (the window's own dialogs).
  bool RunCommand(const std::string& name);
  static bool CommandKnown(const std::string& name);
  // Whether a click on the menu entry would act, by the rules applied when its menu opens.
  bool CommandEnabled(const std::string& name) const;
  // F2..F12, Enter, Del of the window's key handler; true when handled.
  bool KeyDown(EditorKey key);

  // --- placing and connecting (editor/place_mode.cpp, editor/connect_mode.cpp) ---
  // "&Drehen" (F6): turns the single selected track at its joints.
  void TurnMenu();
  // Empties SelectList; the highlights go with the next picture.
  void DropSelection();
  static constexpr const char* kTurnInLoop =
      "Drehen nicht möglich: das Gleis liegt in einem geschlossenen Gleiskreis.";
  static constexpr const char* kInsertInLoop =
      "Einfügen nicht möglich: das Gleis liegt in einem geschlossenen Gleiskreis.";

  // --- texts (editor/text_mode.cpp) ---
  // Edits an existing text with the text entry dialog.
  void EditText(TZefText& text);
  static constexpr double kMinTextSize = 0.1, kMaxTextSize = 30.0;

  // --- selection, clipboard and undo (editor/select_mode.cpp) ---
  void SelectAll();
  void DeleteSelection();
  // Copy: the selection's plan objects to COPY.TMP; false (and a message) when it cannot be written.
  bool CopySelection();
  void CutSelection();
  void Paste();
  void Undo();
  void Redo();
  // Escape: a gesture in progress is undone as if it had never begun (nothing enters the history),
  // and a half-made pick of two ends is dropped.
  void CancelGesture();
  // Opens the edit transaction of a command unless one is open (a gesture's); commits it on leaving
  // the scope when it opened it. The commit records the history step, marks the plan modified,
  // tells the plan index and asks for the picture.
  class EditScope {
   public:
    EditScope(Editor& editor, const std::string& name);
    ~EditScope();
    EditScope(const EditScope&) = delete;
    EditScope& operator=(const EditScope&) = delete;

   private:
    Editor& editor_;
    bool owns_;
  };
  void CommitEdit();
  // The one way plan objects die: each is erased, unjoined from its neighbours and destroyed,
  // and every list that may refer to it (selection, route, undo records) lets go of it.
  void DestroyObjects(const std::vector<TZefObj*>& doomed);

  // --- drawing ---
  RenderInput MakeRenderInput(bool screen) const;
  // Full repaint of the drawing surface into the view's canvas.
  void Paint();

  // --- layers ---
  // Moves the selected sets to the current layer.
  void ChangeLayerOfSelection();

  // --- menus ---
  EditMenuState MenuStateForPlan() const;
  bool PasteAvailable() const;
  bool UndoAvailable() const { return UndoList.CanUndo(); }
  bool RedoAvailable() const { return UndoList.CanRedo(); }
  // The menu entries' texts: "Rückgängig" or "Rückgängig: Verschieben", "Wiederholen: Löschen".
  std::string UndoText() const;
  std::string RedoText() const;
  std::string EditorProgram() const;   // empty when there is none
  std::string TarnoviProgram() const;  // empty when there is none
  void StartTrackEditor();
  void StartTarnovi();

  // The library dialogs: choose the piece that the place modes put down.
  void ChooseTrack();
  void ChooseSymbol();

  // --- moving and turning by typed numbers, the properties sheet (editor/exact_numbers.cpp) ---
  // "Um Strecke verschieben…": asks for the offset and moves the selection by it.
  void MoveByCommand();
  // "Um Winkel drehen…": asks for the angle and the centre and turns the selection.
  void RotateByCommand();
  // "Eigenschaften…": shows what the selection is.
  void PropertiesCommand();
  // Moves the selection exactly as a drag by (dx, dy) leaves it at its release, as one history step.
  void MoveSelectionBy(double dx, double dy);
  // Turns the selection by degrees the way the plan's angles count, about the first end of the
  // first selected track (as a Ctrl-drag turns) or the centre of the selection's box; one step.
  void RotateSelectionBy(double degrees, bool aboutBox);
  // The properties sheet of the selection, one line each; empty without a selection.
  std::vector<std::string> PropertiesLines() const;
  // A typed number of a field: decimal comma or point, finite and within ±limit. Otherwise false
  // and a German reason naming the field.
  static bool ReadField(const std::string& field, const std::string& text, double limit, double& value,
                        std::string& reason);
  static constexpr double kMaxOffset = 1.0e6, kMaxTurn = 36000.0;

  // --- the ruler (editor/ruler_mode.cpp) ---
  static constexpr int kRulerMode = 16;
  // Mode 17: a press on a name label picks it up and the drag moves it (what Alt+drag does in
  // select mode, for window managers that keep Alt+drag for themselves).
  static constexpr int kLabelMode = 17;
  // "Beschriftung verschieben": enters kLabelMode.
  void LabelMoveCommand();
  // "Gewähltes Teil übernehmen": the one selected track or accessory becomes the piece to place
  // (what Alt+click does while placing), and its place mode begins.
  void PickUpSelectedPiece();
  // The ruler's two points while its button is held, snapped.
  PlanPoint RulerFrom, RulerTo;
  // The status text of a measurement from a to b: distance in mm and direction in degrees.
  static std::string RulerText(PlanPoint a, PlanPoint b);

  // --- gap closing (editor/gap_closing.cpp) ---
  // Runs the gap-closing dialog for the free ends ea of ta and eb of tb and lays the chosen pieces.
  // Returns what the status bar says once the picks are over: how far the line's last end stays
  // from end B when it is left unjoined; empty otherwise.
  std::string RunGapClosing(TZefTrackSet& ta, TZefConnect& ea, TZefTrackSet& tb, TZefConnect& eb);

  // --- clearance profile and baseboard (editor/clearance_mode.cpp, editor/baseboard.cpp) ---
  // "Lichtraumprofil": the menu entry, Enter in modes 13 and 14, a right press in mode 13.
  void ClearanceProfileCommand();
  // Mode 13, left press at (x, y): the end there joins the route and is numbered on screen.
  void DriveListPick(double x, double y);
  // "Grundplatte...": the baseboard assistant.
  void BaseboardCommand();

 private:
  // The plan now belongs to file (a full path, or empty for none), read or written as stamp;
  // marks it open and says when another copy of the program has it open too.
  void TakePlanFile(const std::string& file, const FileStamp& stamp);
  FileStamp planStamp_;     // the plan file as this window last read or wrote it
  OpenPlanMark openMark_;   // this window has the plan file open
  FileStamp loadedStamp_;   // the file LoadPlanFile read last, before it is named the plan's

  // Each mode's press, drag step and release, dispatched from one table on EditMode.
  struct ModeHandler {
    void (Editor::*press)(const MouseEvent&) = nullptr;
    void (Editor::*drag)(const MouseEvent&) = nullptr;  // while a button is held, after CurrentPoint moved
    void (Editor::*release)(const MouseEvent&, double x, double y) = nullptr;  // x, y: the release point
  };
  static const ModeHandler& HandlerFor(int mode);

  // mode 1, 2, 3: selecting, moving a label, rotating
  void SelectPress(const MouseEvent& e);
  void MoveDrag(const MouseEvent& e);
  void SelectRelease(const MouseEvent& e, double x, double y);
  void LabelRelease(const MouseEvent& e, double x, double y);
  // A name label under the press is picked up for moving (mode 2); false when part is none.
  bool PickUpLabel(TZefObj* obj, TZefObj* part);
  // mode 17: a press on a label picks it up
  void LabelPress(const MouseEvent& e);
  void RotateDrag(const MouseEvent& e);
  void RotateRelease(const MouseEvent& e, double x, double y);
  // mode 4: bending flexible track
  void BendPress(const MouseEvent& e);
  void BendDrag(const MouseEvent& e);
  void BendRelease(const MouseEvent& e, double x, double y);
  // mode 5, 6: placing
  void PlaceTrackPress(const MouseEvent& e);
  void PlaceSymbolPress(const MouseEvent& e);
  // mode 7: zoom part
  void ZoomPartRelease(const MouseEvent& e, double x, double y);
  // mode 8, 9: closing a gap
  void ClosePickPress(const MouseEvent& e);
  void ClosePickRelease(const MouseEvent& e, double x, double y);
  void FlexCloseDrag(const MouseEvent& e);
  void FlexCloseRelease(const MouseEvent& e, double x, double y);
  // mode 10, 11, 15: disconnect, connect, change connection
  void DisconnectPress(const MouseEvent& e);
  void ConnectPress(const MouseEvent& e);
  void ChangeConnectionPress(const MouseEvent& e);
  // mode 12: text
  void TextPress(const MouseEvent& e);
  // mode 13: the clearance route
  void ProfilePress(const MouseEvent& e);
  // mode 16: the ruler
  void RulerPress(const MouseEvent& e);
  void RulerDrag(const MouseEvent& e);
  void RulerRelease(const MouseEvent& e, double x, double y);
  // The ruler's point for a plan point: a track end within reach, else the snap grid when on.
  PlanPoint RulerSnap(double x, double y);
  // Draws (or, drawn twice, removes) the ruler's line with the inverting pen.
  void DrawRulerLine();
  bool rulerShown_ = false;
  // The plan objects of the selection in selection order, each once (no ends or labels).
  std::vector<TZefObj*> SelectedPlanObjects() const;
  // At the end of a move or turn each network follows the last of its selected tracks.
  void AlignSelectedNetworks();

  static PlanPoint RotationPivot(TZefObj& o);
  // The drag pattern: simplified drawing without names while the outline follows the mouse.
  void DragStep(bool useDrawXor, const std::vector<TZefObj*>& shown, const std::function<void()>& step);
  // Joins the two ends near the press that nearly meet; true when it joined.
  bool AutoJoin(double x, double y);
  // The text entry dialog: false when cancelled or the size is no number (then reported).
  bool AskText(std::string& text, double& size, bool& sizeValid);

  // Draws with the inverting pen, so that drawing the same twice removes it.
  void DrawInverting(const std::function<void()>& draw);
  void DrawRubberBand();
  void AfterLoad();
  // After undo or redo: the lists that may name objects the step took out are dropped.
  void AfterHistoryStep(const PointerSet& touched);
  // Whether an edit of this many objects is better followed by building the plan index anew.
  bool MostOfThePlan(std::size_t objects) const;
  void AnnounceHistoryStep(const TZefHistoryStep& step, PointerSet& touched);
  // What the mode adds to the picture: the route being picked or the clearance profile, and which
  // part of the selection is shown. A step that changes it asks for the picture on leaving.
  int ShownModeKey() const;
  struct ModeShown {
    Editor& editor;
    int key;
    explicit ModeShown(Editor& e) : editor(e), key(e.ShownModeKey()) {}
    ~ModeShown() {
      if (editor.ShownModeKey() != key) editor.Host.RequestRepaint();
    }
  };
  // Refuses, with a status text, to turn a piece that lies in a closed loop.
  bool TurnRefusedInLoop(TZefTrackSet& t);
  // The press that began the gesture in progress.
  MouseEvent pressEvent_;
  // What the screen shows of the selection: the picking modes show only their picked ends.
  mutable TZefSelectList shownSelection_;

  // The searches by position, measuring every plan object (indexed false) or only those the
  // index finds near the point; both give the same answer.
  bool HitObjectIn(bool indexed, double x, double y, TZefObj*& obj, TZefObj*& part);
  bool HitTrackIn(bool indexed, double x, double y, TZefTrackSet*& track, TZefObj*& part);
  bool HitEndExceptIn(bool indexed, double x, double y, const TZefConnect* except, TZefTrackSet*& track,
                      TZefConnect*& end);
  JoinPair NearestTwoEndsIn(bool indexed, double x, double y);
  void ObjectsInsideIn(bool indexed, double x1, double y1, double x2, double y2, std::vector<TZefObj*>& out);
  // The plan objects the index finds within r of (x, y), or in the rectangle, in list order;
  // null when every object has to be measured (index off, or a rectangle no grid can narrow).
  const std::vector<std::uint32_t>* Near(bool indexed, double x1, double y1, double x2, double y2);
  template <class Reset, class Visit, class Best>
  void NearestWithin(bool indexed, double x, double y, double tol, Reset reset, Visit visit, Best best);
  template <class Visit>
  void ForEachNear(bool indexed, double x1, double y1, double x2, double y2, Visit visit) {
    if (const std::vector<std::uint32_t>* near = Near(indexed, x1, y1, x2, y2)) {
      for (std::uint32_t i : *near) visit(PlanList[i].get());
    } else {
      for (const ObjPtr& o : PlanList) visit(o.get());
    }
  }

  bool UseIndex();
  PlanIndex planIndex_;
  std::uint64_t planGeneration_ = 0;
  std::uint64_t staleGeneration_ = 0;
  bool staleSeen_ = false;
  int scansSinceChange_ = 0;
  std::vector<std::uint32_t> near_;
  // The plan's extent as last worked out, and what it was worked out from.
  struct ExtentsKey {
    std::uint64_t generation = 0, changes = 0;
    std::size_t size = 0;
    std::uint8_t visible = 0, current = 0;
    bool valid = false;
    bool operator==(const ExtentsKey&) const = default;
  };
  ExtentsKey extentsKey_;
  std::array<double, 4> extents_{};
  // What the window's drawing reads of the index, and the objects near the window.
  PlanSketch sketch_;
  std::vector<std::uint32_t> drawNear_;

  bool bandShown_ = false;
  // The networks a drag moves are noted once, at its first step.
  bool dragNoted_ = false;
  // The tracks of the picked pieces' networks that a drag or turn carries along with them (none
  // beyond kMaxFollowersShown: then the networks follow only at the release).
  std::vector<TZefObj*> dragFollowers_;
  static constexpr std::size_t kMaxFollowersShown = 5000;
  void NoteDragFollowers(const std::vector<TZefObj*>& picked);
  std::string shownPrompt_;  // the pick prompt the status bar shows, empty when none

  // --- the tool panel's buttons and their menu entries (added for the main window) ---
 public:
  enum class PanelButton { Turn, Bend, Close, Connect, Disconnect };
  // Enters the button's mode with its cursor and closes the panel; ToolButton stays down.
  void PanelButtonPressed(PanelButton b);
  bool ToolPanelOpen() const { return toolPanelOpen_; }
  // The tool button that stands for a mode, and the mode's cursor.
  static ToolButton ButtonOfMode(int mode);
  static int CursorOfMode(int mode);

 private:
  // Opens or closes the tool panel, remembering which.
  void ShowToolPanel(bool shown);
  // Closes it and puts the button of the current mode down again.
  void CloseToolPanel();
  // Back to a mode with its cursor, button and prompt (a dialog cancelled).
  void ReturnToMode(int mode);
  bool toolPanelOpen_ = false;
};

}  // namespace zefkon
