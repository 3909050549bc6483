// The undo records of the last command.
#pragma once

#include <vector>

namespace zefkon {

// Holds what the last command changed, so that it can be undone.
class TZefUndoList {
 public:
  void Clear() { count_ = 0; }
  int Count() const { return count_; }

 private:
  int count_ = 0;
};

}  // namespace zefkon
