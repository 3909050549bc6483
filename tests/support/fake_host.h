// An editor host for tests: answers questions from a script and records what the editor asked for.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "config/baseboard.h"
#include "editor/editor_host.h"
#include "render/clearance.h"

namespace zefkon::testing {

class FakeHost : public EditorHost {
 public:
  std::deque<QueryAnswer> answers;               // for the save query, in order
  std::deque<std::string> openFiles, saveFiles;  // chosen files; empty deque = cancelled
  std::string browsedDir;                        // the folder the open dialog "browses to"; empty keeps dialogDir
  std::vector<std::string> errors, warnings, questions;
  std::vector<std::string> started;
  int repaints = 0, updates = 0, cursor = 0, layerColorChanges = 0;
  ToolButton down = ToolButton::Cursor;
  bool toolPanel = false;
  std::string mouseInfo, status, trackInfo, libraryInfo;

  QueryAnswer AskYesNoCancel(const std::string& text) override {
    questions.push_back(text);
    if (answers.empty()) return QueryAnswer::Cancel;
    QueryAnswer a = answers.front();
    answers.pop_front();
    return a;
  }
  void ShowError(const std::string& text) override { errors.push_back(text); }
  void ShowWarning(const std::string& text) override { warnings.push_back(text); }
  bool ChoosePlanFile(FilePurpose, std::string& dialogDir, std::string& fileName) override {
    if (openFiles.empty()) return false;
    fileName = openFiles.front();
    openFiles.pop_front();
    if (!browsedDir.empty()) dialogDir = browsedDir;
    return true;
  }
  bool ChooseSaveFile(const std::string&, std::string& fileName) override {
    if (saveFiles.empty()) return false;
    fileName = saveFiles.front();
    saveFiles.pop_front();
    return true;
  }
  // The piece the library dialog "chooses"; empty = cancelled.
  std::string chosenTrack, chosenLibrary, chosenLibraryDir, chosenSymbol, chosenSymbolDir;
  int trackDialogs = 0, symbolDialogs = 0;
  bool ChooseTrackPiece(std::string& dir, std::string& library, std::string& track, const std::string&) override {
    ++trackDialogs;
    if (chosenTrack.empty()) return false;
    dir = chosenLibraryDir;
    library = chosenLibrary;
    track = chosenTrack;
    return true;
  }
  bool ChooseSymbolPiece(std::string& dir, const std::string&, std::string& symbol, const std::string&) override {
    ++symbolDialogs;
    if (chosenSymbol.empty()) return false;
    dir = chosenSymbolDir;
    symbol = chosenSymbol;
    return true;
  }
  void SetCursor(int slot) override { cursor = slot; }
  void SetStatusText(const std::string& t) override { status = t; }
  void SetMouseInfo(const std::string& t) override { mouseInfo = t; }
  void SetTrackInfo(const std::string& t) override { trackInfo = t; }
  void SetLibraryInfo(const std::string& t) override { libraryInfo = t; }
  void SetToolButtonDown(ToolButton b) override { down = b; }
  void ShowToolPanel(bool shown) override { toolPanel = shown; }
  void RequestRepaint() override { ++repaints; }
  void RequestUpdate() override { ++updates; }
  void LayerColorsChanged() override { ++layerColorChanges; }
  bool StartProgram(const std::string& program, const std::string&) override {
    started.push_back(program);
    return true;
  }
  void OpenHelp(int) override {}

  // The clearance profile dialog: the buttons pressed in order (none left: closed by the window),
  // and what it was shown with.
  std::deque<ClearanceChoice> profileAnswers;
  std::vector<bool> profileRouteEmpty;
  ClearanceChoice AskClearanceProfile(ClearanceVehicle&, bool routeEmpty) override {
    profileRouteEmpty.push_back(routeEmpty);
    if (profileAnswers.empty()) return ClearanceChoice::Closed;
    const ClearanceChoice c = profileAnswers.front();
    profileAnswers.pop_front();
    return c;
  }
  // The baseboard assistant: values to "Erzeugen" with, in order; none left: "Abbrechen".
  std::deque<BaseboardValues> baseboardAnswers;
  int baseboardDialogs = 0;
  bool AskBaseboard(BaseboardValues& values) override {
    ++baseboardDialogs;
    if (baseboardAnswers.empty()) return false;
    values = baseboardAnswers.front();
    baseboardAnswers.pop_front();
    return true;
  }
  // The gap-closing dialog: result lines to apply, in order; none left: cancelled.
  std::deque<std::string> closeAnswers;
  std::vector<CloseRequest> closeRequests;
  bool RunCloseDialog(CloseRequest& request) override {
    closeRequests.push_back(request);
    if (closeAnswers.empty()) return false;
    request.result = closeAnswers.front();
    closeAnswers.pop_front();
    return true;
  }
};

}  // namespace zefkon::testing
