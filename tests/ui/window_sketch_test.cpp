// The window draws from the plan index: only what can reach the window is looked at, and a track
// smaller than a pixel is set as the pixels it covers. Its picture is the one drawing every object
// gives, to within a pixel here and there.
#include <gtest/gtest.h>

#include <QImage>
#include <array>
#include <cmath>
#include <random>

#include "editor/editor.h"
#include "model/drawing.h"
#include "model/tracks.h"
#include "support/fake_host.h"
#include "support/plan_factory.h"
#include "ui/qt_canvas.h"

namespace zefkon {
namespace {

// Rows of joined pieces, pieces of every kind at every angle over them, long texts, curves that
// bulge far beyond their ends, and a few pieces on a layer of their own.
OwnedList BusyPlan(int rows) {
  OwnedList plan = testing::MakeMixedPlan(50 * rows);
  std::mt19937 rng(11);
  const double height = 80.0 * rows;
  std::uniform_real_distribution<double> x(-500, 6500), y(-500, height + 500), a(0, 6.3);
  for (int i = 0; i < 400; ++i) {
    std::unique_ptr<TZefTrackSet> t;
    switch (i % 5) {
      case 0: t = std::make_unique<TZefStraight>(230, 5, 30, 9, 16.5, 1); break;
      case 1: t = std::make_unique<TZefCurve>(-900, 2.8, 5, 30, 9, 16.5, 1); break;
      case 2: t = std::make_unique<TZefCross>(188, 0.26, 5, 30, 9, 16.5, 1); break;
      case 3: t = std::make_unique<TZefCSwitch>(437, 0.52, 30, 600, 0.4, 5, 30, 9, 16.5, 1); break;
      default: t = std::make_unique<TZefFlexTrack>(0, 0, 0, 500, 120, 0.5, 5, 30, 9, 16.5, 1); break;
    }
    const double px = x(rng), py = y(rng);
    t->MoveBy(px, py);
    t->RotateBy(px, py, a(rng));
    testing::SetOrigin(*t, px, py);
    t->AddItem(std::make_unique<TZefConnect>(nullptr, px, py, 30, 0, nullptr));
    if (i % 7 == 0) t->SetLayer(3);
    plan.push_back(std::move(t));
  }
  for (int i = 0; i < 20; ++i) {
    auto set = std::make_unique<TZefSet>();
    auto text = std::make_unique<TZefText>("Bahnhof Zefkon Nord, Gleise eins bis zwölf", x(rng), y(rng));
    text->Size = 8;
    set->AddItem(std::move(text));
    plan.push_back(std::move(set));
  }
  return plan;
}

struct Window {
  QImage image;
  QtCanvas canvas{&image};
  testing::FakeHost host;
  Editor editor{host, &canvas, "/tmp/"};
  explicit Window(int width = 960, int height = 540) : image(width, height, QImage::Format_RGB32) {
    canvas.drawAsSeen = true;
    editor.Layers.LayerColors = {kBlack, TColor{0xFF0000}, kRed, kBlack, kBlack, kBlack, kBlack, kBlack};
  }
  QImage Paint(bool sketched) {
    editor.SearchByIndex = sketched;
    image.fill(Qt::white);
    editor.Paint();
    editor.SearchByIndex = true;
    return image.copy();
  }
};

// Share of the pixels that differ.
double Differing(const QImage& a, const QImage& b) {
  long differ = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (a.pixel(x, y) != b.pixel(x, y)) ++differ;
  return static_cast<double>(differ) / (a.width() * a.height());
}

// Seen whole (every track a fraction of a pixel), half, and down to a station: within 1 % of the
// pixels; wherever no track is smaller than a pixel, the very same picture.
TEST(WindowSketch, ThePictureIsTheOneDrawingEveryObjectGives) {
  Window w;
  w.editor.PlanList = BusyPlan(400);  // 20,000 tracks, 32 m long
  w.editor.Layers.VisibleLayers = 0xFB;  // layer 3 hidden
  w.editor.Layers.CurrentLayer = 1;
  w.editor.ZoomToPlan();
  struct View {
    double x1, y1, x2, y2;
    bool exact;
  };
  for (const View v : {View{-500, -500, 6500, 32500, false}, View{-500, 10000, 6500, 22000, false},
                       View{0, 12000, 8000, 16500, false}, View{1000, 15000, 4000, 16700, true},
                       View{2000, 15800, 2600, 16140, true}}) {
    w.editor.View.FitWindow(v.x1, v.y1, v.x2, v.y2);
    const QImage every = w.Paint(false), sketched = w.Paint(true);
    const double d = Differing(every, sketched);
    if (v.exact)
      EXPECT_EQ(d, 0) << "window " << v.x2 - v.x1 << " mm wide";
    else
      EXPECT_LE(d, 0.01) << "window " << v.x2 - v.x1 << " mm wide";
    if (HasFailure()) {
      every.save(QString("sketch_every_%1.png").arg(v.x2 - v.x1));
      sketched.save(QString("sketch_drawn_%1.png").arg(v.x2 - v.x1));
    }
  }
}

// A large selection is drawn inverted with corner markers; the objects whose drawing cannot reach
// the window are left out of it, and the picture is the very one drawing all of them gives:
// everything selected, everything twice (which shows nothing), a selection in plan order broken
// by ends and pieces picked in another order.
TEST(WindowSketch, ALargeSelectionShowsAsDrawingAllOfIt) {
  Window w;
  w.editor.PlanList = BusyPlan(400);
  w.editor.ZoomToPlan();
  OwnedList& plan = w.editor.PlanList;
  TZefSelectList all, twice, broken;
  for (const ObjPtr& o : plan) all.push_back(o.get());
  twice = all;
  twice.insert(twice.end(), all.begin(), all.end());
  for (std::size_t i = 0; i < plan.size(); ++i) {
    broken.push_back(plan[i].get());
    if (i == plan.size() / 3)
      if (auto* t = AsA<TZefTrackSet>(plan[i].get())) broken.push_back(t->FirstEnd());
    if (i == plan.size() / 2) broken.push_back(plan[10].get());
  }
  struct Case {
    const char* name;
    const TZefSelectList* selection;
  };
  for (const Case c : {Case{"alle", &all}, Case{"doppelt", &twice}, Case{"gemischt", &broken}})
    for (const auto& v : {std::array<double, 4>{1000, 15000, 4000, 16700}, std::array<double, 4>{2000, 15800, 2600, 16140},
                          std::array<double, 4>{-900, -900, 300, -200}}) {
      w.editor.View.FitWindow(v[0], v[1], v[2], v[3]);
      w.editor.SelectList = *c.selection;
      const QImage every = w.Paint(false), culled = w.Paint(true);
      EXPECT_EQ(Differing(every, culled), 0) << c.name << ", window " << v[2] - v[0] << " mm wide";
      if (HasFailure()) {
        every.save(QString("selection_every_%1.png").arg(c.name));
        culled.save(QString("selection_culled_%1.png").arg(c.name));
        return;
      }
    }
}

// Seen from far off, a selected piece's corner markers reach further than its drawing: pieces
// just beyond the window still show their markers' edges.
TEST(WindowSketch, SelectionMarkersReachInFromPiecesBeyondTheWindow) {
  Window w(1920, 1080);
  OwnedList& plan = w.editor.PlanList;
  // A straight of 3 m at 45 degrees: its box, 2.1 m square, puts its markers well apart (two
  // markers on top of each other invert each other away).
  const double side = 3000 / std::sqrt(2.0);
  const auto straight = [&](double x, double y) {
    auto t = std::make_unique<TZefStraight>(3000, 5, 30, 9, 16.5, 1);
    t->MoveBy(x, y);
    t->RotateBy(x, y, kPi / 4);
    testing::SetOrigin(*t, x, y);
    t->AddItem(std::make_unique<TZefConnect>(nullptr, x, y, 30, kPi / 4 + kPi, nullptr));
    t->AddItem(std::make_unique<TZefConnect>(nullptr, x + side, y + side, 30, kPi / 4, nullptr));
    plan.push_back(std::move(t));
  };
  // About 120 m seen across 1920 pixels: a marker reaches 9.6 pixels, 600 mm, about its corner.
  w.editor.View.FitWindow(0, 0, 100000, 56250);
  const double right = w.editor.View.MaxX, bottom = w.editor.View.MinY;
  for (int i = 0; i < 40; ++i) straight(right + 250 + 10 * i, 4000 * i);                // beyond the right edge
  for (int i = 0; i < 40; ++i) straight(4000 * i, bottom - side - 250 - 10 * i);        // below the bottom
  for (int i = 0; i < 300; ++i) straight(500000 + 4000 * i, 500000);                    // far away
  for (const ObjPtr& o : plan) w.editor.SelectList.push_back(o.get());
  const QImage every = w.Paint(false), culled = w.Paint(true);
  long inked = 0;
  for (int y = 0; y < every.height(); ++y)
    for (int x = 0; x < every.width(); ++x) inked += every.pixel(x, y) != qRgb(255, 255, 255);
  EXPECT_GT(inked, 200) << "the markers do not reach the window";
  EXPECT_EQ(Differing(every, culled), 0);
}

// What an edit moved is drawn where it now lies; what it took out is gone; undo brings it back.
TEST(WindowSketch, EditsShowAtOnceWithoutARebuild) {
  Window w;
  w.editor.PlanList = testing::MakeMixedPlan(5000);
  w.editor.View.FitWindow(0, 800, 1200, 1500);
  w.Paint(true);
  const std::uint64_t builds = w.editor.Index().Builds();
  const auto same = [&](const char* what) {
    EXPECT_EQ(Differing(w.Paint(false), w.Paint(true)), 0) << what;
  };
  TZefObj* t = w.editor.PlanList[560].get();  // row 11, in view
  w.editor.SelectList.push_back(t);
  w.editor.MoveSelectionBy(40, 25);
  same("moved");
  w.editor.RotateSelectionBy(30, true);
  same("turned");
  w.editor.DeleteSelection();
  same("deleted");
  w.editor.Undo();
  same("undone");
  w.editor.Redo();
  same("redone");
  w.editor.Undo();
  w.editor.Undo();
  w.editor.Undo();
  same("all undone");
  EXPECT_EQ(w.editor.Index().Builds(), builds);
  EXPECT_EQ(w.editor.Index().Searches(), 0u);
}

}  // namespace
}  // namespace zefkon
