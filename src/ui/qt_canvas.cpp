// QPainter back end of the canvas, with exact inverting lines drawn into image bits.
#include "ui/qt_canvas.h"

#include <QPolygon>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "model/cp1252.h"
#include "ui/line_raster.h"

namespace zefkon {

namespace {

// Qt would raster a glyph of any size; beyond this a label is far larger than any screen.
constexpr int kMaxFontPixels = 16384;

// TColor keeps red in its lowest byte, green in the next and blue in the third, and qRgb sets
// alpha to 255; for example, 0x0000FF gives pure red (255, 0, 0).
QRgb ToRgb(TColor c) { return qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

}  // namespace

QColor ToQColor(TColor c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// Reverses ToQColor with the same byte order. The QColor's alpha is dropped, so a round trip keeps
// only the three colour channels.
TColor FromQColor(const QColor& c) {
  return static_cast<TColor>(c.red()) | (static_cast<TColor>(c.green()) << 8) | (static_cast<TColor>(c.blue()) << 16);
}

// Canvas texts are Windows-1252 bytes, and Qt strings come from UTF-8, so both conversions go
// through UTF-8.
QString FromCp1252(const std::string& bytes) { return QString::fromStdString(Cp1252ToUtf8(bytes)); }

std::string ToCp1252(const QString& text) { return Utf8ToCp1252(text.toStdString()); }

// The painter begins on the image at once, and the clip starts as the whole image. image_ is what
// enables the hand-written pixel paths (inverting lines, erasing text, SetPixel); for other
// formats it is nulled and everything goes through the painter.
QtCanvas::QtCanvas(QImage* image) : device_(image), image_(image), painter_(image) {
  clip_ = {0, 0, image->width(), image->height()};
  if (image_->format() != QImage::Format_RGB32 && image_->format() != QImage::Format_ARGB32 &&
      image_->format() != QImage::Format_ARGB32_Premultiplied)
    image_ = nullptr;  // only 32-bit pixels are inverted by hand
}

QtCanvas::QtCanvas(QPaintDevice* device) : device_(device), painter_(device) {
  clip_ = {0, 0, device->width(), device->height()};
}

QtCanvas::~QtCanvas() { FlushLines(); }

// Every other drawing call flushes first, so the collected lines reach the device in the order
// they were asked for, before anything drawn after them.
void QtCanvas::FlushLines() {
  if (lines_.empty()) return;
  // On the window's image the lines are set into the pixels directly, exactly where Qt would set
  // them; anything Qt would draw differently (a clip, a transform, smoothing) is left to Qt.
  if (image_ && image_->format() != QImage::Format_ARGB32 && !painter_.hasClipping() &&
      !painter_.testRenderHint(QPainter::Antialiasing) && painter_.deviceTransform().isIdentity()) {
    // The direct path is taken only for RGB32 and premultiplied ARGB32 images. A White pen writes
    // white; any other batched pen writes its colour as an opaque pixel.
    const QRgb color = batchPen_.mode == PenMode::White ? qRgb(255, 255, 255) : ToRgb(batchPen_.color);
    // LineRaster counts its row stride in pixels, so the byte stride is divided by four (one
    // 32-bit pixel each).
    LineRaster(reinterpret_cast<std::uint32_t*>(image_->bits()), image_->width(), image_->height(),
               static_cast<int>(image_->bytesPerLine() / 4), color)
        .Draw(lines_.data(), static_cast<int>(lines_.size()));
  } else {
    // A batch only holds Copy or White pens, and both map to SourceOver in ApplyMode.
    ApplyMode(batchPen_.mode);
    ApplyPen(batchPen_);
    painter_.drawLines(lines_.data(), static_cast<int>(lines_.size()));
  }
  // Emptied on both paths, so the next batch starts fresh and the same lines are never drawn
  // twice.
  lines_.clear();
}

// Each value falls back to 1 when the device reports zero or less, so callers dividing by a size
// or resolution never divide by zero.
DeviceMetrics QtCanvas::Metrics() const {
  DeviceMetrics m;
  m.horzSizeMm = device_->widthMM() > 0 ? device_->widthMM() : 1;
  m.vertSizeMm = device_->heightMM() > 0 ? device_->heightMM() : 1;
  m.horzRes = device_->width() > 0 ? device_->width() : 1;
  m.vertRes = device_->height() > 0 ? device_->height() : 1;
  return m;
}

// Cached in appliedMode_, so repeated calls with the same mode cost nothing. Copy and White both
// fall to the default SourceOver.
void QtCanvas::ApplyMode(PenMode mode) {
  if (appliedMode_ == mode) return;
  switch (mode) {
    case PenMode::NotXor: painter_.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination); break;
    case PenMode::Xor: painter_.setCompositionMode(QPainter::RasterOp_SourceXorDestination); break;
    default: painter_.setCompositionMode(QPainter::CompositionMode_SourceOver); break;
  }
  appliedMode_ = mode;
}

// Cached in appliedPen_. Any code that sets the painter's pen directly (SetPixel, TextOut) must
// reset appliedPen_, or the next ApplyPen would wrongly skip.
void QtCanvas::ApplyPen(const Pen& wanted) {
  if (appliedPen_ == wanted) return;
  if (wanted.style == PenStyle::Clear) {
    painter_.setPen(Qt::NoPen);
  } else {
    QPen p(wanted.mode == PenMode::White ? QColor(Qt::white) : ToQColor(wanted.color));
    // A width of 0 or 1 becomes Qt's cosmetic pen of width 0, one pixel at any transform.
    p.setWidth(wanted.width > 1 ? wanted.width : 0);
    p.setStyle(wanted.style == PenStyle::Dash  ? Qt::DashLine
               : wanted.style == PenStyle::Dot ? Qt::DotLine
                                               : Qt::SolidLine);
    // Flat caps end a line at its end point instead of extending it by half the pen width.
    p.setCapStyle(Qt::FlatCap);
    painter_.setPen(p);
  }
  appliedPen_ = wanted;
}

void QtCanvas::ApplyBrush() {
  // The brush depends on the pen mode too (White paints it white), so the cache counts only when
  // both brush and mode are unchanged.
  if (appliedBrush_ == brush && appliedPen_ && appliedPen_->mode == pen.mode) return;
  if (brush.style == BrushStyle::Clear)
    painter_.setBrush(Qt::NoBrush);
  else
    painter_.setBrush(pen.mode == PenMode::White ? QColor(Qt::white) : ToQColor(brush.color));
  appliedBrush_ = brush;
}

void QtCanvas::ApplyFont() {
  Font wanted = font;
  // For example, a height of 0 becomes 1 and 100000 becomes 16384.
  wanted.height = std::clamp(wanted.height, 1, kMaxFontPixels);
  // Only name and height shape the QFont; the font colour is applied as the pen when text is
  // drawn.
  if (appliedFont_ && appliedFont_->name == wanted.name && appliedFont_->height == wanted.height) return;
  QFont f(QString::fromStdString(wanted.name));
  f.setPixelSize(wanted.height);
  painter_.setFont(f);
  // The metrics are built for this device, so widths and heights are measured in the device's own
  // pixels.
  metrics_.emplace(f, device_);
  appliedFont_ = wanted;
}

// The hand-written inversion handles only a thin solid pen on a 32-bit image.
bool QtCanvas::CanInvertDirectly() const {
  return image_ != nullptr && (pen.mode == PenMode::NotXor || pen.mode == PenMode::Xor) && pen.width <= 1 &&
         pen.style == PenStyle::Solid;
}

void QtCanvas::MoveTo(int x, int y) {
  curX_ = x;
  curY_ = y;
}

// There are three paths: direct inversion into the image, collecting thin replacing lines in a
// batch, or drawing each line through the painter. A Clear pen draws nothing but still moves the
// current point.
void QtCanvas::LineTo(int x, int y) {
  if (CanInvertDirectly()) {
    // The earlier lines go down first, or the inversion would act on pixels they have not yet
    // drawn.
    FlushLines();
    InvertLine(curX_, curY_, x, y);
  } else if (batching_ && pen.style == PenStyle::Solid && pen.width <= 1 &&
             (pen.mode == PenMode::Copy || pen.mode == PenMode::White)) {
    // A batch is drawn with a single pen, so a change of pen ends the current batch.
    if (!lines_.empty() && !(batchPen_ == pen)) FlushLines();
    batchPen_ = pen;
    lines_.emplace_back(curX_, curY_, x, y);
    // Flushing at 4096 lines keeps the collected vector bounded during long drawings.
    if (lines_.size() >= 4096) FlushLines();
  } else if (pen.style != PenStyle::Clear) {
    FlushLines();
    ApplyMode(pen.mode);
    ApplyPen();
    painter_.drawLine(curX_, curY_, x, y);
  }
  curX_ = x;
  curY_ = y;
}

// Bresenham from (x0, y0) towards (x1, y1), leaving out the last pixel so that a
// polyline inverts each joint once; drawing the same line twice restores every pixel.
void QtCanvas::InvertLine(int x0, int y0, int x1, int y1) {
  // The effective clip is the canvas clip cut down to the image, so no write can leave the image's
  // memory.
  const int left = std::max(clip_.left, 0), top = std::max(clip_.top, 0);
  const int right = std::min(clip_.right, image_->width()), bottom = std::min(clip_.bottom, image_->height());
  if (left >= right || top >= bottom) return;
  // dy is kept negative for the error form err = dx + dy. Tracing (0,0) to (3,1): dx = 3, dy = -1,
  // err = 2. This sets (0,0) then (1,0) then (2,1), and stops at (3,1) without setting it.
  const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
  const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  // Lines that miss the clip box entirely cost nothing.
  if ((x0 < left && x1 < left) || (x0 >= right && x1 >= right) || (y0 < top && y1 < top) ||
      (y0 >= bottom && y1 >= bottom))
    return;
  // Only the colour bits take part in the XOR; the pixel's alpha is set separately.
  const QRgb penRgb = ToRgb(pen.color) & 0xFFFFFF;
  const bool notXor = pen.mode == PenMode::NotXor;
  uchar* bits = image_->bits();
  const qsizetype stride = image_->bytesPerLine();
  int err = dx + dy;
  int x = x0, y = y0;
  for (;;) {
    // The end test comes before the pixel is set, which leaves out the last pixel; a line of zero
    // length sets nothing.
    if (x == x1 && y == y1) break;
    // Pixels outside the clip are stepped over, not drawn, so the part inside lies exactly where
    // it would for the whole line.
    if (x >= left && x < right && y >= top && y < bottom) {
      auto* px = reinterpret_cast<QRgb*>(bits + y * stride) + x;
      // Xor gives v ^ p and NotXor gives ~(v ^ p). Either one applied twice gives back the
      // original v, and alpha is always forced to 255.
      const QRgb v = (*px ^ penRgb) & 0xFFFFFF;
      *px = 0xFF000000 | (notXor ? (~v & 0xFFFFFF) : v);
    }
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
}

// The clip is tested before flushing, so a point outside changes nothing. On a 32-bit image the
// pixel is written directly; otherwise it is a Copy-mode point through the painter.
void QtCanvas::SetPixel(int x, int y, TColor c) {
  if (x < clip_.left || x >= clip_.right || y < clip_.top || y >= clip_.bottom) return;
  FlushLines();
  if (image_) {
    if (x >= 0 && y >= 0 && x < image_->width() && y < image_->height())
      reinterpret_cast<QRgb*>(image_->scanLine(y))[x] = ToRgb(c);
    return;
  }
  ApplyMode(PenMode::Copy);
  painter_.setPen(ToQColor(c));
  // The painter's pen now differs from the cache, so the next ApplyPen must set it again.
  appliedPen_.reset();
  painter_.drawPoint(x, y);
}

void QtCanvas::Polygon(const PixelPoint* points, int count) {
  if (count <= 0) return;
  FlushLines();
  // Points beyond the 64th are not drawn.
  count = std::min(count, 64);
  QPolygon poly(count);
  for (int i = 0; i < count; ++i) poly.setPoint(i, points[i].x, points[i].y);
  ApplyMode(pen.mode);
  ApplyPen();
  // Clearing the cache makes ApplyBrush always set the brush here.
  appliedBrush_.reset();
  ApplyBrush();
  painter_.drawPolygon(poly);
}

// y is the top of the text, and drawText wants the baseline, hence the ascent added below. A solid
// brush first fills the text's box (advance by height) behind it.
void QtCanvas::TextOut(int x, int y, const std::string& text) {
  if (text.empty()) return;
  FlushLines();
  ApplyFont();
  const QString s = FromCp1252(text);
  const QColor color = pen.mode == PenMode::White ? QColor(Qt::white) : ToQColor(font.color);
  ApplyMode(PenMode::Copy);
  if (brush.style == BrushStyle::Solid)
    painter_.fillRect(QRect(x, y, metrics_->horizontalAdvance(s), metrics_->height()), ToQColor(brush.color));
  appliedPen_.reset();
  painter_.setPen(color);
  if (pen.mode == PenMode::White && image_) {
    // On an image, a White pen clears every pixel the glyphs touch instead of drawing smoothed
    // white letters.
    EraseText(x, y, s);
    return;
  }
  painter_.drawText(x, y + metrics_->ascent(), s);
}

// Smoothed letters drawn over in white would leave a grey fringe, darker where a label was drawn
// more than once: every pixel the letters touch at all is made white instead.
void QtCanvas::EraseText(int x, int y, const QString& s) {
  const int pad = 2;
  // maxWidth is added to the advance so the mask also holds glyph parts that overhang their
  // advance, plus 2 pixels on each side.
  const QRect box(x - pad, y - pad, metrics_->horizontalAdvance(s) + 2 * pad + metrics_->maxWidth(),
                  metrics_->height() + 2 * pad);
  // The box is cut to the clip and to the image, so the mask never exceeds the visible pixels.
  const QRect visible = box.intersected(QRect(clip_.left, clip_.top, clip_.right - clip_.left, clip_.bottom - clip_.top))
                            .intersected(image_->rect());
  if (visible.isEmpty()) return;
  // The mask covers only what can be seen: a long text at a deep zoom spans far more pixels than
  // any image could hold.
  QImage mask(visible.size(), QImage::Format_ARGB32_Premultiplied);
  // If the mask cannot be allocated, nothing is erased.
  if (mask.isNull()) return;
  mask.fill(Qt::transparent);
  {
    QPainter p(&mask);
    p.setFont(painter_.font());
    p.setPen(Qt::black);
    // The same text is drawn into the mask, shifted by the visible box's origin, in the painter's
    // current font.
    p.drawText(x - visible.x(), y - visible.y() + metrics_->ascent(), s);
  }
  // Each image pixel under a mask pixel with any alpha at all becomes opaque white.
  for (int py = visible.top(); py <= visible.bottom(); ++py) {
    const auto* m = reinterpret_cast<const QRgb*>(mask.constScanLine(py - visible.y()));
    auto* px = reinterpret_cast<QRgb*>(image_->scanLine(py));
    for (int qx = visible.left(); qx <= visible.right(); ++qx)
      if (qAlpha(m[qx - visible.x()]) != 0) px[qx] = qRgb(255, 255, 255);
  }
}

// Unlike TextOut, there is no brush fill behind the text and no White-mode erasing; the text is
// always drawn in the font colour.
void QtCanvas::TextOutUnicode(int x, int y, const QString& text) {
  if (text.isEmpty()) return;
  FlushLines();
  ApplyFont();
  ApplyMode(PenMode::Copy);
  appliedPen_.reset();
  painter_.setPen(ToQColor(font.color));
  painter_.drawText(x, y + metrics_->ascent(), text);
}

int QtCanvas::TextWidthUnicode(const QString& text) {
  ApplyFont();
  return metrics_->horizontalAdvance(text);
}

int QtCanvas::TextWidth(const std::string& text) {
  ApplyFont();
  return metrics_->horizontalAdvance(FromCp1252(text));
}

// The height is the font's line height and does not depend on the text, which is ignored.
int QtCanvas::TextHeight(const std::string&) {
  ApplyFont();
  return metrics_->height();
}

}  // namespace zefkon
