// The main window's printing and parts-list commands: preview, printed list, export and statistics,
// and the export of the plan to SVG, DXF and PNG.
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPrinter>

#include "output/parts_list.h"
#include "ui/export_dialog.h"
#include "ui/main_window.h"
#include "ui/plan_export_file.h"
#include "ui/print_preview.h"
#include "ui/printing.h"
#include "ui/statistik_dialog.h"

namespace zefkon {

void TMainForm::PrintPlanCommand() {
  if (!printPreview_) printPreview_ = new TPrintPreview(*editor_, *printer_, this);
  printPreview_->exec();
  RequestRepaint();
}

namespace {

// Where an output of the plan is first offered to go: beside the plan, named after it (and what it
// is); for a plan without a file, in the data folder under a general name.
QString OutputProposal(const Editor& editor, const QString& general, const QString& what, const QString& ending) {
  const std::string plan = editor.PlanPath();
  if (!plan.empty()) {
    const QFileInfo info(QFile::decodeName(QByteArray::fromStdString(plan)));
    return info.absoluteDir().filePath(info.completeBaseName() + what + ending);
  }
  const QString folder = editor.Settings.DataDir.empty()
                             ? QDir::currentPath()
                             : QFile::decodeName(QByteArray::fromStdString(editor.Settings.DataDir));
  return QDir(folder).filePath(general + ending);
}

}  // namespace

void TMainForm::PrinterButtonCommand() {
  // Drops a pending connect selection and sets the arrow, like every dialog button.
  editor_->ToolButtonPressed(ToolButton::Printer);
  PrintPlanCommand();
  editor_->ToolButtonPressed(ToolButton::Cursor);
}

void TMainForm::PrintPartsList() {
  const std::vector<std::string> lines = PrintedListLines(ComputePartsList(editor_->PlanList));
  // Without any printer the output is a PDF file, and it needs a name.
  const bool askForFile = PrintsToFile(*printer_) && printer_->outputFileName().isEmpty();
  if (askForFile) {
    const QString file = QFileDialog::getSaveFileName(this, "Stückliste als PDF-Datei speichern",
                                                      OutputProposal(*editor_, "Stueckliste", " Stückliste", ".pdf"),
                                                      "PDF-Dateien (*.pdf)");
    if (file.isEmpty()) return;
    printer_->setOutputFileName(file);
  }
  const bool toFile = printer_->outputFormat() == QPrinter::PdfFormat && !printer_->outputFileName().isEmpty();
  const std::string where = QFile::encodeName(printer_->outputFileName()).toStdString();
  const std::string error = PrintTextLines(*printer_, lines);
  if (askForFile) printer_->setOutputFileName(QString());
  if (!error.empty())
    ShowError(error);
  else if (toFile)
    SetStatusText("Stückliste als PDF gedruckt nach " + where);
}

void TMainForm::PrintListCommand() {
  SetCursor(kCursorBusy);
  PrintPartsList();
  SetCursor(kCursorDefault);
}

void TMainForm::ExportListCommand() {
  const std::string path = QFile::encodeName(QDir::current().filePath(kExportFileName)).toStdString();
  const ExportStatus status = WriteExportFile(path, editor_->PlanList);
  if (!status.message.empty()) {
    ShowError(status.message);
  } else if (status.written) {
    SetStatusText("Stückliste exportiert nach " + path);
    // The file's name is fixed and its folder is wherever the program was started: say where it is.
    ShowInfo("Die Stückliste wurde nach \"" + path + "\" geschrieben.");
  } else
    SetStatusText("Der Gleisplan ist leer; es wurde keine Stückliste exportiert.");
}

bool TMainForm::ExportPlanTo(const std::string& path, const ExportOptions& options) {
  SetCursor(kCursorBusy);
  const std::string error =
      ExportPlanFile(path, editor_->PlanList, editor_->Layers, PrintDisplayOf(editor_->Settings), options);
  SetCursor(kCursorDefault);
  if (!error.empty()) {
    ShowError(error);
    return false;
  }
  SetStatusText("Gleisplan exportiert nach " + path);
  return true;
}

void TMainForm::ExportPlanCommand() {
  QString filter;
  QString file = QFileDialog::getSaveFileName(this, "Gleisplan exportieren", OutputProposal(*editor_, "Gleisplan", "", ".svg"),
                                              kExportFilters, &filter);
  if (file.isEmpty()) return;
  // A name typed without an ending takes the chosen filter's.
  if (ExportFormatOf(QFile::encodeName(file).toStdString()) == ExportFormat::Unknown)
    file += filter.contains("*.dxf") ? ".dxf" : filter.contains("*.png") ? ".png" : ".svg";
  const std::string path = QFile::encodeName(file).toStdString();
  ExportOptions start = lastExport_;
  start.drawMode = PrintDisplayOf(editor_->Settings).DrawMode;
  TExportDialog options(this, start, ExportFormatOf(path) == ExportFormat::Png);
  if (options.exec() != QDialog::Accepted) return;
  lastExport_ = options.Options();
  ExportPlanTo(path, lastExport_);
}

void TMainForm::StatistikCommand() {
  if (!statistik_) {
    statistik_ = new TStatistik(this);
    statistik_->onPrint = [this] { PrintPartsList(); };
  }
  statistik_->Execute(editor_->PlanFileName, editor_->PlanList);
}

}  // namespace zefkon
