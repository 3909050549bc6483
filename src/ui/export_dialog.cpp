// The export options dialog.
#include "ui/export_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace zefkon {

// Three filters separated by ";;", which the file dialog splits on: SVG first, then DXF, then PNG.
const char* const kExportFilters = "SVG-Zeichnung (*.svg);;DXF-Zeichnung (*.dxf);;PNG-Bild (*.png)";

TExportDialog::TExportDialog(QWidget* parent, const ExportOptions& start, bool png) : QDialog(parent) {
  setObjectName("ExportDialog");
  setWindowTitle("Exportieren");
  auto* form = new QFormLayout;
  mode_ = new QComboBox(this);
  mode_->setObjectName("ExportMode");
  mode_->addItems({"symbolisch", "vereinfacht", "realistisch"});
  // A stored mode out of range still selects an entry: 5 becomes 2 (realistisch), -1 becomes 0
  // (symbolisch).
  mode_->setCurrentIndex(std::clamp(start.drawMode, 0, 2));
  form->addRow("&Darstellung:", mode_);
  visible_ = new QRadioButton("nur &sichtbare Ebenen", this);
  visible_->setObjectName("ExportVisibleLayers");
  all_ = new QRadioButton("&alle Ebenen", this);
  all_->setObjectName("ExportAllLayers");
  (start.allLayers ? all_ : visible_)->setChecked(true);
  auto* layers = new QVBoxLayout;
  layers->addWidget(visible_);
  layers->addWidget(all_);
  form->addRow("Ebenen:", layers);
  dpi_ = new QSpinBox(this);
  dpi_->setObjectName("ExportDpi");
  // The start value is cast to int, dropping any fraction, and the spin box clamps it into 10 to
  // 2400; a start of 5 shows as 10 dpi.
  dpi_->setRange(10, 2400);
  dpi_->setSuffix(" dpi");
  dpi_->setValue(static_cast<int>(start.dpi));
  form->addRow("A&uflösung:", dpi_);
  scale_ = new QSpinBox(this);
  scale_->setObjectName("ExportScale");
  scale_->setRange(1, 10000);
  scale_->setPrefix("1:");
  // Same clamping into 1 to 10000; with the prefix, a value of 100 reads "1:100".
  scale_->setValue(static_cast<int>(start.scale));
  form->addRow("&Maßstab:", scale_);
  auto* hint = new QLabel(png ? "Bei 1:1 und 300 dpi druckt das Bild maßstäblich."
                              : "Die Zeichnung misst 1:1 in Millimetern; Linien sind so breit wie ein "
                                "Bildpunkt bei dieser Auflösung und diesem Maßstab.",
                          this);
  hint->setWordWrap(true);
  auto* buttons = new QDialogButtonBox(this);
  buttons->addButton("OK", QDialogButtonBox::AcceptRole)->setDefault(true);
  buttons->addButton("Abbrechen", QDialogButtonBox::RejectRole);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // Made last, with the dialog as parent, so it becomes the dialog's layout and takes the form,
  // the hint and the buttons.
  auto* top = new QVBoxLayout(this);
  top->addLayout(form);
  top->addWidget(hint);
  top->addWidget(buttons);
}

ExportOptions TExportDialog::Options() const {
  ExportOptions o;
  // The index order is the addItems order: 0 symbolisch, 1 vereinfacht, 2 realistisch.
  o.drawMode = mode_->currentIndex();
  o.allLayers = all_->isChecked();
  // Options reads the widgets as they stand, also after Abbrechen; the caller decides by exec's
  // result whether to use them.
  o.dpi = dpi_->value();
  o.scale = scale_->value();
  return o;
}

}  // namespace zefkon
