// Track and accessory libraries: finding piece files, reading pieces and their info lines.
#pragma once

#include <string>
#include <vector>

#include "model/objects.h"

namespace zefkon {

enum class EntryType { File, Folder };

// Finds the entry called name in the folder dir without regard to case; an exact match wins,
// and of several other matches the first in byte order. dir may end with "/" or not.
// Empty when there is none or name could reach outside dir ("", ".", "..", a "/").
std::string FindEntryNoCase(const std::string& dir, const std::string& name, EntryType type);

// The piece file <trackLibraryDir><library>/<name>.sym, folder and file in any case; empty when absent.
std::string TrackPiecePath(const std::string& trackLibraryDir, const std::string& library, const std::string& name);
// The accessory file <symbolLibraryDir><name>.SYM in any case; empty when absent.
std::string SymbolPiecePath(const std::string& symbolLibraryDir, const std::string& name);

// What a piece file holds: the piece, or the German reason why it is not one.
struct PieceCheck {
  ObjPtr object;
  std::string reason;
  explicit operator bool() const { return object != nullptr; }
};

// Reads a piece file. A track file must hold exactly one track; an accessory file exactly one
// set of any class except the plan settings object (which would overwrite the editor's
// settings once it stood in a plan). Everything read is destroyed when the file is refused.
// A piece comes out unjoined, whatever its ends claim in the file.
PieceCheck CheckPieceFile(const std::string& path, bool track);

// The loaders of the editor: a new piece owned by the caller, or null.
ObjPtr LoadTrackPiece(const std::string& trackLibraryDir, const std::string& library, const std::string& name);
ObjPtr LoadSymbolPiece(const std::string& symbolLibraryDir, const std::string& name);

// The info file beside a piece file (its extension replaced by "TXT", in any case); empty when none.
std::string FindInfoFile(const std::string& piecePath);
// The lines of an info file as they stand (Windows-1252 bytes), without line ends.
std::vector<std::string> ReadInfoLines(const std::string& infoPath);
// An info text split at its commas; an empty text gives no line.
std::vector<std::string> InfoLinesFromText(const std::string& text);
// What the selection dialog lists for a piece (Windows-1252): its part number (the "Nummer:" line
// of an imported piece, else the file stem), its kind and main measures, then its description:
// "24188 – Gerade, Länge 188.30 mm – Gerades Gleis 188.3 mm". The file name when there are no lines.
std::string PieceListEntry(const std::string& fileName, const std::vector<std::string>& infoLines);
// The info list of the selection dialog: the info file's lines when there is one, else the info
// text of the first object read from the piece file (preview may be null: then no line).
std::vector<std::string> PieceInfoLines(const std::string& piecePath, const TZefObj* preview);

}  // namespace zefkon
