// Exporting the plan to SVG, DXF and PNG: each file read back by a program that opens it (Qt SVG,
// dxflib's reader, Qt's image reader), and zefkon-tool export run as a user would.
#include <dl_creationadapter.h>
#include <dl_dxf.h>
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QRadioButton>
#include <QSpinBox>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QDir>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <algorithm>
#include <cmath>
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

// Named straights on layer 1, a curve, a house (a line from (0, 0) to (540, 300), a circle, a text
// with an umlaut) on layer 3 which the plan hides, and a baseboard outline of 600 x 400 mm.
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
  std::vector<std::pair<std::string, DL_TextData>> texts;
  std::vector<Poly> polys;
  int insunits = -1;

  void addLayer(const DL_LayerData& d) override { layers.push_back(d.name); }
  void addLine(const DL_LineData& d) override { lines.emplace_back(getAttributes().getLayer(), d); }
  void addCircle(const DL_CircleData& d) override { circles.emplace_back(getAttributes().getLayer(), d); }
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
    }
  }
  EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
  return g;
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

// Within a pixel of each other: antialiased edges are allowed to differ.
bool Inky(QRgb c) { return qGray(c) < 160; }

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
  long differ = 0, ink = 0, inkMissed = 0;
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
      const bool b = Inky(drawn.pixel(x, y));
      if ((a && !nearInk) || (b && !nearInkThere)) ++differ;
      if (a) {
        ++ink;
        if (!nearInk) ++inkMissed;
      }
    }
  const long pixels = static_cast<long>(picture.width()) * picture.height();
  EXPECT_LE(differ, pixels / 100) << differ << " of " << pixels;
  // The comparison means something only with a drawing to compare, and nearly all of it found.
  ASSERT_GT(ink, 2000);
  EXPECT_LE(inkMissed, ink / 20) << inkMissed << " of " << ink;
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
  const int row = image.height() / 2;
  std::vector<int> dark;
  for (int x = 0; x < image.width(); ++x)
    if (Inky(image.pixel(x, row))) dark.push_back(x);
  ASSERT_GE(dark.size(), 2u);
  EXPECT_NEAR(dark.back() - dark.front(), 600 / 25.4 * 300, 1.5);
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
  // 600 mm of baseboard and the margin at 1:2 and 100 dpi: about 1200 pixels wide.
  EXPECT_NEAR(image.width(), (600 + 20) / 2.0 / 25.4 * 100, 30);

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
