// Exporting the plan into SVG, DXF and PNG files.
#include "ui/plan_export_file.h"

#include <QFont>
#include <QFontMetrics>
#include <QString>
#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "model/view.h"
#include "output/dxf_export.h"
#include "ui/output_file.h"
#include "ui/qt_canvas.h"

namespace zefkon {

namespace {

// The same fonts the picture's canvas sets. Each object is recorded at a resolution of its own, so
// one font comes in many pixel sizes: large ones are measured at kLargest pixels and scaled, which
// keeps the fonts to lay out few (making a font costs far more than measuring with it).
class QtTextMeasure : public TextMeasure {
 public:
  int Width(const Font& f, const std::string& text) override {
    return Scaled(f, Metrics(f).horizontalAdvance(FromCp1252(text)));
  }
  int Height(const Font& f) override { return Scaled(f, Metrics(f).height()); }
  int Ascent(const Font& f) override { return Scaled(f, Metrics(f).ascent()); }

 private:
  static constexpr int kLargest = 200;
  static int Size(const Font& f) { return std::clamp(f.height, 1, kLargest); }
  static int Scaled(const Font& f, int measured) {
    const int size = Size(f);
    if (f.height <= size) return measured;
    return static_cast<int>(std::lround(static_cast<double>(measured) * std::min(f.height, 1 << 20) / size));
  }
  const QFontMetrics& Metrics(const Font& f) {
    const auto key = std::make_pair(f.name, Size(f));
    auto it = cache_.find(key);
    if (it == cache_.end()) {
      QFont font(QString::fromStdString(key.first));
      font.setPixelSize(key.second);
      it = cache_.emplace(key, QFontMetrics(font)).first;
    }
    return it->second;
  }
  std::map<std::pair<std::string, int>, QFontMetrics> cache_;
};

}  // namespace

ExportFormat ExportFormatOf(const std::string& path) {
  const QString p = QString::fromLocal8Bit(path.data(), static_cast<qsizetype>(path.size())).toLower();
  if (p.endsWith(".svg")) return ExportFormat::Svg;
  if (p.endsWith(".dxf")) return ExportFormat::Dxf;
  if (p.endsWith(".png")) return ExportFormat::Png;
  return ExportFormat::Unknown;
}

QImage RenderPlanImage(const OwnedList& plan, const LayerSettings& layers, const PrintDisplay& display,
                       const ExportOptions& o, std::string& error) {
  error = CheckExportOptions(o);
  if (!error.empty()) return {};
  double minX, minY, maxX, maxY;
  if (!ExportExtent(plan, layers, display, o, minX, minY, maxX, maxY, error)) return {};
  const double px = o.PixelMm();
  const double w = std::ceil((maxX - minX) / px), h = std::ceil((maxY - minY) / px);
  if (w > kMaxExportSide || h > kMaxExportSide || w * h > static_cast<double>(kMaxExportPixels)) {
    error = "Das Bild hätte " + std::to_string(static_cast<long long>(w)) + " × " +
            std::to_string(static_cast<long long>(h)) +
            " Pixel, erlaubt sind höchstens 64 Millionen Pixel und 30000 Pixel je Seite; bitte einen kleineren "
            "Maßstab oder eine geringere Auflösung wählen.";
    return {};
  }
  QImage image(static_cast<int>(w), static_cast<int>(h), QImage::Format_RGB32);
  if (image.isNull()) {
    error = "Für das Bild reicht der Speicher nicht.";
    return {};
  }
  image.fill(Qt::white);
  // Viewers and printers that honour the resolution show and print the plan at its scale.
  const int dotsPerMetre = static_cast<int>(std::lround(o.dpi / 0.0254));
  image.setDotsPerMeterX(dotsPerMetre);
  image.setDotsPerMeterY(dotsPerMetre);
  QtCanvas canvas(&image);
  TScaleScreen view(&canvas);
  view.DrawMode = o.drawMode;
  view.ShowNames = display.ShowNames;
  view.NameSize = display.NameSize;
  view.TextSize = display.TextSize;
  view.GridMinPixels = display.GridMinPixels;
  // Whole pixels of exactly the chosen size, the plan's top left corner at the image's.
  view.SetWindow(minX, maxY - h * px, minX + w * px, maxY);
  ForEachExportedObject(plan, layers, o.allLayers, canvas, [&](TZefObj& obj, int) { obj.Draw(view); });
  return image;
}

std::string RecordPlanWithFonts(const OwnedList& plan, const LayerSettings& layers, const PrintDisplay& display,
                                const ExportOptions& o, ExportDrawing& out) {
  QtTextMeasure measure;
  return RecordPlan(plan, layers, display, o, measure, out);
}

std::string ExportPlanFile(const std::string& path, const OwnedList& plan, const LayerSettings& layers,
                           const PrintDisplay& display, const ExportOptions& o) {
  const ExportFormat format = ExportFormatOf(path);
  if (format == ExportFormat::Unknown)
    return "Das Format von \"" + path + "\" ist unbekannt; exportiert wird nach .svg, .dxf oder .png.";
  std::string error;
  if (format == ExportFormat::Png) {
    const QImage image = RenderPlanImage(plan, layers, display, o, error);
    if (image.isNull()) return error;
    const WriteStatus w = WriteImageFile(image, path);
    return w.ok ? std::string() : w.message;
  }
  ExportDrawing drawing;
  error = RecordPlanWithFonts(plan, layers, display, o, drawing);
  if (!error.empty()) return error;
  WriteStatus w;
  if (format == ExportFormat::Svg)
    w = WriteFileSafely(path, [&](const ByteSink& put) { return WriteSvg(drawing, put); });
  else
    w = WriteFileSafely(path, DxfDocument(drawing));
  return w.ok ? std::string() : w.message;
}

}  // namespace zefkon
