// The drawing surface: a full repaint renders into the backing image; painting only blits it.
#include "ui/screen_box.h"

#include <QMouseEvent>
#include <chrono>
#include <cstdio>
#include <optional>
#include <QPaintEvent>
#include <QPainter>

namespace zefkon {

MouseEvent ToMouseEvent(const QMouseEvent& e) {
  MouseEvent m;
  switch (e.button()) {
    case Qt::LeftButton: m.button = MouseButton::Left; break;
    case Qt::RightButton: m.button = MouseButton::Right; break;
    case Qt::MiddleButton: m.button = MouseButton::Middle; break;
    default: m.button = MouseButton::None; break;
  }
  const Qt::KeyboardModifiers keys = e.modifiers();
  m.shift = keys.testFlag(Qt::ShiftModifier);
  m.ctrl = keys.testFlag(Qt::ControlModifier);
  m.alt = keys.testFlag(Qt::AltModifier);
  const Qt::MouseButtons held = e.buttons();
  m.leftHeld = held.testFlag(Qt::LeftButton);
  m.rightHeld = held.testFlag(Qt::RightButton);
  m.middleHeld = held.testFlag(Qt::MiddleButton);
  const QPoint p = e.position().toPoint();
  m.x = p.x();
  m.y = p.y();
  return m;
}

QtCanvas* ScreenImage::Resize(QSize size) {
  // The painter of the old canvas must end before its image goes.
  canvas_.reset();
  image_ = QImage(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
  image_.fill(Qt::white);
  canvas_ = std::make_unique<QtCanvas>(&image_);
  // The window shows detail finer than a pixel as it looks; printouts and previews stay exact.
  canvas_->drawAsSeen = true;
  return canvas_.get();
}

void ScreenImage::Clear() {
  QPainter& p = canvas_->Painter();
  // The canvas keeps its own pen mode; a white fill must replace, whatever mode is set.
  p.save();
  p.setCompositionMode(QPainter::CompositionMode_Source);
  p.fillRect(image_.rect(), Qt::white);
  p.restore();
}

ScreenBox::ScreenBox(QWidget* parent) : QWidget(parent) {
  setObjectName("ScreenBox");
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(true);  // the coordinate display follows the mouse without a button held
  setFocusPolicy(Qt::NoFocus);
  setFont(QFont("Arial", 8));
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);
  setAutoFillBackground(false);
  NewImage(QSize(1, 1));
}

ScreenBox::~ScreenBox() = default;

void ScreenBox::SetEditor(Editor* editor) {
  editor_ = editor;
  if (editor_) editor_->View.SetCanvas(screen_.Canvas());
}

void ScreenBox::NewImage(QSize size) {
  QtCanvas* canvas = screen_.Resize(size);
  if (editor_) editor_->View.SetCanvas(canvas);
}

void ScreenBox::Render() {
  screen_.Clear();
  if (editor_) editor_->Paint();
}

void ScreenBox::Repaint() {
  if (held_) {
    due_ = true;
    return;
  }
  Render();
  update();
}

void ScreenBox::ReleaseRenders() {
  if (held_ > 0) --held_;
  if (held_ == 0 && due_) {
    due_ = false;
    Repaint();
  }
}

namespace {
std::optional<std::chrono::steady_clock::time_point> probedKey;
}

void ScreenBox::NoteKeyForProbe() { probedKey = std::chrono::steady_clock::now(); }
void ScreenBox::DropKeyForProbe() { probedKey.reset(); }

void ScreenBox::paintEvent(QPaintEvent* e) {
  QPainter p(this);
  p.drawImage(e->rect(), screen_.Image(), e->rect());
  if (probedKey) {
    p.end();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - *probedKey).count();
    std::fprintf(stderr, "Taste bis Bild: %.1f ms\n", ms);
    probedKey.reset();
  }
}

void ScreenBox::resizeEvent(QResizeEvent*) {
  NewImage(size());
  if (editor_) editor_->Resized();
  Repaint();
}

// A press, move or release may ask for the picture more than once (the selection dropped, then a
// piece placed): it is drawn once, when the editor is done with the event.
void ScreenBox::mousePressEvent(QMouseEvent* e) {
  if (!editor_) return;
  HoldRenders();
  editor_->MouseDown(ToMouseEvent(*e));
  ReleaseRenders();
}

void ScreenBox::mouseMoveEvent(QMouseEvent* e) {
  if (!editor_) return;
  HoldRenders();
  editor_->MouseMove(ToMouseEvent(*e));
  ReleaseRenders();
}

void ScreenBox::mouseReleaseEvent(QMouseEvent* e) {
  if (!editor_) return;
  HoldRenders();
  editor_->MouseUp(ToMouseEvent(*e));
  ReleaseRenders();
  if (afterMouseUp) afterMouseUp();
}

// The toolkit reports the second press of a double click as a double click only; the editor
// wants the notice first and then the press that reads it.
void ScreenBox::mouseDoubleClickEvent(QMouseEvent* e) {
  if (!editor_) return;
  HoldRenders();
  editor_->DoubleClick();
  editor_->MouseDown(ToMouseEvent(*e));
  ReleaseRenders();
}

}  // namespace zefkon
