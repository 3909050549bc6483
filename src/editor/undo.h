// The undo records of the last command.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "model/objects.h"

namespace zefkon {

class TZefArchive;
class TZefTrackSet;

// What undoing needs of the editor: the plan and the lists that refer into it.
struct UndoContext {
  OwnedList& plan;
  TZefSelectList& select;
  TZefDriveList& drive;
  TZefArchive& archive;
  std::string undoFile;  // UNDO.TMP
};

class TZefUndoObj {
 public:
  explicit TZefUndoObj(TZefObj* target = nullptr) : Target(target) {}
  virtual ~TZefUndoObj() = default;
  TZefObj* Target;
  virtual void Undo(UndoContext&) {}
};

class TZefMoveUndoObj : public TZefUndoObj {
 public:
  TZefMoveUndoObj(TZefObj* target, double dx, double dy) : TZefUndoObj(target), DX(dx), DY(dy) {}
  double DX, DY;
  void Undo(UndoContext&) override;
};

class TZefTurnUndoObj : public TZefUndoObj {
 public:
  TZefTurnUndoObj(TZefObj* target, double cx, double cy, double a) : TZefUndoObj(target), CX(cx), CY(cy), A(a) {}
  double CX, CY, A;
  void Undo(UndoContext&) override;
};

// A piece inserted into a joint: undoing takes it out and joins its two neighbours again.
class TZefInsertTrackUndoObj : public TZefUndoObj {
 public:
  explicit TZefInsertTrackUndoObj(TZefObj* target) : TZefUndoObj(target) {}
  void Undo(UndoContext&) override;
};

// Deleted objects, kept in UNDO.TMP: undoing appends them to the plan again.
class TZefDeleteUndoObj : public TZefUndoObj {
 public:
  TZefDeleteUndoObj() = default;
  void Undo(UndoContext&) override;
};

// Holds what the last command changed, so that it can be undone.
class TZefUndoList {
 public:
  void Add(std::unique_ptr<TZefUndoObj> record) { records_.push_back(std::move(record)); }
  void Clear() { records_.clear(); }
  int Count() const { return static_cast<int>(records_.size()); }
  // Undoes every record in the order they were added, re-aligns the networks of the tracks
  // among the targets, and empties the list.
  void Undo(UndoContext& context);
  // Drops every record whose target is o (o is about to die).
  void Forget(const TZefObj* o);
  const std::vector<std::unique_ptr<TZefUndoObj>>& Records() const { return records_; }

 private:
  std::vector<std::unique_ptr<TZefUndoObj>> records_;
};

// Frees the partner ends of T's joined ends, so that no end refers to T any more.
void UnlinkTrack(TZefTrackSet& T);

}  // namespace zefkon
