// The drawing surface: shows the plan from a backing image and hands mouse input to the editor.
#pragma once

#include <QImage>
#include <QWidget>
#include <functional>
#include <memory>

#include "editor/editor.h"
#include "ui/qt_canvas.h"

namespace zefkon {

// Converts a toolkit mouse event into the editor's; the only place that does.
MouseEvent ToMouseEvent(const QMouseEvent& e);

class ScreenBox : public QWidget {
 public:
  explicit ScreenBox(QWidget* parent = nullptr);
  ~ScreenBox() override;

  // The editor drawn and fed; null detaches the surface (while the window is destroyed).
  void SetEditor(Editor* editor);
  // The canvas over the backing image; never null, replaced when the surface changes size.
  Canvas* CanvasOfImage() const { return canvas_.get(); }
  const QImage& Image() const { return image_; }
  // Renders the whole plan into the backing image and shows it.
  void Repaint();
  // While held, a repaint only notes that one is due; releasing renders once if any was.
  void HoldRenders() { ++held_; }
  void ReleaseRenders();
  // Called after every mouse release, once the editor has handled it.
  std::function<void()> afterMouseUp;

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;

 private:
  void NewImage(QSize size);
  void Render();

  Editor* editor_ = nullptr;
  QImage image_;
  std::unique_ptr<QtCanvas> canvas_;
  int held_ = 0;
  bool due_ = false;
};

}  // namespace zefkon
