// Accessory tables: reading them and writing the accessory library folder.
#include "files/symbol_builder.h"

#include <fstream>
#include <set>

#include "files/archive.h"
#include "files/library_builder.h"
#include "model/cp1252.h"
#include "model/drawing.h"

namespace zefkon {

namespace {

// The heading row must equal these five cells exactly and in this order; Line compares each cell
// by plain string equality, so spacing or case differences make it fail.
constexpr const char* kHeading[] = {"Element", "Linienfarbe", "Füllfarbe", "Breite", "Koordinaten"};
// Coordinates outside -100000..100000 are refused in Element, with the same message as a token
// that is not a number.
constexpr double kMaxCoordinate = 100000;

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

// "#RRGGBB" as people write colours; stored with red in the low byte.
bool ParseColor(const std::string& s, TColor& color) {
  // Accepts exactly a '#' and six hex digits, in either case; "#abc" or "FF0000" without '#' are
  // refused.
  if (s.size() != 7 || s[0] != '#') return false;
  TColor web = 0;
  for (std::size_t i = 1; i < 7; ++i) {
    const char c = s[i];
    int v = 0;
    if (c >= '0' && c <= '9')
      v = c - '0';
    else if (c >= 'A' && c <= 'F')
      v = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f')
      v = c - 'a' + 10;
    else
      return false;
    // Digits accumulate in written order, so "#1A2B3C" gives web = 0x1A2B3C.
    web = web * 16 + static_cast<TColor>(v);
  }
  // Swaps the outer bytes so red lands in the low byte: 0x1A2B3C becomes 0x3C2B1A, while green
  // 0x2B stays in the middle.
  color = ((web >> 16) & 0xFF) | (web & 0xFF00) | ((web & 0xFF) << 16);
  return true;
}

// Builds the caller's vector in place, row by row: the heading first, then each "Symbol" row opens
// an entry and the element rows after it fill that entry's set; stems_ keeps names unique across
// the table.
class SymbolReader {
 public:
  explicit SymbolReader(std::vector<SymbolEntry>& out) : out_(out) {}

  bool Read(std::string_view text, std::string& error) {
    if (!IsValidUtf8(text)) return Fail(0, "Die Tabelle ist nicht in UTF-8 geschrieben.", error);
    if (!ForEachTableRow(text, [&](int lineNo, std::vector<std::string>& cells) { return Line(lineNo, cells, error); }))
      return false;
    if (!headingSeen_)
      return Fail(0, "Die Zeile mit den Spaltenköpfen \"Element, Linienfarbe, Füllfarbe, Breite, Koordinaten\" fehlt.",
                  error);
    if (out_.empty()) return Fail(0, "Die Tabelle enthält kein Symbol.", error);
    // The last symbol has no following "Symbol" row to trigger CheckLast, so it is checked here.
    return CheckLast(error);
  }

 private:
  static bool Fail(int line, const std::string& message, std::string& error) {
    error = line > 0 ? "Zeile " + std::to_string(line) + ": " + message : message;
    return false;
  }

  bool CheckLast(std::string& error) {
    // Each symbol needs at least one element; this runs before a new symbol is opened and once
    // after all rows.
    if (!out_.empty() && out_.back().set->Items.empty())
      return Fail(out_.back().line, "Das Symbol " + Quoted(out_.back().stem) + " hat kein Element.", error);
    return true;
  }

  bool Line(int lineNo, const std::vector<std::string>& cells, std::string& error) {
    // Until the heading is seen, any row other than the heading is a fault.
    if (!headingSeen_) {
      bool heading = cells.size() == 5;
      for (std::size_t i = 0; heading && i < 5; ++i) heading = cells[i] == kHeading[i];
      if (!heading)
        return Fail(lineNo,
                    "Zuerst kommt die Zeile mit den Spaltenköpfen \"Element, Linienfarbe, Füllfarbe, Breite, "
                    "Koordinaten\".",
                    error);
      headingSeen_ = true;
      return true;
    }
    // A first cell of "Symbol" starts a new entry; every other row is an element of the most
    // recent entry, which must exist.
    if (!cells.empty() && cells[0] == "Symbol") return Symbol(lineNo, cells, error);
    if (out_.empty()) return Fail(lineNo, "Vor dem ersten Element muss eine Zeile \"Symbol\" stehen.", error);
    return Element(lineNo, cells, error);
  }

  bool Symbol(int lineNo, const std::vector<std::string>& cells, std::string& error) {
    if (!CheckLast(error)) return false;
    if (cells.size() != 3)
      return Fail(lineNo, "Eine Zeile \"Symbol\" hat drei Spalten: Symbol, Name und Bezeichnung.", error);
    const std::string& stem = cells[1];
    // A stem of 1 to 8 characters from A-Z, 0-9, '-' and '_': "GLEIS_01" passes, "Gleis" fails on
    // its lowercase letters.
    bool ok = !stem.empty() && stem.size() <= 8;
    for (char c : stem) ok = ok && ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_');
    if (!ok)
      return Fail(lineNo,
                  "Der Name " + Quoted(stem) +
                      " muss 1 bis 8 Zeichen lang sein und darf nur Großbuchstaben, Ziffern, \"-\" und \"_\" "
                      "enthalten.",
                  error);
    if (stems_.count(stem)) return Fail(lineNo, "Der Name " + Quoted(stem) + " steht doppelt.", error);
    stems_.insert(stem);
    SymbolEntry e;
    e.line = lineNo;
    e.stem = stem;
    e.description = cells[2];
    // Each entry owns a fresh empty set; Element adds to out_.back().set.
    e.set = std::make_unique<TZefSet>();
    out_.push_back(std::move(e));
    return true;
  }

  bool Element(int lineNo, const std::vector<std::string>& cells, std::string& error) {
    if (cells.size() != 5)
      return Fail(lineNo,
                  "Eine Elementzeile hat fünf Spalten (Element, Linienfarbe, Füllfarbe, Breite, Koordinaten); hier "
                  "sind es " +
                      std::to_string(cells.size()) + ".",
                  error);
    const std::string& kind = cells[0];
    TColor color = 0, fill = 0;
    if (!ParseColor(cells[1], color))
      return Fail(lineNo, "Die Linienfarbe wird als #RRGGBB geschrieben, nicht " + Quoted(cells[1]) + ".", error);
    // "-" marks an unfilled element; any other text must be a colour, and only Rechteck and
    // Vieleck may carry one.
    const bool filled = cells[2] != "-";
    if (filled && !ParseColor(cells[2], fill))
      return Fail(
          lineNo,
          "Die Füllfarbe wird als #RRGGBB geschrieben oder \"-\" für ungefüllt, nicht " + Quoted(cells[2]) + ".",
          error);
    if (filled && kind != "Rechteck" && kind != "Vieleck")
      return Fail(lineNo, "Nur Rechteck und Vieleck können gefüllt werden; Füllfarbe \"-\".", error);
    double widthValue = 1;
    // A Punkt ignores its width column and keeps width 1; other kinds need an integer 1 to 20, so
    // "2.5" fails because its cast to int gives 2.
    if (kind != "Punkt" && (!ParseDecimal(cells[3], widthValue) || widthValue < 1 || widthValue > 20 ||
                            widthValue != static_cast<int>(widthValue)))
      return Fail(lineNo, "Die Breite ist eine ganze Zahl von 1 bis 20 Pixeln, nicht " + Quoted(cells[3]) + ".", error);
    const int width = static_cast<int>(widthValue);
    std::vector<double> v;
    std::size_t pos = 0;
    const std::string& coords = cells[4];
    // Coordinates are split on spaces with runs of spaces skipped: "0 0  10 5" gives the four
    // values 0, 0, 10, 5.
    while (pos < coords.size()) {
      while (pos < coords.size() && coords[pos] == ' ') ++pos;
      if (pos >= coords.size()) break;
      std::size_t end = coords.find(' ', pos);
      if (end == std::string::npos) end = coords.size();
      const std::string token = coords.substr(pos, end - pos);
      pos = end;
      double x = 0;
      if (!ParseDecimal(token, x) || x > kMaxCoordinate || x < -kMaxCoordinate)
        return Fail(lineNo, "Die Koordinate " + Quoted(token) + " ist keine Zahl mit Punkt als Dezimalzeichen.", error);
      v.push_back(x);
    }
    // Checks the exact number of values for the kind; on a mismatch it writes the error itself and
    // returns false.
    auto count = [&](std::size_t n, const char* what) {
      if (v.size() == n) return true;
      Fail(lineNo, kind + " braucht " + what + ".", error);
      return false;
    };
    TZefSet& set = *out_.back().set;
    if (kind == "Linie") {
      if (!count(4, "vier Koordinaten: x1 y1 x2 y2")) return false;
      set.AddItem(std::make_unique<TZefLine>(color, v[0], v[1], v[2], v[3], width));
    } else if (kind == "Punkt") {
      if (!count(2, "zwei Koordinaten: x y")) return false;
      set.AddItem(std::make_unique<TZefPoint>(color, v[0], v[1]));
    } else if (kind == "Kreis") {
      if (!count(3, "drei Koordinaten: Mittelpunkt x y und Radius")) return false;
      if (!(v[2] > 0)) return Fail(lineNo, "Der Radius eines Kreises muss größer als 0 sein.", error);
      set.AddItem(std::make_unique<TZefCircle>(color, v[0], v[1], v[2], width));
    } else if (kind == "Rechteck") {
      if (!count(4, "vier Koordinaten: zwei gegenüberliegende Ecken x1 y1 x2 y2")) return false;
      // The first argument is 0 for filled and 1 for unfilled, the same flag the Vieleck below
      // gets.
      set.AddItem(std::make_unique<TZefFillRect>(filled ? 0 : 1, v[0], v[1], v[2], v[3], fill, color, width));
    } else if (kind == "Vieleck") {
      // A filled polygon is filled through its first 63 corners only; more would draw wrongly.
      if (v.size() % 2 != 0 || v.size() < 6 || v.size() > 2 * TZefFillPoly::kMaxFilled)
        return Fail(lineNo, "Ein Vieleck braucht 3 bis 63 Eckpunkte als Paare x y.", error);
      // Values are taken in pairs as corners; the check above guarantees an even count of at least
      // six.
      std::vector<TZefPoint> points;
      for (std::size_t i = 0; i < v.size(); i += 2) points.emplace_back(color, v[i], v[i + 1]);
      set.AddItem(std::make_unique<TZefFillPoly>(points, filled ? 0 : 1, fill, color, width));
    } else {
      return Fail(lineNo, "Unbekanntes Element " + Quoted(kind) + " (erlaubt: Linie, Punkt, Kreis, Rechteck, Vieleck).",
                  error);
    }
    return true;
  }

  std::vector<SymbolEntry>& out_;
  std::set<std::string> stems_;
  bool headingSeen_ = false;
};

}  // namespace

bool ParseSymbolTable(std::string_view text, std::vector<SymbolEntry>& symbols, std::string& error) {
  // The vector is cleared both before and after a failed read, so on false it never holds a
  // partial table.
  symbols.clear();
  if (SymbolReader(symbols).Read(text, error)) return true;
  symbols.clear();
  return false;
}

std::vector<std::string> SymbolInfoLines(const SymbolEntry& symbol) {
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  // The size line is the bounding box: a symbol spanning x -5..5 and y 0..3 gives "Größe 10 × 3
  // mm".
  symbol.set->GetBounds(minX, minY, maxX, maxY);
  return {symbol.description, "Zubehör",
          "Größe " + FormatNumber(maxX - minX) + " × " + FormatNumber(maxY - minY) + " mm"};
}

bool BuildSymbols(const std::string& tablePath, const std::string& outDir, std::string& error) {
  std::string text;
  {
    // Binary mode keeps the bytes unchanged for the UTF-8 check in the parser.
    std::ifstream in(tablePath, std::ios::binary);
    if (!in) {
      error = tablePath + ": Die Tabelle kann nicht gelesen werden.";
      return false;
    }
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::vector<SymbolEntry> symbols;
  if (!ParseSymbolTable(text, symbols, error)) {
    // The parser's message names only the line; the table path is put in front.
    error = tablePath + ": " + error;
    return false;
  }
  std::vector<OutputFile> files;
  for (SymbolEntry& s : symbols) {
    OutputFile info{s.stem + ".TXT", {}};
    // The info lines read s.set, so they must be built before the set is moved out below; each
    // line is converted to CP1252 and ends in CR LF.
    for (const std::string& line : SymbolInfoLines(s)) info.bytes += Utf8ToCp1252(line) + "\r\n";
    OwnedList one;
    one.push_back(std::move(s.set));
    OutputFile sym{s.stem + ".SYM", {}};
    // Each .SYM file holds a plan whose list has this symbol's set as its only object.
    TZefArchive::SerializePlan(one, sym.bytes);
    files.push_back(std::move(sym));
    files.push_back(std::move(info));
  }
  // Reached only after the whole table has parsed, so a faulty table leaves outDir untouched.
  return ReplaceFolder(outDir, files, error);
}

}  // namespace zefkon
