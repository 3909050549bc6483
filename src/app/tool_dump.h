// The dump command of zefkon-tool: a plan file as one JSON document.
#pragma once

#include <string>

#include "model/objects.h"

namespace zefkon {

// Every top-level object with its class, its record's fields by name, its items,
// and each end's partner and partner set as the index path of the object they name.
std::string DumpPlanJson(const OwnedList& list);

}  // namespace zefkon
