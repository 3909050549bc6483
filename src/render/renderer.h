// Draws a whole plan on any view: origin mark, grid, objects in layer colours, selection.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "model/objects.h"
#include "model/view.h"
#include "render/clearance.h"

namespace zefkon {

struct LayerSettings {
  std::uint8_t CurrentLayer = 1;
  std::uint8_t VisibleLayers = 255;  // bit n-1: layer n shown
  std::array<TColor, 8> LayerColors{};
};

// The layers a plan carries; a current layer that does not exist (a damaged
// file) becomes layer 1, so new pieces never land on a layer nobody can show.
LayerSettings LayersOf(const PlanSettings& p);
// The draw mode a plan carries; an unknown one draws realistically.
int DrawModeOf(const PlanSettings& p);

// A set on layer n is visible: the layer is shown, or it is the current one.
bool LayerShown(int n, const LayerSettings& layers);
// Objects outside any set carry no layer and are always visible; a set is
// visible on a shown layer and always on the current one.
bool IsLayerVisible(const TZefObj* o, const LayerSettings& layers);

// A plan object's box as the window's drawing and the searches by position know it.
struct SketchBox {
  float minX, minY, maxX, maxY;
};

// How a plan object looks to the window's drawing, one byte each: its layer (0 for objects outside
// any set, 1..8, kLookOddLayer for a layer that does not exist), the colour it shows as when
// smaller than a pixel (none: always drawn as it is), and whether its box can be trusted.
enum : std::uint8_t {
  kLookLayerMask = 0x0F,
  kLookOddLayer = 9,
  kLookDotMask = 0x30,
  kLookDotLayer = 0x10,  // shows in its layer's colour
  kLookDotRed = 0x20,    // its last end is joined
  kLookDotGreen = 0x30,  // its last end is free
  kLookUntrusted = 0x80  // no box, or being changed: drawn as it is wherever the window is
};

// What the window knows of the plan beyond its list, so that it draws only what can reach the
// window and a piece smaller than a pixel as the pixels it covers.
struct PlanSketch {
  const SketchBox* boxes = nullptr;     // per plan object
  const std::uint8_t* looks = nullptr;  // per plan object
  // The objects near the window, ascending; null when most of the plan is in view.
  const std::vector<std::uint32_t>* near = nullptr;
};

// The part of the plan whose objects' drawings may reach into the view: the view widened by how
// far beyond an object's box its drawing may reach (rails and sleepers beside the centre line, the
// letters of a label, the pen), in plan millimetres.
struct SketchBounds {
  double x1, y1, x2, y2;
};
SketchBounds SketchReach(const TScaleScreen& view);

struct RenderInput {
  const OwnedList* plan = nullptr;
  const TZefSelectList* selection = nullptr;  // screen only; null for preview and printer
  LayerSettings layers;
  bool gridOn = false;
  double gridX = 10, gridY = 10;
  // The clearance profile (mode 14), drawn last on every target: the route's ends and the vehicle.
  const TZefDriveList* route = nullptr;
  ClearanceVehicle vehicle;
  // While the route is being picked (mode 13): its ends, numbered in pick order from 0 where they lie.
  const TZefDriveList* routeBeingPicked = nullptr;
  // The window only: what lies where (null: every object is drawn).
  const PlanSketch* sketch = nullptr;
  // When set, only these objects of plan are drawn (indices into it, ascending): a printed sheet
  // draws what lies on it and leaves the rest of a large plan alone.
  const std::vector<std::uint32_t>* only = nullptr;
};

// One pass over the plan in list order. On the screen (a canvas that draws as seen) pieces and texts
// that cannot reach the window are passed over; every other target gets every line.
void DrawPlan(TScaleScreen& view, const RenderInput& in);

}  // namespace zefkon
