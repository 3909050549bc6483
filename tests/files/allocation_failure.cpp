// Running out of memory while reading is a read fault like any other: every allocation of a
// read is made to fail in turn, and each time the reader reports it and keeps what the list held.
// A program of its own, because it replaces the global allocation functions.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>

#include "config/ini_file.h"
#include "editor/plan_index.h"
#include "files/archive.h"
#include "model/connect.h"
#include "model/drawing.h"
#include "model/tracks.h"
#include "support/plan_factory.h"

namespace {

// -1: allocate normally; n >= 0: the allocation after n more fails, once.
std::atomic<long> gFailAfter{-1};
std::atomic<long> gCount{0};

void* Allocate(std::size_t n) {
  gCount.fetch_add(1, std::memory_order_relaxed);
  const long left = gFailAfter.load(std::memory_order_relaxed);
  if (left == 0) {
    gFailAfter.store(-1, std::memory_order_relaxed);
    throw std::bad_alloc();
  }
  if (left > 0) gFailAfter.store(left - 1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t n) { return Allocate(n); }
void* operator new[](std::size_t n) { return Allocate(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace zefkon {
namespace {

namespace fs = std::filesystem;

// Arms the failure for the allocations of a read; returns how many the read made.
template <class Read>
long Armed(long failAt, Read read) {
  gCount = 0;
  gFailAfter = failAt;
  read();
  gFailAfter = -1;
  return gCount;
}

// Counts the allocations work makes, then runs it once for each, that one failing.
// A first run fills the buffers a reader keeps between reads.
template <class Work>
long EachAllocationFailsInTurn(Work work) {
  work(-1);
  const long total = work(-1);
  for (long k = 0; k < total; ++k) work(k);
  return total;
}

class AllocationFailure : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("zefkon_alloc_" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

TEST_F(AllocationFailure, PlanReadingReportsItAndKeepsTheList) {
  OwnedList plan;
  auto a = std::make_unique<TZefStraight>(100, 5, 30, 9, 16.5, 1);
  auto b = std::make_unique<TZefCurve>(360, 0.5, 5, 30, 9, 16.5, 1);
  auto deco = std::make_unique<TZefSet>();
  std::vector<TZefPoint> pts = {{0, 0, 0}, {0, 10, 0}, {0, 10, 10}};
  deco->AddItem(std::make_unique<TZefFillPoly>(pts, 0, 255, 0, 1));
  deco->AddItem(std::make_unique<TZefText>("Text", 1, 1));
  plan.push_back(std::move(a));
  plan.push_back(std::move(b));
  plan.push_back(std::move(deco));
  plan.push_back(std::make_unique<TZefSetting>());
  const std::string file = (dir / "plan.glp").string();
  ASSERT_TRUE(TZefArchive().WritePlan(file, plan).ok);

  const long total = EachAllocationFailsInTurn([&](long failAt) {
    OwnedList list;
    list.push_back(std::make_unique<TZefSet>());
    const TZefObj* open = list.front().get();
    PlanReadStatus s;
    const long used = Armed(failAt, [&] { s = TZefArchive().ReadPlan(file, list); });
    if (failAt < 0) {
      EXPECT_TRUE(s.clean()) << s.Message();
      EXPECT_EQ(list.size(), 1 + plan.size());
      return used;
    }
    EXPECT_TRUE(s.NothingRead()) << failAt;
    EXPECT_TRUE(!s.issues.empty() && s.issues.front().problem == ReadProblem::OutOfMemory) << failAt;
    EXPECT_EQ(list.size(), 1u) << failAt;
    EXPECT_EQ(list.front().get(), open);
    return used;
  });
  EXPECT_GT(total, 10);
}

// The plan index of a large plan is built by two threads. Running out of memory in either comes
// out of the query that started the build (or, for a thread that could not be started, costs
// only the second thread), and the next query builds the whole index again: no object is left
// unfiled by a build cut short.
TEST_F(AllocationFailure, AnIndexBuildCutShortIsDoneAgainByTheNextQuery) {
  const OwnedList plan = testing::MakeMixedPlan(120000);
  const double far = 1e12;
  std::vector<std::uint32_t> all;
  PlanIndex().Query(plan, 1, -far, -far, far, far, all);
  ASSERT_GT(all.size(), 100000u);
  const long total = EachAllocationFailsInTurn([&](long failAt) {
    PlanIndex index;
    std::vector<std::uint32_t> got;
    got.reserve(plan.size());
    bool threw = false;
    const long used = Armed(failAt, [&] {
      try {
        index.Query(plan, 1, -far, -far, far, far, got);
      } catch (const std::bad_alloc&) {
        threw = true;
      }
    });
    if (!threw) EXPECT_EQ(got, all) << failAt;
    index.Query(plan, 1, -far, -far, far, far, got);
    EXPECT_EQ(got, all) << failAt;
    return used;
  });
  EXPECT_GT(total, 10);
}

TEST_F(AllocationFailure, SettingsReadingCountsAsUnreadable) {
  const std::string file = (dir / "ZEFKON.INI").string();
  std::ofstream(file) << "[Bildschirm]\nFang=aus\nRaster=ein\n[Eigenes]\nWert=1\n";
  const long total = EachAllocationFailsInTurn([&](long failAt) {
    IniReadResult r;
    const long used = Armed(failAt, [&] { r = ReadIniFile(file); });
    EXPECT_EQ(r.status, failAt < 0 ? IniReadStatus::Read : IniReadStatus::Unreadable) << failAt;
    return used;
  });
  EXPECT_GT(total, 5);
}

}  // namespace
}  // namespace zefkon
