// Reading and writing plain-text initialisation files.
#include "config/ini_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <new>
#include <stdexcept>
#include <system_error>

#include "model/cp1252.h"

namespace zefkon {
namespace {

// A settings file is a few hundred bytes; anything far larger is not one, and reading it
// whole could exhaust memory.
constexpr size_t kMaxFileBytes = 1 << 20;

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Folds ASCII letters and the Latin-1 capitals À..Þ (two-byte UTF-8 sequences C3 80..C3 9E,
// without the multiplication sign) so that names match regardless of case, umlauts included.
std::string Fold(std::string_view s) {
  std::string out(s);
  for (size_t i = 0; i < out.size(); ++i) {
    auto b = static_cast<unsigned char>(out[i]);
    if (b >= 'A' && b <= 'Z') {
      out[i] = static_cast<char>(b - 'A' + 'a');
    } else if (b == 0xC3 && i + 1 < out.size()) {
      auto n = static_cast<unsigned char>(out[i + 1]);
      if (n >= 0x80 && n <= 0x9E && n != 0x97) out[i + 1] = static_cast<char>(n + 0x20);
      ++i;
    }
  }
  return out;
}

bool SameName(std::string_view a, std::string_view b) { return Fold(a) == Fold(b); }

bool HoldsLineBreak(std::string_view s) { return s.find_first_of("\r\n") != s.npos; }

// A line without its line end: CR LF, LF, and any stray CRs before them.
std::string_view WithoutCarriageReturns(std::string_view line) {
  while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

bool IsBlank(std::string_view line) { return Trim(WithoutCarriageReturns(line)).empty(); }

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// Makes a finished rename survive a power cut; failure only loses that guarantee.
void SyncFolder(const std::string& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

IniFile IniFile::Parse(std::string_view bytes) {
  std::string text = IsValidUtf8(bytes) ? std::string(bytes) : Cp1252ToUtf8(bytes);
  if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);

  IniFile ini;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == text.npos) end = text.size();
    // The line keeps its carriage returns, so a line the program does not own is
    // written back byte for byte; names and values are read without any of them.
    const std::string_view raw(text.data() + pos, end - pos);
    pos = end + 1;
    const std::string_view line = WithoutCarriageReturns(raw);

    std::string_view trimmed = Trim(line);
    if (trimmed.starts_with('[')) {
      std::string_view name = trimmed.substr(1);
      name = Trim(name.substr(0, name.find(']')));
      ini.sections_.push_back({std::string(name), std::string(line), {}});
      continue;
    }
    Line entry{std::string(raw), {}, {}};
    size_t eq = trimmed.find('=');
    if (eq != trimmed.npos && !trimmed.starts_with(';') && !trimmed.starts_with('#')) {
      entry.key = Trim(trimmed.substr(0, eq));
      entry.value = Trim(trimmed.substr(eq + 1));
    }
    (ini.sections_.empty() ? ini.preamble_ : ini.sections_.back().lines).push_back(entry);
  }
  return ini;
}

std::string IniFile::Serialize() const {
  std::string out;
  for (const Line& line : preamble_) out += line.text + '\n';
  for (const Section& section : sections_) {
    out += section.header + '\n';
    for (const Line& line : section.lines) out += line.text + '\n';
  }
  return out;
}

const IniFile::Line* IniFile::Find(std::string_view section, std::string_view key) const {
  std::string foldedSection = Fold(section);
  std::string foldedKey = Fold(key);
  for (const Section& s : sections_) {
    if (Fold(s.name) != foldedSection) continue;
    for (const Line& line : s.lines)
      if (!line.key.empty() && Fold(line.key) == foldedKey) return &line;
  }
  return nullptr;
}

std::optional<std::string> IniFile::Get(std::string_view section, std::string_view key) const {
  const Line* line = Find(section, key);
  if (!line) return std::nullopt;
  return line->value;
}

bool IniFile::Set(std::string_view section, std::string_view key, std::string_view value) {
  // Anything that would read back as a different section, key or value is refused.
  if (HoldsLineBreak(section) || HoldsLineBreak(key) || HoldsLineBreak(value)) return false;
  if (section.find(']') != section.npos || Trim(section) != section) return false;
  if (key.empty() || Trim(key) != key || key.find('=') != key.npos) return false;
  if (key.starts_with('[') || key.starts_with(';') || key.starts_with('#')) return false;

  Line entry{std::string(key) + "=" + std::string(value), std::string(key), std::string(Trim(value))};
  if (const Line* found = Find(section, key)) {
    *const_cast<Line*>(found) = std::move(entry);
    return true;
  }
  for (Section& s : sections_) {
    if (!SameName(s.name, section)) continue;
    // After the last line with content, so that a blank line before the next section stays.
    size_t at = s.lines.size();
    while (at > 0 && IsBlank(s.lines[at - 1].text)) --at;
    s.lines.insert(s.lines.begin() + static_cast<std::ptrdiff_t>(at), std::move(entry));
    return true;
  }
  std::vector<Line>& last = sections_.empty() ? preamble_ : sections_.back().lines;
  if (!last.empty() && !IsBlank(last.back().text)) last.push_back({});
  sections_.push_back({std::string(section), "[" + std::string(section) + "]", {}});
  sections_.back().lines.push_back(std::move(entry));
  return true;
}

namespace {

IniReadResult ReadIniFileUnguarded(const std::string& path) {
  IniReadResult result;
  // Non-blocking so that a FIFO at this name cannot hang the program.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    result.status = errno == ENOENT ? IniReadStatus::Missing : IniReadStatus::Unreadable;
    result.error = errno;
    return result;
  }
  result.status = IniReadStatus::Unreadable;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<unsigned long long>(st.st_size) > kMaxFileBytes) {
    result.error = S_ISDIR(st.st_mode) ? EISDIR : !S_ISREG(st.st_mode) ? EINVAL : EFBIG;
    ::close(fd);
    return result;
  }
  std::string bytes;
  char buffer[8192];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 || bytes.size() + static_cast<size_t>(n) > kMaxFileBytes) {
      result.error = n < 0 ? errno : EFBIG;
      ::close(fd);
      return result;
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  result.status = IniReadStatus::Read;
  result.ini = IniFile::Parse(bytes);
  return result;
}

}  // namespace

IniReadResult ReadIniFile(const std::string& path) {
  try {
    return ReadIniFileUnguarded(path);
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  // Out of memory is a read fault like any other: the file is kept as it is.
  IniReadResult result;
  result.status = IniReadStatus::Unreadable;
  result.error = ENOMEM;
  return result;
}

bool WriteIniFile(const std::string& path, const IniFile& ini, int* error) {
  int ignored = 0;
  int& err = error ? *error : ignored;
  err = 0;
  namespace fs = std::filesystem;
  std::string target = path;
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    std::error_code ec;
    fs::path real = fs::canonical(path, ec);
    if (!ec) target = real.string();
  }
  bool hadOld = ::stat(target.c_str(), &st) == 0;
  if (hadOld && !S_ISREG(st.st_mode)) {
    err = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    return false;
  }

  static std::atomic<unsigned> counter{0};
  std::string temp = target + "." + std::to_string(::getpid()) + "." + std::to_string(counter++) + ".tmp";
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    err = errno;
    return false;
  }
  auto fail = [&](int e) {
    if (err == 0) err = e;
    return false;
  };
  bool ok = WriteAll(fd, ini.Serialize()) || fail(errno);
  if (ok && hadOld) ::fchmod(fd, st.st_mode & 07777);  // keep the owner's chosen permissions
  ok = ok && (::fsync(fd) == 0 || fail(errno));
  ok = (::close(fd) == 0 || fail(errno)) && ok;
  ok = ok && (::rename(temp.c_str(), target.c_str()) == 0 || fail(errno));
  if (!ok) {
    ::unlink(temp.c_str());
    return false;
  }
  fs::path folder = fs::path(target).parent_path();
  SyncFolder(folder.empty() ? std::string(".") : folder.string());
  return true;
}

}  // namespace zefkon
