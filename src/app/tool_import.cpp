// zefkon-tool import: parameter files of the open track collection into track and accessory libraries.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/tool_commands.h"
#include "files/folder_removal.h"
#include "files/xtp_import.h"

namespace zefkon {

// Printed on a usage error here, and by main for "import --help".
const char* const kImportHelp =
    "Aufruf: zefkon-tool import DATEI.xtp... --into ORDNER [--symbols ORDNER] [--detail]\n"
    "\n"
    "Liest Parameterdateien der offenen Gleissammlung (.xtp, unter Debian im Paket\n"
    "xtrkcad-common, /usr/share/xtrkcad/params) und schreibt je Datei eine\n"
    "Gleisbibliothek in einen Unterordner von --into; mit --symbols werden die Gebäude\n"
    "(STRUCTURE) je Datei als Zubehörbibliothek in einen Unterordner dieses Ordners\n"
    "geschrieben. Der Name des Unterordners kommt aus der CONTENTS-Zeile; ein erneuter\n"
    "Import derselben Datei ersetzt ihren Ordner als Ganzes.\n"
    "Ausgegeben wird eine Zusammenfassung: Gleise je Art, Zubehör, übersprungene\n"
    "Definitionen mit Datei, Zeile und Grund. Mit --detail folgt je Gleis eine Zeile:\n"
    "Datei, Zeile, Nummer, die Art und die Regel, die sie entschied (eine Gleisklasse\n"
    "nur, wenn sie alle Fahrwege der Datei und keine anderen hat). Rückgabewert 1, wenn\n"
    "nichts importiert werden konnte.\n";

// argv[1] is the command name, so arguments start at index 2. Options and file names may be mixed
// in any order.
int ImportCommand(int argc, char** argv) {
  std::vector<std::string> files;
  std::string into, symbols;
  bool detail = false;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--detail") {
      detail = true;
    } else if ((arg == "--into" || arg == "--symbols") && i + 1 < argc) {
      (arg == "--into" ? into : symbols) = argv[++i];
    } else if (arg.rfind("--", 0) == 0) {
      // Any other argument beginning with "--" is rejected with code 2. So is --into or --symbols
      // given last with no value, since that falls through to this branch.
      std::fprintf(stderr, "Unbekannte oder unvollständige Angabe: %s\n\n%s", arg.c_str(), kImportHelp);
      return 2;
    } else {
      // Everything else is taken as a parameter file. A repeated --into or --symbols simply
      // overwrites the earlier value.
      files.push_back(arg);
    }
  }
  // At least one file and a target folder are required. --symbols is optional and stays empty when
  // omitted.
  if (files.empty() || into.empty()) {
    std::fputs(kImportHelp, stderr);
    return 2;
  }
  XtpImportSummary summary;
  // Every file is imported in turn into the one summary, so counts and messages add up over all
  // files.
  for (const std::string& f : files) ImportXtpFileSafely(f, into, symbols, summary);
  // The replaced folders' files go before the command ends, so nothing is left behind.
  WaitForFolderRemovals();
  // Messages go to stderr and the counts to stdout, so the summary can be read on its own.
  for (const std::string& m : summary.messages) std::fprintf(stderr, "%s\n", m.c_str());
  if (summary.unlisted > 0) std::fprintf(stderr, "… und %d weitere Meldungen\n", summary.unlisted);
  std::printf("Dateien: %d\n", summary.files);
  std::printf("Bibliotheken: %zu\n", summary.folders.size());
  std::printf("Gleise: %d\n", summary.pieces);
  // Walks the class indices 0 to kImportClassCount - 1 and lists only classes with a nonzero
  // count.
  for (int c = 0; c < kImportClassCount; ++c)
    if (summary.perClass[static_cast<std::size_t>(c)] > 0)
      std::printf("  %s: %d\n", ImportClassLabel(static_cast<ImportClass>(c)), summary.perClass[static_cast<std::size_t>(c)]);
  std::printf("Zubehör: %d\n", summary.symbols);
  std::printf("Übersprungen: %d\n", summary.skipped);
  for (const std::string& f : summary.folders) std::printf("Geschrieben: %s\n", f.c_str());
  if (detail)
    for (const std::string& d : summary.decisions) std::printf("%s\n", d.c_str());
  // Exit 1 only when, across all files, neither a track nor an accessory was imported. For
  // example, a run with 0 tracks and 3 accessories still returns 0.
  return summary.pieces + summary.symbols > 0 ? 0 : 1;
}

}  // namespace zefkon
