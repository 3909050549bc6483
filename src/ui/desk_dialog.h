// The baseboard assistant "Grundplattenassistent": a board shape, its dimensions and a preview.
#pragma once

#include <QDialog>
#include <array>
#include <memory>

#include "config/baseboard.h"

class QAbstractButton;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zefkon {

class TDeskDlg : public QDialog {
 public:
  explicit TDeskDlg(QWidget* parent);
  ~TDeskDlg() override;
  // Shows the shape and values of the last showing (kept in values), changed as the user changes
  // them. True for "Erzeugen": the values then give an outline.
  bool Execute(BaseboardValues& values);

  // The outline the preview shows; null before one was built or after "Abbrechen".
  const TZefSet* Outline() const { return outline_.get(); }
  // The outline drawn into the preview box's picture.
  QImage PreviewImage() const;

 protected:
  void done(int result) override;

 private:
  void FieldLeft(int index);
  void ShapePressed(int shape);
  void EnableFields();
  void Rebuild();

  std::array<QAbstractButton*, 4> shapeButtons_{};
  std::array<QLineEdit*, 5> fields_{};
  std::array<QLabel*, 5> labels_{};
  QWidget* paintBox_ = nullptr;
  QPushButton* okButton_ = nullptr;
  BaseboardValues* values_ = nullptr;
  BaseboardValues shown_;
  std::unique_ptr<TZefSet> outline_;
};

}  // namespace zefkon
