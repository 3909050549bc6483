// The routes of parameter-file definitions, and whether a track class runs them as the file does.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "files/xtp_reader.h"
#include "model/tracks.h"

namespace zefkon {

// A class's centre line may stray this far from the file's segments along a route: the files'
// arcs often only approximate the maker's piece, whose title geometry a class may fit better.
inline constexpr double kRouteTolerance = 0.5;  // mm
// ... and this far when the class has the radius and angle the maker's title names (its ends
// still within the end tolerance): then the file's segments are the approximation, not the class.
inline constexpr double kTitleRouteTolerance = 3;  // mm

// One route of a definition: a group of its segments between the zeros of a P line.
struct XtpRoute {
  std::string name;    // the P line's, UTF-8
  int from = -1, to = -1;  // the definition's ends it joins (0-based); -1 where it ends at no end
};

// The routes of a definition, a route joining the same two ends as one before it left out.
// False with a German reason when a P line names a segment that is not a track segment.
bool RoutesOf(const XtpDefinition& def, std::vector<XtpRoute>& out, std::string& reason);

// Why piece is not the definition's piece when it is laid with its first end on the definition's
// end start: a route of the file that the piece lacks or runs elsewhere, a route of the piece the
// file lacks, a turnout that is not entered at its points or turns by 90 degrees or more. Empty
// when the piece runs every route of the file and no other; deviation is then the furthest its
// centre line strays from the file's segments (mm), and byTitle (when given) says whether that is
// more than kRouteTolerance, allowed because the class has the measures the title names.
std::string RouteMismatch(const XtpDefinition& def, std::size_t start, const TZefTrackSet& piece, double& deviation,
                          bool* byTitle = nullptr);

}  // namespace zefkon
