// The bundled sample plan: an oval with a station, a passing loop, a siding and an engine shed.
#include "app/sample_plan.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "editor/network.h"
#include "files/archive.h"
#include "files/library.h"
#include "model/connect.h"
#include "model/cp1252.h"
#include "model/drawing.h"
#include "model/tracks.h"

namespace zefkon {

namespace {

// Joints closed by geometry alone must meet this well; the plan is laid from exact pieces.
constexpr double kCloseDistance = 0.01;
constexpr double kCloseAngle = 1e-6;

constexpr std::int16_t kTrackLayer = 1, kAccessoryLayer = 2, kTextLayer = 3;

// A free end of a placed piece.
struct End {
  TZefTrackSet* track = nullptr;
  TZefConnect* end = nullptr;
};

// One piece of a run: attached with its first end (a curve turns left), or reversed, attached
// with its far end (a curve turns right).
struct Step {
  const char* name;
  bool reversed = false;
};
Step Fwd(const char* name) { return {name, false}; }
Step Rev(const char* name) { return {name, true}; }

TZefConnect* EndAt(TZefTrackSet& t, int k) {
  TZefConnect* e = t.FirstEnd();
  for (int i = 0; e && i < k; ++i) e = t.NextEnd(e);
  return e;
}

double AngleGap(double a, double b) {
  double d = std::fmod(std::fabs(a - b), kTwoPi);
  return std::fabs(d - kPi);
}

class SampleLayout {
 public:
  SampleLayout(std::string libraryDir, std::string symbolDir, OwnedList& plan)
      : libraryDir_(std::move(libraryDir)), symbolDir_(std::move(symbolDir)), plan_(plan) {}

  bool failed() const { return !error_.empty(); }
  const std::string& error() const { return error_; }

  // A piece standing where the library lays it (first end at the origin, heading +X).
  TZefTrackSet* Place(const char* name) {
    ObjPtr o = LoadTrackPiece(libraryDir_, kSampleLibrary, name);
    auto* t = AsA<TZefTrackSet>(o.get());
    if (!t) {
      if (error_.empty())
        error_ = std::string("Das Gleis \"") + name + "\" fehlt in der Bibliothek \"" + kSampleLibrary + "\".";
      return nullptr;
    }
    t->SetLayer(kTrackLayer);
    plan_.push_back(std::move(o));
    return t;
  }

  // Attaches the piece with its end own to the free end at.
  TZefTrackSet* Attach(const char* name, End at, int own) {
    if (!at.end) return nullptr;
    TZefTrackSet* t = Place(name);
    if (!t) return nullptr;
    TZefConnect* e = EndAt(*t, own);
    if (!e) {
      if (error_.empty()) error_ = std::string("Das Gleis \"") + name + "\" hat zu wenige Anschlüsse.";
      return nullptr;
    }
    AttachPiece(*t, *e, *at.end, *at.track);
    return t;
  }

  // Lays two-ended pieces one after another from at; returns the free end of the last.
  End Run(End at, std::initializer_list<Step> steps) {
    for (const Step& s : steps) {
      TZefTrackSet* t = Attach(s.name, at, s.reversed ? 1 : 0);
      if (!t) return {};
      at = {t, EndAt(*t, s.reversed ? 0 : 1)};
    }
    return at;
  }

  // Joins two ends that the geometry has already brought together: a loop closes here.
  void Close(End a, End b, const char* where) {
    if (!a.end || !b.end || failed()) return;
    const double d = PointDistance(a.end->X, a.end->Y, b.end->X, b.end->Y);
    if (d > kCloseDistance || AngleGap(a.end->Angle, b.end->Angle) > kCloseAngle) {
      error_ = std::string("Der Gleisplan schließt sich nicht (") + where + ": " + FormatNumber(d, 3) + " mm).";
      return;
    }
    JoinEnds(*a.end, *a.track, *b.end, *b.track);
  }

  // An accessory turned counter-clockwise by degrees about its origin, then put at (x, y).
  void Symbol(const char* name, double x, double y, double degrees = 0) {
    if (failed()) return;
    ObjPtr o = LoadSymbolPiece(symbolDir_, name);
    auto* s = AsA<TZefSet>(o.get());
    if (!s) {
      error_ = std::string("Das Zubehör \"") + name + "\" fehlt.";
      return;
    }
    // RotateBy turns by minus its angle.
    if (degrees != 0) s->RotateBy(0, 0, -degrees * kPi / 180);
    s->MoveBy(x, y);
    s->SetLayer(kAccessoryLayer);
    plan_.push_back(std::move(o));
  }

  void Text(TZefSet& labels, const char* utf8, double x, double y, double size) {
    auto t = std::make_unique<TZefText>(Utf8ToCp1252(utf8), x, y);
    t->Size = size;
    labels.AddItem(std::move(t));
  }

  static End E(TZefTrackSet* t, int k) { return t ? End{t, EndAt(*t, k)} : End{}; }

 private:
  std::string libraryDir_, symbolDir_;
  OwnedList& plan_;
  std::string error_;
};

std::unique_ptr<TZefSetting> SampleSettings() {
  auto s = std::make_unique<TZefSetting>();
  PlanSettings& p = s->S;
  p.CurrentLayer = kTrackLayer;
  p.VisibleLayers = 255;
  // Track black, accessories dark green, texts navy; the rest distinct for the user's own use.
  p.LayerColors = {0x000000, 0x006400, 0x800000, 0x000080, 0x800080, 0x808000, 0x008080, 0x808080};
  p.SnapOn = true;
  p.SnapX = p.SnapY = 1.0;
  p.GridOn = false;
  p.GridX = p.GridY = 10.0;
  p.ScreenTracking = true;
  p.LengthTolerance = 2.0;
  p.CrossTolerance = 2.0;
  p.AngleTolerance = kPi / 180;
  p.DrawMode = 2;
  p.ShowNames = true;
  p.NameSize = 10;
  p.TextSize = 1.0;
  return s;
}

}  // namespace

bool BuildSamplePlan(const std::string& trackLibraryDir, const std::string& symbolDir, OwnedList& plan,
                     std::string& error) {
  OwnedList built;
  SampleLayout L(trackLibraryDir, symbolDir, built);
  using S = SampleLayout;

  // South side, eastbound: the station. Its main track swings out and its loop swings in by one
  // track spacing each, so both routes hold the same turnout and curve geometry and meet exactly.
  TZefTrackSet* w1 = L.Place("24611");
  const End mainA =
      L.Run(S::E(w1, 1), {Rev("24224"), Fwd("24224"), Fwd("24360"), Fwd("24360"), Fwd("24224"), Rev("24224")});
  TZefTrackSet* w2 = L.Attach("24612", mainA, 1);
  End loopA = L.Run(S::E(w1, 2), {Rev("24224"), Fwd("24188")});
  TZefTrackSet* w6 = L.Attach("24611", loopA, 0);
  loopA = L.Run(S::E(w6, 1), {Fwd("24360"), Fwd("24360"), Rev("24224")});
  L.Close(loopA, S::E(w2, 2), "Bahnhofsgleis");
  // The loading siding, off the loop towards the inside of the oval.
  L.Run(S::E(w6, 2), {Rev("24224"), Fwd("24188"), Fwd("24236"), Fwd("24977")});

  // East curve.
  const End east =
      L.Run(S::E(w2, 0), {Fwd("24130"), Fwd("24130"), Fwd("24130"), Fwd("24130"), Fwd("24130"), Fwd("24130")});

  // North side, westbound: a passing loop, and the branch to the engine shed off the main track.
  TZefTrackSet* w3 = L.Attach("24611", east, 0);
  End mainB = L.Run(S::E(w3, 1), {Rev("24224"), Fwd("24224")});
  TZefTrackSet* w5 = L.Attach("24612", mainB, 0);
  mainB = L.Run(S::E(w5, 1), {Fwd("24172"), Fwd("24360"), Fwd("24224"), Rev("24224")});
  TZefTrackSet* w4 = L.Attach("24612", mainB, 1);
  const End loopB =
      L.Run(S::E(w3, 2), {Rev("24224"), Fwd("24360"), Fwd("24360"), Fwd("24188"), Fwd("24188"), Rev("24224")});
  L.Close(loopB, S::E(w4, 2), "Ausweichgleis");

  // West curve, back to the station's first turnout.
  const End west =
      L.Run(S::E(w4, 0), {Fwd("24130"), Fwd("24130"), Fwd("24130"), Fwd("24130"), Fwd("24130"), Fwd("24130")});
  L.Close(west, S::E(w1, 0), "Oval");

  // The engine shed: a turntable with three stalls ending in buffer stops.
  const End branch = L.Run(S::E(w5, 2), {Fwd("24188"), Fwd("24188"), Fwd("24224"), Fwd("24188")});
  TZefTrackSet* table = L.Attach("74861", branch, 0);
  for (int k : {13, 15, 17}) L.Run(S::E(table, k), {Fwd("74871"), Fwd("24188"), Fwd("24977")});

  if (!L.failed()) {
    // Accessories.
    L.Symbol("BAHNST", 908.4, 0);
    L.Symbol("LAMPE", 740, 0);
    L.Symbol("LAMPE", 1080, 0);
    L.Symbol("BAHNHOF", 908.4, -185);
    L.Symbol("HAUS", 380, -215, 90);
    L.Symbol("HAUS", 1500, -230);
    L.Symbol("SIGNAL", 1230, -118);
    L.Symbol("SIGNAL", 590, -118);
    L.Symbol("SIGNAL", 1230, 118, 180);
    L.Symbol("SIGNAL", 520, 118, 180);
    // The distant signal stands outside the west curve, its screen towards the track.
    const double at = 230 * kPi / 180;
    L.Symbol("VSIGNAL", 405 * std::cos(at), 360 + 405 * std::sin(at), 230 - 180 - 90);
    // The shed stands over the middle stall, its door towards the turntable.
    if (auto* t = AsA<TZefTurnTabel>(table)) L.Symbol("LOKSCHUP", t->X - 322, t->Y, 180);
    for (auto [x, y] : {std::pair{260.0, 430.0},
                        {400.0, 360.0},
                        {1560.0, 400.0},
                        {1640.0, 300.0},
                        {1420.0, 480.0},
                        {560.0, 470.0},
                        {1200.0, 300.0}})
      L.Symbol("LAUBBAUM", x, y);
    for (auto [x, y] : {std::pair{700.0, 1160.0}, {780.0, 1120.0}, {860.0, 1180.0}, {-330.0, 1120.0}, {1900.0, 1000.0}})
      L.Symbol("TANNE", x, y);
    for (auto [x, y] : {std::pair{1000.0, 250.0}, {1060.0, 270.0}, {300.0, 300.0}}) L.Symbol("BUSCH", x, y);
    L.Symbol("TEICH", 880, 430);
    // The road in front of the station lies under everything else.
    const std::size_t road = built.size();
    for (int i = 0; i < 6; ++i) L.Symbol("STRASSE", 400 + 200 * i, -345);
    if (!L.failed()) std::rotate(built.begin(), built.begin() + static_cast<std::ptrdiff_t>(road), built.end());

    auto labels = std::make_unique<TZefSet>();
    labels->SetLayer(kTextLayer);
    L.Text(*labels, "Bahnhof Zefkon", 908.4, -272, 3);
    L.Text(*labels, "Bahnbetriebswerk", 250, 1230, 2);
    L.Text(*labels, "Ladegleis", 1250, 195, 1.5);
    built.push_back(std::move(labels));
  }

  if (L.failed()) {
    error = L.error();
    return false;
  }
  built.push_back(SampleSettings());
  for (ObjPtr& o : built) plan.push_back(std::move(o));
  return true;
}

bool WriteSamplePlan(const std::string& trackLibraryDir, const std::string& symbolDir, const std::string& path,
                     std::string& error) {
  OwnedList plan;
  if (!BuildSamplePlan(trackLibraryDir, symbolDir, plan, error)) return false;
  TZefArchive archive;
  const WriteStatus written = archive.WritePlan(path, plan);
  if (!written.ok) {
    error = written.message;
    return false;
  }
  return true;
}

}  // namespace zefkon
