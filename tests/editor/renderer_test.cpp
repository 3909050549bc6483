// The renderer: origin mark, grid, layer colours and visibility, selection highlights.
#include "render/renderer.h"

#include <gtest/gtest.h>

#include "model/drawing.h"
#include "model/tracks.h"
#include "support/plan_factory.h"
#include "support/recording_canvas.h"

namespace zefkon {
namespace {

using testing::RecordingCanvas;

TEST(Renderer, EmptyPlanShowsOnlyTheRedOriginCross) {
  RecordingCanvas c;
  TScaleScreen view(&c);
  OwnedList plan;
  RenderInput in;
  in.plan = &plan;
  DrawPlan(view, in);
  // ASSERT rather than EXPECT, so segments[0] below is never read from an empty vector.
  ASSERT_EQ(c.segments.size(), 2u);
  EXPECT_EQ(c.segments[0].pen.color, kRed);
  // The grid is what draws pixels (see the next test), so no pixels means no grid was drawn while
  // gridOn is left at its default.
  EXPECT_TRUE(c.pixels.empty());
}

TEST(Renderer, GridOnlyWhenItsStepIsWiderThanTheMinimum) {
  struct Case {
    double pixelsPerMm;
    bool drawn;
  } cases[] = {{1.0, false}, {1.2, true}};
  for (const Case& k : cases) {
    RecordingCanvas c({0, 0, 600, 400});
    TScaleScreen view(&c);
    // Dividing the canvas size by the scale makes the window exactly that many pixels per
    // millimetre. For example, 600 / 1.2 = 500 mm across 600 pixels.
    view.SetWindow(0, 0, 600 / k.pixelsPerMm, 400 / k.pixelsPerMm);
    OwnedList plan;
    RenderInput in;
    in.plan = &plan;
    in.gridOn = true;
    in.gridX = in.gridY = 5;
    DrawPlan(view, in);
    EXPECT_EQ(!c.pixels.empty(), k.drawn) << k.pixelsPerMm;
  }
}

TEST(Renderer, LayerColoursAndVisibility) {
  OwnedList plan = testing::MakeMixedPlan(2);
  plan[1]->Kind();
  // The layer colour index is the layer minus one, so layers 2 and 3 take LayerColors[1] and [2].
  AsA<TZefSet>(plan[0].get())->Layer = 2;
  AsA<TZefSet>(plan[1].get())->Layer = 3;
  auto deco = std::make_unique<TZefSet>();
  deco->Layer = 3;
  // A line with a colour of its own, different from both layer colours, so CountColor can tell its
  // pixels apart from its layer's.
  deco->AddItem(std::make_unique<TZefLine>(0x00FFFF, 0, 0, 50, 50, 1));
  plan.push_back(std::move(deco));
  RenderInput in;
  in.plan = &plan;
  in.layers.LayerColors[1] = 0x0000FF;  // layer 2 red
  in.layers.LayerColors[2] = 0xFF0000;  // layer 3 blue
  {
    RecordingCanvas c;
    TScaleScreen view(&c);
    view.SetWindow(-50, -100, 300, 100);
    DrawPlan(view, in);
    EXPECT_GT(c.CountColor(0x0000FF), 10);
    EXPECT_GT(c.CountColor(0xFF0000), 10);
    EXPECT_EQ(c.CountColor(0x00FFFF), 1);  // the line keeps its own colour
    ASSERT_FALSE(c.texts.empty());
    EXPECT_EQ(c.texts[0].font.color, 0x0000FFu);  // the name label in the layer colour
  }
  // Layer 3 hidden: its track and its set are gone, unless layer 3 is current.
  in.layers.VisibleLayers = 0xFF & ~(1 << 2);
  for (int current : {1, 3}) {
    in.layers.CurrentLayer = static_cast<std::uint8_t>(current);
    RecordingCanvas c;
    TScaleScreen view(&c);
    view.SetWindow(-50, -100, 300, 100);
    DrawPlan(view, in);
    // Layer 3's colour and the decoration line show only when 3 is the current layer: the current
    // layer is drawn even though its bit is clear.
    EXPECT_EQ(c.CountColor(0xFF0000) > 0, current == 3);
    EXPECT_EQ(c.CountColor(0x00FFFF) > 0, current == 3);
  }
}

TEST(Renderer, IsLayerVisible) {
  LayerSettings l;
  l.VisibleLayers = 0b00000101;  // layers 1 and 3
  l.CurrentLayer = 5;
  TZefLine line;
  // A default-constructed line counts as visible under this mask.
  EXPECT_TRUE(IsLayerVisible(&line, l));
  TZefStraight t(10);
  const struct {
    int layer;
    bool visible;
  } cases[] = {{1, true}, {2, false}, {3, true}, {5, true}, {8, false}};
  for (auto& c : cases) {
    t.Layer = static_cast<std::int16_t>(c.layer);
    EXPECT_EQ(IsLayerVisible(&t, l), c.visible) << c.layer;
  }
}

TEST(Renderer, SelectionOnlyOnTheScreen) {
  OwnedList plan = testing::MakeMixedPlan(1);
  TZefSelectList sel;
  sel.push_back(plan[0].get());
  RenderInput in;
  in.plan = &plan;
  for (bool screen : {true, false}) {
    // A null selection stands for drawing that is not on the screen, so no Xor highlight pen may
    // appear.
    in.selection = screen ? &sel : nullptr;
    RecordingCanvas c;
    TScaleScreen view(&c);
    DrawPlan(view, in);
    bool xor_ = false;
    for (auto& s : c.segments) xor_ |= s.pen.mode == PenMode::Xor;
    EXPECT_EQ(xor_, screen);
  }
}

}  // namespace
}  // namespace zefkon
