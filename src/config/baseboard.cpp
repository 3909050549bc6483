// The baseboard assistant's shapes: which values each uses and the outline it gives.
#include "config/baseboard.h"

#include "config/settings.h"
#include "model/drawing.h"

namespace zefkon {

// Rectangle uses a and b, L-shape a to d, notch and tab all five; an unknown shape uses none,
// which makes BaseboardCorners return no outline.
std::array<bool, 5> BaseboardFieldsUsed(int shape) {
  switch (shape) {
    case 1: return {true, true, false, false, false};
    case 2: return {true, true, true, true, false};
    case 3:
    case 4: return {true, true, true, true, true};
    default: return {false, false, false, false, false};
  }
}

std::vector<std::array<double, 2>> BaseboardCorners(const BaseboardValues& v) {
  const std::array<bool, 5> used = BaseboardFieldsUsed(v.Shape);
  bool any = false;
  for (size_t i = 0; i < 5; ++i) {
    // The negated test also rejects NaN, so a used value that is 0, negative or not a number
    // empties the outline.
    if (used[i] && !(v.Values[i] > 0)) return {};
    any = any || used[i];
  }
  if (!any) return {};
  const double a = v.Values[0], b = v.Values[1], c = v.Values[2], d = v.Values[3], e = v.Values[4];
  switch (v.Shape) {
    case 1: return {{0, 0}, {0, a}, {b, a}, {b, 0}, {0, 0}};
    // Trace with a=100, b=50, c=30, d=80: the top edge ends at x=50, drops to y=70, runs right to
    // x=80, then goes down to the base.
    case 2: return {{0, 0}, {0, a}, {b, a}, {b, a - c}, {d, a - c}, {d, 0}, {0, 0}};
    case 3: return {{0, 0}, {0, a}, {b, a}, {b, a - c}, {b + d, a - c}, {b + d, a}, {e, a}, {e, 0}, {0, 0}};
    // Only shape 4 reaches here, because unknown shapes returned earlier; it is the notch path
    // with the step raised by c above a instead of lowered.
    default: return {{0, 0}, {0, a}, {b, a}, {b, a + c}, {b + d, a + c}, {b + d, a}, {e, a}, {e, 0}, {0, 0}};
  }
}

std::unique_ptr<TZefSet> BuildBaseboard(const BaseboardValues& v) {
  const std::vector<std::array<double, 2>> corners = BaseboardCorners(v);
  // Each neighbouring pair of corners becomes one line, so the rectangle's five corners give four
  // lines.
  if (corners.size() < 2) return nullptr;
  auto outline = std::make_unique<TZefSet>();
  for (size_t i = 1; i < corners.size(); ++i)
    outline->AddItem(
        std::make_unique<TZefLine>(kBlack, corners[i - 1][0], corners[i - 1][1], corners[i][0], corners[i][1], 1));
  return outline;
}

void PlaceBaseboard(OwnedList& plan, std::unique_ptr<TZefSet> outline) {
  if (!outline) return;
  Bounds box;
  for (const ObjPtr& o : plan) {
    double minX, minY, maxX, maxY;
    o->GetBounds(minX, minY, maxX, maxY);
    box.Merge(minX, minY, maxX, maxY);
  }
  // A plan of nothing but empty sets has no extent either: the outline then starts at the origin
  // instead of far out at the "no bound" value.
  const bool extent = box.MinX <= box.MaxX && box.MinY <= box.MaxY;
  outline->SetLayer(1);
  // Shifts the outline so its origin corner lands on the plan's lower-left extent.
  outline->MoveBy(extent ? box.MinX : 0, extent ? box.MinY : 0);
  plan.push_back(std::move(outline));
}

double ReadBaseboardField(std::string_view text) { return ReadNumber(text); }

// FormatSettingNumber pads results shorter than five characters with leading blanks.
std::string BaseboardFieldText(double value) { return ShownDecimals(FormatSettingNumber(value, 2)); }

}  // namespace zefkon
