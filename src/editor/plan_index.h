// A grid of the plan objects' boxes, so that picking and every search by position look at the
// objects near a point instead of at every object of the plan.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <unordered_set>
#include <vector>

#include "files/page_memory.h"
#include "model/objects.h"
#include "render/renderer.h"

namespace zefkon {

// A box that holds every point an object's Distance measures to (its reference points, its
// items' points, the segments and circles it is drawn of) and its GetBounds box. An object none
// of whose distances can be below BigDistance has no box (empty is true); one with a coordinate
// that is not finite has none that can be trusted (finite is false).
struct PickBox {
  double MinX = 0, MinY = 0, MaxX = 0, MaxY = 0;
  bool empty = true;
  bool finite = true;
};
PickBox PickBoxOf(TZefObj& o);

// The index of one plan list. It never changes the plan. It is built once for a list (and again
// only when the list was replaced or changed without a word: the generation the editor counts up
// then differs), and from then on follows the edits: an object about to change is announced
// (Changing) and measured with every query until the edit is done (Settle), when it is filed anew
// where it now lies; objects that enter, leave or change their place in the list are announced
// (Moving) and the places of the others are carried over. Appended objects are noticed unasked.
//
// It also keeps, per object, what the window's drawing needs to skip what it cannot see and to
// draw a piece smaller than a pixel as the pixel it covers (Boxes, Looks).
// Storage whose elements start out unwritten: the index writes every one of them itself, and
// clearing a few tens of megabytes first would cost a tenth of a build. Large arrays are made of
// large pages: a build on a big plan otherwise spends a third of its time faulting in fresh
// memory page by page.
template <class T>
struct Unwritten : std::allocator<T> {
  using value_type = T;
  template <class U>
  struct rebind {
    using other = Unwritten<U>;
  };
  Unwritten() = default;
  template <class U>
  Unwritten(const Unwritten<U>&) noexcept {}
  T* allocate(std::size_t n) {
    if (n > std::size_t(-1) / sizeof(T)) throw std::bad_array_new_length();
    return static_cast<T*>(TakePages(n * sizeof(T)));
  }
  void deallocate(T* p, std::size_t n) noexcept { GivePagesBack(p, n * sizeof(T)); }
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};
template <class T>
using Slots = std::vector<T, Unwritten<T>>;

class PlanIndex {
 public:
  // Indices into plan, ascending and each once, of every object whose box meets the rectangle,
  // of every object without a trustworthy box and of every object being changed. A superset of
  // the objects near the rectangle: the caller measures each one exactly, in list order, as a
  // scan would.
  // With more than `most` objects to give, gives none and returns false (the caller would not
  // use so large an answer, and it stops looking early).
  bool Query(const OwnedList& plan, std::uint64_t generation, double x1, double y1, double x2, double y2,
             std::vector<std::uint32_t>& out, std::size_t most = SIZE_MAX);
  // Whether the next query would build the index from scratch (the list was replaced, or it was
  // never built).
  bool NeedsBuild(const OwnedList& plan, std::uint64_t generation) const;
  // Whether the rectangle holds every box of the plan as of the last query: then that query's
  // answer held every object that has a box at all.
  bool CoversAll(double x1, double y1, double x2, double y2) const;
  // The side of a grid cell: about the distance between neighbouring objects (infinite without a grid).
  double CellSize() const;
  // How many times it was built from scratch (tests check that edits do not rebuild it).
  std::uint64_t Builds() const { return builds_; }
  // How many announced objects had to be looked for through the whole list (tests check none).
  std::uint64_t Searches() const { return searches_; }
  // Counts up whenever the index learns of a change: while it stands still and nothing is being
  // changed (Settled), whatever was worked out from the plan still holds.
  std::uint64_t Changes() const { return changes_; }
  bool Settled() const { return built_ && dirty_.empty() && moving_.empty(); }

  // --- following edits ---
  // The plan object o is about to change (move, turn, join, change its layer or wording).
  void Changing(const OwnedList& plan, std::uint64_t generation, const TZefObj* o);
  // o is about to enter or leave the plan list, or to take another place in it.
  void Moving(const TZefObj* o);
  // The edit is over: the objects it changed are filed where they now lie.
  void Settle(const OwnedList& plan, std::uint64_t generation);
  // Brings the index up to the list (built, places carried over, appended objects filed).
  void Sync(const OwnedList& plan, std::uint64_t generation);

  // --- what the window's drawing reads, valid after Sync for plan.size() objects ---
  const SketchBox* Boxes() const { return boxes_.data(); }
  const std::uint8_t* Looks() const { return looks_.data(); }

 private:
  enum State : std::uint8_t { kInGrid = 1, kInExtra = 2, kLarge = 4, kAlways = 8, kDirty = 16, kNoBox = 32 };
  static constexpr std::uint32_t kDead = 0xFFFFFFFFu;
  void Build(const OwnedList& plan);
  bool Restructure(const OwnedList& plan);
  void Append(const OwnedList& plan, std::size_t from);
  // Files the object at slot i anew: its box and look are computed and it goes into the extra
  // grid, the large or the always list. Unfile takes it out of those first.
  void File(std::uint32_t i);
  void Unfile(std::uint32_t i);
  bool BoxFor(TZefObj& o, SketchBox& b, bool& always) const;
  void CellRange(const SketchBox& b, int& cx1, int& cy1, int& cx2, int& cy2) const;
  void Cover(const SketchBox& b);
  std::uint32_t SlotOf(const TZefObj* o);
  // The list still begins with what was filed, as far as its first and last filed objects tell.
  bool StartsAsBefore(const OwnedList& plan) const;

  bool built_ = false;
  std::uint64_t generation_ = 0;
  std::uint64_t builds_ = 0, searches_ = 0, changes_ = 0;
  std::size_t size_ = 0;

  // The grid: cell (cx, cy) holds cellItems_[cellStart_[cy * nx_ + cx] .. cellStart_[... + 1]),
  // as built; objects filed since then are in extra_ by cell.
  double x0_ = 0, y0_ = 0, cellW_ = 1, cellH_ = 1, perCellX_ = 1, perCellY_ = 1;
  int nx_ = 0, ny_ = 0;
  Slots<std::uint32_t> cellStart_, cellItems_;
  std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> extra_;
  std::size_t extraCount_ = 0, griddedAtBuild_ = 0;
  // Per slot (list place): the object, its box, its look and its State bits.
  Slots<const TZefObj*> objects_;
  Slots<SketchBox> boxes_;
  Slots<std::uint8_t> looks_, state_;
  std::vector<std::uint32_t> large_;   // boxes too big for the grid: tested one by one
  std::vector<std::uint32_t> always_;  // no trustworthy box: always candidates
  std::vector<std::uint32_t> dirty_;   // being changed: always candidates until Settle
  std::unordered_set<const TZefObj*> moving_;
  // Announced as changing while moving: filed anew as being changed.
  std::unordered_set<const TZefObj*> changingMoved_;
  std::uint64_t movingAnnounced_ = 0, movingWalked_ = 0;
  std::vector<std::uint64_t> marks_;  // a bit per slot: taken by the query under way
  double allMinX_ = 0, allMinY_ = 0, allMaxX_ = 0, allMaxY_ = 0;  // the union of every box
  bool anyBox_ = false;
};

}  // namespace zefkon
