// Sheet partition and print order of a scaled printout, page texts, and the preview's geometry.
#include "output/print_partition.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "config/settings.h"
#include "model/objects.h"

namespace zefkon {

namespace {

// One direction of the partition.
void Widen(double& lo, double& hi, double sheet) {
  const double span = hi - lo;
  double rest = span;
  if (span >= sheet) rest = span - std::trunc(span / sheet) * sheet;
  const double m = (sheet - rest) / 2;
  lo -= m;
  hi += m;
}

// The same when neighbours share a strip: sheets of size sheet, each step further than the one
// before. The span less the last sheet's strip is laid out in whole steps, plus one.
void WidenOverlapping(double& lo, double& hi, double sheet, double step) {
  const double span = hi - lo, strip = sheet - step;
  double covered = sheet;
  if (span >= sheet) covered = (std::trunc((span - strip) / step) + 1) * step + strip;
  const double m = (covered - span) / 2;
  lo -= m;
  hi += m;
}

// How many sheets the widened span holds; 0 when it is not a sane count.
double SheetCount(double lo, double hi, double sheet, double step) {
  const double n = std::nearbyint((hi - lo - (sheet - step)) / step);
  if (!std::isfinite(n)) return 0;
  return n < 1 ? 1 : n;
}

std::string WholeNumber(double v) {
  char buf[400];
  std::snprintf(buf, sizeof buf, "%.0f", v);
  return buf;
}

}  // namespace

void GetPartition(double& X1, double& Y1, double& X2, double& Y2, double PW, double PH) {
  Widen(X1, X2, PW);
  Widen(Y1, Y2, PH);
}

SheetLayout LayoutSheets(double X1, double Y1, double X2, double Y2, double scale, double pageWidthMm,
                         double pageHeightMm, double overlapMm) {
  SheetLayout l;
  l.PW = pageWidthMm * scale;
  l.PH = pageHeightMm * scale;
  // A strip of half a page or more would leave no step between neighbours.
  const bool overlaps = overlapMm > 0 && std::isfinite(overlapMm) && 2 * overlapMm < pageWidthMm &&
                        2 * overlapMm < pageHeightMm;
  l.OX = overlaps ? overlapMm * scale : 0;
  l.OY = overlaps ? overlapMm * scale : 0;
  l.SX = l.PW - l.OX;
  l.SY = l.PH - l.OY;
  if (!(l.PW > 0) || !(l.PH > 0) || !std::isfinite(l.PW) || !std::isfinite(l.PH)) {
    l.error = "Der Druckmaßstab 1:" + ScaleText(scale) + " ergibt keine druckbare Blattgröße.";
    return l;
  }
  if (!std::isfinite(X1) || !std::isfinite(Y1) || !std::isfinite(X2) || !std::isfinite(Y2)) {
    l.error = "Die Ausdehnung des Druckbereichs ist ungültig; es wird nichts gedruckt.";
    return l;
  }
  if (overlaps) {
    WidenOverlapping(X1, X2, l.PW, l.SX);
    WidenOverlapping(Y1, Y2, l.PH, l.SY);
  } else {
    GetPartition(X1, Y1, X2, Y2, l.PW, l.PH);
  }
  l.X1 = X1;
  l.Y1 = Y1;
  l.X2 = X2;
  l.Y2 = Y2;
  const double columns = SheetCount(X1, X2, l.PW, l.SX), rows = SheetCount(Y1, Y2, l.PH, l.SY);
  if (columns < 1 || rows < 1 || columns > kMaxSheets || rows > kMaxSheets || columns * rows > kMaxSheets) {
    l.error = "Bei diesem Maßstab wären mehr als " + std::to_string(kMaxSheets) +
              " Blätter zu drucken. Bitte eine größere Maßstabszahl eingeben.";
    // The grid's size is still known, so the preview can show the frame.
    l.columns = columns > 0 && columns <= 1e9 ? static_cast<int>(columns) : 0;
    l.rows = rows > 0 && rows <= 1e9 ? static_cast<int>(rows) : 0;
    return l;
  }
  l.columns = static_cast<int>(columns);
  l.rows = static_cast<int>(rows);
  l.sheets.reserve(static_cast<size_t>(l.columns * l.rows));
  // Positions from the sheet's index, not by adding up steps: neighbours share
  // their edge exactly, and no rounding can make the loop miss its end.
  for (int c = 0; c < l.columns; ++c) {
    for (int r = 0; r < l.rows; ++r) {
      Sheet s;
      s.column = c + 1;
      s.row = r + 1;
      s.minX = X1 + c * l.SX;
      s.maxX = c + 1 == l.columns ? X2 : X1 + (c + 1) * l.SX + l.OX;
      s.minY = Y1 + r * l.SY;
      s.maxY = r + 1 == l.rows ? Y2 : Y1 + (r + 1) * l.SY + l.OY;
      l.sheets.push_back(s);
    }
  }
  return l;
}

PartitionLines PartitionGrid(const SheetLayout& layout) {
  PartitionLines g;
  if (!(layout.PW > 0) || !(layout.PH > 0) || !std::isfinite(layout.X1) || !std::isfinite(layout.X2) ||
      !std::isfinite(layout.Y1) || !std::isfinite(layout.Y2))
    return g;
  const bool full = layout.error.empty();
  // Each sheet's far edge lies a strip beyond its neighbour's near edge.
  if (full)
    for (int c = 0; c < layout.columns; ++c) {
      g.xs.push_back(layout.X1 + c * layout.SX);
      if (layout.OX > 0 && c > 0) g.xs.push_back(layout.X1 + c * layout.SX + layout.OX);
    }
  else
    g.xs.push_back(layout.X1);
  g.xs.push_back(layout.X2);
  if (full)
    for (int r = 0; r < layout.rows; ++r) {
      g.ys.push_back(layout.Y1 + r * layout.SY);
      if (layout.OY > 0 && r > 0) g.ys.push_back(layout.Y1 + r * layout.SY + layout.OY);
    }
  else
    g.ys.push_back(layout.Y1);
  g.ys.push_back(layout.Y2);
  return g;
}

std::string SheetInfoText(int row, int column) {
  return "Zeile " + std::to_string(row) + ", Spalte " + std::to_string(column);
}

std::string PlanSizeInfoText(double X1, double Y1, double X2, double Y2) {
  // Each number keeps at most 10 characters, so the text never exceeds 42.
  auto size = [](double a, double b) {
    const double v = std::trunc(std::fabs(b - a) + 1);
    return (std::isfinite(v) ? WholeNumber(v) : std::string("0")).substr(0, 10);
  };
  const std::string text = "Zefkon Gleisplan: [" + size(X1, X2) + "x" + size(Y1, Y2) + "]";
  return text.substr(0, 42);
}

std::string ScaleText(double scale) {
  if (std::isfinite(scale) && scale == std::trunc(scale)) return WholeNumber(scale);
  return ShownNumber(scale, 2);
}

double ScaleFromText(std::string_view text) {
  const double v = ReadNumber(text);
  if (!std::isfinite(v) || !(v >= 0)) return 0;
  return v;
}

bool ScaleFromField(std::string_view text, double& scale, std::string& error) {
  const std::size_t b = text.find_first_not_of(" \t"), e = text.find_last_not_of(" \t");
  std::string s = b == std::string_view::npos ? std::string() : std::string(text.substr(b, e - b + 1));
  constexpr const char* kHint = " Bitte eine Zahl ab 0 eingeben; 0 passt den Plan auf ein Blatt.";
  if (s.empty()) {
    error = std::string("Es ist kein Maßstab eingegeben.") + kHint;
    return false;
  }
  for (char& c : s)
    if (c == ',') c = '.';
  const char* first = s.data() + (s[0] == '+' ? 1 : 0);
  double v = 0;
  const auto [end, ec] = std::from_chars(first, s.data() + s.size(), v, std::chars_format::fixed);
  if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v)) {
    error = "\"" + std::string(text) + "\" ist kein Maßstab." + kHint;
    return false;
  }
  if (v < 0) {
    error = std::string("Ein Maßstab kann nicht negativ sein.") + kHint;
    return false;
  }
  if (v > kMaxPrintScale) {
    error = "Der Maßstab ist zu groß; höchstens 1:" + WholeNumber(kMaxPrintScale) + "." + kHint;
    return false;
  }
  scale = v;
  return true;
}

BoxGeometry AdjustFormGeometry(int clientWidth, int clientHeight, double pageRatio) {
  const double a = pageRatio > 0 && std::isfinite(pageRatio) ? pageRatio : 1.0;
  const double cw = clientWidth, ch = clientHeight;
  BoxGeometry g;
  if (ch - 10 <= 0 || (cw - 95) / (ch - 10) >= a) {
    const double h = ch - 20;
    g.height = static_cast<int>(h);
    g.width = static_cast<int>(std::nearbyint(h * a));
    g.left = static_cast<int>(std::nearbyint((cw - 85) / 2 - g.width / 2.0));
    g.top = 10;
  } else {
    const double w = cw - 107;
    g.width = static_cast<int>(w);
    g.height = static_cast<int>(std::nearbyint(w / a));
    g.top = static_cast<int>(std::nearbyint(ch / 2 - g.height / 2.0));
    g.left = 10;
  }
  if (g.width < 0) g.width = 0;
  if (g.height < 0) g.height = 0;
  return g;
}

}  // namespace zefkon
