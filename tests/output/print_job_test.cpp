// A printout as pages: what is printed for each request, and what lands on each page.
#include "output/print_job.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "output/output_plans.h"
#include "support/plan_factory.h"
#include "support/recording_canvas.h"

namespace zefkon {
namespace {

using testing::NamedStraight;
using testing::Label;
using testing::RecordingCanvas;

// Pages on recording canvases of 1000 x 1400 pixels (a 200 x 280 mm page at 5 px/mm).
class RecordingPrinter : public SheetPrinter {
 public:
  std::vector<std::unique_ptr<RecordingCanvas>> pages;
  int failAt = -1;
  int pixelsPerMm = 5;
  Canvas* BeginSheet() override {
    if (static_cast<int>(pages.size()) == failAt) return nullptr;
    const int w = 200 * pixelsPerMm, h = 280 * pixelsPerMm;
    pages.push_back(std::make_unique<RecordingCanvas>(PixelRect{0, 0, w, h}));
    pages.back()->metrics = {200, 280, w, h};
    return pages.back().get();
  }
  bool EndSheet() override { return true; }
};

PrintRequest Request(double scale) {
  PrintRequest r;
  r.scale = scale;
  r.pageWidthMm = 200;
  r.pageHeightMm = 280;
  return r;
}

TEST(MakePrintPlan, NothingVisibleIsNotPrinted) {
  OwnedList plan;
  Bounds box;
  EXPECT_FALSE(PrintExtent(plan, LayerSettings{}, box));
  // A set without items has no box either.
  plan.push_back(std::make_unique<TZefSet>());
  EXPECT_FALSE(PrintExtent(plan, LayerSettings{}, box));
  // A track on a hidden layer that is not the current one.
  plan.push_back(NamedStraight("G1", 0, 0));
  AsA<TZefSet>(plan.back().get())->Layer = 2;
  LayerSettings layers;
  layers.VisibleLayers = 1;
  EXPECT_FALSE(PrintExtent(plan, layers, box));
  EXPECT_TRUE(PrintExtent(plan, LayerSettings{}, box));

  for (double scale : {0.0, 10.0}) {
    const PrintPlan p = MakePrintPlan(Request(scale), false, Bounds{});
    EXPECT_TRUE(p.pages.empty());
    EXPECT_EQ(p.error, "Der Gleisplan enthält keine sichtbaren Objekte; es wird nichts gedruckt.");
  }
}

TEST(MakePrintPlan, OneSheetCarriesThePlanSizeUnlessASelectionIsPrinted) {
  const Bounds box{0, 0, 2400, 1200};
  const PrintPlan whole = MakePrintPlan(Request(0), true, box);
  ASSERT_EQ(whole.pages.size(), 1u);
  EXPECT_TRUE(whole.pages[0].fit);
  EXPECT_EQ(whole.pages[0].info, "Zefkon Gleisplan: [2401x1201]");

  PrintRequest r = Request(0);
  r.selection = true;
  r.areaX1 = 500;
  r.areaY1 = 400;
  r.areaX2 = 100;
  r.areaY2 = 300;
  const PrintPlan part = MakePrintPlan(r, true, box);
  ASSERT_EQ(part.pages.size(), 1u);
  EXPECT_EQ(part.pages[0].info, "");
  EXPECT_EQ(part.pages[0].minX, 500);
  EXPECT_EQ(part.pages[0].maxY, 300);
}

TEST(MakePrintPlan, ScaledSheetsInPrintOrderWithTheirTexts) {
  const PrintPlan p = MakePrintPlan(Request(10), true, Bounds{0, 0, 2400, 3000});
  ASSERT_TRUE(p.error.empty());
  std::vector<std::string> infos;
  for (const PrintPage& page : p.pages) infos.push_back(page.info);
  EXPECT_EQ(infos, (std::vector<std::string>{"Zeile 1, Spalte 1", "Zeile 2, Spalte 1", "Zeile 1, Spalte 2",
                                             "Zeile 2, Spalte 2"}));
  // A selection dragged backwards gives one sheet in that direction, centred on it.
  PrintRequest r = Request(10);
  r.selection = true;
  r.areaX1 = 3000;
  r.areaY1 = 0;
  r.areaX2 = 0;
  r.areaY2 = 100;
  const PrintPlan back = MakePrintPlan(r, true, Bounds{0, 0, 2400, 3000});
  ASSERT_EQ(back.pages.size(), 1u);
  EXPECT_DOUBLE_EQ(back.pages[0].minX, 1500 - 1000);
  EXPECT_DOUBLE_EQ(back.pages[0].maxX, 1500 + 1000);
  // Too many sheets: nothing, and why.
  const PrintPlan tooMany = MakePrintPlan(Request(0.001), true, Bounds{0, 0, 2400, 3000});
  EXPECT_TRUE(tooMany.pages.empty());
  EXPECT_FALSE(tooMany.error.empty());
}

TEST(PrintPages, InfoTopLeftThenThePlanMappedOntoTheWholePage) {
  OwnedList plan;
  plan.push_back(std::make_unique<TZefLine>(kBlack, 0, 0, 100, 0, 1));
  plan.push_back(std::make_unique<TZefLine>(kBlack, 0, 10, 300, 10, 1));
  RenderInput in;
  in.plan = &plan;
  TZefSelectList selection;
  selection.push_back(plan[0].get());
  in.selection = &selection;  // never drawn on paper
  Bounds box;
  ASSERT_TRUE(PrintExtent(plan, LayerSettings{}, box));
  const PrintPlan p = MakePrintPlan(Request(1), true, box);  // 300 wide on 200 mm sheets: 2 columns
  ASSERT_EQ(p.pages.size(), 2u);
  RecordingPrinter printer;
  EXPECT_EQ(PrintPages(p, printer, in, PrintDisplay{}), "");
  ASSERT_EQ(printer.pages.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    const RecordingCanvas& c = *printer.pages[i];
    ASSERT_FALSE(c.texts.empty());
    EXPECT_EQ(c.texts[0].text, p.pages[i].info);
    EXPECT_EQ(c.texts[0].x, 0);
    EXPECT_EQ(c.texts[0].y, 0);
    EXPECT_EQ(c.texts[0].font, (Font{"Arial", 36, kBlack}));
    EXPECT_EQ(c.texts[0].brush.style, BrushStyle::Clear);
  }
  // Sheet 1 spans x -50..150 (5 px per mm): the 100 mm line runs from pixel 250 to 750.
  const RecordingCanvas& first = *printer.pages[0];
  bool found = false;
  for (const auto& s : first.segments)
    if (s.y1 == s.y2 && s.x1 == 250 && s.x2 == 750) found = true;
  EXPECT_TRUE(found);
  // The long line crosses the edge at 150 mm: pixel 1000 on sheet 1, pixel 0 on sheet 2.
  const RecordingCanvas& second = *printer.pages[1];
  int crossing = 0;
  for (const auto& s : first.segments)
    if (s.y1 == s.y2 && s.x1 == 250 && s.x2 == 1750) ++crossing;
  for (const auto& s : second.segments)
    if (s.y1 == s.y2 && s.x1 == -750 && s.x2 == 750) ++crossing;
  EXPECT_EQ(crossing, 2);
  for (const auto& page : printer.pages)
    for (const auto& s : page->segments) EXPECT_EQ(s.pen.mode, PenMode::Copy) << "no inverting highlight on paper";
}

// A sheet draws what reaches it, measured as drawn: a name whose point lies on the first sheet but
// whose letters reach over the edge is drawn on both; a straight's sleepers count with their length.
// A sheet that nothing reaches is left out unless every sheet is asked for.
TEST(PrintPages, ASheetDrawsWhatReachesItAndNothingElse) {
  OwnedList plan;
  plan.push_back(std::make_unique<TZefLine>(kBlack, 0, 0, 10, 0, 1));      // on the first sheet only
  plan.push_back(std::make_unique<TZefLine>(kBlack, 590, 0, 600, 0, 1));  // on the last only
  plan.push_back(testing::Label("G1234567", 298, 100));                    // sheet 2 ends at x 300
  plan.push_back(NamedStraight("", 155, -14, 20));                         // sleepers reach down to -29
  RenderInput in;
  in.plan = &plan;
  Bounds box;
  ASSERT_TRUE(PrintExtent(plan, LayerSettings{}, box));
  PrintRequest request = Request(1);
  request.pixelsPerMm = 5;
  const PrintPlan p = MakePrintPlan(request, true, box);  // 600 wide: 4 columns of 200 from -100, one row
  ASSERT_EQ(p.pages.size(), 4u);
  ASSERT_DOUBLE_EQ(p.pages[1].maxX, 300);
  RecordingPrinter printer;
  ASSERT_EQ(PrintPages(p, printer, in, PrintDisplay{}), "");
  ASSERT_EQ(printer.pages.size(), 4u);
  const auto named = [](const RecordingCanvas& c) {
    return std::ranges::count_if(c.texts, [](const auto& t) { return t.text == "G1234567"; });
  };
  EXPECT_EQ(named(*printer.pages[0]), 0);
  EXPECT_EQ(named(*printer.pages[1]), 1);
  EXPECT_EQ(named(*printer.pages[2]), 1) << "the letters reach over the edge at x 300";
  EXPECT_EQ(named(*printer.pages[3]), 0);
  // Nothing else reaches the third sheet (the origin's mark lies far off its paper).
  for (const auto& seg : printer.pages[2]->segments)
    EXPECT_TRUE(std::max(seg.x1, seg.x2) < 0 || std::min(seg.x1, seg.x2) > 1000);

  // Moved so that only its sleepers reach the first row of a two-row printout.
  OwnedList tall;
  tall.push_back(std::make_unique<TZefLine>(kBlack, 0, 0, 10, 0, 1));
  tall.push_back(std::make_unique<TZefLine>(kBlack, 0, 500, 10, 500, 1));
  tall.push_back(NamedStraight("", 50, 264, 20));  // rows meet at y 250; the sleepers reach down to 249
  in.plan = &tall;
  ASSERT_TRUE(PrintExtent(tall, LayerSettings{}, box));
  const PrintPlan rows = MakePrintPlan(request, true, box);
  ASSERT_EQ(rows.pages.size(), 2u);
  ASSERT_DOUBLE_EQ(rows.pages[0].maxY, 250);
  RecordingPrinter two;
  ASSERT_EQ(PrintPages(rows, two, in, PrintDisplay{}), "");
  ASSERT_EQ(two.pages.size(), 2u);
  const auto sleeperEnds = [](const RecordingCanvas& c) {
    // On the first sheet y 250 is pixel 0 and y 249 is pixel 5: the sleepers' lower ends.
    return std::ranges::count_if(c.segments, [](const auto& s) { return s.y1 == 5 && s.y2 == 5; });
  };
  EXPECT_GT(sleeperEnds(*two.pages[0]), 0);

  // Nothing on the middle sheets of a long empty stretch: left out, unless all are asked for.
  OwnedList apart;
  apart.push_back(std::make_unique<TZefLine>(kBlack, 0, 0, 10, 0, 1));
  apart.push_back(std::make_unique<TZefLine>(kBlack, 990, 0, 1000, 0, 1));
  in.plan = &apart;
  ASSERT_TRUE(PrintExtent(apart, LayerSettings{}, box));
  const PrintPlan far = MakePrintPlan(request, true, box);
  ASSERT_EQ(far.pages.size(), 6u);
  RecordingPrinter some;
  ASSERT_EQ(PrintPages(far, some, in, PrintDisplay{}), "");
  EXPECT_EQ(some.pages.size(), 2u);
  PrintRequest all = request;
  all.aids.allSheets = true;
  RecordingPrinter every;
  ASSERT_EQ(PrintPages(MakePrintPlan(all, true, box), every, in, PrintDisplay{}), "");
  EXPECT_EQ(every.pages.size(), 6u);
}

// On a fine printer the text that says which sheet a user holds, the page map's heading and the
// plan's size are at least 9 points tall, as they are on a coarse one.
TEST(PrintPages, TheHeadingIsReadableOnPaper) {
  OwnedList plan = testing::MakeMixedPlan(40);
  RenderInput in;
  in.plan = &plan;
  Bounds box;
  ASSERT_TRUE(PrintExtent(plan, LayerSettings{}, box));
  for (int ppm : {5, 12, 47}) {  // about 127, 300 and 1200 dots per inch
    for (double scale : {0.0, 3.0}) {
      PrintRequest request = Request(scale);
      request.pixelsPerMm = ppm;
      const PrintPlan p = MakePrintPlan(request, true, box);
      RecordingPrinter printer;
      printer.pixelsPerMm = ppm;
      ASSERT_EQ(PrintPages(p, printer, in, PrintDisplay{}), "");
      ASSERT_FALSE(printer.pages.empty());
      for (const auto& page : printer.pages) {
        ASSERT_FALSE(page->texts.empty());
        const double points = page->texts[0].font.height / static_cast<double>(ppm) / 25.4 * 72;
        EXPECT_GE(points, 9) << page->texts[0].text << " at " << ppm << " px/mm";
      }
    }
  }
}

// A sheet at 1:1 draws the part of each piece that lies on it: no segment lies wholly beyond the
// paper, however far the pieces on the sheet reach.
TEST(PrintPages, NoSegmentLiesWhollyOffItsSheet) {
  OwnedList plan = testing::MakeMixedPlan(200);
  RenderInput in;
  in.plan = &plan;
  Bounds box;
  ASSERT_TRUE(PrintExtent(plan, LayerSettings{}, box));
  PrintRequest request = Request(1);
  request.pixelsPerMm = 5;
  request.aids.pageMap = false;
  const PrintPlan p = MakePrintPlan(request, true, box);
  RecordingPrinter printer;
  ASSERT_EQ(PrintPages(p, printer, in, PrintDisplay{}), "");
  ASSERT_GT(printer.pages.size(), 4u);
  std::size_t segments = 0;
  for (const auto& page : printer.pages)
    for (const auto& seg : page->segments) {
      ++segments;
      const int reach = seg.pen.width + 3;
      EXPECT_FALSE(std::max(seg.x1, seg.x2) < -reach || std::min(seg.x1, seg.x2) > 1000 + reach ||
                   std::max(seg.y1, seg.y2) < -reach || std::min(seg.y1, seg.y2) > 1400 + reach)
          << seg.x1 << "," << seg.y1 << " - " << seg.x2 << "," << seg.y2;
    }
  EXPECT_GT(segments, 0u);
}

TEST(PrintPages, AFailingDeviceStopsThePrintout) {
  OwnedList plan;
  plan.push_back(std::make_unique<TZefLine>(kBlack, 0, 0, 900, 0, 1));
  Bounds box;
  PrintExtent(plan, LayerSettings{}, box);
  RenderInput in;
  in.plan = &plan;
  RecordingPrinter printer;
  printer.failAt = 2;
  const PrintPlan p = MakePrintPlan(Request(1), true, box);
  ASSERT_GT(p.pages.size(), 3u);
  EXPECT_FALSE(PrintPages(p, printer, in, PrintDisplay{}).empty());
  EXPECT_EQ(printer.pages.size(), 2u);
}

}  // namespace
}  // namespace zefkon
