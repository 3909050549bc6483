// Writes a file so that a failure never leaves a half-written file in place of a good one.
#pragma once

#include <string>
#include <string_view>

namespace zefkon {

struct WriteStatus {
  bool ok = true;
  int error = 0;        // errno of the failure
  std::string message;  // German, for the user
};

// Regular files (and new ones) are written to a temporary file in the same
// folder, flushed to disk and renamed over the target; the old file stays as it
// was on any failure. Devices and pipes are written directly.
WriteStatus WriteFileSafely(const std::string& path, std::string_view data);

// True for an existing regular file (or a link to one); never throws.
bool IsRegularFile(const std::string& path);

// Reads a whole file; false when it cannot be opened or read.
bool ReadWholeFile(const std::string& path, std::string& out);

}  // namespace zefkon
