// The plan renderer.
#include "render/renderer.h"

#include <algorithm>
#include <cmath>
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

bool LayerShown(int n, const LayerSettings& layers) {
  if (n >= 1 && n <= 8 && (layers.VisibleLayers >> (n - 1)) & 1) return true;
  return n == layers.CurrentLayer;
}

bool IsLayerVisible(const TZefObj* o, const LayerSettings& layers) {
  const auto* set = AsA<TZefSet>(o);
  return !set || LayerShown(set->Layer, layers);
}

SketchBounds SketchReach(const TScaleScreen& view) {
  // The boxes hold the arcs. A tenth of a metre holds the sleepers and rails beside a centre line;
  // a label is about as wide as its letters are high, and a few pixels hold the pen.
  const double ppm = view.PixelsPerMm();
  const double label = 10 * std::fabs(view.TextSize) * std::max(view.NameSize, 1);
  const double m = 100 + (std::isfinite(label) ? label : 0) + (ppm > 0 ? 4 / ppm : 0);
  return {std::min(view.MinX, view.MaxX) - m, std::min(view.MinY, view.MaxY) - m, std::max(view.MinX, view.MaxX) + m,
          std::max(view.MinY, view.MaxY) + m};
}

namespace {

// A track whose box is smaller than this many pixels both ways is set as the pixels it covers:
// drawn, it would show as about the same pixels. (At two pixels the picture of a plan seen
// whole drifts more than a percent of its pixels from drawing every track.)
constexpr double kDotPixels = 1;

// Rounds half away from zero, as the view rounds; far outside the window is far enough.
int Pixel(double v) {
  if (!(v > -1e9)) v = -1e9;
  if (!(v < 1e9)) v = 1e9;
  return static_cast<int>(v < 0 ? v - 0.5 : v + 0.5);
}

// The pen and font colour a set's layer gives; a layer that does not exist draws in black.
TColor LayerColor(int n, const LayerSettings& layers) {
  return n >= 1 && n <= 8 ? layers.LayerColors[static_cast<size_t>(n - 1)] : kBlack;
}

// Whether box b lies wholly outside [x1, x2] × [y1, y2].
bool BoxMisses(const SketchBox& b, double x1, double y1, double x2, double y2) {
  return b.maxX < x1 || b.minX > x2 || b.maxY < y1 || b.minY > y2;
}

void DrawObject(TScaleScreen& view, TZefObj& o, const LayerSettings& layers) {
  Canvas& c = *view.GetCanvas();
  if (auto* set = AsA<TZefSet>(&o)) {
    if (!IsLayerVisible(set, layers)) return;
    const TColor color = LayerColor(set->Layer, layers);
    c.pen.color = color;
    c.font.color = color;
  }
  o.Draw(view);
}

// The window's pass: only what can reach the window is looked at, and a track smaller than a pixel
// is set as the pixels its box covers, in the colour its drawing would leave there (its last end
// is drawn over its rails). The picture differs from drawing every such track in a pixel here and
// there; drawing them costs a thousand times more on a plan of a million tracks seen whole.
void DrawSketched(TScaleScreen& view, const RenderInput& in) {
  Canvas& c = *view.GetCanvas();
  const OwnedList& plan = *in.plan;
  const PlanSketch& sk = *in.sketch;
  const LayerSettings& layers = in.layers;
  // The world → pixel mapping of WorldToScreen, without its rounding to 16 bits.
  const double sx = (view.ScreenRight - view.ScreenLeft) / (view.MaxX - view.MinX);
  const double sy = (view.ScreenBottom - view.ScreenTop) / (view.MinY - view.MaxY);
  const double ppm = view.PixelsPerMm();
  if (!std::isfinite(sx) || !std::isfinite(sy) || !(ppm > 0)) {
    for (const ObjPtr& o : plan) DrawObject(view, *o, layers);
    return;
  }
  // Labels (track names) show once they are more than a pixel high; then no track is a dot.
  const bool dots = view.LengthToPixels(10 * view.TextSize) <= 1;
  const SketchBounds reach = SketchReach(view);
  const double left = reach.x1, bottom = reach.y1, right = reach.x2, top = reach.y2;
  const PixelRect clip = c.ClipRect();

  // A set that is not drawn leaves the pen as it was; objects outside any set draw in the colour
  // the last drawn set left. Passing over sets keeps that colour up to date from their looks.
  const auto shownSet = [&](std::uint8_t look) {
    const int n = look & kLookLayerMask;
    return n >= 1 && n <= 8 && LayerShown(n, layers);
  };
  const auto follow = [&](std::uint8_t look) {
    if (shownSet(look)) c.pen.color = c.font.color = LayerColor(look & kLookLayerMask, layers);
  };

  int lastX = -1, lastY = -1;
  TColor lastColor = 0;
  const auto visit = [&](std::size_t i) {
    const std::uint8_t look = sk.looks[i];
    TZefObj& o = *plan[i];
    const int n = look & kLookLayerMask;
    if (n == 0 && sk.near) {
      // Outside any set it takes the colour of the last set drawn before it, seen or not.
      c.pen.color = kBlack;
      for (std::size_t k = i; k-- > 0;)
        if (shownSet(sk.looks[k])) {
          follow(sk.looks[k]);
          break;
        }
    }
    if (look & kLookUntrusted || n == kLookOddLayer) {
      DrawObject(view, o, layers);
      return;
    }
    if (n != 0 && !LayerShown(n, layers)) return;
    const SketchBox& b = sk.boxes[i];
    if (BoxMisses(b, left, bottom, right, top)) {
      if (n != 0) follow(look);
      return;
    }
    const int dot = look & kLookDotMask;
    if (dots && dot != 0 && (double{b.maxX} - b.minX) * ppm < kDotPixels && (double{b.maxY} - b.minY) * ppm < kDotPixels) {
      const TColor color = LayerColor(n, layers);
      c.pen.color = c.font.color = color;
      const int x1 = Pixel((b.minX - view.MinX) * sx + view.ScreenLeft);
      const int x2 = Pixel((b.maxX - view.MinX) * sx + view.ScreenLeft);
      const int y1 = Pixel((b.maxY - view.MaxY) * sy + view.ScreenTop);
      const int y2 = Pixel((b.minY - view.MaxY) * sy + view.ScreenTop);
      // It shows as its rails, in its layer's colour (its ends cross a pixel only now and then).
      for (int y = std::min(y1, y2); y <= std::max(y1, y2); ++y)
        for (int x = std::min(x1, x2); x <= std::max(x1, x2); ++x) {
          if (x == lastX && y == lastY && color == lastColor) continue;
          if (x < clip.left || x >= clip.right || y < clip.top || y >= clip.bottom) continue;
          c.SetPixel(x, y, color);
          lastX = x, lastY = y, lastColor = color;
        }
      return;
    }
    lastX = -1;
    DrawObject(view, o, layers);
  };
  if (sk.near) {
    for (std::uint32_t i : *sk.near)
      if (i < plan.size()) visit(i);
  } else {
    for (std::size_t i = 0; i < plan.size(); ++i) visit(i);
  }
}

// The selection is drawn inverted, each object with a marker about each corner of its box, and
// every one would be measured and drawn even far outside the window: with all of a large plan
// selected in a view of a station that is most of a repaint. With the window's sketch at hand, the
// plan objects whose drawing and markers cannot reach the window are passed over by their boxes.
// The selection is met against the plan in step, which finds in one pass every object that select
// all and the rubber band chose (they choose in plan order); whatever the pass does not meet so
// (ends, labels, an order picked by hand) is drawn as it is. The order of drawing stays the same.
void DrawSelection(TScaleScreen& view, const RenderInput& in) {
  constexpr std::size_t kFew = 256;
  const TZefSelectList& selection = *in.selection;
  std::size_t k = 0;
  const PlanSketch* sk = in.sketch;
  if (selection.size() >= kFew && in.plan && sk && sk->boxes && sk->looks && view.GetCanvas()->drawAsSeen) {
    const SketchBounds reach = SketchReach(view);
    const double m = TZefObj::MarkerReach(view);
    const double x1 = reach.x1 - m, y1 = reach.y1 - m, x2 = reach.x2 + m, y2 = reach.y2 + m;
    const OwnedList& plan = *in.plan;
    if (std::isfinite(x1) && std::isfinite(y1) && std::isfinite(x2) && std::isfinite(y2))
      for (std::size_t i = 0; i < plan.size() && k < selection.size(); ++i) {
        if (plan[i].get() != selection[k]) continue;
        if ((sk->looks[i] & kLookUntrusted) || !BoxMisses(sk->boxes[i], x1, y1, x2, y2))
          selection[k]->DrawSelected(view);
        ++k;
      }
  }
  for (; k < selection.size(); ++k) selection[k]->DrawSelected(view);
}

}  // namespace

void DrawPlan(TScaleScreen& view, const RenderInput& in) {
  Canvas& c = *view.GetCanvas();
  c.pen.width = 1;
  c.pen.color = kRed;
  view.DrawCross(0, 0);
  c.pen.color = kBlack;
  if (in.gridOn) view.DrawGridDots(in.gridX, in.gridY);
  c.BeginBatch();
  if (in.plan && in.sketch && c.drawAsSeen) {
    DrawSketched(view, in);
  } else if (in.plan && in.only) {
    for (std::uint32_t i : *in.only)
      if (i < in.plan->size()) DrawObject(view, *(*in.plan)[i], in.layers);
  } else if (in.plan) {
    for (const ObjPtr& o : *in.plan) DrawObject(view, *o, in.layers);
  }
  c.EndBatch();
  if (in.selection) DrawSelection(view, in);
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
