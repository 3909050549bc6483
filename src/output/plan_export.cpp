// Recording the plan as drawn in millimetres, and writing it as SVG.
#include "output/plan_export.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>

#include "model/cp1252.h"
#include "model/view.h"

namespace zefkon {

namespace {

// Beyond a kilometre no plan lies; a larger extent comes from a damaged file.
constexpr double kMaxExtentMm = 1e6;
// The finest step a recorded point takes: a hundredth of a millimetre, far below what a saw, a
// router or a printer resolves. Each object is drawn in a window of its own around it, so the
// step holds anywhere in the plan.
constexpr double kFinestStepMm = 0.01;
// The pixel range the view's arithmetic holds (points are clamped to 16 bits).
constexpr int kHalfRange = 30000;
// No arc of a plan reaches further from the origin than this.
constexpr double kMaxArcMm = 10 * kMaxExtentMm;

// The step of the 1-2-5 series from a hundredth of a millimetre up that is at least wanted: whole
// millimetres (and most fractions a plan uses) fall on its grid.
double StepFor(double wanted) {
  double decade = kFinestStepMm;
  for (int i = 0; i < 40; ++i, decade *= 10)
    for (double m : {1.0, 2.0, 5.0})
      if (decade * m >= wanted) return decade * m;
  return wanted;
}

}  // namespace

std::string CheckExportOptions(const ExportOptions& o) {
  if (!(o.dpi >= 10 && o.dpi <= 2400)) return "Die Auflösung muss zwischen 10 und 2400 dpi liegen.";
  if (!(o.scale >= 1 && o.scale <= 10000)) return "Der Maßstab muss zwischen 1:1 und 1:10000 liegen.";
  if (o.drawMode < kDrawSymbolic || o.drawMode > kDrawRealistic) return "Unbekannte Darstellung.";
  return {};
}

std::size_t ExportDrawing::ShapeCount() const {
  std::size_t n = 0;
  for (const ExportLayer& l : layers) n += l.shapes.size();
  return n;
}

int RoughTextMeasure::Width(const Font& f, const std::string& text) {
  return static_cast<int>(std::min<long long>(static_cast<long long>(text.size()) * std::max(f.height, 1) / 2, 1 << 30));
}
int RoughTextMeasure::Height(const Font& f) { return std::max(f.height, 1); }
int RoughTextMeasure::Ascent(const Font& f) { return std::max(f.height, 1) * 4 / 5; }

std::string ExportLayerName(int number) {
  return number >= 1 && number <= 8 ? "Ebene " + std::to_string(number) : std::string("Ohne Ebene");
}

LayerSettings ExportedLayers(LayerSettings layers, bool allLayers) {
  if (allLayers) layers.VisibleLayers = 255;
  return layers;
}

bool ExportExtent(const OwnedList& plan, const LayerSettings& layers, const PrintDisplay& display,
                  const ExportOptions& o, double& minX, double& minY, double& maxX, double& maxY, std::string& error) {
  const LayerSettings shown = ExportedLayers(layers, o.allLayers);
  Bounds box;
  for (const ObjPtr& obj : plan) {
    if (!IsLayerVisible(obj.get(), shown)) continue;
    Bounds b;
    obj->GetBounds(b.MinX, b.MinY, b.MaxX, b.MaxY);
    if (b.MinX > b.MaxX || b.MinY > b.MaxY) continue;  // nothing to draw
    box.Merge(b.MinX, b.MinY, b.MaxX, b.MaxY);
  }
  if (box.MinX > box.MaxX || box.MinY > box.MaxY) {
    error = "Der Gleisplan enthält nichts, was exportiert werden könnte.";
    return false;
  }
  if (!std::isfinite(box.MinX) || !std::isfinite(box.MaxX) || !std::isfinite(box.MinY) || !std::isfinite(box.MaxY) ||
      std::fabs(box.MinX) > kMaxExtentMm || std::fabs(box.MaxX) > kMaxExtentMm || std::fabs(box.MinY) > kMaxExtentMm ||
      std::fabs(box.MaxY) > kMaxExtentMm) {
    error = "Der Gleisplan reicht über mehr als einen Kilometer; er wird nicht exportiert (beschädigte Datei?).";
    return false;
  }
  // Sleepers, names and texts reach beyond the objects' bounds (a sleeper end by half a sleeper,
  // a name by its length): the extent is what the objects draw, measured by drawing them at the
  // picture's pixel. Two pixels more keep the outermost line whole.
  RenderInput in;
  in.plan = &plan;
  in.layers = shown;
  PrintDisplay drawn = display;
  drawn.DrawMode = o.drawMode;
  constexpr int kMeasurePixels = 4096;
  const double px = o.PixelMm();
  for (const DrawnBox& b : DrawnBoxes(in, drawn, {0, 0, kMeasurePixels, kMeasurePixels}, kMeasurePixels * px,
                                      kMeasurePixels * px))
    if (!b.empty && !b.everywhere) box.Merge(b.MinX, b.MinY, b.MaxX, b.MaxY);
  const double margin = 2 * px;
  minX = box.MinX - margin;
  minY = box.MinY - margin;
  maxX = box.MaxX + margin;
  maxY = box.MaxY + margin;
  return true;
}

void ForEachExportedObject(const OwnedList& plan, const LayerSettings& layers, bool allLayers, Canvas& canvas,
                           const std::function<void(TZefObj&, int layer)>& draw) {
  const LayerSettings shown = ExportedLayers(layers, allLayers);
  for (const ObjPtr& o : plan) {
    int layer = 0;
    canvas.pen = Pen{};
    canvas.brush = Brush{};
    canvas.font.color = kBlack;
    if (auto* set = AsA<TZefSet>(o.get())) {
      if (!IsLayerVisible(set, shown)) continue;
      // A layer number outside 1..8 (from a damaged file) draws in black, on no layer.
      const int n = set->Layer;
      if (n >= 1 && n <= 8) {
        layer = n;
        canvas.pen.color = shown.LayerColors[static_cast<size_t>(n - 1)];
        canvas.font.color = canvas.pen.color;
      }
    }
    draw(*o, layer);
  }
}

namespace {

// Keeps what is drawn as shapes in plan millimetres. The view maps the plan into its pixels;
// each object gets a window of its own, centred on it, whose pixel is fine enough that the
// rounding to whole pixels loses nothing a file needs.
class ShapeRecorder : public Canvas {
 public:
  ShapeRecorder(TScaleScreen& view, TextMeasure& measure, double pixelMm)
      : view_(view), measure_(measure), pixelMm_(pixelMm) {}

  std::vector<ExportShape>* target = nullptr;
  std::size_t count = 0;
  bool overflow = false;

  // Lines that meet end to end with the same pen form one polyline.
  void MoveTo(int x, int y) override {
    if (open_ && x == curX_ && y == curY_) return;
    open_ = false;
    curX_ = x;
    curY_ = y;
  }
  void LineTo(int x, int y) override {
    if (pen.style == PenStyle::Clear) {
      open_ = false;
    } else {
      if (!open_ || !(pen == openPen_)) {
        ExportShape& s = Add(ExportShape::Kind::Polyline);
        s.points.push_back(ToMm(curX_, curY_));
        open_ = true;
        openPen_ = pen;
      }
      // A line of no length (the first chord of an arc starts where it ends) adds no point.
      if (!target->empty()) {
        std::vector<MmPoint>& pts = target->back().points;
        const MmPoint p = ToMm(x, y);
        if (pts.empty() || !(pts.back() == p)) pts.push_back(p);
      }
    }
    curX_ = x;
    curY_ = y;
  }
  void SetPixel(int x, int y, TColor c) override {
    ExportShape& s = Add(ExportShape::Kind::Dot);
    s.color = c;
    s.points.push_back(ToMm(x, y));
    open_ = false;
  }
  void Polygon(const PixelPoint* points, int count) override {
    count = std::min(count, 64);
    if (count <= 0) return;
    ExportShape& s = Add(ExportShape::Kind::Polygon);
    s.filled = brush.style == BrushStyle::Solid;
    s.fill = pen.mode == PenMode::White ? kWhite : brush.color;
    if (pen.style == PenStyle::Clear) s.style = PenStyle::Clear;
    for (int i = 0; i < count; ++i) s.points.push_back(ToMm(points[i].x, points[i].y));
    open_ = false;
  }
  // Curves, their rails and circles stay arcs: a browser, a CAD program or a router gets the
  // circle itself rather than the chords a screen draws. A circle far larger than any plan (a
  // damaged file's radius) is left to the chords, which the view keeps within its pixels.
  bool Arc(double cx, double cy, double r, double start, double sweep) override {
    const double step = (view_.MaxX - view_.MinX) / (view_.ScreenRight - view_.ScreenLeft);
    const MmPoint centre{view_.MinX + (cx - view_.ScreenLeft) * step, view_.MaxY - (cy - view_.ScreenTop) * step};
    const double radius = r * step;
    if (!(std::fabs(centre.x) + radius <= kMaxArcMm) || !(std::fabs(centre.y) + radius <= kMaxArcMm)) return false;
    open_ = false;
    const double sweepKept = std::clamp(sweep, -kTwoPi, kTwoPi);
    if (pen.style != PenStyle::Clear) {
      ExportShape& s = Add(ExportShape::Kind::Arc);
      s.points.push_back(centre);
      s.radiusMm = radius;
      s.startAngle = start;
      s.sweepAngle = sweepKept;
    }
    const double end = start + sweepKept;
    curX_ = RoundClamp16(cx + r * std::cos(end));
    curY_ = RoundClamp16(cy - r * std::sin(end));
    return true;
  }
  void TextOut(int x, int y, const std::string& text) override {
    if (text.empty()) return;
    const double px = PixelOfFont();
    ExportShape& s = Add(ExportShape::Kind::Text);
    s.color = pen.mode == PenMode::White ? kWhite : font.color;
    s.text = text;
    s.fontName = font.name;
    s.heightMm = measure_.Height(font) * px;
    s.ascentMm = measure_.Ascent(font) * px;
    s.widthOfTextMm = measure_.Width(font, text) * px;
    s.filled = brush.style == BrushStyle::Solid;
    s.fill = brush.color;
    s.fontSizeMm = std::max(font.height, 1) * px;
    MmPoint baseline = ToMm(x, y);
    baseline.y -= s.ascentMm;
    s.points.push_back(baseline);
    open_ = false;
  }
  int TextWidth(const std::string& text) override { return measure_.Width(font, text); }
  int TextHeight(const std::string&) override { return measure_.Height(font); }
  PixelRect ClipRect() const override { return {-kHalfRange, -kHalfRange, kHalfRange, kHalfRange}; }
  DeviceMetrics Metrics() const override { return {1.0, 1.0, 1, 1}; }

  // Shapes of one object never join those of the next.
  void Break() { open_ = false; }

 private:
  ExportShape& Add(ExportShape::Kind kind) {
    if (++count > kMaxExportShapes) {
      overflow = true;
      spare_.clear();
      spare_.emplace_back();
      return spare_.back();
    }
    ExportShape& s = target->emplace_back();
    s.kind = kind;
    s.color = pen.mode == PenMode::White ? kWhite : pen.color;
    s.style = pen.style;
    s.widthMm = pen.width > 1 ? pen.width * pixelMm_ : 0;
    return s;
  }
  MmPoint ToMm(int x, int y) const {
    MmPoint p;
    view_.ScreenToWorld(x, y, p.x, p.y);
    return p;
  }
  // Fonts are sized in the view's pixels (from millimetres of the plan), so they scale back with them.
  double PixelOfFont() const { return 1.0 / view_.PixelsPerMm(); }

  TScaleScreen& view_;
  TextMeasure& measure_;
  double pixelMm_;
  int curX_ = 0, curY_ = 0;
  bool open_ = false;
  Pen openPen_;
  std::vector<ExportShape> spare_;
};

}  // namespace

std::string RecordPlan(const OwnedList& plan, const LayerSettings& layers, const PrintDisplay& display,
                       const ExportOptions& o, TextMeasure& measure, ExportDrawing& out) {
  out = {};
  if (std::string e = CheckExportOptions(o); !e.empty()) return e;
  out.pixelMm = o.PixelMm();
  std::string error;
  if (!ExportExtent(plan, layers, display, o, out.minX, out.minY, out.maxX, out.maxY, error)) return error;

  TScaleScreen view(nullptr);
  ShapeRecorder recorder(view, measure, o.PixelMm());
  view.SetCanvas(&recorder);
  view.DrawMode = o.drawMode;
  view.ShowNames = display.ShowNames;
  view.NameSize = display.NameSize;
  view.TextSize = display.TextSize;
  view.GridMinPixels = display.GridMinPixels;
  // Centred on pixel 0: the view clamps pixels to 16 bits.
  view.ScreenLeft = -kHalfRange;
  view.ScreenTop = -kHalfRange;
  view.ScreenRight = kHalfRange;
  view.ScreenBottom = kHalfRange;

  std::map<int, std::vector<ExportShape>> byLayer;
  ForEachExportedObject(plan, layers, o.allLayers, recorder, [&](TZefObj& obj, int layer) {
    if (recorder.overflow) return;
    Bounds b;
    obj.GetBounds(b.MinX, b.MinY, b.MaxX, b.MaxY);
    if (b.MinX > b.MaxX || b.MinY > b.MaxY) b = {0, 0, 0, 0};
    // Room for the object with a quarter to spare on each side (names and texts stick out).
    const double extent = std::max(b.MaxX - b.MinX, b.MaxY - b.MinY) * 1.5;
    const double step = StepFor(extent / (2 * kHalfRange));
    // Centred on a multiple of the step, so that a point on the step's grid (a corner at whole
    // millimetres) is kept exactly, whatever the object around it.
    const double cx = std::round((b.MinX + b.MaxX) / 2 / step) * step;
    const double cy = std::round((b.MinY + b.MaxY) / 2 / step) * step;
    view.MinX = cx - kHalfRange * step;
    view.MaxX = cx + kHalfRange * step;
    view.MinY = cy - kHalfRange * step;
    view.MaxY = cy + kHalfRange * step;
    recorder.target = &byLayer[layer];
    recorder.Break();
    obj.Draw(view);
  });
  if (recorder.overflow)
    return "Der Gleisplan ergäbe mehr als " + std::to_string(kMaxExportShapes / 1'000'000) +
           " Millionen Linien; er wird nicht exportiert.";
  for (auto& [number, shapes] : byLayer) {
    // A polyline of one point is a line of no length: nothing to see or cut.
    std::erase_if(shapes, [](const ExportShape& sh) {
      return sh.kind == ExportShape::Kind::Polyline && sh.points.size() < 2;
    });
    if (shapes.empty()) continue;
    ExportLayer& l = out.layers.emplace_back();
    l.number = number;
    l.name = ExportLayerName(number);
    if (number >= 1 && number <= 8) l.color = layers.LayerColors[static_cast<size_t>(number - 1)];
    l.shapes = std::move(shapes);
  }
  return {};
}

// --- SVG ---------------------------------------------------------------------------------------

namespace {

class SvgOut {
 public:
  explicit SvgOut(const ByteSink& put) : put_(put) {}
  ~SvgOut() = default;
  void Text(std::string_view s) {
    buffer_ += s;
    if (buffer_.size() >= (1 << 16)) Flush();
  }
  void Number(double v) {
    char b[48];
    // A thousandth of a millimetre; no plan needs more, and the file stays small. to_chars is
    // many times faster than printf, which dominated the time of a large plan's export.
    const auto r = std::to_chars(b, b + sizeof b, v, std::chars_format::fixed, 3);
    int n = r.ec == std::errc() ? static_cast<int>(r.ptr - b) : 0;
    while (n > 0 && b[n - 1] == '0') --n;
    if (n > 0 && b[n - 1] == '.') --n;
    if (n == 2 && b[0] == '-' && b[1] == '0') {
      b[0] = '0';
      n = 1;
    }
    buffer_.append(b, static_cast<size_t>(n));
    if (buffer_.size() >= (1 << 16)) Flush();
  }
  void Color(TColor c) {
    char b[8];
    std::snprintf(b, sizeof b, "#%02x%02x%02x", c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
    Text(b);
  }
  // Texts of the plan are Windows-1252; the file is UTF-8 with the XML specials escaped.
  void Escaped(const std::string& cp1252) {
    for (char ch : Cp1252ToUtf8(cp1252)) {
      switch (ch) {
        case '<': Text("&lt;"); break;
        case '>': Text("&gt;"); break;
        case '&': Text("&amp;"); break;
        case '"': Text("&quot;"); break;
        default:
          // Control characters are no XML.
          if (static_cast<unsigned char>(ch) < 0x20 && ch != '\t') break;
          buffer_ += ch;
      }
    }
  }
  bool Flush() {
    if (ok_ && !buffer_.empty()) ok_ = put_(buffer_);
    buffer_.clear();
    return ok_;
  }

 private:
  const ByteSink& put_;
  std::string buffer_;
  bool ok_ = true;
};

// SVG counts Y downwards, the plan upwards: y is written negated.
void Points(SvgOut& o, const std::vector<MmPoint>& points) {
  o.Text(" points=\"");
  for (size_t i = 0; i < points.size(); ++i) {
    if (i) o.Text(" ");
    o.Number(points[i].x);
    o.Text(",");
    o.Number(-points[i].y);
  }
  o.Text("\"");
}

// A rectangle given by its top left corner in SVG's coordinates.
void Rect(SvgOut& o, double x, double y, double w, double h, TColor fill) {
  o.Text("<rect x=\"");
  o.Number(x);
  o.Text("\" y=\"");
  o.Number(y);
  o.Text("\" width=\"");
  o.Number(w);
  o.Text("\" height=\"");
  o.Number(h);
  o.Text("\" fill=\"");
  o.Color(fill);
  o.Text("\"/>\n");
}

void Dashes(SvgOut& o, double on, double off) {
  o.Text(" stroke-dasharray=\"");
  o.Number(on);
  o.Text(",");
  o.Number(off);
  o.Text("\"");
}

void Stroke(SvgOut& o, const ExportShape& s, double hairline) {
  if (s.style == PenStyle::Clear) {
    o.Text(" stroke=\"none\"");
    return;
  }
  o.Text(" stroke=\"");
  o.Color(s.color);
  o.Text("\" stroke-width=\"");
  o.Number(s.widthMm > 0 ? s.widthMm : hairline);
  o.Text("\"");
  if (s.style == PenStyle::Dash) Dashes(o, hairline * 18, hairline * 6);
  if (s.style == PenStyle::Dot) Dashes(o, hairline * 3, hairline * 3);
}

// An SVG point of the plan's point (Y negated).
void Point(SvgOut& o, const MmPoint& p) {
  o.Number(p.x);
  o.Text(",");
  o.Number(-p.y);
}

// A whole circle as <circle>; a part of one as a path of elliptical-arc commands. An arc of more
// than half a turn is written as two halves: near a whole turn the large-arc choice between two
// nearly equal end points would be left to the rounding of the last digit.
void ArcElement(SvgOut& o, const ExportShape& s) {
  const MmPoint& c = s.points[0];
  if (s.FullCircle()) {
    o.Text("<circle cx=\"");
    o.Number(c.x);
    o.Text("\" cy=\"");
    o.Number(-c.y);
    o.Text("\" r=\"");
    o.Number(s.radiusMm);
    o.Text("\"");
    return;
  }
  const int parts = std::fabs(s.sweepAngle) > kPi ? 2 : 1;
  // Counter-clockwise in the plan is against SVG's positive turn, whose Y points down.
  const char* flags = s.sweepAngle > 0 ? " 0 0,0 " : " 0 0,1 ";
  o.Text("<path d=\"M");
  Point(o, s.ArcPoint(s.startAngle));
  for (int i = 1; i <= parts; ++i) {
    o.Text(" A");
    o.Number(s.radiusMm);
    o.Text(",");
    o.Number(s.radiusMm);
    o.Text(flags);
    Point(o, s.ArcPoint(s.startAngle + s.sweepAngle * i / parts));
  }
  o.Text("\"");
}

}  // namespace

bool WriteSvg(const ExportDrawing& d, const ByteSink& put) {
  SvgOut o(put);
  const double w = d.maxX - d.minX, h = d.maxY - d.minY;
  // The thinnest line is as wide as the picture's pixel, as the picture draws it.
  const double hairline = d.pixelMm > 0 ? d.pixelMm : 0.1;
  o.Text("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" "
         "xmlns:inkscape=\"http://www.inkscape.org/namespaces/inkscape\" version=\"1.1\" width=\"");
  o.Number(w);
  o.Text("mm\" height=\"");
  o.Number(h);
  o.Text("mm\" viewBox=\"");
  o.Number(d.minX);
  o.Text(" ");
  o.Number(-d.maxY);
  o.Text(" ");
  o.Number(w);
  o.Text(" ");
  o.Number(h);
  o.Text("\">\n<title>Zefkon Gleisplan</title>\n");
  Rect(o, d.minX, -d.maxY, w, h, kWhite);
  for (const ExportLayer& l : d.layers) {
    o.Text("<g id=\"ebene");
    o.Text(std::to_string(l.number));
    o.Text("\" inkscape:groupmode=\"layer\" inkscape:label=\"");
    o.Escaped(l.name);
    o.Text("\" stroke-linecap=\"butt\" stroke-linejoin=\"miter\" fill=\"none\">\n<title>");
    o.Escaped(l.name);
    o.Text("</title>\n");
    for (const ExportShape& s : l.shapes) {
      switch (s.kind) {
        case ExportShape::Kind::Polyline:
          o.Text("<polyline");
          Points(o, s.points);
          Stroke(o, s, hairline);
          o.Text("/>\n");
          break;
        case ExportShape::Kind::Polygon:
          o.Text("<polygon");
          Points(o, s.points);
          if (s.filled) {
            o.Text(" fill=\"");
            o.Color(s.fill);
            o.Text("\"");
          }
          Stroke(o, s, hairline);
          o.Text("/>\n");
          break;
        case ExportShape::Kind::Arc:
          ArcElement(o, s);
          Stroke(o, s, hairline);
          o.Text("/>\n");
          break;
        case ExportShape::Kind::Dot:
          Rect(o, s.points[0].x, -s.points[0].y, hairline, hairline, s.color);
          break;
        case ExportShape::Kind::Text: {
          const MmPoint& p = s.points[0];
          if (s.filled) Rect(o, p.x, -p.y - s.ascentMm, s.widthOfTextMm, s.heightMm, s.fill);
          o.Text("<text x=\"");
          o.Number(p.x);
          o.Text("\" y=\"");
          o.Number(-p.y);
          o.Text("\" font-family=\"");
          o.Escaped(s.fontName);
          o.Text(", sans-serif\" font-size=\"");
          o.Number(s.fontSizeMm);
          o.Text("\" fill=\"");
          o.Color(s.color);
          o.Text("\" stroke=\"none\">");
          o.Escaped(s.text);
          o.Text("</text>\n");
          break;
        }
      }
    }
    o.Text("</g>\n");
  }
  o.Text("</svg>\n");
  return o.Flush();
}

}  // namespace zefkon
