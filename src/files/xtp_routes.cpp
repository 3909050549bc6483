// Routes of parameter-file definitions: the file's segment groups against a class's centre lines.
#include "files/xtp_routes.h"

#include <algorithm>
#include <cmath>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "files/xtp_convert.h"
#include "model/cp1252.h"

namespace zefkon {

namespace {

constexpr double kMaxTurnoutSweep = kPi / 2;
// Samples along a centre line: no further apart than this, and at most kMaxSamples per piece of it.
constexpr double kSampleStep = 2;  // mm
constexpr int kMaxSamples = 64;

struct Pt {
  double x = 0, y = 0;
};

double Dist(const Pt& a, const Pt& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// One piece of a centre line: a straight from a to b, or an arc round c of radius r from the
// position angle t0 through sweep (counter-clockwise positive).
struct Prim {
  bool arc = false;
  Pt a, b, c;
  double r = 0, t0 = 0, sweep = 0;

  Pt At(double u) const {
    if (!arc) return {a.x + (b.x - a.x) * u, a.y + (b.y - a.y) * u};
    const double t = t0 + sweep * u;
    return {c.x + r * std::cos(t), c.y + r * std::sin(t)};
  }
  Pt Start() const { return At(0); }
  Pt End() const { return At(1); }
  double Length() const { return arc ? r * std::fabs(sweep) : Dist(a, b); }
  Prim Reversed() const {
    Prim p = *this;
    if (arc) {
      p.t0 = t0 + sweep;
      p.sweep = -sweep;
    } else {
      std::swap(p.a, p.b);
    }
    return p;
  }
  double DistanceTo(const Pt& p) const {
    if (!arc) {
      const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
      const double u = len2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0, 1.0) : 0;
      return Dist(p, {a.x + dx * u, a.y + dy * u});
    }
    // Within the arc's span of position angles the nearest point is on the arc, otherwise an end is.
    double off = std::atan2(p.y - c.y, p.x - c.x) - t0;
    if (sweep < 0) off = -off;
    off = std::fmod(off, kTwoPi);
    if (off < 0) off += kTwoPi;
    if (off <= std::fabs(sweep)) return std::fabs(Dist(p, c) - r);
    return std::min(Dist(p, Start()), Dist(p, End()));
  }
};

// An arc from (x, y) in direction a with signed radius (left positive) and signed sweep, as the track classes run it.
Prim ClassArc(double x, double y, double a, double radius, double sweep) {
  Prim p;
  p.arc = true;
  p.c = {x - radius * std::sin(a), y + radius * std::cos(a)};
  p.r = std::fabs(radius);
  p.t0 = std::atan2(y - p.c.y, x - p.c.x);
  p.sweep = sweep;
  return p;
}

Prim ClassStraight(double x, double y, double a, double length) {
  Prim p;
  p.a = {x, y};
  p.b = {x + length * std::cos(a), y + length * std::sin(a)};
  return p;
}

using Line = std::vector<Prim>;

// The centre lines of a class's routes, from the piece's own fields; empty for a piece that is no class.
std::vector<Line> ClassRoutes(const TZefTrackSet& piece) {
  const double A = piece.Angle;
  if (const auto* s = AsA<TZefStraight>(&piece)) return {{ClassStraight(s->X, s->Y, A, s->Length)}};
  if (const auto* c = AsA<TZefCurve>(&piece)) return {{ClassArc(c->X, c->Y, A, c->Radius, c->Sweep)}};
  if (const auto* w = AsA<TZefSwitch>(&piece)) {
    std::vector<Line> out = {{ClassStraight(w->X, w->Y, A, w->Length)}, {ClassArc(w->X, w->Y, A, w->Radius, w->Sweep)}};
    if (IsA<TZefDSwitch>(&piece)) out.push_back({ClassArc(w->X, w->Y, A, -w->Radius, -w->Sweep)});
    return out;
  }
  if (const auto* c = AsA<TZefCSwitch>(&piece)) {
    Line outer = {ClassArc(c->X + std::cos(A) * c->Length, c->Y + std::sin(A) * c->Length, A, c->Radius2, c->Sweep2)};
    if (c->Length > 0) outer.insert(outer.begin(), ClassStraight(c->X, c->Y, A, c->Length));
    return {{ClassArc(c->X, c->Y, A, c->Radius1, c->Sweep1)}, outer};
  }
  if (const auto* x = AsA<TZefCross>(&piece)) {
    // The second straight is the first turned by the crossing angle about their common middle.
    const double mx = x->X + std::cos(A) * x->Length / 2, my = x->Y + std::sin(A) * x->Length / 2;
    const double ca = std::cos(x->CrossAngle), sa = std::sin(x->CrossAngle);
    const double px = mx + (x->X - mx) * ca - (x->Y - my) * sa, py = my + (x->X - mx) * sa + (x->Y - my) * ca;
    return {{ClassStraight(x->X, x->Y, A, x->Length)}, {ClassStraight(px, py, A + x->CrossAngle, x->Length)}};
  }
  return {};
}

// A route of the file with its centre line in the frame of one of its ends (mm).
struct FileRoute {
  XtpRoute route;
  Line line;
};

// The frame of an end of the definition: that end at the origin, its direction along +X.
struct Frame {
  double ox = 0, oy = 0, a = 0;
  Pt operator()(double xInch, double yInch) const {
    const double dx = xInch * kMmPerInch - ox, dy = yInch * kMmPerInch - oy, c = std::cos(a), s = std::sin(a);
    return {dx * c + dy * s, -dx * s + dy * c};
  }
};

Prim FilePrim(const XtpSegment& s, const Frame& f) {
  Prim p;
  if (s.kind == XtpSegKind::Straight) {
    p.a = f(s.p1.x, s.p1.y);
    p.b = f(s.p2.x, s.p2.y);
    return p;
  }
  // File angles run clockwise from +y; position angles counter-clockwise from +x.
  p.arc = true;
  p.c = f(s.centre.x, s.centre.y);
  p.r = std::fabs(s.radius) * kMmPerInch;
  p.t0 = (90 - s.a0) * kPi / 180 - f.a;
  p.sweep = -s.a1 * kPi / 180;
  return p;
}

// The end of ends nearest p within the route tolerance, or -1.
int EndAt(const Pt& p, const std::vector<Pt>& ends) {
  int best = -1;
  double bestD = kRouteTolerance;
  for (std::size_t i = 0; i < ends.size(); ++i)
    if (const double d = Dist(p, ends[i]); d <= bestD) best = static_cast<int>(i), bestD = d;
  return best;
}

// Lays the segments of a route head to tail: each turned so that it starts where the one before ended.
void Chain(Line& line) {
  if (line.size() < 2) return;
  const Prim& second = line[1];
  const double keep = std::min(Dist(line[0].End(), second.Start()), Dist(line[0].End(), second.End()));
  const double turn = std::min(Dist(line[0].Start(), second.Start()), Dist(line[0].Start(), second.End()));
  if (turn < keep) line[0] = line[0].Reversed();
  for (std::size_t i = 1; i < line.size(); ++i)
    if (Dist(line[i].End(), line[i - 1].End()) < Dist(line[i].Start(), line[i - 1].End())) line[i] = line[i].Reversed();
}

bool FileRoutes(const XtpDefinition& def, const Frame& f, const std::vector<Pt>& ends, std::vector<FileRoute>& out,
                std::string& reason) {
  out.clear();
  for (const XtpPath& path : def.paths) {
    std::vector<int> group;
    auto close = [&]() {
      if (group.empty()) return true;
      FileRoute r;
      r.route.name = Cp1252ToUtf8(path.name);
      for (int n : group) {
        if (n < 1 || static_cast<std::size_t>(n) > def.segments.size() ||
            (def.segments[static_cast<std::size_t>(n) - 1].kind != XtpSegKind::Straight &&
             def.segments[static_cast<std::size_t>(n) - 1].kind != XtpSegKind::Curve)) {
          reason = "der Fahrweg \"" + r.route.name + "\" nennt das Stück " + std::to_string(n) +
                   ", das kein Gleisstück ist";
          return false;
        }
        r.line.push_back(FilePrim(def.segments[static_cast<std::size_t>(n) - 1], f));
      }
      group.clear();
      Chain(r.line);
      r.route.from = EndAt(r.line.front().Start(), ends);
      r.route.to = EndAt(r.line.back().End(), ends);
      if (r.route.to >= 0 && (r.route.from < 0 || r.route.to < r.route.from)) std::swap(r.route.from, r.route.to);
      out.push_back(std::move(r));
      return true;
    };
    for (int n : path.segments) {
      if (n != 0) {
        group.push_back(n);
      } else if (!close()) {
        return false;
      }
    }
    if (!close()) return false;
  }
  return true;
}

// Points along a centre line, its ends included.
std::vector<Pt> Samples(const Line& line) {
  std::vector<Pt> pts;
  for (const Prim& p : line) {
    const int n = std::clamp(static_cast<int>(std::ceil(p.Length() / kSampleStep)), 1, kMaxSamples);
    for (int i = 0; i <= n; ++i) pts.push_back(p.At(static_cast<double>(i) / n));
  }
  return pts;
}

double DistanceTo(const Pt& p, const Line& line) {
  double d = INFINITY;
  for (const Prim& q : line) d = std::min(d, q.DistanceTo(p));
  return d;
}

// How far two centre lines stray from each other: the furthest point of either from the other.
double Apart(const Line& a, const Line& b) {
  double d = 0;
  for (const Pt& p : Samples(a)) d = std::max(d, DistanceTo(p, b));
  for (const Pt& p : Samples(b)) d = std::max(d, DistanceTo(p, a));
  return d;
}

std::string EndName(int e) { return e < 0 ? "nirgends" : "Ende " + std::to_string(e + 1); }

std::string Between(const XtpRoute& r) { return "von " + EndName(r.from) + " nach " + EndName(r.to); }

std::string Millimetres(double v) {
  char s[32];
  std::snprintf(s, sizeof s, "%.2f mm", v);
  return s;
}

std::vector<Pt> FramedEnds(const XtpDefinition& def, const Frame& f) {
  std::vector<Pt> ends;
  for (const XtpEnd& e : def.ends) ends.push_back(f(e.x, e.y));
  return ends;
}

Frame FrameOf(const XtpDefinition& def, std::size_t start) {
  const std::vector<PieceEnd> ends = EndsOf(def);
  return {ends[start].x, ends[start].y, ends[start].angle};
}

// The radii (mm) and angles (degrees) a maker's title names: "R2=437.5mm 24.3°", "R360 30°", "R826.4mm/15d".
struct TitleMeasures {
  std::vector<double> radii, angles;
};

TitleMeasures MeasuresOf(const std::string& title) {
  TitleMeasures m;
  const std::size_t n = title.size();
  auto letter = [&](std::size_t i) { return i < n && std::isalpha(static_cast<unsigned char>(title[i])); };
  auto number = [&](std::size_t& i, double& v) {
    const std::size_t start = i;
    std::string digits;
    while (i < n && (std::isdigit(static_cast<unsigned char>(title[i])) || title[i] == '.' || title[i] == ',')) {
      digits += title[i] == ',' ? '.' : title[i];
      ++i;
    }
    while (!digits.empty() && digits.back() == '.') digits.pop_back();
    if (digits.empty() || !std::isdigit(static_cast<unsigned char>(digits.front()))) return (i = start), false;
    char* end = nullptr;
    v = std::strtod(digits.c_str(), &end);
    return std::isfinite(v) && v > 0;
  };
  for (std::size_t i = 0; i < n;) {
    double v = 0;
    // A radius: "R", perhaps a digit and "=", then the number; in mm where it says so or is too big for a name like "R9".
    if ((title[i] == 'R' || title[i] == 'r') && (i == 0 || !letter(i - 1))) {
      std::size_t j = i + 1;
      if (j + 1 < n && std::isdigit(static_cast<unsigned char>(title[j])) && title[j + 1] == '=') j += 2;
      if (j < n && title[j] == '=') ++j;
      while (j < n && title[j] == ' ') ++j;
      if (number(j, v)) {
        const bool mm = j + 1 < n && title[j] == 'm' && title[j + 1] == 'm';
        if (mm || v >= 100) m.radii.push_back(v);
        i = j;
        continue;
      }
    }
    if (std::isdigit(static_cast<unsigned char>(title[i])) && (i == 0 || !letter(i - 1))) {
      std::size_t j = i;
      if (number(j, v)) {
        std::size_t k = j;
        while (k < n && title[k] == ' ') ++k;
        const unsigned char c = k < n ? static_cast<unsigned char>(title[k]) : 0;
        // The degree sign in Windows-1252 or UTF-8, or "d", "deg", "Grad" as a word of their own.
        const bool degree = c == 0xB0 || (c == 0xC2 && k + 1 < n && static_cast<unsigned char>(title[k + 1]) == 0xB0) ||
                            (title.compare(k, 3, "deg") == 0 && !letter(k + 3)) ||
                            (title.compare(k, 4, "Grad") == 0 && !letter(k + 4)) || (c == 'd' && !letter(k + 1));
        if (degree && v < 180) m.angles.push_back(v);
      }
      i = std::max(j, i + 1);
      continue;
    }
    ++i;
  }
  return m;
}

// Whether the title names the class's diverging geometry: at least one radius or angle, each one
// the class's own (angles as titles round them, to a twentieth of a degree; radii to a millimetre).
bool TitleFits(const std::string& title, const TZefTrackSet& piece) {
  std::vector<double> radii, angles;
  auto arc = [&](double r, double sweep) {
    radii.push_back(std::fabs(r));
    angles.push_back(std::fabs(sweep) * 180 / kPi);
  };
  if (const auto* c = AsA<TZefCurve>(&piece)) arc(c->Radius, c->Sweep);
  if (const auto* w = AsA<TZefSwitch>(&piece)) arc(w->Radius, w->Sweep);
  if (const auto* c = AsA<TZefCSwitch>(&piece)) {
    arc(c->Radius1, c->Sweep1);
    arc(c->Radius2, c->Sweep2);
  }
  if (const auto* x = AsA<TZefCross>(&piece)) angles.push_back(x->CrossAngle * 180 / kPi);
  const TitleMeasures m = MeasuresOf(title);
  if (m.radii.empty() && m.angles.empty()) return false;
  auto named = [](const std::vector<double>& own, double v, double tol) {
    return std::any_of(own.begin(), own.end(), [&](double o) { return std::fabs(o - v) <= tol; });
  };
  for (double r : m.radii)
    if (!named(radii, r, 1.0)) return false;
  for (double a : m.angles)
    if (!named(angles, a, 0.05)) return false;
  return true;
}

}  // namespace

bool RoutesOf(const XtpDefinition& def, std::vector<XtpRoute>& out, std::string& reason) {
  out.clear();
  const Frame f{};
  std::vector<FileRoute> routes;
  if (!FileRoutes(def, f, FramedEnds(def, f), routes, reason)) return false;
  for (FileRoute& r : routes)
    if (std::none_of(out.begin(), out.end(), [&](const XtpRoute& o) { return o.from == r.route.from && o.to == r.route.to; }))
      out.push_back(std::move(r.route));
  return true;
}

std::string RouteMismatch(const XtpDefinition& def, std::size_t start, const TZefTrackSet& piece, double& deviation,
                          bool* byTitle) {
  deviation = 0;
  if (byTitle) *byTitle = false;
  if (start >= def.ends.size()) return "es hat kein Ende " + std::to_string(start + 1);
  const Frame f = FrameOf(def, start);
  const std::vector<Pt> ends = FramedEnds(def, f);
  std::vector<FileRoute> file;
  std::string reason;
  if (!FileRoutes(def, f, ends, file, reason)) return reason;
  if (file.empty()) return "die Datei nennt keine Fahrwege";
  const std::vector<Line> own = ClassRoutes(piece);
  if (own.empty()) return "es ist kein Gleis einer Klasse";

  const bool turnout = IsA<TZefSwitch>(&piece) || IsA<TZefCSwitch>(&piece);
  if (turnout) {
    const int points = static_cast<int>(start);
    for (const FileRoute& r : file)
      if (r.route.from != points && r.route.to != points)
        return "die Weiche begänne an " + EndName(points) + ", nicht an ihrer Spitze (Fahrweg \"" + r.route.name +
               "\" " + Between(r.route) + ")";
    for (const Line& l : own)
      for (const Prim& p : l)
        if (p.arc && std::fabs(p.sweep) >= kMaxTurnoutSweep)
          return "ihr Abzweig dreht um " + FormatNumber(std::fabs(p.sweep) * 180 / kPi) +
                 "°, eine Weiche zweigt unter 90° ab";
  }

  std::vector<XtpRoute> classRoutes;
  for (const Line& l : own) {
    XtpRoute r;
    r.from = EndAt(l.front().Start(), ends);
    r.to = EndAt(l.back().End(), ends);
    if (r.to >= 0 && (r.from < 0 || r.to < r.from)) std::swap(r.from, r.to);
    classRoutes.push_back(r);
  }
  auto same = [](const XtpRoute& a, const XtpRoute& b) { return a.from == b.from && a.to == b.to; };
  std::string astray;  // the first route further off than the tolerance
  for (const FileRoute& r : file) {
    const auto it = std::find_if(classRoutes.begin(), classRoutes.end(), [&](const XtpRoute& c) { return same(c, r.route); });
    if (it == classRoutes.end()) return "ihr fehlt der Fahrweg \"" + r.route.name + "\" " + Between(r.route);
    const double d = Apart(r.line, own[static_cast<std::size_t>(it - classRoutes.begin())]);
    if (d > kRouteTolerance && astray.empty())
      astray = "ihr Fahrweg " + Between(r.route) + " liegt bis " + Millimetres(d) + " neben dem der Datei (\"" +
               r.route.name + "\")";
    deviation = std::max(deviation, d);
  }
  for (const XtpRoute& c : classRoutes)
    if (std::none_of(file.begin(), file.end(), [&](const FileRoute& r) { return same(c, r.route); }))
      return "sie hätte einen Fahrweg " + Between(c) + ", den die Datei nicht kennt";
  if (!astray.empty()) {
    // The file's segments only approximate the piece whose measures its title gives, and the class has those.
    if (deviation > kTitleRouteTolerance || !TitleFits(def.description, piece)) return astray;
    if (byTitle) *byTitle = true;
  }
  return {};
}

}  // namespace zefkon
