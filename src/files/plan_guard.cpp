// The stamp of a plan file and the mark that a plan is open in a running copy.
#include "files/plan_guard.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <thread>

namespace zefkon {

FileStamp StampOf(const std::string& path) {
  struct stat st {};
  FileStamp s;
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return s;
  s.known = true;
  s.device = static_cast<std::uint64_t>(st.st_dev);
  s.inode = static_cast<std::uint64_t>(st.st_ino);
  s.size = static_cast<std::uint64_t>(st.st_size);
  s.seconds = static_cast<std::int64_t>(st.st_mtim.tv_sec);
  s.nanoseconds = static_cast<std::int64_t>(st.st_mtim.tv_nsec);
  return s;
}

std::string OpenPlanMark::MarkName(const std::string& plan) {
  // FNV-1a: the same name in every copy and every run, whatever the standard library hashes.
  std::uint64_t h = 1469598103934665603ull;
  for (unsigned char c : plan) h = (h ^ c) * 1099511628211ull;
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
  return std::string("offen.") + hex + ".lock";
}

bool OpenPlanMark::Hold(const std::string& folder, const std::string& plan) {
  Release();
  if (folder.empty() || plan.empty()) return false;
  const std::string path = folder + MarkName(plan);
  // A copy that lets its mark go removes the file when it was the last; the file this copy
  // locked must still be the one at the name, or the lock counts for nothing.
  for (int attempt = 0; attempt < 20; ++attempt) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
    if (fd < 0) return false;
    const bool others = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    // Another copy holds the lock alone only for a moment (while it looks, or lets go).
    bool shared = false;
    for (int wait = 0; wait < 200 && !shared; ++wait) {
      shared = ::flock(fd, LOCK_SH | LOCK_NB) == 0;
      if (!shared && errno != EWOULDBLOCK && errno != EINTR) break;
      if (!shared) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!shared) {
      ::close(fd);
      return others;
    }
    struct stat held {}, named {};
    if (::fstat(fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 && held.st_ino == named.st_ino &&
        held.st_dev == named.st_dev) {
      fd_ = fd;
      path_ = path;
      return others;
    }
    ::close(fd);
  }
  return false;
}

void OpenPlanMark::Release() {
  if (fd_ < 0) return;
  // The last copy with the plan open removes the mark while it alone holds it.
  if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) ::unlink(path_.c_str());
  ::close(fd_);
  fd_ = -1;
  path_.clear();
}

}  // namespace zefkon
