// The plan window's picture: detail finer than a pixel drawn as it looks, its lines handed to the
// painter together, is the same picture to the eye; every other canvas draws line by line.
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <random>

#include "model/view.h"
#include "render/renderer.h"
#include "support/plan_factory.h"
#include "support/recording_canvas.h"
#include "ui/qt_canvas.h"

namespace zefkon {
namespace {

// A canvas that draws every line at once, as the canvas did before it collected them.
class OneByOne : public QtCanvas {
 public:
  using QtCanvas::QtCanvas;
  void BeginBatch() override {}
};

// Pieces of every kind at every angle, on top of lines of joined pieces.
OwnedList MixedPlan() {
  OwnedList plan = testing::MakeMixedPlan(1500);
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> x(-500, 6500), y(-500, 2500), a(0, 6.3);
  for (int i = 0; i < 300; ++i) {
    std::unique_ptr<TZefTrackSet> t;
    switch (i % 6) {
      case 0: t = std::make_unique<TZefStraight>(230, 5, 30, 9, 16.5, 1); break;
      case 1: t = std::make_unique<TZefCurve>(-437, 0.52, 5, 30, 9, 16.5, 1); break;
      case 2: t = std::make_unique<TZefCross>(188, 0.26, 5, 30, 9, 16.5, 1); break;
      case 3: t = std::make_unique<TZefCSwitch>(437, 0.52, 30, 600, 0.4, 5, 30, 9, 16.5, 1); break;
      case 4: t = std::make_unique<TZefDSwitch>(188, 437, 0.39, 5, 30, 9, 16.5, 1); break;
      default: t = std::make_unique<TZefFlexTrack>(0, 0, 0, 500, 120, 0.5, 5, 30, 9, 16.5, 1); break;
    }
    const double px = x(rng), py = y(rng);
    t->MoveBy(px, py);
    t->RotateBy(px, py, a(rng));
    testing::SetOrigin(*t, px, py);
    plan.push_back(std::move(t));
  }
  return plan;
}

template <class CanvasType>
QImage Paint(const OwnedList& plan, double x1, double y1, double x2, double y2, bool asSeen) {
  QImage image(960, 540, QImage::Format_RGB32);
  image.fill(Qt::white);
  CanvasType canvas(&image);
  canvas.drawAsSeen = asSeen;
  TScaleScreen view(&canvas);
  view.FitWindow(x1, y1, x2, y2);
  RenderInput in;
  in.plan = &plan;
  in.layers.LayerColors.fill(kBlack);
  DrawPlan(view, in);
  return image;
}

struct Difference {
  double differing = 0;  // share of the image's pixels
  int stray = 0;         // inked pixels with no ink within two pixels in the other picture
};

Difference Compare(const QImage& a, const QImage& b) {
  const auto ink = [](const QImage& img, int x, int y) {
    return x >= 0 && y >= 0 && x < img.width() && y < img.height() && (img.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
  };
  const auto near = [&](const QImage& img, int x, int y) {
    for (int dy = -2; dy <= 2; ++dy)
      for (int dx = -2; dx <= 2; ++dx)
        if (ink(img, x + dx, y + dy)) return true;
    return false;
  };
  Difference d;
  long differ = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      if (a.pixel(x, y) != b.pixel(x, y)) ++differ;
      if ((ink(a, x, y) && !near(b, x, y)) || (ink(b, x, y) && !near(a, x, y))) ++d.stray;
    }
  d.differing = static_cast<double>(differ) / (a.width() * a.height());
  return d;
}

// Previews and printouts are drawn line by line; only the window collects its lines.
TEST(ScreenPicture, AnExactCanvasPaintsTheSamePixelsAsLineByLine) {
  const OwnedList plan = MixedPlan();
  for (double w : {7000.0, 900.0, 150.0}) {
    const QImage canvas = Paint<QtCanvas>(plan, -200, -200, -200 + w, -200 + w * 0.5625, false);
    const QImage alone = Paint<OneByOne>(plan, -200, -200, -200 + w, -200 + w * 0.5625, false);
    EXPECT_TRUE(canvas == alone) << "width " << w;
  }
}

// From far out (sleepers a fraction of a pixel apart, drawn as their band) through the zoom where
// they start to stand apart to close up (every line drawn): about 1 % of the pixels differ at
// most (1.1 % where this plan's random pieces pile up on its lines at 12 m across the window,
// under 0.8 % at every other zoom), and no line lies
// further from where the exact picture has one than the pixel or two by which a line's end may
// move (so no piece is missing, added or displaced).
TEST(ScreenPicture, DetailFinerThanAPixelLooksTheSameDrawnAsSeen) {
  const OwnedList plan = MixedPlan();
  for (double w : {30000.0, 20000.0, 12000.0, 7000.0, 4000.0, 2500.0, 1500.0, 900.0, 400.0, 150.0}) {
    const QImage exact = Paint<QtCanvas>(plan, -200, -200, -200 + w, -200 + w * 0.5625, false);
    const QImage seen = Paint<QtCanvas>(plan, -200, -200, -200 + w, -200 + w * 0.5625, true);
    const Difference d = Compare(exact, seen);
    EXPECT_LE(d.differing, w == 12000.0 ? 0.012 : 0.008) << "window " << w << " mm wide";
    EXPECT_EQ(d.stray, 0) << "window " << w << " mm wide";
    if (HasFailure()) {
      exact.save(QString("screen_exact_%1.png").arg(w));
      seen.save(QString("screen_seen_%1.png").arg(w));
    }
  }
}

// Only the window draws as seen: a canvas is exact unless told otherwise, so printouts, previews
// and recordings get every sleeper.
TEST(ScreenPicture, EveryOtherCanvasGetsEveryLine) {
  const OwnedList plan = testing::MakeMixedPlan(200);
  testing::RecordingCanvas exact({0, 0, 960, 540}), seen({0, 0, 960, 540});
  seen.drawAsSeen = true;
  for (testing::RecordingCanvas* c : {&exact, &seen}) {
    TScaleScreen view(c);
    view.FitWindow(0, 0, 12000, 640);  // sleepers 0.7 px apart
    RenderInput in;
    in.plan = &plan;
    DrawPlan(view, in);
  }
  EXPECT_FALSE(testing::RecordingCanvas().drawAsSeen);
  EXPECT_GT(exact.segments.size(), 3 * seen.segments.size());
}

}  // namespace
}  // namespace zefkon
