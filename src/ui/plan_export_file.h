// The plan exported as a picture (PNG) or a drawing (SVG, DXF), with Qt's fonts laying out the texts.
#pragma once

#include <QImage>
#include <string>

#include "output/plan_export.h"

namespace zefkon {

enum class ExportFormat { Svg, Dxf, Png, Unknown };

// By the file name's ending, in any case.
ExportFormat ExportFormatOf(const std::string& path);

// No picture is larger: 64 million pixels are a quarter of a gigabyte, and the view's arithmetic
// holds 30,000 pixels a side.
inline constexpr long long kMaxExportPixels = 64'000'000;
inline constexpr int kMaxExportSide = 30000;

// The plan drawn as the program draws it, at 1:scale and dpi (the file's resolution says so, so a
// picture at 1:1 prints true to size). A null image and a German message when it cannot be drawn.
QImage RenderPlanImage(const OwnedList& plan, const LayerSettings& layers, const PrintDisplay& display,
                       const ExportOptions& o, std::string& error);

// Records the plan with the texts measured in Qt's fonts, as the picture lays them out.
std::string RecordPlanWithFonts(const OwnedList& plan, const LayerSettings& layers, const PrintDisplay& display,
                                const ExportOptions& o, ExportDrawing& out);

// Writes the plan to path in the format its ending names, through a checked temporary file that
// replaces the target only when complete. Empty on success, else a German message; the target is
// then as it was.
std::string ExportPlanFile(const std::string& path, const OwnedList& plan, const LayerSettings& layers,
                           const PrintDisplay& display, const ExportOptions& o);

}  // namespace zefkon
