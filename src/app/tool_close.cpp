// zefkon-tool close: the gap-closing search for two ends, printed as one JSON document.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <numbers>
#include <string>
#include <string_view>

#include "app/tool_commands.h"
#include "closing/gap_search.h"
#include "closing/line_reach.h"
#include "closing/piece_list.h"
#include "config/settings.h"
#include "model/cp1252.h"

namespace zefkon {

const char* const kCloseHelp =
    "Aufruf: zefkon-tool close BIBLIOTHEK AX AY AWINKEL BX BY BWINKEL\n"
    "                          [--length-tol MM] [--cross-tol MM] [--angle-tol GRAD]\n"
    "\n"
    "Sucht die Kombinationen aus Geraden und Bögen des Bibliotheksordners BIBLIOTHEK, die\n"
    "die Lücke zwischen den freien Enden A und B schließen, wie der Dialog \"Schließen\".\n"
    "Die Enden stehen so, wie ein Gleisplan sie speichert: X und Y in mm, der Winkel in\n"
    "Bogenmaß und in das eigene Gleis zeigend; Ende A zuerst. Die Gleisliste wird aus den\n"
    "*.sym-Dateien und der Schließliste LIBRARY.INI des Ordners gebildet.\n"
    "Toleranzen wie in der Einstellungsdatei (Vorgabe 2.0 mm, 2.0 mm, 1.0 Grad).\n"
    "\n"
    "Ausgabe: ein JSON-Dokument mit \"entries\" (die Gleisliste: text, ticked), \"gap\"\n"
    "(dx, dy, angle), \"lines\" (die Ergebniszeilen: line, complete, reaches: ob die von A aus gelegten\n"
    "Gleise Ende B treffen, sonst reason) und \"evaluations\"\n"
    "(die Zahl der geprüften Summen).\n";

namespace {

// A number as the tool takes it: the whole argument, finite.
bool ReadArgument(const char* text, double& out) {
  // Exactly one leading plus sign is dropped before parsing. The parse must then use the whole
  // argument, so "1.5mm" is rejected because parsing stops at "m". A lone "+" becomes empty and is
  // rejected too. Parsed "inf" or "nan" is refused by the finiteness check.
  std::string_view s(text);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  double v = 0;
  const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || ec != std::errc() || ptr != s.data() + s.size() || !std::isfinite(v)) return false;
  out = v;
  return true;
}

// Runtime failures return 1, while a wrong argument count returns 2 with the help text.
int Fail(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  return 1;
}

}  // namespace

int CloseCommand(int argc, char** argv) {
  // argv[2] is the folder and argv[3] to argv[8] are the six numbers, so fewer than nine entries
  // print the help.
  if (argc < 9) {
    std::fputs(kCloseHelp, stderr);
    return 2;
  }
  const std::string dir = argv[2];
  std::error_code ec;
  if (!std::filesystem::is_directory(dir, ec))
    return Fail("Der Bibliotheksordner \"" + dir + "\" ist nicht vorhanden.");
  // names[i] labels argv[3 + i] in the error message, in the same order as the help text's usage
  // line.
  const char* names[] = {"AX", "AY", "AWINKEL", "BX", "BY", "BWINKEL"};
  double v[6];
  for (int i = 0; i < 6; ++i)
    if (!ReadArgument(argv[3 + i], v[i]))
      return Fail(std::string(names[i]) + ": \"" + argv[3 + i] + "\" ist keine endliche Zahl.");
  closing::SearchInput in;
  in.a = {v[0], v[1], v[2]};
  in.b = {v[3], v[4], v[5]};
  // Tolerances start from a default-constructed ZefSettings, and the options below overwrite them.
  const ZefSettings defaults;
  in.tolerances.LengthTolerance = defaults.LengthTolerance;
  in.tolerances.CrossTolerance = defaults.CrossTolerance;
  in.tolerances.AngleTolerance = defaults.AngleTolerance;
  // Options start after the six numbers, and each one consumes the next argument. If an option is
  // repeated, the last value wins. Negative values are refused. The angle is given in degrees and
  // stored in radians, so 1.0 becomes about 0.01745.
  for (int i = 9; i < argc; ++i) {
    const std::string opt = argv[i];
    double* target = opt == "--length-tol"  ? &in.tolerances.LengthTolerance
                     : opt == "--cross-tol" ? &in.tolerances.CrossTolerance
                     : opt == "--angle-tol" ? &in.tolerances.AngleTolerance
                                            : nullptr;
    if (!target) return Fail("Unbekannte Option: " + opt);
    if (i + 1 >= argc) return Fail(opt + ": der Wert fehlt.");
    double value = 0;
    if (!ReadArgument(argv[++i], value) || value < 0)
      return Fail(opt + ": \"" + argv[i] + "\" ist keine endliche Zahl ab 0.");
    *target = opt == "--angle-tol" ? value * std::numbers::pi / 180.0 : value;
  }

  // The same entry list feeds the search and is echoed under "entries", with its text converted
  // from CP1252 to UTF-8.
  in.entries = closing::ReadTracks(dir);
  const closing::SearchOutput out = closing::StartSearch(in);

  nlohmann::ordered_json doc;
  doc["entries"] = nlohmann::json::array();
  for (const closing::PieceEntry& e : in.entries)
    doc["entries"].push_back({{"text", Cp1252ToUtf8(e.text)}, {"ticked", e.ticked}});
  doc["gap"] = {{"dx", out.gap.GapDX}, {"dy", out.gap.GapDY}, {"angle", out.gap.GapAngle}};
  doc["lines"] = nlohmann::json::array();
  // The folder handed to the LineChecker always ends in a slash, so "lib" becomes "lib/".
  std::string folder = dir;
  if (!folder.empty() && folder.back() != '/') folder += '/';
  // Whether each line, laid from end A with the library's pieces, really ends on end B; incomplete
  // lines too, so their reason says how far they stay off. Each piece file is read once.
  closing::LineChecker checker(folder);
  for (const closing::ResultLine& l : out.lines) {
    const closing::LineReach reach =
        checker.Check(l.line, in.a, in.b, in.tolerances.LengthTolerance, in.tolerances.AngleTolerance);
    nlohmann::ordered_json line = {{"line", Cp1252ToUtf8(l.line)}, {"complete", l.complete}, {"reaches", reach.reaches}};
    if (!reach.reaches) line["reason"] = reach.Reason();
    doc["lines"].push_back(std::move(line));
  }
  // "evaluations" is the number of sums checked, as reported in the search output.
  doc["evaluations"] = out.evaluations;
  // ordered_json keeps insertion order, so the keys print as entries, gap, lines, evaluations. The
  // document is indented by two spaces.
  std::printf("%s\n", doc.dump(2).c_str());
  return 0;
}

}  // namespace zefkon
