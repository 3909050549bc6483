// The main window: lays out the controls, turns their events into editor calls and serves the editor.
#include "ui/main_window.h"
#include "ui/text_dialog.h"
#include "ui/exact_dialogs.h"

#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGridLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>

#include "config/options.h"
#include "config/program_folder.h"
#include "config/settings.h"
#include "ui/bibsel_dialog.h"
#include "ui/clearance_dialog.h"
#include "ui/desk_dialog.h"
#include "ui/close_dialog.h"
#include "ui/help_window.h"
#include "ui/layer_dialog.h"
#include "ui/option_dialog.h"
#include "ui/pictures.h"
#include "ui/prev_open_dialog.h"
#include "ui/screen_box.h"

namespace zefkon {

namespace {

// Used both for the side column's fixed width and for each button's fixed square, which holds a
// 20-pixel icon.
constexpr int kButtonSize = 25;  // the tool column is one button wide
// The horizontal bar starts where the drawing surface starts and stops under its right edge.
constexpr int kHorBarLeft = 25;
// With the bar starting at 25, a strip 800 pixels wide gets a bar from x 25 with width 753, which
// leaves 22 pixels free at its right under the vertical strip.
constexpr int kHorBarShorter = 47;
// Both strips are as thick as the corner the horizontal bar leaves free at its right.
constexpr int kScrollStrip = kHorBarShorter - kHorBarLeft;
// The middle of the bars' 0 to 100 range. The bars go back here after each step, so the position
// handed to the editor is read against this rest point.
constexpr int kScrollRest = 50;
// The base of the window caption and the title of every message box.
const QString kTitle = QStringLiteral("Zefkon 4");

// Editor texts arrive as UTF-8 std::string; QString::fromStdString reads them as UTF-8.
QString Q(const std::string& utf8) { return QString::fromStdString(utf8); }

// From the kernel's start time of this process (in clock ticks since boot), so that loading
// the program and its libraries counts too.
long long MillisecondsSinceProcessStart() {
  // Linux only. Without /proc the result is -1, and the start-up probe prints that.
  std::FILE* f = std::fopen("/proc/self/stat", "r");
  if (!f) return -1;
  // One read into a zeroed buffer is taken as the whole file; the last byte is kept for the
  // terminator.
  char line[1024] = {};
  const size_t n = std::fread(line, 1, sizeof line - 1, f);
  std::fclose(f);
  line[n] = 0;
  // The name in parentheses may hold blanks; the fields after it are counted from its end.
  const char* p = std::strrchr(line, ')');
  // Field 22 of the stat line is the process start time in clock ticks since boot.
  unsigned long long start = 0;
  // The pointer starts on the closing parenthesis as field 2, and each blank counts one more
  // field. When the blank before field 22 is passed the loop stops with the pointer on that
  // field's first character.
  for (int field = 2; p && *p && field < 22; ++p)
    if (*p == ' ') ++field;
  // A line that ends before field 22, or a field that is not a number, gives -1.
  if (!p || std::sscanf(p, "%llu", &start) != 1) return -1;
  timespec now {};
  ::clock_gettime(CLOCK_BOOTTIME, &now);
  // Example: 100 ticks per second and a start of 12345 ticks give 123450 ms; with the clock at 200
  // s the result is 200000 - 123450 = 76550 ms.
  const long long ticks = ::sysconf(_SC_CLK_TCK);
  return now.tv_sec * 1000LL + now.tv_nsec / 1000000 - static_cast<long long>(start) * 1000 / ticks;
}
// File names go to the editor as bytes in the local file-name encoding, not as UTF-8.
std::string FileBytes(const QString& path) { return QFile::encodeName(path).toStdString(); }
// The inverse of FileBytes, for paths that come back from the editor.
QString FromFileBytes(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

// "Name|*.a;*.b|Name 2|*.*" as the file dialog wants it: "Name (*.a *.b);;Name 2 (*)".
QString QtFileFilter(const char* filter) {
  // The parts are taken in pairs of name and patterns. A last part with no partner is dropped
  // because the loop needs both of a pair.
  const QStringList parts = QString::fromUtf8(filter).split('|');
  QStringList result;
  // Example: "Gleisplan|*.glp;*.gl3|Alle|*.*" becomes "Gleisplan (*.glp *.gl3);;Alle (*)".
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString patterns = parts[i + 1];
    patterns.replace(';', ' ');
    // The dialog's "*" also shows files without any dot in their name.
    if (patterns == "*.*") patterns = "*";
    // A name that already shows its patterns ("Gleisplan (*.glp)") is taken as it is.
    result << (parts[i].endsWith("(" + patterns + ")") ? parts[i] : parts[i] + " (" + patterns + ")");
  }
  // ";;" is the separator the file dialog expects between filters.
  return result.join(";;");
}

// Ties an editor tool to the button's object name and to the hint that serves as both tooltip and
// status tip.
struct ToolButtonDef {
  ToolButton button;
  const char* name;
  const char* hint;
};
// The order of this table is the order of the buttons down the side column.
const ToolButtonDef kToolButtons[] = {
    {ToolButton::Cursor, "CursorButton", "Gleise anwählen"},
    {ToolButton::Zoom, "ZoomButton", "Gleisplan zoomen"},
    {ToolButton::Track, "TrackButton", "Gleis auswählen"},
    {ToolButton::DropTrack, "DropTrackButton", "Gleis plazieren"},
    {ToolButton::Tool, "ToolButton", "Werkzeugleiste öffnen"},
    {ToolButton::Graph, "GraphButton", "Zubehör auswählen"},
    {ToolButton::Text, "TextButton", "Text einfügen"},
    {ToolButton::Layer, "LayerButton", "Ebenen wählen"},
    {ToolButton::Option, "OptionButton", "Voreinstellungen ändern"},
    {ToolButton::Printer, "PrinterButton", "Gleisplan drucken"},
    {ToolButton::Ruler, "RulerButton", "Abstand und Richtung messen (L)"},
};

// Like ToolButtonDef, but for the buttons of the floating tool panel, which go to the editor's
// panel commands.
struct PanelButtonDef {
  Editor::PanelButton button;
  const char* name;
  const char* hint;
};
// The order here is the left-to-right order in the tool panel.
const PanelButtonDef kPanelButtons[] = {
    {Editor::PanelButton::Turn, "TurnButton", "Anschluß wechseln"},
    {Editor::PanelButton::Bend, "BendButton", "Gleis biegen"},
    {Editor::PanelButton::Close, "CloseButton", "Gleislücke schließen"},
    {Editor::PanelButton::Connect, "ConnectButton", "Gleise fügen"},
    {Editor::PanelButton::Disconnect, "DisconnectButton", "Gleise trennen"},
};

// Gives every button of the side column and the tool panel the same flat square look and the same
// hint in both places.
QToolButton* MakeButton(QWidget* parent, const char* name, const char* hint, const QIcon& icon) {
  auto* b = new QToolButton(parent);
  b->setObjectName(name);
  b->setToolTip(QString::fromUtf8(hint));
  b->setStatusTip(QString::fromUtf8(hint));
  b->setIcon(icon);
  b->setIconSize(QSize(20, 20));
  b->setFixedSize(kButtonSize, kButtonSize);
  b->setAutoRaise(true);
  // Keys belong to the window, not to a button that was clicked last.
  b->setFocusPolicy(Qt::NoFocus);
  return b;
}

// The strip below the drawing surface: a click beside its scroll bar shows the whole plan.
class HorPanel : public QWidget {
 public:
  // The callback runs on a left click on the strip itself. Clicks on the bar go to the bar, not to
  // this panel.
  HorPanel(QWidget* parent, std::function<void()> onClick) : QWidget(parent), onClick_(std::move(onClick)) {
    setObjectName("HorPanel");
  }
  // The strip is as high as the vertical strip is wide. The bar is not placed by a layout;
  // resizeEvent places it.
  void SetBar(QScrollBar* bar) {
    bar_ = bar;
    setFixedHeight(kScrollStrip);
  }

 protected:
  void resizeEvent(QResizeEvent*) override {
    // The 25 pixels at the left under the side column and the corner at the right stay uncovered,
    // and clicks there reach mousePressEvent. std::max keeps the width from going negative in a
    // very narrow window.
    if (bar_) bar_->setGeometry(kHorBarLeft, 0, std::max(0, width() - kHorBarShorter), height());
  }
  void mousePressEvent(QMouseEvent* e) override {
    // Right and middle clicks do nothing.
    if (e->button() == Qt::LeftButton && onClick_) onClick_();
  }

 private:
  // Not owned: the bar is a child of this panel, and Qt deletes it with the panel.
  QScrollBar* bar_ = nullptr;
  std::function<void()> onClick_;
};

// Both bars start at rest in the middle. ClickFocus lets a clicked bar take the keys, which
// HandleKey then turns into scroll steps.
QScrollBar* MakeScrollBar(Qt::Orientation orientation, QWidget* parent, const char* name) {
  auto* bar = new QScrollBar(orientation, parent);
  bar->setObjectName(name);
  bar->setRange(0, 100);
  bar->setValue(kScrollRest);
  bar->setFocusPolicy(Qt::ClickFocus);
  return bar;
}

// Made without a parent; the status bar takes the label over when it is added there.
QLabel* MakePanel(const char* name, const char* hint, int width) {
  auto* label = new QLabel;
  label->setObjectName(name);
  label->setToolTip(QString::fromUtf8(hint));
  label->setStatusTip(QString::fromUtf8(hint));
  label->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  label->setMinimumWidth(width);
  return label;
}

}  // namespace

namespace {

// Turns each command-line argument into file-name bytes, as the editor takes paths.
std::vector<std::string> BytesOf(const QStringList& arguments) {
  std::vector<std::string> bytes;
  for (const QString& a : arguments) bytes.push_back(FileBytes(a));
  return bytes;
}

}  // namespace

// The Qt argument list is converted and handed to the byte-based constructor.
TMainForm::TMainForm(const QStringList& arguments, QWidget* parent) : TMainForm(BytesOf(arguments), parent) {}

// Order matters here. The widgets are made before the editor because the editor draws into the
// screen box's canvas. The key filter goes in only once editor_ exists, and Startup receives the
// settings file path before the shortcuts and the caption are applied.
TMainForm::TMainForm(std::vector<std::string> arguments, QWidget* parent)
    : QMainWindow(parent), arguments_(std::move(arguments)) {
  setObjectName("MainForm");
  // An optional measurement, switched on by this environment variable only.
  if (qEnvironmentVariableIsSet("ZEFKON_REPAINT_PROBE")) {
    // Measures from each key the application receives to the picture that follows it.
    struct KeyProbe : QObject {
      using QObject::QObject;
      // Returns false so every event still reaches its receiver. A key press starts a measurement
      // and a mouse press discards a pending one.
      bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::KeyPress) ScreenBox::NoteKeyForProbe();
        if (e->type() == QEvent::MouseButtonPress) ScreenBox::DropKeyForProbe();
        return false;
      }
    };
    // The filter is a child of the window and is deleted with it. Installed on the application, it
    // sees keys for every widget.
    qApp->installEventFilter(new KeyProbe(this));
  }
  setWindowTitle(kTitle);
  // The one printer shared by page setup, the print preview and the printed parts list, so
  // settings made in one are used by the others.
  printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);

  CreateWidgets();
  CreateMenu();

  // The data folder is worked out from the program's own folder, given with a trailing slash.
  editor_ = std::make_unique<Editor>(*this, screenBox_->CanvasOfImage(),
                                     DataFolderOf(FileBytes(QCoreApplication::applicationDirPath()) + "/"));
  screenBox_->SetEditor(editor_.get());
  // A mouse gesture on the plan can change what the menu allows, so the entries are worked out
  // again after each release.
  screenBox_->afterMouseUp = [this] { MainMenueEnableEntry(); };
  // Keys reach the window before the control that has the focus.
  qApp->installEventFilter(this);
  // Runs after editor_ is set and screenBox_ knows the editor, since the start may already call
  // back into this window.
  editor_->Startup(SettingsFilePath());
  ApplyShortcuts();
  UpdateCaption();
}

// The filter is removed first so no key reaches a window whose editor is going away. Settings are
// written while the editor still exists, and the screen box is detached before the editor is freed
// so it keeps no pointer to it.
TMainForm::~TMainForm() {
  qApp->removeEventFilter(this);
  editor_->WriteSettings();
  screenBox_->afterMouseUp = nullptr;
  screenBox_->SetEditor(nullptr);
  editor_.reset();
}

// Row 0 holds the side column, the drawing surface and the vertical strip. Row 1 is the horizontal
// strip across all three columns, and only the surface's column and row stretch.
void TMainForm::CreateWidgets() {
  auto* client = new QWidget(this);
  client->setObjectName("ClientArea");
  auto* grid = new QGridLayout(client);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(0);

  sidePanel_ = new QWidget(client);
  sidePanel_->setObjectName("SidePanel");
  sidePanel_->setFixedWidth(kButtonSize);
  auto* column = new QVBoxLayout(sidePanel_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // Exclusive, so checking one tool unchecks the one before; SetToolButtonDown depends on this.
  toolGroup_ = new QButtonGroup(this);
  toolGroup_->setExclusive(true);
  for (const ToolButtonDef& d : kToolButtons) {
    QToolButton* b = MakeButton(sidePanel_, d.name, d.hint, ToolIcon(d.button));
    b->setCheckable(true);
    toolGroup_->addButton(b);
    column->addWidget(b);
    // toolButtons_ is indexed by the enum value, which PlaceToolPanel and SetToolButtonDown use.
    toolButtons_[static_cast<size_t>(d.button)] = b;
    const ToolButton which = d.button;
    // The tool is captured by value so each button reports its own.
    connect(b, &QToolButton::clicked, this, [this, which] { ToolButtonClicked(which); });
  }
  // Keeps the buttons packed at the top of the column.
  column->addStretch(1);

  screenBox_ = new ScreenBox(client);

  auto* verPanel = new QWidget(client);
  verPanel->setObjectName("VerPanel");
  verPanel->setFixedWidth(kScrollStrip);
  verScrollBar_ = MakeScrollBar(Qt::Vertical, verPanel, "VerScrollBar");
  auto* verLayout = new QHBoxLayout(verPanel);
  verLayout->setContentsMargins(0, 0, 0, 0);
  verLayout->addWidget(verScrollBar_);

  // Goes through RunCommand like a menu entry, so a running gesture ends first.
  auto* horPanel = new HorPanel(client, [this] { RunCommand(&TMainForm::ZoomAllCommand); });
  horScrollBar_ = MakeScrollBar(Qt::Horizontal, horPanel, "HorScrollBar");
  horPanel->SetBar(horScrollBar_);

  // One loop wires both bars; the flag captured in each lambda tells the handlers which one fired.
  for (QScrollBar* bar : {horScrollBar_, verScrollBar_}) {
    const bool horizontal = bar == horScrollBar_;
    connect(bar, &QScrollBar::actionTriggered, this, [this, horizontal](int a) { ScrollBarAction(horizontal, a); });
    connect(bar, &QScrollBar::sliderReleased, this, [this, horizontal] { ScrollBarReleased(horizontal); });
  }

  grid->addWidget(sidePanel_, 0, 0);
  grid->addWidget(screenBox_, 0, 1);
  grid->addWidget(verPanel, 0, 2);
  grid->addWidget(horPanel, 1, 0, 1, 3);
  grid->setColumnStretch(1, 1);
  grid->setRowStretch(0, 1);
  setCentralWidget(client);

  // The tool panel floats over the drawing surface beside ToolButton.
  toolPanel_ = new QFrame(client);
  toolPanel_->setObjectName("ToolPanel");
  static_cast<QFrame*>(toolPanel_)->setFrameStyle(QFrame::Panel | QFrame::Raised);
  // The panel paints its own background, so the plan does not show through it.
  toolPanel_->setAutoFillBackground(true);
  auto* row = new QHBoxLayout(toolPanel_);
  row->setContentsMargins(1, 1, 1, 1);
  row->setSpacing(0);
  for (const PanelButtonDef& d : kPanelButtons) {
    QToolButton* b = MakeButton(toolPanel_, d.name, d.hint, PanelIcon(d.button));
    row->addWidget(b);
    const Editor::PanelButton which = d.button;
    connect(b, &QToolButton::clicked, this, [this, which] {
      editor_->PanelButtonPressed(which);
      MainMenueEnableEntry();
    });
  }
  // Hidden until the editor asks for it through ShowToolPanel.
  toolPanel_->hide();

  // A minimum width of 1 lets a long status text be cut off instead of widening the window.
  statusText_ = new QLabel;
  statusText_->setObjectName("StatusBar");
  statusText_->setMinimumWidth(1);
  mouseInfo_ = MakePanel("MouseInfoPanel", "Mauskoordinaten", 130);
  // A fixed-width font keeps the coordinates at the same width as they change.
  mouseInfo_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  trackInfo_ = MakePanel("TrackInfoPanel", "selektiertes Gleis", 110);
  bibInfo_ = MakePanel("BibInfoPanel", "selektierte Bibliothek", 110);
  statusBar()->setSizeGripEnabled(false);
  statusBar()->addWidget(statusText_, 1);
  statusBar()->addPermanentWidget(mouseInfo_);
  statusBar()->addPermanentWidget(trackInfo_);
  statusBar()->addPermanentWidget(bibInfo_);
}

// adjustSize runs first so the panel has its real size. It is then moved to the tool button's
// top-right corner in the central widget's coordinates, its parent's, and raised over the drawing
// surface.
void TMainForm::PlaceToolPanel() {
  QToolButton* tool = toolButtons_[static_cast<size_t>(ToolButton::Tool)];
  toolPanel_->adjustSize();
  const QPoint at = tool->mapTo(centralWidget(), QPoint(tool->width(), 0));
  toolPanel_->move(at);
  toolPanel_->raise();
}

// Layers, options and printing open dialogs, so they go through RunCommand. Every other tool goes
// straight to the editor with rendering held, so the switch is drawn once.
void TMainForm::ToolButtonClicked(ToolButton b) {
  switch (b) {
    case ToolButton::Layer: RunCommand(&TMainForm::LayersCommand); return;
    case ToolButton::Option: RunCommand(&TMainForm::OptionsCommand); return;
    case ToolButton::Printer: RunCommand(&TMainForm::PrinterButtonCommand); return;
    default:
      screenBox_->HoldRenders();
      editor_->ToolButtonPressed(b);
      screenBox_->ReleaseRenders();
      MainMenueEnableEntry();
      return;
  }
}

// Rendering is held while the command runs and released after it, so the changes it makes are
// drawn once at the end. Then the menu entries are worked out again.
void TMainForm::RunCommand(void (TMainForm::*command)()) {
  // A key or menu entry while a button is held on the plan: the gesture ends in its own mode first.
  screenBox_->HoldRenders();
  editor_->EndGesture();
  (this->*command)();
  screenBox_->ReleaseRenders();
  MainMenueEnableEntry();
  // No control keeps the focus, so the next key goes to the window's key handler.
  if (QWidget* focused = QApplication::focusWidget(); focused && focused->window() == this) focused->clearFocus();
}

// Like RunCommand, but for a command the editor runs by name, and without ending a gesture first.
void TMainForm::RunCoreCommand(const std::string& name) {
  screenBox_->HoldRenders();
  editor_->RunCommand(name);
  screenBox_->ReleaseRenders();
  MainMenueEnableEntry();
  if (QWidget* focused = QApplication::focusWidget(); focused && focused->window() == this) focused->clearFocus();
}

// Returns whether the editor took the key; false lets the key go on to its widget.
bool TMainForm::CoreKey(EditorKey key) {
  screenBox_->HoldRenders();
  const bool handled = editor_->KeyDown(key);
  screenBox_->ReleaseRenders();
  MainMenueEnableEntry();
  return handled;
}

// Puts the current track and library back into their status panels, for example after a dialog.
void TMainForm::ShowInfoPanels() {
  SetTrackInfo(editor_->CurrentTrack);
  SetLibraryInfo(editor_->Settings.CurrentLibrary);
}

// --- events ----------------------------------------------------------------------------------

bool TMainForm::event(QEvent* e) {
  // Hints of menu entries and controls go to the status text, not over the status panels.
  if (e->type() == QEvent::StatusTip) {
    // The pointer leaving a control sends an empty hint: what the editor said comes back.
    const QString tip = static_cast<QStatusTipEvent*>(e)->tip();
    // baseStatus_ holds the editor's last text, kept by SetStatusText for this purpose.
    statusText_->setText(tip.isEmpty() ? baseStatus_ : tip);
    return true;
  }
  return QMainWindow::event(e);
}

bool TMainForm::eventFilter(QObject* watched, QEvent* e) {
  // editor_ is empty while the Editor is built and after the destructor frees it, so no key
  // reaches it then. A true result from HandleKey swallows the key.
  if (e->type() == QEvent::KeyPress && editor_) return HandleKey(watched, static_cast<QKeyEvent*>(e));
  // Never swallows the override, so the toolkit's shortcut look-up still follows.
  if (e->type() == QEvent::ShortcutOverride && editor_) ShortcutComing(watched, static_cast<QKeyEvent*>(e));
  return false;
}

void TMainForm::ShortcutComing(QObject* watched, QKeyEvent* e) {
  // The toolkit looks up a shortcut only after this event, and passes over a disabled entry. An
  // entry greyed when its menu was last open (paste before anything was copied) would swallow its
  // key until the menu opened again, so its state is worked out afresh for the key.
  auto* target = qobject_cast<QWidget*>(watched);
  // The same guard as in HandleKey: only keys for this window while no popup or modal dialog is
  // open.
  if (!target || target->window() != this || QApplication::activePopupWidget() || QApplication::activeModalWidget())
    return;
  // A key of the number pad stands for its plain key, as the toolkit's look-up takes it.
  const QKeyCombination keys(e->modifiers() & ~Qt::KeypadModifier, Qt::Key(e->key()));
  // Only the edit entries' keys cause this work; every other key leaves the menu as it is.
  if (IsEditShortcut(QKeySequence(keys))) WorkOutEditEntries();
}

// Plain keys become editor keys or commands. A true result means the key was used and goes no
// further.
bool TMainForm::HandleKey(QObject* watched, QKeyEvent* e) {
  // Only keys meant for this window; dialogs and open menus keep theirs.
  auto* target = qobject_cast<QWidget*>(watched);
  if (!target || target->window() != this || QApplication::activePopupWidget() || QApplication::activeModalWidget())
    return false;
  // Shift is ignored so a key reads the same with or without it. On a keyboard where "+" needs
  // Shift, Shift+Plus still gives '+'.
  const Qt::KeyboardModifiers mods = e->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
  if (mods != Qt::NoModifier) return false;  // combinations with Ctrl or Alt belong to the menu

  // A scroll bar with the focus scrolls by its arrow and page keys.
  if (target == horScrollBar_ || target == verScrollBar_) {
    // Only these six keys scroll. Any other key falls through to the common handling below. The
    // rest value is passed because the bar never moves from its rest for a key.
    switch (e->key()) {
      case Qt::Key_Up: editor_->VerScroll(ScrollEvent::LineBack, kScrollRest); return true;
      case Qt::Key_PageUp: editor_->VerScroll(ScrollEvent::PageBack, kScrollRest); return true;
      case Qt::Key_Down: editor_->VerScroll(ScrollEvent::LineForward, kScrollRest); return true;
      case Qt::Key_PageDown: editor_->VerScroll(ScrollEvent::PageForward, kScrollRest); return true;
      case Qt::Key_Left: editor_->HorScroll(ScrollEvent::LineBack, kScrollRest); return true;
      case Qt::Key_Right: editor_->HorScroll(ScrollEvent::LineForward, kScrollRest); return true;
      default: break;
    }
  }

  // Letters and the zoom keys become one character for the editor; its answer decides whether the
  // key is used.
  char key = 0;
  switch (e->key()) {
    case Qt::Key_S: key = 'S'; break;
    case Qt::Key_D: key = 'D'; break;
    case Qt::Key_E: key = 'E'; break;
    case Qt::Key_X: key = 'X'; break;
    case Qt::Key_Plus:
    case Qt::Key_Equal: key = '+'; break;
    case Qt::Key_Minus:
    case Qt::Key_Underscore: key = '-'; break;
    case Qt::Key_Home: key = 'H'; break;
    // Same path as a click on the ruler button.
    case Qt::Key_L: ToolButtonClicked(ToolButton::Ruler); return true;
    // Function keys for commands always count as used.
    case Qt::Key_F1: RunCommand(&TMainForm::HelpCommand); return true;
    case Qt::Key_F3: RunCommand(&TMainForm::RedrawCommand); return true;
    case Qt::Key_F4: RunCommand(&TMainForm::LayersCommand); return true;
    case Qt::Key_F5: RunCommand(&TMainForm::OptionsCommand); return true;
    case Qt::Key_F7: RunCommand(&TMainForm::ConnectCommand); return true;
    case Qt::Key_F8: RunCommand(&TMainForm::DisconnectCommand); return true;
    case Qt::Key_F9: RunCommand(&TMainForm::ChangeConnectionCommand); return true;
    case Qt::Key_F10: RunCommand(&TMainForm::TrackCommand); return true;
    case Qt::Key_F11: RunCommand(&TMainForm::SymbolCommand); return true;
    case Qt::Key_F12: RunCommand(&TMainForm::TextCommand); return true;
    // These keys go to the editor as named keys, and its answer decides whether they are used.
    case Qt::Key_F2: return CoreKey(EditorKey::F2);
    case Qt::Key_F6: return CoreKey(EditorKey::F6);
    case Qt::Key_Return:
    case Qt::Key_Enter: return CoreKey(EditorKey::Enter);
    case Qt::Key_Escape: return CoreKey(EditorKey::Escape);
    default: return false;
  }
  // Reached only for the characters set above; every other key has already returned.
  return editor_->KeyPressed(key);
}

// The start runs on the first show only. shownOnce_ stops a later show, such as after minimizing,
// from starting the plan again.
void TMainForm::showEvent(QShowEvent* e) {
  QMainWindow::showEvent(e);
  if (shownOnce_) return;
  shownOnce_ = true;
  // After the first layout, so the plan is fitted to the surface the user sees.
  QTimer::singleShot(0, this, [this] {
    // Loading fits the view and the start asks for a picture again: the plan is drawn once, at the end.
    screenBox_->HoldRenders();
    // The command-line arguments kept by the constructor are handed over only now.
    editor_->FirstActivate(arguments_);
    screenBox_->ReleaseRenders();
    // The loaded plan can change what the menu allows.
    MainMenueEnableEntry();
    // Start-up measurement: time from the start of the process to the first painted plan, then quit.
    if (qEnvironmentVariableIsSet("ZEFKON_STARTUP_PROBE")) {
      // repaint paints at once rather than scheduling, so the time is taken after the picture
      // exists.
      screenBox_->repaint();
      // Prints -1 when the process start time cannot be read.
      std::fprintf(stderr, "erstes Bild nach %lld ms\n", MillisecondsSinceProcessStart());
      QCoreApplication::quit();
    }
  });
}

// CloseQuery may ask about unsaved changes; ignoring the event keeps the window open.
void TMainForm::closeEvent(QCloseEvent* e) {
  if (editor_->CloseQuery())
    e->accept();
  else
    e->ignore();
}

// Arrow and page clicks turn into one editor step each. Other actions are passed on as Other.
void TMainForm::ScrollBarAction(bool horizontal, int action) {
  ScrollEvent event = ScrollEvent::Other;
  switch (action) {
    case QAbstractSlider::SliderSingleStepSub: event = ScrollEvent::LineBack; break;
    case QAbstractSlider::SliderSingleStepAdd: event = ScrollEvent::LineForward; break;
    case QAbstractSlider::SliderPageStepSub: event = ScrollEvent::PageBack; break;
    case QAbstractSlider::SliderPageStepAdd: event = ScrollEvent::PageForward; break;
    case QAbstractSlider::SliderMove: return;  // the thumb follows the mouse until it is released
    default: break;
  }
  QScrollBar* bar = horizontal ? horScrollBar_ : verScrollBar_;
  // actionTriggered reports the position after the action is applied but before the value changes.
  // With the default steps of 1 and 10, a line step forward gives 51 and a page step forward gives
  // 60.
  if (horizontal)
    editor_->HorScroll(event, bar->sliderPosition());
  else
    editor_->VerScroll(event, bar->sliderPosition());
  // The bars carry no state: the step is applied to the view, the bar returns to rest.
  bar->setSliderPosition(kScrollRest);
}

// A dragged thumb reports where it was let go on the 0 to 100 scale, for example 80 for 30 past
// the rest. setValue then returns the bar to rest.
void TMainForm::ScrollBarReleased(bool horizontal) {
  QScrollBar* bar = horizontal ? horScrollBar_ : verScrollBar_;
  const int position = bar->sliderPosition();
  if (horizontal)
    editor_->HorScroll(ScrollEvent::ThumbReleased, position);
  else
    editor_->VerScroll(ScrollEvent::ThumbReleased, position);
  bar->setValue(kScrollRest);
}

// --- EditorHost ----------------------------------------------------------------------------------

QueryAnswer TMainForm::AskYesNoCancel(const std::string& text) {
  // German button texts. Yes is the default and Escape means cancel; any other way to close the
  // box also counts as cancel.
  QMessageBox box(QMessageBox::Question, kTitle, Q(text), QMessageBox::NoButton, this);
  QPushButton* yes = box.addButton("&Ja", QMessageBox::YesRole);
  QPushButton* no = box.addButton("&Nein", QMessageBox::NoRole);
  QPushButton* cancel = box.addButton("&Abbrechen", QMessageBox::RejectRole);
  box.setDefaultButton(yes);
  box.setEscapeButton(cancel);
  box.exec();
  if (box.clickedButton() == yes) return QueryAnswer::Yes;
  if (box.clickedButton() == no) return QueryAnswer::No;
  return QueryAnswer::Cancel;
}

// Overwrite maps to Yes and saving under another name to No; callers read the answer that way.
QueryAnswer TMainForm::AskOverwriteChanged(const std::string& text) {
  QMessageBox box(QMessageBox::Warning, kTitle, Q(text), QMessageBox::NoButton, this);
  box.setObjectName("ChangedOnDiskBox");
  // The destructive role marks overwriting as the choice that loses the version on disk.
  QPushButton* overwrite = box.addButton("Ü&berschreiben", QMessageBox::DestructiveRole);
  QPushButton* saveAs = box.addButton("&Unter anderem Namen speichern…", QMessageBox::AcceptRole);
  QPushButton* cancel = box.addButton("&Abbrechen", QMessageBox::RejectRole);
  // Nothing is lost by the default: the other version stays, this one gets a name of its own.
  box.setDefaultButton(saveAs);
  box.setEscapeButton(cancel);
  box.exec();
  if (box.clickedButton() == overwrite) return QueryAnswer::Yes;
  if (box.clickedButton() == saveAs) return QueryAnswer::No;
  return QueryAnswer::Cancel;
}

// Errors, warnings and info use the same box with a single OK button that is also the default.
void TMainForm::ShowError(const std::string& text) {
  QMessageBox box(QMessageBox::Critical, kTitle, Q(text), QMessageBox::NoButton, this);
  box.setDefaultButton(box.addButton("OK", QMessageBox::AcceptRole));
  box.exec();
}

void TMainForm::ShowWarning(const std::string& text) {
  QMessageBox box(QMessageBox::Warning, kTitle, Q(text), QMessageBox::NoButton, this);
  box.setDefaultButton(box.addButton("OK", QMessageBox::AcceptRole));
  box.exec();
}

void TMainForm::ShowInfo(const std::string& text) {
  QMessageBox box(QMessageBox::Information, kTitle, Q(text), QMessageBox::NoButton, this);
  box.setDefaultButton(box.addButton("OK", QMessageBox::AcceptRole));
  box.exec();
}

// Each dialog of this kind is made at first use, parented to the window, and reused on later
// calls.
bool TMainForm::AskTextEntry(std::string& text, std::string& size) {
  if (!textDialog_) textDialog_ = new TTextDialog(this);
  return textDialog_->Execute(text, size);
}

ClearanceChoice TMainForm::AskClearanceProfile(ClearanceVehicle& vehicle, bool routeEmpty) {
  if (!lichtraumDialog_) lichtraumDialog_ = new TLichtraumDlg(this);
  return lichtraumDialog_->Execute(vehicle, routeEmpty);
}

bool TMainForm::AskBaseboard(BaseboardValues& values) {
  if (!deskDialog_) deskDialog_ = new TDeskDlg(this);
  return deskDialog_->Execute(values);
}

bool TMainForm::AskMoveBy(std::string& dx, std::string& dy) {
  if (!moveByDialog_) moveByDialog_ = new TMoveByDlg(this);
  return moveByDialog_->Execute(dx, dy);
}

bool TMainForm::AskRotateBy(std::string& angle, bool& aboutBox) {
  if (!rotateByDialog_) rotateByDialog_ = new TRotateByDlg(this);
  return rotateByDialog_->Execute(angle, aboutBox);
}

void TMainForm::ShowProperties(const std::string& text) {
  if (!propertiesDialog_) propertiesDialog_ = new TPropertiesDlg(this);
  propertiesDialog_->Execute(text);
}

bool TMainForm::RunCloseDialog(CloseRequest& request) {
  if (!closeDialog_) closeDialog_ = new TZefCloseDlg(this);
  return closeDialog_->Execute(request);
}

// Open and insert return through the preview dialog. Import uses the plain file dialog and sets
// dialogDir to the chosen file's folder with a trailing slash.
bool TMainForm::ChoosePlanFile(FilePurpose purpose, std::string& dialogDir, std::string& fileName) {
  if (purpose != FilePurpose::Import) {
    // Open and insert show the plans of a folder with a preview.
    if (!prevOpenDialog_) prevOpenDialog_ = new TPrevOpenDlg(this);
    // The preview draws with the plan's layers and the current drawing mode, name size and text
    // size.
    PreviewDisplay display{editor_->Layers, editor_->Settings.DrawMode, editor_->Settings.NameSize,
                           editor_->Settings.TextSize};
    return prevOpenDialog_->Execute(dialogDir, fileName, display);
  }
  // Plans of the older program come through the plain file dialog.
  const QString chosen = QFileDialog::getOpenFileName(this, QString::fromUtf8(Editor::kImportTitle),
                                                      FromFileBytes(dialogDir), QtFileFilter(Editor::kImportFilter));
  if (chosen.isEmpty()) return false;
  fileName = FileBytes(chosen);
  // The trailing slash matches the folder form the editor hands in.
  dialogDir = FileBytes(QFileInfo(chosen).absolutePath()) + "/";
  return true;
}

// Both library choices use the same dialog; its help button opens this window's help.
TBibselDlg& TMainForm::Bibsel() {
  if (!bibselDialog_) {
    bibselDialog_ = new TBibselDlg(this);
    bibselDialog_->onHelp = [this](int topic) { OpenHelp(topic); };
  }
  return *bibselDialog_;
}

bool TMainForm::ChooseTrackPiece(std::string& trackLibraryDir, std::string& currentLibrary, std::string& currentTrack,
                                 const std::string& programDir) {
  return Bibsel().ExecuteTrack(trackLibraryDir, currentLibrary, currentTrack, programDir);
}

bool TMainForm::ChooseSymbolPiece(std::string& symbolLibraryDir, const std::string& currentSymbolLibrary,
                                  std::string& currentSymbol, const std::string& programDir) {
  return Bibsel().ExecuteSymbol(symbolLibraryDir, currentSymbolLibrary, currentSymbol, programDir);
}

// Cancelling or an empty selection returns false and leaves fileName as it was.
bool TMainForm::ChooseSaveFile(const std::string& startDir, std::string& fileName) {
  QFileDialog dialog(this, "Gleisplan speichern unter", FromFileBytes(startDir), QtFileFilter(Editor::kPlanFilter));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  // A name typed without an ending gets ".glp".
  dialog.setDefaultSuffix("glp");
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  fileName = FileBytes(dialog.selectedFiles().first());
  return true;
}

// The override cursor is a stack. busy_ makes sure there is one push however often busy is set, so
// one restore balances it. Any other slot ends the busy state and sets that slot's cursor on the
// surface.
void TMainForm::SetCursor(int slot) {
  if (slot == kCursorBusy) {
    // Set at once, even while the program is busy and paints nothing.
    if (!busy_) QApplication::setOverrideCursor(Qt::WaitCursor);
    busy_ = true;
    return;
  }
  if (busy_) QApplication::restoreOverrideCursor();
  busy_ = false;
  screenBox_->setCursor(SlotCursor(slot));
}

// The text is kept as baseStatus_ so event() can bring it back after a hint.
void TMainForm::SetStatusText(const std::string& text) {
  baseStatus_ = Q(text);
  statusText_->setText(baseStatus_);
  FitStatusFields();
}
// The mouse panel has a fixed minimum width and does not change the others.
void TMainForm::SetMouseInfo(const std::string& text) { mouseInfo_->setText(Q(text)); }
void TMainForm::SetTrackInfo(const std::string& text) {
  trackInfo_->setText(Q(text));
  FitStatusFields();
}
// The full name is kept for the tooltip; the label itself may show it cut short.
void TMainForm::SetLibraryInfo(const std::string& text) {
  libraryName_ = Q(text);
  bibInfo_->setToolTip(libraryName_.isEmpty() ? QStringLiteral("selektierte Bibliothek")
                                              : QStringLiteral("selektierte Bibliothek: ") + libraryName_);
  FitStatusFields();
}

// Gives the library panel the room that the status text and the other panels leave. Example: width
// 800, other panels 240, prompt 300 and spacing 24 leave 236; a name needing 150 gets clamp(236,
// 40, 150) = 150, and a window leaving only 20 still gets 40.
void TMainForm::FitStatusFields() {
  // Returns at once while the panels do not exist yet.
  if (!bibInfo_) return;
  constexpr int kMinLibraryWidth = 40, kUsualLibraryWidth = 110;
  // Frame, the label's margins and the status bar's spacing between its fields.
  const int padding = 2 * bibInfo_->frameWidth() + 8;
  const int spacing = 4 * 6;
  const int wanted = bibInfo_->fontMetrics().horizontalAdvance(libraryName_) + padding;
  const int prompt = statusText_->fontMetrics().horizontalAdvance(statusText_->text()) + 8;
  const int others = mouseInfo_->sizeHint().width() + trackInfo_->sizeHint().width();
  const int room = width() - others - prompt - spacing;
  const int field = std::clamp(room, kMinLibraryWidth, std::max(kUsualLibraryWidth, wanted));
  // Equal minimum and maximum fix the width, so the status bar cannot stretch the panel.
  bibInfo_->setMinimumWidth(field);
  bibInfo_->setMaximumWidth(field);
  // A name longer than the field is cut at the right with an ellipsis.
  bibInfo_->setText(bibInfo_->fontMetrics().elidedText(libraryName_, Qt::ElideRight, field - padding));
}

void TMainForm::resizeEvent(QResizeEvent* e) {
  QMainWindow::resizeEvent(e);
  FitStatusFields();
}

// setChecked sends no clicked signal, so the editor setting its own tool does not run
// ToolButtonClicked again.
void TMainForm::SetToolButtonDown(ToolButton button) { toolButtons_[static_cast<size_t>(button)]->setChecked(true); }

void TMainForm::ShowToolPanel(bool shown) {
  // The panel is placed before it is shown, so it appears beside the tool button.
  if (shown) PlaceToolPanel();
  // The tool button stays usable: a second click closes the panel.
  toolPanel_->setVisible(shown);
}

void TMainForm::RequestRepaint() {
  screenBox_->Repaint();
  // Every edit, load and undo asks for the picture: the caption follows the plan with it.
  UpdateCaption();
}

// "[*]" is where the toolkit puts its modified marker while setWindowModified is true; a plan
// without a file shows "Unbenannt". editor_ is checked because this can run before the editor is
// set.
void TMainForm::UpdateCaption() {
  if (!editor_) return;
  const QString name = editor_->PlanFileName.empty()
                           ? QStringLiteral("Unbenannt")
                           : QFileInfo(FromFileBytes(editor_->PlanFileName)).fileName();
  setWindowTitle(kTitle + QStringLiteral(" – ") + name + QStringLiteral("[*]"));
  setWindowModified(editor_->Modified);
}

// update only schedules a paint of the surface; RequestRepaint asks the screen box to draw the
// plan again.
void TMainForm::RequestUpdate() { screenBox_->update(); }

// Without an open layer dialog there are no labels to recolour.
void TMainForm::LayerColorsChanged() {
  if (layerDialog_) layerDialog_->SetLabelColors(editor_->Layers.LayerColors);
}

// No arguments are passed; false means the program could not be started.
bool TMainForm::StartProgram(const std::string& program, const std::string& workingDir) {
  return QProcess::startDetached(FromFileBytes(program), {}, FromFileBytes(workingDir));
}

void TMainForm::OpenHelp(int context) {
  // The help pages lie beside the program, one section per help context; the
  // program's own help window shows them, so help needs no web browser.
  if (!THelpWindow::ShowContext(context, this)) ShowError("Die Hilfe ist nicht installiert.");
}

// --- commands ------------------------------------------------------------------------------------

void TMainForm::NewPlanCommand() { editor_->NewPlan(); }
void TMainForm::OpenPlanCommand() { editor_->OpenPlan(); }
void TMainForm::SavePlanCommand() { editor_->SavePlan(); }
void TMainForm::SavePlanAsCommand() { editor_->SavePlanAs(); }
void TMainForm::InsertPlanCommand() { editor_->InsertPlan(); }
void TMainForm::ImportCommand() { editor_->ImportPlan(); }

// Changes the shared printer, so preview and printed lists use the new page.
void TMainForm::SetupPrinterCommand() {
  QPageSetupDialog dialog(printer_.get(), this);
  dialog.exec();
}

// close() goes through closeEvent, so unsaved changes are asked about there.
void TMainForm::ExitCommand() { close(); }
void TMainForm::ChangeLayerCommand() { editor_->ChangeLayerOfSelection(); }
void TMainForm::BendCommand() { editor_->PanelButtonPressed(Editor::PanelButton::Bend); }
void TMainForm::ConnectCommand() { editor_->PanelButtonPressed(Editor::PanelButton::Connect); }
void TMainForm::DisconnectCommand() { editor_->PanelButtonPressed(Editor::PanelButton::Disconnect); }
void TMainForm::ChangeConnectionCommand() { editor_->PanelButtonPressed(Editor::PanelButton::Turn); }
void TMainForm::TrackCommand() { editor_->ToolButtonPressed(ToolButton::Track); }
void TMainForm::SymbolCommand() { editor_->ToolButtonPressed(ToolButton::Graph); }
void TMainForm::TextCommand() { editor_->ToolButtonPressed(ToolButton::Text); }
// Also reached by a click on the strip beside the horizontal bar.
void TMainForm::ZoomAllCommand() { editor_->ZoomToPlan(); }
void TMainForm::ReduceCommand() { editor_->Reduce(); }
void TMainForm::EnlargeCommand() { editor_->Enlarge(); }
void TMainForm::ZoomPartCommand() { editor_->ToolButtonPressed(ToolButton::Zoom); }
// Goes through RequestRepaint, so the caption is brought up to date too.
void TMainForm::RedrawCommand() { RequestRepaint(); }
void TMainForm::TrackEditorCommand() { editor_->StartTrackEditor(); }
void TMainForm::TarnoviCommand() { editor_->StartTarnovi(); }

// Accepting the dialog marks the plan as changed, takes the fields into the settings, applies the
// shortcuts again, redraws and writes the settings at once. The arrow and the status panels come
// back whether or not the dialog was accepted.
void TMainForm::OptionsCommand() {
  editor_->ToolButtonPressed(ToolButton::Option);
  OptionFields fields = FillOptionFields(editor_->Settings);
  TOptionDialog dialog(this);
  if (dialog.Execute(fields)) {
    editor_->Modified = true;
    TakeOverOptionFields(fields, editor_->Settings);
    ApplyShortcuts();
    RequestRepaint();
    editor_->WriteSettings();
  }
  editor_->ToolButtonPressed(ToolButton::Cursor);
  ShowInfoPanels();
}

void TMainForm::LayersCommand() {
  // Leaves the connect mode, closes the tool panel and sets the arrow before the dialog opens.
  editor_->ToolButtonPressed(ToolButton::Layer);
  // Made once and reused, so LayerColorsChanged can reach it later.
  if (!layerDialog_) layerDialog_ = new TLayerDialog(this);
  layerDialog_->Execute(editor_->Layers);
  editor_->ToolButtonPressed(ToolButton::Cursor);
  // The dialog may have changed layers or their colours, so the plan is drawn again.
  RequestRepaint();
}

// Context 1 is the general help page.
void TMainForm::HelpCommand() { OpenHelp(1); }

// The text is rich text, so the tags format it in the box.
void TMainForm::AboutCommand() {
  QMessageBox::about(this, "Über Zefkon",
                     "<b>Zefkon 4</b><p>Gleisplanung für Modellbahnen: Gleise, Zubehör und Text auf acht Ebenen.");
}

}  // namespace zefkon
