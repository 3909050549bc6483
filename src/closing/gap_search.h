// The gap-closing search: the gap between two free ends and the combinations of pieces that bridge it.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "closing/line_reach.h"
#include "closing/piece_list.h"

namespace zefkon::closing {

// Most pieces in one candidate list; the result count at which a search stops by itself.
inline constexpr std::size_t MaxCandidates = 100;
inline constexpr std::size_t DefaultMaxResults = 1000;


// The closing tolerances of the settings (mm, mm, radians).
struct ClosingTolerances {
  double LengthTolerance = 2.0;
  double CrossTolerance = 2.0;
  double AngleTolerance = 3.14159265358979323846 / 180.0;
};

// Brings a into [-pi, pi]; pi and -pi themselves stay as they are.
double NormalizeAngleSigned(double a);

// End B in a frame at end A whose x axis points out of A's track into the gap.
struct Gap {
  double GapDX = 0, GapDY = 0, GapAngle = 0;
};
Gap GapOffset(const GapEnd& a, const GapEnd& b);

// The radius of the one arc that fits between the two end lines, or 0 when there is none.
double SingleArcRadius(const GapEnd& a, const GapEnd& b, double lengthTolerance);

// One line of the result list. complete: the line closes the gap on its own (it came from the
// straight search, the single-arc search, or a straight-arc-straight closure that was joined whole);
// lines the radius loop leaves behind when a part was missing are not complete. reach: whether the
// line, laid from end A, meets end B; a search that was given the library folder sets it for every
// complete line, as soon as the line is complete.
struct ResultLine {
  std::string line;
  bool complete = false;
  std::optional<LineReach> reach;
  bool operator==(const ResultLine&) const = default;
};

// One run of the count enumeration: every count vector with 0 <= count_i <= trunc(target / value_i) + 1
// whose sum (added up in candidate order) lies strictly within tolerance of the target is reported,
// the first candidate's count varying slowest. A search that is asked to stop (by stopRequested,
// which it sets itself when the list reaches maxResults, or by userStop) stops at the entry of the
// next level; the innermost level still finishes its counts.
struct Enumeration {
  std::vector<double> values;  // all positive and finite
  double target = 0;
  double tolerance = 0;
  std::size_t maxResults = DefaultMaxResults;
  std::size_t listCount = 0;  // lines in the result list; raised by one for every result
  bool stopRequested = false;
  const std::atomic<bool>* userStop = nullptr;
  // The step the values are whole multiples of (0.01 mm for lengths read from the piece list,
  // 0.01 degree in radians for arc angles); 0 when there is none. Lets the search see which sums
  // the remaining pieces can reach at all. A value that is no multiple of it switches that off.
  double unit = 0;
  std::uint64_t evaluations = 0;  // leaf sums tested
  std::function<void(const std::vector<std::int64_t>& counts)> found;
};

// The enumeration with whole ranges of counts skipped where no sum can come within tolerance.
// Reports exactly what the plain enumeration reports, in the same order.
void EnumeratePruned(Enumeration& e);

using EnumerateFunction = void (*)(Enumeration&);

// Receives the changes of the result list as the search makes them.
class SearchListener {
 public:
  virtual ~SearchListener() = default;
  virtual void Added(const ResultLine& line) = 0;
  // Line index becomes line index followed by line index + 1, which is removed.
  virtual void Joined(std::size_t index) = 0;
  // Line index turned out to be a whole closure; line is it as it now stands (with its reach).
  virtual void Completed(std::size_t index, const ResultLine& line) = 0;
};

struct SearchInput {
  std::vector<PieceEntry> entries;  // the piece list in its order, with its check marks
  GapEnd a, b;
  ClosingTolerances tolerances;
  std::size_t maxResults = DefaultMaxResults;
  // The folder of the pieces (ending with "/"). When given, the search checks each complete line
  // for whether it reaches end B (reading each piece it names once); empty: no line is checked.
  std::string libraryDir;
};

struct SearchOutput {
  Gap gap;  // as GapOffset gives it
  bool mirrored = false;
  std::vector<ResultLine> lines;
  std::uint64_t evaluations = 0;
  bool stopped = false;  // the user stopped it
};

// The whole search: straights, single arc, then the radius loop. listener (may be null) hears every
// change as it happens; userStop (may be null) ends the search early, keeping the lines found.
SearchOutput StartSearch(const SearchInput& input, SearchListener* listener = nullptr,
                         const std::atomic<bool>* userStop = nullptr, EnumerateFunction enumerate = EnumeratePruned);

}  // namespace zefkon::closing
