// Exporting the plan to SVG, DXF and PNG: each file read back by a program that opens it (Qt SVG,
// dxflib's reader, Qt's image reader), and zefkon-tool export run as a user would.
#include <dl_creationadapter.h>
#include <dl_dxf.h>
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QProcess>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStandardPaths>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "config/baseboard.h"
#include "files/archive.h"
#include "model/connect.h"
#include "model/drawing.h"
#include "model/tracks.h"
#include "support/full_disk.h"
#include "ui/export_dialog.h"
#include "ui/plan_export_file.h"

namespace zefkon {
namespace {

constexpr TColor kBlue = 0xFF0000;

// Named straights on layer 1 and a curve after them, a house (a line from (0, 0) to (540, 300), a circle, a text
// with an umlaut) on layer 3 which the plan hides, and a baseboard outline of 600 x 400 mm.
// A curve with its two ends, as the library gives it (a piece's extent is that of its ends).
std::unique_ptr<TZefCurve> Curve(double x, double y, double a, double r, double sweep) {
  auto c = std::make_unique<TZefCurve>(r, sweep, 5, 30, 9, 16.5, 1);
  c->X = x;
  c->Y = y;
  c->Angle = a;
  double ex, ey;
  ArcEnd(x, y, a, r, sweep, ex, ey);
  c->AddItem(std::make_unique<TZefConnect>(nullptr, x, y, 30, a, nullptr));
  c->AddItem(std::make_unique<TZefConnect>(nullptr, ex, ey, 30, a + sweep + kPi, nullptr));
  return c;
}

OwnedList MakePlan() {
  OwnedList plan;
  for (int i = 0; i < 3; ++i) {
    auto t = std::make_unique<TZefStraight>(100);
    t->X = i * 100;
    t->AddItem(std::make_unique<TZefConnect>(nullptr, i * 100, 0, 30, 0, nullptr));
    t->AddItem(std::make_unique<TZefConnect>(nullptr, i * 100 + 100, 0, 30, kPi, nullptr));
    t->AddItem(std::make_unique<TZefName>("G231", i * 100 + 50, 10));
    plan.push_back(std::move(t));
  }
  plan.push_back(Curve(300, 0, 0, 360, kPi / 6));
  auto house = std::make_unique<TZefSet>();
  house->Layer = 3;
  house->AddItem(std::make_unique<TZefLine>(kBlack, 0, 0, 540, 300, 1));
  house->AddItem(std::make_unique<TZefCircle>(kBlack, 400, 200, 50, 1));
  house->AddItem(std::make_unique<TZefText>("Br\xFC" "cke", 100, 250));
  plan.push_back(std::move(house));
  BaseboardValues board;
  board.Values = {400, 600, 0, 0, 0};  // 400 mm deep, 600 mm wide
  auto outline = BuildBaseboard(board);
  outline->MoveBy(-20, -50);
  plan.push_back(std::move(outline));
  return plan;
}

LayerSettings PlanLayers() {
  LayerSettings l;
  l.VisibleLayers = 0b011;  // layers 1 and 2 shown, 3 hidden
  l.CurrentLayer = 1;
  l.LayerColors = {kBlack, kRed, kBlue, kBlack, kBlack, kBlack, kBlack, kBlack};
  return l;
}

class PlanExport : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
  std::string File(const char* name) const { return dir_.filePath(name).toStdString(); }

  QTemporaryDir dir_;
  OwnedList plan_ = MakePlan();
  LayerSettings layers_ = PlanLayers();
  PrintDisplay display_;
};

// What dxflib's reader finds in a file.
struct DxfContents : DL_CreationAdapter {
  struct Poly {
    std::string layer;
    bool closed = false;
    std::vector<MmPoint> points;
  };
  std::vector<std::string> layers;
  std::vector<std::pair<std::string, DL_LineData>> lines;
  std::vector<std::pair<std::string, DL_CircleData>> circles;
  std::vector<std::pair<std::string, DL_ArcData>> arcs;
  std::vector<std::pair<std::string, DL_TextData>> texts;
  std::vector<Poly> polys;
  int insunits = -1;

  void addLayer(const DL_LayerData& d) override { layers.push_back(d.name); }
  void addLine(const DL_LineData& d) override { lines.emplace_back(getAttributes().getLayer(), d); }
  void addCircle(const DL_CircleData& d) override { circles.emplace_back(getAttributes().getLayer(), d); }
  void addArc(const DL_ArcData& d) override { arcs.emplace_back(getAttributes().getLayer(), d); }
  void addText(const DL_TextData& d) override { texts.emplace_back(getAttributes().getLayer(), d); }
  void addPolyline(const DL_PolylineData& d) override {
    polys.push_back({getAttributes().getLayer(), (d.flags & 1) != 0, {}});
  }
  void addVertex(const DL_VertexData& d) override {
    if (!polys.empty()) polys.back().points.push_back({d.x, d.y});
  }
  void setVariableInt(const std::string& key, int value, int) override {
    if (key == "$INSUNITS") insunits = value;
  }
};

TEST_F(PlanExport, DxfReadBackHasEveryObjectInMillimetresOnItsLayer) {
  ExportOptions o;
  o.allLayers = true;
  ASSERT_EQ(ExportPlanFile(File("plan.dxf"), plan_, layers_, display_, o), "");
  DxfContents got;
  DL_Dxf dxf;
  ASSERT_TRUE(dxf.in(File("plan.dxf"), &got));
  EXPECT_EQ(got.insunits, 4);  // millimetres
  EXPECT_NE(std::find(got.layers.begin(), got.layers.end(), "Ebene 1"), got.layers.end());
  EXPECT_NE(std::find(got.layers.begin(), got.layers.end(), "Ebene 3"), got.layers.end());

  const auto near = [](double a, double b) { return std::fabs(a - b) <= 0.02; };
  bool houseLine = false;
  for (const auto& [layer, l] : got.lines)
    if (layer == "Ebene 3" && near(l.x1, 0) && near(l.y1, 0) && near(l.x2, 540) && near(l.y2, 300)) houseLine = true;
  EXPECT_TRUE(houseLine) << "the line from (0, 0) to (540, 300) on layer 3";

  ASSERT_EQ(got.circles.size(), 1u);
  EXPECT_EQ(got.circles[0].first, "Ebene 3");
  EXPECT_TRUE(near(got.circles[0].second.cx, 400) && near(got.circles[0].second.cy, 200));
  EXPECT_NEAR(got.circles[0].second.radius, 50, 0.05);

  std::vector<std::string> texts;
  for (const auto& [layer, t] : got.texts) texts.push_back(t.text);
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "G231"), 3);
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "Br\xFC" "cke"), 1) << "Windows-1252 as $DWGCODEPAGE says";

  // The baseboard survives as one closed polyline through its four corners, as a router needs it.
  const std::vector<MmPoint> corners = {{-20, -50}, {580, -50}, {580, 350}, {-20, 350}};
  int outlines = 0;
  for (const DxfContents::Poly& p : got.polys) {
    if (!p.closed || p.points.size() != 4) continue;
    int found = 0;
    for (const MmPoint& c : corners)
      for (const MmPoint& q : p.points)
        if (near(q.x, c.x) && near(q.y, c.y)) ++found;
    if (found == 4) ++outlines;
  }
  EXPECT_EQ(outlines, 1);
}

// The groups of an SVG file and the texts of each.
struct SvgGroups {
  std::vector<std::string> labels;
  std::vector<std::string> texts;
  std::string width, height, viewBox;
  std::vector<std::string> polylines;
  std::vector<std::string> paths;  // the d of each path
  struct Circle {
    double cx, cy, r;
  };
  std::vector<Circle> circles;
};

SvgGroups ReadSvg(const std::string& path) {
  QFile f(QString::fromStdString(path));
  EXPECT_TRUE(f.open(QIODevice::ReadOnly));
  QXmlStreamReader xml(&f);
  SvgGroups g;
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement) continue;
    const auto a = xml.attributes();
    if (xml.name() == u"svg") {
      g.width = a.value("width").toString().toStdString();
      g.height = a.value("height").toString().toStdString();
      g.viewBox = a.value("viewBox").toString().toStdString();
    } else if (xml.name() == u"g") {
      g.labels.push_back(a.value("inkscape:label").toString().toStdString());
    } else if (xml.name() == u"text") {
      g.texts.push_back(xml.readElementText().toStdString());
    } else if (xml.name() == u"polyline") {
      g.polylines.push_back(a.value("points").toString().toStdString());
    } else if (xml.name() == u"path") {
      g.paths.push_back(a.value("d").toString().toStdString());
    } else if (xml.name() == u"circle") {
      g.circles.push_back({a.value("cx").toDouble(), a.value("cy").toDouble(), a.value("r").toDouble()});
    }
  }
  EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
  return g;
}

// The box of every point a drawing holds (polyline and polygon points, arcs sampled finely).
Bounds DrawnExtent(const ExportDrawing& d, bool withTexts) {
  Bounds b;
  for (const ExportLayer& l : d.layers)
    for (const ExportShape& s : l.shapes) {
      if (s.kind == ExportShape::Kind::Text) {
        if (withTexts) b.Merge(s.points[0].x, s.points[0].y, s.points[0].x + s.widthOfTextMm, s.points[0].y + s.ascentMm);
      } else if (s.kind == ExportShape::Kind::Arc) {
        for (int i = 0; i <= 360; ++i) {
          const MmPoint p = s.ArcPoint(s.startAngle + (s.FullCircle() ? kTwoPi : s.sweepAngle) * i / 360);
          b.Merge(p.x, p.y, p.x, p.y);
        }
      } else {
        for (const MmPoint& p : s.points) b.Merge(p.x, p.y, p.x, p.y);
      }
    }
  return b;
}

// The file shows all that is drawn, the sleepers' ends too, and little more; the DXF says the same
// extent, and its layers carry the plan layers' colours.
TEST_F(PlanExport, TheExtentIsWhatIsDrawnAndDxfLayersHaveTheirColours) {
  OwnedList tracks;
  for (auto& o : MakePlan())
    if (IsA<TZefStraight>(o.get()) || IsA<TZefCurve>(o.get())) tracks.push_back(std::move(o));
  for (auto& o : tracks)
    if (auto* set = AsA<TZefSet>(o.get()))
      std::erase_if(set->Items, [](const auto& item) { return IsA<TZefName>(item.get()); });
  ExportOptions o;
  ExportDrawing d;
  ASSERT_EQ(RecordPlanWithFonts(tracks, layers_, display_, o, d), "");
  const Bounds drawn = DrawnExtent(d, true);
  // Sleepers stick out of a straight's centre line by half their length, far more than a pixel.
  EXPECT_LT(drawn.MinY, -10);
  const double px = o.PixelMm();
  for (auto [have, want] : {std::pair{d.minX, drawn.MinX}, {d.minY, drawn.MinY}}) {
    EXPECT_LE(have, want) << "nothing drawn lies outside";
    EXPECT_GE(have, want - 4 * px) << "and little else";
  }
  for (auto [have, want] : {std::pair{d.maxX, drawn.MaxX}, {d.maxY, drawn.MaxY}}) {
    EXPECT_GE(have, want);
    EXPECT_LE(have, want + 4 * px);
  }
  // The whole plan, names and texts included, lies within what the files say they show.
  o.allLayers = true;
  ASSERT_EQ(RecordPlanWithFonts(plan_, layers_, display_, o, d), "");
  const Bounds all = DrawnExtent(d, true);
  EXPECT_LE(d.minX, all.MinX);
  EXPECT_LE(d.minY, all.MinY);
  EXPECT_GE(d.maxX, all.MaxX);
  EXPECT_GE(d.maxY, all.MaxY);
  ASSERT_EQ(ExportPlanFile(File("plan.svg"), plan_, layers_, display_, o), "");
  double vx, vy, vw, vh;
  ASSERT_EQ(std::sscanf(ReadSvg(File("plan.svg")).viewBox.c_str(), "%lf %lf %lf %lf", &vx, &vy, &vw, &vh), 4);
  EXPECT_NEAR(vx, d.minX, 0.01);
  EXPECT_NEAR(-vy, d.maxY, 0.01);
  EXPECT_NEAR(vw, d.maxX - d.minX, 0.01);

  struct Layers : DxfContents {
    std::map<std::string, int> color24;
    double extMin[2] = {}, extMax[2] = {};
    void addLayer(const DL_LayerData& l) override { color24[l.name] = getAttributes().getColor24(); }
  } got;
  ASSERT_EQ(ExportPlanFile(File("plan.dxf"), plan_, layers_, display_, o), "");
  DL_Dxf dxf;
  ASSERT_TRUE(dxf.in(File("plan.dxf"), &got));
  EXPECT_EQ(got.color24["Ebene 1"], 0x000000);
  EXPECT_EQ(got.color24["Ebene 3"], 0x0000FF) << "blue, as the plan colours layer 3";
}

TEST_F(PlanExport, SvgHasAGroupPerLayerShownAndMeasuresInMillimetres) {
  struct Case {
    bool allLayers;
    std::vector<std::string> groups;
    bool house;
  };
  const Case cases[] = {{false, {"Ebene 1"}, false}, {true, {"Ebene 1", "Ebene 3"}, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.allLayers ? "all layers" : "layers shown");
    ExportOptions o;
    o.allLayers = c.allLayers;
    ASSERT_EQ(ExportPlanFile(File("plan.svg"), plan_, layers_, display_, o), "");
    const SvgGroups g = ReadSvg(File("plan.svg"));
    EXPECT_EQ(g.labels, c.groups);
    // Millimetres: the size is the viewBox's, in mm, so a browser shows it true to size.
    double x, y, w, h;
    ASSERT_EQ(std::sscanf(g.viewBox.c_str(), "%lf %lf %lf %lf", &x, &y, &w, &h), 4);
    EXPECT_EQ(g.width, QString::number(w, 'f', 3).remove(QRegularExpression("\\.?0+$")).toStdString() + "mm");
    EXPECT_EQ(g.height, QString::number(h, 'f', 3).remove(QRegularExpression("\\.?0+$")).toStdString() + "mm");
    // The baseboard (600 x 400 mm) lies within, with the margin around it.
    EXPECT_GT(w, 600);
    EXPECT_LT(w, 700);
    EXPECT_EQ(std::count(g.texts.begin(), g.texts.end(), "G231"), 3);
    EXPECT_EQ(std::count(g.texts.begin(), g.texts.end(), "Brücke"), c.house ? 1 : 0);
    // Y points down in SVG: the line to (540, 300) ends at y = -300, so the plan is not mirrored.
    EXPECT_EQ(std::count(g.polylines.begin(), g.polylines.end(), "0,0 540,-300"), c.house ? 1 : 0)
        << ::testing::PrintToString(g.polylines);
  }
}

// An arc as the plan means it, in plan millimetres (Y up): its centre and radius, and for a part of
// a circle the points where it starts, halfway and ends.
struct PlanArc {
  MmPoint centre;
  double radius = 0;
  bool whole = false;
  MmPoint start, middle, end;
};

// The arcs DrawCurvedTrack draws for a curve from (x, y) in direction a, of radius r (negative:
// turning right) and sweep: the centre line in the symbolic mode, otherwise both edges of both rails,
// whose points lie at centre + r' (sin t, -cos t) for the rail's radius r'.
std::vector<PlanArc> CurveArcs(double x, double y, double a, double r, double sweep, double tw, double rw,
                               bool symbolic) {
  const MmPoint c{x - r * std::sin(a), y + r * std::cos(a)};
  std::vector<double> radii;
  if (symbolic)
    radii = {r};
  else
    for (double o : {tw / 2, tw / 2 - rw}) radii.insert(radii.end(), {r - o, r + o});
  std::vector<PlanArc> arcs;
  for (double rr : radii) {
    const auto at = [&](double t) { return MmPoint{c.x + rr * std::sin(t), c.y - rr * std::cos(t)}; };
    arcs.push_back({c, std::fabs(rr), false, at(a), at(a + sweep / 2), at(a + sweep)});
  }
  return arcs;
}

// The arcs of an SVG path of elliptical-arc commands (circular, unrotated, as the export writes
// them), found from the end points and flags as SVG's implementation notes say, in plan millimetres.
bool PathArc(const std::string& d, PlanArc& arc) {
  static const QRegularExpression token("[MA]|-?[0-9]*\\.?[0-9]+(?:e-?[0-9]+)?");
  std::vector<QString> t;
  for (auto it = token.globalMatch(QString::fromStdString(d)); it.hasNext();) t.push_back(it.next().captured());
  if (t.size() < 3 || t[0] != "M") return false;
  double x1 = t[1].toDouble(), y1 = t[2].toDouble();  // SVG's coordinates, Y down
  const MmPoint first{x1, -y1};
  double firstAngle = 0, turned = 0, cx = 0, cy = 0, r = 0;
  size_t i = 3;
  for (int part = 0; i < t.size(); ++part) {
    if (i + 7 >= t.size() || t[i] != "A") return false;
    r = t[i + 1].toDouble();
    if (t[i + 2].toDouble() != r || t[i + 3].toDouble() != 0) return false;
    const bool large = t[i + 4] == "1", positive = t[i + 5] == "1";
    const double x2 = t[i + 6].toDouble(), y2 = t[i + 7].toDouble();
    i += 8;
    const double hx = (x1 - x2) / 2, hy = (y1 - y2) / 2;
    const double h2 = hx * hx + hy * hy;
    if (h2 > r * r) r = std::sqrt(h2);  // a radius too small is scaled up
    double k = std::sqrt(std::max(0.0, (r * r - h2) / h2));
    if (large == positive) k = -k;
    const double pcx = k * hy, pcy = -k * hx;
    const double acx = pcx + (x1 + x2) / 2, acy = pcy + (y1 + y2) / 2;
    if (part > 0 && (std::fabs(acx - cx) > 0.01 || std::fabs(acy - cy) > 0.01)) return false;
    cx = acx;
    cy = acy;
    const double a1 = std::atan2(hy - pcy, hx - pcx), a2 = std::atan2(-hy - pcy, -hx - pcx);
    double da = a2 - a1;
    if (!positive && da > 0) da -= kTwoPi;
    if (positive && da < 0) da += kTwoPi;
    if (part == 0) firstAngle = a1;
    turned += da;
    x1 = x2;
    y1 = y2;
  }
  const double mid = firstAngle + turned / 2;
  arc = {{cx, -cy}, r, false, first, {cx + r * std::cos(mid), -(cy + r * std::sin(mid))}, {x1, -y1}};
  return true;
}

// A DXF arc runs counter-clockwise from its first angle to its second, in degrees.
PlanArc DxfArc(const DL_ArcData& d) {
  const double a1 = d.angle1 * kPi / 180;
  double a2 = d.angle2 * kPi / 180;
  while (a2 <= a1) a2 += kTwoPi;
  const auto at = [&](double t) { return MmPoint{d.cx + d.radius * std::cos(t), d.cy + d.radius * std::sin(t)}; };
  return {{d.cx, d.cy}, d.radius, false, at(a1), at((a1 + a2) / 2), at(a2)};
}

bool Near(const MmPoint& a, const MmPoint& b) { return std::hypot(a.x - b.x, a.y - b.y) <= 0.02; }

// The same arc; a DXF arc may run the other way round (its start is the plan's end).
bool SameArc(const PlanArc& want, const PlanArc& got, bool eitherWay) {
  if (want.whole != got.whole || !Near(want.centre, got.centre) || std::fabs(want.radius - got.radius) > 0.02)
    return false;
  if (want.whole) return true;
  if (!Near(want.middle, got.middle)) return false;
  return (Near(want.start, got.start) && Near(want.end, got.end)) ||
         (eitherWay && Near(want.start, got.end) && Near(want.end, got.start));
}

// Each wanted arc is found once among those got, and nothing else is.
void ExpectSameArcs(const std::vector<PlanArc>& want, std::vector<PlanArc> got, bool eitherWay) {
  EXPECT_EQ(got.size(), want.size());
  for (const PlanArc& w : want) {
    const auto it = std::find_if(got.begin(), got.end(), [&](const PlanArc& g) { return SameArc(w, g, eitherWay); });
    if (it == got.end()) {
      ADD_FAILURE() << "no arc about (" << w.centre.x << ", " << w.centre.y << ") of radius " << w.radius
                    << (w.whole ? " (circle)" : "") << " from (" << w.start.x << ", " << w.start.y << ") to ("
                    << w.end.x << ", " << w.end.y << ")";
      continue;
    }
    got.erase(it);
  }
}

// Curves, the rails of curves and turnouts, and circles reach both vector files as arcs at their
// place: never as the chords a screen draws.
TEST_F(PlanExport, CurvesRailsAndCirclesStayArcsInSvgAndDxf) {
  // The drawing parameters Curve gives.
  constexpr double kSW = 5, kSL = 30, kSS = 9, kTW = 16.5, kRW = 1;
  constexpr double deg30 = kPi / 6, deg15 = kPi / 12;
  struct Case {
    const char* what;
    int mode;
    std::function<ObjPtr()> make;
    std::vector<PlanArc> arcs;
  };
  std::vector<PlanArc> dswitch = CurveArcs(40, 30, 0, 500, deg15, kTW, kRW, false);
  for (const PlanArc& a : CurveArcs(40, 30, 0, -500, -deg15, kTW, kRW, false)) dswitch.push_back(a);
  const Case cases[] = {
      {"left curve", kDrawRealistic, [] { return Curve(0, 0, 0, 360, deg30); },
       CurveArcs(0, 0, 0, 360, deg30, kTW, kRW, false)},
      {"right curve", kDrawRealistic, [] { return Curve(100, 50, 0, -360, -deg30); },
       CurveArcs(100, 50, 0, -360, -deg30, kTW, kRW, false)},
      {"turned curve", kDrawRealistic, [] { return Curve(200, -100, 2.0, 437.5, 0.8); },
       CurveArcs(200, -100, 2.0, 437.5, 0.8, kTW, kRW, false)},
      {"curve of more than half a turn", kDrawSimplified, [] { return Curve(-50, 20, 4.0, 120, 4.5); },
       CurveArcs(-50, 20, 4.0, 120, 4.5, kTW, kRW, false)},
      {"curve, symbolic: its centre line", kDrawSymbolic, [] { return Curve(0, 0, 1.0, -250, -1.1); },
       CurveArcs(0, 0, 1.0, -250, -1.1, kTW, kRW, true)},
      {"double turnout: the rails of both curves", kDrawRealistic,
       [&] {
         auto w = std::make_unique<TZefDSwitch>(230, 500, deg15, kSW, kSL, kSS, kTW, kRW);
         w->X = 40;
         w->Y = 30;
         double ex, ey;
         ArcEnd(40, 30, 0, 500, deg15, ex, ey);
         w->AddItem(std::make_unique<TZefConnect>(nullptr, 40, 30, 30, 0, nullptr));
         w->AddItem(std::make_unique<TZefConnect>(nullptr, 270, 30, 30, kPi, nullptr));
         w->AddItem(std::make_unique<TZefConnect>(nullptr, ex, ey, 30, deg15 + kPi, nullptr));
         w->AddItem(std::make_unique<TZefConnect>(nullptr, ex, 60 - ey, 30, kPi - deg15, nullptr));
         return w;
       },
       dswitch},
      {"circle",
       kDrawRealistic,
       [] { return std::make_unique<TZefCircle>(kBlack, 400, 200, 50, 1); },
       {{{400, 200}, 50, true, {}, {}, {}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OwnedList plan;
    plan.push_back(c.make());
    ExportOptions o;
    o.allLayers = true;
    o.drawMode = c.mode;

    ASSERT_EQ(ExportPlanFile(File("arcs.svg"), plan, layers_, display_, o), "");
    const SvgGroups svg = ReadSvg(File("arcs.svg"));
    std::vector<PlanArc> got;
    for (const std::string& d : svg.paths) {
      PlanArc a;
      EXPECT_TRUE(PathArc(d, a)) << d;
      got.push_back(a);
    }
    for (const SvgGroups::Circle& k : svg.circles) got.push_back({{k.cx, -k.cy}, k.r, true, {}, {}, {}});
    ExpectSameArcs(c.arcs, got, false);
    // Sleepers are closed outlines of four corners; nothing is drawn as a chain of chords.
    for (const std::string& points : svg.polylines)
      EXPECT_LE(std::count(points.begin(), points.end(), ' '), 4) << points;

    ASSERT_EQ(ExportPlanFile(File("arcs.dxf"), plan, layers_, display_, o), "");
    DxfContents dxf;
    DL_Dxf reader;
    ASSERT_TRUE(reader.in(File("arcs.dxf"), &dxf));
    got.clear();
    for (const auto& [layer, a] : dxf.arcs) got.push_back(DxfArc(a));
    for (const auto& [layer, k] : dxf.circles) got.push_back({{k.cx, k.cy}, k.radius, true, {}, {}, {}});
    ExpectSameArcs(c.arcs, got, true);
    for (const DxfContents::Poly& p : dxf.polys) EXPECT_LE(p.points.size(), 4u);
  }
}

// A damaged file's curve whose radius no plan has (its ends lie side by side) still gives files
// whose every number is a number a reader can take: such a curve is written as its chords.
TEST_F(PlanExport, ACurveOfAbsurdRadiusGivesFilesOfPlainNumbers) {
  for (double r : {1e300, -1e12, 1e9}) {
    SCOPED_TRACE(r);
    OwnedList plan;
    plan.push_back(Curve(10, 20, 0.3, r, 300 / r));
    ExportOptions o;
    o.allLayers = true;
    ASSERT_EQ(ExportPlanFile(File("far.svg"), plan, layers_, display_, o), "");
    const SvgGroups svg = ReadSvg(File("far.svg"));
    EXPECT_TRUE(svg.circles.empty());
    // Plain decimals of at most seven places before the point: no empty, exponent or endless number.
    const QString n = "-?[0-9]{1,7}(\\.[0-9]+)?";
    const QRegularExpression polyline("^" + n + "," + n + "( " + n + "," + n + ")*$");
    const QRegularExpression path("^M" + n + "," + n + "( A" + n + "," + n + " 0 [01],[01] " + n + "," + n + ")+$");
    for (const std::string& p : svg.polylines) EXPECT_TRUE(polyline.match(QString::fromStdString(p)).hasMatch()) << p;
    for (const std::string& p : svg.paths) EXPECT_TRUE(path.match(QString::fromStdString(p)).hasMatch()) << p;
    ASSERT_EQ(ExportPlanFile(File("far.dxf"), plan, layers_, display_, o), "");
    DxfContents dxf;
    DL_Dxf reader;
    ASSERT_TRUE(reader.in(File("far.dxf"), &dxf));
    EXPECT_TRUE(dxf.arcs.empty() && dxf.circles.empty());
    EXPECT_FALSE(dxf.lines.empty() && dxf.polys.empty());
  }
}

// Within a pixel of each other: antialiased edges are allowed to differ.
bool Inky(QRgb c) { return qGray(c) < 160; }

// How far a drawing of the exported SVG differs from the program's picture of the plan, pixel by
// pixel, where a pixel of ink with no ink within a pixel of it in the other counts as a difference.
struct Difference {
  long differ = 0, ink = 0, inkMissed = 0, pixels = 0;
};

Difference Compare(const QImage& picture, const QImage& drawn) {
  Difference d;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) {
      const bool a = Inky(picture.pixel(x, y));
      bool nearInk = false, nearInkThere = false;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          const QPoint q(x + dx, y + dy);
          if (!drawn.rect().contains(q)) continue;
          nearInk |= Inky(drawn.pixel(q));
          nearInkThere |= Inky(picture.pixel(q));
        }
      const bool b = drawn.rect().contains(x, y) && Inky(drawn.pixel(x, y));
      if ((a && !nearInk) || (b && !nearInkThere)) ++d.differ;
      if (a) {
        ++d.ink;
        if (!nearInk) ++d.inkMissed;
      }
    }
  d.pixels = static_cast<long>(picture.width()) * picture.height();
  return d;
}

// At most 1 % of the pixels differ, and there is a drawing to compare, nearly all of it found.
void ExpectLooksLike(const QImage& picture, const QImage& drawn) {
  const Difference d = Compare(picture, drawn);
  EXPECT_LE(d.differ, d.pixels / 100) << d.differ << " of " << d.pixels;
  ASSERT_GT(d.ink, 2000);
  EXPECT_LE(d.inkMissed, d.ink / 20) << d.inkMissed << " of " << d.ink;
}

TEST_F(PlanExport, SvgDrawnByQtSvgLooksLikeThePicture) {
  ExportOptions o;
  o.allLayers = true;
  o.scale = 1;
  o.dpi = 60;
  std::string error;
  const QImage picture = RenderPlanImage(plan_, layers_, display_, o, error);
  ASSERT_FALSE(picture.isNull()) << error;
  ASSERT_EQ(ExportPlanFile(File("plan.svg"), plan_, layers_, display_, o), "");
  QSvgRenderer svg(QString::fromStdString(File("plan.svg")));
  ASSERT_TRUE(svg.isValid());
  // The picture's whole pixels reach a little past the drawing's extent.
  const QRectF box = svg.viewBoxF();
  QImage drawn(picture.size(), QImage::Format_RGB32);
  drawn.fill(Qt::white);
  {
    QPainter p(&drawn);
    svg.render(&p, QRectF(0, 0, box.width() / o.PixelMm(), box.height() / o.PixelMm()));
  }
  ExpectLooksLike(picture, drawn);
}

// The leftmost and rightmost ink of the row through the middle of an image.
int InkSpanAcrossTheMiddle(const QImage& image) {
  const int row = image.height() / 2;
  int first = -1, last = -1;
  for (int x = 0; x < image.width(); ++x)
    if (Inky(image.pixel(x, row))) {
      if (first < 0) first = x;
      last = x;
    }
  return first < 0 ? -1 : last - first;
}

// A renderer as browsers draw SVG (librsvg) sizes the picture from the file's millimetres at the
// resolution asked: the file measures true, and it looks like the program's own picture.
TEST_F(PlanExport, SvgDrawnByABrowserLikeRendererMeasuresTrueAndLooksLikeThePicture) {
  const QString rsvg = QStandardPaths::findExecutable("rsvg-convert");
  if (rsvg.isEmpty()) GTEST_SKIP() << "rsvg-convert (librsvg2-bin) is not installed";
  ExportOptions o;
  o.allLayers = true;
  o.scale = 1;
  o.dpi = 60;
  std::string error;
  const QImage picture = RenderPlanImage(plan_, layers_, display_, o, error);
  ASSERT_FALSE(picture.isNull()) << error;
  ASSERT_EQ(ExportPlanFile(File("plan.svg"), plan_, layers_, display_, o), "");
  QProcess p;
  p.start(rsvg, {"--dpi-x", "60", "--dpi-y", "60", "--background-color", "white", "--output",
                 QString::fromStdString(File("rsvg.png")), QString::fromStdString(File("plan.svg"))});
  ASSERT_TRUE(p.waitForFinished(60000));
  ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  const QImage drawn = QImage(QString::fromStdString(File("rsvg.png"))).convertToFormat(QImage::Format_RGB32);
  ASSERT_FALSE(drawn.isNull());

  // The file's width and height in millimetres at 60 dots per inch; the picture's whole pixels
  // reach at most one pixel further.
  const SvgGroups g = ReadSvg(File("plan.svg"));
  double widthMm = 0, heightMm = 0;
  ASSERT_EQ(std::sscanf(g.width.c_str(), "%lfmm", &widthMm), 1);
  ASSERT_EQ(std::sscanf(g.height.c_str(), "%lfmm", &heightMm), 1);
  EXPECT_NEAR(drawn.width(), widthMm / 25.4 * 60, 1);
  EXPECT_NEAR(drawn.height(), heightMm / 25.4 * 60, 1);
  EXPECT_LE(picture.width() - drawn.width(), 1);
  EXPECT_LE(picture.height() - drawn.height(), 1);
  // The baseboard's left and right edges, 600 mm apart, lie 600 mm at 60 dpi apart.
  EXPECT_NEAR(InkSpanAcrossTheMiddle(drawn), 600 / 25.4 * 60, 1.5);

  ExpectLooksLike(picture, drawn);
}

TEST_F(PlanExport, PictureIsTrueToSizeAtItsResolution) {
  ExportOptions o;
  o.allLayers = true;
  o.scale = 1;
  o.dpi = 300;
  ASSERT_EQ(ExportPlanFile(File("plan.png"), plan_, layers_, display_, o), "");
  // About 7,000 x 5,000 pixels: more than Qt reads by default.
  QImageReader::setAllocationLimit(512);
  QImage image(QString::fromStdString(File("plan.png")));
  ASSERT_FALSE(image.isNull());
  EXPECT_NEAR(image.dotsPerMeterX(), 300 / 0.0254, 1);
  // The baseboard's left and right edges (600 mm apart) lie 600 mm / 25.4 * 300 pixels apart.
  EXPECT_NEAR(InkSpanAcrossTheMiddle(image), 600 / 25.4 * 300, 1.5);
}

TEST_F(PlanExport, RefusesWhatMakesNoPictureAndKeepsTheOldFile) {
  OwnedList empty;
  OwnedList far = MakePlan();
  far.push_back(std::make_unique<TZefLine>(kBlack, 0, 0, 5e6, 0, 1));
  OwnedList wide;
  wide.push_back(std::make_unique<TZefLine>(kBlack, 0, 0, 50000, 0, 1));
  struct Case {
    const char* what;
    const OwnedList* plan;
    const char* file;
    double dpi;
    const char* message;
  };
  const Case cases[] = {
      {"empty plan", &empty, "a.png", 150, "nichts, was exportiert"},
      {"empty plan as drawing", &empty, "a.svg", 150, "nichts, was exportiert"},
      {"beyond a kilometre", &far, "a.dxf", 150, "Kilometer"},
      {"picture too large", &wide, "a.png", 600, "Pixel"},
      {"unknown format", &plan_, "a.bmp", 150, ".svg, .dxf oder .png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = File(c.file);
    {
      QFile old(QString::fromStdString(path));
      ASSERT_TRUE(old.open(QIODevice::WriteOnly));
      old.write("alt");
    }
    ExportOptions o;
    o.allLayers = true;
    o.scale = 1;
    o.dpi = c.dpi;
    const std::string error = ExportPlanFile(path, *c.plan, layers_, display_, o);
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    QFile old(QString::fromStdString(path));
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), "alt");
  }
}

TEST_F(PlanExport, AFullDiskKeepsTheOldFile) {
  ASSERT_TRUE(QDir(dir_.path()).mkdir("voll"));
  testing::FullDisk disk(File("voll"));
  if (!disk.Mounted()) GTEST_SKIP() << "no right to mount a small file system";
  const char* names[] = {"plan.svg", "plan.dxf", "plan.png"};
  for (const char* name : names) {
    QFile old(QString::fromStdString(disk.Folder() + "/" + name));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("alt");
  }
  ASSERT_TRUE(disk.Fill());
  for (const char* name : names) {
    SCOPED_TRACE(name);
    const std::string path = disk.Folder() + "/" + name;
    ExportOptions o;
    o.scale = 1;
    o.dpi = 300;
    o.allLayers = true;
    EXPECT_NE(ExportPlanFile(path, plan_, layers_, display_, o).find("der Datenträger ist voll"), std::string::npos);
    QFile old(QString::fromStdString(path));
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), "alt");
  }
}

struct ToolRun {
  int code = -1;
  std::string out, err;
};

ToolRun Tool(const QStringList& args, const QString& dir) {
  QProcess p;
  p.setWorkingDirectory(dir);
  p.start(ZEFKON_TOOL, args);
  EXPECT_TRUE(p.waitForFinished(60000));
  return {p.exitCode(), p.readAllStandardOutput().toStdString(), p.readAllStandardError().toStdString()};
}

TEST_F(PlanExport, ToolExportsEachFormatAndRefusesBadOptions) {
  // The plan file carries its settings: layer 3 hidden.
  OwnedList file = MakePlan();
  auto settings = std::make_unique<TZefSetting>();
  settings->S.VisibleLayers = 0b011;
  file.insert(file.begin(), std::move(settings));
  const std::string plan = File("plan.glp");
  ASSERT_TRUE(TZefArchive().WritePlan(plan, file).ok);
  const QString p = QString::fromStdString(plan);

  ToolRun r = Tool({"export", p, "a.svg"}, dir_.path());
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(ReadSvg(File("a.svg")).labels, std::vector<std::string>{"Ebene 1"});
  r = Tool({"export", p, "a.svg", "--all-layers", "--mode", "0"}, dir_.path());
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(ReadSvg(File("a.svg")).labels, (std::vector<std::string>{"Ebene 1", "Ebene 3"}));
  r = Tool({"export", p, "a.dxf"}, dir_.path());
  ASSERT_EQ(r.code, 0) << r.err;
  DxfContents dxf;
  DL_Dxf reader;
  EXPECT_TRUE(reader.in(File("a.dxf"), &dxf));
  EXPECT_FALSE(dxf.texts.empty());
  r = Tool({"export", p, "a.png", "--dpi", "100", "--scale", "2"}, dir_.path());
  ASSERT_EQ(r.code, 0) << r.err;
  const QImage image(dir_.filePath("a.png"));
  // 600 mm of baseboard and a margin of two pixels at 1:2 and 100 dpi: about 1180 pixels wide.
  EXPECT_NEAR(image.width(), 600 / 2.0 / 25.4 * 100, 12);

  for (const QStringList& bad : {QStringList{"export", p, "a.svg", "--dpi", "0"},
                                 QStringList{"export", p, "a.svg", "--mode", "3"},
                                 QStringList{"export", p, "a.svg", "--scale", "x"},
                                 QStringList{"export", p, "a.gif"}, QStringList{"export", p}}) {
    SCOPED_TRACE(bad.join(' ').toStdString());
    r = Tool(bad, dir_.path());
    EXPECT_EQ(r.code, 2);
    EXPECT_FALSE(r.err.empty());
  }
}

// The options dialog starts from the last choices and hands back what the user set.
TEST_F(PlanExport, OptionsDialogKeepsWhatTheUserSets) {
  ExportOptions start;
  start.drawMode = kDrawSimplified;
  start.allLayers = true;
  start.dpi = 300;
  start.scale = 1;
  TExportDialog d(nullptr, start, true);
  ExportOptions got = d.Options();
  EXPECT_EQ(got.drawMode, kDrawSimplified);
  EXPECT_TRUE(got.allLayers);
  EXPECT_EQ(got.dpi, 300);
  EXPECT_EQ(got.scale, 1);
  d.findChild<QComboBox*>("ExportMode")->setCurrentIndex(kDrawSymbolic);
  d.findChild<QRadioButton*>("ExportVisibleLayers")->setChecked(true);
  d.findChild<QSpinBox*>("ExportDpi")->setValue(96);
  d.findChild<QSpinBox*>("ExportScale")->setValue(20);
  got = d.Options();
  EXPECT_EQ(got.drawMode, kDrawSymbolic);
  EXPECT_FALSE(got.allLayers);
  EXPECT_EQ(got.dpi, 96);
  EXPECT_EQ(got.scale, 20);
}

}  // namespace
}  // namespace zefkon
