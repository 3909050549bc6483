// The view: maps the world (mm, Y up) onto a canvas (pixels, Y down) and draws primitives.
#pragma once

#include <string>

#include "model/canvas.h"

namespace zefkon {

// How tracks are drawn.
enum DrawModes : int { kDrawSymbolic = 0, kDrawSimplified = 1, kDrawRealistic = 2 };

class TScaleScreen {
 public:
  explicit TScaleScreen(Canvas* canvas);

  Canvas* canvas;
  double MinX = -100, MinY = -100, MaxX = 100, MaxY = 100;
  int ScreenLeft = 0, ScreenTop = 0, ScreenRight = 640, ScreenBottom = 480;
  double Margin = 0.1;

  // Display settings read while drawing; each view carries its own copy so a
  // preview or a printout can draw differently from the plan window.
  int DrawMode = kDrawRealistic;
  bool ShowNames = true;
  int NameSize = 10;
  double TextSize = 1.0;
  int GridMinPixels = 5;

  Canvas* GetCanvas() const { return canvas; }
  void SetCanvas(Canvas* c) { canvas = c; }

  void WorldToScreen(double X, double Y, int& SX, int& SY) const;
  void ScreenToWorld(int SX, int SY, double& X, double& Y) const;
  int LengthToPixels(double L) const;
  static void SnapToGrid(double& X, double& Y, double GX, double GY);
  // Both refuse a window whose width or height is not a finite size the pixel
  // arithmetic can hold, and then keep the window they had.
  void SetWindow(double minX, double minY, double maxX, double maxY);
  void FitWindow(double X1, double Y1, double X2, double Y2);
  static bool UsableWindow(double minX, double minY, double maxX, double maxY);
  void GetWindow(double& minX, double& minY, double& maxX, double& maxY) const;
  void ScrollLeft();
  void ScrollRight();
  void ScrollDown();
  void ScrollUp();

  // Screen pixels per millimetre across the window.
  double PixelsPerMm() const;

  void SetPen(TColor color, int width, PenStyle style);
  void DrawLine(double X1, double Y1, double X2, double Y2);
  void LineTo(double X, double Y);
  void DrawCross(double X, double Y);
  // An arc of 20 chords from (X0, Y0), leaving in direction A0 and turning by Sweep (the arc itself
  // on a canvas that keeps arcs).
  void DrawArc(double X0, double Y0, double A0, double R, double Sweep);
  // The sines and cosines DrawArc needs for one start direction and sweep: arcs that share them
  // (the rails of one curve) compute them once.
  struct ArcAngles {
    static constexpr int kChords = 20;
    double A0, Sweep;
    double sinA0, cosA0;
    double sinA[kChords + 1], cosA[kChords + 1];
    ArcAngles(double A0, double Sweep);
  };
  void DrawArc(double X0, double Y0, double R, const ArcAngles& angles);
  // 30 chords from (CX + R, CY), or the circle itself on a canvas that keeps arcs.
  void DrawCircle(double CX, double CY, double R);
  void DrawRect(double X1, double Y1, double X2, double Y2);
  // Hands the arc about (CX, CY) of radius R (negative: the point at angle a lies opposite, as
  // DrawArc's chords place it), from angle A0 through Sweep, to a canvas that keeps arcs whole;
  // false when the canvas does not, or the window's pixels are not square, and the caller draws chords.
  bool OfferArc(double CX, double CY, double R, double A0, double Sweep);
  void TextAt(const std::string& S, double X, double Y);
  void TextCentered(const std::string& S, double X, double Y);
  void DrawGridDots(double GX, double GY);
};

// Rounds to the nearest integer, ties to even, and clamps to the 16-bit range
// so far-away points never wrap around on screen. Inline: every point drawn passes here.
inline int RoundClamp16(double v) {
  if (v != v || v <= -32768) return -32768;
  if (v >= 32767) return 32767;
  // Adding and taking away 1.5 * 2^52 rounds to the nearest integer, ties to even, in the
  // default rounding mode, exactly as nearbyint does, without a call.
  constexpr double kRound = 6755399441055744.0;
  return static_cast<int>((v + kRound) - kRound);
}

}  // namespace zefkon
