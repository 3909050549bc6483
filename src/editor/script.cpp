// The scripted editor: a script reader and a host that answers dialogs from the script.
#include "editor/script.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "closing/gap_search.h"
#include "config/baseboard.h"
#include "config/settings.h"
#include "files/safe_write.h"
#include "model/cp1252.h"
#include "render/preview.h"

namespace zefkon {

namespace {

// Stands in for a window's drawing surface so the editor can run without one: every drawing call
// does nothing, and only the sizes are answered. Text width is counted as 6 pixels per byte, so
// "Gleis" measures 30 pixels, and a character stored in several bytes counts once per byte.
class BlankCanvas : public Canvas {
 public:
  // The starting size matches the 1000 by 750 the runner asks for first.
  int w = 1000, h = 750;
  void MoveTo(int, int) override {}
  void LineTo(int, int) override {}
  void SetPixel(int, int, TColor) override {}
  void Polygon(const PixelPoint*, int) override {}
  void TextOut(int, int, const std::string&) override {}
  int TextWidth(const std::string& text) override { return 6 * static_cast<int>(text.size()); }
  int TextHeight(const std::string&) override { return font.height; }
  PixelRect ClipRect() const override { return {0, 0, w, h}; }
  // A screen of 96 pixels per inch, square pixels.
  DeviceMetrics Metrics() const override { return {w * 25.4 / 96, h * 25.4 / 96, w, h}; }
};

// Resize only changes the size of the one canvas it owns and hands back that same object each
// time, so a pointer the editor's view already holds stays valid across resizes.
class BlankSurface : public ScriptSurface {
 public:
  Canvas* Resize(int w, int h) override {
    canvas_.w = w;
    canvas_.h = h;
    return &canvas_;
  }
  void Clear() override {}

 private:
  BlankCanvas canvas_;
};

// A word counts as a number only if strtod uses it up entirely, reports no range error and gives a
// finite value. "12" passes, "12x" fails because end stops at the x, "1e999" fails with ERANGE,
// and "nan" parses but is not finite. The empty check comes first because strtod would read "" as
// 0 with end already at the string's end, which would pass.
bool ParseNumber(const std::string& s, double& v) {
  if (s.empty()) return false;
  char* end = nullptr;
  // strtod only sets errno on failure, so a stale ERANGE left by an earlier call would otherwise
  // reject a valid number.
  errno = 0;
  v = std::strtod(s.c_str(), &end);
  return end == s.c_str() + s.size() && errno != ERANGE && std::isfinite(v);
}

// Takes any whole-valued number within lo..hi, so "3.0" and "1e2" give 3 and 100, while "2.5" is
// refused. The range check runs before the cast, so the cast never sees a value outside int.
bool ParseInt(const std::string& s, int& v, int lo, int hi) {
  double d;
  if (!ParseNumber(s, d) || d != std::floor(d) || d < lo || d > hi) return false;
  v = static_cast<int>(d);
  return true;
}

// Newlines become spaces so that each Print makes exactly one output line, even for multi-line
// dialog texts.
std::string OneLine(const std::string& text) {
  std::string s = text;
  for (char& c : s)
    if (c == '\n' || c == '\r') c = ' ';
  return s;
}

}  // namespace

std::unique_ptr<ScriptSurface> MakeBlankSurface() { return std::make_unique<BlankSurface>(); }

// --- the host ----------------------------------------------------------------------------------

void ScriptHost::Print(const char* prefix, const std::string& text) { out_ << prefix << ": " << OneLine(text) << '\n'; }

// Takes the front answer only when its kind matches this dialog. Otherwise the queue is left
// untouched, so an answer meant for a later dialog is not used up, and this dialog counts as
// cancelled.
std::optional<ScriptAnswer> ScriptHost::Take(const std::string& kind, const std::string& dialog) {
  if (!answers.empty() && answers.front().kind == kind) {
    ScriptAnswer a = std::move(answers.front());
    answers.pop_front();
    return a;
  }
  Print("note", "Dialog \"" + dialog + "\" ohne Antwort abgebrochen");
  return std::nullopt;
}

// Prints the question, then accepts a front answer of yes, no or cancel. Any other kind stays
// queued and the question counts as Cancel.
QueryAnswer ScriptHost::AskYesNoCancel(const std::string& text) {
  Print("message", text);
  if (!answers.empty()) {
    const std::string& k = answers.front().kind;
    // For any other kind, a is Cancel but is not returned, because the check below fails.
    const QueryAnswer a = k == "yes" ? QueryAnswer::Yes : k == "no" ? QueryAnswer::No : QueryAnswer::Cancel;
    if (k == "yes" || k == "no" || k == "cancel") {
      answers.pop_front();
      return a;
    }
  }
  Print("note", "Frage ohne Antwort abgebrochen");
  return QueryAnswer::Cancel;
}

bool ScriptHost::AskTextEntry(std::string& text, std::string& size) {
  const auto a = Take("text", "Text");
  if (!a) return false;
  // RunLine accepts "answer text" only with exactly two words, so both indices exist.
  text = a->words[0];
  size = a->words[1];
  return true;
}

// "answer move DX DY": the two fields typed as the words are, then OK.
bool ScriptHost::AskMoveBy(std::string& dx, std::string& dy) {
  // AnswerKnown lets "move" through only with two words, which the dialog's fields receive
  // unchanged.
  const auto a = Take("move", "Um Strecke verschieben");
  if (!a) return false;
  dx = a->words[0];
  dy = a->words[1];
  return true;
}

// "answer rotate ANGLE first|box": the angle typed, the centre chosen, then OK.
bool ScriptHost::AskRotateBy(std::string& angle, bool& aboutBox) {
  const auto a = Take("rotate", "Um Winkel drehen");
  if (!a) return false;
  angle = a->words[0];
  // AnswerKnown allows only "first" or "box" here, so anything other than "box" means first.
  aboutBox = a->words[1] == "box";
  return true;
}

// "answer properties": the sheet is printed line by line, then closed.
void ScriptHost::ShowProperties(const std::string& text) {
  // The answer is used up before anything is printed. Without one, the sheet is not shown at all.
  if (!Take("properties", "Eigenschaften")) return;
  std::size_t at = 0;
  // Prints one line per piece between '\n' characters. "a\n" prints only "a", because at then
  // reaches the end, while "a\n\nb" prints "a", an empty line and "b".
  while (at < text.size()) {
    const std::size_t nl = text.find('\n', at);
    const std::size_t end = nl == std::string::npos ? text.size() : nl;
    Print("properties", text.substr(at, end - at));
    at = end + 1;
  }
}

// "answer profile LENGTH WIDTH OVERHANG AXLE neu|profil|ende": the four fields typed and left in
// the dialog's order, then the button.
ClearanceChoice ScriptHost::AskClearanceProfile(ClearanceVehicle& vehicle, bool routeEmpty) {
  const auto a = Take("profile", "Lichtraumprofil");
  if (!a) return ClearanceChoice::Closed;
  // The four fields come from words 0 to 3 in the dialog's order, and the button comes from word
  // 4.
  vehicle.VehicleLength = ReadNumber(a->words[0]);
  vehicle.VehicleWidth = ReadNumber(a->words[1]);
  vehicle.AxleOverhang = ReadNumber(a->words[2]);
  vehicle.AxleDistance = ReadNumber(a->words[3]);
  const std::string& button = a->words[4];
  if (button == "neu") return ClearanceChoice::New;
  if (button == "ende") return ClearanceChoice::End;
  // Only "profil" is left here, since AnswerKnown allows just neu, profil and ende. With no route,
  // it closes the dialog instead of asking for the profile.
  if (routeEmpty) {
    Print("note", "\"Profil\" ist ohne Fahrstrecke gesperrt; Dialog geschlossen");
    return ClearanceChoice::Closed;
  }
  return ClearanceChoice::Profile;
}

// "answer baseboard SHAPE A B C D E erzeugen|abbrechen": the shape button, the five fields typed
// and left, then the button.
bool ScriptHost::AskBaseboard(BaseboardValues& values) {
  const auto a = Take("baseboard", "Grundplattenassistent");
  if (!a) return false;
  // AnswerKnown admits only the texts "1" to "4", so stoi gets a plain digit here.
  values.Shape = std::stoi(a->words[0]);
  for (size_t i = 0; i < 5; ++i) values.Values[i] = ReadNumber(a->words[i + 1]);
  // With "abbrechen", the typed fields are already written into values, but false is returned
  // without calling BuildBaseboard.
  if (a->words[6] != "erzeugen") return false;
  if (!BuildBaseboard(values)) {
    Print("note", "\"Erzeugen\" ist gesperrt: ein Maß der Form ist nicht größer als 0; Dialog abgebrochen");
    return false;
  }
  return true;
}

// "answer close "LINE"": the dialog "Schließen" runs its search to the end on its piece list (the
// library's closing list ticks and orders it), then LINE is selected and "Anwenden" pressed. A line
// the search does not list cannot be selected, so the dialog is cancelled and the lines it did list
// are noted. "answer cancel" closes it with "Abbrechen".
bool ScriptHost::RunCloseDialog(CloseRequest& request) {
  // The result is cleared first, so every return of false leaves it empty.
  request.result.clear();
  // A "cancel" answer is checked before Take. Take looks only for "close", so it would leave the
  // cancel queued and report the dialog as unanswered.
  if (!answers.empty() && answers.front().kind == "cancel") {
    answers.pop_front();
    return false;
  }
  const auto a = Take("close", "Schließen");
  if (!a) return false;
  // The search uses the request's two ends and tolerances and is run to completion before the
  // answer is compared.
  closing::SearchInput in;
  in.entries = closing::ReadTracks(request.libraryDir);
  in.a = {request.ax, request.ay, request.aAngle};
  in.b = {request.bx, request.by, request.bAngle};
  in.tolerances = {request.lengthTolerance, request.crossTolerance, request.angleTolerance};
  const closing::SearchOutput found = closing::StartSearch(in);
  // Script text is compared after converting it to CP1252, the form of the result lines. Lines are
  // converted back to UTF-8 when they are printed.
  const std::string wanted = Utf8ToCp1252(a->words[0]);
  for (const closing::ResultLine& r : found.lines)
    if (r.line == wanted) {
      request.result = wanted;
      return true;
    }
  std::string listed;
  // At most ten found lines are quoted in the note. With 14 found, the first ten are listed, then
  // "…", and the count reads 14.
  constexpr std::size_t kShown = 10;
  for (std::size_t i = 0; i < found.lines.size() && i < kShown; ++i)
    listed += (i ? " " : "") + std::string("\"") + Cp1252ToUtf8(found.lines[i].line) + "\"";
  if (found.lines.size() > kShown) listed += " …";
  Print("note", "Dialog \"Schließen\": \"" + a->words[0] + "\" ist kein Ergebnis der Suche (" +
                    std::to_string(found.lines.size()) + " gefunden" + (listed.empty() ? "" : ": " + listed) +
                    "); abgebrochen");
  return false;
}

// Open and Save both consume a "file" answer; the dialog name only appears in the note. A relative
// name is resolved against the process's current directory, and that file's folder, as
// FolderWithSlash gives it, becomes the dialog folder.
bool ScriptHost::ChoosePlanFile(FilePurpose, std::string& dialogDir, std::string& fileName) {
  const auto a = Take("file", "Öffnen");
  if (!a) return false;
  fileName = a->words[0];
  dialogDir = FolderWithSlash(std::filesystem::absolute(fileName).parent_path().string());
  return true;
}

bool ScriptHost::ChooseSaveFile(const std::string&, std::string& fileName) {
  const auto a = Take("file", "Speichern unter");
  if (!a) return false;
  fileName = a->words[0];
  return true;
}

// The library dialogs open at the piece a "track" or "symbol" line chose, and OK keeps it; without
// one they are cancelled, which leaves the mode as it was.
bool ScriptHost::ChooseTrackPiece(std::string&, std::string&, std::string& currentTrack, const std::string&) {
  // A piece chosen earlier by a "track" line counts as OK, and nothing is changed. Without one,
  // the dialog is cancelled without consuming any answer.
  if (!currentTrack.empty()) return true;
  Print("note", "Dialog \"Gleis auswählen\" abgebrochen (im Skript mit \"track\" wählen)");
  return false;
}

bool ScriptHost::ChooseSymbolPiece(std::string&, const std::string&, std::string& currentSymbol, const std::string&) {
  if (!currentSymbol.empty()) return true;
  Print("note", "Dialog \"Zubehör auswählen\" abgebrochen (im Skript mit \"symbol\" wählen)");
  return false;
}

// --- the runner --------------------------------------------------------------------------------

ScriptRunner::ScriptRunner(std::ostream& out, std::ostream& err, std::string programDir,
                           std::unique_ptr<ScriptSurface> surface)
    : out_(out), err_(err), host_(out), surface_(std::move(surface)) {
  // The editor starts on a 1000 by 750 canvas, with the view fitted to the plan square -100..100.
  editor_ = std::make_unique<Editor>(host_, surface_->Resize(1000, 750), std::move(programDir));
  editor_->View.FitWindow(-100, -100, 100, 100);
}

ScriptRunner::~ScriptRunner() = default;

bool ScriptRunner::SplitWords(const std::string& line, std::vector<std::string>& words, std::string& error) {
  words.clear();
  size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
    } else if (c == '#') {
      break;
    } else if (c == '"') {
      std::string text;
      ++i;
      bool closed = false;
      while (i < line.size()) {
        // A backslash before any other character, or at the end, is kept as is.
        if (line[i] == '\\' && i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\')) {
          text += line[i + 1];
          i += 2;
        } else if (line[i] == '"') {
          closed = true;
          ++i;
          break;
        } else {
          text += line[i++];
        }
      }
      if (!closed) {
        error = "Text ohne schließendes Anführungszeichen";
        return false;
      }
      words.push_back(text);
    } else {
      const size_t start = i;
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' && line[i] != '"') ++i;
      words.push_back(line.substr(start, i - start));
    }
  }
  return true;
}

// Lines are numbered from 1, and the first failing line ends the run. Its error goes to err_, and
// its status is returned: 2 for a mistake in the script, 1 for a failed write. Returns 0 when
// every line ran. The surface is repainted after each successful line.
int ScriptRunner::Run(std::istream& script) {
  std::string line, error;
  int number = 0;
  while (std::getline(script, line)) {
    ++number;
    int status = 0;
    if (!RunLine(line, error, status)) {
      err_ << "Zeile " << number << ": " << error << '\n';
      // Notes printed by earlier lines are flushed before the run ends.
      out_.flush();
      return status;
    }
    Repaint();
  }
  out_.flush();
  return 0;
}

// Paints only when the host asked for it. The flag is cleared before painting, so a request raised
// during Paint waits for the next line.
void ScriptRunner::Repaint() {
  if (!host_.repaintRequested) return;
  host_.repaintRequested = false;
  surface_->Clear();
  editor_->Paint();
}

PixelPoint ScriptRunner::ToPixel(double x, double y) const {
  PixelPoint p;
  editor_->View.WorldToScreen(x, y, p.x, p.y);
  return p;
}

// A move with no button held carries no modifiers. A held move repeats the button and modifiers of
// the last press, as a real drag would.
void ScriptRunner::MoveTo(double x, double y, bool held) {
  MouseEvent e;
  const PixelPoint p = ToPixel(x, y);
  e.x = p.x;
  e.y = p.y;
  if (held) {
    e.shift = heldMods_.shift;
    e.ctrl = heldMods_.ctrl;
    e.alt = heldMods_.alt;
    e.leftHeld = held_ == MouseButton::Left;
    e.rightHeld = held_ == MouseButton::Right;
    e.middleHeld = held_ == MouseButton::Middle;
  }
  editor_->MouseMove(e);
}

// The button and modifiers are kept for the moves and the release that follow.
void ScriptRunner::Press(double x, double y, MouseButton button, const MouseEvent& mods) {
  MouseEvent e = mods;
  const PixelPoint p = ToPixel(x, y);
  e.x = p.x;
  e.y = p.y;
  e.button = button;
  e.leftHeld = button == MouseButton::Left;
  e.rightHeld = button == MouseButton::Right;
  e.middleHeld = button == MouseButton::Middle;
  held_ = button;
  heldMods_ = mods;
  editor_->MouseDown(e);
}

// The release reports the held button with no button flags set, then marks nothing held, so a
// later "move" counts as unheld.
void ScriptRunner::Release(double x, double y) {
  MouseEvent e = heldMods_;
  const PixelPoint p = ToPixel(x, y);
  e.x = p.x;
  e.y = p.y;
  e.button = held_;
  e.leftHeld = e.rightHeld = e.middleHeld = false;
  held_ = MouseButton::None;
  editor_->MouseUp(e);
}

// The button defaults to left. Later words override earlier ones, and each modifier word adds its
// modifier. An unknown word sets error, but the loop goes on, so the message names the last
// unknown word. Callers then test error, which is empty on entry, because a line that failed
// earlier has already ended the run.
void ScriptRunner::Mouse(const std::vector<std::string>& w, size_t at, MouseButton& button, MouseEvent& mods,
                         std::string& error) {
  button = MouseButton::Left;
  mods = MouseEvent{};
  for (size_t i = at; i < w.size(); ++i) {
    if (w[i] == "left")
      button = MouseButton::Left;
    else if (w[i] == "right")
      button = MouseButton::Right;
    else if (w[i] == "middle")
      button = MouseButton::Middle;
    else if (w[i] == "shift")
      mods.shift = true;
    else if (w[i] == "ctrl")
      mods.ctrl = true;
    else if (w[i] == "alt")
      mods.alt = true;
    else
      error = "unbekannte Taste \"" + w[i] + "\" (left, right, middle, shift, ctrl, alt)";
  }
}

bool ScriptRunner::RunLine(const std::string& line, std::string& error, int& status) {
  // Every failure reports status 2 unless a write failure below sets 1.
  status = 2;
  std::vector<std::string> w;
  if (!SplitWords(line, w, error)) return false;
  // A blank or comment-only line succeeds and does nothing.
  if (w.empty()) return true;
  const std::string& cmd = w[0];
  Editor& ed = *editor_;
  const auto count = [&](size_t lo, size_t hi) {
    // Counts only the words after the command. w is not empty here, so w.size() - 1 cannot wrap
    // around.
    if (w.size() - 1 < lo || w.size() - 1 > hi) {
      error = "\"" + cmd + "\" erwartet " +
              (lo == hi ? std::to_string(lo) : std::to_string(lo) + " bis " + std::to_string(hi)) + " Angaben";
      return false;
    }
    return true;
  };
  // A path word must name something: an empty one would be taken for the current folder, or
  // not be a path at all.
  const auto paths = [&](size_t from, size_t to) {
    // Only words that exist are checked, so an optional path that was left out passes.
    for (size_t i = from; i <= to && i < w.size(); ++i) {
      if (!w[i].empty()) continue;
      error = "\"" + cmd + "\": ein leerer Pfad (\"\") ist kein Datei- oder Ordnername";
      return false;
    }
    return true;
  };
  std::vector<double> nums;
  // Assumes words from..from+n-1 exist. Every caller checks the word count before calling it,
  // relying on short-circuit evaluation.
  const auto numbers = [&](size_t from, size_t n) {
    nums.clear();
    for (size_t i = from; i < from + n; ++i) {
      double v;
      if (!ParseNumber(w[i], v)) {
        error = "\"" + w[i] + "\" ist keine Zahl";
        return false;
      }
      nums.push_back(v);
    }
    return true;
  };

  if (cmd == "start") {
    if (!count(0, 1) || !paths(1, 1)) return false;
    ed.Startup(SettingsFilePath());
    std::vector<std::string> args;
    // An optional plan file is passed to FirstActivate as its only argument.
    if (w.size() == 2) args.push_back(w[1]);
    ed.FirstActivate(args);
    started_ = true;
  } else if (cmd == "surface") {
    int sw, sh;
    if (!count(2, 2)) return false;
    if (!ParseInt(w[1], sw, 1, 32767) || !ParseInt(w[2], sh, 1, 32767)) {
      error = "Breite und Höhe sind ganze Zahlen von 1 bis 32767";
      return false;
    }
    double x1, y1, x2, y2;
    // The plan rectangle is read before the canvas changes size and set again afterwards, so the
    // same part of the plan fills the new size.
    ed.View.GetWindow(x1, y1, x2, y2);
    ed.View.SetCanvas(surface_->Resize(sw, sh));
    ed.View.SetWindow(x1, y1, x2, y2);
    host_.repaintRequested = true;
  } else if (cmd == "window") {
    if (!count(4, 4) || !numbers(1, 4)) return false;
    if (!TScaleScreen::UsableWindow(nums[0], nums[1], nums[2], nums[3])) {
      error = "kein brauchbarer Ausschnitt";
      return false;
    }
    ed.View.SetWindow(nums[0], nums[1], nums[2], nums[3]);
    host_.repaintRequested = true;
  } else if (cmd == "track") {
    if (!count(2, 2) || !paths(1, 2)) return false;
    // The piece is named by the word plus ".sym", with the library folder made absolute. Symbols
    // use ".SYM" below.
    const TrackChoice c = TakeTrackChoice(w[2] + ".sym", std::filesystem::absolute(w[1]).string());
    ed.Settings.TrackLibraryDir = c.TrackLibraryDir;
    ed.Settings.CurrentLibrary = c.CurrentLibrary;
    ed.CurrentTrack = c.CurrentTrack;
  } else if (cmd == "symbol") {
    if (!count(2, 2) || !paths(1, 2)) return false;
    const SymbolChoice c = TakeSymbolChoice(w[2] + ".SYM", std::filesystem::absolute(w[1]).string());
    ed.Settings.SymbolLibraryDir = c.SymbolLibraryDir;
    ed.CurrentSymbol = c.CurrentSymbol;
  } else if (cmd == "do") {
    if (!count(1, 1)) return false;
    // An unknown name stops the script, while a known but disabled one is silently skipped.
    if (!ed.CommandKnown(w[1])) {
      error = "unbekannter Befehl \"" + w[1] + "\"";
      return false;
    }
    // A greyed entry does nothing, as a click on it.
    if (ed.CommandEnabled(w[1])) ed.RunCommand(w[1]);
  } else if (cmd == "key") {
    if (!count(1, 1)) return false;
    const std::string& k = w[1];
    static const std::pair<const char*, EditorKey> fkeys[] = {
        {"F2", EditorKey::F2},      {"F3", EditorKey::F3},   {"F4", EditorKey::F4},   {"F5", EditorKey::F5},
        {"F6", EditorKey::F6},      {"F7", EditorKey::F7},   {"F8", EditorKey::F8},   {"F9", EditorKey::F9},
        {"F10", EditorKey::F10},    {"F11", EditorKey::F11}, {"F12", EditorKey::F12}, {"Enter", EditorKey::Enter},
        {"Del", EditorKey::Delete},  {"Escape", EditorKey::Escape},
    };
    bool done = false;
    for (const auto& [name, key] : fkeys)
      if (k == name) {
        // A key the editor leaves to the window's dialogs is noted and skipped, not treated as an
        // error.
        if (!ed.KeyDown(key)) host_.Print("note", "Taste " + k + " öffnet einen Dialog des Fensters; übergangen");
        done = true;
      }
    if (!done) {
      if (k == "Home")
        ed.KeyPressed('H');
      else if (k.size() == 1 && std::string("+-SDEXsdex").find(k[0]) != std::string::npos)
        ed.KeyPressed(k[0]);
      else {
        error = "unbekannte Taste \"" + k + "\"";
        return false;
      }
    }
  } else if (cmd == "press" || cmd == "click" || cmd == "doubleclick") {
    if (w.size() < 3 || !numbers(1, 2)) {
      // If a coordinate failed to parse, its own message is kept rather than overwritten.
      if (error.empty()) error = "\"" + cmd + "\" erwartet X Y";
      return false;
    }
    MouseButton button;
    MouseEvent mods;
    Mouse(w, 3, button, mods, error);
    if (!error.empty()) return false;
    const double x = nums[0], y = nums[1];
    // The pointer is moved to the point, unheld, before the press, as the pointer would be in the
    // window.
    MoveTo(x, y, false);
    Press(x, y, button, mods);
    if (cmd != "press") Release(x, y);
    // A double click becomes press, release, DoubleClick, press, release.
    if (cmd == "doubleclick") {
      // The toolkit tells of the double click, then delivers the second press.
      ed.DoubleClick();
      Press(x, y, button, mods);
      Release(x, y);
    }
  } else if (cmd == "move" || cmd == "release") {
    if (!count(2, 2) || !numbers(1, 2)) return false;
    if (cmd == "move")
      MoveTo(nums[0], nums[1], held_ != MouseButton::None);
    else
      Release(nums[0], nums[1]);
  } else if (cmd == "drag") {
    if (w.size() < 5 || !numbers(1, 4)) {
      if (error.empty()) error = "\"drag\" erwartet X1 Y1 X2 Y2";
      return false;
    }
    size_t at = 5;
    int steps = 10;
    // A fifth word that is a whole number from 1 to 100000 is taken as the step count. Any other
    // fifth word is read as a button or modifier word. "drag 0 0 10 0 5" moves through x = 2, 4,
    // 6, 8, 10, while "drag 0 0 10 0 right" takes 10 steps with the right button.
    if (w.size() > 5 && ParseInt(w[5], steps, 1, 100000)) at = 6;
    MouseButton button;
    MouseEvent mods;
    Mouse(w, at, button, mods, error);
    if (!error.empty()) return false;
    const double x1 = nums[0], y1 = nums[1], x2 = nums[2], y2 = nums[3];
    MoveTo(x1, y1, false);
    Press(x1, y1, button, mods);
    for (int i = 1; i <= steps; ++i) MoveTo(x1 + (x2 - x1) * i / steps, y1 + (y2 - y1) * i / steps, true);
    Release(x2, y2);
  } else if (cmd == "answer") {
    if (w.size() < 2) {
      error = "\"answer\" erwartet eine Antwort";
      return false;
    }
    const std::string& kind = w[1];
    // n counts the words after the kind.
    const size_t n = w.size() - 2;
    const auto need = [&](size_t k, const char* form) {
      if (n == k) return true;
      error = std::string("erwartet: answer ") + form;
      return false;
    };
    if (kind == "yes" || kind == "no" || kind == "cancel") {
      if (!need(0, "yes|no|cancel")) return false;
    } else if (kind == "text") {
      if (!need(2, "text \"TEXT\" GRÖSSE")) return false;
    } else if (kind == "file") {
      if (!need(1, "file \"DATEI\"") || !paths(2, 2)) return false;
    } else if (!AnswerKnown(kind, std::vector<std::string>(w.begin() + 2, w.end()), error)) {
      return false;
    }
    // The answer is only queued: it waits for the next dialog that takes its kind, in queue order.
    host_.answers.push_back({kind, std::vector<std::string>(w.begin() + 2, w.end())});
  } else if (cmd == "save") {
    if (!count(1, 1) || !paths(1, 1)) return false;
    // The plan settings are added to the list only for writing and removed again before the result
    // is checked, so the editor's list ends as it was whether or not the write succeeded.
    ed.AppendPlanSettings(ed.PlanList);
    const WriteStatus s = ed.PlanArchive.WritePlan(w[1], ed.PlanList);
    Editor::RemovePlanSettings(ed.PlanList);
    if (!s.ok) {
      error = s.message;
      status = 1;
      return false;
    }
  } else if (cmd == "shot") {
    if (!count(1, 1) || !paths(1, 1)) return false;
    // The surface is repainted after every line that asked for it; what was drawn onto it since
    // (the numbers of picked route ends, a rubber band) stays, as it does in the window.
    Repaint();
    // A failed save ends the run with status 1 and the surface's reason.
    std::string reason;
    if (!surface_->Save(w[1], reason)) {
      error = reason;
      status = 1;
      return false;
    }
  } else {
    error = "unbekannter Befehl \"" + cmd + "\"";
    return false;
  }
  return true;
}

// Answers of the dialogs that other parts of the editor bring; each says how many words it takes.
bool ScriptRunner::AnswerKnown(const std::string& kind, const std::vector<std::string>& w, std::string& error) {
  // Checked when the line is read, so a mistyped answer stops the script at its line.
  if (kind == "profile") {
    // Only the word count and the button are checked; the four fields are read by the host when
    // the dialog comes.
    if (w.size() == 5 && (w[4] == "neu" || w[4] == "profil" || w[4] == "ende")) return true;
    error = "erwartet: answer profile LÄNGE BREITE VERSATZ ACHSABSTAND neu|profil|ende";
    return false;
  }
  if (kind == "baseboard") {
    // The shape must be exactly one of the texts "1" to "4" ("01" is refused), and the last word
    // must be one of the two buttons.
    if (w.size() == 7 && (w[0] == "1" || w[0] == "2" || w[0] == "3" || w[0] == "4") &&
        (w[6] == "erzeugen" || w[6] == "abbrechen"))
      return true;
    error = "erwartet: answer baseboard 1|2|3|4 A B C D E erzeugen|abbrechen";
    return false;
  }
  if (kind == "move") {
    // The words are the fields' texts: what they say is the editor's to judge, as typed.
    if (w.size() == 2) return true;
    error = "erwartet: answer move DX DY";
    return false;
  }
  if (kind == "rotate") {
    if (w.size() == 2 && (w[1] == "first" || w[1] == "box")) return true;
    error = "erwartet: answer rotate WINKEL first|box";
    return false;
  }
  if (kind == "properties") {
    if (w.empty()) return true;
    error = "erwartet: answer properties";
    return false;
  }
  if (kind == "close") {
    // One word: the result line, usually quoted because it contains spaces.
    if (w.size() == 1) return true;
    error = "erwartet: answer close \"ZEILE\"";
    return false;
  }
  error = "unbekannte Antwort \"" + kind + "\"";
  return false;
}

}  // namespace zefkon
