// Printing a plan at scale into a PDF file, as "Drucken" into a PDF file and zefkon-tool print do (after
// the plan is read): the sheet layout, what lies on each sheet, drawing every printed sheet through Qt's
// PDF writer with the aids that help to tape the sheets together, and writing the file through the
// checked, flushed and renamed temporary file. Two plans: 1,000 mixed tracks at 1:1 on A4 and 10,000
// at 1:3, each with every aid on (the program's defaults), with the overlap but no marks, labels, bar
// or page map, and with nothing (sheets edge to edge).
//
// Beside them, in the same run, a minimal PDF writer writes the same on-sheet lines: the plan's lines
// recorded once in plan coordinates at the printer's resolution (the same drawing code), handed to
// every sheet of the same layout (10 mm overlap) that a line's box meets, and written as one page per
// sheet with lines on it: a heading in a standard font and `x y m x y l` for each line, one `S` per
// page, plain uncompressed content streams and a cross-reference table (and once more with the
// streams deflated). Its time includes recording the lines.
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <array>
#include <memory>
#include <QDir>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QTemporaryDir>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "output/print_job.h"
#include "output/print_partition.h"
#include "support/plan_factory.h"
#include "ui/printing.h"

using namespace zefkon;

namespace {

struct Scene {
  explicit Scene(int tracks) : plan(testing::MakeMixedPlan(tracks)) {}
  OwnedList plan;
};

Scene& Plan(int tracks) {
  static Scene small(1000), large(10000);
  return tracks == 1000 ? small : large;
}

QTemporaryDir& Dir() {
  static QTemporaryDir dir;
  return dir;
}

// The printer zefkon-tool print sets up: A4 portrait, Qt's standard margins, high resolution.
std::unique_ptr<QPrinter> ToolPrinter() {
  auto p = std::make_unique<QPrinter>(QPrinter::HighResolution);
  p->setOutputFormat(QPrinter::PdfFormat);
  p->setPageSize(QPageSize(QPageSize::A4));
  p->setPageOrientation(QPageLayout::Portrait);
  p->setDocName("Zefkon Gleisplan");
  return p;
}

long long FileSize(const std::string& path) {
  std::ifstream f(path, std::ios::binary | std::ios::ate);
  return f ? static_cast<long long>(f.tellg()) : -1;
}

enum class Aids { All, OverlapOnly, None };

// One print of the plan into plan.pdf, as the tool does it; the file's size.
long long PrintOnce(int tracks, double scale, Aids which, std::string& error) {
  Scene& s = Plan(tracks);
  static auto printer = ToolPrinter();
  const std::string path = QDir(Dir().path()).filePath("plan.pdf").toStdString();
  PrintRequest request;
  request.scale = scale;
  request.aids = which == Aids::None ? SheetAids{} : kSheetAidsOffered;
  if (which == Aids::OverlapOnly) request.aids = SheetAids{kSheetAidsOffered.overlapMm};
  RenderInput in;
  in.plan = &s.plan;
  error = PrintPlanToPdf(path, *printer, request, in, PrintDisplay{});
  return FileSize(path);
}

// --- the minimal writer --------------------------------------------------------------------------

struct WorldLine {
  double x1, y1, x2, y2;
};

// Keeps the lines drawn on it in pixels of the view it serves.
class LineCanvas : public Canvas {
 public:
  explicit LineCanvas(PixelRect clip) : clip_(clip) {}
  std::vector<std::array<int, 4>> lines;
  void MoveTo(int x, int y) override { cx_ = x, cy_ = y; }
  void LineTo(int x, int y) override {
    lines.push_back({cx_, cy_, x, y});
    cx_ = x, cy_ = y;
  }
  void SetPixel(int, int, TColor) override {}
  void Polygon(const PixelPoint* p, int n) override {
    for (int i = 0; i < n; ++i) lines.push_back({p[i].x, p[i].y, p[(i + 1) % n].x, p[(i + 1) % n].y});
  }
  void TextOut(int, int, const std::string&) override {}
  int TextWidth(const std::string& t) override { return font.height * static_cast<int>(t.size()); }
  int TextHeight(const std::string&) override { return font.height; }
  PixelRect ClipRect() const override { return clip_; }
  DeviceMetrics Metrics() const override { return {1, 1, 1, 1}; }

 private:
  PixelRect clip_;
  int cx_ = 0, cy_ = 0;
};

// Every line of the plan in plan millimetres, drawn at ppm pixels per plan millimetre, each object in
// a window about itself so that no pixel coordinate meets the 16-bit limit.
std::vector<WorldLine> RecordLines(const OwnedList& plan, double ppm) {
  std::vector<WorldLine> out;
  const int size = 20000;
  LineCanvas canvas({0, 0, size, size});
  TScaleScreen view(&canvas);
  const double half = size / ppm / 2;
  for (const ObjPtr& o : plan) {
    Bounds b;
    o->GetBounds(b.MinX, b.MinY, b.MaxX, b.MaxY);
    const double cx = (b.MinX + b.MaxX) / 2, cy = (b.MinY + b.MaxY) / 2;
    view.SetWindow(cx - half, cy - half, cx + half, cy + half);
    canvas.lines.clear();
    o->Draw(view);
    for (const auto& l : canvas.lines) {
      double x1, y1, x2, y2;
      view.ScreenToWorld(l[0], l[1], x1, y1);
      view.ScreenToWorld(l[2], l[3], x2, y2);
      out.push_back({x1, y1, x2, y2});
    }
  }
  return out;
}

QByteArray Deflate(const std::string& s) {
  QByteArray z = qCompress(QByteArray::fromRawData(s.data(), static_cast<qsizetype>(s.size())), 6);
  return z.mid(4);  // qCompress puts the length in front of the zlib stream
}

// A PDF of one page per sheet that has lines, the heading in Helvetica, the lines in points.
long long WriteMinimalPdf(const std::string& path, const SheetLayout& layout, const std::vector<WorldLine>& lines,
                          double scale, double pageWpt, double pageHpt, double marginLeftPt, double marginTopPt,
                          bool deflate) {
  std::vector<std::vector<const WorldLine*>> on(layout.sheets.size());
  for (const WorldLine& l : lines) {
    const double minX = std::min(l.x1, l.x2), maxX = std::max(l.x1, l.x2);
    const double minY = std::min(l.y1, l.y2), maxY = std::max(l.y1, l.y2);
    const int c0 = std::max(0, static_cast<int>(std::floor((minX - layout.X1 - layout.PW) / layout.SX)));
    const int c1 = std::min(layout.columns - 1, static_cast<int>(std::floor((maxX - layout.X1) / layout.SX)));
    const int r0 = std::max(0, static_cast<int>(std::floor((minY - layout.Y1 - layout.PH) / layout.SY)));
    const int r1 = std::min(layout.rows - 1, static_cast<int>(std::floor((maxY - layout.Y1) / layout.SY)));
    for (int c = c0; c <= c1; ++c)
      for (int r = r0; r <= r1; ++r) {
        const size_t k = static_cast<size_t>(c) * layout.rows + r;
        const Sheet& s = layout.sheets[k];
        if (maxX >= s.minX && minX <= s.maxX && maxY >= s.minY && minY <= s.maxY) on[k].push_back(&l);
      }
  }
  std::string pdf = "%PDF-1.4\n";
  std::vector<size_t> offsets;
  auto object = [&](const std::string& body) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
  };
  std::vector<size_t> printed;
  for (size_t k = 0; k < on.size(); ++k)
    if (!on[k].empty()) printed.push_back(k);
  // 1 catalog, 2 pages, 3 font, then a page and its contents for each sheet.
  object("<< /Type /Catalog /Pages 2 0 R >>");
  std::string kids;
  for (size_t i = 0; i < printed.size(); ++i) kids += std::to_string(4 + 2 * i) + " 0 R ";
  object("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(printed.size()) + " >>");
  object("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  const double k = 72 / 25.4 / scale;  // points per plan millimetre
  char buf[160];
  for (size_t i = 0; i < printed.size(); ++i) {
    const Sheet& s = layout.sheets[printed[i]];
    std::snprintf(buf, sizeof buf, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 %.2f %.2f] /Contents %zu 0 R "
                  "/Resources << /Font << /F1 3 0 R >> >> >>", pageWpt, pageHpt, 5 + 2 * i);
    object(buf);
    std::string content;
    content.reserve(on[printed[i]].size() * 32 + 64);
    std::snprintf(buf, sizeof buf, "BT /F1 9 Tf %.2f %.2f Td (Zeile %d, Spalte %d) Tj ET\n", marginLeftPt,
                  pageHpt - marginTopPt - 9, s.row, s.column);
    content += buf;
    const double ox = marginLeftPt, oy = pageHpt - marginTopPt;
    for (const WorldLine* l : on[printed[i]]) {
      const int n = std::snprintf(buf, sizeof buf, "%.2f %.2f m %.2f %.2f l\n", ox + (l->x1 - s.minX) * k,
                                  oy - (s.maxY - l->y1) * k, ox + (l->x2 - s.minX) * k, oy - (s.maxY - l->y2) * k);
      content.append(buf, static_cast<size_t>(n));
    }
    content += "S\n";
    if (deflate) {
      const QByteArray z = Deflate(content);
      object("<< /Length " + std::to_string(z.size()) + " /Filter /FlateDecode >>\nstream\n" +
             std::string(z.constData(), static_cast<size_t>(z.size())) + "\nendstream");
    } else {
      object("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream");
    }
  }
  const size_t xref = pdf.size();
  pdf += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t o : offsets) {
    std::snprintf(buf, sizeof buf, "%010zu 00000 n \n", o);
    pdf += buf;
  }
  pdf += "trailer\n<< /Size " + std::to_string(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return -1;
  std::fwrite(pdf.data(), 1, pdf.size(), f);
  std::fclose(f);
  return static_cast<long long>(pdf.size());
}

// One run of the minimal writer: the plan's lines recorded, laid out on the same sheets (10 mm
// overlap) and written; the file's size.
long long MinimalOnce(int tracks, double scale, bool deflate) {
  Scene& s = Plan(tracks);
  static auto printer = ToolPrinter();
  double pageW, pageH;
  PrintablePageMm(*printer, pageW, pageH);
  const QPageLayout pl = printer->pageLayout();
  const QRectF full = pl.fullRectPoints();
  const QMarginsF margins = pl.marginsPoints();
  const double ppm = printer->resolution() / 25.4 / scale;
  const std::string path = QDir(Dir().path()).filePath("minimal.pdf").toStdString();
  const std::vector<WorldLine> lines = RecordLines(s.plan, ppm);
  Bounds box;
  PrintExtent(s.plan, LayerSettings{}, box);
  const SheetLayout layout =
      LayoutSheets(box.MinX, box.MinY, box.MaxX, box.MaxY, scale, pageW, pageH, kSheetAidsOffered.overlapMm);
  return WriteMinimalPdf(path, layout, lines, scale, full.width(), full.height(), margins.left(), margins.top(),
                         deflate);
}

// Seconds per run of f, the mean of runs runs.
template <class F>
double Seconds(int runs, F f) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < runs; ++i) f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / runs;
}

// The timed loop prints with every aid on (first_s: the first of them, the process's first print).
// Beside it, in the same process and with the same number of runs each, the other printings and the
// minimal writer, so that the ratios come from one run: time_vs_minimal and bytes_vs_minimal against
// the plain minimal writer, *_vs_deflated against it with deflated streams, marks_vs_off against the
// same sheets (overlap kept) without crosses, names, bar and page map, aids_vs_none against sheets
// edge to edge without any aid.
void PrintAgainstMinimal(benchmark::State& state, int tracks, double scale) {
  std::string error;
  long long bytes = 0;
  double first = -1;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    bytes = PrintOnce(tracks, scale, Aids::All, error);
    if (first < 0) first = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!error.empty()) {
      state.SkipWithError(error.c_str());
      return;
    }
  }
  const int runs = 3;
  long long noneBytes = 0, minimalBytes = 0, deflatedBytes = 0;
  const double all = Seconds(runs, [&] { PrintOnce(tracks, scale, Aids::All, error); });
  const double off = Seconds(runs, [&] { PrintOnce(tracks, scale, Aids::OverlapOnly, error); });
  const double none = Seconds(runs, [&] { noneBytes = PrintOnce(tracks, scale, Aids::None, error); });
  const double minimal = Seconds(runs, [&] { minimalBytes = MinimalOnce(tracks, scale, false); });
  const double deflated = Seconds(runs, [&] { deflatedBytes = MinimalOnce(tracks, scale, true); });
  state.counters["first_s"] = first;
  state.counters["print_s"] = all;
  state.counters["bytes"] = static_cast<double>(bytes);
  state.counters["marks_off_s"] = off;
  state.counters["none_s"] = none;
  state.counters["none_bytes"] = static_cast<double>(noneBytes);
  state.counters["minimal_s"] = minimal;
  state.counters["minimal_bytes"] = static_cast<double>(minimalBytes);
  state.counters["deflated_s"] = deflated;
  state.counters["deflated_bytes"] = static_cast<double>(deflatedBytes);
  state.counters["time_vs_minimal"] = all / minimal;
  state.counters["bytes_vs_minimal"] = static_cast<double>(bytes) / static_cast<double>(minimalBytes);
  state.counters["time_vs_deflated"] = all / deflated;
  state.counters["bytes_vs_deflated"] = static_cast<double>(bytes) / static_cast<double>(deflatedBytes);
  state.counters["marks_vs_off"] = all / off;
  state.counters["aids_vs_none"] = all / none;
}

void BM_Print1000Tracks_1to1_A4(benchmark::State& st) { PrintAgainstMinimal(st, 1000, 1); }
void BM_Print10000Tracks_1to3_A4(benchmark::State& st) { PrintAgainstMinimal(st, 10000, 3); }

}  // namespace

BENCHMARK(BM_Print1000Tracks_1to1_A4)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Print10000Tracks_1to3_A4)->Unit(benchmark::kMillisecond)->Iterations(2);

int main(int argc, char** argv) {
  // The headings and labels are laid out in Qt's fonts, which need a GUI application (but no display).
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
