// Track library tables: reading them, building their pieces and writing the library folder.
#include "files/library_builder.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <system_error>

#include "files/archive.h"
#include "files/folder_removal.h"
#include "files/safe_write.h"
#include "model/connect.h"
#include "model/cp1252.h"
#include "model/drawing.h"

namespace zefkon {

namespace fs = std::filesystem;

namespace {

// The four cells of the heading row, compared exactly and in this order by IsHeading; the first
// line that matches them ends the header entries and starts the piece rows.
constexpr const char* kHeading[] = {"Nummer", "Art", "Maße", "Bezeichnung"};
// Nothing on a layout is longer than 100 m; bigger numbers are typing errors.
constexpr double kMaxLength = 100000;
// Longest part number StemOk accepts; each stem becomes the base name of the "<stem>.sym" and
// "<stem>.TXT" files that BuildLibrary writes.
constexpr std::size_t kMaxStem = 8;
// The buffer beam of a buffer stop.
constexpr TColor kBufferColor = 128;
// Pits of turntables and transfer tables.
constexpr TColor kPitColor = 0x808080;

// One kind of piece as a table names it: the exact German text of its Art cell and the measure
// names its Maße cell may use, in the order Measures checks them for presence.
struct KindInfo {
  PieceKind kind;
  const char* name;
  std::vector<std::string> keys;
};

// Built once on first call as a function-local static and shared by reading, naming and error
// texts; Row matches the Art cell against name exactly, case included.
const std::vector<KindInfo>& Kinds() {
  static const std::vector<KindInfo> kinds = {
      {PieceKind::Straight, "Gerade", {"L"}},
      {PieceKind::Bumper, "Prellbock", {"L"}},
      {PieceKind::Flex, "Flexgleis", {"L"}},
      {PieceKind::Curve, "Bogen", {"R", "W"}},
      {PieceKind::SwitchLeft, "Weiche links", {"L", "R", "W"}},
      {PieceKind::SwitchRight, "Weiche rechts", {"L", "R", "W"}},
      {PieceKind::ThreeWay, "Dreiwegweiche", {"L", "R", "W"}},
      {PieceKind::CurvedSwitchLeft, "Bogenweiche links", {"R1", "W1", "L", "R2", "W2"}},
      {PieceKind::CurvedSwitchRight, "Bogenweiche rechts", {"R1", "W1", "L", "R2", "W2"}},
      {PieceKind::Crossing, "Kreuzung", {"L", "W"}},
      {PieceKind::TurnTable, "Drehscheibe", {"RB", "RA", "T", "N"}},
      {PieceKind::TransferTable, "Schiebebühne", {"L", "B", "S", "links", "rechts"}},
  };
  return kinds;
}

// Linear search; a kind not in the list falls back to the first entry, so PieceKindName then gives
// "Gerade" rather than failing.
const KindInfo& InfoOf(PieceKind kind) {
  for (const KindInfo& k : Kinds())
    if (k.kind == kind) return k;
  return Kinds().front();
}

// Strips only spaces and tabs at both ends; a '\r' or other whitespace stays, which is why
// ForEachTableRow removes a trailing '\r' itself before trimming.
std::string Trim(std::string_view s) {
  std::size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t')) --b;
  return std::string(s.substr(a, b - a));
}

// Wraps text in double quotes for messages; quotes inside it are left as they are.
std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

double Rad(double degrees) { return degrees * kPi / 180.0; }

// Directions of ends in [0, 2pi), with a turn that is a whole circle within rounding as 0.
double Direction(double a) {
  // fmod keeps the sign of a, so a turn of -pi/2 stays -pi/2 here and is lifted into range by the
  // next step to 3pi/2.
  a = std::fmod(a, kTwoPi);
  if (a < 0) a += kTwoPi;
  // Sums such as sweep + pi can land a hair below 2pi; such a value becomes 0 so one direction is
  // not stored in two ways.
  if (kTwoPi - a < 1e-12) a = 0;
  return a;
}

// Unit suffixes for RowInfoLines; the digits themselves come from FormatNumber.
std::string Mm(double v) { return FormatNumber(v) + " mm"; }
std::string Deg(double v) { return FormatNumber(v) + "°"; }

// Fills one LibraryTable from the table text in a single pass: name and value lines until the
// heading row, then one piece row per line. seen_ and stems_ carry state from line to line, so a
// reader serves one Read call.
class TableReader {
 public:
  // Holds a reference, so the table must outlive the reader; ParseLibraryTable empties it
  // beforehand.
  explicit TableReader(LibraryTable& table) : table_(table) {}

  // The lambda stays in header mode until a line's cells equal kHeading; CheckHeader runs once,
  // right there, so a missing header entry is reported at the heading's line. A table must end up
  // with at least one piece row.
  bool Read(std::string_view text, std::string& error) {
    if (!IsValidUtf8(text)) return Fail(0, "Die Tabelle ist nicht in UTF-8 geschrieben.", error);
    bool inRows = false;
    const bool ok = ForEachTableRow(text, [&](int lineNo, std::vector<std::string>& cells) {
      if (inRows) return Row(lineNo, cells, error);
      if (!IsHeading(cells)) return HeaderLine(lineNo, cells, error);
      inRows = true;
      return CheckHeader(lineNo, error);
    });
    // The first callback that returns false stops ForEachTableRow, so error holds only the first
    // problem found.
    if (!ok) return false;
    if (!inRows) return Fail(0, "Die Zeile mit den Spaltenköpfen \"Nummer, Art, Maße, Bezeichnung\" fehlt.", error);
    if (table_.rows.empty()) return Fail(0, "Die Tabelle enthält kein Gleis.", error);
    return true;
  }

 private:
  // Returns false in every case so callers can return it directly; a line of 0 or less leaves the
  // prefix out, e.g. Fail(7, "x", e) sets e to "Zeile 7: x".
  static bool Fail(int line, const std::string& message, std::string& error) {
    error = line > 0 ? "Zeile " + std::to_string(line) + ": " + message : message;
    return false;
  }

  // Compares cells already trimmed by ForEachTableRow with trailing empty cells dropped, so a
  // heading with a trailing tab still matches, while other spelling or case does not.
  static bool IsHeading(const std::vector<std::string>& cells) {
    if (cells.size() != 4) return false;
    for (std::size_t i = 0; i < 4; ++i)
      if (cells[i] != kHeading[i]) return false;
    return true;
  }

  // Each line before the heading must be exactly a name and a value. "Bibliothek" takes any text
  // as the title; the other allowed names set a field of table_.drawing to a number over 0 up to
  // 1000.
  bool HeaderLine(int lineNo, const std::vector<std::string>& cells, std::string& error) {
    if (cells.size() != 2)
      return Fail(lineNo, "Vor den Spaltenköpfen steht je Zeile ein Name und ein Wert, durch einen Tabulator getrennt.",
                  error);
    const std::string& key = cells[0];
    // A name given twice is refused rather than letting the later value win.
    if (seen_.count(key)) return Fail(lineNo, Quoted(key) + " steht doppelt.", error);
    seen_.insert(key);
    if (key == "Bibliothek") {
      table_.title = cells[1];
      return true;
    }
    // target points at the drawing field the name selects; for any other name the chain of ifs
    // leaves it null and the line is refused.
    double* target = nullptr;
    TrackDrawing& d = table_.drawing;
    if (key == "Schwellenbreite") target = &d.SleeperWidth;
    if (key == "Schwellenlänge") target = &d.SleeperLength;
    if (key == "Schwellenabstand") target = &d.SleeperSpacing;
    if (key == "Gleisbreite") target = &d.TrackWidth;
    if (key == "Schienenbreite") target = &d.RailWidth;
    if (key == "Endbalken") target = &d.BarLength;
    if (!target)
      return Fail(lineNo,
                  "Unbekannter Eintrag " + Quoted(key) +
                      " (erlaubt: Bibliothek, Schwellenbreite, Schwellenlänge, Schwellenabstand, Gleisbreite, "
                      "Schienenbreite, Endbalken).",
                  error);
    double v = 0;
    // !(v > 0) rejects zero, negatives and NaN together; ParseDecimal takes only plain decimals,
    // so "1e2" or "1,5" also fail here.
    if (!ParseDecimal(cells[1], v) || !(v > 0) || v > 1000)
      return Fail(lineNo,
                  Quoted(key) + " braucht eine Zahl über 0 bis 1000 mit Punkt als Dezimalzeichen, nicht " +
                      Quoted(cells[1]) + ".",
                  error);
    *target = v;
    return true;
  }

  // Runs once, when the heading row is met. Every entry except Endbalken is required; Endbalken
  // defaults to the sleeper length, which AddEnd uses as the bar length of every end.
  bool CheckHeader(int lineNo, std::string& error) {
    for (const char* key :
         {"Bibliothek", "Schwellenbreite", "Schwellenlänge", "Schwellenabstand", "Gleisbreite", "Schienenbreite"})
      if (!seen_.count(key)) return Fail(lineNo, "Vor den Spaltenköpfen fehlt der Eintrag " + Quoted(key) + ".", error);
    TrackDrawing& d = table_.drawing;
    // Written as !(a > b) so NaN also fails; e.g. Gleisbreite 16.5 with Schienenbreite 1 passes,
    // while 2 with 1 fails since 2 is not greater than 2.
    if (!(d.TrackWidth > 2 * d.RailWidth))
      return Fail(lineNo, "Die Gleisbreite muss größer sein als zwei Schienenbreiten.", error);
    if (!seen_.count("Endbalken")) d.BarLength = d.SleeperLength;
    return true;
  }

  // Checks one piece line in order: cell count, stem, kind, measures; only a row that passes every
  // check is appended, and the first failure ends reading.
  bool Row(int lineNo, const std::vector<std::string>& cells, std::string& error) {
    if (cells.size() != 4)
      return Fail(lineNo,
                  "Eine Gleiszeile hat vier Spalten (Nummer, Art, Maße, Bezeichnung), getrennt durch Tabulatoren; "
                  "hier sind es " +
                      std::to_string(cells.size()) + ".",
                  error);
    PieceRow row;
    row.line = lineNo;
    row.stem = cells[0];
    if (!StemOk(lineNo, row.stem, error)) return false;
    // kind stays null for an unknown Art text, and the message then lists every allowed name from
    // Kinds().
    const KindInfo* kind = nullptr;
    for (const KindInfo& k : Kinds())
      if (cells[1] == k.name) kind = &k;
    if (!kind) {
      std::string names;
      for (const KindInfo& k : Kinds()) names += (names.empty() ? "" : ", ") + std::string(k.name);
      return Fail(lineNo, "Unbekannte Art " + Quoted(cells[1]) + " (erlaubt: " + names + ").", error);
    }
    row.kind = kind->kind;
    // The description is kept as written in UTF-8; BuildLibrary converts it to Windows-1252 when
    // it writes the info file.
    row.description = cells[3];
    if (!Measures(lineNo, *kind, cells[2], row, error)) return false;
    table_.rows.push_back(std::move(row));
    return true;
  }

  // Allows only A–Z, 0–9, '-' and '_', at most 8 characters, each stem once per table; lower-case
  // letters get a message of their own.
  bool StemOk(int lineNo, const std::string& stem, std::string& error) {
    if (stem.size() > kMaxStem) return Fail(lineNo, "Die Nummer " + Quoted(stem) + " ist länger als 8 Zeichen.", error);
    for (char c : stem) {
      const bool ok = (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
      if (ok) continue;
      if (c >= 'a' && c <= 'z')
        return Fail(
            lineNo,
            "Die Nummer " + Quoted(stem) + " enthält Kleinbuchstaben; die Schließliste fände das Gleis dann nicht.",
            error);
      return Fail(lineNo,
                  "Die Nummer " + Quoted(stem) + " darf nur Großbuchstaben, Ziffern, \"-\" und \"_\" enthalten.",
                  error);
    }
    // Compared exactly; since only upper case passes the loop above, stems differing only in case
    // cannot both occur.
    if (stems_.count(stem)) return Fail(lineNo, "Die Nummer " + Quoted(stem) + " steht doppelt.", error);
    stems_.insert(stem);
    return true;
  }

  // Splits the Maße cell at spaces into Name=Wert tokens, checks each name against the kind's keys
  // and refuses repeats, requires every key except "rechts", then converts per kind with the
  // lambdas below, which set error through Fail and return false at the first bad value.
  bool Measures(int lineNo, const KindInfo& kind, const std::string& text, PieceRow& row, std::string& error) {
    std::map<std::string, std::string> values;
    std::size_t pos = 0;
    while (pos < text.size()) {
      while (pos < text.size() && text[pos] == ' ') ++pos;
      if (pos >= text.size()) break;
      std::size_t end = text.find(' ', pos);
      if (end == std::string::npos) end = text.size();
      const std::string token = text.substr(pos, end - pos);
      pos = end;
      const std::size_t eq = token.find('=');
      // eq == 0 refuses "=5"; an empty value such as "L=" passes here and is refused later by
      // number, since ParseDecimal rejects empty text.
      if (eq == std::string::npos || eq == 0)
        return Fail(lineNo, "Ein Maß wird als Name=Wert geschrieben, nicht " + Quoted(token) + ".", error);
      const std::string key = token.substr(0, eq);
      if (std::find(kind.keys.begin(), kind.keys.end(), key) == kind.keys.end()) {
        std::string allowed;
        for (const std::string& k : kind.keys) allowed += (allowed.empty() ? "" : ", ") + k;
        return Fail(lineNo, "Unbekanntes Maß " + Quoted(key) + " für " + kind.name + " (erlaubt: " + allowed + ").",
                    error);
      }
      if (values.count(key)) return Fail(lineNo, "Das Maß " + Quoted(key) + " steht doppelt.", error);
      values[key] = token.substr(eq + 1);
    }
    for (const std::string& key : kind.keys) {
      if (values.count(key)) continue;
      if (key == "rechts") continue;  // a transfer table may have ends on one side only
      return Fail(lineNo, "Das Maß " + Quoted(key) + " fehlt.", error);
    }
    // Accepts any finite plain decimal; the range of each measure is left to length and angle.
    auto number = [&](const std::string& key, double& v) {
      if (ParseDecimal(values[key], v) && std::isfinite(v)) return true;
      Fail(lineNo,
           "Das Maß " + key + " braucht eine Zahl mit Punkt als Dezimalzeichen, nicht " + Quoted(values[key]) + ".",
           error);
      return false;
    };
    // zeroOk admits 0 and is used only for L of a curved switch, the straight stretch before its
    // second arc; e.g. L=0 passes there, and 100001 fails in every case.
    auto length = [&](const std::string& key, double& v, bool zeroOk = false) {
      if (!number(key, v)) return false;
      if ((zeroOk ? v >= 0 : v > 0) && v <= kMaxLength) return true;
      Fail(lineNo,
           "Das Maß " + key + " muss " + (zeroOk ? "mindestens 0" : "größer als 0") + " und höchstens 100000 mm sein.",
           error);
      return false;
    };
    // The range is open at both ends: a curve's W may approach but not reach 360, switch and
    // crossing angles stay below 180.
    auto angle = [&](const std::string& key, double& v, double max) {
      if (!number(key, v)) return false;
      if (v > 0 && v < max) return true;
      Fail(lineNo, "Der Winkel " + key + " muss größer als 0 und kleiner als " + FormatNumber(max, 0) + " Grad sein.",
           error);
      return false;
    };
    // An absent key gives an empty list without error; otherwise each comma-separated part is
    // parsed alone, so "-20,0,20" gives three values and "20,,40" fails on the empty part.
    auto list = [&](const std::string& key, std::vector<double>& out) {
      if (!values.count(key)) return true;
      const std::string& s = values[key];
      std::size_t p = 0;
      for (;;) {
        const std::size_t comma = s.find(',', p);
        double v = 0;
        const std::string part = s.substr(p, comma == std::string::npos ? std::string::npos : comma - p);
        if (!ParseDecimal(part, v) || !std::isfinite(v)) {
          Fail(lineNo, "In der Liste " + key + " steht " + Quoted(part) + " statt einer Zahl.", error);
          return false;
        }
        out.push_back(v);
        if (comma == std::string::npos) break;
        p = comma + 1;
      }
      return true;
    };

    // Each case stops at the first failing measure through && short-circuiting, so the message
    // names the first bad one in the order written here.
    switch (row.kind) {
      case PieceKind::Straight:
      case PieceKind::Bumper:
      case PieceKind::Flex: return length("L", row.L);
      case PieceKind::Curve: return length("R", row.R) && angle("W", row.W, 360);
      case PieceKind::SwitchLeft:
      case PieceKind::SwitchRight:
      case PieceKind::ThreeWay: return length("L", row.L) && length("R", row.R) && angle("W", row.W, 180);
      case PieceKind::CurvedSwitchLeft:
      case PieceKind::CurvedSwitchRight:
        return length("R1", row.R1) && angle("W1", row.W1, 180) && length("L", row.L, true) && length("R2", row.R2) &&
               angle("W2", row.W2, 180);
      case PieceKind::Crossing: return length("L", row.L) && angle("W", row.W, 180);
      case PieceKind::TurnTable: {
        double n = 0;
        // N is read as a double so that a value like "2.5" can be reported as not whole instead of
        // as not a number.
        if (!length("RB", row.RB) || !length("RA", row.RA) || !angle("T", row.T, 360) || !number("N", n)) return false;
        if (n < 1 || n > 360 || n != std::floor(n))
          return Fail(lineNo, "N (die Zahl der Anschlüsse) muss eine ganze Zahl von 1 bis 360 sein.", error);
        row.N = static_cast<int>(n);
        // Equal radii are allowed; only an end radius inside the platform is refused.
        if (row.RA < row.RB)
          return Fail(lineNo, "Die Anschlüsse (RA) dürfen nicht innerhalb der Bühne (RB) liegen.", error);
        // The 1e-6 allowance absorbs rounding in the product, so N=12 with T=30 fills exactly one
        // circle and passes, while N=13 with T=30 gives 390 and fails.
        if (row.N * row.T > 360 + 1e-6)
          return Fail(lineNo,
                      std::to_string(row.N) + " Anschlüsse zu je " + FormatNumber(row.T) +
                          " Grad ergeben mehr als einen Kreis.",
                      error);
        return true;
      }
      case PieceKind::TransferTable: {
        if (!length("L", row.L) || !length("B", row.B) || !length("S", row.S) || !list("links", row.left) ||
            !list("rechts", row.right))
          return false;
        // The table must be longer than both stubs together: L=100 with S=40 passes, S=50 fails.
        if (!(row.L > 2 * row.S))
          return Fail(lineNo, "Die Schiebebühne (L) muss länger sein als ihre beiden Gleisstummel (S).", error);
        // Offsets count from the table's middle line, so each must lie within ±B/2; an offset of
        // exactly B/2 is still allowed.
        for (const auto* side : {&row.left, &row.right})
          for (double y : *side)
            if (std::fabs(y) > row.B / 2)
              return Fail(lineNo,
                          "Der Anschluss bei " + FormatNumber(y) + " liegt außerhalb der Breite B der Schiebebühne.",
                          error);
        return true;
      }
    }
    // Reached only by a kind value outside the cases above.
    return true;
  }

  // The table being filled; seen_ holds the header names met so far, stems_ the stems of rows
  // already accepted.
  LibraryTable& table_;
  std::set<std::string> seen_;
  std::set<std::string> stems_;
};

// Each end is a TZefConnect with no partner, drawn with the header's bar length; its direction
// points from the end into the piece, so the start at the origin gets 0 and the far end of a
// straight gets pi.
void AddEnd(TZefTrackSet& piece, const TrackDrawing& d, double x, double y, double angle) {
  piece.AddItem(std::make_unique<TZefConnect>(nullptr, x, y, d.BarLength, Direction(angle), nullptr));
}

// Places the stem as a label at (x, y) in the piece's own coordinates.
void AddName(TZefTrackSet& piece, const PieceRow& row, double x, double y) {
  piece.AddItem(std::make_unique<TZefName>(row.stem, x, y));
}

// Adds the end at the far end of an arc from (x, y) in direction 0, pointing back along the arc.
void AddArcEnd(TZefTrackSet& piece, const TrackDrawing& d, double x, double y, double radius, double sweep) {
  double ex = 0, ey = 0;
  ArcEnd(x, y, 0, radius, sweep, ex, ey);
  // The arc ends heading along sweep; adding pi turns that back into the piece, e.g. a 30° left
  // curve's far end gets 210°.
  AddEnd(piece, d, ex, ey, sweep + kPi);
}

// A closed outline through the given corners, drawn but not filled.
std::unique_ptr<TZefFillPoly> Outline(const std::vector<std::pair<double, double>>& corners, TColor color,
                                      int fillStyle = 1, TColor fill = kWhite, int width = 1) {
  // Each corner becomes a TZefPoint in the outline colour; fill style, fill colour and width go on
  // to TZefFillPoly as given, and the buffer beam passes its own.
  std::vector<TZefPoint> points;
  for (auto [x, y] : corners) points.emplace_back(color, x, y);
  return std::make_unique<TZefFillPoly>(points, fillStyle, fill, color, width);
}

// Strips trailing slashes but keeps a lone "/", so "lib/" and "lib//" both give "lib"; without
// this, parent_path of "a/lib/" would be "a/lib" instead of "a".
std::string FolderName(const std::string& dir) {
  std::string d = dir;
  while (d.size() > 1 && d.back() == '/') d.pop_back();
  return d;
}

// Truncates any existing file and writes in binary so "\r\n" stays as built; success is judged
// after close, so a failure while flushing counts too.
bool WriteBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  return static_cast<bool>(out);
}

}  // namespace

// Lowers ASCII letters only, then accepts names ending in ".sym" or ".txt" that are longer than
// the suffix, or "library.ini" in any case; ReplaceFolder uses it to decide whether an old folder
// may be replaced.
bool IsLibraryFileName(const std::string& name) {
  std::string lower = name;
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  auto ends = [&](const char* suffix) {
    const std::string s(suffix);
    return lower.size() > s.size() && lower.compare(lower.size() - s.size(), s.size(), s) == 0;
  };
  return ends(".sym") || ends(".txt") || lower == "library.ini";
}

const char* PieceKindName(PieceKind kind) { return InfoOf(kind).name; }

// Splits at '\n' and numbers lines from 1, skipped ones included, so messages point at the real
// line. Blank lines and lines whose trimmed text starts with '#' are skipped; trailing empty cells
// are dropped, so a trailing tab adds no column.
bool ForEachTableRow(std::string_view text, const std::function<bool(int, std::vector<std::string>&)>& row) {
  int lineNo = 0;
  std::size_t pos = 0;
  // <= lets a last line without '\n' be read; text ending in '\n' yields one final empty line that
  // is skipped, and empty text yields nothing.
  while (pos <= text.size()) {
    std::size_t nl = text.find('\n', pos);
    if (nl == std::string_view::npos) nl = text.size();
    std::string_view line = text.substr(pos, nl - pos);
    pos = nl + 1;
    ++lineNo;
    // Removes the '\r' of a Windows line end before trimming and splitting.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::string trimmed = Trim(line);
    if (trimmed.empty() || trimmed[0] == '#') continue;
    // The untrimmed line is split, so a leading tab still gives an empty first cell and the
    // columns keep their places.
    std::vector<std::string> cells = SplitCells(line);
    for (std::string& c : cells) c = Trim(c);
    while (!cells.empty() && cells.back().empty()) cells.pop_back();
    if (!row(lineNo, cells)) return false;
  }
  return true;
}

// Each tab starts a new cell, so n tabs give n+1 cells, empty ones included, and an empty line
// gives one empty cell.
std::vector<std::string> SplitCells(std::string_view line) {
  std::vector<std::string> cells;
  std::size_t pos = 0;
  for (;;) {
    const std::size_t tab = line.find('\t', pos);
    cells.emplace_back(line.substr(pos, tab == std::string_view::npos ? std::string_view::npos : tab - pos));
    if (tab == std::string_view::npos) break;
    pos = tab + 1;
  }
  return cells;
}

// Takes an optional leading '-', digits and at most one '.', with at least one digit: "5", "-0.5",
// ".5" and "5." pass, while "+5", "-", "1e5" and "1,5" fail.
bool ParseDecimal(std::string_view text, double& value) {
  if (text.empty()) return false;
  // from_chars would take "1e5" and "inf"; a table holds plain decimals only.
  std::size_t i = text[0] == '-' ? 1 : 0;
  bool digits = false, point = false;
  for (; i < text.size(); ++i) {
    if (text[i] >= '0' && text[i] <= '9')
      digits = true;
    else if (text[i] == '.' && !point)
      point = true;
    else
      return false;
  }
  if (!digits) return false;
  // The whole text must be consumed without a range error, so a decimal too large for a double is
  // refused.
  const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
  return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

// Resets table first, so after a failure it holds only what was read up to the error, never rows
// of an earlier table.
bool ParseLibraryTable(std::string_view text, LibraryTable& table, std::string& error) {
  table = {};
  return TableReader(table).Read(text, error);
}

// Builds one track set per row in its own coordinates, with the first end at the origin and
// direction 0; every shape takes the header's sleeper and rail sizes. Returns null only for a kind
// outside the cases.
std::unique_ptr<TZefTrackSet> BuildPiece(const TrackDrawing& d, const PieceRow& row) {
  const double SW = d.SleeperWidth, SL = d.SleeperLength, SS = d.SleeperSpacing, TW = d.TrackWidth, RW = d.RailWidth;
  switch (row.kind) {
    case PieceKind::Straight:
    case PieceKind::Bumper: {
      std::unique_ptr<TZefStraight> p;
      if (row.kind == PieceKind::Bumper)
        p = std::make_unique<TZefBumper>(row.L, SW, SL, SS, TW, RW);
      else
        p = std::make_unique<TZefStraight>(row.L, SW, SL, SS, TW, RW);
      AddEnd(*p, d, 0, 0, 0);
      // A buffer stop has one end only: nothing can be joined behind its buffer.
      if (row.kind == PieceKind::Straight) AddEnd(*p, d, row.L, 0, kPi);
      AddName(*p, row, row.L / 2, 0);
      if (row.kind == PieceKind::Bumper) {
        // The beam is 3 thick, or a quarter of the length on short stops (L=8 gives 2), spans the
        // sleeper length and is filled in kBufferColor at the far end.
        const double beam = std::min(3.0, row.L / 4), half = SL / 2;
        p->AddItem(Outline({{row.L - beam, -half}, {row.L, -half}, {row.L, half}, {row.L - beam, half}}, kBufferColor,
                           0, kBufferColor));
      }
      return p;
    }
    case PieceKind::Flex: {
      auto p = std::make_unique<TZefFlexTrack>(0, 0, 0, row.L, 0, kPi, SW, SL, SS, TW, RW);
      AddEnd(*p, d, 0, 0, 0);
      AddEnd(*p, d, row.L, 0, kPi);
      AddName(*p, row, row.L / 2, 0);
      return p;
    }
    case PieceKind::Curve: {
      // W is in degrees; the name sits at the arc's midpoint, found from half the sweep.
      const double sweep = Rad(row.W);
      auto p = std::make_unique<TZefCurve>(row.R, sweep, SW, SL, SS, TW, RW);
      AddEnd(*p, d, 0, 0, 0);
      AddArcEnd(*p, d, 0, 0, row.R, sweep);
      double mx = 0, my = 0;
      ArcEnd(0, 0, 0, row.R, sweep / 2, mx, my);
      AddName(*p, row, mx, my);
      return p;
    }
    case PieceKind::SwitchLeft:
    case PieceKind::SwitchRight:
    case PieceKind::ThreeWay: {
      // A right turn is a negative radius with a negative sweep: the centre lies on the right
      // and the arc's length stays positive.
      const double side = row.kind == PieceKind::SwitchRight ? -1 : 1;
      const double radius = side * row.R, sweep = side * Rad(row.W);
      std::unique_ptr<TZefSwitch> p;
      if (row.kind == PieceKind::ThreeWay)
        p = std::make_unique<TZefDSwitch>(row.L, radius, sweep, SW, SL, SS, TW, RW);
      else
        p = std::make_unique<TZefSwitch>(row.L, radius, sweep, SW, SL, SS, TW, RW);
      AddEnd(*p, d, 0, 0, 0);
      AddEnd(*p, d, row.L, 0, kPi);
      AddArcEnd(*p, d, 0, 0, radius, sweep);
      // The three-way switch's second branch mirrors the first: negated radius and sweep turn the
      // other way.
      if (row.kind == PieceKind::ThreeWay) AddArcEnd(*p, d, 0, 0, -radius, -sweep);
      // On the straight route, off to the side the diverging route does not take.
      AddName(*p, row, row.L / 2, row.kind == PieceKind::ThreeWay ? 0 : -side * SL * 0.6);
      return p;
    }
    case PieceKind::CurvedSwitchLeft:
    case PieceKind::CurvedSwitchRight: {
      const double side = row.kind == PieceKind::CurvedSwitchRight ? -1 : 1;
      // The same sign rule as for plain switches flips all four values of a right-hand curved
      // switch.
      const double r1 = side * row.R1, s1 = side * Rad(row.W1), r2 = side * row.R2, s2 = side * Rad(row.W2);
      auto p = std::make_unique<TZefCSwitch>(r1, s1, row.L, r2, s2, SW, SL, SS, TW, RW);
      AddEnd(*p, d, 0, 0, 0);
      AddArcEnd(*p, d, 0, 0, r1, s1);
      // The second arc starts at (L, 0), heading along +X, after the straight offset L.
      AddArcEnd(*p, d, row.L, 0, r2, s2);
      double mx = 0, my = 0;
      // The name goes at the second arc's midpoint, moved 0.6 sleeper lengths to the side.
      ArcEnd(row.L, 0, 0, r2, s2 / 2, mx, my);
      AddName(*p, row, mx, my - side * SL * 0.6);
      return p;
    }
    case PieceKind::Crossing: {
      // The second track crosses the first at (h, 0) at angle a, its ends h from that middle; e.g.
      // L=200, W=30 gives ends near (13.4, -50) with direction 30° and (186.6, 50) with 210°.
      const double a = Rad(row.W), h = row.L / 2;
      auto p = std::make_unique<TZefCross>(row.L, a, SW, SL, SS, TW, RW);
      AddEnd(*p, d, 0, 0, 0);
      AddEnd(*p, d, row.L, 0, kPi);
      AddEnd(*p, d, h - h * std::cos(a), -h * std::sin(a), a);
      AddEnd(*p, d, h + h * std::cos(a), h * std::sin(a), a + kPi);
      AddName(*p, row, h, -SL * 0.6);
      return p;
    }
    case PieceKind::TurnTable: {
      // The first end lies at the origin, so the centre is one end radius along +X; the others
      // follow counter-clockwise round the centre.
      auto p = std::make_unique<TZefTurnTabel>(row.RB, row.RA, 0, SW, SL, SS, TW, RW);
      // The centre lies one end radius along +X from the origin end, at (RA, 0).
      p->X = row.RA;
      AddEnd(*p, d, 0, 0, 0);
      for (int k = 1; k < row.N; ++k) {
        // Angles go round the centre from pi, where the origin end lies; e.g. RA=100, T=30, k=1
        // gives t=210° and an end near (13.4, -50) with direction 30°, pointing at the centre.
        const double t = kPi + Rad(row.T * k);
        AddEnd(*p, d, row.RA + row.RA * std::cos(t), row.RA * std::sin(t), t + kPi);
      }
      // The name sits inside the platform, half its radius above the centre.
      AddName(*p, row, row.RA, row.RB / 2);
      // The pit is drawn as a circle of radius RB round the centre.
      p->AddItem(std::make_unique<TZefCircle>(kPitColor, row.RA, 0, row.RB, 1));
      return p;
    }
    case PieceKind::TransferTable: {
      // The first end on the left lies at the origin; the offsets count from the table's middle line.
      const double first = row.left.empty() ? (row.right.empty() ? 0 : row.right.front()) : row.left.front();
      auto p = std::make_unique<TZefMoveTabel>(row.L, row.B, row.S, 0, SW, SL, SS, TW, RW);
      p->Y = -row.B / 2 - first;
      for (double y : row.left) AddEnd(*p, d, 0, y - first, 0);
      for (double y : row.right) AddEnd(*p, d, row.L, y - first, kPi);
      AddName(*p, row, row.L / 2, -first + SL);
      // The pit outline spans the table's full length and width from its placed Y.
      const double y0 = p->Y, y1 = p->Y + row.B;
      p->AddItem(Outline({{0, y0}, {row.L, y0}, {row.L, y1}, {0, y1}}, kPitColor));
      return p;
    }
  }
  return nullptr;
}

// The info file's lines: description, kind name, then the kind's main measures, one per line, in
// UTF-8; BuildLibrary converts them. A turntable shows the platform diameter 2·RB.
std::vector<std::string> RowInfoLines(const PieceRow& row) {
  std::vector<std::string> lines = {row.description, PieceKindName(row.kind)};
  switch (row.kind) {
    case PieceKind::Straight:
    case PieceKind::Bumper:
    case PieceKind::Flex: lines.push_back("Länge " + Mm(row.L)); break;
    case PieceKind::Curve:
      lines.push_back("Radius " + Mm(row.R));
      lines.push_back("Winkel " + Deg(row.W));
      break;
    case PieceKind::SwitchLeft:
    case PieceKind::SwitchRight:
    case PieceKind::ThreeWay:
      lines.push_back("Länge " + Mm(row.L));
      lines.push_back("Radius " + Mm(row.R));
      lines.push_back("Winkel " + Deg(row.W));
      break;
    case PieceKind::CurvedSwitchLeft:
    case PieceKind::CurvedSwitchRight:
      lines.push_back("Radius " + Mm(row.R1));
      lines.push_back("Winkel " + Deg(row.W1));
      lines.push_back("Versatz " + Mm(row.L));
      lines.push_back("Radius 2 " + Mm(row.R2));
      lines.push_back("Winkel 2 " + Deg(row.W2));
      break;
    case PieceKind::Crossing:
      lines.push_back("Länge " + Mm(row.L));
      lines.push_back("Winkel " + Deg(row.W));
      break;
    case PieceKind::TurnTable:
      lines.push_back("Bühne " + Mm(2 * row.RB));
      lines.push_back("Radius " + Mm(row.RA));
      lines.push_back(std::to_string(row.N) + " Anschlüsse je " + Deg(row.T));
      break;
    case PieceKind::TransferTable:
      lines.push_back("Länge " + Mm(row.L));
      lines.push_back("Breite " + Mm(row.B));
      lines.push_back("Anschlüsse " + std::to_string(row.left.size()) + " + " + std::to_string(row.right.size()));
      break;
  }
  return lines;
}

// The LIBRARY.INI text: straights and curves only, one line per distinct size, keeping the first
// stem of each. Straights come first, longest first, then curves by radius ascending and, within
// one radius, larger angle first; stable_sort keeps table order among equal keys.
std::string ClosingListText(const LibraryTable& table) {
  struct Entry {
    std::string stem;
    bool curve;
    double value, angle;
  };
  std::vector<Entry> entries;
  // Sizes within 0.005 count as one, e.g. 188.3 and 188.304.
  auto same = [](double a, double b) { return std::fabs(a - b) < 0.005; };
  for (const PieceRow& row : table.rows) {
    if (row.kind != PieceKind::Straight && row.kind != PieceKind::Curve) continue;
    // value is L for a straight and R for a curve; the angle is compared only between curves.
    const Entry e{row.stem, row.kind == PieceKind::Curve, row.kind == PieceKind::Curve ? row.R : row.L, row.W};
    // Pieces of one size (a contact track beside a plain one) would only repeat the search.
    const bool known = std::any_of(entries.begin(), entries.end(), [&](const Entry& o) {
      return o.curve == e.curve && same(o.value, e.value) && (!e.curve || same(o.angle, e.angle));
    });
    if (!known) entries.push_back(e);
  }
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    if (a.curve != b.curve) return !a.curve;
    if (!a.curve) return a.value > b.value;
    if (a.value != b.value) return a.value < b.value;
    return a.angle > b.angle;
  });
  std::string out =
      "* Datei: LIBRARY.INI \r\n"
      "* Enthält alle Gleise, die zum Schließen verwendet werden\r\n"
      "* Unbedingt Formatierung beibehalten * = Kommentar\r\n"
      "*\r\n";
  for (const Entry& e : entries) {
    char line[64];
    // Fixed columns: stem left-aligned in 9 characters, then the letter and a 10-wide number with
    // two decimals, e.g. stem 24130, R 360, W 30 gives "24130    R    360.00 A     30.00".
    if (e.curve)
      std::snprintf(line, sizeof line, "%-9sR%10.2f A%10.2f\r\n", e.stem.c_str(), e.value, e.angle);
    else
      std::snprintf(line, sizeof line, "%-9sL%10.2f\r\n", e.stem.c_str(), e.value);
    out += line;
  }
  // The whole text, German comment lines included, goes from UTF-8 to Windows-1252 with "\r\n"
  // line ends kept.
  return Utf8ToCp1252(out);
}

// Writes every file into a fresh scratch folder beside dir and then puts it in dir's place. An
// existing dir is replaced only when it is a folder of regular library files; after a failure the
// scratch folder is removed in the background and a moved old folder is moved back where the
// rename allows.
bool ReplaceFolder(const std::string& dirIn, const std::vector<OutputFile>& files, std::string& error) {
  const fs::path dir(FolderName(dirIn));
  std::error_code ec;
  // Every call with an error code: a link loop or an unreadable entry in an earlier folder is
  // a message, never an exception that ends the import.
  const fs::file_type was = fs::symlink_status(dir, ec).type();
  const bool hadOld = was != fs::file_type::not_found && was != fs::file_type::none;
  if (was == fs::file_type::none) {
    error = "\"" + dir.string() + "\" kann nicht gelesen werden: " + FileErrorText(ec.value()) + ".";
    return false;
  }
  if (hadOld) {
    // is_directory follows a link, so a link to a folder passes this test.
    if (!fs::is_directory(dir, ec)) {
      error = "\"" + dir.string() + "\" ist kein Ordner.";
      return false;
    }
    fs::directory_iterator it(dir, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
      std::error_code entry;
      const fs::file_status st = it->status(entry);
      // status follows links; subfolders, links to folders, unreadable entries and other names all
      // stop the replacement, naming the entry.
      if (entry || !fs::is_regular_file(st) || !IsLibraryFileName(it->path().filename().string())) {
        error = "Der Ordner \"" + dir.string() + "\" enthält andere Dateien als Bibliotheksdateien (" +
                it->path().filename().string() + "); er wird nicht ersetzt.";
        return false;
      }
    }
    if (ec) {
      error = "Der Ordner \"" + dir.string() + "\" kann nicht gelesen werden: " + FileErrorText(ec.value()) + ".";
      return false;
    }
  }
  // A bare name such as "lib" has no parent path, so the current folder is used.
  const fs::path parent = dir.has_parent_path() ? dir.parent_path() : fs::path(".");
  // An error here is not checked; if the parent is missing, creating the scratch folder below
  // fails and reports it.
  fs::create_directories(parent, ec);
  // What an import cut off earlier left beside its folders goes first.
  RemoveStaleScratchFolders(parent.string());
  const fs::path fresh = ScratchFolderFor(dir.string(), "neu");
  // create_directory returns false without an error code when the folder already exists; EEXIST is
  // reported then.
  if (!fs::create_directory(fresh, ec)) {
    error = "Der Ordner \"" + fresh.string() + "\" kann nicht angelegt werden: " +
            FileErrorText(ec ? ec.value() : EEXIST) + ".";
    return false;
  }
  // A failed write removes the scratch folder and leaves dir as it was.
  for (const OutputFile& f : files)
    if (!WriteBytes(fresh / f.name, f.bytes)) {
      error = "Die Datei \"" + (fresh / f.name).string() + "\" kann nicht geschrieben werden.";
      RemoveFolderLater(fresh.string());
      return false;
    }
  // Where the file system swaps two folders in one step, no moment passes without the library;
  // the old one is then where the new one was written. Either way the old folder's files are
  // removed in the background: the new library is in place as soon as it is renamed.
  if (hadOld && ::renameat2(AT_FDCWD, fresh.c_str(), AT_FDCWD, dir.c_str(), RENAME_EXCHANGE) == 0) {
    RemoveFolderLater(fresh.string());
    return true;
  }
  // Without the swap, the old folder is moved aside to an "alt" scratch name and the new one
  // renamed into place, so between the two renames dir does not exist; with no old folder only the
  // second rename runs.
  const fs::path old = ScratchFolderFor(dir.string(), "alt");
  if (hadOld) {
    fs::rename(dir, old, ec);
    if (ec) {
      error = "Der Ordner \"" + dir.string() + "\" kann nicht ersetzt werden: " + FileErrorText(ec.value()) + ".";
      RemoveFolderLater(fresh.string());
      return false;
    }
  }
  fs::rename(fresh, dir, ec);
  if (ec) {
    error = "Der Ordner \"" + dir.string() + "\" kann nicht angelegt werden: " + FileErrorText(ec.value()) + ".";
    std::error_code ignored;
    // The message is already set, so a failure to move the old folder back is ignored.
    if (hadOld) fs::rename(old, dir, ignored);
    RemoveFolderLater(fresh.string());
    return false;
  }
  if (hadOld) RemoveFolderLater(old.string());
  return true;
}

// Reads the table as raw bytes, parses it, builds for each row a .sym file holding that one piece
// serialized as a plan and a .TXT info file in Windows-1252 with "\r\n" endings, adds LIBRARY.INI,
// then replaces outDir; an invalid table writes nothing.
bool BuildLibrary(const std::string& tablePath, const std::string& outDir, std::string& error) {
  std::string text;
  {
    std::ifstream in(tablePath, std::ios::binary);
    if (!in) {
      error = tablePath + ": Die Tabelle kann nicht gelesen werden.";
      return false;
    }
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  LibraryTable table;
  if (!ParseLibraryTable(text, table, error)) {
    // The table path is prefixed to the reader's message, giving e.g. "<path>: Zeile 7: …".
    error = tablePath + ": " + error;
    return false;
  }
  std::vector<OutputFile> files;
  for (const PieceRow& row : table.rows) {
    OwnedList one;
    one.push_back(BuildPiece(table.drawing, row));
    OutputFile sym{row.stem + ".sym", {}};
    TZefArchive::SerializePlan(one, sym.bytes);
    files.push_back(std::move(sym));
    OutputFile info{row.stem + ".TXT", {}};
    for (const std::string& line : RowInfoLines(row)) info.bytes += Utf8ToCp1252(line) + "\r\n";
    files.push_back(std::move(info));
  }
  files.push_back({"LIBRARY.INI", ClosingListText(table)});
  return ReplaceFolder(outDir, files, error);
}

}  // namespace zefkon
