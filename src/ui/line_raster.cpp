// Qt's rule for a cosmetic line, followed exactly: the ends are taken in 26.6 fixed point; the
// line steps one pixel at a time along its longer axis, from the centre of the pixel its start
// rounds to up to (without) the one its end rounds to, and the other axis follows in 16.16 fixed
// point. A line that runs back against the one drawn just before it is lengthened by half a
// pixel at the end where the two meet, so that a back-and-forth stroke leaves no gap.
#include "ui/line_raster.h"

#include <cstdlib>
#include <utility>

namespace zefkon {

void LineRaster::Draw(const QLine* lines, int count) {
  for (int i = 0; i < count; ++i) Line(lines[i].x1(), lines[i].y1(), lines[i].x2(), lines[i].y2());
}

bool LineRaster::Clip(double& x1, double& y1, double& x2, double& y2) const {
  const double xLo = -1, xHi = width_ + 1.0, yLo = -1, yHi = height_ + 1.0;
  // The start is moved onto the border first, then the end, along the line as it now runs.
  if (x1 < xLo) {
    if (x2 <= xLo) return false;
    y1 += (y2 - y1) / (x2 - x1) * (xLo - x1);
    x1 = xLo;
  } else if (x1 > xHi) {
    if (x2 >= xHi) return false;
    y1 += (y2 - y1) / (x2 - x1) * (xHi - x1);
    x1 = xHi;
  }
  if (x2 < xLo) {
    y2 += (y2 - y1) / (x2 - x1) * (xLo - x2);
    x2 = xLo;
  } else if (x2 > xHi) {
    y2 += (y2 - y1) / (x2 - x1) * (xHi - x2);
    x2 = xHi;
  }
  if (y1 < yLo) {
    if (y2 <= yLo) return false;
    x1 += (x2 - x1) / (y2 - y1) * (yLo - y1);
    y1 = yLo;
  } else if (y1 > yHi) {
    if (y2 >= yHi) return false;
    x1 += (x2 - x1) / (y2 - y1) * (yHi - y1);
    y1 = yHi;
  }
  if (y2 < yLo) {
    x2 += (x2 - x1) / (y2 - y1) * (yLo - y2);
    y2 = yLo;
  } else if (y2 > yHi) {
    x2 += (x2 - x1) / (y2 - y1) * (yHi - y2);
    y2 = yHi;
  }
  return true;
}

void LineRaster::Line(int x1, int y1, int x2, int y2) {
  if (x1 == x2 && y1 == y2) {
    Plot(x1, y1);
    return;
  }
  double fx1 = x1, fy1 = y1, fx2 = x2, fy2 = y2;
  if (!Clip(fx1, fy1, fx2, fy2)) return;
  const auto fixed = [](double v) { return static_cast<std::int64_t>(static_cast<int>(v * 64)); };
  std::int64_t a1 = fixed(fx1), b1 = fixed(fy1), a2 = fixed(fx2), b2 = fixed(fy2);
  const bool steep = std::llabs(a2 - a1) < std::llabs(b2 - b1);
  // Along the major axis m, across it n.
  std::int64_t m1 = steep ? b1 : a1, n1 = steep ? a1 : b1, m2 = steep ? b2 : a2, n2 = steep ? a2 : b2;
  if (m1 == m2) return;
  int direction = steep ? kDown : kRight;
  bool backwards = false;
  if (m1 > m2) {
    std::swap(m1, m2);
    std::swap(n1, n2);
    backwards = true;
    direction = steep ? kUp : kLeft;
  }
  const std::int64_t step = (n2 - n1) * 65536 / (m2 - m1);
  std::int64_t n = n1 * 1024;
  if ((lastDirection_ ^ (steep ? kVertical : kHorizontal)) == direction) {
    if (backwards) {
      m2 += 32;
    } else {
      m1 -= 32;
      n -= step >> 1;
    }
  }
  std::int64_t m = (m1 + 32) >> 6;
  const std::int64_t mEnd = (m2 + 32) >> 6;
  if (m == mEnd) return;
  n += ((m * 64) + (step > 0 ? 32 : 0) - m1) * step >> 6;
  lastDirection_ = direction;
  if (steep) {
    for (; m < mEnd; ++m, n += step) Plot(static_cast<int>(n >> 16), static_cast<int>(m));
  } else {
    for (; m < mEnd; ++m, n += step) Plot(static_cast<int>(m), static_cast<int>(n >> 16));
  }
}

}  // namespace zefkon
