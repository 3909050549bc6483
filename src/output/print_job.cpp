// Turns a print request into pages and draws them through the renderer.
#include "output/print_job.h"

#include <cmath>

#include "output/print_partition.h"

namespace zefkon {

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

PrintPlan MakePrintPlan(const PrintRequest& request, bool hasExtent, const Bounds& box) {
  PrintPlan plan;
  if (!hasExtent) {
    plan.error = "Der Gleisplan enthält keine sichtbaren Objekte; es wird nichts gedruckt.";
    return plan;
  }
  double X1 = box.MinX, Y1 = box.MinY, X2 = box.MaxX, Y2 = box.MaxY;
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
  const SheetLayout layout = LayoutSheets(X1, Y1, X2, Y2, request.scale, request.pageWidthMm, request.pageHeightMm);
  if (!layout.error.empty()) {
    plan.error = layout.error;
    return plan;
  }
  plan.pages.reserve(layout.sheets.size());
  for (const Sheet& s : layout.sheets) {
    PrintPage page;
    page.info = SheetInfoText(s.row, s.column);
    page.minX = s.minX;
    page.minY = s.minY;
    page.maxX = s.maxX;
    page.maxY = s.maxY;
    page.column = s.column;
    page.row = s.row;
    plan.pages.push_back(page);
  }
  return plan;
}

void PrintPageInfo(Canvas& canvas, const std::string& text) {
  const Font font = canvas.font;
  const Brush brush = canvas.brush;
  canvas.font = Font{"Arial", 36, kBlack};
  canvas.brush.style = BrushStyle::Clear;
  canvas.TextOut(0, 0, text);
  canvas.font = font;
  canvas.brush = brush;
}

std::string PrintPages(const PrintPlan& plan, SheetPrinter& printer, const RenderInput& input,
                       const PrintDisplay& display) {
  for (const PrintPage& page : plan.pages) {
    Canvas* canvas = printer.BeginSheet();
    if (!canvas) return "Der Drucker kann nicht beschrieben werden; der Druck wurde abgebrochen.";
    TScaleScreen view(canvas);
    view.DrawMode = display.DrawMode;
    view.ShowNames = display.ShowNames;
    view.NameSize = display.NameSize;
    view.TextSize = display.TextSize;
    view.GridMinPixels = display.GridMinPixels;
    if (!page.info.empty()) PrintPageInfo(*canvas, page.info);
    if (page.fit)
      view.FitWindow(page.minX, page.minY, page.maxX, page.maxY);
    else
      view.SetWindow(page.minX, page.minY, page.maxX, page.maxY);
    RenderInput in = input;
    in.selection = nullptr;
    DrawPlan(view, in);
    if (!printer.EndSheet()) return "Der Drucker kann nicht beschrieben werden; der Druck wurde abgebrochen.";
  }
  return {};
}

}  // namespace zefkon
