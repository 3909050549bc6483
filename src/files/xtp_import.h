// Imports parameter files as track and accessory libraries: one library folder per file.
#pragma once

#include <array>
#include <initializer_list>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "files/library_builder.h"
#include "files/xtp_convert.h"
#include "files/xtp_reader.h"

namespace zefkon {

struct XtpImportSummary {
  int files = 0;           // files read
  int pieces = 0;          // track pieces written
  int symbols = 0;         // accessories written
  int skipped = 0;         // definitions left out
  std::array<int, kImportClassCount> perClass{};
  std::vector<std::string> folders;   // library folders written
  std::vector<std::string> messages;  // German: what was left out and why, failures (the first kXtpMaxMessages)
  int unlisted = 0;                   // messages beyond those, only counted
  // German, one per track piece written: file, line, part number, its kind and the rule that decided it.
  std::vector<std::string> decisions;
  void Add(const XtpImportSummary& other);
  void Message(std::string text) { AddXtpMessage(messages, unlisted, std::move(text)); }
};

// The converted files of one parameter file, not yet written.
struct XtpLibraryFiles {
  std::string name;                   // the library folder's name
  std::vector<OutputFile> tracks;     // piece files, info files, LIBRARY.INI
  std::vector<OutputFile> symbols;    // accessory files and their info files
};

// The name of the file beside the pieces that says which parameter file a folder came from,
// so that importing the file again replaces that folder and no other.
inline constexpr const char* kXtpSourceFile = "_QUELLE.TXT";

// A folder name of letters, digits, "-" and "_" from a CONTENTS line (Windows-1252), at most
// 40 characters; the file's own name (without ".xtp") when the line gives none.
std::string LibraryNameFor(const std::string& contents, const std::string& fileName);

// The file stems given out in one folder, and for each part number's stem the next number to
// try, so that naming thousands of pieces of one part number takes as long as naming them once.
struct StemSet {
  StemSet() = default;
  StemSet(std::initializer_list<std::string> reserved) : taken(reserved) {}
  std::unordered_set<std::string> taken;      // upper case
  std::unordered_map<std::string, int> next;  // stem -> number of the next candidate
};

// A file stem for a piece from its part number (Windows-1252): upper-case letters, digits, "-"
// and "_", at most maxLength characters, never one of used; with take it is added to used
// (without, the same stem is given again until one is taken).
std::string UniqueStem(const std::string& partNumber, StemSet& used, std::size_t maxLength, bool take = true);

// What one parameter file may produce: its definitions beyond these are left out with a
// message. The collection's largest library has 1.1 MB.
inline constexpr std::size_t kXtpMaxOutputBytes = std::size_t{16} << 20;
inline constexpr std::size_t kXtpMaxOutputItems = 1000000;

// Converts the definitions of a file read into the files of its libraries; counts go to summary.
void ConvertXtp(const XtpFile& file, const std::string& fileName, XtpLibraryFiles& out, XtpImportSummary& summary);

// Reads the parameter file at path and writes its track library into trackDir/<name> and, when
// symbolDir is not empty, its structures into symbolDir/<name>. A folder of that name that came
// from another file is left alone and the name gets a number. Each folder is written beside its
// place first and then renamed into it, so a half-written library is never seen.
// False when nothing could be imported.
bool ImportXtpFile(const std::string& path, const std::string& trackDir, const std::string& symbolDir,
                   XtpImportSummary& summary);

// The same, but an unexpected error (out of memory, a fault of the program) becomes a message
// naming the file instead of ending the import: the files after it are still imported.
bool ImportXtpFileSafely(const std::string& path, const std::string& trackDir, const std::string& symbolDir,
                         XtpImportSummary& summary);

// What the import dialog lists for a file, read from its headings only.
struct XtpFileInfo {
  std::string path;
  std::string contents;           // UTF-8
  std::vector<std::string> scales;  // in the order they first appear
  int tracks = 0, structures = 0;
};

XtpFileInfo ScanXtpFile(const std::string& path);
// The "*.xtp" files of a folder (any case of the extension), sorted by name.
std::vector<XtpFileInfo> ScanXtpFolder(const std::string& dir);

// Where the collection is installed.
inline constexpr const char* kXtpInstalledDir = "/usr/share/xtrkcad/params";

}  // namespace zefkon
