// A grid of the plan objects' boxes, so that picking and every search by position look at the
// objects near a point instead of at every object of the plan.
#pragma once

#include <cstdint>
#include <vector>

#include "model/objects.h"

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

// The index of one plan list. It never changes the plan; it follows it lazily: before each query
// it compares what it was built from with the list (the generation the editor counts up whenever
// objects move, turn, die or change places, the list's size and its first and last object) and
// builds itself again when they differ. Objects only appended since the last build are added
// without a rebuild.
class PlanIndex {
 public:
  // Indices into plan, ascending and each once, of every object whose box meets the rectangle,
  // and of every object without a trustworthy box. A superset of the objects near the rectangle:
  // the caller measures each one exactly, in list order, as a scan would.
  void Query(const OwnedList& plan, std::uint64_t generation, double x1, double y1, double x2, double y2,
             std::vector<std::uint32_t>& out);
  // Whether the next query would build the index from scratch (it was changed, or never built).
  bool NeedsBuild(const OwnedList& plan, std::uint64_t generation) const;
  // Whether the rectangle holds every box of the plan as of the last query: then that query's
  // answer held every object that has a box at all.
  bool CoversAll(double x1, double y1, double x2, double y2) const;
  // The side of a grid cell: about the distance between neighbouring objects (infinite without a grid).
  double CellSize() const;
  // How many times it was built from scratch (tests check that appending does not rebuild).
  std::uint64_t Builds() const { return builds_; }

 private:
  struct Box {
    float minX, minY, maxX, maxY;
  };
  void Sync(const OwnedList& plan, std::uint64_t generation);
  void Build(const OwnedList& plan);
  void Append(const OwnedList& plan, std::size_t from);
  // Files one object: into the grid (bulk build), the always list or the appended list.
  bool BoxFor(TZefObj& o, Box& b, bool& always) const;
  void CellRange(const Box& b, int& cx1, int& cy1, int& cx2, int& cy2) const;
  void Cover(const Box& b);

  bool built_ = false;
  std::uint64_t generation_ = 0;
  std::uint64_t builds_ = 0;
  std::size_t size_ = 0;
  const TZefObj* first_ = nullptr;
  const TZefObj* last_ = nullptr;

  // The grid: cell (cx, cy) holds cellItems_[cellStart_[cy * nx_ + cx] .. cellStart_[... + 1]).
  double x0_ = 0, y0_ = 0, cellW_ = 1, cellH_ = 1;
  int nx_ = 0, ny_ = 0;
  std::vector<std::uint32_t> cellStart_, cellItems_;
  std::vector<Box> boxes_;  // per object; meaningful for the ones in the grid, the large and the appended
  std::vector<const TZefObj*> objects_;  // per object: what stood at that index when it was filed
  std::vector<std::uint32_t> large_;     // boxes too big for the grid: tested one by one
  std::vector<std::uint32_t> appended_;  // appended since the build: tested one by one
  std::vector<std::uint32_t> always_;    // no trustworthy box: always candidates
  double allMinX_ = 0, allMinY_ = 0, allMaxX_ = 0, allMaxY_ = 0;  // the union of every box
  bool anyBox_ = false;
};

}  // namespace zefkon
