// The parts list: which pieces and accessories a plan uses, as dialog texts, printed lines and export file.
#pragma once

#include <string>
#include <vector>

#include "files/safe_write.h"
#include "model/objects.h"

namespace zefkon {

// Consecutive pieces of exactly the same name. The name is Windows-1252 bytes.
struct PartsGroup {
  std::string name;
  int count = 0;
};

struct PartsList {
  double minX = 0, minY = 0, maxX = 0, maxY = 0;  // all 0 for a plan without boxes
  double totalLength = 0;                         // of every track piece
  int trackCount = 0, symbolCount = 0;            // every object is one or the other
  std::vector<PartsGroup> tracks, symbols;        // named objects only, sorted
};

// Counts the plan: track pieces are tracks, every other object an accessory.
// Names are sorted without regard to ASCII letter case (equal folded names in the
// exact byte order) and grouped only when exactly equal.
PartsList ComputePartsList(const OwnedList& plan);

// The labels of the dialog, UTF-8.
std::string SizeLabelText(const PartsList& p);         // "Abmessung: 2400x1200"
std::string LengthLabelText(const PartsList& p);       // "Gleislänge: 5230"
std::string TrackCountLabelText(const PartsList& p);   // "Anzahl Gleise: 42"
std::string SymbolCountLabelText(const PartsList& p);  // "Anzahl Zubehör: 7"

// A line of the dialog's lists: the name filled with "." to 20 characters, then
// the count ("G231................12"). UTF-8.
std::string ListLine(const PartsGroup& g);
std::vector<std::string> ListLines(const std::vector<PartsGroup>& groups);

// The lines of the printed list, UTF-8.
std::vector<std::string> PrintedListLines(const PartsList& p);

// The list as CSV for spreadsheets: UTF-8 with a byte order mark (without it a spreadsheet
// takes the file for the system's code page), semicolons as a German spreadsheet expects, a
// header "Name;Anzahl;Art" and one line per group, tracks ("Gleis") before accessories
// ("Zubehör"), CR LF line ends. Names with a semicolon, a quote or a line break are quoted.
std::string PartsListCsv(const PartsList& p);

// The printed list's page breaks: the index of the first line of every page. A
// page holds at least one line, whatever the sizes.
std::vector<size_t> PrintedPageStarts(size_t lineCount, int lineHeight, int pageHeight);

// The export lines: the name of every named object in plan order, Windows-1252.
std::vector<std::string> ExportLines(const OwnedList& plan);

inline constexpr const char* kExportFileName = "CALC.001";

struct ExportStatus {
  bool written = false;  // false: nothing was written (empty plan, or a failure)
  std::string message;   // German: a failure to show the user; empty otherwise
};

// Writes the export file at path with CR LF line ends, through a temporary file.
// An empty plan writes nothing and leaves an existing file alone.
ExportStatus WriteExportFile(const std::string& path, const OwnedList& plan);

}  // namespace zefkon
