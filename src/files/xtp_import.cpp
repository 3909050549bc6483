// Parameter files into library folders: names, conversion, writing and the folder scan.
#include "files/xtp_import.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <new>

#include "files/archive.h"
#include "files/safe_write.h"
#include "model/cp1252.h"

namespace zefkon {

namespace fs = std::filesystem;

namespace {

// Windows-1252 letters with accents, spelt in ASCII so that a name is readable on any system.
std::string AsciiOf(unsigned char c) {
  // The bytes named in this switch get two-letter spellings; the ranges below get one letter, and
  // in the first range a byte below 0xE0 gives the capital while the rest give the small letter.
  switch (c) {
    case 0xC4: return "Ae";
    case 0xD6: return "Oe";
    case 0xDC: return "Ue";
    case 0xE4: return "ae";
    case 0xF6: return "oe";
    case 0xFC: return "ue";
    case 0xDF: return "ss";
    default: break;
  }
  if ((c >= 0xC0 && c <= 0xC5) || c == 0xE0 || (c >= 0xE1 && c <= 0xE5)) return c < 0xE0 ? "A" : "a";
  if ((c >= 0xC8 && c <= 0xCB)) return "E";
  if ((c >= 0xE8 && c <= 0xEB)) return "e";
  if (c == 0xC7) return "C";
  if (c == 0xE7) return "c";
  if (c == 0xD1) return "N";
  if (c == 0xF1) return "n";
  if ((c >= 0xD2 && c <= 0xD5) || c == 0xD8) return "O";
  if ((c >= 0xF2 && c <= 0xF5) || c == 0xF8) return "o";
  if (c >= 0xEC && c <= 0xEF) return "i";
  if (c >= 0xCC && c <= 0xCF) return "I";
  // Any byte with no spelling gives an empty string, which Sanitize treats as a separator like a
  // blank.
  return "";
}

// Letters, digits, "-" and "_" only; runs of anything else become one "_"; no "_" or "-" at the ends.
std::string Sanitize(const std::string& text, bool upper) {
  // Example: "  Weiche R/10" keeps "Weiche", "R" and "10" and joins them as "Weiche_R_10"; an
  // input "_" is not kept either, so it also acts as a separator.
  std::string out;
  bool gap = false;
  for (unsigned char c : text) {
    std::string piece;
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')
      piece = std::string(1, static_cast<char>(c));
    else if (c >= 0x80)
      piece = AsciiOf(c);
    if (piece.empty()) {
      gap = true;
      continue;
    }
    // A "_" is written only before the next kept piece, so leading separators add nothing while
    // out is still empty, and trailing ones never produce one; the trims below remove a "-" kept
    // from the input at either end.
    if (gap && !out.empty()) out += '_';
    gap = false;
    out += piece;
  }
  while (!out.empty() && (out.back() == '-' || out.back() == '_')) out.pop_back();
  while (!out.empty() && (out.front() == '-' || out.front() == '_')) out.erase(0, 1);
  // Upper-casing comes last, after the trims, so it sees only the ASCII result.
  return upper ? AsciiUpper(out) : out;
}

// Truncates to n bytes, then drops any "-" or "_" the cut left at the end, e.g. Cut("ABCDEFG_H",
// 8) gives "ABCDEFG".
std::string Cut(std::string s, std::size_t n) {
  if (s.size() > n) s.resize(n);
  while (!s.empty() && (s.back() == '-' || s.back() == '_')) s.pop_back();
  return s;
}

std::string InfoBytes(const std::vector<std::string>& lines) {
  std::string out;
  // Each line, the last one included, is converted to Windows-1252 and ends with CR LF.
  for (const std::string& line : lines) out += Utf8ToCp1252(line) + "\r\n";
  return out;
}

std::string PieceBytes(std::unique_ptr<TZefObj> object) {
  // The serializer takes a list, so the single object is moved into a one-element list that owns
  // it while it is written.
  OwnedList one;
  one.push_back(std::move(object));
  std::string bytes;
  TZefArchive::SerializePlan(one, bytes);
  return bytes;
}

// The parameter file a folder came from: the first line of its note, which is a regular file
// of a few bytes. Anything else there (a link to a device, a pipe, a huge file) says nothing.
std::string SourceOf(const fs::path& folder) {
  std::string bytes;
  // Reading is capped at 4096 bytes; any result other than Ok gives an empty source, so the folder
  // is not recognised as this file's.
  if (ReadWholeFile((folder / kXtpSourceFile).string(), bytes, 4096) != FileRead::Ok) return {};
  // With no newline, find gives npos and substr takes the whole text; the CRs are then stripped,
  // so a note written with CR LF compares equal to the bare file name.
  std::string line = bytes.substr(0, bytes.find('\n'));
  while (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

// The first name, of name, name_2, name_3 ..., where nothing is or a folder (not a link) that
// came from source.
std::string FreeFolder(const std::string& dir, const std::string& name, const std::string& source) {
  // Tries name, name_2 … name_999 and gives an empty string when none fits. symlink_status does
  // not follow links, so a link never counts as a reusable folder, and a folder from the same
  // source is chosen so that a re-import replaces it.
  for (int k = 1; k < 1000; ++k) {
    const std::string candidate = k == 1 ? name : name + "_" + std::to_string(k);
    const fs::path p = fs::path(dir) / candidate;
    std::error_code ec;
    const fs::file_type type = fs::symlink_status(p, ec).type();
    if (type == fs::file_type::not_found) return candidate;
    if (!ec && type == fs::file_type::directory && SourceOf(p) == source) return candidate;
  }
  return {};
}

std::string WithSlash(std::string dir) {
  // An empty dir stays empty, so joining it with a name gives the bare name.
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir;
}

}  // namespace

// Counts are summed field by field; messages go through Message one by one, and folders and
// decisions are appended in their order.
void XtpImportSummary::Add(const XtpImportSummary& o) {
  files += o.files;
  pieces += o.pieces;
  symbols += o.symbols;
  skipped += o.skipped;
  for (int i = 0; i < kImportClassCount; ++i) perClass[static_cast<std::size_t>(i)] += o.perClass[static_cast<std::size_t>(i)];
  folders.insert(folders.end(), o.folders.begin(), o.folders.end());
  for (const std::string& m : o.messages) Message(m);
  unlisted += o.unlisted;
  decisions.insert(decisions.end(), o.decisions.begin(), o.decisions.end());
}

std::string LibraryNameFor(const std::string& contents, const std::string& fileName) {
  // Example: with empty contents and the file "Meine Gleise.xtp", the stem "Meine Gleise" becomes
  // "Meine_Gleise"; dot > 0 keeps a name starting with its only dot whole.
  std::string name = Cut(Sanitize(contents, false), 40);
  if (name.empty()) {
    std::string stem = fileName;
    const std::size_t dot = stem.rfind('.');
    if (dot != std::string::npos && dot > 0) stem.resize(dot);
    name = Cut(Sanitize(stem, false), 40);
  }
  return name.empty() ? "Bibliothek" : name;
}

std::string UniqueStem(const std::string& partNumber, StemSet& used, std::size_t maxLength, bool take) {
  // Example with maxLength 8 and "ABCDEFGH" taken: k = 2 gives the suffix "_2", the base is cut to
  // 6, and the stem is "ABCDEF_2". When the suffix is as long as maxLength, the base is cut to one
  // character and the stem is longer than maxLength.
  std::string base = Cut(Sanitize(partNumber, true), maxLength);
  if (base.empty()) base = "TEIL";
  // Stems are never given back, so the candidates passed over stay taken: the next search for
  // this base starts where this one ends.
  int& k = used.next.try_emplace(base, 1).first->second;
  std::string stem;
  // The loop stops at the first candidate not yet taken; k then holds that candidate's number.
  for (;; ++k) {
    if (k == 1) {
      stem = base;
    } else {
      const std::string suffix = "_" + std::to_string(k);
      stem = Cut(base, maxLength > suffix.size() ? maxLength - suffix.size() : 1) + suffix;
    }
    if (!used.taken.count(stem)) break;
  }
  // Without take, neither taken nor k changes, so a later call with the same part number returns
  // the same stem and can take it then.
  if (take) {
    used.taken.insert(stem);
    ++k;
  }
  return stem;
}

void ConvertXtp(const XtpFile& file, const std::string& fileName, XtpLibraryFiles& out, XtpImportSummary& summary) {
  out = {};
  out.name = LibraryNameFor(file.contents, fileName);
  summary.files += 1;
  summary.skipped += file.skipped;
  for (const std::string& m : file.messages) summary.Message(m);
  summary.unlisted += file.unlisted;
  StemSet trackStems = {"LIBRARY", "_QUELLE"}, symbolStems = {"_QUELLE"};
  LibraryTable closing;
  std::size_t bytes = 0, items = 0;
  // False, after one message for this definition and all that follow, when its files would take
  // the library past the bounds: a hostile file could otherwise write without end.
  auto within = [&](std::size_t d, std::size_t moreBytes, std::size_t moreItems) {
    // Both limits are checked before either total grows. On failure, rest counts this definition
    // and all after it: with 10 definitions and d = 7, three are skipped. The shift by 20 shows
    // the byte limit in MB.
    if (bytes + moreBytes <= kXtpMaxOutputBytes && items + moreItems <= kXtpMaxOutputItems) {
      bytes += moreBytes;
      items += moreItems;
      return true;
    }
    const std::size_t rest = file.definitions.size() - d;
    summary.Message(fileName + ", Zeile " + std::to_string(file.definitions[d].line) +
                    ": Die Bibliothek würde größer als " + std::to_string(kXtpMaxOutputBytes >> 20) +
                    " MB oder hätte mehr als " + std::to_string(kXtpMaxOutputItems) +
                    " Zeichenelemente; diese und die übrigen Definitionen (" + std::to_string(rest) +
                    ") werden übersprungen.");
    summary.skipped += static_cast<int>(rest);
    return false;
  };
  for (std::size_t d = 0; d < file.definitions.size(); ++d) {
    const XtpDefinition& def = file.definitions[d];
    // Without a part number, the description names the stem and the decision line.
    const std::string& number = def.partNumber.empty() ? def.description : def.partNumber;
    std::string reason;
    // reason is captured by reference, so the message carries what the converter wrote into it.
    auto skip = [&] {
      const std::string name = Cp1252ToUtf8(def.partNumber.empty() ? def.description : def.partNumber);
      summary.Message(fileName + ", Zeile " + std::to_string(def.line) + ": " +
                      (def.structure ? "Das Gebäude \"" : "Das Gleis \"") + name + "\" wird übersprungen: " +
                      reason + ".");
      summary.skipped += 1;
    };
    if (def.structure) {
      std::unique_ptr<TZefSet> set;
      if (!ConvertStructure(def, set, reason)) {
        skip();
        continue;
      }
      // The item count is read before the set is moved into PieceBytes.
      const std::size_t count = set->Items.size();
      double minX = 0, minY = 0, maxX = 0, maxY = 0;
      set->GetBounds(minX, minY, maxX, maxY);
      std::vector<std::string> info = {Cp1252ToUtf8(def.description), "Zubehör",
                                       "Größe " + FormatNumber(maxX - minX) + " × " + FormatNumber(maxY - minY) +
                                           " mm"};
      if (!def.maker.empty()) info.push_back("Hersteller: " + Cp1252ToUtf8(def.maker));
      if (!def.partNumber.empty()) info.push_back("Nummer: " + Cp1252ToUtf8(def.partNumber));
      // Both files are serialized before the bounds check, so the check uses their real sizes and
      // nothing is added when it fails.
      std::string symbol = PieceBytes(std::move(set)), text = InfoBytes(info);
      if (!within(d, symbol.size() + text.size(), count)) break;
      // Structures draw stems from their own set, up to 24 characters, so a structure may share a
      // stem with a track piece; the two go to different folders.
      const std::string stem = UniqueStem(number, symbolStems, 24);
      out.symbols.push_back({stem + ".SYM", std::move(symbol)});
      out.symbols.push_back({stem + ".TXT", std::move(text)});
      summary.symbols += 1;
      continue;
    }
    // Eight characters at most: the closing list and the status bar take no more. The stem is
    // taken only when the definition becomes a piece.
    const std::string stem = UniqueStem(number, trackStems, 8, false);
    ConvertedTrack track;
    if (!ConvertTrack(def, stem, track, reason)) {
      skip();
      continue;
    }
    // Read before the piece is moved out of track.
    const std::size_t count = track.piece->Items.size();
    std::string piece = PieceBytes(std::move(track.piece)), text = InfoBytes(track.info);
    // On a break here the stem was only looked up, so it is never taken.
    if (!within(d, piece.size() + text.size(), count)) break;
    // Takes the stem looked up above; no stem was taken in between, so this gives the same name,
    // and the result is not needed.
    UniqueStem(number, trackStems, 8);
    // Only straight and curve rows enter the closing list, each named by the stem of its written
    // file.
    if (track.cls == ImportClass::Straight || track.cls == ImportClass::Curve) {
      PieceRow row = track.row;
      row.stem = stem;
      closing.rows.push_back(row);
    }
    out.tracks.push_back({stem + ".sym", std::move(piece)});
    out.tracks.push_back({stem + ".TXT", std::move(text)});
    summary.pieces += 1;
    summary.perClass[static_cast<std::size_t>(track.cls)] += 1;
    summary.decisions.push_back(fileName + ", Zeile " + std::to_string(def.line) + ", \"" + Cp1252ToUtf8(number) +
                                "\": " + track.decision);
  }
  // LIBRARY.INI is added only when at least one row exists.
  if (!closing.rows.empty()) out.tracks.push_back({"LIBRARY.INI", ClosingListText(closing)});
}

bool ImportXtpFile(const std::string& path, const std::string& trackDir, const std::string& symbolDir,
                   XtpImportSummary& summary) {
  XtpFile file;
  std::string error;
  // On a read failure nothing is counted, not even the file.
  if (!ReadXtpFile(path, file, error)) {
    summary.Message(error);
    return false;
  }
  const std::string fileName = XtpBaseName(path);
  XtpLibraryFiles lib;
  XtpImportSummary mine;
  // Conversion fills a local summary, so its counts can be cut to what was really written before
  // it is merged.
  ConvertXtp(file, fileName, lib, mine);
  if (symbolDir.empty()) mine.symbols = 0;
  bool wrote = false;
  const std::string source = fileName + "\r\n";
  auto write = [&](const std::string& dir, std::vector<OutputFile>& files, int& count) {
    // A folder is written only when it has files and something counted; on failure the count is
    // set to 0, so the summary reports none from that folder.
    if (files.empty() || count == 0) return;
    const std::string name = FreeFolder(dir, lib.name, fileName);
    if (name.empty()) {
      mine.Message(fileName + ": Kein freier Ordnername für \"" + lib.name + "\" in \"" + dir + "\".");
      count = 0;
      return;
    }
    // The note goes in with the other files; SourceOf later reads its first line to find this
    // folder again.
    files.push_back({kXtpSourceFile, source});
    std::string err;
    if (!ReplaceFolder(WithSlash(dir) + name, files, err)) {
      mine.Message(fileName + ": " + err);
      count = 0;
      return;
    }
    mine.folders.push_back(WithSlash(dir) + name);
    wrote = true;
  };
  write(trackDir, lib.tracks, mine.pieces);
  // When no track folder was written, the per-class counts and decisions are dropped too.
  if (mine.pieces == 0) {
    mine.perClass = {};
    mine.decisions.clear();
  }
  // Structures are written independently, so a failed track folder does not stop them.
  if (!symbolDir.empty()) write(symbolDir, lib.symbols, mine.symbols);
  summary.Add(mine);
  return wrote;
}

bool ImportXtpFileSafely(const std::string& path, const std::string& trackDir, const std::string& symbolDir,
                         XtpImportSummary& summary) {
  std::string what;
  try {
    // Every exception ends this file's import with one message; a failed allocation gets its own
    // wording.
    return ImportXtpFile(path, trackDir, symbolDir, summary);
  } catch (const std::bad_alloc&) {
    what = "es fehlt Arbeitsspeicher";
  } catch (const std::exception& e) {
    what = e.what();
  } catch (...) {
    what = "unbekannter Fehler";
  }
  summary.Message(XtpBaseName(path) + ": Der Import bricht mit einem unerwarteten Fehler ab (" + what +
                  "); diese Datei wird nicht importiert.");
  return false;
}

XtpFileInfo ScanXtpFile(const std::string& path) {
  XtpFileInfo info;
  info.path = path;
  std::string bytes;
  // An unreadable or oversized file gives an info holding only its path.
  if (ReadWholeFile(path, bytes, kXtpMaxFileBytes) != FileRead::Ok) return info;
  std::size_t pos = 0;
  std::string lastScale;
  while (pos < bytes.size()) {
    std::size_t nl = bytes.find('\n', pos);
    if (nl == std::string::npos) nl = bytes.size();
    // The view excludes the '\n' but keeps any '\r', which each case below handles.
    const std::string_view line(bytes.data() + pos, nl - pos);
    pos = nl + 1;
    // The heading word, then blanks or tabs, then the scale.
    auto heading = [&](std::string_view word) {
      // The word must be followed by a blank or tab, so a longer word that merely starts with it
      // does not count.
      return line.size() > word.size() && line.substr(0, word.size()) == word &&
             (line[word.size()] == ' ' || line[word.size()] == '\t');
    };
    const bool track = heading("TURNOUT"), building = heading("STRUCTURE");
    if (track || building) {
      (track ? info.tracks : info.structures) += 1;
      // 8 and 10 are the heading lengths plus their one separator.
      std::string_view rest = line.substr(track ? 8 : 10);
      while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
      // The scale ends at the first blank, tab or CR; with none, min keeps the whole rest.
      const std::string scale(rest.substr(0, std::min(rest.find_first_of(" \t\r"), rest.size())));
      // A scale is skipped when it repeats the previous heading's, is empty or starts with a
      // quote; at most 16 are kept.
      if (scale != lastScale && !scale.empty() && scale.front() != '"' &&
          std::find(info.scales.begin(), info.scales.end(), scale) == info.scales.end() && info.scales.size() < 16)
        info.scales.push_back(scale);
      lastScale = scale;
    } else if (info.contents.empty() && line.rfind("CONTENTS ", 0) == 0) {
      std::string text(line.substr(9));
      while (!text.empty() && (text.back() == '\r' || text.back() == ' ')) text.pop_back();
      // Text that is already valid UTF-8 is kept; anything else is read as Windows-1252.
      info.contents = IsValidUtf8(text) ? text : Cp1252ToUtf8(text);
    }
  }
  return info;
}

std::vector<XtpFileInfo> ScanXtpFolder(const std::string& dir) {
  std::vector<std::string> paths;
  std::error_code ec;
  // An error opening or advancing sets ec and ends the loop, keeping the paths found so far.
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.size() > 4 && AsciiLower(name.substr(name.size() - 4)) == ".xtp" && it->is_regular_file(ec))
      paths.push_back(it->path().string());
  }
  // Sorting makes the order independent of the order the directory lists its entries in.
  std::sort(paths.begin(), paths.end());
  std::vector<XtpFileInfo> out;
  for (const std::string& p : paths) out.push_back(ScanXtpFile(p));
  return out;
}

}  // namespace zefkon
