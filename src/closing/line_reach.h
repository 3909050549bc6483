// Where a gap-closing line comes to lie when it is laid from end A, and whether it meets end B,
// worked out from the pieces' own end-to-end transforms.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <deque>
#include <functional>
#include <unordered_map>
#include <vector>

namespace zefkon::closing {

// A free end as a plan stores it: mm, and the direction pointing into its own piece in radians.
struct GapEnd {
  double X = 0, Y = 0, Angle = 0;
};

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
// within the joining tolerances), and if not why. The words are made only when asked for: a search
// checks many lines, and only those shown are read.
struct LineReach {
  enum class Outcome { Reaches, Misses, Turned, Missing, CannotAttach, BufferStop };
  Outcome outcome = Outcome::Missing;
  bool reaches = false;
  double distance = 0;    // mm between the line's last end and end B
  double angleError = 0;  // degrees the two ends are off facing each other
  std::string piece;      // Missing, CannotAttach: the piece laying stopped at (UTF-8)
  // Why the line does not reach B, in German ("verfehlt Ende B um 1836.0 mm"); empty when it does.
  std::string Reason() const;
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
  // A rigid step of the line: from an end at p pointing along the unit vector u (its angle a), the next
  // end lies at p + (u.x qx - u.y qy, u.y qx + u.x qy) and points along u turned by (c, s), its angle
  // a + turn. One piece laid one way round is such a step, and so is any run of them.
  struct Step {
    double qx = 0, qy = 0, turn = 0, c = 1, s = 0;
  };
  // One step, then the other.
  static Step Then(const Step& first, const Step& second);
  // A piece laid one way round, and the runs of it as long as a power of two (the first is the piece
  // itself), made as a line first needs them.
  struct Way {
    std::vector<Step> doubled;
    const Step& Doubled(std::size_t i);
    // k pieces one after the other.
    Step Run(unsigned long k);
  };
  // A piece as laying sees it, read from its file once.
  struct Shape {
    std::string name;  // as the line names it (Windows-1252, at most 12 bytes)
    bool found = false;
    std::size_t ends = 0;
    Way ahead, turned;  // joined by its first end; turned, by its second
  };
  Shape& ShapeOf(std::string_view name);

  // Finds a shape by a name seen as a string_view, without making a string of it.
  struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };

  // Where the line stands after one of its names: the byte after that name's count, the end the next
  // piece goes on (and its direction as a unit vector), and whether it is still open.
  struct Stand {
    std::size_t next = 0;
    double x = 0, y = 0, angle = 0, ux = 1, uy = 0;
    bool open = true;
  };

  std::string dir_;
  // The last line checked from end A and where it stood after each name: the search lists lines that
  // share their first names with the line before, and those are not laid again.
  std::string lastLine_;
  GapEnd lastA_;
  std::vector<Stand> lastStands_;
  std::deque<Shape> shapes_;  // in the order first named; a deque keeps them in place
  std::unordered_map<std::string, Shape*, NameHash, std::equal_to<>> byName_;
};

}  // namespace zefkon::closing
