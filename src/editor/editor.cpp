// The editor's state and its document, view, picking and mode commands.
#include "editor/editor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "config/program_folder.h"
#include "editor/network.h"
#include "model/connect.h"
#include "model/cp1252.h"
#include "model/tracks.h"
#include "render/preview.h"

namespace zefkon {

namespace fs = std::filesystem;

namespace {

std::string PadLeft(const std::string& s, size_t width) {
  return s.size() >= width ? s : std::string(width - s.size(), ' ') + s;
}

std::string FolderOf(const std::string& path) {
  const fs::path p = fs::absolute(fs::path(path));
  return FolderWithSlash(p.parent_path().string());
}

}  // namespace

Editor::Editor(EditorHost& host, Canvas* screen, std::string programDir)
    : Host(host), View(screen), ProgramDir(FolderWithSlash(std::move(programDir))) {
  TempDir = TempFolderFor(ProgramDir, &TempDirProblem);
  // The plan index follows every edit through what the edit says it is about to do.
  Edit.onChanging = [this](const TZefObj* o) { planIndex_.Changing(PlanList, planGeneration_, o); };
  Edit.onMoving = [this](const TZefObj* o) { planIndex_.Moving(o); };
}

Editor::~Editor() { ClearPlan(); }

// --- start and end ---------------------------------------------------------------------

void Editor::Startup(const std::string& settingsPath) {
  SettingsPath = settingsPath;
  if (!settingsPath.empty()) LoadSettings(Settings, ProgramDir, settingsPath);
  EditMode = 1;
  Host.SetToolButtonDown(ToolButton::Cursor);
  Host.SetMouseInfo("");
  Host.SetTrackInfo(AsciiUpper(CurrentTrack));
  Host.SetLibraryInfo(AsciiUpper(Settings.CurrentLibrary));
  std::error_code ec;
  if (TempDir.empty()) {
    Host.ShowWarning("Die Zwischenablage ist nicht verfügbar.\n" + TempDirProblem);
    return;
  }
  // The clipboard is shared by the running copies of the program (copy in one window, paste
  // in another); it never outlives the last of them, and one that starts keeps the others'.
  Copies.Join(TempDir, [&] { fs::remove(TempDir + "COPY.TMP", ec); });
}

void Editor::FirstActivate(const std::vector<std::string>& args) {
  if (!FirstActivation) return;
  FirstActivation = false;
  if (args.size() == 1 && IsRegularFile(args[0])) {
    if (LoadPlanFile(args[0])) {
      Settings.DataDir = FolderOf(args[0]);
      TakePlanFile(fs::absolute(args[0]).string(), loadedStamp_);
    }
  } else {
    std::error_code ec;
    if (args.size() == 1)
      Host.ShowWarning("Der Gleisplan \"" + args[0] + "\" kann nicht geöffnet werden: " +
                       (fs::exists(fs::path(args[0]), ec) ? "das ist keine Datei." : "die Datei ist nicht vorhanden."));
    if (IsRegularFile(Settings.DataDir + "AUTOLOAD.GLP")) LoadPlanFile(Settings.DataDir + "AUTOLOAD.GLP");
  }
  Resized();
  Host.RequestRepaint();
}

bool Editor::WriteSettings() {
  if (SettingsPath.empty()) return true;
  const SettingsStatus s = SaveSettings(Settings, SettingsPath);
  if (!s.ok) Host.ShowError(s.message);
  return s.ok;
}

// --- document ---------------------------------------------------------------------------

void Editor::ClearPlan() {
  // The history points into the plan and keeps objects it took out: it goes with the plan.
  Edit.Cancel(PlanList);
  UndoList.Clear();
  PlanList.clear();
  PlanChanged();
  SelectList.Clear();
  DriveList.Clear();
}

void Editor::AppendPlanSettings(OwnedList& list) const {
  auto o = std::make_unique<TZefSetting>();
  PlanSettings& p = o->S;
  p.CurrentLayer = Layers.CurrentLayer;
  p.VisibleLayers = Layers.VisibleLayers;
  p.LayerColors = Layers.LayerColors;
  p.Carried1 = Carried1;
  p.Carried2 = Carried2;
  p.Carried3 = Carried3;
  p.Carried4 = Carried4;
  p.SnapOn = Settings.SnapOn;
  p.Carried5 = Carried5;
  p.GridOn = Settings.GridOn;
  p.SnapX = Settings.SnapX;
  p.SnapY = Settings.SnapY;
  p.GridX = Settings.GridX;
  p.GridY = Settings.GridY;
  p.ScreenTracking = Settings.ScreenTracking;
  p.UnitInch = Settings.UnitInch;
  p.DoubleClosing = Settings.DoubleClosing;
  p.LengthTolerance = Settings.LengthTolerance;
  p.CrossTolerance = Settings.CrossTolerance;
  p.AngleTolerance = Settings.AngleTolerance;
  p.DrawMode = static_cast<std::uint8_t>(Settings.DrawMode);
  p.ShowNames = Settings.ShowNames;
  p.NameSize = Settings.NameSize;
  p.TextSize = Settings.TextSize;
  list.push_back(std::move(o));
}

void Editor::ApplyPlanSettings(const OwnedList& list) {
  bool any = false;
  for (const ObjPtr& o : list) {
    const auto* s = AsA<TZefSetting>(o.get());
    if (!s) continue;
    any = true;
    const PlanSettings& p = s->S;
    Layers = LayersOf(p);
    Carried1 = p.Carried1;
    Carried2 = p.Carried2;
    Carried3 = p.Carried3;
    Carried4 = p.Carried4;
    Settings.SnapOn = p.SnapOn;
    Carried5 = p.Carried5;
    Settings.GridOn = p.GridOn;
    // A damaged plan may hold any bytes here: its numbers are checked as the settings file's are,
    // so that a step of infinity or NaN never places a piece there.
    Settings.SnapX = CheckedSettingNumber(&ZefSettings::SnapX, p.SnapX);
    Settings.SnapY = CheckedSettingNumber(&ZefSettings::SnapY, p.SnapY);
    Settings.GridX = CheckedSettingNumber(&ZefSettings::GridX, p.GridX);
    Settings.GridY = CheckedSettingNumber(&ZefSettings::GridY, p.GridY);
    Settings.ScreenTracking = p.ScreenTracking;
    Settings.UnitInch = p.UnitInch;
    Settings.DoubleClosing = p.DoubleClosing;
    Settings.LengthTolerance = CheckedSettingNumber(&ZefSettings::LengthTolerance, p.LengthTolerance);
    Settings.CrossTolerance = CheckedSettingNumber(&ZefSettings::CrossTolerance, p.CrossTolerance);
    Settings.AngleTolerance = CheckedSettingNumber(&ZefSettings::AngleTolerance, p.AngleTolerance);
    Settings.DrawMode = DrawModeOf(p);
    Settings.ShowNames = p.ShowNames;
    Settings.NameSize = p.NameSize;
    Settings.TextSize = CheckedSettingNumber(&ZefSettings::TextSize, p.TextSize);
  }
  if (any) Host.LayerColorsChanged();
}

void Editor::RemovePlanSettings(OwnedList& list) {
  std::erase_if(list, [](const ObjPtr& o) { return IsA<TZefSetting>(o.get()); });
}

bool Editor::SaveQuery() {
  if (!Modified) return true;
  switch (Host.AskYesNoCancel(kSaveQuestion)) {
    case QueryAnswer::No: Modified = false; break;
    case QueryAnswer::Yes: SavePlan(); break;
    case QueryAnswer::Cancel: break;
  }
  return !Modified;
}

void Editor::NewPlan() {
  if (!SaveQuery()) return;
  ClearPlan();
  Modified = false;
  ZoomToPlan();
  TakePlanFile("", {});
  SetMode(1, kCursorDefault);
  Host.SetToolButtonDown(ToolButton::Cursor);
}

bool Editor::LoadPlanFile(const std::string& path) {
  Host.SetCursor(kCursorBusy);
  OwnedList loaded;
  // Stamped before reading, so that a write that comes while the plan is read counts as a change.
  const FileStamp stamp = StampOf(path);
  const PlanReadStatus status = PlanArchive.ReadPlan(path, loaded);
  Host.SetCursor(kCursorDefault);
  if (status.NothingRead()) {
    // Not a plan at all: the open plan stays as it is.
    Host.ShowError("Der Gleisplan \"" + path + "\" kann nicht geöffnet werden.\n" + status.Message());
    return false;
  }
  ClearPlan();
  loadedStamp_ = stamp;
  // Until a caller names the plan after the file, it has none (the sample plan keeps none).
  TakePlanFile("", {});
  ClearVisited(loaded);
  PlanList = std::move(loaded);
  ApplyPlanSettings(PlanList);
  RemovePlanSettings(PlanList);
  PlanChanged();
  if (!status.clean())
    Host.ShowWarning("Der Gleisplan \"" + path + "\" ist beschädigt; geöffnet wurde, was gelesen werden konnte.\n" +
                     status.Message());
  Modified = false;
  SetMode(1, kCursorDefault);
  Host.SetToolButtonDown(ToolButton::Cursor);
  ZoomToPlan();
  return true;
}

void Editor::OpenPlan() {
  DialogDir = Settings.DataDir;
  std::string file;
  if (!Host.ChoosePlanFile(FilePurpose::OpenPlan, DialogDir, file)) return;
  if (!SaveQuery()) return;
  if (!IsRegularFile(file)) return;
  if (!LoadPlanFile(file)) return;
  Settings.DataDir = FolderWithSlash(DialogDir);
  TakePlanFile(fs::absolute(file).string(), loadedStamp_);
}

void Editor::TakePlanFile(const std::string& file, const FileStamp& stamp) {
  const bool same = !file.empty() && file == PlanFileName;
  PlanFileName = file;
  planStamp_ = stamp;
  if (same) return;
  if (file.empty()) {
    openMark_.Release();
  } else if (openMark_.Hold(TempDir, file)) {
    Host.ShowWarning("Der Gleisplan \"" + file +
                     "\" ist bereits in einem anderen Zefkon-Fenster geöffnet.\nWas dort gespeichert wird, sieht "
                     "dieses Fenster nicht; bevor es eine inzwischen geänderte Datei überschreibt, fragt es nach.");
  }
}

std::string Editor::PlanPath() const {
  if (PlanFileName.empty() || PlanFileName.front() == '/') return PlanFileName;
  return Settings.DataDir + PlanFileName;
}

bool Editor::SavePlan() {
  if (PlanFileName.empty()) return SavePlanAs();
  const std::string path = PlanPath();
  // Another window or program wrote the file since this one read or wrote it: saving over it
  // without a word would lose what they saved. A file that went away is simply written again.
  if (const FileStamp now = StampOf(path); planStamp_.known && now.known && now != planStamp_) {
    switch (Host.AskOverwriteChanged("Die Datei wurde inzwischen geändert: \"" + path +
                                     "\" ist nicht mehr so, wie dieses Fenster sie geöffnet oder zuletzt "
                                     "gespeichert hat; ein anderes Fenster oder Programm hat sie geschrieben. Beim "
                                     "Überschreiben gehen diese Änderungen verloren.")) {
      case QueryAnswer::Yes: break;
      case QueryAnswer::No: return SavePlanAs();
      case QueryAnswer::Cancel: return false;
    }
  }
  AppendPlanSettings(PlanList);
  const WriteStatus s = PlanArchive.WritePlan(path, PlanList);
  RemovePlanSettings(PlanList);
  if (!s.ok) {
    Host.ShowError(s.message);
    return false;
  }
  planStamp_ = StampOf(path);
  Modified = false;
  UndoList.MarkSaved();
  return true;
}

bool Editor::SavePlanAs() {
  std::string file;
  if (!Host.ChooseSaveFile(Settings.DataDir, file)) return false;
  AppendPlanSettings(PlanList);
  const WriteStatus s = PlanArchive.WritePlan(file, PlanList);
  RemovePlanSettings(PlanList);
  if (!s.ok) {
    Host.ShowError(s.message);
    return false;
  }
  Modified = false;
  UndoList.MarkSaved();
  TakePlanFile(fs::absolute(file).string(), StampOf(file));
  return true;
}

void Editor::InsertPlan() {
  DialogDir = Settings.DataDir;
  std::string file;
  if (!Host.ChoosePlanFile(FilePurpose::InsertPlan, DialogDir, file) || !IsRegularFile(file)) return;
  OwnedList inserted;
  const PlanReadStatus status = PlanArchive.ReadPlan(file, inserted);
  if (status.NothingRead()) {
    Host.ShowError("Der Gleisplan \"" + file + "\" kann nicht eingefügt werden.\n" + status.Message());
    return;
  }
  EditScope edit(*this, "Gleisplan einfügen");
  RemovePlanSettings(inserted);
  ClearVisited(inserted);
  for (ObjPtr& o : inserted) {
    if (auto* set = AsA<TZefSet>(o.get())) set->SetLayer(Layers.CurrentLayer);
    Edit.Added(o.get());
    PlanList.push_back(std::move(o));
  }
  if (!status.clean())
    Host.ShowWarning("Der Gleisplan \"" + file + "\" ist beschädigt; eingefügt wurde, was gelesen werden konnte.\n" +
                     status.Message());
  ZoomToPlan();
}

void Editor::ImportPlan() {
  std::string dir = Settings.DataDir, file;
  if (!Host.ChoosePlanFile(FilePurpose::Import, dir, file)) return;
  if (!SaveQuery()) return;
  if (!IsRegularFile(file)) return;
  // A file that is no plan is refused: taking it as an empty plan would let the
  // next save overwrite it.
  if (LoadPlanFile(file)) TakePlanFile(fs::absolute(file).string(), loadedStamp_);
}

bool Editor::CloseQuery() { return SaveQuery(); }

// --- view ------------------------------------------------------------------------------------

void Editor::Enlarge() {
  const double dx = std::fabs(View.MaxX - View.MinX) / 6, dy = std::fabs(View.MaxY - View.MinY) / 6;
  if (dy > 20) View.SetWindow(View.MinX + dx, View.MinY + dy, View.MaxX - dx, View.MaxY - dy);
  Host.RequestRepaint();
}

void Editor::Reduce() {
  const double dx = std::fabs(View.MaxX - View.MinX) / 4, dy = std::fabs(View.MaxY - View.MinY) / 4;
  if (dy < 1000000) View.SetWindow(View.MinX - dx, View.MinY - dy, View.MaxX + dx, View.MaxY + dy);
  Host.RequestRepaint();
}

void Editor::ZoomToPlan() {
  double x1, y1, x2, y2;
  PlanExtents(x1, y1, x2, y2);
  View.FitWindow(x1, y1, x2, y2);
  Host.RequestRepaint();
}

void Editor::ZoomPart(double x1, double y1, double x2, double y2) {
  View.FitWindow(x1, y1, x2, y2);
  Host.RequestRepaint();
}

// Worked out again only when the plan or the shown layers changed since: on a plan of a million
// tracks measuring every object takes longer than drawing the picture.
void Editor::PlanExtents(double& minX, double& minY, double& maxX, double& maxY) {
  ExtentsKey key;
  // Only an index already built (the first picture builds it) says whether anything changed.
  if (SearchByIndex && !planIndex_.NeedsBuild(PlanList, planGeneration_)) {
    planIndex_.Sync(PlanList, planGeneration_);
    key = {planGeneration_, planIndex_.Changes(), PlanList.size(), Layers.VisibleLayers, Layers.CurrentLayer, true};
  }
  if (key.valid && planIndex_.Settled() && key == extentsKey_) {
    minX = extents_[0], minY = extents_[1], maxX = extents_[2], maxY = extents_[3];
    return;
  }
  PlanExtentsOf(PlanList, Layers, minX, minY, maxX, maxY);
  extentsKey_ = key.valid && planIndex_.Settled() ? key : ExtentsKey{};
  extents_ = {minX, minY, maxX, maxY};
}

void Editor::HorScroll(ScrollEvent e, int position) {
  switch (e) {
    case ScrollEvent::LineBack:
    case ScrollEvent::PageBack: View.ScrollLeft(); break;
    case ScrollEvent::LineForward:
    case ScrollEvent::PageForward: View.ScrollRight(); break;
    case ScrollEvent::ThumbReleased: {
      const double d = std::fabs(View.MaxX - View.MinX) * (50 - position) / 50;
      View.SetWindow(View.MinX - d, View.MinY, View.MaxX - d, View.MaxY);
      break;
    }
    case ScrollEvent::Other: return;
  }
  Host.RequestRepaint();
}

void Editor::VerScroll(ScrollEvent e, int position) {
  switch (e) {
    case ScrollEvent::LineBack:
    case ScrollEvent::PageBack: View.ScrollUp(); break;
    case ScrollEvent::LineForward:
    case ScrollEvent::PageForward: View.ScrollDown(); break;
    case ScrollEvent::ThumbReleased: {
      const double d = std::fabs(View.MaxY - View.MinY) * (50 - position) / 50;
      View.SetWindow(View.MinX, View.MinY + d, View.MaxX, View.MaxY + d);
      break;
    }
    case ScrollEvent::Other: return;
  }
  Host.RequestRepaint();
}

void Editor::Resized() {
  if (View.MinX == -100 && View.MinY == -100 && View.MaxX == 100 && View.MaxY == 100)
    View.FitWindow(-100, -100, 100, 100);
}

bool Editor::EnsureVisible(TZefObj* o) {
  Bounds b;
  o->GetBounds(b.MinX, b.MinY, b.MaxX, b.MaxY);
  bool scrolled = false;
  if (b.MinX < View.MinX) {
    View.ScrollLeft();
    scrolled = true;
  } else if (b.MaxX > View.MaxX) {
    View.ScrollRight();
    scrolled = true;
  }
  if (b.MinY < View.MinY) {
    View.ScrollDown();
    scrolled = true;
  } else if (b.MaxY > View.MaxY) {
    View.ScrollUp();
    scrolled = true;
  }
  return scrolled;
}

void Editor::ScreenToPlan(int sx, int sy, double& x, double& y) const {
  View.ScreenToWorld(sx, sy, x, y);
  // A snap step of zero (possible from the settings file) would divide by zero.
  if (Settings.SnapOn && Settings.SnapX > 0 && Settings.SnapY > 0) {
    double sx = x, sy = y;
    TScaleScreen::SnapToGrid(sx, sy, Settings.SnapX, Settings.SnapY);
    // A step so fine that the point overflows on its way snaps nothing.
    if (std::isfinite(sx) && std::isfinite(sy)) x = sx, y = sy;
  }
}

std::string Editor::CoordinateText(double x, double y) const {
  // With the decimal comma the two coordinates are kept apart by a semicolon.
  if (Settings.UnitInch) return PadLeft(ShownNumber(x / 25.4, 2), 6) + ";" + PadLeft(ShownNumber(y / 25.4, 2), 6);
  return PadLeft(ShownNumber(x, 1), 6) + ";" + PadLeft(ShownNumber(y, 1), 6);
}

bool Editor::KeyPressed(char key) {
  const ModeShown shown(*this);
  void (TScaleScreen::*scroll)() = nullptr;
  void (Editor::*zoom)() = nullptr;
  switch (key) {
    case 'S':
    case 's': scroll = &TScaleScreen::ScrollRight; break;
    case 'D':
    case 'd': scroll = &TScaleScreen::ScrollLeft; break;
    case 'E':
    case 'e': scroll = &TScaleScreen::ScrollDown; break;
    case 'X':
    case 'x': scroll = &TScaleScreen::ScrollUp; break;
    case 'H': zoom = &Editor::ZoomToPlan; break;
    case '+': zoom = &Editor::Enlarge; break;
    case '-': zoom = &Editor::Reduce; break;
    default: return false;
  }
  // A view key while a button is held ends the gesture where it was first.
  EndGesture();
  if (zoom) {
    (this->*zoom)();
    return true;
  }
  (View.*scroll)();
  Host.RequestRepaint();
  return true;
}

// --- picking -----------------------------------------------------------------------------------

double Editor::PickTolerance() const { return std::fabs(View.MaxX - View.MinX) / kPickDivisor; }

namespace {

// A debug build measures every object after each indexed search as well and stops at the first
// answer that differs: a command that changes the plan without saying so is found at once.
#ifndef NDEBUG
constexpr bool kCheckIndex = true;
#else
constexpr bool kCheckIndex = false;
#endif

[[noreturn]] void IndexDisagrees(const char* search, double x, double y) {
  std::fprintf(stderr, "%s at (%g, %g): the plan index and the scan disagree\n", search, x, y);
  std::abort();
}

// A reach a little beyond r: a distance computed as at most r never lies outside it.
double Reach(double x, double y, double r) { return r + (std::fabs(x) + std::fabs(y) + std::fabs(r)) * 1e-9 + 1e-9; }

}  // namespace

// Building the index of a large plan costs a few scans of it. After a change the first searches
// measure every object, as they always did, and the index is built only for the search after
// those: a plan changed before every press never pays more than before, and one searched often
// soon pays nothing.
bool Editor::UseIndex() {
  if (!SearchByIndex) return false;
  if (PlanList.size() < kScanBeforeBuild || !planIndex_.NeedsBuild(PlanList, planGeneration_)) return true;
  if (staleGeneration_ != planGeneration_ || !staleSeen_) {
    staleGeneration_ = planGeneration_;
    staleSeen_ = true;
    scansSinceChange_ = 0;
  }
  if (scansSinceChange_ < kScansBeforeBuild) {
    ++scansSinceChange_;
    return false;
  }
  return true;
}

const std::vector<std::uint32_t>* Editor::Near(bool indexed, double x1, double y1, double x2, double y2) {
  if (!indexed) return nullptr;
  planIndex_.Query(PlanList, planGeneration_, x1, y1, x2, y2, near_);
  return &near_;
}

bool Editor::HitObject(double x, double y, TZefObj*& obj, TZefObj*& part) {
  const bool indexed = UseIndex();
  const bool hit = HitObjectIn(indexed, x, y, obj, part);
  if (kCheckIndex && indexed) {
    TZefObj *o = nullptr, *p = nullptr;
    if (HitObjectIn(false, x, y, o, p) != hit || o != obj || p != part) IndexDisagrees("HitObject", x, y);
  }
  return hit;
}

// The nearest object to a point is looked for in squares around it that grow until the nearest
// found lies within the square (then nothing outside can be nearer or as near) or the square
// reaches the pick tolerance (then nothing outside could be picked). Without the index a single
// pass measures every object. visit folds one object into the caller's best; best reads it.
template <class Reset, class Visit, class Best>
void Editor::NearestWithin(bool indexed, double x, double y, double tol, Reset reset, Visit visit, Best best) {
  double r = indexed ? std::min(tol, planIndex_.CellSize()) : tol;
  for (;;) {
    reset();
    const double reach = Reach(x, y, r);
    ForEachNear(indexed, x - reach, y - reach, x + reach, y + reach, visit);
    const double found = best();
    if (!indexed || found <= r || !(r < tol)) return;
    r = std::min(tol, found < BigDistance ? found : 4 * r);
  }
}

bool Editor::HitObjectIn(bool indexed, double x, double y, TZefObj*& obj, TZefObj*& part) {
  double best = BigDistance;
  const double tol = PickTolerance();
  NearestWithin(
      indexed, x, y, tol,
      [&] {
        obj = part = nullptr;
        best = BigDistance;
      },
      [&](TZefObj* o) {
        if (!IsLayerVisible(o, Layers)) return;
        TZefObj* sub = nullptr;
        const double d = o->Distance(sub, x, y);
        if (d < best) {
          best = d;
          obj = o;
          part = sub;
        }
      },
      [&] { return best; });
  if (best <= tol) return true;
  obj = part = nullptr;
  return false;
}

bool Editor::HitTrack(double x, double y, TZefTrackSet*& track, TZefObj*& part) {
  const bool indexed = UseIndex();
  const bool hit = HitTrackIn(indexed, x, y, track, part);
  if (kCheckIndex && indexed) {
    TZefTrackSet* t = nullptr;
    TZefObj* p = nullptr;
    if (HitTrackIn(false, x, y, t, p) != hit || t != track || p != part) IndexDisagrees("HitTrack", x, y);
  }
  return hit;
}

bool Editor::HitTrackIn(bool indexed, double x, double y, TZefTrackSet*& track, TZefObj*& part) {
  double best = BigDistance;
  const double tol = PickTolerance();
  NearestWithin(
      indexed, x, y, tol,
      [&] {
        track = nullptr;
        part = nullptr;
        best = BigDistance;
      },
      [&](TZefObj* o) {
        auto* t = AsA<TZefTrackSet>(o);
        if (!t || !IsLayerVisible(t, Layers)) return;
        TZefObj* sub = nullptr;
        const double d = t->Distance(sub, x, y);
        if (d < best) {
          best = d;
          track = t;
          part = sub;
        }
      },
      [&] { return best; });
  if (best <= tol) return true;
  track = nullptr;
  part = nullptr;
  return false;
}

bool Editor::HitEndExcept(double x, double y, const TZefConnect* except, TZefTrackSet*& track, TZefConnect*& end) {
  const bool indexed = UseIndex();
  const bool hit = HitEndExceptIn(indexed, x, y, except, track, end);
  if (kCheckIndex && indexed) {
    TZefTrackSet* t = nullptr;
    TZefConnect* e = nullptr;
    if (HitEndExceptIn(false, x, y, except, t, e) != hit || t != track || e != end) IndexDisagrees("HitEnd", x, y);
  }
  return hit;
}

bool Editor::HitEndExceptIn(bool indexed, double x, double y, const TZefConnect* except, TZefTrackSet*& track,
                            TZefConnect*& end) {
  double best = BigDistance;
  const double tol = PickTolerance();
  NearestWithin(
      indexed, x, y, tol,
      [&] {
        track = nullptr;
        end = nullptr;
        best = BigDistance;
      },
      [&](TZefObj* o) {
        auto* t = AsA<TZefTrackSet>(o);
        if (!t || !IsLayerVisible(t, Layers)) return;
        // The nearest end of this track, the first of equals.
        TZefConnect* nearest = nullptr;
        double d = BigDistance;
        for (const ObjPtr& item : t->Items) {
          auto* e = AsA<TZefConnect>(item.get());
          if (!e || e == except) continue;
          const double de = PointDistance(x, y, e->X, e->Y);
          if (de < d) {
            d = de;
            nearest = e;
          }
        }
        if (nearest && d < best) {
          best = d;
          track = t;
          end = nearest;
        }
      },
      [&] { return best; });
  if (end && best < tol) return true;
  track = nullptr;
  end = nullptr;
  return false;
}

bool Editor::HitEnd(double x, double y, TZefTrackSet*& track, TZefConnect*& end) {
  return HitEndExcept(x, y, nullptr, track, end);
}

bool Editor::HitFreeEnd(double x, double y, TZefTrackSet*& track, TZefConnect*& end) {
  if (HitEnd(x, y, track, end) && end->PartnerSet == nullptr) return true;
  track = nullptr;
  end = nullptr;
  return false;
}

Editor::JoinPair Editor::NearestTwoEnds(double x, double y) {
  const bool indexed = UseIndex();
  const JoinPair pair = NearestTwoEndsIn(indexed, x, y);
  if (kCheckIndex && indexed && !(NearestTwoEndsIn(false, x, y) == pair)) IndexDisagrees("NearestTwoEnds", x, y);
  return pair;
}

std::vector<TZefObj*> Editor::ObjectsInside(double x1, double y1, double x2, double y2) {
  std::vector<TZefObj*> inside;
  const bool indexed = UseIndex();
  ObjectsInsideIn(indexed, x1, y1, x2, y2, inside);
  if (kCheckIndex && indexed) {
    std::vector<TZefObj*> scan;
    ObjectsInsideIn(false, x1, y1, x2, y2, scan);
    if (scan != inside) IndexDisagrees("ObjectsInside", x1, y1);
  }
  return inside;
}

// The index is asked for ever wider squares until the second of them
// lies within the square (then no track outside can rank before it) or the square holds the plan.
Editor::JoinPair Editor::NearestTwoEndsIn(bool indexed, double x, double y) {
  double r = std::min(std::max(PickTolerance(), 1.0), planIndex_.CellSize());
  for (;;) {
    JoinPair p;
    double bestD = BigDistance, secondD = BigDistance;
    const double reach = Reach(x, y, r);
    const double x1 = x - reach, y1 = y - reach, x2 = x + reach, y2 = y + reach;
    ForEachNear(indexed, x1, y1, x2, y2, [&](TZefObj* o) {
      auto* t = AsA<TZefTrackSet>(o);
      if (!t) return;
      TZefConnect* e = nullptr;
      const double d = t->NearestEnd(e, x, y);
      if (!e) return;
      if (d <= bestD) {
        p.second = p.best;
        p.secondTrack = p.bestTrack;
        secondD = bestD;
        p.best = e;
        p.bestTrack = t;
        bestD = d;
      } else if (d <= secondD) {
        p.second = e;
        p.secondTrack = t;
        secondD = d;
      }
    });
    if (!indexed || (p.second && secondD <= r) || planIndex_.CoversAll(x1, y1, x2, y2) || !std::isfinite(r)) return p;
    r *= 4;
  }
}

void Editor::ObjectsInsideIn(bool indexed, double x1, double y1, double x2, double y2, std::vector<TZefObj*>& out) {
  out.clear();
  const double reach = Reach(std::fmax(std::fabs(x1), std::fabs(x2)), std::fmax(std::fabs(y1), std::fabs(y2)), 0);
  ForEachNear(indexed, std::fmin(x1, x2) - reach, std::fmin(y1, y2) - reach, std::fmax(x1, x2) + reach,
              std::fmax(y1, y2) + reach, [&](TZefObj* o) {
                if (IsLayerVisible(o, Layers) && o->InsideRect(x1, y1, x2, y2)) out.push_back(o);
              });
}

// --- modes --------------------------------------------------------------------------------------

void Editor::SetMode(int mode, int cursor) {
  EditMode = mode;
  Host.SetCursor(cursor);
  ShowPickPrompt();
}

void Editor::ShowToolPanel(bool shown) {
  toolPanelOpen_ = shown;
  Host.ShowToolPanel(shown);
}

void Editor::CloseToolPanel() {
  ShowToolPanel(false);
  // The button of the mode the panel was opened in goes down again.
  Host.SetToolButtonDown(ButtonOfMode(EditMode));
}

ToolButton Editor::ButtonOfMode(int mode) {
  switch (mode) {
    case 4: case 8: case 9: case 10: case 11: case 15: return ToolButton::Tool;
    case 5: return ToolButton::DropTrack;
    case 6: return ToolButton::Graph;
    case 7: return ToolButton::Zoom;
    case 12: return ToolButton::Text;
    case kRulerMode: return ToolButton::Ruler;
    default: return ToolButton::Cursor;
  }
}

int Editor::CursorOfMode(int mode) {
  switch (mode) {
    case 4: return kCursorBendTrack;
    case 5: return kCursorSelectCon;
    case 6: return kCursorAddSymbol;
    case 7: return kCursorZoom;
    case 8: case 9: return kCursorAddTrack;
    case 10: return kCursorSplit;
    case 11: return kCursorOpen;
    case 12: return kCursorTextPos;
    case 13: case 14: return kCursorProfile;
    case 15: return kCursorChangeCon;
    default: return kCursorDefault;
  }
}

void Editor::ReturnToMode(int mode) {
  EditMode = mode;
  Host.SetCursor(CursorOfMode(mode));
  Host.SetToolButtonDown(ButtonOfMode(mode));
  ShowPickPrompt();
}

void Editor::ToolButtonPressed(ToolButton b) {
  const ModeShown shown(*this);
  EndGesture();
  if (b == ToolButton::Tool) {
    // A second click on the button closes the panel it opened.
    if (toolPanelOpen_)
      CloseToolPanel();
    else
      ShowToolPanel(true);
    return;
  }
  if (b == ToolButton::Cursor) {
    Host.SetCursor(kCursorDefault);
    ShowToolPanel(false);
    DropSelection();
    EditMode = 1;
    Host.SetToolButtonDown(ToolButton::Cursor);
    ShowPickPrompt();
    return;
  }
  if (EditMode == 11) SelectList.Clear();
  ShowToolPanel(false);
  switch (b) {
    case ToolButton::Zoom: SetMode(7, kCursorZoom); break;
    case ToolButton::Track: ChooseTrack(); return;
    case ToolButton::DropTrack:
      Host.SetCursor(kCursorSelectCon);
      if (CurrentTrack.empty()) {
        ChooseTrack();
        return;
      }
      Host.SetTrackInfo(CurrentTrack);
      EditMode = 5;
      break;
    case ToolButton::Graph: ChooseSymbol(); return;
    case ToolButton::Text: SetMode(12, kCursorTextPos); break;
    case ToolButton::Ruler: SetMode(kRulerMode, kCursorDefault); break;
    default: Host.SetCursor(kCursorDefault); break;  // the dialogs' buttons: the window opens them
  }
  Host.SetToolButtonDown(b);
  ShowPickPrompt();
}

void Editor::ChooseTrack() {
  // "Abbrechen" leaves the mode the dialog was opened from.
  const int before = EditMode;
  Host.SetCursor(kCursorSelectCon);
  std::string dir = Settings.TrackLibraryDir, library = Settings.CurrentLibrary, track = CurrentTrack;
  if (!Host.ChooseTrackPiece(dir, library, track, ProgramDir)) {
    ReturnToMode(before);
    return;
  }
  Settings.TrackLibraryDir = dir;
  Settings.CurrentLibrary = library;
  CurrentTrack = track;
  Host.SetTrackInfo(AsciiUpper(CurrentTrack));
  Host.SetLibraryInfo(AsciiUpper(Settings.CurrentLibrary));
  // The next press places the chosen piece.
  ReturnToMode(5);
}

void Editor::ChooseSymbol() {
  const int before = EditMode;
  Host.SetCursor(kCursorAddSymbol);
  std::string dir = Settings.SymbolLibraryDir, symbol = CurrentSymbol;
  if (!Host.ChooseSymbolPiece(dir, Settings.CurrentSymbolLibrary, symbol, ProgramDir)) {
    ReturnToMode(before);
    return;
  }
  Settings.SymbolLibraryDir = dir;
  CurrentSymbol = symbol;
  Host.SetTrackInfo(CurrentSymbol);
  ReturnToMode(6);
}

// --- drawing ----------------------------------------------------------------------------------

int Editor::ShownModeKey() const {
  const int part = EditMode == 8 || EditMode == 11 ? 1 : EditMode == 4 || EditMode == 9 || EditMode == 15 ? 2 : 0;
  // The ruler's line goes with the picture when its mode is left.
  return part + (EditMode == 13 ? 4 : 0) + (EditMode == 14 ? 8 : 0) + (EditMode == kRulerMode ? 16 : 0);
}

RenderInput Editor::MakeRenderInput(bool screen) const {
  RenderInput in;
  in.plan = &PlanList;
  if (screen) {
    // The picking modes show only the ends they picked (connect, close) or nothing at all (bend,
    // flexible closing, change connection).
    const bool endsOnly = EditMode == 8 || EditMode == 11;
    const bool none = EditMode == 4 || EditMode == 9 || EditMode == 15;
    shownSelection_.Clear();
    if (!none)
      for (TZefObj* o : SelectList)
        if (!endsOnly || IsA<TZefConnect>(o)) shownSelection_.push_back(o);
    in.selection = &shownSelection_;
  }
  in.layers = Layers;
  in.gridOn = Settings.GridOn;
  in.gridX = Settings.GridX;
  in.gridY = Settings.GridY;
  if (EditMode == 14) {
    in.route = &DriveList;
    in.vehicle = Vehicle;
  }
  if (screen && EditMode == 13) in.routeBeingPicked = &DriveList;
  return in;
}

void Editor::Paint() {
  View.DrawMode = Settings.DrawMode;
  View.ShowNames = Settings.ShowNames;
  View.NameSize = Settings.NameSize;
  View.TextSize = Settings.TextSize;
  View.GridMinPixels = Settings.GridMinPixels;
  bandShown_ = false;
  RenderInput in = MakeRenderInput(true);
  if (SearchByIndex && View.GetCanvas()->drawAsSeen) {
    // The index tells what lies near the window; with most of the plan in view every object is
    // passed (by its box) instead.
    planIndex_.Sync(PlanList, planGeneration_);
    sketch_.boxes = planIndex_.Boxes();
    sketch_.looks = planIndex_.Looks();
    sketch_.near = nullptr;
    const auto [x1, y1, x2, y2] = SketchReach(View);
    if (std::isfinite(x1) && std::isfinite(x2) && std::isfinite(y1) && std::isfinite(y2) &&
        !planIndex_.CoversAll(x1, y1, x2, y2)) {
      if (planIndex_.Query(PlanList, planGeneration_, x1, y1, x2, y2, drawNear_, PlanList.size() / 4) &&
          drawNear_.size() < PlanList.size() / 4)
        sketch_.near = &drawNear_;
    }
    in.sketch = &sketch_;
  }
  DrawPlan(View, in);
}

void Editor::ChangeLayerOfSelection() {
  if (SelectList.empty()) return;
  EditScope edit(*this, "Ebene wechseln");
  for (TZefObj* o : SelectList)
    if (auto* set = AsA<TZefSet>(o)) {
      Edit.Change(set);
      set->SetLayer(Layers.CurrentLayer);
    }
}

// --- menus -------------------------------------------------------------------------------------

EditMenuState Editor::MenuStateForPlan() const {
  EditMenuState m;
  const bool plan = !PlanList.empty(), selection = !SelectList.empty();
  m.selectAll = m.close = m.bend = m.turn = m.connect = m.disconnect = m.change = plan;
  m.copy = m.cut = m.del = m.changeLayer = selection;
  m.moveBy = m.rotateBy = m.properties = selection;
  m.undo = UndoAvailable();
  m.redo = RedoAvailable();
  m.paste = PasteAvailable();
  return m;
}

bool Editor::PasteAvailable() const { return !TempDir.empty() && IsOwnRegularFile(TempDir + "COPY.TMP"); }

std::string Editor::EditorProgram() const {
  if (IsRegularFile(ProgramDir + "ZEFEDIT.EXE")) return ProgramDir + "ZEFEDIT.EXE";
  if (IsRegularFile(ProgramDir + "zefedit")) return ProgramDir + "zefedit";
  return {};
}

std::string Editor::TarnoviProgram() const {
  const std::string dir = FolderWithSlash(Settings.TarnoviPath);
  if (IsRegularFile(dir + "TN.EXE")) return dir + "TN.EXE";
  if (IsRegularFile(dir + "tn")) return dir + "tn";
  return {};
}

void Editor::StartTrackEditor() {
  const std::string program = EditorProgram();
  if (program.empty() || !Host.StartProgram(program, ProgramDir))
    Host.ShowError("Der Gleiseditor kann nicht gestartet werden.");
}

void Editor::StartTarnovi() {
  const std::string program = TarnoviProgram();
  if (program.empty() || !Host.StartProgram(program, FolderWithSlash(Settings.TarnoviPath)))
    Host.ShowError("Tarnovi kann nicht gestartet werden.");
}

// --- the tool panel's buttons (added for the main window) ------------------------------------

void Editor::PanelButtonPressed(PanelButton b) {
  const ModeShown shown(*this);
  EndGesture();
  ShowToolPanel(false);
  // Turning, closing and connecting start from a clean selection; bending and disconnecting keep it.
  const auto dropSelection = [this] { DropSelection(); };
  switch (b) {
    case PanelButton::Turn:
      dropSelection();
      SetMode(15, kCursorChangeCon);
      break;
    case PanelButton::Bend: SetMode(4, kCursorBendTrack); break;
    case PanelButton::Close:
      dropSelection();
      SetMode(8, kCursorAddTrack);
      break;
    case PanelButton::Connect:
      dropSelection();
      SetMode(11, kCursorOpen);
      break;
    case PanelButton::Disconnect: SetMode(10, kCursorSplit); break;
  }
  Host.SetToolButtonDown(ToolButton::Tool);
}

}  // namespace zefkon
