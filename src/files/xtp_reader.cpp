// Parameter files: lines, blocks and their checks.
#include "files/xtp_reader.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>

#include "files/safe_write.h"
#include "model/cp1252.h"

namespace zefkon {

namespace {

// Strips only blanks and tabs; carriage returns are already cut off by Read, so a trimmed line
// that is empty or starts with '#' is one to ignore.
std::string_view TrimSpace(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The words of a line; a quoted word keeps its blanks and tabs, and "" inside it is one quote.
struct Words {
  // Parallel to quoted: quoted[i] says whether items[i] came from quotes, so Numbers refuses a
  // quoted "12" and Begin can insist on a quoted title.
  std::vector<std::string> items;
  std::vector<bool> quoted;
  // Set when a quote runs to the end of the line; that word then holds the rest of the line.
  bool unclosedQuote = false;
};

// Example: Z 1 "a ""b"" c" gives the items Z, 1 and a "b" c, with quoted false, false, true.
Words SplitWords(std::string_view s) {
  Words w;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    if (i >= s.size()) break;
    if (s[i] == '"') {
      std::string word;
      ++i;
      bool closed = false;
      while (i < s.size()) {
        if (s[i] == '"') {
          // A doubled quote inside a quoted word adds one quote and does not close the word.
          if (i + 1 < s.size() && s[i + 1] == '"') {
            word += '"';
            i += 2;
            continue;
          }
          ++i;
          closed = true;
          break;
        }
        word += s[i++];
      }
      if (!closed) w.unclosedQuote = true;
      w.items.push_back(std::move(word));
      w.quoted.push_back(true);
      continue;
    }
    const std::size_t start = i;
    while (i < s.size() && s[i] != ' ' && s[i] != '\t') ++i;
    w.items.emplace_back(s.substr(start, i - start));
    w.quoted.push_back(false);
  }
  return w;
}

// from_chars refuses a leading '+', so it is dropped first; the whole word must be read and the
// value finite, so "1.5x", "inf" and "nan" give nullopt.
std::optional<double> Number(const std::string& word) {
  double v = 0;
  const char* b = word.data();
  const char* e = b + word.size();
  if (b != e && *b == '+') ++b;
  const auto r = std::from_chars(b, e, v);
  if (r.ec != std::errc() || r.ptr != e || !std::isfinite(v)) return std::nullopt;
  return v;
}

// Pure ASCII comes back unchanged; a line with high bytes is converted only when it is valid
// UTF-8, otherwise its bytes are kept as they are.
std::string ToCp1252(std::string_view line) {
  bool ascii = true;
  for (unsigned char c : line)
    if (c >= 0x80) ascii = false;
  if (ascii) return std::string(line);
  if (IsValidUtf8(line)) return Utf8ToCp1252(line);
  return std::string(line);  // Latin-1: the same bytes in Windows-1252 from 0xA0 up
}

// Bytes that are no character of Latin-1 text: controls other than the tab, and 0x80..0x9F
// in a line that is not UTF-8.
std::optional<unsigned char> ForeignByte(std::string_view line) {
  // Whether 0x80..0x9F count as foreign depends on the whole line being valid UTF-8, where such
  // bytes are continuation bytes.
  const bool utf8 = IsValidUtf8(line);
  for (unsigned char c : line) {
    if ((c < 0x20 && c != '\t') || c == 0x7F) return c;
    if (!utf8 && c >= 0x80 && c < 0xA0) return c;
  }
  return std::nullopt;
}

// Two upper-case hex digits, e.g. 0x1B gives "0x1B", for the messages.
std::string Hex(unsigned char c) {
  const char* digits = "0123456789ABCDEF";
  return std::string("0x") + digits[c >> 4] + digits[c & 15];
}

// Reads a file line by line as a small state machine: current_ holds the definition being read,
// skipping_ passes over the lines of a rejected one, and pendingPoints_ counts point lines still
// owed to an F or Y line.
class Reader {
 public:
  Reader(XtpFile& out, std::string fileName) : out_(out), file_(std::move(fileName)) {}

  // Splits at LF, so a final newline adds no empty line; lines are numbered from 1 for the
  // messages.
  void Read(std::string_view bytes) {
    std::size_t pos = 0;
    int lineNo = 0;
    while (pos < bytes.size()) {
      std::size_t nl = bytes.find('\n', pos);
      if (nl == std::string_view::npos) nl = bytes.size();
      std::string_view line = bytes.substr(pos, nl - pos);
      pos = nl + 1;
      ++lineNo;
      while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      Line(lineNo, line);
    }
    // A definition still open at the end is rejected, so only definitions closed by END reach
    // definitions.
    if (current_) Truncated(lineNo, "die Datei endet vor END");
  }

 private:
  // Same cap as AddXtpMessage, but each message is prefixed with the file and line.
  void Message(int line, const std::string& text) {
    if (out_.messages.size() >= kXtpMaxMessages)
      ++out_.unlisted;
    else
      out_.messages.push_back(file_ + ", Zeile " + std::to_string(line) + ": " + text);
  }

  // Leaves out the definition being read; its remaining lines up to END are passed over.
  void Reject(int line, const std::string& why) {
    // Needs current_ set; a piece without a part number is named by its description.
    const std::string what = current_->structure ? "Das Gebäude" : "Das Gleis";
    const std::string name = current_->partNumber.empty() ? current_->description : current_->partNumber;
    Message(line, what + " \"" + Cp1252ToUtf8(name) + "\" (ab Zeile " + std::to_string(current_->line) +
                      ") wird übersprungen: " + why + ".");
    ++out_.skipped;
    current_.reset();
    // From here Line only looks for END or the next heading.
    skipping_ = true;
    pendingPoints_ = 0;
  }

  // Used when the definition was ended by the file's end or by a new heading: no lines of it
  // remain, so nothing is passed over.
  void Truncated(int line, const std::string& why) {
    Reject(line, why);
    skipping_ = false;
  }

  void Line(int lineNo, std::string_view raw) {
    const std::string_view line = TrimSpace(raw);
    // Point lines are taken before the blank and '#' checks, so an empty or comment line inside a
    // point list counts as a missing point and rejects the definition.
    if (pendingPoints_ > 0 && current_) {
      PolygonPoint(lineNo, line);
      return;
    }
    if (line.empty() || line.front() == '#') return;
    // The lines of a definition being passed over are only looked at for where it ends.
    if (skipping_ && !StartsWith(line, "END") && !StartsWith(line, "TURNOUT") && !StartsWith(line, "STRUCTURE"))
      return;
    // The trimmed line is not empty, so there is always a first word.
    const Words words = SplitWords(line);
    const std::string& kind = words.items.front();
    // Headings are seen even while skipping, so a definition that lacks END is cut off here and
    // the new one is read.
    if (kind == "TURNOUT" || kind == "STRUCTURE") {
      if (current_) Truncated(lineNo, "vor END beginnt die nächste Definition");
      skipping_ = false;
      Begin(lineNo, line, words);
      return;
    }
    // Also covers a CARPROTO drawing, which sets skipping_ without a definition.
    if (skipping_) {
      if (IsEnd(kind)) skipping_ = false;
      return;
    }
    if (!current_) {
      TopLevel(lineNo, line, words);
      return;
    }
    // The definition is only moved into the file when all its lines passed their checks.
    if (IsEnd(kind)) {
      out_.definitions.push_back(std::move(*current_));
      current_.reset();
      return;
    }
    // Checked per line, after END, so a bad byte on the END line itself does no harm.
    if (const auto bad = ForeignByte(line)) return Reject(lineNo, "das Byte " + Hex(*bad) + " ist kein Zeichen");
    if (words.unclosedQuote) return Reject(lineNo, "ein Anführungszeichen wird nicht geschlossen");
    Segment(lineNo, words);
  }

  static bool StartsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

  // Any word starting with END counts, except one starting with ENDCONTENTS, which is a heading.
  static bool IsEnd(const std::string& kind) { return kind.rfind("END", 0) == 0 && kind.rfind("ENDCONTENTS", 0) != 0; }

  void TopLevel(int lineNo, std::string_view line, const Words& words) {
    const std::string& kind = words.items.front();
    if (kind == "CONTENTS") {
      // Only the first CONTENTS line is kept; substr(8) skips the word itself, which starts the
      // trimmed line.
      if (out_.contents.empty()) out_.contents = ToCp1252(TrimSpace(line.substr(8)));
      return;
    }
    // Headings within the file and rolling stock: nothing a track plan uses. A car's
    // prototype brings its drawing up to END, which is passed over.
    if (kind == "SUBCONTENTS" || kind == "ENDCONTENTS" || kind == "CARPART") return;
    if (kind == "CARPROTO") {
      skipping_ = true;
      return;
    }
    Message(lineNo, "unbekannte Zeile \"" + Cp1252ToUtf8(ToCp1252(kind)) + "\" außerhalb einer Definition.");
  }

  // Begin resets the point counters per definition; the file-wide counters keep running.
  void Begin(int lineNo, std::string_view line, const Words& words) {
    current_.emplace();
    pendingPoints_ = 0;
    pointsUsed_ = 0;
    current_->structure = words.items.front() == "STRUCTURE";
    current_->line = lineNo;
    // The scale must be an unquoted second word; a quoted one leaves scale empty and the
    // definition is rejected below.
    if (words.items.size() >= 2 && !words.quoted[1]) current_->scale = words.items[1];
    // The title's tab-separated fields: "M\tD\tP1" gives maker M, description D and part number
    // P1; two give maker and description; one only a description; fields past three are ignored.
    if (words.items.size() >= 3 && words.quoted[2]) {
      const std::string title = ToCp1252(words.items[2]);
      std::vector<std::string> fields;
      std::size_t p = 0;
      for (;;) {
        const std::size_t tab = title.find('\t', p);
        fields.push_back(title.substr(p, tab == std::string::npos ? std::string::npos : tab - p));
        if (tab == std::string::npos) break;
        p = tab + 1;
      }
      if (fields.size() >= 3) {
        current_->maker = fields[0];
        current_->description = fields[1];
        current_->partNumber = fields[2];
      } else if (fields.size() == 2) {
        current_->maker = fields[0];
        current_->description = fields[1];
      } else {
        current_->description = fields[0];
      }
    }
    // These checks come after the fields are filled so the rejection message can name the piece;
    // they leave skipping_ set, so its lines up to END are passed over.
    if (const auto bad = ForeignByte(line)) return Reject(lineNo, "das Byte " + Hex(*bad) + " ist kein Zeichen");
    // A title whose closing quote is missing ends with its line, as the collection's files have it.
    if (current_->scale.empty() || words.items.size() < 3 || !words.quoted[2])
      return Reject(lineNo, "nach " + words.items.front() + " fehlen Maßstab und Titel in Anführungszeichen");
  }

  // The numbers after the kind word, from the first index on; false when one does not read.
  static bool Numbers(const Words& w, std::size_t from, std::size_t count, std::vector<double>& v) {
    // Stops after count numbers, so trailing words are ignored; e.g. from 1, count 3 on "E 1 2"
    // gives false.
    v.clear();
    for (std::size_t i = from; i < w.items.size() && v.size() < count; ++i) {
      if (w.quoted[i]) return false;
      const auto n = Number(w.items[i]);
      if (!n) return false;
      v.push_back(*n);
    }
    return v.size() == count;
  }

  // Callers must return when this is false, since the definition has already been rejected and
  // current_ is empty.
  bool CheckCoordinate(int lineNo, double v) {
    if (std::fabs(v) <= kXtpMaxCoordinate) return true;
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    Reject(lineNo, std::string("der Wert ") + text + " liegt weit außerhalb jeder Anlage");
    return false;
  }

  // fileSegments_ also counts the segments of definitions rejected later, so the file limit bounds
  // work done, not just output.
  bool AddSegment(int lineNo, XtpSegment&& s) {
    if (current_->segments.size() >= kXtpMaxSegments) {
      Reject(lineNo, "mehr als " + std::to_string(kXtpMaxSegments) + " Elemente");
      return false;
    }
    if (fileSegments_ >= kXtpMaxFileSegments) {
      Reject(lineNo, "die Datei hat mehr als " + std::to_string(kXtpMaxFileSegments) + " Elemente");
      return false;
    }
    ++fileSegments_;
    current_->segments.push_back(std::move(s));
    return true;
  }

  void Segment(int lineNo, const Words& w) {
    const std::string& word = w.items.front();
    if (word.empty() || w.quoted.front()) return Reject(lineNo, "eine Zeile beginnt nicht mit ihrer Art");
    // "S" and "S3" are accepted, "S10" or "SX" rejected; a digit 3 to 9 means extra height numbers
    // that are read past.
    const char type = word[0];
    std::string rest = word.substr(1);
    // A digit after the letter is the file's version of the line: 3 carries heights, 4 more.
    const bool withHeight = !rest.empty() && rest[0] >= '3' && rest[0] <= '9';
    if (!rest.empty() && !(rest.size() == 1 && rest[0] >= '0' && rest[0] <= '9'))
      return Reject(lineNo, "unbekannte Zeilenart \"" + Cp1252ToUtf8(ToCp1252(word)) + "\"");
    std::vector<double> v;
    auto need = [&](std::size_t n, const char* what) {
      if (Numbers(w, 1, n, v)) return true;
      Reject(lineNo, std::string("eine Zeile ") + type + " braucht " + what);
      return false;
    };
    // A colour out of 0..0xFFFFFF becomes 0; fractions are cut by the cast.
    auto colour = [&](double c) { return static_cast<std::uint32_t>(c >= 0 && c <= 0xFFFFFF ? c : 0); };
    XtpSegment s;
    switch (type) {
      case 'U':  // the part's fields again, for the parts list
      case 'X':  // "adjustable": the piece's own length stands in its track segment
      case 'D':  // where the description is drawn
      case 'J':  // easement and curved-line segments whose shape needs more than their ends
      case 'H':
      case 'W':
        return;
      // Each number after the name must be a whole number within ±1e6; zeros are kept as they are.
      case 'P': {
        XtpPath path;
        if (w.items.size() >= 2) path.name = ToCp1252(w.items[1]);
        for (std::size_t i = 2; i < w.items.size(); ++i) {
          const auto n = Number(w.items[i]);
          if (!n || *n != std::floor(*n) || std::fabs(*n) > 1e6) return Reject(lineNo, "ein Pfad nennt keine Nummer");
          path.segments.push_back(static_cast<int>(*n));
        }
        current_->paths.push_back(std::move(path));
        return;
      }
      case 'E':
      case 'T': {
        // T lines have one word before x, y and angle, which is passed over; E lines do not.
        const std::size_t first = type == 'T' ? 2 : 1;
        if (!Numbers(w, first, 3, v)) return Reject(lineNo, "ein Gleisende braucht x, y und Winkel");
        if (!CheckCoordinate(lineNo, v[0]) || !CheckCoordinate(lineNo, v[1])) return;
        if (std::fabs(v[2]) > 3600) return Reject(lineNo, "der Winkel eines Gleisendes ist unsinnig");
        if (current_->ends.size() >= kXtpMaxEnds)
          return Reject(lineNo, "mehr als " + std::to_string(kXtpMaxEnds) + " Gleisenden");
        current_->ends.push_back({v[0], v[1], v[2]});
        return;
      }
      case 'S':
      case 'L':
      case 'Q':
      case 'B':
      case 'M': {
        // Without height: colour, width, x1, y1, x2, y2 (6); with height 8, and v[4] and v[7] are
        // passed over.
        if (!need(withHeight ? 8 : 6, "Farbe, Breite und zwei Punkte")) return;
        s.kind = type == 'S' ? XtpSegKind::Straight : XtpSegKind::Line;
        s.color = colour(v[0]);
        s.width = v[1];
        const std::size_t second = withHeight ? 5 : 4;
        s.p1 = {v[2], v[3]};
        s.p2 = {v[second], v[second + 1]};
        for (double c : {s.p1.x, s.p1.y, s.p2.x, s.p2.y})
          if (!CheckCoordinate(lineNo, c)) return;
        AddSegment(lineNo, std::move(s));
        return;
      }
      case 'C':
      case 'A': {
        // Seven numbers give colour, width, radius, centre and the angles in v[5], v[6]; with
        // height eight, v[5] is passed over and the angles are v[6], v[7].
        if (!need(withHeight ? 8 : 7, "Farbe, Breite, Radius, Mittelpunkt und zwei Winkel")) return;
        s.kind = type == 'C' ? XtpSegKind::Curve : XtpSegKind::Arc;
        s.color = colour(v[0]);
        s.width = v[1];
        s.radius = v[2];
        s.centre = {v[3], v[4]};
        const std::size_t a = withHeight ? 6 : 5;
        s.a0 = v[a];
        s.a1 = v[a + 1];
        for (double c : {s.radius, s.centre.x, s.centre.y})
          if (!CheckCoordinate(lineNo, c)) return;
        if (std::fabs(s.a0) > 3600 || std::fabs(s.a1) > 3600) return Reject(lineNo, "ein Bogenwinkel ist unsinnig");
        AddSegment(lineNo, std::move(s));
        return;
      }
      // G has no height form; a digit after G changes nothing here.
      case 'G': {
        if (!need(5, "Farbe, Breite, Radius und Mittelpunkt")) return;
        s.kind = XtpSegKind::Disc;
        s.color = colour(v[0]);
        s.width = v[1];
        s.radius = v[2];
        s.centre = {v[3], v[4]};
        for (double c : {s.radius, s.centre.x, s.centre.y})
          if (!CheckCoordinate(lineNo, c)) return;
        AddSegment(lineNo, std::move(s));
        return;
      }
      // The count must be a whole number from 1 to kXtpMaxPoints; pointsUsed_ bounds the
      // definition and filePoints_ the file, both checked before any point is read.
      case 'F':
      case 'Y': {
        if (!need(3, "Farbe, Breite und die Zahl der Punkte")) return;
        const double n = v[2];
        if (n != std::floor(n) || n < 1 || n > static_cast<double>(kXtpMaxPoints))
          return Reject(lineNo, "die Zahl der Punkte ist unsinnig");
        if (pointsUsed_ + static_cast<std::size_t>(n) > kXtpMaxPoints)
          return Reject(lineNo, "mehr als " + std::to_string(kXtpMaxPoints) + " Punkte");
        if (filePoints_ + static_cast<std::size_t>(n) > kXtpMaxFilePoints)
          return Reject(lineNo, "die Datei hat mehr als " + std::to_string(kXtpMaxFilePoints) + " Punkte");
        s.kind = type == 'F' ? XtpSegKind::Polygon : XtpSegKind::Polyline;
        s.color = colour(v[0]);
        s.width = v[1];
        // Points are only expected once the segment is in, so PolygonPoint can append to
        // segments.back().
        if (!AddSegment(lineNo, std::move(s))) return;
        pendingPoints_ = static_cast<std::size_t>(n);
        pointsUsed_ += pendingPoints_;
        filePoints_ += pendingPoints_;
        return;
      }
      // Colour, x, y, angle, an unused v[4] and the font size v[5]; the text is the last quoted
      // word from index 7 on.
      case 'Z': {
        if (!need(6, "Farbe, Ort, Winkel und Schriftgröße")) return;
        s.kind = XtpSegKind::Text;
        s.color = colour(v[0]);
        s.p1 = {v[1], v[2]};
        s.angle = v[3];
        s.fontSize = v[5];
        for (std::size_t i = 7; i < w.items.size(); ++i)
          if (w.quoted[i]) s.text = ToCp1252(w.items[i]);
        if (!CheckCoordinate(lineNo, s.p1.x) || !CheckCoordinate(lineNo, s.p1.y)) return;
        AddSegment(lineNo, std::move(s));
        return;
      }
      default:
        return Reject(lineNo, "unbekannte Zeilenart \"" + Cp1252ToUtf8(ToCp1252(word)) + "\"");
    }
  }

  // Only called with current_ set and its last segment the F or Y line being filled.
  void PolygonPoint(int lineNo, std::string_view line) {
    const Words w = SplitWords(line);
    std::vector<double> v;
    if (w.items.empty() || !Numbers(w, 0, 2, v)) {
      // A point line that is not one: the definition ends here, and the line may begin the next.
      Reject(lineNo, "es fehlen Punkte eines Vielecks");
      // After Reject current_ is empty and pendingPoints_ is 0, so calling Line again reads this
      // line as a new heading.
      if (!w.items.empty() && (w.items.front() == "TURNOUT" || w.items.front() == "STRUCTURE")) {
        skipping_ = false;
        Line(lineNo, line);
      } else if (!w.items.empty() && IsEnd(w.items.front())) {
        skipping_ = false;
      }
      return;
    }
    if (!CheckCoordinate(lineNo, v[0]) || !CheckCoordinate(lineNo, v[1])) return;
    // No other segment can be added while points are pending, so back() is the polygon.
    current_->segments.back().points.push_back({v[0], v[1]});
    --pendingPoints_;
  }

  XtpFile& out_;
  std::string file_;
  std::optional<XtpDefinition> current_;
  bool skipping_ = false;
  std::size_t pendingPoints_ = 0;
  std::size_t pointsUsed_ = 0;
  std::size_t fileSegments_ = 0, filePoints_ = 0;  // read, over all definitions
};

}  // namespace

// The limit is kept per list, so a summary collecting several files holds at most kXtpMaxMessages
// too.
void AddXtpMessage(std::vector<std::string>& messages, int& unlisted, std::string text) {
  if (messages.size() >= kXtpMaxMessages)
    ++unlisted;
  else
    messages.push_back(std::move(text));
}

XtpFile ReadXtp(std::string_view bytes, const std::string& fileName) {
  XtpFile out;
  // The same limit as ReadXtpFile, for bytes handed in directly; the message is not prefixed with
  // a line.
  if (bytes.size() > kXtpMaxFileBytes) {
    out.messages.push_back(fileName + ": Die Datei ist größer als " + std::to_string(kXtpMaxFileBytes >> 20) +
                           " MB und wird nicht gelesen.");
    return out;
  }
  Reader(out, fileName).Read(bytes);
  return out;
}

bool ReadXtpFile(const std::string& path, XtpFile& out, std::string& error) {
  std::string bytes;
  // Reading stops at the limit, so a huge file is never loaded whole; any result other than those
  // named gives the general message.
  switch (ReadWholeFile(path, bytes, kXtpMaxFileBytes)) {
    case FileRead::Ok: break;
    case FileRead::TooLarge:
      error = XtpBaseName(path) + ": Die Datei ist größer als " + std::to_string(kXtpMaxFileBytes >> 20) + " MB.";
      return false;
    case FileRead::NotRegular: error = XtpBaseName(path) + ": Das ist keine gewöhnliche Datei."; return false;
    default: error = XtpBaseName(path) + ": Die Datei kann nicht gelesen werden."; return false;
  }
  out = ReadXtp(bytes, XtpBaseName(path));
  return true;
}

// Only '/' separates: "a/b.xtp" gives "b.xtp", a path without one is returned whole.
std::string XtpBaseName(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace zefkon
