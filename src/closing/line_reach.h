// Where a gap-closing line comes to lie when it is laid from end A, and whether it meets end B,
// worked out from the pieces' own end-to-end transforms.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zefkon::closing {

struct GapEnd;

// One name of a result line with its count: "24188,1,24130,-3," holds 24188 once and 24130 three
// times turned. The name as the line holds it (Windows-1252), cut to 12 bytes; a count that is no
// decimal integer is 0 and lays nothing.
struct LinePart {
  std::string name;
  long count = 0;
  bool operator==(const LinePart&) const = default;
};
std::vector<LinePart> ParseResultLine(std::string_view line);

// A line's last free end against end B: whether the two meet (on one point and facing each other,
// within the joining tolerances), and if not why, in German ("verfehlt Ende B um 1836.0 mm").
struct LineReach {
  bool reaches = false;
  double distance = 0;    // mm between the line's last end and end B
  double angleError = 0;  // degrees the two ends are off facing each other
  std::string reason;     // empty when it reaches
  bool operator==(const LineReach&) const = default;
};

// The judgement of a free end at (x, y) pointing at angle (into its own piece) against end B.
// Tolerances in mm and radians, as the joining of two ends takes them.
LineReach JudgeEnd(double x, double y, double angle, const GapEnd& b, double lengthTolerance, double angleTolerance);

// Checks result lines against end B as laying them from end A would place them, without laying
// anything: each piece file of the library folder is read once, on its first use, and kept as the
// positions of its ends; a line's end is then the composition of its pieces' transforms from the
// end they are attached by to the end the next piece goes on. One checker serves one search (the
// library may change between searches); it is not shared between threads.
class LineChecker {
 public:
  // libraryDir: the folder of the pieces, ending with "/".
  explicit LineChecker(std::string libraryDir) : dir_(std::move(libraryDir)) {}

  LineReach Check(std::string_view line, const GapEnd& a, const GapEnd& b, double lengthTolerance,
                  double angleTolerance);

  // How many piece files were read so far.
  std::size_t FilesRead() const { return shapes_.size(); }

 private:
  // A piece as laying sees it: its ends in item order, where the file puts them.
  struct Shape {
    bool found = false;
    std::vector<double> x, y, angle;
  };
  const Shape& ShapeOf(const std::string& utf8Name);

  std::string dir_;
  std::unordered_map<std::string, Shape> shapes_;
};

}  // namespace zefkon::closing
