// The window leaves out what lies wholly outside it; nothing that reaches into it may go missing.
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <random>

#include "model/drawing.h"
#include "model/tracks.h"
#include "model/view.h"
#include "ui/qt_canvas.h"

namespace zefkon {
namespace {

// Drawn alone, a piece whose centre line passes through the window must leave a mark there, and
// a name whose letters reach into it too; many pieces and names around the window are left out.
TEST(ScreenCulling, WhatReachesIntoTheWindowIsDrawn) {
  std::mt19937 random(11);
  std::uniform_real_distribution<double> at(-1500, 1900), angle(-kPi, kPi), sweep(-6.3, 6.3), radius(5, 2000);
  int left = 0, drawn = 0;
  for (int i = 0; i < 600; ++i) {
    const double R = radius(random) * (i % 2 ? -1 : 1), S = sweep(random), A = angle(random);
    TZefCurve c(R, S, 5, 30, 9, 16.5, 1);
    c.X = at(random);
    c.Y = at(random);
    c.Angle = A;
    bool reaches = false;
    const double cx = c.X - R * std::sin(A), cy = c.Y + R * std::cos(A);
    for (int k = 0; k <= 2000 && !reaches; ++k) {
      const double a = A + S * k / 2000;
      const double x = cx + R * std::sin(a), y = cy - R * std::cos(a);
      reaches = x > 2 && x < 398 && y > 2 && y < 298;
    }
    for (int mode : {kDrawSymbolic, kDrawRealistic}) {
      QImage img(400, 300, QImage::Format_RGB32);
      img.fill(Qt::white);
      {
        QtCanvas canvas(&img);
        canvas.drawAsSeen = true;
        TScaleScreen view(&canvas);
        view.SetWindow(0, 0, 400, 300);
        view.DrawMode = mode;
        c.Draw(view);
      }
      bool marked = false;
      for (int py = 0; py < 300 && !marked; ++py)
        for (int px = 0; px < 400 && !marked; ++px) marked = img.pixel(px, py) != qRgb(255, 255, 255);
      if (reaches) EXPECT_TRUE(marked) << "curve " << i << " R " << R << " sweep " << S << " mode " << mode;
      (marked ? drawn : left) += 1;
    }
  }
  EXPECT_GT(left, 200);  // the test sees pieces left out, not only drawn ones
  EXPECT_GT(drawn, 50);

  // Names anchored outside the window whose centred letters reach in, or just do not: the window
  // shows each exactly as the letters drawn straight onto it.
  int namesShown = 0;
  for (double x : {-70.0, -45.0, -30.0, 150.0, 430.0, 445.0, 470.0})
    for (double y : {-20.0, -8.0, 150.0, 308.0, 320.0}) {
      QImage img(400, 300, QImage::Format_RGB32), direct(400, 300, QImage::Format_RGB32);
      img.fill(Qt::white);
      direct.fill(Qt::white);
      TZefName name("Gleis 4711", x, y);
      for (QImage* target : {&img, &direct}) {
        QtCanvas canvas(target);
        canvas.drawAsSeen = true;
        TScaleScreen view(&canvas);
        view.SetWindow(0, 0, 400, 300);
        view.TextSize = 2;
        if (target == &img) {
          name.Draw(view);
        } else {
          canvas.font.height = view.LengthToPixels(10 * view.TextSize);
          int sx, sy;
          view.WorldToScreen(x, y, sx, sy);
          canvas.TextOut(sx - canvas.TextWidth(name.Text) / 2, sy - canvas.TextHeight(name.Text) / 2, name.Text);
        }
      }
      EXPECT_EQ(img, direct) << "name at " << x << ", " << y;
      QImage blank(400, 300, QImage::Format_RGB32);
      blank.fill(Qt::white);
      namesShown += direct != blank;
    }
  EXPECT_GT(namesShown, 3);  // some reach in, some not
  EXPECT_LT(namesShown, 30);
}

}  // namespace
}  // namespace zefkon
