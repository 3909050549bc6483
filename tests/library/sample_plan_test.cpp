// The bundled sample plan: laid from the bundled library, every joint exact, every loop closed.
#include "app/sample_plan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>

#include "files/archive.h"
#include "files/library_builder.h"
#include "files/symbol_builder.h"
#include "library_test_support.h"
#include "model/connect.h"
#include "model/drawing.h"
#include "model/tracks.h"

namespace zefkon {
namespace {

namespace fs = std::filesystem;
using testing::ReadBytes;
using testing::ScratchFolder;
using testing::WriteBytes;

// Each test gets its own scratch folder. SetUp builds into it the sample track library, under LIB/
// with the library's name, and the accessory symbols, under SYM/, both from the tables in
// ZEFKON_DATA_DIR. A failed ASSERT here stops the test before its body runs, so no test works on a
// half-built library.
class SamplePlan : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(BuildLibrary(std::string(ZEFKON_DATA_DIR) + "/libraries/" + kSampleLibrary + ".tsv",
                             dir_ / (std::string("LIB/") + kSampleLibrary), error))
        << error;
    ASSERT_TRUE(BuildSymbols(std::string(ZEFKON_DATA_DIR) + "/symbols.tsv", dir_ / "SYM", error)) << error;
  }

  // The plan as a reader gets it from the file.
  OwnedList BuildAndReadBack() {
    OwnedList built;
    std::string error;
    EXPECT_TRUE(BuildSamplePlan(dir_ / "LIB/", dir_ / "SYM/", built, error)) << error;
    std::string bytes;
    // Writing the plan to bytes and reading them back makes the tests check what a saved file
    // holds, not the objects still in memory.
    TZefArchive::SerializePlan(built, bytes);
    OwnedList plan;
    const PlanReadStatus status = TZefArchive::ReadPlanBytes(bytes, plan);
    // clean() must hold. Any complaint by the reader fails the test, and Message() says what it
    // was.
    EXPECT_TRUE(status.clean()) << status.Message();
    return plan;
  }

  ScratchFolder dir_;
};

// Keeps only the track sets, in plan order. AsA yields null for any other kind. The pointers
// belong to plan and are only good while it lives.
std::vector<TZefTrackSet*> Tracks(const OwnedList& plan) {
  std::vector<TZefTrackSet*> tracks;
  for (const ObjPtr& o : plan)
    if (auto* t = AsA<TZefTrackSet>(o.get())) tracks.push_back(t);
  return tracks;
}

TEST_F(SamplePlan, ReadsCleanlyWithItsSettingsLast) {
  const OwnedList plan = BuildAndReadBack();
  ASSERT_GT(plan.size(), 60u);
  // The settings object must come last in the plan.
  const auto* settings = AsA<TZefSetting>(plan.back().get());
  ASSERT_NE(settings, nullptr);
  EXPECT_EQ(settings->S.DrawMode, 2);
  EXPECT_EQ(settings->S.LayerColors[0], 0u);
  EXPECT_EQ(settings->S.LayerColors[1], 0x006400u);
  EXPECT_GT(settings->S.LengthTolerance, 0);
  int texts = 0, symbols = 0, turntables = 0, bumpers = 0;
  for (const ObjPtr& o : plan) {
    const auto* set = AsA<TZefSet>(o.get());
    // Every top-level object must be a set. The first one that isn't ends the test.
    ASSERT_NE(set, nullptr);
    if (IsA<TZefTrackSet>(set)) {
      EXPECT_EQ(set->Layer, 1);
    }
    if (IsA<TZefTurnTabel>(set)) ++turntables;
    if (IsA<TZefBumper>(set)) ++bumpers;
    // Only objects whose kind is exactly the plain Set count as symbols. The text items are
    // counted inside those sets alone.
    if (set->Kind() == ObjKind::Set) {
      ++symbols;
      for (const ObjPtr& item : set->Items) texts += IsA<TZefText>(item.get()) ? 1 : 0;
    }
  }
  EXPECT_EQ(turntables, 1);
  EXPECT_EQ(bumpers, 4);
  EXPECT_GE(symbols, 10);
  EXPECT_GE(texts, 2);
}

// Ends that lie on each other are joined, joined ends lie on each other pointing apart, and the
// joints make one network with exactly three closed loops: the oval, the station and the passing loop.
TEST_F(SamplePlan, EveryJointExactAndEveryLoopClosed) {
  const OwnedList plan = BuildAndReadBack();
  const std::vector<TZefTrackSet*> tracks = Tracks(plan);
  struct End {
    TZefTrackSet* track;
    TZefConnect* end;
  };
  std::vector<End> ends;
  // FirstEnd and NextEnd walk a track's ends until they return null.
  for (TZefTrackSet* t : tracks)
    for (TZefConnect* e = t->FirstEnd(); e; e = t->NextEnd(e)) ends.push_back({t, e});

  int joints = 0;
  for (std::size_t i = 0; i < ends.size(); ++i) {
    const End& a = ends[i];
    // A joined end must point at a partner that points back and names this track as its set. The
    // two must lie within 1e-6 and point apart. For example, angles 3π/2 and π/2 differ by π,
    // which fmod leaves as π.
    if (a.end->Partner) {
      EXPECT_EQ(a.end->Partner->Partner, a.end);
      EXPECT_EQ(a.end->Partner->PartnerSet, a.track);
      EXPECT_LT(PointDistance(a.end->X, a.end->Y, a.end->Partner->X, a.end->Partner->Y), 1e-6);
      double d = std::fmod(std::fabs(a.end->Angle - a.end->Partner->Angle), kTwoPi);
      EXPECT_NEAR(d, kPi, 1e-9);
    }
    // Starting j at i + 1 counts each pair of ends once. Ends of the same track are never a joint.
    for (std::size_t j = i + 1; j < ends.size(); ++j) {
      const End& b = ends[j];
      if (a.track == b.track) continue;
      // Ends within 0.01 of each other count as lying on each other. Each such pair must be
      // joined, and it adds one joint.
      if (PointDistance(a.end->X, a.end->Y, b.end->X, b.end->Y) > 0.01) continue;
      EXPECT_EQ(a.end->Partner, b.end) << "ends at " << a.end->X << "," << a.end->Y << " are not joined";
      ++joints;
    }
  }

  // Walk the joints from the first track: every track is reached.
  std::map<TZefTrackSet*, bool> seen;
  // A depth-first walk with an explicit stack, moving from track to track through each end's
  // PartnerSet. The seen map keeps a track from being queued twice.
  std::vector<TZefTrackSet*> todo = {tracks.front()};
  seen[tracks.front()] = true;
  while (!todo.empty()) {
    TZefTrackSet* t = todo.back();
    todo.pop_back();
    for (TZefConnect* e = t->FirstEnd(); e; e = t->NextEnd(e)) {
      auto* next = static_cast<TZefTrackSet*>(e->PartnerSet);
      if (next && !seen[next]) {
        seen[next] = true;
        todo.push_back(next);
      }
    }
  }
  // seen holds the start track and every track reached from it, so equal sizes mean one connected
  // network.
  EXPECT_EQ(seen.size(), tracks.size());
  // For one connected network, joints minus tracks plus one counts the independent closed loops.
  // For example, 40 tracks and 42 joints give 42 − 40 + 1 = 3.
  EXPECT_EQ(joints - static_cast<int>(tracks.size()) + 1, 3);
}

TEST_F(SamplePlan, AMissingPieceBuildsNothingAndKeepsTheOldFile) {
  // With one piece file gone, building must fail as a whole. The error names the piece and the
  // library.
  fs::remove(dir_ / (std::string("LIB/") + kSampleLibrary + "/74861.sym"));
  WriteBytes(dir_ / "AUTOLOAD.GLP", "old");
  std::string error;
  EXPECT_FALSE(WriteSamplePlan(dir_ / "LIB/", dir_ / "SYM/", dir_ / "AUTOLOAD.GLP", error));
  EXPECT_EQ(error, "Das Gleis \"74861\" fehlt in der Bibliothek \"MC_H0\".");
  // The failed write leaves the existing output file untouched, and BuildSamplePlan adds nothing
  // to the list.
  EXPECT_EQ(ReadBytes(dir_ / "AUTOLOAD.GLP"), "old");
  OwnedList plan;
  EXPECT_FALSE(BuildSamplePlan(dir_ / "LIB/", dir_ / "SYM/", plan, error));
  EXPECT_TRUE(plan.empty());
}

}  // namespace
}  // namespace zefkon
