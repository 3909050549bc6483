// Writes a file so that a failure never leaves a half-written file in place of a good one.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zefkon {

struct WriteStatus {
  bool ok = true;
  int error = 0;        // errno of the failure
  std::string message;  // German, for the user
};

// The cause of a failed file operation in German words ("keine Berechtigung",
// "der Datenträger ist voll", ...); the system's own text only for rare causes.
std::string FileErrorText(int err);

// Regular files (and new ones) are written to a temporary file in the same
// folder, flushed to disk and renamed over the target, and the folder is
// flushed too; the old file stays as it was on any failure. A write-protected
// file is refused, as writing in place would be. Devices are written directly;
// anything else that is not a regular file (a pipe, a socket) is refused.
WriteStatus WriteFileSafely(const std::string& path, std::string_view data);

// True for an existing regular file (or a link to one); never throws.
bool IsRegularFile(const std::string& path);

enum class FileRead { Ok, Unreadable, NotRegular, TooLarge, OutOfMemory };

// No plan, piece or table comes near this; a file beyond it is refused unread.
constexpr std::size_t kMaxReadBytes = std::size_t{1} << 30;

// Reads a whole regular file of at most maxBytes. Pipes, devices and folders
// are refused without reading (so neither /dev/zero nor a FIFO can hang or
// exhaust the program), and so is a file that is or grows larger than maxBytes.
// Never throws; out is empty unless the result is Ok.
FileRead ReadWholeFile(const std::string& path, std::string& out, std::size_t maxBytes = kMaxReadBytes);

}  // namespace zefkon
