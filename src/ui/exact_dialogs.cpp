// The dialogs of moving and turning by typed numbers, and the properties sheet.
#include "ui/exact_dialogs.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

#include "editor/editor.h"

namespace zefkon {

namespace {

// Only the cancel side is wired here. Each dialog connects accepted to its own TryAccept, so OK
// closes the dialog only after the fields pass; a dialog that never connects accepted would have
// an OK that does nothing.
QDialogButtonBox* OkCancel(QDialog* d) {
  auto* buttons = new QDialogButtonBox(d);
  QPushButton* ok = buttons->addButton("OK", QDialogButtonBox::AcceptRole);
  ok->setObjectName("OKBtn");
  ok->setDefault(true);
  buttons->addButton("Abbrechen", QDialogButtonBox::RejectRole)->setObjectName("CancelBtn");
  QObject::connect(buttons, &QDialogButtonBox::rejected, d, &QDialog::reject);
  return buttons;
}

// Starts hidden. FieldFits fills and shows it with the editor's reason, and each Execute hides it
// again, so a reason from an earlier showing never greets a new one.
QLabel* ErrorLabel(QDialog* d) {
  auto* l = new QLabel(d);
  l->setObjectName("ErrorLabel");
  l->setStyleSheet("color: #b00000");
  l->setWordWrap(true);
  l->hide();
  return l;
}

QLineEdit* NumberEdit(QDialog* d, const char* name) {
  auto* e = new QLineEdit(d);
  e->setObjectName(name);
  e->setMaximumWidth(140);
  e->setAlignment(Qt::AlignRight);
  return e;
}

// Wide enough that a window manager's title bar shows the whole title beside its buttons, and
// that a reason wraps onto two lines at most.
void FitToTitle(QDialog* d) {
  // A fixed allowance for the title bar's own buttons beside the title text. A title 180 pixels
  // wide gives max(340, 310) = 340; one 250 pixels wide gives 380.
  constexpr int kTitleBarButtons = 130;
  const int title = QFontMetrics(QApplication::font("QMdiSubWindowTitleBar")).horizontalAdvance(d->windowTitle());
  d->setMinimumWidth(std::max(340, title + kTitleBarButtons));
}

// The editor's own reading of the field decides; the dialog only shows its reason early.
bool FieldFits(const char* field, QLineEdit* edit, double limit, QLabel* error) {
  double v;
  std::string reason;
  // The field's name, its text and the limit go to the editor, which fills v and reason; on
  // success the dialog has nothing to show and v is dropped.
  if (Editor::ReadField(field, edit->text().toStdString(), limit, v, reason)) return true;
  error->setText(QString::fromStdString(reason));
  error->show();
  // The dialog grows to the reason's wrapped height: a window laid out before the label was shown
  // would cut its lines at the top and bottom.
  QWidget* dialog = error->window();
  // Activating first makes the layout count the label that was just shown; measured before that,
  // the height would still be the one without the reason.
  dialog->layout()->activate();
  const int needed = dialog->layout()->hasHeightForWidth() ? dialog->layout()->totalHeightForWidth(dialog->width())
                                                           : dialog->sizeHint().height();
  // The dialog only grows here, never shrinks; Execute's adjustSize brings it back down on the
  // next showing.
  if (dialog->height() < needed) dialog->resize(dialog->width(), needed);
  // Focus and selection return to the failing field, so typing replaces the rejected text at once.
  edit->setFocus();
  edit->selectAll();
  return false;
}

}  // namespace

TMoveByDlg::TMoveByDlg(QWidget* parent) : QDialog(parent) {
  setObjectName("MoveByDialog");
  setWindowTitle("Um Strecke verschieben");
  auto* form = new QFormLayout(this);
  dx_ = NumberEdit(this, "DxEdit");
  dy_ = NumberEdit(this, "DyEdit");
  form->addRow("Δ&X (mm):", dx_);
  form->addRow("Δ&Y (mm):", dy_);
  error_ = ErrorLabel(this);
  form->addRow(error_);
  QDialogButtonBox* buttons = OkCancel(this);
  connect(buttons, &QDialogButtonBox::accepted, this, &TMoveByDlg::TryAccept);
  form->addRow(buttons);
  FitToTitle(this);
}

void TMoveByDlg::TryAccept() {
  // The && stops at the first failing field: ΔY is read only when ΔX passes, so the label holds
  // one reason at a time, for the first field that fails.
  if (FieldFits("ΔX", dx_, Editor::kMaxOffset, error_) && FieldFits("ΔY", dy_, Editor::kMaxOffset, error_)) accept();
}

bool TMoveByDlg::Execute(std::string& dx, std::string& dy) {
  dx_->setText(QString::fromStdString(dx));
  dy_->setText(QString::fromStdString(dy));
  error_->hide();
  // After hiding the label, this shrinks a dialog that FieldFits made taller for an earlier
  // reason.
  adjustSize();
  dx_->selectAll();
  dx_->setFocus();
  // On cancel dx and dy are left exactly as they were passed in.
  if (exec() != QDialog::Accepted) return false;
  // The texts come back as typed, not as numbers; the caller reads them again.
  dx = dx_->text().toStdString();
  dy = dy_->text().toStdString();
  return true;
}

TRotateByDlg::TRotateByDlg(QWidget* parent) : QDialog(parent) {
  setObjectName("RotateByDialog");
  setWindowTitle("Um Winkel drehen");
  auto* form = new QFormLayout(this);
  angle_ = NumberEdit(this, "AngleEdit");
  form->addRow("&Winkel (°):", angle_);
  firstEnd_ = new QRadioButton("um das &erste Ende des ersten gewählten Gleises", this);
  firstEnd_->setObjectName("FirstEndRadio");
  boxCentre_ = new QRadioButton("um die &Mitte der Auswahl", this);
  boxCentre_->setObjectName("BoxCentreRadio");
  firstEnd_->setChecked(true);
  auto* centre = new QVBoxLayout;
  centre->addWidget(firstEnd_);
  centre->addWidget(boxCentre_);
  form->addRow("Drehpunkt:", centre);
  auto* hint = new QLabel("Positive Winkel drehen gegen den Uhrzeigersinn.", this);
  hint->setObjectName("AngleHintLabel");
  form->addRow(hint);
  error_ = ErrorLabel(this);
  form->addRow(error_);
  QDialogButtonBox* buttons = OkCancel(this);
  connect(buttons, &QDialogButtonBox::accepted, this, &TRotateByDlg::TryAccept);
  form->addRow(buttons);
  FitToTitle(this);
}

void TRotateByDlg::TryAccept() {
  if (FieldFits("Winkel", angle_, Editor::kMaxTurn, error_)) accept();
}

bool TRotateByDlg::Execute(std::string& angle, bool& aboutBox) {
  angle_->setText(QString::fromStdString(angle));
  (aboutBox ? boxCentre_ : firstEnd_)->setChecked(true);
  error_->hide();
  adjustSize();
  angle_->selectAll();
  angle_->setFocus();
  if (exec() != QDialog::Accepted) return false;
  angle = angle_->text().toStdString();
  // True means the turn is about the centre of the selection, false about the first end of the
  // first chosen track.
  aboutBox = boxCentre_->isChecked();
  return true;
}

TPropertiesDlg::TPropertiesDlg(QWidget* parent) : QDialog(parent) {
  setObjectName("PropertiesDialog");
  setWindowTitle("Eigenschaften");
  auto* layout = new QVBoxLayout(this);
  text_ = new QPlainTextEdit(this);
  text_->setObjectName("PropertiesText");
  text_->setReadOnly(true);
  // Read-only, yet selectable with mouse and keyboard, so a part of the sheet can still be copied
  // by hand.
  text_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  text_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  text_->setLineWrapMode(QPlainTextEdit::NoWrap);
  text_->setMinimumSize(720, 240);
  layout->addWidget(text_);
  auto* buttons = new QDialogButtonBox(this);
  QPushButton* copy = buttons->addButton("&Kopieren", QDialogButtonBox::ActionRole);
  copy->setObjectName("CopyBtn");
  QPushButton* close = buttons->addButton("Schließen", QDialogButtonBox::RejectRole);
  close->setObjectName("CloseBtn");
  close->setDefault(true);
  // Copies the whole text, whatever is selected.
  connect(copy, &QPushButton::clicked, this, [this] { QApplication::clipboard()->setText(text_->toPlainText()); });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
}

void TPropertiesDlg::Execute(const std::string& text) {
  text_->setPlainText(QString::fromStdString(text));
  // The result of exec is not used: the sheet only shows, and closing is its only way out.
  exec();
}

}  // namespace zefkon
