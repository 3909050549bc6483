// The view: world-to-screen arithmetic, snapping, fitting, scrolling and the drawing primitives.
#include "model/view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <set>
#include <utility>
#include <vector>

#include "model/geometry.h"
#include "model_helpers.h"

namespace zefkon {
namespace {

using testing::RecordingCanvas;
using testing::Scene;

TEST(ViewTransform, InitialWindowMapsCentreAndCorners) {
  RecordingCanvas canvas;
  TScaleScreen view(&canvas);
  int sx, sy;
  view.WorldToScreen(0, 0, sx, sy);
  EXPECT_EQ(sx, 320);
  EXPECT_EQ(sy, 240);
  view.WorldToScreen(-100, 100, sx, sy);  // Y points up in the world, down on screen
  EXPECT_EQ(sx, 0);
  EXPECT_EQ(sy, 0);
  view.WorldToScreen(100, -100, sx, sy);
  EXPECT_EQ(sx, 640);
  EXPECT_EQ(sy, 480);
}

TEST(ViewTransform, WorldToScreenRoundsTiesToEvenAndClamps) {
  // Window (0, 0)..(640, 480) on 640 x 480: sx = X and sy = 480 - Y exactly.
  Scene s(0, 0, 640, 480);
  struct Case {
    double world;
    int screen;
  } xs[] = {
      {0.5, 0},      {1.5, 2},         {2.5, 2},          {2.5000001, 3},      {-0.5, 0},
      {-1.5, -2},    {32767.4, 32767}, {32767.5, 32767},  {-32768.5, -32768},  {-32769, -32768},
      {1e12, 32767}, {-1e12, -32768},  {INFINITY, 32767}, {-INFINITY, -32768},
  };
  for (const Case& c : xs) {
    int sx, sy;
    s.view.WorldToScreen(c.world, 240, sx, sy);
    EXPECT_EQ(sx, c.screen) << c.world;
    // The same rounding and clamping holds for Y, which runs the other way.
    s.view.WorldToScreen(0, 480 - c.world, sx, sy);
    EXPECT_EQ(sy, c.screen) << c.world;
  }
}

// The rounding without a library call gives nearbyint's answer for every value: halves, the
// neighbours of halves, the clamping bounds, values beyond them, and the undefined one.
TEST(ViewTransform, RoundClamp16GivesNearbyintsAnswerEverywhere) {
  const auto reference = [](double v) {
    if (std::isnan(v)) return -32768;
    v = std::nearbyint(v);
    return v < -32768 ? -32768 : v > 32767 ? 32767 : static_cast<int>(v);
  };
  std::vector<double> values{NAN, INFINITY, -INFINITY, 0.0, -0.0, 1e300, -1e300, 4503599627370497.0};
  for (int i = -33000; i <= 33000; i += 7)
    for (double f : {0.0, 0.5, -0.5, 0.25, 0.75})
      for (double v : {i + f, std::nextafter(i + f, 1e9), std::nextafter(i + f, -1e9)}) values.push_back(v);
  for (double v : values) EXPECT_EQ(RoundClamp16(v), reference(v)) << v;
}

// A line whose ends lie beyond the 16-bit pixel range (a long edge on a fine printer page) keeps
// its slope: it is cut where it leaves the range, not squashed against it coordinate by coordinate.
TEST(ViewTransform, ALineBeyondThePixelRangeKeepsItsSlope) {
  Scene s(0, 0, 640, 480);  // one pixel a millimetre
  struct Case {
    double x1, y1, x2, y2;
  };
  for (const Case c : {Case{100, 100, 100100, 60100}, Case{-90000, 240, 90000, 250}, Case{320, -70000, 330, 70000},
                       Case{600, 400, -50000, 40000}}) {
    s.canvas.segments.clear();
    s.view.DrawLine(c.x1, c.y1, c.x2, c.y2);
    ASSERT_EQ(s.canvas.segments.size(), 1u) << c.x1 << ", " << c.y1;
    const testing::Segment& g = s.canvas.segments[0];
    // The drawn segment lies on the line: its ends' offsets across it stay under a pixel.
    const double dx = c.x2 - c.x1, dy = -(c.y2 - c.y1), len = std::hypot(dx, dy);
    for (auto [px, py] : {std::pair{g.x1, g.y1}, std::pair{g.x2, g.y2}}) {
      const double ox = px - c.x1, oy = py - (480 - c.y1);
      EXPECT_LT(std::fabs(ox * dy - oy * dx) / len, 1.0) << c.x1 << ", " << c.y1 << " → " << px << ", " << py;
    }
  }
  // Within the range nothing changes: the ends are converted as they are.
  s.canvas.segments.clear();
  s.view.DrawLine(10, 20, 30000, 400);
  ASSERT_EQ(s.canvas.segments.size(), 1u);
  EXPECT_TRUE(testing::SameSegment(s.canvas.segments[0], s.Px(10, 20), s.Px(30000, 400)));
}

TEST(ViewTransform, ScreenToWorldInvertsTheMapping) {
  RecordingCanvas canvas({10, 20, 410, 220});
  TScaleScreen view(&canvas);
  view.SetWindow(-50, 0, 150, 100);  // 2 pixels per millimetre both ways
  struct Case {
    int sx, sy;
    double x, y;
  } cases[] = {{10, 20, -50, 100}, {410, 220, 150, 0}, {110, 120, 0, 50}, {11, 21, -49.5, 99.5}};
  for (const Case& c : cases) {
    double x, y;
    view.ScreenToWorld(c.sx, c.sy, x, y);
    EXPECT_DOUBLE_EQ(x, c.x);
    EXPECT_DOUBLE_EQ(y, c.y);
    int sx, sy;
    view.WorldToScreen(x, y, sx, sy);
    EXPECT_EQ(sx, c.sx);
    EXPECT_EQ(sy, c.sy);
  }
}

TEST(ViewTransform, LengthToPixelsScalesAndRoundsTiesToEven) {
  Scene s(0, 0, 640, 480);
  EXPECT_EQ(s.view.LengthToPixels(10), 10);
  EXPECT_EQ(s.view.LengthToPixels(2.5), 2);
  EXPECT_EQ(s.view.LengthToPixels(3.5), 4);
  EXPECT_EQ(s.view.LengthToPixels(-2.5), -2);
  RecordingCanvas canvas;
  TScaleScreen initial(&canvas);  // 200 mm on 640 pixels
  EXPECT_EQ(initial.LengthToPixels(10), 32);
  EXPECT_EQ(initial.LengthToPixels(1), 3);
}

TEST(ViewTransform, SnapToGridRoundsHalvesAwayFromZero) {
  struct Case {
    double in, grid, out;
  } cases[] = {
      {14.9, 10, 10}, {15, 10, 20},  {-15, 10, -20},   {-14.9, 10, -10}, {0, 10, 0},
      {4.9, 10, 0},   {-4.9, 10, 0}, {0.25, 0.5, 0.5}, {123, 1, 123},    {-0.74, 0.5, -0.5},
  };
  for (const Case& c : cases) {
    double x = c.in, y = -c.in;
    TScaleScreen::SnapToGrid(x, y, c.grid, c.grid);
    EXPECT_DOUBLE_EQ(x, c.out) << c.in;
    EXPECT_DOUBLE_EQ(y, -c.out) << c.in;
  }
  // Each axis keeps its own grid.
  double x = 14, y = 14;
  TScaleScreen::SnapToGrid(x, y, 10, 4);
  EXPECT_DOUBLE_EQ(x, 10);
  EXPECT_DOUBLE_EQ(y, 16);
}

TEST(ViewWindow, SetWindowTakesThePixelRectangleFromTheClipRect) {
  RecordingCanvas canvas({5, 6, 305, 206});
  TScaleScreen view(&canvas);
  view.SetWindow(1, 2, 3, 4);
  double a, b, c, d;
  view.GetWindow(a, b, c, d);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  EXPECT_EQ(c, 3);
  EXPECT_EQ(d, 4);
  EXPECT_EQ(view.ScreenLeft, 5);
  EXPECT_EQ(view.ScreenTop, 6);
  EXPECT_EQ(view.ScreenRight, 305);
  EXPECT_EQ(view.ScreenBottom, 206);
}

TEST(ViewWindow, ScrollingMovesByAQuarterOfTheWindow) {
  struct Case {
    void (TScaleScreen::*scroll)();
    double minX, minY, maxX, maxY;
  } cases[] = {
      {&TScaleScreen::ScrollLeft, -60, 0, 20, 40},
      {&TScaleScreen::ScrollRight, -20, 0, 60, 40},
      {&TScaleScreen::ScrollDown, -40, -10, 40, 30},
      {&TScaleScreen::ScrollUp, -40, 10, 40, 50},
  };
  for (const Case& c : cases) {
    RecordingCanvas canvas({0, 0, 320, 160});
    TScaleScreen view(&canvas);
    view.MinX = -40, view.MinY = 0, view.MaxX = 40, view.MaxY = 40;
    (view.*c.scroll)();
    EXPECT_DOUBLE_EQ(view.MinX, c.minX);
    EXPECT_DOUBLE_EQ(view.MinY, c.minY);
    EXPECT_DOUBLE_EQ(view.MaxX, c.maxX);
    EXPECT_DOUBLE_EQ(view.MaxY, c.maxY);
    EXPECT_EQ(view.ScreenRight, 320);  // taken from the canvas on the way
    EXPECT_EQ(view.ScreenBottom, 160);
  }
}

struct FitCase {
  const char* name;
  DeviceMetrics metrics;
  PixelRect clip;
  double x1, y1, x2, y2;
  double minX, minY, maxX, maxY;
};

void PrintTo(const FitCase& c, std::ostream* os) { *os << c.name; }

class FitWindowTest : public ::testing::TestWithParam<FitCase> {};

TEST_P(FitWindowTest, ShowsTheRectangleWithEqualScale) {
  const FitCase& c = GetParam();
  RecordingCanvas canvas(c.clip);
  canvas.metrics = c.metrics;
  TScaleScreen view(&canvas);
  view.FitWindow(c.x1, c.y1, c.x2, c.y2);
  EXPECT_NEAR(view.MinX, c.minX, 1e-9);
  EXPECT_NEAR(view.MinY, c.minY, 1e-9);
  EXPECT_NEAR(view.MaxX, c.maxX, 1e-9);
  EXPECT_NEAR(view.MaxY, c.maxY, 1e-9);
  EXPECT_EQ(view.ScreenLeft, c.clip.left);
  EXPECT_EQ(view.ScreenBottom, c.clip.bottom);
}

// k is the world width per world height of the pixel rectangle: 640/480 with
// square pixels. The second margin is taken from the already widened side, so
// a 100 mm wide rectangle becomes -10..111.
INSTANTIATE_TEST_SUITE_P(
    View, FitWindowTest,
    ::testing::Values(
        FitCase{"Wide", {}, {0, 0, 640, 480}, 0, 0, 100, 50, -10, -20.375, 111, 70.375},
        FitCase{"WideCornersSwapped", {}, {0, 0, 640, 480}, 100, 50, 0, 0, -10, -20.375, 111, 70.375},
        FitCase{"Tall", {}, {0, 0, 640, 480}, 0, 0, 50, 100, -55.0 - 2.0 / 3, -10, 105.0 + 2.0 / 3, 111},
        FitCase{"TallCornersSwapped", {}, {0, 0, 640, 480}, 50, 0, 0, 100, -55.0 - 2.0 / 3, -10, 105.0 + 2.0 / 3, 111},
        // Pixels 0.25 mm wide and 0.5 mm high: k = 640 * 0.5 / 480 = 2/3.
        FitCase{"NonSquarePixels", {200, 100, 800, 200}, {0, 0, 640, 480}, 0, 0, 100, 50, -10, -65.75, 111, 115.75},
        // A pixel rectangle without height counts as square: k = 1.
        FitCase{"FlatScreen", {}, {0, 0, 640, 0}, 0, 0, 100, 50, -10, -35.5, 111, 85.5},
        // An upside-down pixel rectangle gives a negative k and an inverted
        // window; its fallback is inverted too, so the previous window stays.
        FitCase{"InvertedKeepsThePreviousWindow", {}, {0, 480, 640, 0}, 0, 0, 100, 50, -100, -100, 100, 100}),
    [](const ::testing::TestParamInfo<FitCase>& i) { return std::string(i.param.name); });

TEST(ViewWindow, ASinglePointGetsAWindowAroundIt) {
  RecordingCanvas canvas({0, 0, 640, 480});
  TScaleScreen view(&canvas);
  view.FitWindow(5, 5, 5, 5);
  EXPECT_GT(view.MaxX - view.MinX, 1.0);
  EXPECT_GT(view.MaxY - view.MinY, 1.0);
  EXPECT_NEAR((view.MinX + view.MaxX) / 2, 5, 1e-9);
  int sx, sy;
  view.WorldToScreen(5, 5, sx, sy);
  EXPECT_NEAR(sx, 320, 1);
}

// A window the pixel arithmetic cannot hold (from a hostile plan or a runaway
// zoom) is refused and the previous one stays; a usable one is taken.
TEST(ViewWindow, UnusableWindowsAreRefusedAndThePreviousOneStays) {
  const double inf = INFINITY, nan = NAN;
  struct Case {
    const char* what;
    double x1, y1, x2, y2;
    bool taken;
    bool fitTaken;  // fitting falls back to a unit window at the origin when its arithmetic fails
  } cases[] = {
      {"denormal extent", 0, 0, 1e-310, 1e-310, false, false},
      {"nanometre-sized plan", 0, 0, 1e-12, 1e-12, false, false},
      {"infinite corner", 0, 0, inf, 10, false, true},
      {"undefined corner", nan, 0, 10, 10, false, true},
      {"spans the doubles", -1e300, -1e300, 1e300, 1e300, false, false},
      {"far away but small", 1e9, 1e9, 1e9 + 100, 1e9 + 50, true, true},
      {"a millimetre", 0, 0, 1, 1, true, true},
  };
  for (const Case& c : cases) {
    for (bool fit : {true, false}) {
      RecordingCanvas canvas({0, 0, 640, 480});
      TScaleScreen view(&canvas);
      view.SetWindow(-7, -5, 7, 5);
      if (fit)
        view.FitWindow(c.x1, c.y1, c.x2, c.y2);
      else
        view.SetWindow(c.x1, c.y1, c.x2, c.y2);
      const bool kept = view.MinX == -7 && view.MinY == -5 && view.MaxX == 7 && view.MaxY == 5;
      EXPECT_EQ(!kept, fit ? c.fitTaken : c.taken) << c.what << (fit ? " (fit)" : " (set)");
      EXPECT_TRUE(TScaleScreen::UsableWindow(view.MinX, view.MinY, view.MaxX, view.MaxY)) << c.what;
    }
  }
}

TEST(ViewWindow, FittedWindowHasTheScreensProportions) {
  RecordingCanvas canvas({0, 0, 800, 200});
  canvas.metrics = {300, 100, 1200, 800};  // k0 = 0.25 * 8 = 2
  TScaleScreen view(&canvas);
  view.FitWindow(-30, 7, 45, 91);
  EXPECT_NEAR((view.MaxX - view.MinX) / (view.MaxY - view.MinY), 800.0 * 2 / 200, 1e-9);
  // The rectangle is tall for this screen: its height gets the margins and
  // the width is centred on it.
  EXPECT_NEAR((view.MinX + view.MaxX) / 2, 7.5, 1e-9);
  EXPECT_NEAR(view.MinY, 7 - 8.4, 1e-9);
  EXPECT_NEAR(view.MaxY, 91 + 9.24, 1e-9);
}

TEST(ViewDraw, DrawLineIsSkippedWhenNoCoordinateLiesInsideOrItLiesWhollyBeyondOneEdge) {
  // Window (-100, -100)..(100, 100).
  struct Case {
    double x1, y1, x2, y2;
    bool drawn;
  } cases[] = {
      {-50, -50, 50, 50, true},      {-500, 0, 500, 0, true},      // X outside, Y inside
      {0, -500, 0, 500, true},       {-500, 50, 500, 500, true},  // one Y inside is enough
      {-500, 50, -400, 500, false},   // one Y inside, but wholly left of the window: no pixel to draw
      {-500, -500, 500, 500, false},  // crosses the window, yet no coordinate lies strictly inside
      {100, 100, 200, 200, false},    // on the border is not inside
      {-100, -100, 100, 100, false}, {150, -150, 300, -300, false},
  };
  for (const Case& c : cases) {
    RecordingCanvas canvas;
    TScaleScreen view(&canvas);
    view.DrawLine(c.x1, c.y1, c.x2, c.y2);
    ASSERT_EQ(canvas.segments.size(), c.drawn ? 1u : 0u) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
    if (!c.drawn) continue;
    int ax, ay, bx, by;
    view.WorldToScreen(c.x1, c.y1, ax, ay);
    view.WorldToScreen(c.x2, c.y2, bx, by);
    EXPECT_TRUE(testing::SameSegment(canvas.segments[0], {ax, ay}, {bx, by}));
  }
}

TEST(ViewDraw, DrawArcDrawsTwentyChordsAfterAZeroLengthOne) {
  struct Case {
    double r, sweep, endX, endY;
  } cases[] = {
      {100, kPi / 2, 200, 200},  // left turn about (100, 200)
      {-100, -kPi / 2, 200, 0},  // negative radius and sweep: right turn about (100, 0)
      {50, kPi, 100, 200},       // half circle
  };
  for (const Case& c : cases) {
    Scene s(0, -240, 640, 240);
    s.view.DrawArc(100, 100, 0, c.r, c.sweep);
    ASSERT_EQ(s.canvas.segments.size(), 21u);
    const auto& first = s.canvas.segments[0];
    EXPECT_EQ(first.x1, first.x2);
    EXPECT_EQ(first.y1, first.y2);
    EXPECT_TRUE(testing::SameSegment(first, s.Px(100, 100), s.Px(100, 100)));
    const double cx = 100, cy = 100 + c.r;
    for (int i = 0; i <= 20; ++i) {
      const double a = i * c.sweep / 20;
      const auto p = s.Px(cx + c.r * std::sin(a), cy - c.r * std::cos(a));
      EXPECT_EQ(s.canvas.segments[i].x2, p.x) << i;
      EXPECT_EQ(s.canvas.segments[i].y2, p.y) << i;
      if (i > 0) {  // the chords join up
        EXPECT_EQ(s.canvas.segments[i].x1, s.canvas.segments[i - 1].x2);
        EXPECT_EQ(s.canvas.segments[i].y1, s.canvas.segments[i - 1].y2);
      }
    }
    EXPECT_EQ(s.canvas.segments[20].x2, s.Px(c.endX, c.endY).x);
    EXPECT_EQ(s.canvas.segments[20].y2, s.Px(c.endX, c.endY).y);
  }
}

TEST(ViewDraw, DrawCircleDrawsThirtyChordsClosedAtTheStart) {
  Scene s(0, -240, 640, 240);
  s.view.DrawCircle(300, 0, 100);
  ASSERT_EQ(s.canvas.segments.size(), 31u);
  EXPECT_EQ(s.canvas.moves, 1);
  // The first line-to goes to the start point itself.
  EXPECT_TRUE(testing::SameSegment(s.canvas.segments[0], s.Px(400, 0), s.Px(400, 0)));
  for (int i = 0; i <= 30; ++i) {
    const auto p = s.Px(300 + 100 * std::cos(i * kTwoPi / 30), 100 * std::sin(i * kTwoPi / 30));
    EXPECT_EQ(s.canvas.segments[i].x2, p.x) << i;
    EXPECT_EQ(s.canvas.segments[i].y2, p.y) << i;
  }
  EXPECT_EQ(s.canvas.segments[30].x2, 400);
  EXPECT_EQ(s.canvas.segments[30].y2, 240);
}

// A canvas that keeps arcs whole (as a vector file does) and records what it is given.
class ArcKeepingCanvas : public RecordingCanvas {
 public:
  struct ArcCall {
    double cx, cy, r, start, sweep;
  };
  std::vector<ArcCall> arcs;
  bool Arc(double cx, double cy, double r, double start, double sweep) override {
    arcs.push_back({cx, cy, r, start, sweep});
    return true;
  }
};

// The arc the canvas gets runs through the very points the chords join, in the canvas's pixels;
// on pixels that are not square (where a circle is an ellipse) the chords are drawn as before.
TEST(ViewDraw, ACanvasThatKeepsArcsGetsTheArcTheChordsStandFor) {
  struct Case {
    const char* what;
    double minX, minY, maxX, maxY;  // the window on 640 x 480 pixels
    bool circle;
    double x0, y0, a0, r, sweep;  // DrawArc's start, direction, radius and sweep; a circle's centre and radius
    bool kept;
  };
  const Case cases[] = {
      {"left turn", 0, -240, 640, 240, false, 100, 100, 0, 100, kPi / 2, true},
      {"right turn (negative radius and sweep)", 0, -240, 640, 240, false, 100, 100, 0, -100, -kPi / 2, true},
      {"turned start, half a pixel per mm", -200, -300, 1080, 660, false, 50, 20, 2.2, 300, 0.7, true},
      {"backwards: positive radius, negative sweep", 0, -240, 640, 240, false, 300, 0, 1, 80, -1.2, true},
      {"circle", 0, -240, 640, 240, true, 300, 0, 0, 100, 0, true},
      {"circle of negative radius", 0, -240, 640, 240, true, 300, 0, 0, -100, 0, true},
      {"pixels twice as high as wide", 0, -480, 640, 480, false, 100, 100, 0, 100, kPi / 2, false},
      {"circle on pixels twice as high as wide", 0, -480, 640, 480, true, 300, 0, 0, 100, 0, false},
      {"radius zero", 0, -240, 640, 240, false, 100, 100, 0, 0, kPi / 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ArcKeepingCanvas canvas;
    TScaleScreen view(&canvas);
    view.SetWindow(c.minX, c.minY, c.maxX, c.maxY);
    RecordingCanvas chordCanvas;
    TScaleScreen chordView(&chordCanvas);
    chordView.SetWindow(c.minX, c.minY, c.maxX, c.maxY);
    if (c.circle) {
      view.DrawCircle(c.x0, c.y0, c.r);
      chordView.DrawCircle(c.x0, c.y0, c.r);
    } else {
      view.DrawArc(c.x0, c.y0, c.a0, c.r, c.sweep);
      chordView.DrawArc(c.x0, c.y0, c.a0, c.r, c.sweep);
    }
    if (!c.kept) {
      EXPECT_TRUE(canvas.arcs.empty());
      EXPECT_EQ(canvas.segments.size(), chordCanvas.segments.size());
      continue;
    }
    ASSERT_EQ(canvas.arcs.size(), 1u);
    EXPECT_TRUE(canvas.segments.empty()) << "no chords besides the arc";
    const ArcKeepingCanvas::ArcCall& a = canvas.arcs[0];
    EXPECT_GT(a.r, 0);
    // Every chord's end lies on the arc, at the angle that divides the sweep as the chords do.
    const size_t n = chordCanvas.segments.size();
    ASSERT_GT(n, 20u);
    for (size_t i = 0; i < n; ++i) {
      const double t = a.start + a.sweep * static_cast<double>(i) / static_cast<double>(n - 1);
      const testing::Segment& chord = chordCanvas.segments[i];
      EXPECT_NEAR(a.cx + a.r * std::cos(t), chord.x2, 0.51) << i;
      EXPECT_NEAR(a.cy - a.r * std::sin(t), chord.y2, 0.51) << i;
    }
    EXPECT_NEAR(std::fabs(a.sweep), c.circle ? kTwoPi : std::fabs(c.sweep), 1e-12);
  }
}

TEST(ViewDraw, DrawCrossAndDrawRectWorkInPixels) {
  Scene s;
  s.view.DrawCross(10, 20);  // pixel (110, 220)
  ASSERT_EQ(s.canvas.segments.size(), 2u);
  EXPECT_TRUE(testing::SameSegment(s.canvas.segments[0], {107, 220}, {113, 220}));
  EXPECT_TRUE(testing::SameSegment(s.canvas.segments[1], {110, 217}, {110, 223}));
  s.canvas.Clear();
  // Far outside the window: a rectangle is not culled, its corners are clamped.
  s.view.DrawRect(0, 0, 1e9, 10);
  ASSERT_EQ(s.canvas.segments.size(), 4u);
  EXPECT_TRUE(testing::SameSegment(s.canvas.segments[0], {100, 240}, {32767, 240}));
  EXPECT_TRUE(testing::SameSegment(s.canvas.segments[1], {32767, 240}, {32767, 230}));
  EXPECT_TRUE(testing::SameSegment(s.canvas.segments[2], {32767, 230}, {100, 230}));
  EXPECT_TRUE(testing::SameSegment(s.canvas.segments[3], {100, 230}, {100, 240}));
}

TEST(ViewDraw, TextPlacement) {
  Scene s;
  s.canvas.font.height = 11;
  s.view.TextAt("abc", 10, 20);
  s.view.TextCentered("abc", 10, 20);  // 18 pixels wide, 11 high
  ASSERT_EQ(s.canvas.texts.size(), 2u);
  EXPECT_EQ(s.canvas.texts[0].x, 110);
  EXPECT_EQ(s.canvas.texts[0].y, 220);
  EXPECT_EQ(s.canvas.texts[1].x, 110 - 9);
  EXPECT_EQ(s.canvas.texts[1].y, 220 - 5);  // integer half
}

TEST(ViewGrid, DotsAtEveryGridPointOnePixelPastTheLast) {
  // One pixel per millimetre; window (0, 0)..(640, 480).
  Scene s(0, 0, 640, 480);
  s.view.DrawGridDots(10, 20);
  std::set<std::pair<int, int>> dots;
  for (auto& p : s.canvas.pixels) dots.insert({p.x, p.y});
  EXPECT_EQ(s.canvas.pixels.size(), dots.size()) << "no dot twice";
  EXPECT_EQ(dots.size(), 65u * 25u);
  for (auto& [x, y] : dots) {
    EXPECT_EQ(x % 10, 0);
    EXPECT_EQ(y % 20, 0);
  }
  EXPECT_TRUE(dots.count({0, 480}));
  EXPECT_TRUE(dots.count({640, 0}));
}

TEST(ViewGrid, FirstColumnIsTheTruncatedMultiple) {
  // Window (-95, -45)..(545, 435): the first column is Int(-95/30)*30 = -90,
  // the first row Int(-45/30)*30 = -30, the last Int(545/30)*30 = 540 and Int(435/30)*30 = 420.
  Scene s(-95, -45, 545, 435);
  s.view.DrawGridDots(30, 30);
  std::set<int> xs, ys;
  for (auto& p : s.canvas.pixels) xs.insert(p.x), ys.insert(p.y);
  EXPECT_EQ(*xs.begin(), s.Px(-90, 0).x);
  EXPECT_EQ(*xs.rbegin(), s.Px(540, 0).x);
  EXPECT_EQ(xs.size(), 22u);
  EXPECT_EQ(*ys.rbegin(), s.Px(0, -30).y);
  EXPECT_EQ(*ys.begin(), s.Px(0, 420).y);
  EXPECT_EQ(ys.size(), 16u);
}

TEST(ViewGrid, NothingWhenAStepIsNotWiderThanGridMinPixels) {
  struct Case {
    double gx, gy;
    int minPixels;
    bool drawn;
  } cases[] = {
      {5, 50, 5, false},  // 5 pixels is not more than 5
      {50, 5, 5, false},  {6, 6, 5, true},    {10, 10, 10, false},
      {11, 11, 10, true}, {2, 2, 1, true},    {5.4, 50, 5, false},  // 5.4 pixels, but the screen shows 5
      {5.5, 50, 5, true},                                           // rounds to 6
      {1, 1, 0, true},    {0.4, 1, 0, false},                       // nothing below one whole pixel
      {1, 1, -3, true},
  };
  for (const Case& c : cases) {
    Scene s(0, 0, 640, 480);
    s.view.GridMinPixels = c.minPixels;
    s.view.DrawGridDots(c.gx, c.gy);
    EXPECT_EQ(!s.canvas.pixels.empty(), c.drawn) << c.gx << " " << c.gy << " " << c.minPixels;
  }
}

// The threshold is the rounded screen distance between (0, 0) and (GX, GY), so
// where the origin falls between pixels matters.
TEST(ViewGrid, ThresholdIsTheRoundedScreenDistanceFromTheOrigin) {
  struct Case {
    double minX, gx;
    bool drawn;
    double minY = 0, gy = 10;
  } cases[] = {
      {0, 5, false},      // 0 -> 0, 5 -> 5
      {-0.5, 5, true},    // 0.5 -> 0 and 5.5 -> 6 (ties to even): 6 pixels
      {-1.5, 5, false},   // 1.5 -> 2 and 6.5 -> 6: 4 pixels
      {0.4, 5.3, false},  // -0.4 -> 0 and 4.9 -> 5, though the step is 5.3
      // The same per axis downwards (Y flips): the origin at 480 - minY.
      {0, 50, false, 0, 5},       // 480 and 475: 5 pixels
      {0, 50, true, -0.5, 5},     // 479.5 -> 480 and 474.5 -> 474: 6 pixels
      {0, 50, false, -1.5, 5},    // 478.5 -> 478 and 473.5 -> 474: 4 pixels
      {0, 50, false, 0.4, 5.3},   // 480.4 -> 480 and 475.1 -> 475: 5 pixels
  };
  for (const Case& c : cases) {
    Scene s(c.minX, c.minY, c.minX + 640, c.minY + 480);
    s.view.GridMinPixels = 5;
    s.view.DrawGridDots(c.gx, c.gy);
    EXPECT_EQ(!s.canvas.pixels.empty(), c.drawn) << c.minX << " " << c.gx << " " << c.minY << " " << c.gy;
  }
}

// However the window and grid came about, the number of dots stays within what
// the screen can show.
TEST(ViewGrid, DotCountIsBoundedByTheScreen) {
  struct Case {
    double minX, minY, maxX, maxY, gx, gy;
  } cases[] = {
      {1e15, 1e15, 1e15 + 640, 1e15 + 480, 10, 10},  // the step vanishes against the coordinates
      {-1e300, -1e300, 1e300, 1e300, 1e-300, 1e-300},
      {0, 0, 1e-300, 1e-300, 1e-310, 1e-310},
      {0, 0, 640, 480, 1e-300, 1e-300},
  };
  for (const Case& c : cases) {
    Scene s;
    s.view.MinX = c.minX, s.view.MinY = c.minY, s.view.MaxX = c.maxX, s.view.MaxY = c.maxY;
    s.view.GridMinPixels = 0;
    s.view.DrawGridDots(c.gx, c.gy);
    EXPECT_LE(s.canvas.pixels.size(), (2u * 640 + 4) * (2u * 480 + 4)) << c.minX << " " << c.gx;
  }
}

}  // namespace
}  // namespace zefkon
