// Previews of plan and piece files, and the values a library choice sets.
#include "render/preview.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "files/archive.h"
#include "files/library.h"
#include "model/connect.h"
#include "model/cp1252.h"

namespace zefkon {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMaxNameBytes = 100;

// An empty path never counts as a folder, and the error-code form makes a failing check answer
// false instead of throwing.
bool IsDirectory(const fs::path& p) {
  std::error_code ec;
  return !p.empty() && fs::is_directory(p, ec);
}

// "/a/b///" -> "/a/b"; the root stays "/".
std::string WithoutTrailingSlash(std::string s) {
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

// The last path component; "" for the root.
std::string LastComponent(const std::string& path) {
  // Text after the last slash: "/lib/tracks" gives "tracks", "/" gives "", and a path without a
  // slash is returned whole.
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Cuts to at most n bytes without splitting a UTF-8 character.
std::string CutUtf8(std::string s, std::size_t n) {
  if (s.size() <= n) return s;
  // Steps back over continuation bytes (10xxxxxx) so the cut lands just before a lead byte: in
  // "ab" plus a two-byte character, n = 3 gives "ab".
  std::size_t end = n;
  while (end > 0 && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) --end;
  s.resize(end);
  return s;
}

// The name of a piece: its file name without the ".sym".
std::string PieceName(const std::string& file) {
  std::string name = LastComponent(file);
  // The suffix is matched in any case and only on names of at least four bytes: "a.SYM" gives "a".
  if (name.size() >= 4 && AsciiLower(name.substr(name.size() - 4)) == ".sym") name.resize(name.size() - 4);
  return name;
}

}  // namespace

void PlanExtentsOf(const OwnedList& list, const LayerSettings& layers, double& minX, double& minY, double& maxX,
                   double& maxY) {
  // The defaults are set first, so an empty list or a plan with nothing visible returns the 400 by
  // 400 box around the origin.
  minX = minY = -200;
  maxX = maxY = 200;
  if (list.empty()) return;
  Bounds box;
  for (const ObjPtr& o : list) {
    if (!IsLayerVisible(o.get(), layers)) continue;
    Bounds b;
    o->GetBounds(b.MinX, b.MinY, b.MaxX, b.MaxY);
    box.Merge(b.MinX, b.MinY, b.MaxX, b.MaxY);
  }
  // The merged box is still at its empty extremes, so no visible object added a box; the defaults
  // stay.
  if (box.MinX > 1e98 && box.MaxX < -1e98 && box.MinY > 1e98 && box.MaxY < -1e98) return;
  minX = box.MinX;
  minY = box.MinY;
  maxX = box.MaxX;
  maxY = box.MaxY;
}

// --- PlanPreview -------------------------------------------------------------------------------

bool PlanPreview::Load(const std::string& path, const PreviewDisplay& program) {
  // Checked before Clear, so a missing file leaves the previous preview as it was.
  if (!IsRegularFile(path)) return false;
  Clear();
  // The program's settings come first; the file's settings objects below override only the fields
  // they carry.
  display_ = program;
  TZefArchive().ReadPlan(path, list_);
  // A later settings object overrides an earlier one, as when the plan is opened.
  for (const ObjPtr& o : list_) {
    const auto* s = AsA<TZefSetting>(o.get());
    if (!s) continue;
    const PlanSettings& p = s->S;
    display_.layers = LayersOf(p);
    display_.DrawMode = DrawModeOf(p);
    display_.NameSize = p.NameSize;
    display_.TextSize = p.TextSize;
  }
  // Settings objects are dropped once read, so they are neither boxed nor drawn.
  std::erase_if(list_, [](const ObjPtr& o) { return IsA<TZefSetting>(o.get()); });
  return true;
}

void PlanPreview::Clear() { list_.clear(); }

void PlanPreview::Box(double& minX, double& minY, double& maxX, double& maxY) const {
  PlanExtentsOf(list_, display_.layers, minX, minY, maxX, maxY);
}

void PlanPreview::Draw(TScaleScreen& view) const {
  // The caller's view fields are saved here and restored at the end, so a preview never changes
  // how the program's own view draws.
  const int drawMode = view.DrawMode, nameSize = view.NameSize;
  const bool showNames = view.ShowNames;
  const double textSize = view.TextSize;
  view.DrawMode = display_.DrawMode;
  view.ShowNames = false;
  view.NameSize = display_.NameSize;
  view.TextSize = display_.TextSize;

  double x1, y1, x2, y2;
  // Box uses the preview's layers, so objects on hidden layers do not widen the fit.
  Box(x1, y1, x2, y2);
  view.FitWindow(x1, y1, x2, y2);
  RenderInput in;
  in.plan = &list_;
  in.layers = display_.layers;
  DrawPlan(view, in);

  view.DrawMode = drawMode;
  view.ShowNames = showNames;
  view.NameSize = nameSize;
  view.TextSize = textSize;
}

// --- PiecePreview ------------------------------------------------------------------------------

void PiecePreview::Load(const std::string& path, bool track) {
  Clear();
  PieceCheck check = CheckPieceFile(path, track);
  piece_ = std::move(check.object);
  reason_ = std::move(check.reason);
  // The refusal goes in first, converted to Windows-1252 for the info box, so it is the first info
  // line.
  if (!reason_.empty()) info_.push_back(Utf8ToCp1252(reason_));
  // A refused piece still shows what its info file says about it.
  std::vector<std::string> lines = PieceInfoLines(path, piece_.get());
  info_.insert(info_.end(), lines.begin(), lines.end());
}

void PiecePreview::Clear() {
  piece_.reset();
  reason_.clear();
  info_.clear();
}

bool PiecePreview::Box(double& minX, double& minY, double& maxX, double& maxY) const {
  if (!piece_) return false;
  Bounds b;
  piece_->GetBounds(b.MinX, b.MinY, b.MaxX, b.MaxY);
  // Written as a negation so NaN bounds also fall to the default box.
  if (!(b.MinX <= b.MaxX && b.MinY <= b.MaxY)) {
    // Nothing in the piece has a place: show the surroundings of the origin.
    minX = minY = -200;
    maxX = maxY = 200;
    return true;
  }
  // Only a track set with a first end is widened, and only left and right, by one bar length each
  // side.
  if (const auto* t = AsA<TZefTrackSet>(piece_.get()))
    if (const TZefConnect* end = t->FirstEnd()) {
      // The end bars stand across the track at its ends and would be cut off.
      b.MinX -= end->BarLength;
      b.MaxX += end->BarLength;
    }
  minX = b.MinX;
  minY = b.MinY;
  maxX = b.MaxX;
  maxY = b.MaxY;
  return true;
}

void PiecePreview::Draw(TScaleScreen& view) const {
  double x1, y1, x2, y2;
  if (!Box(x1, y1, x2, y2)) return;
  const int drawMode = view.DrawMode;
  const bool showNames = view.ShowNames;
  view.DrawMode = kDrawRealistic;
  view.ShowNames = false;
  view.FitWindow(x1, y1, x2, y2);
  Canvas& c = *view.GetCanvas();
  // A default pen and black font, so the piece does not inherit what earlier drawing left on the
  // canvas.
  c.pen = Pen{};
  c.font.color = kBlack;
  piece_->Draw(view);
  view.DrawMode = drawMode;
  view.ShowNames = showNames;
}

// --- files -------------------------------------------------------------------------------------

std::vector<std::string> ListFilesWithExtension(const std::string& folder, const std::string& ext) {
  struct Entry {
    std::string key, name, path;
  };
  std::vector<Entry> found;
  const std::string wanted = AsciiLower(ext);
  std::error_code ec;
  // An empty folder means the working folder; any iteration error ends the listing, so an
  // unreadable folder gives an empty list.
  for (fs::directory_iterator it(folder.empty() ? fs::path(".") : fs::path(folder), ec), end; !ec && it != end;
       it.increment(ec)) {
    std::string name = it->path().filename().string();
    // A name no longer than the extension is skipped, so a file called just ".sym" is not listed.
    if (name.size() <= wanted.size() || AsciiLower(name.substr(name.size() - wanted.size())) != wanted) continue;
    std::error_code ec2;
    // Entries whose type cannot be read are skipped, like non-files.
    if (!it->is_regular_file(ec2)) continue;
    found.push_back({AsciiLower(name), std::move(name), it->path().string()});
  }
  // Ties on the lowered name fall back to the exact bytes, so "A.sym" sorts before "a.sym" every
  // time.
  std::sort(found.begin(), found.end(),
            [](const Entry& a, const Entry& b) { return a.key != b.key ? a.key < b.key : a.name < b.name; });
  std::vector<std::string> paths;
  paths.reserve(found.size());
  for (Entry& e : found) paths.push_back(std::move(e.path));
  return paths;
}

std::string LibraryStartFolder(const std::string& dir, const std::string& library, const std::string& programDir) {
  const std::string program = WithoutTrailingSlash(programDir);
  // An empty dir or a library that cannot be found gives the program folder; with no library name,
  // dir itself if it exists.
  if (dir.empty()) return program;
  const fs::path base(WithoutTrailingSlash(dir));
  if (library.empty()) return IsDirectory(base) ? base.string() : program;
  const std::string found = FindEntryNoCase(base.string(), library, EntryType::Folder);
  return found.empty() ? program : WithoutTrailingSlash(found);
}

std::string ExistingFolderOrParent(const std::string& folder) {
  std::error_code ec;
  // Made absolute and normalised so climbing up from "a/../b" follows real parents.
  fs::path p = folder.empty() ? fs::current_path(ec) : fs::absolute(fs::path(folder), ec).lexically_normal();
  while (!p.empty() && !IsDirectory(p)) {
    const fs::path parent = p.parent_path();
    // At the root the parent is the path itself, which ends the climb.
    if (parent == p) break;
    p = parent;
  }
  // Nothing on the path exists: the working folder is used.
  if (!IsDirectory(p)) p = fs::current_path(ec);
  return WithoutTrailingSlash(p.string());
}

TrackChoice TakeTrackChoice(const std::string& file, const std::string& folder) {
  TrackChoice c;
  const std::string d = WithoutTrailingSlash(folder);
  c.CurrentTrack = file.empty() ? std::string() : AsciiUpper(PieceName(file));
  c.CurrentLibrary = AsciiUpper(CutUtf8(LastComponent(d), kMaxNameBytes));
  const std::size_t slash = d.rfind('/');
  // Everything up to and including the last slash: folder "/lib/tracks/" gives "/lib/" here and
  // "TRACKS" as the library; a folder without a slash gives "".
  c.TrackLibraryDir = slash == std::string::npos ? std::string() : d.substr(0, slash + 1);
  return c;
}

SymbolChoice TakeSymbolChoice(const std::string& file, const std::string& folder) {
  SymbolChoice c;
  c.CurrentSymbol = file.empty() ? std::string() : PieceName(file);
  const std::string d = WithoutTrailingSlash(folder);
  // Empty stays empty and the root stays "/", so no doubled slash is added.
  c.SymbolLibraryDir = d.empty() || d == "/" ? d : d + "/";
  return c;
}

}  // namespace zefkon
