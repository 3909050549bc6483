// Commands of zefkon-tool that live in files of their own.
#pragma once

namespace zefkon {

extern const char* const kPlayHelp;
int Play(int argc, char** argv);

}  // namespace zefkon
