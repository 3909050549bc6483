// The plan as drawn, recorded in plan millimetres for vector files (SVG, DXF), and the SVG writer.
#pragma once

#include <cmath>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "files/safe_write.h"
#include "model/canvas.h"
#include "model/geometry.h"
#include "model/objects.h"
#include "output/print_job.h"
#include "render/renderer.h"

namespace zefkon {

struct ExportOptions {
  int drawMode = kDrawRealistic;
  bool allLayers = false;  // false: the layers the plan shows (and its current one)
  // The picture's resolution: a pixel of the plan drawn at 1:scale and dpi dots per inch. A vector
  // file draws what the picture would show; line widths and marks the drawing code sizes in pixels
  // take the size of such a pixel in the plan.
  double dpi = 150;
  double scale = 10;
  double PixelMm() const { return scale * 25.4 / dpi; }
};

// A German message when the options make no picture (empty when they are fine).
std::string CheckExportOptions(const ExportOptions& o);

struct MmPoint {
  double x = 0, y = 0;
  bool operator==(const MmPoint&) const = default;
};

// One primitive as drawn, in plan millimetres (Y up).
struct ExportShape {
  enum class Kind : unsigned char { Polyline, Polygon, Text, Dot, Arc };
  Kind kind = Kind::Polyline;
  TColor color = kBlack;     // pen (or text) colour
  double widthMm = 0;        // 0: the thinnest line the target can draw
  PenStyle style = PenStyle::Solid;
  bool filled = false;       // polygons: filled with fill; texts: on a box of fill
  TColor fill = kWhite;
  std::vector<MmPoint> points;  // texts: the left end of the baseline; arcs: the centre
  std::string text;             // Windows-1252
  std::string fontName;
  double fontSizeMm = 0;  // texts: the font's size (as its pixel size, CSS's font-size)
  double heightMm = 0;    // texts: the line's height (ascent and descent)
  double ascentMm = 0;
  double widthOfTextMm = 0;
  // Arcs: the radius, and the angle of the start and the turn to the end (radians, counter-clockwise
  // from +X, Y up); a turn of 2 pi or more is the whole circle.
  double radiusMm = 0;
  double startAngle = 0;
  double sweepAngle = 0;
  bool FullCircle() const { return kind == Kind::Arc && std::fabs(sweepAngle) >= kTwoPi; }
  // An arc's point at angle a.
  MmPoint ArcPoint(double a) const {
    return {points[0].x + radiusMm * std::cos(a), points[0].y + radiusMm * std::sin(a)};
  }
  // A polyline whose last point is its first.
  bool Closed() const { return kind == Kind::Polygon || (points.size() > 2 && points.front() == points.back()); }
};

struct ExportLayer {
  int number = 0;  // 1..8; 0 for objects outside any set, which carry no layer
  std::string name;
  TColor color = kBlack;  // the plan layer's colour (black outside any layer)
  std::vector<ExportShape> shapes;
};

struct ExportDrawing {
  double minX = 0, minY = 0, maxX = 0, maxY = 0;  // what the file shows, in plan mm
  double pixelMm = 0;                              // the picture's pixel, the thinnest line
  std::vector<ExportLayer> layers;                // in layer order, only those with something on them
  std::size_t ShapeCount() const;
};

// Lays out texts: the width, height and ascent of a text in a font, in the font's pixels.
class TextMeasure {
 public:
  virtual ~TextMeasure() = default;
  virtual int Width(const Font& f, const std::string& text) = 0;
  virtual int Height(const Font& f) = 0;
  virtual int Ascent(const Font& f) = 0;
};

// Without fonts at hand: an average letter half as wide as high, ascent four fifths of the height.
class RoughTextMeasure : public TextMeasure {
 public:
  int Width(const Font& f, const std::string& text) override;
  int Height(const Font& f) override;
  int Ascent(const Font& f) override;
};

// No plan comes near this; a damaged file that would give more is refused
// rather than held in gigabytes of memory and written for minutes.
inline constexpr std::size_t kMaxExportShapes = 5'000'000;

// The layer's name in files ("Ebene 3"; "Ohne Ebene" for objects outside any set).
std::string ExportLayerName(int number);

// The region a picture of the plan shows: everything its objects on the exported layers draw
// (sleeper ends, names and texts included) and a margin of two pixels; false with a German
// message when there is nothing to show or the extent is unusable.
bool ExportExtent(const OwnedList& plan, const LayerSettings& layers, const PrintDisplay& display,
                  const ExportOptions& o, double& minX, double& minY, double& maxX, double& maxY, std::string& error);

// The layers a picture draws: every one, or those the plan shows.
LayerSettings ExportedLayers(LayerSettings layers, bool allLayers);

// Calls draw for every object a picture of the plan shows, in list order, with the pen and font
// in the colour of its layer, as the plan window draws it.
void ForEachExportedObject(const OwnedList& plan, const LayerSettings& layers, bool allLayers, Canvas& canvas,
                           const std::function<void(TZefObj&, int layer)>& draw);

// Records the plan as drawn; empty on success, else a German message.
std::string RecordPlan(const OwnedList& plan, const LayerSettings& layers, const PrintDisplay& display,
                       const ExportOptions& o, TextMeasure& measure, ExportDrawing& out);

// The drawing as an SVG document in millimetres: one group per layer, texts as text.
bool WriteSvg(const ExportDrawing& d, const ByteSink& put);

}  // namespace zefkon
