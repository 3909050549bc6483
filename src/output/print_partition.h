// The sheets of a printout: partition at a scale, print order, page texts, the preview's box and scale field.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zefkon {

// More sheets than this are refused: a tiny scale or a far-flung object would
// otherwise keep the printer (and the sheet loop) busy without end.
inline constexpr int kMaxSheets = 5000;

// Widens the area (X1..X2, Y1..Y2) to whole sheets of PW by PH, centred: an area
// trunc(span / PW) + 1 sheets wide with the plan in the middle (an area of exactly k
// sheets gets k + 1). A span that runs backwards (X2 < X1) becomes one sheet centred on it.
void GetPartition(double& X1, double& Y1, double& X2, double& Y2, double PW, double PH);

// One sheet of a scaled printout: its place in the grid and the world window it shows.
struct Sheet {
  int column = 1, row = 1;
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
};

struct SheetLayout {
  double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;  // the partition
  double PW = 0, PH = 0;                  // world size of one sheet
  double OX = 0, OY = 0;                  // world width of the strip two neighbours share
  double SX = 0, SY = 0;                  // from one sheet's edge to its neighbour's: PW - OX, PH - OY
  int columns = 0, rows = 0;
  std::vector<Sheet> sheets;  // print order: columns from the smallest x, in a column from the smallest y up
  std::string error;          // German; when set there is nothing to print
};

// The sheets of the area at 1:scale on a page of pageWidthMm by pageHeightMm.
// Without overlap neighbouring sheets share their edge exactly. With overlapMm of paper
// (less than half a page; more is taken as none) each sheet still shows a whole page,
// and neighbours share a strip of overlapMm x scale of the plan: the partition then
// holds trunc((span - strip) / step) + 1 sheets, centred, as it does without.
SheetLayout LayoutSheets(double X1, double Y1, double X2, double Y2, double scale, double pageWidthMm,
                         double pageHeightMm, double overlapMm = 0);

// The grid lines the preview shows for a partition: x at every sheet edge from X1
// to X2 (both edges of every shared strip), y likewise. With more sheets than
// kMaxSheets only the outer frame.
struct PartitionLines {
  std::vector<double> xs, ys;
};
PartitionLines PartitionGrid(const SheetLayout& layout);

// "Zeile 2, Spalte 1"
std::string SheetInfoText(int row, int column);
// "Zefkon Gleisplan: [2401x1201]": the area's size in whole millimetres.
std::string PlanSizeInfoText(double X1, double Y1, double X2, double Y2);

// The scale field: a whole number without decimals ("25"), otherwise two ("12,50").
std::string ScaleText(double scale);
// What a typed scale sets: the number as read leniently; a text that is no number,
// a negative or an endless value gives 0 (the plan fitted onto one sheet).
double ScaleFromText(std::string_view text);
// The scale field as typed: a number of at least 0 (0 fits the plan onto one sheet), with a
// decimal point or comma. False with a German message for anything else (an empty field, a text,
// a negative or an endless number), so that no mistyped scale prints silently at "fit".
bool ScaleFromField(std::string_view text, double& scale, std::string& error);
inline constexpr double kMaxPrintScale = 100000;

// Where the white, page-shaped preview box goes in a window of the given client size.
struct BoxGeometry {
  int left = 0, top = 0, width = 0, height = 0;
  bool operator==(const BoxGeometry&) const = default;
};
BoxGeometry AdjustFormGeometry(int clientWidth, int clientHeight, double pageRatio);

}  // namespace zefkon
