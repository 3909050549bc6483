// The open dialog "Gleisplan öffnen": lists the plans of a folder and previews the one under the cursor.
#include "ui/prev_open_dialog.h"

#include <QApplication>
#include <QFileIconProvider>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/preview_widgets.h"

namespace zefkon {

TPrevOpenDlg::TPrevOpenDlg(QWidget* parent) : QDialog(parent) {
  setObjectName("TPrevOpenDlg");
  setWindowTitle("Gleisplan öffnen");
  // A plain dialog border: closed by its buttons or Escape only. It can be resized, so
  // long file names and deep folders find room.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setSizeGripEnabled(true);

  // The folder tree takes the place of the drive selector above it as well.
  tree_ = new FolderTree(this);
  tree_->setObjectName("PrevDirectoryListBox");
  tree_->onFolderChanged = [this](const std::string& folder) { ListFolder(folder); };

  // One plan a line with its whole name; a name wider than the list scrolls sideways.
  files_ = new QListWidget(this);
  files_->setObjectName("PrevOpenListBox");
  files_->setViewMode(QListView::ListMode);
  files_->setFlow(QListView::TopToBottom);
  files_->setWrapping(false);
  files_->setTextElideMode(Qt::ElideNone);
  files_->setIconSize(QSize(16, 16));
  connect(files_, &QListWidget::currentRowChanged, this, [this](int row) { FileChosen(row); });
  connect(files_, &QListWidget::itemDoubleClicked, this, [this] { accept(); });

  auto* lists = new QSplitter(Qt::Vertical, this);
  lists->setObjectName("PrevListSplitter");
  lists->setChildrenCollapsible(false);
  lists->addWidget(tree_);
  lists->addWidget(files_);
  lists->setStretchFactor(0, 1);
  lists->setStretchFactor(1, 1);

  folderLabel_ = new QLabel(this);
  folderLabel_->setObjectName("PrevFolderLabel");
  folderLabel_->setWordWrap(true);
  folderLabel_->setTextFormat(Qt::PlainText);

  auto* bevel = new QFrame(this);
  bevel->setObjectName("Bevel1");
  bevel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  bevel->setLineWidth(1);
  bevel->setMinimumSize(336, 297);
  box_ = new PreviewBox(bevel);
  box_->setObjectName("PrevScreenBox");
  box_->draw = [this](TScaleScreen& view) { preview_.Draw(view); };
  auto* bevelLayout = new QVBoxLayout(bevel);
  bevelLayout->setContentsMargins(1, 1, 1, 1);
  bevelLayout->addWidget(box_);

  auto* split = new QSplitter(Qt::Horizontal, this);
  split->setObjectName("PrevSplitter");
  split->setChildrenCollapsible(false);
  split->addWidget(lists);
  split->addWidget(bevel);
  split->setStretchFactor(0, 2);
  split->setStretchFactor(1, 3);

  auto* cancel = new QPushButton("Abbrechen", this);
  cancel->setObjectName("AbbruchBtn");
  cancel->setAutoDefault(false);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* open = new QPushButton("Öffnen", this);
  open->setObjectName("OeffnenBtn");
  open->setDefault(true);
  connect(open, &QPushButton::clicked, this, &QDialog::accept);
  for (QPushButton* b : {cancel, open}) b->setMinimumWidth(88);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(folderLabel_, 1);
  buttons->addSpacing(12);
  buttons->addWidget(cancel, 0, Qt::AlignBottom);
  buttons->addWidget(open, 0, Qt::AlignBottom);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(split, 1);
  layout->addLayout(buttons);

  // Room for the tree, the list and a preview worth looking at, within the screen.
  QSize size(900, 600);
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    size = size.boundedTo(screen->availableGeometry().size() * 9 / 10);
  resize(size.expandedTo(minimumSizeHint()));
  split->setSizes({size.width() * 2 / 5, size.width() * 3 / 5});
}

TPrevOpenDlg::~TPrevOpenDlg() = default;

bool TPrevOpenDlg::Execute(std::string& dialogDir, std::string& openFileName, const PreviewDisplay& program) {
  program_ = program;
  ShowFolder(dialogDir);
  files_->setFocus();
  if (!paths_.empty()) files_->setCurrentRow(0);
  const bool ok = exec() == QDialog::Accepted;
  if (ok) openFileName = SelectedFile();
  // The preview objects never outlive the dialog.
  preview_.Clear();
  const std::string folder = Folder();
  dialogDir = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  return ok;
}

std::string TPrevOpenDlg::Folder() const { return tree_->Folder(); }

std::string TPrevOpenDlg::SelectedFile() const {
  const int row = files_->currentRow();
  return row >= 0 && row < static_cast<int>(paths_.size()) ? paths_[static_cast<size_t>(row)] : std::string();
}

void TPrevOpenDlg::ShowFolder(const std::string& folder) { ListFolder(tree_->SetFolder(folder)); }

void TPrevOpenDlg::ListFolder(const std::string& folder) {
  // A plan of the folder left behind would be taken for one of this folder.
  preview_.Clear();
  box_->update();
  // The whole path, broken after its separators when it is longer than the line.
  QString shown = FromLocalPath(folder);
  shown.replace('/', QStringLiteral("/\u200B"));
  folderLabel_->setText("Ordner: " + shown);
  folderLabel_->setToolTip(FromLocalPath(folder));
  paths_ = ListFilesWithExtension(folder, ".glp");
  const QIcon icon = QFileIconProvider().icon(QFileIconProvider::File);
  const QSignalBlocker quiet(files_);
  files_->clear();
  for (const std::string& p : paths_) files_->addItem(new QListWidgetItem(icon, FromLocalPath(p).section('/', -1)));
  // The list widens to its longest name, up to a limit past which it scrolls sideways.
  const int needed = files_->sizeHintForColumn(0) + 2 * files_->frameWidth() +
                     files_->verticalScrollBar()->sizeHint().width() + 4;
  files_->setMinimumWidth(std::clamp(needed, 140, 520));
  files_->setCurrentRow(-1);
}

void TPrevOpenDlg::FileChosen(int row) {
  if (row < 0 || row >= static_cast<int>(paths_.size())) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // A file that has gone since the listing leaves the previous preview.
  preview_.Load(paths_[static_cast<size_t>(row)], program_);
  QApplication::restoreOverrideCursor();
  box_->update();
}

}  // namespace zefkon
