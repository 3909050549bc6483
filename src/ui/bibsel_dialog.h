// The library dialog: chooses a track piece or an accessory symbol, with a preview and info lines.
#pragma once

#include <QDialog>
#include <functional>
#include <string>

#include "render/preview.h"

class QComboBox;
class QListWidget;
class QPushButton;

namespace zefkon {

class FolderTree;
class PreviewBox;

class TBibselDlg : public QDialog {
 public:
  static constexpr int kTrackHelpTopic = 5;
  static constexpr int kSymbolHelpTopic = 8;

  explicit TBibselDlg(QWidget* parent = nullptr);
  ~TBibselDlg() override;

  // Lets the user choose a track piece, starting in trackLibraryDir + currentLibrary
  // (or the program folder). On OK the three values are set from the choice; Cancel
  // changes nothing. True on OK.
  bool ExecuteTrack(std::string& trackLibraryDir, std::string& currentLibrary, std::string& currentTrack,
                    const std::string& programDir);
  // The same for an accessory symbol, starting in symbolLibraryDir + currentSymbolLibrary.
  bool ExecuteSymbol(std::string& symbolLibraryDir, const std::string& currentSymbolLibrary, std::string& currentSymbol,
                     const std::string& programDir);

  // F1 opens the help page of the current topic.
  std::function<void(int)> onHelp;
  int HelpTopic() const { return helpTopic_; }

  // The folder listed now and the file selected in it (full path, empty when none).
  std::string Folder() const;
  std::string SelectedFile() const;
  // Lists another folder as if the user had chosen it in the folder tree.
  void ShowFolder(const std::string& folder);
  const PiecePreview& Preview() const { return preview_; }
  // The library folders offered above the folder tree: the bundled ones in programDir and the
  // imported ones in the user's data folder, those that exist.
  void SetPlaces(bool track, const std::string& programDir);

 protected:
  void keyPressEvent(QKeyEvent* e) override;

 private:
  // Shows the dialog with a fresh listing; the chosen file and folder on OK.
  bool Run(const std::string& startFolder, bool track, std::string& file, std::string& folder);
  void ListFolder(const std::string& folder);
  void FileChosen(int row);

  QComboBox* places_;
  FolderTree* tree_;
  QListWidget* files_;
  PreviewBox* box_;
  QListWidget* info_;
  std::vector<std::string> paths_;
  PiecePreview preview_;
  bool track_ = true;
  int helpTopic_ = kTrackHelpTopic;
};

}  // namespace zefkon
