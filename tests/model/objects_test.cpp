// The object base classes: highlight and erase pens, bounds, hit tests, item order, ends, lists, class tests.
#include "model/objects.h"

#include <gtest/gtest.h>

#include <memory>

#include "model/connect.h"
#include "model/drawing.h"
#include "model/tracks.h"
#include "model_helpers.h"

namespace zefkon {
namespace {

using testing::Scene;

// A straight of 100 mm from (0, 0) with an end at each side and a name label.
struct StraightWithEnds {
  std::unique_ptr<TZefStraight> track = std::make_unique<TZefStraight>(100, 5, 30, 10, 16, 1);
  TZefConnect* start;
  TZefConnect* end;
  TZefName* name;
  StraightWithEnds() {
    // The start end sits at (0, 0) facing angle 0, and the end at (100, 0) faces pi. The two face
    // each other along the straight.
    auto a = std::make_unique<TZefConnect>(nullptr, 0, 0, 30, 0, nullptr);
    auto b = std::make_unique<TZefConnect>(nullptr, 100, 0, 30, kPi, nullptr);
    auto n = std::make_unique<TZefName>("G1", 50, 20);
    // The raw pointers are taken before the moves hand ownership to the track. They stay valid for
    // as long as the track lives.
    start = a.get();
    end = b.get();
    name = n.get();
    track->AddItem(std::move(a));
    track->AddItem(std::move(b));
    track->AddItem(std::move(n));
  }
};

// This pen is set on the canvas so that each test can check it is restored after the draw call.
const Pen kUserPen{12345, 3, PenStyle::Dash, PenMode::Copy};

TEST(ObjectPens, EraseDrawsEverythingInTheWhitePenAndRestores) {
  Scene s;
  StraightWithEnds t;
  s.canvas.pen = kUserPen;
  s.canvas.font.color = 777;
  // Erase must paint everything in White mode, recolour the text white, and then put back both the
  // caller's pen and the font colour.
  t.track->Erase(s.view);
  ASSERT_FALSE(s.canvas.segments.empty());
  for (auto& seg : s.canvas.segments) EXPECT_EQ(seg.pen.mode, PenMode::White);
  // The rails use the caller's pen colour, now white.
  EXPECT_EQ(s.canvas.segments.back().pen.color, kWhite);
  ASSERT_EQ(s.canvas.texts.size(), 1u);
  EXPECT_EQ(s.canvas.texts[0].font.color, kWhite);
  EXPECT_EQ(s.canvas.pen, kUserPen);
  EXPECT_EQ(s.canvas.font.color, 777u);
}

TEST(ObjectPens, DrawXorUsesTheInvertingModeAndRestores) {
  Scene s;
  StraightWithEnds t;
  s.canvas.pen = kUserPen;
  t.track->DrawXor(s.view);
  ASSERT_FALSE(s.canvas.segments.empty());
  // The label cannot be inverted as text and shows its dark-red marker instead.
  EXPECT_TRUE(s.canvas.texts.empty());
  // Four dark-red segments form the label's marker. They are the only segments drawn in Xor mode;
  // every other segment is drawn in NotXor.
  EXPECT_EQ(s.canvas.CountColor(kDarkRed), 4);
  for (auto& seg : s.canvas.segments)
    EXPECT_EQ(seg.pen.mode, seg.pen.color == kDarkRed ? PenMode::Xor : PenMode::NotXor);
  EXPECT_EQ(s.canvas.segments.back().pen.color, kUserPen.color);
  EXPECT_EQ(s.canvas.pen, kUserPen);
}

TEST(ObjectPens, DrawSelectedMarksTheCornersOfTheBoxThenDrawsInRedXor) {
  Scene s;
  StraightWithEnds t;
  // Hiding sleepers and names leaves exactly the 22 segments counted below.
  t.track->NoSleepers = true;
  s.view.ShowNames = false;
  s.canvas.pen = kUserPen;
  t.track->DrawSelected(s.view);
  // Four markers of four edges, two end bars, four rails. The box is that of the
  // end points and the (hidden) label: (0, 0)..(100, 21); a marker is 1 % of the window wide.
  ASSERT_EQ(s.canvas.segments.size(), 16u + 2 + 4);
  // The window is 640 mm wide, so a 1 % marker is 6.4 mm wide and h, its half-width, is 3.2. At
  // one pixel per mm, this is also 3.2 pixels.
  const double h = 640.0 / 200;
  // Segments 0, 4, 8 and 12 are the first edges of the corner markers. The corners come in the
  // order (0, 0), (100, 0), (100, 21), (0, 21).
  EXPECT_TRUE(testing::SameSegment(s.canvas.segments[0], s.Px(0 - h, 0 - h), s.Px(0 + h, 0 - h)));
  EXPECT_TRUE(testing::SameSegment(s.canvas.segments[4], s.Px(100 - h, 0 - h), s.Px(100 + h, 0 - h)));
  EXPECT_TRUE(testing::SameSegment(s.canvas.segments[8], s.Px(100 - h, 21 - h), s.Px(100 + h, 21 - h)));
  EXPECT_TRUE(testing::SameSegment(s.canvas.segments[12], s.Px(0 - h, 21 - h), s.Px(0 + h, 21 - h)));
  const Pen highlight{kRed, 1, PenStyle::Solid, PenMode::Xor};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(s.canvas.segments[i].pen, highlight);
  // The ends keep their own colours, in the highlight's mode.
  EXPECT_EQ(s.canvas.segments[16].pen.color, kGreen);
  EXPECT_EQ(s.canvas.segments[16].pen.mode, PenMode::Xor);
  // Segments 18 to 21 are the four rails, drawn entirely in the red Xor highlight pen.
  for (int i = 18; i < 22; ++i) EXPECT_EQ(s.canvas.segments[i].pen, highlight);
  EXPECT_EQ(s.canvas.pen, kUserPen);
}

TEST(ObjectBounds, EmptySetHasNoBoxNoMarkersAndIsNeverInside) {
  TZefStraight empty(100);
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  // With no items, the box is left inverted, from +BigDistance to -BigDistance. Any real point
  // would widen it from there.
  empty.GetBounds(minX, minY, maxX, maxY);
  EXPECT_EQ(minX, BigDistance);
  EXPECT_EQ(minY, BigDistance);
  EXPECT_EQ(maxX, -BigDistance);
  EXPECT_EQ(maxY, -BigDistance);
  Scene s;
  s.canvas.pen = kUserPen;
  empty.DrawSelected(s.view);
  EXPECT_TRUE(s.canvas.segments.empty());
  EXPECT_EQ(s.canvas.pen, kUserPen);
  // An empty set fails InsideRect for any rectangle, whichever way its corners are given.
  EXPECT_FALSE(empty.InsideRect(-1e9, -1e9, 1e9, 1e9));
  EXPECT_FALSE(empty.InsideRect(1e9, 1e9, -1e9, -1e9));
  TZefSetting setting;  // a set that never has items
  EXPECT_FALSE(setting.InsideRect(-1e9, -1e9, 1e9, 1e9));
}

// Touching the rectangle's edge counts as outside. Case {0, -1, 11, 21} fails only because the
// box's left edge lies on x = 0.
TEST(ObjectBounds, InsideRectIsStrictAndTakesCornersInAnyOrder) {
  TZefLine line(0, 0, 0, 10, 20, 1);  // box (0, 0)..(10, 20)
  struct Case {
    double x1, y1, x2, y2;
    bool inside;
  } cases[] = {
      {-1, -1, 11, 21, true},  {11, 21, -1, -1, true},  {-1, 21, 11, -1, true},
      {11, -1, -1, 21, true},  {0, -1, 11, 21, false},  {-1, 0, 11, 21, false},
      {-1, -1, 10, 21, false}, {-1, -1, 11, 20, false}, {21, 11, -1, -1, false},  // wide enough one way only
  };
  for (const Case& c : cases) EXPECT_EQ(line.InsideRect(c.x1, c.y1, c.x2, c.y2), c.inside) << c.x1 << "," << c.y1;
}

TEST(ObjectBounds, SetBoxIsTheBoxOfItsItems) {
  StraightWithEnds t;
  double minX, minY, maxX, maxY;
  t.track->GetBounds(minX, minY, maxX, maxY);
  EXPECT_EQ(minX, 0);
  EXPECT_EQ(minY, 0);
  EXPECT_EQ(maxX, 100);
  EXPECT_EQ(maxY, 21);  // the label's box reaches 1 mm past its point
}

TEST(SetDistance, LaterItemWinsATieButTheFirstEndIsNearest) {
  TZefOwnTrack t(0, 0, 0, 0, 0);
  auto* a = new TZefConnect(nullptr, -10, 0, 20, 0, nullptr);
  auto* b = new TZefConnect(nullptr, 10, 0, 20, kPi, nullptr);
  t.AddItem(ObjPtr(a));
  t.AddItem(ObjPtr(b));
  TZefObj* part = nullptr;
  // Both ends are hypot(10, 5) ≈ 11.18 from (0, 5). Distance reports b, the later item, for this
  // tie.
  EXPECT_DOUBLE_EQ(t.Distance(part, 0, 5), std::hypot(10, 5));
  EXPECT_EQ(part, b);
  TZefConnect* nearest = nullptr;
  // For the same tie, NearestEnd keeps a, the first end.
  EXPECT_DOUBLE_EQ(t.NearestEnd(nearest, 0, 5), std::hypot(10, 5));
  EXPECT_EQ(nearest, a);
  // From (9, 0), end b at (10, 0) is 1 away, against 19 for a.
  EXPECT_DOUBLE_EQ(t.NearestEnd(nearest, 9, 0), 1);
  EXPECT_EQ(nearest, b);
}

TEST(SetDistance, NoItemsMeansNoDistance) {
  TZefOwnTrack t(0, 0, 0, 0, 0);
  // The out-pointers start non-null to show that an empty set resets them to nullptr.
  TZefObj* part = &t;
  EXPECT_EQ(t.Distance(part, 0, 0), BigDistance);
  EXPECT_EQ(part, nullptr);
  TZefConnect dummy;
  TZefConnect* end = &dummy;
  EXPECT_EQ(t.NearestEnd(end, 0, 0), BigDistance);
  EXPECT_EQ(end, nullptr);
}

TEST(SetDistance, NearestEndIgnoresLabels) {
  StraightWithEnds t;
  TZefConnect* end = nullptr;
  // The label sits exactly at (50, 20) but is skipped. Both ends are hypot(50, 20) away, and the
  // first end wins the tie.
  EXPECT_DOUBLE_EQ(t.track->NearestEnd(end, 50, 20), std::hypot(50, 20));
  EXPECT_EQ(end, t.start);
}

// Items by letter: E = end, N = name label.
class ItemOrder : public ::testing::Test {
 protected:
  TZefStraight set{100};
  TZefObj* e1 = Add(new TZefConnect(nullptr, 0, 0, 1, 0, nullptr));
  TZefObj* e2 = Add(new TZefConnect(nullptr, 100, 0, 1, kPi, nullptr));
  TZefObj* n1 = Add(new TZefName("A", 0, 0));
  TZefObj* n2 = Add(new TZefName("B", 0, 0));
  TZefObj* Add(TZefObj* o) {
    set.AddItem(ObjPtr(o));
    return o;
  }
  std::vector<TZefObj*> Order() const {
    std::vector<TZefObj*> v;
    for (auto& i : set.Items) v.push_back(i.get());
    return v;
  }
};

TEST_F(ItemOrder, MoveItemBehindEndsPutsALateItemRightAfterTheEnds) {
  set.MoveItemBehindEnds(n2);
  EXPECT_EQ(Order(), (std::vector<TZefObj*>{e1, e2, n2, n1}));
  // Already at the first non-end index, or an end itself: nothing changes.
  set.MoveItemBehindEnds(n2);
  set.MoveItemBehindEnds(e1);
  set.MoveItemBehindEnds(e2);
  EXPECT_EQ(Order(), (std::vector<TZefObj*>{e1, e2, n2, n1}));
}

TEST_F(ItemOrder, MoveItemBehindEndsWithOnlyEnds) {
  // Keeping the returned pointers holds ownership of the removed labels, which leaves only ends in
  // the set.
  ObjPtr a = set.RemoveItem(n1), b = set.RemoveItem(n2);
  auto* e3 = Add(new TZefConnect(nullptr, 50, 0, 1, 0, nullptr));
  // A set made only of ends has no later item to move, so neither call changes the order.
  set.MoveItemBehindEnds(e3);
  set.MoveItemBehindEnds(e1);
  EXPECT_EQ(Order(), (std::vector<TZefObj*>{e1, e2, e3}));
}

TEST_F(ItemOrder, MoveItemToEnd) {
  set.MoveItemToEnd(e1);
  EXPECT_EQ(Order(), (std::vector<TZefObj*>{e2, n1, n2, e1}));
  set.MoveItemToEnd(e1);  // already last
  // A label that belongs to no set is ignored, so the order stays the same.
  TZefName stranger("X", 0, 0);
  set.MoveItemToEnd(&stranger);
  EXPECT_EQ(Order(), (std::vector<TZefObj*>{e2, n1, n2, e1}));
}

TEST_F(ItemOrder, RemoveItemHandsTheItemBack) {
  ObjPtr taken = set.RemoveItem(n1);
  EXPECT_EQ(taken.get(), n1);
  EXPECT_EQ(Order(), (std::vector<TZefObj*>{e1, e2, n2}));
  TZefName stranger("X", 0, 0);
  // Removing a non-member returns nullptr and leaves the count at 3.
  EXPECT_EQ(set.RemoveItem(&stranger), nullptr);
  EXPECT_EQ(set.GetItemCount(), 3);
}

TEST_F(ItemOrder, InsertItemFirstOnlyOnTracks) {
  auto* e0 = new TZefConnect(nullptr, -5, 0, 1, 0, nullptr);
  set.InsertItemFirst(ObjPtr(e0));
  EXPECT_EQ(set.GetItem(0), e0);
  // On a TZefSetting, InsertItemFirst adds nothing, so the count stays 0.
  TZefSetting setting;
  setting.InsertItemFirst(std::make_unique<TZefName>("X", 0, 0));
  EXPECT_EQ(setting.GetItemCount(), 0);
}

TEST_F(ItemOrder, GetNameIsTheFirstLabel) {
  // GetName reads the first label in item order. Moving n2 forward changes the result from "A" to
  // "B", and with no labels it returns "".
  EXPECT_EQ(set.GetName(), "A");
  set.MoveItemBehindEnds(n2);
  EXPECT_EQ(set.GetName(), "B");
  ObjPtr a = set.RemoveItem(n1), b = set.RemoveItem(n2);
  EXPECT_EQ(set.GetName(), "");
}

TEST(TrackEnds, WalkingAndCountingEnds) {
  TZefStraight other(10);
  TZefStraight t(100);
  auto* joined = new TZefConnect(nullptr, 0, 0, 1, 0, nullptr);
  auto* free1 = new TZefConnect(nullptr, 50, 0, 1, 0, nullptr);
  auto* free2 = new TZefConnect(nullptr, 100, 0, 1, kPi, nullptr);
  TZefConnect partner(nullptr, 0, 0, 1, kPi, nullptr);
  // Only joined gets a partner end and partner piece, which makes it the one connected end.
  joined->Partner = &partner;
  joined->PartnerSet = &other;
  t.AddItem(ObjPtr(joined));
  t.AddItem(ObjPtr(free1));
  t.AddItem(ObjPtr(free2));
  t.AddItem(std::make_unique<TZefName>("N", 0, 0));
  EXPECT_EQ(t.FirstEnd(), joined);
  EXPECT_EQ(t.NextEnd(joined), free1);
  EXPECT_EQ(t.NextEnd(free1), free2);
  EXPECT_EQ(t.NextEnd(free2), nullptr);     // only a label follows
  EXPECT_EQ(t.NextEnd(&partner), nullptr);  // not an item of this piece
  EXPECT_EQ(t.FirstFreeEnd(), free1);
  // EndCount includes the joined end, while the label is not counted.
  EXPECT_EQ(t.EndCount(), 3);
  EXPECT_EQ(t.ConnectedEndCount(), 1);
  // Joined means a partner piece; a free end is one without a partner end.
  free1->PartnerSet = &other;
  // ConnectedEndCount goes by PartnerSet alone, but FirstFreeEnd goes by Partner, so free1 is
  // counted as connected yet still reported as free.
  EXPECT_EQ(t.ConnectedEndCount(), 2);
  EXPECT_EQ(t.FirstFreeEnd(), free1);
  free1->Partner = &partner;
  free2->Partner = &partner;
  EXPECT_EQ(t.FirstFreeEnd(), nullptr);
}

TEST(TrackEnds, APieceWithoutEnds) {
  TZefCurve c(100, 1);
  c.AddItem(std::make_unique<TZefName>("N", 0, 0));
  EXPECT_EQ(c.FirstEnd(), nullptr);
  EXPECT_EQ(c.FirstFreeEnd(), nullptr);
  EXPECT_EQ(c.EndCount(), 0);
  EXPECT_EQ(c.ConnectedEndCount(), 0);
}

TEST(SetDraw, NamesAreDrawnOnlyWhenShown) {
  Scene s;
  StraightWithEnds t;
  t.track->Draw(s.view);
  EXPECT_EQ(s.canvas.texts.size(), 1u);
  // The two end bars are green whether or not names are shown. Only the label's text depends on
  // ShowNames.
  EXPECT_EQ(s.canvas.CountColor(kGreen), 2);
  s.canvas.Clear();
  s.view.ShowNames = false;
  t.track->Draw(s.view);
  EXPECT_TRUE(s.canvas.texts.empty());
  EXPECT_EQ(s.canvas.CountColor(kGreen), 2);
}

TEST(ObjectLists, FiltersKeepTheOrderOfWhatStays) {
  TZefConnect e1, e2;
  TZefName n1("a", 0, 0);
  TZefLine line(0, 0, 0, 1, 1, 1);
  TZefStraight track(10);
  // n1 appears twice so that the filters can be seen to keep duplicates.
  const TZefSelectList all{&e1, &n1, &track, &e2, &line, &n1};
  TZefSelectList l = all;
  l.RemoveEnds();
  EXPECT_EQ(l, (TZefSelectList{&n1, &track, &line, &n1}));
  l = all;
  l.KeepEnds();
  EXPECT_EQ(l, (TZefSelectList{&e1, &e2}));
  l = all;
  l.RemoveNames();
  EXPECT_EQ(l, (TZefSelectList{&e1, &track, &e2, &line}));
  l.Clear();
  EXPECT_TRUE(l.empty());
}

TEST(ObjectLists, DriveListAddsEachObjectOnce) {
  TZefStraight a(1), b(2);
  TZefDriveList drive;
  drive.AddUnique(&a);
  drive.AddUnique(&b);
  // The second &a is skipped, so the list stays {&a, &b} in first-seen order.
  drive.AddUnique(&a);
  EXPECT_EQ(drive, (TZefDriveList{&a, &b}));
}

TEST(ClassTests, DerivedClassesCountAsTheirParents) {
  struct Case {
    ObjKind kind, base;
    bool isA;
  } cases[] = {
      {ObjKind::Bumper, ObjKind::Straight, true},      {ObjKind::Straight, ObjKind::Bumper, false},
      {ObjKind::Bumper, ObjKind::TrackSet, true},      {ObjKind::DSwitch, ObjKind::Switch, true},
      {ObjKind::Switch, ObjKind::DSwitch, false},      {ObjKind::CSwitch, ObjKind::Switch, false},
      {ObjKind::TurnTabel, ObjKind::OwnTrack, true},   {ObjKind::MoveTabel, ObjKind::OwnTrack, true},
      {ObjKind::TurnTabel, ObjKind::MoveTabel, false}, {ObjKind::Setting, ObjKind::Set, true},
      {ObjKind::Setting, ObjKind::TrackSet, false},    {ObjKind::FlexTrack, ObjKind::TrackSet, true},
      {ObjKind::Connect, ObjKind::Set, false},         {ObjKind::Name, ObjKind::Text, false},
      {ObjKind::FillPoly, ObjKind::Obj, true},         {ObjKind::Set, ObjKind::TrackSet, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(KindIsA(c.kind, c.base), c.isA) << KindName(c.kind) << " is a " << KindName(c.base);
  TZefBumper bumper(10);
  TZefObj* o = &bumper;
  // The same class tests work through a TZefObj pointer. AsA returns nullptr when the class does
  // not match, and IsA is false for nullptr.
  EXPECT_TRUE(IsA<TZefStraight>(o));
  EXPECT_NE(AsA<TZefTrackSet>(o), nullptr);
  EXPECT_EQ(AsA<TZefCurve>(o), nullptr);
  EXPECT_FALSE(IsA<TZefStraight>(nullptr));
}

}  // namespace
}  // namespace zefkon
