// The statistics dialog: four group boxes filled from the parts list when it is shown.
#include "ui/statistik_dialog.h"

#include <QBoxLayout>
#include <QFile>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "output/parts_list.h"

namespace zefkon {

namespace {

// The parent takes ownership through Qt, and the object name lets the label be found by name.
QLabel* MakeLabel(const char* name, QWidget* parent) {
  auto* l = new QLabel(parent);
  l->setObjectName(name);
  return l;
}

// A read-only list: nothing can be selected, and the fixed-pitch system font keeps the columns
// aligned.
QListWidget* MakeList(const char* name, QWidget* parent) {
  auto* l = new QListWidget(parent);
  l->setObjectName(name);
  // The points line the counts up only in a font of fixed pitch.
  l->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  l->setSelectionMode(QAbstractItemView::NoSelection);
  return l;
}

}  // namespace

// The dialog has three rows: the plan and general boxes on top, the track and accessory lists
// below them taking any extra height, and the buttons on the right at the bottom. Every widget has
// a parent in the dialog, so it is deleted together with it.
TStatistik::TStatistik(QWidget* parent) : QDialog(parent) {
  setObjectName("Statistik");
  setWindowTitle("Statistik");

  auto* plan = new QGroupBox("Gleisplan", this);
  plan->setObjectName("PlanGroup");
  fileName_ = MakeLabel("FileNameLabel", plan);
  // The file name can be selected with the mouse and copied, but not edited.
  fileName_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  (new QVBoxLayout(plan))->addWidget(fileName_);

  auto* general = new QGroupBox("Allgemeine Angaben", this);
  general->setObjectName("GeneralGroup");
  size_ = MakeLabel("SizeLabel", general);
  length_ = MakeLabel("LengthLabel", general);
  auto* generalLayout = new QVBoxLayout(general);
  generalLayout->addWidget(size_);
  generalLayout->addWidget(length_);

  auto* tracks = new QGroupBox("Verwendete Gleise", this);
  tracks->setObjectName("TrackGroup");
  trackCount_ = MakeLabel("TrackCountLabel", tracks);
  tracks_ = MakeList("TrackListBox", tracks);
  auto* trackLayout = new QVBoxLayout(tracks);
  trackLayout->addWidget(trackCount_);
  trackLayout->addWidget(tracks_);

  auto* symbols = new QGroupBox("Verwendetes Zubehör", this);
  symbols->setObjectName("SymbolGroup");
  symbolCount_ = MakeLabel("SymbolCountLabel", symbols);
  symbols_ = MakeList("SymbolListBox", symbols);
  auto* symbolLayout = new QVBoxLayout(symbols);
  symbolLayout->addWidget(symbolCount_);
  symbolLayout->addWidget(symbols_);

  auto* ok = new QPushButton("OK", this);
  ok->setObjectName("OKBtn");
  ok->setDefault(true);
  auto* print = new QPushButton("Drucken", this);
  print->setObjectName("PrintBtn");
  // Enter closes the dialog through OK instead of starting a printout.
  print->setAutoDefault(false);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  // Printing leaves the dialog open, and nothing happens when no onPrint is set.
  connect(print, &QPushButton::clicked, this, [this] {
    if (onPrint) onPrint();
  });

  auto* top = new QHBoxLayout;
  top->addWidget(plan, 1);
  top->addWidget(general, 1);
  auto* lists = new QHBoxLayout;
  lists->addWidget(tracks, 1);
  lists->addWidget(symbols, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(print);
  buttons->addWidget(ok);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  // A stretch factor of 1 gives all extra height to the lists; the label rows keep their natural
  // height.
  layout->addLayout(lists, 1);
  layout->addLayout(buttons);
  resize(560, 420);
}

// The file name's bytes are decoded as Qt decodes file names. The parts list is computed once, and
// every label and list is filled from it.
void TStatistik::Fill(const std::string& fileName, const OwnedList& plan) {
  fileName_->setText(QFile::decodeName(QByteArray::fromStdString(fileName)));
  const PartsList p = ComputePartsList(plan);
  size_->setText(QString::fromStdString(SizeLabelText(p)));
  length_->setText(QString::fromStdString(LengthLabelText(p)));
  trackCount_->setText(QString::fromStdString(TrackCountLabelText(p)));
  symbolCount_->setText(QString::fromStdString(SymbolCountLabelText(p)));
  // Cleared first, so filling again replaces the lines instead of adding to them.
  tracks_->clear();
  for (const std::string& line : ListLines(p.tracks)) tracks_->addItem(QString::fromStdString(line));
  symbols_->clear();
  for (const std::string& line : ListLines(p.symbols)) symbols_->addItem(QString::fromStdString(line));
}

// The dialog is filled first and then runs modally; the result is exec's, QDialog::Accepted after
// OK.
int TStatistik::Execute(const std::string& fileName, const OwnedList& plan) {
  Fill(fileName, plan);
  return exec();
}

}  // namespace zefkon
