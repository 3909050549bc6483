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

// Objects outside any set carry no layer and are always visible; a set is
// visible on a shown layer and always on the current one.
bool IsLayerVisible(const TZefObj* o, const LayerSettings& layers);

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
  // When set, only these objects of plan are drawn (indices into it, ascending): a printed sheet
  // draws what lies on it and leaves the rest of a large plan alone.
  const std::vector<std::uint32_t>* only = nullptr;
};

// One pass over the plan in list order. On the screen (a canvas that draws as seen) pieces and texts
// that cannot reach the window are passed over; every other target gets every line.
void DrawPlan(TScaleScreen& view, const RenderInput& in);

}  // namespace zefkon
