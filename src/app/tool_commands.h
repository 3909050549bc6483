// Commands of zefkon-tool that live in files of their own.
#pragma once

namespace zefkon {

extern const char* const kPlayHelp;
int Play(int argc, char** argv);

// The gap-closing search for two ends (app/tool_close.cpp).
extern const char* const kCloseHelp;
int CloseCommand(int argc, char** argv);

}  // namespace zefkon
