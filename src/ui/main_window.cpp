// The main window: shows the plan named on the command line, or the sample plan.
#include "ui/main_window.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPainter>

#include "files/archive.h"
#include "model/view.h"
#include "ui/qt_canvas.h"

namespace zefkon {

PlanView::PlanView(OwnedList* plan, QWidget* parent) : QWidget(parent), plan_(plan) {
  setObjectName("ScreenBox");
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void PlanView::ZoomToPlan() {
  fitted_ = false;
  Render();
  update();
}

void PlanView::Render() {
  if (width() <= 0 || height() <= 0) return;
  backing_ = QImage(size(), QImage::Format_RGB32);
  backing_.fill(Qt::white);
  QtCanvas canvas(&backing_);
  TScaleScreen view(&canvas);
  Bounds box;
  for (const ObjPtr& o : *plan_) {
    Bounds b;
    o->GetBounds(b.MinX, b.MinY, b.MaxX, b.MaxY);
    box.Merge(b.MinX, b.MinY, b.MaxX, b.MaxY);
  }
  if (box.MinX > box.MaxX) box = {-200, -200, 200, 200};
  view.FitWindow(box.MinX, box.MinY, box.MaxX, box.MaxY);
  for (const ObjPtr& o : *plan_) o->Draw(view);
  fitted_ = true;
}

void PlanView::paintEvent(QPaintEvent*) {
  if (backing_.size() != size()) Render();
  QPainter p(this);
  p.drawImage(0, 0, backing_);
}

void PlanView::resizeEvent(QResizeEvent*) { Render(); }

TMainForm::TMainForm(const QStringList& arguments, QWidget* parent) : QMainWindow(parent) {
  setObjectName("MainForm");
  setWindowTitle("Zefkon 4");
  screenBox_ = new PlanView(&planList_, this);
  setCentralWidget(screenBox_);
  QString file;
  if (arguments.size() == 2 && QFileInfo::exists(arguments[1]))
    file = arguments[1];
  else
    file = QDir(QCoreApplication::applicationDirPath()).filePath("DAT/AUTOLOAD.GLP");
  if (QFileInfo::exists(file)) {
    TZefArchive archive;
    const PlanReadStatus status = archive.ReadPlan(file.toStdString(), planList_);
    if (!status.clean()) QMessageBox::warning(this, "Zefkon 4", QString::fromStdString(status.Message()));
  }
}

}  // namespace zefkon
