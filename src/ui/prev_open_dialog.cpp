// The open dialog "Gleisplan öffnen": lists the plans of a folder and previews the one under the cursor.
#include "ui/prev_open_dialog.h"

#include <QApplication>
#include <QFileIconProvider>
#include <QFrame>
#include <QListWidget>
#include <QPushButton>

#include "ui/preview_widgets.h"

namespace zefkon {

TPrevOpenDlg::TPrevOpenDlg(QWidget* parent) : QDialog(parent) {
  setObjectName("TPrevOpenDlg");
  setWindowTitle("Gleisplan öffnen");
  // A plain dialog border: closed by its buttons or Escape only.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint);
  setFixedSize(496, 340);

  // The folder tree takes the place of the drive selector above it as well.
  tree_ = new FolderTree(this);
  tree_->setObjectName("PrevDirectoryListBox");
  tree_->setGeometry(8, 8, 140, 97);
  tree_->onFolderChanged = [this](const std::string& folder) { ListFolder(folder); };

  files_ = new QListWidget(this);
  files_->setObjectName("PrevOpenListBox");
  files_->setGeometry(8, 112, 140, 193);
  files_->setUniformItemSizes(true);
  connect(files_, &QListWidget::currentRowChanged, this, [this](int row) { FileChosen(row); });
  connect(files_, &QListWidget::itemDoubleClicked, this, [this] { accept(); });

  auto* bevel = new QFrame(this);
  bevel->setObjectName("Bevel1");
  bevel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  bevel->setLineWidth(1);
  bevel->setGeometry(156, 8, 336, 297);
  box_ = new PreviewBox(bevel);
  box_->setObjectName("PrevScreenBox");
  box_->setGeometry(1, 1, 333, 295);
  box_->draw = [this](TScaleScreen& view) { preview_.Draw(view); };

  auto* cancel = new QPushButton("Abbrechen", this);
  cancel->setObjectName("AbbruchBtn");
  cancel->setAutoDefault(false);
  cancel->setGeometry(302, 311, 88, 24);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* open = new QPushButton("Öffnen", this);
  open->setObjectName("OeffnenBtn");
  open->setDefault(true);
  open->setGeometry(400, 311, 88, 24);
  connect(open, &QPushButton::clicked, this, &QDialog::accept);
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
  paths_ = ListFilesWithExtension(folder, ".glp");
  const QIcon icon = QFileIconProvider().icon(QFileIconProvider::File);
  const QSignalBlocker quiet(files_);
  files_->clear();
  for (const std::string& p : paths_) files_->addItem(new QListWidgetItem(icon, FromLocalPath(p).section('/', -1)));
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
