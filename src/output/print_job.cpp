// Turns a print request into pages and draws them through the renderer.
#include "output/print_job.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

#include "model/cp1252.h"
#include "output/print_partition.h"

namespace zefkon {

// Merges the boxes of the objects on visible layers into box, which is reset first so a caller's
// old value never leaks in; the result says whether any object gave a box, since an all-empty plan
// leaves box as it was reset.
bool PrintExtent(const OwnedList& plan, const LayerSettings& layers, Bounds& box) {
  box = Bounds{};
  bool any = false;
  for (const ObjPtr& o : plan) {
    if (!IsLayerVisible(o.get(), layers)) continue;
    Bounds b;
    o->GetBounds(b.MinX, b.MinY, b.MaxX, b.MaxY);
    // An object without a box (a set without items) reports the empty box.
    if (b.MinX > b.MaxX || b.MinY > b.MaxY) continue;
    box.Merge(b.MinX, b.MinY, b.MaxX, b.MaxY);
    any = true;
  }
  return any;
}

// Turns a request into pages: an error page list when there is nothing to print or the area is
// unusable, one fitted page at scale 0, otherwise one page per sheet of the layout and, if asked
// for, a page map after them.
PrintPlan MakePrintPlan(const PrintRequest& request, bool hasExtent, const Bounds& box) {
  PrintPlan plan;
  plan.pageWidthMm = request.pageWidthMm;
  plan.pageHeightMm = request.pageHeightMm;
  plan.pixelsPerMm = request.pixelsPerMm;
  if (!hasExtent) {
    plan.error = "Der Gleisplan enthält keine sichtbaren Objekte; es wird nichts gedruckt.";
    return plan;
  }
  double X1 = box.MinX, Y1 = box.MinY, X2 = box.MaxX, Y2 = box.MaxY;
  // A selection replaces the plan's box by the requested area, so a selected area is printed even
  // where no object lies.
  if (request.selection) {
    X1 = request.areaX1;
    Y1 = request.areaY1;
    X2 = request.areaX2;
    Y2 = request.areaY2;
  }
  if (!std::isfinite(X1) || !std::isfinite(Y1) || !std::isfinite(X2) || !std::isfinite(Y2)) {
    plan.error = "Die Ausdehnung des Druckbereichs ist ungültig; es wird nichts gedruckt.";
    return plan;
  }
  // Scale 0 means fit the area onto a single page; the size text is added only for the whole plan,
  // not for a selection.
  if (request.scale == 0) {
    PrintPage page;
    page.fit = true;
    page.minX = X1;
    page.minY = Y1;
    page.maxX = X2;
    page.maxY = Y2;
    if (!request.selection) page.info = PlanSizeInfoText(X1, Y1, X2, Y2);
    plan.pages.push_back(page);
    return plan;
  }
  SheetAids aids = request.aids;
  // The negated comparison also catches NaN, which fails every comparison: a NaN or negative
  // overlap becomes 0, and any overlap is then capped at kMaxOverlapMm.
  if (!(aids.overlapMm >= 0)) aids.overlapMm = 0;
  aids.overlapMm = std::min(aids.overlapMm, kMaxOverlapMm);
  const SheetLayout layout =
      LayoutSheets(X1, Y1, X2, Y2, request.scale, request.pageWidthMm, request.pageHeightMm, aids.overlapMm);
  if (!layout.error.empty()) {
    plan.error = layout.error;
    return plan;
  }
  // One slot more than the sheets, for the page map.
  plan.pages.reserve(layout.sheets.size() + 1);
  for (size_t i = 0; i < layout.sheets.size(); ++i) {
    const Sheet& s = layout.sheets[i];
    PrintPage page;
    page.info = SheetInfoText(s.row, s.column);
    page.minX = s.minX;
    page.minY = s.minY;
    page.maxX = s.maxX;
    page.maxY = s.maxY;
    page.column = s.column;
    page.row = s.row;
    // The sheet's index into layout.sheets; PrintPages uses it to find the objects on the sheet
    // and whether the sheet is printed.
    page.sheet = static_cast<int>(i);
    plan.pages.push_back(page);
  }
  // The map comes last and covers the whole partition, so it is drawn after every sheet it shows.
  if (aids.pageMap) {
    PrintPage map;
    map.info = Utf8ToCp1252(kPageMapInfo);
    map.fit = true;
    map.map = true;
    map.minX = layout.X1;
    map.minY = layout.Y1;
    map.maxX = layout.X2;
    map.maxY = layout.Y2;
    plan.pages.push_back(map);
  }
  // Layout, scale and aids are set only on this scaled path; the earlier returns leave them as a
  // default PrintPlan has them.
  plan.layout = layout;
  plan.scale = request.scale;
  plan.aids = aids;
  return plan;
}

void PrintPageInfo(Canvas& canvas, const std::string& text, double pageWidthMm) {
  const Font font = canvas.font;
  const Brush brush = canvas.brush;
  const PixelRect r = canvas.ClipRect();
  // Device pixels per millimetre of paper from the canvas width; a page width of 0 gives 0, and
  // the heading then falls back to the least height of 36 pixels.
  const double ppm = pageWidthMm > 0 ? (r.right - r.left) / pageWidthMm : 0;
  // Capped before rounding so a huge page scale cannot overflow the conversion to int.
  const double height = std::min(kHeadingMm * ppm, 1e6);
  canvas.font = Font{"Arial", std::max(36, static_cast<int>(std::lround(height))), kBlack};
  // A clear brush draws the heading without a background box; font and brush are restored
  // afterwards so the plan draws as before.
  canvas.brush.style = BrushStyle::Clear;
  canvas.TextOut(0, 0, text);
  canvas.font = font;
  canvas.brush = brush;
}

// --- where the aids go ------------------------------------------------------------------------

double CrossArmMm(double overlapMm) { return std::clamp(0.4 * overlapMm, 0.5, 4.0); }

// Crosses in the middle of each shared strip a sheet has with a neighbour, every 100 mm of paper
// (100 * scale in the plan); OX / scale is the strip's width on paper, and the arm is turned back
// into plan units.
std::vector<RegistrationCross> RegistrationCrosses(const SheetLayout& layout, const Sheet& sheet, double scale) {
  std::vector<RegistrationCross> crosses;
  if (!(layout.OX > 0) || !(scale > 0)) return crosses;
  const double step = 100 * scale;
  const double arm = CrossArmMm(layout.OX / scale) * scale;
  // Grid positions k * step from the partition's corner that leave a whole cross between lo and hi.
  const auto along = [&](double origin, double lo, double hi, auto put) {
    // Counted from the partition's corner rather than the sheet's, so both sheets of a strip put
    // their crosses on the same plan points. Example: origin 0, lo 0, hi 250, arm 2, step 100:
    // first = ceil(0.02) = 1, last = floor(2.48) = 2, crosses at 100 and 200.
    const double first = std::ceil((lo + arm - origin) / step), last = std::floor((hi - arm - origin) / step);
    for (double k = first; k <= last && crosses.size() < 100000; ++k) put(origin + k * step);
  };
  // A column above 1 has a neighbour on the left, a column below the count one on the right; rows
  // likewise below and above, as plan Y counts upwards.
  if (sheet.column > 1)
    along(layout.Y1, sheet.minY, sheet.maxY, [&](double y) { crosses.push_back({sheet.minX + layout.OX / 2, y}); });
  if (sheet.column < layout.columns)
    along(layout.Y1, sheet.minY, sheet.maxY, [&](double y) { crosses.push_back({sheet.maxX - layout.OX / 2, y}); });
  if (sheet.row > 1)
    along(layout.X1, sheet.minX, sheet.maxX, [&](double x) { crosses.push_back({x, sheet.minY + layout.OY / 2}); });
  if (sheet.row < layout.rows)
    along(layout.X1, sheet.minX, sheet.maxX, [&](double x) { crosses.push_back({x, sheet.maxY - layout.OY / 2}); });
  return crosses;
}

// One label per neighbouring sheet that exists and, when printed is given, is printed; an empty
// printed list counts every sheet as printed.
std::vector<NeighbourLabel> NeighbourLabels(const SheetLayout& layout, const Sheet& sheet,
                                            const std::vector<bool>& printed) {
  std::vector<NeighbourLabel> labels;
  const auto add = [&](Edge edge, const char* arrow, int row, int column) {
    if (row < 1 || row > layout.rows || column < 1 || column > layout.columns) return;
    // Sheets are stored column by column: with 3 rows, row 2 of column 2 has index 1 * 3 + 1 = 4,
    // as in ObjectsOnSheets.
    const size_t index = static_cast<size_t>(column - 1) * static_cast<size_t>(layout.rows) + (row - 1);
    if (!printed.empty() && (index >= printed.size() || !printed[index])) return;
    labels.push_back({edge, row, column, std::string(arrow) + " " + SheetInfoText(row, column)});
  };
  // Rows count from the bottom up, so the row above has the next number.
  add(Edge::Top, "\u2191", sheet.row + 1, sheet.column);
  add(Edge::Bottom, "\u2193", sheet.row - 1, sheet.column);
  add(Edge::Left, "\u2190", sheet.row, sheet.column - 1);
  add(Edge::Right, "\u2192", sheet.row, sheet.column + 1);
  return labels;
}

// Places the calibration bar in paper millimetres from the page's top left; false when the page is
// too small to hold it (narrower than the bar plus margins, or under 40 mm high), and then no bar
// is drawn.
bool CalibrationBarOf(double pageWidthMm, double pageHeightMm, double scale, CalibrationBar& bar) {
  // Clear of the shared strips (at most 50 mm) on the left and bottom, and of the bottom label.
  bar.x = kMaxOverlapMm / 5 + 4;
  bar.y = pageHeightMm - 24;
  if (pageWidthMm < bar.x + kCalibrationMm + 4 || pageHeightMm < 40) return false;
  if (scale == 1) {
    bar.text = "100 mm";
  } else {
    char buf[160];
    // snprintf truncates rather than overruns should the scale texts be long.
    std::snprintf(buf, sizeof buf, "100 mm (1:%s = %s mm im Plan)", ScaleText(scale).c_str(),
                  ScaleText(kCalibrationMm * scale).c_str());
    bar.text = buf;
  }
  return true;
}

// --- what lies where ------------------------------------------------------------------------------

namespace {

// A canvas that draws nothing and notes the pixel box of what it is asked to draw. Texts count
// with the widest glyphs a font can have (twice its height), so the box holds them whatever the
// font; lines count with half their pen's width and a pixel to spare.
class BoxCanvas : public Canvas {
 public:
  // clip is the page in pixels; ClipRect and Metrics report it, so the drawing code sizes things
  // as on that page.
  explicit BoxCanvas(PixelRect clip) : clip_(clip) {}
  // Inverted extremes so the first Add sets both ends; any stays false until something is drawn.
  void Start() {
    any = false;
    clamped = false;
    minX = minY = LLONG_MAX;
    maxX = maxY = LLONG_MIN;
  }
  bool any = false, clamped = false;
  long long minX = 0, minY = 0, maxX = 0, maxY = 0;

  void MoveTo(int x, int y) override {
    cx_ = x;
    cy_ = y;
  }
  // A clear pen draws nothing and adds nothing, but the position still moves on for the next line.
  void LineTo(int x, int y) override {
    if (pen.style != PenStyle::Clear) {
      const int w = pen.width / 2 + 1;
      Add(cx_, cy_, w, w);
      Add(x, y, w, w);
    }
    cx_ = x;
    cy_ = y;
  }
  void SetPixel(int x, int y, TColor) override { Add(x, y, 1, 1); }
  void Polygon(const PixelPoint* p, int n) override {
    const int w = pen.width / 2 + 1;
    // At most 64 points count.
    for (int i = 0; i < n && i < 64; ++i) Add(p[i].x, p[i].y, w, w);
  }
  void TextOut(int x, int y, const std::string& text) override {
    if (text.empty()) return;
    Add(x, y, 0, 0);
    // Negative widening extends towards larger values only: a font of height 10 and the text "ab"
    // give a box from (x, y) to (x + 40, y + 20).
    Add(x, y, -TextWidth(text), -TextHeight(text));
  }
  int TextWidth(const std::string& text) override {
    const long long w = 2LL * std::max(font.height, 1) * static_cast<long long>(text.size());
    // Capped so the int result and the coordinates added to it stay far from overflowing.
    return static_cast<int>(std::min<long long>(w, INT_MAX / 4));
  }
  int TextHeight(const std::string&) override { return 2 * std::max(font.height, 1); }
  PixelRect ClipRect() const override { return clip_; }
  DeviceMetrics Metrics() const override {
    DeviceMetrics m;
    m.horzRes = std::max(clip_.right - clip_.left, 1);
    m.vertRes = std::max(clip_.bottom - clip_.top, 1);
    m.horzSizeMm = m.horzRes;
    m.vertSizeMm = m.vertRes;
    return m;
  }

 private:
  // The point widened by dx, dy on both sides (negative: only towards larger values).
  void Add(long long x, long long y, long long dx, long long dy) {
    // A point at the 16-bit limit may have been clamped by the view, so the box cannot be trusted;
    // DrawnBoxes then retries in a larger window.
    if (x <= -32768 || x >= 32767 || y <= -32768 || y >= 32767) clamped = true;
    const long long x1 = dx >= 0 ? x - dx : x, x2 = dx >= 0 ? x + dx : x - dx;
    const long long y1 = dy >= 0 ? y - dy : y, y2 = dy >= 0 ? y + dy : y - dy;
    minX = std::min(minX, x1);
    maxX = std::max(maxX, x2);
    minY = std::min(minY, y1);
    maxY = std::max(maxY, y2);
    any = true;
  }
  PixelRect clip_;
  int cx_ = 0, cy_ = 0;
};

bool Finite(const Bounds& b) {
  return std::isfinite(b.MinX) && std::isfinite(b.MinY) && std::isfinite(b.MaxX) && std::isfinite(b.MaxY);
}

}  // namespace

// One box per plan object, at the object's index; objects on hidden layers keep the box they start
// with, objects with non-finite bounds or that still meet the pixel limit are marked everywhere.
std::vector<DrawnBox> DrawnBoxes(const RenderInput& input, const PrintDisplay& display, const PixelRect& page,
                                 double pageWidthWorld, double pageHeightWorld) {
  std::vector<DrawnBox> boxes;
  if (!input.plan) return boxes;
  boxes.resize(input.plan->size());
  BoxCanvas canvas(page);
  TScaleScreen view(&canvas);
  view.DrawMode = display.DrawMode;
  view.ShowNames = display.ShowNames;
  view.NameSize = display.NameSize;
  view.TextSize = display.TextSize;
  view.GridMinPixels = display.GridMinPixels;
  for (size_t i = 0; i < input.plan->size(); ++i) {
    TZefObj* o = (*input.plan)[i].get();
    DrawnBox& box = boxes[i];
    if (!IsLayerVisible(o, input.layers)) continue;
    Bounds b;
    o->GetBounds(b.MinX, b.MinY, b.MaxX, b.MaxY);
    const bool hasBounds = b.MinX <= b.MaxX && b.MinY <= b.MaxY;
    if (hasBounds && !Finite(b)) {
      box.everywhere = true;
      box.empty = false;
      continue;
    }
    // Drawn in a window of a page's size about the object, larger for a large object, so that no
    // point of it meets the 16-bit limit of the pixel coordinates; a window larger than the page
    // measures fixed pixel sizes (a text's least height, a pen) larger than paper has them.
    const double cx = hasBounds ? (b.MinX + b.MaxX) / 2 : 0, cy = hasBounds ? (b.MinY + b.MaxY) / 2 : 0;
    // Grows with the object: an object three page widths wide gives grow = 4.5, so its window is
    // 4.5 pages wide.
    double grow = 1;
    if (hasBounds)
      grow = std::max({1.0, 1.5 * (b.MaxX - b.MinX) / pageWidthWorld, 1.5 * (b.MaxY - b.MinY) / pageHeightWorld});
    // Each retry makes the window four times larger, up to 4^7 times the first.
    for (int attempt = 0; attempt < 8; ++attempt, grow *= 4) {
      const double hw = pageWidthWorld * grow / 2, hh = pageHeightWorld * grow / 2;
      view.SetWindow(cx - hw, cy - hh, cx + hw, cy + hh);
      canvas.Start();
      // Pen and font are reset for every attempt, so one object's pen width never widens the next
      // object's box.
      canvas.pen = Pen{};
      canvas.font = Font{};
      o->Draw(view);
      if (!canvas.clamped) break;
    }
    if (canvas.clamped) {
      box.everywhere = true;
      box.empty = false;
      continue;
    }
    // An object that drew nothing keeps its box as it started.
    if (!canvas.any) continue;
    const double sx = (view.MaxX - view.MinX) / (view.ScreenRight - view.ScreenLeft);
    const double sy = (view.MaxY - view.MinY) / (view.ScreenBottom - view.ScreenTop);
    box.MinX = view.MinX + (static_cast<double>(canvas.minX) - view.ScreenLeft) * sx;
    box.MaxX = view.MinX + (static_cast<double>(canvas.maxX) - view.ScreenLeft) * sx;
    // Pixel Y counts downwards, plan Y upwards: the smallest pixel Y is the largest plan Y.
    box.MaxY = view.MaxY - (static_cast<double>(canvas.minY) - view.ScreenTop) * sy;
    box.MinY = view.MaxY - (static_cast<double>(canvas.maxY) - view.ScreenTop) * sy;
    box.empty = false;
  }
  return boxes;
}

// For each sheet, the indexes (in ascending order) of the boxes that touch it; boxes marked
// everywhere go onto every sheet, empty ones onto none.
std::vector<std::vector<std::uint32_t>> ObjectsOnSheets(const SheetLayout& layout, const std::vector<DrawnBox>& boxes) {
  std::vector<std::vector<std::uint32_t>> on(layout.sheets.size());
  if (layout.sheets.empty() || layout.columns < 1 || layout.rows < 1) return on;
  const auto range = [](double lo, double hi, double origin, double step, double size, int count, int& first,
                        int& last) {
    // Sheet k covers origin + k * step .. origin + k * step + size; one more on each side for rounding.
    const double a = std::floor((lo - origin - size) / step), b = std::floor((hi - origin) / step);
    first = static_cast<int>(std::clamp(a, 0.0, static_cast<double>(count - 1)));
    last = static_cast<int>(std::clamp(b + 1, 0.0, static_cast<double>(count - 1)));
  };
  for (size_t i = 0; i < boxes.size(); ++i) {
    const DrawnBox& b = boxes[i];
    if (b.empty) continue;
    const auto index = static_cast<std::uint32_t>(i);
    if (b.everywhere) {
      for (auto& list : on) list.push_back(index);
      continue;
    }
    int c0, c1, r0, r1;
    range(b.MinX, b.MaxX, layout.X1, layout.SX, layout.PW, layout.columns, c0, c1);
    range(b.MinY, b.MaxY, layout.Y1, layout.SY, layout.PH, layout.rows, r0, r1);
    for (int c = c0; c <= c1; ++c)
      for (int r = r0; r <= r1; ++r) {
        // The same column-by-column order in which layout.sheets is stored.
        const size_t k = static_cast<size_t>(c) * static_cast<size_t>(layout.rows) + static_cast<size_t>(r);
        const Sheet& s = layout.sheets[k];
        if (b.MaxX >= s.minX && b.MinX <= s.maxX && b.MaxY >= s.minY && b.MinY <= s.maxY) on[k].push_back(index);
      }
  }
  return on;
}

// --- drawing ----------------------------------------------------------------------------------------

void SheetPrinter::UnicodeText(Canvas& canvas, int x, int y, const std::string& utf8) {
  // The canvas takes Windows-1252; the width below is measured on the same conversion, so it
  // matches what is drawn.
  canvas.TextOut(x, y, Utf8ToCp1252(utf8));
}

int SheetPrinter::UnicodeTextWidth(Canvas& canvas, const std::string& utf8) {
  return canvas.TextWidth(Utf8ToCp1252(utf8));
}

namespace {

constexpr const char* kDeviceFailed = "Der Drucker kann nicht beschrieben werden; der Druck wurde abgebrochen.";

// The device's pixels per millimetre of paper, from the page's canvas.
double DevicePixelsPerMm(const Canvas& canvas, double pageWidthMm) {
  const PixelRect r = canvas.ClipRect();
  // A page width of 0 gives one pixel per millimetre rather than a division by zero.
  return pageWidthMm > 0 ? (r.right - r.left) / pageWidthMm : 1;
}

// Places in paper millimetres from the page's top left corner, rounded to device pixels; x and y
// share one scale.
struct PaperPen {
  Canvas& canvas;
  double ppm;  // device pixels per mm of paper
  int x(double mm) const { return canvas.ClipRect().left + static_cast<int>(std::lround(mm * ppm)); }
  int y(double mm) const { return canvas.ClipRect().top + static_cast<int>(std::lround(mm * ppm)); }
  void Line(double x1, double y1, double x2, double y2) {
    canvas.MoveTo(x(x1), y(y1));
    canvas.LineTo(x(x2), y(y2));
  }
};

void AidPen(Canvas& canvas, double ppm) {
  canvas.pen = Pen{kBlack, std::max(1, static_cast<int>(std::lround(0.2 * ppm))), PenStyle::Solid, PenMode::Copy};
  canvas.brush.style = BrushStyle::Clear;
  canvas.font = Font{"Arial", std::max(1, static_cast<int>(std::lround(kAidTextMm * ppm))), kBlack};
}

void DrawSheetAids(const PrintPlan& plan, const Sheet& sheet, const std::vector<bool>& printed, Canvas& canvas,
                   TScaleScreen& view, SheetPrinter& printer) {
  const SheetAids& aids = plan.aids;
  const double ppm = DevicePixelsPerMm(canvas, plan.pageWidthMm);
  AidPen(canvas, ppm);
  if (aids.marks) {
    // The same arm as RegistrationCrosses uses, so the white plus and the black lines match the
    // crosses laid out.
    const double arm = CrossArmMm(plan.layout.OX / plan.scale) * plan.scale;
    const std::vector<RegistrationCross> crosses = RegistrationCrosses(plan.layout, sheet, plan.scale);
    // On a white band first, one filled shape of a plus, so that a cross over track stays a cross.
    const Pen black = canvas.pen;
    canvas.pen.style = PenStyle::Clear;
    canvas.brush = Brush{kWhite, BrushStyle::Solid};
    // half is the half width of the white plus's bars; a reaches past the black arm's end by
    // half/2, so the white shows round the whole cross.
    const int half = std::max(2, black.width * 2);
    for (const RegistrationCross& c : crosses) {
      int x, y, ax, ay;
      view.WorldToScreen(c.x, c.y, x, y);
      view.WorldToScreen(c.x + arm, c.y, ax, ay);
      const int a = std::abs(ax - x) + half / 2;
      const PixelPoint plus[12] = {{x - half, y - a}, {x + half, y - a}, {x + half, y - half}, {x + a, y - half},
                                   {x + a, y + half}, {x + half, y + half}, {x + half, y + a}, {x - half, y + a},
                                   {x - half, y + half}, {x - a, y + half}, {x - a, y - half}, {x - half, y - half}};
      canvas.Polygon(plus, 12);
    }
    // The black lines come after all the white shapes, so no white plus covers another cross's
    // lines.
    canvas.pen = black;
    canvas.brush.style = BrushStyle::Clear;
    for (const RegistrationCross& c : crosses) {
      view.DrawLine(c.x - arm, c.y, c.x + arm, c.y);
      view.DrawLine(c.x, c.y - arm, c.x, c.y + arm);
    }
  }
  PaperPen paper{canvas, ppm};
  if (aids.calibration) {
    CalibrationBar bar;
    if (CalibrationBarOf(plan.pageWidthMm, plan.pageHeightMm, plan.scale, bar)) {
      paper.Line(bar.x, bar.y, bar.x + kCalibrationMm, bar.y);
      // Ticks every 10 mm of paper: 2.5 mm each way at the ends, 1.5 mm in the middle, 1 mm
      // elsewhere.
      for (int k = 0; k <= 10; ++k) {
        const double tick = k == 0 || k == 10 ? 2.5 : k == 5 ? 1.5 : 1;
        paper.Line(bar.x + 10 * k, bar.y - tick, bar.x + 10 * k, bar.y + tick);
      }
      // The text ends 3.5 mm above the bar, clear of the longest ticks.
      canvas.TextOut(paper.x(bar.x), paper.y(bar.y - 3.5) - canvas.TextHeight(bar.text), bar.text);
    }
  }
  if (aids.neighbours) {
    // Just inside the shared strip, where they stay readable when the neighbour lies over it.
    const double in = aids.overlapMm + 1;
    // One height for every label, measured once on a sample text.
    const int h = canvas.TextHeight("Zeile");
    for (const NeighbourLabel& l : NeighbourLabels(plan.layout, sheet, printed)) {
      const int w = printer.UnicodeTextWidth(canvas, l.text);
      // Centred on the page by default; each edge then moves one coordinate next to its side.
      const int midX = paper.x(plan.pageWidthMm / 2) - w / 2, midY = paper.y(plan.pageHeightMm / 2) - h / 2;
      int x = midX, y = midY;
      switch (l.edge) {
        case Edge::Top: y = paper.y(in); break;
        case Edge::Bottom: y = paper.y(plan.pageHeightMm - in) - h; break;
        case Edge::Left: x = paper.x(in); break;
        case Edge::Right: x = paper.x(plan.pageWidthMm - in) - w; break;
      }
      // On a white box of its own, so that a name over track stays readable.
      const Pen pen = canvas.pen;
      const Brush brush = canvas.brush;
      // A margin of an eighth of the text height, at least one pixel.
      const int pad = std::max(1, h / 8);
      canvas.pen.style = PenStyle::Clear;
      canvas.brush = Brush{kWhite, BrushStyle::Solid};
      const PixelPoint box[4] = {{x - pad, y - pad}, {x + w + pad, y - pad}, {x + w + pad, y + h + pad}, {x - pad, y + h + pad}};
      canvas.Polygon(box, 4);
      canvas.pen = pen;
      canvas.brush = brush;
      printer.UnicodeText(canvas, x, y, l.text);
    }
  }
}

// The page map: the plan's centre lines fitted onto the page, every sheet's frame over them with
// its row and column in the middle; a sheet that is left out is crossed out.
void DrawPageMap(const PrintPlan& plan, const PrintPage& page, const std::vector<bool>& printed, Canvas& canvas,
                 TScaleScreen& view, const RenderInput& input) {
  // Fits the partition with 2% to spare on three sides and 10% at the top, and draws the plan
  // symbolically without names, grid, selection or per-sheet filter, so every object shows as
  // centre lines.
  const double ppm = DevicePixelsPerMm(canvas, plan.pageWidthMm);
  const double w = page.maxX - page.minX, h = page.maxY - page.minY;
  // Room at the top for the heading and the key.
  view.FitWindow(page.minX - 0.02 * w, page.minY - 0.02 * h, page.maxX + 0.02 * w, page.maxY + 0.1 * h);
  view.DrawMode = kDrawSymbolic;
  view.ShowNames = false;
  RenderInput in = input;
  in.selection = nullptr;
  in.only = nullptr;
  in.gridOn = false;
  DrawPlan(view, in);
  AidPen(canvas, ppm);
  // Counts the sheets left out, for the key.
  size_t left = 0;
  for (size_t i = 0; i < plan.layout.sheets.size(); ++i) {
    const Sheet& s = plan.layout.sheets[i];
    view.DrawRect(s.minX, s.minY, s.maxX, s.maxY);
    if (i < printed.size() && !printed[i]) {
      ++left;
      view.DrawLine(s.minX, s.minY, s.maxX, s.maxY);
      view.DrawLine(s.minX, s.maxY, s.maxX, s.minY);
    }
  }
  // Numbers as large as a sheet's frame holds them, at most the size of the other aids' texts.
  const double cellPx = std::min(plan.layout.PW, plan.layout.PH) * view.PixelsPerMm();
  // A sixth of the smaller side of a sheet's frame in pixels, capped by the aid text size: a 200
  // mm sheet at 0.5 pixels per mm gives at most 16 pixels.
  canvas.font.height = std::max(1, static_cast<int>(std::min(kAidTextMm * ppm, cellPx / 6)));
  for (size_t i = 0; i < plan.layout.sheets.size(); ++i) {
    const Sheet& s = plan.layout.sheets[i];
    if (i < printed.size() && !printed[i]) continue;
    const std::string text = std::to_string(s.row) + "/" + std::to_string(s.column);
    view.TextCentered(text, s.minX + plan.layout.PW / 2, s.minY + plan.layout.PH / 2);
  }
  // The key goes back to the aids' text size, two text heights below the page's top, under the
  // heading.
  canvas.font.height = std::max(1, static_cast<int>(std::lround(kAidTextMm * ppm)));
  std::string key = "Zeile/Spalte je Blatt";
  if (left > 0) key += "; durchgekreuzt: leer, nicht gedruckt (" + std::to_string(left) + ")";
  canvas.TextOut(canvas.ClipRect().left, canvas.ClipRect().top + static_cast<int>(std::lround(2 * kAidTextMm * ppm)),
                 key);
}

}  // namespace

std::string PrintPages(const PrintPlan& plan, SheetPrinter& printer, const RenderInput& input,
                       const PrintDisplay& display) {
  // Sheets, their objects and the aids apply only to a scaled print with a layout; a fitted page
  // draws the plan as a whole.
  const bool scaled = plan.scale > 0 && !plan.layout.sheets.empty();
  // Which objects lie on each sheet, and which sheets are printed: worked out before the first
  // page, because the page map names the ones left out.
  std::vector<std::vector<std::uint32_t>> onSheet;
  std::vector<bool> printed;
  if (scaled && input.plan) {
    // The objects' drawn boxes are measured on a page of the printer's pixels, or of 1200 dpi
    // (about 47.2 pixels per mm) when the plan gives none.
    const double ppm = plan.pixelsPerMm > 0 ? plan.pixelsPerMm : 1200 / 25.4;
    const PixelRect page{0, 0, static_cast<int>(std::lround(plan.pageWidthMm * ppm)),
                         static_cast<int>(std::lround(plan.pageHeightMm * ppm))};
    const std::vector<DrawnBox> boxes = DrawnBoxes(input, display, page, plan.layout.PW, plan.layout.PH);
    onSheet = ObjectsOnSheets(plan.layout, boxes);
    printed.assign(onSheet.size(), true);
    // Unless every sheet is asked for, a sheet is printed only when it holds an object with a
    // measured box; objects marked everywhere alone do not make a sheet worth printing.
    if (!plan.aids.allSheets)
      for (size_t i = 0; i < onSheet.size(); ++i)
        printed[i] = std::any_of(onSheet[i].begin(), onSheet[i].end(), [&](std::uint32_t k) { return !boxes[k].everywhere; });
  }
  // An empty printed list (an unscaled print) skips this check.
  if (!printed.empty() && std::none_of(printed.begin(), printed.end(), [](bool b) { return b; }))
    return "Auf keinem Blatt liegt etwas Sichtbares; es wird nichts gedruckt.";
  // A map of a single sheet would show nothing the sheet does not.
  const auto sheetsPrinted = std::count(printed.begin(), printed.end(), true);
  for (const PrintPage& page : plan.pages) {
    // Pages without a sheet (the fitted page and the map) get SIZE_MAX, which lies beyond every
    // list, so they are always printed and draw without a per-sheet object list.
    const size_t sheet = page.sheet >= 0 ? static_cast<size_t>(page.sheet) : SIZE_MAX;
    if (sheet < printed.size() && !printed[sheet]) continue;
    if (page.map && sheetsPrinted < 2) continue;
    Canvas* canvas = printer.BeginSheet();
    // A failing device ends the print at once; pages already finished stay finished.
    if (!canvas) return kDeviceFailed;
    TScaleScreen view(canvas);
    view.DrawMode = display.DrawMode;
    view.ShowNames = display.ShowNames;
    view.NameSize = display.NameSize;
    view.TextSize = display.TextSize;
    view.GridMinPixels = display.GridMinPixels;
    // The heading is drawn first, so the plan lies over it.
    if (!page.info.empty()) PrintPageInfo(*canvas, page.info, plan.pageWidthMm);
    if (page.map) {
      DrawPageMap(plan, page, printed, *canvas, view, input);
    } else {
      // Fitted pages (scale 0 or a map) are fitted onto the page; a sheet uses its window as laid
      // out.
      if (page.fit)
        view.FitWindow(page.minX, page.minY, page.maxX, page.maxY);
      else
        view.SetWindow(page.minX, page.minY, page.maxX, page.maxY);
      RenderInput in = input;
      in.selection = nullptr;
      // Drawing is restricted to the objects found on this sheet, and the selection is dropped
      // from the copy.
      if (sheet < onSheet.size()) in.only = &onSheet[sheet];
      DrawPlan(view, in);
      // The aids come after the plan so they lie on top of it.
      if (scaled && sheet < plan.layout.sheets.size())
        DrawSheetAids(plan, plan.layout.sheets[sheet], printed, *canvas, view, printer);
    }
    // A page that cannot be finished ends the print with the same message.
    if (!printer.EndSheet()) return kDeviceFailed;
  }
  return {};
}

}  // namespace zefkon
