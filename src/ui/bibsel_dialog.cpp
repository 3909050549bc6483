// The library dialog: chooses a track piece or an accessory symbol, with a preview and info lines.
#include "ui/bibsel_dialog.h"

#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/preview_widgets.h"
#include "ui/qt_canvas.h"

namespace zefkon {

TBibselDlg::TBibselDlg(QWidget* parent) : QDialog(parent) {
  setObjectName("TBibselDlg");
  setWindowTitle("Gleisbibliothek");
  setFixedSize(261, 327);
  setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);

  // The folder tree takes the place of the drive selector above it as well.
  tree_ = new FolderTree(this);
  tree_->setObjectName("DirectoryListBox");
  tree_->setToolTip("Erlaubt die Auswahl des aktuellen Verzeichnisses");
  tree_->setGeometry(8, 8, 120, 105);
  tree_->onFolderChanged = [this](const std::string& folder) { ListFolder(folder); };

  files_ = new QListWidget(this);
  files_->setObjectName("TrackListBox");
  files_->setToolTip("Erlaubt die Auswahl der Symbole");
  files_->setGeometry(8, 120, 120, 200);
  files_->setUniformItemSizes(true);
  // Moving through the list with the keys previews as clicking does.
  connect(files_, &QListWidget::currentRowChanged, this, [this](int row) { FileChosen(row); });
  connect(files_, &QListWidget::itemDoubleClicked, this, [this] { accept(); });

  auto* panel = new QFrame(this);
  panel->setObjectName("PrevPanel");
  panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  panel->setLineWidth(1);
  panel->setToolTip("Zeigt die Symbolvorschau");
  panel->setGeometry(136, 8, 120, 106);
  box_ = new PreviewBox(panel);
  box_->setObjectName("PrevPaintBox");
  box_->setToolTip("Zeigt die Symbolvorschau");
  box_->setGeometry(1, 1, 118, 104);
  box_->draw = [this](TScaleScreen& view) { preview_.Draw(view); };

  auto* group = new QGroupBox("Info", this);
  group->setObjectName("GroupBox1");
  group->setGeometry(136, 120, 120, 137);
  info_ = new QListWidget(group);
  info_->setObjectName("InfoListBox");
  info_->setSelectionMode(QAbstractItemView::NoSelection);
  info_->setFocusPolicy(Qt::NoFocus);
  auto* groupLayout = new QVBoxLayout(group);
  groupLayout->setContentsMargins(4, 4, 4, 4);
  groupLayout->addWidget(info_);

  auto* cancel = new QPushButton("Abbrechen", this);
  cancel->setObjectName("CancelBtn");
  cancel->setAutoDefault(false);
  cancel->setGeometry(167, 271, 88, 24);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* ok = new QPushButton("OK", this);
  ok->setObjectName("OKBtn");
  ok->setDefault(true);
  ok->setGeometry(167, 298, 88, 24);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

TBibselDlg::~TBibselDlg() = default;

bool TBibselDlg::ExecuteTrack(std::string& trackLibraryDir, std::string& currentLibrary, std::string& currentTrack,
                              const std::string& programDir) {
  setWindowTitle("Gleis auswählen");
  helpTopic_ = kTrackHelpTopic;
  std::string file, folder;
  if (!Run(LibraryStartFolder(trackLibraryDir, currentLibrary, programDir), true, file, folder)) return false;
  const TrackChoice choice = TakeTrackChoice(file, folder);
  currentTrack = choice.CurrentTrack;
  currentLibrary = choice.CurrentLibrary;
  trackLibraryDir = choice.TrackLibraryDir;
  return true;
}

bool TBibselDlg::ExecuteSymbol(std::string& symbolLibraryDir, const std::string& currentSymbolLibrary,
                               std::string& currentSymbol, const std::string& programDir) {
  setWindowTitle("Zubehör auswählen");
  helpTopic_ = kSymbolHelpTopic;
  std::string file, folder;
  if (!Run(LibraryStartFolder(symbolLibraryDir, currentSymbolLibrary, programDir), false, file, folder)) return false;
  const SymbolChoice choice = TakeSymbolChoice(file, folder);
  currentSymbol = choice.CurrentSymbol;
  symbolLibraryDir = choice.SymbolLibraryDir;
  return true;
}

bool TBibselDlg::Run(const std::string& startFolder, bool track, std::string& file, std::string& folder) {
  track_ = track;
  ShowFolder(startFolder);
  files_->setFocus();
  const bool ok = exec() == QDialog::Accepted;
  if (ok) {
    file = SelectedFile();
    folder = Folder();
  }
  // The preview objects live only while the dialog is shown.
  preview_.Clear();
  info_->clear();
  return ok;
}

std::string TBibselDlg::Folder() const { return tree_->Folder(); }

std::string TBibselDlg::SelectedFile() const {
  const int row = files_->currentRow();
  return row >= 0 && row < static_cast<int>(paths_.size()) ? paths_[static_cast<size_t>(row)] : std::string();
}

void TBibselDlg::ShowFolder(const std::string& folder) { ListFolder(tree_->SetFolder(folder)); }

void TBibselDlg::ListFolder(const std::string& folder) {
  preview_.Clear();
  info_->clear();
  box_->update();
  paths_ = ListFilesWithExtension(folder, ".sym");
  QStringList names;
  names.reserve(static_cast<int>(paths_.size()));
  for (const std::string& p : paths_) names << FromLocalPath(p).section('/', -1);
  const QSignalBlocker quiet(files_);
  files_->clear();
  files_->addItems(names);
  files_->setCurrentRow(-1);
}

void TBibselDlg::FileChosen(int row) {
  if (row < 0 || row >= static_cast<int>(paths_.size())) return;
  preview_.Load(paths_[static_cast<size_t>(row)], track_);
  box_->update();
  info_->clear();
  for (const std::string& line : preview_.InfoLines()) info_->addItem(FromCp1252(line));
}

void TBibselDlg::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_F1 && onHelp) {
    onHelp(helpTopic_);
    return;
  }
  QDialog::keyPressEvent(e);
}

}  // namespace zefkon
