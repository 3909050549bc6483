// The clearance profile dialog "Lichtraumprofil": the vehicle's size and axles, and what to do next.
#pragma once

#include <QDialog>

#include "editor/editor_host.h"
#include "render/clearance.h"

class QLineEdit;
class QPushButton;

namespace zefkon {

class TLichtraumDlg : public QDialog {
 public:
  explicit TLichtraumDlg(QWidget* parent);
  // Shows the vehicle's values; each field left is read into vehicle at once. "Profil" can be
  // pressed only with a route; without one "Neu" is the default button.
  ClearanceChoice Execute(ClearanceVehicle& vehicle, bool routeEmpty);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QLineEdit* Field(const char* name, QWidget* parent);
  void FieldLeft(QLineEdit* field);
  void ShowValues();

  QLineEdit* length_;
  QLineEdit* width_;
  QLineEdit* overhang_;
  QLineEdit* axles_;
  QPushButton* newButton_;
  QPushButton* profileButton_;
  QPushButton* endButton_;
  ClearanceVehicle* vehicle_ = nullptr;
  ClearanceChoice choice_ = ClearanceChoice::Closed;
};

}  // namespace zefkon
