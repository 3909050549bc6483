// Laying a gap-closing line from end A in a plan, and the test whether two ends may be joined.
#pragma once

#include <functional>
#include <string>

#include "model/objects.h"

namespace zefkon {

class TZefConnect;
class TZefTrackSet;

// Two ends meet when they lie on one point and face each other, within the joining tolerances
// (mm, radians); only such ends are ever joined.
bool EndsMeet(const TZefConnect& a, const TZefConnect& b, double lengthTolerance, double angleTolerance);

// A piece of the current library by its name (UTF-8), or null when there is none.
using PieceLoader = std::function<ObjPtr(const std::string& name)>;

// The pieces of a result line ("24188,1,24130,-3,") laid one after the other from end e of t into
// plan, each joined to the one before and the network aligned; a negative count lays the piece
// turned. Stops at a piece that cannot be found or attached, saying why through error.
struct LaidLine {
  TZefTrackSet* last = nullptr;  // the last piece laid, t when none was
  TZefConnect* end = nullptr;    // its free end where the next piece would go; null past a buffer stop
  bool complete = true;          // every piece of the line was laid
};
LaidLine LayLine(OwnedList& plan, TZefTrackSet& t, TZefConnect& e, const std::string& line, std::int16_t layer,
                 const PieceLoader& load, const std::function<void(const std::string&)>& error);

}  // namespace zefkon
