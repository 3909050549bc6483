// The options dialog "Optionen": display, snap and grid, closing tolerances, folders.
#include "ui/option_dialog.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

#include "ui/help_window.h"

namespace zefkon {
namespace {

// Index 0 is "ein" and 1 is "aus", and Execute passes the combo index straight through, so every
// field using this list holds 0 for on and 1 for off.
const QStringList kOnOff = {"ein", "aus"};

// The objectName given here is the only link between the widget and Execute, which finds it again
// through findChild. The combo is created without a parent and is owned by whatever layout takes
// it.
QComboBox* MakeCombo(const char* name, const QStringList& items) {
  auto* combo = new QComboBox;
  combo->setObjectName(name);
  combo->addItems(items);
  combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  return combo;
}

// The minimum width is minChars zeros in the field's own font plus 12 pixels of room. With the
// default of 8, a field fits about eight digits; the folder fields ask for 30.
QLineEdit* MakeEdit(const char* name, int minChars = 8) {
  auto* edit = new QLineEdit;
  edit->setObjectName(name);
  edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(QString(minChars, '0')) + 12);
  return edit;
}

// A field that keeps its natural width at the left of its row.
QWidget* Left(QWidget* field, QWidget* second = nullptr) {
  // The zero margins keep the field in line with the other rows. The trailing stretch takes up the
  // spare width, so the field does not widen with the form.
  auto* box = new QWidget;
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(0, 0, 0, 0);
  row->addWidget(field);
  if (second) row->addWidget(second);
  row->addStretch(1);
  return box;
}

// The name must match the objectName set by the page builders exactly, including "CLoseMaxXEdit"
// with its capital L.
void SetText(QWidget* dialog, const char* name, const std::string& text) {
  dialog->findChild<QLineEdit*>(name)->setText(QString::fromStdString(text));
}

std::string Text(QWidget* dialog, const char* name) {
  return dialog->findChild<QLineEdit*>(name)->text().toStdString();
}

// NameSizeCombo holds "1" to "10", so index 3 shows "4", while 10 or -1 shows nothing.
void SetIndex(QWidget* dialog, const char* name, int index) {
  QComboBox* combo = dialog->findChild<QComboBox*>(name);
  // An index outside the list shows no selection rather than a wrong one.
  combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
}

// The result is -1 when nothing is selected. So a value that SetIndex could not show comes back as
// -1 unless the user picks an entry.
int Index(QWidget* dialog, const char* name) { return dialog->findChild<QComboBox*>(name)->currentIndex(); }

QWidget* DisplayPage() {
  auto* page = new QWidget;
  page->setObjectName("DisplayPage");
  auto* form = new QFormLayout(page);
  form->addRow("Darstellung", Left(MakeCombo("DrawModeCombo", {"symbolisch", "vereinfacht", "realistisch"})));
  form->addRow("Nachführung", Left(MakeCombo("ScreenTraceCombo", kOnOff)));
  form->addRow("Fangmodus", Left(MakeCombo("SnapCombo", kOnOff)));
  form->addRow("Gitter", Left(MakeCombo("GridCombo", kOnOff)));
  form->addRow("    X-Abstand", Left(MakeEdit("GridDistXEdit")));
  form->addRow("    Y-Abstand", Left(MakeEdit("GridDistYEdit")));
  QStringList sizes;
  // Entry i shows the number i + 1, so the stored NameSize is the size shown minus one.
  for (int i = 1; i <= 10; ++i) sizes << QString::number(i);
  form->addRow("Beschriftung", Left(MakeCombo("ShowNameCombo", kOnOff), MakeCombo("NameSizeCombo", sizes)));
  // The unit comes from the settings file or the plan; changing it here would leave every
  // length field in the wrong unit.
  QComboBox* unit = MakeCombo("ShowInchCombo", {"mm", "Zoll"});
  unit->setEnabled(false);
  form->addRow("Maßeinheit", Left(unit));
  form->addRow("Schriftgröße", Left(MakeEdit("TextSizeEdit")));
  // The box only records the choice. Execute copies its state to and from fields.CommonShortcuts.
  auto* keys = new QCheckBox("Übliche Tastenkürzel");
  keys->setObjectName("CommonShortcutsCheck");
  keys->setToolTip("Strg+S speichern, Strg+Z rückgängig, Strg+Umschalt+Z und Strg+Y wiederholen; "
                   "Schließen liegt dann auf Strg+J, Zubehör auf Strg+K");
  form->addRow("Tastatur", keys);
  return page;
}

// The tolerances stay text here and are passed through to the fields without parsing.
QWidget* ClosingPage() {
  auto* page = new QWidget;
  page->setObjectName("ClosingPage");
  auto* form = new QFormLayout(page);
  form->addRow("Längstoleranz", Left(MakeEdit("CLoseMaxXEdit")));
  form->addRow("Quertoleranz", Left(MakeEdit("CloseMaxYEdit")));
  form->addRow("Winkelversatz", Left(MakeEdit("CloseMaxPhiEdit")));
  form->addRow("Doppelschließen", Left(MakeCombo("DoubleConnectCombo", kOnOff)));
  return page;
}

// The dialog is needed as the parent of the folder chooser and as the context of each connection.
// The connection ends when the dialog is destroyed.
QWidget* FoldersPage(QWidget* dialog) {
  auto* page = new QWidget;
  page->setObjectName("FoldersPage");
  auto* column = new QVBoxLayout(page);
  for (auto [caption, name] : {std::pair{"Bibliothekspfad", "RailLibPathEdit"},
                               std::pair{"Zubehörpfad", "SymLibPathEdit"}, std::pair{"Datenpfad", "DataPathEdit"}}) {
    auto* group = new QGroupBox(caption);
    auto* row = new QHBoxLayout(group);
    QLineEdit* edit = MakeEdit(name, 30);
    auto* choose = new QToolButton;
    // Each button's name is its field's name with "Edit" replaced by "Btn", e.g. "RailLibPathEdit"
    // becomes "RailLibPathBtn".
    choose->setObjectName(QString(name).replace("Edit", "Btn"));
    choose->setText("…");
    choose->setToolTip("Ordner wählen");
    // The typed field stays the value; the chooser only fills it in.
    QObject::connect(choose, &QToolButton::clicked, dialog, [dialog, edit, caption = QString(caption)] {
      // The chooser opens at the folder the field currently names.
      const QString folder = QFileDialog::getExistingDirectory(dialog, caption, edit->text());
      // A cancelled chooser returns an empty string and leaves the field alone. A chosen folder
      // gets a trailing slash, so "/home/x/Gleise" becomes "/home/x/Gleise/".
      if (!folder.isEmpty()) edit->setText(folder.endsWith('/') ? folder : folder + '/');
    });
    row->addWidget(edit, 1);
    row->addWidget(choose);
    column->addWidget(group);
  }
  column->addStretch(1);
  return page;
}

// With autoDefault off, pressing Enter does not go to whichever button has focus. Only OK, made
// the default in the constructor, takes Enter.
QPushButton* MakeButton(const char* name, const QString& text) {
  auto* button = new QPushButton(text);
  button->setObjectName(name);
  button->setAutoDefault(false);
  return button;
}

}  // namespace

// The widgets are built once here, and Execute fills them anew on each call, so one dialog can be
// shown again and again.
TOptionDialog::TOptionDialog(QWidget* parent) : QDialog(parent) {
  setObjectName("TOptionDialog");
  setWindowTitle("Optionen");

  auto* notebook = new QTabWidget;
  notebook->setObjectName("Notebook");
  notebook->addTab(DisplayPage(), "Bildschirm");
  notebook->addTab(ClosingPage(), "Schließen");
  notebook->addTab(FoldersPage(this), "Pfade");

  QPushButton* help = MakeButton("HelpBtn", "Hilfe");
  QPushButton* cancel = MakeButton("CancelBtn", "Abbrechen");
  QPushButton* ok = MakeButton("OKBtn", "OK");
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  // The help button opens the help for this dialog's topic.
  connect(help, &QPushButton::clicked, this, [this] { THelpWindow::ShowContextOrSay(kHelpTopic, this); });

  auto* buttons = new QVBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(help);
  buttons->addWidget(cancel);
  buttons->addWidget(ok);
  auto* main = new QHBoxLayout(this);
  main->addWidget(notebook, 1);
  main->addLayout(buttons);
}

// The fields are copied into the widgets, the dialog runs modally, and values are read back only
// on OK. On Cancel or close, fields stays as it came in and the result is false.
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
  // The text and combo fields are filled above by name through SetText and SetIndex, but the check
  // box is set directly.
  findChild<QCheckBox*>("CommonShortcutsCheck")->setChecked(fields.CommonShortcuts);

  // exec blocks until OK, Cancel or closing the window ends the dialog.
  if (exec() != QDialog::Accepted) return false;

  // After OK, every field is overwritten from its widget, including those the user did not touch.
  fields.TrackLibraryDir = Text(this, "RailLibPathEdit");
  fields.SymbolLibraryDir = Text(this, "SymLibPathEdit");
  fields.DataDir = Text(this, "DataPathEdit");
  fields.DrawMode = Index(this, "DrawModeCombo");
  fields.ScreenTracking = Index(this, "ScreenTraceCombo");
  fields.Snap = Index(this, "SnapCombo");
  fields.Grid = Index(this, "GridCombo");
  fields.ShowNames = Index(this, "ShowNameCombo");
  fields.NameSize = Index(this, "NameSizeCombo");
  // The unit combo is disabled, so this returns the index that was set, or -1 if it was out of
  // range.
  fields.Unit = Index(this, "ShowInchCombo");
  fields.DoubleClosing = Index(this, "DoubleConnectCombo");
  fields.GridX = Text(this, "GridDistXEdit");
  fields.GridY = Text(this, "GridDistYEdit");
  fields.TextSize = Text(this, "TextSizeEdit");
  fields.LengthTolerance = Text(this, "CLoseMaxXEdit");
  fields.CrossTolerance = Text(this, "CloseMaxYEdit");
  fields.AngleTolerance = Text(this, "CloseMaxPhiEdit");
  fields.CommonShortcuts = findChild<QCheckBox*>("CommonShortcutsCheck")->isChecked();
  return true;
}

}  // namespace zefkon
