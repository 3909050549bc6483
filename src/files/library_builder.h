// Builds a track library folder (piece files, info files, closing list) from a text table.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/tracks.h"

namespace zefkon {

// The drawing parameters every piece of a library shares, in millimetres.
struct TrackDrawing {
  double SleeperWidth = 0, SleeperLength = 0, SleeperSpacing = 0, TrackWidth = 0, RailWidth = 0;
  double BarLength = 0;  // the bar drawn across each end; the sleeper length unless the table says otherwise
};

enum class PieceKind {
  Straight,
  Bumper,
  Flex,
  Curve,
  SwitchLeft,
  SwitchRight,
  ThreeWay,
  CurvedSwitchLeft,
  CurvedSwitchRight,
  Crossing,
  TurnTable,
  TransferTable,
};

// The German word a table uses for a kind; it is also the kind line of the info file.
const char* PieceKindName(PieceKind kind);

// One row of the table. Lengths in mm, angles in degrees and positive; the side of a turnout
// comes from its kind.
struct PieceRow {
  int line = 0;  // in the table, for messages
  std::string stem;
  PieceKind kind = PieceKind::Straight;
  std::string description;  // UTF-8
  double L = 0, R = 0, W = 0;
  double R1 = 0, W1 = 0, R2 = 0, W2 = 0;  // curved turnouts
  double RB = 0, RA = 0, T = 0;           // turntable: bridge radius, end radius, angle step
  int N = 0;                              // turntable: number of ends
  double B = 0, S = 0;                    // transfer table: width, stub length
  std::vector<double> left, right;        // transfer table: end offsets from the middle line, left positive
};

struct LibraryTable {
  std::string title;  // UTF-8
  TrackDrawing drawing;
  std::vector<PieceRow> rows;
};

// Reads a table. On a fault returns false with a German message that names the line.
bool ParseLibraryTable(std::string_view text, LibraryTable& table, std::string& error);

// The piece of a row, laid from the origin along +X: its connecting end first, at (0, 0) with
// direction 0; every end's direction points into the piece; a name label with the stem.
std::unique_ptr<TZefTrackSet> BuildPiece(const TrackDrawing& drawing, const PieceRow& row);

// The info file's lines (UTF-8): description, kind, dimensions.
std::vector<std::string> RowInfoLines(const PieceRow& row);

// LIBRARY.INI for the table: the straights and curves gap closing may use, one entry per
// distinct size, straights from long to short, then curves from small to large radius.
std::string ClosingListText(const LibraryTable& table);

// One file of a folder being built.
struct OutputFile {
  std::string name;
  std::string bytes;
};

// Replaces the folder dir by one holding exactly files. The files are written into a new folder
// beside it first, so a failure leaves the old folder as it was. A folder holding anything other
// than library files (*.sym, *.txt, LIBRARY.INI in any case) is not replaced.
// The old folder's files are removed in the background (RemoveFolderLater); scratch folders
// that a cut-off run left in dir's parent are removed first.
bool ReplaceFolder(const std::string& dir, const std::vector<OutputFile>& files, std::string& error);

// *.sym, *.txt and LIBRARY.INI in any case: what a library folder holds.
bool IsLibraryFileName(const std::string& name);

// Reads the table at tablePath and writes the library folder outDir; nothing is written when the
// table has a fault. error is German and names the file and line.
bool BuildLibrary(const std::string& tablePath, const std::string& outDir, std::string& error);

// Shared by the table readers: tab-separated cells of one line.
std::vector<std::string> SplitCells(std::string_view line);

// Calls row(line number, cells) for every line of a tab-separated table that is
// neither blank nor a "#" comment; cells are trimmed and trailing empty cells
// dropped. Stops, returning false, as soon as row does.
bool ForEachTableRow(std::string_view text, const std::function<bool(int, std::vector<std::string>&)>& row);
// A plain decimal number with a point ("188.3", "-4"); false for anything else.
bool ParseDecimal(std::string_view text, double& value);

}  // namespace zefkon
