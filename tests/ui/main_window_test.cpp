// The main window: its menu, the tool column and panel, keys and scroll bars, start-up and save as.
#include "ui/main_window.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <filesystem>

#include "app/tool_dump.h"
#include "files/archive.h"
#include "support/plan_factory.h"
#include "ui/screen_box.h"

namespace zefkon {
namespace {

// The window with its questions and file dialogs answered by the test.
class TestForm : public TMainForm {
 public:
  using TMainForm::TMainForm;
  // Given back by the save dialog as the chosen name.
  std::string saveAs;  // empty: the save dialog is cancelled
  std::vector<std::string> messages;

  // Ignores the suggested name and hands back saveAs; an empty saveAs counts as a cancel.
  bool ChooseSaveFile(const std::string&, std::string& fileName) override {
    fileName = saveAs;
    return !saveAs.empty();
  }
  // Every open dialog counts as cancelled, so no test can open a plan through it.
  bool ChoosePlanFile(FilePurpose, std::string&, std::string&) override { return false; }
  // Each question is kept in messages and answered No.
  QueryAnswer AskYesNoCancel(const std::string& text) override {
    messages.push_back(text);
    return QueryAnswer::No;
  }
  // Errors and warnings go into the same list, so a test can demand that there were none or
  // exactly one.
  void ShowError(const std::string& text) override { messages.push_back(text); }
  void ShowWarning(const std::string& text) override { messages.push_back(text); }
  // The fields of "Um Strecke verschieben" as the test types them; empty: cancelled.
  std::string moveX, moveY;
  // Both fields are handed back as typed; only an empty moveX counts as a cancel, whatever moveY
  // holds.
  bool AskMoveBy(std::string& dx, std::string& dy) override {
    dx = moveX;
    dy = moveY;
    return !moveX.empty();
  }
};

class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test gets its own folder for plans and settings.
    ASSERT_TRUE(dir_.isValid());
    // The user's own settings stay untouched.
    qputenv("ZEFKON_CONFIG_DIR", QFile::encodeName(dir_.filePath("config")));
  }

  std::string Path(const char* name) const { return dir_.filePath(name).toStdString(); }

  // Each call overwrites plan.glp in the test's folder with a mixed plan of the given number of
  // tracks.
  std::string WritePlan(int tracks) {
    const std::string file = Path("plan.glp");
    OwnedList plan = testing::MakeMixedPlan(tracks);
    TZefArchive archive;
    EXPECT_TRUE(archive.WritePlan(file, plan).ok);
    return file;
  }

  // Shows the window and waits for its first activation.
  static void Activate(TestForm& form) {
    // No sample plan may sneak in from beside the test program.
    form.Core().Settings.DataDir = "/nonexistent/";
    // A fixed size keeps the view and the drawn image the same from run to run.
    form.resize(900, 600);
    form.show();
    // Start-up work happens after the first show; the loop gives the event queue up to a hundred
    // rounds to get there.
    for (int i = 0; i < 100 && form.Core().FirstActivation; ++i) QCoreApplication::processEvents();
    // Fails when the start-up never ran within those rounds.
    ASSERT_FALSE(form.Core().FirstActivation);
  }

  QTemporaryDir dir_;
};

// Returns nullptr with a failed expectation naming the action, so the report says which name is
// missing.
QAction* ActionOf(QWidget& w, const char* name) {
  auto* a = w.findChild<QAction*>(name);
  EXPECT_NE(a, nullptr) << name;
  return a;
}

// Same for buttons: a missing name fails with that name and yields nullptr.
QAbstractButton* ButtonOf(QWidget& w, const char* name) {
  auto* b = w.findChild<QAbstractButton*>(name);
  EXPECT_NE(b, nullptr) << name;
  return b;
}

// The menu's entries by name, "|" for a separator.
std::string Layout(QMenu* menu) {
  // Names are joined by single spaces; for instance a menu of A, a separator and B gives "A | B".
  std::string s;
  for (QAction* a : menu->actions()) {
    if (!s.empty()) s += ' ';
    s += a->isSeparator() ? "|" : a->objectName().toStdString();
  }
  return s;
}

// The plan named on the command line is opened by the file system's bytes, whether or not they
// are valid UTF-8; a name that is no file is said to be one.
TEST_F(MainWindowTest, APlanNamedOnTheCommandLineOpensByItsBytes) {
  // The 0xff byte makes the name invalid UTF-8, so only the raw bytes can find the file.
  const std::string file = Path("") + "/Gleis\xff" "plan.glp";
  OwnedList plan = testing::MakeMixedPlan(3);
  ASSERT_TRUE(TZefArchive().WritePlan(file, plan).ok);
  {
    // The form sits in its own scope, so it is gone before the second form starts.
    TestForm form(std::vector<std::string>{file});
    Activate(form);
    EXPECT_EQ(form.Core().PlanList.size(), plan.size());
    EXPECT_EQ(form.Core().PlanFileName, file);
    EXPECT_TRUE(form.messages.empty());
  }
  // A name with the same kind of byte, but no file behind it.
  TestForm missing(std::vector<std::string>{Path("") + "/fehlt\xff.glp"});
  Activate(missing);
  EXPECT_TRUE(missing.Core().PlanList.empty());
  // Exactly one message: the missing file is reported once and nothing else is said.
  ASSERT_EQ(missing.messages.size(), 1u);
  EXPECT_NE(missing.messages[0].find("kann nicht geöffnet werden: die Datei ist nicht vorhanden."), std::string::npos);
  std::filesystem::remove(file);  // the temporary folder cannot name it to remove it
}

// The caption names the open plan and marks unsaved changes; an edit and its undo set and clear it.
TEST_F(MainWindowTest, TheCaptionNamesThePlanAndShowsUnsavedChanges) {
  // No arguments: an unnamed, empty plan.
  TestForm fresh(QStringList{});
  Activate(fresh);
  // Qt replaces [*] by an asterisk while the window is marked modified.
  EXPECT_EQ(fresh.windowTitle().toStdString(), "Zefkon 4 – Unbenannt[*]");
  EXPECT_FALSE(fresh.isWindowModified());

  TestForm form(QStringList{QString::fromStdString(WritePlan(4))});
  Activate(form);
  EXPECT_EQ(form.windowTitle().toStdString(), "Zefkon 4 – plan.glp[*]");
  EXPECT_FALSE(form.isWindowModified());
  // Selecting everything and deleting it is the edit; undoing it must clear the modified mark
  // again.
  ActionOf(form, "DeleteAllMenu")->trigger();
  ActionOf(form, "DeleteMenu")->trigger();
  ASSERT_TRUE(form.Core().Modified);
  EXPECT_TRUE(form.isWindowModified());
  ActionOf(form, "UndoMenu")->trigger();
  ASSERT_FALSE(form.Core().Modified);
  EXPECT_FALSE(form.isWindowModified());
  // A new plan has no name again.
  ActionOf(form, "Neu1")->trigger();
  EXPECT_EQ(form.windowTitle().toStdString(), "Zefkon 4 – Unbenannt[*]");
}

// The form is never shown; construction alone builds the menu bar.
TEST_F(MainWindowTest, MenusHoldTheirEntriesInOrderWithSeparators) {
  TestForm form(QStringList{});
  struct MenuCase {
    const char* name;
    const char* caption;
    const char* layout;
  };
  const MenuCase menus[] = {
      {"FileMenu", "&Datei",
       "Neu1 | OpenPlan SavePlanMenu SavePlanAsMenu InsertPlan | Import | SetupPrinter | PrintPlan PrintList "
       "DateiExportMenu ExportMenu | ExitItem"},
      {"Bearbeiten1", "&Bearbeiten",
       "UndoMenu RedoMenu | CutMenu CopyMenu InsertMenu DeleteMenu DeleteAllMenu | NeueEbeneMenu | CloseMenu BendMenu "
       "TurnMenu ConnectMenu DisConnectMenu WechselnMenu | MoveByMenu RotateByMenu | PropertiesMenu LabelMoveMenu"},
      {"Einfgen2", "&Einfügen", "Gleis1 Zubehr1 | Text1 PickUpMenu | Grundplatte1 | Lichtraumprofil"},
      {"Ansicht1", "&Ansicht", "ZoomAllMenu | ZoomInMenu ZoomOutMenu | ZoomPartMenu | ZoomNeuzeich"},
      {"Programme1", "&Programme", "GleiseditorMenu TarnoviMenu"},
      {"Einstellungen", "&Optionen", "OptionenVorein OptionenEbenen"},
      {"Extras1", "Extras", "Statistik1 ImportLibMenu"},
      {"Help1", "&Hilfe", "Hilfe1 | About1"},
  };
  // Menus are compared by position, so the order in the bar is checked together with each menu's
  // entries.
  const QList<QAction*> bar = form.menuBar()->actions();
  ASSERT_EQ(bar.size(), static_cast<qsizetype>(std::size(menus)));
  for (size_t i = 0; i < std::size(menus); ++i) {
    QMenu* menu = bar[static_cast<qsizetype>(i)]->menu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->objectName().toStdString(), menus[i].name);
    EXPECT_EQ(menu->title().toStdString(), menus[i].caption);
    EXPECT_EQ(Layout(menu), menus[i].layout);
  }
  // The menu's own action carries a hint of its own, as well as the entries in the menu.
  EXPECT_EQ(form.findChild<QMenu*>("Bearbeiten1")->menuAction()->statusTip(),
            "Enthält Befehle zum Bearbeiten von Gleisplänen");
}

// A disabled entry under the mouse shows its hint too, so the user learns what it would do.
TEST_F(MainWindowTest, DisabledEntriesShowTheirHintUnderTheMouse) {
  // Shown without Activate; one round of events runs the start-up that enables the entries.
  TestForm form(QStringList{});
  form.show();
  QApplication::processEvents();  // the start-up after the first show enables every entry
  auto* menu = form.findChild<QMenu*>("Bearbeiten1");
  ASSERT_NE(menu, nullptr);
  menu->popup(QPoint(10, 10));
  QApplication::processEvents();
  QAction* cut = form.findChild<QAction*>("CutMenu");
  // With nothing selected the cut entry is disabled; the test needs a disabled entry under the
  // mouse.
  ASSERT_FALSE(cut->isEnabled());  // nothing is selected
  const QPoint at = menu->actionGeometry(cut).center();
  // A move to the middle of the entry stands in for the mouse hovering over it.
  QMouseEvent move(QEvent::MouseMove, at, menu->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(menu, &move);
  EXPECT_EQ(form.findChild<QLabel*>("StatusBar")->text(),
            "Schneidet die markierten Objekte aus und fügt sie in eine Zwischenablage");
  menu->close();
}

TEST_F(MainWindowTest, EntriesHaveTheirCaptionsShortcutsAndHints) {
  TestForm form(QStringList{});
  struct EntryCase {
    const char* name;
    const char* caption;
    QKeySequence shortcut;
    const char* hint;
  };
  const EntryCase entries[] = {
      {"Neu1", "&Neuer Gleisplan", {}, "Erstellt einen neuen Gleisplan"},
      {"OpenPlan", "&Öffnen...", QKeySequence(Qt::CTRL | Qt::Key_O), "Öffnet einen vorhandenen Gleisplan"},
      {"Import", "Importieren... ", {}, "Importiert DOS-Gleispläne"},
      {"PrintPlan", "&Gleisplan drucken...", QKeySequence(Qt::CTRL | Qt::Key_P), "Druckt den aktuellen Gleisplan"},
      {"ExitItem", "&Beenden", QKeySequence(Qt::ALT | Qt::Key_X), "Beendet Zefkon und fordert zum Speichern auf"},
      {"UndoMenu", "&Rückgängig", QKeySequence(Qt::ALT | Qt::Key_Backspace), "Macht den letzten Befehl rückgängig"},
      {"RedoMenu", "&Wiederholen", QKeySequence(Qt::CTRL | Qt::Key_Y),
       "Stellt den zuletzt rückgängig gemachten Befehl wieder her"},
      {"CutMenu", "&Ausschneiden", QKeySequence(Qt::CTRL | Qt::Key_X),
       "Schneidet die markierten Objekte aus und fügt sie in eine Zwischenablage"},
      {"CopyMenu", "&Kopieren", QKeySequence(Qt::CTRL | Qt::Key_C),
       "Kopiert die markierten Objekte in eine Zwischenablage"},
      {"InsertMenu", "&Einfügen", QKeySequence(Qt::CTRL | Qt::Key_V),
       "Fügt die kopierten oder ausgeschnittenen Objekte ein"},
      {"DeleteMenu", "&Löschen", QKeySequence(Qt::Key_Delete), "Löscht alle markierten Objekte"},
      {"DeleteAllMenu", "Alles ausw&ählen", QKeySequence(Qt::CTRL | Qt::Key_A),
       "Wählt alle sichtbaren Objekte des Gleisplanes an"},
      {"NeueEbeneMenu", "Ebene ändern", QKeySequence(Qt::CTRL | Qt::Key_E), "Verändert die Einstellung der Ebenen "},
      {"CloseMenu", "&Schließen", QKeySequence(Qt::CTRL | Qt::Key_S), "Fügt Gleise zum Schließen von Gleislücken ein"},
      {"BendMenu", "&Biegen", QKeySequence(Qt::CTRL | Qt::Key_B), "Verändert flexible Gleise"},
      {"TurnMenu", "&Drehen", QKeySequence(Qt::CTRL | Qt::Key_D), "Dreht ein vorhandene Endgleis"},
      {"ConnectMenu", "&Fügen", QKeySequence(Qt::CTRL | Qt::Key_F), "Fügt zwei Gleisenden zusammen"},
      {"DisConnectMenu", "&Trennen", QKeySequence(Qt::CTRL | Qt::Key_T), "Trennt zwei verbunden Gleisenden"},
      {"WechselnMenu", "&Wechseln", QKeySequence(Qt::CTRL | Qt::Key_W), "Wechselt die Verbindung an einem Gleis"},
      {"MoveByMenu", "Um Strecke verschieben…", QKeySequence(Qt::CTRL | Qt::Key_M),
       "Verschiebt die markierten Objekte um eine eingegebene Strecke"},
      {"RotateByMenu", "Um Winkel drehen…", QKeySequence(Qt::CTRL | Qt::Key_R),
       "Dreht die markierten Objekte um einen eingegebenen Winkel"},
      {"PropertiesMenu", "Eigenschaften…", QKeySequence(Qt::CTRL | Qt::Key_I),
       "Zeigt Art, Maße und Gleisenden der markierten Objekte"},
      {"Gleis1", "&Gleis...", QKeySequence(Qt::CTRL | Qt::Key_G), "Wählt ein neues Gleis zum Einfügen aus"},
      {"Zubehr1", "&Zubehör...", QKeySequence(Qt::CTRL | Qt::Key_Z), "Wählt ein neues Zubehörobjekt zum Einfügen aus"},
      {"Text1", "&Text", QKeySequence(Qt::CTRL | Qt::Key_U), "Fügt Text in den Gleisplan ein"},
      {"Lichtraumprofil", "&Lichtraumprofil", QKeySequence(Qt::CTRL | Qt::Key_L),
       "Errechnet das Lichtraumprofil einer vorgegebenen Geometrie"},
      {"ZoomInMenu", "&Kleiner (-)", {}, "Verkleinert die Bearbeitungsansicht"},
      {"ZoomOutMenu", "G&rößer (+)", {}, "Vergrößert die Bearbeitungsansicht"},
      {"ZoomNeuzeich", "&Neu zeichnen", QKeySequence(Qt::CTRL | Qt::Key_N), "Regeneriert die Bildschirmanzeige"},
      {"OptionenVorein",
       "&Voreinstellungen...",
       {},
       "Paßt die Voreinstellungen für die Anzeige, Schließen und Dateipfade an"},
      {"About1", "&Über...", {}, "Liefert Informationen über die aktuelle Zefkon Version"},
  };
  // A missing action has already failed in ActionOf; skipping it avoids dereferencing null.
  for (const EntryCase& e : entries) {
    QAction* a = ActionOf(form, e.name);
    if (!a) continue;
    EXPECT_EQ(a->text().toStdString(), e.caption) << e.name;
    // An empty QKeySequence in the table means the entry has no shortcut.
    EXPECT_EQ(a->shortcut(), e.shortcut) << e.name;
    EXPECT_EQ(a->statusTip().toStdString(), e.hint) << e.name;
  }
  // hover() sends the hint to the status bar just as the mouse would.
  ActionOf(form, "TurnMenu")->hover();
  EXPECT_EQ(form.findChild<QLabel*>("StatusBar")->text(), "Dreht ein vorhandene Endgleis");
}

TEST_F(MainWindowTest, EditEntriesFollowPlanAndSelectionWhenTheMenuOpens) {
  TestForm form(QStringList{});
  Activate(form);
  QMenu* edit = form.findChild<QMenu*>("Bearbeiten1");
  // Entries that depend on the plan having content.
  const char* planEntries[] = {"BendMenu", "ConnectMenu", "DisConnectMenu", "WechselnMenu"};
  // Entries whose commands come with later versions stay grey whatever the plan holds.
  const char* alwaysGrey[] = {"UndoMenu",   "RedoMenu", "CutMenu",       "CopyMenu",  "InsertMenu",
                              "DeleteMenu", "DeleteAllMenu", "CloseMenu", "TurnMenu"};

  // Emitting aboutToShow runs the enabling logic without opening the menu.
  emit edit->aboutToShow();
  // With an empty plan the menu greys these entries.
  for (const char* name : planEntries) EXPECT_FALSE(ActionOf(form, name)->isEnabled()) << name;
  EXPECT_FALSE(ActionOf(form, "NeueEbeneMenu")->isEnabled());

  // A mouse release gives the shortcuts back until the menu opens again.
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(50, 50), QPointF(50, 50), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(50, 50), QPointF(50, 50), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  // A press and release on the drawing surface enable the entries again, as the comment above
  // states.
  QApplication::sendEvent(form.Screen(), &press);
  QApplication::sendEvent(form.Screen(), &release);
  for (const char* name : planEntries) EXPECT_TRUE(ActionOf(form, name)->isEnabled()) << name;
  EXPECT_TRUE(ActionOf(form, "NeueEbeneMenu")->isEnabled());

  // The plan is set directly, with no command, so only the next aboutToShow notices it.
  form.Core().PlanList = testing::MakeMixedPlan(3);
  emit edit->aboutToShow();
  for (const char* name : planEntries) EXPECT_TRUE(ActionOf(form, name)->isEnabled()) << name;

  // What works on the selection needs one; undo needs a command to take back.
  const char* selectionEntries[] = {"CutMenu", "CopyMenu", "DeleteMenu", "NeueEbeneMenu"};
  for (const char* name : selectionEntries) EXPECT_FALSE(ActionOf(form, name)->isEnabled()) << name;
  // The selection holds a plain pointer taken from PlanList, here its second object.
  form.Core().SelectList.push_back(form.Core().PlanList[1].get());
  emit edit->aboutToShow();
  for (const char* name : selectionEntries) EXPECT_TRUE(ActionOf(form, name)->isEnabled()) << name;
  // These entries are listed above as always grey, yet they are enabled once plan and selection
  // are there.
  for (const char* name : {"DeleteAllMenu", "CloseMenu", "TurnMenu"})
    EXPECT_TRUE(ActionOf(form, name)->isEnabled()) << name;
  // No command has been run yet, so neither undo nor redo has a step to work on.
  EXPECT_FALSE(ActionOf(form, "UndoMenu")->isEnabled());
  EXPECT_FALSE(ActionOf(form, "RedoMenu")->isEnabled());
  // A step done and undone: the entries name it, and each is there while it has something to do.
  form.Core().RunCommand("DeleteMenu");
  emit edit->aboutToShow();
  EXPECT_TRUE(ActionOf(form, "UndoMenu")->isEnabled());
  EXPECT_EQ(ActionOf(form, "UndoMenu")->text(), QString::fromUtf8("&Rückgängig: Löschen"));
  EXPECT_FALSE(ActionOf(form, "RedoMenu")->isEnabled());
  // Undoing moves the step from the undo entry to the redo entry.
  form.Core().RunCommand("UndoMenu");
  emit edit->aboutToShow();
  EXPECT_FALSE(ActionOf(form, "UndoMenu")->isEnabled());
  EXPECT_EQ(ActionOf(form, "UndoMenu")->text(), QString::fromUtf8("&Rückgängig"));
  EXPECT_TRUE(ActionOf(form, "RedoMenu")->isEnabled());
  EXPECT_EQ(ActionOf(form, "RedoMenu")->text(), QString::fromUtf8("&Wiederholen: Löschen"));
  // Both keys of redo.
  EXPECT_EQ(ActionOf(form, "RedoMenu")->shortcuts(),
            (QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::ALT | Qt::SHIFT | Qt::Key_Backspace)}));
  // Emptied before the form is destroyed; it holds pointers into the form's PlanList.
  form.Core().SelectList.Clear();
}

// Opening the menu greys what cannot be used at that moment; a shortcut pressed later asks again.
TEST_F(MainWindowTest, AShortcutWorksOutItsEntryAgainAfterTheMenuGreyedIt) {
  // The plan of three tracks is opened at start.
  TestForm form({QString::fromStdString(WritePlan(3))});
  Activate(form);
  QApplication::setActiveWindow(&form);  // shortcuts of the window's menu need it active
  Editor& ed = form.Core();
  // The copy writes its clipboard file into TempDir; pointing it at the test's folder keeps runs
  // apart.
  ed.TempDir = dir_.path().toStdString() + "/";  // a clipboard of this test alone
  QAction* paste = ActionOf(form, "InsertMenu");

  ed.SelectList.push_back(ed.PlanList[0].get());
  // With nothing copied the menu greys paste; the key press below must still work once something
  // is copied.
  emit form.findChild<QMenu*>("Bearbeiten1")->aboutToShow();
  ASSERT_FALSE(paste->isEnabled()) << "nothing copied yet";

  // Ctrl+C copies the selected object; after that a paste is available.
  QTest::keyClick(form.Screen(), Qt::Key_C, Qt::ControlModifier);
  ASSERT_TRUE(ed.PasteAvailable());
  QTest::keyClick(form.Screen(), Qt::Key_V, Qt::ControlModifier);
  // Three objects plus the one pasted.
  EXPECT_EQ(ed.PlanList.size(), 4u);
  EXPECT_TRUE(ed.Modified);

  // And the other way: an entry left enabled by the last command does nothing when its key finds
  // nothing to act on; deleting an empty selection would mark the plan changed.
  ed.SelectList.Clear();
  // Cleared by hand, so any change in the mark comes from the key press below.
  ed.Modified = false;
  // Works the entries out again as they stand now; with no selection the delete shortcut must find
  // nothing to do.
  form.MainMenueEnableEntry();
  QTest::keyClick(form.Screen(), Qt::Key_Delete);
  EXPECT_EQ(ed.PlanList.size(), 4u);
  EXPECT_FALSE(ed.Modified);
  // Pressing the key also greys the entry.
  EXPECT_FALSE(ActionOf(form, "DeleteMenu")->isEnabled());
}

TEST_F(MainWindowTest, ToolButtonsAreExclusiveAndToolButtonOpensThePanel) {
  TestForm form(QStringList{});
  Activate(form);
  const char* names[] = {"CursorButton", "ZoomButton", "TrackButton", "DropTrackButton", "ToolButton",
                         "GraphButton",  "TextButton", "LayerButton", "OptionButton",    "PrinterButton",
                         "RulerButton"};
  // The checked buttons' names, joined by spaces, in the order of names.
  auto down = [&] {
    std::string s;
    for (const char* n : names)
      if (ButtonOf(form, n)->isChecked()) s += std::string(s.empty() ? "" : " ") + n;
    return s;
  };
  QWidget* panel = form.findChild<QWidget*>("ToolPanel");
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(down(), "CursorButton");
  EXPECT_TRUE(panel->isHidden());

  ButtonOf(form, "TextButton")->click();
  EXPECT_EQ(down(), "TextButton");
  // The text tool sets mode 12.
  EXPECT_EQ(form.Core().EditMode, 12);

  ButtonOf(form, "ToolButton")->click();
  EXPECT_EQ(down(), "ToolButton");
  EXPECT_FALSE(panel->isHidden());
  // Opening the panel checks ToolButton but leaves the mode as it was.
  EXPECT_EQ(form.Core().EditMode, 12);  // opening the panel keeps the mode

  // A button on the panel closes the panel, keeps ToolButton checked and sets mode 4.
  ButtonOf(form, "BendButton")->click();
  EXPECT_TRUE(panel->isHidden());
  EXPECT_TRUE(ButtonOf(form, "ToolButton")->isEnabled());
  EXPECT_EQ(down(), "ToolButton");
  EXPECT_EQ(form.Core().EditMode, 4);

  // The menu entry checks the zoom button as well as setting mode 7.
  ActionOf(form, "ZoomPartMenu")->trigger();
  EXPECT_EQ(down(), "ZoomButton");
  EXPECT_EQ(form.Core().EditMode, 7);

  ButtonOf(form, "ToolButton")->click();
  // Back to the cursor: the panel is hidden and the mode is 1.
  ButtonOf(form, "CursorButton")->click();
  EXPECT_EQ(down(), "CursorButton");
  EXPECT_TRUE(panel->isHidden());
  EXPECT_EQ(form.Core().EditMode, 1);
}

TEST_F(MainWindowTest, KeysAndScrollBarsMoveTheViewBeforeAnyControl) {
  TestForm form(QStringList{});
  Activate(form);
  TScaleScreen& view = form.Core().View;
  auto* bar = form.findChild<QScrollBar*>("HorScrollBar");
  ASSERT_NE(bar, nullptr);
  auto key = [&](QObject* target, int k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QKeyEvent e(QEvent::KeyPress, k, mods);
    QApplication::sendEvent(target, &e);
  };

  // S scrolls by a quarter of the view's width; a view 1000 wide moves MinX right by 250.
  double width = view.MaxX - view.MinX, minX = view.MinX;
  key(bar, Qt::Key_S);  // the scroll bar would take the key for itself
  EXPECT_NEAR(view.MinX, minX + width / 4, 1e-9);

  minX = view.MinX;
  key(bar, Qt::Key_S, Qt::ControlModifier);  // a menu's shortcut, not a scroll key
  // With Ctrl the key is a shortcut and the view stays where it was.
  EXPECT_EQ(view.MinX, minX);

  const double height = view.MaxY - view.MinY;
  key(&form, Qt::Key_Plus, Qt::KeypadModifier);
  // Keypad plus shrinks the shown height to two thirds; 600 units become 400.
  EXPECT_NEAR(view.MaxY - view.MinY, height * 2 / 3, 1e-6);

  // Width is taken again, since the zoom changed it.
  minX = view.MinX;
  width = view.MaxX - view.MinX;
  bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
  // One step left on the bar moves the view a quarter of its width to the left, the reverse of S.
  EXPECT_NEAR(view.MinX, minX - width / 4, 1e-9);
  // After the step the bar reads 50.
  EXPECT_EQ(bar->value(), 50);
}

TEST_F(MainWindowTest, StartWithAFileArgumentOpensItAndShowsIt) {
  const std::string file = WritePlan(6);
  TestForm form({QString::fromStdString(file)});
  Activate(form);
  EXPECT_TRUE(form.messages.empty());
  EXPECT_EQ(form.Core().PlanList.size(), 6u);
  EXPECT_EQ(form.Core().PlanFileName, file);
  // The data folder follows the opened file's folder, with a trailing slash, replacing the one
  // Activate set.
  EXPECT_EQ(form.Core().Settings.DataDir, dir_.path().toStdString() + "/");
  // Opening a plan does not count as a change.
  EXPECT_FALSE(form.Core().Modified);

  const QImage& image = form.Screen()->Image();
  EXPECT_EQ(image.size(), form.Screen()->size());
  int dark = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) dark += QColor(image.pixel(x, y)).lightness() < 100;
  EXPECT_GT(dark, 500);  // the tracks, not just the origin cross
}

// Ctrl+M on a selection, though the menu last greyed its entry, asks for the offset and moves
// the plan by it; the caption marks the change.
TEST_F(MainWindowTest, CtrlMMovesTheSelectionByTheTypedOffset) {
  TestForm form({QString::fromStdString(WritePlan(3))});
  Activate(form);
  QApplication::setActiveWindow(&form);
  Editor& ed = form.Core();
  emit form.findChild<QMenu*>("Bearbeiten1")->aboutToShow();
  // The entry is greyed while nothing is selected; the shortcut below must still reach the
  // command.
  ASSERT_FALSE(ActionOf(form, "MoveByMenu")->isEnabled());
  ed.SelectList.push_back(ed.PlanList[0].get());
  Bounds before, after;
  ed.PlanList[0]->GetBounds(before.MinX, before.MinY, before.MaxX, before.MaxY);
  // A decimal comma, as typed in German: 250,5 is taken as 250.5.
  form.moveX = "250,5";
  form.moveY = "-10";
  QTest::keyClick(form.Screen(), Qt::Key_M, Qt::ControlModifier);
  ed.PlanList[0]->GetBounds(after.MinX, after.MinY, after.MaxX, after.MaxY);
  // The bounds move by exactly the typed offset, 250.5 right and 10 down in y.
  EXPECT_DOUBLE_EQ(after.MinX, before.MinX + 250.5);
  EXPECT_DOUBLE_EQ(after.MinY, before.MinY - 10);
  EXPECT_EQ(ed.UndoText(), "Rückgängig: Um Strecke verschieben");
  EXPECT_TRUE(form.isWindowModified());
  EXPECT_TRUE(form.messages.empty());
}

// The ruler: key L presses its button; while the button is held the line shows on the surface and
// the status bar measures; the release takes the line away and the plan stays as it was.
TEST_F(MainWindowTest, TheRulerShowsItsLineWhileHeldAndLeavesThePlanAlone) {
  TestForm form({QString::fromStdString(WritePlan(6))});
  Activate(form);
  // L checks the ruler button and switches to the ruler mode.
  QTest::keyClick(form.Screen(), Qt::Key_L);
  EXPECT_TRUE(ButtonOf(form, "RulerButton")->isChecked());
  EXPECT_EQ(form.Core().EditMode, Editor::kRulerMode);
  // A copy of the picture before measuring; the release must bring back exactly this image.
  const QImage before = form.Screen()->Image().copy();
  const auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButtons held) {
    QMouseEvent e(type, at, form.Screen()->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(form.Screen(), &e);
  };
  send(QEvent::MouseButtonPress, QPointF(40, 60), Qt::LeftButton);
  send(QEvent::MouseMove, QPointF(300, 200), Qt::LeftButton);
  // While the button is held the line is drawn onto the surface.
  EXPECT_NE(form.Screen()->Image(), before);
  EXPECT_TRUE(form.findChild<QLabel*>("StatusBar")->text().startsWith("Abstand: "))
      << form.findChild<QLabel*>("StatusBar")->text().toStdString();
  send(QEvent::MouseButtonRelease, QPointF(300, 200), Qt::NoButton);
  // After the release the surface is as it was, pixel for pixel.
  EXPECT_EQ(form.Screen()->Image(), before);
  EXPECT_FALSE(form.Core().Modified);
  // The ruler leaves no step to undo, so it did not run as an edit.
  EXPECT_FALSE(form.Core().UndoAvailable());
  ButtonOf(form, "CursorButton")->click();
  EXPECT_EQ(form.Core().EditMode, 1);
}

TEST_F(MainWindowTest, SaveAsWritesAFileThatReadsBackEqual) {
  TestForm form({QString::fromStdString(WritePlan(5))});
  Activate(form);
  // Marked changed and given a layer, which the saved file must keep.
  form.Core().Modified = true;
  form.Core().Layers.CurrentLayer = 3;

  // saveAs is still empty, so the dialog counts as cancelled and the plan stays marked changed.
  ActionOf(form, "SavePlanAsMenu")->trigger();  // cancelled
  EXPECT_TRUE(form.Core().Modified);

  form.saveAs = Path("copy.glp");
  ActionOf(form, "SavePlanAsMenu")->trigger();
  // A successful save clears the mark and adopts the new name.
  EXPECT_FALSE(form.Core().Modified);
  EXPECT_EQ(form.Core().PlanFileName, form.saveAs);

  TZefArchive archive;
  OwnedList back;
  ASSERT_TRUE(archive.ReadPlan(form.saveAs, back).clean());
  Editor reader(form, nullptr, "/nonexistent/");
  // The current layer comes back out of the settings entry stored in the file.
  reader.ApplyPlanSettings(back);
  EXPECT_EQ(reader.Layers.CurrentLayer, 3);
  // Takes the settings entry out, so both dumps compare only the plan's objects.
  Editor::RemovePlanSettings(back);
  EXPECT_EQ(DumpPlanJson(back), DumpPlanJson(form.Core().PlanList));
  EXPECT_EQ(form.Core().PlanList.size(), 5u);  // the settings entry went to the file only
}

}  // namespace
}  // namespace zefkon
