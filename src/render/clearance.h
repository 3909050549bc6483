// The clearance profile: the route through picked track ends, and a vehicle's outlines along it.
#pragma once

#include <vector>

#include "model/objects.h"
#include "model/view.h"

namespace zefkon {

// The vehicle whose swept space is drawn (mm), with the defaults of a new run.
struct ClearanceVehicle {
  double VehicleLength = 100.0;
  double VehicleWidth = 30.0;
  double AxleOverhang = 10.0;
  double AxleDistance = 80.0;
  bool operator==(const ClearanceVehicle&) const = default;
};

struct RoutePoint {
  double X = 0, Y = 0;
  bool operator==(const RoutePoint&) const = default;
};

// One picked end of the route: its point and its stored direction.
struct RouteEnd {
  double X = 0, Y = 0, Angle = 0;
};

// The connection ends of a route list, in pick order (other objects are passed over).
std::vector<RouteEnd> RouteEndsOf(const std::vector<TZefObj*>& route);

// The route polyline through the ends: between two consecutive ends a straight piece, a single
// arc (11 points) or an arc and a straight piece, built from the two ends' points and directions.
// Each end's direction is first turned along the route (the one of its two directions that heads
// from the earlier end of the pair towards the later one), so either of the two ends of a joint
// gives the same route.
std::vector<RoutePoint> BuildRoute(const std::vector<RouteEnd>& ends);

// The next point ahead on the polyline at straight-line distance d from r, searching from segment
// `segment` on (r lies on it or a later one). On success r's successor is in `out` and `segment`
// is the segment it lies on, so that a walk never falls back to an earlier part of the route
// (where the route crosses itself or turns sharply back, a search from the start would find r on
// an earlier piece again and walk the same stretch over and over).
bool PointAtDistance(const std::vector<RoutePoint>& route, RoutePoint r, double d, RoutePoint& out, size_t& segment);

// The vehicle's outline with its rear axle at r, heading a: the two axle crosses and the two sides.
void DrawVehicle(TScaleScreen& view, const ClearanceVehicle& v, RoutePoint r, double a);

// The walk moves the rear axle 5 mm per step; a fixed number of steps bounds one drawing, so the
// same route always gives the same picture. 5,000 steps draw a route of 25 m whole.
inline constexpr double kProfileStep = 5.0;
inline constexpr int kMaxProfileSteps = 5000;

// The vehicle at every 5 mm along the route through the ends of `route` (at least two ends, or
// nothing is drawn), with the pen as the caller left it. Answers the number of outlines drawn.
int DrawClearanceProfile(TScaleScreen& view, const std::vector<TZefObj*>& route, const ClearanceVehicle& v);

// Empties the route when one of the doomed objects (tracks about to be destroyed) owns one of its
// ends: the route must never hold an end that no longer exists. True when it was emptied.
bool DropRouteIfAnyDies(TZefDriveList& route, const std::vector<TZefObj*>& doomed);

}  // namespace zefkon
