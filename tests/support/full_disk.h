// A small file system that is full: a tmpfs mounted for the test, its room taken by a filler file.
#pragma once

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>
#include <vector>

namespace zefkon::testing {

// Mounts a 64 KiB tmpfs on folder (which must exist and be empty). Mounting needs the right
// to do so (root in the CI); without it Mounted() is false and the test should skip.
class FullDisk {
 public:
  explicit FullDisk(std::string folder) : folder_(std::move(folder)) {
    mounted_ = ::mount("tmpfs", folder_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k") == 0;
  }
  ~FullDisk() {
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
  }
  FullDisk(const FullDisk&) = delete;
  FullDisk& operator=(const FullDisk&) = delete;

  bool Mounted() const { return mounted_; }
  const std::string& Folder() const { return folder_; }

  // Takes every free byte; what is written afterwards fails with ENOSPC.
  bool Fill() {
    const int fd = ::open((folder_ + "/filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const std::vector<char> block(4096, 'f');
    bool full = false;
    for (int i = 0; i < 1000 && !full; ++i)
      if (::write(fd, block.data(), block.size()) < 0) full = errno == ENOSPC;
    // Smaller pieces for the rest of the last block.
    for (int i = 0; i < 4096 && full; ++i)
      if (::write(fd, block.data(), 1) < 0) break;
    ::close(fd);
    return full;
  }

 private:
  std::string folder_;
  bool mounted_ = false;
};

}  // namespace zefkon::testing
