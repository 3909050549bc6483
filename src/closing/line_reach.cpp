// The reach check of gap-closing lines: result lines read, pieces read once, their end-to-end transforms composed.
#include "closing/line_reach.h"

#include <cmath>
#include <cstdlib>

#include "closing/gap_search.h"
#include "files/library.h"
#include "model/connect.h"
#include "model/cp1252.h"
#include "model/geometry.h"
#include "model/objects.h"

namespace zefkon::closing {

namespace {

// Cuts the text up to the next comma (or the end) off rest, the comma with it.
std::string_view CutField(std::string_view& rest) {
  const std::size_t comma = rest.find(',');
  const std::string_view field = rest.substr(0, comma);
  rest.remove_prefix(comma == std::string_view::npos ? rest.size() : comma + 1);
  return field;
}

// A count of the result line: a decimal integer; anything else lays nothing.
long ReadCount(std::string_view field) {
  if (field.empty()) return 0;
  const std::string text(field);
  char* end = nullptr;
  const long n = std::strtol(text.c_str(), &end, 10);
  return end && *end == '\0' ? n : 0;
}

}  // namespace

std::vector<LinePart> ParseResultLine(std::string_view line) {
  std::vector<LinePart> parts;
  while (!line.empty()) {
    LinePart p;
    p.name = std::string(CutField(line));
    if (p.name.size() > 12) p.name.resize(12);
    p.count = ReadCount(CutField(line));
    parts.push_back(std::move(p));
  }
  return parts;
}

LineReach JudgeEnd(double x, double y, double angle, const GapEnd& b, double lengthTolerance, double angleTolerance) {
  LineReach r;
  r.distance = PointDistance(x, y, b.X, b.Y);
  double a1 = angle, a2 = b.Angle;
  NormalizeAngle(a1);
  NormalizeAngle(a2);
  const double off = std::fabs(std::fabs(a1 - a2) - kPi);
  r.angleError = off * 180 / kPi;
  // The very test that decides whether two ends of a plan may be joined.
  r.reaches = r.distance < lengthTolerance && off < angleTolerance;
  if (!r.reaches)
    r.reason = r.distance >= lengthTolerance ? "verfehlt Ende B um " + FormatNumber(r.distance, 1) + " mm"
                                             : "trifft Ende B um " + FormatNumber(r.angleError, 1) + "° verdreht";
  return r;
}

const LineChecker::Shape& LineChecker::ShapeOf(const std::string& name) {
  const auto known = shapes_.find(name);
  if (known != shapes_.end()) return known->second;
  Shape& s = shapes_[name];
  // Found as the editor's loader finds it when it lays the line: <name>.sym in any case.
  const std::string path =
      name.find('/') != std::string::npos ? std::string() : FindEntryNoCase(dir_, name + ".sym", EntryType::File);
  if (path.empty()) return s;
  const ObjPtr piece = CheckPieceFile(path, true).object;
  const auto* t = AsA<TZefTrackSet>(piece.get());
  if (!t) return s;
  s.found = true;
  for (const ObjPtr& item : t->Items)
    if (const auto* e = AsA<TZefConnect>(item.get())) {
      s.x.push_back(e->X);
      s.y.push_back(e->Y);
      s.angle.push_back(e->Angle);
    }
  return s;
}

LineReach LineChecker::Check(std::string_view line, const GapEnd& a, const GapEnd& b, double lengthTolerance,
                             double angleTolerance) {
  // The end the next piece is attached to: end A first; open is false past a buffer stop.
  double ex = a.X, ey = a.Y, ea = a.Angle;
  bool open = true;
  LineReach failed;
  for (const LinePart& part : ParseResultLine(line)) {
    if (part.count == 0) continue;
    const std::string name = Cp1252ToUtf8(part.name);
    const Shape& s = ShapeOf(name);
    // Laying stops at the first piece it cannot lay; that one's reason stands for the line.
    if (!s.found) {
      failed.reason = "Kann Gleis " + name + " nicht finden";
      return failed;
    }
    const std::size_t n = s.x.size();
    if (n == 0 || !open) {
      failed.reason = "Gleis " + name + " kann nicht angesetzt werden";
      return failed;
    }
    // A piece is joined by its first end and continues at its second; turned, the joint moves on to
    // its second end and the line goes on from its first. A piece with one end (a buffer stop) cannot
    // turn, and ends the line.
    if (n < 2) {
      // A buffer stop: the first one ends the line, a second one has nothing to go on.
      if (std::labs(part.count) > 1) {
        failed.reason = "Gleis " + name + " kann nicht angesetzt werden";
        return failed;
      }
      open = false;
      continue;
    }
    const bool turned = part.count < 0;
    const std::size_t in = turned ? 1 : 0, out = turned ? 0 : 1;
    const double dx = s.x[out] - s.x[in], dy = s.y[out] - s.y[in];
    for (long i = 0, k = std::labs(part.count); i < k; ++i) {
      // Moved so that its joined end lies on the end before, then turned about that point until the
      // two face each other: the piece turns by turn, and its far end with it.
      const double turn = ea - kPi - s.angle[in];
      const double c = std::cos(turn), sn = std::sin(turn);
      const double nx = ex + dx * c - dy * sn, ny = ey + dx * sn + dy * c;
      ex = nx;
      ey = ny;
      ea = s.angle[out] + turn;
    }
  }
  if (!open) {
    failed.reason = "endet an einem Prellbock vor Ende B";
    return failed;
  }
  return JudgeEnd(ex, ey, ea, b, lengthTolerance, angleTolerance);
}

}  // namespace zefkon::closing
