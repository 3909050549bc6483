// Small helpers the plan-model tests share: a view on a recording canvas and a
// track wrapper that remembers which track primitives it was asked to draw.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "model/tracks.h"
#include "model/view.h"
#include "support/recording_canvas.h"

namespace zefkon::testing {

// A 640 x 480 canvas showing the world window (-100, -240)..(540, 240): one
// pixel per millimetre, so world (x, y) lands on pixel (x + 100, 240 - y).
struct Scene {
  RecordingCanvas canvas;
  TScaleScreen view{&canvas};
  explicit Scene(double minX = -100, double minY = -240, double maxX = 540, double maxY = 240) {
    view.SetWindow(minX, minY, maxX, maxY);
  }
  PixelPoint Px(double x, double y) const {
    PixelPoint p;
    view.WorldToScreen(x, y, p.x, p.y);
    return p;
  }
};

inline bool SameSegment(const Segment& s, PixelPoint a, PixelPoint b) {
  return s.x1 == a.x && s.y1 == a.y && s.x2 == b.x && s.y2 == b.y;
}

// One call of a track drawing primitive, in world coordinates.
struct TrackCall {
  char kind;                    // 'S' straight, 'C' curve
  double x, y, a, size, sweep;  // size: length of a straight, radius of a curve
  double sw, sl, ss, tw, rw;
};

struct SleeperCall {
  double x, y, a, w, l;
};

// Wraps a track class and records the straights, curves and sleepers it draws,
// still drawing them on the canvas.
template <class Base>
class DrawSpy : public Base {
 public:
  using Base::Base;
  std::vector<TrackCall> calls;
  std::vector<SleeperCall> sleepers;

  void DrawStraightTrack(TScaleScreen& V, double X, double Y, double A, double L, double SW, double SL, double SS,
                         double TW, double RW) override {
    calls.push_back({'S', X, Y, A, L, 0, SW, SL, SS, TW, RW});
    Base::DrawStraightTrack(V, X, Y, A, L, SW, SL, SS, TW, RW);
  }
  void DrawCurvedTrack(TScaleScreen& V, double X, double Y, double A, double R, double Sweep, double SW, double SL,
                       double SS, double TW, double RW) override {
    calls.push_back({'C', X, Y, A, R, Sweep, SW, SL, SS, TW, RW});
    Base::DrawCurvedTrack(V, X, Y, A, R, Sweep, SW, SL, SS, TW, RW);
  }
  void DrawSleeper(TScaleScreen& V, double X, double Y, double A, double W, double L) override {
    sleepers.push_back({X, Y, A, W, L});
    Base::DrawSleeper(V, X, Y, A, W, L);
  }
};

// The expected part of a call: kind, start, direction, length or radius, sweep.
struct Expected {
  char kind;
  double x, y, a, size, sweep = 0;
};

inline void ExpectCalls(const std::vector<TrackCall>& actual, const std::vector<Expected>& expected,
                        double tol = 1e-9) {
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(::testing::Message() << "call " << i);
    EXPECT_EQ(actual[i].kind, expected[i].kind);
    EXPECT_NEAR(actual[i].x, expected[i].x, tol);
    EXPECT_NEAR(actual[i].y, expected[i].y, tol);
    EXPECT_NEAR(actual[i].a, expected[i].a, tol);
    EXPECT_NEAR(actual[i].size, expected[i].size, tol);
    EXPECT_NEAR(actual[i].sweep, expected[i].sweep, tol);
  }
}

// Angle difference folded into [0, 2pi).
inline double AngleMod(double a) {
  a = std::fmod(a, kTwoPi);
  return a < 0 ? a + kTwoPi : a;
}

}  // namespace zefkon::testing
