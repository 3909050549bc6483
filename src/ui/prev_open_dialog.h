// The open dialog "Gleisplan öffnen": lists the plans of a folder and previews the one under the cursor.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

#include "render/preview.h"

class QLabel;
class QListWidget;

namespace zefkon {

class FolderTree;
class PreviewBox;

class TPrevOpenDlg : public QDialog {
 public:
  explicit TPrevOpenDlg(QWidget* parent = nullptr);
  ~TPrevOpenDlg() override;

  // Lists dialogDir and previews its first plan at once. On return dialogDir is the
  // folder listed last (ending in "/"), whichever button closed the dialog; on OK
  // openFileName is the chosen plan's full path. program: what the program shows
  // now, used for whatever a previewed plan does not carry itself. It is never changed.
  bool Execute(std::string& dialogDir, std::string& openFileName, const PreviewDisplay& program = {});

  // The folder listed now (also shown beside the buttons) and the file selected in it (full path,
  // empty when none).
  std::string Folder() const;
  std::string SelectedFile() const;
  // Lists another folder as if the user had chosen it in the folder tree.
  void ShowFolder(const std::string& folder);
  const PlanPreview& Preview() const { return preview_; }

 private:
  void ListFolder(const std::string& folder);
  void FileChosen(int row);

  FolderTree* tree_;
  QListWidget* files_;
  QLabel* folderLabel_;
  PreviewBox* box_;
  std::vector<std::string> paths_;
  PlanPreview preview_;
  PreviewDisplay program_;
};

}  // namespace zefkon
