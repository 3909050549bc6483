// Keeps two windows from losing each other's edits of one plan file: the file as this window last
// read or wrote it, and a mark that the plan is open in a running copy of the program.
#pragma once

#include <cstdint>
#include <string>

namespace zefkon {

// What tells one version of a file from another: which file it is, its size and its time.
struct FileStamp {
  bool known = false;  // false: there was no file
  std::uint64_t device = 0, inode = 0, size = 0;
  std::int64_t seconds = 0, nanoseconds = 0;
  bool operator==(const FileStamp&) const = default;
};

// The stamp of the file at path (through links); unknown when there is none. Never throws.
FileStamp StampOf(const std::string& path);

// Marks a plan file as open for as long as the object holds it. Every running copy that has the
// plan open holds a shared lock on a small file named after the plan's full path in a folder the
// copies share; one that finds the lock taken knows another copy has the plan open. The mark
// follows the name, not the file, so a save (which puts a new file in place) keeps it.
class OpenPlanMark {
 public:
  OpenPlanMark() = default;
  OpenPlanMark(const OpenPlanMark&) = delete;
  OpenPlanMark& operator=(const OpenPlanMark&) = delete;
  ~OpenPlanMark() { Release(); }

  // Marks plan (a full path) open, the mark file in folder (ending in "/"), releasing any plan
  // marked before. Returns true when another copy has the plan open too. Without a usable
  // folder nothing is marked and false is returned.
  bool Hold(const std::string& folder, const std::string& plan);
  void Release();

  // The mark file's name for a plan: "offen.HASH.lock".
  static std::string MarkName(const std::string& plan);

 private:
  int fd_ = -1;
  std::string path_;
};

}  // namespace zefkon
