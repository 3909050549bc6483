// The import dialog: lists parameter files, converts the ticked ones and reports what it did.
#include "ui/import_dialog.h"

#include <QApplication>
#include <QBoxLayout>
#include <QComboBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <filesystem>
#include <set>

namespace zefkon {

namespace {

// Column 0 of each row carries two extra values beyond its shown text, under roles above
// Qt::UserRole so that they cannot collide with Qt's own roles. The first is the file's full path,
// which Import reads to build its list and FileItem uses to break ties.
constexpr int kPathRole = Qt::UserRole;
// The file's scales as a QStringList. ApplyFilter matches a scale only as a whole list element, so
// choosing "H0" does not show a file whose only scale is "H0e".
constexpr int kScalesRole = Qt::UserRole + 1;

// Rows sort by what they show: names in any case as one, counts as numbers.
class FileItem : public QTreeWidgetItem {
 public:
  using QTreeWidgetItem::QTreeWidgetItem;
  // QTreeWidget calls this while sorting. The column is read from the tree's current sort column,
  // or 0 for an item not yet in a tree. The track and accessory counts are stored as int, so they
  // compare as numbers: 9 sorts before 10, where as text "10" would come first. The name and scale
  // columns compare as text.
  bool operator<(const QTreeWidgetItem& other) const override {
    const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
    const QVariant a = data(column, Qt::DisplayRole), b = other.data(column, Qt::DisplayRole);
    // Only when both values are int. The name and scale columns are set with setText, so they
    // never take this path.
    if (a.typeId() == QMetaType::Int && b.typeId() == QMetaType::Int) return a.toInt() < b.toInt();
    // Case folding before the locale-aware compare makes "h0" and "H0" equal, so such rows fall
    // through to the path tie-break below.
    const int c = QString::localeAwareCompare(a.toString().toCaseFolded(), b.toString().toCaseFolded());
    // Equal names keep a fixed order: by the file's path.
    return c != 0 ? c < 0 : data(0, kPathRole).toString() < other.data(0, kPathRole).toString();
  }
};

// autoDefault is off, so a button does not become the dialog's default just by taking focus. Only
// "Importieren", which is made default explicitly, answers Enter.
QPushButton* Button(const char* text, const char* name, QWidget* parent) {
  auto* b = new QPushButton(QString::fromUtf8(text), parent);
  b->setObjectName(name);
  b->setAutoDefault(false);
  return b;
}

}  // namespace

// The text is built in a fixed order: totals, one line per class with a nonzero count, accessories
// and skipped files, each folder written, messages up to maxMessages, then the per-piece decisions
// up to maxDetails. For example, 250 messages with maxMessages 200 and unlisted 5 show 200 lines
// followed by "… und 55 weitere Meldungen".
std::string ImportSummaryText(const XtpImportSummary& s, std::size_t maxMessages, std::size_t maxDetails) {
  std::string text = "Dateien: " + std::to_string(s.files) + "\nGleise: " + std::to_string(s.pieces) + "\n";
  // Every class index from 0 to kImportClassCount-1 is visited. A class whose count is 0 gets no
  // line at all.
  for (int c = 0; c < kImportClassCount; ++c)
    if (const int n = s.perClass[static_cast<std::size_t>(c)]; n > 0)
      text += std::string("  ") + ImportClassLabel(static_cast<ImportClass>(c)) + ": " + std::to_string(n) + "\n";
  text += "Zubehör: " + std::to_string(s.symbols) + "\nÜbersprungen: " + std::to_string(s.skipped) + "\n";
  for (const std::string& f : s.folders) text += "Geschrieben: " + f + "\n";
  for (std::size_t i = 0; i < s.messages.size() && i < maxMessages; ++i) text += s.messages[i] + "\n";
  // The remainder adds the messages cut off here to the count in s.unlisted. When both are zero,
  // no "weitere Meldungen" line is written.
  const std::size_t more = (s.messages.size() > maxMessages ? s.messages.size() - maxMessages : 0) +
                           static_cast<std::size_t>(s.unlisted);
  if (more > 0) text += "… und " + std::to_string(more) + " weitere Meldungen\n";
  // The heading depends only on decisions being present, so it appears even when maxDetails is 0.
  if (!s.decisions.empty()) text += "\nJe Gleis, was es wurde und warum:\n";
  for (std::size_t i = 0; i < s.decisions.size() && i < maxDetails; ++i) text += s.decisions[i] + "\n";
  // With the default maxDetails of 2000, 2500 decisions show 2000 lines followed by "… und 500
  // weitere Gleise".
  if (s.decisions.size() > maxDetails)
    text += "… und " + std::to_string(s.decisions.size() - maxDetails) +
            " weitere Gleise (alle zeigt \"zefkon-tool import --detail\")\n";
  return text;
}

// Builds the widgets and wires their signals, then fills the list from the installed folder when
// it exists. The two directory strings are kept for every Import call.
TImportDlg::TImportDlg(std::string trackDir, std::string symbolDir, QWidget* parent)
    : QDialog(parent), trackDir_(std::move(trackDir)), symbolDir_(std::move(symbolDir)) {
  setObjectName("TImportDlg");
  setWindowTitle("Bibliotheken importieren");
  setSizeGripEnabled(true);

  auto* intro = new QLabel(
      "Parameterdateien der offenen Gleissammlung (.xtp) werden je Datei in eine Gleisbibliothek und eine "
      "Zubehörbibliothek umgewandelt.",
      this);
  intro->setWordWrap(true);
  folderLabel_ = new QLabel(this);
  folderLabel_->setObjectName("FolderLabel");
  folderLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // The button is also kept in folderBtn_ so that SetBusy can disable it. Cancelling the directory
  // chooser returns an empty string, which leaves the current list untouched.
  auto* pick = folderBtn_ = Button("Ordner…", "FolderBtn", this);
  connect(pick, &QPushButton::clicked, this, [this] {
    const QString dir = QFileDialog::getExistingDirectory(this, "Ordner mit Parameterdateien",
                                                          QString::fromStdString(folder_));
    if (!dir.isEmpty()) ShowFolder(dir.toStdString());
  });
  auto* folderRow = new QHBoxLayout;
  folderRow->addWidget(folderLabel_, 1);
  folderRow->addWidget(pick);

  scales_ = new QComboBox(this);
  scales_->setObjectName("ScaleComboBox");
  // Index 0 is "Alle Maßstäbe", the first item ShowFolder adds, and -1 means the combo is empty.
  // Both map to an empty scale, which means no scale filter.
  connect(scales_, &QComboBox::currentIndexChanged, this,
          [this](int i) { SetScale(i <= 0 ? QString() : scales_->itemText(i)); });
  auto* all = Button("Alle", "AllBtn", this);
  auto* none = Button("Keine", "NoneBtn", this);
  // TickShown touches only the rows that are not hidden, so ticks on rows filtered out stay as
  // they were.
  connect(all, &QPushButton::clicked, this, [this] { TickShown(true); });
  connect(none, &QPushButton::clicked, this, [this] { TickShown(false); });
  search_ = new QLineEdit(this);
  search_->setObjectName("SearchEdit");
  search_->setPlaceholderText("Name suchen");
  search_->setClearButtonEnabled(true);
  // SetSearch finds the field already holding the text, so it does not set it again and only
  // refilters.
  connect(search_, &QLineEdit::textChanged, this, [this](const QString& t) { SetSearch(t); });
  auto* filterRow = new QHBoxLayout;
  filterRow->addWidget(new QLabel("Maßstab:", this));
  filterRow->addWidget(scales_);
  filterRow->addWidget(new QLabel("Suchen:", this));
  filterRow->addWidget(search_, 1);
  filterRow->addWidget(all);
  filterRow->addWidget(none);

  files_ = new QTreeWidget(this);
  files_->setObjectName("FileListView");
  files_->setColumnCount(4);
  files_->setHeaderLabels({"Datei", "Maßstab", "Gleise", "Zubehör"});
  files_->setRootIsDecorated(false);
  files_->header()->setStretchLastSection(false);
  files_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
  for (int c = 1; c < 4; ++c) files_->header()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
  // Sorted by the name it shows; a click on a heading sorts by that column. Typing in the list
  // jumps to the first name that begins so, the search field keeps only the names that hold it.
  files_->setSortingEnabled(true);
  // The list starts sorted ascending by name. FileItem::operator< decides the order in every
  // column.
  files_->sortByColumn(0, Qt::AscendingOrder);
  files_->setAllColumnsShowFocus(true);
  // Leaves room for about sixteen rows of text, whatever the font.
  files_->setMinimumHeight(files_->fontMetrics().height() * 16);
  // itemChanged fires for every tick or untick, and each one recomputes whether Import may be
  // clicked. ShowFolder blocks this signal while it fills the list.
  connect(files_, &QTreeWidget::itemChanged, this, [this] { UpdateButtons(); });

  progress_ = new QProgressBar(this);
  progress_->setObjectName("ImportProgress");
  progress_->setValue(0);

  summaryText_ = new QPlainTextEdit(this);
  summaryText_->setObjectName("SummaryText");
  summaryText_->setReadOnly(true);
  // The view drops its oldest lines beyond 5000. With the default caps, messages and details
  // contribute at most 2200 lines.
  summaryText_->setMaximumBlockCount(5000);

  import_ = Button("Importieren", "ImportBtn", this);
  // Enter starts an import. The button stays disabled until a shown row is ticked (UpdateButtons).
  import_->setDefault(true);
  connect(import_, &QPushButton::clicked, this, [this] { Import(); });
  stop_ = Button("Anhalten", "StopBtn", this);
  stop_->setEnabled(false);
  // This only sets a flag. Import's loop checks it after processEvents, so the file being
  // converted always finishes first.
  connect(stop_, &QPushButton::clicked, this, [this] { stopRequested_ = true; });
  auto* close = Button("Schließen", "CloseBtn", this);
  // The flag is set before accept(). A click delivered from processEvents inside Import's loop
  // then ends the loop after the current file, instead of letting it run on behind a closed
  // dialog.
  connect(close, &QPushButton::clicked, this, [this] {
    stopRequested_ = true;
    accept();
  });
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(import_);
  buttons->addWidget(stop_);
  buttons->addWidget(close);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(intro);
  layout->addLayout(folderRow);
  layout->addLayout(filterRow);
  // The file list takes three parts of any extra height and the summary one part.
  layout->addWidget(files_, 3);
  layout->addWidget(progress_);
  layout->addWidget(summaryText_, 1);
  layout->addLayout(buttons);
  resize(760, 760);

  // The error_code overload makes a missing or unreadable path return false instead of throwing.
  std::error_code ec;
  // An empty folder shows the prompt in the label and an empty list.
  ShowFolder(std::filesystem::is_directory(kXtpInstalledDir, ec) ? kXtpInstalledDir : std::string());
}

// Replaces the list with the files of folder. Signals are blocked and sorting is off while rows
// are added: no re-sort after each insertion, and no UpdateButtons for each row. Turning sorting
// back on sorts once by the current column.
void TImportDlg::ShowFolder(const std::string& folder) {
  folder_ = folder;
  folderLabel_->setText(folder.empty() ? QString("Kein Ordner mit Parameterdateien gefunden; bitte einen wählen.")
                                       : QString::fromStdString(folder));
  const QSignalBlocker block(files_);
  files_->setSortingEnabled(false);
  files_->clear();
  std::set<std::string> scales;
  // For an empty folder there is no scan, so the list stays empty.
  for (const XtpFileInfo& f : folder.empty() ? std::vector<XtpFileInfo>{} : ScanXtpFolder(folder)) {
    const std::string name = std::filesystem::path(f.path).filename().string();
    auto* item = new FileItem(files_);
    // The row shows the file's contents with the file name in parentheses, or only the file name
    // when contents is empty. The search matches against this whole text.
    item->setText(0, QString::fromStdString(f.contents.empty() ? name : f.contents + " (" + name + ")"));
    QStringList list;
    // The std::set gathers each scale once, in sorted order, for the scale combo.
    for (const std::string& s : f.scales) {
      list << QString::fromStdString(s);
      scales.insert(s);
    }
    item->setText(1, list.join(", "));
    // The counts are stored as int in DisplayRole, which is what lets FileItem compare them
    // numerically.
    item->setData(2, Qt::DisplayRole, f.tracks);
    item->setData(3, Qt::DisplayRole, f.structures);
    item->setTextAlignment(2, Qt::AlignRight);
    item->setTextAlignment(3, Qt::AlignRight);
    item->setData(0, kPathRole, QString::fromStdString(f.path));
    item->setData(0, kScalesRole, list);
    // Every row starts unchecked, so ticks from a previous folder never carry over.
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, Qt::Unchecked);
  }
  files_->setSortingEnabled(true);
  // The combo is rebuilt with its signals blocked, so clear and addItem do not call SetScale. The
  // first item added, "Alle Maßstäbe", becomes current, which resets the scale filter.
  const QSignalBlocker blockScales(scales_);
  scales_->clear();
  scales_->addItem("Alle Maßstäbe");
  for (const std::string& s : scales) scales_->addItem(QString::fromStdString(s));
  progress_->setValue(0);
  // The search text survives a folder change and is applied again here.
  ApplyFilter();
}

// Works both from the combo and from a direct call. A scale the combo doesn't list gives findText
// -1, which is clamped to 0, so the filter falls back to all scales. ApplyFilter then reads the
// combo, not the argument.
void TImportDlg::SetScale(const QString& scale) {
  if (scales_->currentText() != scale) {
    const int i = scale.isEmpty() ? 0 : scales_->findText(scale);
    const QSignalBlocker block(scales_);
    scales_->setCurrentIndex(std::max(i, 0));
  }
  ApplyFilter();
}

// Changes made here bypass the field's textChanged signal, which is blocked, so ApplyFilter runs
// exactly once.
void TImportDlg::SetSearch(const QString& text) {
  if (search_->text() != text) {
    const QSignalBlocker block(search_);
    search_->setText(text);
  }
  ApplyFilter();
}

// A row is shown only when both filters pass. Its scale list must contain the scale exactly, and
// its shown name must contain the trimmed search text, in any case. Hidden rows keep their ticks,
// but Import and UpdateButtons ignore them.
void TImportDlg::ApplyFilter() {
  const QString scale = scales_->currentIndex() <= 0 ? QString() : scales_->currentText();
  const QString text = search_->text().trimmed();
  for (int i = 0; i < files_->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = files_->topLevelItem(i);
    const bool scaleOk = scale.isEmpty() || item->data(0, kScalesRole).toStringList().contains(scale);
    const bool textOk = text.isEmpty() || item->text(0).contains(text, Qt::CaseInsensitive);
    item->setHidden(!scaleOk || !textOk);
  }
  UpdateButtons();
}

// Each setCheckState emits itemChanged, so UpdateButtons runs once for every shown row.
void TImportDlg::TickShown(bool on) {
  for (int i = 0; i < files_->topLevelItemCount(); ++i)
    if (QTreeWidgetItem* item = files_->topLevelItem(i); !item->isHidden())
      item->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
}

// Import is enabled when at least one row is both shown and ticked. A ticked row that is hidden
// does not count.
void TImportDlg::UpdateButtons() {
  bool any = false;
  for (int i = 0; i < files_->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* item = files_->topLevelItem(i);
    any = any || (!item->isHidden() && item->checkState(0) == Qt::Checked);
  }
  import_->setEnabled(any);
}

// Escape and the window's close button set the stop flag before closing. A running import then
// ends after its current file.
void TImportDlg::reject() {
  stopRequested_ = true;
  QDialog::reject();
}

// The "Alle" and "Keine" buttons have no member pointer. They are found by the object names given
// in the constructor, so a changed name there would leave them enabled during an import.
void TImportDlg::SetBusy(bool busy) {
  busy_ = busy;
  // While files are converted, what lists them stays as it is.
  for (QWidget* w : std::initializer_list<QWidget*>{files_, scales_, search_, folderBtn_}) w->setEnabled(!busy);
  for (auto* b : findChildren<QPushButton*>())
    if (b->objectName() == "AllBtn" || b->objectName() == "NoneBtn") b->setEnabled(!busy);
  stop_->setEnabled(busy);
  // While busy, Import stays off whatever is ticked. Afterwards UpdateButtons restores its state
  // from the ticks.
  if (busy)
    import_->setEnabled(false);
  else
    UpdateButtons();
}

// Import runs its own event processing. A second call arriving through processEvents therefore
// finds busy_ set and returns at once.
void TImportDlg::Import() {
  if (busy_) return;
  // The paths are collected up front, in display order. The run works on this list, not on the
  // rows.
  std::vector<std::string> paths;
  for (int i = 0; i < files_->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* item = files_->topLevelItem(i);
    if (!item->isHidden() && item->checkState(0) == Qt::Checked)
      paths.push_back(item->data(0, kPathRole).toString().toStdString());
  }
  // With nothing shown and ticked, the previous summary and text stay as they are.
  if (paths.empty()) return;
  // summary_ is cleared so that Summary() and the text describe this run only. Every file's
  // results go into the summary_ passed by reference.
  summary_ = {};
  progress_->setRange(0, static_cast<int>(paths.size()));
  progress_->setValue(0);
  summaryText_->setPlainText("Wandle um …");
  stopRequested_ = false;
  SetBusy(true);
  std::size_t done = 0;
  // done counts the finished files. For example, with 10 files and a click on "Anhalten" while the
  // 4th is converting, that file finishes, done becomes 4, and the text starts "Angehalten nach 4
  // von 10 Dateien."
  for (; done < paths.size() && !stopRequested_; ++done) {
    // An unexpected error in one file is a message; the dialog and the plan stay.
    ImportXtpFileSafely(paths[done], trackDir_, symbolDir_, summary_);
    progress_->setValue(static_cast<int>(done + 1));
    // Between two files the window repaints and "Anhalten" is heard.
    QApplication::processEvents();
  }
  std::string text = ImportSummaryText(summary_);
  // A stop requested during the last file leaves done equal to the count, so no stop line is
  // added.
  if (done < paths.size())
    text = "Angehalten nach " + std::to_string(done) + " von " + std::to_string(paths.size()) + " Dateien.\n" + text;
  summaryText_->setPlainText(QString::fromStdString(text));
  SetBusy(false);
}

}  // namespace zefkon
