// What the editor needs from a window: questions, messages, dialogs, cursor, status texts, repaint.
#pragma once

#include <string>

namespace zefkon {

enum class QueryAnswer { Yes, No, Cancel };

struct ClearanceVehicle;
struct BaseboardValues;

// How the clearance profile dialog was closed: "Neu", "Profil", "Ende", or by the window (nothing).
enum class ClearanceChoice { New, Profile, End, Closed };

// The exclusive buttons of the tool column.
enum class ToolButton {
  Cursor,
  Zoom,
  Track,
  DropTrack,
  Tool,
  Graph,
  Text,
  Layer,
  Option,
  Printer,
  // The measuring mode, after the others in the column.
  Ruler,
};

// Cursor slots; 0 is the default arrow, -1 the hourglass, 12 the split cursor of the disconnect mode.
enum CursorSlot : int {
  kCursorBusy = -1,
  kCursorDefault = 0,
  kCursorZoom = 1,
  kCursorTextPos = 2,
  kCursorSelectCon = 3,
  kCursorOpen = 4,
  kCursorAddTrack = 5,
  kCursorBendTrack = 8,
  kCursorAddSymbol = 9,
  kCursorChangeCon = 10,
  kCursorProfile = 11,
  kCursorSplit = 12,
};

// OpenPlan and InsertPlan show the open dialog with preview; Import the plain
// file dialog with the filter of the older program's plan files.
enum class FilePurpose { OpenPlan, InsertPlan, Import };

// What the gap-closing dialog is shown for, and the result line the user applied.
struct CloseRequest {
  std::string libraryDir;  // the folder of the current track library, ending in "/"
  double ax = 0, ay = 0, aAngle = 0;  // end A (mm, radians pointing into its own piece)
  double bx = 0, by = 0, bAngle = 0;  // end B
  double lengthTolerance = 2.0, crossTolerance = 2.0, angleTolerance = 0.0174533;  // mm, mm, radians
  std::string result;  // out: the applied line ("G231,2,R2,-3,"), Windows-1252 like the piece names
};

class EditorHost {
 public:
  virtual ~EditorHost() = default;

  // "Yes, No, Cancel" confirmation.
  virtual QueryAnswer AskYesNoCancel(const std::string& text) = 0;
  virtual void ShowError(const std::string& text) = 0;
  virtual void ShowWarning(const std::string& text) = 0;

  // Lets the user choose a plan; dialogDir is the folder shown first and, on
  // return, the folder the user browsed to. False when cancelled.
  virtual bool ChoosePlanFile(FilePurpose purpose, std::string& dialogDir, std::string& fileName) = 0;
  // Save dialog starting in startDir, asking before overwriting. False when cancelled.
  virtual bool ChooseSaveFile(const std::string& startDir, std::string& fileName) = 0;
  // The library selection dialog for track pieces: starts in trackLibraryDir +
  // currentLibrary (else programDir); on OK the three values are the chosen ones.
  virtual bool ChooseTrackPiece(std::string& trackLibraryDir, std::string& currentLibrary, std::string& currentTrack,
                                const std::string& programDir) = 0;
  // The same for accessory symbols; on OK symbolLibraryDir and currentSymbol are the chosen ones.
  virtual bool ChooseSymbolPiece(std::string& symbolLibraryDir, const std::string& currentSymbolLibrary,
                                 std::string& currentSymbol, const std::string& programDir) = 0;

  // An information message with OK.
  virtual void ShowInfo(const std::string& text) { ShowWarning(text); }
  // The text entry dialog: a text (UTF-8) and a size field (its text, as typed), both preset.
  // False when cancelled.
  virtual bool AskTextEntry(std::string& text, std::string& size) { return false; }
  // The clearance profile dialog ("Lichtraumprofil"): the vehicle's values are changed as their
  // fields are left; routeEmpty disables "Profil" and makes "Neu" the default button.
  virtual ClearanceChoice AskClearanceProfile(ClearanceVehicle& vehicle, bool routeEmpty) {
    return ClearanceChoice::Closed;
  }
  // The baseboard assistant: shape and values as last left, changed as the user changes them.
  // True for "Erzeugen" (the values then give an outline), false for "Abbrechen".
  virtual bool AskBaseboard(BaseboardValues& values) { return false; }
  // The gap-closing dialog "Schließen" for two ends: true when the user applied a result line
  // (request.result), false when cancelled.
  virtual bool RunCloseDialog(CloseRequest& request) { return false; }
  // "Um Strecke verschieben": the texts of the fields ΔX and ΔY (mm), preset, as typed. False when
  // cancelled.
  virtual bool AskMoveBy(std::string& dx, std::string& dy) { return false; }
  // "Um Winkel drehen": the text of the angle field (degrees) and the centre: the first end of the
  // first selected track (aboutBox false) or the centre of the selection's box. False when cancelled.
  virtual bool AskRotateBy(std::string& angle, bool& aboutBox) { return false; }
  // "Eigenschaften": the sheet of the selection, lines ended by "\n", shown read-only and copyable.
  virtual void ShowProperties(const std::string& text) {}
  // Saving over a plan file that changed on disk since this window read or wrote it: Yes
  // overwrites it, No saves under another name, Cancel does not save. A window shows its own
  // buttons for the three; other hosts answer the plain question.
  virtual QueryAnswer AskOverwriteChanged(const std::string& text) {
    return AskYesNoCancel(text + "\n(Ja: überschreiben, Nein: unter anderem Namen speichern, Abbrechen: nicht speichern)");
  }

  virtual void SetCursor(int slot) = 0;
  virtual void SetStatusText(const std::string& text) = 0;
  virtual void SetMouseInfo(const std::string& text) = 0;
  virtual void SetTrackInfo(const std::string& text) = 0;
  virtual void SetLibraryInfo(const std::string& text) = 0;
  virtual void SetToolButtonDown(ToolButton button) = 0;
  virtual void ShowToolPanel(bool shown) = 0;
  // Repaint the whole drawing surface from the plan.
  virtual void RequestRepaint() = 0;
  // The screen image changed by direct (inverting) drawing and should be shown.
  virtual void RequestUpdate() = 0;
  // The layer colours changed (the layer dialog shows them on its labels).
  virtual void LayerColorsChanged() = 0;

  // Starts a program detached in its working folder; false when it could not be started.
  virtual bool StartProgram(const std::string& program, const std::string& workingDir) = 0;
  virtual void OpenHelp(int context) = 0;
};

}  // namespace zefkon
