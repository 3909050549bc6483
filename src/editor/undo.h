// The undo history: one step per edit, each a set of records of what the edit changed, and the
// edit transaction that collects them.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "model/objects.h"

namespace zefkon {

class TZefConnect;
class TZefTrackSet;

// A record of one step. Undo puts the plan back as it was before the step, Redo as it was after;
// both keep the objects' identities, so joints, the selection and older steps stay valid.
class TZefUndoObj {
 public:
  virtual ~TZefUndoObj() = default;
  virtual void Undo(OwnedList& plan) = 0;
  virtual void Redo(OwnedList& plan) = 0;
  // The memory the record holds, in bytes.
  virtual std::size_t Bytes() const = 0;
  // Says, before the record is undone or redone on plan, which objects it will change in place
  // (changing) and which it will take out, put in or move within the list (moving).
  using Announce = std::function<void(const TZefObj*)>;
  virtual void Touches(const OwnedList& plan, const Announce& changing, const Announce& moving) const = 0;
};

// Objects that stayed in the plan (or were parked by another record of the step) and changed:
// their state on the other side of the step. Undo and redo swap it with the objects' state, so a
// step holds one image of each object, never two.
class TZefChangeUndoObj : public TZefUndoObj {
 public:
  // Adds the image of o as it is now.
  void Capture(TZefObj* o);
  void Undo(OwnedList&) override { Swap(); }
  void Redo(OwnedList&) override { Swap(); }
  std::size_t Bytes() const override;
  void Touches(const OwnedList&, const Announce& changing, const Announce&) const override {
    for (const TZefObj* o : objects_) changing(o);
  }
  using Link = std::pair<TZefConnect*, TZefSet*>;
  // Given an object and its image (record bytes, its ends' partners); true when it took the object.
  using Taker = std::function<bool(TZefObj*, std::string_view, const std::vector<Link>&)>;
  // Keeps only the objects whose state differs from their image, not those in skip, and not
  // those that elsewhere takes over.
  void DropUnchanged(const std::unordered_map<const TZefObj*, bool>& skip, const Taker& elsewhere = {});
  bool Empty() const { return objects_.empty(); }
  const std::vector<TZefObj*>& Objects() const { return objects_; }

 private:
  void Swap();
  std::vector<TZefObj*> objects_;
  std::vector<std::size_t> byteEnds_, linkEnds_;          // where each object's image ends
  std::string bytes_;                                    // each object's record, then its items' records
  std::vector<Link> links_;  // each end's partner, in item order
};

// An object that moved within the plan's order (a network's new anchor goes first).
class TZefOrderUndoObj : public TZefUndoObj {
 public:
  TZefOrderUndoObj(std::size_t from, std::size_t to) : from_(from), to_(to) {}
  void Undo(OwnedList& plan) override { Move(plan, to_, from_); }
  void Redo(OwnedList& plan) override { Move(plan, from_, to_); }
  std::size_t Bytes() const override { return sizeof(*this); }
  // The object stands at one of the two places, whichever way the step goes.
  void Touches(const OwnedList& plan, const Announce&, const Announce& moving) const override {
    for (std::size_t at : {from_, to_})
      if (at < plan.size()) moving(plan[at].get());
  }
  static void Move(OwnedList& plan, std::size_t from, std::size_t to);

 private:
  std::size_t from_, to_;
};

// Ascending places in a list, kept as runs of neighbours: deleting or inserting everything is one.
class TZefPlaces {
 public:
  void Add(std::size_t place);
  std::size_t Count() const { return count_; }
  std::size_t Bytes() const { return runs_.capacity() * sizeof(runs_[0]); }
  // f(first place, how many) for each run, in ascending order.
  template <class F>
  void ForEachRun(F&& f) const {
    for (const auto& [first, n] : runs_) f(first, n);
  }

 private:
  std::vector<std::pair<std::size_t, std::size_t>> runs_;  // first place, how many
  std::size_t count_ = 0;
};

// A joint between an object the step takes out (a, of aSet) and one that stays (b, of bSet): the
// step frees it, undo joins it again. Joints among the objects taken out stay as they are.
struct TZefCutJoint {
  TZefConnect *a, *b;
  TZefSet *aSet, *bSet;
};

// Objects that left the plan, or came in: kept here (owned) while they are out, with the places
// they have in the plan (ascending). Undo of a deletion and redo of an insertion put them back.
class TZefParkUndoObj : public TZefUndoObj {
 public:
  // inserted: the objects stand in the plan now (at places); otherwise they are parked here.
  TZefParkUndoObj(bool inserted, TZefPlaces places, std::vector<ObjPtr> parked, std::vector<TZefCutJoint> cut = {});
  void Undo(OwnedList& plan) override;
  void Redo(OwnedList& plan) override;
  std::size_t Bytes() const override;
  void Touches(const OwnedList& plan, const Announce& changing, const Announce& moving) const override;
  const std::vector<ObjPtr>& Parked() const { return parked_; }

 private:
  void TakeOut(OwnedList& plan);
  void PutBack(OwnedList& plan);
  bool inserted_;
  TZefPlaces places_;
  std::vector<ObjPtr> parked_;  // empty while the objects stand in the plan
  std::vector<TZefCutJoint> cut_;
  std::size_t parkedBytes_ = 0;
};

// One rigid motion of a moved selection: a shift by (a, b), or a turn by -c about (a, b) as
// RotateBy turns.
struct TZefMotion {
  bool turn;
  double a, b, c;
  void Apply(TZefObj& o) const;
  void Revert(TZefObj& o) const;
};

// Objects moved together by the same motions: the motions and the list of objects, not their
// images. Undo applies the reverse motions, redo the motions again; where floating-point
// arithmetic (or the joints' alignment after a move) does not give back the very bits, a patch of
// the image bytes that differ puts them right, so both directions restore the plan exactly.
class TZefMoveUndoObj : public TZefUndoObj {
 public:
  using ObjectList = std::shared_ptr<const std::vector<TZefObj*>>;
  TZefMoveUndoObj(ObjectList objects, std::vector<TZefMotion> motions, std::string undoPatch, std::string redoPatch)
      : objects_(std::move(objects)), motions_(std::move(motions)),
        undoPatch_(std::move(undoPatch)), redoPatch_(std::move(redoPatch)) {}
  void Undo(OwnedList&) override;
  void Redo(OwnedList&) override;
  // Without the object list when it is shared with another record (counted there, once).
  std::size_t Bytes() const override;
  std::size_t ListBytes() const { return objects_->capacity() * sizeof(TZefObj*); }
  void Touches(const OwnedList&, const Announce& changing, const Announce&) const override {
    for (const TZefObj* o : *objects_) changing(o);
  }
  const ObjectList& Objects() const { return objects_; }
  // Takes over an equal list of an earlier record, so that repeated moves of one selection keep it once.
  void ShareList(const TZefMoveUndoObj& earlier);

 private:
  ObjectList objects_;
  std::vector<TZefMotion> motions_;
  std::string undoPatch_, redoPatch_;
};

// One edit: its name as the menu shows it ("Verschieben") and its records.
struct TZefHistoryStep {
  std::string name;
  std::vector<std::unique_ptr<TZefUndoObj>> records;
  std::size_t Bytes() const;
};

// The steps of the open plan, oldest first, and how many of them are done.
class TZefUndoList {
 public:
  // The bound on what the whole history holds; beyond it the oldest steps go, but never the last.
  static constexpr std::size_t kMaxBytes = std::size_t{256} << 20;

  void Push(std::unique_ptr<TZefHistoryStep> step);
  // Undoes the last done step; its name, or empty when there was none.
  std::string Undo(OwnedList& plan);
  std::string Redo(OwnedList& plan);
  bool CanUndo() const { return done_ > 0; }
  bool CanRedo() const { return done_ < steps_.size(); }
  const std::string& UndoName() const;
  const std::string& RedoName() const;
  // Forgets every step; objects only a step kept die with it.
  void Clear();
  int Count() const { return static_cast<int>(done_); }
  std::size_t Steps() const { return steps_.size(); }
  // The memory the whole history holds, in bytes (an object list shared by steps counted once).
  std::size_t Bytes() const { return bytes_; }
  // The plan as saved: at this many done steps, or never again (a step it needed is gone).
  void MarkSaved() { saved_ = static_cast<long long>(done_); }
  bool AtSaved() const { return saved_ == static_cast<long long>(done_); }
  const std::deque<std::unique_ptr<TZefHistoryStep>>& History() const { return steps_; }

 private:
  void DropRedo();
  void Recount();
  std::deque<std::unique_ptr<TZefHistoryStep>> steps_;
  std::size_t done_ = 0;
  std::size_t bytes_ = 0;
  long long saved_ = 0;
};

// The edit in progress. A command opens it, says which plan objects it is about to change, which it
// adds and which it takes out, and commits; the commit turns that into one history step holding only
// what really changed. Cancel puts everything back as it was at the opening.
class TZefEditTransaction {
 public:
  bool Open() const { return open_; }
  void Begin(const std::string& name);
  // The step's name, when the command knows it better than the one it was opened with.
  void Name(const std::string& name) { name_ = name; }
  // o (a plan object, not an item of one) is about to change.
  void Change(TZefObj* o);
  // Every track joined to t, directly or not, and t itself, is about to change (a network moves).
  void ChangeNetwork(TZefTrackSet& t);
  // The same for every track among objects (each network walked once).
  void ChangeNetworks(const std::vector<TZefObj*>& objects);
  // These plan objects (each once) are about to move together by MoveBy and RotateBy below; the
  // step keeps the motions and the list, not their images. Said once per edit, before they change.
  void Moving(const std::vector<TZefObj*>& objects);
  // Moves or turns (by -a about (cx, cy), as TZefObj::RotateBy) every object said to be Moving.
  void MoveBy(double dx, double dy);
  void RotateBy(double cx, double cy, double a);
  const std::vector<TZefObj*>& MovingObjects() const { return moving_; }
  // o was appended to or inserted into the plan.
  void Added(TZefObj* o);
  // Takes the objects that doomed holds out of plan into the step, which keeps them for undo;
  // their joints to objects that stay are freed. Destroyed at once when no edit is open.
  void Remove(OwnedList& plan, const std::function<bool(const TZefObj*)>& doomed);
  // The object o at from is about to move to to within the plan's order.
  void Reordered(std::size_t from, std::size_t to, const TZefObj* o) {
    if (onMoving) onMoving(o);
    order_.emplace_back(from, to);
  }
  // The step, or null when nothing changed. The transaction is closed either way.
  std::unique_ptr<TZefHistoryStep> Commit(const OwnedList& plan);
  // Puts the plan back as it was at Begin and closes the transaction.
  void Cancel(OwnedList& plan);
  bool Empty() const { return changed_.empty() && added_.empty() && removals_.empty() && order_.empty(); }
  // Told of each plan object before it first changes, and of each object that enters, leaves or
  // moves within the plan: whatever keeps track of where objects lie follows the edit this way.
  std::function<void(const TZefObj*)> onChanging, onMoving;

 private:
  void Reset();
  bool open_ = false;
  std::string name_;
  std::unordered_map<const TZefObj*, bool> changed_;
  std::unique_ptr<TZefChangeUndoObj> images_;  // the changed objects as they were
  std::vector<TZefObj*> moving_;
  std::vector<TZefMotion> motions_;
  bool movingSaid_ = false;
  std::vector<TZefObj*> added_;
  std::vector<std::pair<std::size_t, std::size_t>> order_;
  std::vector<std::unique_ptr<TZefParkUndoObj>> removals_;
};

// Frees the partner ends of T's joined ends, so that no end refers to T any more.
void UnlinkTrack(TZefTrackSet& T);
// The plan object that owns item (or item itself when it stands in the plan); null when none.
TZefObj* OwnerOf(const OwnedList& plan, TZefObj* item);

}  // namespace zefkon
