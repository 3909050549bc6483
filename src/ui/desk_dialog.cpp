// The baseboard assistant "Grundplattenassistent".
#include "ui/desk_dialog.h"

#include <QButtonGroup>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QToolButton>

#include "model/view.h"
#include "ui/qt_canvas.h"

namespace zefkon {

namespace {

constexpr int kPreview = 152;

// The picture on a shape button: the shape's outline with sample values, fitted into 64 pixels.
QIcon ShapePicture(int shape) {
  const BaseboardValues sample{shape, {40, 24, 14, 16, 52}};
  const BaseboardValues sampleL{shape, {48, 52, 20, 24, 0}};
  const auto corners = BaseboardCorners(shape == 2 ? sampleL : sample);
  QPixmap picture(56, 56);
  picture.fill(Qt::transparent);
  QPainter p(&picture);
  p.setPen(QPen(Qt::black, 2));
  // y up in the plan, down on the picture; the tab of shape 4 needs room above the board.
  const double top = shape == 4 ? 54 : 50;
  for (size_t i = 1; i < corners.size(); ++i)
    p.drawLine(QPointF(2 + corners[i - 1][0], top - corners[i - 1][1]),
               QPointF(2 + corners[i][0], top - corners[i][1]));
  return QIcon(picture);
}

// The fields are as narrow as the dialog's layout; a board of up to ten metres, with its two
// decimals, must still be read whole: the font shrinks until that fits, but not below 7 points.
constexpr const char* kWidestValue = "9999.99";
constexpr int kFieldWidth = 53;

void FitWidestValue(QLineEdit* field) {
  field->setTextMargins(0, 0, 0, 0);
  QFont font = field->font();
  const int room = kFieldWidth - 8;  // the frame and the edit's own margin on both sides
  while (font.pointSizeF() > 7 && QFontMetrics(font).horizontalAdvance(kWidestValue) > room)
    font.setPointSizeF(font.pointSizeF() - 0.5);
  field->setFont(font);
}

// "Erzeugen" carries blanks after its text (they made room for a glyph); centred as a whole it
// would be cut off at the left of the narrow button, so the text is drawn without them.
class CreateButton : public QPushButton {
 public:
  using QPushButton::QPushButton;

 protected:
  void paintEvent(QPaintEvent*) override {
    QStylePainter p(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text = option.text.trimmed();
    p.drawControl(QStyle::CE_PushButton, option);
  }
};

// Draws the outline fitted into the preview box.
class PreviewBox : public QWidget {
 public:
  PreviewBox(QWidget* parent, const TDeskDlg& dialog) : QWidget(parent), dialog_(dialog) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.drawImage(0, 0, dialog_.PreviewImage());
  }

 private:
  const TDeskDlg& dialog_;
};

}  // namespace

TDeskDlg::TDeskDlg(QWidget* parent) : QDialog(parent) {
  setObjectName("TDeskDlg");
  setWindowTitle("Grundplattenassistent");
  setFixedSize(336, 316);

  auto* shapes = new QGroupBox("Plattenform", this);
  shapes->setObjectName("GroupBox1");
  shapes->setGeometry(8, 8, 153, 161);
  auto* group = new QButtonGroup(this);
  group->setExclusive(true);
  const int places[4][2] = {{8, 16}, {80, 16}, {8, 88}, {80, 88}};
  for (int i = 0; i < 4; ++i) {
    auto* b = new QToolButton(shapes);
    b->setObjectName(QString("Platte%1Btn").arg(i + 1));
    b->setCheckable(true);
    b->setGeometry(places[i][0], places[i][1], 64, 64);
    b->setIcon(ShapePicture(i + 1));
    b->setIconSize(QSize(56, 56));
    group->addButton(b, i + 1);
    shapeButtons_[static_cast<size_t>(i)] = b;
  }
  shapeButtons_[0]->setChecked(true);
  connect(group, &QButtonGroup::idClicked, this, [this](int id) { ShapePressed(id); });

  auto* sizes = new QGroupBox("Abmessungen", this);
  sizes->setObjectName("GroupBox2");
  sizes->setGeometry(8, 176, 153, 105);
  const char* names[5] = {"A", "B", "C", "D", "E"};
  const char* captions[5] = {"a: ", "b: ", "c: ", "d:", "e: "};
  const int rows[5][2] = {{8, 24}, {8, 48}, {8, 72}, {80, 24}, {80, 48}};
  for (size_t i = 0; i < 5; ++i) {
    auto* label = new QLabel(captions[i], sizes);
    label->setObjectName(QString(names[i]) + "Label");
    label->setGeometry(rows[i][0], rows[i][1] + 3, 16, 16);
    auto* field = new QLineEdit("0", sizes);
    field->setObjectName(QString(names[i]) + "Edit");
    field->setGeometry(rows[i][0] + 16, rows[i][1], kFieldWidth, 21);
    field->setAlignment(Qt::AlignRight);
    FitWidestValue(field);
    connect(field, &QLineEdit::editingFinished, this, [this, i] { FieldLeft(static_cast<int>(i)); });
    labels_[i] = label;
    fields_[i] = field;
  }

  auto* panel = new QFrame(this);
  panel->setObjectName("Panel1");
  panel->setGeometry(168, 14, 154, 154);
  panel->setFrameStyle(QFrame::Box | QFrame::Plain);
  paintBox_ = new PreviewBox(panel, *this);
  paintBox_->setObjectName("PaintBox1");
  paintBox_->setGeometry(1, 1, kPreview, kPreview);

  auto* cancel = new QPushButton("Abbrechen", this);
  cancel->setObjectName("BitBtn2");
  cancel->setGeometry(232, 232, 88, 24);
  cancel->setAutoDefault(false);
  connect(cancel, &QPushButton::clicked, this, [this] {
    outline_.reset();
    reject();
  });
  okButton_ = new CreateButton("Erzeugen         ", this);
  okButton_->setObjectName("OKBtn");
  okButton_->setGeometry(232, 264, 88, 24);
  okButton_->setDefault(true);
  okButton_->setEnabled(false);
  connect(okButton_, &QPushButton::clicked, this, [this] {
    if (!outline_) return;
    // The editor lays the outline of these values into the plan; the dialog keeps none.
    outline_.reset();
    accept();
  });
}

TDeskDlg::~TDeskDlg() = default;

bool TDeskDlg::Execute(BaseboardValues& values) {
  values_ = &values;
  if (values.Shape < 1 || values.Shape > 4) values.Shape = 1;
  shapeButtons_[static_cast<size_t>(values.Shape - 1)]->setChecked(true);
  // The fields keep what they showed; a value changed elsewhere is shown anew.
  for (size_t i = 0; i < 5; ++i)
    if (ReadBaseboardField(fields_[i]->text().toStdString()) != values.Values[i])
      fields_[i]->setText(QString::fromStdString(BaseboardFieldText(values.Values[i])));
  Rebuild();
  EnableFields();
  const bool created = exec() == QDialog::Accepted;
  values_ = nullptr;
  return created;
}

// Closing takes the focus from a field: what that reports no longer counts.
void TDeskDlg::done(int result) {
  values_ = nullptr;
  QDialog::done(result);
}

void TDeskDlg::FieldLeft(int index) {
  if (values_ == nullptr) return;
  QLineEdit* field = fields_[static_cast<size_t>(index)];
  const double value = ReadBaseboardField(field->text().toStdString());
  values_->Values[static_cast<size_t>(index)] = value;
  field->setText(QString::fromStdString(BaseboardFieldText(value)));
  Rebuild();
}

void TDeskDlg::ShapePressed(int shape) {
  if (values_ == nullptr) return;
  values_->Shape = shape;
  EnableFields();
  Rebuild();
}

void TDeskDlg::EnableFields() {
  const std::array<bool, 5> used = BaseboardFieldsUsed(values_ ? values_->Shape : 1);
  for (size_t i = 0; i < 5; ++i) {
    fields_[i]->setEnabled(used[i]);
    labels_[i]->setEnabled(used[i]);
  }
}

void TDeskDlg::Rebuild() {
  okButton_->setEnabled(false);
  if (values_ != nullptr) {
    // Values a shape cannot use leave the last outline in the preview, with "Erzeugen" locked.
    if (std::unique_ptr<TZefSet> built = BuildBaseboard(*values_)) {
      outline_ = std::move(built);
      okButton_->setEnabled(true);
    }
  }
  paintBox_->update();
}

QImage TDeskDlg::PreviewImage() const {
  QImage image(kPreview, kPreview, QImage::Format_RGB32);
  image.fill(Qt::white);
  if (!outline_) return image;
  QtCanvas canvas(&image);
  TScaleScreen view(&canvas);
  view.ScreenRight = kPreview;
  view.ScreenBottom = kPreview;
  double minX, minY, maxX, maxY;
  outline_->GetBounds(minX, minY, maxX, maxY);
  view.FitWindow(minX, minY, maxX, maxY);
  outline_->Draw(view);
  return image;
}

}  // namespace zefkon
