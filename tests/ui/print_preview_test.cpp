// The print preview, the statistics dialog and the main window's print and parts-list commands, driven like a user.
#include "ui/print_preview.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QDir>
#include <QFocusEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <ranges>

#include "editor/editor.h"
#include "files/archive.h"
#include "output/print_partition.h"
#include "pdf_reader.h"
#include "support/fake_host.h"
#include "support/plan_factory.h"
#include "support/recording_canvas.h"
#include "ui/main_window.h"
#include "ui/printing.h"
#include "ui/statistik_dialog.h"

namespace zefkon {
namespace {

// Looks up a child of parent by object name at any depth. A missing child fails the current test
// with the name as its message, and null is still returned to the caller.
template <typename W>
W* Find(QObject* parent, const char* name) {
  W* w = parent->findChild<W*>(name);
  EXPECT_NE(w, nullptr) << name;
  return w;
}

// Press and release carry the left button as the event's button, and a move carries none. The
// button stays held for press and move, so a move between them reads as a drag, while a release
// reports no button held. sendEvent delivers the event at once, without the event loop.
void SendMouse(QWidget* w, QEvent::Type type, int x, int y) {
  const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
  const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent e(type, QPointF(x, y), w->mapToGlobal(QPointF(x, y)), button, held, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

// Sends a press, a move to the midpoint, a move to the end and a release, so the widget sees more
// than one move. For example, (40, 50) to (160, 120) passes through (100, 85).
void Drag(QWidget* w, int x1, int y1, int x2, int y2) {
  SendMouse(w, QEvent::MouseButtonPress, x1, y1);
  SendMouse(w, QEvent::MouseMove, (x1 + x2) / 2, (y1 + y2) / 2);
  SendMouse(w, QEvent::MouseMove, x2, y2);
  SendMouse(w, QEvent::MouseButtonRelease, x2, y2);
}

// Saves a picture for a person to look at when ZEFKON_SCREENSHOTS names a folder.
void Screenshot(QWidget& w, const char* name) {
  const QString dir = qEnvironmentVariable("ZEFKON_SCREENSHOTS");
  if (!dir.isEmpty()) w.grab().save(QDir(dir).filePath(name));
}

// Each test gets its own temporary folder, editor, PDF printer and preview. Members are built in
// declaration order: editor_ needs host_ and screen_, and preview_ needs editor_ and printer_, so
// that order must be kept.
class PreviewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Sending the config folder into this test's temporary folder keeps the check for
    // config/ZEFKON.INI in the options test local to it.
    ASSERT_TRUE(dir_.isValid());
    qputenv("ZEFKON_CONFIG_DIR", QFile::encodeName(dir_.filePath("config")));
    editor_.SettingsPath = dir_.filePath("ZEFKON.INI").toStdString();
    // The sample plan beside the tool when it is built, else a plan made in code.
    const std::string sample =
        std::string(ZEFKON_TOOL).substr(0, std::string(ZEFKON_TOOL).rfind('/')) + "/DAT/AUTOLOAD.GLP";
    // A plan that does not read cleanly, or reads as empty, is replaced by a generated plan of 120
    // objects, so every test has something to draw.
    if (!TZefArchive().ReadPlan(sample, editor_.PlanList).clean() || editor_.PlanList.empty()) {
      editor_.PlanList = testing::MakeMixedPlan(120);
    }
    Editor::RemovePlanSettings(editor_.PlanList);
    // The output is a PDF file on A4, so tests can read the printout back and compare it with
    // PrintablePageMm of the same printer.
    printer_.setOutputFormat(QPrinter::PdfFormat);
    printer_.setOutputFileName(dir_.filePath("out.pdf"));
    printer_.setPageSize(QPageSize(QPageSize::A4));
    // Messages are collected rather than shown, so tests can assert on their text and count.
    preview_.showMessage = [this](const std::string& text) { messages_.push_back(text); };
    // Stands in for the print dialog. It counts calls and records whether a selection was offered
    // and what PrintScale was at that moment. It chooses the selection only when one is offered
    // and chooseSelection_ is set, and returns acceptDialog_, which is false unless a test sets
    // it, so by default nothing is printed.
    preview_.printDialog = [this](QPrinter&, bool selectionExists, bool& selection) {
      ++dialogs_;
      offeredSelection_ = selectionExists;
      scaleAtDialog_ = preview_.PrintScale;
      selection = selectionExists && chooseSelection_;
      return acceptDialog_;
    };
  }

  // processEvents lets the resize and layout be handled before a test reads any geometry.
  void ShowAt(int w, int h) {
    preview_.resize(w, h);
    preview_.show();
    QCoreApplication::processEvents();
  }

  QWidget* Box() { return Find<QWidget>(&preview_, "PrevBox"); }
  QLineEdit* ScaleEdit() { return Find<QLineEdit>(&preview_, "ScaleEdit"); }

  // The preview takes the typed scale when the field loses focus. The focus events are sent
  // directly, so this works even when the window holds no real keyboard focus.
  void TypeScale(const QString& text) {
    QFocusEvent in(QEvent::FocusIn);
    QApplication::sendEvent(ScaleEdit(), &in);
    ScaleEdit()->setText(text);
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(ScaleEdit(), &out);
  }

  QTemporaryDir dir_;
  testing::FakeHost host_;
  testing::RecordingCanvas screen_;
  Editor editor_{host_, &screen_, "/nonexistent/"};
  QPrinter printer_{QPrinter::HighResolution};
  TPrintPreview preview_{editor_, printer_};
  std::vector<std::string> messages_;
  int dialogs_ = 0;
  bool offeredSelection_ = false, chooseSelection_ = false, acceptDialog_ = false;
  double scaleAtDialog_ = -1;
};

// For each window size, down to the 200 x 200 minimum, the box must match AdjustFormGeometry for
// the page's width-to-height ratio. Every control keeps a fixed distance from the panel's bottom
// edge.
TEST_F(PreviewTest, BoxAndControlsFollowTheWindow) {
  EXPECT_EQ(preview_.windowTitle(), "Drucken");
  EXPECT_EQ(preview_.minimumSize(), QSize(200, 200));
  double pw, ph;
  PrintablePageMm(printer_, pw, ph);
  for (QSize size : {QSize(640, 480), QSize(300, 520), QSize(200, 200)}) {
    ShowAt(size.width(), size.height());
    const BoxGeometry g = AdjustFormGeometry(preview_.width(), preview_.height(), pw / ph);
    EXPECT_EQ(Box()->geometry(), QRect(g.left, g.top, g.width, g.height)) << size.width() << "x" << size.height();
    const int h = Find<QWidget>(&preview_, "Panel")->height();
    EXPECT_EQ(h, preview_.height());
    EXPECT_EQ(Find<QWidget>(&preview_, "CancelBtn")->y(), h - 32);
    EXPECT_EQ(Find<QWidget>(&preview_, "PrintBtn")->y(), h - 64);
    EXPECT_EQ(Find<QWidget>(&preview_, "LayerSpeedButton")->y(), h - 96);
    EXPECT_EQ(Find<QWidget>(&preview_, "OptionSpeedButton")->y(), h - 96);
    EXPECT_EQ(Find<QWidget>(&preview_, "ScaleEdit")->y(), h - 210);
    EXPECT_EQ(Find<QWidget>(&preview_, "OneLabel")->y(), h - 208);
    EXPECT_EQ(Find<QWidget>(&preview_, "ScaleLabel")->y(), h - 230);
  }
  EXPECT_EQ(Find<QLabel>(&preview_, "ScaleLabel")->text(), "Maßstab");
  EXPECT_EQ(ScaleEdit()->toolTip(), "Druckmaßstab eingeben");
  EXPECT_EQ(Box()->toolTip(), "Druckbereich auswählen");
  EXPECT_EQ(Find<QPushButton>(&preview_, "PrintBtn")->text(), "Drucken");
  // The box is a white page with the plan drawn on it.
  const QImage& image = preview_.BoxImage();
  EXPECT_EQ(image.size(), Box()->size());
  EXPECT_EQ(image.pixel(0, 0), qRgb(255, 255, 255));
}

// A point or a comma both parse as decimals: "12.5" gives 12.5, shown as "12,50", and "2,5" gives
// 2.5, shown as "2,50". Whole numbers show without decimals, as "25". Rejected text ("x", "-4",
// "") keeps the previous scale. The last case leaves 87.
TEST_F(PreviewTest, ScaleFieldShowsWholeNumbersOrTwoDecimalsAndEnterPrints) {
  ShowAt(640, 480);
  EXPECT_EQ(ScaleEdit()->text(), "0");
  const struct {
    const char* typed;
    double scale;
    const char* shown;
  } cases[] = {{"12.5", 12.5, "12,50"}, {"25", 25, "25"}, {"x", 25, "x"}, {"-4", 25, "-4"}, {"", 25, ""},
               {"2,5", 2.5, "2,50"},    {"0", 0, "0"},     {"87", 87, "87"}};
  for (const auto& c : cases) {
    // What is no scale stays in the field to be mended, and the scale stays as it was.
    TypeScale(c.typed);
    EXPECT_EQ(preview_.PrintScale, c.scale) << c.typed;
    EXPECT_EQ(ScaleEdit()->text().toStdString(), c.shown) << c.typed;
  }
  EXPECT_TRUE(messages_.empty()) << "leaving the field asks nothing";
  // Printing with a scale that is none says why and prints nothing, by Enter or by the button.
  for (bool byEnter : {true, false}) {
    ScaleEdit()->setText("abc");
    if (byEnter) {
      QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
      // sendEvent returning true shows that the field accepted the key.
      EXPECT_TRUE(QApplication::sendEvent(ScaleEdit(), &enter));
    } else {
      Find<QPushButton>(&preview_, "PrintBtn")->click();
    }
    EXPECT_EQ(dialogs_, 0);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_NE(messages_[0].find("\"abc\" ist kein Maßstab"), std::string::npos) << messages_[0];
    messages_.clear();
  }
  EXPECT_EQ(preview_.PrintScale, 87);
  // Enter is swallowed and presses "Drucken" with the scale just typed.
  ScaleEdit()->setText("10");
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  EXPECT_TRUE(QApplication::sendEvent(ScaleEdit(), &enter));
  EXPECT_EQ(dialogs_, 1);
  EXPECT_EQ(scaleAtDialog_, 10);
  EXPECT_EQ(ScaleEdit()->text(), "10");
  // A cancelled dialog prints nothing and the window stays.
  EXPECT_FALSE(QFile::exists(dir_.filePath("out.pdf")));
  EXPECT_TRUE(preview_.isVisible());
}

// The drag's press and release corners, mapped through the preview's view, become PrintArea[0..3]
// as x1, y1, x2, y2 in world coordinates.
TEST_F(PreviewTest, DraggingSetsThePrintAreaAndAClickClearsIt) {
  ShowAt(640, 480);
  // copy() makes a deep copy, so the preview's later redraws cannot change the reference picture.
  const QImage before = preview_.BoxImage().copy();
  Drag(Box(), 40, 50, 160, 120);
  ASSERT_TRUE(preview_.SelectionExists());
  double x, y;
  preview_.PreviewView().ScreenToWorld(40, 50, x, y);
  EXPECT_DOUBLE_EQ(preview_.PrintArea[0], x);
  EXPECT_DOUBLE_EQ(preview_.PrintArea[1], y);
  preview_.PreviewView().ScreenToWorld(160, 120, x, y);
  EXPECT_DOUBLE_EQ(preview_.PrintArea[2], x);
  EXPECT_DOUBLE_EQ(preview_.PrintArea[3], y);
  EXPECT_NE(preview_.BoxImage(), before) << "the print area is shown";
  Find<QPushButton>(&preview_, "PrintBtn")->click();
  EXPECT_TRUE(offeredSelection_);

  // A click without a drag removes it, and the picture is as before.
  SendMouse(Box(), QEvent::MouseButtonPress, 90, 90);
  SendMouse(Box(), QEvent::MouseButtonRelease, 90, 90);
  EXPECT_FALSE(preview_.SelectionExists());
  EXPECT_EQ(preview_.BoxImage(), before);
  Find<QPushButton>(&preview_, "PrintBtn")->click();
  EXPECT_FALSE(offeredSelection_);
  // A drag along one axis only is no area either.
  Drag(Box(), 40, 50, 160, 50);
  EXPECT_FALSE(preview_.SelectionExists());
  EXPECT_EQ(preview_.BoxImage(), before);
}

// Scale 5 on A4 must need more than one sheet, and the file must hold every sheet plus a page map
// as the last page.
TEST_F(PreviewTest, PrintingWritesEverySheetIntoOneFile) {
  ShowAt(640, 480);
  TypeScale("5");
  Screenshot(preview_, "print_preview.png");
  acceptDialog_ = true;
  Find<QPushButton>(&preview_, "PrintBtn")->click();
  EXPECT_TRUE(messages_.empty()) << messages_.front();
  double pw, ph;
  PrintablePageMm(printer_, pw, ph);
  Bounds box;
  ASSERT_TRUE(PrintExtent(editor_.PlanList, editor_.Layers, box));
  // The sheets share the overlap the settings keep; the page map comes last.
  const SheetLayout layout =
      LayoutSheets(box.MinX, box.MinY, box.MaxX, box.MaxY, 5, pw, ph, editor_.Settings.PrintOverlap);
  ASSERT_GT(layout.sheets.size(), 1u);
  const std::vector<testing::PdfPage> pages = testing::PdfReader(dir_.filePath("out.pdf")).Pages();
  ASSERT_EQ(pages.size(), layout.sheets.size() + 1);
  // The page before the page map must be labelled with the last sheet's row and column.
  EXPECT_EQ(pages[pages.size() - 2].texts.front(),
            SheetInfoText(layout.sheets.back().row, layout.sheets.back().column));
  EXPECT_EQ(pages.back().texts.front(), "Seitenübersicht");
  EXPECT_TRUE(preview_.isVisible());
  EXPECT_EQ(host_.status, "Gleisplan als PDF gedruckt nach " + dir_.filePath("out.pdf").toStdString());

  // The dragged area as the print range: one sheet around a small area.
  Drag(Box(), 100, 100, 110, 110);
  chooseSelection_ = true;
  Find<QPushButton>(&preview_, "PrintBtn")->click();
  EXPECT_EQ(testing::PdfReader(dir_.filePath("out.pdf")).Pages().size(), 1u);
}

// "Blätter..." changes the aids the program keeps in its settings, and the next printout follows them.
TEST_F(PreviewTest, TheSheetOptionsAreKeptAndPrinted) {
  ShowAt(640, 480);
  TypeScale("5");
  EXPECT_EQ(SheetAidsOf(editor_.Settings), kSheetAidsOffered);
  // The timer is queued before the click because the options dialog runs modally inside click().
  // The zero-delay timer fires from the dialog's own event loop, and its lambda handles the
  // dialog.
  QTimer::singleShot(0, [] {
    QWidget* dialog = QApplication::activeModalWidget();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->objectName(), "SheetOptionsDlg");
    Find<QDoubleSpinBox>(dialog, "OverlapEdit")->setValue(0);
    Find<QCheckBox>(dialog, "PageMapCheck")->setChecked(false);
    Find<QCheckBox>(dialog, "MarksCheck")->setChecked(false);
    Find<QPushButton>(dialog, "OKBtn")->click();
  });
  Find<QPushButton>(&preview_, "SheetOptionsBtn")->click();
  // OK stores overlap 0 and clears the page map and the marks, while PrintNeighbours, which is
  // left alone, stays set.
  EXPECT_EQ(editor_.Settings.PrintOverlap, 0);
  EXPECT_FALSE(editor_.Settings.PrintPageMap);
  EXPECT_FALSE(editor_.Settings.PrintMarks);
  EXPECT_TRUE(editor_.Settings.PrintNeighbours);

  acceptDialog_ = true;
  Find<QPushButton>(&preview_, "PrintBtn")->click();
  ASSERT_TRUE(messages_.empty()) << messages_.front();
  double pw, ph;
  PrintablePageMm(printer_, pw, ph);
  Bounds box;
  ASSERT_TRUE(PrintExtent(editor_.PlanList, editor_.Layers, box));
  // Without an overlap argument the sheets meet edge to edge. With the page map off, the page
  // count equals the sheet count, and the last page is the last sheet.
  const SheetLayout edgeToEdge = LayoutSheets(box.MinX, box.MinY, box.MaxX, box.MaxY, 5, pw, ph);
  const std::vector<testing::PdfPage> pages = testing::PdfReader(dir_.filePath("out.pdf")).Pages();
  ASSERT_EQ(pages.size(), edgeToEdge.sheets.size());
  EXPECT_EQ(pages.back().texts.front(), SheetInfoText(edgeToEdge.sheets.back().row, edgeToEdge.sheets.back().column));

  // Cancelled, nothing changes.
  QTimer::singleShot(0, [] {
    QWidget* dialog = QApplication::activeModalWidget();
    ASSERT_NE(dialog, nullptr);
    Find<QCheckBox>(dialog, "AllSheetsCheck")->setChecked(true);
    Find<QPushButton>(dialog, "CancelBtn")->click();
  });
  Find<QPushButton>(&preview_, "SheetOptionsBtn")->click();
  EXPECT_FALSE(editor_.Settings.PrintAllSheets);
}

TEST_F(PreviewTest, AnEmptyPlanPrintsNothingAndSaysSo) {
  editor_.PlanList.clear();
  ShowAt(640, 480);
  acceptDialog_ = true;
  for (const char* scale : {"0", "10"}) {
    TypeScale(scale);
    Find<QPushButton>(&preview_, "PrintBtn")->click();
  }
  EXPECT_EQ(messages_,
            std::vector<std::string>(2, "Der Gleisplan enthält keine sichtbaren Objekte; es wird nichts gedruckt."));
  EXPECT_FALSE(QFile::exists(dir_.filePath("out.pdf")));
}

// OK applies the chosen draw mode to the editor's settings at once, but the plan stays unmodified
// and neither settings path gets a file.
TEST_F(PreviewTest, OptionsAreTakenOverWithoutMarkingThePlanOrWritingSettings) {
  ShowAt(640, 480);
  editor_.Settings.DrawMode = 2;
  QTimer::singleShot(0, [] {
    QWidget* dialog = QApplication::activeModalWidget();
    ASSERT_NE(dialog, nullptr);
    Find<QComboBox>(dialog, "DrawModeCombo")->setCurrentIndex(0);
    Find<QPushButton>(dialog, "OKBtn")->click();
  });
  Find<QToolButton>(&preview_, "OptionSpeedButton")->click();
  EXPECT_EQ(editor_.Settings.DrawMode, 0);
  EXPECT_FALSE(editor_.Modified);
  EXPECT_FALSE(QFile::exists(QString::fromStdString(editor_.SettingsPath)));
  EXPECT_FALSE(QFile::exists(dir_.filePath("config/ZEFKON.INI")));
}

// A layer chosen in the preview's layer dialog becomes the editor's current layer.
TEST_F(PreviewTest, LayersChosenInThePreviewHoldForTheProgram) {
  ShowAt(640, 480);
  QTimer::singleShot(0, [] {
    QWidget* dialog = QApplication::activeModalWidget();
    ASSERT_NE(dialog, nullptr);
    Find<QAbstractButton>(dialog, "ActiveRadio4")->click();
    Find<QPushButton>(dialog, "OKBtn")->click();
  });
  Find<QToolButton>(&preview_, "LayerSpeedButton")->click();
  EXPECT_EQ(editor_.Layers.CurrentLayer, 4);
}

// --- the statistics dialog ------------------------------------------------------------------------

OwnedList StatistikPlan() {
  OwnedList plan;
  for (const char* name : {"G231", "g231", "G231", "", "24130"}) {
    auto t = std::make_unique<TZefStraight>(100.6);
    t->AddItem(std::make_unique<TZefConnect>(nullptr, 0, 0, 30, 0, nullptr));
    t->AddItem(std::make_unique<TZefConnect>(nullptr, 2400, 1200, 30, 0, nullptr));
    // The empty entry leaves one straight without a name item. It counts as a track but appears in
    // neither list.
    if (*name) t->AddItem(std::make_unique<TZefName>(name, 10, 10));
    plan.push_back(std::move(t));
  }
  auto house = std::make_unique<TZefSet>();
  house->AddItem(std::make_unique<TZefLine>(kBlack, 0, 0, 10, 10, 1));
  house->AddItem(std::make_unique<TZefName>("Haus", 5, 5));
  plan.push_back(std::move(house));
  plan.push_back(std::make_unique<TZefSet>());  // a baseboard without a name
  return plan;
}

// Collects the item texts in list order.
QStringList Items(QListWidget* list) {
  QStringList s;
  for (int i = 0; i < list->count(); ++i) s << list->item(i)->text();
  return s;
}

// Execute runs modally, so the queued lambda clicks Print and then OK from inside it. onPrint must
// run exactly once.
TEST(Statistik, ShowsThePartsList) {
  TStatistik dialog;
  const OwnedList plan = StatistikPlan();
  int printed = 0;
  dialog.onPrint = [&] { ++printed; };
  QTimer::singleShot(0, [&] {
    EXPECT_TRUE(dialog.isVisible());
    Screenshot(dialog, "statistik.png");
    Find<QPushButton>(&dialog, "PrintBtn")->click();
    Find<QPushButton>(&dialog, "OKBtn")->click();
  });
  dialog.Execute("/plans/Anlage.glp", plan);
  EXPECT_EQ(printed, 1);
  EXPECT_EQ(dialog.windowTitle(), "Statistik");
  QStringList groups;
  for (QGroupBox* g : dialog.findChildren<QGroupBox*>()) groups << g->title();
  EXPECT_EQ(groups, (QStringList{"Gleisplan", "Allgemeine Angaben", "Verwendete Gleise", "Verwendetes Zubehör"}));
  EXPECT_EQ(Find<QLabel>(&dialog, "FileNameLabel")->text(), "/plans/Anlage.glp");
  EXPECT_EQ(Find<QLabel>(&dialog, "SizeLabel")->text(), "Abmessung: 2400x1200");
  EXPECT_EQ(Find<QLabel>(&dialog, "LengthLabel")->text(), "Gleislänge: 503");
  EXPECT_EQ(Find<QLabel>(&dialog, "TrackCountLabel")->text(), "Anzahl Gleise: 5");
  EXPECT_EQ(Find<QLabel>(&dialog, "SymbolCountLabel")->text(), "Anzahl Zubehör: 2");
  // The order is "24130", then "G231", then "g231": digits, then upper case, then lower case.
  // Names that differ only in case stay separate entries.
  EXPECT_EQ(Items(Find<QListWidget>(&dialog, "TrackListBox")),
            (QStringList{"24130...............1", "G231................2", "g231................1"}));
  EXPECT_EQ(Items(Find<QListWidget>(&dialog, "SymbolListBox")), (QStringList{"Haus................1"}));
  // Shown again for an empty plan: everything 0 and empty.
  QTimer::singleShot(0, [&] { Find<QPushButton>(&dialog, "OKBtn")->click(); });
  // Running the same dialog again with an empty plan must reset its labels and lists rather than
  // keep the last plan's values.
  dialog.Execute("", OwnedList{});
  EXPECT_EQ(Find<QLabel>(&dialog, "SizeLabel")->text(), "Abmessung: 0x0");
  EXPECT_EQ(Find<QListWidget>(&dialog, "TrackListBox")->count(), 0);
}

// --- the main window's commands --------------------------------------------------------------------

class PrintForm : public TMainForm {
 public:
  using TMainForm::TMainForm;
  std::vector<std::string> errors, infos;
  void ShowError(const std::string& text) override { errors.push_back(text); }
  void ShowInfo(const std::string& text) override { infos.push_back(text); }
};

// The export writes into the current directory, which is shared by the whole process. SetUp points
// it at the temporary folder and TearDown restores it, so later tests are not affected.
class MainPrintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    qputenv("ZEFKON_CONFIG_DIR", QFile::encodeName(dir_.filePath("config")));
    oldDir_ = QDir::currentPath();
    QDir::setCurrent(dir_.path());
  }
  void TearDown() override { QDir::setCurrent(oldDir_); }
  QTemporaryDir dir_;
  QString oldDir_;
};

// With an empty plan, the export reports "keine Stückliste" and leaves an existing CALC.001 byte
// for byte as it was.
TEST_F(MainPrintTest, ExportWritesCalcIntoTheWorkingFolderAndSaysWhere) {
  PrintForm form(QStringList{});
  auto* status = Find<QLabel>(&form, "StatusBar");
  // An empty plan writes nothing and leaves an existing list alone.
  QFile old(dir_.filePath("CALC.001"));
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("alt\r\n");
  old.close();
  Find<QAction>(&form, "DateiExportMenu")->trigger();
  EXPECT_TRUE(status->text().contains("keine Stückliste")) << status->text().toStdString();
  QFile check(dir_.filePath("CALC.001"));
  ASSERT_TRUE(check.open(QIODevice::ReadOnly));
  EXPECT_EQ(check.readAll(), "alt\r\n");
  check.close();

  form.Core().PlanList = StatistikPlan();
  Find<QAction>(&form, "DateiExportMenu")->trigger();
  ASSERT_TRUE(check.open(QIODevice::ReadOnly));
  // One name per CRLF line in plan order, with duplicates kept. The unnamed straight and the
  // unnamed set write no line.
  EXPECT_EQ(check.readAll(), "G231\r\ng231\r\nG231\r\n24130\r\nHaus\r\n");
  EXPECT_TRUE(status->text().contains(QDir(dir_.path()).filePath("CALC.001"))) << status->text().toStdString();
  // A message the user has to acknowledge names the file, as the status line may go unnoticed.
  const std::vector<std::string> want = {"Die Stückliste wurde nach \"" +
                                         QDir(dir_.path()).filePath("CALC.001").toStdString() + "\" geschrieben."};
  EXPECT_EQ(form.infos, want);
  EXPECT_TRUE(form.errors.empty());
}

// The menu's export writes the open plan with its layers; a failure is a message, not a silent loss.
TEST_F(MainPrintTest, ExportWritesTheOpenPlanOrSaysWhyNot) {
  PrintForm form(QStringList{});
  form.Core().PlanList = StatistikPlan();
  ExportOptions o;
  EXPECT_TRUE(form.ExportPlanTo(dir_.filePath("plan.svg").toStdString(), o));
  QFile svg(dir_.filePath("plan.svg"));
  ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
  const QByteArray text = svg.readAll();
  EXPECT_TRUE(text.contains(">Haus</text>")) << text.left(400).toStdString();
  EXPECT_TRUE(form.errors.empty());
  EXPECT_FALSE(form.ExportPlanTo(dir_.filePath("nicht/da/plan.dxf").toStdString(), o));
  ASSERT_EQ(form.errors.size(), 1u);
  EXPECT_NE(form.errors[0].find("kann nicht geschrieben werden"), std::string::npos) << form.errors[0];
}

// The menu entry and the printer button open the same preview "Drucken"; the scale and the
// print area typed and dragged there are still there at the next opening.
TEST_F(MainPrintTest, ThePreviewKeepsScaleAndPrintAreaBetweenOpenings) {
  PrintForm form(QStringList{});
  form.Core().PlanList = StatistikPlan();
  std::vector<QString> scalesSeen;
  std::vector<bool> areasSeen;
  // Schedules a step to run inside the modal preview. The step records the scale text and whether
  // a print area exists, then cancels. step is captured by copy because the timer fires after
  // inPreview has returned and its argument is gone.
  const auto inPreview = [&](const std::function<void(TPrintPreview&)>& step) {
    QTimer::singleShot(0, [&, step] {
      auto* preview = dynamic_cast<TPrintPreview*>(QApplication::activeModalWidget());
      ASSERT_NE(preview, nullptr);
      EXPECT_EQ(preview->windowTitle(), "Drucken");
      scalesSeen.push_back(Find<QLineEdit>(preview, "ScaleEdit")->text());
      areasSeen.push_back(preview->SelectionExists());
      step(*preview);
      Find<QPushButton>(preview, "CancelBtn")->click();
    });
  };
  // First opening: type 20, leave the field so the scale is taken, and drag an area.
  inPreview([](TPrintPreview& p) {
    auto* edit = Find<QLineEdit>(&p, "ScaleEdit");
    edit->setText("20");
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(edit, &out);
    Drag(Find<QWidget>(&p, "PrevBox"), 30, 30, 90, 80);
  });
  Find<QAction>(&form, "PrintPlan")->trigger();
  inPreview([](TPrintPreview&) {});
  Find<QToolButton>(&form, "PrinterButton")->click();
  // The menu opening saw "0" and no area. The button opening saw the 20 and the area left by the
  // first one.
  EXPECT_EQ(scalesSeen, (std::vector<QString>{"0", "20"}));
  EXPECT_EQ(areasSeen, (std::vector<bool>{false, true}));
  // The printer button leaves the editor in its normal mode with the pointer tool.
  EXPECT_EQ(form.Core().EditMode, 1);
  EXPECT_TRUE(Find<QToolButton>(&form, "CursorButton")->isChecked());
}

// All print entries and the printer button must be enabled even with an empty plan.
TEST_F(MainPrintTest, PrintEntriesAndThePrinterButtonAreThere) {
  PrintForm form(QStringList{});
  for (const char* name : {"PrintPlan", "PrintList", "DateiExportMenu", "Statistik1", "SetupPrinter"})
    EXPECT_TRUE(Find<QAction>(&form, name)->isEnabled()) << name;
  EXPECT_TRUE(Find<QToolButton>(&form, "PrinterButton")->isEnabled());
  // The printed list from the menu, into a PDF file.
  form.Printer().setOutputFormat(QPrinter::PdfFormat);
  form.Printer().setOutputFileName(dir_.filePath("liste.pdf"));
  form.Core().PlanList = StatistikPlan();
  // Prints the parts list straight into liste.pdf. The StatistikPlan list must fit one page.
  Find<QAction>(&form, "PrintList")->trigger();
  const auto pages = testing::PdfReader(dir_.filePath("liste.pdf")).Pages();
  ASSERT_EQ(pages.size(), 1u);
  bool found = false;
  // t is taken by value because remove(' ') changes the string it is called on. This matches the
  // line of the two G231 however the blanks were laid out.
  for (QString t :
       pages[0].texts | std::views::transform([](const std::string& s) { return QString::fromStdString(s); }))
    if (t.remove(' ') == "G2312") found = true;
  EXPECT_TRUE(found) << "the line of the two G231";
}

}  // namespace
}  // namespace zefkon
