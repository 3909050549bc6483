// The folder tree and the preview box shared by the library dialog and the open dialog.
#include "ui/preview_widgets.h"

#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>

#include "render/preview.h"
#include "ui/qt_canvas.h"

namespace zefkon {

// The path is converted to and from the file system's local 8-bit encoding, so names reach the
// rest of the program as the file system's own bytes.
std::string LocalPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

QString FromLocalPath(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

FolderTree::FolderTree(QWidget* parent) : QTreeView(parent), model_(new QFileSystemModel(this)) {
  // Only folders and drives are listed, without "." and "..". The root path at the file system's
  // root makes the whole tree reachable.
  model_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
  model_->setReadOnly(true);
  model_->setRootPath(QDir::rootPath());
  setModel(model_);
  // Only the name column stays visible.
  for (int column = 1; column < model_->columnCount(); ++column) hideColumn(column);
  setHeaderHidden(true);
  setSortingEnabled(true);
  sortByColumn(0, Qt::AscendingOrder);
  setIndentation(10);
  setUniformRowHeights(true);
  // Long paths scroll sideways instead of being cut off.
  header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  header()->setStretchLastSection(false);
  // The folders arrive and get sorted in the background, moving the chosen one; keep it in
  // sight until the user takes over.
  connect(model_, &QFileSystemModel::directoryLoaded, this, &FolderTree::KeepInSight);
  connect(model_, &QAbstractItemModel::rowsInserted, this, &FolderTree::KeepInSight);
  connect(model_, &QAbstractItemModel::rowsInserted, this, &FolderTree::HideRows);
  connect(model_, &QAbstractItemModel::layoutChanged, this, &FolderTree::KeepInSight);
  for (QScrollBar* bar : {horizontalScrollBar(), verticalScrollBar()})
    connect(bar, &QAbstractSlider::actionTriggered, this, [this] { keepInSight_ = false; });
}

// Many signals in one burst are folded into a single ShowCurrent on the next pass of the event
// loop. keepInSight_ is checked again then, because the user may have taken over in between.
void FolderTree::KeepInSight() {
  if (!keepInSight_ || showPending_) return;
  showPending_ = true;
  QTimer::singleShot(0, this, [this] {
    showPending_ = false;
    if (keepInSight_) ShowCurrent();
  });
}

// hideFolder is given each inserted folder's name, not its full path, in local encoding. Only the
// rows just inserted are tested.
void FolderTree::HideRows(const QModelIndex& parent, int first, int last) {
  if (!hideFolder) return;
  for (int row = first; row <= last; ++row)
    if (hideFolder(LocalPath(model_->fileName(model_->index(row, 0, parent))))) setRowHidden(row, parent, true);
}

// Any press, key or wheel turn by the user ends the automatic scrolling to the chosen folder.
void FolderTree::mousePressEvent(QMouseEvent* e) {
  keepInSight_ = false;
  QTreeView::mousePressEvent(e);
}

void FolderTree::keyPressEvent(QKeyEvent* e) {
  keepInSight_ = false;
  QTreeView::keyPressEvent(e);
}

void FolderTree::wheelEvent(QWheelEvent* e) {
  keepInSight_ = false;
  QTreeView::wheelEvent(e);
}

void FolderTree::ShowCurrent() {
  const QModelIndex index = currentIndex();
  if (!index.isValid()) return;
  scrollTo(index, QAbstractItemView::PositionAtCenter);
  expand(index);
  // Scrolled sideways, every folder above the chosen one loses the start of its name; the
  // tree opens at its left edge, where the names begin.
  horizontalScrollBar()->setValue(horizontalScrollBar()->minimum());
}

// The view is scrolled only once it is shown, when its size is known.
void FolderTree::showEvent(QShowEvent* e) {
  QTreeView::showEvent(e);
  ShowCurrent();
}

// setting_ keeps currentChanged quiet, so onFolderChanged reports only the user's choices. The
// caller lists the returned folder itself.
std::string FolderTree::SetFolder(const std::string& folder) {
  const std::string shown = ExistingFolderOrParent(folder);
  const QModelIndex index = model_->index(FromLocalPath(shown));
  setting_ = true;
  setCurrentIndex(index);
  setting_ = false;
  folder_ = shown;
  keepInSight_ = true;
  ShowCurrent();
  return shown;
}

// Nothing is reported for a programmatic change, an invalid index, or the folder that is already
// chosen, so choosing that folder again does not list it again.
void FolderTree::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QTreeView::currentChanged(current, previous);
  if (setting_ || !current.isValid()) return;
  const std::string folder = LocalPath(model_->filePath(current));
  if (folder == folder_) return;
  folder_ = folder;
  if (onFolderChanged) onFolderChanged(folder_);
}

// The box paints every pixel itself, so Qt need not clear the background first.
PreviewBox::PreviewBox(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

// A widget without area gives a null image, and then nothing is drawn into it.
QImage PreviewBox::Render() {
  QImage image(size(), QImage::Format_RGB32);
  image.fill(Qt::white);
  if (draw && !image.isNull()) {
    QtCanvas canvas(&image);
    TScaleScreen view(&canvas);
    draw(view);
  }
  return image;
}

void PreviewBox::paintEvent(QPaintEvent*) {
  const QImage image = Render();
  QPainter(this).drawImage(0, 0, image);
}

}  // namespace zefkon
