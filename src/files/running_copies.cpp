// The lock by which running copies of the program know of each other.
#include "files/running_copies.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

namespace zefkon {

RunningCopies::~RunningCopies() {
  if (fd_ >= 0) ::close(fd_);  // closing releases the lock
}

bool RunningCopies::Join(const std::string& folder, const std::function<void()>& whenAlone) {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  // Never through a link planted at the name; the lock file holds no data.
  fd_ = ::open((folder + kLockName).c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
  if (fd_ < 0) return false;
  bool alone = false;
  if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
    alone = true;
    if (whenAlone) whenAlone();
  }
  // Another copy holds the lock exclusively only while it starts; one that holds it
  // longer (not a copy of ours) must not keep this one from starting.
  for (int attempt = 0; attempt < 200; ++attempt) {
    if (::flock(fd_, LOCK_SH | LOCK_NB) == 0) return alone;
    if (errno != EWOULDBLOCK && errno != EINTR) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return alone;
}

}  // namespace zefkon
