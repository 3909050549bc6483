// The undo history: records that swap object states, park objects out of the plan and put them
// back, the steps they form, and the edit transaction that collects them.
#include "editor/undo.h"

#include <algorithm>
#include <numeric>
#include <unordered_set>

#include "model/connect.h"
#include "model/record.h"
#include "model/tracks.h"

namespace zefkon {

// Clears the joints of the first EndCount items that are connectors, on both sides, so no partner
// keeps pointing back here; the loop also stops at the item count should EndCount exceed it.
void UnlinkTrack(TZefTrackSet& T) {
  const int n = T.EndCount();
  for (int i = 0; i < n && i < static_cast<int>(T.Items.size()); ++i) {
    auto* e = AsA<TZefConnect>(T.Items[static_cast<size_t>(i)].get());
    if (!e) continue;
    if (e->Partner) {
      e->Partner->Partner = nullptr;
      e->Partner->PartnerSet = nullptr;
    }
    e->Partner = nullptr;
    e->PartnerSet = nullptr;
  }
}

// Linear search over the plan: returns the item itself when it is a top-level object, the set that
// holds it when it is one of a set's items, and null when it appears nowhere in the plan.
TZefObj* OwnerOf(const OwnedList& plan, TZefObj* item) {
  for (const ObjPtr& o : plan) {
    if (o.get() == item) return item;
    if (const auto* set = AsA<TZefSet>(o.get()))
      for (const ObjPtr& i : set->Items)
        if (i.get() == item) return o.get();
  }
  return nullptr;
}

namespace {

// An object's state: its record and its items' records, and where its ends are joined. Joints are
// kept as pointers, not as the identifiers a file uses: the objects they point to live on.
void WriteImage(const TZefObj& o, std::string& bytes, std::vector<std::pair<TZefConnect*, TZefSet*>>& links) {
  // Appends rather than overwrites: callers clear bytes and links first when they want a single
  // image.
  RecordWriter w(bytes);
  o.WriteRecord(w);
  if (const auto* set = AsA<TZefSet>(&o))
    for (const ObjPtr& item : set->Items) {
      item->WriteRecord(w);
      // Links are listed in item order, one per connector item; ReadImage consumes them in that
      // same order, so the set must still hold the same items when the image is read back.
      if (const auto* e = AsA<TZefConnect>(item.get())) links.emplace_back(e->Partner, e->PartnerSet);
    }
}

// links must point to one entry per connector item of o, in item order, as WriteImage produced
// them; the image stores no item count, so it only fits an object whose items match the ones it
// was written from.
void ReadImage(TZefObj& o, const char* bytes, std::size_t size, const std::pair<TZefConnect*, TZefSet*>* links) {
  RecordReader r(reinterpret_cast<const std::uint8_t*>(bytes), size);
  o.ReadRecord(r);
  if (auto* set = AsA<TZefSet>(&o))
    for (const ObjPtr& item : set->Items) {
      item->ReadRecord(r);
      if (auto* e = AsA<TZefConnect>(item.get())) {
        e->Partner = links->first;
        e->PartnerSet = links->second;
        ++links;
      }
    }
}

// What an object parked in the history holds of memory, near enough for bounding the history.
std::size_t ParkedBytes(const std::vector<ObjPtr>& parked) {
  // A rough estimate rather than a measurement: 160 bytes per parked object plus 96 per item of a
  // set, so a set of three items counts as 160 + 3 × 96 = 448.
  std::size_t n = 0;
  for (const ObjPtr& o : parked) {
    n += 160;
    if (const auto* set = AsA<TZefSet>(o.get())) n += set->Items.size() * 96;
  }
  return n;
}

using Link = TZefChangeUndoObj::Link;

// Seven bits per byte, lowest group first, with the high bit set on every byte but the last; 300
// (0x12C) becomes 0xAC followed by 0x02.
void PutNumber(std::string& out, std::size_t v) {
  while (v >= 0x80) {
    out.push_back(static_cast<char>((v & 0x7F) | 0x80));
    v >>= 7;
  }
  out.push_back(static_cast<char>(v));
}

// Reads back what PutNumber wrote and advances p past it; it stops only at a byte without the high
// bit, so p must point at a well-formed number.
std::size_t GetNumber(const char*& p) {
  std::size_t v = 0;
  for (int shift = 0;; shift += 7) {
    const auto b = static_cast<unsigned char>(*p++);
    v |= static_cast<std::size_t>(b & 0x7F) << shift;
    if (!(b & 0x80)) return v;
  }
}

// The bytes where have differs from want (both of one size), as runs: the distance from the end
// of the run before, the length and the bytes wanted. Runs closer than a few bytes are merged.
std::string DiffRuns(const std::string& have, const std::string& want, std::size_t& count) {
  // want is indexed with have's positions, so both must be the same size; end is where the
  // previous run stopped, so each run's offset is relative to it.
  std::string out;
  count = 0;
  std::size_t end = 0;
  for (std::size_t i = 0; i < have.size();) {
    if (have[i] == want[i]) {
      ++i;
      continue;
    }
    const std::size_t start = i;
    std::size_t last = i + 1;
    // A later difference joins the run when fewer than four equal bytes separate it from the run's
    // end: differences at 10 and 14 give one run 10..15 of length 5, while differences at 10 and
    // 15 stay two runs.
    for (std::size_t j = i + 1; j < have.size() && j - last < 4; ++j)
      if (have[j] != want[j]) last = j + 1;
    // For that merged run at 10 with end still 0, this writes 10, then the length 5, then the five
    // wanted bytes.
    PutNumber(out, start - end);
    PutNumber(out, last - start);
    out.append(want, start, last - start);
    ++count;
    end = i = last;
  }
  return out;
}

// A patch: for each object that needs one, its number in the list (as the distance from the one
// after the object before), the count of runs and the runs.
void AppendPatch(std::string& patch, std::size_t& next, std::size_t index, const std::string& runs, std::size_t count) {
  // Objects whose images need no runs take no space in the patch, and their numbers are skipped by
  // the delta.
  if (count == 0) return;
  // With objects 0 and 3 patched, this writes 0 for the first and then 3 − 1 = 2 for the second,
  // since next is one past the previous object.
  PutNumber(patch, index - next);
  PutNumber(patch, count);
  patch += runs;
  next = index + 1;
}

// Rebuilds each listed object's current image, overwrites the recorded runs and reads the result
// back with the object's current links, so joints stay as they stand now; indices refer to the
// order of objects as given when the patch was built.
void ApplyPatch(const std::string& patch, const std::vector<TZefObj*>& objects) {
  std::string bytes;
  std::vector<Link> links;
  const char* p = patch.data();
  const char* const end = p + patch.size();
  std::size_t next = 0;
  while (p < end) {
    const std::size_t index = next + GetNumber(p);
    next = index + 1;
    const std::size_t count = GetNumber(p);
    TZefObj& o = *objects[index];
    bytes.clear();
    links.clear();
    WriteImage(o, bytes, links);
    std::size_t at = 0;
    for (std::size_t r = 0; r < count; ++r) {
      at += GetNumber(p);
      const std::size_t n = GetNumber(p);
      // Each run replaces n bytes with n bytes, so the image keeps its size and the offsets of
      // later runs stay valid.
      bytes.replace(at, n, p, n);
      p += n;
      at += n;
    }
    ReadImage(o, bytes.data(), bytes.size(), links.data());
  }
}

}  // namespace

// --- records ------------------------------------------------------------------------------------

void TZefChangeUndoObj::Capture(TZefObj* o) {
  // Images are concatenated into one buffer; byteEnds_ and linkEnds_ hold each object's end
  // offset, so object i spans from the previous end (or 0) to its own.
  objects_.push_back(o);
  WriteImage(*o, bytes_, links_);
  byteEnds_.push_back(bytes_.size());
  linkEnds_.push_back(links_.size());
}

// Writes each object's present state into fresh buffers before reading the stored image into it,
// then keeps the fresh buffers; a second Swap therefore brings back the state the first one
// replaced.
void TZefChangeUndoObj::Swap() {
  std::string now;
  std::vector<std::pair<TZefConnect*, TZefSet*>> nowLinks;
  std::vector<std::size_t> nowByteEnds, nowLinkEnds;
  now.reserve(bytes_.size());
  nowLinks.reserve(links_.size());
  nowByteEnds.reserve(objects_.size());
  nowLinkEnds.reserve(objects_.size());
  std::size_t b = 0, l = 0;
  for (std::size_t i = 0; i < objects_.size(); ++i) {
    WriteImage(*objects_[i], now, nowLinks);
    nowByteEnds.push_back(now.size());
    nowLinkEnds.push_back(nowLinks.size());
    ReadImage(*objects_[i], bytes_.data() + b, byteEnds_[i] - b, links_.data() + l);
    b = byteEnds_[i];
    l = linkEnds_[i];
  }
  bytes_ = std::move(now);
  links_ = std::move(nowLinks);
  byteEnds_ = std::move(nowByteEnds);
  linkEnds_ = std::move(nowLinkEnds);
}

// Rebuilds the record with only the objects worth keeping: those listed in skip are dropped, as
// are those whose image and joints equal their present state, and those that elsewhere accepts and
// records in its own way.
void TZefChangeUndoObj::DropUnchanged(const std::unordered_map<const TZefObj*, bool>& skip, const Taker& elsewhere) {
  TZefChangeUndoObj kept;
  std::string now;
  std::vector<std::pair<TZefConnect*, TZefSet*>> nowLinks;
  std::size_t b = 0, l = 0;
  for (std::size_t i = 0; i < objects_.size(); ++i) {
    const std::string_view image(bytes_.data() + b, byteEnds_[i] - b);
    const std::size_t lb = l, le = linkEnds_[i];
    // The offsets advance before any continue, so the next object's image is still located
    // correctly when this one is dropped.
    b = byteEnds_[i];
    l = le;
    if (skip.count(objects_[i])) continue;
    now.clear();
    nowLinks.clear();
    WriteImage(*objects_[i], now, nowLinks);
    if (now == image && std::equal(nowLinks.begin(), nowLinks.end(), links_.begin() + static_cast<std::ptrdiff_t>(lb),
                                   links_.begin() + static_cast<std::ptrdiff_t>(le)))
      continue;
    // Called only for objects that really changed; it receives their image and joints from before
    // the edit.
    if (elsewhere && elsewhere(objects_[i], image,
                               std::vector<Link>(links_.begin() + static_cast<std::ptrdiff_t>(lb),
                                                 links_.begin() + static_cast<std::ptrdiff_t>(le))))
      continue;
    kept.objects_.push_back(objects_[i]);
    kept.bytes_.append(image);
    kept.links_.insert(kept.links_.end(), links_.begin() + static_cast<std::ptrdiff_t>(lb),
                       links_.begin() + static_cast<std::ptrdiff_t>(le));
    kept.byteEnds_.push_back(kept.bytes_.size());
    kept.linkEnds_.push_back(kept.links_.size());
  }
  kept.bytes_.shrink_to_fit();
  kept.links_.shrink_to_fit();
  *this = std::move(kept);
}

std::size_t TZefChangeUndoObj::Bytes() const {
  return sizeof(*this) + bytes_.capacity() + links_.capacity() * sizeof(links_[0]) +
         (objects_.capacity() + byteEnds_.capacity() + linkEnds_.capacity()) * sizeof(std::size_t);
}

// Moves the element at from to position to and shifts those in between by one: from 5 to 2 puts
// element 5 at 2 and moves 2..4 to 3..5. Indices out of range, or equal ones, leave the plan
// untouched.
void TZefOrderUndoObj::Move(OwnedList& plan, std::size_t from, std::size_t to) {
  if (from >= plan.size() || to >= plan.size() || from == to) return;
  const auto b = plan.begin();
  if (from > to)
    std::rotate(b + static_cast<std::ptrdiff_t>(to), b + static_cast<std::ptrdiff_t>(from),
                b + static_cast<std::ptrdiff_t>(from) + 1);
  else
    std::rotate(b + static_cast<std::ptrdiff_t>(from), b + static_cast<std::ptrdiff_t>(from) + 1,
                b + static_cast<std::ptrdiff_t>(to) + 1);
}

// Places are stored as runs of consecutive indices: adding 3, 4, 5 and 9 gives (3, 3) and (9, 1).
// Only a place that directly follows the last run extends it.
void TZefPlaces::Add(std::size_t place) {
  if (!runs_.empty() && runs_.back().first + runs_.back().second == place)
    ++runs_.back().second;
  else
    runs_.emplace_back(place, 1);
  ++count_;
}

// The parked objects are what the history holds while they are out of the plan, so their estimated
// size is counted from the start.
TZefParkUndoObj::TZefParkUndoObj(bool inserted, TZefPlaces places, std::vector<ObjPtr> parked,
                                 std::vector<TZefCutJoint> cut)
    : inserted_(inserted), places_(std::move(places)), parked_(std::move(parked)), cut_(std::move(cut)) {
  parkedBytes_ = ParkedBytes(parked_);
}

// inserted_ marks a record of objects that came in: undoing it takes them out again, while undoing
// a removal puts them back.
void TZefParkUndoObj::Undo(OwnedList& plan) {
  if (inserted_)
    TakeOut(plan);
  else
    PutBack(plan);
}

void TZefParkUndoObj::Redo(OwnedList& plan) {
  if (inserted_)
    PutBack(plan);
  else
    TakeOut(plan);
}

// The plan stands as it did when the objects were at their places: one pass takes them out.
void TZefParkUndoObj::TakeOut(OwnedList& plan) {
  // Joints to objects that stay in the plan are freed before the objects leave, just as Remove
  // did.
  for (const TZefCutJoint& j : cut_) {
    j.a->Partner = nullptr;
    j.a->PartnerSet = nullptr;
    j.b->Partner = nullptr;
    j.b->PartnerSet = nullptr;
  }
  parked_.clear();
  parked_.reserve(places_.Count());
  std::size_t stay = 0, at = 0;
  places_.ForEachRun([&](std::size_t first, std::size_t n) {
    while (at < first && at < plan.size()) plan[stay++] = std::move(plan[at++]);
    for (std::size_t i = 0; i < n && at < plan.size(); ++i) parked_.push_back(std::move(plan[at++]));
  });
  while (at < plan.size()) plan[stay++] = std::move(plan[at++]);
  plan.resize(stay);
  parkedBytes_ = ParkedBytes(parked_);
}

// Places are indices in the merged list: objects from the plan fill in until the next run's first
// index, then the parked objects take their old places.
void TZefParkUndoObj::PutBack(OwnedList& plan) {
  if (plan.empty()) {
    plan = std::move(parked_);
  } else {
    OwnedList merged;
    merged.reserve(plan.size() + parked_.size());
    std::size_t from = 0, next = 0;
    places_.ForEachRun([&](std::size_t first, std::size_t n) {
      while (merged.size() < first && from < plan.size()) merged.push_back(std::move(plan[from++]));
      for (std::size_t i = 0; i < n && next < parked_.size(); ++i) merged.push_back(std::move(parked_[next++]));
    });
    while (from < plan.size()) merged.push_back(std::move(plan[from++]));
    while (next < parked_.size()) merged.push_back(std::move(parked_[next++]));
    plan = std::move(merged);
  }
  // Swapping with an empty vector also releases the capacity, so the record no longer holds the
  // objects' memory.
  std::vector<ObjPtr>().swap(parked_);
  parkedBytes_ = 0;
  // Joints are restored only after the objects are back, pointing each side at the other and at
  // the other's set.
  for (const TZefCutJoint& j : cut_) {
    j.a->Partner = j.b;
    j.a->PartnerSet = j.bSet;
    j.b->Partner = j.a;
    j.b->PartnerSet = j.aSet;
  }
}

std::size_t TZefParkUndoObj::Bytes() const {
  // Parked objects are memory the history holds until they come back or the step goes.
  return sizeof(*this) + places_.Bytes() + cut_.capacity() * sizeof(TZefCutJoint) +
         parked_.capacity() * sizeof(ObjPtr) + parkedBytes_;
}

// When the objects are in the plan, those at the recorded places are announced as moving; when
// they are parked, the parked ones are. The sets that stay on the other side of cut joints are
// announced as changing.
void TZefParkUndoObj::Touches(const OwnedList& plan, const Announce& changing, const Announce& moving) const {
  if (parked_.empty()) {
    places_.ForEachRun([&](std::size_t first, std::size_t n) {
      for (std::size_t i = first; i < first + n && i < plan.size(); ++i) moving(plan[i].get());
    });
  } else {
    for (const ObjPtr& o : parked_) moving(o.get());
  }
  for (const TZefCutJoint& j : cut_) changing(j.bSet);
}

// A turn rotates about (a, b) by c; otherwise a, b is a shift. Revert applies the inverse of each.
void TZefMotion::Apply(TZefObj& o) const {
  if (turn)
    o.RotateBy(a, b, c);
  else
    o.MoveBy(a, b);
}

void TZefMotion::Revert(TZefObj& o) const {
  if (turn)
    o.RotateBy(a, b, -c);
  else
    o.MoveBy(-a, -b);
}

// Motions are taken back in reverse order, and the undo patch then restores whatever the motions
// alone do not give back.
void TZefMoveUndoObj::Undo(OwnedList&) {
  for (TZefObj* o : *objects_)
    for (auto m = motions_.rbegin(); m != motions_.rend(); ++m) m->Revert(*o);
  ApplyPatch(undoPatch_, *objects_);
}

void TZefMoveUndoObj::Redo(OwnedList&) {
  for (TZefObj* o : *objects_)
    for (const TZefMotion& m : motions_) m.Apply(*o);
  ApplyPatch(redoPatch_, *objects_);
}

std::size_t TZefMoveUndoObj::Bytes() const {
  return sizeof(*this) + motions_.capacity() * sizeof(TZefMotion) + undoPatch_.capacity() + redoPatch_.capacity();
}

void TZefMoveUndoObj::ShareList(const TZefMoveUndoObj& earlier) {
  // Only the pointer is shared, and only when both lists hold the same objects in the same order;
  // Recount then counts the list once.
  if (earlier.objects_ != objects_ && *earlier.objects_ == *objects_) objects_ = earlier.objects_;
}

std::size_t TZefHistoryStep::Bytes() const {
  std::size_t n = sizeof(*this) + name.capacity();
  for (const auto& r : records) n += r->Bytes();
  return n;
}

// --- the history ----------------------------------------------------------------------------------

void TZefUndoList::Recount() {
  // Move records of several steps may share one object list, so each list is counted once, keyed
  // by its address.
  std::size_t n = 0;
  std::unordered_set<const void*> lists;
  for (const auto& step : steps_) {
    n += step->Bytes();
    for (const auto& r : step->records)
      if (const auto* m = dynamic_cast<const TZefMoveUndoObj*>(r.get()))
        if (lists.insert(m->Objects().get()).second) n += m->ListBytes();
  }
  bytes_ = n;
}

void TZefUndoList::DropRedo() {
  while (steps_.size() > done_) steps_.pop_back();
  // saved_ marks the position of the saved state; when that position lies among the discarded redo
  // steps it becomes -1, which matches no position.
  if (saved_ > static_cast<long long>(done_)) saved_ = -1;
}

void TZefUndoList::Push(std::unique_ptr<TZefHistoryStep> step) {
  DropRedo();
  // Repeated moves of one selection keep its list once.
  if (!steps_.empty())
    for (auto& r : step->records)
      if (auto* m = dynamic_cast<TZefMoveUndoObj*>(r.get()))
        for (const auto& earlier : steps_.back()->records)
          if (const auto* e = dynamic_cast<const TZefMoveUndoObj*>(earlier.get())) m->ShareList(*e);
  steps_.push_back(std::move(step));
  ++done_;
  Recount();
  // The bound holds for the whole history: the oldest steps go, but the newest always stays.
  while (steps_.size() > 1 && bytes_ > kMaxBytes) {
    steps_.pop_front();
    --done_;
    // Dropping the oldest step shifts all positions down by one; a saved position of 0 was the
    // state before that step and can no longer be reached, so it becomes -1.
    saved_ = saved_ > 0 ? saved_ - 1 : -1;
    Recount();
  }
}

std::string TZefUndoList::Undo(OwnedList& plan) {
  if (!CanUndo()) return {};
  TZefHistoryStep& step = *steps_[--done_];
  // Records are undone in reverse order of the step, so later records see the plan as they left
  // it.
  for (auto it = step.records.rbegin(); it != step.records.rend(); ++it) (*it)->Undo(plan);
  // Recount is needed because parking and returning objects changes what the records hold.
  Recount();
  return step.name;
}

std::string TZefUndoList::Redo(OwnedList& plan) {
  if (!CanRedo()) return {};
  TZefHistoryStep& step = *steps_[done_++];
  for (auto& r : step.records) r->Redo(plan);
  Recount();
  return step.name;
}

const std::string& TZefUndoList::UndoName() const {
  // An empty static string lets the function return a reference even when there is nothing to
  // undo.
  static const std::string none;
  return CanUndo() ? steps_[done_ - 1]->name : none;
}

const std::string& TZefUndoList::RedoName() const {
  static const std::string none;
  return CanRedo() ? steps_[done_]->name : none;
}

void TZefUndoList::Clear() {
  steps_.clear();
  done_ = 0;
  bytes_ = 0;
  // An empty history counts as standing at the saved state.
  saved_ = 0;
}

// --- the edit transaction -------------------------------------------------------------------------

namespace {

// Builds the record of the objects that moved together: for each, the patches that make undo
// (the motions reversed) give back its image before, and redo (the motions) its state after.
// An object whose joints changed, or for which the patches would outweigh its image, stays with
// the images.
class MoveRecordBuilder {
 public:
  // Keeps a reference to the motions, so the motions vector must outlive the builder.
  explicit MoveRecordBuilder(const std::vector<TZefMotion>& motions) : motions_(motions) {}

  bool Take(TZefObj* o, std::string_view before, const std::vector<Link>& beforeLinks) {
    after_.clear();
    afterLinks_.clear();
    WriteImage(*o, after_, afterLinks_);
    // A change of joints is something the motions cannot explain, so such an object keeps its full
    // image.
    if (afterLinks_ != beforeLinks) return false;
    // What redo gives: the motions from the state before.
    ReadImage(*o, before.data(), before.size(), beforeLinks.data());
    for (const TZefMotion& m : motions_) m.Apply(*o);
    redone_.clear();
    scratch_.clear();
    WriteImage(*o, redone_, scratch_);
    // What undo gives: the motions taken back from the state after.
    ReadImage(*o, after_.data(), after_.size(), afterLinks_.data());
    for (auto m = motions_.rbegin(); m != motions_.rend(); ++m) m->Revert(*o);
    undone_.clear();
    scratch_.clear();
    WriteImage(*o, undone_, scratch_);
    // The object ends up in its state after the edit again, whatever the trials before did to it.
    ReadImage(*o, after_.data(), after_.size(), afterLinks_.data());
    // The diff needs images of equal size; if the motions change an image's length, the object
    // keeps its full image.
    if (redone_.size() != after_.size() || undone_.size() != before.size()) return false;
    std::size_t redoRuns = 0, undoRuns = 0;
    const std::string redo = DiffRuns(redone_, after_, redoRuns);
    beforeCopy_.assign(before);
    const std::string undo = DiffRuns(undone_, beforeCopy_, undoRuns);
    // Worth it only when both patches together are smaller than the image they replace.
    if (redo.size() + undo.size() >= before.size()) return false;
    const std::size_t index = objects_.size();
    objects_.push_back(o);
    AppendPatch(redoPatch_, redoNext_, index, redo, redoRuns);
    AppendPatch(undoPatch_, undoNext_, index, undo, undoRuns);
    return true;
  }

  // Returns null when no object was taken, so the step gets no empty move record.
  std::unique_ptr<TZefMoveUndoObj> Record() {
    if (objects_.empty()) return nullptr;
    objects_.shrink_to_fit();
    redoPatch_.shrink_to_fit();
    undoPatch_.shrink_to_fit();
    return std::make_unique<TZefMoveUndoObj>(std::make_shared<const std::vector<TZefObj*>>(std::move(objects_)),
                                             motions_, std::move(undoPatch_), std::move(redoPatch_));
  }

 private:
  const std::vector<TZefMotion>& motions_;
  std::vector<TZefObj*> objects_;
  std::string undoPatch_, redoPatch_;
  std::size_t undoNext_ = 0, redoNext_ = 0;
  std::string after_, redone_, undone_, beforeCopy_;
  std::vector<Link> afterLinks_, scratch_;
};

}  // namespace

void TZefEditTransaction::Reset() {
  open_ = false;
  name_.clear();
  changed_.clear();
  images_.reset();
  moving_.clear();
  motions_.clear();
  movingSaid_ = false;
  added_.clear();
  order_.clear();
  removals_.clear();
}

void TZefEditTransaction::Begin(const std::string& name) {
  Reset();
  open_ = true;
  name_ = name;
  images_ = std::make_unique<TZefChangeUndoObj>();
}

// Outside an edit the change is only announced. Inside one, only the first call for an object
// captures its image, so Change must come before the object is altered.
void TZefEditTransaction::Change(TZefObj* o) {
  if (!o) return;
  if (!open_) {
    if (onChanging) onChanging(o);
    return;
  }
  if (!changed_.emplace(o, true).second) return;
  if (onChanging) onChanging(o);
  images_->Capture(o);
}

void TZefEditTransaction::ChangeNetwork(TZefTrackSet& t) { ChangeNetworks({&t}); }

void TZefEditTransaction::ChangeNetworks(const std::vector<TZefObj*>& objects) {
  if (!open_) return;
  // Each network once, however many of its tracks are named.
  std::unordered_set<const TZefTrackSet*> seen;
  std::vector<TZefTrackSet*> stack;
  for (TZefObj* o : objects) {
    auto* t = AsA<TZefTrackSet>(o);
    if (!t || !seen.insert(t).second) continue;
    stack.push_back(t);
    while (!stack.empty()) {
      TZefTrackSet* at = stack.back();
      stack.pop_back();
      Change(at);
      for (const ObjPtr& item : at->Items) {
        const auto* e = AsA<TZefConnect>(item.get());
        // The walk follows each joined connector to its partner's set, but only where that set is
        // itself a track set.
        auto* next = e && e->Partner ? AsA<TZefTrackSet>(static_cast<TZefObj*>(e->PartnerSet)) : nullptr;
        if (next && seen.insert(next).second) stack.push_back(next);
      }
    }
  }
}

void TZefEditTransaction::Moving(const std::vector<TZefObj*>& objects) {
  // Each object's image is captured before any motion touches it.
  for (TZefObj* o : objects) Change(o);
  // A second list in one edit: its motions no longer fit the first; every object keeps its image.
  if (open_ && movingSaid_) motions_.clear();
  moving_ = objects;
  movingSaid_ = open_;
}

void TZefEditTransaction::MoveBy(double dx, double dy) {
  for (TZefObj* o : moving_) o->MoveBy(dx, dy);
  // The objects move in either case; the motion is only recorded inside an edit.
  if (open_) motions_.push_back({false, dx, dy, 0});
}

void TZefEditTransaction::RotateBy(double cx, double cy, double a) {
  for (TZefObj* o : moving_) o->RotateBy(cx, cy, a);
  if (open_) motions_.push_back({true, cx, cy, a});
}

void TZefEditTransaction::Added(TZefObj* o) {
  if (o && onMoving) onMoving(o);
  if (open_ && o) added_.push_back(o);
}

void TZefEditTransaction::Remove(OwnedList& plan, const std::function<bool(const TZefObj*)>& doomed) {
  // Joints to objects that stay are freed (and noted); joints among the doomed stay as they are,
  // so that the objects come back whole.
  std::vector<TZefCutJoint> cut;
  for (const ObjPtr& p : plan) {
    if (!doomed(p.get())) continue;
    if (onMoving) onMoving(p.get());
    auto* set = AsA<TZefSet>(p.get());
    if (!set) continue;
    for (const ObjPtr& item : set->Items) {
      auto* e = AsA<TZefConnect>(item.get());
      // Joints whose partner is doomed as well are skipped, so they stay intact inside the parked
      // objects.
      if (!e || !e->Partner || !e->PartnerSet || doomed(e->PartnerSet)) continue;
      if (onChanging) onChanging(e->PartnerSet);
      // Field order is the connector, its partner, the connector's set and the partner's set,
      // matching how PutBack rejoins them.
      cut.push_back({e, e->Partner, set, e->PartnerSet});
    }
  }
  for (const TZefCutJoint& j : cut) {
    j.a->Partner = nullptr;
    j.a->PartnerSet = nullptr;
    j.b->Partner = nullptr;
    j.b->PartnerSet = nullptr;
  }
  TZefPlaces places;
  std::vector<ObjPtr> parked;
  std::size_t stay = 0;
  // The plan is compacted in order, so places are added in ascending order, as TZefPlaces and
  // TakeOut expect.
  for (std::size_t i = 0; i < plan.size(); ++i) {
    if (doomed(plan[i].get())) {
      places.Add(i);
      parked.push_back(std::move(plan[i]));
    } else {
      plan[stay++] = std::move(plan[i]);
    }
  }
  plan.resize(stay);
  if (!open_ || parked.empty()) return;  // outside an edit the objects die here
  removals_.push_back(std::make_unique<TZefParkUndoObj>(false, std::move(places), std::move(parked), std::move(cut)));
}

std::unique_ptr<TZefHistoryStep> TZefEditTransaction::Commit(const OwnedList& plan) {
  if (!open_) return nullptr;
  auto step = std::make_unique<TZefHistoryStep>();
  step->name = name_;

  // Objects taken out, each removal with the places it took them from.
  for (auto& r : removals_) step->records.push_back(std::move(r));

  // Objects that are new need no image of before; the others keep one only where they changed,
  // and those that moved together only the motions (and what they do not explain).
  std::unordered_map<const TZefObj*, bool> isNew;
  for (TZefObj* o : added_) isNew.emplace(o, true);
  MoveRecordBuilder moves(motions_);
  TZefChangeUndoObj::Taker taker;
  std::unordered_set<const TZefObj*> moved;
  if (movingSaid_ && !motions_.empty()) {
    moved.insert(moving_.begin(), moving_.end());
    for (const auto& r : step->records)
      for (const ObjPtr& o : static_cast<const TZefParkUndoObj&>(*r).Parked()) moved.erase(o.get());
    taker = [&](TZefObj* o, std::string_view before, const std::vector<Link>& links) {
      // Only objects of the moving list are offered to the builder; any it refuses stay in the
      // image record.
      return moved.count(o) && moves.Take(o, before, links);
    };
  }
  // New objects are skipped, since undoing their addition takes them out of the plan altogether.
  images_->DropUnchanged(isNew, taker);
  if (!images_->Empty()) step->records.push_back(std::move(images_));
  if (auto record = moves.Record()) step->records.push_back(std::move(record));

  for (const auto& [from, to] : order_) step->records.push_back(std::make_unique<TZefOrderUndoObj>(from, to));

  // Objects that came in, at the places they stand now.
  if (!added_.empty()) {
    std::unordered_set<const TZefObj*> wanted(added_.begin(), added_.end());
    TZefPlaces at;
    for (std::size_t i = 0; i < plan.size(); ++i)
      if (wanted.count(plan[i].get())) at.Add(i);
    // Places are taken from the plan as it stands at commit, which is where undo will take the new
    // objects from.
    if (at.Count() > 0) step->records.push_back(std::make_unique<TZefParkUndoObj>(true, std::move(at), std::vector<ObjPtr>{}));
  }
  Reset();
  // An edit that changed nothing leaves no step in the history.
  if (step->records.empty()) return nullptr;
  return step;
}

void TZefEditTransaction::Cancel(OwnedList& plan) {
  if (!open_) return;
  // The step is built only to be undone record by record in reverse order and is then discarded,
  // so the objects its removals parked are destroyed with it.
  if (std::unique_ptr<TZefHistoryStep> step = Commit(plan))
    for (auto it = step->records.rbegin(); it != step->records.rend(); ++it) (*it)->Undo(plan);
}

}  // namespace zefkon
