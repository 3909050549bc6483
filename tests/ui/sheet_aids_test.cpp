// Sheets that tape together, read back from the PDF: the shared strip, registration crosses at the same
// plan positions, neighbour names, the calibration bar, empty sheets left out and the page map.
#include <gtest/gtest.h>

#include <QPrinter>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

#include "model/connect.h"
#include "model/drawing.h"
#include "model/tracks.h"
#include "output/print_partition.h"
#include "pdf_reader.h"
#include "ui/printing.h"

namespace zefkon {
namespace {

using testing::PdfPage;
using testing::PdfReader;

constexpr double kMarginMm = 12.7;  // 36 points, so the PDF holds it exactly
constexpr double kTol = 0.1;

struct Point {
  double x, y;
};
struct Seg {
  double x1, y1, x2, y2;
};

// The frame of the 1:1 accuracy test, a straight with a name that crosses the strip between the
// first two columns, and a short line inside that strip.
OwnedList FramedPlan() {
  OwnedList plan;
  const Seg frame[] = {{-20, -50, 520, -50}, {520, -50, 520, 250}, {520, 250, -20, 250}, {-20, 250, -20, -50}};
  for (const Seg& l : frame) plan.push_back(std::make_unique<TZefLine>(kBlack, l.x1, l.y1, l.x2, l.y2, 1));
  auto straight = std::make_unique<TZefStraight>(100, 5, 30, 9, 16.5, 1);
  straight->X = 30;
  straight->Y = 150;
  straight->AddItem(std::make_unique<TZefConnect>(nullptr, 30, 150, 30, 0, nullptr));
  straight->AddItem(std::make_unique<TZefConnect>(nullptr, 130, 150, 30, kPi, nullptr));
  straight->AddItem(std::make_unique<TZefName>("G1234", 75, 165));
  plan.push_back(std::move(straight));
  plan.push_back(std::make_unique<TZefLine>(kBlack, 73, 110, 78, 140, 1));
  return plan;
}

class SheetAidsPrint : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer_->setOutputFormat(QPrinter::PdfFormat);
    printer_->setOutputFileName(dir_.filePath("aids.pdf"));
    printer_->setPageSize(QPageSize(QPageSize::A4));
    printer_->setPageMargins(QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm), QPageLayout::Millimeter);
    PrintablePageMm(*printer_, pageW_, pageH_);
  }

  std::vector<PdfPage> Print(const OwnedList& plan, PrintRequest request) {
    RenderInput in;
    in.plan = &plan;
    EXPECT_EQ(PrintPlanSheets(*printer_, request, in, PrintDisplay{}), "");
    return PdfReader(dir_.filePath("aids.pdf")).Pages();
  }

  SheetLayout Layout(const OwnedList& plan, double scale, double overlap) {
    Bounds box;
    EXPECT_TRUE(PrintExtent(plan, LayerSettings{}, box));
    return LayoutSheets(box.MinX, box.MinY, box.MaxX, box.MaxY, scale, pageW_, pageH_, overlap);
  }

  // The sheet a page shows, from its heading "Zeile r, Spalte c".
  static std::optional<size_t> SheetOf(const PdfPage& page, const SheetLayout& layout) {
    int r = 0, c = 0;
    if (page.texts.empty() || std::sscanf(page.texts[0].c_str(), "Zeile %d, Spalte %d", &r, &c) != 2) return {};
    return static_cast<size_t>(c - 1) * layout.rows + (r - 1);
  }

  // Paper (page millimetres) to plan and back on a sheet at 1:scale.
  static Point ToWorld(const Sheet& s, double scale, double px, double py) {
    return {s.minX + (px - kMarginMm) * scale, s.maxY - (py - kMarginMm) * scale};
  }
  static Point ToPaper(const Sheet& s, double scale, double wx, double wy) {
    return {kMarginMm + (wx - s.minX) / scale, kMarginMm + (s.maxY - wy) / scale};
  }

  // Crosses on a page: a horizontal and a vertical arm of the same length about one centre. Each
  // is drawn twice, black over a white band, and counted once.
  static std::vector<Point> Crosses(const PdfPage& page, double arm) {
    std::vector<Point> found;
    const auto seen = [&](double x, double y) {
      return std::ranges::any_of(found, [&](Point f) { return std::fabs(f.x - x) < 0.05 && std::fabs(f.y - y) < 0.05; });
    };
    for (const auto& h : page.segments) {
      if (std::fabs(h.y1 - h.y2) > 0.01 || std::fabs(std::fabs(h.x2 - h.x1) - 2 * arm) > 0.05) continue;
      const double cx = (h.x1 + h.x2) / 2, cy = h.y1;
      for (const auto& v : page.segments)
        if (std::fabs(v.x1 - v.x2) < 0.01 && std::fabs(std::fabs(v.y2 - v.y1) - 2 * arm) < 0.05 &&
            std::fabs(v.x1 - cx) < 0.05 && std::fabs((v.y1 + v.y2) / 2 - cy) < 0.05 && !seen(cx, cy))
          found.push_back({cx, cy});
    }
    return found;
  }

  QTemporaryDir dir_;
  std::unique_ptr<QPrinter> printer_;
  double pageW_ = 0, pageH_ = 0;
};

PrintRequest Scaled(double scale, SheetAids aids) {
  PrintRequest r;
  r.scale = scale;
  r.aids = aids;
  return r;
}

// Every cross lies where the layout puts it, within 0.1 mm; each one in a shared strip is on both
// neighbours at the same plan position; they follow each other at 100 mm of paper.
TEST_F(SheetAidsPrint, CrossesLieAtTheSamePlanPositionOnBothNeighbours) {
  const OwnedList plan = FramedPlan();
  for (const double scale : {1.0, 0.5}) {
    SCOPED_TRACE(scale);
    const SheetLayout layout = Layout(plan, scale, 10);
    ASSERT_GE(layout.columns, 2);
    ASSERT_GE(layout.rows, 2);
    const std::vector<PdfPage> pages = Print(plan, Scaled(scale, kSheetAidsOffered));
    std::vector<std::vector<Point>> worldCrosses(layout.sheets.size());
    std::vector<bool> printed(layout.sheets.size(), false);
    for (const PdfPage& page : pages) {
      const auto k = SheetOf(page, layout);
      if (!k) continue;
      printed[*k] = true;
      const Sheet& sheet = layout.sheets[*k];
      const std::vector<Point> found = Crosses(page, CrossArmMm(10));
      const std::vector<RegistrationCross> wanted = RegistrationCrosses(layout, sheet, scale);
      EXPECT_EQ(found.size(), wanted.size()) << page.texts[0];
      for (const RegistrationCross& w : wanted) {
        const Point p = ToPaper(sheet, scale, w.x, w.y);
        EXPECT_TRUE(std::ranges::any_of(found, [&](Point f) { return std::hypot(f.x - p.x, f.y - p.y) <= kTol; }))
            << page.texts[0] << ": cross at (" << w.x << ", " << w.y << ")";
      }
      for (Point f : found) worldCrosses[*k].push_back(ToWorld(sheet, scale, f.x, f.y));
    }
    // Left and right neighbours: the crosses in their strip coincide in the plan.
    int shared = 0;
    for (int c = 1; c < layout.columns; ++c)
      for (int r = 0; r < layout.rows; ++r) {
        const size_t a = static_cast<size_t>(c - 1) * layout.rows + r, b = static_cast<size_t>(c) * layout.rows + r;
        if (!printed[a] || !printed[b]) continue;  // a sheet with nothing on it is left out
        const double x0 = layout.sheets[b].minX, x1 = layout.sheets[a].maxX;
        auto inStrip = [&](size_t k) {
          std::vector<Point> in;
          // On the strip's middle line: the crosses of the strips above and below lie elsewhere.
          for (Point p : worldCrosses[k])
            if (std::fabs(p.x - (x0 + x1) / 2) <= kTol * scale) in.push_back(p);
          return in;
        };
        const std::vector<Point> left = inStrip(a), right = inStrip(b);
        ASSERT_EQ(left.size(), right.size());
        for (size_t i = 0; i < left.size(); ++i) {
          EXPECT_NEAR(left[i].x, right[i].x, kTol * scale);
          EXPECT_NEAR(left[i].y, right[i].y, kTol * scale);
          if (i > 0) EXPECT_NEAR(std::fabs(left[i].y - left[i - 1].y), 100 * scale, kTol * scale);
          ++shared;
        }
      }
    EXPECT_GE(shared, 2);
  }
}

// What lies in the strip two neighbours share is printed on both, at the same plan positions: the
// line inside it, the straight and the frame that cross it, and the straight's name.
TEST_F(SheetAidsPrint, TheSharedStripShowsTheSamePlanOnBothNeighbours) {
  const OwnedList plan = FramedPlan();
  const SheetLayout layout = Layout(plan, 1, 10);
  const std::vector<PdfPage> pages = Print(plan, Scaled(1, kSheetAidsOffered));
  std::vector<const PdfPage*> bySheet(layout.sheets.size(), nullptr);
  for (const PdfPage& p : pages)
    if (const auto k = SheetOf(p, layout)) bySheet[*k] = &p;
  // The strip between the first two columns in the upper row, where the straight crosses.
  const size_t a = 1, b = static_cast<size_t>(layout.rows) + 1;
  ASSERT_NE(bySheet[a], nullptr);
  ASSERT_NE(bySheet[b], nullptr);
  const Sheet& sa = layout.sheets[a];
  const Sheet& sb = layout.sheets[b];
  const double x0 = sb.minX, x1 = sa.maxX;
  ASSERT_NEAR(x1 - x0, 10, 1e-9);
  ASSERT_GT(73, x0);
  ASSERT_LT(78, x1);
  auto inStrip = [&](const PdfPage& page, const Sheet& s) {
    std::vector<Seg> out;
    for (const auto& seg : page.segments) {
      const Point p = ToWorld(s, 1, seg.x1, seg.y1), q = ToWorld(s, 1, seg.x2, seg.y2);
      // Drawn within the strip and within the sheet's height.
      if (std::max(p.x, q.x) > x0 && std::min(p.x, q.x) < x1 && std::max(p.y, q.y) > s.minY &&
          std::min(p.y, q.y) < s.maxY)
        out.push_back({p.x, p.y, q.x, q.y});
    }
    return out;
  };
  const std::vector<Seg> left = inStrip(*bySheet[a], sa), right = inStrip(*bySheet[b], sb);
  auto same = [](const Seg& s, const Seg& t) {
    return (std::hypot(s.x1 - t.x1, s.y1 - t.y1) <= kTol && std::hypot(s.x2 - t.x2, s.y2 - t.y2) <= kTol) ||
           (std::hypot(s.x1 - t.x2, s.y1 - t.y2) <= kTol && std::hypot(s.x2 - t.x1, s.y2 - t.y1) <= kTol);
  };
  EXPECT_GE(left.size(), 12u) << "rails, sleepers, the line, the frame and the crosses";
  for (const Seg& s : left)
    EXPECT_TRUE(std::ranges::any_of(right, [&](const Seg& t) { return same(s, t); }))
        << "(" << s.x1 << ", " << s.y1 << ") to (" << s.x2 << ", " << s.y2 << ") only on the left sheet";
  for (const Seg& s : right)
    EXPECT_TRUE(std::ranges::any_of(left, [&](const Seg& t) { return same(s, t); }))
        << "(" << s.x1 << ", " << s.y1 << ") to (" << s.x2 << ", " << s.y2 << ") only on the right sheet";
  // The line wholly inside the strip, on both.
  for (const auto* side : {&left, &right})
    EXPECT_TRUE(std::ranges::any_of(*side, [&](const Seg& s) { return same(s, Seg{73, 110, 78, 140}); }));
  // The name, placed at x 75 and wider than the strip, is on both sheets at one plan position.
  std::vector<Point> names;
  for (const auto& [page, sheet] : {std::pair{bySheet[a], &sa}, std::pair{bySheet[b], &sb}})
    for (size_t i = 0; i < page->texts.size(); ++i)
      if (page->texts[i] == "G1234") names.push_back(ToWorld(*sheet, 1, page->places[i].x, page->places[i].y));
  ASSERT_EQ(names.size(), 2u);
  EXPECT_NEAR(names[0].x, names[1].x, kTol);
  EXPECT_NEAR(names[0].y, names[1].y, kTol);
}

// Each edge with a printed sheet beyond it names that sheet with an arrow; the arrows are real
// glyphs of a font in the PDF, not the missing-glyph box.
TEST_F(SheetAidsPrint, EdgesNameTheirNeighboursWithArrowsThatPrint) {
  const OwnedList plan = FramedPlan();
  const SheetLayout layout = Layout(plan, 1, 10);
  const std::vector<PdfPage> pages = Print(plan, Scaled(1, kSheetAidsOffered));
  const double in = 10 + 1;  // just inside the shared strip
  int checked = 0;
  for (const PdfPage& page : pages) {
    const auto k = SheetOf(page, layout);
    if (!k) continue;
    const Sheet& s = layout.sheets[*k];
    struct Want {
      const char* arrow;
      int row, column;
    };
    const Want wants[] = {{"↑", s.row + 1, s.column},
                          {"↓", s.row - 1, s.column},
                          {"←", s.row, s.column - 1},
                          {"→", s.row, s.column + 1}};
    for (const Want& w : wants) {
      const bool exists = w.row >= 1 && w.row <= layout.rows && w.column >= 1 && w.column <= layout.columns;
      const std::string text = std::string(w.arrow) + " " + SheetInfoText(w.row, w.column);
      const auto at = std::ranges::find(page.texts, text);
      EXPECT_EQ(at != page.texts.end(), exists) << page.texts[0] << ": " << text;
      if (at == page.texts.end()) continue;
      const testing::PdfTextPlace& place = page.places[static_cast<size_t>(at - page.texts.begin())];
      EXPECT_FALSE(place.notdef) << text;
      const double x = place.x - kMarginMm, baseline = place.y - kMarginMm;
      if (w.arrow == std::string("↑")) {
        EXPECT_GT(baseline, in);
        EXPECT_LT(baseline, in + 1.5 * kAidTextMm);
      } else if (w.arrow == std::string("↓")) {
        EXPECT_LT(baseline, pageH_ - in);
        EXPECT_GT(baseline, pageH_ - in - 1.5 * kAidTextMm);
      } else if (w.arrow == std::string("←")) {
        EXPECT_NEAR(x, in, kTol);
      } else {
        EXPECT_GT(x, pageW_ / 2);
        EXPECT_LT(x, pageW_ - in - 10);
      }
      ++checked;
    }
  }
  EXPECT_GE(checked, 8);
}

// The bar is 100 mm of paper at its place, at 1:1 and at 1:3, with its length written above it.
TEST_F(SheetAidsPrint, TheCalibrationBarMeasuresAHundredMillimetres) {
  const OwnedList plan = FramedPlan();
  for (const auto& [scale, text] : {std::pair{1.0, "100 mm"}, std::pair{3.0, "100 mm (1:3 = 300 mm im Plan)"}}) {
    SCOPED_TRACE(scale);
    CalibrationBar bar;
    ASSERT_TRUE(CalibrationBarOf(pageW_, pageH_, scale, bar));
    EXPECT_EQ(bar.text, text);
    const std::vector<PdfPage> pages = Print(plan, Scaled(scale, kSheetAidsOffered));
    int sheets = 0;
    for (const PdfPage& page : pages) {
      if (page.texts.empty() || page.texts[0].rfind("Zeile", 0) != 0) continue;
      ++sheets;
      const bool barThere = std::ranges::any_of(page.segments, [&](const auto& s) {
        return std::fabs(std::fabs(s.x2 - s.x1) - 100) <= kTol && std::fabs(s.y1 - s.y2) < 0.01 &&
               std::fabs(std::min(s.x1, s.x2) - kMarginMm - bar.x) <= kTol &&
               std::fabs(s.y1 - kMarginMm - bar.y) <= kTol;
      });
      EXPECT_TRUE(barThere) << page.texts[0];
      const auto at = std::ranges::find(page.texts, text);
      ASSERT_NE(at, page.texts.end()) << page.texts[0];
      const testing::PdfTextPlace& place = page.places[static_cast<size_t>(at - page.texts.begin())];
      EXPECT_NEAR(place.x - kMarginMm, bar.x, kTol);
      EXPECT_LT(place.y - kMarginMm, bar.y);
    }
    EXPECT_GE(sheets, 1);
  }
}

// Two groups far apart at 1:1: the sheets between them have nothing on them and are left out,
// unless every sheet is asked for; the page map comes last, numbers the printed sheets and counts
// the ones left out. With every aid off the printout is the sheets alone.
TEST_F(SheetAidsPrint, EmptySheetsAreLeftOutAndThePageMapShowsWhich) {
  OwnedList plan;
  plan.push_back(std::make_unique<TZefLine>(kBlack, 0, 0, 50, 50, 1));
  plan.push_back(std::make_unique<TZefLine>(kBlack, 900, 600, 950, 650, 1));
  const SheetLayout layout = Layout(plan, 1, 10);
  // Only the two sheets under the groups hold anything (the corners lie in no shared strip).
  size_t holding = 0;
  for (const Sheet& s : layout.sheets)
    if ((s.minX <= 50 && s.maxX >= 0 && s.minY <= 50 && s.maxY >= 0) ||
        (s.minX <= 950 && s.maxX >= 900 && s.minY <= 650 && s.maxY >= 600))
      ++holding;
  ASSERT_GT(layout.sheets.size(), holding + 4);

  const std::vector<PdfPage> some = Print(plan, Scaled(1, kSheetAidsOffered));
  ASSERT_EQ(some.size(), holding + 1);
  const PdfPage& map = some.back();
  EXPECT_EQ(map.texts.at(0), "Seitenübersicht");
  const size_t left = layout.sheets.size() - holding;
  EXPECT_NE(std::ranges::find(map.texts, "Zeile/Spalte je Blatt; durchgekreuzt: leer, nicht gedruckt (" +
                                             std::to_string(left) + ")"),
            map.texts.end());
  for (size_t i = 0; i + 1 < some.size(); ++i) {
    const auto k = SheetOf(some[i], layout);
    ASSERT_TRUE(k);
    const Sheet& s = layout.sheets[*k];
    EXPECT_NE(std::ranges::find(map.texts, std::to_string(s.row) + "/" + std::to_string(s.column)), map.texts.end());
  }
  // Each sheet's frame, and two diagonals across each one left out.
  size_t diagonals = 0;
  for (const auto& s : map.segments)
    if (std::fabs(s.x1 - s.x2) > 1 && std::fabs(s.y1 - s.y2) > 1) ++diagonals;
  EXPECT_GE(diagonals, 2 * left);

  SheetAids all = kSheetAidsOffered;
  all.allSheets = true;
  const std::vector<PdfPage> every = Print(plan, Scaled(1, all));
  ASSERT_EQ(every.size(), layout.sheets.size() + 1);
  EXPECT_NE(std::ranges::find(every.back().texts, "Zeile/Spalte je Blatt"), every.back().texts.end());

  const std::vector<PdfPage> bare = Print(plan, Scaled(1, SheetAids{}));
  const SheetLayout edgeToEdge = Layout(plan, 1, 0);
  ASSERT_LT(bare.size(), edgeToEdge.sheets.size());
  for (const PdfPage& page : bare) {
    ASSERT_TRUE(SheetOf(page, edgeToEdge)) << page.texts.at(0);
    EXPECT_EQ(page.texts.size(), 1u) << "the heading alone";
    EXPECT_TRUE(Crosses(page, CrossArmMm(10)).empty());
  }
}

}  // namespace
}  // namespace zefkon
