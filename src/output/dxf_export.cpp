// DXF through dxflib: the library writes the sections, tables and entities; a writer of its own
// keeps the bytes in memory so the file goes through the checked, renamed write like every other.
#include "output/dxf_export.h"

#include <dl_dxf.h>
#include <dl_writer_ascii.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>

namespace zefkon {

namespace {

// dxflib's writer writes to a file stream it opens itself; this one appends to a string instead.
// The base opens its stream on the null device, which is never written.
class StringWriter : public DL_WriterA {
 public:
  StringWriter() : DL_WriterA("/dev/null", DL_Codes::AC1015) {}
  // Written from the library's const members.
  mutable std::string bytes;

  void dxfReal(int gc, double value) const override {
    char b[48];
    const auto r = std::to_chars(b, b + sizeof b, value, std::chars_format::fixed, 6);
    int n = r.ec == std::errc() ? static_cast<int>(r.ptr - b) : 0;
    while (n > 1 && b[n - 1] == '0' && b[n - 2] != '.') --n;
    Code(gc);
    bytes.append(b, static_cast<size_t>(n));
    bytes += '\n';
  }
  void dxfInt(int gc, int value) const override {
    Code(gc);
    bytes += std::to_string(value);
    bytes += '\n';
  }
  void dxfHex(int gc, int value) const override {
    char b[16];
    std::snprintf(b, sizeof b, "%0X", static_cast<unsigned>(value));
    Code(gc);
    bytes += b;
    bytes += '\n';
  }
  void dxfString(int gc, const char* value) const override { dxfString(gc, std::string(value ? value : "")); }
  void dxfString(int gc, const std::string& value) const override {
    Code(gc);
    // A line break would end the value early and shift every later group.
    for (char c : value) bytes += c == '\n' || c == '\r' ? ' ' : c;
    bytes += '\n';
  }

 private:
  void Code(int gc) const {
    // Right-aligned in three places, as AutoCAD writes them.
    const std::string code = std::to_string(gc);
    if (code.size() < 3) bytes.append(3 - code.size(), ' ');
    bytes += code;
    bytes += '\n';
  }
};

// The DXF layer of a plan layer: "Ebene 3" and "Ohne Ebene" as in the SVG, blanks kept (DXF allows them).
std::string LayerName(const ExportLayer& l) { return l.name; }

int Rgb24(TColor c) { return static_cast<int>(((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF)); }

// The colour of the standard palette (1 to 9 and the greys 250 to 255) nearest to c, for programs
// that read no true colour.
int PaletteIndex(TColor c) {
  static constexpr struct {
    int index, r, g, b;
  } kPalette[] = {{1, 255, 0, 0},     {2, 255, 255, 0},   {3, 0, 255, 0},     {4, 0, 255, 255},
                  {5, 0, 0, 255},     {6, 255, 0, 255},   {7, 0, 0, 0},       {8, 128, 128, 128},
                  {9, 192, 192, 192}, {250, 51, 51, 51},  {251, 80, 80, 80},  {252, 105, 105, 105},
                  {253, 130, 130, 130}, {254, 190, 190, 190}, {255, 255, 255, 255}};
  const int r = static_cast<int>(c & 0xFF), g = static_cast<int>((c >> 8) & 0xFF), b = static_cast<int>((c >> 16) & 0xFF);
  int best = 7;
  long bestDistance = LONG_MAX;
  for (const auto& p : kPalette) {
    const long d = long{r - p.r} * (r - p.r) + long{g - p.g} * (g - p.g) + long{b - p.b} * (b - p.b);
    if (d < bestDistance) {
      bestDistance = d;
      best = p.index;
    }
  }
  // White on white paper or screen: 7 is drawn black or white against the background.
  return best == 255 ? 7 : best;
}

DL_Attributes Attributes(const ExportLayer& l, const std::string& layer, const ExportShape& s) {
  const int lineweight = s.widthMm > 0 ? std::clamp(static_cast<int>(std::lround(s.widthMm * 100)), 0, 211) : -1;
  // A shape in its layer's colour takes the layer's (so recolouring the layer recolours it);
  // others carry their own colour, as true colour and as the nearest of the palette.
  if (s.color == l.color) return DL_Attributes(layer, 256, -1, lineweight, "BYLAYER");
  return DL_Attributes(layer, PaletteIndex(s.color), Rgb24(s.color), lineweight, "BYLAYER");
}

// An angle in degrees in [0, 360), as DXF's arcs take them.
double Degrees(double a) {
  double d = std::fmod(a * 180 / kPi, 360.0);
  if (d < 0) d += 360;
  return d;
}

}  // namespace

std::string DxfDocument(const ExportDrawing& d) {
  DL_Dxf dxf;
  StringWriter w;
  w.bytes.reserve(d.ShapeCount() * 120 + 8192);
  dxf.writeHeader(w);
  // Millimetres, and the code page the texts are in.
  w.dxfString(9, "$INSUNITS");
  w.dxfInt(70, 4);
  w.dxfString(9, "$MEASUREMENT");
  w.dxfInt(70, 1);
  w.dxfString(9, "$DWGCODEPAGE");
  w.dxfString(3, "ANSI_1252");
  w.dxfString(9, "$EXTMIN");
  w.dxfReal(10, d.minX);
  w.dxfReal(20, d.minY);
  w.dxfReal(30, 0);
  w.dxfString(9, "$EXTMAX");
  w.dxfReal(10, d.maxX);
  w.dxfReal(20, d.maxY);
  w.dxfReal(30, 0);
  w.sectionEnd();

  w.sectionTables();
  dxf.writeVPort(w);
  w.tableLinetypes(3);
  dxf.writeLinetype(w, DL_LinetypeData("BYBLOCK", "", 0, 0, 0.0));
  dxf.writeLinetype(w, DL_LinetypeData("BYLAYER", "", 0, 0, 0.0));
  dxf.writeLinetype(w, DL_LinetypeData("CONTINUOUS", "Continuous", 0, 0, 0.0));
  w.tableEnd();
  w.tableLayers(static_cast<int>(d.layers.size()) + 1);
  dxf.writeLayer(w, DL_LayerData("0", 0), DL_Attributes("", 7, -1, 100, "CONTINUOUS"));
  for (const ExportLayer& l : d.layers)
    dxf.writeLayer(w, DL_LayerData(LayerName(l), 0),
                   DL_Attributes("", PaletteIndex(l.color), Rgb24(l.color), 25, "CONTINUOUS"));
  w.tableEnd();
  w.tableStyle(1);
  dxf.writeStyle(w, DL_StyleData("standard", 0, 0.0, 1.0, 0.0, 0, 2.5, "arial.ttf", ""));
  w.tableEnd();
  dxf.writeView(w);
  dxf.writeUcs(w);
  w.tableAppid(1);
  dxf.writeAppid(w, "ACAD");
  w.tableEnd();
  dxf.writeDimStyle(w, 1, 1, 1, 1, 1);
  dxf.writeBlockRecord(w);
  w.tableEnd();
  w.sectionEnd();

  w.sectionBlocks();
  dxf.writeBlock(w, DL_BlockData("*Model_Space", 0, 0.0, 0.0, 0.0));
  dxf.writeEndBlock(w, "*Model_Space");
  dxf.writeBlock(w, DL_BlockData("*Paper_Space", 0, 0.0, 0.0, 0.0));
  dxf.writeEndBlock(w, "*Paper_Space");
  dxf.writeBlock(w, DL_BlockData("*Paper_Space0", 0, 0.0, 0.0, 0.0));
  dxf.writeEndBlock(w, "*Paper_Space0");
  w.sectionEnd();

  w.sectionEntities();
  for (const ExportLayer& l : d.layers) {
    const std::string layer = LayerName(l);
    for (const ExportShape& s : l.shapes) {
      const DL_Attributes a = Attributes(l, layer, s);
      switch (s.kind) {
        case ExportShape::Kind::Polyline:
          if (s.points.size() == 2) {
            dxf.writeLine(w, DL_LineData(s.points[0].x, s.points[0].y, 0, s.points[1].x, s.points[1].y, 0), a);
          } else {
            const bool closed = s.Closed();
            const size_t n = closed ? s.points.size() - 1 : s.points.size();
            dxf.writePolyline(w, DL_PolylineData(static_cast<int>(n), 0, 0, closed ? 1 : 0), a);
            for (size_t i = 0; i < n; ++i) dxf.writeVertex(w, DL_VertexData(s.points[i].x, s.points[i].y, 0, 0));
            dxf.writePolylineEnd(w);
          }
          break;
        case ExportShape::Kind::Polygon: {
          // A polygon that repeats its start point at the end closes once.
          size_t n = s.points.size();
          if (n > 1 && s.points.front() == s.points.back()) --n;
          dxf.writePolyline(w, DL_PolylineData(static_cast<int>(n), 0, 0, 1), a);
          for (size_t i = 0; i < n; ++i) dxf.writeVertex(w, DL_VertexData(s.points[i].x, s.points[i].y, 0, 0));
          dxf.writePolylineEnd(w);
          break;
        }
        case ExportShape::Kind::Arc: {
          const MmPoint& c = s.points[0];
          if (s.FullCircle()) {
            dxf.writeCircle(w, DL_CircleData(c.x, c.y, 0, s.radiusMm), a);
            break;
          }
          // An arc whose two angles would be written alike reads back as a whole circle: so short
          // an arc is its chord.
          if (std::fabs(s.sweepAngle) * 180 / kPi < 1e-4) {
            const MmPoint p = s.ArcPoint(s.startAngle), q = s.ArcPoint(s.startAngle + s.sweepAngle);
            dxf.writeLine(w, DL_LineData(p.x, p.y, 0, q.x, q.y, 0), a);
            break;
          }
          // A DXF arc always runs counter-clockwise from its first angle to its second.
          const double from = s.sweepAngle > 0 ? s.startAngle : s.startAngle + s.sweepAngle;
          dxf.writeArc(w, DL_ArcData(c.x, c.y, 0, s.radiusMm, Degrees(from), Degrees(from + std::fabs(s.sweepAngle))),
                       a);
          break;
        }
        case ExportShape::Kind::Dot:
          dxf.writePoint(w, DL_PointData(s.points[0].x, s.points[0].y, 0), a);
          break;
        case ExportShape::Kind::Text:
          // Left on the baseline; the height of a DXF text is that of its capitals, about
          // seven tenths of the font's size.
          dxf.writeText(w,
                        DL_TextData(s.points[0].x, s.points[0].y, 0, s.points[0].x, s.points[0].y, 0,
                                    s.fontSizeMm * 0.7, 1.0, 0, 0, 0, s.text, "standard", 0.0),
                        a);
          break;
      }
    }
  }
  w.sectionEnd();
  dxf.writeObjects(w);
  dxf.writeObjectsEnd(w);
  w.dxfEOF();
  return std::move(w.bytes);
}

}  // namespace zefkon
