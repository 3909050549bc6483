// "Exportieren": the options of an export to SVG, DXF or PNG after the file is chosen.
#pragma once

#include <QDialog>

#include "output/plan_export.h"

class QComboBox;
class QRadioButton;
class QSpinBox;

namespace zefkon {

// The file dialog's filters, in the order the formats are offered.
extern const char* const kExportFilters;

class TExportDialog : public QDialog {
 public:
  // png: the picture's resolution and scale matter most; for SVG and DXF they set the line width.
  TExportDialog(QWidget* parent, const ExportOptions& start, bool png);
  ExportOptions Options() const;

 private:
  QComboBox* mode_;
  QRadioButton* visible_;
  QRadioButton* all_;
  QSpinBox* dpi_;
  QSpinBox* scale_;
};

}  // namespace zefkon
