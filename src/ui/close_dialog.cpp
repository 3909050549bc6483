// The gap-closing dialog "Schließen".
#include "ui/close_dialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "closing/piece_list.h"
#include "model/cp1252.h"

namespace zefkon {

namespace {

// The line is held as its original Windows-1252 bytes. Results, searches and saves then use
// exactly the library's text and not a copy converted back from the shown Unicode.
constexpr int kLineRole = Qt::UserRole;  // the line in Windows-1252 bytes
constexpr int kCompleteRole = Qt::UserRole + 1;

// A number with 2 decimals, right-aligned in at least 5 characters.
QString Number(double v) {
  char buf[64];
  // For example 1.5 gives " 1.50" and 123.456 gives "123.46": the width is at least 5, and a
  // longer number is not cut.
  std::snprintf(buf, sizeof buf, "%5.2f", v);
  QString text = QString::fromLatin1(buf);
  // An offset a hair below zero rounds to "-0.00", which reads as a direction with nothing to go.
  if (text.trimmed() == "-0.00") text = QString("0.00").rightJustified(text.size());
  return text;
}

QString FromCp1252(const std::string& bytes) { return QString::fromStdString(Cp1252ToUtf8(bytes)); }

// Auto-default is off, so Return never presses whichever button happens to have the focus.
QPushButton* Button(QWidget* parent, const char* name, const char* text) {
  auto* b = new QPushButton(QString::fromUtf8(text), parent);
  b->setObjectName(name);
  b->setAutoDefault(false);
  return b;
}

// Monospaced, so the offset numbers in the three labels line up under each other.
QLabel* Label(QWidget* parent, const char* name) {
  auto* l = new QLabel(parent);
  l->setObjectName(name);
  l->setFont(QFont("Monospace"));
  return l;
}

}  // namespace

TZefCloseDlg::TZefCloseDlg(QWidget* parent) : QDialog(parent) {
  setObjectName("TZefCloseDlg");
  setWindowTitle(QString::fromUtf8("Schließen"));
  // Laid out to fit its texts and resizable: the piece lines are as wide as their library makes them.
  setSizeGripEnabled(true);

  auto* pieces = new QLabel(QString::fromUtf8("Gleise für die Suche:"), this);
  pieceList_ = new QListWidget(this);
  pieceList_->setObjectName("UsedTrackCListBox");
  pieceList_->setFont(QFont("Monospace"));
  pieceList_->setMinimumSize(260, 220);
  upBtn_ = Button(this, "UpBtn", "Auf");
  downBtn_ = Button(this, "DownBtn", "Ab");
  saveBtn_ = Button(this, "SaveBtn", "Speichern");

  auto* results = new QLabel(QString::fromUtf8("Ergebnisse:"), this);
  resultList_ = new QListWidget(this);
  resultList_->setObjectName("CloseResultListBox");
  resultList_->setMinimumSize(270, 220);
  foundLabel_ = Label(this, "FoundLabel");
  progress_ = new QProgressBar(this);
  progress_->setObjectName("ProgressBar1");
  progress_->setRange(0, 100);
  progress_->setTextVisible(false);
  progress_->setMaximumHeight(17);

  xLabel_ = Label(this, "XOffsetLabel");
  yLabel_ = Label(this, "YOffsetLabel");
  angleLabel_ = Label(this, "AngleOffsetLabel");

  searchBtn_ = Button(this, "SearchBtn", "Suchen");
  anwendenBtn_ = Button(this, "AnwendenBtn", "Anwenden");
  // The stop button lies exactly over the cancel button: only one of them is there at a time.
  // Both stay in one stack that gives them the same place, shown or not.
  auto* stopOrCancel = new QWidget(this);
  auto* stack = new QStackedLayout(stopOrCancel);
  // StackAll lets both buttons keep their place in the layout. Which one is seen is decided only
  // by hide() and show().
  stack->setStackingMode(QStackedLayout::StackAll);
  cancelBtn_ = Button(stopOrCancel, "CancelBtn", "Abbrechen");
  stopBtn_ = Button(stopOrCancel, "StopSearchBtn", "Anhalten");
  stack->addWidget(cancelBtn_);
  stack->addWidget(stopBtn_);
  stopBtn_->hide();
  // Fixed to the larger of the two buttons' sizes and at least 75 by 25. Swapping the buttons
  // during a search then never shifts the layout.
  stopOrCancel->setFixedSize(cancelBtn_->sizeHint().expandedTo(stopBtn_->sizeHint()).expandedTo(QSize(75, 25)));

  auto* order = new QHBoxLayout;
  order->addWidget(upBtn_);
  order->addWidget(downBtn_);
  order->addWidget(saveBtn_);
  order->addStretch(1);
  auto* found = new QHBoxLayout;
  found->addWidget(foundLabel_, 1);
  found->addWidget(progress_, 1);
  auto* search = new QHBoxLayout;
  search->addWidget(searchBtn_);
  search->addWidget(anwendenBtn_);
  search->addStretch(1);

  auto* grid = new QGridLayout(this);
  grid->addWidget(pieces, 0, 0);
  grid->addWidget(pieceList_, 1, 0);
  grid->addLayout(order, 2, 0);
  grid->addWidget(xLabel_, 3, 0);
  grid->addWidget(yLabel_, 4, 0);
  grid->addWidget(stopOrCancel, 5, 0, Qt::AlignLeft);
  grid->addWidget(results, 0, 1);
  grid->addWidget(resultList_, 1, 1);
  grid->addLayout(found, 2, 1);
  grid->addWidget(angleLabel_, 3, 1);
  grid->addLayout(search, 5, 1);
  grid->setRowStretch(1, 1);
  grid->setColumnStretch(0, 1);
  grid->setColumnStretch(1, 1);

  // timer1_ turns the busy bar every 250 ms. poll_ collects the worker's events every 20 ms while
  // a search runs.
  timer1_ = new QTimer(this);
  timer1_->setObjectName("Timer1");
  timer1_->setInterval(250);
  poll_ = new QTimer(this);
  poll_->setInterval(20);

  connect(searchBtn_, &QPushButton::clicked, this, [this] { SearchBtnClick(); });
  connect(stopBtn_, &QPushButton::clicked, this, [this] { StopSearchBtnClick(); });
  connect(anwendenBtn_, &QPushButton::clicked, this, [this] { AnwendenBtnClick(); });
  connect(cancelBtn_, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
  connect(upBtn_, &QPushButton::clicked, this, [this] { UpBtnClick(); });
  connect(downBtn_, &QPushButton::clicked, this, [this] { DownBtnClick(); });
  connect(saveBtn_, &QPushButton::clicked, this, [this] { SaveBtnClick(); });
  connect(resultList_, &QListWidget::itemSelectionChanged, this, [this] { CloseResultListBoxClick(); });
  connect(resultList_, &QListWidget::itemDoubleClicked, this, [this] {
    // The button is enabled only when no search runs or one has ended, so a double click during a
    // search does nothing.
    if (anwendenBtn_->isEnabled()) AnwendenBtnClick();
  });
  connect(timer1_, &QTimer::timeout, this, [this] { Timer1Timer(); });
  connect(poll_, &QTimer::timeout, this, [this] { TakeResults(); });
}

TZefCloseDlg::~TZefCloseDlg() = default;

void TZefCloseDlg::SetCloseParams(const std::string& dir, const closing::GapEnd& a, const closing::GapEnd& b,
                                  const closing::ClosingTolerances& tolerances) {
  closeLibraryDir_ = dir;
  a_ = a;
  b_ = b;
  tolerances_ = tolerances;
}

// Execute blocks in exec(). request.result is filled only when the dialog was accepted and is
// emptied otherwise.
bool TZefCloseDlg::Execute(CloseRequest& request) {
  SetCloseParams(request.libraryDir, {request.ax, request.ay, request.aAngle}, {request.bx, request.by, request.bAngle},
                 {request.lengthTolerance, request.crossTolerance, request.angleTolerance});
  FormShow();
  exec();
  request.result = CloseAccepted ? CloseResult : std::string();
  return CloseAccepted;
}

// Resets everything left from an earlier run. The piece list is read anew from the library folder
// each time, so an order that was not saved is not kept.
void TZefCloseDlg::FormShow() {
  CloseResult.clear();
  CloseAccepted = false;
  FoundCount = 0;
  foundLabel_->setText("0");
  progress_->setValue(0);
  results_.clear();
  resultList_->clear();
  anwendenBtn_->setEnabled(false);
  pieceList_->clear();
  for (const closing::PieceEntry& e : closing::ReadTracks(closeLibraryDir_)) {
    auto* item = new QListWidgetItem(FromCp1252(e.text), pieceList_);
    item->setData(kLineRole, QByteArray::fromStdString(e.text));
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(e.ticked ? Qt::Checked : Qt::Unchecked);
  }
  // Wide enough for its longest line, so no piece's values are cut off.
  pieceList_->setMinimumWidth(std::max(260, pieceList_->sizeHintForColumn(0) + 2 * pieceList_->frameWidth() +
                                                pieceList_->verticalScrollBar()->sizeHint().width() + 4));
  // GapAngle is in radians and is shown in degrees. For example pi/2 shows as " 90.00°".
  const closing::Gap g = closing::GapOffset(a_, b_);
  xLabel_->setText("X-Versatz:     " + Number(g.GapDX));
  yLabel_->setText("Y-Versatz:     " + Number(g.GapDY));
  angleLabel_->setText("Winkelversatz: " + Number(g.GapAngle * 180.0 / std::numbers::pi) + QString::fromUtf8("°"));
}

// The pieces in their current list order, with their tick state and original bytes. The search and
// the save both take exactly what the list shows.
std::vector<closing::PieceEntry> TZefCloseDlg::Entries() const {
  std::vector<closing::PieceEntry> entries;
  for (int i = 0; i < pieceList_->count(); ++i) {
    const QListWidgetItem* item = pieceList_->item(i);
    entries.push_back({item->data(kLineRole).toByteArray().toStdString(), item->checkState() == Qt::Checked});
  }
  return entries;
}

void TZefCloseDlg::SearchBtnClick() {
  // Only one search at a time.
  if (worker_.Busy()) return;
  anwendenBtn_->setEnabled(false);
  results_.clear();
  resultList_->clear();
  // Reordering and saving are locked during the search, so the list cannot change under it. Stop
  // then takes the place of Cancel.
  searchBtn_->setEnabled(false);
  saveBtn_->setEnabled(false);
  upBtn_->setEnabled(false);
  downBtn_->setEnabled(false);
  cancelBtn_->hide();
  stopBtn_->show();
  progress_->setValue(0);
  FoundCount = 0;
  foundLabel_->setText("0");
  CloseAccepted = false;
  closing::SearchInput in;
  in.entries = Entries();
  in.a = a_;
  in.b = b_;
  in.tolerances = tolerances_;
  in.libraryDir = closeLibraryDir_;
  worker_.Start(std::move(in));
  timer1_->start();
  poll_->start();
}

// Stop only asks the worker to end. The buttons come back once the Finished event is taken in
// TakeResults.
void TZefCloseDlg::StopSearchBtnClick() { worker_.Stop(); }

void TZefCloseDlg::ShowResult(int row, const closing::ResultLine& line) {
  // Rewrites an existing row from a result line. Both text and data are set, because a row can be
  // redrawn after a join or a completion.
  QListWidgetItem* item = resultList_->item(row);
  item->setText(FromCp1252(line.line));
  item->setData(kLineRole, QByteArray::fromStdString(line.line));
  item->setData(kCompleteRole, line.complete);
  // Lines the radius loop left behind do not close the gap, and a line laid from A may still end
  // beside B (B behind A, say): they stay, but look it, and the hint says why. Whether a line
  // reaches B the search has worked out on its own thread.
  QString why;
  if (!line.complete)
    why = QString::fromUtf8("Unvollständig: diese Gleise schließen die Lücke nicht ganz");
  else if (line.reach && !line.reach->reaches)
    why = QString::fromUtf8("Erreicht Ende B nicht: ") + QString::fromStdString(line.reach->Reason());
  item->setForeground(why.isEmpty() ? resultList_->palette().text() : QBrush(Qt::gray));
  item->setToolTip(why);
}

void TZefCloseDlg::AddResult(const closing::ResultLine& line) {
  // results_ and the list rows are kept in step: row i shows results_[i].
  results_.push_back(line);
  new QListWidgetItem(resultList_);
  ShowResult(resultList_->count() - 1, line);
  ++FoundCount;
}

void TZefCloseDlg::TakeResults() {
  bool finished = false;
  // Events are handled in the order the worker sent them. Finished is only noted here, so every
  // result sent before it is shown before the buttons come back.
  for (const closing::SearchEvent& e : worker_.TakeEvents()) {
    switch (e.kind) {
      case closing::SearchEvent::Kind::Added: AddResult(e.line); break;
      case closing::SearchEvent::Kind::Joined:
        // A join merges into results_ at e.index. The list drops the row after it and redraws the
        // joined row from results_.
        closing::ApplySearchEvent(results_, e);
        delete resultList_->takeItem(static_cast<int>(e.index) + 1);
        ShowResult(static_cast<int>(e.index), results_[e.index]);
        break;
      case closing::SearchEvent::Kind::Completed:
        closing::ApplySearchEvent(results_, e);
        ShowResult(static_cast<int>(e.index), results_[e.index]);
        break;
      case closing::SearchEvent::Kind::Finished: finished = true; break;
    }
  }
  foundLabel_->setText(QString::number(FoundCount));
  // The counter is shown once per poll, not once per event.
  if (finished) SearchFinished();
}

void TZefCloseDlg::SearchFinished() {
  poll_->stop();
  timer1_->stop();
  progress_->setValue(0);
  searchBtn_->setEnabled(true);
  saveBtn_->setEnabled(true);
  upBtn_->setEnabled(true);
  downBtn_->setEnabled(true);
  stopBtn_->hide();
  cancelBtn_->show();
  if (resultList_->count() > 0) {
    // The first result is selected and can be applied at once. With no results, Anwenden stays
    // disabled.
    resultList_->setCurrentRow(0);
    anwendenBtn_->setEnabled(true);
  }
}

void TZefCloseDlg::Timer1Timer() {
  // A busy indicator: it goes round, it does not measure.
  progress_->setValue(progress_->value() >= 100 ? 0 : progress_->value() + 1);
}

void TZefCloseDlg::CloseResultListBoxClick() {
  // Cancel is visible only when no search runs (Stop is shown instead). A result picked during a
  // search therefore does not enable Anwenden.
  if (!resultList_->selectedItems().isEmpty() && cancelBtn_->isVisibleTo(this)) anwendenBtn_->setEnabled(true);
}

void TZefCloseDlg::AnwendenBtnClick() {
  QListWidgetItem* item = resultList_->currentItem();
  // A current row that is not selected is not applied.
  if (!item || !item->isSelected()) return;
  CloseResult = item->data(kLineRole).toByteArray().toStdString();
  CloseAccepted = true;
  accept();
}

void TZefCloseDlg::CancelBtnClick() {
  CloseResult.clear();
  CloseAccepted = false;
  reject();
}

// accept, reject, Escape and closing the window all end here.
void TZefCloseDlg::done(int result) {
  // Closing the window while a search runs ends the search first; nothing outlives the dialog.
  if (worker_.Busy()) {
    // The worker is stopped and joined, and its last events are taken. No thread or pending event
    // outlives the dialog, and Finished restores the buttons.
    worker_.Stop();
    worker_.Join();
    TakeResults();
  }
  // Any way out other than OK leaves no result, so Execute returns false.
  if (result != QDialog::Accepted) {
    CloseResult.clear();
    CloseAccepted = false;
  }
  QDialog::done(result);
}

void TZefCloseDlg::MoveEntry(int from, int to) {
  // The item is moved rather than copied, so its tick and raw line go with it. The current row
  // follows it.
  QListWidgetItem* item = pieceList_->takeItem(from);
  pieceList_->insertItem(to, item);
  pieceList_->setCurrentRow(to);
}

void TZefCloseDlg::UpBtnClick() {
  const int row = pieceList_->currentRow();
  // The top row cannot go up, and row -1 means none is current.
  if (row > 0) MoveEntry(row, row - 1);
}

void TZefCloseDlg::DownBtnClick() {
  const int row = pieceList_->currentRow();
  // The last row cannot go down.
  if (row >= 0 && row + 1 < pieceList_->count()) MoveEntry(row, row + 1);
}

void TZefCloseDlg::SaveBtnClick() {
  // Writes the current order and ticks to the library. Success is silent; only a failure shows a
  // message, with the reason given by the writer.
  const closing::SaveResult r = closing::WriteClosingList(closeLibraryDir_, Entries());
  if (!r.ok)
    QMessageBox::critical(
        this, QString::fromUtf8("Schließen"),
        QString::fromUtf8("LIBRARY.INI kann nicht gespeichert werden.\n") + QString::fromStdString(r.message));
}

}  // namespace zefkon
