// A canvas that keeps every primitive it receives, so tests can say what was drawn.
#pragma once

#include <string>
#include <vector>

#include "model/canvas.h"

namespace zefkon::testing {

// One LineTo call: the segment from the current point to the target, with the pen in force at the
// call.
struct Segment {
  int x1, y1, x2, y2;
  Pen pen;
};

struct TextCall {
  int x, y;
  std::string text;
  Font font;
  Brush brush;
  PenMode mode;
};

struct PolygonCall {
  std::vector<PixelPoint> points;
  Pen pen;
  Brush brush;
};

// Lines are recorded per LineTo, so a polyline drawn as MoveTo(0,0), LineTo(10,0), LineTo(10,5)
// yields two segments, (0,0)-(10,0) and (10,0)-(10,5).
class RecordingCanvas : public Canvas {
 public:
  explicit RecordingCanvas(PixelRect clip = {0, 0, 640, 480}) : clip_(clip) {}

  std::vector<Segment> segments;
  std::vector<TextCall> texts;
  std::vector<PolygonCall> polygons;
  std::vector<PixelPoint> pixels;
  int moves = 0;
  // What Metrics() reports; a test sets it to give the device non-square pixels.
  DeviceMetrics metrics;

  // Draws nothing; it only sets the start of the next segment and counts the call.
  void MoveTo(int x, int y) override {
    cx_ = x;
    cy_ = y;
    ++moves;
  }
  void LineTo(int x, int y) override {
    segments.push_back({cx_, cy_, x, y, pen});
    cx_ = x;
    cy_ = y;
  }
  void SetPixel(int x, int y, TColor) override { pixels.push_back({x, y}); }
  void Polygon(const PixelPoint* p, int n) override { polygons.push_back({{p, p + n}, pen, brush}); }
  void TextOut(int x, int y, const std::string& t) override { texts.push_back({x, y, t, font, brush, pen.mode}); }
  // A fixed six pixels per byte, so "G100" measures 24; a two-byte UTF-8 character counts as two.
  int TextWidth(const std::string& t) override { return 6 * static_cast<int>(t.size()); }
  int TextHeight(const std::string&) override { return font.height; }
  PixelRect ClipRect() const override { return clip_; }
  DeviceMetrics Metrics() const override { return metrics; }

  // Empties the records but keeps the current point, the clip and the metrics.
  void Clear() {
    segments.clear();
    texts.clear();
    polygons.clear();
    pixels.clear();
    moves = 0;
  }
  // Counts segments only; texts, polygons and pixels of that colour are not included.
  int CountColor(TColor c) const {
    int n = 0;
    for (auto& s : segments)
      if (s.pen.color == c) ++n;
    return n;
  }

 private:
  PixelRect clip_;
  int cx_ = 0, cy_ = 0;
};

}  // namespace zefkon::testing
