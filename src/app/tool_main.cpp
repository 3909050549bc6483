// zefkon-tool: headless commands on plan and library files (convert, check, dump, render, library building).
#include <QGuiApplication>
#include <QImage>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/sample_plan.h"
#include "app/tool_commands.h"
#include "app/tool_dump.h"
#include "files/archive.h"
#include "files/library_builder.h"
#include "files/symbol_builder.h"
#include "model/view.h"
#include "render/preview.h"
#include "ui/output_file.h"
#include "ui/qt_canvas.h"

using namespace zefkon;

namespace {

// Written to stderr when no command is given and to stdout for --help. It also forms the first
// section of the man page.
const char* kUsage =
    "Aufruf: zefkon-tool BEFEHL [ARGUMENTE]\n"
    "\n"
    "Befehle:\n"
    "  convert EIN AUS   liest den Gleisplan EIN und schreibt ihn nach AUS\n"
    "  check DATEI       prüft, ob DATEI fehlerfrei bis zum Ende gelesen werden kann\n"
    "  dump DATEI        gibt alle Objekte von DATEI als JSON aus\n"
    "  render DATEI AUS.png [--size BxH] [--mode 0|1|2]\n"
    "                    zeichnet den Gleisplan in ein PNG-Bild\n"
    "  mklib TABELLE ORDNER\n"
    "                    baut eine Gleisbibliothek aus einer Tabelle\n"
    "  mksym TABELLE ORDNER\n"
    "                    baut die Zubehörbibliothek aus einer Tabelle\n"
    "  mksample BIBLIOTHEKEN ZUBEHÖR AUS.GLP\n"
    "                    baut den Beispielplan aus den mitgelieferten Bibliotheken\n"
    "  play SKRIPT       führt ein Editorskript aus (Bauen, Verbinden, Auswählen ...)\n"
    "  print PLAN AUS.pdf [--scale N] [--area X1 Y1 X2 Y2] [--page A4|A3|Letter] [--landscape]\n"
    "                    druckt den Gleisplan in eine PDF-Datei, maßstäblich auf mehrere Blätter\n"
    "  export PLAN AUS.svg|AUS.dxf|AUS.png [--mode N] [--all-layers] [--dpi N] [--scale N]\n"
    "                    exportiert den Gleisplan als SVG, DXF oder PNG\n"
    "  partslist PLAN [--printed | --export | --csv]\n"
    "                    gibt die Stückliste aus (auch als CSV) oder schreibt CALC.001\n"
    "  close BIBLIOTHEK AX AY AWINKEL BX BY BWINKEL [--length-tol MM] [--cross-tol MM] [--angle-tol GRAD]\n"
    "                    sucht die Gleise, die die Lücke zwischen zwei Enden schließen (JSON)\n"
    "  thumbnail PLAN AUS.png GRÖSSE\n"
    "                    zeichnet ein Vorschaubild für Dateimanager\n"
    "  import DATEI.xtp... --into ORDNER [--symbols ORDNER]\n"
    "                    wandelt Parameterdateien der offenen Gleissammlung in Bibliotheken\n"
    "\n"
    "'zefkon-tool BEFEHL --help' beschreibt einen Befehl.\n";

// Like the other help texts, printed for "convert --help" and also turned into a man page section,
// so its layout matters in both places.
const char* kConvertHelp =
    "Aufruf: zefkon-tool convert EIN AUS\n"
    "\n"
    "Liest den Gleisplan EIN und schreibt alle gelesenen Objekte nach AUS.\n"
    "Ist EIN beschädigt, wird geschrieben, was gelesen werden konnte; die Fehler\n"
    "stehen auf der Standardfehlerausgabe und der Rückgabewert ist 1.\n"
    "Kann AUS nicht geschrieben werden, bleibt AUS unverändert (Rückgabewert 1).\n";

const char* kCheckHelp =
    "Aufruf: zefkon-tool check DATEI\n"
    "\n"
    "Rückgabewert 0, wenn DATEI fehlerfrei bis zum Ende gelesen werden kann;\n"
    "sonst werden die Fehler mit ihrer Byte-Position ausgegeben (Rückgabewert 1).\n";

const char* kDumpHelp =
    "Aufruf: zefkon-tool dump DATEI\n"
    "\n"
    "Gibt ein JSON-Dokument aus: jedes Objekt der obersten Ebene in Dateireihenfolge\n"
    "mit Klasse, allen Feldern und Elementen; Verbindungen (Partner, PartnerSet)\n"
    "stehen als Indexpfad des genannten Objekts oder null.\n";

const char* kRenderHelp =
    "Aufruf: zefkon-tool render DATEI AUS.png [--size BxH] [--mode 0|1|2]\n"
    "\n"
    "Zeichnet den ganzen Gleisplan in ein PNG-Bild.\n"
    "  --size BxH    Bildgröße in Pixeln (Vorgabe 1600x1200)\n"
    "  --mode N      0 symbolisch, 1 vereinfacht, 2 realistisch (Vorgabe 2)\n";

const char* kMklibHelp =
    "Aufruf: zefkon-tool mklib TABELLE ORDNER\n"
    "\n"
    "Baut den Bibliotheksordner ORDNER aus der Gleistabelle TABELLE (UTF-8, durch\n"
    "Tabulatoren getrennt; Aufbau siehe data/libraries/README.md): je Gleis NUMMER.sym\n"
    "und die Infodatei NUMMER.TXT, dazu die Schließliste LIBRARY.INI.\n"
    "Ein vorhandener ORDNER wird als Ganzes ersetzt, aber nur, wenn er nichts als\n"
    "Bibliotheksdateien enthält. Bei einem Fehler in der Tabelle wird die Zeile genannt,\n"
    "nichts geschrieben und der Rückgabewert ist 1.\n";

const char* kMksymHelp =
    "Aufruf: zefkon-tool mksym TABELLE ORDNER\n"
    "\n"
    "Baut die Zubehörbibliothek ORDNER aus der Symboltabelle TABELLE (UTF-8, durch\n"
    "Tabulatoren getrennt; Aufbau im Kopf von data/symbols.tsv): je Symbol NAME.SYM und\n"
    "die Infodatei NAME.TXT. Ein vorhandener ORDNER wird als Ganzes ersetzt, aber nur,\n"
    "wenn er nichts als Bibliotheksdateien enthält. Bei einem Fehler in der Tabelle wird\n"
    "die Zeile genannt, nichts geschrieben und der Rückgabewert ist 1.\n";

const char* kMksampleHelp =
    "Aufruf: zefkon-tool mksample BIBLIOTHEKEN ZUBEHÖR AUS.GLP\n"
    "\n"
    "Legt den Beispielplan Stück für Stück aus der Gleisbibliothek MC_H0 im Ordner\n"
    "BIBLIOTHEKEN und den Symbolen im Ordner ZUBEHÖR und schreibt ihn nach AUS.GLP.\n"
    "Fehlt ein Stück oder schließt sich ein Gleisring nicht, bleibt AUS.GLP\n"
    "unverändert (Rückgabewert 1).\n";

// A file manager runs the thumbnailer on every plan a user merely looks at, so a hostile file
// must not be able to keep it busy or make it eat the machine's memory.
constexpr unsigned kThumbnailSeconds = 5;
// 2 << 30 bytes is 2 GiB. The shift is done in rlim_t so it cannot overflow an int.
constexpr rlim_t kThumbnailAddressSpace = rlim_t{2} << 30;
// The upper bound checked by Thumbnail; the help text states the same range of 1 to 4096.
constexpr int kThumbnailMaxSize = 4096;

const char* kThumbnailHelp =
    "Aufruf: zefkon-tool thumbnail PLAN AUS.png GRÖSSE\n"
    "\n"
    "Zeichnet den ganzen Gleisplan realistisch, eingepasst in ein Quadrat von GRÖSSE\n"
    "Pixeln (1 bis 4096) auf weißem Grund, und schreibt es als PNG-Bild nach AUS.png.\n"
    "Für Dateimanager gedacht: nach 5 Sekunden oder bei mehr als 2 GiB Speicher bricht\n"
    "der Befehl ab. Ist PLAN kein Gleisplan oder kann AUS.png nicht geschrieben werden,\n"
    "ist der Rückgabewert 1 und AUS.png bleibt unverändert.\n";

// Scans every argument after the program name, so "--help" or "-h" anywhere after the command wins
// over running it.
bool WantsHelp(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) return true;
  return false;
}

// Exit code 2 marks a wrong invocation, kept apart from 1 for a file that could not be read or
// written.
int Usage(const char* text) {
  std::fputs(text, stderr);
  return 2;
}

// Prints each kept read issue, then one summary line for the ones not kept (issuesLeftOut), if
// any.
void PrintIssues(const std::string& file, const PlanReadStatus& status) {
  for (const ReadIssue& i : status.issues) std::fprintf(stderr, "%s: %s\n", file.c_str(), i.Message().c_str());
  if (status.issuesLeftOut > 0)
    std::fprintf(stderr, "%s: … und %zu weitere Fehler.\n", file.c_str(), status.issuesLeftOut);
}

// Exactly four arguments: program, command, input, output.
int Convert(int argc, char** argv) {
  if (argc != 4) return Usage(kConvertHelp);
  TZefArchive archive;
  OwnedList list;
  const PlanReadStatus read = archive.ReadPlan(argv[2], list);
  // A file that is no plan at all gives nothing to salvage.
  if (read.NothingRead()) {
    // When nothing was read, the output is not touched at all.
    PrintIssues(argv[2], read);
    return 1;
  }
  // A damaged plan is still written with whatever was read. The read issues are reported after the
  // write attempt.
  const WriteStatus written = archive.WritePlan(argv[3], list);
  PrintIssues(argv[2], read);
  if (!written.ok) {
    std::fprintf(stderr, "%s\n", written.message.c_str());
    return 1;
  }
  // A successful write of a damaged plan still exits 1, so a script can tell salvage from a clean
  // copy.
  return read.clean() ? 0 : 1;
}

int Check(int argc, char** argv) {
  if (argc != 3) return Usage(kCheckHelp);
  TZefArchive archive;
  OwnedList list;
  const PlanReadStatus read = archive.ReadPlan(argv[2], list);
  if (read.clean()) {
    // The count is of top-level objects in the list.
    std::printf("%s: in Ordnung, %zu Objekte\n", argv[2], list.size());
    return 0;
  }
  PrintIssues(argv[2], read);
  return 1;
}

// The JSON goes to stdout and issues to stderr, so the dump stays parseable even for a damaged
// plan (exit 1).
int Dump(int argc, char** argv) {
  if (argc != 3) return Usage(kDumpHelp);
  TZefArchive archive;
  OwnedList list;
  const PlanReadStatus read = archive.ReadPlan(argv[2], list);
  if (read.NothingRead()) {
    PrintIssues(argv[2], read);
    return 1;
  }
  std::fputs(DumpPlanJson(list).c_str(), stdout);
  PrintIssues(argv[2], read);
  return read.clean() ? 0 : 1;
}

// The whole plan fitted into the image, as the program's own drawing code draws it.
void DrawPlanInto(QImage& image, const OwnedList& list, int mode) {
  QtCanvas canvas(&image);
  TScaleScreen view(&canvas);
  view.DrawMode = mode;
  Bounds box;
  // The extent is taken with default layer settings, not with the plan's own.
  PlanExtentsOf(list, LayerSettings{}, box.MinX, box.MinY, box.MaxX, box.MaxY);
  view.FitWindow(box.MinX, box.MinY, box.MaxX, box.MaxY);
  for (const ObjPtr& o : list) o->Draw(view);
}

int Render(int argc, char** argv) {
  if (argc < 4) return Usage(kRenderHelp);
  // Defaults when no option is given: 1600x1200 pixels, realistic drawing.
  int width = 1600, height = 1200, mode = kDrawRealistic;
  for (int i = 4; i < argc; ++i) {
    if (std::strcmp(argv[i], "--size") == 0 && i + 1 < argc) {
      // For example "800x600" gives width 800 and height 600. Each side must lie in 1 to 20000.
      if (std::sscanf(argv[++i], "%dx%d", &width, &height) != 2 || width < 1 || height < 1 || width > 20000 ||
          height > 20000) {
        std::fprintf(stderr, "Ungültige Bildgröße: %s\n", argv[i]);
        return 2;
      }
    } else if (std::strcmp(argv[i], "--mode") == 0 && i + 1 < argc) {
      mode = std::atoi(argv[++i]);
      if (mode < 0 || mode > 2) {
        std::fprintf(stderr, "Ungültige Darstellung: %s\n", argv[i]);
        return 2;
      }
    } else {
      // An unknown option, or one missing its value, shows the help and exits 2.
      return Usage(kRenderHelp);
    }
  }
  TZefArchive archive;
  OwnedList list;
  const PlanReadStatus read = archive.ReadPlan(argv[2], list);
  if (read.NothingRead()) {
    PrintIssues(argv[2], read);
    return 1;
  }
  // A newly constructed QImage holds undefined pixels, so it is filled white before drawing.
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::white);
  DrawPlanInto(image, list, mode);
  // Written aside, checked and renamed: a full disk never leaves a cut picture over the old one.
  if (const WriteStatus w = WriteImageFile(image, argv[3]); !w.ok) {
    std::fprintf(stderr, "%s\n", w.message.c_str());
    return 1;
  }
  // Issues are reported only once the image is written. A damaged plan still gets its picture but
  // exits 1.
  PrintIssues(argv[2], read);
  return read.clean() ? 0 : 1;
}

// The time and memory bounds, set before the file is touched. The alarm's default action ends the
// process, whatever it is doing. The address-space limit cannot apply under AddressSanitizer,
// which reserves terabytes of shadow memory up front.
void BoundThumbnailer() {
  ::alarm(kThumbnailSeconds);
#if defined(__SANITIZE_ADDRESS__)
  constexpr bool sanitized = true;
#elif defined(__has_feature)
  constexpr bool sanitized = __has_feature(address_sanitizer);
#else
  constexpr bool sanitized = false;
#endif
  // Under a sanitizer only the time limit applies.
  if (!sanitized) {
    rlimit limit{};
    // The soft limit is lowered only if the hard limit permits more than 2 GiB. A lower hard limit
    // is left as it is, since the soft limit may not exceed it.
    if (::getrlimit(RLIMIT_AS, &limit) == 0 && (limit.rlim_max == RLIM_INFINITY || limit.rlim_max > kThumbnailAddressSpace)) {
      // Only the soft limit changes. If setrlimit fails, the command runs without the memory
      // bound.
      limit.rlim_cur = kThumbnailAddressSpace;
      ::setrlimit(RLIMIT_AS, &limit);
    }
  }
}

// Exactly five arguments: program, command, plan, output and size.
int Thumbnail(int argc, char** argv) {
  if (argc != 5) return Usage(kThumbnailHelp);
  char* end = nullptr;
  // The end pointer must reach the string's end: "12px" stops at 'p' and is rejected, and an empty
  // argument leaves end at the start and is rejected.
  const long size = std::strtol(argv[4], &end, 10);
  if (end == argv[4] || *end != '\0' || size < 1 || size > kThumbnailMaxSize) {
    std::fprintf(stderr, "Ungültige Bildgröße: %s\n", argv[4]);
    return 2;
  }
  TZefArchive archive;
  OwnedList list;
  const PlanReadStatus read = archive.ReadPlan(argv[2], list);
  if (read.NothingRead()) {
    // Unlike the other commands, this prints one short line instead of the issue list.
    std::fprintf(stderr, "%s: kein lesbarer Gleisplan.\n", argv[2]);
    return 1;
  }
  // What a damaged plan still holds is shown; a thumbnail is no place for its faults.
  QImage image(static_cast<int>(size), static_cast<int>(size), QImage::Format_RGB32);
  image.fill(Qt::white);
  // Always realistic, whatever draw mode the plan stores.
  DrawPlanInto(image, list, kDrawRealistic);
  // Written aside, checked and renamed, so a run cut short or a full disk never leaves half a picture behind.
  if (const WriteStatus w = WriteImageFile(image, argv[3]); !w.ok) {
    std::fprintf(stderr, "%s\n", w.message.c_str());
    return 1;
  }
  // Exit 0 even for a damaged plan, once its picture is written.
  return 0;
}

// All checking of the table and the folder is inside BuildLibrary; its error text is printed as it
// comes.
int Mklib(int argc, char** argv) {
  if (argc != 4) return Usage(kMklibHelp);
  std::string error;
  if (!BuildLibrary(argv[2], argv[3], error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  return 0;
}

int Mksym(int argc, char** argv) {
  if (argc != 4) return Usage(kMksymHelp);
  std::string error;
  if (!BuildSymbols(argv[2], argv[3], error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  return 0;
}

// Arguments in order: track library folder, symbol folder, output plan.
int Mksample(int argc, char** argv) {
  if (argc != 5) return Usage(kMksampleHelp);
  std::string error;
  if (!WriteSamplePlan(argv[2], argv[3], argv[4], error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  return 0;
}

// One row of the dispatch table in main; the man page is also built from these rows.
struct Command {
  const char* name;
  const char* help;
  int (*run)(int, char**);
  bool needsGui;  // text needs fonts, and fonts need a GUI application (but no display)
};

// clang-format off
const Command kCommands[] = {
    {"convert", kConvertHelp, Convert, false},
    {"check", kCheckHelp, Check, false},
    {"dump", kDumpHelp, Dump, false},
    {"render", kRenderHelp, Render, true},
    {"mklib", kMklibHelp, Mklib, false},
    {"mksym", kMksymHelp, Mksym, false},
    {"mksample", kMksampleHelp, Mksample, false},
    {"play", kPlayHelp, Play, true},
    {"print", kPrintHelp, PrintCommand, true},
    {"export", kExportHelp, ExportCommand, true},
    {"partslist", kPartslistHelp, PartslistCommand, false},
    {"close", kCloseHelp, CloseCommand, false},
    {"thumbnail", kThumbnailHelp, Thumbnail, true},
    {"import", kImportHelp, ImportCommand, false},
};
// clang-format on

// One line of help text as roff: backslashes and minus signs kept literal, a leading dot or quote
// not taken for a request.
std::string RoffLine(const std::string& line) {
  // Examples: ".TH x" becomes "\&.TH x", "a-b" becomes "a\-b", and "C:\x" becomes "C:\ex".
  std::string out;
  if (!line.empty() && (line[0] == '.' || line[0] == '\'')) out = "\\&";
  for (char c : line) {
    if (c == '\\')
      out += "\\e";
    else if (c == '-')
      out += "\\-";
    else
      out += c;
  }
  return out;
}

// A text kept as typed (the help texts are laid out for a terminal already).
std::string RoffBlock(const std::string& text) {
  // No-fill mode keeps each help line as its own output line.
  std::string out = ".nf\n";
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    // An empty line becomes an explicit vertical space. For example "a\n\nb\n" gives "a", ".sp"
    // and "b"; a trailing newline adds no extra line because the loop stops at the text's end.
    out += line.empty() ? std::string(".sp\n") : RoffLine(line) + "\n";
    start = end + 1;
  }
  return out + ".fi\n";
}

// The manual page, made from the very texts --help prints, so the two never differ.
std::string ManPage() {
  // A comment line, then the title with an empty date field.
  std::string page =
      ".\\\" Erzeugt von zefkon-tool --man; nicht von Hand bearbeiten.\n"
      ".TH ZEFKON-TOOL 1 \"\" \"Zefkon\" \"Zefkon\"\n"
      ".SH NAME\n"
      "zefkon\\-tool \\- Gleispläne und Bibliotheken ohne Fenster bearbeiten\n"
      ".SH ÜBERSICHT\n";
  page += RoffBlock(kUsage);
  page += ".SH BEFEHLE\n";
  for (const Command& c : kCommands) {
    // Each command gets a subsection headed by its name, escaped like any other line.
    page += ".SS " + RoffLine(c.name) + "\n";
    page += RoffBlock(c.help);
  }
  return page;
}

}  // namespace

int main(int argc, char** argv) {
  // No arguments prints the usage to stderr with exit 2; an explicit --help prints it to stdout
  // with exit 0.
  if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
    std::fputs(kUsage, argc < 2 ? stderr : stdout);
    return argc < 2 ? 2 : 0;
  }
  // --man is honoured only as the sole argument.
  if (argc == 2 && std::strcmp(argv[1], "--man") == 0) {
    std::fputs(ManPage().c_str(), stdout);
    return 0;
  }
  const std::string cmd = argv[1];
  for (const Command& c : kCommands) {
    if (cmd != c.name) continue;
    // Help is answered before any limits are set or any file is opened.
    if (WantsHelp(argc, argv)) {
      std::fputs(c.help, stdout);
      return 0;
    }
    // The limits are set before the application object exists and before the plan is read, so font
    // loading and parsing both fall under them.
    if (cmd == "thumbnail") BoundThumbnailer();
    if (c.needsGui) {
      // Uses the offscreen platform only when the caller has not chosen one, so no display is
      // needed. The application object must stay alive while the command runs, which is why the
      // command runs inside this scope.
      if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
      QGuiApplication app(argc, argv);
      return c.run(argc, argv);
    }
    return c.run(argc, argv);
  }
  // A name matching no table row lands here with exit 2.
  std::fprintf(stderr, "Unbekannter Befehl: %s\n\n%s", argv[1], kUsage);
  return 2;
}
