// Boolean bytes of a plan: a true byte other than 1 read from a file is written back as it was,
// while every value the program sets is written as 0 or 1.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "files/archive.h"
#include "model/connect.h"
#include "model/tracks.h"

namespace zefkon {
namespace {

namespace fs = std::filesystem;

// A small plan with every Boolean of the format: a track's traversal mark and sleeper
// switch, and the six switches of the settings record.
OwnedList Plan() {
  OwnedList list;
  auto t = std::make_unique<TZefStraight>(100, 5, 30, 9, 16.5, 1);
  t->AddItem(std::make_unique<TZefConnect>(nullptr, 0, 0, 30, 0, nullptr));
  t->AddItem(std::make_unique<TZefConnect>(nullptr, 100, 0, 30, kPi, nullptr));
  list.push_back(std::move(t));
  list.push_back(std::make_unique<TZefSetting>());
  return list;
}

void SetAll(OwnedList& list, bool on) {
  auto* t = static_cast<TZefSet*>(list[0].get());
  t->Visited = t->NoSleepers = on;
  PlanSettings& s = static_cast<TZefSetting*>(list[1].get())->S;
  s.SnapOn = s.GridOn = s.ScreenTracking = s.UnitInch = s.DoubleClosing = s.ShowNames = on;
}

std::string Bytes(const OwnedList& list) {
  std::string out;
  TZefArchive::SerializePlan(list, out);
  return out;
}

// Where the Boolean bytes of Plan lie: the only bytes that differ between all off and all on.
std::vector<size_t> BoolOffsets(const std::string& off, const std::string& on) {
  std::vector<size_t> at;
  for (size_t i = 0; i < off.size(); ++i)
    if (off[i] != on[i]) {
      EXPECT_EQ(off[i], 0) << i;
      EXPECT_EQ(on[i], 1) << i;
      at.push_back(i);
    }
  return at;
}

// The same objects written with every Boolean off and then on.
void OffAndOn(std::string& off, std::string& on) {
  OwnedList plan = Plan();
  SetAll(plan, false);
  off = Bytes(plan);
  SetAll(plan, true);
  on = Bytes(plan);
}

// Identifiers are serial numbers of the objects, so two plans of the same content differ
// only there: the bytes a round trip may change.
std::vector<bool> IdentifierBytes() {
  OwnedList a = Plan(), b = Plan();
  SetAll(a, false);
  SetAll(b, false);
  const std::string x = Bytes(a), y = Bytes(b);
  std::vector<bool> id(x.size());
  for (size_t i = 0; i < x.size(); ++i) id[i] = x[i] != y[i];
  return id;
}

// The two plans are equal but for their identifiers.
void ExpectSameBytes(const std::string& got, const std::string& want) {
  const std::vector<bool> id = IdentifierBytes();
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i)
    if (!id[i]) {
      EXPECT_EQ(int(static_cast<unsigned char>(got[i])), int(static_cast<unsigned char>(want[i]))) << i;
    }
}

TEST(BoolBytes, ProgramWritesZeroAndOne) {
  std::string off, on;
  OffAndOn(off, on);
  ASSERT_EQ(off.size(), on.size());
  EXPECT_EQ(BoolOffsets(off, on).size(), 8u);
}

TEST(BoolBytes, OtherTrueBytesRoundTripByteForByte) {
  std::string off, odd;
  OffAndOn(off, odd);
  const std::vector<size_t> at = BoolOffsets(off, odd);
  ASSERT_EQ(at.size(), 8u);
  const unsigned char trueBytes[] = {3, 2, 255, 0x80, 7, 1, 0x10, 42};
  for (size_t i = 0; i < at.size(); ++i) odd[at[i]] = static_cast<char>(trueBytes[i]);

  // Through a file, as converting or opening and saving does.
  const fs::path dir = fs::temp_directory_path() / ("zefkon_bool_bytes_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "in.glp", std::ios::binary) << odd;
  OwnedList read;
  ASSERT_TRUE(TZefArchive().ReadPlan((dir / "in.glp").string(), read).clean());
  ASSERT_EQ(read.size(), 2u);
  auto* track = dynamic_cast<TZefSet*>(read[0].get());
  auto* setting = dynamic_cast<TZefSetting*>(read[1].get());
  ASSERT_NE(track, nullptr);
  ASSERT_NE(setting, nullptr);
  // Every non-zero byte reads as true.
  EXPECT_TRUE(track->Visited && track->NoSleepers);
  EXPECT_TRUE(setting->S.SnapOn && setting->S.GridOn && setting->S.ScreenTracking && setting->S.UnitInch &&
              setting->S.DoubleClosing && setting->S.ShowNames);
  OwnedList allOn = Plan();
  SetAll(allOn, true);
  EXPECT_TRUE(setting->S == static_cast<TZefSetting*>(allOn[1].get())->S);
  ASSERT_TRUE(TZefArchive().WritePlan((dir / "out.glp").string(), read).ok);
  std::ifstream in(dir / "out.glp", std::ios::binary);
  const std::string written{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  fs::remove_all(dir);
  ExpectSameBytes(written, odd);

  // What the program sets itself is written as 0 or 1, and only that byte changes.
  track->NoSleepers = true;
  setting->S.GridOn = false;
  std::string expected = odd;
  expected[at[1]] = 1;
  expected[at[3]] = 0;
  ExpectSameBytes(Bytes(read), expected);
}

}  // namespace
}  // namespace zefkon
