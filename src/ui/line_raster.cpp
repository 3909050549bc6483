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

namespace {

// Moves the ends of a line onto [lo, hi] along the axis a (b is the other axis): the start first,
// then the end, along the line as it now runs. False when the line lies wholly on one side.
bool ClipAxis(double& a1, double& b1, double& a2, double& b2, double lo, double hi) {
  if (a1 < lo) {
    if (a2 <= lo) return false;
    b1 += (b2 - b1) / (a2 - a1) * (lo - a1);
    a1 = lo;
  } else if (a1 > hi) {
    if (a2 >= hi) return false;
    b1 += (b2 - b1) / (a2 - a1) * (hi - a1);
    a1 = hi;
  }
  if (a2 < lo) {
    b2 += (b2 - b1) / (a2 - a1) * (lo - a2);
    a2 = lo;
  } else if (a2 > hi) {
    b2 += (b2 - b1) / (a2 - a1) * (hi - a2);
    a2 = hi;
  }
  return true;
}

}  // namespace

bool LineRaster::Clip(double& x1, double& y1, double& x2, double& y2) const {
  return ClipAxis(x1, y1, x2, y2, -1, width_ + 1.0) && ClipAxis(y1, x1, y2, x2, -1, height_ + 1.0);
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
