// Writes a file so that a failure never leaves a half-written file in place of a good one.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "files/page_memory.h"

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

// Takes the next piece of the file's bytes; false when it could not be written.
using ByteSink = std::function<bool(std::string_view)>;
// Produces a file's bytes piece by piece into the sink; false to stop (after a failed put).
using ByteProducer = std::function<bool(const ByteSink&)>;
// The same for a file that is produced while it is written, so that it never has to be
// held in memory whole. The old file stays as it was when writing fails or the producer
// throws (the exception is passed on).
WriteStatus WriteFileSafely(const std::string& path, const ByteProducer& produce);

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

// The bytes of a file in memory of their own: not zero-filled before the read, and
// given back to the system whole when the object goes.
class FileInMemory {
 public:
  std::string_view View() const { return {pages_.data(), pages_.size()}; }

 private:
  friend FileRead ReadWholeFile(const std::string& path, FileInMemory& out, std::size_t maxBytes);
  PageArray<char> pages_;
};

// The same into FileInMemory; out is empty unless the result is Ok.
FileRead ReadWholeFile(const std::string& path, FileInMemory& out, std::size_t maxBytes = kMaxReadBytes);

}  // namespace zefkon
