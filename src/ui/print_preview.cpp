// The print preview window: box geometry, drawing, the dragged print area, scale field and buttons.
#include "ui/print_preview.h"

#include <QApplication>
#include <QFile>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QToolButton>

#include "config/options.h"
#include "editor/editor.h"
#include "output/print_partition.h"
#include "ui/layer_dialog.h"
#include "ui/option_dialog.h"
#include "ui/pictures.h"
#include "ui/printing.h"
#include "ui/qt_canvas.h"

namespace zefkon {

namespace {
// Width in pixels of the control strip at the right edge of the window; the panel is placed at
// width() minus this.
constexpr int kPanelWidth = 85;
}

// The white, page-shaped box: shows the backing image and hands the mouse to the window.
class TPrintPreview::PrevBox : public QWidget {
 public:
  // The box belongs to the preview as its Qt child and calls back into it for both its picture and
  // its mouse input.
  explicit PrevBox(TPrintPreview* owner) : QWidget(owner), owner_(owner) {
    setObjectName("PrevBox");
    setToolTip("Druckbereich auswählen");
    setStatusTip("Druckbereich auswählen");
    // AdjustForm makes the box exactly the size of the backing image, and paintEvent covers every
    // pixel with it, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
  }

 protected:
  // BoxImage redraws the backing image only when a repaint is pending; otherwise the image, with
  // any band strokes drawn into it, is shown unchanged.
  void paintEvent(QPaintEvent*) override {
    const QImage& image = owner_->BoxImage();
    QPainter p(this);
    p.drawImage(0, 0, image);
  }
  // Widget coordinates equal image pixel coordinates, because the box and the image have the same
  // size.
  void mousePressEvent(QMouseEvent* e) override {
    const QPoint at = e->position().toPoint();
    owner_->BoxMouseDown(at.x(), at.y());
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    const QPoint at = e->position().toPoint();
    owner_->BoxMouseMove(at.x(), at.y());
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    const QPoint at = e->position().toPoint();
    owner_->BoxMouseUp(at.x(), at.y());
  }

 private:
  TPrintPreview* owner_;
};

// The controls are placed only in PlaceControls, on show and resize, because their positions
// depend on the window height.
TPrintPreview::TPrintPreview(Editor& editor, QPrinter& printer, QWidget* parent)
    : QDialog(parent), editor_(editor), printer_(printer), previewView_(nullptr) {
  setObjectName("PrintPreview");
  setWindowTitle("Drucken");
  setMinimumSize(200, 200);
  resize(640, 480);

  box_ = new PrevBox(this);
  panel_ = new QWidget(this);
  panel_->setObjectName("Panel");
  scaleCaption_ = new QLabel("Maßstab", panel_);
  scaleCaption_->setObjectName("ScaleLabel");
  oneLabel_ = new QLabel("1:", panel_);
  oneLabel_->setObjectName("OneLabel");
  scaleEdit_ = new QLineEdit(panel_);
  scaleEdit_->setObjectName("ScaleEdit");
  scaleEdit_->setToolTip("Druckmaßstab eingeben");
  // Lets eventFilter see focus changes and the Return key in the scale field before the line edit
  // and the dialog do.
  scaleEdit_->installEventFilter(this);
  layerButton_ = new QToolButton(panel_);
  layerButton_->setObjectName("LayerSpeedButton");
  layerButton_->setToolTip("Ebenen wählen");
  layerButton_->setIcon(ToolIcon(ToolButton::Layer));
  optionButton_ = new QToolButton(panel_);
  optionButton_->setObjectName("OptionSpeedButton");
  optionButton_->setToolTip("Voreinstellungen ändern");
  optionButton_->setIcon(ToolIcon(ToolButton::Option));
  for (QToolButton* b : {layerButton_, optionButton_}) {
    b->setFixedSize(25, 25);
    b->setIconSize(QSize(20, 20));
    b->setFocusPolicy(Qt::NoFocus);
  }
  printBtn_ = new QPushButton("Drucken", panel_);
  printBtn_->setObjectName("PrintBtn");
  printBtn_->setToolTip("Gleisplan drucken");
  // No push button becomes the dialog's default, so Return in the scale field reaches eventFilter
  // instead of pressing a button.
  printBtn_->setAutoDefault(false);
  cancelBtn_ = new QPushButton("Abbrechen", panel_);
  cancelBtn_->setObjectName("CancelBtn");
  cancelBtn_->setToolTip("Drucken abbrechen");
  cancelBtn_->setAutoDefault(false);
  sheetsBtn_ = new QPushButton("Blätter...", panel_);
  sheetsBtn_->setObjectName("SheetOptionsBtn");
  sheetsBtn_->setToolTip("Überlappung, Passkreuze, Nachbarblätter, Prüfmaß, Seitenübersicht");
  sheetsBtn_->setAutoDefault(false);
  for (QPushButton* b : {printBtn_, cancelBtn_, sheetsBtn_}) b->setFixedSize(75, 25);
  connect(sheetsBtn_, &QPushButton::clicked, this, [this] { SheetOptionsClick(); });

  connect(printBtn_, &QPushButton::clicked, this, [this] { PrintBtnClick(); });
  connect(cancelBtn_, &QPushButton::clicked, this, [this] { reject(); });
  connect(layerButton_, &QToolButton::clicked, this, [this] { LayerSpeedButtonClick(); });
  connect(optionButton_, &QToolButton::clicked, this, [this] { OptionSpeedButtonClick(); });

  // The default print dialog; tests may replace it, and PrintBtnClick calls only this member.
  printDialog = [this](QPrinter& p, bool selectionExists, bool& selection) {
    return ExecPrintDialog(p, selectionExists, this, selection);
  };
  showMessage = [this](const std::string& text) {
    QMessageBox box(QMessageBox::Warning, "Drucken", QString::fromStdString(text), QMessageBox::NoButton, this);
    box.setDefaultButton(box.addButton("OK", QMessageBox::AcceptRole));
    box.exec();
  };
  // Fills the field from PrintScale, which is kept between openings of the window.
  ShowScale();
}

TPrintPreview::~TPrintPreview() = default;

void TPrintPreview::ClearSelection() {
  // With all four corners at zero, X1 equals X2, so SelectionExists is false.
  for (double& v : PrintArea) v = 0;
}

void TPrintPreview::PageSize(double& widthMm, double& heightMm) const {
  PrintablePageMm(printer_, widthMm, heightMm);
  // The negated comparisons also catch NaN. Any size that is not positive becomes 1 by 1, so the
  // aspect ratio in AdjustForm never divides by zero.
  if (!(widthMm > 0) || !(heightMm > 0)) widthMm = heightMm = 1;
}

// --- layout -------------------------------------------------------------------------------------

void TPrintPreview::PlaceControls() {
  // Controls keep fixed distances from the bottom edge. At height 480 the caption sits at y 250,
  // the field at 270, the tool buttons at 384, Drucken at 416 and Abbrechen at 448.
  const int h = height();
  panel_->setGeometry(width() - kPanelWidth, 0, kPanelWidth, h);
  scaleCaption_->setGeometry(8, h - 230, 70, 16);
  oneLabel_->setGeometry(8, h - 208, 14, 16);
  scaleEdit_->setGeometry(24, h - 210, 54, 21);
  layerButton_->move(10, h - 96);
  optionButton_->move(45, h - 96);
  printBtn_->move(5, h - 64);
  cancelBtn_->move(5, h - 32);
  // Above the controls whose places are fixed from the bottom.
  sheetsBtn_->move(5, std::min(10, h - 262));
}

// Fits the box to the page's aspect ratio inside the window. The backing image and its canvas are
// rebuilt only when the box size changes.
void TPrintPreview::AdjustForm() {
  double w, h;
  PageSize(w, h);
  const BoxGeometry g = AdjustFormGeometry(width(), height(), w / h);
  // At least 1 by 1, so the image and the canvas painting on it are never null.
  const QSize size(std::max(g.width, 1), std::max(g.height, 1));
  box_->setGeometry(g.left, g.top, size.width(), size.height());
  if (image_.size() != size) {
    canvas_.reset();  // its painter must end before the image goes
    image_ = QImage(size, QImage::Format_RGB32);
    canvas_ = std::make_unique<QtCanvas>(&image_);
    // The view now draws through the new canvas. The new image is blank, so both a refit and a
    // repaint are required.
    previewView_.SetCanvas(canvas_.get());
    fitPending_ = true;
    paintPending_ = true;
  }
}

// Refits the plan every time the window is shown, even when the box size has not changed.
void TPrintPreview::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  AdjustForm();
  PlaceControls();
  fitPending_ = true;
  paintPending_ = true;
  ShowScale();
  box_->update();
}

// Refits on every resize, even when the rounded box size is unchanged and AdjustForm kept the
// image.
void TPrintPreview::resizeEvent(QResizeEvent* e) {
  QDialog::resizeEvent(e);
  PlaceControls();
  AdjustForm();
  fitPending_ = true;
  paintPending_ = true;
  box_->update();
}

// --- drawing -------------------------------------------------------------------------------------

const QImage& TPrintPreview::BoxImage() {
  // The box can be painted, or BoxImage called from a test, before the window is shown, so the
  // image and canvas are created on demand.
  if (!canvas_) AdjustForm();
  if (paintPending_) PrevBoxPaint();
  return image_;
}

// Draws in this order: white background, plan, sheet grid, then the print area last in NotXor
// mode, so a later ShowSelection can erase it.
void TPrintPreview::PrevBoxPaint() {
  paintPending_ = false;
  QPainter& p = canvas_->Painter();
  p.save();
  // Source mode writes opaque white over every pixel, whatever the band or earlier drawing left
  // behind.
  p.setCompositionMode(QPainter::CompositionMode_Source);
  p.fillRect(image_.rect(), Qt::white);
  p.restore();
  // Resets the pen mode, because band and selection drawing leave the canvas in NotXor or with a
  // changed pen.
  canvas_->pen = Pen{kWhite, 1, PenStyle::Solid, PenMode::Copy};
  canvas_->brush.style = BrushStyle::Clear;

  const ZefSettings& s = editor_.Settings;
  // The display settings are copied on every paint, so changes from the options dialog show on the
  // next repaint.
  previewView_.DrawMode = s.DrawMode;
  previewView_.ShowNames = s.ShowNames;
  previewView_.NameSize = s.NameSize;
  previewView_.TextSize = s.TextSize;
  previewView_.GridMinPixels = s.GridMinPixels;
  // The view is refitted to the plan's extents only after a show, a resize or a new image.
  // PrintArea is in plan coordinates, so it stays on the plan after a refit.
  if (fitPending_) {
    fitPending_ = false;
    double x1, y1, x2, y2;
    editor_.PlanExtents(x1, y1, x2, y2);
    previewView_.FitWindow(x1, y1, x2, y2);
  }
  DrawPlan(previewView_, editor_.MakeRenderInput(false));
  // A scale of 0 fits the plan onto one sheet, so there is no sheet grid to show.
  if (PrintScale != 0) ShowPartition(previewView_);
  ShowSelection();
}

void TPrintPreview::ShowPartition(TScaleScreen& view) {
  double x1, y1, x2, y2, w, h;
  // Lays out the sheets exactly as printing does: plan extents, scale, printable page size and
  // clamped overlap, then turns them into grid lines.
  editor_.PlanExtents(x1, y1, x2, y2);
  PageSize(w, h);
  const PartitionLines grid =
      PartitionGrid(LayoutSheets(x1, y1, x2, y2, PrintScale, w, h, SheetAidsOf(editor_.Settings).overlapMm));
  if (grid.xs.empty() || grid.ys.empty()) return;
  view.canvas->pen.mode = PenMode::Copy;
  view.SetPen(kBlack, 1, PenStyle::Solid);
  // Each line runs across the whole grid, from its first to its last line in the other direction.
  const double top = grid.ys.front(), bottom = grid.ys.back(), left = grid.xs.front(), right = grid.xs.back();
  for (double x : grid.xs) view.DrawLine(x, top, x, bottom);
  for (double y : grid.ys) view.DrawLine(left, y, right, y);
}

void TPrintPreview::ShowSelection() {
  if (!SelectionExists() || !canvas_) return;
  // Saves the current pen and restores it afterwards, so callers keep their pen mode.
  const Pen pen = canvas_->pen;
  // NotXor inverts pixels, so drawing the same rectangle twice restores the picture.
  canvas_->pen = Pen{kBlack, 1, PenStyle::Solid, PenMode::NotXor};
  previewView_.DrawRect(PrintArea[0], PrintArea[1], PrintArea[2], PrintArea[3]);
  canvas_->pen = pen;
  // Only schedules the box to show the image again; paintPending_ stays false, so the inverted
  // pixels survive.
  box_->update();
}

// --- the print area ------------------------------------------------------------------------------

void TPrintPreview::DrawBand() {
  // The band is drawn in box pixels straight onto the canvas, not through the view. In NotXor mode
  // a second identical call erases it.
  canvas_->pen = Pen{kBlack, 1, PenStyle::Solid, PenMode::NotXor};
  canvas_->MoveTo(bandX1_, bandY1_);
  canvas_->LineTo(bandX2_, bandY1_);
  canvas_->LineTo(bandX2_, bandY2_);
  canvas_->LineTo(bandX1_, bandY2_);
  canvas_->LineTo(bandX1_, bandY1_);
  box_->update();
}

void TPrintPreview::BoxMouseDown(int x, int y) {
  BoxImage();       // the picture the band is drawn into must be current
  ShowSelection();  // drawn a second time: removed
  dragging_ = true;
  bandX1_ = bandX2_ = x;
  // Both corners start at the press point, so the band has no extent and is not drawn until the
  // mouse moves in both directions.
  bandY1_ = bandY2_ = y;
}

void TPrintPreview::BoxMouseMove(int x, int y) {
  if (!dragging_) return;
  // A band without extent in both directions is neither drawn nor removed: drawn as
  // a line there and back, it would leave its end pixels inverted behind.
  const auto hasExtent = [this] { return bandX1_ != bandX2_ && bandY1_ != bandY2_; };
  // Erases the old band, then draws the new one. A press at (10,10) and a move to (30,40) draws a
  // band; a move on to (50,60) inverts the first again and draws the second.
  if (hasExtent()) DrawBand();
  bandX2_ = x;
  bandY2_ = y;
  if (hasExtent()) DrawBand();
}

void TPrintPreview::BoxMouseUp(int x, int y) {
  if (!dragging_) return;
  dragging_ = false;
  // When the band has extent, drawing it once more erases it, and the new area is then drawn
  // through ShowSelection.
  if (bandX1_ != bandX2_ && bandY1_ != bandY2_)
    DrawBand();
  else
    ClearSelection();
  // ShowSelection saves this pen and restores it, so the canvas is left in Copy mode for the next
  // paint.
  canvas_->pen.mode = PenMode::Copy;
  // The corners are converted to plan coordinates even for an empty band. Their equal x or equal y
  // values keep SelectionExists false.
  previewView_.ScreenToWorld(bandX1_, bandY1_, PrintArea[0], PrintArea[1]);
  previewView_.ScreenToWorld(bandX2_, bandY2_, PrintArea[2], PrintArea[3]);
  ShowSelection();
}

// --- scale field ---------------------------------------------------------------------------------

void TPrintPreview::ShowScale() { scaleEdit_->setText(QString::fromStdString(ScaleText(PrintScale))); }

bool TPrintPreview::ScaleEditExit(bool tell) {
  // Starts from the current scale, which ScaleFromField replaces only when the text parses.
  double scale = PrintScale;
  std::string error;
  if (!ScaleFromField(scaleEdit_->text().toStdString(), scale, error)) {
    // The field keeps what was typed, to be mended; the preview keeps the scale it had.
    if (tell) showMessage(error);
    return false;
  }
  // Repaints only for a changed scale, since the sheet grid depends on it.
  if (scale != PrintScale) {
    PrintScale = scale;
    paintPending_ = true;
    box_->update();
  }
  // Rewrites the field from PrintScale, so the accepted value is shown in its usual form.
  ShowScale();
  return true;
}

bool TPrintPreview::eventFilter(QObject* watched, QEvent* e) {
  if (watched == scaleEdit_) {
    switch (e->type()) {
      // Entering the field replaces any text left from a rejected entry with the current scale.
      case QEvent::FocusIn: ShowScale(); break;
      // Leaving the field is no reason for a message box; printing with a scale that is none is.
      case QEvent::FocusOut: ScaleEditExit(false); break;
      case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
          // What was typed counts before printing, as if the field had been left; a scale that
          // is none prints nothing.
          if (ScaleEditExit()) printBtn_->click();
          // Return is consumed so neither the line edit nor the dialog handles it as well.
          return true;
        }
        break;
      }
      default: break;
    }
  }
  return QDialog::eventFilter(watched, e);
}

// --- buttons -------------------------------------------------------------------------------------

void TPrintPreview::LayerSpeedButtonClick() {
  // Created once and kept between clicks; as a Qt child of the preview it is deleted with it.
  if (!layerDialog_) layerDialog_ = new TLayerDialog(this);
  if (layerDialog_->Execute(editor_.Layers)) editor_.Host.LayerColorsChanged();
  // Repaints even when the dialog was cancelled; the plan is simply drawn again.
  paintPending_ = true;
  box_->update();
}

void TPrintPreview::OptionSpeedButtonClick() {
  // Like the options command, but the plan stays unmodified and the settings file unwritten.
  OptionFields fields = FillOptionFields(editor_.Settings);
  TOptionDialog dialog(this);
  // The settings change only when the dialog is accepted; the fields are a copy until then.
  if (dialog.Execute(fields)) TakeOverOptionFields(fields, editor_.Settings);
  paintPending_ = true;
  box_->update();
}

void TPrintPreview::SheetOptionsClick() {
  // Starts from the stored values, with the overlap already clamped by SheetAidsOf.
  SheetAids aids = SheetAidsOf(editor_.Settings);
  QDialog dialog(this);
  dialog.setObjectName("SheetOptionsDlg");
  dialog.setWindowTitle("Blätter zum Zusammenkleben");
  // The layout and every widget are children of the stack dialog, so they are destroyed with it
  // when the method returns.
  auto* form = new QFormLayout(&dialog);
  auto* overlap = new QDoubleSpinBox(&dialog);
  overlap->setObjectName("OverlapEdit");
  // The same range SheetAidsOf clamps to, so a stored value is always shown as it is.
  overlap->setRange(0, kMaxOverlapMm);
  overlap->setDecimals(1);
  overlap->setSuffix(" mm");
  overlap->setValue(aids.overlapMm);
  overlap->setToolTip("Papier, das benachbarte Blätter gemeinsam zeigen; 0 für keine Überlappung");
  form->addRow("Überlappung:", overlap);
  const auto check = [&](const char* name, const char* text, bool on) {
    auto* box = new QCheckBox(text, &dialog);
    box->setObjectName(name);
    box->setChecked(on);
    form->addRow(box);
    return box;
  };
  QCheckBox* marks = check("MarksCheck", "Passkreuze in der Überlappung", aids.marks);
  QCheckBox* neighbours = check("NeighboursCheck", "Nachbarblätter an den Rändern nennen", aids.neighbours);
  QCheckBox* calibration = check("CalibrationCheck", "Prüfmaß (100 mm) drucken", aids.calibration);
  QCheckBox* pageMap = check("PageMapCheck", "Seitenübersicht als letzte Seite", aids.pageMap);
  QCheckBox* all = check("AllSheetsCheck", "Alle Blätter drucken, auch leere", aids.allSheets);
  auto* buttons = new QDialogButtonBox(&dialog);
  QPushButton* ok = buttons->addButton("OK", QDialogButtonBox::AcceptRole);
  ok->setObjectName("OKBtn");
  buttons->addButton("Abbrechen", QDialogButtonBox::RejectRole)->setObjectName("CancelBtn");
  form->addRow(buttons);
  connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  if (dialog.exec() != QDialog::Accepted) return;
  // The widgets are read after exec while the dialog still exists; cancelling leaves the settings
  // untouched.
  aids.overlapMm = overlap->value();
  aids.marks = marks->isChecked();
  aids.neighbours = neighbours->isChecked();
  aids.calibration = calibration->isChecked();
  aids.pageMap = pageMap->isChecked();
  aids.allSheets = all->isChecked();
  StoreSheetAids(aids, editor_.Settings);
  // The overlap changes the sheet layout, so the grid is drawn again.
  paintPending_ = true;
  box_->update();
}

void TPrintPreview::PrintBtnClick() {
  // Takes the typed scale first; a scale that does not parse is reported and nothing is printed.
  if (!ScaleEditExit()) return;
  bool selection = false;
  // Selection is offered only when an area was dragged. The dialog sets selection to the user's
  // choice and returns false on cancel.
  if (!printDialog(printer_, SelectionExists(), selection)) return;
  PrintRequest request;
  request.scale = PrintScale;
  request.selection = selection;
  request.areaX1 = PrintArea[0];
  request.areaY1 = PrintArea[1];
  request.areaX2 = PrintArea[2];
  request.areaY2 = PrintArea[3];
  request.aids = SheetAidsOf(editor_.Settings);
  // The wait cursor is restored before any message box opens.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const std::string error =
      PrintPlanSheets(printer_, request, editor_.MakeRenderInput(false), PrintDisplayOf(editor_.Settings));
  QApplication::restoreOverrideCursor();
  if (!error.empty()) {
    showMessage(error);
  } else if (printer_.outputFormat() == QPrinter::PdfFormat && !printer_.outputFileName().isEmpty()) {
    // A file lands somewhere the user may not look: say where.
    editor_.Host.SetStatusText("Gleisplan als PDF gedruckt nach " + QFile::encodeName(printer_.outputFileName()).toStdString());
  }
}

}  // namespace zefkon
