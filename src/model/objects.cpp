// The plan object base classes, the settings object and the reference lists.
#include "model/objects.h"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <new>

#include "model/connect.h"
#include "model/drawing.h"
#include "model/record.h"
#include "model/view.h"

namespace zefkon {

namespace {

// Parent of each kind; Obj is its own root.
constexpr ObjKind kParent[] = {
    ObjKind::Obj,       // Obj
    ObjKind::Obj,       // Set
    ObjKind::Set,       // TrackSet
    ObjKind::TrackSet,  // Straight
    ObjKind::Straight,  // Bumper
    ObjKind::TrackSet,  // Curve
    ObjKind::TrackSet,  // Switch
    ObjKind::Switch,    // DSwitch
    ObjKind::TrackSet,  // CSwitch
    ObjKind::TrackSet,  // Cross
    ObjKind::TrackSet,  // OwnTrack
    ObjKind::OwnTrack,  // TurnTabel
    ObjKind::OwnTrack,  // MoveTabel
    ObjKind::TrackSet,  // FlexTrack
    ObjKind::Set,       // Setting
    ObjKind::Obj,       // Connect
    ObjKind::Obj,       // Name
    ObjKind::Obj,       // Text
    ObjKind::Obj,       // Line
    ObjKind::Obj,       // Point
    ObjKind::Obj,       // Circle
    ObjKind::Obj,       // FillRect
    ObjKind::Obj,       // FillPoly
};

// Indexed like kParent by the kind's numeric value; both tables must list the kinds in the ObjKind
// order.
constexpr const char* kNames[] = {
    "TZefObj",       "TZefSet",       "TZefTrackSet", "TZefStraight", "TZefBumper",   "TZefCurve",
    "TZefSwitch",    "TZefDSwitch",   "TZefCSwitch",  "TZefCross",    "TZefOwnTrack", "TZefTurnTabel",
    "TZefMoveTabel", "TZefFlexTrack", "TZefSetting",  "TZefConnect",  "TZefName",     "TZefText",
    "TZefLine",      "TZefPoint",     "TZefCircle",   "TZefFillRect", "TZefFillPoly",
};

// Identifiers start at 1 so that 0 can stand for "no object" in files.
std::atomic<std::uint32_t> gNextHandle{1};

}  // namespace

bool KindIsA(ObjKind kind, ObjKind base) {
  // Every kind is an Obj. Otherwise it walks up the parents: KindIsA(Bumper, TrackSet) goes
  // Bumper, Straight, TrackSet and returns true, while KindIsA(Curve, Switch) reaches Obj and
  // returns false.
  if (base == ObjKind::Obj) return true;
  for (;;) {
    if (kind == base) return true;
    if (kind == ObjKind::Obj) return false;
    kind = kParent[static_cast<int>(kind)];
  }
}

// There is no range check, so kind must be one of the listed values.
const char* KindName(ObjKind kind) { return kNames[static_cast<int>(kind)]; }

namespace {

#if defined(__SANITIZE_ADDRESS__)
#define ZEFKON_POOLED 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZEFKON_POOLED 0
#endif
#endif
#ifndef ZEFKON_POOLED
#define ZEFKON_POOLED 1
#endif

// Free lists per 16-byte size class, refilled from chunks. Blocks are
// reused, never returned: a plan that is closed leaves its memory for the next.
// Under AddressSanitizer every object goes to the general heap so that the
// sanitizer sees each one.
class ObjectPool {
 public:
  // Sizes round up to 16-byte classes; class 32 and above (over 496 bytes) goes to the general
  // heap. Chunks are 4 MiB.
  static constexpr std::size_t kGranule = 16, kClasses = 32, kChunk = 4u << 20;

  void* Allocate(std::size_t size) {
    // Example: 72 bytes gives class 5, an 80-byte block, and live_ grows by 80.
    const std::size_t c = (size + kGranule - 1) / kGranule;
    if (c >= kClasses) return ::operator new(size);
    live_ += c * kGranule;
    // A freed block of the same class is reused first; its first word holds the list link.
    if (Block* b = free_[c]) {
      free_[c] = b->next;
      // The list runs through memory the last plan left, long out of the cache: fetching
      // the next block's first two lines (most of a piece) now lets their misses overlap with
      // filling this one.
      __builtin_prefetch(b->next, 1);
      __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(b->next) + 64), 1);
      return b;
    }
    const std::size_t bytes = c * kGranule;
    // A fresh chunk leaves whatever remained of the old one unused.
    if (left_ < bytes) NewChunk();
    void* p = cursor_;
    cursor_ += bytes;
    left_ -= bytes;
    return p;
  }

  // size must be the one given to Allocate so the block returns to its class; the sized operator
  // delete supplies it. A block released on another thread joins that thread's lists.
  void Release(void* p, std::size_t size) noexcept {
    const std::size_t c = (size + kGranule - 1) / kGranule;
    if (c >= kClasses) {
      ::operator delete(p);
      return;
    }
    live_ -= c * kGranule;
    auto* b = static_cast<Block*>(p);
    b->next = free_[c];
    free_[c] = b;
  }

  std::size_t Live() const { return live_; }

 private:
  struct Block {
    Block* next;
  };

  // Chunks come straight from the system, whole large pages on a large-page boundary:
  // filling memory page by page costs a fault for every 4 KiB, and those faults are most of
  // what the first read of a plan in a fresh process pays. Only touched pages take memory.
  void NewChunk() {
    void* mapped = ::mmap(nullptr, kChunk + kLargePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    char* p = static_cast<char*>(mapped);
    // One extra large page is mapped and then trimmed so the chunk starts on a 2 MiB boundary.
    // Example: if mmap returns an address 4 KiB past a boundary, head is 2 MiB - 4 KiB; that much
    // is unmapped in front and the remaining 4 KiB behind the chunk.
    const std::size_t head = (kLargePage - reinterpret_cast<std::uintptr_t>(p) % kLargePage) % kLargePage;
    if (head > 0) ::munmap(p, head);
    // When the mapping was already aligned, head is 0 and the whole extra page behind the chunk is
    // unmapped.
    if (kLargePage > head) ::munmap(p + head + kChunk, kLargePage - head);
    p += head;
#ifdef MADV_HUGEPAGE
    ::madvise(p, kChunk, MADV_HUGEPAGE);
#endif
    cursor_ = p;
    left_ = kChunk;
  }
  static constexpr std::size_t kLargePage = 2u << 20;

  // free_[c] heads the list of freed blocks of c * 16 bytes.
  Block* free_[kClasses] = {};
  // Bytes of pooled objects now alive, counted at their rounded size; objects on the general heap
  // are not counted.
  std::size_t live_ = 0;
  // cursor_ and left_ describe the untouched tail of the current chunk; both start empty, so the
  // first allocation maps a chunk.
  char* cursor_ = nullptr;
  std::size_t left_ = 0;
};

// One pool per thread, never destroyed, so objects that outlive their thread
// (or static objects destroyed after it) still have somewhere to go.
ObjectPool& Pool() {
  // The pointer is thread_local, so each thread has its own pool, and the pool is heap-allocated
  // and never deleted.
  thread_local ObjectPool* pool = new ObjectPool;
  return *pool;
}

}  // namespace

// Reports only the calling thread's pool.
std::size_t PooledObjectBytes() { return Pool().Live(); }

void* TZefObj::operator new(std::size_t size) {
  // With ZEFKON_POOLED set to 0, the pool is never touched.
  if constexpr (ZEFKON_POOLED) return Pool().Allocate(size);
  return ::operator new(size);
}

void TZefObj::operator delete(void* p, std::size_t size) noexcept {
  if (!p) return;
  if constexpr (ZEFKON_POOLED)
    Pool().Release(p, size);
  else
    ::operator delete(p);
}

std::uint32_t TZefObj::NextHandle() {
  // Relaxed ordering suffices because only the uniqueness of the number matters. After the counter
  // wraps, the 0 it hands out is skipped, so 0 stays free for no object.
  std::uint32_t h = gNextHandle.fetch_add(1, std::memory_order_relaxed);
  if (h == 0) h = gNextHandle.fetch_add(1, std::memory_order_relaxed);
  return h;
}

void TZefObj::WriteRecord(RecordWriter&) const {}
void TZefObj::ReadRecord(RecordReader&) {}
void TZefObj::Draw(TScaleScreen&) {}

void TZefObj::Erase(TScaleScreen& View) {
  // Redraws the object with pen mode White and a white pen and font, then restores the mode and
  // both colours so later drawing is unaffected.
  Canvas& c = *View.GetCanvas();
  const PenMode mode = c.pen.mode;
  const TColor penColor = c.pen.color, fontColor = c.font.color;
  c.pen.mode = PenMode::White;
  c.pen.color = kWhite;
  c.font.color = kWhite;
  Draw(View);
  c.pen.mode = mode;
  c.pen.color = penColor;
  c.font.color = fontColor;
}

void TZefObj::DrawXor(TScaleScreen& View) {
  Canvas& c = *View.GetCanvas();
  const PenMode mode = c.pen.mode;
  // In NotXor mode a second DrawXor with the same geometry undoes the first.
  c.pen.mode = PenMode::NotXor;
  Draw(View);
  c.pen.mode = mode;
}

void TZefObj::MoveBy(double, double) {}
void TZefObj::RotateBy(double, double, double) {}
void TZefObj::MoveVertex(double, double, double, double) {}

// Half the marker's side is 1/200 of the visible width, so a view 1000 units wide gives markers 10
// units across.
double TZefObj::MarkerReach(const TScaleScreen& View) { return std::fabs(View.MaxX - View.MinX) / 200; }

void TZefObj::DrawMarker(TScaleScreen& View, double X, double Y) {
  const double h = MarkerReach(View);
  View.DrawRect(X - h, Y - h, X + h, Y + h);
}

void TZefObj::DrawSelected(TScaleScreen& View) {
  Canvas& c = *View.GetCanvas();
  const Pen saved = c.pen;
  // With the red Xor pen, a second call draws the markers again and so removes them.
  c.pen = Pen{kRed, 1, PenStyle::Solid, PenMode::Xor};
  Bounds b;
  GetBounds(b.MinX, b.MinY, b.MaxX, b.MaxY);
  // A bound still at plus or minus BigDistance means there are no bounds; then neither the markers
  // nor the object are drawn.
  auto real = [](double v) { return v != BigDistance && v != -BigDistance; };
  if (real(b.MinX) && real(b.MinY) && real(b.MaxX) && real(b.MaxY)) {
    DrawMarker(View, b.MinX, b.MinY);
    DrawMarker(View, b.MaxX, b.MinY);
    DrawMarker(View, b.MaxX, b.MaxY);
    DrawMarker(View, b.MinX, b.MaxY);
    Draw(View);
  }
  c.pen = saved;
}

double TZefObj::Distance(TZefObj*& Part, double, double) {
  Part = nullptr;
  return BigDistance;
}

double TZefObj::VertexDistance(double, double) { return BigDistance; }
void TZefObj::GetBounds(double&, double&, double&, double&) {}

bool TZefObj::InsideRect(double X1, double Y1, double X2, double Y2) {
  // Corners may come in any order. The test is strict, so an object touching an edge of the
  // rectangle is not inside.
  if (X1 > X2) std::swap(X1, X2);
  if (Y1 > Y2) std::swap(Y1, Y2);
  Bounds b;
  GetBounds(b.MinX, b.MinY, b.MaxX, b.MaxY);
  // An object without a box (an empty set) lies inside no rectangle; the
  // strict tests alone would find its inverted box inside every one.
  if (b.MinX > b.MaxX || b.MinY > b.MaxY) return false;
  return X1 < b.MinX && X2 > b.MaxX && Y1 < b.MinY && Y2 > b.MaxY;
}

void TZefObj::SetColor(TColor) {}
void TZefObj::SetFillColor(TColor) {}

// --- TZefSet ---------------------------------------------------------------

void TZefSet::WriteSetRecord(RecordWriter& F) const {
  // This field order is the file layout and must match ReadSetRecord; TZefTrackSet appends its own
  // fields after it.
  F.Bool(Visited);
  F.F64(Angle);
  F.Bool(NoSleepers);
  F.I16(Layer);
}

void TZefSet::ReadSetRecord(RecordReader& F) {
  Visited = F.Bool();
  Angle = F.F64();
  NoSleepers = F.Bool();
  Layer = F.I16();
}

void TZefSet::WriteRecord(RecordWriter& F) const { WriteSetRecord(F); }
void TZefSet::ReadRecord(RecordReader& F) { ReadSetRecord(F); }

void TZefSet::Draw(TScaleScreen& View) {
  for (auto& item : Items)
    if (View.ShowNames || !IsA<TZefName>(item.get())) item->Draw(View);
}

void TZefSet::MoveBy(double DX, double DY) {
  for (auto& item : Items) item->MoveBy(DX, DY);
}

void TZefSet::RotateBy(double CX, double CY, double A) {
  // Angle moves against A while the items turn by A.
  Angle -= A;
  for (auto& item : Items) item->RotateBy(CX, CY, A);
}

double TZefSet::Distance(TZefObj*& Part, double X, double Y) {
  double best = BigDistance;
  Part = nullptr;
  for (auto& item : Items) {
    TZefObj* sub = nullptr;
    const double d = item->Distance(sub, X, Y);
    // With <=, the last of several equally near items wins, and Part is that direct item, not the
    // sub-part it reported.
    if (d <= best) {
      best = d;
      Part = item.get();
    }
  }
  return best;
}

void TZefSet::GetBounds(double& MinX, double& MinY, double& MaxX, double& MaxY) {
  // An empty set returns the starting values of Bounds unchanged.
  Bounds box;
  for (auto& item : Items) {
    Bounds b;
    item->GetBounds(b.MinX, b.MinY, b.MaxX, b.MaxY);
    box.Merge(b.MinX, b.MinY, b.MaxX, b.MaxY);
  }
  MinX = box.MinX;
  MinY = box.MinY;
  MaxX = box.MaxX;
  MaxY = box.MaxY;
}

void TZefSet::AddItem(ObjPtr O) {
  // A null pointer is ignored.
  if (O) Items.push_back(std::move(O));
}

int TZefSet::IndexOf(const TZefObj* O) const {
  for (size_t i = 0; i < Items.size(); ++i)
    if (Items[i].get() == O) return static_cast<int>(i);
  return -1;
}

ObjPtr TZefSet::RemoveItem(TZefObj* O) {
  const int i = IndexOf(O);
  // Returns ownership of the removed item, or null if O is not in the set.
  if (i < 0) return nullptr;
  ObjPtr taken = std::move(Items[static_cast<size_t>(i)]);
  Items.erase(Items.begin() + i);
  return taken;
}

void TZefSet::MoveItemBehindEnds(TZefObj* O) {
  const int count = static_cast<int>(Items.size());
  int i = 0;
  while (i < count - 1 && IsA<TZefConnect>(Items[static_cast<size_t>(i)].get())) ++i;
  const int at = IndexOf(O);
  if (at > i) std::rotate(Items.begin() + i, Items.begin() + at, Items.begin() + at + 1);
}

void TZefSet::MoveItemToEnd(TZefObj* O) {
  const int at = IndexOf(O);
  // Example: [A, O, B, C] becomes [A, B, C, O]; an item that is already last or absent stays put.
  if (at >= 0 && at + 1 < static_cast<int>(Items.size()))
    std::rotate(Items.begin() + at, Items.begin() + at + 1, Items.end());
}

std::string TZefSet::GetName() const {
  // Returns the first name item's text, or an empty string when the set has none.
  for (auto& item : Items)
    if (auto* n = AsA<TZefName>(item.get())) return n->Text;
  return {};
}

// --- TZefTrackSet ------------------------------------------------------------

void TZefTrackSet::WriteRecord(RecordWriter& F) const {
  // The set fields come first, then the five track fields in the order ReadRecord reads them.
  WriteSetRecord(F);
  F.F64(SleeperWidth);
  F.F64(SleeperLength);
  F.F64(SleeperSpacing);
  F.F64(TrackWidth);
  F.F64(RailWidth);
}

void TZefTrackSet::ReadRecord(RecordReader& F) {
  ReadSetRecord(F);
  SleeperWidth = F.F64();
  SleeperLength = F.F64();
  SleeperSpacing = F.F64();
  TrackWidth = F.F64();
  RailWidth = F.F64();
}

void TZefTrackSet::InsertItemFirst(ObjPtr O) {
  if (O) Items.insert(Items.begin(), std::move(O));
}

void TZefTrackSet::SetTrackParams(double sw, double sl, double ss, double tw, double rw) {
  SleeperWidth = sw;
  SleeperLength = sl;
  SleeperSpacing = ss;
  TrackWidth = tw;
  RailWidth = rw;
}

double TZefTrackSet::NearestEnd(TZefConnect*& End, double X, double Y) {
  double best = BigDistance;
  End = nullptr;
  for (auto& item : Items)
    if (auto* e = AsA<TZefConnect>(item.get())) {
      TZefObj* sub = nullptr;
      const double d = e->Distance(sub, X, Y);
      // Strict <, so among equally near ends the first in item order is kept, unlike Distance.
      if (d < best) {
        best = d;
        End = e;
      }
    }
  return best;
}

TZefConnect* TZefTrackSet::FirstEnd() const {
  for (auto& item : Items)
    if (auto* e = AsA<TZefConnect>(item.get())) return e;
  return nullptr;
}

TZefConnect* TZefTrackSet::NextEnd(const TZefConnect* E) const {
  // Searches only after E and returns null if E is not an item of this set.
  const int at = IndexOf(E);
  if (at < 0) return nullptr;
  for (size_t i = static_cast<size_t>(at) + 1; i < Items.size(); ++i)
    if (auto* e = AsA<TZefConnect>(Items[i].get())) return e;
  return nullptr;
}

TZefConnect* TZefTrackSet::FirstFreeEnd() const {
  for (auto& item : Items)
    if (auto* e = AsA<TZefConnect>(item.get()); e && e->Partner == nullptr) return e;
  return nullptr;
}

int TZefTrackSet::EndCount() const {
  int n = 0;
  for (auto& item : Items)
    if (IsA<TZefConnect>(item.get())) ++n;
  return n;
}

int TZefTrackSet::ConnectedEndCount() const {
  int n = 0;
  for (auto& item : Items)
    if (auto* e = AsA<TZefConnect>(item.get()); e && e->PartnerSet != nullptr) ++n;
  return n;
}

double TZefTrackSet::ItemsOrOwnDistance(TZefObj*& Part, double own, double X, double Y) {
  // Starts from the set's own distance: an item wins only if it is at least as near, and Part
  // stays null when the set's own geometry is nearest.
  double best = own;
  Part = nullptr;
  for (auto& item : Items) {
    TZefObj* sub = nullptr;
    const double d = item->Distance(sub, X, Y);
    if (d <= best) {
      best = d;
      Part = item.get();
    }
  }
  return best;
}

// --- TZefSetting ---------------------------------------------------------------

void TZefSetting::WriteRecord(RecordWriter& F) const {
  // This field order is the file layout and must match ReadRecord; LayerColors writes as many U32
  // values as the array holds.
  F.U8(S.CurrentLayer);
  F.U8(S.VisibleLayers);
  for (TColor c : S.LayerColors) F.U32(c);
  F.U32(S.Carried1);
  F.U32(S.Carried2);
  F.U8(S.Carried3);
  F.U8(S.Carried4);
  F.Bool(S.SnapOn);
  F.U8(S.Carried5);
  F.Bool(S.GridOn);
  F.F64(S.SnapX);
  F.F64(S.SnapY);
  F.F64(S.GridX);
  F.F64(S.GridY);
  F.Bool(S.ScreenTracking);
  F.Bool(S.UnitInch);
  F.Bool(S.DoubleClosing);
  F.F64(S.LengthTolerance);
  F.F64(S.CrossTolerance);
  F.F64(S.AngleTolerance);
  F.U8(S.DrawMode);
  F.Bool(S.ShowNames);
  F.I16(S.NameSize);
  F.F64(S.TextSize);
}

void TZefSetting::ReadRecord(RecordReader& F) {
  S.CurrentLayer = F.U8();
  S.VisibleLayers = F.U8();
  for (TColor& c : S.LayerColors) c = F.U32();
  S.Carried1 = F.U32();
  S.Carried2 = F.U32();
  S.Carried3 = F.U8();
  S.Carried4 = F.U8();
  S.SnapOn = F.Bool();
  S.Carried5 = F.U8();
  S.GridOn = F.Bool();
  S.SnapX = F.F64();
  S.SnapY = F.F64();
  S.GridX = F.F64();
  S.GridY = F.F64();
  S.ScreenTracking = F.Bool();
  S.UnitInch = F.Bool();
  S.DoubleClosing = F.Bool();
  S.LengthTolerance = F.F64();
  S.CrossTolerance = F.F64();
  S.AngleTolerance = F.F64();
  S.DrawMode = F.U8();
  S.ShowNames = F.Bool();
  S.NameSize = F.I16();
  S.TextSize = F.F64();
}

// --- lists ------------------------------------------------------------------------

bool TZefObjList::Contains(const TZefObj* o) const { return std::find(begin(), end(), o) != end(); }

bool TZefObjList::Remove(const TZefObj* o) {
  const auto n = size();
  // Removes every copy of o and reports whether there was any.
  erase(std::remove(begin(), end(), o), end());
  return size() != n;
}

void TZefSelectList::RemoveEnds() {
  // RemoveEnds drops TZefConnect items, KeepEnds drops everything else, and RemoveNames drops
  // TZefName items.
  erase(std::remove_if(begin(), end(), [](TZefObj* o) { return IsA<TZefConnect>(o); }), end());
}

void TZefSelectList::KeepEnds() {
  erase(std::remove_if(begin(), end(), [](TZefObj* o) { return !IsA<TZefConnect>(o); }), end());
}

void TZefSelectList::RemoveNames() {
  erase(std::remove_if(begin(), end(), [](TZefObj* o) { return IsA<TZefName>(o); }), end());
}

void TZefDriveList::AddUnique(TZefObj* O) {
  // Contains is a linear search, so building a list this way takes quadratic time.
  if (!Contains(O)) push_back(O);
}

std::string FormatNumber(double v, int decimals) {
  char buf[64];
  // Fixed notation with the given decimals; values too long for 64 characters, such as BigDistance
  // with its 100 digits, come back as ?.
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
  if (r.ec != std::errc()) return "?";
  return std::string(buf, r.ptr);
}

std::string ShownNumber(double v, int decimals) {
  std::string s = FormatNumber(v, decimals);
  // Rounding can leave a negative zero, such as -0.00 from -0.001 with two decimals; the minus is
  // dropped so it shows as 0,00.
  if (s.starts_with('-') && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);
  return ShownDecimals(std::move(s));
}

std::string ShownDecimals(std::string text) {
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  // Only a point with a digit on each side becomes a comma, so 12.5 gives 12,5, while a leading or
  // trailing point stays.
  for (std::size_t i = 1; i + 1 < text.size(); ++i)
    if (text[i] == '.' && digit(text[i - 1]) && digit(text[i + 1])) text[i] = ',';
  return text;
}

}  // namespace zefkon
