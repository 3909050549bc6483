// The options dialog "Optionen": display, snap and grid, closing tolerances, folders.
#pragma once

#include <QDialog>

#include "config/options.h"

namespace zefkon {

class TOptionDialog : public QDialog {
 public:
  static constexpr int kHelpTopic = 11;
  explicit TOptionDialog(QWidget* parent = nullptr);

  // Shows the fields, lets the user edit them; on OK the edited fields are
  // written back and true is returned. Cancel leaves fields unchanged.
  bool Execute(OptionFields& fields);
};

}  // namespace zefkon
