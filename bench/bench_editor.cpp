// Editing commands as the user meets them: each timed as a whole, with its drawing into a
// 1920 × 1080 screen image drawn as the plan window draws it (and its full repaint where the
// command asks for one). Building the plan is never timed; tearing it down is timed where the
// command pays for it (deleting, cutting) and left out where the benchmark only clears up.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <filesystem>

#include "editor/editor.h"
#include "editor/network.h"
#include "model/connect.h"
#include "model/tracks.h"
#include "render/renderer.h"
#include "support/fake_host.h"
#include "support/plan_factory.h"
#include "support/recording_canvas.h"
#include "ui/qt_canvas.h"

using namespace zefkon;

namespace {

// An editor drawing on a real screen image; a requested repaint is carried out at once.
struct Screen {
  QImage image{1920, 1080, QImage::Format_RGB32};
  QtCanvas canvas{&image};
  testing::FakeHost host;
  std::string temp = std::filesystem::temp_directory_path().string() + "/zefkon-bench/";
  Editor editor{host, &canvas, temp};

  Screen() {
    canvas.drawAsSeen = true;  // the window's own canvas
    std::filesystem::create_directories(temp);
    editor.TempDir = temp;
    editor.Settings.ScreenTracking = false;
    editor.Settings.SnapOn = true;
    editor.Settings.SnapX = editor.Settings.SnapY = 0.1;
    editor.Settings.DrawMode = kDrawRealistic;
    editor.Settings.LengthTolerance = 2;
    editor.Settings.AngleTolerance = 0.01;
    image.fill(Qt::white);
  }
  // What the window does after a command: one full repaint when it was asked for.
  void Settle() {
    if (host.repaints == 0) return;
    host.repaints = 0;
    image.fill(Qt::white);
    editor.Paint();
  }
  void Click(double x, double y, bool right = false) {
    MouseEvent e;
    editor.View.WorldToScreen(x, y, e.x, e.y);
    editor.MouseMove(e);
    e.button = right ? MouseButton::Right : MouseButton::Left;
    e.leftHeld = !right;
    e.rightHeld = right;
    editor.MouseDown(e);
    e.leftHeld = e.rightHeld = false;
    editor.MouseUp(e);
    Settle();
  }
};

// Placing 1,000 straights one after another, each at the free end of the one before.
void BM_Place1000AtFreeEnds(benchmark::State& state) {
  const std::string lib = std::string(ZEFKON_LIB_DIR);
  if (!std::filesystem::exists(lib + "MC_H0/24188.sym")) {
    state.SkipWithError("library not generated");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    auto s = std::make_unique<Screen>();
    s->editor.Settings.TrackLibraryDir = lib;
    s->editor.Settings.CurrentLibrary = "MC_H0";
    s->editor.CurrentTrack = "24188";
    s->editor.EditMode = 5;
    // A working view of 19.2 m at 10 mm a pixel, following the line like the program does with
    // screen tracking on: it scrolls (and repaints) whenever a new piece leaves the window.
    s->editor.Settings.ScreenTracking = true;
    s->editor.View.SetWindow(-1000, -5400, 18200, 5400);
    state.ResumeTiming();
    double x = 0;
    for (int i = 0; i < 1000; ++i) {
      s->Click(x, 0);
      // The next click goes to the free end of the newest piece (clicking its joint would insert).
      auto* t = AsA<TZefTrackSet>(s->editor.PlanList.back().get());
      for (TZefConnect* e = t->FirstEnd(); e; e = t->NextEnd(e))
        if (!e->PartnerSet && e->X > x - 1) x = e->X;
    }
    state.PauseTiming();
    if (s->editor.PlanList.size() != 1000) state.SkipWithError("pieces were not placed");
    // Each piece went to the free end, none into a joint: the line is as long as its pieces and
    // no piece was moved after it was laid.
    if (std::fabs(x - 1000 * 188.3) > 1 || std::fabs(AsA<TZefTrackSet>(s->editor.PlanList[1].get())->FirstEnd()->X -
                                                     188.3) > 1e-6)
      state.SkipWithError("pieces were inserted, not placed at the end");
    s.reset();
    state.ResumeTiming();
  }
  state.counters["per_piece_us"] =
      benchmark::Counter(1000, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// One drag step of a selection of 1,000 tracks: the old outline erased, moved, drawn again.
void BM_DragStep1000Tracks(benchmark::State& state) {
  Screen s;
  s.editor.PlanList = testing::MakeMixedPlan(1000);
  s.editor.ZoomToPlan();
  s.Settle();
  for (const ObjPtr& o : s.editor.PlanList) s.editor.SelectList.push_back(o.get());
  MouseEvent e;
  s.editor.View.WorldToScreen(100, 40, e.x, e.y);
  s.editor.MouseMove(e);
  e.button = MouseButton::Left;
  e.leftHeld = true;
  s.editor.MouseDown(e);
  // The press emptied the selection (a plain click): select everything again, as after Ctrl+A.
  for (const ObjPtr& o : s.editor.PlanList)
    if (!s.editor.SelectList.Contains(o.get())) s.editor.SelectList.push_back(o.get());
  e.button = MouseButton::None;
  int step = 0;
  for (auto _ : state) {
    e.x += (step++ % 2) ? -3 : 3;
    s.editor.MouseMove(e);
  }
}

// The same outline segments, twice (erase and draw), straight onto a QPainter.
void BM_DragStepRawSegments(benchmark::State& state) {
  Screen s;
  s.editor.PlanList = testing::MakeMixedPlan(1000);
  s.editor.ZoomToPlan();
  testing::RecordingCanvas rec({0, 0, 1920, 1080});
  TScaleScreen view(&rec);
  view.SetWindow(s.editor.View.MinX, s.editor.View.MinY, s.editor.View.MaxX, s.editor.View.MaxY);
  view.DrawMode = kDrawSimplified;
  view.ShowNames = false;
  for (const ObjPtr& o : s.editor.PlanList) o->Draw(view);
  std::vector<QLine> lines;
  for (const testing::Segment& seg : rec.segments) lines.emplace_back(seg.x1, seg.y1, seg.x2, seg.y2);
  QImage raw(1920, 1080, QImage::Format_RGB32);
  raw.fill(Qt::white);
  for (auto _ : state) {
    QPainter p(&raw);
    p.setPen(QPen(Qt::black, 0));
    p.drawLines(lines.data(), static_cast<int>(lines.size()));
    p.drawLines(lines.data(), static_cast<int>(lines.size()));
  }
  state.counters["segments"] = static_cast<double>(lines.size());
}

// A connect press on a plan of 100,000 tracks where nothing is to be joined or picked: the
// automatic joining looks for the two nearest ends, then the press falls back to select mode.
// The first press builds the plan index (included once in the average).
void BM_ConnectPress100k(benchmark::State& state) {
  Screen s;
  s.editor.PlanList = testing::MakeMixedPlan(100000);
  s.editor.ZoomToPlan();
  s.Settle();
  for (auto _ : state) {
    s.editor.EditMode = 11;
    s.Click(-50, -50);  // nothing to join there, nothing to pick: back to mode 1
  }
}

// Commands on the selection of a plan of 100,000 tracks, with the repaint they cause.
struct Big {
  Screen s;
  explicit Big(int tracks) {
    s.editor.PlanList = testing::MakeMixedPlan(tracks);
    s.editor.ZoomToPlan();
    s.Settle();
  }
};

// Ctrl+A on 100,000 tracks with the repaint it asks for: seen whole, and in a working view of
// 4 m × 2.25 m at the corner of the plan.
void SelectAll(benchmark::State& state, bool wholePlan) {
  Big b(100000);
  if (!wholePlan) {
    b.s.editor.View.SetWindow(-100, -100, 3900, 2150);
    b.s.Settle();
  }
  for (auto _ : state) {
    b.s.editor.SelectAll();
    b.s.Settle();
    state.PauseTiming();
    b.s.editor.SelectList.Clear();
    state.ResumeTiming();
  }
}
void BM_SelectAll100k(benchmark::State& state) { SelectAll(state, true); }
void BM_SelectAll100k_WorkingView(benchmark::State& state) { SelectAll(state, false); }

void BM_RubberBandHalf100k(benchmark::State& state) {
  Big b(100000);
  Screen& s = b.s;
  // From the corner of the view (the plan keeps a margin wider than the pick tolerance) to the
  // right edge, halfway up.
  const TScaleScreen& v = s.editor.View;
  const double x1 = v.MinX + 1, y1 = v.MinY + 1, x2 = v.MaxX - 1, y2 = v.MaxY;
  for (auto _ : state) {
    s.editor.SelectList.Clear();
    s.editor.EditMode = 1;
    MouseEvent e;
    s.editor.View.WorldToScreen(x1, y1, e.x, e.y);
    s.editor.MouseMove(e);
    e.button = MouseButton::Left;
    e.leftHeld = true;
    s.editor.MouseDown(e);
    s.editor.View.WorldToScreen(x2, (y1 + y2) / 2, e.x, e.y);
    e.button = MouseButton::None;
    s.editor.MouseMove(e);
    e.button = MouseButton::Left;
    e.leftHeld = false;
    s.editor.MouseUp(e);
    s.Settle();
  }
  state.counters["selected"] = static_cast<double>(s.editor.SelectList.size());
}

// Deleting, cutting and pasting 10,000 of 100,000 tracks: the command with its drawing, in a
// working view of 4 m × 2.25 m at the corner of the plan (where the selection lies), and at the
// view of the whole plan.
void DeleteOrCut(benchmark::State& state, bool cut, bool wholePlan) {
  for (auto _ : state) {
    state.PauseTiming();
    auto b = std::make_unique<Big>(100000);
    Editor& ed = b->s.editor;
    if (!wholePlan) ed.View.SetWindow(-100, -100, 3900, 2150);
    for (int i = 0; i < 10000; ++i) ed.SelectList.push_back(ed.PlanList[static_cast<size_t>(i)].get());
    state.ResumeTiming();
    if (cut)
      ed.CutSelection();
    else
      ed.DeleteSelection();
    b->s.Settle();
    state.PauseTiming();
    if (ed.PlanList.size() != 90000) state.SkipWithError("not deleted");
    if (cut) {
      state.ResumeTiming();
      ed.Paste();
      b->s.Settle();
      state.PauseTiming();
      if (ed.PlanList.size() != 100000) state.SkipWithError("not pasted");
    }
    b.reset();
    state.ResumeTiming();
  }
}
void BM_Delete10kOf100k_WorkingView(benchmark::State& state) { DeleteOrCut(state, false, false); }
void BM_Delete10kOf100k_WholePlan(benchmark::State& state) { DeleteOrCut(state, false, true); }
void BM_CutAndPaste10kOf100k_WorkingView(benchmark::State& state) { DeleteOrCut(state, true, false); }

// A line of n joined straights of 100 mm along y, from x = 0: one network.
void AppendLine(OwnedList& plan, int n, double y) {
  TZefConnect* previous = nullptr;
  TZefSet* previousSet = nullptr;
  for (int i = 0; i < n; ++i) {
    auto t = std::make_unique<TZefStraight>(100, 5, 30, 9, 16.5, 1);
    t->X = i * 100.0;
    t->Y = y;
    auto a = std::make_unique<TZefConnect>(nullptr, i * 100.0, y, 30, 0, nullptr);
    auto z = std::make_unique<TZefConnect>(nullptr, i * 100.0 + 100, y, 30, kPi, nullptr);
    TZefConnect *pa = a.get(), *pz = z.get();
    t->AddItem(std::move(a));
    t->AddItem(std::move(z));
    if (previous) testing::JoinEnds(previous, previousSet, pa, t.get());
    previous = pz;
    previousSet = t.get();
    plan.push_back(std::move(t));
  }
}

// A press on (x, y), a move by (0, dy) pixels and the release: a move of what the press selects.
void DragBy(Screen& s, double x, double y, int dy) {
  s.editor.EditMode = 1;
  MouseEvent e;
  s.editor.View.WorldToScreen(x, y, e.x, e.y);
  s.editor.MouseMove(e);
  e.button = MouseButton::Left;
  e.leftHeld = true;
  s.editor.MouseDown(e);
  e.button = MouseButton::None;
  e.y += dy;
  s.editor.MouseMove(e);
  e.button = MouseButton::Left;
  e.leftHeld = false;
  s.editor.MouseUp(e);
  s.Settle();
}

// The release of a move of one track whose network holds 10,000 tracks (one line).
void BM_MoveReleaseNetwork10k(benchmark::State& state) {
  Screen s;
  AppendLine(s.editor.PlanList, 10000, 0);
  s.editor.View.SetWindow(-500, -300, 1500, 825);
  s.Settle();
  int dir = 1;
  for (auto _ : state) {
    DragBy(s, 50, 0, 5 * dir);  // selects the first straight; the line follows
    dir = -dir;
  }
}

// Undo and redo on a plan of 100,000 tracks, each timed with its repaint in a working view of
// 4 m x 2.25 m (where the edit happened) at 1920 x 1080: the edit is done once, untimed; then each
// iteration times the undo (the _Undo benchmarks) or the redo after an untimed undo (_Redo).
enum class Edited { Delete10k, MoveNetwork10k, Place };

struct UndoBench {
  Screen s;
  explicit UndoBench(Edited what) {
    Editor& ed = s.editor;
    if (what == Edited::MoveNetwork10k) {
      AppendLine(ed.PlanList, 10000, -200);  // the line first: the view looks at its start
      OwnedList rest = testing::MakeMixedPlan(90000);
      for (ObjPtr& o : rest) ed.PlanList.push_back(std::move(o));
    } else {
      ed.PlanList = testing::MakeMixedPlan(100000);
    }
    ed.View.SetWindow(-100, -300, 3900, 1950);
    s.Settle();
    switch (what) {
      case Edited::Delete10k:
        for (int i = 0; i < 10000; ++i) ed.SelectList.push_back(ed.PlanList[static_cast<size_t>(i)].get());
        ed.DeleteSelection();
        break;
      case Edited::MoveNetwork10k: DragBy(s, 50, -200, 7); break;
      case Edited::Place: {
        const std::string lib = std::string(ZEFKON_LIB_DIR);
        ed.Settings.TrackLibraryDir = lib;
        ed.Settings.CurrentLibrary = "MC_H0";
        ed.CurrentTrack = "24188";
        ed.EditMode = 5;
        s.Click(1000, 1500);
        ed.EditMode = 1;
        break;
      }
    }
    s.Settle();
  }
};

void UndoOrRedo(benchmark::State& state, Edited what, bool redo) {
  if (what == Edited::Place && !std::filesystem::exists(std::string(ZEFKON_LIB_DIR) + "MC_H0/24188.sym")) {
    state.SkipWithError("library not generated");
    return;
  }
  UndoBench b(what);
  Editor& ed = b.s.editor;
  if (!ed.UndoAvailable()) {
    state.SkipWithError("the edit left no step");
    return;
  }
  for (auto _ : state) {
    if (redo) {
      state.PauseTiming();
      ed.Undo();
      b.s.Settle();
      state.ResumeTiming();
      ed.Redo();
    } else {
      ed.Undo();
    }
    b.s.Settle();
    state.PauseTiming();
    if (!redo) {
      ed.Redo();
      b.s.Settle();
    }
    state.ResumeTiming();
  }
  state.counters["history_MB"] = static_cast<double>(ed.UndoList.Bytes()) / 1e6;
}
void BM_UndoDelete10kOf100k(benchmark::State& state) { UndoOrRedo(state, Edited::Delete10k, false); }
void BM_RedoDelete10kOf100k(benchmark::State& state) { UndoOrRedo(state, Edited::Delete10k, true); }
void BM_UndoMoveNetwork10kOf100k(benchmark::State& state) { UndoOrRedo(state, Edited::MoveNetwork10k, false); }
void BM_RedoMoveNetwork10kOf100k(benchmark::State& state) { UndoOrRedo(state, Edited::MoveNetwork10k, true); }
void BM_UndoPlaceOf100k(benchmark::State& state) { UndoOrRedo(state, Edited::Place, false); }
void BM_RedoPlaceOf100k(benchmark::State& state) { UndoOrRedo(state, Edited::Place, true); }

// The history's memory after 100 moves of a network of 10,000 tracks (in a plan of 10,000):
// what the records hold by their own count, and the growth of the resident memory.
long ResidentKB() {
  FILE* f = std::fopen("/proc/self/statm", "r");
  long pages = 0, resident = 0;
  if (f) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * 4;
}

void BM_HistoryOf100MovesOfNetwork10k(benchmark::State& state) {
  for (auto _ : state) {
    Screen s;
    AppendLine(s.editor.PlanList, 10000, 0);
    s.editor.View.SetWindow(-500, -300, 1500, 825);
    s.Settle();
    const long before = ResidentKB();
    for (int i = 0; i < 100; ++i) DragBy(s, 50, 0, (i % 2) ? -5 : 5);
    state.counters["steps"] = static_cast<double>(s.editor.UndoList.Steps());
    state.counters["history_MB"] = static_cast<double>(s.editor.UndoList.Bytes()) / 1e6;
    state.counters["rss_growth_MB"] = static_cast<double>(ResidentKB() - before) / 1e3;
  }
}

// The plan's lines with their joints aligned, as a plan read from a file has them.
void AlignLines(OwnedList& plan) {
  for (std::size_t i = 0; i < plan.size(); i += 50) AlignNetwork(plan, *AsA<TZefTrackSet>(plan[i].get()));
}

// The peak resident memory since the last ResetPeak, in kB.
long PeakKB() {
  FILE* f = std::fopen("/proc/self/status", "r");
  long kb = 0;
  if (!f) return 0;
  char line[256];
  while (std::fgets(line, sizeof line, f))
    if (std::sscanf(line, "VmHWM: %ld", &kb) == 1) break;
  std::fclose(f);
  return kb;
}
void ResetPeak() {
  if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
    std::fputs("5", f);
    std::fclose(f);
  }
}

// 100 moves of the whole plan of 100,000 tracks (Ctrl+A, then each a drag of three mouse steps
// with its release and repaint): the time of all 100, and what the history holds after them by
// its own count (history_MB) and as resident memory (rss_growth_MB).
void BM_HistoryOf100WholePlanMoves100k(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto b = std::make_unique<Big>(0);
    Screen& s = b->s;
    s.editor.PlanList = testing::MakeMixedPlan(100000);
    AlignLines(s.editor.PlanList);
    s.editor.PlanChanged();
    s.editor.ZoomToPlan();
    s.Settle();
    s.editor.SelectAll();
    s.Settle();
    const long before = ResidentKB();
    state.ResumeTiming();
    for (int i = 0; i < 100; ++i) {
      MouseEvent e;
      const auto* t = AsA<TZefTrackSet>(s.editor.PlanList[0].get());
      s.editor.View.WorldToScreen(t->FirstEnd()->X + 50, t->FirstEnd()->Y, e.x, e.y);
      s.editor.MouseMove(e);
      e.button = MouseButton::Left;
      e.leftHeld = e.shift = true;  // Shift keeps the selection
      s.editor.MouseDown(e);
      e.button = MouseButton::None;
      for (int k = 0; k < 3; ++k) {
        e.x += (i % 2) ? -2 : 3;
        e.y += (i % 3) - 1;
        s.editor.MouseMove(e);
      }
      e.button = MouseButton::Left;
      e.leftHeld = false;
      s.editor.MouseUp(e);
      s.Settle();
    }
    state.PauseTiming();
    state.counters["steps"] = static_cast<double>(s.editor.UndoList.Count());
    state.counters["history_MB"] = static_cast<double>(s.editor.UndoList.Bytes()) / 1e6;
    state.counters["rss_growth_MB"] = static_cast<double>(ResidentKB() - before) / 1e3;
    b.reset();
    state.ResumeTiming();
  }
}

// Select all and delete on a plan of 1,000,000 tracks seen whole: the delete with its repaint
// (the selection is made untimed), then (_Undo) the undo that brings it all back, with its repaint.
// plan_MB: the plan's resident memory; peak_extra_MB: the peak beyond what was resident before the
// command; after_extra_MB: what stays beyond it after the command.
void DeleteAll1M(benchmark::State& state, bool undo) {
  for (auto _ : state) {
    state.PauseTiming();
    const long empty = ResidentKB();
    auto b = std::make_unique<Big>(0);
    Screen& s = b->s;
    s.editor.PlanList = testing::MakeMixedPlan(1000000);
    s.editor.PlanChanged();
    s.editor.ZoomToPlan();
    s.Settle();
    s.editor.SelectAll();
    s.Settle();
    if (undo) {
      s.editor.DeleteSelection();
      s.Settle();
    }
    const long before = ResidentKB();
    ResetPeak();
    state.ResumeTiming();
    if (undo)
      s.editor.Undo();
    else
      s.editor.DeleteSelection();
    s.Settle();
    state.PauseTiming();
    if (s.editor.PlanList.size() != (undo ? 1000000u : 0u)) state.SkipWithError("not done");
    state.counters["plan_MB"] = static_cast<double>(before - empty) / 1e3;
    state.counters["peak_extra_MB"] = static_cast<double>(PeakKB() - before) / 1e3;
    state.counters["after_extra_MB"] = static_cast<double>(ResidentKB() - before) / 1e3;
    b.reset();
    state.ResumeTiming();
  }
}
void BM_DeleteAll1M(benchmark::State& state) { DeleteAll1M(state, false); }
void BM_UndoDeleteAll1M(benchmark::State& state) { DeleteAll1M(state, true); }

}  // namespace

BENCHMARK(BM_Place1000AtFreeEnds)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DragStep1000Tracks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DragStepRawSegments)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConnectPress100k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelectAll100k)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SelectAll100k_WorkingView)->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_RubberBandHalf100k)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Delete10kOf100k_WorkingView)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Delete10kOf100k_WholePlan)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CutAndPaste10kOf100k_WorkingView)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MoveReleaseNetwork10k)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_UndoDelete10kOf100k)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_RedoDelete10kOf100k)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_UndoMoveNetwork10kOf100k)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_RedoMoveNetwork10kOf100k)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_UndoPlaceOf100k)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_RedoPlaceOf100k)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_HistoryOf100MovesOfNetwork10k)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_HistoryOf100WholePlanMoves100k)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_DeleteAll1M)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_UndoDeleteAll1M)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
