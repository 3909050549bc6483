// The grid over the plan objects' boxes behind picking, connecting and the rubber band.
#include "editor/plan_index.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "model/connect.h"
#include "model/drawing.h"
#include "model/tracks.h"

namespace zefkon {

namespace {

struct Accumulator {
  PickBox box;
  void Around(double x, double y) {
    Point(x - 1, y - 1);
    Point(x + 1, y + 1);
  }
  void Point(double x, double y) {
    if (!std::isfinite(x) || !std::isfinite(y)) {
      box.finite = false;
      return;
    }
    if (box.empty) {
      box.MinX = box.MaxX = x;
      box.MinY = box.MaxY = y;
      box.empty = false;
      return;
    }
    box.MinX = std::min(box.MinX, x);
    box.MaxX = std::max(box.MaxX, x);
    box.MinY = std::min(box.MinY, y);
    box.MaxY = std::max(box.MaxY, y);
  }
};

// GetBounds leaves an object without a box at the empty marker; anything else counts as its two
// corners (a circle of negative radius has them crossed).
void AddBounds(TZefObj& o, Accumulator& a) {
  Bounds b;
  o.GetBounds(b.MinX, b.MinY, b.MaxX, b.MaxY);
  if (b.MinX == BigDistance && b.MinY == BigDistance && b.MaxX == -BigDistance && b.MaxY == -BigDistance) return;
  a.Point(b.MinX, b.MinY);
  a.Point(b.MaxX, b.MaxY);
}

// The points each class's Distance measures to, computed as Distance computes them. A segment
// or circle counts by its box: the nearest point Distance finds on it lies inside that box.
void AddPoints(TZefObj& o, Accumulator& a) {
  switch (o.Kind()) {
    case ObjKind::Connect: {
      const auto& e = static_cast<const TZefConnect&>(o);
      a.Point(e.X, e.Y);
      return;
    }
    // Their GetBounds box: a millimetre around the point.
    case ObjKind::Name: return a.Around(static_cast<const TZefName&>(o).X, static_cast<const TZefName&>(o).Y);
    case ObjKind::Text: return a.Around(static_cast<const TZefText&>(o).X, static_cast<const TZefText&>(o).Y);
    case ObjKind::Point: return a.Around(static_cast<const TZefPoint&>(o).X, static_cast<const TZefPoint&>(o).Y);
    case ObjKind::Line: {
      const auto& l = static_cast<const TZefLine&>(o);
      a.Point(l.X1, l.Y1);
      a.Point(l.X2, l.Y2);
      return;
    }
    case ObjKind::Circle: {
      // Outside the ring the nearest point is on it; a negative radius measures beyond the centre.
      const auto& c = static_cast<const TZefCircle&>(o);
      const double r = std::fabs(c.Radius);
      a.Point(c.CX - r, c.CY - r);
      a.Point(c.CX + r, c.CY + r);
      return;
    }
    case ObjKind::FillRect: {
      const auto& r = static_cast<const TZefFillRect&>(o);
      a.Point(r.X1, r.Y1);
      a.Point(r.X2, r.Y2);
      return;
    }
    case ObjKind::FillPoly:
      for (const TZefPoint& v : static_cast<const TZefFillPoly&>(o).Vertices) a.Point(v.X, v.Y);
      return;
    case ObjKind::Straight:
    case ObjKind::Bumper: {
      const auto& s = static_cast<const TZefStraight&>(o);
      a.Point(s.X + std::cos(s.Angle) * s.Length / 2, s.Y + std::sin(s.Angle) * s.Length / 2);
      break;
    }
    case ObjKind::Cross: {
      const auto& s = static_cast<const TZefCross&>(o);
      a.Point(s.X + std::cos(s.Angle) * s.Length / 2, s.Y + std::sin(s.Angle) * s.Length / 2);
      break;
    }
    case ObjKind::Curve: {
      const auto& c = static_cast<const TZefCurve&>(o);
      double ex, ey;
      ArcEnd(c.X, c.Y, c.Angle, c.Radius, c.Sweep, ex, ey);
      a.Point(ex, ey);
      break;
    }
    case ObjKind::Switch:
    case ObjKind::DSwitch: {
      const auto& s = static_cast<const TZefSwitch&>(o);
      double ex, ey;
      ArcEnd(s.X, s.Y, s.Angle, s.Radius, s.Sweep, ex, ey);
      a.Point(ex, ey);
      break;
    }
    case ObjKind::CSwitch: {
      const auto& s = static_cast<const TZefCSwitch&>(o);
      double ex, ey;
      ArcEnd(s.X, s.Y, s.Angle, s.Radius1, s.Sweep1, ex, ey);
      a.Point(ex, ey);
      break;
    }
    case ObjKind::FlexTrack: {
      // Its shape comes from its first two items when both are ends, else from its own fields;
      // the middle it measures to lies between the two.
      const auto& f = static_cast<const TZefFlexTrack&>(o);
      const TZefConnect *e1 = nullptr, *e2 = nullptr;
      if (f.EndItems(e1, e2)) {
        a.Point(e1->X, e1->Y);
        a.Point(e2->X, e2->Y);
      } else {
        a.Point(f.X1, f.Y1);
        a.Point(f.X2, f.Y2);
      }
      break;
    }
    // Only their items are measured.
    case ObjKind::Set:
    case ObjKind::TrackSet:
    case ObjKind::OwnTrack:
    case ObjKind::TurnTabel:
    case ObjKind::MoveTabel: break;
    default:
      // A class this box knows nothing of is measured against every press.
      if (!IsA<TZefSet>(&o)) {
        if (o.Kind() != ObjKind::Obj && o.Kind() != ObjKind::Setting) a.box.finite = false;
        return;
      }
      a.box.finite = false;
      break;
  }
  for (const ObjPtr& item : static_cast<TZefSet&>(o).Items) AddPoints(*item, a);
}

// Below this many objects a scan is as quick as any grid.
constexpr std::size_t kMinGridObjects = 64;
// An object covering more cells than this is tested on its own with every query.
constexpr long kMaxCellsPerObject = 64;
constexpr long kMaxCells = 1L << 22;

float Down(double v) {
  float f = static_cast<float>(v);
  if (static_cast<double>(f) > v) f = std::nextafter(f, -std::numeric_limits<float>::infinity());
  return f;
}
float Up(double v) {
  float f = static_cast<float>(v);
  if (static_cast<double>(f) < v) f = std::nextafter(f, std::numeric_limits<float>::infinity());
  return f;
}

// The column (or row) of v, clamped to the grid: the mapping only ever grows with v, so a box
// that meets a rectangle shares a cell with it even where both lie beyond the grid's border.
int CellOf(double v, double origin, double size, int n) {
  const double c = std::floor((v - origin) / size);
  if (!(c > 0)) return 0;
  if (c >= n - 1) return n - 1;
  return static_cast<int>(c);
}

}  // namespace

PickBox PickBoxOf(TZefObj& o) {
  Accumulator a;
  // Every other class's GetBounds box is that of the points AddPoints takes (a circle's lies
  // within the one taken here, a flexible track's is its shape, taken without GetBounds writing
  // the ends into its fields); a turned sliding table's box holds its corners as well.
  if (o.Kind() == ObjKind::MoveTabel) AddBounds(o, a);
  AddPoints(o, a);
  return a.box;
}

// The box is widened by a little more than the rounding of the distances measured inside it, so
// that an object whose computed distance is within a tolerance is always found.
bool PlanIndex::BoxFor(TZefObj& o, Box& b, bool& always) const {
  const PickBox p = PickBoxOf(o);
  always = !p.finite;
  if (always || p.empty) return false;
  const double mag = std::max({std::fabs(p.MinX), std::fabs(p.MaxX), std::fabs(p.MinY), std::fabs(p.MaxY)});
  const double slack = mag * 1e-9 + 1e-9;
  b = {Down(p.MinX - slack), Down(p.MinY - slack), Up(p.MaxX + slack), Up(p.MaxY + slack)};
  // Beyond what a float holds the grid cannot place it.
  if (!std::isfinite(b.minX) || !std::isfinite(b.minY) || !std::isfinite(b.maxX) || !std::isfinite(b.maxY)) {
    always = true;
    return false;
  }
  return true;
}

void PlanIndex::CellRange(const Box& b, int& cx1, int& cy1, int& cx2, int& cy2) const {
  cx1 = CellOf(b.minX, x0_, cellW_, nx_);
  cx2 = CellOf(b.maxX, x0_, cellW_, nx_);
  cy1 = CellOf(b.minY, y0_, cellH_, ny_);
  cy2 = CellOf(b.maxY, y0_, cellH_, ny_);
}

void PlanIndex::Cover(const Box& b) {
  if (!anyBox_) {
    allMinX_ = b.minX, allMinY_ = b.minY, allMaxX_ = b.maxX, allMaxY_ = b.maxY;
    anyBox_ = true;
    return;
  }
  allMinX_ = std::min<double>(allMinX_, b.minX);
  allMinY_ = std::min<double>(allMinY_, b.minY);
  allMaxX_ = std::max<double>(allMaxX_, b.maxX);
  allMaxY_ = std::max<double>(allMaxY_, b.maxY);
}

double PlanIndex::CellSize() const {
  return nx_ > 0 ? std::max(cellW_, cellH_) : std::numeric_limits<double>::infinity();
}

bool PlanIndex::CoversAll(double x1, double y1, double x2, double y2) const {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  return !anyBox_ || (x1 <= allMinX_ && y1 <= allMinY_ && x2 >= allMaxX_ && y2 >= allMaxY_);
}

void PlanIndex::Build(const OwnedList& plan) {
  ++builds_;
  anyBox_ = false;
  built_ = true;
  size_ = plan.size();
  first_ = plan.empty() ? nullptr : plan.front().get();
  last_ = plan.empty() ? nullptr : plan.back().get();
  objects_.resize(size_);
  boxes_.assign(size_, Box{0, 0, 0, 0});
  large_.clear();
  appended_.clear();
  always_.clear();
  cellStart_.clear();
  cellItems_.clear();
  nx_ = ny_ = 0;

  std::vector<std::uint32_t> boxed;
  boxed.reserve(size_);
  for (std::size_t i = 0; i < size_; ++i) {
    TZefObj* o = plan[i].get();
    objects_[i] = o;
    bool always = false;
    if (BoxFor(*o, boxes_[i], always)) {
      boxed.push_back(static_cast<std::uint32_t>(i));
      Cover(boxes_[i]);
    } else if (always) {
      always_.push_back(static_cast<std::uint32_t>(i));
    }
  }
  if (boxed.size() < kMinGridObjects) {
    large_ = std::move(boxed);
    return;
  }

  // The grid spans the middle 99 % of the objects' centres: a few objects far away must not
  // stretch every cell. What lies outside falls into the border cells.
  std::vector<double> cx(boxed.size()), cy(boxed.size());
  for (std::size_t k = 0; k < boxed.size(); ++k) {
    const Box& b = boxes_[boxed[k]];
    cx[k] = (double{b.minX} + b.maxX) / 2;
    cy[k] = (double{b.minY} + b.maxY) / 2;
  }
  const auto quantile = [](std::vector<double>& v, double q) {
    const auto at = v.begin() + static_cast<std::ptrdiff_t>(q * static_cast<double>(v.size() - 1));
    std::nth_element(v.begin(), at, v.end());
    return *at;
  };
  const double xLo = quantile(cx, 0.005), xHi = quantile(cx, 0.995);
  const double yLo = quantile(cy, 0.005), yHi = quantile(cy, 0.995);
  double w = xHi - xLo, h = yHi - yLo;
  // About two objects a cell.
  const double cells = std::clamp(static_cast<double>(boxed.size()) / 2, 1.0, static_cast<double>(kMaxCells));
  if (!(w > 0) && !(h > 0)) w = h = 1;
  if (!(w > 0)) w = h / cells;
  if (!(h > 0)) h = w / cells;
  const double side = std::sqrt(w * h / cells);
  nx_ = static_cast<int>(std::clamp(std::ceil(w / side), 1.0, 65536.0));
  ny_ = static_cast<int>(std::clamp(std::ceil(h / side), 1.0, 65536.0));
  while (static_cast<long>(nx_) * ny_ > kMaxCells) {
    nx_ = std::max(1, nx_ / 2);
    ny_ = std::max(1, ny_ / 2);
  }
  x0_ = xLo;
  y0_ = yLo;
  cellW_ = w / nx_;
  cellH_ = h / ny_;
  if (!(cellW_ > 0) || !std::isfinite(cellW_)) cellW_ = 1;
  if (!(cellH_ > 0) || !std::isfinite(cellH_)) cellH_ = 1;

  const std::size_t cellCount = static_cast<std::size_t>(nx_) * static_cast<std::size_t>(ny_);
  cellStart_.assign(cellCount + 1, 0);
  std::vector<std::uint32_t> gridded;
  gridded.reserve(boxed.size());
  for (std::uint32_t i : boxed) {
    int x1, y1, x2, y2;
    CellRange(boxes_[i], x1, y1, x2, y2);
    if (static_cast<long>(x2 - x1 + 1) * (y2 - y1 + 1) > kMaxCellsPerObject) {
      large_.push_back(i);
      continue;
    }
    gridded.push_back(i);
    for (int y = y1; y <= y2; ++y)
      for (int x = x1; x <= x2; ++x) ++cellStart_[static_cast<std::size_t>(y) * nx_ + x + 1];
  }
  for (std::size_t c = 0; c < cellCount; ++c) cellStart_[c + 1] += cellStart_[c];
  cellItems_.resize(cellStart_[cellCount]);
  std::vector<std::uint32_t> fill(cellStart_.begin(), cellStart_.end() - 1);
  for (std::uint32_t i : gridded) {
    int x1, y1, x2, y2;
    CellRange(boxes_[i], x1, y1, x2, y2);
    for (int y = y1; y <= y2; ++y)
      for (int x = x1; x <= x2; ++x) cellItems_[fill[static_cast<std::size_t>(y) * nx_ + x]++] = i;
  }
}

void PlanIndex::Append(const OwnedList& plan, std::size_t from) {
  for (std::size_t i = from; i < plan.size(); ++i) {
    TZefObj* o = plan[i].get();
    objects_.push_back(o);
    boxes_.push_back(Box{0, 0, 0, 0});
    bool always = false;
    if (BoxFor(*o, boxes_.back(), always)) {
      appended_.push_back(static_cast<std::uint32_t>(i));
      Cover(boxes_.back());
    } else if (always) {
      always_.push_back(static_cast<std::uint32_t>(i));
    }
  }
  size_ = plan.size();
  if (size_ > 0) {
    first_ = plan.front().get();
    last_ = plan.back().get();
  }
}

bool PlanIndex::NeedsBuild(const OwnedList& plan, std::uint64_t generation) const {
  const bool same = built_ && generation == generation_ && plan.size() >= size_ &&
                    (size_ == 0 || (plan.front().get() == first_ && plan[size_ - 1].get() == last_));
  return !same || appended_.size() + (plan.size() - size_) > 256 + size_ / 8;
}

void PlanIndex::Sync(const OwnedList& plan, std::uint64_t generation) {
  const bool same = built_ && generation == generation_ && plan.size() >= size_ &&
                    (size_ == 0 || (plan.front().get() == first_ && plan[size_ - 1].get() == last_));
  generation_ = generation;
  if (!same) {
    Build(plan);
    return;
  }
  if (plan.size() == size_) return;
  // Appended objects are tested one by one until there are enough of them to pay for a rebuild.
  if (appended_.size() + (plan.size() - size_) > 256 + size_ / 8)
    Build(plan);
  else
    Append(plan, size_);
}

void PlanIndex::Query(const OwnedList& plan, std::uint64_t generation, double x1, double y1, double x2, double y2,
                      std::vector<std::uint32_t>& out) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  for (int attempt = 0; attempt < 2; ++attempt) {
    Sync(plan, generation);
    out.clear();
    const auto meets = [&](std::uint32_t i) {
      const Box& b = boxes_[i];
      return b.minX <= x2 && b.maxX >= x1 && b.minY <= y2 && b.maxY >= y1;
    };
    if (nx_ > 0 && x1 <= x2 && y1 <= y2) {
      const int cx1 = CellOf(x1, x0_, cellW_, nx_), cx2 = CellOf(x2, x0_, cellW_, nx_);
      const int cy1 = CellOf(y1, y0_, cellH_, ny_), cy2 = CellOf(y2, y0_, cellH_, ny_);
      for (int y = cy1; y <= cy2; ++y) {
        const std::size_t row = static_cast<std::size_t>(y) * nx_;
        for (std::uint32_t k = cellStart_[row + cx1]; k < cellStart_[row + cx2 + 1]; ++k)
          if (meets(cellItems_[k])) out.push_back(cellItems_[k]);
      }
    }
    for (std::uint32_t i : large_)
      if (meets(i)) out.push_back(i);
    for (std::uint32_t i : appended_)
      if (meets(i)) out.push_back(i);
    out.insert(out.end(), always_.begin(), always_.end());
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    // What stands at each found place must be what was filed there; otherwise the list was
    // changed behind the index's back and it is built again.
    bool stale = false;
    for (std::uint32_t i : out)
      if (i >= plan.size() || plan[i].get() != objects_[i]) {
        stale = true;
        break;
      }
    if (!stale) return;
    built_ = false;
  }
}

}  // namespace zefkon
