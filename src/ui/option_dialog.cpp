// The options dialog "Optionen": display, snap and grid, closing tolerances, folders.
#include "ui/option_dialog.h"

#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

namespace zefkon {
namespace {

const QStringList kOnOff = {"ein", "aus"};

QLabel* AddLabel(QWidget* page, const QString& text, int x, int y, int width) {
  auto* label = new QLabel(text, page);
  label->setGeometry(x, y, width, 21);
  return label;
}

QComboBox* AddCombo(QWidget* page, const char* name, const QStringList& items, int x, int y, int width) {
  auto* combo = new QComboBox(page);
  combo->setObjectName(name);
  combo->addItems(items);
  combo->setGeometry(x, y, width, 23);
  return combo;
}

QLineEdit* AddEdit(QWidget* page, const char* name, int x, int y, int width) {
  auto* edit = new QLineEdit(page);
  edit->setObjectName(name);
  edit->setGeometry(x, y, width, 23);
  return edit;
}

// The sunken frame that sets a row (or the grid's three rows) apart on the display page.
void AddBevel(QWidget* page, int y, int height) {
  auto* bevel = new QFrame(page);
  bevel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  bevel->setGeometry(6, y, 272, height);
  bevel->lower();
}

void SetText(QWidget* dialog, const char* name, const std::string& text) {
  dialog->findChild<QLineEdit*>(name)->setText(QString::fromStdString(text));
}

std::string Text(QWidget* dialog, const char* name) {
  return dialog->findChild<QLineEdit*>(name)->text().toStdString();
}

void SetIndex(QWidget* dialog, const char* name, int index) {
  QComboBox* combo = dialog->findChild<QComboBox*>(name);
  // An index outside the list shows no selection rather than a wrong one.
  combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
}

int Index(QWidget* dialog, const char* name) { return dialog->findChild<QComboBox*>(name)->currentIndex(); }

QWidget* DisplayPage() {
  auto* page = new QWidget;
  page->setObjectName("DisplayPage");
  constexpr int kLabelX = 20, kIndentX = 40, kFieldX = 145, kStep = 29;
  int y = 6;
  auto row = [&](const QString& label, int labelX) {
    AddLabel(page, label, labelX, y + 4, kFieldX - labelX - 4);
    const int fieldY = y + 3;
    y += kStep;
    return fieldY;
  };

  AddBevel(page, y, kStep - 2);
  AddCombo(page, "DrawModeCombo", {"symbolisch", "vereinfacht", "realistisch"}, kFieldX, row("Darstellung", kLabelX),
           120);
  AddBevel(page, y, kStep - 2);
  AddCombo(page, "ScreenTraceCombo", kOnOff, kFieldX, row("Nachführung", kLabelX), 60);
  AddBevel(page, y, kStep - 2);
  AddCombo(page, "SnapCombo", kOnOff, kFieldX, row("Fangmodus", kLabelX), 60);
  AddBevel(page, y, 3 * kStep - 2);
  AddCombo(page, "GridCombo", kOnOff, kFieldX, row("Gitter", kLabelX), 60);
  AddEdit(page, "GridDistXEdit", kFieldX, row("X-Abstand", kIndentX), 60);
  AddEdit(page, "GridDistYEdit", kFieldX, row("Y-Abstand", kIndentX), 60);
  AddBevel(page, y, kStep - 2);
  const int namesY = row("Beschriftung", kLabelX);
  AddCombo(page, "ShowNameCombo", kOnOff, kFieldX, namesY, 60);
  QStringList sizes;
  for (int i = 1; i <= 10; ++i) sizes << QString::number(i);
  AddCombo(page, "NameSizeCombo", sizes, kFieldX + 66, namesY, 54);
  AddBevel(page, y, kStep - 2);
  // The unit comes from the settings file or the plan; changing it here would leave every
  // length field in the wrong unit.
  AddCombo(page, "ShowInchCombo", {"mm", "Zoll"}, kFieldX, row("Maßeinheit", kLabelX), 60)->setEnabled(false);
  AddBevel(page, y, kStep - 2);
  AddEdit(page, "TextSizeEdit", kFieldX, row("Schriftgröße", kLabelX), 60);
  return page;
}

QWidget* ClosingPage() {
  auto* page = new QWidget;
  page->setObjectName("ClosingPage");
  constexpr int kLabelX = 15, kFieldX = 215, kStep = 32;
  int y = 12;
  auto row = [&](const QString& label) {
    AddLabel(page, label, kLabelX, y + 1, kFieldX - kLabelX - 4);
    const int fieldY = y;
    y += kStep;
    return fieldY;
  };
  AddEdit(page, "CLoseMaxXEdit", kFieldX, row("Längstoleranz"), 60);
  AddEdit(page, "CloseMaxYEdit", kFieldX, row("Quertoleranz"), 60);
  AddEdit(page, "CloseMaxPhiEdit", kFieldX, row("Winkelversatz"), 60);
  AddCombo(page, "DoubleConnectCombo", kOnOff, kFieldX, row("Doppelschließen"), 60);
  return page;
}

QWidget* FoldersPage() {
  auto* page = new QWidget;
  page->setObjectName("FoldersPage");
  int y = 8;
  for (auto [caption, name] : {std::pair{"Bibliothekspfad", "RailLibPathEdit"},
                               std::pair{"Zubehörpfad", "SymLibPathEdit"}, std::pair{"Datenpfad", "DataPathEdit"}}) {
    auto* group = new QGroupBox(caption, page);
    group->setGeometry(8, y, 266, 58);
    AddEdit(group, name, 10, 26, 246);
    y += 68;
  }
  return page;
}

QPushButton* AddButton(QWidget* dialog, const char* name, const QString& text, int y) {
  auto* button = new QPushButton(text, dialog);
  button->setObjectName(name);
  button->setGeometry(296, y, 88, 24);
  button->setAutoDefault(false);
  return button;
}

}  // namespace

TOptionDialog::TOptionDialog(QWidget* parent) : QDialog(parent) {
  setObjectName("TOptionDialog");
  setWindowTitle("Optionen");
  setFixedSize(387, 328);

  auto* notebook = new QTabWidget(this);
  notebook->setObjectName("Notebook");
  notebook->setGeometry(0, 8, 288, 320);
  notebook->addTab(DisplayPage(), "Bildschirm");
  notebook->addTab(ClosingPage(), "Schließen");
  notebook->addTab(FoldersPage(), "Pfade");

  AddButton(this, "HelpBtn", "Hilfe", 240);
  QPushButton* cancel = AddButton(this, "CancelBtn", "Abbrechen", 272);
  QPushButton* ok = AddButton(this, "OKBtn", "OK", 304);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool TOptionDialog::Execute(OptionFields& fields) {
  SetText(this, "RailLibPathEdit", fields.TrackLibraryDir);
  SetText(this, "SymLibPathEdit", fields.SymbolLibraryDir);
  SetText(this, "DataPathEdit", fields.DataDir);
  SetIndex(this, "DrawModeCombo", fields.DrawMode);
  SetIndex(this, "ScreenTraceCombo", fields.ScreenTracking);
  SetIndex(this, "SnapCombo", fields.Snap);
  SetIndex(this, "GridCombo", fields.Grid);
  SetIndex(this, "ShowNameCombo", fields.ShowNames);
  SetIndex(this, "NameSizeCombo", fields.NameSize);
  SetIndex(this, "ShowInchCombo", fields.Unit);
  SetIndex(this, "DoubleConnectCombo", fields.DoubleClosing);
  SetText(this, "GridDistXEdit", fields.GridX);
  SetText(this, "GridDistYEdit", fields.GridY);
  SetText(this, "TextSizeEdit", fields.TextSize);
  SetText(this, "CLoseMaxXEdit", fields.LengthTolerance);
  SetText(this, "CloseMaxYEdit", fields.CrossTolerance);
  SetText(this, "CloseMaxPhiEdit", fields.AngleTolerance);

  if (exec() != QDialog::Accepted) return false;

  fields.TrackLibraryDir = Text(this, "RailLibPathEdit");
  fields.SymbolLibraryDir = Text(this, "SymLibPathEdit");
  fields.DataDir = Text(this, "DataPathEdit");
  fields.DrawMode = Index(this, "DrawModeCombo");
  fields.ScreenTracking = Index(this, "ScreenTraceCombo");
  fields.Snap = Index(this, "SnapCombo");
  fields.Grid = Index(this, "GridCombo");
  fields.ShowNames = Index(this, "ShowNameCombo");
  fields.NameSize = Index(this, "NameSizeCombo");
  fields.Unit = Index(this, "ShowInchCombo");
  fields.DoubleClosing = Index(this, "DoubleConnectCombo");
  fields.GridX = Text(this, "GridDistXEdit");
  fields.GridY = Text(this, "GridDistYEdit");
  fields.TextSize = Text(this, "TextSizeEdit");
  fields.LengthTolerance = Text(this, "CLoseMaxXEdit");
  fields.CrossTolerance = Text(this, "CloseMaxYEdit");
  fields.AngleTolerance = Text(this, "CloseMaxPhiEdit");
  return true;
}

}  // namespace zefkon
