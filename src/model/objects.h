// The plan object model: the base classes, the settings object and the object lists.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/byte_bool.h"
#include "model/canvas.h"
#include "model/geometry.h"

namespace zefkon {

class TScaleScreen;
class RecordWriter;
class RecordReader;
class TZefConnect;

// The exact class of a plan object. Class tests go through IsA, which counts a
// derived class as a member of its parents (a bumper is a straight).
enum class ObjKind : std::uint8_t {
  Obj,
  Set,
  TrackSet,
  Straight,
  Bumper,
  Curve,
  Switch,
  DSwitch,
  CSwitch,
  Cross,
  OwnTrack,
  TurnTabel,
  MoveTabel,
  FlexTrack,
  Setting,
  Connect,
  Name,
  Text,
  Line,
  Point,
  Circle,
  FillRect,
  FillPoly,
};

bool KindIsA(ObjKind kind, ObjKind base);
const char* KindName(ObjKind kind);

class TZefObj {
 public:
  static constexpr ObjKind kKind = ObjKind::Obj;

  TZefObj() = default;

  // The table of operations, in this order.
  virtual void WriteRecord(RecordWriter& F) const;
  virtual void ReadRecord(RecordReader& F);
  virtual void Draw(TScaleScreen& View);
  virtual void Erase(TScaleScreen& View);
  virtual void DrawXor(TScaleScreen& View);
  virtual void MoveBy(double DX, double DY);
  // Turns the object by -A about (CX, CY).
  virtual void RotateBy(double CX, double CY, double A);
  virtual void MoveVertex(double PX, double PY, double DX, double DY);
  virtual void DrawMarker(TScaleScreen& View, double X, double Y);
  // How far a selection marker reaches from its point, in plan units: a two-hundredth of the view.
  static double MarkerReach(const TScaleScreen& View);
  virtual void DrawSelected(TScaleScreen& View);
  virtual double Distance(TZefObj*& Part, double X, double Y);
  virtual double VertexDistance(double X, double Y);
  virtual void GetBounds(double& MinX, double& MinY, double& MaxX, double& MaxY);
  virtual bool InsideRect(double X1, double Y1, double X2, double Y2);
  virtual void SetColor(TColor C);
  virtual void SetFillColor(TColor C);
  virtual void Reserved1() {}
  virtual void Reserved2() {}
  virtual ~TZefObj() = default;

  virtual ObjKind Kind() const { return kKind; }

  // Plan objects are small and many; they come from a pool of their own so that
  // loading a large plan does not wear out the general heap.
  static void* operator new(std::size_t size);
  static void operator delete(void* p, std::size_t size) noexcept;

  // Unique among all objects of this run; plan files use it as the object's
  // identifier. Given out on first use, so reading a plan pays nothing for it.
  std::uint32_t Handle() const {
    if (handle_ == 0) handle_ = NextHandle();
    return handle_;
  }

 protected:
  // A copy is a new object with an identifier of its own.
  TZefObj(const TZefObj&) {}
  TZefObj& operator=(const TZefObj&) { return *this; }

 private:
  static std::uint32_t NextHandle();
  mutable std::uint32_t handle_ = 0;
};

template <class T>
bool IsA(const TZefObj* o) {
  return o != nullptr && KindIsA(o->Kind(), T::kKind);
}
template <class T>
T* AsA(TZefObj* o) {
  return IsA<T>(o) ? static_cast<T*>(o) : nullptr;
}
template <class T>
const T* AsA(const TZefObj* o) {
  return IsA<T>(o) ? static_cast<const T*>(o) : nullptr;
}

using ObjPtr = std::unique_ptr<TZefObj>;
// An owning list: the plan, a set's items, whatever a file is read into.
using OwnedList = std::vector<ObjPtr>;

// A set owns its items: connection ends first, other items (name labels, drawing objects) after them.
class TZefSet : public TZefObj {
 public:
  static constexpr ObjKind kKind = ObjKind::Set;
  static constexpr int kMaxItems = 32767;

  ByteBool Visited = false;
  double Angle = 0;
  ByteBool NoSleepers = false;
  std::int16_t Layer = 1;
  OwnedList Items;

  void WriteRecord(RecordWriter& F) const override;
  void ReadRecord(RecordReader& F) override;
  void Draw(TScaleScreen& View) override;
  void MoveBy(double DX, double DY) override;
  void RotateBy(double CX, double CY, double A) override;
  double Distance(TZefObj*& Part, double X, double Y) override;
  void GetBounds(double& MinX, double& MinY, double& MaxX, double& MaxY) override;
  ObjKind Kind() const override { return kKind; }

  virtual void AddItem(ObjPtr O);
  // Takes O out of the list without destroying it; null when O is not an item.
  virtual ObjPtr RemoveItem(TZefObj* O);
  virtual void MoveItemBehindEnds(TZefObj* O);
  virtual void MoveItemToEnd(TZefObj* O);
  virtual void DrawSleeper(TScaleScreen& View, double X, double Y, double A, double SleeperWidth, double SleeperLength);
  virtual void DrawStraightTrack(TScaleScreen& View, double X, double Y, double A, double Length, double SleeperWidth,
                                 double SleeperLength, double SleeperSpacing, double TrackWidth, double RailWidth);
  virtual void DrawCurvedTrack(TScaleScreen& View, double X, double Y, double A, double Radius, double Sweep,
                               double SleeperWidth, double SleeperLength, double SleeperSpacing, double TrackWidth,
                               double RailWidth);
  virtual void DrawBentTrack(TScaleScreen& View, double X1, double Y1, double A1, double X2, double Y2, double A2,
                             double SleeperWidth, double SleeperLength, double SleeperSpacing, double TrackWidth,
                             double RailWidth);
  virtual std::int16_t GetLayer() const { return Layer; }
  virtual std::string GetInfoText() const { return {}; }
  virtual void SetLayer(std::int16_t L) { Layer = L; }
  virtual std::int16_t GetItemCount() const { return static_cast<std::int16_t>(Items.size()); }
  virtual OwnedList& GetItems() { return Items; }
  virtual TZefObj* GetItem(int I) const { return Items[static_cast<size_t>(I)].get(); }
  // A plain set takes no item in front; the object is destroyed.
  virtual void InsertItemFirst(ObjPtr O) {}
  virtual void SetTrackParams(double SleeperWidth, double SleeperLength, double SleeperSpacing, double TrackWidth,
                              double RailWidth) {}

  // The text of the first name label, empty without one.
  std::string GetName() const;
  int IndexOf(const TZefObj* O) const;

 protected:
  void WriteSetRecord(RecordWriter& F) const;
  void ReadSetRecord(RecordReader& F);
};

class TZefTrackSet : public TZefSet {
 public:
  static constexpr ObjKind kKind = ObjKind::TrackSet;

  double SleeperWidth = 0, SleeperLength = 0, SleeperSpacing = 0, TrackWidth = 0, RailWidth = 0;

  void WriteRecord(RecordWriter& F) const override;
  void ReadRecord(RecordReader& F) override;
  ObjKind Kind() const override { return kKind; }
  void InsertItemFirst(ObjPtr O) override;
  void SetTrackParams(double SleeperWidth, double SleeperLength, double SleeperSpacing, double TrackWidth,
                      double RailWidth) override;

  virtual double GetLength() const { return 0; }
  virtual double NearestEnd(TZefConnect*& End, double X, double Y);
  virtual TZefConnect* FirstEnd() const;
  virtual TZefConnect* NextEnd(const TZefConnect* E) const;
  virtual TZefConnect* FirstFreeEnd() const;
  virtual int EndCount() const;
  virtual int ConnectedEndCount() const;

 protected:
  // Draws the straight with this piece's drawing parameters.
  void Straight(TScaleScreen& View, double X, double Y, double A, double Length) {
    DrawStraightTrack(View, X, Y, A, Length, SleeperWidth, SleeperLength, SleeperSpacing, TrackWidth, RailWidth);
  }
  void Curved(TScaleScreen& View, double X, double Y, double A, double Radius, double Sweep) {
    DrawCurvedTrack(View, X, Y, A, Radius, Sweep, SleeperWidth, SleeperLength, SleeperSpacing, TrackWidth, RailWidth);
  }
  // The rule every track shares: its own distance, unless an item is as near or nearer.
  double ItemsOrOwnDistance(TZefObj*& Part, double own, double X, double Y);
};

// The editor settings a plan carries with it.
struct PlanSettings {
  std::uint8_t CurrentLayer = 1;
  std::uint8_t VisibleLayers = 255;
  std::array<TColor, 8> LayerColors{};
  // Carried unchanged through every load and save.
  std::uint32_t Carried1 = 0;
  std::uint32_t Carried2 = 255;
  std::uint8_t Carried3 = 1;
  std::uint8_t Carried4 = 0;
  ByteBool SnapOn = true;
  std::uint8_t Carried5 = 0;
  ByteBool GridOn = false;
  double SnapX = 1.0, SnapY = 1.0, GridX = 10.0, GridY = 10.0;
  ByteBool ScreenTracking = false;
  ByteBool UnitInch = false;
  ByteBool DoubleClosing = false;
  double LengthTolerance = 0, CrossTolerance = 0, AngleTolerance = 0;
  std::uint8_t DrawMode = 2;
  ByteBool ShowNames = true;
  std::int16_t NameSize = 10;
  double TextSize = 1.0;

  bool operator==(const PlanSettings&) const = default;
};

// The plan-level settings object; stored last in every plan file. It never has items.
class TZefSetting : public TZefSet {
 public:
  static constexpr ObjKind kKind = ObjKind::Setting;
  static constexpr int kRecordSize = 118;

  PlanSettings S;

  void WriteRecord(RecordWriter& F) const override;
  void ReadRecord(RecordReader& F) override;
  ObjKind Kind() const override { return kKind; }
};

// A list of references; owns nothing.
class TZefObjList : public std::vector<TZefObj*> {
 public:
  using std::vector<TZefObj*>::vector;
  bool Contains(const TZefObj* o) const;
  // Drops o wherever it stands; true when it was there.
  bool Remove(const TZefObj* o);
};

class TZefSelectList : public TZefObjList {
 public:
  using TZefObjList::TZefObjList;
  void Clear() { clear(); }
  void RemoveEnds();
  void KeepEnds();
  void RemoveNames();
};

class TZefDriveList : public TZefSelectList {
 public:
  using TZefSelectList::TZefSelectList;
  void AddUnique(TZefObj* O);
};

// Bytes of plan objects this thread holds in the object pool (not in the general heap).
std::size_t PooledObjectBytes();

// Fixed decimals with a point whatever the locale: what files and the scripted editor's own
// commands read.
std::string FormatNumber(double v, int decimals = 2);

// A number as a person reads it: fixed decimals with the decimal comma, and no sign on a value
// that rounds to zero ("-0,00" looks like a fault). Never for files.
std::string ShownNumber(double v, int decimals = 2);

// A text of numbers written with points (an info line, a settings value) as a person reads it:
// every point between two digits becomes a decimal comma.
std::string ShownDecimals(std::string text);

// An empty box: every merge with a real box replaces it.
struct Bounds {
  double MinX = BigDistance, MinY = BigDistance, MaxX = -BigDistance, MaxY = -BigDistance;
  void Merge(double minX, double minY, double maxX, double maxY) {
    if (minX < MinX) MinX = minX;
    if (minY < MinY) MinY = minY;
    if (maxX > MaxX) MaxX = maxX;
    if (maxY > MaxY) MaxY = maxY;
  }
};

}  // namespace zefkon
