// The plan renderer.
#include "render/renderer.h"

#include <string>

#include "model/connect.h"

namespace zefkon {

LayerSettings LayersOf(const PlanSettings& p) {
  LayerSettings l;
  l.CurrentLayer = p.CurrentLayer >= 1 && p.CurrentLayer <= 8 ? p.CurrentLayer : 1;
  l.VisibleLayers = p.VisibleLayers;
  l.LayerColors = p.LayerColors;
  return l;
}

int DrawModeOf(const PlanSettings& p) { return p.DrawMode <= kDrawRealistic ? int{p.DrawMode} : int{kDrawRealistic}; }

bool IsLayerVisible(const TZefObj* o, const LayerSettings& layers) {
  const auto* set = AsA<TZefSet>(o);
  if (!set) return true;
  const int n = set->Layer;
  if (n >= 1 && n <= 8 && (layers.VisibleLayers >> (n - 1)) & 1) return true;
  return n == layers.CurrentLayer;
}

void DrawPlan(TScaleScreen& view, const RenderInput& in) {
  Canvas& c = *view.GetCanvas();
  c.pen.width = 1;
  c.pen.color = kRed;
  view.DrawCross(0, 0);
  c.pen.color = kBlack;
  if (in.gridOn) view.DrawGridDots(in.gridX, in.gridY);
  c.BeginBatch();
  const auto draw = [&](TZefObj* o) {
    if (auto* set = AsA<TZefSet>(o)) {
      if (!IsLayerVisible(set, in.layers)) return;
      // A layer number outside 1..8 (from a damaged file) draws in black.
      const int n = set->Layer;
      const TColor color = n >= 1 && n <= 8 ? in.layers.LayerColors[static_cast<size_t>(n - 1)] : kBlack;
      c.pen.color = color;
      c.font.color = color;
    }
    o->Draw(view);
  };
  if (in.plan && in.only) {
    for (std::uint32_t i : *in.only)
      if (i < in.plan->size()) draw((*in.plan)[i].get());
  } else if (in.plan) {
    for (const ObjPtr& o : *in.plan) draw(o.get());
  }
  c.EndBatch();
  if (in.selection)
    for (TZefObj* o : *in.selection) o->DrawSelected(view);
  if (in.route) DrawClearanceProfile(view, *in.route, in.vehicle);
  if (in.routeBeingPicked) {
    c.pen.mode = PenMode::Copy;
    c.font.color = kBlack;
    c.brush.style = BrushStyle::Clear;
    int index = 0;
    for (TZefObj* o : *in.routeBeingPicked)
      if (const auto* e = AsA<TZefConnect>(o)) view.TextAt(std::to_string(index++), e->X, e->Y);
  }
}

}  // namespace zefkon
