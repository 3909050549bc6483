// Solid one-pixel lines set straight into the pixels of a 32-bit image, each pixel where Qt's
// raster engine sets it for QPainter::drawLines with a cosmetic pen and no smoothing. The window
// draws tens of thousands of short lines a frame; Qt passes every pixel of them through its span
// blending, which costs most of a repaint.
#pragma once

#include <QLine>
#include <cstdint>

namespace zefkon {

class LineRaster {
 public:
  // pixels: the image's first row; stride: pixels from one row to the next.
  LineRaster(std::uint32_t* pixels, int width, int height, int stride, std::uint32_t color)
      : pixels_(pixels), width_(width), height_(height), stride_(stride), color_(color) {}
  // The lines of one drawLines call: a line's ends depend on the direction of the one before.
  void Draw(const QLine* lines, int count);

 private:
  void Line(int x1, int y1, int x2, int y2);
  void Plot(int x, int y) {
    if (x >= 0 && y >= 0 && x < width_ && y < height_) pixels_[static_cast<std::ptrdiff_t>(y) * stride_ + x] = color_;
  }
  // Cuts the line to the image and a pixel around it; false when nothing of it is left.
  bool Clip(double& x1, double& y1, double& x2, double& y2) const;

  enum Direction { kDown = 1, kUp = 2, kRight = 4, kLeft = 8, kVertical = 3, kHorizontal = 12 };

  std::uint32_t* pixels_;
  int width_, height_, stride_;
  std::uint32_t color_;
  int lastDirection_ = 0;  // none yet
};

}  // namespace zefkon
