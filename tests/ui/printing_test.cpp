// Printing through Qt into PDF files, read back: sheet order and texts, true scale, the printed parts list.
#include "ui/printing.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPrintDialog>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTimer>
#include <cmath>
#include <memory>

#include "model/connect.h"
#include "model/drawing.h"
#include "model/tracks.h"
#include "output/parts_list.h"
#include "output/print_partition.h"
#include "pdf_reader.h"
#include "support/full_disk.h"

namespace zefkon {
namespace {

using testing::PdfPage;
using testing::PdfReader;

constexpr double kMarginMm = 12.7;  // 36 points, so the PDF holds it exactly

std::unique_ptr<QPrinter> PdfPrinter(const QString& file, QPageSize::PageSizeId size = QPageSize::A4) {
  auto p = std::make_unique<QPrinter>(QPrinter::HighResolution);
  p->setOutputFormat(QPrinter::PdfFormat);
  p->setOutputFileName(file);
  p->setPageSize(QPageSize(size));
  p->setPageMargins(QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm), QPageLayout::Millimeter);
  return p;
}

struct Line {
  double x1, y1, x2, y2;
};

// A frame from (-20, -50) to (520, 250), a diagonal, and a 100 mm straight from the origin.
const Line kLines[] = {
    {-20, -50, 520, -50}, {520, -50, 520, 250}, {520, 250, -20, 250}, {-20, 250, -20, -50}, {0, 200, 450, -30}};

OwnedList MeasuredPlan() {
  OwnedList plan;
  for (const Line& l : kLines) plan.push_back(std::make_unique<TZefLine>(kBlack, l.x1, l.y1, l.x2, l.y2, 1));
  auto straight = std::make_unique<TZefStraight>(100, 5, 30, 9, 16.5, 1);
  straight->AddItem(std::make_unique<TZefConnect>(nullptr, 0, 0, 30, 0, nullptr));
  straight->AddItem(std::make_unique<TZefConnect>(nullptr, 100, 0, 30, kPi, nullptr));
  plan.push_back(std::move(straight));
  return plan;
}

class PdfPrint : public ::testing::Test {
 protected:
  QString File(const char* name) const { return dir_.filePath(name); }
  QTemporaryDir dir_;
};

TEST_F(PdfPrint, SheetsComeInPrintOrderWithTheirTexts) {
  const OwnedList plan = MeasuredPlan();
  RenderInput in;
  in.plan = &plan;
  auto printer = PdfPrinter(File("sheets.pdf"));
  PrintRequest request;
  request.scale = 1;
  ASSERT_EQ(PrintPlanSheets(*printer, request, in, PrintDisplay{}), "");
  const PdfReader pdf(File("sheets.pdf"));
  ASSERT_TRUE(pdf.ok());
  const std::vector<PdfPage> pages = pdf.Pages();
  // 540 x 300 mm on sheets of 184.6 x 271.6 mm: 3 columns, 2 rows, one file.
  ASSERT_EQ(pages.size(), 6u);
  const char* want[] = {"Zeile 1, Spalte 1", "Zeile 2, Spalte 1", "Zeile 1, Spalte 2",
                        "Zeile 2, Spalte 2", "Zeile 1, Spalte 3", "Zeile 2, Spalte 3"};
  for (size_t i = 0; i < pages.size(); ++i) {
    ASSERT_FALSE(pages[i].texts.empty()) << i;
    EXPECT_EQ(pages[i].texts[0], want[i]) << i;
  }
}

// At 1:1 every drawn line lies where the plan has it, on every sheet, within 0.1 mm:
// the scale is true and neighbouring sheets meet without gap or overlap.
TEST_F(PdfPrint, OneToOneMeasuresTrueOnEverySheet) {
  const OwnedList plan = MeasuredPlan();
  RenderInput in;
  in.plan = &plan;
  for (QPageSize::PageSizeId size : {QPageSize::A4, QPageSize::Letter}) {
    auto printer = PdfPrinter(File("true.pdf"), size);
    double pageW, pageH;
    PrintablePageMm(*printer, pageW, pageH);
    PrintRequest request;
    request.scale = 1;
    ASSERT_EQ(PrintPlanSheets(*printer, request, in, PrintDisplay{}), "");
    const std::vector<PdfPage> pages = PdfReader(File("true.pdf")).Pages();
    const SheetLayout layout = LayoutSheets(-20, -50, 520, 250, 1, pageW, pageH);
    ASSERT_EQ(pages.size(), layout.sheets.size());

    int straightsSeen = 0, straightsWanted = 0;
    for (size_t p = 0; p < pages.size(); ++p) {
      const Sheet& sheet = layout.sheets[p];
      // An object is drawn on a sheet when what it draws meets the sheet: the straight's
      // sleepers reach 15 mm to either side of its centre line.
      const auto meets = [&](double x1, double y1, double x2, double y2) {
        return std::max(x1, x2) >= sheet.minX && std::min(x1, x2) <= sheet.maxX && std::max(y1, y2) >= sheet.minY &&
               std::min(y1, y2) <= sheet.maxY;
      };
      if (meets(0, -15, 100, 15)) straightsWanted += 4;
      // The paper's printable corner is the sheet's upper left corner in the world.
      auto world = [&](double mx, double my, double& wx, double& wy) {
        wx = sheet.minX + (mx - kMarginMm);
        wy = sheet.maxY - (my - kMarginMm);
      };
      std::vector<Line> drawn;
      for (const auto& s : pages[p].segments) {
        Line l;
        world(s.x1, s.y1, l.x1, l.y1);
        world(s.x2, s.y2, l.x2, l.y2);
        drawn.push_back(l);
        // The straight's rails: 100 mm on paper, from x 0 to x 100 in the world.
        if (std::fabs(s.y1 - s.y2) < 0.01 && std::fabs(std::fabs(s.x2 - s.x1) - 100) <= 0.1 &&
            std::fabs(std::min(l.x1, l.x2)) <= 0.1)
          ++straightsSeen;
      }
      for (const Line& want : kLines) {
        const bool shown = meets(want.x1, want.y1, want.x2, want.y2);
        if (!shown) continue;
        bool found = false;
        for (const Line& d : drawn)
          if (std::hypot(d.x1 - want.x1, d.y1 - want.y1) <= 0.1 && std::hypot(d.x2 - want.x2, d.y2 - want.y2) <= 0.1)
            found = true;
        EXPECT_TRUE(found) << "page " << p + 1 << ": line from (" << want.x1 << ", " << want.y1 << ") to (" << want.x2
                           << ", " << want.y2 << ")";
      }
    }
    EXPECT_EQ(straightsSeen, straightsWanted) << "the four rails of the straight";
    EXPECT_GE(straightsWanted, 4);  // the straight lies on the first sheet
  }
}

TEST_F(PdfPrint, OneSheetCarriesThePlanSize) {
  const OwnedList plan = MeasuredPlan();
  RenderInput in;
  in.plan = &plan;
  auto printer = PdfPrinter(File("one.pdf"));
  ASSERT_EQ(PrintPlanSheets(*printer, PrintRequest{}, in, PrintDisplay{}), "");
  const std::vector<PdfPage> pages = PdfReader(File("one.pdf")).Pages();
  ASSERT_EQ(pages.size(), 1u);
  ASSERT_FALSE(pages[0].texts.empty());
  EXPECT_EQ(pages[0].texts[0], "Zefkon Gleisplan: [541x301]");

  // A selection: one sheet, no page information.
  PrintRequest selection;
  selection.selection = true;
  selection.areaX1 = 0;
  selection.areaY1 = 0;
  selection.areaX2 = 100;
  selection.areaY2 = 100;
  ASSERT_EQ(PrintPlanSheets(*printer, selection, in, PrintDisplay{}), "");
  const std::vector<PdfPage> part = PdfReader(File("one.pdf")).Pages();
  ASSERT_EQ(part.size(), 1u);
  EXPECT_TRUE(part[0].texts.empty());
}

// On a printer every sheet is a print job of its own. A file must get all sheets in one
// document: sent there as separate jobs, each job writes the file anew and only the last
// sheet is left, which is what the second half shows.
TEST_F(PdfPrint, AFileGetsOneDocumentAJobPerSheetWouldKeepOnlyTheLast) {
  const OwnedList plan = MeasuredPlan();
  RenderInput in;
  in.plan = &plan;
  PrintRequest request;
  request.scale = 1;
  auto printer = PdfPrinter(File("jobs.pdf"));
  EXPECT_TRUE(PrintsToFile(*printer));
  ASSERT_EQ(PrintPlanSheets(*printer, request, in, PrintDisplay{}), "");
  EXPECT_EQ(PdfReader(File("jobs.pdf")).Pages().size(), 6u);

  ASSERT_EQ(PrintPlanSheets(*printer, request, in, PrintDisplay{}, SheetJobs::OnePerSheet), "");
  const std::vector<PdfPage> last = PdfReader(File("jobs.pdf")).Pages();
  ASSERT_EQ(last.size(), 1u);
  ASSERT_FALSE(last[0].texts.empty());
  EXPECT_EQ(last[0].texts[0], "Zeile 2, Spalte 3");

  // A printer of the system without a file name is no file: it gets a job per sheet.
  QPrinter native(QPrinter::HighResolution);
  native.setOutputFormat(QPrinter::NativeFormat);
  if (native.outputFormat() == QPrinter::NativeFormat) {
    native.setOutputFileName(QString());
    EXPECT_FALSE(PrintsToFile(native));
  }
}

// The print dialog offers "selection" only when a print area exists, no page range (the sheets
// are not chosen by number), and keeps the PDF output offered; without any printer its title says so.
TEST_F(PdfPrint, ThePrintDialogOffersSelectionByAreaAndSaysWhenThereIsNoPrinter) {
  auto printer = PdfPrinter(File("dialog.pdf"));
  for (const bool area : {true, false}) {
    QString title;
    bool offersSelection = !area, offersFile = false, offersRange = true;
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      title = dialog->windowTitle();
      offersSelection = dialog->testOption(QAbstractPrintDialog::PrintSelection);
      offersFile = dialog->testOption(QAbstractPrintDialog::PrintToFile);
      offersRange = dialog->testOption(QAbstractPrintDialog::PrintPageRange);
      dialog->reject();
    });
    bool selection = true;
    EXPECT_FALSE(ExecPrintDialog(*printer, area, nullptr, selection)) << "cancelled";
    EXPECT_EQ(offersSelection, area);
    EXPECT_TRUE(offersFile);
    EXPECT_FALSE(offersRange);
    if (NoPrinterInstalled())
      EXPECT_EQ(title, "Drucken – kein Drucker installiert, Ausgabe in eine PDF-Datei möglich");
    else
      EXPECT_EQ(title, "Drucken");
  }
  EXPECT_FALSE(QFile::exists(File("dialog.pdf")));
}

TEST_F(PdfPrint, NothingToPrintWritesNoFile) {
  OwnedList plan;
  RenderInput in;
  in.plan = &plan;
  auto printer = PdfPrinter(File("empty.pdf"));
  EXPECT_EQ(PrintPlanSheets(*printer, PrintRequest{}, in, PrintDisplay{}),
            "Der Gleisplan enthält keine sichtbaren Objekte; es wird nichts gedruckt.");
  EXPECT_FALSE(QFile::exists(File("empty.pdf")));
  // Far too many sheets: refused before anything is written.
  const OwnedList far = MeasuredPlan();
  in.plan = &far;
  PrintRequest tiny;
  tiny.scale = 0.01;
  EXPECT_NE(PrintPlanSheets(*printer, tiny, in, PrintDisplay{}).find("mehr als 5000"), std::string::npos);
  EXPECT_FALSE(QFile::exists(File("empty.pdf")));
}

TEST_F(PdfPrint, AFileThatCannotBeWrittenIsReported) {
  const OwnedList plan = MeasuredPlan();
  RenderInput in;
  in.plan = &plan;
  auto printer = PdfPrinter(File("missing/folder/x.pdf"));
  EXPECT_FALSE(PrintPlanSheets(*printer, PrintRequest{}, in, PrintDisplay{}).empty());
}

// The window's PDF printing on a full disk: the plan's sheets and the parts list both report it
// in German and leave the old file as it was (the PDF writer itself reports no failed write).
TEST_F(PdfPrint, AFullDiskIsReportedAndTheOldFileKept) {
  ASSERT_TRUE(QDir(dir_.path()).mkdir("voll"));
  testing::FullDisk disk(File("voll").toStdString());
  if (!disk.Mounted()) GTEST_SKIP() << "no right to mount a small file system here";
  const QString file = File("voll/plan.pdf");
  {
    QFile old(file);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("alt");
  }
  ASSERT_TRUE(disk.Fill());
  const OwnedList plan = MeasuredPlan();
  RenderInput in;
  in.plan = &plan;
  PrintRequest request;
  request.scale = 1;
  auto printer = PdfPrinter(file);
  const std::string sheets = PrintPlanSheets(*printer, request, in, PrintDisplay{});
  EXPECT_NE(sheets.find("der Datenträger ist voll"), std::string::npos) << sheets;
  const std::string list = PrintTextLines(*printer, PrintedListLines(ComputePartsList(plan)));
  EXPECT_NE(list.find("der Datenträger ist voll"), std::string::npos) << list;
  QFile old(file);
  ASSERT_TRUE(old.open(QIODevice::ReadOnly));
  EXPECT_EQ(old.readAll(), "alt");
  EXPECT_EQ(QDir(File("voll")).entryList(QDir::Files | QDir::Hidden), (QStringList{"filler", "plan.pdf"}));
}

TEST_F(PdfPrint, PartsListLinesFillPagesInOrder) {
  OwnedList plan;
  for (int i = 0; i < 120; ++i) {
    auto s = std::make_unique<TZefStraight>(100);
    s->AddItem(std::make_unique<TZefName>("G" + std::to_string(1000 + i), 0, 0));
    plan.push_back(std::move(s));
  }
  const std::vector<std::string> lines = PrintedListLines(ComputePartsList(plan));
  auto printer = PdfPrinter(File("list.pdf"));
  ASSERT_EQ(PrintTextLines(*printer, lines), "");
  const std::vector<PdfPage> pages = PdfReader(File("list.pdf")).Pages();
  ASSERT_GE(pages.size(), 2u);  // 130 lines of 12 points do not fit one page
  std::vector<std::string> printed;
  for (const PdfPage& p : pages)
    for (const std::string& t : p.texts) printed.push_back(t);
  std::vector<std::string> nonEmpty;
  for (const std::string& l : lines)
    if (!l.empty()) nonEmpty.push_back(l);
  ASSERT_EQ(printed.size(), nonEmpty.size());
  // Blanks are not drawn as glyphs; the words are, in order.
  auto squeeze = [](std::string s) {
    std::erase(s, ' ');
    return s;
  };
  for (size_t i = 0; i < printed.size(); ++i) EXPECT_EQ(squeeze(printed[i]), squeeze(nonEmpty[i])) << i;
  EXPECT_EQ(squeeze(printed[1]), "ZefkonStückliste");
}

}  // namespace
}  // namespace zefkon
