// The baseboard assistant's shapes: which values each uses and the outline it gives.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/objects.h"

namespace zefkon {

// What the assistant shows and keeps for the run: the shape button that is down (1 rectangle,
// 2 L-shape, 3 notch in the top edge, 4 tab on the top edge) and the values a to e in mm.
struct BaseboardValues {
  int Shape = 1;
  std::array<double, 5> Values{};  // a, b, c, d, e
  bool operator==(const BaseboardValues&) const = default;
};

// Which of the values a to e the shape uses: their fields are enabled, the others disabled.
std::array<bool, 5> BaseboardFieldsUsed(int shape);

// The outline's corners in order, starting and ending at the origin; empty when a value the
// shape uses is not greater than 0 (or the shape is unknown).
std::vector<std::array<double, 2>> BaseboardCorners(const BaseboardValues& v);

// A plain set of black lines of width 1 from corner to corner; null when there is no outline.
std::unique_ptr<TZefSet> BuildBaseboard(const BaseboardValues& v);

// Puts the outline on layer 1, moves its corner (0, 0) to the lower-left corner of the plan's
// extent (the origin for a plan without extent) and appends it to the plan.
void PlaceBaseboard(OwnedList& plan, std::unique_ptr<TZefSet> outline);

// A value field's text as read when it is left ("12,5" gives 12) and as shown again (" 0.00").
double ReadBaseboardField(std::string_view text);
std::string BaseboardFieldText(double value);

}  // namespace zefkon
