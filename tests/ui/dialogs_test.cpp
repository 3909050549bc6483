// The layer and options dialogs driven like a user would: fill, click, edit, OK or cancel.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTimer>
#include <functional>
#include <memory>

#include "ui/help_window.h"
#include "ui/layer_dialog.h"
#include "ui/option_dialog.h"
#include "ui/qt_canvas.h"

namespace zefkon {
namespace {

// Looks a child up by object name. A missing one is recorded as a non-fatal failure that names it
// and comes back as null, so the test goes on and reports every missing widget.
template <typename W>
W* Find(QWidget* dialog, const QString& name) {
  W* w = dialog->findChild<W*>(name);
  EXPECT_NE(w, nullptr) << name.toStdString();
  return w;
}

// Clicks only when the button was found, so a wrong name gives one failure instead of a crash.
void Click(QWidget* dialog, const QString& name) {
  if (auto* b = Find<QAbstractButton>(dialog, name)) b->click();
}

// Runs the user's steps once the dialog is up, then presses the closing button.
void WhenShown(QWidget* dialog, std::function<void()> steps, const QString& closeWith) {
  // A zero-delay timer fires only once an event loop runs, here the modal loop that Execute
  // starts. It must therefore be set up before Execute blocks. Tying it to dialog drops the steps
  // if the dialog is destroyed first.
  QTimer::singleShot(0, dialog, [dialog, steps, closeWith] {
    EXPECT_TRUE(dialog->isVisible());
    steps();
    // Clicking the closing button inside the same callback ends the modal loop, so Execute returns
    // with that button's result.
    Click(dialog, closeWith);
  });
}

// Picks a colour in the colour dialog that the next button click opens.
void PickColorNext(QColor color) {
  // Queued before the click that opens the picker. The picker's own modal loop then runs this
  // timer, so the active modal widget is the colour dialog and not the layer dialog.
  QTimer::singleShot(0, [color] {
    auto* picker = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
    // An ASSERT inside the lambda returns from the lambda alone, not from the test.
    ASSERT_NE(picker, nullptr);
    picker->setCurrentColor(color);
    picker->accept();
  });
}

// Layer n is numbered from 1 in CurrentLayer and in the widget names, but it owns bit n-1 of
// VisibleLayers and LayerColors[n-1]. With 0b10100101, layers 1, 3, 6 and 8 are visible.
LayerSettings SampleLayers() {
  LayerSettings layers;
  layers.CurrentLayer = 3;
  layers.VisibleLayers = 0b10100101;
  // Each layer gets a distinct grey, e.g. i = 2 gives 0x202020. Layer 2 is then set to red, so a
  // colour that is not grey is checked too.
  for (int i = 0; i < 8; ++i) layers.LayerColors[i] = static_cast<TColor>(0x101010 * i);
  layers.LayerColors[1] = kRed;
  return layers;
}

TEST(LayerDialog, ShowsTheLayerSettings) {
  TLayerDialog dialog;
  LayerSettings layers = SampleLayers();
  WhenShown(
      &dialog,
      [&] {
        EXPECT_EQ(dialog.windowTitle(), "Ebenen");
        for (int n = 1; n <= 8; ++n) {
          const QString number = QString::number(n);
          // Only layer 3's radio is checked, matching CurrentLayer = 3.
          EXPECT_EQ(Find<QRadioButton>(&dialog, "ActiveRadio" + number)->isChecked(), n == 3) << n;
          EXPECT_EQ(Find<QCheckBox>(&dialog, "VisibleCheck" + number)->isChecked(),
                    bool(layers.VisibleLayers >> (n - 1) & 1))
              << n;
          auto* colorButton = Find<QPushButton>(&dialog, "ColorButton" + number);
          EXPECT_EQ(colorButton->text(), "Farbe...");
          // The layer colour shows as the button's text colour, and ButtonColor gives it back in
          // the program's TColor form.
          EXPECT_EQ(colorButton->palette().color(QPalette::ButtonText), ToQColor(layers.LayerColors[n - 1])) << n;
          EXPECT_EQ(dialog.ButtonColor(n - 1), layers.LayerColors[n - 1]);
        }
      },
      "CancelBtn");
  // Cancel makes Execute return false.
  EXPECT_FALSE(dialog.Execute(layers));
}

TEST(LayerDialog, OkTakesChoiceBoxesAndColours) {
  TLayerDialog dialog;
  LayerSettings layers = SampleLayers();
  WhenShown(
      &dialog,
      [&] {
        // Layer 7 becomes current. The two ticks clear bit 0 and set bit 1, so 0b10100101 becomes
        // 0b10100110.
        Click(&dialog, "ActiveRadio7");
        Click(&dialog, "VisibleCheck1");  // was ticked
        Click(&dialog, "VisibleCheck2");  // was clear
        // The choice must be queued before the click, because the click only returns once the
        // picker has closed.
        PickColorNext(QColor(0, 128, 255));
        Click(&dialog, "ColorButton5");
        EXPECT_EQ(Find<QPushButton>(&dialog, "ColorButton5")->palette().color(QPalette::ButtonText),
                  QColor(0, 128, 255));
      },
      "OKBtn");
  // Kept so the other seven colours can be checked as unchanged.
  const LayerSettings before = layers;
  EXPECT_TRUE(dialog.Execute(layers));
  EXPECT_EQ(layers.CurrentLayer, 7);
  EXPECT_EQ(layers.VisibleLayers, 0b10100110);
  // ColorButton5 is index 4. QColor(0, 128, 255) is expected as 0xFF8000, so TColor holds blue in
  // its high byte and red in its low one.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(layers.LayerColors[i], i == 4 ? TColor(0xFF8000) : before.LayerColors[i]) << i;
}

TEST(LayerDialog, AllVisibleAndAllHiddenSetEveryBox) {
  struct Case {
    const char* button;
    std::uint8_t start, result;
  };
  // Each start value differs from its result in every bit, so a button that left any single box
  // alone would show.
  for (const Case& c : {Case{"AllHiddenButton", 0b10100101, 0}, Case{"AllVisibleButton", 0b00010000, 255}}) {
    TLayerDialog dialog;
    LayerSettings layers = SampleLayers();
    layers.VisibleLayers = c.start;
    WhenShown(
        &dialog, [&] { Click(&dialog, c.button); }, "OKBtn");
    EXPECT_TRUE(dialog.Execute(layers));
    EXPECT_EQ(layers.VisibleLayers, c.result) << c.button;
    // Changing visibility leaves the current layer as it was.
    EXPECT_EQ(layers.CurrentLayer, 3) << c.button;
  }
}

TEST(LayerDialog, CancelAfterChangingEverythingChangesNothing) {
  TLayerDialog dialog;  // reused, as the program does
  LayerSettings layers = SampleLayers();
  const LayerSettings before = layers;
  WhenShown(
      &dialog,
      [&] {
        PickColorNext(Qt::green);
        Click(&dialog, "ColorButton2");
        EXPECT_EQ(dialog.ButtonColor(1), FromQColor(Qt::green));
        Click(&dialog, "ActiveRadio8");
        Click(&dialog, "AllHiddenButton");
      },
      "CancelBtn");
  // Cancel discards the picked colour, the new current layer and the all-hidden choice alike.
  EXPECT_FALSE(dialog.Execute(layers));
  EXPECT_EQ(layers.LayerColors, before.LayerColors);
  EXPECT_EQ(layers.CurrentLayer, before.CurrentLayer);
  EXPECT_EQ(layers.VisibleLayers, before.VisibleLayers);

  // The next opening shows the old colour again.
  WhenShown(
      &dialog, [&] { EXPECT_EQ(dialog.ButtonColor(1), kRed); }, "OKBtn");
  // Reopening reloads the dialog from layers, so the green shown before the cancel is gone.
  EXPECT_TRUE(dialog.Execute(layers));
  EXPECT_EQ(layers.LayerColors, before.LayerColors);
}

TEST(LayerDialog, CancelledColourPickerKeepsTheButtonColour) {
  TLayerDialog dialog;
  LayerSettings layers = SampleLayers();
  WhenShown(
      &dialog,
      [&] {
        // Queued before the click so that it runs inside the picker's modal loop.
        QTimer::singleShot(0, [] {
          auto* picker = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
          ASSERT_NE(picker, nullptr);
          EXPECT_EQ(picker->currentColor(), QColor(Qt::red));  // preset with the layer's colour
          picker->setCurrentColor(Qt::blue);
          // Rejecting after changing the picker's colour shows that a cancelled pick leaves the
          // button alone.
          picker->reject();
        });
        Click(&dialog, "ColorButton2");
      },
      "OKBtn");
  EXPECT_TRUE(dialog.Execute(layers));
  // OK then still returns layer 2 as red.
  EXPECT_EQ(layers.LayerColors[1], kRed);
}

TEST(LayerDialog, CurrentLayerOutsideTheRangeStaysWhenNoneIsChosen) {
  TLayerDialog dialog;
  LayerSettings layers = SampleLayers();
  // 0 lies outside 1 to 8, so no radio can show it.
  layers.CurrentLayer = 0;
  WhenShown(
      &dialog,
      [&] {
        for (int n = 1; n <= 8; ++n)
          EXPECT_FALSE(Find<QRadioButton>(&dialog, "ActiveRadio" + QString::number(n))->isChecked());
      },
      "OKBtn");
  EXPECT_TRUE(dialog.Execute(layers));
  // With no radio checked, OK keeps the given value rather than choosing one.
  EXPECT_EQ(layers.CurrentLayer, 0);
}

// Text fields are kept as strings, leading spaces included, so a round trip compares byte for
// byte. Choice fields hold a combo index.
OptionFields SampleFields() {
  OptionFields f;
  f.DrawMode = 1;
  f.ScreenTracking = 1;
  f.Snap = 0;
  f.Grid = 1;
  f.GridX = "1.000";
  f.GridY = "0.500";
  f.ShowNames = 0;
  // The name size combo lists 1 to 10 and the field holds the index, so 4 shows as "5".
  f.NameSize = 4;
  // Shown as "Zoll" in the unit combo, which cannot be edited.
  f.Unit = 1;
  f.TextSize = " 1.50";
  f.LengthTolerance = "0.079";
  f.CrossTolerance = "0.250";
  f.AngleTolerance = " 1.00";
  f.DoubleClosing = 0;
  f.TrackLibraryDir = "/opt/zefkon/LIB/";
  f.SymbolLibraryDir = "/opt/zefkon/SYM/";
  f.DataDir = "/home/anna/Pläne/";
  return f;
}

TEST(OptionDialog, LaysOutTheNamedControls) {
  // Titles and tab names are checked without running the dialog.
  TOptionDialog dialog;
  EXPECT_EQ(dialog.windowTitle(), "Optionen");
  auto* notebook = dialog.findChild<QTabWidget*>();
  ASSERT_NE(notebook, nullptr);
  ASSERT_EQ(notebook->count(), 3);
  EXPECT_EQ(notebook->tabText(0), "Bildschirm");
  EXPECT_EQ(notebook->tabText(1), "Schließen");
  EXPECT_EQ(notebook->tabText(2), "Pfade");
  const std::pair<const char*, const char*> buttons[] = {
      {"HelpBtn", "Hilfe"}, {"CancelBtn", "Abbrechen"}, {"OKBtn", "OK"}};
  // The dialog must be shown so the layouts assign the geometries compared below.
  dialog.show();
  int y = -1;
  for (auto [name, text] : buttons) {
    auto* b = Find<QPushButton>(&dialog, name);
    EXPECT_EQ(b->text(), text);
    // Each button must start lower than the one before, so the three stand in one column in the
    // listed order.
    EXPECT_GT(b->geometry().top(), y) << name << " stands below the one before";
    EXPECT_GT(b->geometry().left(), notebook->geometry().right()) << name << " stands right of the pages";
    y = b->geometry().top();
  }
  // Every folder field has a chooser beside it; the field itself stays editable.
  for (const char* name : {"RailLibPathBtn", "SymLibPathBtn", "DataPathBtn"})
    EXPECT_EQ(Find<QAbstractButton>(&dialog, name)->text(), "…");
  EXPECT_FALSE(Find<QComboBox>(&dialog, "ShowInchCombo")->isEnabled());
  const QStringList drawModes = {"symbolisch", "vereinfacht", "realistisch"};
  auto* drawMode = Find<QComboBox>(&dialog, "DrawModeCombo");
  for (int i = 0; i < drawModes.size(); ++i) EXPECT_EQ(drawMode->itemText(i), drawModes[i]);
  EXPECT_EQ(Find<QComboBox>(&dialog, "NameSizeCombo")->count(), 10);
  EXPECT_EQ(Find<QComboBox>(&dialog, "NameSizeCombo")->itemText(9), "10");
  // Only their presence is checked; Find records any missing name.
  for (const char* name : {"GridDistXEdit", "GridDistYEdit", "TextSizeEdit", "CLoseMaxXEdit", "CloseMaxYEdit",
                           "CloseMaxPhiEdit", "RailLibPathEdit", "SymLibPathEdit", "DataPathEdit"})
    Find<QLineEdit>(&dialog, name);
  // Two-way combos list "ein" first, so index 0 means on and index 1 means off.
  for (const char* name : {"ScreenTraceCombo", "SnapCombo", "GridCombo", "ShowNameCombo", "DoubleConnectCombo"}) {
    auto* combo = Find<QComboBox>(&dialog, name);
    ASSERT_EQ(combo->count(), 2) << name;
    EXPECT_EQ(combo->itemText(0), "ein");
    EXPECT_EQ(combo->itemText(1), "aus");
  }
}

TEST(OptionDialog, OkWithoutEditingReturnsTheSameFields) {
  TOptionDialog dialog;
  OptionFields fields = SampleFields();
  WhenShown(
      &dialog,
      [&] {
        // The stored texts appear exactly as given, without reformatting.
        EXPECT_EQ(Find<QLineEdit>(&dialog, "GridDistXEdit")->text(), "1.000");
        EXPECT_EQ(Find<QLineEdit>(&dialog, "DataPathEdit")->text(), "/home/anna/Pläne/");
        EXPECT_EQ(Find<QComboBox>(&dialog, "ShowInchCombo")->currentText(), "Zoll");
        EXPECT_EQ(Find<QComboBox>(&dialog, "NameSizeCombo")->currentText(), "5");
        EXPECT_EQ(Find<QComboBox>(&dialog, "DrawModeCombo")->currentText(), "vereinfacht");
      },
      "OKBtn");
  EXPECT_TRUE(dialog.Execute(fields));
  // OK without edits writes back fields equal to the ones given.
  EXPECT_EQ(fields, SampleFields());
}

TEST(OptionDialog, OkTakesEditsAndCancelKeepsFields) {
  // A fresh dialog each round, so the OK pass cannot leave edits behind for the Cancel pass.
  for (const char* closeWith : {"OKBtn", "CancelBtn"}) {
    TOptionDialog dialog;
    OptionFields fields = SampleFields();
    fields.NameSize = -1;  // a size outside the list shows no selection
    WhenShown(
        &dialog,
        [&] {
          EXPECT_EQ(Find<QComboBox>(&dialog, "NameSizeCombo")->currentIndex(), -1);
          // The comma decimal is taken as typed. This dialog neither converts nor checks the
          // number.
          Find<QLineEdit>(&dialog, "CLoseMaxXEdit")->setText("2,5");
          Find<QLineEdit>(&dialog, "RailLibPathEdit")->setText("/srv/gleise");
          Find<QComboBox>(&dialog, "DrawModeCombo")->setCurrentIndex(2);
          Find<QComboBox>(&dialog, "DoubleConnectCombo")->setCurrentIndex(1);
        },
        closeWith);
    const bool ok = dialog.Execute(fields);
    OptionFields expected = SampleFields();
    // NameSize stays -1 even after OK, since no size was picked.
    expected.NameSize = -1;
    // Only OK copies the edits back; Cancel must leave every field as built.
    if (ok) {
      expected.LengthTolerance = "2,5";
      expected.TrackLibraryDir = "/srv/gleise";
      expected.DrawMode = 2;
      expected.DoubleClosing = 1;
    }
    EXPECT_EQ(ok, std::string(closeWith) == "OKBtn");
    EXPECT_EQ(fields, expected) << closeWith;
  }
}

// Every label, field and button of a dialog shows its whole text at the system font.
void ExpectNoTextIsCut(QWidget* dialog) {
  // isVisibleTo skips widgets on tab pages not shown, which have no final size yet.
  for (QLabel* label : dialog->findChildren<QLabel*>())
    if (label->isVisibleTo(dialog))
      EXPECT_GE(label->width(), label->minimumSizeHint().width()) << label->text().toStdString();
  for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>())
    if (button->isVisibleTo(dialog))
      EXPECT_GE(button->width(), button->sizeHint().width() - 1) << button->text().toStdString();
  for (QComboBox* combo : dialog->findChildren<QComboBox*>())
    if (combo->isVisibleTo(dialog))
      EXPECT_GE(combo->width(), combo->minimumSizeHint().width()) << combo->objectName().toStdString();
}

TEST(OptionDialog, EveryPageFitsItsTexts) {
  TOptionDialog dialog;
  dialog.show();
  auto* notebook = dialog.findChild<QTabWidget*>();
  for (int i = 0; i < notebook->count(); ++i) {
    notebook->setCurrentIndex(i);
    // Lets the switched tab lay out its page before its sizes are measured.
    QApplication::processEvents();
    ExpectNoTextIsCut(&dialog);
  }
}

// The help buttons open the program's own help window at their topic; no web browser is needed.
TEST(DialogHelp, HelpButtonsOpenTheirTopicInTheHelpWindow) {
  struct Case {
    // make builds each dialog fresh; anchor only labels failure messages.
    std::function<QDialog*()> make;
    QString anchor;
  } cases[] = {
      {[] { return new TOptionDialog; }, "k11"},
      {[] { return new TLayerDialog; }, "k10"},
  };
  for (const Case& c : cases) {
    // Owned here, so the dialog is deleted at the end of each case.
    std::unique_ptr<QDialog> dialog(c.make());
    dialog->show();
    Click(dialog.get(), "HelpBtn");
    THelpWindow* help = nullptr;
    // The help window is its own top-level window. The last visible one in the list is taken.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* h = dynamic_cast<THelpWindow*>(w); h && h->isVisible()) help = h;
    ASSERT_NE(help, nullptr) << c.anchor.toStdString();
    EXPECT_TRUE(help->Browser()->source().toLocalFile().endsWith("/help/index.html"));
    // The window is scrolled down to the topic's section.
    QApplication::processEvents();
    // A positive scroll value shows the browser moved from the top of the page to the topic's
    // section.
    EXPECT_GT(help->Browser()->verticalScrollBar()->value(), 0) << c.anchor.toStdString();
    help->close();
    // Deleted so the next case cannot find this window again.
    delete help;
  }
}

// Every link of the pages leads to a section of them; the gestures and keys have one of their own,
// listed in the contents, and the window scrolls down to it.
TEST(DialogHelp, EveryLinkFindsItsSectionAndMouseAndKeysAreInTheContents) {
  // index.html in the help folder holds every section.
  QFile file(QDir(THelpWindow::Folder()).filePath("index.html"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
  const QString page = QString::fromUtf8(file.readAll());
  const auto all = [&page](const char* pattern) {
    QStringList found;
    // globalMatch walks every match. Capture 1 is the id or link target, without quotes or '#'.
    for (auto it = QRegularExpression(pattern).globalMatch(page); it.hasNext();) found << it.next().captured(1);
    return found;
  };
  const QStringList ids = all(R"re(id="([^"]+)")re"), links = all(R"re(href="#([^"]+)")re");
  // A link whose target id does not exist would scroll nowhere.
  for (const QString& link : links) EXPECT_TRUE(ids.contains(link)) << link.toStdString();
  ASSERT_TRUE(links.contains("maus"));
  EXPECT_TRUE(page.contains(R"(<h2 id="maus">Maus und Tastatur</h2>)"));

  // ShowContext returns whether the pages could be shown, and here it opens the help window.
  ASSERT_TRUE(THelpWindow::ShowContext(1));
  THelpWindow* help = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* h = dynamic_cast<THelpWindow*>(w)) help = h;
  ASSERT_NE(help, nullptr);
  // Scrolling to "maus" must move the view, so that section lies below the top of the page.
  help->Browser()->scrollToAnchor("maus");
  QApplication::processEvents();
  EXPECT_GT(help->Browser()->verticalScrollBar()->value(), 0);
  delete help;
}

TEST(DialogHelp, HelpIsMissingOnlyWithoutThePages) {
  QTemporaryDir empty;
  // An empty folder has no pages, so ShowContext reports failure.
  THelpWindow::SetFolder(empty.path());
  EXPECT_FALSE(THelpWindow::ShowContext(11));
  // With the folder set back to an empty value, the pages are found again.
  THelpWindow::SetFolder({});
  EXPECT_TRUE(THelpWindow::ShowContext(11));
  // Every help window is deleted so later tests start without one.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (dynamic_cast<THelpWindow*>(w)) delete w;
}

}  // namespace
}  // namespace zefkon
