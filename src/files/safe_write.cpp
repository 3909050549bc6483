// Safe file replacement: temporary file, flush, rename.
#include "files/safe_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace zefkon {

namespace {

WriteStatus Failure(const std::string& path, int err) {
  WriteStatus s;
  s.ok = false;
  s.error = err;
  s.message = "Die Datei \"" + path + "\" kann nicht geschrieben werden: " + std::strerror(err);
  return s;
}

bool WriteAll(int fd, std::string_view data, int& err) {
  const char* p = data.data();
  size_t left = data.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      err = errno;
      return false;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

WriteStatus WriteDirect(const std::string& path, std::string_view data) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd < 0) return Failure(path, errno);
  int err = 0;
  if (!WriteAll(fd, data, err)) {
    ::close(fd);
    return Failure(path, err);
  }
  if (::close(fd) != 0) return Failure(path, errno);
  return {};
}

}  // namespace

WriteStatus WriteFileSafely(const std::string& path, std::string_view data) {
  std::string target = path;
  struct stat st {};
  bool exists = ::lstat(path.c_str(), &st) == 0;
  if (exists && S_ISLNK(st.st_mode)) {
    // Replace the file the link points to, not the link.
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) != nullptr) {
      target = resolved;
      exists = ::stat(target.c_str(), &st) == 0;
    } else {
      exists = false;
    }
  }
  if (exists && S_ISDIR(st.st_mode)) return Failure(path, EISDIR);
  if (exists && !S_ISREG(st.st_mode)) return WriteDirect(target, data);

  const size_t slash = target.rfind('/');
  const std::string dir = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  const mode_t mode = exists ? (st.st_mode & 07777) : 0666;

  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = dir + "." + base + "." + std::to_string(::getpid()) + "." + std::to_string(attempt) + ".tmp";
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0 && errno != EEXIST) return Failure(path, errno);
  }
  if (fd < 0) return Failure(path, EEXIST);

  int err = 0;
  bool ok = WriteAll(fd, data, err);
  if (ok && exists) ::fchmod(fd, mode);  // the umask may have narrowed it
  if (ok && ::fsync(fd) != 0) {
    err = errno;
    ok = false;
  }
  if (::close(fd) != 0 && ok) {
    err = errno;
    ok = false;
  }
  if (ok && ::rename(temp.c_str(), target.c_str()) != 0) {
    err = errno;
    ok = false;
  }
  if (!ok) {
    ::unlink(temp.c_str());
    return Failure(path, err);
  }
  return {};
}

bool IsRegularFile(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool ReadWholeFile(const std::string& path, std::string& out) {
  out.clear();
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  struct stat st {};
  if (::fstat(::fileno(f), &st) == 0 && S_ISDIR(st.st_mode)) {
    std::fclose(f);
    return false;
  }
  size_t have = 0;
  if (st.st_size > 0) {
    // resize_and_overwrite would spare the zero fill; a reused buffer has its pages already.
    out.resize(static_cast<size_t>(st.st_size));
    have = std::fread(out.data(), 1, out.size(), f);
    out.resize(have);
  }
  // Files whose size is not known in advance (pipes, growing files) read in chunks.
  char buf[1 << 16];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  const bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

}  // namespace zefkon
