// zefkon-tool play: runs an editor script against the real editor, without a window.
#include <filesystem>
#include <fstream>
#include <iostream>

#include "app/tool_commands.h"
#include "config/program_folder.h"
#include "editor/script.h"
#include "ui/script_surface.h"

namespace zefkon {

// Printed on a wrong invocation, and by main for "play --help".
const char* const kPlayHelp =
    "Aufruf: zefkon-tool play SKRIPT\n"
    "\n"
    "Führt ein Skript mit dem Editor des Programms aus, ohne Fenster. Jede Zeile ist ein\n"
    "Befehl, '#' beginnt einen Kommentar, Wörter stehen durch Leerzeichen getrennt, Texte\n"
    "in doppelten Anführungszeichen. Meldungen und Statustexte des Editors stehen auf der\n"
    "Standardausgabe (\"message: \", \"status: \"). Eine fehlerhafte Zeile endet mit\n"
    "\"Zeile N: ...\" auf der Standardfehlerausgabe und dem Rückgabewert 2.\n"
    "Die Befehle beschreibt die README.\n";

namespace {

// Resolves the executable's own folder through /proc/self/exe. If that link cannot be read, "./"
// (the current directory) is used instead.
std::string ProgramFolder() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return DataFolderOf(ec ? std::string("./") : exe.parent_path().string() + "/");
}

}  // namespace

// Exit 2 for a wrong argument count or an unreadable script; otherwise the runner's own result.
int Play(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << kPlayHelp;
    return 2;
  }
  // Opened in binary mode so the script's bytes and line endings reach the runner unchanged.
  std::ifstream script(argv[2], std::ios::binary);
  if (!script) {
    std::cerr << "Das Skript \"" << argv[2] << "\" kann nicht gelesen werden.\n";
    return 2;
  }
  // Editor output goes to stdout and errors to stderr, as the help text promises.
  ScriptRunner runner(std::cout, std::cerr, ProgramFolder(), MakeScreenSurface());
  return runner.Run(script);
}

}  // namespace zefkon
