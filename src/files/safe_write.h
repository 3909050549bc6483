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

// How the name that is written is treated.
struct WriteOptions {
  // A link at the name: true writes the file it points to (a link the user made to his plan
  // keeps working); false replaces the link itself by the new file, so that the program's
  // fixed-name files (clipboard, parts-list export) are never written through a link that
  // someone planted in a folder others may write, and a device there is refused.
  bool followLink = true;
  // Permissions of a new file, before the umask.
  unsigned newMode = 0666;
};

// For the program's fixed-name files.
inline constexpr WriteOptions kFixedName{false, 0666};
// The same for a file only its user may read (the clipboard).
inline constexpr WriteOptions kPrivateFixedName{false, 0600};

// Regular files (and new ones) are written to a temporary file in the same
// folder, flushed to disk and renamed over the target, and the folder is
// flushed too; the old file stays as it was on any failure. A write-protected
// file is refused, as writing in place would be. Devices are written directly;
// anything else that is not a regular file (a pipe, a socket) is refused.
// The temporary file is always a new one (".zefkon.PID.N.tmp", made with O_EXCL,
// never through an existing name); such files that a process that no longer runs
// left behind (cut off during a save) are removed at the next save into the folder.
WriteStatus WriteFileSafely(const std::string& path, std::string_view data, const WriteOptions& options = {});

// Takes the next piece of the file's bytes; false when it could not be written.
using ByteSink = std::function<bool(std::string_view)>;
// Produces a file's bytes piece by piece into the sink; false to stop (after a failed put).
using ByteProducer = std::function<bool(const ByteSink&)>;
// The same for a file that is produced while it is written, so that it never has to be
// held in memory whole. The old file stays as it was when writing fails or the producer
// throws (the exception is passed on).
WriteStatus WriteFileSafely(const std::string& path, const ByteProducer& produce, const WriteOptions& options = {});

// Removes the temporary files of saves into folder (".zefkon.PID.N.tmp", exactly that
// pattern) whose process no longer runs: regular files of this user only. Returns how many.
int RemoveStaleTemporaryFiles(const std::string& folder);

// True for an existing regular file (or a link to one); never throws.
bool IsRegularFile(const std::string& path);

// True for a regular file of this user, itself and not a link; never throws.
bool IsOwnRegularFile(const std::string& path);

enum class FileRead { Ok, Unreadable, NotRegular, TooLarge, OutOfMemory };

// No plan, piece or table comes near this; a file beyond it is refused unread.
constexpr std::size_t kMaxReadBytes = std::size_t{1} << 30;

// Reads a whole regular file of at most maxBytes. Pipes, devices and folders
// are refused without reading (so neither /dev/zero nor a FIFO can hang or
// exhaust the program), and so is a file that is or grows larger than maxBytes.
// Never throws; out is empty unless the result is Ok.
FileRead ReadWholeFile(const std::string& path, std::string& out, std::size_t maxBytes = kMaxReadBytes);

// Opens a regular file of at most maxBytes for reading, refusing what ReadWholeFile refuses;
// fd (to be closed by the caller) and size are set when the result is Ok.
FileRead OpenRegularFile(const std::string& path, std::size_t maxBytes, int& fd, std::size_t& size);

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
