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
  RecordWriter w(bytes);
  o.WriteRecord(w);
  if (const auto* set = AsA<TZefSet>(&o))
    for (const ObjPtr& item : set->Items) {
      item->WriteRecord(w);
      if (const auto* e = AsA<TZefConnect>(item.get())) links.emplace_back(e->Partner, e->PartnerSet);
    }
}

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

// Takes the objects out of plan in one pass, in the order of objects; their places must be given.
std::vector<ObjPtr> TakeOut(OwnedList& plan, const std::vector<TZefObj*>& objects) {
  std::unordered_map<const TZefObj*, std::size_t> slot;
  slot.reserve(objects.size());
  for (std::size_t i = 0; i < objects.size(); ++i) slot.emplace(objects[i], i);
  std::vector<ObjPtr> taken(objects.size());
  std::size_t kept = 0;
  for (ObjPtr& o : plan) {
    if (const auto it = slot.find(o.get()); it != slot.end())
      taken[it->second] = std::move(o);
    else
      plan[kept++] = std::move(o);
  }
  plan.resize(kept);
  return taken;
}

// Puts objects back at their places (ascending, each a place in the list as it will be), in one pass.
void PutBack(OwnedList& plan, const std::vector<std::size_t>& places, std::vector<ObjPtr>& objects) {
  OwnedList merged;
  merged.reserve(plan.size() + objects.size());
  std::size_t from = 0, next = 0;
  while (merged.size() < plan.size() + objects.size()) {
    if (next < places.size() && places[next] <= merged.size()) {
      merged.push_back(std::move(objects[next++]));
    } else if (from < plan.size()) {
      merged.push_back(std::move(plan[from++]));
    } else {
      merged.push_back(std::move(objects[next++]));  // a place beyond the end: appended in order
    }
  }
  plan = std::move(merged);
  objects.clear();
}

std::size_t PlaceBytes(std::size_t n) { return n * (sizeof(std::size_t) + sizeof(TZefObj*) + sizeof(ObjPtr)); }

// What an object parked in the history holds of memory, near enough for bounding the history.
std::size_t ParkedBytes(const std::vector<ObjPtr>& parked) {
  std::size_t n = 0;
  for (const ObjPtr& o : parked) {
    n += 160;
    if (const auto* set = AsA<TZefSet>(o.get())) n += set->Items.size() * 96;
  }
  return n;
}

}  // namespace

// --- records ------------------------------------------------------------------------------------

void TZefChangeUndoObj::Capture(TZefObj* o) {
  objects_.push_back(o);
  WriteImage(*o, bytes_, links_);
  byteEnds_.push_back(bytes_.size());
  linkEnds_.push_back(links_.size());
}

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

void TZefChangeUndoObj::DropUnchanged(const std::unordered_map<const TZefObj*, bool>& skip) {
  TZefChangeUndoObj kept;
  std::string now;
  std::vector<std::pair<TZefConnect*, TZefSet*>> nowLinks;
  std::size_t b = 0, l = 0;
  for (std::size_t i = 0; i < objects_.size(); ++i) {
    const std::string_view image(bytes_.data() + b, byteEnds_[i] - b);
    const std::size_t lb = l, le = linkEnds_[i];
    b = byteEnds_[i];
    l = le;
    if (skip.count(objects_[i])) continue;
    now.clear();
    nowLinks.clear();
    WriteImage(*objects_[i], now, nowLinks);
    if (now == image && std::equal(nowLinks.begin(), nowLinks.end(), links_.begin() + static_cast<std::ptrdiff_t>(lb),
                                   links_.begin() + static_cast<std::ptrdiff_t>(le)))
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

TZefDeleteUndoObj::TZefDeleteUndoObj(std::vector<std::size_t> places, std::vector<ObjPtr> parked)
    : places_(std::move(places)), parked_(std::move(parked)) {
  for (const ObjPtr& o : parked_) objects_.push_back(o.get());
}

void TZefDeleteUndoObj::Undo(OwnedList& plan) { PutBack(plan, places_, parked_); }
void TZefDeleteUndoObj::Redo(OwnedList& plan) { parked_ = TakeOut(plan, objects_); }

std::size_t TZefDeleteUndoObj::Bytes() const {
  // The parked objects are the plan's own memory, given back when the step goes.
  return sizeof(*this) + PlaceBytes(places_.size()) + ParkedBytes(parked_);
}

TZefInsertUndoObj::TZefInsertUndoObj(std::vector<std::size_t> places, std::vector<TZefObj*> objects)
    : places_(std::move(places)), objects_(std::move(objects)) {}

void TZefInsertUndoObj::Undo(OwnedList& plan) { parked_ = TakeOut(plan, objects_); }
void TZefInsertUndoObj::Redo(OwnedList& plan) { PutBack(plan, places_, parked_); }

std::size_t TZefInsertUndoObj::Bytes() const {
  return sizeof(*this) + PlaceBytes(places_.size()) + ParkedBytes(parked_);
}

std::size_t TZefHistoryStep::Bytes() const {
  std::size_t n = sizeof(*this) + name.capacity();
  for (const auto& r : records) n += r->Bytes();
  return n;
}

// --- the history ----------------------------------------------------------------------------------

void TZefUndoList::DropRedo() {
  while (steps_.size() > done_) {
    bytes_ -= std::min(bytes_, steps_.back()->Bytes());
    steps_.pop_back();
  }
  if (saved_ > static_cast<long long>(done_)) saved_ = -1;
}

void TZefUndoList::Push(std::unique_ptr<TZefHistoryStep> step) {
  DropRedo();
  bytes_ += step->Bytes();
  steps_.push_back(std::move(step));
  ++done_;
  while (steps_.size() > kMinSteps && bytes_ > kMaxBytes) {
    bytes_ -= std::min(bytes_, steps_.front()->Bytes());
    steps_.pop_front();
    --done_;
    saved_ = saved_ > 0 ? saved_ - 1 : -1;
  }
}

std::string TZefUndoList::Undo(OwnedList& plan) {
  if (!CanUndo()) return {};
  TZefHistoryStep& step = *steps_[--done_];
  bytes_ -= std::min(bytes_, step.Bytes());
  for (auto it = step.records.rbegin(); it != step.records.rend(); ++it) (*it)->Undo(plan);
  bytes_ += step.Bytes();
  return step.name;
}

std::string TZefUndoList::Redo(OwnedList& plan) {
  if (!CanRedo()) return {};
  TZefHistoryStep& step = *steps_[done_++];
  bytes_ -= std::min(bytes_, step.Bytes());
  for (auto& r : step.records) r->Redo(plan);
  bytes_ += step.Bytes();
  return step.name;
}

const std::string& TZefUndoList::UndoName() const {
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
  saved_ = 0;
}

// --- the edit transaction -------------------------------------------------------------------------

void TZefEditTransaction::Reset() {
  open_ = false;
  name_.clear();
  changed_.clear();
  images_.reset();
  added_.clear();
  order_.clear();
  removedPlaces_.clear();
  removed_.clear();
}

void TZefEditTransaction::Begin(const std::string& name) {
  Reset();
  open_ = true;
  name_ = name;
  images_ = std::make_unique<TZefChangeUndoObj>();
}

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

void TZefEditTransaction::ChangeNetwork(TZefTrackSet& t) {
  if (!open_) return;
  std::vector<TZefTrackSet*> stack{&t};
  std::unordered_set<const TZefTrackSet*> seen{&t};
  while (!stack.empty()) {
    TZefTrackSet* at = stack.back();
    stack.pop_back();
    Change(at);
    for (const ObjPtr& item : at->Items) {
      const auto* e = AsA<TZefConnect>(item.get());
      auto* next = e && e->Partner ? AsA<TZefTrackSet>(static_cast<TZefObj*>(e->PartnerSet)) : nullptr;
      if (next && seen.insert(next).second) stack.push_back(next);
    }
  }
}

void TZefEditTransaction::Added(TZefObj* o) {
  if (o && onMoving) onMoving(o);
  if (open_ && o) added_.push_back(o);
}

void TZefEditTransaction::Removing(const OwnedList& plan, const std::vector<TZefObj*>& objects) {
  if (onMoving)
    for (const TZefObj* o : objects) onMoving(o);
  if (!open_ || objects.empty()) return;
  std::unordered_set<const TZefObj*> wanted(objects.begin(), objects.end());
  for (std::size_t i = 0; i < plan.size(); ++i)
    if (wanted.count(plan[i].get())) removedPlaces_.emplace_back(i, plan[i].get());
}

void TZefEditTransaction::TakeRemoved(ObjPtr o) {
  if (open_ && o) removed_.push_back(std::move(o));
}

std::unique_ptr<TZefHistoryStep> TZefEditTransaction::Commit(const OwnedList& plan) {
  if (!open_) return nullptr;
  auto step = std::make_unique<TZefHistoryStep>();
  step->name = name_;

  // Objects taken out, in their old order, with their places.
  std::unordered_map<const TZefObj*, ObjPtr*> handed;
  for (ObjPtr& o : removed_) handed.emplace(o.get(), &o);
  std::sort(removedPlaces_.begin(), removedPlaces_.end());
  std::vector<std::size_t> places;
  std::vector<ObjPtr> parked;
  for (const auto& [place, o] : removedPlaces_)
    if (const auto it = handed.find(o); it != handed.end()) {
      places.push_back(place);
      parked.push_back(std::move(*it->second));
    }
  if (!parked.empty()) step->records.push_back(std::make_unique<TZefDeleteUndoObj>(std::move(places), std::move(parked)));

  // Objects that are new need no image of before; the others keep one only where they changed.
  std::unordered_map<const TZefObj*, bool> isNew;
  for (TZefObj* o : added_) isNew.emplace(o, true);
  images_->DropUnchanged(isNew);
  if (!images_->Empty()) step->records.push_back(std::move(images_));

  for (const auto& [from, to] : order_) step->records.push_back(std::make_unique<TZefOrderUndoObj>(from, to));

  // Objects that came in, at the places they stand now.
  if (!added_.empty()) {
    std::unordered_set<const TZefObj*> wanted(added_.begin(), added_.end());
    std::vector<std::size_t> at;
    std::vector<TZefObj*> objects;
    for (std::size_t i = 0; i < plan.size(); ++i)
      if (wanted.count(plan[i].get())) {
        at.push_back(i);
        objects.push_back(plan[i].get());
      }
    if (!objects.empty()) step->records.push_back(std::make_unique<TZefInsertUndoObj>(std::move(at), std::move(objects)));
  }
  Reset();
  if (step->records.empty()) return nullptr;
  return step;
}

void TZefEditTransaction::Cancel(OwnedList& plan) {
  if (!open_) return;
  if (std::unique_ptr<TZefHistoryStep> step = Commit(plan))
    for (auto it = step->records.rbegin(); it != step->records.rend(); ++it) (*it)->Undo(plan);
}

}  // namespace zefkon
