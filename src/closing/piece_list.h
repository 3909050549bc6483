// The piece list of gap closing and its closing list LIBRARY.INI: which pieces the search may use, in which order.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zefkon::closing {

// One piece of the list: its fixed-column entry text (Windows-1252 bytes) and its check mark.
// Columns 1-9 the name padded with blanks, 10 the type letter ("L" straight, "R" curve),
// 11-20 length or radius; a curve adds " A" and its arc angle in degrees in 23-32.
struct PieceEntry {
  std::string text;
  bool ticked = false;
  bool operator==(const PieceEntry&) const = default;
};

// The entry texts of a straight piece and of a curve (name in Windows-1252 bytes).
std::string StraightEntryText(std::string_view name, double length);
std::string CurveEntryText(std::string_view name, double radius, double sweepDegrees);

// What the search reads from an entry. Only entries of the exact layout count: a name of ten or
// more characters pushes the columns out of place, and such an entry never takes part.
struct StraightEntry {
  std::string name;  // columns 1-9, trailing blanks dropped
  double length = 0;
};
struct CurveEntry {
  std::string name;
  double radius = 0;
  double sweepDegrees = 0;
};
// True when the entry is a straight ("L", in any case) whose number reads.
bool ReadStraightEntry(std::string_view text, StraightEntry& out);
// True when the entry is a curve ("R", in any case) whose two numbers read.
bool ReadCurveEntry(std::string_view text, CurveEntry& out);
// True for an "R" entry whose radius reads (the radius loop looks at nothing else).
bool ReadEntryRadius(std::string_view text, double& radius);

// The piece files (*.sym in any case) of a library folder, in file-name order without regard to
// case (ties by the exact name), so the list is the same on every file system.
std::vector<std::string> PieceFiles(const std::string& dir);

// The unsorted piece list of a folder: one entry per file that holds exactly one straight,
// buffer stop, flexible track or curve. Unreadable and damaged files give no entry.
std::vector<PieceEntry> ReadTrackEntries(const std::string& dir);

// The closing list of a folder (LIBRARY.INI in any case); empty when there is none.
std::string FindClosingList(const std::string& dir);

// The piece names a closing list names, one per line: the first 8 characters, trailing blanks
// dropped, a-z in upper case. Comment lines ("*") and lines that name nothing are left out.
std::vector<std::string> ParseClosingListNames(std::string_view bytes);

// Orders and ticks the list by the names of a closing list: the entries a name is a prefix of
// (compared without regard to case), in the order of the names; every other entry follows unticked.
void SortListBox(std::vector<PieceEntry>& entries, const std::vector<std::string>& names);

// ReadTrackEntries, then SortListBox with the folder's closing list. A closing list that cannot
// be read, or is not there, leaves every entry unticked.
std::vector<PieceEntry> ReadTracks(const std::string& dir);

// The text of LIBRARY.INI for a list: four comment lines, then the ticked entries in list order,
// Windows-1252 with CR LF.
std::string ClosingListFileText(const std::vector<PieceEntry>& entries);

struct SaveResult {
  bool ok = true;
  bool written = false;
  std::string message;  // German
};
// "Speichern": writes LIBRARY.INI into dir (nothing for an empty list). The file is replaced
// safely, and a closing list of the same name in another case is removed, so the folder never
// holds two.
SaveResult WriteClosingList(const std::string& dir, const std::vector<PieceEntry>& entries);

// A closing list larger than this is read only this far (a real one is a few kilobytes).
inline constexpr std::size_t kMaxClosingListBytes = 1 << 20;

}  // namespace zefkon::closing
