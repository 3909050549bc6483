// The text entry dialog.
#include "ui/text_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace zefkon {

// The size field shares its row with the unit label in a nested layout. OK is the default button,
// so Enter in either field accepts. The button box's accepted and rejected signals end the modal
// loop that Execute waits on.
TTextDialog::TTextDialog(QWidget* parent) : QDialog(parent) {
  setObjectName("TextDialog");
  setWindowTitle("Text");
  auto* form = new QFormLayout(this);
  text_ = new QLineEdit(this);
  text_->setObjectName("TextEdit");
  // The line edit itself stops input at 255 characters, including pasted text.
  text_->setMaxLength(255);
  text_->setMinimumWidth(320);
  size_ = new QLineEdit(this);
  size_->setObjectName("SizeEdit");
  size_->setMaximumWidth(100);
  form->addRow("&Text:", text_);
  // The size is a factor of the letters' height: 1 draws them 10 mm high on the plan.
  auto* sizeRow = new QHBoxLayout;
  sizeRow->addWidget(size_);
  auto* unit = new QLabel("× 10 mm Schrifthöhe", this);
  unit->setObjectName("SizeUnitLabel");
  sizeRow->addWidget(unit);
  sizeRow->addStretch(1);
  auto* sizeLabel = new QLabel("&Größe:", this);
  // The row's field is a layout rather than a widget, so the form cannot tie the label to the
  // field by itself. Without this buddy, the &Größe shortcut would not move focus to the size
  // field.
  sizeLabel->setBuddy(size_);
  form->addRow(sizeLabel, sizeRow);
  auto* buttons = new QDialogButtonBox(this);
  QPushButton* ok = buttons->addButton("OK", QDialogButtonBox::AcceptRole);
  ok->setObjectName("OKBtn");
  ok->setDefault(true);
  buttons->addButton("Abbrechen", QDialogButtonBox::RejectRole)->setObjectName("CancelBtn");
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  form->addRow(buttons);
}

// On cancel, both references keep their preset values. On OK, the size is trimmed of surrounding
// spaces, so " 1.5 " comes back as "1.5". Nothing here checks that it is a number.
bool TTextDialog::Execute(std::string& text, std::string& size) {
  text_->setText(QString::fromStdString(text));
  size_->setText(QString::fromStdString(size));
  // With the preset text selected, the first keystroke replaces it.
  text_->selectAll();
  text_->setFocus();
  if (exec() != QDialog::Accepted) return false;
  text = text_->text().toStdString();
  size = size_->text().trimmed().toStdString();
  return true;
}

}  // namespace zefkon
