// The clearance profile dialog "Lichtraumprofil".
#include "ui/clearance_dialog.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "config/settings.h"
#include "model/objects.h"

namespace zefkon {

TLichtraumDlg::TLichtraumDlg(QWidget* parent) : QDialog(parent) {
  setObjectName("TLichtraumDlg");
  setWindowTitle("Lichtraumprofil");
  // The dialog stays above other windows, so it can be left open while the plan behind it is
  // looked at.
  setWindowFlag(Qt::WindowStaysOnTopHint);

  auto* size = new QGroupBox("Fahrzeuggröße", this);
  size->setObjectName("SizeGroup");
  auto* sizeForm = new QFormLayout(size);
  // Each field is made by Field, which ties its editingFinished signal to FieldLeft; what is typed
  // reaches the vehicle only while Execute runs.
  length_ = Field("LengthEdit", size);
  width_ = Field("WidthEdit", size);
  sizeForm->addRow("Länge:", length_);
  sizeForm->addRow("Breite:", width_);

  auto* axle = new QGroupBox("Achse", this);
  axle->setObjectName("AxleGroup");
  auto* axleForm = new QFormLayout(axle);
  overhang_ = Field("OverSizeEdit", axle);
  axles_ = Field("DistEdit", axle);
  axleForm->addRow("Versatz:", overhang_);
  axleForm->addRow("Achsabstand:", axles_);

  // One column of fields across both groups: every caption as wide as the widest.
  int captionWidth = 0;
  // Two passes: the first finds the widest caption of both forms, and the second gives every
  // caption that width. The fields of the two groups then start at the same x, which one pass
  // could not do because the widest is known only at the end.
  for (QFormLayout* form : {sizeForm, axleForm})
    for (int row = 0; row < form->rowCount(); ++row)
      if (QWidget* label = form->itemAt(row, QFormLayout::LabelRole)->widget())
        captionWidth = std::max(captionWidth, label->sizeHint().width());
  for (QFormLayout* form : {sizeForm, axleForm})
    for (int row = 0; row < form->rowCount(); ++row)
      if (QWidget* label = form->itemAt(row, QFormLayout::LabelRole)->widget()) label->setFixedWidth(captionWidth);

  newButton_ = new QPushButton("Neu", this);
  newButton_->setObjectName("ProfileBtn");
  profileButton_ = new QPushButton("Profil", this);
  profileButton_->setObjectName("OKBtn");
  endButton_ = new QPushButton("Ende", this);
  endButton_->setObjectName("CancelBtn");
  // The choice is stored before accept(), so Execute can return which button closed the dialog.
  // accept() itself only ends exec().
  const auto close = [this](ClearanceChoice c) {
    choice_ = c;
    accept();
  };
  connect(newButton_, &QPushButton::clicked, this, [close] { close(ClearanceChoice::New); });
  connect(profileButton_, &QPushButton::clicked, this, [close] { close(ClearanceChoice::Profile); });
  connect(endButton_, &QPushButton::clicked, this, [close] { close(ClearanceChoice::End); });

  auto* buttons = new QVBoxLayout;
  buttons->addWidget(newButton_);
  buttons->addWidget(profileButton_);
  buttons->addWidget(endButton_);
  buttons->addStretch();
  auto* groups = new QVBoxLayout;
  groups->addWidget(size);
  groups->addWidget(axle);
  auto* layout = new QHBoxLayout(this);
  layout->addLayout(groups);
  layout->addLayout(buttons);
}

// A right-aligned field 90 pixels wide. Leaving it, or pressing Return in it, writes its value
// into the vehicle at once.
QLineEdit* TLichtraumDlg::Field(const char* name, QWidget* parent) {
  auto* field = new QLineEdit(parent);
  field->setObjectName(name);
  field->setAlignment(Qt::AlignRight);
  field->setFixedWidth(90);
  connect(field, &QLineEdit::editingFinished, this, [this, field] { FieldLeft(field); });
  return field;
}

void TLichtraumDlg::FieldLeft(QLineEdit* field) {
  // Outside Execute there is no vehicle to write to, so an editingFinished arriving then is
  // ignored.
  if (vehicle_ == nullptr) return;
  // The field picks the vehicle value it edits. Any field that is not length_, width_ or overhang_
  // falls to AxleDistance.
  double& value = field == length_     ? vehicle_->VehicleLength
                  : field == width_    ? vehicle_->VehicleWidth
                  : field == overhang_ ? vehicle_->AxleOverhang
                                       : vehicle_->AxleDistance;
  value = ReadNumber(field->text().toStdString());
  // The field is rewritten from the stored number with 2 decimals, so it shows what the vehicle
  // now holds and not the raw typing.
  field->setText(QString::fromStdString(ShownDecimals(FormatSettingNumber(value, 2))));
}

// Needs vehicle_ set. Execute sets it before calling this.
void TLichtraumDlg::ShowValues() {
  length_->setText(QString::fromStdString(ShownDecimals(FormatSettingNumber(vehicle_->VehicleLength, 2))));
  width_->setText(QString::fromStdString(ShownDecimals(FormatSettingNumber(vehicle_->VehicleWidth, 2))));
  overhang_->setText(QString::fromStdString(ShownDecimals(FormatSettingNumber(vehicle_->AxleOverhang, 2))));
  axles_->setText(QString::fromStdString(ShownDecimals(FormatSettingNumber(vehicle_->AxleDistance, 2))));
}

ClearanceChoice TLichtraumDlg::Execute(ClearanceVehicle& vehicle, bool routeEmpty) {
  // The pointer is held only for the length of exec() and cleared after it, so a field left later
  // cannot write into a vehicle the caller no longer has.
  vehicle_ = &vehicle;
  // Reset first: a window closed by its title bar sets no choice, and then Closed is returned.
  choice_ = ClearanceChoice::Closed;
  ShowValues();
  profileButton_->setEnabled(!routeEmpty);
  // Every button loses default and auto-default first, because an earlier run may have made
  // another one the default. Without auto-default, a button that has the focus does not take over
  // Return.
  for (QPushButton* b : {newButton_, profileButton_, endButton_}) {
    b->setAutoDefault(false);
    b->setDefault(false);
  }
  (routeEmpty ? newButton_ : profileButton_)->setDefault(true);
  exec();
  vehicle_ = nullptr;
  return choice_;
}

// Escape is "Ende", as the cancel button; closing the window decides nothing.
void TLichtraumDlg::keyPressEvent(QKeyEvent* event) {
  // Escape goes through the "Ende" button, so it returns End. The plain reject() that QDialog
  // would do leaves the choice at Closed.
  if (event->key() == Qt::Key_Escape) {
    endButton_->click();
    return;
  }
  QDialog::keyPressEvent(event);
}

}  // namespace zefkon
