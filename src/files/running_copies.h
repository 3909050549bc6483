// Tells whether other copies of the program are running, so that files they share are not removed under them.
#pragma once

#include <functional>
#include <string>

namespace zefkon {

// Every running copy holds a shared lock on a lock file in the folder of the shared temporary
// files (the clipboard). The first copy to run gets the lock exclusively for a moment: it alone
// may remove what ended runs left there.
class RunningCopies {
 public:
  RunningCopies() = default;
  RunningCopies(const RunningCopies&) = delete;
  RunningCopies& operator=(const RunningCopies&) = delete;
  ~RunningCopies();

  // Joins the running copies that use folder. When no other copy runs, whenAlone is called
  // first, while no other copy can start. Returns whether this copy was alone. A lock file
  // that cannot be made counts as "not alone": then nothing is removed.
  bool Join(const std::string& folder, const std::function<void()>& whenAlone);

  // The lock file's name in the folder.
  static constexpr const char* kLockName = "zefkon.lock";

 private:
  int fd_ = -1;
};

}  // namespace zefkon
