// The window draws from the plan index: only what can reach the window is looked at, and a track
// smaller than a pixel is set as the pixels it covers. Its picture is the one drawing every object
// gives, to within a pixel here and there.
#include <gtest/gtest.h>

#include <QImage>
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
  QImage image{960, 540, QImage::Format_RGB32};
  QtCanvas canvas{&image};
  testing::FakeHost host;
  Editor editor{host, &canvas, "/tmp/"};
  Window() {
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
