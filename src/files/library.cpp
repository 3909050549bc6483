// Finding and reading library pieces and their info files.
#include "files/library.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <new>
#include <set>
#include <system_error>

#include "files/archive.h"
#include "files/library_builder.h"
#include "model/connect.h"
#include "model/cp1252.h"

namespace zefkon {

namespace fs = std::filesystem;

namespace {

// An info file is a few lines; a huge file under that name is not read whole.
constexpr std::size_t kMaxInfoBytes = 64 * 1024;

std::string WithSlash(const std::string& dir) {
  if (dir.empty() || dir.back() == '/') return dir;
  return dir + "/";
}

bool IsEntryName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

bool HasType(const fs::path& p, EntryType type) {
  std::error_code ec;
  return type == EntryType::Folder ? fs::is_directory(p, ec) : fs::is_regular_file(p, ec);
}

}  // namespace

std::string FindEntryNoCase(const std::string& dir, const std::string& name, EntryType type) {
  if (!IsEntryName(name)) return {};
  const std::string folder = WithSlash(dir);
  const std::string exact = folder + name;
  if (HasType(exact, type)) return exact;
  const std::string wanted = AsciiLower(name);
  std::string found;
  std::error_code ec;
  for (fs::directory_iterator it(folder.empty() ? "." : folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string entry = it->path().filename().string();
    if (AsciiLower(entry) != wanted || !HasType(it->path(), type)) continue;
    // The directory's order is arbitrary; the choice among several must not be.
    if (found.empty() || entry < found) found = entry;
  }
  return found.empty() ? std::string() : folder + found;
}

std::string TrackPiecePath(const std::string& trackLibraryDir, const std::string& library, const std::string& name) {
  const std::string folder = FindEntryNoCase(trackLibraryDir, library, EntryType::Folder);
  if (folder.empty() || !IsEntryName(name)) return {};
  return FindEntryNoCase(folder, name + ".sym", EntryType::File);
}

std::string SymbolPiecePath(const std::string& symbolLibraryDir, const std::string& name) {
  if (!IsEntryName(name)) return {};
  return FindEntryNoCase(symbolLibraryDir, name + ".SYM", EntryType::File);
}

PieceCheck CheckPieceFile(const std::string& path, bool track) {
  PieceCheck result;
  std::error_code ec;
  if (path.empty() || !fs::is_regular_file(path, ec)) {
    result.reason = "Die Datei ist nicht vorhanden";
    return result;
  }
  OwnedList list;
  TZefArchive archive;
  const PlanReadStatus status = archive.ReadPlan(path, list);
  if (status.NothingRead()) {
    result.reason = "Keine Gleisplandatei";
    return result;
  }
  // A piece cut short may lack ends or labels; placing it would spread the damage into plans.
  if (status.stopped) {
    result.reason = "Die Datei ist beschädigt";
    return result;
  }
  if (list.empty()) {
    result.reason = "Die Datei enthält kein Objekt";
    return result;
  }
  if (list.size() > 1) {
    result.reason = "Die Datei enthält mehr als ein Objekt";
    return result;
  }
  if (track && !IsA<TZefTrackSet>(list.front().get())) {
    result.reason = "Das Objekt ist kein Gleis";
    return result;
  }
  if (!track && (!IsA<TZefSet>(list.front().get()) || IsA<TZefSetting>(list.front().get()))) {
    result.reason = "Das Objekt ist kein Symbol";
    return result;
  }
  // A piece from a library is new: a join stored in the file could only name the piece itself.
  for (ObjPtr& item : static_cast<TZefSet*>(list.front().get())->Items)
    if (auto* end = AsA<TZefConnect>(item.get())) {
      end->Partner = nullptr;
      end->PartnerSet = nullptr;
    }
  result.object = std::move(list.front());
  return result;
}

ObjPtr LoadTrackPiece(const std::string& trackLibraryDir, const std::string& library, const std::string& name) {
  const std::string path = TrackPiecePath(trackLibraryDir, library, name);
  if (path.empty()) return nullptr;
  return CheckPieceFile(path, true).object;
}

ObjPtr LoadSymbolPiece(const std::string& symbolLibraryDir, const std::string& name) {
  const std::string path = SymbolPiecePath(symbolLibraryDir, name);
  if (path.empty()) return nullptr;
  return CheckPieceFile(path, false).object;
}

std::string FindInfoFile(const std::string& piecePath) {
  const fs::path p(piecePath);
  if (!p.has_filename()) return {};
  // Only the file name's extension is replaced: a dot in a folder name must not count.
  const std::string stem = p.filename().extension().empty() ? p.filename().string() : p.stem().string();
  const std::string dir = p.has_parent_path() ? p.parent_path().string() : std::string();
  return FindEntryNoCase(dir, stem + ".TXT", EntryType::File);
}

std::vector<std::string> ReadInfoLines(const std::string& infoPath) {
  std::vector<std::string> lines;
  // Only a regular file: a pipe or device named like an info file must not hang the dialog.
  if (!IsRegularFile(infoPath)) return lines;
  std::ifstream in(infoPath, std::ios::binary);
  if (!in) return lines;
  try {
    std::string text(kMaxInfoBytes, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    std::string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
      const char c = text[i];
      if (c == '\r' || c == '\n') {
        lines.push_back(line);
        line.clear();
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      } else {
        line += c;
      }
    }
    if (!line.empty()) lines.push_back(line);
  } catch (const std::bad_alloc&) {
    lines.clear();  // no info rather than a lost program
  }
  return lines;
}

std::vector<std::string> InfoLinesFromText(const std::string& text) {
  std::vector<std::string> lines;
  if (text.empty()) return lines;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = text.find(',', start);
    lines.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return lines;
}

std::vector<std::string> PieceInfoLines(const std::string& piecePath, const TZefObj* preview) {
  const std::string info = FindInfoFile(piecePath);
  if (!info.empty()) return ReadInfoLines(info);
  if (const auto* set = AsA<TZefSet>(preview)) {
    // The piece's own measures, as a person reads them: with the decimal comma.
    std::vector<std::string> lines = InfoLinesFromText(set->GetInfoText());
    for (std::string& line : lines) line = ShownDecimals(std::move(line));
    return lines;
  }
  return {};
}

std::string PieceListEntry(const std::string& fileName, const std::vector<std::string>& infoLines) {
  // Only info files laid out as the library builder and the import write them: description, kind, measures.
  static const std::set<std::string> kinds = [] {
    std::set<std::string> k = {"Eigenes Gleis", "Zubeh\xF6r"};
    for (PieceKind kind : {PieceKind::Straight, PieceKind::Bumper, PieceKind::Flex, PieceKind::Curve,
                           PieceKind::SwitchLeft, PieceKind::SwitchRight, PieceKind::ThreeWay,
                           PieceKind::CurvedSwitchLeft, PieceKind::CurvedSwitchRight, PieceKind::Crossing,
                           PieceKind::TurnTable, PieceKind::TransferTable})
      k.insert(Utf8ToCp1252(PieceKindName(kind)));
    return k;
  }();
  if (infoLines.size() < 2 || !kinds.count(infoLines[1])) return fileName;
  const std::size_t dot = fileName.rfind('.');
  std::string number = dot == std::string::npos || dot == 0 ? fileName : fileName.substr(0, dot);
  // Lines after the kind: measures, then what an imported piece adds about its maker and routes.
  std::string measures;
  for (std::size_t i = 2; i < infoLines.size(); ++i) {
    const std::string& line = infoLines[i];
    if (line.rfind("Nummer: ", 0) == 0) {
      if (line.size() > 8) number = line.substr(8);
      continue;
    }
    if (line.empty() || line.rfind("Hersteller:", 0) == 0 || line.rfind("Ma\xDF" "stab:", 0) == 0 ||
        line.rfind("Fahrweg", 0) == 0)
      continue;
    measures += ", " + line;
  }
  // Windows-1252 en dash between the parts.
  std::string entry = number + " \x96 " + infoLines[1] + measures;
  if (!infoLines[0].empty()) entry += " \x96 " + infoLines[0];
  return entry;
}

}  // namespace zefkon
