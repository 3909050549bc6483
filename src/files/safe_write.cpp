// Safe file replacement (temporary file, flush, rename) and bounded whole-file reading.
#include "files/safe_write.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>

namespace zefkon {

namespace {

WriteStatus Failure(const std::string& path, int err, const std::string& reason) {
  WriteStatus s;
  s.ok = false;
  s.error = err;
  s.message = "Die Datei \"" + path + "\" kann nicht geschrieben werden: " + reason + ".";
  return s;
}

WriteStatus Failure(const std::string& path, int err) { return Failure(path, err, FileErrorText(err)); }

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

// Hands the producer a sink that writes to fd; err holds the first failure.
bool Produce(int fd, const ByteProducer& produce, int& err) {
  bool failed = false;
  const ByteSink put = [&](std::string_view piece) {
    if (failed) return false;
    failed = !WriteAll(fd, piece, err);
    return !failed;
  };
  const bool ok = produce(put) && !failed;
  if (!ok && err == 0) err = EIO;
  return ok;
}

WriteStatus WriteDirect(const std::string& path, const ByteProducer& produce) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd < 0) return Failure(path, errno);
  int err = 0;
  bool ok = false;
  try {
    ok = Produce(fd, produce, err);
  } catch (...) {
    ::close(fd);
    throw;
  }
  if (!ok) {
    ::close(fd);
    return Failure(path, err);
  }
  if (::close(fd) != 0) return Failure(path, errno);
  return {};
}

// Makes a finished rename survive a power cut; a failure only loses that guarantee.
void SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// The process id in a temporary name ".zefkon.PID.N.tmp", or 0 when the name is not exactly one.
pid_t TemporaryNamePid(std::string_view name) {
  constexpr std::string_view prefix = ".zefkon.", suffix = ".tmp";
  if (!name.starts_with(prefix) || !name.ends_with(suffix)) return 0;
  name = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
  const size_t dot = name.find('.');
  if (dot == std::string_view::npos) return 0;
  const std::string_view pid = name.substr(0, dot), attempt = name.substr(dot + 1);
  const auto digits = [](std::string_view s) {
    return !s.empty() && s.size() <= 9 && s.find_first_not_of("0123456789") == std::string_view::npos;
  };
  if (!digits(pid) || !digits(attempt) || pid[0] == '0') return 0;
  return static_cast<pid_t>(std::stol(std::string(pid)));
}

// The folder part of a path, with its slash ("" for a bare name).
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

// True when the link at link (lstat'ed into linkSt) lies in a folder that everybody may write
// to and only owners may delete from (such as /tmp), and neither its own user nor the folder's
// made it. The kernel refuses to follow such a link for anyone else, and so do we: resolving
// it ourselves and renaming over its target would let another user pick the file we replace.
bool IsPlantedLink(const std::string& link, const struct stat& linkSt) {
  const std::string folder = FolderOf(link);
  struct stat dirSt {};
  if (::stat(folder.empty() ? "." : folder.c_str(), &dirSt) != 0) return true;
  const bool shared = (dirSt.st_mode & S_ISVTX) && (dirSt.st_mode & S_IWOTH);
  return shared && linkSt.st_uid != ::geteuid() && linkSt.st_uid != dirSt.st_uid;
}

// Walks path one name at a time, as the kernel would on opening it, and says whether any link
// met on the way is a planted one. Gives up (true) on loops and unreadable links.
bool FollowsPlantedLink(const std::string& path) {
  std::string done;           // the resolved part, without a trailing slash
  std::string rest = path;    // what is still to walk
  if (!rest.empty() && rest[0] == '/') {
    rest.erase(0, 1);
  } else {
    done = ".";
  }
  for (int links = 0; !rest.empty();) {
    const size_t slash = rest.find('/');
    const std::string name = rest.substr(0, slash);
    rest = slash == std::string::npos ? "" : rest.substr(slash + 1);
    if (name.empty() || name == ".") continue;
    const std::string here = done + "/" + name;
    struct stat st {};
    if (::lstat(here.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      done = here;  // ".." and names still to be made are taken as they stand
      continue;
    }
    if (++links > 40 || IsPlantedLink(here, st)) return true;
    char to[PATH_MAX];
    const ssize_t n = ::readlink(here.c_str(), to, sizeof to - 1);
    if (n <= 0) return true;
    std::string target(to, static_cast<size_t>(n));
    if (target[0] == '/') done.clear();
    rest = rest.empty() ? target : target + "/" + rest;
    if (target[0] == '/') rest.erase(0, 1);
  }
  return false;
}

}  // namespace

int RemoveStaleTemporaryFiles(const std::string& folder) {
  DIR* d = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!d) return 0;
  int removed = 0;
  while (const dirent* e = ::readdir(d)) {
    const pid_t pid = TemporaryNamePid(e->d_name);
    if (pid <= 0 || pid == ::getpid()) continue;
    // Only a process that is gone: one of another user answers EPERM and is left alone.
    if (::kill(pid, 0) == 0 || errno != ESRCH) continue;
    struct stat st {};
    if (::fstatat(::dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
    if (::unlinkat(::dirfd(d), e->d_name, 0) == 0) ++removed;
  }
  ::closedir(d);
  return removed;
}

std::string FileErrorText(int err) {
  switch (err) {
    case ENOENT: return "die Datei oder ihr Ordner ist nicht vorhanden";
    case ENOTDIR: return "ein Teil des Pfades ist kein Ordner";
    case EACCES:
    case EPERM: return "keine Berechtigung";
    case EROFS: return "das Dateisystem ist schreibgeschützt";
    case ENOSPC:
    case EDQUOT: return "der Datenträger ist voll";
    case EISDIR: return "das ist ein Ordner";
    case ENAMETOOLONG: return "der Name ist zu lang";
    case EEXIST: return "die Datei ist bereits vorhanden";
    case EINVAL: return "das ist keine gewöhnliche Datei";
    case EFBIG: return "die Datei ist zu groß";
    case EIO: return "Ein- oder Ausgabefehler des Datenträgers";
    case ENOMEM: return "nicht genügend Arbeitsspeicher";
    case EMFILE:
    case ENFILE: return "zu viele offene Dateien";
    case ETXTBSY:
    case EBUSY: return "die Datei wird gerade benutzt";
    case ELOOP: return "zu viele symbolische Verknüpfungen";
    default: return "Systemfehler " + std::to_string(err) + " (" + std::strerror(err) + ")";
  }
}

WriteStatus WriteFileSafely(const std::string& path, std::string_view data, const WriteOptions& options) {
  return WriteFileSafely(path, [data](const ByteSink& put) { return put(data); }, options);
}

WriteStatus WriteFileSafely(const std::string& path, const ByteProducer& produce, const WriteOptions& options) {
  std::string target = path;
  struct stat st {};
  bool exists = ::lstat(path.c_str(), &st) == 0;
  if (exists && S_ISLNK(st.st_mode) && !options.followLink) {
    exists = false;  // the rename replaces the link, the file it points to stays untouched
  } else if (exists && S_ISLNK(st.st_mode)) {
    if (FollowsPlantedLink(path))
      return Failure(path, EPERM,
                     "sie ist eine Verknüpfung eines anderen Benutzers in einem für alle beschreibbaren Ordner");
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
  if (exists && (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) && options.followLink) return WriteDirect(target, produce);
  // Opening a pipe for writing waits for a reader that may never come.
  if (exists && !S_ISREG(st.st_mode))
    return options.followLink ? Failure(path, EINVAL, "das ist weder eine Datei noch ein Gerät") : Failure(path, EINVAL);
  // Renaming over a file needs only the folder's permission; the file's own
  // protection counts too, and a file nobody may write to is protected even
  // from the superuser.
  if (exists && (::access(target.c_str(), W_OK) != 0 || (st.st_mode & 0222) == 0))
    return Failure(path, EACCES, "die Datei ist schreibgeschützt");

  const size_t slash = target.rfind('/');
  const std::string dir = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  // A fixed-name file gets its own permissions whoever made the file that was there.
  const mode_t mode = exists && options.followLink ? (st.st_mode & 07777) : static_cast<mode_t>(options.newMode & 0777);
  RemoveStaleTemporaryFiles(dir);

  // The temporary name does not grow with the file's name, so a name near the
  // file system's limit can still be saved.
  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = dir + ".zefkon." + std::to_string(::getpid()) + "." + std::to_string(attempt) + ".tmp";
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0 && errno != EEXIST) {
      // Name the folder: it is what stands in the way, not the file.
      const int err = errno;
      const std::string folder = dir.empty() ? "." : dir;
      if (err == EACCES || err == EPERM) return Failure(path, err, "in den Ordner \"" + folder + "\" darf nicht geschrieben werden");
      if (err == ENOENT) return Failure(path, err, "der Ordner \"" + folder + "\" ist nicht vorhanden");
      return Failure(path, err);
    }
  }
  if (fd < 0) return Failure(path, EEXIST);

  int err = 0;
  bool ok = false;
  try {
    ok = Produce(fd, produce, err);
  } catch (...) {
    ::close(fd);
    ::unlink(temp.c_str());
    throw;
  }
  if (ok && exists && options.followLink) ::fchmod(fd, mode);  // the umask may have narrowed it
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
  SyncFolder(dir);
  return {};
}

bool IsRegularFile(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsOwnRegularFile(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
}

FileRead ReadWholeFile(const std::string& path, std::string& out, std::size_t maxBytes) {
  out.clear();
  FileInMemory in;
  const FileRead r = ReadWholeFile(path, in, maxBytes);
  if (r != FileRead::Ok) return r;
  try {
    out.assign(in.View());
  } catch (const std::bad_alloc&) {
    std::string().swap(out);
    return FileRead::OutOfMemory;
  }
  return FileRead::Ok;
}

FileRead OpenRegularFile(const std::string& path, std::size_t maxBytes, int& fd, std::size_t& size) {
  fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return FileRead::Unreadable;
  struct stat st {};
  FileRead r = FileRead::Ok;
  if (::fstat(fd, &st) != 0)
    r = FileRead::Unreadable;
  else if (!S_ISREG(st.st_mode))
    r = FileRead::NotRegular;
  else if (st.st_size < 0 || static_cast<unsigned long long>(st.st_size) > maxBytes)
    r = FileRead::TooLarge;
  if (r != FileRead::Ok) {
    ::close(fd);
    fd = -1;
    return r;
  }
  size = static_cast<std::size_t>(st.st_size);
  return FileRead::Ok;
}

FileRead ReadWholeFile(const std::string& path, FileInMemory& out, std::size_t maxBytes) {
  out.pages_ = PageArray<char>();
  int fd = -1;
  std::size_t size = 0;
  if (const FileRead r = OpenRegularFile(path, maxBytes, fd, size); r != FileRead::Ok) return r;
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  try {
    // One byte more than the size, so that a file that grew meanwhile shows.
    PageArray<char> buf(size + 1);
    size_t have = 0;
    for (;;) {
      if (have == buf.capacity()) {
        if (buf.capacity() > maxBytes) return FileRead::TooLarge;
        const size_t more = buf.capacity() < (1u << 16) ? (1u << 16) : buf.capacity() / 2;
        PageArray<char> bigger(buf.capacity() + more);
        std::memcpy(bigger.data(), buf.data(), have);
        buf = std::move(bigger);
      }
      const ssize_t n = ::read(fd, buf.data() + have, buf.capacity() - have);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return FileRead::Unreadable;
      if (n == 0) break;
      have += static_cast<size_t>(n);
    }
    if (have > maxBytes) return FileRead::TooLarge;
    buf.resize_uninitialized(have);
    out.pages_ = std::move(buf);
  } catch (const std::bad_alloc&) {
    return FileRead::OutOfMemory;
  }
  return FileRead::Ok;
}

}  // namespace zefkon
