// Printing on the platform: plan sheets to a printer or a PDF file, the parts list as text lines, the print dialog.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "config/settings.h"
#include "output/print_job.h"

class QPrinter;
class QWidget;

namespace zefkon {

// The printable area of the printer's page in millimetres, exact to the device pixel,
// so that a sheet of this size maps onto the page's pixels at true scale.
void PrintablePageMm(const QPrinter& printer, double& widthMm, double& heightMm);

// True when the printer writes a file (the PDF output): every sheet then goes into
// one document as a page of its own. A real printer gets one print job per sheet.
bool PrintsToFile(const QPrinter& printer);

// True when the system knows no printer at all.
bool NoPrinterInstalled();

// The display settings of the plan window, for paper.
PrintDisplay PrintDisplayOf(const ZefSettings& settings);

// The aids to taping sheets together as the settings keep them.
SheetAids SheetAidsOf(const ZefSettings& settings);
void StoreSheetAids(const SheetAids& aids, ZefSettings& settings);

// How the sheets of a printout reach the device: chosen by the device (a job per sheet on
// a printer, one document for a file), or either way on purpose.
enum class SheetJobs { ByDevice, OnePerSheet, OneDocument };

// Prints the plan as asked (request.pageWidthMm and pageHeightMm are taken from
// the printer). Returns a German message when nothing or not everything was
// printed, else empty.
std::string PrintPlanSheets(QPrinter& printer, PrintRequest request, const RenderInput& input,
                            const PrintDisplay& display, SheetJobs jobs = SheetJobs::ByDevice);

// Prints the sheets of plan as one PDF document into the file at path (the file system's
// bytes), with the page layout and resolution of layout. The file is written through a
// temporary one that is checked and flushed: on a failure (a full disk) the old file stays.
// PrintPlanSheets takes this way for a printer that writes a PDF file.
std::string PrintPlanToPdf(const std::string& path, const QPrinter& layout, const PrintRequest& request,
                           const RenderInput& input, const PrintDisplay& display);

// Prints the lines as a plain text device in one job: "Arial" 12 points, top to
// bottom, a new page when the page is full. Returns a German message on failure.
std::string PrintTextLines(QPrinter& printer, const std::vector<std::string>& utf8Lines);

// The platform print dialog. It offers "selection" as the print range when a
// print area exists; without any printer its title says so, and the PDF output
// stays offered. False when cancelled; selection tells whether that range was chosen.
bool ExecPrintDialog(QPrinter& printer, bool selectionExists, QWidget* parent, bool& selection);

}  // namespace zefkon
