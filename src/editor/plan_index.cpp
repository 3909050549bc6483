// The grid over the plan objects' boxes behind picking, connecting and the rubber band.
#include "editor/plan_index.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <exception>
#include <limits>
#include <thread>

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

// The next float towards minus (down) or plus infinity from f, which is not a NaN. A float's bits
// count up with its magnitude; stepping them is what nextafter does, without the call.
float NextFloat(float f, bool down) {
  if (f == 0) return down ? -std::numeric_limits<float>::denorm_min() : std::numeric_limits<float>::denorm_min();
  auto u = std::bit_cast<std::uint32_t>(f);
  u = (f > 0) == down ? u - 1 : u + 1;
  return std::bit_cast<float>(u);
}
float Down(double v) {
  float f = static_cast<float>(v);
  if (static_cast<double>(f) > v) f = NextFloat(f, true);
  return f;
}
float Up(double v) {
  float f = static_cast<float>(v);
  if (static_cast<double>(f) < v) f = NextFloat(f, false);
  return f;
}

// The column (or row) of v, clamped to the grid, for cells perCell to the unit: the mapping only
// ever grows with v, so a box that meets a rectangle shares a cell with it even where both lie
// beyond the grid's border. (Above zero, truncation is the floor.)
int CellOf(double v, double origin, double perCell, int n) {
  const double c = (v - origin) * perCell;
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

namespace {

// How a plan object shows when it is smaller than a pixel: a track as the colour of the end drawn
// last (ends are drawn over the rails), or of its layer when it has none. Anything else is always
// drawn as it is.
std::uint8_t LookOf(const TZefObj& o) {
  const auto* set = AsA<TZefSet>(&o);
  if (!set) return 0;
  const int n = set->Layer;
  std::uint8_t look = n >= 1 && n <= 8 ? static_cast<std::uint8_t>(n) : std::uint8_t{kLookOddLayer};
  if (!IsA<TZefTrackSet>(set) || look == kLookOddLayer) return look;
  std::uint8_t dot = kLookDotLayer;
  for (const ObjPtr& item : set->Items) {
    if (const auto* e = AsA<TZefConnect>(item.get())) dot = e->Partner ? kLookDotRed : kLookDotGreen;
    // Names, texts and drawings inside a track are drawn as they are.
    else if (!IsA<TZefConnect>(item.get()) && item->Kind() != ObjKind::Name)
      return look;
  }
  return static_cast<std::uint8_t>(look | dot);
}

std::uint64_t CellKey(int cx, int cy) { return (static_cast<std::uint64_t>(cy) << 32) | static_cast<std::uint32_t>(cx); }

}  // namespace

namespace {

// How far an object's drawing leaves the box of its points, so that the window's drawing finds
// it wherever it reaches into view: an arc bulges beyond its ends, a flexible track may bend as
// far as half the distance between its ends, a text's letters reach beyond its point.
double Bulge(const TZefObj& o) {
  const auto arc = [](double r, double sweep) {
    const double half = std::fabs(sweep) / 2;
    return half < kPi / 2 ? std::fabs(r) * (1 - std::cos(half)) : 2 * std::fabs(r);
  };
  switch (o.Kind()) {
    case ObjKind::Curve: {
      const auto& c = static_cast<const TZefCurve&>(o);
      return arc(c.Radius, c.Sweep);
    }
    case ObjKind::Switch:
    case ObjKind::DSwitch: {
      const auto& s = static_cast<const TZefSwitch&>(o);
      return arc(s.Radius, s.Sweep);
    }
    case ObjKind::CSwitch: {
      const auto& s = static_cast<const TZefCSwitch&>(o);
      return std::max(arc(s.Radius1, s.Sweep1), arc(s.Radius2, s.Sweep2));
    }
    case ObjKind::FlexTrack: {
      const auto& f = static_cast<const TZefFlexTrack&>(o);
      return std::hypot(f.X2 - f.X1, f.Y2 - f.Y1) / 2;
    }
    default: break;
  }
  // A text reaches as far as its letters: about as wide as they are high, centred on its point.
  double reach = 0;
  if (const auto* t = AsA<TZefText>(&o)) reach = 10 * std::fabs(t->Size) * (static_cast<double>(t->Text.size()) + 1);
  if (const auto* set = AsA<TZefSet>(&o))
    for (const ObjPtr& item : set->Items)
      if (const auto* t = AsA<TZefText>(item.get()))
        reach = std::max(reach, 10 * std::fabs(t->Size) * (static_cast<double>(t->Text.size()) + 1));
  return reach;
}

}  // namespace

// The box is widened by a little more than the rounding of the distances measured inside it, so
// that an object whose computed distance is within a tolerance is always found, and by the bulge
// of an arc, so that drawing finds it where it reaches.
bool PlanIndex::BoxFor(TZefObj& o, SketchBox& b, bool& always) const {
  PickBox p = PickBoxOf(o);
  always = !p.finite;
  if (always || p.empty) return false;
  if (const double bulge = Bulge(o); bulge > 0) {
    p.MinX -= bulge, p.MinY -= bulge, p.MaxX += bulge, p.MaxY += bulge;
  } else if (!(bulge >= 0)) {
    always = true;
    return false;
  }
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

void PlanIndex::CellRange(const SketchBox& b, int& cx1, int& cy1, int& cx2, int& cy2) const {
  cx1 = CellOf(b.minX, x0_, perCellX_, nx_);
  cx2 = CellOf(b.maxX, x0_, perCellX_, nx_);
  cy1 = CellOf(b.minY, y0_, perCellY_, ny_);
  cy2 = CellOf(b.maxY, y0_, perCellY_, ny_);
}

void PlanIndex::Cover(const SketchBox& b) {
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

namespace {

// Runs work(k) for k = 0 .. parts - 1, the first part on the calling thread and each other on a
// thread of its own; where no thread can be started, the caller does that part as well. What a
// part throws (running out of memory) is thrown again on the calling thread once every part is
// over, never left to end the program on a thread of its own.
template <class Work>
void InParts(std::size_t parts, const Work& work) {
  std::vector<std::exception_ptr> failed(parts);
  const auto guarded = [&](std::size_t k) {
    try {
      work(k);
    } catch (...) {
      failed[k] = std::current_exception();
    }
  };
  std::vector<std::thread> helpers;
  helpers.reserve(parts);
  std::vector<char> onCaller(parts, 0);
  for (std::size_t k = 1; k < parts; ++k) {
    try {
      helpers.emplace_back(guarded, k);
    } catch (...) {
      onCaller[k] = 1;
    }
  }
  guarded(0);
  for (std::size_t k = 1; k < parts; ++k)
    if (onCaller[k]) guarded(k);
  for (std::thread& t : helpers) t.join();
  for (const std::exception_ptr& e : failed)
    if (e) std::rethrow_exception(e);
}

}  // namespace

void PlanIndex::Build(const OwnedList& plan) {
  ++builds_;
  ++changes_;
  anyBox_ = false;
  // Built only once the build is through: one cut short (out of memory) is done again by the
  // next query instead of leaving part of the plan unfiled.
  struct MarkBuilt {
    bool& built;
    int failing = std::uncaught_exceptions();
    ~MarkBuilt() { built = std::uncaught_exceptions() == failing; }
  } markBuilt{built_};
  built_ = false;
  size_ = plan.size();
  objects_.resize(size_);
  boxes_.resize(size_);
  looks_.resize(size_);
  state_.resize(size_);
  large_.clear();
  always_.clear();
  dirty_.clear();
  moving_.clear();
  extra_.clear();
  changingMoved_.clear();
  movingWalked_ = movingAnnounced_;
  extraCount_ = 0;
  cellStart_.clear();
  cellItems_.clear();
  nx_ = ny_ = 0;

  // A large plan is built by two threads, each for one half of the list; the halves are joined
  // so that every list and every cell comes out in list order, as one thread would leave them.
  const std::size_t parts = size_ >= 100000 ? 2 : 1;
  struct Part {
    std::size_t from = 0, to = 0, boxed = 0, gridded = 0;
    SketchBox all{};
    bool anyBox = false;
    std::vector<double> cx, cy;          // a sample of the boxes' centres
    std::vector<std::uint32_t> always;   // without a trustworthy box
    std::vector<std::uint32_t> large;    // too big for the grid
    std::vector<std::uint32_t> cursor;   // per cell: its count, then where its next item goes
  };
  std::vector<Part> part(parts);
  for (std::size_t k = 0; k < parts; ++k) {
    part[k].from = size_ * k / parts;
    part[k].to = size_ * (k + 1) / parts;
  }
  // The grid spans the middle 99 % of the objects' centres: a few objects far away must not
  // stretch every cell. What lies outside falls into the border cells. A sample of the centres
  // tells where that is.
  const std::size_t stride = std::max<std::size_t>(1, size_ / 65536);

  InParts(parts, [&](std::size_t k) {
    Part& p = part[k];
    p.cx.reserve((p.to - p.from) / stride + 1);
    p.cy.reserve((p.to - p.from) / stride + 1);
    for (std::size_t i = p.from; i < p.to; ++i) {
      TZefObj* o = plan[i].get();
      objects_[i] = o;
      bool always = false;
      SketchBox& b = boxes_[i];
      if (BoxFor(*o, b, always)) {
        looks_[i] = LookOf(*o);
        state_[i] = 0;
        ++p.boxed;
        if (!p.anyBox) {
          p.all = b;
          p.anyBox = true;
        } else {
          p.all = {std::min(p.all.minX, b.minX), std::min(p.all.minY, b.minY), std::max(p.all.maxX, b.maxX),
                   std::max(p.all.maxY, b.maxY)};
        }
        if (i % stride == 0) {
          p.cx.push_back((double{b.minX} + b.maxX) / 2);
          p.cy.push_back((double{b.minY} + b.maxY) / 2);
        }
        continue;
      }
      b = SketchBox{0, 0, 0, 0};
      // Objects without a box of any kind are drawn as they are and offered to every search
      // (an empty set, a table without ends); only settings objects have nothing at all.
      state_[i] = always || (o->Kind() != ObjKind::Setting && o->Kind() != ObjKind::Obj) ? kAlways : kNoBox;
      looks_[i] = static_cast<std::uint8_t>(LookOf(*o) & kLookLayerMask) | kLookUntrusted;
      if (state_[i] == kAlways) p.always.push_back(static_cast<std::uint32_t>(i));
    }
  });
  std::size_t boxed = 0;
  std::vector<double> cx, cy;
  cx.reserve(size_ / stride + 1);
  cy.reserve(size_ / stride + 1);
  for (Part& p : part) {
    boxed += p.boxed;
    if (p.anyBox) Cover(p.all);
    always_.insert(always_.end(), p.always.begin(), p.always.end());
    cx.insert(cx.end(), p.cx.begin(), p.cx.end());
    cy.insert(cy.end(), p.cy.begin(), p.cy.end());
  }
  griddedAtBuild_ = 0;
  if (boxed < kMinGridObjects) {
    for (std::uint32_t i = 0; i < size_; ++i)
      if (state_[i] == 0) {
        state_[i] = kLarge;
        large_.push_back(i);
      }
    return;
  }

  if (cx.empty()) {
    const SketchBox& b = boxes_[static_cast<std::size_t>(std::find(state_.begin(), state_.end(), 0) - state_.begin())];
    cx.push_back((double{b.minX} + b.maxX) / 2);
    cy.push_back((double{b.minY} + b.maxY) / 2);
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
  const double cells = std::clamp(static_cast<double>(boxed) / 2, 1.0, static_cast<double>(kMaxCells));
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
  perCellX_ = 1 / cellW_;
  perCellY_ = 1 / cellH_;

  // Each half counts its objects per cell; the counts give every cell its start and each half
  // its place within the cell (the first half's objects before the second's); then each half
  // fills its places in list order.
  const std::size_t cellCount = static_cast<std::size_t>(nx_) * static_cast<std::size_t>(ny_);
  InParts(parts, [&](std::size_t k) {
    Part& p = part[k];
    p.cursor.assign(cellCount, 0);
    for (std::size_t i = p.from; i < p.to; ++i) {
      if (state_[i] != 0) continue;
      int x1, y1, x2, y2;
      CellRange(boxes_[i], x1, y1, x2, y2);
      if (static_cast<long>(x2 - x1 + 1) * (y2 - y1 + 1) > kMaxCellsPerObject) {
        p.large.push_back(static_cast<std::uint32_t>(i));
        state_[i] = kLarge;
        continue;
      }
      state_[i] = kInGrid;
      ++p.gridded;
      for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x) ++p.cursor[static_cast<std::size_t>(y) * nx_ + x];
    }
  });
  cellStart_.resize(cellCount + 1);
  std::uint32_t at = 0;
  for (std::size_t c = 0; c < cellCount; ++c) {
    cellStart_[c] = at;
    for (Part& p : part) at += std::exchange(p.cursor[c], at);
  }
  cellStart_[cellCount] = at;
  cellItems_.resize(at);
  for (Part& p : part) {
    large_.insert(large_.end(), p.large.begin(), p.large.end());
    griddedAtBuild_ += p.gridded;
  }
  InParts(parts, [&](std::size_t k) {
    Part& p = part[k];
    for (std::size_t i = p.from; i < p.to; ++i) {
      if (state_[i] != kInGrid) continue;
      int x1, y1, x2, y2;
      CellRange(boxes_[i], x1, y1, x2, y2);
      for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x) cellItems_[p.cursor[static_cast<std::size_t>(y) * nx_ + x]++] = static_cast<std::uint32_t>(i);
    }
  });
}

void PlanIndex::Unfile(std::uint32_t i) {
  const std::uint8_t st = state_[i];
  if (st & kInExtra) {
    int x1, y1, x2, y2;
    CellRange(boxes_[i], x1, y1, x2, y2);
    for (int y = y1; y <= y2; ++y)
      for (int x = x1; x <= x2; ++x) {
        auto cell = extra_.find(CellKey(x, y));
        if (cell == extra_.end()) continue;
        std::erase(cell->second, i);
        if (cell->second.empty()) extra_.erase(cell);
        --extraCount_;
      }
  }
  if (st & kLarge) std::erase(large_, i);
  if (st & kAlways) std::erase(always_, i);
  // A place in the built grid stays: queries test the box, which is the object's current one.
  state_[i] = static_cast<std::uint8_t>(st & (kInGrid | kDirty));
}

void PlanIndex::File(std::uint32_t i) {
  TZefObj& o = const_cast<TZefObj&>(*objects_[i]);
  bool always = false;
  SketchBox b{0, 0, 0, 0};
  const std::uint8_t keep = state_[i] & (kInGrid | kDirty);
  if (!BoxFor(o, b, always)) {
    boxes_[i] = b;
    looks_[i] = static_cast<std::uint8_t>(LookOf(o) & kLookLayerMask) | kLookUntrusted;
    if (always || (o.Kind() != ObjKind::Setting && o.Kind() != ObjKind::Obj)) {
      always_.push_back(i);
      state_[i] = keep | kAlways;
    } else {
      state_[i] = keep | kNoBox;
    }
    return;
  }
  boxes_[i] = b;
  looks_[i] = LookOf(o);
  Cover(b);
  int x1, y1, x2, y2;
  if (nx_ > 0) CellRange(b, x1, y1, x2, y2);
  if (nx_ == 0 || static_cast<long>(x2 - x1 + 1) * (y2 - y1 + 1) > kMaxCellsPerObject) {
    large_.push_back(i);
    state_[i] = keep | kLarge;
    return;
  }
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) {
      extra_[CellKey(x, y)].push_back(i);
      ++extraCount_;
    }
  state_[i] = keep | kInExtra;
}

void PlanIndex::Append(const OwnedList& plan, std::size_t from) {
  ++changes_;
  objects_.resize(plan.size());
  boxes_.resize(plan.size(), SketchBox{0, 0, 0, 0});
  looks_.resize(plan.size(), 0);
  state_.resize(plan.size(), 0);
  for (std::size_t i = from; i < plan.size(); ++i) {
    objects_[i] = plan[i].get();
    File(static_cast<std::uint32_t>(i));
  }
  size_ = plan.size();
}

// The places of the objects that stayed are carried over from the old list to the new one: both
// hold them in the same order, and whatever stands in only one of them was announced as moving.
// False when the lists disagree otherwise (the list was changed without a word).
bool PlanIndex::Restructure(const OwnedList& plan) {
  ++changes_;
  const std::size_t n = size_, m = plan.size();
  std::vector<std::uint32_t> to(n, kDead);
  std::vector<std::uint32_t> fresh;
  std::unordered_set<const TZefObj*> wasDirty, processed;
  std::size_t i = 0, j = 0;
  while (i < n || j < m) {
    if (i < n && j < m && objects_[i] == plan[j].get()) {
      to[i++] = static_cast<std::uint32_t>(j++);
      continue;
    }
    if (i < n && moving_.count(objects_[i])) {
      if (state_[i] & kDirty) wasDirty.insert(objects_[i]);
      processed.insert(objects_[i]);
      ++i;
      continue;
    }
    if (j < m && (i == n || moving_.count(plan[j].get()))) {
      processed.insert(plan[j].get());
      fresh.push_back(static_cast<std::uint32_t>(j++));
      continue;
    }
    return false;
  }
  // The old slots that left go out of every list and cell; the rest take their new numbers.
  for (std::uint32_t k = 0; k < n; ++k)
    if (to[k] == kDead) Unfile(k);
  const auto renumber = [&](std::vector<std::uint32_t>& v) {
    std::size_t w = 0;
    for (std::uint32_t k : v)
      if (k != kDead && to[k] != kDead) v[w++] = to[k];
    v.resize(w);
  };
  for (std::uint32_t& k : cellItems_)
    if (k != kDead) k = to[k];
  for (auto& [key, cell] : extra_) renumber(cell);
  renumber(large_);
  renumber(always_);
  renumber(dirty_);
  Slots<const TZefObj*> objects(m, nullptr);
  Slots<SketchBox> boxes(m, SketchBox{0, 0, 0, 0});
  Slots<std::uint8_t> looks(m, 0), state(m, 0);
  for (std::size_t k = 0; k < n; ++k)
    if (to[k] != kDead) {
      objects[to[k]] = objects_[k];
      boxes[to[k]] = boxes_[k];
      looks[to[k]] = looks_[k];
      state[to[k]] = state_[k];
    }
  objects_ = std::move(objects);
  boxes_ = std::move(boxes);
  looks_ = std::move(looks);
  state_ = std::move(state);
  size_ = m;
  for (std::uint32_t k : fresh) {
    objects_[k] = plan[k].get();
    File(k);
    if (wasDirty.count(objects_[k]) || changingMoved_.count(objects_[k])) {
      state_[k] |= kDirty;
      looks_[k] |= kLookUntrusted;
      dirty_.push_back(k);
    }
  }
  std::sort(dirty_.begin(), dirty_.end());
  // What is announced but still stands where it stood may yet move within this edit.
  for (const TZefObj* o : processed) moving_.erase(o);
  movingWalked_ = movingAnnounced_;
  return true;
}

bool PlanIndex::NeedsBuild(const OwnedList& plan, std::uint64_t generation) const {
  (void)plan;
  return !built_ || generation != generation_;
}

bool PlanIndex::StartsAsBefore(const OwnedList& plan) const {
  return plan.size() >= size_ &&
         (size_ == 0 || (plan.front().get() == objects_.front() && plan[size_ - 1].get() == objects_[size_ - 1]));
}

void PlanIndex::Sync(const OwnedList& plan, std::uint64_t generation) {
  if (!built_ || generation != generation_) {
    generation_ = generation;
    Build(plan);
    return;
  }
  const bool prefix = StartsAsBefore(plan);
  if (!prefix || movingAnnounced_ != movingWalked_) {
    if (!Restructure(plan)) Build(plan);
  } else if (plan.size() > size_) {
    Append(plan, size_);
  }
  // Filed one by one the objects would soon outnumber what the grid was built for (a plan that
  // grew from a few pieces, or far beyond its old extent): then the grid is laid out anew.
  if (nx_ == 0 ? large_.size() > 2 * kMinGridObjects : extraCount_ > 4 * griddedAtBuild_ + 65536) Build(plan);
}

std::uint32_t PlanIndex::SlotOf(const TZefObj* o) {
  const auto at = [&](std::uint32_t i) { return i != kDead && i < size_ && objects_[i] == o; };
  SketchBox b;
  bool always = false;
  if (BoxFor(const_cast<TZefObj&>(*o), b, always) && nx_ > 0) {
    int x1, y1, x2, y2;
    CellRange(b, x1, y1, x2, y2);
    for (int y = y1; y <= y2; ++y)
      for (int x = x1; x <= x2; ++x) {
        const std::size_t c = static_cast<std::size_t>(y) * nx_ + x;
        for (std::uint32_t k = cellStart_[c]; k < cellStart_[c + 1]; ++k)
          if (at(cellItems_[k])) return cellItems_[k];
        if (auto cell = extra_.find(CellKey(x, y)); cell != extra_.end())
          for (std::uint32_t k : cell->second)
            if (at(k)) return k;
      }
  }
  for (const auto* list : {&large_, &always_, &dirty_})
    for (std::uint32_t k : *list)
      if (at(k)) return k;
  // Not where its box says: looked for through the whole list.
  ++searches_;
  for (std::uint32_t k = 0; k < size_; ++k)
    if (objects_[k] == o) return k;
  return kDead;
}

void PlanIndex::Changing(const OwnedList& plan, std::uint64_t generation, const TZefObj* o) {
  if (!o || !built_ || generation != generation_) return;  // the next query builds it anyway
  if (moving_.count(o)) {
    // Filed anew where it ends up, as being changed.
    changingMoved_.insert(o);
    return;
  }
  // Appended objects are filed first; a list changing its order in the middle of the edit is
  // walked only when it is next searched or settled (the slot found here is carried over).
  if (StartsAsBefore(plan) && plan.size() > size_ && movingAnnounced_ == movingWalked_) Append(plan, size_);
  const std::uint32_t i = SlotOf(o);
  if (i == kDead || (state_[i] & kDirty)) return;
  state_[i] |= kDirty;
  looks_[i] |= kLookUntrusted;
  dirty_.push_back(i);
  ++changes_;
}

void PlanIndex::Moving(const TZefObj* o) {
  if (built_ && o && moving_.insert(o).second) ++movingAnnounced_;
}

void PlanIndex::Settle(const OwnedList& plan, std::uint64_t generation) {
  if (!built_ || generation != generation_) return;
  Sync(plan, generation);
  if (!built_ || generation != generation_) return;
  if (!dirty_.empty()) ++changes_;
  for (std::uint32_t i : dirty_) {
    if (i >= size_ || !(state_[i] & kDirty)) continue;
    Unfile(i);
    state_[i] &= static_cast<std::uint8_t>(~kDirty);
    File(i);
  }
  dirty_.clear();
  moving_.clear();
  changingMoved_.clear();
}

bool PlanIndex::Query(const OwnedList& plan, std::uint64_t generation, double x1, double y1, double x2, double y2,
                      std::vector<std::uint32_t>& out, std::size_t most) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  // A query cut short (out of memory) leaves no object marked as taken for the next one.
  struct ClearMarks {
    std::vector<std::uint64_t>& marks;
    int failing = std::uncaught_exceptions();
    ~ClearMarks() {
      if (std::uncaught_exceptions() != failing) std::fill(marks.begin(), marks.end(), 0);
    }
  } clearMarks{marks_};
  for (int attempt = 0; attempt < 2; ++attempt) {
    Sync(plan, generation);
    out.clear();
    // Each object is taken once, as it is first met: a bit per slot says it was (the bits are
    // all clear between queries).
    if (marks_.size() != (size_ + 63) / 64) marks_.assign((size_ + 63) / 64, 0);
    const auto take = [&](std::uint32_t i) {
      std::uint64_t& word = marks_[i >> 6];
      const std::uint64_t bit = std::uint64_t{1} << (i & 63);
      if (!(word & bit)) {
        word |= bit;
        out.push_back(i);
      }
    };
    const auto unmark = [&] {
      for (std::uint32_t i : out) marks_[i >> 6] = 0;
    };
    const auto meets = [&](std::uint32_t i) {
      const SketchBox& b = boxes_[i];
      return b.minX <= x2 && b.maxX >= x1 && b.minY <= y2 && b.maxY >= y1;
    };
    // A cell entry whose object was filed anew since the build is left to the extra cells, and
    // one whose object is being changed to the dirty list.
    const auto gridded = [&](std::uint32_t i) { return i != kDead && state_[i] == kInGrid && meets(i); };
    const auto filed = [&](std::uint32_t i) { return !(state_[i] & kDirty) && meets(i); };
    bool over = false;
    if (nx_ > 0 && x1 <= x2 && y1 <= y2) {
      const int cx1 = CellOf(x1, x0_, perCellX_, nx_), cx2 = CellOf(x2, x0_, perCellX_, nx_);
      const int cy1 = CellOf(y1, y0_, perCellY_, ny_), cy2 = CellOf(y2, y0_, perCellY_, ny_);
      for (int y = cy1; y <= cy2 && !over; ++y) {
        const std::size_t row = static_cast<std::size_t>(y) * nx_;
        for (std::uint32_t k = cellStart_[row + cx1]; k < cellStart_[row + cx2 + 1]; ++k)
          if (gridded(cellItems_[k])) take(cellItems_[k]);
        over = out.size() > most;
      }
      if (extraCount_ > 0 && !over) {
        const long span = static_cast<long>(cx2 - cx1 + 1) * (cy2 - cy1 + 1);
        const auto takeCell = [&](const std::vector<std::uint32_t>& cell) {
          for (std::uint32_t k : cell)
            if (filed(k)) take(k);
        };
        if (static_cast<std::size_t>(span) <= extra_.size()) {
          for (int y = cy1; y <= cy2; ++y)
            for (int x = cx1; x <= cx2; ++x)
              if (auto cell = extra_.find(CellKey(x, y)); cell != extra_.end()) takeCell(cell->second);
        } else {
          for (const auto& [key, cell] : extra_) {
            const int cx = static_cast<int>(key & 0xFFFFFFFFu), cy = static_cast<int>(key >> 32);
            if (cx >= cx1 && cx <= cx2 && cy >= cy1 && cy <= cy2) takeCell(cell);
          }
        }
      }
    }
    for (std::uint32_t i : large_)
      if (filed(i)) take(i);
    for (std::uint32_t i : always_) take(i);
    for (std::uint32_t i : dirty_) take(i);
    if (over || out.size() > most) {
      unmark();
      out.clear();
      return false;
    }
    // In list order: large answers (most of the plan in view) read back from the bits, which
    // clears them on the way; small ones sorted.
    if (out.size() > size_ / 16 && out.size() > 4096) {
      out.clear();
      for (std::size_t w = 0; w < marks_.size(); ++w) {
        for (std::uint64_t bits = marks_[w]; bits; bits &= bits - 1)
          out.push_back(static_cast<std::uint32_t>(w * 64 + static_cast<unsigned>(__builtin_ctzll(bits))));
        marks_[w] = 0;
      }
    } else {
      unmark();
      std::sort(out.begin(), out.end());
    }
    // What stands at each found place must be what was filed there; otherwise the list was
    // changed behind the index's back and it is built again.
    bool stale = false;
    for (std::uint32_t i : out)
      if (i >= plan.size() || plan[i].get() != objects_[i]) {
        stale = true;
        break;
      }
    if (!stale) return true;
    built_ = false;
  }
  return true;
}

}  // namespace zefkon
