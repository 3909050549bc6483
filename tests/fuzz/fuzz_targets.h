// What each fuzz target does with its input; the fuzzers and the corpus replay in the test suite
// share it, so every kept input is run exactly as the fuzzer ran it.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "closing/gap_search.h"
#include "closing/piece_list.h"
#include "config/ini_file.h"
#include "config/settings.h"
#include "files/archive.h"
#include "files/library.h"
#include "files/library_builder.h"
#include "files/symbol_builder.h"
#include "files/xtp_import.h"
#include "model/connect.h"
#include "model/cp1252.h"
#include "model/record.h"
#include "render/preview.h"
#include "render/renderer.h"

namespace zefkon::fuzz {

// A full-HD screen that only counts what it is asked to draw.
class CountingCanvas : public Canvas {
 public:
  std::uint64_t calls = 0;
  void MoveTo(int, int) override { ++calls; }
  void LineTo(int, int) override { ++calls; }
  void SetPixel(int, int, TColor) override { ++calls; }
  void Polygon(const PixelPoint*, int) override { ++calls; }
  void TextOut(int, int, const std::string&) override { ++calls; }
  int TextWidth(const std::string& t) override { return static_cast<int>(t.size()) * 7; }
  int TextHeight(const std::string&) override { return 12; }
  PixelRect ClipRect() const override { return {0, 0, 1920, 1080}; }
  DeviceMetrics Metrics() const override { return {}; }
};

// A finding: the fuzzer stops here, the replay test sees a crash.
[[noreturn]] inline void Finding() { __builtin_trap(); }

// A file of this process's own in the temporary folder, for the readers that take a path.
inline std::string ScratchFile(const char* name) {
  const char* tmp = ::getenv("TMPDIR");
  return std::string(tmp && *tmp ? tmp : "/tmp") + "/zefkon-fuzz-" + std::to_string(::getpid()) + "-" + name;
}

inline void WriteScratch(const std::string& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The bytes of an object's record, with a connection's references left out (they are
// identifiers that differ between two writes) so that two copies of a plan compare equal.
inline std::string RecordBytes(TZefObj& o) {
  std::string out;
  RecordWriter w(out);
  if (auto* end = AsA<TZefConnect>(&o)) {
    const auto partner = std::exchange(end->Partner, nullptr);
    const auto partnerSet = std::exchange(end->PartnerSet, nullptr);
    end->WriteRecord(w);
    end->Partner = partner;
    end->PartnerSet = partnerSet;
  } else {
    o.WriteRecord(w);
  }
  return out;
}

// Where each object of a plan stands: (top-level index, item index + 1), 0 for the set itself.
using Places = std::unordered_map<const TZefObj*, std::pair<std::size_t, std::size_t>>;

inline Places PlacesOf(const OwnedList& list) {
  Places places;
  for (std::size_t i = 0; i < list.size(); ++i) {
    places[list[i].get()] = {i, 0};
    if (auto* set = AsA<TZefSet>(list[i].get()))
      for (std::size_t j = 0; j < set->Items.size(); ++j) places[set->Items[j].get()] = {i, j + 1};
  }
  return places;
}

inline std::pair<std::size_t, std::size_t> PlaceOf(const Places& places, const TZefObj* o) {
  if (!o) return {SIZE_MAX, SIZE_MAX};
  const auto it = places.find(o);
  return it == places.end() ? std::pair<std::size_t, std::size_t>{SIZE_MAX - 1, SIZE_MAX - 1} : it->second;
}

// Two plans are equal when they hold the same objects with the same records in the same
// places, and their ends are joined in the same places.
inline bool SamePlan(const OwnedList& a, const OwnedList& b) {
  if (a.size() != b.size()) return false;
  const Places pa = PlacesOf(a), pb = PlacesOf(b);
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i]->Kind() != b[i]->Kind() || RecordBytes(*a[i]) != RecordBytes(*b[i])) return false;
    auto* sa = AsA<TZefSet>(a[i].get());
    auto* sb = AsA<TZefSet>(b[i].get());
    if (!sa || !sb) continue;
    if (sa->Items.size() != sb->Items.size()) return false;
    for (std::size_t j = 0; j < sa->Items.size(); ++j) {
      TZefObj& ia = *sa->Items[j];
      TZefObj& ib = *sb->Items[j];
      if (ia.Kind() != ib.Kind() || RecordBytes(ia) != RecordBytes(ib)) return false;
      const auto* ea = AsA<TZefConnect>(&ia);
      const auto* eb = AsA<TZefConnect>(&ib);
      if (ea && (PlaceOf(pa, ea->Partner) != PlaceOf(pb, eb->Partner) ||
                 PlaceOf(pa, ea->PartnerSet) != PlaceOf(pb, eb->PartnerSet)))
        return false;
    }
  }
  return true;
}

// What the program does with a plan after reading it: zoom to it, draw it in all three modes
// with the grid on, zoom in, measure and pick, move and turn it, save it and read it back.
inline void FuzzPlan(std::string_view bytes) {
  OwnedList list;
  TZefArchive::ReadPlanBytes(bytes, list);
  PlanSettings plan;
  for (const ObjPtr& o : list)
    if (const auto* s = AsA<TZefSetting>(o.get())) plan = s->S;
  std::erase_if(list, [](const ObjPtr& o) { return IsA<TZefSetting>(o.get()); });

  CountingCanvas canvas;
  TScaleScreen view(&canvas);
  RenderInput in;
  in.plan = &list;
  in.layers = LayersOf(plan);
  in.gridOn = true;
  in.gridX = plan.GridX;
  in.gridY = plan.GridY;
  Bounds box;
  PlanExtentsOf(list, in.layers, box.MinX, box.MinY, box.MaxX, box.MaxY);
  view.FitWindow(box.MinX, box.MinY, box.MaxX, box.MaxY);
  view.NameSize = plan.NameSize;
  view.TextSize = plan.TextSize;
  for (int mode : {kDrawSymbolic, kDrawSimplified, kDrawRealistic}) {
    view.DrawMode = mode;
    DrawPlan(view, in);
  }
  for (int i = 0; i < 3; ++i) {
    const double dx = (view.MaxX - view.MinX) / 4, dy = (view.MaxY - view.MinY) / 4;
    view.SetWindow(view.MinX + dx, view.MinY + dy, view.MaxX - dx, view.MaxY - dy);
  }
  DrawPlan(view, in);

  for (const ObjPtr& o : list) {
    Bounds b;
    o->GetBounds(b.MinX, b.MinY, b.MaxX, b.MaxY);
    TZefObj* part = nullptr;
    o->Distance(part, (b.MinX + b.MaxX) / 2, (b.MinY + b.MaxY) / 2);
    o->VertexDistance(0, 0);
    o->InsideRect(-1000, -1000, 1000, 1000);
    if (auto* set = AsA<TZefSet>(o.get())) {
      set->GetInfoText();
      if (auto* track = AsA<TZefTrackSet>(set)) track->GetLength();
    }
    o->DrawSelected(view);
    o->MoveBy(12.5, -7.25);
    o->RotateBy(3, 4, 0.7);
  }
  view.DrawMode = kDrawRealistic;
  DrawPlan(view, in);

  auto setting = std::make_unique<TZefSetting>();
  setting->S = plan;
  list.push_back(std::move(setting));
  std::string saved;
  TZefArchive::SerializePlan(list, saved);
  OwnedList back;
  const PlanReadStatus status = TZefArchive::ReadPlanBytes(saved, back);
  if (!status.clean() || !SamePlan(list, back)) Finding();
}

// A piece file through the loaders of both libraries, the previews of the selection dialog,
// and onto a plan: placed, turned, drawn and saved.
inline void FuzzPiece(std::string_view bytes) {
  const std::string path = ScratchFile("piece.sym");
  WriteScratch(path, bytes);
  CountingCanvas canvas;
  TScaleScreen view(&canvas);
  for (bool track : {true, false}) {
    PiecePreview preview;
    preview.Load(path, track);
    preview.Draw(view);
    PieceCheck piece = CheckPieceFile(path, track);
    if (!piece) continue;
    PieceInfoLines(path, piece.object.get());
    OwnedList plan;
    plan.push_back(std::move(piece.object));
    plan.front()->MoveBy(250, -120);
    plan.front()->RotateBy(250, -120, 1.25);
    RenderInput in;
    in.plan = &plan;
    in.gridOn = true;
    view.FitWindow(-1000, -1000, 1000, 1000);
    for (int mode : {kDrawSymbolic, kDrawSimplified, kDrawRealistic}) {
      view.DrawMode = mode;
      DrawPlan(view, in);
    }
    std::string saved;
    TZefArchive::SerializePlan(plan, saved);
    OwnedList back;
    if (!TZefArchive::ReadPlanBytes(saved, back).clean() || !SamePlan(plan, back)) Finding();
  }
  ::unlink(path.c_str());
}

// The settings file: parsing and writing back keeps every line, and once the program has read
// and written a file, reading and writing it again changes nothing.
inline void FuzzSettings(std::string_view bytes) {
  const std::string once = IniFile::Parse(bytes).Serialize();
  if (IniFile::Parse(once).Serialize() != once) Finding();

  const std::string path = ScratchFile("ZEFKON.INI");
  WriteScratch(path, bytes);
  ZefSettings first;
  LoadSettings(first, "/opt/zefkon/", path);
  SaveSettings(first, path);
  std::string written;
  ReadWholeFile(path, written);
  ZefSettings second;
  LoadSettings(second, "/opt/zefkon/", path);
  SaveSettings(second, path);
  std::string again;
  ReadWholeFile(path, again);
  if (written != again) Finding();
  ::unlink(path.c_str());
}

// A library or symbol table: it parses or is refused with a reason, and every piece a table
// that parses describes can be built.
inline void FuzzLibraryTable(std::string_view text) {
  std::string error;
  LibraryTable table;
  if (ParseLibraryTable(text, table, error)) {
    for (const PieceRow& row : table.rows) {
      auto piece = BuildPiece(table.drawing, row);
      if (!piece) Finding();
      RowInfoLines(row);
    }
    ClosingListText(table);
  }
  std::vector<SymbolEntry> symbols;
  ParseSymbolTable(text, symbols, error);
}

// Removes the folder below; a process that ends with _exit (the replay's watchdog child) calls it itself.
inline void RemoveClosingLibrary() {
  std::error_code ec;
  std::filesystem::remove_all(ScratchFile("closing"), ec);
}

// A library folder of this process's own for the closing list: straights and curves whose names
// are prefixes of one another, a lower-case stem, a name of 9 and one of 10 characters.
inline const std::string& ClosingLibrary() {
  static const std::string dir = [] {
    const std::string d = ScratchFile("closing") + "/";
    std::filesystem::create_directories(d);
    TrackDrawing drawing;
    drawing.SleeperWidth = 2.6, drawing.SleeperLength = 29, drawing.SleeperSpacing = 6.9;
    drawing.TrackWidth = 18.3, drawing.RailWidth = 0.9, drawing.BarLength = 29;
    const auto row = [](const char* stem, PieceKind kind, double length, double radius, double sweep) {
      PieceRow r;
      r.stem = stem, r.kind = kind, r.L = length, r.R = radius, r.W = sweep;
      return r;
    };
    const PieceRow rows[] = {
        row("G1", PieceKind::Straight, 100, 0, 0),         row("G12", PieceKind::Straight, 120.5, 0, 0),
        row("g1a", PieceKind::Straight, 50, 0, 0),         row("ABCDEFGHI", PieceKind::Straight, 231, 0, 0),
        row("ABCDEFGHIJ", PieceKind::Straight, 200, 0, 0), row("R2", PieceKind::Curve, 0, 437.5, 30),
        row("R2B", PieceKind::Curve, 0, 437.5, 15),        row("r9", PieceKind::Curve, 0, 360, 7.5),
    };
    for (const PieceRow& row : rows) {
      OwnedList list;
      list.push_back(BuildPiece(drawing, row));
      std::string bytes;
      TZefArchive::SerializePlan(list, bytes);
      WriteScratch(d + row.stem + ".sym", bytes);
    }
    std::atexit(RemoveClosingLibrary);
    return d;
  }();
  return dir;
}

inline bool StartsWithNoCase(const std::string& text, const std::string& upperName) {
  return text.size() >= upperName.size() && AsciiUpper(std::string_view(text).substr(0, upperName.size())) == upperName;
}

// A closing list as LIBRARY.INI (under one of its spellings) of a library folder: the names it
// gives, the order and ticks they make, "Speichern" and reading back, and a search with the ticked
// pieces whose lines name only ticked pieces.
inline void FuzzClosingList(std::string_view bytes) {
  using namespace closing;
  const std::vector<std::string> names = ParseClosingListNames(bytes);
  for (const std::string& n : names)
    if (n.empty() || n.size() > 8 || n.front() == '*' || n.back() == ' ' ||
        std::any_of(n.begin(), n.end(), [](char c) { return c >= 'a' && c <= 'z'; }))
      Finding();

  const std::string& dir = ClosingLibrary();
  const char* spellings[] = {"LIBRARY.INI", "Library.ini", "library.INI"};
  for (const char* s : spellings) ::unlink((dir + s).c_str());
  WriteScratch(dir + spellings[bytes.size() % 3], bytes);

  const std::vector<PieceEntry> base = ReadTrackEntries(dir);
  std::vector<PieceEntry> sorted = ReadTracks(dir);
  std::vector<PieceEntry> expected = base;
  SortListBox(expected, names);
  if (sorted != expected || sorted.size() != base.size()) Finding();
  // The ticked entries come first, each named by a line; the others follow in their old order,
  // named by none.
  std::size_t ticked = 0;
  while (ticked < sorted.size() && sorted[ticked].ticked) ++ticked;
  std::vector<const PieceEntry*> rest;
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    if (i >= ticked && sorted[i].ticked) Finding();
    const bool named = std::any_of(names.begin(), names.end(),
                                   [&](const std::string& n) { return StartsWithNoCase(sorted[i].text, n); });
    if (named != sorted[i].ticked) Finding();
    if (i >= ticked) rest.push_back(&sorted[i]);
  }
  std::size_t k = 0;
  for (const PieceEntry& e : base)
    if (k < rest.size() && rest[k]->text == e.text) ++k;
  if (k != rest.size()) Finding();

  // "Speichern" leaves one closing list in the folder, and reading it ticks at least what was ticked.
  const SaveResult saved = WriteClosingList(dir, sorted);
  if (!saved.ok || !saved.written) Finding();
  int lists = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    if (AsciiUpper(entry.path().filename().string()) == "LIBRARY.INI") ++lists;
  if (lists != 1) Finding();
  const std::vector<PieceEntry> back = ReadTracks(dir);
  for (const PieceEntry& e : sorted)
    if (e.ticked && std::none_of(back.begin(), back.end(), [&](const PieceEntry& b) { return b.ticked && b.text == e.text; }))
      Finding();

  // A straight gap and a 45° one, searched with the ticked pieces.
  SearchInput in;
  in.entries = sorted;
  in.a = {0, 0, 3.14159265358979323846};
  for (const GapEnd& b : {GapEnd{341, 0, 3.14159265358979323846}, GapEnd{450, 180, 3.9269908169872414}}) {
    in.b = b;
    const SearchOutput out = StartSearch(in);
    for (const ResultLine& line : out.lines) {
      std::string_view left = line.line;
      while (!left.empty()) {
        const std::size_t comma = left.find(',');
        if (comma == std::string_view::npos) Finding();
        const std::string name(left.substr(0, comma));
        left.remove_prefix(comma + 1);
        const std::size_t next = left.find(',');
        if (next == std::string_view::npos) Finding();
        left.remove_prefix(next + 1);
        if (std::none_of(sorted.begin(), sorted.end(), [&](const PieceEntry& e) {
              return e.ticked && e.text.size() >= 9 && e.text.compare(0, name.size(), name) == 0 &&
                     (name.size() == 9 || e.text[name.size()] == ' ');
            }))
          Finding();
      }
    }
  }
}

// A parameter file: every definition read becomes a piece or is left out with a message that
// names the file and a line; every piece has an end, fits the item counters and reads back as
// the same piece from its file.
inline void FuzzXtp(std::string_view bytes) {
  const XtpFile file = ReadXtp(bytes, "fuzz.xtp");
  for (const std::string& m : file.messages)
    if (m.rfind("fuzz.xtp", 0) != 0) Finding();
  XtpLibraryFiles lib;
  XtpImportSummary summary;
  ConvertXtp(file, "fuzz.xtp", lib, summary);
  if (summary.pieces + summary.symbols + summary.skipped !=
      static_cast<int>(file.definitions.size()) + file.skipped)
    Finding();
  if (lib.name.empty() || lib.name.size() > 40 || lib.name.find_first_of("/.") != std::string::npos) Finding();
  for (const OutputFile& f : lib.tracks) {
    if (f.name.find('/') != std::string::npos || f.name.size() > 12) Finding();
    if (f.name.size() < 4 || f.name.compare(f.name.size() - 4, 4, ".sym") != 0) continue;
    OwnedList back;
    if (!TZefArchive::ReadPlanBytes(f.bytes, back).clean() || back.size() != 1) Finding();
    auto* track = AsA<TZefTrackSet>(back.front().get());
    if (!track || track->EndCount() < 1 || track->Items.size() > 32767) Finding();
  }
  for (const OutputFile& f : lib.symbols)
    if (f.name.find('/') != std::string::npos) Finding();
}

}  // namespace zefkon::fuzz
