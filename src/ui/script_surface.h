// The surface of `zefkon-tool play`: the window's own screen drawing, on an image that `shot` writes.
#pragma once

#include <memory>

#include "editor/script.h"

namespace zefkon {

// A surface that draws as the plan window draws (its picture through ScreenImage), so whatever
// the window shows, a script shows; its pictures are written as PNG files.
std::unique_ptr<ScriptSurface> MakeScreenSurface();

}  // namespace zefkon
