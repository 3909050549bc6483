// The main menu: its entries, their shortcuts and hints, and which of them may be used.
#include <QAction>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <string_view>

#include "ui/main_window.h"

namespace zefkon {

namespace {
// The name of a QAction property. It is true only for entries that have something to run, and
// EnableEntry reads it, so an entry without a command can never be enabled.
constexpr const char* kHasCommand = "zefkonHasCommand";
// The name of a QAction property that holds the entry's help number from MenuTable.
constexpr const char* kHelpContext = "zefkonHelpContext";

// A menu does not make a disabled entry current, so no hint of it would reach the
// status bar; this shows the hint of whatever entry is under the mouse.
class DisabledEntryHints : public QObject {
 public:
  // The filter is parented to its menu, so it is deleted together with the menu.
  DisabledEntryHints(QMenu* menu, QLabel* status) : QObject(menu), menu_(menu), status_(status) {}
  // For each mouse move over the menu, a disabled entry under the pointer puts its hint in the
  // status label. Enabled entries are covered by the hovered connection in CreateMenu. Returning
  // false lets the menu handle every event as usual.
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::MouseMove)
      if (QAction* a = menu_->actionAt(static_cast<QMouseEvent*>(e)->position().toPoint()); a && !a->isEnabled())
        status_->setText(a->statusTip());
    return false;
  }

 private:
  QMenu* menu_;
  QLabel* status_;
};
}  // namespace

// Each menu has an object name, a caption (& marks the mnemonic), a hint and its entries. Each
// entry has a name, caption, shortcut (empty for none), help number, hint, command or nullptr, and
// whether a separator follows. A nullptr command is run by the editor when it knows the entry's
// name, and is disabled otherwise. Entries listed in ShortcutTable get their keys set anew by
// ApplyShortcuts.
std::vector<TMainForm::MenuDef> TMainForm::MenuTable() {
  using F = TMainForm;
  return {
      {"FileMenu",
       "&Datei",
       "Enthält Befehle zum Erstellen, Speichern, Drucken von Gleisplänen",
       {
           {"Neu1", "&Neuer Gleisplan", "", 40, "Erstellt einen neuen Gleisplan", &F::NewPlanCommand, true},
           {"OpenPlan", "&Öffnen...", "Ctrl+O", 41, "Öffnet einen vorhandenen Gleisplan", &F::OpenPlanCommand, false},
           {"SavePlanMenu", "S&peichern", "", 42, "Speichert den aktuellen Gleisplan", &F::SavePlanCommand, false},
           {"SavePlanAsMenu", "&Speichern unter...", "", 43, "Speichert eine Kopie des aktuellen Gleisplans",
            &F::SavePlanAsCommand, false},
           {"InsertPlan", "Gleisplan &einfügen...", "", 44,
            "Fügt einen Gleisplan oder ein Makro in den aktuellen Gleisplan ein", &F::InsertPlanCommand, true},
           {"Import", "Importieren... ", "", 0, "Importiert DOS-Gleispläne", &F::ImportCommand, true},
           {"SetupPrinter", "&Drucker einrichten...", "", 45, "Verändert die Druckereinstellungen",
            &F::SetupPrinterCommand, true},
           {"PrintPlan", "&Gleisplan drucken...", "Ctrl+P", 16, "Druckt den aktuellen Gleisplan", &F::PrintPlanCommand,
            false},
           {"PrintList", "S&tückliste drucken", "", 46, "Druckt die Stückliste zum Gleisplan", &F::PrintListCommand,
            false},
           {"DateiExportMenu", "Stückliste e&xportieren", "", 47, "Exportiert eine Stückliste im ASCII-Format",
            &F::ExportListCommand, false},
           {"ExportMenu", "Expo&rtieren...", "", 0, "Exportiert den Gleisplan als SVG-, DXF- oder PNG-Datei",
            &F::ExportPlanCommand, true},
           {"ExitItem", "&Beenden", "Alt+X", 0, "Beendet Zefkon und fordert zum Speichern auf", &F::ExitCommand, false},
       }},
      {"Bearbeiten1",
       "&Bearbeiten",
       "Enthält Befehle zum Bearbeiten von Gleisplänen",
       {
           {"UndoMenu", "&Rückgängig", "Alt+Backspace", 48, "Macht den letzten Befehl rückgängig", nullptr, false},
           {"RedoMenu", "&Wiederholen", "Ctrl+Y", 48, "Stellt den zuletzt rückgängig gemachten Befehl wieder her",
            nullptr, true},
           {"CutMenu", "&Ausschneiden", "Ctrl+X", 49,
            "Schneidet die markierten Objekte aus und fügt sie in eine Zwischenablage", nullptr, false},
           {"CopyMenu", "&Kopieren", "Ctrl+C", 50, "Kopiert die markierten Objekte in eine Zwischenablage", nullptr,
            false},
           {"InsertMenu", "&Einfügen", "Ctrl+V", 51, "Fügt die kopierten oder ausgeschnittenen Objekte ein", nullptr,
            false},
           {"DeleteMenu", "&Löschen", "Del", 52, "Löscht alle markierten Objekte", nullptr, false},
           {"DeleteAllMenu", "Alles ausw&ählen", "Ctrl+A", 53, "Wählt alle sichtbaren Objekte des Gleisplanes an",
            nullptr, true},
           {"NeueEbeneMenu", "Ebene ändern", "Ctrl+E", 54, "Verändert die Einstellung der Ebenen ",
            &F::ChangeLayerCommand, true},
           {"CloseMenu", "&Schließen", "Ctrl+S", 55, "Fügt Gleise zum Schließen von Gleislücken ein", nullptr, false},
           {"BendMenu", "&Biegen", "Ctrl+B", 56, "Verändert flexible Gleise", &F::BendCommand, false},
           {"TurnMenu", "&Drehen", "Ctrl+D", 57, "Dreht ein vorhandene Endgleis", nullptr, false},
           {"ConnectMenu", "&Fügen", "Ctrl+F", 58, "Fügt zwei Gleisenden zusammen", &F::ConnectCommand, false},
           {"DisConnectMenu", "&Trennen", "Ctrl+T", 59, "Trennt zwei verbunden Gleisenden", &F::DisconnectCommand,
            false},
           {"WechselnMenu", "&Wechseln", "Ctrl+W", 60, "Wechselt die Verbindung an einem Gleis",
            &F::ChangeConnectionCommand, true},
           {"MoveByMenu", "Um Strecke verschieben…", "Ctrl+M", 0,
            "Verschiebt die markierten Objekte um eine eingegebene Strecke", nullptr, false},
           {"RotateByMenu", "Um Winkel drehen…", "Ctrl+R", 0, "Dreht die markierten Objekte um einen eingegebenen Winkel",
            nullptr, true},
           {"PropertiesMenu", "Eigenschaften…", "Ctrl+I", 0,
            "Zeigt Art, Maße und Gleisenden der markierten Objekte", nullptr, false},
           // Without Alt, which many window managers keep for moving windows.
           {"LabelMoveMenu", "Beschriftung &verschieben", "", 0,
            "Verschiebt eine Beschriftung: anklicken und ziehen (wie Alt+Ziehen)", nullptr, false},
       }},
      {"Einfgen2",
       "&Einfügen",
       "Enthält Befehle zum Einfügen von Gleisen, Zubehör und Text",
       {
           {"Gleis1", "&Gleis...", "Ctrl+G", 5, "Wählt ein neues Gleis zum Einfügen aus", &F::TrackCommand, false},
           {"Zubehr1", "&Zubehör...", "Ctrl+Z", 8, "Wählt ein neues Zubehörobjekt zum Einfügen aus", &F::SymbolCommand,
            true},
           {"Text1", "&Text", "Ctrl+U", 9, "Fügt Text in den Gleisplan ein", &F::TextCommand, false},
           {"PickUpMenu", "Gewähltes Teil &übernehmen", "", 0,
            "Nimmt das angewählte Gleis oder Zubehör als Teil zum Plazieren (wie Alt+Klick beim Plazieren)", nullptr,
            true},
           {"Grundplatte1", "Grundplatte...", "", 0, "", nullptr, true},
           {"Lichtraumprofil", "&Lichtraumprofil", "Ctrl+L", 61,
            "Errechnet das Lichtraumprofil einer vorgegebenen Geometrie", nullptr, false},
       }},
      {"Ansicht1",
       "&Ansicht",
       "Enthält Befehle zum Anzeigen von Ausschnitten des Gleisplans",
       {
           {"ZoomAllMenu", "&Gesamt (Pos1)", "", 62, "Zeigt den gesamten Gleisplan", &F::ZoomAllCommand, true},
           {"ZoomInMenu", "&Kleiner (-)", "", 63, "Verkleinert die Bearbeitungsansicht", &F::ReduceCommand, false},
           {"ZoomOutMenu", "G&rößer (+)", "", 64, "Vergrößert die Bearbeitungsansicht", &F::EnlargeCommand, true},
           {"ZoomPartMenu", "&Ausschnitt", "", 4, "Zeigt einen frei wählbaren Ausschnitt", &F::ZoomPartCommand, true},
           {"ZoomNeuzeich", "&Neu zeichnen", "Ctrl+N", 65, "Regeneriert die Bildschirmanzeige", &F::RedrawCommand,
            false},
       }},
      {"Programme1",
       "&Programme",
       "Ruft Hilfsprogramme auf",
       {
           {"GleiseditorMenu", "&Gleiseditor", "", 66, "Ruft den Zefkon Gleis- und Zubehöreditor auf",
            &F::TrackEditorCommand, false},
           {"TarnoviMenu", "&Tarnovi", "", 67, "Ruft die Datenbank Tarnovi auf", &F::TarnoviCommand, false},
       }},
      {"Einstellungen",
       "&Optionen",
       "Paßt unterschiedliche Einstellungen an",
       {
           {"OptionenVorein", "&Voreinstellungen...", "", 11,
            "Paßt die Voreinstellungen für die Anzeige, Schließen und Dateipfade an", &F::OptionsCommand, false},
           {"OptionenEbenen", "&Ebenen...", "", 10, "Verändert die Voreinstellungen der Ebenen", &F::LayersCommand,
            false},
       }},
      {"Extras1",
       "Extras",
       "",
       {
           {"Statistik1", "Statistik", "", 0, "", &F::StatistikCommand, false},
           {"ImportLibMenu", "Bibliotheken importieren…", "", 0,
            "Wandelt Parameterdateien der offenen Gleissammlung in Gleis- und Zubehörbibliotheken",
            &F::ImportLibrariesCommand, false},
       }},
      {"Help1",
       "&Hilfe",
       "Dient zum Anzeigen von Hilfe-Informationen",
       {
           {"Hilfe1", "&Hilfe", "", 68, "Ruft die Hilfe zu Zefkon auf", &F::HelpCommand, true},
           {"About1", "&Über...", "", 69, "Liefert Informationen über die aktuelle Zefkon Version", &F::AboutCommand,
            false},
       }},
  };
}

// Builds the menu bar in table order. The "Bearbeiten1" and "Programme1" object names set here are
// what the connections at the end look up, so both must stay in the table.
void TMainForm::CreateMenu() {
  for (const MenuDef& def : MenuTable()) {
    QMenu* menu = menuBar()->addMenu(QString::fromUtf8(def.caption));
    menu->setObjectName(def.name);
    menu->menuAction()->setObjectName(QString(def.name) + "Action");
    menu->menuAction()->setStatusTip(QString::fromUtf8(def.hint));
    menu->setToolTipsVisible(false);
    // Each menu owns its own filter, which reports to the same status label.
    menu->installEventFilter(new DisabledEntryHints(menu, statusText_));
    // An entry's hint lasts as long as its menu is open.
    connect(menu, &QMenu::aboutToHide, this, [this] { statusText_->setText(baseStatus_); });
    for (const Entry& e : def.entries) {
      QAction* a = menu->addAction(QString::fromUtf8(e.caption));
      a->setObjectName(e.name);
      a->setStatusTip(QString::fromUtf8(e.hint));
      // Also for a menu opened without the menu bar, which sends its hints nowhere.
      connect(a, &QAction::hovered, this, [this, a] { statusText_->setText(a->statusTip()); });
      // PortableText reads "Ctrl+O" the same way on every platform. An empty shortcut string sets
      // no key.
      if (*e.shortcut) a->setShortcut(QKeySequence(QString::fromLatin1(e.shortcut), QKeySequence::PortableText));
      a->setProperty(kHelpContext, e.help);
      // The property starts as whether the table names a command. The editor branch below may turn
      // it true.
      a->setProperty(kHasCommand, e.command != nullptr);
      if (e.command) {
        const auto command = e.command;
        connect(a, &QAction::triggered, this, [this, command] { RunCommand(command); });
      } else if (editor_->CommandKnown(e.name)) {
        // Commands decided wholly by the editor.
        a->setProperty(kHasCommand, true);
        const std::string name = e.name;
        connect(a, &QAction::triggered, this, [this, name] { RunCoreCommand(name); });
      } else {
        // Neither the table nor the editor runs this entry. Its kHasCommand stays false, so no
        // later EnableEntry turns it on.
        a->setEnabled(false);
      }
      if (e.separatorAfter) menu->addSeparator();
    }
  }

  // The edit entries follow the plan at the moment the menu opens.
  connect(findChild<QMenu*>("Bearbeiten1"), &QMenu::aboutToShow, this, [this] { WorkOutEditEntries(); });
  // Checked each time the menu opens: an entry is enabled only when the editor has a program path
  // for it.
  connect(findChild<QMenu*>("Programme1"), &QMenu::aboutToShow, this, [this] {
    EnableEntry(Action("GleiseditorMenu"), !editor_->EditorProgram().empty());
    EnableEntry(Action("TarnoviMenu"), !editor_->TarnoviProgram().empty());
  });
}

// The table is built once and shared. Each row holds an entry name, the keys of Zefkon's own
// scheme, and those of the common scheme. SavePlanMenu has no own key, so in Zefkon's scheme
// saving has no shortcut.
const std::vector<TMainForm::KeyChoice>& TMainForm::ShortcutTable() {
  // Zefkon's own keys give Ctrl+S to gap closing and Ctrl+Z to accessories; the usual ones give
  // them to saving and undo, and closing and accessories move to keys nothing else uses.
  static const std::vector<KeyChoice> table = {
      {"SavePlanMenu", {}, {"Ctrl+S"}},
      {"UndoMenu", {"Alt+Backspace"}, {"Ctrl+Z", "Alt+Backspace"}},
      // Redo answers to the key of undo with Shift as well.
      {"RedoMenu", {"Ctrl+Y", "Alt+Shift+Backspace"}, {"Ctrl+Shift+Z", "Ctrl+Y", "Alt+Shift+Backspace"}},
      {"CloseMenu", {"Ctrl+S"}, {"Ctrl+J"}},
      {"Zubehr1", {"Ctrl+Z"}, {"Ctrl+K"}},
  };
  return table;
}

// Without an editor, Zefkon's own keys are used. setShortcuts replaces every key an entry had, so
// calling this again after the setting changes swaps the schemes cleanly. Entries not in the table
// keep the keys MenuTable gave them.
void TMainForm::ApplyShortcuts() {
  const bool common = editor_ && editor_->Settings.CommonShortcuts;
  for (const KeyChoice& k : ShortcutTable()) {
    QList<QKeySequence> keys;
    for (const char* key : common ? k.common : k.own) keys << QKeySequence(QString::fromLatin1(key));
    // The menu shows the first.
    if (QAction* a = Action(k.entry)) a->setShortcuts(keys);
  }
}

// Looks an action up by object name among the window's descendants. It returns nullptr for an
// unknown name, which EnableEntry and the callers' checks accept.
QAction* TMainForm::Action(const char* name) const { return findChild<QAction*>(name); }

// Runs each time the edit menu opens. The leading "&" makes the first letter of the editor's undo
// and redo text the mnemonic. The plan-dependent entries are worked out last.
void TMainForm::WorkOutEditEntries() {
  EnableEntry(Action("UndoMenu"), editor_->UndoAvailable());
  EnableEntry(Action("RedoMenu"), editor_->RedoAvailable());
  // The entries name the step they undo or redo.
  if (QAction* a = Action("UndoMenu")) a->setText("&" + QString::fromStdString(editor_->UndoText()));
  if (QAction* a = Action("RedoMenu")) a->setText("&" + QString::fromStdString(editor_->RedoText()));
  EnableEntry(Action("InsertMenu"), editor_->PasteAvailable());
  MainMenueCheckGrayEntry();
}

// Every shortcut of an entry counts, not only the first one shown, and whether the entry is
// enabled does not matter. An empty sequence matches nothing, so entries without keys never match
// it.
bool TMainForm::IsEditShortcut(const QKeySequence& keys) const {
  if (keys.isEmpty()) return false;
  for (const QAction* a : findChild<QMenu*>("Bearbeiten1")->actions())
    if (!a->isSeparator() && a->shortcuts().contains(keys)) return true;
  return false;
}

// Enabling needs both the request and kHasCommand, while disabling always takes effect. A null
// action is ignored.
void TMainForm::EnableEntry(QAction* a, bool enabled) {
  if (a) a->setEnabled(enabled && a->property(kHasCommand).toBool());
}

// All the flags come from one MenuStateForPlan snapshot, each one going to its own entry.
void TMainForm::MainMenueCheckGrayEntry() {
  const EditMenuState s = editor_->MenuStateForPlan();
  EnableEntry(Action("DeleteAllMenu"), s.selectAll);
  EnableEntry(Action("CloseMenu"), s.close);
  EnableEntry(Action("BendMenu"), s.bend);
  EnableEntry(Action("TurnMenu"), s.turn);
  EnableEntry(Action("ConnectMenu"), s.connect);
  EnableEntry(Action("DisConnectMenu"), s.disconnect);
  EnableEntry(Action("WechselnMenu"), s.change);
  EnableEntry(Action("CopyMenu"), s.copy);
  EnableEntry(Action("CutMenu"), s.cut);
  EnableEntry(Action("DeleteMenu"), s.del);
  EnableEntry(Action("NeueEbeneMenu"), s.changeLayer);
  EnableEntry(Action("MoveByMenu"), s.moveBy);
  EnableEntry(Action("RotateByMenu"), s.rotateBy);
  EnableEntry(Action("PropertiesMenu"), s.properties);
}

// Enables the listed edit entries that have a command, whatever the plan's state, then updates the
// caption.
void TMainForm::MainMenueEnableEntry() {
  for (const char* name : {"UndoMenu", "RedoMenu", "DeleteAllMenu", "CloseMenu", "BendMenu", "TurnMenu", "ConnectMenu",
                           "DisConnectMenu", "WechselnMenu", "CopyMenu", "CutMenu", "DeleteMenu", "NeueEbeneMenu",
                           "MoveByMenu", "RotateByMenu", "PropertiesMenu"})
    EnableEntry(Action(name), true);
  UpdateCaption();
}

}  // namespace zefkon
