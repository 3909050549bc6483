// The dialogs of moving and turning by typed numbers, and the properties sheet.
#pragma once

#include <QDialog>
#include <string>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;

namespace zefkon {

// "Um Strecke verschieben": ΔX and ΔY in millimetres. OK is refused, with the reason shown in the
// dialog, while a field holds no number the editor takes.
class TMoveByDlg : public QDialog {
 public:
  explicit TMoveByDlg(QWidget* parent);
  // Preset with the texts; on OK they are what the user typed. False when cancelled.
  bool Execute(std::string& dx, std::string& dy);

 private:
  void TryAccept();
  QLineEdit* dx_;
  QLineEdit* dy_;
  QLabel* error_;
};

// "Um Winkel drehen": the angle in degrees and the centre of the turn.
class TRotateByDlg : public QDialog {
 public:
  explicit TRotateByDlg(QWidget* parent);
  bool Execute(std::string& angle, bool& aboutBox);

 private:
  void TryAccept();
  QLineEdit* angle_;
  QRadioButton* firstEnd_;
  QRadioButton* boxCentre_;
  QLabel* error_;
};

// "Eigenschaften": the sheet, read-only, with a button that copies it all.
class TPropertiesDlg : public QDialog {
 public:
  explicit TPropertiesDlg(QWidget* parent);
  void Execute(const std::string& text);

 private:
  QPlainTextEdit* text_;
};

}  // namespace zefkon
