// The folder tree and the preview box shared by the library dialog and the open dialog.
#pragma once

#include <QImage>
#include <QTreeView>
#include <QWidget>
#include <functional>
#include <string>

#include "model/view.h"

class QFileSystemModel;

namespace zefkon {

// A tree of all folders, from the root down; it stands where other systems show
// a drive selector above a folder list.
class FolderTree : public QTreeView {
 public:
  explicit FolderTree(QWidget* parent = nullptr);

  // Selects the folder, or its nearest existing parent when it is gone, and
  // returns the folder shown. Does not call onFolderChanged.
  std::string SetFolder(const std::string& folder);
  // The folder selected now, without a trailing "/" (the root is "/").
  const std::string& Folder() const { return folder_; }
  QFileSystemModel* Model() const { return model_; }

  // The user selected another folder.
  std::function<void(const std::string&)> onFolderChanged;
  // Folders (by name) the tree leaves out; set before the tree is first shown.
  std::function<bool(const std::string& name)> hideFolder;

 protected:
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
  void showEvent(QShowEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;

 private:
  // Scrolls the selected folder into sight and opens it, so its sub-folders show.
  void ShowCurrent();
  void KeepInSight();
  void HideRows(const QModelIndex& parent, int first, int last);

  QFileSystemModel* model_;
  std::string folder_;
  bool setting_ = false;
  bool keepInSight_ = false;
  bool showPending_ = false;
};

// A white box that a preview draws on through the canvas.
class PreviewBox : public QWidget {
 public:
  explicit PreviewBox(QWidget* parent = nullptr);

  // Draws the preview on a view of the whole box.
  std::function<void(TScaleScreen&)> draw;
  // The picture the box shows now.
  QImage Render();

 protected:
  void paintEvent(QPaintEvent*) override;
};

// A path as the file system takes it, and back.
std::string LocalPath(const QString& path);
QString FromLocalPath(const std::string& path);

}  // namespace zefkon
