// zefkon-tool print, export and partslist: the program's printing into a PDF file, the plan as SVG, DXF
// or PNG, and the parts list as text.
#include <unistd.h>

#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>

#include "app/tool_commands.h"
#include "editor/editor.h"
#include "files/archive.h"
#include "output/parts_list.h"
#include "output/print_job.h"
#include "ui/plan_export_file.h"
#include "ui/printing.h"

namespace zefkon {

// Printed on a usage error here, and by main for "print --help".
const char* const kPrintHelp =
    "Aufruf: zefkon-tool print PLAN AUS.pdf [--scale N] [--area X1 Y1 X2 Y2] [--page A4|A3|Letter]\n"
    "                          [--landscape] [--mode 0|1|2] [--overlap MM] [--no-marks]\n"
    "                          [--no-neighbours] [--no-calibration] [--no-page-map] [--all-sheets]\n"
    "\n"
    "Druckt den Gleisplan mit demselben Druckcode wie das Programm in eine PDF-Datei:\n"
    "je Blatt eine Seite in Druckreihenfolge (spaltenweise von links, in der Spalte von\n"
    "unten nach oben), jede mit ihrer Seitenangabe oben links.\n"
    "  --scale N     Maßstab 1:N; 0 (Vorgabe) bringt den Plan auf ein Blatt\n"
    "  --area ...    druckt nur diesen Bereich (mm), wie ein Druckbereich der Vorschau\n"
    "  --page P      Papierformat A4 (Vorgabe), A3 oder Letter, mit Qts Standardrand\n"
    "  --landscape   Querformat\n"
    "  --mode N      0 symbolisch, 1 vereinfacht, 2 realistisch (Vorgabe: wie im Plan)\n"
    "Beim Druck im Maßstab (--scale N, N > 0) helfen, die Blätter zusammenzukleben:\n"
    "  --overlap MM      Überlappung benachbarter Blätter in mm Papier, 0 bis 50 (Vorgabe 10)\n"
    "  --no-marks        keine Passkreuze (sonst alle 100 mm Papier in jeder Überlappung)\n"
    "  --no-neighbours   die Ränder nennen die Nachbarblätter nicht (\"↑ Zeile 2, Spalte 1\")\n"
    "  --no-calibration  kein Prüfmaß (sonst ein Balken von 100 mm mit seiner Länge)\n"
    "  --no-page-map     keine Seitenübersicht (sonst als letzte Seite)\n"
    "  --all-sheets      alle Blätter drucken, auch die leeren (sonst fallen sie weg)\n"
    "Rückgabewert 0, sonst eine Meldung und 1; AUS.pdf bleibt dann unverändert.\n";

const char* const kPartslistHelp =
    "Aufruf: zefkon-tool partslist PLAN [--printed | --export | --csv]\n"
    "\n"
    "Ohne Option: ein JSON-Dokument mit size, length, tracks, symbols (die Texte der\n"
    "Statistik) und track_lines, symbol_lines (die Zeilen ihrer beiden Listen).\n"
    "  --printed   die Zeilen der gedruckten Stückliste als UTF-8-Text\n"
    "  --export    schreibt CALC.001 in den aktuellen Ordner wie \"Stückliste exportieren\"\n"
    "  --csv       die Stückliste als CSV für Tabellenkalkulationen: UTF-8 mit BOM, durch\n"
    "              Semikolon getrennt, Kopfzeile Name;Anzahl;Art, Art ist Gleis oder Zubehör\n";

const char* const kExportHelp =
    "Aufruf: zefkon-tool export PLAN AUS.svg|AUS.dxf|AUS.png [--mode 0|1|2] [--all-layers]\n"
    "                           [--dpi N] [--scale N]\n"
    "\n"
    "Exportiert den Gleisplan so, wie das Programm ihn zeichnet; das Format folgt der Endung:\n"
    "  .svg   Vektorgrafik in Millimetern (misst im Browser oder Zeichenprogramm maßstäblich\n"
    "         1:1), eine Gruppe je Ebene mit ihrem Namen, Texte als Text\n"
    "  .dxf   CAD-Zeichnung in Millimetern (AutoCAD-2000-Format), eine DXF-Ebene je Ebene:\n"
    "         Linien, Kreise, Polylinien (Umrisse geschlossen), Texte\n"
    "  .png   Bild im Maßstab 1:N mit N Punkten je Zoll; 1:1 bei 300 dpi druckt maßstäblich\n"
    "  --mode N      0 symbolisch, 1 vereinfacht, 2 realistisch (Vorgabe: wie im Plan)\n"
    "  --all-layers  alle Ebenen statt nur der sichtbaren\n"
    "  --dpi N       Auflösung des Bildes, 10 bis 2400 (Vorgabe 150); SVG und DXF zeichnen\n"
    "                Linien so breit wie ein Bildpunkt dieses Bildes\n"
    "  --scale N     Maßstab 1:N des Bildes, 1 bis 10000 (Vorgabe 10)\n"
    "Ein Bild über 64 Millionen Pixel oder 30000 Pixel je Seite wird abgelehnt.\n"
    "Rückgabewert 0, sonst eine Meldung und 1 (2 bei falschem Aufruf); AUS bleibt dann\n"
    "unverändert.\n";

namespace {

// Exit code 2 marks a wrong invocation; failures on the plan or output return 1.
int UsageError(const char* help) {
  std::fputs(help, stderr);
  return 2;
}

// The whole argument must be one finite number: "10" passes, "10mm" fails at the 'm', and "inf" or
// "nan" fail the finiteness test. The value is overwritten even when the check fails.
bool ReadNumberArg(const char* text, double& value) {
  char* end = nullptr;
  value = std::strtod(text, &end);
  return end != text && *end == '\0' && std::isfinite(value);
}

// Reads the plan as opening it in the program does: its settings object gives the
// layers and display settings and is then taken out of the list.
bool LoadPlan(const char* file, OwnedList& list, LayerSettings& layers, PrintDisplay& display) {
  TZefArchive archive;
  const PlanReadStatus read = archive.ReadPlan(file, list);
  // Read issues are printed even when the plan is partly usable.
  for (const ReadIssue& i : read.issues) std::fprintf(stderr, "%s: %s\n", file, i.Message().c_str());
  // Fails only when nothing was read; a damaged plan is still printed or exported.
  if (read.NothingRead()) return false;
  // Every settings object is visited, so with more than one the last wins. With none, layers and
  // display keep their defaults.
  for (const ObjPtr& o : list) {
    const auto* s = AsA<TZefSetting>(o.get());
    if (!s) continue;
    layers = LayersOf(s->S);
    display.DrawMode = DrawModeOf(s->S);
    display.ShowNames = s->S.ShowNames;
    display.NameSize = s->S.NameSize;
    display.TextSize = s->S.TextSize;
  }
  Editor::RemovePlanSettings(list);
  return true;
}

}  // namespace

// argv[2] is the plan, argv[3] the PDF; options start at index 4.
int PrintCommand(int argc, char** argv) {
  if (argc < 4) return UsageError(kPrintHelp);
  PrintRequest request;
  // Starts from every offered sheet aid; the --no-* flags switch single aids off.
  request.aids = kSheetAidsOffered;
  // -1 means the plan's own draw mode is kept.
  int mode = -1;
  QPageSize::PageSizeId page = QPageSize::A4;
  bool landscape = false;
  for (int i = 4; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--scale" && i + 1 < argc) {
      // 0 is allowed (fit onto one sheet); only negative scales are rejected.
      if (!ReadNumberArg(argv[++i], request.scale) || request.scale < 0) {
        std::fprintf(stderr, "Ungültiger Maßstab: %s\n", argv[i]);
        return 2;
      }
    } else if (a == "--area" && i + 4 < argc) {
      // Four values are read in the order X1 Y1 X2 Y2. They are not reordered here; only an area
      // with zero width or zero height is refused.
      double* corners[4] = {&request.areaX1, &request.areaY1, &request.areaX2, &request.areaY2};
      for (double* c : corners) {
        if (!ReadNumberArg(argv[++i], *c)) {
          std::fprintf(stderr, "Ungültige Koordinate: %s\n", argv[i]);
          return 2;
        }
      }
      if (request.areaX1 == request.areaX2 || request.areaY1 == request.areaY2) {
        std::fputs("Der Druckbereich hat keine Fläche.\n", stderr);
        return 2;
      }
      // Marks the request as limited to the given area.
      request.selection = true;
    } else if (a == "--page" && i + 1 < argc) {
      const std::string p = argv[++i];
      // Each size is accepted in exactly two spellings, such as "A4" and "a4".
      if (p == "A4" || p == "a4")
        page = QPageSize::A4;
      else if (p == "A3" || p == "a3")
        page = QPageSize::A3;
      else if (p == "Letter" || p == "letter")
        page = QPageSize::Letter;
      else {
        std::fprintf(stderr, "Unbekanntes Papierformat: %s\n", argv[i]);
        return 2;
      }
    } else if (a == "--landscape") {
      landscape = true;
    } else if (a == "--mode" && i + 1 < argc) {
      mode = std::atoi(argv[++i]);
      // The length check rejects values atoi would accept, such as "02" or "2a", which both read
      // as 2.
      if (mode < 0 || mode > 2 || std::strlen(argv[i]) != 1) {
        std::fprintf(stderr, "Ungültige Darstellung: %s\n", argv[i]);
        return 2;
      }
    } else if (a == "--overlap" && i + 1 < argc) {
      // Accepted range is 0 to kMaxOverlapMm millimetres of paper.
      if (!ReadNumberArg(argv[++i], request.aids.overlapMm) || request.aids.overlapMm < 0 ||
          request.aids.overlapMm > kMaxOverlapMm) {
        std::fprintf(stderr, "Ungültige Überlappung: %s (0 bis 50 mm)\n", argv[i]);
        return 2;
      }
    } else if (a == "--no-marks") {
      request.aids.marks = false;
    } else if (a == "--no-neighbours") {
      request.aids.neighbours = false;
    } else if (a == "--no-calibration") {
      request.aids.calibration = false;
    } else if (a == "--no-page-map") {
      request.aids.pageMap = false;
    } else if (a == "--all-sheets") {
      request.aids.allSheets = true;
    } else {
      return UsageError(kPrintHelp);
    }
  }

  OwnedList list;
  LayerSettings layers;
  PrintDisplay display;
  if (!LoadPlan(argv[2], list, layers, display)) return 1;
  // A mode given on the command line overrides the one stored in the plan.
  if (mode >= 0) display.DrawMode = mode;

  // Written through a checked temporary file beside the target and renamed at the end, so a
  // failure (a full disk) never leaves an empty or cut document in place of a good one. The
  // name is taken as the file system's bytes, whatever they are.
  QPrinter printer(QPrinter::HighResolution);
  // The output path is not set on the printer; it goes to PrintPlanToPdf below.
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setPageSize(QPageSize(page));
  printer.setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
  printer.setDocName("Zefkon Gleisplan");
  RenderInput in;
  in.plan = &list;
  in.layers = layers;
  // An empty string means success; anything else is the message to show.
  const std::string error = PrintPlanToPdf(argv[3], printer, request, in, display);
  if (!error.empty()) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  return 0;
}

int PartslistCommand(int argc, char** argv) {
  // Exactly one optional flag after the plan.
  if (argc < 3 || argc > 4) return UsageError(kPartslistHelp);
  // No flag selects the JSON output.
  const std::string flag = argc == 4 ? argv[3] : "";
  if (!flag.empty() && flag != "--printed" && flag != "--export" && flag != "--csv")
    return UsageError(kPartslistHelp);
  OwnedList list;
  LayerSettings layers;
  PrintDisplay display;
  if (!LoadPlan(argv[2], list, layers, display)) return 1;

  if (flag == "--export") {
    // Writes into the current directory. A non-empty message means failure; written == false with
    // no message means an empty plan, which still exits 0.
    const ExportStatus s = WriteExportFile(kExportFileName, list);
    if (!s.message.empty()) {
      std::fprintf(stderr, "%s\n", s.message.c_str());
      return 1;
    }
    if (!s.written) std::fprintf(stderr, "Der Gleisplan ist leer; %s wurde nicht geschrieben.\n", kExportFileName);
    return 0;
  }
  // Computed once and shared by the CSV, printed and JSON outputs.
  const PartsList p = ComputePartsList(list);
  if (flag == "--csv") {
    const std::string csv = PartsListCsv(p);
    // Written by its exact byte count rather than as a C string.
    std::fwrite(csv.data(), 1, csv.size(), stdout);
    return 0;
  }
  if (flag == "--printed") {
    for (const std::string& line : PrintedListLines(p)) std::printf("%s\n", line.c_str());
    return 0;
  }
  // ordered_json keeps the keys in the order they are set here.
  nlohmann::ordered_json j;
  j["size"] = SizeLabelText(p);
  j["length"] = LengthLabelText(p);
  j["tracks"] = TrackCountLabelText(p);
  j["symbols"] = SymbolCountLabelText(p);
  j["track_lines"] = ListLines(p.tracks);
  j["symbol_lines"] = ListLines(p.symbols);
  // Names that are no valid UTF-8 cannot occur: they are converted from Windows-1252.
  std::printf("%s\n", j.dump(2).c_str());
  return 0;
}

// argv[3] is the output; its extension picks the format. Options start at index 4.
int ExportCommand(int argc, char** argv) {
  if (argc < 4) return UsageError(kExportHelp);
  ExportOptions options;
  int mode = -1;
  for (int i = 4; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--mode" && i + 1 < argc) {
      mode = std::atoi(argv[++i]);
      // The length check rejects "02" or "2a", which atoi reads as 2.
      if (mode < 0 || mode > 2 || std::strlen(argv[i]) != 1) {
        std::fprintf(stderr, "Ungültige Darstellung: %s\n", argv[i]);
        return 2;
      }
    } else if (a == "--all-layers") {
      options.allLayers = true;
    } else if (a == "--dpi" && i + 1 < argc) {
      if (!ReadNumberArg(argv[++i], options.dpi) || options.dpi < 10 || options.dpi > 2400) {
        std::fprintf(stderr, "Ungültige Auflösung: %s (10 bis 2400 dpi)\n", argv[i]);
        return 2;
      }
    } else if (a == "--scale" && i + 1 < argc) {
      if (!ReadNumberArg(argv[++i], options.scale) || options.scale < 1 || options.scale > 10000) {
        std::fprintf(stderr, "Ungültiger Maßstab: %s (1 bis 10000)\n", argv[i]);
        return 2;
      }
    } else {
      return UsageError(kExportHelp);
    }
  }
  // The extension is checked before the plan is read, so a wrong one is a usage error with code 2.
  if (ExportFormatOf(argv[3]) == ExportFormat::Unknown) {
    std::fprintf(stderr, "Unbekanntes Format: %s (erwartet .svg, .dxf oder .png)\n", argv[3]);
    return 2;
  }
  OwnedList list;
  LayerSettings layers;
  PrintDisplay display;
  if (!LoadPlan(argv[2], list, layers, display)) return 1;
  // The plan's mode applies unless --mode was given.
  options.drawMode = mode >= 0 ? mode : display.DrawMode;
  // An empty string means the file was written.
  const std::string error = ExportPlanFile(argv[3], list, layers, display, options);
  if (!error.empty()) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  return 0;
}

}  // namespace zefkon
