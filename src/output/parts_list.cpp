// Counting, sorting and grouping the pieces of a plan, and the texts made of them.
#include "output/parts_list.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "model/cp1252.h"

namespace zefkon {

namespace {

// Only objects that are sets carry a name; every other object yields an empty name, so it is
// counted but never appears in a list or the export file.
std::string NameOf(const TZefObj* o) {
  const auto* set = AsA<TZefSet>(o);
  return set ? set->GetName() : std::string();
}

// Case folded first; names equal after folding keep the exact order of their bytes.
bool NameLess(const std::string& a, const std::string& b) {
  // Equal folded names fall back to byte order: "G231" sorts before "g231" because 'G' is 0x47 and
  // 'g' is 0x67.
  const std::string fa = AsciiUpper(a), fb = AsciiUpper(b);
  if (fa != fb) return fa < fb;
  return a < b;
}

std::vector<PartsGroup> Group(std::vector<std::string>& names) {
  // Sorts the caller's vector in place. NameLess orders distinct strings strictly, so identical
  // names end up adjacent and merge into one group below. Names that differ only in case sit next
  // to each other but stay separate groups.
  std::stable_sort(names.begin(), names.end(), NameLess);
  std::vector<PartsGroup> groups;
  for (const std::string& n : names) {
    if (!groups.empty() && groups.back().name == n)
      ++groups.back().count;
    else
      groups.push_back({n, 1});
  }
  return groups;
}

// Non-finite values print as "0". The 400-byte buffer holds the roughly 309 digits "%.0f" prints
// for the largest double.
std::string WholeNumber(double v) {
  if (!std::isfinite(v)) return "0";
  char buf[400];
  std::snprintf(buf, sizeof buf, "%.0f", v);
  // "-0" from a tiny negative value reads as 0.
  return std::string(buf) == "-0" ? "0" : buf;
}

}  // namespace

PartsList ComputePartsList(const OwnedList& plan) {
  PartsList p;
  Bounds box;
  bool anyBox = false;
  std::vector<std::string> trackNames, symbolNames;
  for (const ObjPtr& o : plan) {
    Bounds b;
    o->GetBounds(b.MinX, b.MinY, b.MaxX, b.MaxY);
    // An object without a box reports Min greater than Max. Skipping it keeps that empty box from
    // stretching the plan's extent.
    if (b.MinX <= b.MaxX && b.MinY <= b.MaxY) {
      box.Merge(b.MinX, b.MinY, b.MaxX, b.MaxY);
      anyBox = true;
    }
    // Taken once for both branches and moved into the matching list.
    std::string name = NameOf(o.get());
    if (const auto* track = AsA<TZefTrackSet>(o.get())) {
      ++p.trackCount;
      // The total length adds up every track piece, named or not.
      p.totalLength += track->GetLength();
      if (!name.empty()) trackNames.push_back(std::move(name));
    } else {
      ++p.symbolCount;
      if (!name.empty()) symbolNames.push_back(std::move(name));
    }
  }
  // Without any box (an empty plan, or only objects that have none) the extent
  // is 0 rather than the size of the empty box.
  if (anyBox) {
    p.minX = box.MinX;
    p.minY = box.MinY;
    p.maxX = box.MaxX;
    p.maxY = box.MaxY;
  }
  p.tracks = Group(trackNames);
  p.symbols = Group(symbolNames);
  return p;
}

std::string SizeLabelText(const PartsList& p) {
  // Rounds to the nearest whole millimetre. For example, minX 0 and maxX 2399.6 give 2400. fabs
  // keeps the result non-negative.
  return "Abmessung: " + WholeNumber(std::nearbyint(std::fabs(p.maxX - p.minX))) + "x" +
         WholeNumber(std::nearbyint(std::fabs(p.maxY - p.minY)));
}

// Truncates rather than rounds, so 5230.9 gives "5230".
std::string LengthLabelText(const PartsList& p) { return "Gleislänge: " + WholeNumber(std::trunc(p.totalLength)); }

std::string TrackCountLabelText(const PartsList& p) { return "Anzahl Gleise: " + std::to_string(p.trackCount); }

std::string SymbolCountLabelText(const PartsList& p) { return "Anzahl Zubehör: " + std::to_string(p.symbolCount); }

std::string ListLine(const PartsGroup& g) {
  std::string line = g.name;
  // The padding counts Windows-1252 bytes, which are single characters, before the UTF-8
  // conversion that may make a character two bytes. Names of 20 or more characters get no dots,
  // and the count follows them directly.
  if (line.size() < 20) line.append(20 - line.size(), '.');
  return Cp1252ToUtf8(line) + std::to_string(g.count);
}

std::vector<std::string> ListLines(const std::vector<PartsGroup>& groups) {
  std::vector<std::string> lines;
  lines.reserve(groups.size());
  for (const PartsGroup& g : groups) lines.push_back(ListLine(g));
  return lines;
}

std::vector<std::string> PrintedListLines(const PartsList& p) {
  const std::string stars = "     " + std::string(61, '*');
  std::vector<std::string> lines = {"",    stars, std::string(29, ' ') + "Zefkon Stückliste" + std::string(19, ' '),
                                    stars, "",    "     Verwendete Gleise:",
                                    ""};
  for (const PartsGroup& g : p.tracks)
    lines.push_back("     " + Cp1252ToUtf8(g.name) + "     " + std::to_string(g.count));
  lines.push_back("");
  lines.push_back("     Verwendetes Zubehör:");
  lines.push_back("");
  for (const PartsGroup& g : p.symbols)
    lines.push_back("     " + Cp1252ToUtf8(g.name) + "     " + std::to_string(g.count));
  return lines;
}

std::vector<size_t> PrintedPageStarts(size_t lineCount, int lineHeight, int pageHeight) {
  std::vector<size_t> starts;
  if (lineCount == 0) return starts;
  const int height = std::max(lineHeight, 1);
  // For example, lineHeight 20 and pageHeight 50 give 2 lines per page, so 5 lines start pages at
  // 0, 2 and 4. A zero or negative page height still gives one line per page.
  const size_t perPage = std::max<size_t>(1, static_cast<size_t>(std::max(pageHeight, 0) / height));
  for (size_t i = 0; i < lineCount; i += perPage) starts.push_back(i);
  return starts;
}

std::vector<std::string> ExportLines(const OwnedList& plan) {
  std::vector<std::string> lines;
  for (const ObjPtr& o : plan) {
    std::string name = NameOf(o.get());
    if (!name.empty()) lines.push_back(std::move(name));
  }
  return lines;
}

ExportStatus WriteExportFile(const std::string& path, const OwnedList& plan) {
  ExportStatus status;
  // An empty plan returns written false with an empty message, and any existing file is left
  // untouched.
  if (plan.empty()) return status;
  std::string data;
  // Every name, the last included, ends in CR LF. A plan holding only unnamed objects writes an
  // empty file and still reports it as written.
  for (const std::string& line : ExportLines(plan)) {
    data += line;
    data += "\r\n";
  }
  // A fixed name in whatever folder is current: a link planted there is replaced, not written through.
  const WriteStatus w = WriteFileSafely(path, data, kFixedName);
  if (!w.ok) {
    status.message = "Die Stückliste kann nicht nach \"" + path + "\" geschrieben werden.\n" + w.message;
    return status;
  }
  status.written = true;
  return status;
}

namespace {

std::string CsvField(const std::string& utf8) {
  // Quoting doubles each quote inside the field, so A"B becomes "A""B".
  if (utf8.find_first_of(";\"\r\n") == std::string::npos) return utf8;
  std::string q = "\"";
  for (char c : utf8) {
    if (c == '"') q += '"';
    q += c;
  }
  return q + "\"";
}

}  // namespace

std::string PartsListCsv(const PartsList& p) {
  std::string csv = "\xEF\xBB\xBFName;Anzahl;Art\r\n";
  // Captures csv by reference so both calls append to the same text in order.
  const auto add = [&](const std::vector<PartsGroup>& groups, const char* kind) {
    for (const PartsGroup& g : groups)
      csv += CsvField(Cp1252ToUtf8(g.name)) + ";" + std::to_string(g.count) + ";" + kind + "\r\n";
  };
  add(p.tracks, "Gleis");
  add(p.symbols, "Zubehör");
  return csv;
}

}  // namespace zefkon
