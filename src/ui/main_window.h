// The main window of the program.
#pragma once

#include <QImage>
#include <QMainWindow>
#include <QStringList>
#include <QWidget>

#include "model/objects.h"

namespace zefkon {

// The drawing surface: paints the plan from a backing image.
class PlanView : public QWidget {
 public:
  explicit PlanView(OwnedList* plan, QWidget* parent = nullptr);
  void ZoomToPlan();

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  void Render();
  OwnedList* plan_;
  QImage backing_;
  bool fitted_ = false;
};

class TMainForm : public QMainWindow {
 public:
  explicit TMainForm(const QStringList& arguments, QWidget* parent = nullptr);

 private:
  OwnedList planList_;
  PlanView* screenBox_;
};

}  // namespace zefkon
