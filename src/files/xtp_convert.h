// Turns parameter-file definitions into library pieces: the track class that reproduces the ends, or a piece of its own.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "files/library_builder.h"
#include "files/xtp_reader.h"
#include "model/tracks.h"

namespace zefkon {

// A piece counts as one of the track classes only when the class puts every end of the
// definition within these limits.
inline constexpr double kEndTolerance = 0.05;       // mm
inline constexpr double kAngleToleranceDeg = 0.01;  // degrees
// Arcs of a piece of its own, and of a structure, become chords that stray no further than this.
inline constexpr double kChordTolerance = 0.1;  // mm

inline constexpr double kMmPerInch = 25.4;

// Which class a definition became.
enum class ImportClass { Straight, Curve, Bumper, Switch, CSwitch, DSwitch, Cross, OwnTrack };
inline constexpr int kImportClassCount = 8;
const char* ImportClassName(ImportClass c);   // the class name, "TZefStraight" ...
const char* ImportClassLabel(ImportClass c);  // what a user reads: "Gerade", "Eigenes Gleis" ...

// Gauge of a scale as the files name it ("HO", "N", "On30", ...); 0 when the scale is unknown.
double GaugeOfScale(const std::string& scale);
// The drawing parameters of a scale's track: H0 proportions scaled to the gauge (H0's for an unknown scale).
TrackDrawing DrawingForScale(const std::string& scale);

// An end in the program's terms: mm, direction into the piece in radians counter-clockwise from +X.
struct PieceEnd {
  double x = 0, y = 0, angle = 0;
};
// The definition's ends in the program's terms, as the file places them.
std::vector<PieceEnd> EndsOf(const XtpDefinition& def);

struct ConvertedTrack {
  std::unique_ptr<TZefTrackSet> piece;  // laid from the origin along +X, like a bundled piece
  ImportClass cls = ImportClass::OwnTrack;
  PieceRow row;                    // the dimensions, when one of the track classes took it
  double endDistance = 0;          // the largest distance between an end and the class's (mm)
  double endAngle = 0;             // and between their directions (degrees)
  double routeDeviation = 0;       // how far the class's centre line strays from the file's segments (mm)
  std::size_t start = 0;           // the definition's end that became the piece's first end
  std::string decision;            // German, UTF-8: the kind and the rule that decided it
  std::vector<std::string> info;   // the info file's lines, UTF-8
};

// The track piece of a TURNOUT definition named stem (its file stem; the name label shows
// the part number): a track class only when its ends and its routes are the file's (see
// RouteMismatch), otherwise a piece of its own whose info lines list the file's routes.
// False with a German reason when the definition cannot be a piece.
bool ConvertTrack(const XtpDefinition& def, const std::string& stem, ConvertedTrack& out, std::string& reason);

// The accessory of a STRUCTURE definition: a plain set of drawing objects, true to size.
// False with a German reason when nothing of it can be drawn.
bool ConvertStructure(const XtpDefinition& def, std::unique_ptr<TZefSet>& out, std::string& reason);

}  // namespace zefkon
