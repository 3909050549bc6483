// The recorded plan as a DXF drawing in millimetres, written with dxflib.
#pragma once

#include <string>

#include "output/plan_export.h"

namespace zefkon {

// The whole DXF file (AutoCAD 2000 format, texts in Windows-1252 as the plan keeps them): one
// DXF layer per plan layer, two-point lines as LINE, curves and their rails as ARC, circles as
// CIRCLE, other lines and every filled shape as POLYLINE (closed where it ends at its start), texts
// as TEXT.
std::string DxfDocument(const ExportDrawing& d);

}  // namespace zefkon
