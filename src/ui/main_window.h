// The main window: drawing surface, tool column, tool panel, scroll bars, status bar and main menu.
#pragma once

#include <QMainWindow>
#include <QStringList>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "editor/editor.h"
#include "editor/editor_host.h"
#include "output/plan_export.h"

class QAction;
class QButtonGroup;
class QLabel;
class QMenu;
class QPrinter;
class QScrollBar;
class QToolButton;
class QKeyEvent;
class QKeySequence;

namespace zefkon {

class ScreenBox;
class TLayerDialog;
class TBibselDlg;
class TPrevOpenDlg;
class TPrintPreview;
class TStatistik;

class TMainForm : public QMainWindow, public EditorHost {
 public:
  // arguments: the command-line arguments after the program name.
  explicit TMainForm(const QStringList& arguments, QWidget* parent = nullptr);
  // The same with the arguments as the file system's bytes (argv), so that a plan whose name is
  // no valid UTF-8 opens too.
  explicit TMainForm(std::vector<std::string> arguments, QWidget* parent = nullptr);
  ~TMainForm() override;

  Editor& Core() { return *editor_; }
  ScreenBox* Screen() const { return screenBox_; }
  QPrinter& Printer() { return *printer_; }

  // Enables the edit entries again after a command or a mouse release, so that a greying made
  // when the menu was last opened does not block their shortcuts.
  void MainMenueEnableEntry();
  // Greys the edit entries that the plan and the selection make pointless.
  void MainMenueCheckGrayEntry();

  // --- EditorHost ---
  QueryAnswer AskYesNoCancel(const std::string& text) override;
  QueryAnswer AskOverwriteChanged(const std::string& text) override;
  void ShowError(const std::string& text) override;
  void ShowWarning(const std::string& text) override;
  void ShowInfo(const std::string& text) override;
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
  void SetCursor(int slot) override;
  void SetStatusText(const std::string& text) override;
  void SetMouseInfo(const std::string& text) override;
  void SetTrackInfo(const std::string& text) override;
  void SetLibraryInfo(const std::string& text) override;
  void SetToolButtonDown(ToolButton button) override;
  void ShowToolPanel(bool shown) override;
  void RequestRepaint() override;
  void RequestUpdate() override;
  void LayerColorsChanged() override;
  bool StartProgram(const std::string& program, const std::string& workingDir) override;
  void OpenHelp(int context) override;

  // Writes the plan as it is open (its layers and display settings) to path; false after a message.
  bool ExportPlanTo(const std::string& path, const ExportOptions& options);

 protected:
  bool event(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  TBibselDlg& Bibsel();
  // One row of the main menu.
  struct Entry {
    const char* name;
    const char* caption;
    const char* shortcut;
    int help;
    const char* hint;
    void (TMainForm::*command)();  // null: the command comes with a later version; the entry stays grey
    bool separatorAfter;
  };
  struct MenuDef {
    const char* name;
    const char* caption;
    const char* hint;
    std::vector<Entry> entries;
  };
  static std::vector<MenuDef> MenuTable();
  // The entries whose keys "Übliche Tastenkürzel" changes: Zefkon's own keys and the usual ones.
  struct KeyChoice {
    const char* entry;
    std::vector<const char*> own, common;
  };
  static const std::vector<KeyChoice>& ShortcutTable();
  // Gives the entries the keys the settings choose.
  void ApplyShortcuts();

  void CreateWidgets();
  void CreateMenu();
  QAction* Action(const char* name) const;
  // Undo, paste and the entries the plan and the selection decide, as they stand now.
  void WorkOutEditEntries();
  bool IsEditShortcut(const QKeySequence& keys) const;
  // Enables an entry only when it has a command.
  void EnableEntry(QAction* a, bool enabled);
  void PlaceToolPanel();
  void ToolButtonClicked(ToolButton b);
  void RunCommand(void (TMainForm::*command)());
  // An editor command by the objectName of its entry, then the entries re-enabled.
  void RunCoreCommand(const std::string& name);
  bool CoreKey(EditorKey key);
  bool HandleKey(QObject* watched, QKeyEvent* e);
  void ShortcutComing(QObject* watched, QKeyEvent* e);
  void ScrollBarAction(bool horizontal, int action);
  void ScrollBarReleased(bool horizontal);
  void ShowInfoPanels();
  // The library field gives way to the status text in a narrow window: it shortens (its name
  // elided, the whole of it in the tool tip) rather than cut the prompt.
  void FitStatusFields();
  // "Zefkon 4 – NAME.GLP" with the modified mark, following the open plan.
  void UpdateCaption();

  // Commands of the menu entries, keys and buttons.
  void NewPlanCommand();
  void OpenPlanCommand();
  void SavePlanCommand();
  void SavePlanAsCommand();
  void InsertPlanCommand();
  void ImportCommand();
  void SetupPrinterCommand();
  // Printing and the parts list (ui/main_print.cpp).
  void PrintPlanCommand();
  void PrinterButtonCommand();
  void PrintListCommand();
  void PrintPartsList();
  void ExportListCommand();
  // "Exportieren...": the file, then the options; the export itself is ExportPlanTo.
  void ExportPlanCommand();
  void StatistikCommand();
  void ImportLibrariesCommand();  // ui/main_import.cpp
  void ExitCommand();
  void ChangeLayerCommand();
  void BendCommand();
  void ConnectCommand();
  void DisconnectCommand();
  void ChangeConnectionCommand();
  void TrackCommand();
  void SymbolCommand();
  void TextCommand();
  void ZoomAllCommand();
  void ReduceCommand();
  void EnlargeCommand();
  void ZoomPartCommand();
  void RedrawCommand();
  void TrackEditorCommand();
  void TarnoviCommand();
  void OptionsCommand();
  void LayersCommand();
  void HelpCommand();
  void AboutCommand();

  std::vector<std::string> arguments_;
  bool shownOnce_ = false;
  bool busy_ = false;

  ScreenBox* screenBox_ = nullptr;
  std::array<QToolButton*, 11> toolButtons_{};
  QButtonGroup* toolGroup_ = nullptr;
  QWidget* sidePanel_ = nullptr;
  QWidget* toolPanel_ = nullptr;
  QScrollBar* horScrollBar_ = nullptr;
  QScrollBar* verScrollBar_ = nullptr;
  QLabel* statusText_ = nullptr;
  QLabel* mouseInfo_ = nullptr;
  QLabel* trackInfo_ = nullptr;
  QLabel* bibInfo_ = nullptr;
  QString libraryName_;  // the library field's whole text
  // What the editor last put into the status bar: a hint of a menu entry or a control shows over
  // it and goes when the pointer leaves or the menu closes.
  QString baseStatus_;
  TLayerDialog* layerDialog_ = nullptr;
  class TTextDialog* textDialog_ = nullptr;
  class TLichtraumDlg* lichtraumDialog_ = nullptr;
  class TDeskDlg* deskDialog_ = nullptr;
  class TZefCloseDlg* closeDialog_ = nullptr;
  class TMoveByDlg* moveByDialog_ = nullptr;
  class TRotateByDlg* rotateByDialog_ = nullptr;
  class TPropertiesDlg* propertiesDialog_ = nullptr;
  TBibselDlg* bibselDialog_ = nullptr;
  TPrevOpenDlg* prevOpenDialog_ = nullptr;
  TPrintPreview* printPreview_ = nullptr;
  // The export options chosen last in this run, offered again.
  ExportOptions lastExport_;
  TStatistik* statistik_ = nullptr;
  std::unique_ptr<QPrinter> printer_;
  std::unique_ptr<Editor> editor_;
};

}  // namespace zefkon
