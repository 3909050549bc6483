// The layer dialog "Ebenen": current layer, visible layers and layer colours.
#pragma once

#include <QDialog>
#include <array>

#include "render/renderer.h"

class QRadioButton;
class QCheckBox;
class QPushButton;

namespace zefkon {

class TLayerDialog : public QDialog {
 public:
  static constexpr int kHelpTopic = 10;
  explicit TLayerDialog(QWidget* parent = nullptr);

  // Fills the dialog from layers, shows it modally and, on OK, writes the
  // chosen values back. Cancel leaves layers unchanged. True on OK.
  bool Execute(LayerSettings& layers);
  // Shows the layer colours on the eight colour buttons' captions.
  void SetLabelColors(const std::array<TColor, 8>& colors);
  // The colour the button of layer index (0..7) shows now.
  TColor ButtonColor(int index) const;

 private:
  std::array<QRadioButton*, 8> active_{};
  std::array<QCheckBox*, 8> visible_{};
  std::array<QPushButton*, 8> colorButtons_{};
  std::array<TColor, 8> colors_{};
};

}  // namespace zefkon
