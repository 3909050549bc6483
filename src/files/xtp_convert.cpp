// Parameter-file definitions as library pieces: fitting the track classes to their ends, drawing the rest.
#include "files/xtp_convert.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "files/xtp_routes.h"
#include "model/connect.h"
#include "model/cp1252.h"
#include "model/drawing.h"

namespace zefkon {

namespace {

constexpr double kAngleTolerance = kAngleToleranceDeg * kPi / 180.0;
// The dimensions the bundled tables accept; a fit beyond them is no piece anyone sells.
constexpr double kMaxLength = 100000;
// Item counters of a set are 16-bit; a piece with more drawing items is no piece.
constexpr std::size_t kMaxItems = 20000;
// Shorter than this, a piece is a fault of its file.
constexpr double kMinPieceLength = 0.1;  // mm
constexpr TColor kRailColor = 0;
constexpr TColor kSleeperColor = 0x2F4F6F;  // brown: red in the low byte

double Norm(double a) {
  a = std::fmod(a, kTwoPi);
  if (a < 0) a += kTwoPi;
  if (kTwoPi - a < 1e-12) a = 0;
  return a;
}

// The signed turn in (-pi, pi].
double Signed(double a) {
  a = Norm(a);
  return a > kPi ? a - kTwoPi : a;
}

double AngleDiff(double a, double b) { return std::fabs(Signed(a - b)); }

double Deg(double rad) { return rad * 180.0 / kPi; }

// A file colour 0xRRGGBB as the program's, red in the low byte.
TColor ColorOf(std::uint32_t rgb) {
  return ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
}

// Ends and points seen from a start end: at the origin, pointing along +X.
struct Frame {
  double ox = 0, oy = 0, a = 0;
  PieceEnd End(const PieceEnd& e) const {
    const double dx = e.x - ox, dy = e.y - oy, c = std::cos(-a), s = std::sin(-a);
    return {dx * c - dy * s, dx * s + dy * c, Norm(e.angle - a)};
  }
  XtpPoint Point(double x, double y) const {
    const double dx = x - ox, dy = y - oy, c = std::cos(-a), s = std::sin(-a);
    return {dx * c - dy * s, dx * s + dy * c};
  }
};

// A point of the file (inches) in mm.
XtpPoint Mm(const XtpPoint& p) { return {p.x * kMmPerInch, p.y * kMmPerInch}; }

// A point of a file circle at a file angle (clockwise from +y), in mm.
XtpPoint OnCircle(const XtpSegment& s, double radiusMm, double angleDeg) {
  const double a = angleDeg * kPi / 180.0;
  const XtpPoint c = Mm(s.centre);
  return {c.x + radiusMm * std::sin(a), c.y + radiusMm * std::cos(a)};
}

// How many chords follow an arc within the tolerance.
int ChordCount(double radiusMm, double sweepRad) {
  const double r = std::fabs(radiusMm);
  if (r <= kChordTolerance) return 1;
  const double step = 2 * std::acos(1 - kChordTolerance / r);
  const double n = std::ceil(std::fabs(sweepRad) / step);
  return static_cast<int>(std::clamp(n, 1.0, 720.0));
}

// The radius of the arc from the origin along +X that turns by sweep and ends nearest (x, y).
double FitRadius(double x, double y, double sweep) {
  const double sx = std::sin(sweep), sy = 1 - std::cos(sweep);
  return (x * sx + y * sy) / (sx * sx + sy * sy);
}

bool IsStraightEnd(const PieceEnd& e) {
  return std::fabs(e.y) <= kEndTolerance && AngleDiff(e.angle, kPi) <= kAngleTolerance && e.x > kEndTolerance;
}

bool Sane(double v) { return std::isfinite(v) && v > 0 && v <= kMaxLength; }

struct Fit {
  double distance = 0, angle = 0;
};

// Every end of the definition is one of the piece's within the limits, and no piece end is left over.
bool Matches(const TZefTrackSet& piece, const std::vector<PieceEnd>& ends, Fit& fit) {
  std::vector<const TZefConnect*> own;
  for (const TZefConnect* e = piece.FirstEnd(); e; e = piece.NextEnd(e)) own.push_back(e);
  if (own.size() != ends.size()) return false;
  std::vector<bool> used(own.size(), false);
  fit = {};
  for (const PieceEnd& e : ends) {
    int best = -1;
    double bestD = 0;
    for (std::size_t i = 0; i < own.size(); ++i) {
      if (used[i] || AngleDiff(own[i]->Angle, e.angle) > kAngleTolerance) continue;
      const double d = std::hypot(own[i]->X - e.x, own[i]->Y - e.y);
      if (d <= kEndTolerance && (best < 0 || d < bestD)) best = static_cast<int>(i), bestD = d;
    }
    if (best < 0) return false;
    used[static_cast<std::size_t>(best)] = true;
    fit.distance = std::max(fit.distance, bestD);
    fit.angle = std::max(fit.angle, Deg(AngleDiff(own[static_cast<std::size_t>(best)]->Angle, e.angle)));
  }
  return true;
}

// The rows of the track classes that might reproduce the ends seen from one start end.
std::vector<std::pair<ImportClass, PieceRow>> Candidates(const std::vector<PieceEnd>& others, double bumperLength) {
  std::vector<std::pair<ImportClass, PieceRow>> out;
  auto add = [&](ImportClass c, PieceRow r) { out.emplace_back(c, std::move(r)); };
  const std::size_t n = others.size() + 1;
  // The end at the far side of an arc from the origin: its signed turn and radius.
  auto arc = [](const PieceEnd& e, double& sweep, double& radius) {
    sweep = Signed(e.angle - kPi);
    if (std::fabs(sweep) < 1e-6) return false;
    radius = FitRadius(e.x, e.y, sweep);
    return Sane(std::fabs(radius)) && radius * sweep > 0;
  };
  if (n == 1 && Sane(bumperLength)) {
    PieceRow r;
    r.kind = PieceKind::Bumper;
    r.L = bumperLength;
    add(ImportClass::Bumper, r);
  }
  if (n == 2) {
    const PieceEnd& e = others[0];
    if (IsStraightEnd(e) && Sane(e.x)) {
      PieceRow r;
      r.kind = PieceKind::Straight;
      r.L = e.x;
      add(ImportClass::Straight, r);
    }
    double s = 0, R = 0;
    if (arc(e, s, R) && s > 0) {
      PieceRow r;
      r.kind = PieceKind::Curve;
      r.R = R;
      r.W = Deg(s);
      add(ImportClass::Curve, r);
    }
  }
  if (n == 3) {
    for (int k = 0; k < 2; ++k) {
      const PieceEnd& a = others[k];
      const PieceEnd& b = others[1 - k];
      double s = 0, R = 0;
      if (IsStraightEnd(a) && Sane(a.x) && arc(b, s, R)) {
        PieceRow r;
        r.kind = s > 0 ? PieceKind::SwitchLeft : PieceKind::SwitchRight;
        r.L = a.x;
        r.R = std::fabs(R);
        r.W = Deg(std::fabs(s));
        add(ImportClass::Switch, r);
      }
      double s1 = 0, R1 = 0;
      const double s2 = Signed(b.angle - kPi);
      if (arc(a, s1, R1) && std::fabs(s2) > 1e-6 && s1 * s2 > 0) {
        const double R2 = b.y / (1 - std::cos(s2));
        double L = b.x - R2 * std::sin(s2);
        if (L > -kEndTolerance && L <= kMaxLength && Sane(std::fabs(R2)) && R2 * s2 > 0) {
          PieceRow r;
          r.kind = s1 > 0 ? PieceKind::CurvedSwitchLeft : PieceKind::CurvedSwitchRight;
          r.R1 = std::fabs(R1);
          r.W1 = Deg(std::fabs(s1));
          r.L = std::max(L, 0.0);
          r.R2 = std::fabs(R2);
          r.W2 = Deg(std::fabs(s2));
          add(ImportClass::CSwitch, r);
        }
      }
    }
  }
  if (n == 4) {
    for (std::size_t k = 0; k < 3; ++k) {
      if (!IsStraightEnd(others[k]) || !Sane(others[k].x)) continue;
      const PieceEnd& a = others[(k + 1) % 3];
      const PieceEnd& b = others[(k + 2) % 3];
      double sa = 0, Ra = 0, sb = 0, Rb = 0;
      if (arc(a, sa, Ra) && arc(b, sb, Rb) && sa * sb < 0) {
        PieceRow r;
        r.kind = PieceKind::ThreeWay;
        r.L = others[k].x;
        r.R = std::fabs(sa > 0 ? Ra : Rb);
        r.W = Deg(std::fabs(sa > 0 ? sa : sb));
        add(ImportClass::DSwitch, r);
      }
      for (const PieceEnd* e : {&a, &b}) {
        const double w = Norm(e->angle);
        if (w > 1e-6 && w < kPi - 1e-6) {
          PieceRow r;
          r.kind = PieceKind::Crossing;
          r.L = others[k].x;
          r.W = Deg(w);
          add(ImportClass::Cross, r);
        }
      }
    }
  }
  return out;
}

bool RowSane(const PieceRow& r) {
  auto angle = [](double w, double max) { return std::isfinite(w) && w > 0 && w < max; };
  switch (r.kind) {
    case PieceKind::Straight:
    case PieceKind::Bumper: return Sane(r.L);
    case PieceKind::Curve: return Sane(r.R) && angle(r.W, 360);
    case PieceKind::SwitchLeft:
    case PieceKind::SwitchRight:
    case PieceKind::ThreeWay: return Sane(r.L) && Sane(r.R) && angle(r.W, 180);
    case PieceKind::CurvedSwitchLeft:
    case PieceKind::CurvedSwitchRight:
      return Sane(r.R1) && Sane(r.R2) && r.L >= 0 && r.L <= kMaxLength && angle(r.W1, 180) && angle(r.W2, 180);
    case PieceKind::Crossing: return Sane(r.L) && angle(r.W, 180);
    default: return false;
  }
}

// A polyline in the piece's frame, from a track segment of the file, offset sideways by o mm.
std::vector<XtpPoint> TrackLine(const XtpSegment& s, const Frame& f, double o) {
  std::vector<XtpPoint> pts;
  if (s.kind == XtpSegKind::Straight) {
    const XtpPoint p1 = Mm(s.p1), p2 = Mm(s.p2);
    const double len = std::hypot(p2.x - p1.x, p2.y - p1.y);
    if (len <= 0) return pts;
    const double nx = -(p2.y - p1.y) / len * o, ny = (p2.x - p1.x) / len * o;
    pts.push_back(f.Point(p1.x + nx, p1.y + ny));
    pts.push_back(f.Point(p2.x + nx, p2.y + ny));
    return pts;
  }
  const double r = std::fabs(s.radius) * kMmPerInch + o;
  if (r <= 0) return pts;
  const int n = ChordCount(r, s.a1 * kPi / 180.0);
  for (int i = 0; i <= n; ++i) {
    const XtpPoint p = OnCircle(s, r, s.a0 + s.a1 * i / n);
    pts.push_back(f.Point(p.x, p.y));
  }
  return pts;
}

// The length of a track segment in mm.
double TrackLength(const XtpSegment& s) {
  if (s.kind == XtpSegKind::Straight)
    return std::hypot(s.p2.x - s.p1.x, s.p2.y - s.p1.y) * kMmPerInch;
  return std::fabs(s.radius) * kMmPerInch * std::fabs(s.a1) * kPi / 180.0;
}

// Where a track segment is at distance t from its start, and its direction there, in the piece's frame.
void TrackPoint(const XtpSegment& s, const Frame& f, double t, XtpPoint& p, double& dir) {
  if (s.kind == XtpSegKind::Straight) {
    const XtpPoint p1 = Mm(s.p1), p2 = Mm(s.p2);
    const double len = std::hypot(p2.x - p1.x, p2.y - p1.y);
    const double k = len > 0 ? t / len : 0;
    p = f.Point(p1.x + (p2.x - p1.x) * k, p1.y + (p2.y - p1.y) * k);
    dir = std::atan2(p2.y - p1.y, p2.x - p1.x) - f.a;
    return;
  }
  const double r = std::fabs(s.radius) * kMmPerInch;
  const double a = s.a0 + (s.a1 >= 0 ? 1 : -1) * Deg(t / r);
  const XtpPoint q = OnCircle(s, r, a);
  p = f.Point(q.x, q.y);
  // Clockwise from +y is the direction of travel at file angle a: (cos a, -sin a).
  const double ar = a * kPi / 180.0;
  dir = std::atan2(-std::sin(ar), std::cos(ar)) - f.a;
}

bool IsTrack(const XtpSegment& s) { return s.kind == XtpSegKind::Straight || s.kind == XtpSegKind::Curve; }

// The rails and sleepers of a piece no class reproduces, as its drawing items.
bool AddOwnDrawing(TZefTrackSet& piece, const XtpDefinition& def, const Frame& f, const TrackDrawing& d,
                   std::string& reason) {
  std::vector<std::unique_ptr<TZefObj>> rails, sleepers;
  // Both edges of both rails, as the track classes draw them.
  const double o = d.TrackWidth / 2, i = d.TrackWidth / 2 - d.RailWidth;
  for (const XtpSegment& s : def.segments) {
    if (!IsTrack(s)) continue;
    for (double side : {o, i, -o, -i}) {
      const std::vector<XtpPoint> pts = TrackLine(s, f, side);
      for (std::size_t i = 1; i < pts.size(); ++i)
        rails.push_back(std::make_unique<TZefLine>(kRailColor, pts[i - 1].x, pts[i - 1].y, pts[i].x, pts[i].y, 1));
    }
    if (rails.size() > kMaxItems) {
      reason = "seine Schienen ergäben mehr als " + std::to_string(kMaxItems) + " Linien";
      return false;
    }
    const double len = TrackLength(s);
    if (!(d.SleeperSpacing > 0) || len <= d.SleeperWidth) continue;
    const int count = static_cast<int>(std::floor((len - d.SleeperWidth) / d.SleeperSpacing)) + 1;
    if (count > static_cast<int>(kMaxItems)) continue;
    const double first = (len - (count - 1) * d.SleeperSpacing) / 2;
    for (int k = 0; k < count && sleepers.size() <= kMaxItems; ++k) {
      XtpPoint c;
      double dir = 0;
      TrackPoint(s, f, first + k * d.SleeperSpacing, c, dir);
      const double ca = std::cos(dir), sa = std::sin(dir), hw = d.SleeperWidth / 2, hl = d.SleeperLength / 2;
      std::vector<TZefPoint> corners;
      for (auto [u, v] : {std::pair{-hw, -hl}, {hw, -hl}, {hw, hl}, {-hw, hl}})
        corners.emplace_back(kSleeperColor, c.x + u * ca - v * sa, c.y + u * sa + v * ca);
      sleepers.push_back(std::make_unique<TZefFillPoly>(corners, 1, kWhite, kSleeperColor, 1));
    }
  }
  if (rails.empty()) {
    reason = "es hat keine Gleisstücke";
    return false;
  }
  // Sleepers under the rails; a piece with very many leaves them out.
  if (rails.size() + sleepers.size() <= kMaxItems)
    for (auto& s : sleepers) piece.AddItem(std::move(s));
  for (auto& r : rails) piece.AddItem(std::move(r));
  return true;
}

// True, with the reason, for a definition that is no piece anyone could lay: two ends that
// would take the same joint, or hardly any length.
bool Degenerate(const XtpDefinition& def, const std::vector<PieceEnd>& ends, std::string& reason) {
  double span = 0, length = 0;
  bool track = false;
  for (std::size_t i = 0; i < ends.size(); ++i)
    for (std::size_t j = i + 1; j < ends.size(); ++j) {
      const double d = std::hypot(ends[i].x - ends[j].x, ends[i].y - ends[j].y);
      span = std::max(span, d);
      if (d <= kEndTolerance && AngleDiff(ends[i].angle, ends[j].angle) <= kAngleTolerance) {
        reason = "zwei seiner Enden liegen auf einem Punkt und zeigen in dieselbe Richtung";
        return true;
      }
    }
  for (const XtpSegment& s : def.segments)
    if (IsTrack(s)) length += TrackLength(s), track = true;
  // A definition without any track is told as such further on.
  if (!track || std::max(span, length) >= kMinPieceLength) return false;
  reason = "es ist kürzer als 0,1 mm";
  return true;
}

std::string Utf8(const std::string& cp1252) { return Cp1252ToUtf8(cp1252); }

// The name a label shows: printable characters only.
std::string LabelText(const XtpDefinition& def, const std::string& stem) {
  std::string s;
  for (char c : def.partNumber.empty() ? stem : def.partNumber)
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) s += c;
  return s.empty() ? stem : s;
}

std::vector<std::string> MakerLines(const XtpDefinition& def) {
  std::vector<std::string> lines;
  if (!def.maker.empty()) lines.push_back("Hersteller: " + Utf8(def.maker));
  if (!def.partNumber.empty()) lines.push_back("Nummer: " + Utf8(def.partNumber));
  lines.push_back("Maßstab: " + Utf8(def.scale));
  return lines;
}

}  // namespace

const char* ImportClassName(ImportClass c) {
  switch (c) {
    case ImportClass::Straight: return "TZefStraight";
    case ImportClass::Curve: return "TZefCurve";
    case ImportClass::Bumper: return "TZefBumper";
    case ImportClass::Switch: return "TZefSwitch";
    case ImportClass::CSwitch: return "TZefCSwitch";
    case ImportClass::DSwitch: return "TZefDSwitch";
    case ImportClass::Cross: return "TZefCross";
    case ImportClass::OwnTrack: return "TZefOwnTrack";
  }
  return "";
}

const char* ImportClassLabel(ImportClass c) {
  switch (c) {
    case ImportClass::Straight: return PieceKindName(PieceKind::Straight);
    case ImportClass::Curve: return PieceKindName(PieceKind::Curve);
    case ImportClass::Bumper: return PieceKindName(PieceKind::Bumper);
    case ImportClass::Switch: return "Weiche";
    case ImportClass::CSwitch: return "Bogenweiche";
    case ImportClass::DSwitch: return PieceKindName(PieceKind::ThreeWay);
    case ImportClass::Cross: return PieceKindName(PieceKind::Crossing);
    case ImportClass::OwnTrack: return "Eigenes Gleis";
  }
  return "";
}

double GaugeOfScale(const std::string& scale) {
  // Track gauge in mm of the scales the collection uses.
  static const std::map<std::string, double> gauges = {
      {"HO", 16.5},   {"H0", 16.5},     {"OO", 16.5},  {"EM", 18.2},  {"P4", 18.83},   {"HOn3", 10.5}, {"HOn30", 9},
      {"HOm", 12},    {"H0m", 12},      {"HOe", 9},    {"H0e", 9},    {"HOf", 6.5},    {"OO9", 9},     {"N", 9},
      {"N(JP)", 9},   {"Nm", 6.5},      {"Nn3", 6.5},  {"TT", 12},    {"TTi", 9},      {"Z", 6.5},     {"T", 3},
      {"O", 31.75},   {"On3", 19.05},   {"On30", 16.5}, {"On14mm", 14}, {"S", 22.42},   {"G", 45},      {"Gn15", 16.5},
      {"F", 45},      {"1", 45},        {"1/32", 45},  {"LEGO", 37.5}, {"RMC", 16.5}};
  const auto it = gauges.find(scale);
  return it == gauges.end() ? 0 : it->second;
}

TrackDrawing DrawingForScale(const std::string& scale) {
  double g = GaugeOfScale(scale);
  if (g <= 0) g = 16.5;
  const double k = g / 16.5;
  // H0 track as the bundled H0 libraries draw it.
  TrackDrawing d;
  d.SleeperWidth = 2.6 * k;
  d.SleeperLength = 30 * k;
  d.SleeperSpacing = 7.2 * k;
  d.TrackWidth = 18.5 * k;
  d.RailWidth = 1 * k;
  d.BarLength = d.SleeperLength;
  return d;
}

std::vector<PieceEnd> EndsOf(const XtpDefinition& def) {
  std::vector<PieceEnd> ends;
  for (const XtpEnd& e : def.ends)
    // The file's direction points out of the piece, clockwise from +y; ours into it, counter-clockwise from +x.
    ends.push_back({e.x * kMmPerInch, e.y * kMmPerInch, Norm((270.0 - e.angle) * kPi / 180.0)});
  return ends;
}

bool ConvertTrack(const XtpDefinition& def, const std::string& stem, ConvertedTrack& out, std::string& reason) {
  out = {};
  const std::vector<PieceEnd> ends = EndsOf(def);
  if (ends.empty()) {
    reason = "es hat keine Gleisenden";
    return false;
  }
  if (Degenerate(def, ends, reason)) return false;
  const TrackDrawing d = DrawingForScale(def.scale);
  const std::string label = LabelText(def, stem);

  // The first class whose ends are the file's and whose routes are the file's wins; a crossing
  // is entered so that its angle is the one makers give (30°, not its supplement 150°).
  std::string refused;
  bool refusedAtWrongEnd = false;
  ConvertedTrack wide;
  for (std::size_t start = 0; start < ends.size() && ends.size() <= 4; ++start) {
    const Frame f{ends[start].x, ends[start].y, ends[start].angle};
    std::vector<PieceEnd> seen, others;
    for (std::size_t i = 0; i < ends.size(); ++i) {
      seen.push_back(f.End(ends[i]));
      if (i != start) others.push_back(seen.back());
    }
    // A buffer stop's length is how far its track reaches along its one end's direction.
    double bumper = 0;
    bool straightOnly = true;
    for (const XtpSegment& s : def.segments) {
      if (!IsTrack(s)) continue;
      if (s.kind != XtpSegKind::Straight) straightOnly = false;
      for (const XtpPoint& p : {s.p1, s.p2}) {
        const XtpPoint q = f.Point(p.x * kMmPerInch, p.y * kMmPerInch);
        if (std::fabs(q.y) > kEndTolerance) straightOnly = false;
        bumper = std::max(bumper, q.x);
      }
    }
    if (!straightOnly) bumper = 0;
    for (auto& [cls, row] : Candidates(others, bumper)) {
      if (!RowSane(row)) continue;
      row.stem = label;
      row.description = Utf8(def.description);
      std::unique_ptr<TZefTrackSet> piece = BuildPiece(d, row);
      Fit fit;
      if (!piece || !Matches(*piece, seen, fit)) continue;
      double deviation = 0;
      bool byTitle = false;
      const std::string why = RouteMismatch(def, start, *piece, deviation, &byTitle);
      if (!why.empty()) {
        // A class entered at the wrong end says least about why the piece is its own.
        const bool wrongEnd = why.rfind("die Weiche begänne", 0) == 0;
        if (refused.empty() || (refusedAtWrongEnd && !wrongEnd)) {
          refused = std::string(PieceKindName(row.kind)) + " passt nicht: " + why;
          refusedAtWrongEnd = wrongEnd;
        }
        continue;
      }
      ConvertedTrack found;
      found.piece = std::move(piece);
      found.cls = cls;
      found.row = row;
      found.start = start;
      found.endDistance = fit.distance;
      found.endAngle = fit.angle;
      found.routeDeviation = deviation;
      found.info = RowInfoLines(row);
      for (std::string& line : MakerLines(def)) found.info.push_back(std::move(line));
      found.decision = std::string(PieceKindName(row.kind)) + ": Enden und Fahrwege wie in der Datei (Mitte bis " +
                       FormatNumber(deviation) + " mm daneben" +
                       (byTitle ? ", Maße wie im Titel, die Stücke der Datei sind genähert" : "") + ")";
      if (cls == ImportClass::Cross && row.W > 90 + 1e-9) {
        if (!wide.piece) wide = std::move(found);
        continue;
      }
      out = std::move(found);
      return true;
    }
  }
  if (wide.piece) {
    out = std::move(wide);
    return true;
  }

  // No class is the file's piece: a piece of its own with the file's rails and all of its routes.
  std::vector<XtpRoute> routes;
  std::string routeFault;
  if (!RoutesOf(def, routes, routeFault)) routes.clear();
  // Entered where most routes begin: a turnout at its points, whatever the file's order of ends.
  std::vector<int> degree(ends.size(), 0);
  for (const XtpRoute& r : routes)
    for (int e : {r.from, r.to})
      if (e >= 0) degree[static_cast<std::size_t>(e)] += 1;
  const std::size_t first =
      static_cast<std::size_t>(std::max_element(degree.begin(), degree.end()) - degree.begin());
  std::vector<std::size_t> order = {first};
  for (std::size_t i = 0; i < ends.size(); ++i)
    if (i != first) order.push_back(i);
  std::vector<int> number(ends.size(), 0);  // the piece's end number of a file end, from 1
  for (std::size_t k = 0; k < order.size(); ++k) number[order[k]] = static_cast<int>(k) + 1;

  const Frame f{ends[first].x, ends[first].y, ends[first].angle};
  auto piece = std::make_unique<TZefOwnTrack>(d.SleeperWidth, d.SleeperLength, d.SleeperSpacing, d.TrackWidth,
                                              d.RailWidth);
  double cx = 0, cy = 0;
  for (std::size_t i : order) {
    const PieceEnd s = f.End(ends[i]);
    piece->AddItem(std::make_unique<TZefConnect>(nullptr, s.x, s.y, d.BarLength, s.angle, nullptr));
    cx += s.x / static_cast<double>(ends.size());
    cy += s.y / static_cast<double>(ends.size());
  }
  piece->AddItem(std::make_unique<TZefName>(label, cx, cy));
  if (!AddOwnDrawing(*piece, def, f, d, reason)) return false;
  out.piece = std::move(piece);
  out.cls = ImportClass::OwnTrack;
  out.start = first;
  out.info = {Utf8(def.description), "Eigenes Gleis", std::to_string(ends.size()) + " Anschlüsse"};
  // The plan format gives a piece of its own no routes: they stay with its description, by its end numbers.
  for (const XtpRoute& r : routes) {
    int a = r.from < 0 ? 0 : number[static_cast<std::size_t>(r.from)];
    int b = r.to < 0 ? 0 : number[static_cast<std::size_t>(r.to)];
    if (a == 0 || (b != 0 && b < a)) std::swap(a, b);
    out.info.push_back("Fahrweg " + (r.name.empty() ? std::string() : "\"" + r.name + "\" ") + std::to_string(a) + "–" +
                       (b == 0 ? std::string("offen") : std::to_string(b)));
  }
  for (std::string& line : MakerLines(def)) out.info.push_back(std::move(line));
  if (!routeFault.empty())
    out.decision = "Eigenes Gleis: " + routeFault;
  else if (!refused.empty())
    out.decision = "Eigenes Gleis: " + refused;
  else
    out.decision = "Eigenes Gleis: keine Gleisklasse hat seine Enden";
  return true;
}

bool ConvertStructure(const XtpDefinition& def, std::unique_ptr<TZefSet>& out, std::string& reason) {
  auto set = std::make_unique<TZefSet>();
  auto line = [&](TColor c, const XtpPoint& a, const XtpPoint& b) {
    set->AddItem(std::make_unique<TZefLine>(c, a.x, a.y, b.x, b.y, 1));
  };
  for (const XtpSegment& s : def.segments) {
    if (set->Items.size() > kMaxItems) {
      reason = "es ergäbe mehr als " + std::to_string(kMaxItems) + " Zeichenelemente";
      return false;
    }
    const TColor c = ColorOf(s.color);
    switch (s.kind) {
      case XtpSegKind::Straight:
      case XtpSegKind::Line: line(c, Mm(s.p1), Mm(s.p2)); break;
      case XtpSegKind::Curve:
      case XtpSegKind::Arc: {
        const double r = std::fabs(s.radius) * kMmPerInch;
        if (!(r > 0)) break;
        if (std::fabs(s.a1) >= 360) {
          const XtpPoint m = Mm(s.centre);
          set->AddItem(std::make_unique<TZefCircle>(c, m.x, m.y, r, 1));
          break;
        }
        const int n = ChordCount(r, s.a1 * kPi / 180.0);
        XtpPoint prev = OnCircle(s, r, s.a0);
        for (int i = 1; i <= n; ++i) {
          const XtpPoint p = OnCircle(s, r, s.a0 + s.a1 * i / n);
          line(c, prev, p);
          prev = p;
        }
        break;
      }
      case XtpSegKind::Disc: {
        const double r = std::fabs(s.radius) * kMmPerInch;
        if (!(r > 0)) break;
        // Filled through at most 63 corners; a bigger disc keeps its true outline as a circle.
        const int n = std::clamp(ChordCount(r, kTwoPi), 8, TZefFillPoly::kMaxFilled);
        std::vector<TZefPoint> pts;
        for (int i = 0; i < n; ++i) {
          const XtpPoint p = OnCircle(s, r, 360.0 * i / n);
          pts.emplace_back(c, p.x, p.y);
        }
        set->AddItem(std::make_unique<TZefFillPoly>(pts, 0, c, c, 1));
        if (ChordCount(r, kTwoPi) > TZefFillPoly::kMaxFilled) {
          const XtpPoint m = Mm(s.centre);
          set->AddItem(std::make_unique<TZefCircle>(c, m.x, m.y, r, 1));
        }
        break;
      }
      case XtpSegKind::Polygon:
      case XtpSegKind::Polyline: {
        if (s.points.empty()) break;
        std::vector<TZefPoint> pts;
        for (const XtpPoint& p : s.points) {
          const XtpPoint q = Mm(p);
          pts.emplace_back(c, q.x, q.y);
        }
        // A polygon is filled through its first 63 corners only: a bigger one is drawn as its outline.
        const bool filled = s.kind == XtpSegKind::Polygon && pts.size() <= static_cast<std::size_t>(TZefFillPoly::kMaxFilled);
        if (pts.size() > 32000) {
          reason = "ein Vieleck hat mehr als 32000 Punkte";
          return false;
        }
        set->AddItem(std::make_unique<TZefFillPoly>(pts, filled ? 0 : 1, c, c, 1));
        break;
      }
      case XtpSegKind::Text: break;
    }
  }
  if (set->Items.empty()) {
    reason = "es enthält nichts, was sich zeichnen ließe";
    return false;
  }
  if (set->Items.size() > kMaxItems) {
    reason = "es ergäbe mehr als " + std::to_string(kMaxItems) + " Zeichenelemente";
    return false;
  }
  out = std::move(set);
  return true;
}

}  // namespace zefkon
