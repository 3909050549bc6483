// Sheets and text lines onto a QPrinter: print jobs per sheet on paper, pages of one document in a file.
#include "ui/printing.h"

#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <algorithm>
#include <cmath>
#include <memory>

#include "output/parts_list.h"
#include "ui/output_file.h"
#include "ui/qt_canvas.h"

namespace zefkon {

namespace {

// Returned whenever the device cannot begin painting, start a new page or end.
constexpr const char* kDeviceFailed = "Der Drucker kann nicht beschrieben werden; der Druck wurde abgebrochen.";

// A new print job per sheet on a printer; one document with a page per sheet in a file,
// because a second job would overwrite the file with its last sheet.
class QtSheetPrinter : public SheetPrinter {
 public:
  QtSheetPrinter(QPagedPaintDevice& printer, bool oneDocument) : printer_(printer), oneDocument_(oneDocument) {}

  // For one document every sheet after the first is a new page of the same painter. Otherwise each
  // sheet starts a new painter, and so a new print job. Null means the device failed.
  Canvas* BeginSheet() override {
    if (canvas_ && oneDocument_) return printer_.newPage() ? canvas_.get() : nullptr;
    canvas_ = std::make_unique<QtCanvas>(static_cast<QPaintDevice*>(&printer_));
    // A painter that did not begin on the device means the job could not start.
    if (!canvas_->Painter().isActive()) {
      canvas_.reset();
      return nullptr;
    }
    return canvas_.get();
  }

  // Assumes the canvas came from BeginSheet, which only ever creates a QtCanvas.
  void UnicodeText(Canvas& canvas, int x, int y, const std::string& utf8) override {
    static_cast<QtCanvas&>(canvas).TextOutUnicode(x, y, QString::fromStdString(utf8));
  }
  int UnicodeTextWidth(Canvas& canvas, const std::string& utf8) override {
    return static_cast<QtCanvas&>(canvas).TextWidthUnicode(QString::fromStdString(utf8));
  }

  bool EndSheet() override {
    // In one-document mode the painter stays open across sheets; Finish ends it after the last
    // one.
    if (oneDocument_) return true;
    const bool ok = canvas_->Painter().end();
    canvas_.reset();
    return ok;
  }

  // Ends the painter still open, which happens only in one-document mode. With none open it
  // returns true.
  bool Finish() {
    if (!canvas_) return true;
    const bool ok = canvas_->Painter().end();
    canvas_.reset();
    return ok;
  }

 private:
  QPagedPaintDevice& printer_;
  bool oneDocument_;
  std::unique_ptr<QtCanvas> canvas_;
};

// A PDF file is written through a checked temporary file, so that a full disk is reported and
// never leaves an empty or cut document in place of the old one.
bool WritesPdfFile(const QPrinter& printer) {
  return printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty();
}

std::string PdfFileOf(const QPrinter& printer) { return QFile::encodeName(printer.outputFileName()).toStdString(); }

// The sheets of the request on the printer's page; a German message when there is nothing to print.
std::string PlanSheets(const QPrinter& printer, PrintRequest request, const RenderInput& input, PrintPlan& plan) {
  PrintablePageMm(printer, request.pageWidthMm, request.pageHeightMm);
  // Pixels per millimetre from dots per inch: 600 dpi gives 600 / 25.4, about 23.6. A resolution
  // of 0 or less counts as 1.
  request.pixelsPerMm = (printer.resolution() > 0 ? printer.resolution() : 1) / 25.4;
  Bounds box;
  // With no plan, or a plan without anything printable, hasExtent is false and MakePrintPlan
  // decides the outcome, such as an error message.
  const bool hasExtent = input.plan && PrintExtent(*input.plan, input.layers, box);
  plan = MakePrintPlan(request, hasExtent, box);
  return plan.error;
}

std::string PrintSheets(QPagedPaintDevice& device, bool oneDocument, const PrintPlan& plan, const RenderInput& input,
                        const PrintDisplay& display) {
  QtSheetPrinter sheets(device, oneDocument);
  std::string error = PrintPages(plan, sheets, input, display);
  // Finish always runs, so the painter is ended. Its failure is reported only when printing itself
  // gave no error, so the first error is the one shown.
  if (!sheets.Finish() && error.empty()) error = kDeviceFailed;
  return error;
}

std::string PrintLines(QPagedPaintDevice& device, const std::vector<std::string>& utf8Lines) {
  QPainter painter;
  if (!painter.begin(&device)) return kDeviceFailed;
  QFont font("Arial");
  font.setPointSize(12);
  painter.setFont(font);
  painter.setPen(Qt::black);
  // Measured on the device, so line spacing and ascent are in device pixels like its height.
  const QFontMetrics metrics(painter.font(), &device);
  // The index of the first line on each page, from the line count, line spacing and page height.
  const std::vector<size_t> starts = PrintedPageStarts(utf8Lines.size(), metrics.lineSpacing(), device.height());
  for (size_t page = 0; page < starts.size(); ++page) {
    if (page > 0 && !device.newPage()) return kDeviceFailed;
    // A page ends where the next one starts; the last page ends at the final line.
    const size_t end = page + 1 < starts.size() ? starts[page + 1] : utf8Lines.size();
    int y = 0;
    for (size_t i = starts[page]; i < end; ++i) {
      // Text is placed by its baseline, so adding the ascent puts the top of each line at y.
      painter.drawText(0, y + metrics.ascent(), QString::fromStdString(utf8Lines[i]));
      y += metrics.lineSpacing();
    }
  }
  return painter.end() ? std::string() : kDeviceFailed;
}

}  // namespace

// Printable size in millimetres from device pixels: 4800 pixels at 600 dpi gives 203.2 mm.
void PrintablePageMm(const QPrinter& printer, double& widthMm, double& heightMm) {
  const int dpi = printer.resolution() > 0 ? printer.resolution() : 1;
  widthMm = printer.width() * 25.4 / dpi;
  heightMm = printer.height() * 25.4 / dpi;
}

bool PrintsToFile(const QPrinter& printer) {
  return printer.outputFormat() == QPrinter::PdfFormat || !printer.outputFileName().isEmpty();
}

bool NoPrinterInstalled() { return QPrinterInfo::availablePrinterNames().isEmpty(); }

PrintDisplay PrintDisplayOf(const ZefSettings& s) {
  PrintDisplay d;
  d.DrawMode = s.DrawMode;
  d.ShowNames = s.ShowNames;
  d.NameSize = s.NameSize;
  d.TextSize = s.TextSize;
  d.GridMinPixels = s.GridMinPixels;
  return d;
}

SheetAids SheetAidsOf(const ZefSettings& s) {
  SheetAids a;
  // NaN or infinite values become 0; others are clamped, so -3 becomes 0.
  a.overlapMm = std::isfinite(s.PrintOverlap) ? std::clamp(s.PrintOverlap, 0.0, kMaxOverlapMm) : 0.0;
  a.marks = s.PrintMarks;
  a.neighbours = s.PrintNeighbours;
  a.calibration = s.PrintCalibration;
  a.pageMap = s.PrintPageMap;
  a.allSheets = s.PrintAllSheets;
  return a;
}

// Stores each field without checking; the sheet dialog's spin box already keeps the overlap within
// range.
void StoreSheetAids(const SheetAids& a, ZefSettings& s) {
  s.PrintOverlap = a.overlapMm;
  s.PrintMarks = a.marks;
  s.PrintNeighbours = a.neighbours;
  s.PrintCalibration = a.calibration;
  s.PrintPageMap = a.pageMap;
  s.PrintAllSheets = a.allSheets;
}

std::string PrintPlanSheets(QPrinter& printer, PrintRequest request, const RenderInput& input,
                            const PrintDisplay& display, SheetJobs jobs) {
  // ByDevice prints one document whenever output goes to a file; otherwise the caller's choice
  // decides.
  const bool oneDocument = jobs == SheetJobs::ByDevice ? PrintsToFile(printer) : jobs == SheetJobs::OneDocument;
  // A PDF with a file name goes through PrintPlanToPdf, which writes through the checked temporary
  // file.
  if (oneDocument && WritesPdfFile(printer)) return PrintPlanToPdf(PdfFileOf(printer), printer, request, input, display);
  PrintPlan plan;
  if (std::string error = PlanSheets(printer, request, input, plan); !error.empty()) return error;
  return PrintSheets(printer, oneDocument, plan, input, display);
}

// The layout printer supplies only the page size and resolution. Sheets go to the PDF device that
// WritePdfFile passes in, always as one document.
std::string PrintPlanToPdf(const std::string& path, const QPrinter& layout, const PrintRequest& request,
                           const RenderInput& input, const PrintDisplay& display) {
  PrintPlan plan;
  if (std::string error = PlanSheets(layout, request, input, plan); !error.empty()) return error;
  return WritePdfFile(path, layout, [&](QPagedPaintDevice& pdf) { return PrintSheets(pdf, true, plan, input, display); });
}

std::string PrintTextLines(QPrinter& printer, const std::vector<std::string>& utf8Lines) {
  if (WritesPdfFile(printer))
    return WritePdfFile(PdfFileOf(printer), printer, [&](QPagedPaintDevice& pdf) { return PrintLines(pdf, utf8Lines); });
  return PrintLines(printer, utf8Lines);
}

bool ExecPrintDialog(QPrinter& printer, bool selectionExists, QWidget* parent, bool& selection) {
  QPrintDialog dialog(&printer, parent);
  dialog.setObjectName("PrintDialog");
  dialog.setOption(QAbstractPrintDialog::PrintSelection, selectionExists);
  // Printing to a file stays possible even when no printer is installed.
  dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
  // Sheets are printed whole or as the dragged area; a page range would be quietly ignored.
  dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
  dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
  // A Selection range left from an earlier use is kept only while an area exists; otherwise all
  // pages are preselected.
  printer.setPrintRange(selectionExists && printer.printRange() == QPrinter::Selection ? QPrinter::Selection
                                                                                       : QPrinter::AllPages);
  if (NoPrinterInstalled())
    dialog.setWindowTitle("Drucken – kein Drucker installiert, Ausgabe in eine PDF-Datei möglich");
  else
    dialog.setWindowTitle("Drucken");
  if (dialog.exec() != QDialog::Accepted) return false;
  // Selection counts only when it was offered and the user chose it.
  selection = selectionExists && printer.printRange() == QPrinter::Selection;
  return true;
}

}  // namespace zefkon
