// Picking and every search by position give the same answer through the plan index as by
// measuring every object: random plans of every class, ties, damaged values, edits in between.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <sstream>

#include "editor/editor.h"
#include "editor/plan_index.h"
#include "model/connect.h"
#include "model/drawing.h"
#include "model/tracks.h"
#include "support/fake_host.h"
#include "support/plan_factory.h"
#include "support/recording_canvas.h"

namespace zefkon {
namespace {

class RandomPlan {
 public:
  explicit RandomPlan(unsigned seed) : rng_(seed) {}

  double Uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng_); }
  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

  // Coordinates on a coarse lattice a third of the time, so that objects share points and
  // distances tie; now and then a value no plan should have.
  double Coord() {
    const int r = Pick(200);
    if (r == 0) return std::numeric_limits<double>::quiet_NaN();
    if (r == 1) return Pick(2) ? 1e13 : -std::numeric_limits<double>::infinity();
    if (r < 70) return Pick(40) * 125.0;
    return Uniform(-200, 5200);
  }

  void AddEnds(TZefSet& s, double x, double y) {
    const int n = Pick(4);
    for (int i = 0; i < n; ++i) {
      // Ends near the piece, or anywhere (a damaged piece).
      const double ex = Pick(5) ? x + Uniform(-150, 150) : Coord(), ey = Pick(5) ? y + Uniform(-150, 150) : Coord();
      s.AddItem(std::make_unique<TZefConnect>(nullptr, ex, ey, 30, Uniform(0, 7), nullptr));
    }
    if (Pick(2)) s.AddItem(std::make_unique<TZefName>("N", x + Uniform(-80, 80), y + Uniform(-80, 80)));
  }

  ObjPtr Track() {
    const double x = Coord(), y = Coord(), a = Uniform(-7, 7);
    std::unique_ptr<TZefTrackSet> t;
    switch (Pick(10)) {
      case 0: t = std::make_unique<TZefStraight>(Uniform(-50, 300), 5, 30, 9, 16.5, 1); break;
      case 1: t = std::make_unique<TZefBumper>(Uniform(0, 200), 5, 30, 9, 16.5, 1); break;
      case 2: t = std::make_unique<TZefCurve>(Uniform(-500, 500), Uniform(-1, 1), 5, 30, 9, 16.5, 1); break;
      case 3: t = std::make_unique<TZefSwitch>(200, Uniform(-800, 800), Uniform(-1, 1), 5, 30, 9, 16.5, 1); break;
      case 4: t = std::make_unique<TZefDSwitch>(200, Uniform(0, 800), Uniform(0, 1), 5, 30, 9, 16.5, 1); break;
      case 5: t = std::make_unique<TZefCSwitch>(400, 0.3, Uniform(0, 100), 600, 0.2, 5, 30, 9, 16.5, 1); break;
      case 6: t = std::make_unique<TZefCross>(Uniform(0, 300), Uniform(0, 1), 5, 30, 9, 16.5, 1); break;
      case 7: t = std::make_unique<TZefFlexTrack>(x, y, a, Coord(), Coord(), Uniform(-7, 7), 5, 30, 9, 16.5, 1); break;
      case 8: t = std::make_unique<TZefTurnTabel>(100, 150, 0, 5, 30, 9, 16.5, 1); break;
      default: t = std::make_unique<TZefMoveTabel>(300, 80, 30, 0, 5, 30, 9, 16.5, 1); break;
    }
    t->Angle = a;
    testing::SetOrigin(*t, x, y);
    AddEnds(*t, x, y);
    t->SetLayer(static_cast<std::int16_t>(1 + Pick(8)));
    return t;
  }

  ObjPtr Drawing() {
    auto s = std::make_unique<TZefSet>();
    const double x = Coord(), y = Coord();
    for (int i = 0, n = Pick(3); i <= n; ++i) {
      switch (Pick(7)) {
        case 0: s->AddItem(std::make_unique<TZefText>("T", x, y)); break;
        case 1: s->AddItem(std::make_unique<TZefPoint>(0, x + Uniform(-20, 20), y)); break;
        case 2: s->AddItem(std::make_unique<TZefLine>(0, x, y, x + Uniform(-400, 400), y + Uniform(-400, 400), 1)); break;
        case 3: s->AddItem(std::make_unique<TZefCircle>(0, x, y, Uniform(-100, 300), 1)); break;
        case 4:
          s->AddItem(std::make_unique<TZefFillRect>(Pick(2), x, y, x + Uniform(-300, 300), y + Uniform(-300, 300), 0, 0, 1));
          break;
        case 5: {
          std::vector<TZefPoint> points;
          for (int k = 0, m = Pick(6); k < m; ++k) points.emplace_back(0, x + Uniform(-200, 200), y + Uniform(-200, 200));
          s->AddItem(std::make_unique<TZefFillPoly>(points, 1, 0, 0, 1));
          break;
        }
        default: break;  // a set without items
      }
    }
    s->SetLayer(static_cast<std::int16_t>(Pick(10)));  // 0 and 9: numbers no layer has
    return s;
  }

  ObjPtr Object() {
    if (Pick(10) == 0) return std::make_unique<TZefText>("lose", Coord(), Coord());  // outside any set
    return Pick(3) ? Track() : Drawing();
  }

 private:
  std::mt19937 rng_;
};

struct Fixture {
  testing::FakeHost host;
  testing::RecordingCanvas canvas{{0, 0, 1000, 750}};
  Editor editor{host, &canvas, "/tmp/"};
};

// The answers of every search at (x, y), as text, by index or by scan.
std::string Answers(Editor& ed, bool indexed, double x, double y, const TZefConnect* except, double bx, double by) {
  ed.SearchByIndex = indexed;
  std::ostringstream s;
  TZefObj *o = nullptr, *p = nullptr;
  s << ed.HitObject(x, y, o, p) << o << p << "|";
  TZefTrackSet* t = nullptr;
  s << ed.HitTrack(x, y, t, p) << t << p << "|";
  TZefConnect* e = nullptr;
  s << ed.HitEnd(x, y, t, e) << t << e << "|";
  s << ed.HitFreeEnd(x, y, t, e) << t << e << "|";
  s << ed.HitEndExcept(x, y, except, t, e) << t << e << "|";
  const Editor::JoinPair j = ed.NearestTwoEnds(x, y);
  s << j.bestTrack << j.best << j.secondTrack << j.second << "|";
  for (TZefObj* in : ed.ObjectsInside(x, y, bx, by)) s << in << ",";
  ed.SearchByIndex = true;
  return s.str();
}

TEST(PlanIndex, EverySearchAgreesWithTheScanOnRandomPlansWhileTheyChange) {
  for (unsigned seed = 1; seed <= 6; ++seed) {
    Fixture f;
    Editor& ed = f.editor;
    RandomPlan gen(seed);
    for (int i = 0; i < 600; ++i) ed.PlanList.push_back(gen.Object());
    ed.Layers.VisibleLayers = static_cast<std::uint8_t>(gen.Pick(256));
    for (int round = 0; round < 40; ++round) {
      // A view from close up to the whole plan: the tolerance runs from a few mm to hundreds.
      const double w = std::pow(10.0, gen.Uniform(1, 4.5)), x0 = gen.Uniform(-500, 5000), y0 = gen.Uniform(-500, 5000);
      ed.View.SetWindow(x0, y0, x0 + w, y0 + w * 0.75);
      std::vector<const TZefConnect*> ends;
      for (const ObjPtr& o : ed.PlanList)
        if (auto* t = AsA<TZefTrackSet>(o.get()))
          for (const ObjPtr& item : t->Items)
            if (auto* e = AsA<TZefConnect>(item.get())) ends.push_back(e);
      for (int q = 0; q < 25; ++q) {
        double x = gen.Uniform(-600, 5600), y = gen.Uniform(-600, 5600);
        const TZefConnect* except = ends.empty() ? nullptr : ends[static_cast<size_t>(gen.Pick(static_cast<int>(ends.size())))];
        if (except && gen.Pick(2)) x = except->X + gen.Uniform(-5, 5), y = except->Y + gen.Uniform(-5, 5);
        if (gen.Pick(8) == 0) x = gen.Pick(40) * 125.0, y = gen.Pick(40) * 125.0;  // a lattice point: ties
        const double bx = x + gen.Uniform(-3000, 3000), by = y + gen.Uniform(-3000, 3000);
        ASSERT_EQ(Answers(ed, true, x, y, except, bx, by), Answers(ed, false, x, y, except, bx, by))
            << "seed " << seed << " round " << round << " at " << x << ", " << y;
      }
      // Change the plan as commands do: appended objects need no word, the rest says so.
      switch (gen.Pick(4)) {
        case 0:
          for (int k = 0, n = 1 + gen.Pick(40); k < n; ++k) ed.PlanList.push_back(gen.Object());
          break;
        case 1:
          for (int k = 0; k < 30; ++k)
            ed.PlanList[static_cast<size_t>(gen.Pick(static_cast<int>(ed.PlanList.size())))]->MoveBy(
                gen.Uniform(-500, 500), gen.Uniform(-500, 500));
          ed.PlanChanged();
          break;
        case 2:
          ed.PlanList.erase(ed.PlanList.begin() + gen.Pick(static_cast<int>(ed.PlanList.size())));
          ed.PlanChanged();
          break;
        default:
          std::rotate(ed.PlanList.begin(), ed.PlanList.begin() + gen.Pick(static_cast<int>(ed.PlanList.size())),
                      ed.PlanList.end());
          ed.PlanChanged();
          break;
      }
    }
  }
}

// A plan large enough to be built by two threads, each filing one half: every object whose box
// meets a rectangle is among the candidates (an object in a cell filed by the other half, or
// at a cell's border, would be missed if the halves were joined wrongly), without repeats, small
// answers and ones of half the plan alike.
TEST(PlanIndex, ALargePlanBuiltInTwoHalvesOffersEveryObjectNearARectangle) {
  RandomPlan gen(7);
  OwnedList plan;
  for (int i = 0; i < 120000; ++i) plan.push_back(gen.Object());
  std::vector<PickBox> boxes;
  for (const ObjPtr& o : plan) boxes.push_back(PickBoxOf(*o));
  PlanIndex index;
  std::vector<std::uint32_t> got;
  for (int q = 0; q < 60; ++q) {
    double x1 = gen.Uniform(-600, 5600), y1 = gen.Uniform(-600, 5600);
    if (q % 3 == 0) x1 = gen.Pick(40) * 125.0, y1 = gen.Pick(40) * 125.0;  // on the lattice the objects share
    const double reach = q % 5 == 4 ? 4000 : q % 2 ? 5 : 800;
    const double x2 = x1 + gen.Uniform(0, reach), y2 = y1 + gen.Uniform(0, reach);
    index.Query(plan, 1, x1, y1, x2, y2, got);
    ASSERT_TRUE(std::is_sorted(got.begin(), got.end()));
    ASSERT_EQ(std::adjacent_find(got.begin(), got.end()), got.end());
    std::vector<bool> offered(plan.size());
    for (std::uint32_t i : got) offered[i] = true;
    for (std::size_t i = 0; i < plan.size(); ++i) {
      const PickBox& b = boxes[i];
      const bool meets = !b.finite || (!b.empty && b.MinX <= x2 && b.MaxX >= x1 && b.MinY <= y2 && b.MaxY >= y1);
      if (meets) ASSERT_TRUE(offered[i]) << "object " << i << " near " << x1 << ", " << y1;
    }
    // Asked for at most as many as there are, the same answer; for one fewer, none. A query
    // given up leaves nothing behind for the next.
    const std::vector<std::uint32_t> whole = got;
    ASSERT_TRUE(index.Query(plan, 1, x1, y1, x2, y2, got, whole.size()));
    ASSERT_EQ(got, whole);
    if (!whole.empty()) {
      ASSERT_FALSE(index.Query(plan, 1, x1, y1, x2, y2, got, whole.size() - 1));
      ASSERT_TRUE(got.empty());
      index.Query(plan, 1, x1, y1, x2, y2, got);
      ASSERT_EQ(got, whole);
    }
  }
  EXPECT_EQ(index.Builds(), 1u);
}

// Commands tell the index what they change: it follows moves, turns, layer changes, deletes, undo
// and redo without ever being built again, and every search still agrees with the scan.
TEST(PlanIndex, EditsAreFollowedWithoutARebuild) {
  Fixture f;
  Editor& ed = f.editor;
  ed.Settings.SnapOn = false;
  ed.PlanList = testing::MakeMixedPlan(3000);
  ed.ZoomToPlan();
  ed.View.SetWindow(-200, 600, 2200, 2400);
  TZefObj *o = nullptr, *part = nullptr;
  ASSERT_TRUE(ed.HitObject(50, 0, o, part));
  const std::uint64_t builds = ed.Index().Builds();
  std::mt19937 rng(5);
  const auto agree = [&](const std::string& step) {
    for (int q = 0; q < 40; ++q) {
      const double x = std::uniform_real_distribution<double>(-300, 6200)(rng);
      const double y = std::uniform_real_distribution<double>(-300, 4800)(rng);
      ASSERT_EQ(Answers(ed, true, x, y, nullptr, x + 700, y + 500), Answers(ed, false, x, y, nullptr, x + 700, y + 500))
          << step << " at " << x << ", " << y;
    }
  };
  const auto select = [&](std::initializer_list<std::size_t> at) {
    ed.SelectList.Clear();
    for (std::size_t i : at) ed.SelectList.push_back(ed.PlanList[i].get());
  };
  struct Step {
    const char* name;
    std::function<void()> run;
  };
  const std::vector<Step> steps = {
      {"move a line", [&] { select({500, 501, 520}), ed.MoveSelectionBy(2000, 1500); }},
      {"turn", [&] { select({700}), ed.RotateSelectionBy(90, true); }},
      {"layer", [&] { select({900}), ed.Layers.CurrentLayer = 2, ed.ChangeLayerOfSelection(); }},
      {"delete", [&] { select({10, 1200, 2999}), ed.DeleteSelection(); }},
      {"undo", [&] { ed.Undo(); }},
      {"redo", [&] { ed.Redo(); }},
      {"undo all", [&] { ed.Undo(), ed.Undo(), ed.Undo(), ed.Undo(), ed.Undo(); }},
      {"redo all", [&] { ed.Redo(), ed.Redo(), ed.Redo(), ed.Redo(); }},
      {"move everything", [&] { ed.SelectAll(), ed.MoveSelectionBy(-300, 40); }},
      {"undo that", [&] { ed.Undo(); }},
  };
  for (const Step& step : steps) {
    step.run();
    agree(step.name);
    EXPECT_EQ(ed.Index().Builds(), builds) << step.name;
  }
  EXPECT_EQ(ed.Index().Searches(), 0u);
}

TEST(PlanIndex, TheFirstOfEqualObjectsIsPickedAndTheLaterOfEqualEndsIsJoined) {
  Fixture f;
  Editor& ed = f.editor;
  ed.PlanList = testing::MakeMixedPlan(400);
  // Two more copies of the first line's first straight, at the same place: equal distances.
  for (int copy = 0; copy < 2; ++copy) {
    auto t = std::make_unique<TZefStraight>(100, 5, 30, 9, 16.5, 1);
    t->AddItem(std::make_unique<TZefConnect>(nullptr, 0, 0, 30, 0, nullptr));
    t->AddItem(std::make_unique<TZefConnect>(nullptr, 100, 0, 30, kPi, nullptr));
    ed.PlanList.push_back(std::move(t));
  }
  ed.ZoomToPlan();
  TZefObj *o = nullptr, *part = nullptr;
  ASSERT_TRUE(ed.HitObject(50, 0, o, part));
  EXPECT_EQ(o, ed.PlanList[0].get());
  TZefTrackSet* t = nullptr;
  TZefConnect* e = nullptr;
  ASSERT_TRUE(ed.HitEnd(0, 0, t, e));
  EXPECT_EQ(t, ed.PlanList[0].get());
  const Editor::JoinPair j = ed.NearestTwoEnds(0, 0);
  EXPECT_EQ(j.bestTrack, ed.PlanList[401].get());
  EXPECT_EQ(j.secondTrack, ed.PlanList[400].get());
}

TEST(PlanIndex, AppendingObjectsAddsThemWithoutABuildAndAMoveThatIsReportedIsSeen) {
  Fixture f;
  Editor& ed = f.editor;
  ed.PlanList = testing::MakeMixedPlan(5000);
  ed.ZoomToPlan();
  TZefObj *o = nullptr, *part = nullptr;
  ASSERT_TRUE(ed.HitObject(50, 0, o, part));
  const std::uint64_t builds = ed.Index().Builds();
  // A piece placed far off the plan: found there at once, without a rebuild.
  auto far = std::make_unique<TZefStraight>(100, 5, 30, 9, 16.5, 1);
  far->X = 90000;
  far->Y = 90000;
  TZefObj* placed = far.get();
  ed.PlanList.push_back(std::move(far));
  ed.View.SetWindow(89000, 89000, 91000, 90500);
  ASSERT_TRUE(ed.HitObject(90050, 90000, o, part));
  EXPECT_EQ(o, placed);
  EXPECT_EQ(ed.Index().Builds(), builds);
  // Moved back into the plan: once the move is reported, it is found at its new place only.
  placed->MoveBy(-90000, -89000);
  ed.PlanChanged();
  EXPECT_FALSE(ed.HitObject(90050, 90000, o, part));
  ed.ZoomToPlan();
  ASSERT_TRUE(ed.HitObject(50, 1000, o, part));
  EXPECT_EQ(o, placed);
}

// A large plan changed before every press never pays for a build: the first searches after a
// change measure every object, and only the one after them builds the index.
TEST(PlanIndex, ALargePlanIsIndexedOnlyAfterAFewSearchesSinceItsLastChange) {
  Fixture f;
  Editor& ed = f.editor;
  ed.PlanList = testing::MakeMixedPlan(static_cast<int>(Editor::kScanBeforeBuild) + 1000);
  ed.ZoomToPlan();
  TZefObj *o = nullptr, *part = nullptr;
  for (int round = 0; round < 2; ++round) {
    const std::uint64_t builds = ed.Index().Builds();
    for (int i = 0; i < Editor::kScansBeforeBuild; ++i) {
      ASSERT_TRUE(ed.HitObject(50, 0, o, part));
      EXPECT_EQ(o, ed.PlanList[0].get());
      EXPECT_EQ(ed.Index().Builds(), builds);
    }
    ASSERT_TRUE(ed.HitObject(50, 0, o, part));
    EXPECT_EQ(o, ed.PlanList[0].get());
    EXPECT_EQ(ed.Index().Builds(), builds + 1);
    ed.PlanList[0]->MoveBy(0, 0);
    ed.PlanChanged();
  }
}

TEST(PlanIndex, ObjectsWithoutAUsableBoxAreStillMeasured) {
  Fixture f;
  Editor& ed = f.editor;
  ed.PlanList = testing::MakeMixedPlan(300);
  // A circle of negative radius is picked beyond its centre; a text at an infinite place never.
  auto ring = std::make_unique<TZefSet>();
  ring->AddItem(std::make_unique<TZefCircle>(0, 3000, 3000, -50, 1));
  TZefObj* r = ring.get();
  ed.PlanList.push_back(std::move(ring));
  auto lost = std::make_unique<TZefSet>();
  lost->AddItem(std::make_unique<TZefText>("x", std::numeric_limits<double>::infinity(), 0));
  ed.PlanList.push_back(std::move(lost));
  ed.PlanChanged();
  ed.View.SetWindow(2800, 2800, 3400, 3250);  // tolerance 20 mm
  TZefObj *o = nullptr, *part = nullptr;
  EXPECT_FALSE(ed.HitObject(2990, 3000, o, part));  // 10 from the centre: 60 from a ring of radius -50
  ed.View.SetWindow(2700, 2700, 6300, 5400);  // tolerance 120 mm
  ASSERT_TRUE(ed.HitObject(3000, 3060, o, part));
  EXPECT_EQ(o, r);
  ed.SearchByIndex = false;
  TZefObj *o2 = nullptr, *p2 = nullptr;
  ed.HitObject(3000, 3060, o2, p2);
  EXPECT_EQ(o2, o);
}

TEST(PickBox, HoldsEveryPointADistanceIsMeasuredTo) {
  RandomPlan gen(99);
  for (int i = 0; i < 3000; ++i) {
    ObjPtr o = gen.Object();
    const PickBox b = PickBoxOf(*o);
    if (!b.finite) continue;
    // The rubber band selects by GetBounds: that box lies within the pick box.
    Bounds g;
    o->GetBounds(g.MinX, g.MinY, g.MaxX, g.MaxY);
    if (g.MinX != BigDistance && std::isfinite(g.MinX + g.MinY + g.MaxX + g.MaxY)) {
      ASSERT_FALSE(b.empty) << KindName(o->Kind());
      for (double x : {g.MinX, g.MaxX}) EXPECT_TRUE(x >= b.MinX && x <= b.MaxX) << KindName(o->Kind());
      for (double y : {g.MinY, g.MaxY}) EXPECT_TRUE(y >= b.MinY && y <= b.MaxY) << KindName(o->Kind());
    }
    for (int k = 0; k < 20; ++k) {
      const double x = gen.Uniform(-800, 6000), y = gen.Uniform(-800, 6000);
      TZefObj* part = nullptr;
      const double d = o->Distance(part, x, y);
      if (!(d < BigDistance)) continue;
      ASSERT_FALSE(b.empty) << KindName(o->Kind());
      // No distance is shorter than the way to the box.
      const double dx = std::max({b.MinX - x, 0.0, x - b.MaxX}), dy = std::max({b.MinY - y, 0.0, y - b.MaxY});
      const double slack = 1e-9 * std::max({std::fabs(b.MinX), std::fabs(b.MaxX), std::fabs(b.MinY), std::fabs(b.MaxY)});
      EXPECT_GE(d + slack + 1e-6, std::hypot(dx, dy)) << KindName(o->Kind()) << " at " << x << ", " << y;
    }
  }
}

}  // namespace
}  // namespace zefkon
