// The scripted editor behind `zefkon-tool play`: runs the real Editor from a text script, with a
// host that answers dialogs from the script and prints every message and status text.
#pragma once

#include <deque>
#include <istream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "editor/editor.h"

namespace zefkon {

// The drawing surface of a script: blank by default; the tool gives one that can be photographed.
class ScriptSurface {
 public:
  virtual ~ScriptSurface() = default;
  // A white surface of w × h pixels; the canvas lives until the next Resize.
  virtual Canvas* Resize(int w, int h) = 0;
  // Makes the whole surface white again before a full repaint.
  virtual void Clear() = 0;
  // Writes the surface as a picture; false with a German reason when it cannot.
  virtual bool Save(const std::string& file, std::string& reason) {
    reason = "Bilder können hier nicht geschrieben werden.";
    return false;
  }
};

// A surface that keeps no pixels: enough for everything but `shot`.
std::unique_ptr<ScriptSurface> MakeBlankSurface();

// One queued answer: its kind ("yes", "text", "file", ...) and its words.
struct ScriptAnswer {
  std::string kind;
  std::vector<std::string> words;
};

class ScriptHost : public EditorHost {
 public:
  explicit ScriptHost(std::ostream& out) : out_(out) {}

  std::deque<ScriptAnswer> answers;
  bool repaintRequested = false;

  // The next answer when it is of this kind (it is taken); otherwise the dialog is cancelled,
  // which is noted on the output.
  std::optional<ScriptAnswer> Take(const std::string& kind, const std::string& dialog);

  QueryAnswer AskYesNoCancel(const std::string& text) override;
  void ShowError(const std::string& text) override { Print("message", text); }
  void ShowWarning(const std::string& text) override { Print("message", text); }
  void ShowInfo(const std::string& text) override { Print("message", text); }
  bool AskTextEntry(std::string& text, std::string& size) override;
  ClearanceChoice AskClearanceProfile(ClearanceVehicle& vehicle, bool routeEmpty) override;
  bool AskBaseboard(BaseboardValues& values) override;
  bool RunCloseDialog(CloseRequest& request) override;
  bool AskMoveBy(std::string& dx, std::string& dy) override;
  bool AskRotateBy(std::string& angle, bool& aboutBox) override;
  void ShowProperties(const std::string& text) override;
  bool ChoosePlanFile(FilePurpose purpose, std::string& dialogDir, std::string& fileName) override;
  bool ChooseSaveFile(const std::string& startDir, std::string& fileName) override;
  bool ChooseTrackPiece(std::string& trackLibraryDir, std::string& currentLibrary, std::string& currentTrack,
                        const std::string& programDir) override;
  bool ChooseSymbolPiece(std::string& symbolLibraryDir, const std::string& currentSymbolLibrary,
                         std::string& currentSymbol, const std::string& programDir) override;
  void SetCursor(int) override {}
  void SetStatusText(const std::string& text) override { Print("status", text); }
  void SetMouseInfo(const std::string&) override {}
  void SetTrackInfo(const std::string&) override {}
  void SetLibraryInfo(const std::string&) override {}
  void SetToolButtonDown(ToolButton) override {}
  void ShowToolPanel(bool) override {}
  void RequestRepaint() override { repaintRequested = true; }
  void RequestUpdate() override {}
  void LayerColorsChanged() override {}
  bool StartProgram(const std::string&, const std::string&) override { return false; }
  void OpenHelp(int) override {}

  void Print(const char* prefix, const std::string& text);

 private:
  std::ostream& out_;
};

// Runs a script line by line. Exit status: 0 when it ran to its end, 1 when a command failed
// (a plan that cannot be saved), 2 for a line that cannot be read ("Zeile N: …" on err).
class ScriptRunner {
 public:
  // programDir: where the program's LIB/, SYM/, DAT/ and temporary files are (ends with "/").
  ScriptRunner(std::ostream& out, std::ostream& err, std::string programDir,
               std::unique_ptr<ScriptSurface> surface = MakeBlankSurface());
  ~ScriptRunner();

  int Run(std::istream& script);
  // One line; false and a reason when the line cannot be run.
  bool RunLine(const std::string& line, std::string& error, int& status);

  Editor& editor() { return *editor_; }
  // Draws the picture again when a line asked for it, as Run does after every line.
  void Repaint();
  ScriptHost& host() { return host_; }

  // Splits a line into words: blanks separate them, double quotes hold a text (\" and \\ inside),
  // '#' outside quotes starts a comment. False on an unterminated text.
  static bool SplitWords(const std::string& line, std::vector<std::string>& words, std::string& error);

 private:
  // Whether an answer of this kind with this many words can be queued; else error says why.
  bool AnswerKnown(const std::string& kind, const std::vector<std::string>& words, std::string& error);
  void Mouse(const std::vector<std::string>& w, size_t at, MouseButton& button, MouseEvent& mods, std::string& error);
  PixelPoint ToPixel(double x, double y) const;
  void MoveTo(double x, double y, bool held);
  void Press(double x, double y, MouseButton button, const MouseEvent& mods);
  void Release(double x, double y);

  std::ostream& out_;
  std::ostream& err_;
  ScriptHost host_;
  std::unique_ptr<ScriptSurface> surface_;
  std::unique_ptr<Editor> editor_;
  MouseButton held_ = MouseButton::None;
  MouseEvent heldMods_;
  bool started_ = false;
};

}  // namespace zefkon
