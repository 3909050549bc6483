// The print preview "Drucken": the page-shaped preview, the sheet grid, the print area and the scale.
#pragma once

#include <QDialog>
#include <QImage>
#include <functional>
#include <memory>
#include <string>

#include "model/view.h"
#include "output/print_job.h"

class QLabel;
class QLineEdit;
class QPrinter;
class QPushButton;
class QToolButton;

namespace zefkon {

class Editor;
class TLayerDialog;
class QtCanvas;

class TPrintPreview : public QDialog {
 public:
  // The preview prints on printer and draws the editor's plan with its settings.
  TPrintPreview(Editor& editor, QPrinter& printer, QWidget* parent = nullptr);
  ~TPrintPreview() override;

  // Kept for the whole program run, between openings of the window.
  double PrintScale = 0;               // N of 1:N; 0 fits the plan onto one sheet
  double PrintArea[4] = {0, 0, 0, 0};  // X1, Y1, X2, Y2 as dragged

  bool SelectionExists() const { return PrintArea[0] != PrintArea[2] && PrintArea[1] != PrintArea[3]; }
  void ClearSelection();

  // The view of the preview box.
  const TScaleScreen& PreviewView() const { return previewView_; }
  // The picture the preview box shows (for tests and screenshots).
  const QImage& BoxImage();

  // Replaceable for tests: the print dialog (false: cancelled) and the messages.
  std::function<bool(QPrinter& printer, bool selectionExists, bool& selection)> printDialog;
  std::function<void(const std::string& text)> showMessage;

  void PrintBtnClick();
  // "Blätter...": overlap, registration crosses, neighbour names, calibration bar, page map and
  // whether empty sheets are printed; kept in the program's settings.
  void SheetOptionsClick();
  void LayerSpeedButtonClick();
  void OptionSpeedButtonClick();

 protected:
  void showEvent(QShowEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  class PrevBox;
  friend class PrevBox;

  void AdjustForm();
  void PlaceControls();
  void PrevBoxPaint();
  void ShowPartition(TScaleScreen& view);
  void ShowSelection();
  void DrawBand();
  void BoxMouseDown(int x, int y);
  void BoxMouseMove(int x, int y);
  void BoxMouseUp(int x, int y);
  // Takes the typed scale; false (and, when tell, a message) when it is none.
  bool ScaleEditExit(bool tell = true);
  void ShowScale();
  void PageSize(double& widthMm, double& heightMm) const;

  Editor& editor_;
  QPrinter& printer_;
  PrevBox* box_ = nullptr;
  QWidget* panel_ = nullptr;
  QLabel* scaleCaption_ = nullptr;
  QLabel* oneLabel_ = nullptr;
  QLineEdit* scaleEdit_ = nullptr;
  QToolButton* layerButton_ = nullptr;
  QToolButton* optionButton_ = nullptr;
  QPushButton* printBtn_ = nullptr;
  QPushButton* cancelBtn_ = nullptr;
  QPushButton* sheetsBtn_ = nullptr;
  TLayerDialog* layerDialog_ = nullptr;

  QImage image_;
  std::unique_ptr<QtCanvas> canvas_;  // on image_, between paints
  TScaleScreen previewView_;
  bool fitPending_ = true;
  bool paintPending_ = true;
  // The rubber band: whether a drag runs and its two pixel corners.
  bool dragging_ = false;
  int bandX1_ = 0, bandY1_ = 0, bandX2_ = 0, bandY2_ = 0;
};

}  // namespace zefkon
