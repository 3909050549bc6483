// The main window as a newcomer meets it: the usual keys by choice, the tool panel, prompts that
// stay in the status bar, a library field that gives way in a narrow window, and help on every
// command of the menus.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QStatusTipEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>

#include "files/archive.h"
#include "support/plan_factory.h"
#include "ui/exact_dialogs.h"
#include "ui/help_window.h"
#include "ui/main_window.h"
#include "ui/option_dialog.h"
#include "ui/screen_box.h"
#include "whole_texts.h"

namespace zefkon {
namespace {

// The window with its library dialogs counted and cancelled.
class Form : public TMainForm {
 public:
  using TMainForm::TMainForm;
  int trackDialogs = 0, symbolDialogs = 0;
  bool ChooseTrackPiece(std::string&, std::string&, std::string&, const std::string&) override {
    ++trackDialogs;
    return false;
  }
  bool ChooseSymbolPiece(std::string&, const std::string&, std::string&, const std::string&) override {
    ++symbolDialogs;
    return false;
  }
  QueryAnswer AskYesNoCancel(const std::string&) override { return QueryAnswer::No; }
};

class Newcomer : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    qputenv("ZEFKON_CONFIG_DIR", QFile::encodeName(dir_.filePath("config")));
  }
  std::string WritePlan(int tracks) {
    const std::string file = dir_.filePath("plan.glp").toStdString();
    OwnedList plan = testing::MakeMixedPlan(tracks);
    EXPECT_TRUE(TZefArchive().WritePlan(file, plan).ok);
    return file;
  }
  static void Activate(Form& form, int width = 900) {
    form.Core().Settings.DataDir = "/nonexistent/";
    form.resize(width, 600);
    form.show();
    for (int i = 0; i < 100 && form.Core().FirstActivation; ++i) QCoreApplication::processEvents();
    ASSERT_FALSE(form.Core().FirstActivation);
    QApplication::setActiveWindow(&form);
  }
  std::string SettingsText() {
    std::ifstream in(dir_.filePath("config/ZEFKON.INI").toStdString(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  QTemporaryDir dir_;
};

QAction* ActionOf(QWidget& w, const char* name) {
  auto* a = w.findChild<QAction*>(name);
  EXPECT_NE(a, nullptr) << name;
  return a;
}

QStringList KeysOf(QAction* a) {
  QStringList keys;
  for (const QKeySequence& k : a->shortcuts()) keys << k.toString(QKeySequence::PortableText);
  return keys;
}

// Ticks or clears "Übliche Tastenkürzel" in the options dialog and presses OK.
void ChooseUsualKeys(Form& form, bool on) {
  QTimer::singleShot(0, [on] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = dynamic_cast<TOptionDialog*>(w); d && d->isVisible()) {
        d->findChild<QCheckBox*>("CommonShortcutsCheck")->setChecked(on);
        d->findChild<QAbstractButton*>("OKBtn")->click();
      }
  });
  ActionOf(form, "OptionenVorein")->trigger();
  // The dialog took the activation; the window's shortcuts need it back.
  QApplication::setActiveWindow(&form);
}

// Zefkon's own keys by default; "Übliche Tastenkürzel" gives Ctrl+S to saving, Ctrl+Z to undo,
// Ctrl+Shift+Z and Ctrl+Y to redo, and moves closing and accessories to keys the menus show. The
// choice is kept in the settings file and the keys act as they say.
TEST_F(Newcomer, TheUsualKeysAreAChoiceOfTheOptions) {
  const std::string file = WritePlan(4);
  struct Keys {
    const char* entry;
    QStringList own, usual;
  };
  const Keys table[] = {
      {"SavePlanMenu", {}, {"Ctrl+S"}},
      {"UndoMenu", {"Alt+Backspace"}, {"Ctrl+Z", "Alt+Backspace"}},
      {"RedoMenu", {"Ctrl+Y", "Alt+Shift+Backspace"}, {"Ctrl+Shift+Z", "Ctrl+Y", "Alt+Shift+Backspace"}},
      {"CloseMenu", {"Ctrl+S"}, {"Ctrl+J"}},
      {"Zubehr1", {"Ctrl+Z"}, {"Ctrl+K"}},
  };
  {
    Form form(QStringList{QString::fromStdString(file)});
    Activate(form);
    Editor& ed = form.Core();
    for (const Keys& k : table) EXPECT_EQ(KeysOf(ActionOf(form, k.entry)), k.own) << k.entry;
    // Own keys: Ctrl+Z opens the accessory dialog, Ctrl+S starts gap closing.
    QTest::keyClick(form.Screen(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(form.symbolDialogs, 1);
    QTest::keyClick(form.Screen(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(ed.EditMode, 8);
    QTest::keyClick(form.Screen(), Qt::Key_Escape);

    ChooseUsualKeys(form, true);
    EXPECT_TRUE(ed.Settings.CommonShortcuts);
    for (const Keys& k : table) EXPECT_EQ(KeysOf(ActionOf(form, k.entry)), k.usual) << k.entry;
    EXPECT_NE(SettingsText().find("[Tastatur]\nÜblicheKürzel=ein\n"), std::string::npos) << SettingsText();

    // Usual keys: delete a track, Ctrl+Z brings it back, Ctrl+Shift+Z and Ctrl+Y take it again,
    // Ctrl+S saves; Ctrl+J and Ctrl+K do what Ctrl+S and Ctrl+Z did.
    QTest::keyClick(form.Screen(), Qt::Key_Escape);
    ed.ToolButtonPressed(ToolButton::Cursor);
    ed.SelectList.push_back(ed.PlanList[0].get());
    QTest::keyClick(form.Screen(), Qt::Key_Delete);
    ASSERT_EQ(ed.PlanList.size(), 3u);
    QTest::keyClick(form.Screen(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(ed.PlanList.size(), 4u);
    EXPECT_EQ(form.symbolDialogs, 1);
    QTest::keyClick(form.Screen(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(ed.PlanList.size(), 3u);
    QTest::keyClick(form.Screen(), Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(form.Screen(), Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(ed.PlanList.size(), 3u);
    ASSERT_TRUE(ed.Modified);
    QTest::keyClick(form.Screen(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(ed.Modified);
    OwnedList saved;
    ASSERT_TRUE(TZefArchive().ReadPlan(file, saved).clean());
    EXPECT_EQ(saved.size(), 4u);  // three tracks and the settings
    EXPECT_NE(ed.EditMode, 8);
    QTest::keyClick(form.Screen(), Qt::Key_J, Qt::ControlModifier);
    EXPECT_EQ(ed.EditMode, 8);
    QTest::keyClick(form.Screen(), Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(form.symbolDialogs, 2);
  }
  // The next start keeps the choice.
  Form again(QStringList{});
  Activate(again);
  EXPECT_EQ(KeysOf(ActionOf(again, "UndoMenu")), (QStringList{"Ctrl+Z", "Alt+Backspace"}));
  ChooseUsualKeys(again, false);
  for (const Keys& k : table) EXPECT_EQ(KeysOf(ActionOf(again, k.entry)), k.own) << k.entry;
}

// Escape or a second click on its button closes the tool panel; the mode stays, its button down.
TEST_F(Newcomer, EscapeOrASecondClickClosesTheToolPanel) {
  Form form(QStringList{});
  Activate(form);
  QWidget* panel = form.findChild<QWidget*>("ToolPanel");
  auto* tool = form.findChild<QAbstractButton*>("ToolButton");
  auto* text = form.findChild<QAbstractButton*>("TextButton");
  text->click();
  struct Close {
    const char* how;
    std::function<void()> act;
  } ways[] = {
      {"second click", [&] { tool->click(); }},
      {"Escape", [&] { QTest::keyClick(form.Screen(), Qt::Key_Escape); }},
  };
  for (const Close& way : ways) {
    SCOPED_TRACE(way.how);
    tool->click();
    ASSERT_FALSE(panel->isHidden());
    EXPECT_TRUE(tool->isEnabled());
    way.act();
    EXPECT_TRUE(panel->isHidden());
    EXPECT_EQ(form.Core().EditMode, 12);
    EXPECT_TRUE(text->isChecked());
  }
}

// The track and accessory dialogs' "Abbrechen" leaves the mode, its button and cursor as they were.
TEST_F(Newcomer, CancellingTheLibraryDialogsLeavesTheMode) {
  Form form(QStringList{});
  Activate(form);
  form.findChild<QAbstractButton*>("ZoomButton")->click();
  for (const char* opener : {"TrackButton", "GraphButton"}) {
    SCOPED_TRACE(opener);
    form.findChild<QAbstractButton*>(opener)->click();
    EXPECT_EQ(form.Core().EditMode, 7);
    EXPECT_TRUE(form.findChild<QAbstractButton*>("ZoomButton")->isChecked());
  }
  EXPECT_EQ(form.trackDialogs, 1);
  EXPECT_EQ(form.symbolDialogs, 1);
}

// A mode's prompt comes back when the pointer leaves a control whose hint covered it, when a menu
// closes, and after Escape; a menu hint does not stay on into the next drag.
TEST_F(Newcomer, APromptOutlastsHintsMenusAndEscape) {
  Form form(QStringList{QString::fromStdString(WritePlan(3))});
  Activate(form);
  auto* status = form.findChild<QLabel*>("StatusBar");
  ActionOf(form, "ZoomPartMenu")->trigger();
  const QString prompt = QString::fromStdString(form.Core().PickPrompt());
  ASSERT_FALSE(prompt.isEmpty());
  EXPECT_EQ(status->text(), prompt);
  // The pointer passes over the tool column: its hints show, then the prompt again.
  QStatusTipEvent over("Ebenen wählen"), off("");
  QApplication::sendEvent(&form, &over);
  EXPECT_EQ(status->text(), "Ebenen wählen");
  QApplication::sendEvent(&form, &off);
  EXPECT_EQ(status->text(), prompt);
  // A menu entry's hint lasts while its menu is open.
  auto* menu = form.findChild<QMenu*>("Ansicht1");
  menu->popup(QPoint(10, 10));
  QApplication::processEvents();
  ActionOf(form, "ZoomNeuzeich")->hover();
  EXPECT_EQ(status->text(), "Regeneriert die Bildschirmanzeige");
  menu->close();
  QApplication::processEvents();
  EXPECT_EQ(status->text(), prompt);
  QTest::keyClick(form.Screen(), Qt::Key_Escape);
  EXPECT_EQ(status->text(), prompt);
  // In select mode there is no prompt: a hint goes when its menu closes, before a drag begins.
  form.findChild<QAbstractButton*>("CursorButton")->click();
  menu->popup(QPoint(10, 10));
  QApplication::processEvents();
  ActionOf(form, "ZoomNeuzeich")->hover();
  menu->close();
  QApplication::processEvents();
  EXPECT_EQ(status->text(), "");
}

// In a narrow window the library field shortens (its whole name in the tool tip) so that the
// prompt is not cut; in a wide one it shows the whole name.
TEST_F(Newcomer, TheLibraryFieldGivesWayToThePromptInANarrowWindow) {
  Form form(QStringList{});
  Activate(form, 760);
  const std::string library = "MAERKLIN_C_GLEIS_H0_MIT_ALLEN_WEICHEN_UND_KREUZUNGEN";
  form.SetLibraryInfo(library);
  ActionOf(form, "CloseMenu")->trigger();
  QApplication::processEvents();
  auto* status = form.findChild<QLabel*>("StatusBar");
  auto* field = form.findChild<QLabel*>("BibInfoPanel");
  ASSERT_FALSE(status->text().isEmpty());
  EXPECT_GE(status->width(), status->fontMetrics().horizontalAdvance(status->text())) << status->text().toStdString();
  EXPECT_NE(field->text().toStdString(), library);
  EXPECT_TRUE(field->toolTip().contains(QString::fromStdString(library)));
  // Wide enough for both: the field shows the whole name.
  form.resize(1600, 600);
  QApplication::processEvents();
  EXPECT_EQ(field->text().toStdString(), library);
  EXPECT_GE(status->width(), status->fontMetrics().horizontalAdvance(status->text()));
}

// The help has a section for every command of the menus, headed by the entry's own words.
TEST_F(Newcomer, TheHelpCoversEveryCommandOfTheMenus) {
  Form form(QStringList{});
  QFile file(QDir(THelpWindow::Folder()).filePath("index.html"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
  const QString page = QString::fromUtf8(file.readAll());
  QStringList headings;
  for (auto it = QRegularExpression("<h2[^>]*>([^<]*)</h2>").globalMatch(page); it.hasNext();)
    headings << it.next().captured(1);
  for (QAction* bar : form.menuBar()->actions())
    for (QAction* a : bar->menu()->actions()) {
      if (a->isSeparator()) continue;
      QString caption = a->text().remove('&').remove(QString::fromUtf8("…")).remove("...").trimmed();
      const bool covered = std::any_of(headings.begin(), headings.end(), [&](const QString& h) {
        return h == caption || h.startsWith(caption + " ");
      });
      EXPECT_TRUE(covered) << a->objectName().toStdString() << ": " << caption.toStdString();
    }
}

// The error of "Um Strecke verschieben" is shown whole, however long, and the dialog is wide
// enough for its title; a number too large is "zu groß".
TEST_F(Newcomer, TheMoveByErrorIsShownWholeInADialogWideEnoughForItsTitle) {
  TMoveByDlg dialog(nullptr);
  std::string dx = "1e12", dy = "0";
  QString shown;
  QStringList cut;
  bool whole = false;
  QTimer::singleShot(0, &dialog, [&] {
    dialog.findChild<QAbstractButton*>("OKBtn")->click();
    QApplication::processEvents();
    auto* error = dialog.findChild<QLabel*>("ErrorLabel");
    shown = error->text();
    cut = CutTexts(&dialog);
    whole = error->geometry().top() >= 0 && error->geometry().bottom() < dialog.height() &&
            error->height() >= error->heightForWidth(error->width());
    const QString dir = qEnvironmentVariable("ZEFKON_SHOT_DIR");
    if (!dir.isEmpty()) dialog.grab().save(QDir(dir).filePath("move_by_error.png"));
    dialog.reject();
  });
  dialog.Execute(dx, dy);
  EXPECT_EQ(shown.toStdString(), "ΔX: \"1e12\" ist zu groß (erlaubt von -1000000 bis 1000000).");
  EXPECT_TRUE(cut.isEmpty()) << cut.join('\n').toStdString();
  EXPECT_TRUE(whole);
  const int title = QFontMetrics(QApplication::font("QMdiSubWindowTitleBar")).horizontalAdvance(dialog.windowTitle());
  EXPECT_GE(dialog.width(), title + 100);
}

}  // namespace
}  // namespace zefkon
