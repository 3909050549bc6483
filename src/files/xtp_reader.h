// Reads parameter files of the open track-planning collection (".xtp"): track definitions and structures.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zefkon {

// Coordinates stay as the file has them: inches, y up; angles in degrees, clockwise from +y.
struct XtpPoint {
  double x = 0, y = 0;
};

enum class XtpSegKind {
  Straight,  // track: S
  Curve,     // track: C
  Line,      // L, and the table edge Q, bench B and dimension M lines
  Arc,       // A
  Disc,      // G: a filled circle
  Polyline,  // Y: an open or closed outline
  Polygon,   // F: a filled polygon
  Text,      // Z
};

struct XtpSegment {
  XtpSegKind kind = XtpSegKind::Line;
  std::uint32_t color = 0;  // 0xRRGGBB
  double width = 0;         // inches
  XtpPoint p1, p2;          // straights and lines
  XtpPoint centre;          // curves, arcs, discs
  double radius = 0;        // its sign only says which way a track curve runs
  double a0 = 0, a1 = 0;    // start angle and (clockwise) sweep
  std::vector<XtpPoint> points;
  std::string text;  // Windows-1252
  double angle = 0, fontSize = 0;
};

// A place where another piece joins; angle is the direction out of the piece.
struct XtpEnd {
  double x = 0, y = 0, angle = 0;
};

struct XtpPath {
  std::string name;
  std::vector<int> segments;
};

struct XtpDefinition {
  bool structure = false;  // STRUCTURE; otherwise TURNOUT (sectional straights and curves included)
  int line = 0;            // of its heading
  std::string scale;
  std::string maker, description, partNumber;  // Windows-1252, from the title's tab-separated fields
  std::vector<XtpEnd> ends;
  std::vector<XtpSegment> segments;
  std::vector<XtpPath> paths;
};

struct XtpFile {
  std::string contents;  // the CONTENTS line's text, Windows-1252
  std::vector<XtpDefinition> definitions;
  // Definitions left out and lines not understood, German, each naming the file and the line:
  // the first kXtpMaxMessages of them; the rest are only counted in unlisted.
  std::vector<std::string> messages;
  int unlisted = 0;
  int skipped = 0;  // definitions left out
};

// Bounds that keep a hostile file from taking the program's memory or time.
inline constexpr std::size_t kXtpMaxFileBytes = std::size_t{64} << 20;
inline constexpr std::size_t kXtpMaxSegments = 20000;  // per definition
inline constexpr std::size_t kXtpMaxPoints = 100000;   // per definition, over all polygons
inline constexpr std::size_t kXtpMaxEnds = 256;
inline constexpr double kXtpMaxCoordinate = 4000;  // inches: about 100 m
// Per file, over all definitions: the collection's largest file has 2,700 segments and all of
// its files together 18,000 polygon points.
inline constexpr std::size_t kXtpMaxFileSegments = 200000;
inline constexpr std::size_t kXtpMaxFilePoints = 1000000;
// Messages kept per file; a file of millions of bad lines is told by their count.
inline constexpr std::size_t kXtpMaxMessages = 100;

// Adds a message unless kXtpMaxMessages are kept already; then it is only counted.
void AddXtpMessage(std::vector<std::string>& messages, int& unlisted, std::string text);

// Reads the bytes of a parameter file. fileName only goes into the messages. Lines may end
// in CR LF or LF; text is taken as UTF-8 where a line is valid UTF-8, as Latin-1 otherwise.
// A malformed definition is left out with a message; the rest of the file is read.
XtpFile ReadXtp(std::string_view bytes, const std::string& fileName);

// Reads the file at path; false with a German error when it cannot be read or is too large.
bool ReadXtpFile(const std::string& path, XtpFile& out, std::string& error);

// The last part of a path, for messages.
std::string XtpBaseName(const std::string& path);

}  // namespace zefkon
