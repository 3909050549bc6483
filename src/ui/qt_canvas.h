// The canvas over a QPainter: screen images, printer pages and PDF files.
#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QLine>
#include <QPainter>
#include <QString>
#include <optional>
#include <vector>

#include "model/canvas.h"

namespace zefkon {

QColor ToQColor(TColor c);
TColor FromQColor(const QColor& c);
QString FromCp1252(const std::string& bytes);
std::string ToCp1252(const QString& text);

class QtCanvas : public Canvas {
 public:
  // Draws on an image; inverting lines are written straight into its bits.
  explicit QtCanvas(QImage* image);
  // Draws on any paint device (printer, PDF writer).
  explicit QtCanvas(QPaintDevice* device);
  ~QtCanvas() override;

  void MoveTo(int x, int y) override;
  void LineTo(int x, int y) override;
  void SetPixel(int x, int y, TColor c) override;
  void Polygon(const PixelPoint* points, int count) override;
  void TextOut(int x, int y, const std::string& text) override;
  int TextWidth(const std::string& text) override;
  int TextHeight(const std::string& text) override;
  // Texts beyond Windows-1252 (arrows), in the canvas's font and colour, top left at (x, y);
  // a character the font lacks is taken from another font that has it.
  void TextOutUnicode(int x, int y, const QString& text);
  int TextWidthUnicode(const QString& text);
  PixelRect ClipRect() const override { return clip_; }
  DeviceMetrics Metrics() const override;
  // On the window's image, thin solid lines that replace pixels are collected and handed to the
  // painter together, at a fraction of the cost per line. The painter then may leave a line's
  // first pixel in or out differently from a line drawn alone, so of the images only the window,
  // which draws as seen anyway, collects; previews are drawn line by line. On paper and in PDF
  // (no image) lines have no pixels to differ in: there they are collected too, and a PDF page
  // then strokes them as one path instead of one path each.
  void BeginBatch() override { batching_ = image_ != nullptr ? drawAsSeen : device_->devType() != QInternal::Image; }
  void EndBatch() override {
    FlushLines();
    batching_ = false;
  }

  void SetClipRect(const PixelRect& r) { clip_ = r; }
  // Whoever paints on the painter directly comes after every line drawn so far.
  QPainter& Painter() {
    FlushLines();
    return painter_;
  }

 private:
  void FlushLines();
  void EraseText(int x, int y, const QString& s);
  void ApplyPen(const Pen& p);
  void ApplyPen() { ApplyPen(pen); }
  void ApplyBrush();
  void ApplyFont();
  void ApplyMode(PenMode mode);
  bool CanInvertDirectly() const;
  void InvertLine(int x0, int y0, int x1, int y1);

  QPaintDevice* device_;
  QImage* image_ = nullptr;
  QPainter painter_;
  PixelRect clip_;
  int curX_ = 0, curY_ = 0;
  std::optional<Pen> appliedPen_;
  std::optional<Brush> appliedBrush_;
  std::optional<Font> appliedFont_;
  std::optional<PenMode> appliedMode_;
  std::optional<QFontMetrics> metrics_;
  bool batching_ = false;
  Pen batchPen_;
  std::vector<QLine> lines_;
};

}  // namespace zefkon
