// Folders removed by a thread of their own, and the scratch folders of cut-off imports.
#include "files/folder_removal.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <set>
#include <thread>

#include "files/library_builder.h"

namespace zefkon {

namespace fs = std::filesystem;

namespace {

// Removes a folder and what it holds without following links; stops early when told to.
void RemoveTree(const fs::path& folder, const std::atomic<bool>& stop) {
  std::error_code ec;
  // A link (where a folder was swapped for a link to one) goes itself, never what it points to.
  if (fs::symlink_status(folder, ec).type() != fs::file_type::directory) {
    fs::remove(folder, ec);
    return;
  }
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end && !stop; it.increment(ec)) {
    std::error_code entry;
    if (it->symlink_status(entry).type() == fs::file_type::directory)
      RemoveTree(it->path(), stop);
    else
      fs::remove(it->path(), entry);
  }
  if (!stop) fs::remove(folder, ec);
}

class Remover {
 public:
  ~Remover() {
    // A normal end finishes the removals (a build of the bundled libraries must leave nothing
    // beside them); only a process that is killed leaves folders, for the next import to find.
    Wait();
    stop_ = true;
    {
      const std::lock_guard lock(mutex_);
      wake_.notify_all();
    }
    if (thread_.joinable()) thread_.join();
  }

  void Add(std::string folder) {
    const std::lock_guard lock(mutex_);
    queue_.push_back(std::move(folder));
    if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
    wake_.notify_all();
  }

  void Wait() {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [this] { return (queue_.empty() && !busy_) || !thread_.joinable(); });
  }

 private:
  void Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
      if (stop_) return;
      const fs::path folder = std::move(queue_.front());
      queue_.pop_front();
      busy_ = true;
      lock.unlock();
      RemoveTree(folder, stop_);
      lock.lock();
      busy_ = false;
      done_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_, done_;
  std::deque<std::string> queue_;
  bool busy_ = false;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

Remover& TheRemover() {
  static Remover remover;
  return remover;
}

bool AllDigits(const std::string& s) {
  return !s.empty() && s.size() < 12 && s.find_first_not_of("0123456789") == std::string::npos;
}

bool ProcessRuns(long pid) { return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM; }

// A real folder of this user holding library files only: what an import writes, nothing else.
bool HoldsLibraryFilesOnly(const fs::path& folder) {
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return false;
  std::error_code ec;
  fs::directory_iterator it(folder, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    std::error_code entry;
    if (it->symlink_status(entry).type() != fs::file_type::regular || entry ||
        !IsLibraryFileName(it->path().filename().string()))
      return false;
  }
  return !ec;
}

}  // namespace

void RemoveFolderLater(const std::string& folder) { TheRemover().Add(folder); }

void WaitForFolderRemovals() { TheRemover().Wait(); }

std::string ScratchFolderFor(const std::string& dir, const char* kind) {
  static std::atomic<unsigned> counter{0};
  const fs::path p(dir);
  const std::string name = "." + p.filename().string() + "." + kind + "." + std::to_string(::getpid()) + "." +
                           std::to_string(++counter);
  return (p.parent_path() / name).string();
}

long ScratchFolderProcess(const std::string& name) {
  // From the end: [".Name." kind "." pid "." n] or, from earlier versions, [Name ".neu." pid].
  const std::size_t last = name.rfind('.');
  if (last == std::string::npos || last == 0) return 0;
  const std::string tail = name.substr(last + 1);
  if (!AllDigits(tail)) return 0;
  const std::string head = name.substr(0, last);
  auto kindBefore = [](const std::string& s, std::initializer_list<const char*> kinds) {
    for (const char* k : kinds) {
      const std::string suffix = std::string(".") + k;
      if (s.size() > suffix.size() + 1 && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0) return true;
    }
    return false;
  };
  if (name.front() == '.') {
    const std::size_t dot = head.rfind('.');
    if (dot == std::string::npos || dot == 0) return 0;
    const std::string pid = head.substr(dot + 1);
    if (!AllDigits(pid) || !kindBefore(head.substr(0, dot), {"neu", "alt"})) return 0;
    return std::stol(pid);
  }
  return kindBefore(head, {"neu"}) ? std::stol(tail) : 0;
}

int RemoveStaleScratchFolders(const std::string& parent) {
  static std::mutex mutex;
  static std::set<std::string> seen;
  {
    const std::lock_guard lock(mutex);
    if (!seen.insert(parent).second) return 0;
  }
  int handed = 0;
  std::error_code ec;
  for (fs::directory_iterator it(parent, ec), end; !ec && it != end; it.increment(ec)) {
    const long pid = ScratchFolderProcess(it->path().filename().string());
    if (pid <= 0 || pid == ::getpid() || ProcessRuns(pid) || !HoldsLibraryFilesOnly(it->path())) continue;
    RemoveFolderLater(it->path().string());
    ++handed;
  }
  return handed;
}

}  // namespace zefkon
