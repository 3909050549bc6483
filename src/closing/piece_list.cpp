// Building the piece list from a library folder, and reading and writing its closing list.
#include "closing/piece_list.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <system_error>

#include "files/library.h"
#include "files/safe_write.h"
#include "model/cp1252.h"
#include "model/tracks.h"

namespace zefkon::closing {

namespace fs = std::filesystem;

namespace {

// The one spelling the list is written under; being all upper case, comparing a folder entry's
// name in upper case with it finds every other spelling of it.
constexpr const char* kClosingListName = "LIBRARY.INI";

// A fixed-point number of 2 decimals right-aligned in 10 characters, whatever the locale.
std::string Fixed10(double value) {
  // The buffer holds even the widest double in %f form; a value needing more than 10 characters
  // (10000000.00 is 11) makes the entry longer than its layout, and the Read functions, which ask
  // for an exact length, then turn it down.
  char buf[400];
  std::snprintf(buf, sizeof buf, "%10.2f", value);
  return buf;
}

// Names under 9 bytes are padded so the type letter lands at index 9; a longer name is kept whole
// and pushes the letter to the right.
std::string PaddedName(std::string_view name) {
  std::string s(name);
  if (s.size() < 9) s.append(9 - s.size(), ' ');
  return s;
}

std::string TrimRight(std::string_view s) {
  std::size_t n = s.size();
  while (n > 0 && s[n - 1] == ' ') --n;
  return std::string(s.substr(0, n));
}

// A column field read as a number: leading blanks, then a number and nothing else.
bool ReadField(std::string_view field, double& out) {
  std::size_t i = 0;
  while (i < field.size() && field[i] == ' ') ++i;
  std::string_view s = field.substr(i);
  // from_chars takes no leading plus, so one is skipped here; the first-character test keeps out
  // "inf" and "nan", and isfinite rejects a "-inf" that gets through. "     12.50" gives 12.5,
  // while "12.50 " fails on its trailing blank.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty() || !(std::isdigit(static_cast<unsigned char>(s.front())) || s.front() == '-' || s.front() == '.'))
    return false;
  double v = 0;
  const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
  if (ec != std::errc() || ptr != s.data() + s.size() || !std::isfinite(v)) return false;
  out = v;
  return true;
}

// Lower-case l and r count as L and R; any other character comes back unchanged, and a text too
// short to have index 9 gives 0, which matches neither.
char TypeLetter(std::string_view text) {
  if (text.size() < 10) return 0;
  const char c = text[9];
  return c == 'l' ? 'L' : c == 'r' ? 'R' : c;
}

}  // namespace

std::string StraightEntryText(std::string_view name, double length) { return PaddedName(name) + "L" + Fixed10(length); }

std::string CurveEntryText(std::string_view name, double radius, double sweepDegrees) {
  return PaddedName(name) + "R" + Fixed10(radius) + " A" + Fixed10(sweepDegrees);
}

bool ReadStraightEntry(std::string_view text, StraightEntry& out) {
  // Exactly 9 name bytes, the letter and one 10-wide field: "24188    L    110.00" gives name
  // "24188" and length 110.
  if (text.size() != 20 || TypeLetter(text) != 'L') return false;
  double length = 0;
  if (!ReadField(text.substr(10, 10), length)) return false;
  out.name = TrimRight(text.substr(0, 9));
  out.length = length;
  return true;
}

bool ReadCurveEntry(std::string_view text, CurveEntry& out) {
  // The 20 bytes of a straight, two more (" A" when written, not checked here) and the arc field
  // at index 22.
  if (text.size() != 32 || TypeLetter(text) != 'R') return false;
  double radius = 0, sweep = 0;
  if (!ReadField(text.substr(10, 10), radius) || !ReadField(text.substr(22, 10), sweep)) return false;
  out.name = TrimRight(text.substr(0, 9));
  out.radius = radius;
  out.sweepDegrees = sweep;
  return true;
}

bool ReadEntryRadius(std::string_view text, double& radius) {
  // The arc field is not read, so an entry whose angle does not parse still gives its radius here.
  if (text.size() != 32 || TypeLetter(text) != 'R') return false;
  return ReadField(text.substr(10, 10), radius);
}

std::vector<std::string> PieceFiles(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  // An empty dir means the current folder; an error while listing ends the list with the names
  // found so far, and a name that is only ".sym" is passed over.
  for (fs::directory_iterator it(dir.empty() ? "." : dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.size() <= 4 || AsciiLower(name.substr(name.size() - 4)) != ".sym") continue;
    std::error_code fec;
    if (!it->is_regular_file(fec)) continue;
    names.push_back(name);
  }
  // Names equal in lower case are ordered by their exact bytes: "A.SYM" comes before "a.sym".
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    const std::string la = AsciiLower(a), lb = AsciiLower(b);
    return la != lb ? la < lb : a < b;
  });
  return names;
}

std::vector<PieceEntry> ReadTrackEntries(const std::string& dir) {
  std::vector<PieceEntry> entries;
  const std::string folder = dir.empty() || dir.back() == '/' ? dir : dir + "/";
  for (const std::string& file : PieceFiles(dir)) {
    PieceCheck piece = CheckPieceFile(folder + file, true);
    if (!piece) continue;
    // File names are UTF-8; the list, like the closing list, holds Windows-1252.
    const std::string name = Utf8ToCp1252(file.substr(0, file.size() - 4));
    const TZefObj* o = piece.object.get();
    if (const auto* s = AsA<TZefStraight>(o)) {
      entries.push_back({StraightEntryText(name, s->Length), false});
    } else if (const auto* f = AsA<TZefFlexTrack>(o)) {
      entries.push_back({StraightEntryText(name, f->X2), false});
    } else if (const auto* c = AsA<TZefCurve>(o)) {
      // Sweep is in radians: pi/6 is written as 30.00. Objects of any other type give no entry.
      entries.push_back({CurveEntryText(name, c->Radius, c->Sweep * 180.0 / std::numbers::pi), false});
    }
  }
  return entries;
}

std::string FindClosingList(const std::string& dir) { return FindEntryNoCase(dir, kClosingListName, EntryType::File); }

std::vector<std::string> ParseClosingListNames(std::string_view bytes) {
  std::vector<std::string> names;
  std::size_t pos = 0;
  // Lines end at LF with a CR before it dropped; a last line without LF is still read, and a final
  // LF adds no empty line.
  while (pos < bytes.size()) {
    std::size_t eol = bytes.find('\n', pos);
    if (eol == std::string_view::npos) eol = bytes.size();
    std::string_view line = bytes.substr(pos, eol - pos);
    pos = eol + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty() && line.front() == '*') continue;
    // Only the first 8 bytes count while entry names are 9 wide, so a 9-byte name is matched by
    // its first 8 and also ticks other pieces sharing them.
    std::string name = AsciiUpper(TrimRight(line.substr(0, std::min<std::size_t>(8, line.size()))));
    // A blank line names nothing; taken as a name it would be a prefix of every entry.
    if (name.empty()) continue;
    names.push_back(std::move(name));
  }
  return names;
}

void SortListBox(std::vector<PieceEntry>& entries, const std::vector<std::string>& names) {
  // p counts the entries already placed and ticked at the front. Moving entry i to p shifts p..i-1
  // on by one and leaves the rest in place, so the scan goes on at i+1 missing none; entries taken
  // by an earlier name sit before p and are not taken again. Names {"241"} on [24188, 30000,
  // 24130] give [24188, 24130, 30000], the first two ticked.
  std::size_t p = 0;
  for (const std::string& name : names) {
    if (p >= entries.size()) break;
    const std::size_t end = entries.size();
    for (std::size_t i = p; i < end; ++i) {
      const std::string& text = entries[i].text;
      if (text.size() < name.size() || AsciiUpper(std::string_view(text).substr(0, name.size())) != name) continue;
      PieceEntry e = std::move(entries[i]);
      entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(i));
      e.ticked = true;
      entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(p), std::move(e));
      ++p;
    }
  }
  for (std::size_t i = p; i < entries.size(); ++i) entries[i].ticked = false;
}

std::vector<PieceEntry> ReadTracks(const std::string& dir) {
  std::vector<PieceEntry> entries = ReadTrackEntries(dir);
  const std::string list = FindClosingList(dir);
  if (list.empty()) return entries;
  std::ifstream in(list, std::ios::binary);
  if (!in) return entries;
  // The buffer starts at the maximum size and is shrunk to what gcount reports, so a shorter file
  // is read whole.
  std::string bytes(kMaxClosingListBytes, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  SortListBox(entries, ParseClosingListNames(bytes));
  return entries;
}

std::string ClosingListFileText(const std::vector<PieceEntry>& entries) {
  std::string out = Utf8ToCp1252(
      "* Datei: LIBRARY.INI \r\n"
      "* Enthält alle Gleise, die zum Schließen verwendet werden\r\n"
      "* Unbedingt Formatierung beibehalten * = Kommentar\r\n"
      "*\r\n");
  for (const PieceEntry& e : entries)
    if (e.ticked) out += e.text + "\r\n";
  return out;
}

SaveResult WriteClosingList(const std::string& dir, const std::vector<PieceEntry>& entries) {
  SaveResult result;
  // Nothing is written or removed and written stays false, so an existing list is left as it is.
  if (entries.empty()) return result;
  const std::string folder = dir.empty() || dir.back() == '/' ? dir : dir + "/";
  const WriteStatus status = WriteFileSafely(folder + kClosingListName, ClosingListFileText(entries));
  if (!status.ok) {
    result.ok = false;
    result.message = status.message;
    return result;
  }
  result.written = true;
  // Another spelling of the same name would be a second closing list beside the new one.
  std::error_code ec;
  std::vector<fs::path> others;
  for (fs::directory_iterator it(folder.empty() ? "." : folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name != kClosingListName && AsciiUpper(name) == kClosingListName) others.push_back(it->path());
  }
  for (const fs::path& p : others) {
    std::error_code rec;
    // remove returns false without an error when the file is already gone, so only a set error
    // counts; each failure overwrites the message, and written stays true.
    if (!fs::remove(p, rec) && rec) {
      result.ok = false;
      result.message = "Die alte Datei \"" + p.filename().string() + "\" kann nicht entfernt werden.";
    }
  }
  return result;
}

}  // namespace zefkon::closing
