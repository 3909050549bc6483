// Commands of zefkon-tool that live in files of their own.
#pragma once

namespace zefkon {

extern const char* const kPlayHelp;
int Play(int argc, char** argv);

// Printing into a PDF file, exporting to SVG, DXF and PNG, and the parts list (app/tool_print.cpp).
extern const char* const kPrintHelp;
int PrintCommand(int argc, char** argv);
extern const char* const kExportHelp;
int ExportCommand(int argc, char** argv);
extern const char* const kPartslistHelp;
int PartslistCommand(int argc, char** argv);

// The gap-closing search for two ends (app/tool_close.cpp).
extern const char* const kCloseHelp;
int CloseCommand(int argc, char** argv);

// Parameter files into libraries (app/tool_import.cpp).
extern const char* const kImportHelp;
int ImportCommand(int argc, char** argv);

}  // namespace zefkon
