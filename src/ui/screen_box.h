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

// The window's picture: a white image and the canvas that draws on it as the window draws
// (detail finer than a pixel as it looks). The plan window and the surface of a script both
// draw through it, so a script shows what the window shows; printouts and previews keep
// every line.
class ScreenImage {
 public:
  // A new white image of the size (at least one pixel each way) and its canvas; the canvas of
  // the old image ends first.
  QtCanvas* Resize(QSize size);
  // White again before a full repaint, whatever pen mode the canvas holds.
  void Clear();
  const QImage& Image() const { return image_; }
  QtCanvas* Canvas() const { return canvas_.get(); }

 private:
  QImage image_;
  std::unique_ptr<QtCanvas> canvas_;
};

class ScreenBox : public QWidget {
 public:
  // With ZEFKON_REPAINT_PROBE set, the window notes each key it gets and the surface writes to the
  // error output how long the picture took from that key until it was on the surface.
  static void NoteKeyForProbe();
  // A mouse press ends the key's turn: a picture after it is not the key's.
  static void DropKeyForProbe();
  explicit ScreenBox(QWidget* parent = nullptr);
  ~ScreenBox() override;

  // The editor drawn and fed; null detaches the surface (while the window is destroyed).
  void SetEditor(Editor* editor);
  // The canvas over the backing image; never null, replaced when the surface changes size.
  Canvas* CanvasOfImage() const { return screen_.Canvas(); }
  const QImage& Image() const { return screen_.Image(); }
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
  ScreenImage screen_;
  int held_ = 0;
  bool due_ = false;
};

}  // namespace zefkon
