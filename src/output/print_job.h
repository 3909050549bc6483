// A plan printout as a list of pages, and the drawing of those pages on any sheet printer.
#pragma once

#include <string>
#include <vector>

#include "model/canvas.h"
#include "model/objects.h"
#include "model/view.h"
#include "render/renderer.h"

namespace zefkon {

// What the user asked for.
struct PrintRequest {
  double scale = 0;                          // N of 1:N; 0 fits the plan onto one sheet
  double pageWidthMm = 0, pageHeightMm = 0;  // the printer's printable area
  bool selection = false;                    // print range "selection": the dragged area instead of the plan
  double areaX1 = 0, areaY1 = 0, areaX2 = 0, areaY2 = 0;  // the dragged area, corners as dragged
};

// One printed page.
struct PrintPage {
  std::string info;  // page information written at the top left; empty for none
  bool fit = false;  // true: the window is fitted around the area (one sheet); false: mapped exactly
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  int column = 1, row = 1;
};

struct PrintPlan {
  std::vector<PrintPage> pages;
  std::string error;  // German; when set nothing is printed
};

// The box of the visible objects that have one; false when there is none
// (an empty plan, or everything on hidden layers).
bool PrintExtent(const OwnedList& plan, const LayerSettings& layers, Bounds& box);

// The pages of a printout of a plan whose visible extent is box (hasExtent false:
// nothing to print). Scaled printing gives one page per sheet in print order.
PrintPlan MakePrintPlan(const PrintRequest& request, bool hasExtent, const Bounds& box);

// What the printer offers the page drawing: a canvas per page. How pages become
// print jobs or pages of one file is the device's business.
class SheetPrinter {
 public:
  virtual ~SheetPrinter() = default;
  // The canvas of the next page, its clip rectangle the printable area in device
  // pixels; null when the device failed.
  virtual Canvas* BeginSheet() = 0;
  // False when the device failed.
  virtual bool EndSheet() = 0;
};

// The display settings a printout draws with (those of the plan window).
struct PrintDisplay {
  int DrawMode = kDrawRealistic;
  bool ShowNames = true;
  int NameSize = 10;
  double TextSize = 1.0;
  int GridMinPixels = 5;
};

// Black "Arial" of 36 device pixels, left and top aligned at pixel (0, 0) of the page.
void PrintPageInfo(Canvas& canvas, const std::string& text);

// Draws every page: its information, then the plan (never selection highlights).
// Returns a German message when the device failed, else empty.
std::string PrintPages(const PrintPlan& plan, SheetPrinter& printer, const RenderInput& input,
                       const PrintDisplay& display);

}  // namespace zefkon
