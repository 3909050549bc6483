// The abstract drawing surface every plan object draws on (screen, preview, printer, recorder).
#pragma once

#include <cstdint>
#include <string>

namespace zefkon {

// 24-bit RGB with red in the low byte: 255 red, 32768 green, 16777215 white.
using TColor = std::uint32_t;
inline constexpr TColor kBlack = 0;
inline constexpr TColor kRed = 255;
inline constexpr TColor kGreen = 32768;
inline constexpr TColor kDarkRed = 128;
inline constexpr TColor kWhite = 16777215;

enum class PenMode : std::uint8_t {
  Copy,    // the pen colour replaces the pixel
  NotXor,  // pixel := not (pen xor pixel); drawing twice restores the pixel
  Xor,     // pixel := pen xor pixel
  White,   // every pixel drawn becomes white
};
enum class PenStyle : std::uint8_t { Solid, Dash, Dot, Clear };
enum class BrushStyle : std::uint8_t { Solid, Clear };

struct Pen {
  TColor color = kBlack;
  int width = 1;
  PenStyle style = PenStyle::Solid;
  PenMode mode = PenMode::Copy;
  bool operator==(const Pen&) const = default;
};

struct Brush {
  TColor color = kWhite;
  BrushStyle style = BrushStyle::Solid;
  bool operator==(const Brush&) const = default;
};

struct Font {
  std::string name = "Arial";
  int height = 11;  // pixels
  TColor color = kBlack;
  bool operator==(const Font&) const = default;
};

struct PixelPoint {
  int x = 0, y = 0;
  bool operator==(const PixelPoint&) const = default;
};

struct PixelRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const PixelRect&) const = default;
};

// Physical size and resolution of the device, for the pixel aspect.
struct DeviceMetrics {
  double horzSizeMm = 1.0, vertSizeMm = 1.0;
  int horzRes = 1, vertRes = 1;
};

// Like a GDI device context: the pen, brush and font are plain state the
// primitives read when they draw. Texts are Windows-1252 bytes.
class Canvas {
 public:
  virtual ~Canvas() = default;

  Pen pen;
  Brush brush;
  Font font;
  // Set only by the plan window's surface: detail finer than a pixel may be drawn as what it
  // looks like there (sleepers closer than a pixel and a half as the band they form, both edges
  // of a rail closer than a pixel as one line). Printers, previews and recorders get every line.
  bool drawAsSeen = false;

  // Between the two, lines may be collected and drawn together; the picture is the same as if
  // each had been drawn at once, and it is complete when EndBatch returns.
  virtual void BeginBatch() {}
  virtual void EndBatch() {}

  virtual void MoveTo(int x, int y) = 0;
  // Draws from the current position to (x, y), leaving out the last pixel, and moves there.
  virtual void LineTo(int x, int y) = 0;
  virtual void SetPixel(int x, int y, TColor c) = 0;
  // Filled with the brush and outlined with the pen; at most 64 points.
  virtual void Polygon(const PixelPoint* points, int count) = 0;
  // An arc of the circle about (cx, cy) with radius r > 0, in pixels with their fractions, from
  // the angle start turning through sweep (radians, counter-clockwise as the picture shows it: a
  // point of the arc lies at (cx + r cos a, cy - r sin a)); a sweep of 2 pi is the whole circle.
  // A canvas that keeps arcs as arcs (a vector file) draws it with the pen, leaves the current
  // position at the arc's end and returns true. The others return false, and the view draws the
  // chords that stand for the arc, culled and rounded as every line it draws.
  virtual bool Arc(double cx, double cy, double r, double start, double sweep) { return false; }
  virtual void TextOut(int x, int y, const std::string& text) = 0;
  virtual int TextWidth(const std::string& text) = 0;
  virtual int TextHeight(const std::string& text) = 0;
  virtual PixelRect ClipRect() const = 0;
  virtual DeviceMetrics Metrics() const = 0;
};

}  // namespace zefkon
