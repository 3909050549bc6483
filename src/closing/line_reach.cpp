// The reach check of gap-closing lines: result lines read, pieces read once, their end-to-end transforms composed.
#include "closing/line_reach.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "closing/gap_search.h"
#include "files/library.h"
#include "model/connect.h"
#include "model/cp1252.h"
#include "model/geometry.h"
#include "model/objects.h"

namespace zefkon::closing {

namespace {

// Reads a result line name by name, as laying reads it: the name up to the next comma (cut to 12
// bytes), then the count up to the one after.
class PartReader {
 public:
  explicit PartReader(std::string_view line) : rest_(line) {}
  std::string_view Rest() const { return rest_; }
  bool Next(std::string_view& name, long& count) {
    if (rest_.empty()) return false;
    name = Cut();
    if (name.size() > 12) name = name.substr(0, 12);
    count = ReadCount(Cut());
    return true;
  }

 private:
  std::string_view Cut() {
    const std::size_t comma = rest_.find(',');
    const std::string_view field = rest_.substr(0, comma);
    rest_.remove_prefix(comma == std::string_view::npos ? rest_.size() : comma + 1);
    return field;
  }
  // A decimal integer as strtol reads it, the whole field; anything else lays nothing.
  static long ReadCount(std::string_view field) {
    if (field.empty()) return 0;
    // The counts the search writes: digits after an optional minus, read at once.
    if (field.size() <= 10) {
      const bool minus = field[0] == '-';
      long n = 0;
      std::size_t i = minus ? 1 : 0;
      for (; i < field.size() && field[i] >= '0' && field[i] <= '9'; ++i) n = n * 10 + (field[i] - '0');
      if (i == field.size() && i > (minus ? 1u : 0u)) return minus ? -n : n;
    }
    char small[32];
    std::string large;
    const char* text = small;
    if (field.size() < sizeof small) {
      std::memcpy(small, field.data(), field.size());
      small[field.size()] = '\0';
    } else {
      large.assign(field);
      text = large.c_str();
    }
    char* end = nullptr;
    const long n = std::strtol(text, &end, 10);
    return end && *end == '\0' ? n : 0;
  }

  std::string_view rest_;
};

// How many bytes x and y have in common from their start, compared eight at a time.
std::size_t CommonPrefix(std::string_view x, std::string_view y) {
  const std::size_t n = std::min(x.size(), y.size());
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t p = 0, q = 0;
    std::memcpy(&p, x.data() + i, 8);
    std::memcpy(&q, y.data() + i, 8);
    if (p != q) break;
  }
  while (i < n && x[i] == y[i]) ++i;
  return i;
}

}  // namespace

std::vector<LinePart> ParseResultLine(std::string_view line) {
  std::vector<LinePart> parts;
  PartReader reader(line);
  std::string_view name;
  long count = 0;
  while (reader.Next(name, count)) parts.push_back({std::string(name), count});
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
  r.outcome = r.reaches                         ? LineReach::Outcome::Reaches
              : r.distance >= lengthTolerance ? LineReach::Outcome::Misses
                                                : LineReach::Outcome::Turned;
  return r;
}

std::string LineReach::Reason() const {
  switch (outcome) {
    case Outcome::Reaches: return {};
    case Outcome::Misses: return "verfehlt Ende B um " + FormatNumber(distance, 1) + " mm";
    case Outcome::Turned: return "trifft Ende B um " + FormatNumber(angleError, 1) + "° verdreht";
    case Outcome::Missing: return "Kann Gleis " + piece + " nicht finden";
    case Outcome::CannotAttach: return "Gleis " + piece + " kann nicht angesetzt werden";
    case Outcome::BufferStop: return "endet an einem Prellbock vor Ende B";
  }
  return {};
}

LineChecker::Step LineChecker::Then(const Step& first, const Step& second) {
  Step r;
  r.qx = first.qx + (first.c * second.qx - first.s * second.qy);
  r.qy = first.qy + (first.s * second.qx + first.c * second.qy);
  r.turn = first.turn + second.turn;
  r.c = first.c * second.c - first.s * second.s;
  r.s = first.s * second.c + first.c * second.s;
  return r;
}

const LineChecker::Step& LineChecker::Way::Doubled(std::size_t i) {
  while (doubled.size() <= i) doubled.push_back(Then(doubled.back(), doubled.back()));
  return doubled[i];
}

LineChecker::Step LineChecker::Way::Run(unsigned long k) {
  // Runs of one piece are turned copies of each other, so they may be put together in any order: a
  // run of k is made of the runs of the powers of two that add up to k.
  Step r;
  bool any = false;
  for (std::size_t i = 0; k != 0; ++i, k >>= 1) {
    if (!(k & 1)) continue;
    r = any ? Then(r, Doubled(i)) : Doubled(i);
    any = true;
  }
  return r;
}

LineChecker::Shape& LineChecker::ShapeOf(std::string_view name) {
  if (const auto known = byName_.find(name); known != byName_.end()) return *known->second;
  Shape& s = shapes_.emplace_back();
  s.name = name;
  byName_.emplace(s.name, &s);
  // Found as the editor's loader finds it when it lays the line: <name>.sym in any case.
  const std::string utf8 = Cp1252ToUtf8(s.name);
  const std::string path =
      utf8.find('/') != std::string::npos ? std::string() : FindEntryNoCase(dir_, utf8 + ".sym", EntryType::File);
  if (path.empty()) return s;
  const ObjPtr piece = CheckPieceFile(path, true).object;
  const auto* t = AsA<TZefTrackSet>(piece.get());
  if (!t) return s;
  s.found = true;
  std::vector<const TZefConnect*> ends;
  for (const ObjPtr& item : t->Items)
    if (const auto* e = AsA<TZefConnect>(item.get())) ends.push_back(e);
  s.ends = ends.size();
  if (ends.size() < 2) return s;
  // Attached by end f, the piece is moved onto the end before and turned about it by
  // (that end's angle - pi - f's angle); its far end o follows.
  const auto way = [](const TZefConnect& f, const TZefConnect& o) {
    Step w;
    const double dx = o.X - f.X, dy = o.Y - f.Y;
    const double c = std::cos(-kPi - f.Angle), sn = std::sin(-kPi - f.Angle);
    w.qx = dx * c - dy * sn;
    w.qy = dx * sn + dy * c;
    w.turn = o.Angle - f.Angle - kPi;
    w.c = std::cos(w.turn);
    w.s = std::sin(w.turn);
    return Way{{w}};
  };
  s.ahead = way(*ends[0], *ends[1]);
  s.turned = way(*ends[1], *ends[0]);
  return s;
}

LineReach LineChecker::Check(std::string_view line, const GapEnd& a, const GapEnd& b, double lengthTolerance,
                             double angleTolerance) {
  // The names this line shares with the last one, up to a count's comma, lie where they lay then;
  // what follows them is laid anew.
  std::size_t keep = 0;
  if (lastA_.X == a.X && lastA_.Y == a.Y && lastA_.Angle == a.Angle) {
    const std::size_t same = CommonPrefix(line, lastLine_);
    while (keep < lastStands_.size() && lastStands_[keep].next <= same && line[lastStands_[keep].next - 1] == ',')
      ++keep;
  }
  // The end the next piece is attached to: end A first; open is false past a buffer stop.
  Stand at = keep > 0 ? lastStands_[keep - 1] : Stand{0, a.X, a.Y, a.Angle, std::cos(a.Angle), std::sin(a.Angle), true};
  lastA_ = a;
  lastLine_.assign(line);
  lastStands_.resize(keep);
  LineReach failed;
  PartReader reader(line.substr(at.next));
  std::string_view name;
  long count = 0;
  while (reader.Next(name, count)) {
    if (count != 0) {
      Shape& s = ShapeOf(name);
      // Laying stops at the first piece it cannot lay; that one's reason stands for the line.
      if (!s.found) {
        failed.outcome = LineReach::Outcome::Missing;
        failed.piece = Cp1252ToUtf8(s.name);
        return failed;
      }
      // A piece is joined by its first end and continues at its second; turned, the joint moves on
      // to its second end and the line goes on from its first. A piece with one end (a buffer stop)
      // cannot turn: the first one ends the line, and nothing can follow it.
      const unsigned long k = count < 0 ? 0ul - static_cast<unsigned long>(count) : static_cast<unsigned long>(count);
      if (s.ends == 0 || !at.open || (s.ends == 1 && k > 1)) {
        failed.outcome = LineReach::Outcome::CannotAttach;
        failed.piece = Cp1252ToUtf8(s.name);
        return failed;
      }
      if (s.ends == 1) {
        at.open = false;
      } else {
        const Step w = (count < 0 ? s.turned : s.ahead).Run(k);
        at.x += at.ux * w.qx - at.uy * w.qy;
        at.y += at.uy * w.qx + at.ux * w.qy;
        at.angle += w.turn;
        const double ux = at.ux * w.c - at.uy * w.s;
        at.uy = at.uy * w.c + at.ux * w.s;
        at.ux = ux;
      }
    }
    at.next = line.size() - reader.Rest().size();
    lastStands_.push_back(at);
  }
  if (!at.open) {
    failed.outcome = LineReach::Outcome::BufferStop;
    return failed;
  }
  return JudgeEnd(at.x, at.y, at.angle, b, lengthTolerance, angleTolerance);
}

}  // namespace zefkon::closing
