// Hostile and degenerate files: each opens or is refused quickly, through the reader and one
// repaint, without exhausting memory and without touching the plan that is already open.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "files/archive.h"
#include "model/connect.h"
#include "model/drawing.h"
#include "model/record.h"
#include "render/preview.h"
#include "render/renderer.h"
#include "support/watchdog.h"

namespace zefkon {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class CountingCanvas : public Canvas {
 public:
  long calls = 0;
  void MoveTo(int, int) override { ++calls; }
  void LineTo(int, int) override { ++calls; }
  void SetPixel(int, int, TColor) override { ++calls; }
  void Polygon(const PixelPoint*, int) override { ++calls; }
  void TextOut(int, int, const std::string&) override { ++calls; }
  int TextWidth(const std::string&) override { return 10; }
  int TextHeight(const std::string&) override { return 10; }
  PixelRect ClipRect() const override { return {0, 0, 1920, 1080}; }
  DeviceMetrics Metrics() const override { return {}; }
};

std::string Serialize(const OwnedList& list) {
  std::string out;
  TZefArchive::SerializePlan(list, out);
  return out;
}

void WriteBytes(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

// A plan file of the given size that starts with the plan header and is a hole
// after it: a few bytes on disk, whatever its length.
void WriteSparsePlan(const fs::path& p, off_t size) {
  WriteBytes(p, std::string(TZefArchive::kHeader));
  ASSERT_EQ(::truncate(p.c_str(), size), 0);
}

// One set holding a line from (0, 0) to (1e-310, 1e-310), with the grid on.
std::string TinyExtentPlan() {
  OwnedList list;
  auto set = std::make_unique<TZefSet>();
  set->AddItem(std::make_unique<TZefLine>(0, 0, 0, 1e-310, 1e-310, 1));
  list.push_back(std::move(set));
  auto s = std::make_unique<TZefSetting>();
  s->S.GridOn = true;
  s->S.GridX = s->S.GridY = 5;
  list.push_back(std::move(s));
  return Serialize(list);
}

// n pairs of sets whose ends are joined; id(k) gives the k-th of the 4n identifiers.
std::string JoinedPairs(std::size_t n, const std::function<std::uint32_t(std::size_t)>& id) {
  std::string out(TZefArchive::kHeader);
  RecordWriter w(out);
  const TZefSet set;
  const TZefConnect end;
  for (std::size_t k = 0; k < 2 * n; ++k) {
    const std::size_t other = k ^ 1;
    w.U8(17);
    w.U32(id(2 * k));
    set.WriteRecord(w);
    w.U8(4);
    w.U32(id(2 * k + 1));
    std::string record;
    RecordWriter r(record);
    end.WriteRecord(r);
    const std::uint32_t partner = id(2 * other + 1), partnerSet = id(2 * other);
    std::memcpy(record.data() + 32, &partner, 4);
    std::memcpy(record.data() + 36, &partnerSet, 4);
    out += record;
    w.U8(0);
  }
  return out;
}

// Identifiers that all land in the first 1024 slots of a table hashed with
// the golden-ratio multiplier, whatever its size up to 2^21: the worst case of
// the hashed look-up the reader once had.
std::vector<std::uint32_t> CollidingIds(std::size_t count) {
  std::vector<std::uint32_t> ids;
  for (std::uint64_t id = 1; ids.size() < count && id < (1ull << 32); ++id)
    if ((((id * 0x9E3779B97F4A7C15ull) >> 32) & ((1u << 21) - 1)) < 1024) ids.push_back(static_cast<std::uint32_t>(id));
  return ids;
}

struct Hostile {
  const char* name;
  std::function<std::string(const fs::path& dir)> make;  // the file's path
  bool refused;                                          // nothing is read
};

class HostileFiles : public ::testing::TestWithParam<Hostile> {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("zefkon_hostile_" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

// The file is read into a list that already holds the open plan's object, as
// inserting does, then zoomed to and drawn once with the grid on, as opening does.
TEST_P(HostileFiles, ReadAndRepaintFinishWithinTheLimitAndKeepTheOpenPlan) {
  const Hostile& c = GetParam();
  const std::string path = c.make(dir);
  if (HasFatalFailure()) return;
  EXPECT_TRUE(testing::FinishesWithin(10s, [&]() -> std::string {
    OwnedList list;
    auto open = std::make_unique<TZefSet>();
    TZefSet* openPlan = open.get();
    list.push_back(std::move(open));
    const PlanReadStatus status = TZefArchive().ReadPlan(path, list);
    if (status.NothingRead() != c.refused) return "refused: " + std::to_string(status.NothingRead());
    if (c.refused && (list.size() != 1 || status.Message().empty())) return "the open plan changed";
    if (list.front().get() != openPlan) return "the open plan moved";
    PlanSettings plan;
    for (const ObjPtr& o : list)
      if (auto* s = AsA<TZefSetting>(o.get())) plan = s->S;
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
    if (!TScaleScreen::UsableWindow(view.MinX, view.MinY, view.MaxX, view.MaxY)) return "unusable window";
    DrawPlan(view, in);
    // The open dialog's preview reads and draws the same file.
    PlanPreview preview;
    preview.Load(path, PreviewDisplay{});
    preview.Draw(view);
    return {};
  }));
}

INSTANTIATE_TEST_SUITE_P(
    Files, HostileFiles,
    ::testing::Values(Hostile{"TinyExtentWithTheGridOn",
                              [](const fs::path& d) {
                                WriteBytes(d / "tiny.glp", TinyExtentPlan());
                                return (d / "tiny.glp").string();
                              },
                              false},
                      Hostile{"EndlessDevice", [](const fs::path&) { return std::string("/dev/zero"); }, true},
                      Hostile{"Fifo",
                              [](const fs::path& d) {
                                EXPECT_EQ(::mkfifo((d / "pipe.glp").c_str(), 0600), 0);
                                return (d / "pipe.glp").string();
                              },
                              true},
                      Hostile{"Folder",
                              [](const fs::path& d) {
                                fs::create_directories(d / "folder.glp");
                                return (d / "folder.glp").string();
                              },
                              true},
                      Hostile{"Sparse64GB",
                              [](const fs::path& d) {
                                WriteSparsePlan(d / "huge.glp", off_t{64} << 30);
                                return (d / "huge.glp").string();
                              },
                              true},
                      Hostile{"OneByteOverTheLimit",
                              [](const fs::path& d) {
                                WriteSparsePlan(d / "big.glp", static_cast<off_t>(kMaxReadBytes) + 1);
                                return (d / "big.glp").string();
                              },
                              true},
                      Hostile{"CollidingIdentifiers",
                              [](const fs::path& d) {
                                const std::vector<std::uint32_t> ids = CollidingIds(100000);
                                WriteBytes(d / "flood.glp",
                                           JoinedPairs(ids.size() / 4, [&](std::size_t k) { return ids[k]; }));
                                return (d / "flood.glp").string();
                              },
                              false}),
    [](const ::testing::TestParamInfo<Hostile>& i) { return std::string(i.param.name); });

// The flooded identifiers are not only read fast but joined right.
TEST(HostileIdentifiers, CollidingIdentifiersStillJoinEveryPair) {
  const std::vector<std::uint32_t> ids = CollidingIds(4000);
  OwnedList list;
  const PlanReadStatus s =
      TZefArchive::ReadPlanBytes(JoinedPairs(ids.size() / 4, [&](std::size_t k) { return ids[k]; }), list);
  EXPECT_TRUE(s.clean()) << s.Message();
  ASSERT_EQ(list.size(), ids.size() / 2);
  for (std::size_t k = 0; k < list.size(); ++k) {
    auto* end = AsA<TZefConnect>(static_cast<TZefSet*>(list[k].get())->Items[0].get());
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(end->PartnerSet, list[k ^ 1].get()) << k;
    EXPECT_EQ(end->Partner, static_cast<TZefSet*>(list[k ^ 1].get())->Items[0].get()) << k;
  }
}

// A refused file tells the user why, in German.
TEST(HostileMessages, RefusalsSayWhy) {
  struct Case {
    ReadProblem problem;
    const char* words;
  } cases[] = {
      {ReadProblem::NotRegularFile, "keine gewöhnliche Datei"},
      {ReadProblem::TooLarge, "größer als 1 GB"},
      {ReadProblem::OutOfMemory, "Arbeitsspeicher"},
  };
  for (const Case& c : cases) {
    const ReadIssue issue{c.problem, 0};
    EXPECT_NE(issue.Message().find(c.words), std::string::npos) << issue.Message();
  }
}

// A file that grows past the limit while it is read is refused too.
TEST(HostileFilesReading, LimitHoldsForWhatIsActuallyRead) {
  const fs::path p = fs::temp_directory_path() / ("zefkon_limit_" + std::to_string(::getpid()));
  WriteBytes(p, std::string(100, 'x'));
  std::string out;
  EXPECT_EQ(ReadWholeFile(p.string(), out, 99), FileRead::TooLarge);
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(ReadWholeFile(p.string(), out, 100), FileRead::Ok);
  EXPECT_EQ(out, std::string(100, 'x'));
  fs::remove(p);
}

}  // namespace
}  // namespace zefkon
