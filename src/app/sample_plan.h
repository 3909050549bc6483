// The bundled sample plan, built from the bundled libraries the way a person would lay it.
#pragma once

#include <string>

#include "model/objects.h"

namespace zefkon {

// The track library the sample plan is laid with.
inline constexpr const char* kSampleLibrary = "MC_H0";

// Builds the sample plan into plan (appending; a settings object comes last). trackLibraryDir
// holds the library folder kSampleLibrary, symbolDir the accessory symbols. False with a German
// message when a piece is missing or a loop does not close.
bool BuildSamplePlan(const std::string& trackLibraryDir, const std::string& symbolDir, OwnedList& plan,
                     std::string& error);

// Builds the sample plan and writes it to path; the file is left alone on any failure.
bool WriteSamplePlan(const std::string& trackLibraryDir, const std::string& symbolDir, const std::string& path,
                     std::string& error);

}  // namespace zefkon
