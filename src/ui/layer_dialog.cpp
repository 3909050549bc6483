// The layer dialog "Ebenen": current layer, visible layers and layer colours.
#include "ui/layer_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "ui/help_window.h"
#include "ui/qt_canvas.h"

namespace zefkon {

// Builds three side-by-side groups with one row per layer. Row i holds layer i+1's radio button,
// check box and colour button.
TLayerDialog::TLayerDialog(QWidget* parent) : QDialog(parent) {
  setObjectName("TLayerDialog");
  setWindowTitle("Ebenen");

  auto* activeGroup = new QGroupBox("aktiv", this);
  activeGroup->setObjectName("ActiveGroup");
  auto* visibleGroup = new QGroupBox("sichtbar", this);
  visibleGroup->setObjectName("VisibleGroup");
  auto* colorGroup = new QGroupBox("Farbe", this);
  colorGroup->setObjectName("ColorGroup");

  // The button group keeps the radios exclusive and gives radio i the id i. Execute reads the
  // chosen layer back through checkedId.
  auto* activeButtons = new QButtonGroup(this);
  auto* activeLayout = new QGridLayout(activeGroup);
  auto* visibleLayout = new QGridLayout(visibleGroup);
  auto* colorLayout = new QGridLayout(colorGroup);
  // The eight rows match the eight-element arrays and the eight bits of the VisibleLayers mask.
  for (int i = 0; i < 8; ++i) {
    const QString number = QString::number(i + 1);
    active_[i] = new QRadioButton(number, activeGroup);
    active_[i]->setObjectName("ActiveRadio" + number);
    activeButtons->addButton(active_[i], i);
    activeLayout->addWidget(active_[i], i, 0);

    visible_[i] = new QCheckBox(number, visibleGroup);
    visible_[i]->setObjectName("VisibleCheck" + number);
    visibleLayout->addWidget(visible_[i], i, 0);

    colorButtons_[i] = new QPushButton("Farbe...", colorGroup);
    colorButtons_[i]->setObjectName("ColorButton" + number);
    colorButtons_[i]->setAutoDefault(false);
    colorLayout->addWidget(colorButtons_[i], i, 0);
    // The picker starts at the layer's current colour. The change goes through SetLabelColors, so
    // colors_ and the button captions change together. Cancelling leaves both as they were, and
    // nothing reaches LayerSettings until OK in Execute.
    connect(colorButtons_[i], &QPushButton::clicked, this, [this, i] {
      QColorDialog picker(ToQColor(colors_[i]), this);
      picker.setObjectName("LayerColorDialog");
      picker.setWindowTitle("Farbe");
      if (picker.exec() != QDialog::Accepted) return;
      std::array<TColor, 8> colors = colors_;
      colors[i] = FromQColor(picker.selectedColor());
      SetLabelColors(colors);
    });
  }
  // The three groups stand side by side, so layer n lies on one line in all of them.
  const int rowHeight = colorButtons_[0]->sizeHint().height();
  for (int i = 0; i < 8; ++i) {
    activeLayout->setRowMinimumHeight(i, rowHeight);
    visibleLayout->setRowMinimumHeight(i, rowHeight);
    colorLayout->setRowMinimumHeight(i, rowHeight);
  }

  auto* allVisible = new QPushButton("alle sichtbar", visibleGroup);
  allVisible->setObjectName("AllVisibleButton");
  allVisible->setAutoDefault(false);
  auto* allHidden = new QPushButton("alle unsichtbar", visibleGroup);
  allHidden->setObjectName("AllHiddenButton");
  allHidden->setAutoDefault(false);
  // Row 8 takes the extra height in all three grids, so rows 0..7 stay level across the groups.
  // The two buttons in rows 9 and 10 of the visible group sit below them.
  visibleLayout->setRowStretch(8, 1);
  visibleLayout->addWidget(allVisible, 9, 0);
  visibleLayout->addWidget(allHidden, 10, 0);
  activeLayout->setRowStretch(8, 1);
  colorLayout->setRowStretch(8, 1);
  // Only the check boxes change here. VisibleLayers is written from them only on OK.
  connect(allVisible, &QPushButton::clicked, this, [this] {
    for (QCheckBox* box : visible_) box->setChecked(true);
  });
  connect(allHidden, &QPushButton::clicked, this, [this] {
    for (QCheckBox* box : visible_) box->setChecked(false);
  });

  auto* ok = new QPushButton("OK", this);
  ok->setObjectName("OKBtn");
  ok->setDefault(true);
  auto* cancel = new QPushButton("Abbrechen", this);
  cancel->setObjectName("CancelBtn");
  cancel->setAutoDefault(false);
  auto* help = new QPushButton("Hilfe", this);
  help->setObjectName("HelpBtn");
  help->setAutoDefault(false);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  // The help opens at context kHelpTopic, 10, the same number the "Ebenen..." menu entry carries
  // as its help context.
  connect(help, &QPushButton::clicked, this, [this] { THelpWindow::ShowContextOrSay(kHelpTopic, this); });

  auto* groups = new QHBoxLayout;
  groups->addWidget(activeGroup);
  groups->addWidget(visibleGroup);
  groups->addWidget(colorGroup);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  buttons->addWidget(help);
  auto* main = new QVBoxLayout(this);
  main->addLayout(groups);
  main->addLayout(buttons);
  // The dialog is held at its layout's size and cannot be resized.
  main->setSizeConstraint(QLayout::SetFixedSize);
}

bool TLayerDialog::Execute(LayerSettings& layers) {
  SetLabelColors(layers.LayerColors);
  // A current layer outside 1..8 (possible from an old plan) shows no choice.
  const int current = layers.CurrentLayer - 1;
  // An exclusive group ignores an attempt to uncheck its checked radio. Exclusivity is lifted so
  // that all eight can be cleared. For example, CurrentLayer 0 gives current -1, and no radio is
  // checked.
  active_[0]->group()->setExclusive(false);
  for (int i = 0; i < 8; ++i) active_[i]->setChecked(i == current);
  active_[0]->group()->setExclusive(true);
  // Bit i is layer i+1. For example, 0x05 shows layers 1 and 3 as visible.
  for (int i = 0; i < 8; ++i) visible_[i]->setChecked((layers.VisibleLayers >> i) & 1);

  if (exec() != QDialog::Accepted) return false;

  // The colours are taken as they are now shown, including those changed with the colour buttons
  // during this run.
  layers.LayerColors = colors_;
  // With no choice shown, the current layer stays what it was.
  if (const int chosen = active_[0]->group()->checkedId(); chosen >= 0)
    layers.CurrentLayer = static_cast<std::uint8_t>(chosen + 1);
  // The mask is rebuilt from nothing. For example, boxes 1, 2 and 8 checked give 0x01|0x02|0x80 =
  // 0x83, and any higher bits of the old value are dropped.
  std::uint8_t mask = 0;
  for (int i = 0; i < 8; ++i)
    if (visible_[i]->isChecked()) mask |= static_cast<std::uint8_t>(1u << i);
  layers.VisibleLayers = mask;
  return true;
}

// Stores the colours and shows each as its button's caption colour, in the Active and Inactive
// palette groups. The Disabled group is left unchanged.
void TLayerDialog::SetLabelColors(const std::array<TColor, 8>& colors) {
  colors_ = colors;
  for (int i = 0; i < 8; ++i) {
    QPalette palette = colorButtons_[i]->palette();
    const QColor color = ToQColor(colors[i]);
    palette.setColor(QPalette::Active, QPalette::ButtonText, color);
    palette.setColor(QPalette::Inactive, QPalette::ButtonText, color);
    colorButtons_[i]->setPalette(palette);
  }
}

// An index outside 0..7 gives kBlack instead of failing.
TColor TLayerDialog::ButtonColor(int index) const { return index >= 0 && index < 8 ? colors_[index] : kBlack; }

}  // namespace zefkon
