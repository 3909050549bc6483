// Lines set straight into the window's pixels land on exactly the pixels Qt's raster engine
// would set: single lines, lines that turn back on the one before, points, lines reaching far
// beyond the image, on small images and on one the size of a screen.
#include "ui/line_raster.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <random>
#include <vector>

#include "ui/qt_canvas.h"

namespace zefkon {
namespace {

QImage ByQt(const std::vector<QLine>& lines, int w, int h, QImage::Format format) {
  QImage img(w, h, format);
  img.fill(Qt::white);
  QPainter p(&img);
  QPen pen(QColor(10, 20, 30));
  pen.setWidth(0);
  pen.setCapStyle(Qt::FlatCap);
  p.setPen(pen);
  p.drawLines(lines.data(), static_cast<int>(lines.size()));
  return img;
}

QImage ByRaster(const std::vector<QLine>& lines, int w, int h, QImage::Format format) {
  QImage img(w, h, format);
  img.fill(Qt::white);
  LineRaster(reinterpret_cast<std::uint32_t*>(img.bits()), w, h, static_cast<int>(img.bytesPerLine() / 4),
             qRgb(10, 20, 30))
      .Draw(lines.data(), static_cast<int>(lines.size()));
  return img;
}

// Batches of up to a dozen lines: short, long, zero length, one drawn back along the one before,
// spread over a small patch around the image or far beyond it.
std::vector<QLine> RandomBatch(std::mt19937& rng, int w, int h, int spread) {
  const auto coord = [&](int middle) { return static_cast<int>(rng() % (2 * spread + 1)) - spread + middle; };
  std::vector<QLine> lines;
  for (int i = 0, n = 1 + static_cast<int>(rng() % 12); i < n; ++i) {
    const int x1 = coord(w / 2), y1 = coord(h / 2);
    const int reach = rng() % 4 == 0 ? 0 : (rng() % 3 == 0 ? 3 : 40);
    int x2 = x1 + (reach ? static_cast<int>(rng() % (2 * reach + 1)) - reach : 0);
    int y2 = y1 + (reach ? static_cast<int>(rng() % (2 * reach + 1)) - reach : 0);
    if (rng() % 3 == 0) x2 = coord(w / 2), y2 = coord(h / 2);
    if (!lines.empty() && rng() % 8 == 0)
      lines.emplace_back(lines.back().p2(), lines.back().p1());
    else
      lines.emplace_back(x1, y1, x2, y2);
  }
  return lines;
}

TEST(LineRaster, SetsThePixelsQtSets) {
  struct Case {
    int minSide, sideRange, spread, batches;
  };
  const Case cases[] = {
      {20, 60, 30, 1500},       // lines within and just around a small image
      {20, 60, 400, 1500},      // mostly beyond it, cut at its edges
      {20, 60, 32000, 800},     // as far as the window's pixel positions go
      {1000, 920, 32000, 120},  // a screen-sized image
  };
  std::mt19937 rng(5);
  for (const Case& c : cases)
    for (int b = 0; b < c.batches; ++b) {
      const int w = c.minSide + static_cast<int>(rng() % c.sideRange), h = c.minSide + static_cast<int>(rng() % c.sideRange);
      const std::vector<QLine> lines = RandomBatch(rng, w, h, c.spread);
      const QImage::Format format = b % 2 ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied;
      if (ByRaster(lines, w, h, format) != ByQt(lines, w, h, format)) {
        std::string text;
        for (const QLine& l : lines)
          text += std::to_string(l.x1()) + "," + std::to_string(l.y1()) + " -> " + std::to_string(l.x2()) + "," +
                  std::to_string(l.y2()) + "\n";
        FAIL() << "image " << w << " x " << h << ", lines:\n" << text;
      }
    }
}

// Every pair of lines on a small grid, both in one batch: whether the second turns back on the
// first changes where its ends lie.
TEST(LineRaster, ALineTurningBackOnTheOneBeforeEndsWhereQtEndsIt) {
  std::mt19937 rng(11);
  for (int t = 0; t < 20000; ++t) {
    std::vector<QLine> lines;
    for (int k = 0; k < 2; ++k)
      lines.emplace_back(static_cast<int>(rng() % 20), static_cast<int>(rng() % 20), static_cast<int>(rng() % 20),
                         static_cast<int>(rng() % 20));
    ASSERT_EQ(ByRaster(lines, 20, 20, QImage::Format_RGB32), ByQt(lines, 20, 20, QImage::Format_RGB32))
        << lines[0].x1() << "," << lines[0].y1() << " -> " << lines[0].x2() << "," << lines[0].y2() << "; "
        << lines[1].x1() << "," << lines[1].y1() << " -> " << lines[1].x2() << "," << lines[1].y2();
  }
}

// The window's canvas batches its lines and sets them itself; the picture is the one Qt draws
// for the same lines, pen changes and texts in between.
TEST(LineRaster, TheWindowsCanvasDrawsWhatQtDraws) {
  std::mt19937 rng(3);
  QImage own(400, 300, QImage::Format_RGB32), qt(400, 300, QImage::Format_RGB32);
  own.fill(Qt::white);
  qt.fill(Qt::white);
  {
    QtCanvas canvas(&own);
    canvas.drawAsSeen = true;
    canvas.BeginBatch();
    QPainter p(&qt);
    for (int i = 0; i < 300; ++i) {
      const TColor color = i % 3 == 0 ? 0x0000FF : i % 3 == 1 ? 0x00FF00 : 0x202020;
      canvas.pen.color = color;
      canvas.pen.mode = i % 7 == 0 ? PenMode::White : PenMode::Copy;
      QPen pen(canvas.pen.mode == PenMode::White ? QColor(Qt::white) : ToQColor(color));
      pen.setWidth(0);
      pen.setCapStyle(Qt::FlatCap);
      p.setPen(pen);
      std::vector<QLine> lines;
      for (int k = 0, n = 1 + static_cast<int>(rng() % 6); k < n; ++k) {
        const int x = static_cast<int>(rng() % 440) - 20, y = static_cast<int>(rng() % 340) - 20;
        lines.emplace_back(x, y, x + static_cast<int>(rng() % 61) - 30, y + static_cast<int>(rng() % 61) - 30);
        canvas.MoveTo(lines.back().x1(), lines.back().y1());
        canvas.LineTo(lines.back().x2(), lines.back().y2());
      }
      p.drawLines(lines.data(), static_cast<int>(lines.size()));
    }
    canvas.EndBatch();
  }
  EXPECT_EQ(own, qt);
}

}  // namespace
}  // namespace zefkon
