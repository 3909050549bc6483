// Sheet partition, print order, page texts, the scale field and the preview box geometry.
#include "output/print_partition.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zefkon {
namespace {

TEST(GetPartition, WidensToWholeSheetsCentred) {
  // Sheets 200 x 100 mm at 1:10 cover 2000 x 1000 mm of the plan.
  struct Case {
    const char* what;
    double x1, x2;  // the area's span in x (y mirrors it with half the sheet size)
    double wantX1, wantX2;
  } cases[] = {
      {"2400 mm: one full sheet and a rest of 400, 800 mm margin each side", 0, 2400, -800, 3200},
      {"exactly one sheet wide gets two", 0, 2000, -1000, 3000},
      {"exactly two sheets wide gets three", 0, 4000, -1000, 5000},
      {"narrower than a sheet: one sheet centred", 100, 500, -700, 1300},
      {"a single point: one sheet centred on it", 50, 50, -950, 1050},
      {"backwards span: one sheet centred on the area", 100, -100, -1000, 1000},
      {"negative coordinates", -2400, 0, -3200, 800},
  };
  for (const Case& c : cases) {
    double x1 = c.x1, x2 = c.x2, y1 = c.x1 / 2, y2 = c.x2 / 2;
    GetPartition(x1, y1, x2, y2, 2000, 1000);
    EXPECT_DOUBLE_EQ(x1, c.wantX1) << c.what;
    EXPECT_DOUBLE_EQ(x2, c.wantX2) << c.what;
    EXPECT_DOUBLE_EQ(y1, c.wantX1 / 2) << c.what;
    EXPECT_DOUBLE_EQ(y2, c.wantX2 / 2) << c.what;
  }
}

TEST(LayoutSheets, ColumnsFromTheLeftRowsFromTheBottomUp) {
  // A plan 2400 x 900 at 1:10 on a 200 x 100 mm page: 2 columns, 1 row... and 1200 high: 2 rows.
  const SheetLayout l = LayoutSheets(0, 0, 2400, 1200, 10, 200, 100);
  ASSERT_TRUE(l.error.empty()) << l.error;
  EXPECT_EQ(l.columns, 2);
  EXPECT_EQ(l.rows, 2);
  ASSERT_EQ(l.sheets.size(), 4u);
  const int order[4][2] = {{1, 1}, {1, 2}, {2, 1}, {2, 2}};  // column, row
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(l.sheets[i].column, order[i][0]) << i;
    EXPECT_EQ(l.sheets[i].row, order[i][1]) << i;
  }
  EXPECT_DOUBLE_EQ(l.sheets[0].minX, -800);
  EXPECT_DOUBLE_EQ(l.sheets[0].minY, -400);
  EXPECT_DOUBLE_EQ(l.sheets[0].maxX, 1200);
  EXPECT_DOUBLE_EQ(l.sheets[0].maxY, 600);
  EXPECT_DOUBLE_EQ(l.sheets[3].maxX, 3200);
  EXPECT_DOUBLE_EQ(l.sheets[3].maxY, 1600);
  // Neighbours meet exactly: no gap, no overlap.
  EXPECT_EQ(l.sheets[0].maxY, l.sheets[1].minY);
  EXPECT_EQ(l.sheets[0].maxX, l.sheets[2].minX);
  EXPECT_EQ(l.sheets[1].maxX, l.sheets[3].minX);
}

TEST(LayoutSheets, NeighboursMeetExactlyFarFromTheOrigin) {
  // Steps that do not add up exactly in binary, far from 0.
  const SheetLayout l = LayoutSheets(1e7 + 0.1, -3e6, 1e7 + 1900.3, -3e6 + 700.7, 1, 190.3, 277.1);
  ASSERT_TRUE(l.error.empty()) << l.error;
  ASSERT_EQ(l.columns, 10);
  ASSERT_EQ(l.rows, 3);
  for (size_t i = 0; i + 1 < l.sheets.size(); ++i) {
    const Sheet &a = l.sheets[i], &b = l.sheets[i + 1];
    if (a.column == b.column)
      EXPECT_EQ(a.maxY, b.minY) << i;
    else
      EXPECT_EQ(l.sheets[i + 1 - l.rows].maxX, b.minX) << i;
    EXPECT_NEAR(a.maxX - a.minX, 190.3, 1e-6);
    EXPECT_NEAR(a.maxY - a.minY, 277.1, 1e-6);
  }
}

TEST(LayoutSheets, RefusesWhatCannotBePrinted) {
  struct Case {
    const char* what;
    double x2, scale, pageWidth;
    const char* messageStart;
  } cases[] = {
      {"a tiny scale needs millions of sheets", 2000, 1e-6, 200, "Bei diesem Maßstab wären mehr als 5000"},
      {"an object far away at 1:1", 1e12, 1, 200, "Bei diesem Maßstab wären mehr als 5000"},
      {"a scale that overflows the sheet size", 2000, 1e308, 200, "Der Druckmaßstab"},
      {"a page without width", 2000, 1, 0, "Der Druckmaßstab"},
      {"an extent that is not a number", NAN, 1, 200, "Die Ausdehnung"},
      {"an endless extent", INFINITY, 1, 200, "Die Ausdehnung"},
  };
  for (const Case& c : cases) {
    const SheetLayout l = LayoutSheets(0, 0, c.x2, 100, c.scale, c.pageWidth, 100);
    EXPECT_TRUE(l.sheets.empty()) << c.what;
    EXPECT_EQ(l.error.rfind(c.messageStart, 0), 0u) << c.what << ": " << l.error;
  }
  // Exactly the limit is still printed.
  const SheetLayout most = LayoutSheets(0, 0, 499950, 0, 1, 100, 100);
  EXPECT_TRUE(most.error.empty());
  EXPECT_EQ(most.sheets.size(), 5000u);
}

// Neighbours share a strip of the overlap times the scale; the partition is the span less one strip
// in whole steps plus one sheet, centred as without overlap. A strip of half a page or more is none.
TEST(LayoutSheets, NeighboursShareAStripOfTheOverlap) {
  const SheetLayout l = LayoutSheets(0, 0, 2400, 1200, 10, 200, 100, 10);
  ASSERT_TRUE(l.error.empty());
  EXPECT_DOUBLE_EQ(l.OX, 100);
  EXPECT_DOUBLE_EQ(l.SX, 1900);
  ASSERT_EQ(l.columns, 2);
  ASSERT_EQ(l.rows, 2);
  EXPECT_DOUBLE_EQ(l.X1, -750);
  EXPECT_DOUBLE_EQ(l.X2, 3150);
  EXPECT_DOUBLE_EQ(l.Y1, -350);
  EXPECT_DOUBLE_EQ(l.Y2, 1550);
  // Every sheet is a whole page; the next one starts a strip before it ends.
  for (const Sheet& s : l.sheets) {
    EXPECT_DOUBLE_EQ(s.maxX - s.minX, 2000);
    EXPECT_DOUBLE_EQ(s.maxY - s.minY, 1000);
  }
  EXPECT_DOUBLE_EQ(l.sheets[0].maxX - l.sheets[2].minX, 100);
  EXPECT_DOUBLE_EQ(l.sheets[0].maxY - l.sheets[1].minY, 100);
  const PartitionLines g = PartitionGrid(l);
  EXPECT_EQ(g.xs, (std::vector<double>{-750, 1150, 1250, 3150}));
  EXPECT_EQ(g.ys, (std::vector<double>{-350, 550, 650, 1550}));
  // Less than a sheet is one sheet; a whole sheet gets two, as without overlap; two sheets less
  // their shared strip is the most that two hold.
  EXPECT_EQ(LayoutSheets(0, 0, 1999, 100, 10, 200, 100, 10).columns, 1);
  EXPECT_EQ(LayoutSheets(0, 0, 2000, 100, 10, 200, 100, 10).columns, 2);
  EXPECT_EQ(LayoutSheets(0, 0, 3899, 100, 10, 200, 100, 10).columns, 2);
  EXPECT_EQ(LayoutSheets(0, 0, 3900, 100, 10, 200, 100, 10).columns, 3);
  for (double none : {0.0, 50.0, -5.0}) {
    const SheetLayout edge = LayoutSheets(0, 0, 2400, 1200, 10, 200, 100, none);
    EXPECT_EQ(edge.OX, 0) << none;
    EXPECT_DOUBLE_EQ(edge.sheets[0].maxX, edge.sheets[edge.rows].minX) << none;
  }
}

TEST(PartitionGrid, LinesAtEverySheetEdgeOrOnlyTheFrame) {
  const SheetLayout l = LayoutSheets(0, 0, 2400, 1200, 10, 200, 100);
  const PartitionLines g = PartitionGrid(l);
  EXPECT_EQ(g.xs, (std::vector<double>{-800, 1200, 3200}));
  EXPECT_EQ(g.ys, (std::vector<double>{-400, 600, 1600}));
  const SheetLayout tooMany = LayoutSheets(0, 0, 2400, 1200, 1e-4, 200, 100);
  ASSERT_FALSE(tooMany.error.empty());
  const PartitionLines frame = PartitionGrid(tooMany);
  EXPECT_EQ(frame.xs.size(), 2u);
  EXPECT_EQ(frame.ys.size(), 2u);
}

TEST(PageTexts, SheetAndPlanSize) {
  EXPECT_EQ(SheetInfoText(2, 1), "Zeile 2, Spalte 1");
  EXPECT_EQ(PlanSizeInfoText(0, 0, 2400, 1200.7), "Zefkon Gleisplan: [2401x1201]");
  EXPECT_EQ(PlanSizeInfoText(10, 10, -5.5, 10), "Zefkon Gleisplan: [16x1]");
  // Each number keeps at most ten characters, the text at most 42.
  const std::string huge = PlanSizeInfoText(0, 0, 1e30, 1e30);
  EXPECT_EQ(huge, "Zefkon Gleisplan: [1000000000x1000000000]");
  EXPECT_LE(huge.size(), 42u);
}

TEST(ScaleField, TextsAndValues) {
  struct Case {
    const char* typed;
    double value;
    const char* shown;
  } cases[] = {
      {"25", 25, "25"},  {"12.5", 12.5, "12,50"},  {"0", 0, "0"},         {"", 0, "0"},
      {"abc", 0, "0"},   {"2,5", 2.5, "2,50"},     {" 87", 87, "87"},     {"-10", 0, "0"},
      {"1e999", 0, "0"}, {"0.333", 0.333, "0,33"}, {"160.0", 160, "160"},
  };
  for (const Case& c : cases) {
    const double v = ScaleFromText(c.typed);
    EXPECT_DOUBLE_EQ(v, c.value) << c.typed;
    EXPECT_EQ(ScaleText(v), c.shown) << c.typed;
  }
}

// The scale field refuses what is no scale instead of printing it silently at "fit"; 0 typed is fit.
TEST(ScaleFromField, TakesNumbersAndRefusesTheRestWithAMessage) {
  struct Case {
    const char* typed;
    bool ok;
    double value;
    const char* says;  // part of the message when refused
  } cases[] = {
      {"25", true, 25, ""},          {" 12,5 ", true, 12.5, ""},        {"0", true, 0, ""},
      {"+3.5", true, 3.5, ""},       {"", false, 0, "kein Maßstab"},    {"   ", false, 0, "kein Maßstab"},
      {"abc", false, 0, "\"abc\""}, {"-5", false, 0, "negativ"},       {"1e3", false, 0, "kein Maßstab"},
      {"nan", false, 0, ""},         {"2x", false, 0, ""},              {"1000000", false, 0, "zu groß"},
  };
  for (const Case& c : cases) {
    double scale = 77;
    std::string error;
    EXPECT_EQ(ScaleFromField(c.typed, scale, error), c.ok) << c.typed;
    if (c.ok) {
      EXPECT_DOUBLE_EQ(scale, c.value) << c.typed;
    } else {
      EXPECT_EQ(scale, 77) << c.typed << ": the scale stays as it was";
      EXPECT_NE(error.find(c.says), std::string::npos) << c.typed << ": " << error;
      EXPECT_NE(error.find("0 passt den Plan auf ein Blatt"), std::string::npos) << error;
    }
  }
}

TEST(AdjustForm, BoxFollowsTheWindowAndThePage) {
  struct Case {
    int cw, ch;
    double ratio;
    BoxGeometry want;
  } cases[] = {
      // Wide window, portrait A4: full height, centred left of the panel.
      {600, 400, 210.0 / 297.0, {123, 10, 269, 380}},
      // Narrow window, landscape page: full width, centred vertically.
      {300, 400, 297.0 / 210.0, {10, 132, 193, 136}},
      // Exactly at the switch ((cw - 95) / (ch - 10) == a): the first rule.
      {295, 210, 1.0, {10, 10, 190, 190}},
      // The smallest window.
      {200, 200, 1.0, {10, 54, 93, 93}},
  };
  for (const Case& c : cases) {
    const BoxGeometry g = AdjustFormGeometry(c.cw, c.ch, c.ratio);
    EXPECT_EQ(g, c.want) << c.cw << "x" << c.ch << ": " << g.left << "," << g.top << " " << g.width << "x" << g.height;
  }
}

}  // namespace
}  // namespace zefkon
