// The library dialog: chooses a track piece or an accessory symbol, with a preview and info lines.
#include "ui/bibsel_dialog.h"

#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>
#include <map>

#include "config/program_folder.h"
#include "files/folder_removal.h"
#include "files/library.h"
#include "model/cp1252.h"
#include "ui/preview_widgets.h"
#include "ui/qt_canvas.h"

namespace zefkon {

TBibselDlg::TBibselDlg(QWidget* parent) : QDialog(parent) {
  setObjectName("TBibselDlg");
  setWindowTitle("Gleisbibliothek");
  // Laid out to fit its texts and resizable, so long library and piece names find room.
  setSizeGripEnabled(true);

  // The folder tree takes the place of the drive selector above it as well.
  tree_ = new FolderTree(this);
  tree_->setObjectName("DirectoryListBox");
  tree_->setToolTip("Erlaubt die Auswahl des aktuellen Verzeichnisses");
  tree_->onFolderChanged = [this](const std::string& folder) { ListFolder(folder); };
  // What an import writes before it swaps it in, or left behind when it was cut off, is no library.
  tree_->hideFolder = [](const std::string& name) { return ScratchFolderProcess(name) != 0; };

  files_ = new QListWidget(this);
  files_->setObjectName("TrackListBox");
  files_->setToolTip("Erlaubt die Auswahl der Symbole");
  files_->setTextElideMode(Qt::ElideNone);
  // An entry (part number, kind, measures, description) wraps at the list's width rather than being cut.
  files_->setWordWrap(true);
  files_->setResizeMode(QListView::Adjust);
  files_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Moving through the list with the keys previews as clicking does.
  connect(files_, &QListWidget::currentRowChanged, this, [this](int row) { FileChosen(row); });
  connect(files_, &QListWidget::itemDoubleClicked, this, [this] { accept(); });

  // Bundled and imported libraries lie in different folders; this reaches either in one step.
  places_ = new QComboBox(this);
  places_->setObjectName("PlacesComboBox");
  places_->setToolTip("Springt zu den mitgelieferten oder zu den importierten Bibliotheken");
  places_->setPlaceholderText("Bibliotheken …");
  connect(places_, &QComboBox::activated, this,
          [this](int i) { ShowFolder(LocalPath(places_->itemData(i).toString())); });

  auto* lists = new QSplitter(Qt::Vertical, this);
  lists->setObjectName("BibselListSplitter");
  lists->setChildrenCollapsible(false);
  lists->addWidget(tree_);
  lists->addWidget(files_);
  lists->setStretchFactor(0, 2);
  lists->setStretchFactor(1, 3);

  auto* panel = new QFrame(this);
  panel->setObjectName("PrevPanel");
  panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  panel->setLineWidth(1);
  panel->setToolTip("Zeigt die Symbolvorschau");
  panel->setMinimumSize(120, 106);
  box_ = new PreviewBox(panel);
  box_->setObjectName("PrevPaintBox");
  box_->setToolTip("Zeigt die Symbolvorschau");
  box_->draw = [this](TScaleScreen& view) { preview_.Draw(view); };
  auto* panelLayout = new QVBoxLayout(panel);
  panelLayout->setContentsMargins(1, 1, 1, 1);
  panelLayout->addWidget(box_);

  // Info lines wrap at the box's width instead of being cut.
  auto* group = new QGroupBox("Info", this);
  group->setObjectName("GroupBox1");
  info_ = new QListWidget(group);
  info_->setObjectName("InfoListBox");
  info_->setSelectionMode(QAbstractItemView::NoSelection);
  info_->setFocusPolicy(Qt::NoFocus);
  info_->setWordWrap(true);
  info_->setTextElideMode(Qt::ElideNone);
  info_->setResizeMode(QListView::Adjust);
  info_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* groupLayout = new QVBoxLayout(group);
  groupLayout->setContentsMargins(4, 4, 4, 4);
  groupLayout->addWidget(info_);

  auto* cancel = new QPushButton("Abbrechen", this);
  cancel->setObjectName("CancelBtn");
  cancel->setAutoDefault(false);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* ok = new QPushButton("OK", this);
  ok->setObjectName("OKBtn");
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  for (QPushButton* b : {cancel, ok}) b->setMinimumWidth(88);

  auto* right = new QVBoxLayout;
  right->addWidget(panel, 3);
  right->addWidget(group, 2);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(cancel);
  buttons->addWidget(ok);
  right->addLayout(buttons);

  auto* left = new QVBoxLayout;
  left->addWidget(places_);
  left->addWidget(lists, 1);
  auto* layout = new QHBoxLayout(this);
  layout->addLayout(left, 1);
  layout->addLayout(right, 1);

  QSize size(620, 520);
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    size = size.boundedTo(screen->availableGeometry().size() * 9 / 10);
  resize(size.expandedTo(minimumSizeHint()).expandedTo(QSize(261, 327)));
}

TBibselDlg::~TBibselDlg() = default;

bool TBibselDlg::ExecuteTrack(std::string& trackLibraryDir, std::string& currentLibrary, std::string& currentTrack,
                              const std::string& programDir) {
  setWindowTitle("Gleis auswählen");
  helpTopic_ = kTrackHelpTopic;
  SetPlaces(true, programDir);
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
  SetPlaces(false, programDir);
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

void TBibselDlg::SetPlaces(bool track, const std::string& programDir) {
  const std::string sub = track ? "LIB" : "SYM";
  std::string bundled = programDir;
  if (!bundled.empty() && bundled.back() != '/') bundled += '/';
  places_->clear();
  std::error_code ec;
  for (const auto& [label, folder] :
       {std::pair{"Mitgelieferte Bibliotheken", bundled + sub}, {"Importierte Bibliotheken", UserDataFolder() + sub}})
    if (std::filesystem::is_directory(folder, ec))
      places_->addItem(QString::fromUtf8(label), FromLocalPath(folder));
  places_->setCurrentIndex(-1);
  places_->setVisible(places_->count() > 0);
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
  // Each piece by its part number, kind and main measures from its info file, not by its file name
  // alone; the info files are listed once (a folder may hold thousands of pieces).
  std::map<std::string, std::string> infos;
  for (std::string& p : ListFilesWithExtension(folder, ".txt")) {
    const std::string stem = std::filesystem::path(p).stem().string();
    infos.emplace(AsciiLower(stem), std::move(p));
  }
  for (const std::string& p : paths_) {
    const QString file = FromLocalPath(p).section('/', -1);
    const auto info = infos.find(AsciiLower(std::filesystem::path(p).stem().string()));
    names << (info == infos.end() ? file : FromCp1252(PieceListEntry(ToCp1252(file), ReadInfoLines(info->second))));
  }
  const QSignalBlocker quiet(files_);
  files_->clear();
  files_->addItems(names);
  // The list widens to its longest name, up to a limit past which it scrolls sideways.
  const int needed = files_->sizeHintForColumn(0) + 2 * files_->frameWidth() +
                     files_->verticalScrollBar()->sizeHint().width() + 4;
  files_->setMinimumWidth(std::clamp(needed, 120, 400));
  // No piece is current until the user picks one. Setting "none" through the view
  // (not only its selection model) also keeps the view from making the first row
  // current when it gets the focus, which would let Return take an unseen piece.
  files_->setCurrentIndex(QModelIndex());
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
