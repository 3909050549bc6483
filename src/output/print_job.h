// A plan printout as a list of pages, and the drawing of those pages on any sheet printer.
#pragma once

#include <string>
#include <vector>

#include "model/canvas.h"
#include "model/objects.h"
#include "model/view.h"
#include "output/print_partition.h"
#include "render/renderer.h"

namespace zefkon {

// What helps to lay the sheets of a scaled printout together on the baseboard. Left at these
// values a printout has sheets that meet edge to edge and nothing else; the program offers
// kSheetAidsOffered.
struct SheetAids {
  double overlapMm = 0;      // paper that neighbouring sheets share, 0 to 50
  bool marks = false;        // a registration cross every 100 mm of paper in each shared strip
  bool neighbours = false;   // each edge names the sheet beyond it ("↑ Zeile 2, Spalte 1")
  bool calibration = false;  // a bar of 100 mm of paper with its length, to check the printer's scale
  bool pageMap = false;      // a last sheet with the whole plan and the grid of sheets over it
  bool allSheets = false;    // false: a sheet with nothing on it is left out
  bool operator==(const SheetAids&) const = default;
};
inline constexpr double kMaxOverlapMm = 50;
// What the program and the tool start with: every aid on, 10 mm of overlap, empty sheets left out.
inline constexpr SheetAids kSheetAidsOffered{10, true, true, true, true, false};

// What the user asked for.
struct PrintRequest {
  double scale = 0;                          // N of 1:N; 0 fits the plan onto one sheet
  double pageWidthMm = 0, pageHeightMm = 0;  // the printer's printable area
  bool selection = false;                    // print range "selection": the dragged area instead of the plan
  double areaX1 = 0, areaY1 = 0, areaX2 = 0, areaY2 = 0;  // the dragged area, corners as dragged
  SheetAids aids;                            // scaled printing only
  // Device pixels per millimetre of paper; what lies on a sheet is measured at this resolution
  // (0: the page's canvas tells it).
  double pixelsPerMm = 0;
};

// One printed page.
struct PrintPage {
  std::string info;  // page information written at the top left; empty for none
  bool fit = false;  // true: the window is fitted around the area (one sheet); false: mapped exactly
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  int column = 1, row = 1;
  bool map = false;  // the page map: the whole plan fitted, the sheets drawn over it
  int sheet = -1;    // scaled printing: the sheet's index in the plan's layout
};

struct PrintPlan {
  std::vector<PrintPage> pages;
  std::string error;  // German; when set nothing is printed
  // Scaled printing: the sheets, the paper they are on and the aids asked for.
  SheetLayout layout;
  double scale = 0;
  double pageWidthMm = 0, pageHeightMm = 0;
  double pixelsPerMm = 0;
  SheetAids aids;
};

// "Seitenübersicht", the page map's heading.
inline constexpr const char* kPageMapInfo = "Seitenübersicht";

// Where the aids go, in world millimetres (marks) and paper millimetres from the page's top left
// corner (texts and the bar); worked out apart from drawing so that tests can hold the printed
// marks against them.
struct RegistrationCross {
  double x = 0, y = 0;  // world
};
// The crosses in the strips a sheet shares with its neighbours, every 100 mm of paper on a grid
// that starts at the partition's corner, so both neighbours have each at the same plan position.
std::vector<RegistrationCross> RegistrationCrosses(const SheetLayout& layout, const Sheet& sheet, double scale);
// Half the length of a cross's arm in paper millimetres for a strip of overlapMm.
double CrossArmMm(double overlapMm);

enum class Edge { Top, Bottom, Left, Right };
struct NeighbourLabel {
  Edge edge;
  int row = 0, column = 0;
  std::string text;  // UTF-8: "↑ Zeile 2, Spalte 1"
};
// The printed neighbours of a sheet, above, below, left and right; printed tells by index into
// layout.sheets whether a sheet is printed (empty: all are).
std::vector<NeighbourLabel> NeighbourLabels(const SheetLayout& layout, const Sheet& sheet,
                                            const std::vector<bool>& printed);

// The calibration bar: from (x, y) 100 mm of paper to the right, and its text.
inline constexpr double kCalibrationMm = 100;
struct CalibrationBar {
  double x = 0, y = 0;  // paper mm from the top left of the printable area
  std::string text;     // "100 mm", at other scales with the plan's length: "100 mm (1:3 = 300 mm im Plan)"
};
// False when the page is too small to hold it.
bool CalibrationBarOf(double pageWidthMm, double pageHeightMm, double scale, CalibrationBar& bar);
// The text height of the aids on paper.
inline constexpr double kAidTextMm = 3;

// The box of the visible objects that have one; false when there is none
// (an empty plan, or everything on hidden layers).
bool PrintExtent(const OwnedList& plan, const LayerSettings& layers, Bounds& box);

// The pages of a printout of a plan whose visible extent is box (hasExtent false:
// nothing to print). Scaled printing gives one page per sheet in print order.
PrintPlan MakePrintPlan(const PrintRequest& request, bool hasExtent, const Bounds& box);

// The display settings a printout draws with (those of the plan window).
struct PrintDisplay {
  int DrawMode = kDrawRealistic;
  bool ShowNames = true;
  int NameSize = 10;
  double TextSize = 1.0;
  int GridMinPixels = 5;
};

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
  // A text that may hold characters beyond Windows-1252 (the arrows that point to a neighbour),
  // in the canvas's font, its top left at (x, y). Left to the canvas's own text out, such
  // characters become question marks; a device with Unicode fonts writes them as they are.
  virtual void UnicodeText(Canvas& canvas, int x, int y, const std::string& utf8);
  virtual int UnicodeTextWidth(Canvas& canvas, const std::string& utf8);
};

// The box of everything an object draws on paper at pixelsPerMm device pixels per world
// millimetre (the page's pixels over the scale). Measured by drawing the object on a canvas that
// only takes note, so that name labels and sleepers count with their full size.
struct DrawnBox {
  double MinX = 0, MinY = 0, MaxX = 0, MaxY = 0;
  bool empty = true;        // draws nothing (or lies on a hidden layer)
  bool everywhere = false;  // cannot be measured (a coordinate that is not finite): drawn on every sheet
};
// page is the printable area in device pixels; it shows pageWidthWorld by pageHeightWorld of the plan.
std::vector<DrawnBox> DrawnBoxes(const RenderInput& input, const PrintDisplay& display, const PixelRect& page,
                                 double pageWidthWorld, double pageHeightWorld);

// Indices of the objects whose boxes meet each sheet of layout (a sheet shows its shared strips too).
std::vector<std::vector<std::uint32_t>> ObjectsOnSheets(const SheetLayout& layout, const std::vector<DrawnBox>& boxes);


// The least height of the page's heading on paper: about ten points, readable at arm's length.
inline constexpr double kHeadingMm = 3.5;
// Black "Arial", left and top aligned at pixel (0, 0) of the page: kHeadingMm tall on paper of
// pageWidthMm across the canvas (at least 36 device pixels, what coarse devices always had).
void PrintPageInfo(Canvas& canvas, const std::string& text, double pageWidthMm);

// Draws every page: its information, then the plan (never selection highlights). A sheet of a
// scaled printout draws only the objects on it and is left out when there are none (unless
// aids.allSheets); then come the aids asked for, and the page map last.
// Returns a German message when the device failed, else empty.
std::string PrintPages(const PrintPlan& plan, SheetPrinter& printer, const RenderInput& input,
                       const PrintDisplay& display);

}  // namespace zefkon
