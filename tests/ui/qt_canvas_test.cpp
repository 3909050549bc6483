// The Qt canvas: inverting lines restore the picture exactly; colours and text reach the image.
#include "ui/qt_canvas.h"

#include <gtest/gtest.h>

#include <QImage>

#include "model/connect.h"
#include "model/drawing.h"
#include "model/tracks.h"
#include "model/view.h"

namespace zefkon {
namespace {

QImage Noise(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  std::uint32_t seed = 12345;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      seed = seed * 1103515245 + 12345;
      img.setPixel(x, y, 0xFF000000 | (seed >> 8));
    }
  return img;
}

TEST(QtCanvas, InvertingLinesDrawnTwiceRestoreEveryPixel) {
  for (PenMode mode : {PenMode::NotXor, PenMode::Xor}) {
    QImage img = Noise(300, 200);
    const QImage before = img.copy();
    {
      QtCanvas c(&img);
      c.pen.mode = mode;
      c.pen.color = kRed;
      auto draw = [&] {
        c.MoveTo(-50, -20);
        c.LineTo(400, 250);  // long, partly outside
        c.LineTo(10, 190);
        c.LineTo(10, 10);  // a polyline shares its joints
        c.MoveTo(30000, -30000);
        c.LineTo(-30000, 30000);
      };
      draw();
      EXPECT_NE(img, before);
      draw();
    }
    EXPECT_EQ(img, before);
  }
}

TEST(QtCanvas, NotXorWithBlackInvertsThePixel) {
  QImage img(10, 10, QImage::Format_RGB32);
  img.fill(QColor(0x12, 0x34, 0x56));
  {
    QtCanvas c(&img);
    c.pen.mode = PenMode::NotXor;
    c.pen.color = kBlack;
    c.MoveTo(0, 5);
    c.LineTo(10, 5);
  }
  EXPECT_EQ(img.pixel(3, 5) & 0xFFFFFF, 0xEDCBA9u);
  EXPECT_EQ(img.pixel(3, 4) & 0xFFFFFF, 0x123456u);
}

TEST(QtCanvas, ColoursKeepRedInTheLowByte) {
  QImage img(20, 20, QImage::Format_RGB32);
  img.fill(Qt::white);
  {
    QtCanvas c(&img);
    c.pen.color = kRed;
    c.MoveTo(0, 10);
    c.LineTo(19, 10);
    c.SetPixel(5, 5, kGreen);
  }
  EXPECT_EQ(QColor(img.pixel(5, 10)), QColor(255, 0, 0));
  EXPECT_EQ(QColor(img.pixel(5, 5)), QColor(0, 128, 0));
}

TEST(QtCanvas, DrawsATrackAndItsLabel) {
  QImage img(400, 300, QImage::Format_RGB32);
  img.fill(Qt::white);
  {
    QtCanvas c(&img);
    TScaleScreen view(&c);
    view.FitWindow(0, -50, 230, 50);
    TZefStraight t(230, 5, 30, 9, 16.5, 1);
    t.AddItem(std::make_unique<TZefConnect>(nullptr, 0, 40, 30, 0, nullptr));  // clear of the sleepers
    t.AddItem(std::make_unique<TZefName>("24230", 115, 20));
    t.Draw(view);
  }
  int dark = 0, green = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const QColor p = img.pixel(x, y);
      if (p == QColor(0, 128, 0))
        ++green;
      else if (p.lightness() < 128)
        ++dark;
    }
  EXPECT_GT(dark, 500);  // rails, sleepers and the label
  EXPECT_GT(green, 10);  // the free end's bar
}

// Deleting a track erases it by drawing it again in white: nothing of it, its label included, may
// stay on the screen, at the zoom of a whole plan or close up.
TEST(QtCanvas, AnErasedTrackLeavesNothingBehind) {
  for (double width : {230.0, 800.0, 3000.0}) {
    QImage img(400, 300, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
      QtCanvas c(&img);
      TScaleScreen view(&c);
      view.FitWindow(0, -width / 4, width, width / 4);
      for (int mode : {0, 1, 2}) {
        view.DrawMode = mode;
        TZefStraight t(188.3, 5, 30, 9, 16.5, 1);
        t.AddItem(std::make_unique<TZefConnect>(nullptr, 0, 0, 30, 0, nullptr));
        t.AddItem(std::make_unique<TZefConnect>(nullptr, 188.3, 0, 30, 3.14159265358979, nullptr));
        t.AddItem(std::make_unique<TZefName>("24188", 94, 0));
        c.pen.color = c.font.color = 0x804040;
        t.Draw(view);
        t.DrawSelected(view);
        t.DrawSelected(view);
        t.Erase(view);
      }
    }
    int marked = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x)
        if (img.pixel(x, y) != qRgb(255, 255, 255)) ++marked;
    EXPECT_EQ(marked, 0) << "window " << width << " mm wide";
  }
}

// A text of the longest kind erased at the deepest zoom: its box is far larger than any image, but
// only the part that can be seen is ever worked on.
TEST(QtCanvas, ErasingAHugeTextAtADeepZoomStaysWithinTheImage) {
  QImage img(400, 300, QImage::Format_RGB32);
  img.fill(Qt::white);
  {
    QtCanvas c(&img);
    TScaleScreen view(&c);
    view.FitWindow(0, -0.5, 2, 0.5);  // a few micrometres a pixel
    TZefText text(std::string(255, 'W'), 1, 0);
    text.Size = 30;
    c.pen.mode = PenMode::Copy;
    c.font.color = kBlack;
    text.Draw(view);
    text.Erase(view);
  }
  int marked = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) marked += img.pixel(x, y) != qRgb(255, 255, 255);
  EXPECT_EQ(marked, 0);
}

// A selected filled shape shows its edges inverted, and what it is stays visible inside: the
// inverting pen never fills it into a block.
TEST(QtCanvas, ASelectedFilledShapeKeepsItsInsideVisible) {
  QImage img(200, 200, QImage::Format_RGB32);
  img.fill(Qt::white);
  {
    QtCanvas c(&img);
    TScaleScreen view(&c);
    view.FitWindow(0, 0, 100, 100);
    std::vector<TZefPoint> corners{{kBlack, 20, 20}, {kBlack, 80, 20}, {kBlack, 80, 80}, {kBlack, 20, 80}};
    TZefSet set;
    set.AddItem(std::make_unique<TZefFillPoly>(corners, 0, 0x00C000, kBlack, 1));
    set.Draw(view);
    set.DrawSelected(view);
  }
  // The middle keeps the fill colour.
  EXPECT_EQ(img.pixel(100, 100) & 0xFFFFFF, qRgb(0, 0xC0, 0) & 0xFFFFFF);
}

}  // namespace
}  // namespace zefkon
