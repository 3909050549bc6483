// The text entry dialog: a text and its size, for new texts and for editing one.
#pragma once

#include <QDialog>
#include <string>

class QLineEdit;

namespace zefkon {

class TTextDialog : public QDialog {
 public:
  explicit TTextDialog(QWidget* parent);
  // Shows the dialog preset with text (UTF-8) and size (as it is shown); on OK both are what
  // the user typed. False when cancelled.
  bool Execute(std::string& text, std::string& size);

 private:
  QLineEdit* text_;
  QLineEdit* size_;
};

}  // namespace zefkon
