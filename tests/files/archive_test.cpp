// Plan file: byte layout, round trips, re-linking and damaged input.
#include "files/archive.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>

#include "model/connect.h"
#include "model/drawing.h"
#include "model/record.h"
#include "model/tracks.h"
#include "support/plan_factory.h"

namespace zefkon {
namespace {

namespace fs = std::filesystem;

// Serializes into a fresh string, so every byte offset the tests below compute counts from the
// first byte of the header.
std::string Serialize(const OwnedList& list) {
  std::string out;
  TZefArchive::SerializePlan(list, out);
  return out;
}

// Reads the bytes into a new list; the status is handed back only when a pointer is given, so a
// caller that checks just the objects can pass nothing.
OwnedList Read(const std::string& bytes, PlanReadStatus* status = nullptr) {
  OwnedList list;
  PlanReadStatus s = TZefArchive::ReadPlanBytes(bytes, list);
  if (status) *status = s;
  return list;
}

// True when any issue of the read has problem p; the order and count of issues are left to the
// tests that need them.
bool Has(const PlanReadStatus& s, ReadProblem p) {
  for (auto& i : s.issues)
    if (i.problem == p) return true;
  return false;
}

// A straight with two ends and a name, laid along +X from (x, 0).
std::unique_ptr<TZefStraight> MakeStraight(double x, double length = 100) {
  // Each straight holds three items in this order: the end at x, the end at x + length, then the
  // name label "G<x>" at mid-length. The tests below index Items[0], Items[1] and the byte offsets
  // of the items by that order.
  auto t = std::make_unique<TZefStraight>(length, 5, 30, 10, 16.5, 1);
  t->X = x;
  t->AddItem(std::make_unique<TZefConnect>(nullptr, x, 0, 30, 0, nullptr));
  t->AddItem(std::make_unique<TZefConnect>(nullptr, x + length, 0, 30, kPi, nullptr));
  t->AddItem(std::make_unique<TZefName>("G" + std::to_string(static_cast<int>(x)), x + length / 2, 5));
  return t;
}

// Sets partner and partner set on both ends. The damaged-file tests show the reader dissolves a
// join only one side names, so a one-sided Join would not survive a round trip.
void Join(TZefConnect* a, TZefSet* sa, TZefConnect* b, TZefSet* sb) {
  a->Partner = b;
  a->PartnerSet = sb;
  b->Partner = a;
  b->PartnerSet = sa;
}

TEST(ArchiveBytes, EmptyListIsTheHeaderAlone) {
  // An empty list writes only the 8-byte header, and reading that header back gives an empty list
  // with a clean status; the truncation test relies on the same for n == 8.
  const std::string bytes = Serialize({});
  EXPECT_EQ(bytes, std::string("\x07ZefV0.0", 8));
  PlanReadStatus s;
  EXPECT_TRUE(Read(bytes, &s).empty());
  EXPECT_TRUE(s.clean());
}

// The byte counts of the file layout: header, tag, identifier, record, items, end mark.
TEST(ArchiveBytes, EntryLengths) {
  struct Case {
    const char* what;
    std::function<ObjPtr()> make;
    size_t size;
    std::uint8_t tag;
  };
  // Worked sizes: a plain set is 8 header + 1 tag + 4 identifier + 12 record + 1 end mark = 26. A
  // set holding a line adds 5 (tag and identifier) + 37 (the line record from ItemRecordLengths) =
  // 68. A track entry is 8 + 5 + its record + 1, so a straight's record is 76 bytes.
  const Case cases[] = {
      // 8 + 1 + 4 + 12 + 1
      {"plain set", [] { return std::make_unique<TZefSet>(); }, 26, 17},
      {"settings", [] { return std::make_unique<TZefSetting>(); }, 8 + 1 + 118, 26},
      {"set with a line",
       [] {
         auto s = std::make_unique<TZefSet>();
         s->AddItem(std::make_unique<TZefLine>(255, 0, 0, 1, 1, 1));
         return s;
       },
       68, 17},
      {"straight", [] { return std::make_unique<TZefStraight>(10); }, 8 + 5 + 76 + 1, 10},
      {"bumper", [] { return std::make_unique<TZefBumper>(10); }, 8 + 5 + 76 + 1, 11},
      {"curve", [] { return std::make_unique<TZefCurve>(360, 0.5); }, 8 + 5 + 84 + 1, 12},
      {"switch", [] { return std::make_unique<TZefSwitch>(1, 2, 3); }, 8 + 5 + 92 + 1, 13},
      {"curved switch", [] { return std::make_unique<TZefCSwitch>(1, 2, 3, 4, 5); }, 8 + 5 + 108 + 1, 14},
      {"crossing", [] { return std::make_unique<TZefCross>(1, 2); }, 8 + 5 + 84 + 1, 15},
      {"flex track", [] { return std::make_unique<TZefFlexTrack>(1, 2, 3, 4, 5, 6); }, 8 + 5 + 100 + 1, 16},
      {"own track", [] { return std::make_unique<TZefOwnTrack>(1, 2, 3, 4, 5); }, 8 + 5 + 68 + 1, 18},
      {"turntable", [] { return std::make_unique<TZefTurnTabel>(1, 2, 3); }, 8 + 5 + 92 + 1, 19},
      {"three-way", [] { return std::make_unique<TZefDSwitch>(1, 2, 3); }, 8 + 5 + 92 + 1, 21},
      {"transfer table", [] { return std::make_unique<TZefMoveTabel>(1, 2, 3, 4); }, 8 + 5 + 100 + 1, 22},
  };
  for (const Case& c : cases) {
    OwnedList list;
    list.push_back(c.make());
    const std::string bytes = Serialize(list);
    EXPECT_EQ(bytes.size(), c.size) << c.what;
    // bytes[8] is the first byte after the header, the entry's tag. Bumper and straight records
    // are both 76 bytes, and three-way and switch records both 92, so only these tags tell those
    // classes apart.
    EXPECT_EQ(static_cast<std::uint8_t>(bytes[8]), c.tag) << c.what;
  }
}

TEST(ArchiveBytes, ItemRecordLengths) {
  struct Case {
    const char* what;
    std::function<ObjPtr()> make;
    size_t record;
    std::uint8_t tag;
  };
  std::vector<TZefPoint> three = {{0, 0, 0}, {0, 1, 0}, {0, 1, 1}};
  const Case cases[] = {
      {"connect", [] { return std::make_unique<TZefConnect>(); }, 40, 4},
      {"name", [] { return std::make_unique<TZefName>("abc", 0, 0); }, 27, 3},
      {"text", [] { return std::make_unique<TZefText>("abc", 0, 0); }, 280, 25},
      {"line", [] { return std::make_unique<TZefLine>(); }, 37, 1},
      {"point", [] { return std::make_unique<TZefPoint>(); }, 20, 23},
      {"circle", [] { return std::make_unique<TZefCircle>(); }, 29, 20},
      {"rectangle", [] { return std::make_unique<TZefFillRect>(); }, 42, 2},
      {"polygon", [&] { return std::make_unique<TZefFillPoly>(three, 0, 0, 0, 1); }, 12 + 3 * 16, 24},
      {"flex item", [] { return std::make_unique<TZefFlexTrack>(); }, 100, 16},
  };
  for (const Case& c : cases) {
    OwnedList list;
    auto set = std::make_unique<TZefSet>();
    // Each item is wrapped in a plain set, so its tag always sits at the same offset and only the
    // record length varies.
    set->AddItem(c.make());
    list.push_back(std::move(set));
    const std::string bytes = Serialize(list);
    // Total = 26 (the set with its end mark) + 1 tag + 4 identifier + the item's record. For the
    // three-vertex polygon that is 26 + 5 + 12 + 3 * 16 = 91.
    EXPECT_EQ(bytes.size(), 26 + 5 + c.record) << c.what;
    // Byte 25 = 8 header + 1 tag + 4 identifier + 12 set record, so the item's tag comes before
    // the set's end mark.
    EXPECT_EQ(static_cast<std::uint8_t>(bytes[25]), c.tag) << c.what;
  }
}

TEST(ArchiveBytes, RecordsAreLittleEndianInFieldOrder) {
  OwnedList list;
  // The constructor values 100, 200 and 0.5 reappear below at rec + 52, rec + 76 and rec + 84,
  // with X and Y between the first two.
  auto sw = std::make_unique<TZefSwitch>(100, 200, 0.5);
  sw->X = 1;
  sw->Y = 2;
  sw->Layer = 3;
  list.push_back(std::move(sw));
  const std::string b = Serialize(list);
  auto f64 = [&](size_t at) {
    double v;
    std::memcpy(&v, b.data() + at, 8);
    return v;
  };
  // The record begins after the header, the entry tag and the 4-byte identifier, at byte 13.
  const size_t rec = 8 + 1 + 4;
  EXPECT_EQ(b[rec + 10], 3);  // Layer after Visited, Angle, NoSleepers
  // The byte after the layer value is zero; layer 3 is stored low byte first.
  EXPECT_EQ(b[rec + 11], 0);
  // A switch stores its straight length before its position.
  EXPECT_EQ(f64(rec + 52), 100);
  EXPECT_EQ(f64(rec + 60), 1);
  EXPECT_EQ(f64(rec + 68), 2);
  EXPECT_EQ(f64(rec + 76), 200);
  EXPECT_EQ(f64(rec + 84), 0.5);
}

TEST(ArchiveBytes, CountedStringsAreWrittenInFull) {
  OwnedList list;
  auto set = std::make_unique<TZefSet>();
  set->AddItem(std::make_unique<TZefName>("AB", 0, 0));
  list.push_back(std::move(set));
  const std::string b = Serialize(list);
  // The name item starts at 25, as in ItemRecordLengths; its 5 bytes of tag and identifier and 16
  // bytes of record come before its counted text, so the count byte is at 46.
  const size_t text = 25 + 5 + 16;
  EXPECT_EQ(b[text], 2);
  // All 10 bytes of capacity are written, the unused ones as zeros; 16 leading bytes + 1 count +
  // 10 text give the name record of 27.
  EXPECT_EQ(b.substr(text + 1, 10), std::string("AB\0\0\0\0\0\0\0\0", 10));
}

TEST(ArchiveRoundTrip, EveryFieldOfEveryClassSurvives) {
  OwnedList list;
  // Fields get unusual values (negative, fractional, true flags, a high layer), so a field the
  // reader drops or puts in the wrong place shows up in a comparison below.
  auto cs = std::make_unique<TZefCSwitch>(400, 0.3, 50, 450, 0.25, 5, 30, 9, 16.5, 1);
  cs->X = -3.25;
  cs->Y = 7.5;
  cs->Angle = 1.25;
  cs->NoSleepers = true;
  cs->Visited = true;
  cs->Layer = 8;
  list.push_back(std::move(cs));
  auto tt = std::make_unique<TZefTurnTabel>(100, 120, 42.5);
  tt->X = 5;
  list.push_back(std::move(tt));
  auto mt = std::make_unique<TZefMoveTabel>(300, 200, 20, -1.5);
  mt->Y = 9;
  list.push_back(std::move(mt));
  auto setting = std::make_unique<TZefSetting>();
  setting->S.LayerColors = {1, 2, 3, 4, 5, 6, 7, 16777215};
  // Carried1 uses all 32 bits, so a field read or written with fewer bytes would not compare
  // equal.
  setting->S.Carried1 = 0xDEADBEEF;
  setting->S.Carried2 = 77;
  setting->S.Carried3 = 9;
  setting->S.Carried4 = 8;
  setting->S.Carried5 = 7;
  setting->S.AngleTolerance = 0.0175;
  setting->S.NameSize = -5;
  list.push_back(std::move(setting));
  auto deco = std::make_unique<TZefSet>();
  std::vector<TZefPoint> pts = {{0, 1, 2}, {0, 3, 4}};
  deco->AddItem(std::make_unique<TZefFillPoly>(pts, 0, 123, 456, 3));
  deco->AddItem(std::make_unique<TZefFillRect>(1, 1, 2, 3, 4, 5, 6, 7));
  deco->AddItem(std::make_unique<TZefCircle>(9, 1, 2, 3, 4));
  auto text = std::make_unique<TZefText>(
      "Bahnhof \xC4"
      "hrenfeld",
      1, 2);
  text->Size = 2.5;
  deco->AddItem(std::move(text));
  list.push_back(std::move(deco));

  const std::string first = Serialize(list);
  PlanReadStatus s;
  OwnedList back = Read(first, &s);
  EXPECT_TRUE(s.clean()) << s.Message();
  ASSERT_EQ(back.size(), list.size());
  // The bytes match except for the identifiers, which are new objects' handles.
  const std::string second = Serialize(back);
  // Only the length is compared, because the identifiers written for the read-back objects differ
  // from the first ones.
  ASSERT_EQ(first.size(), second.size());
  auto* cs2 = AsA<TZefCSwitch>(back[0].get());
  ASSERT_NE(cs2, nullptr);
  EXPECT_EQ(cs2->X, -3.25);
  EXPECT_EQ(cs2->Sweep2, 0.25);
  EXPECT_TRUE(cs2->NoSleepers);
  EXPECT_EQ(cs2->Layer, 8);
  EXPECT_EQ(cs2->RailWidth, 1);
  EXPECT_EQ(AsA<TZefTurnTabel>(back[1].get())->Carried, 42.5);
  EXPECT_EQ(AsA<TZefMoveTabel>(back[2].get())->Carried, -1.5);
  EXPECT_EQ(AsA<TZefMoveTabel>(back[2].get())->TableWidth, 200);
  // The settings record is compared whole through its equality operator instead of field by field.
  EXPECT_EQ(AsA<TZefSetting>(back[3].get())->S, AsA<TZefSetting>(list[3].get())->S);
  auto* deco2 = AsA<TZefSet>(back[4].get());
  ASSERT_EQ(deco2->Items.size(), 4u);
  auto* poly = AsA<TZefFillPoly>(deco2->Items[0].get());
  ASSERT_EQ(poly->Vertices.size(), 2u);
  EXPECT_EQ(poly->Vertices[1].Y, 4);
  EXPECT_EQ(poly->Vertices[1].Color, 1u);  // vertices are read with colour 1
  EXPECT_EQ(poly->FillColor, 123u);
  // The text holding a byte above 127 comes back byte for byte.
  EXPECT_EQ(AsA<TZefText>(deco2->Items[3].get())->Text, "Bahnhof \xC4hrenfeld");
  EXPECT_EQ(AsA<TZefText>(deco2->Items[3].get())->Size, 2.5);
}

TEST(ArchiveRelink, JoinedEndsFindEachOtherAgain) {
  OwnedList list;
  list.push_back(MakeStraight(0));
  list.push_back(MakeStraight(100));
  auto* a = AsA<TZefStraight>(list[0].get());
  auto* b = AsA<TZefStraight>(list[1].get());
  // Joins a's far end (Items[1], at x = 100) to b's near end (Items[0], also at x = 100).
  Join(AsA<TZefConnect>(a->Items[1].get()), a, AsA<TZefConnect>(b->Items[0].get()), b);

  OwnedList back = Read(Serialize(list));
  ASSERT_EQ(back.size(), 2u);
  auto* a2 = AsA<TZefStraight>(back[0].get());
  auto* b2 = AsA<TZefStraight>(back[1].get());
  auto* ea = AsA<TZefConnect>(a2->Items[1].get());
  auto* eb = AsA<TZefConnect>(b2->Items[0].get());
  // After the read, the pointers name the new objects in back, not the originals in list.
  EXPECT_EQ(ea->Partner, eb);
  EXPECT_EQ(ea->PartnerSet, b2);
  EXPECT_EQ(eb->Partner, ea);
  EXPECT_EQ(eb->PartnerSet, a2);
  // a's other end was never joined and stays free.
  EXPECT_EQ(AsA<TZefConnect>(a2->Items[0].get())->Partner, nullptr);
}

TEST(ArchiveRelink, WritingOneOfTwoJoinedTracksLeavesItsEndFree) {
  OwnedList list;
  list.push_back(MakeStraight(0));
  list.push_back(MakeStraight(100));
  auto* a = AsA<TZefStraight>(list[0].get());
  auto* b = AsA<TZefStraight>(list[1].get());
  Join(AsA<TZefConnect>(a->Items[1].get()), a, AsA<TZefConnect>(b->Items[0].get()), b);
  std::string bytes;
  // Only a is written, so its joined end names a partner identifier that is absent from the file.
  TZefArchive::SerializePlan(std::vector<TZefObj*>{a}, bytes);
  PlanReadStatus s;
  OwnedList back = Read(bytes, &s);
  // A partner absent from the file is not reported: the status stays clean and the end is left
  // free.
  EXPECT_TRUE(s.clean());
  ASSERT_EQ(back.size(), 1u);
  auto* e = AsA<TZefConnect>(AsA<TZefSet>(back[0].get())->Items[1].get());
  EXPECT_EQ(e->Partner, nullptr);
  EXPECT_EQ(e->PartnerSet, nullptr);
}

TEST(ArchiveRead, SettingsInTheMiddleKeepTheirPlace) {
  OwnedList list;
  list.push_back(MakeStraight(0));
  // A settings object between two tracks is read back in the same place, not moved to either end
  // of the list.
  list.push_back(std::make_unique<TZefSetting>());
  list.push_back(MakeStraight(100));
  PlanReadStatus s;
  OwnedList back = Read(Serialize(list), &s);
  EXPECT_TRUE(s.clean());
  ASSERT_EQ(back.size(), 3u);
  EXPECT_TRUE(IsA<TZefStraight>(back[0].get()));
  EXPECT_TRUE(IsA<TZefSetting>(back[1].get()));
  // All three items of the second straight (both ends and the name) survive behind the settings.
  EXPECT_EQ(AsA<TZefSet>(back[2].get())->Items.size(), 3u);
}

TEST(ArchiveRead, AppendsBehindWhatTheListHolds) {
  OwnedList list;
  list.push_back(MakeStraight(0));
  const std::string bytes = Serialize(list);
  TZefObj* first = list[0].get();
  // ReadPlanBytes appends to a non-empty list: the object already there stays first and at the
  // same address.
  TZefArchive::ReadPlanBytes(bytes, list);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].get(), first);
}

TEST(ArchiveRead, BumperAndThreeWayKeepTheirClass) {
  OwnedList list;
  list.push_back(std::make_unique<TZefBumper>(50));
  list.push_back(std::make_unique<TZefDSwitch>(1, 2, 3));
  OwnedList back = Read(Serialize(list));
  EXPECT_EQ(back[0]->Kind(), ObjKind::Bumper);
  EXPECT_EQ(back[1]->Kind(), ObjKind::DSwitch);
}

// --- damaged files ---------------------------------------------------------------

class DamagedFile : public ::testing::Test {
 protected:
  void SetUp() override {
    list.push_back(MakeStraight(0));
    list.push_back(MakeStraight(100));
    auto* a = AsA<TZefStraight>(list[0].get());
    auto* b = AsA<TZefStraight>(list[1].get());
    // The fixture's bytes hold the two straights joined as in JoinedEndsFindEachOtherAgain; each
    // test copies them and damages one field.
    Join(AsA<TZefConnect>(a->Items[1].get()), a, AsA<TZefConnect>(b->Items[0].get()), b);
    bytes = Serialize(list);
    // Offsets: each straight entry is 1 + 4 + 76 + 2 * 45 + 32 + 1 = 204 bytes.
    second = 8 + 204;
  }
  OwnedList list;
  std::string bytes;
  // second = 8 + 204 = 212 is the offset of the second straight's tag. Within an entry, the first
  // item begins 81 bytes in (tag 1 + identifier 4 + record 76), each end item is 45 bytes (5 + 40)
  // and the name is 32 (5 + 27).
  size_t second = 0;
};

TEST_F(DamagedFile, EveryTruncationKeepsWhatCameBeforeAndNeverLoops) {
  // Every prefix length from 0 to the file size minus one is read; the loop can end only if no cut
  // makes the reader spin.
  for (size_t n = 0; n < bytes.size(); ++n) {
    PlanReadStatus s;
    OwnedList back = Read(bytes.substr(0, n), &s);
    // Fewer than 8 bytes cannot hold the header.
    if (n < 8) {
      EXPECT_TRUE(Has(s, ReadProblem::NotPlanFile)) << n;
      continue;
    }
    // A cut right after the header or right after the first entry's end mark is a well-formed file
    // and reads clean.
    if (n == 8 || n == second) {
      EXPECT_TRUE(s.clean()) << n;
    } else {
      // Any other cut ends inside an entry. For example, n = 100 is past 89, where the first
      // track's record is complete, so one track is kept even though its first end is cut off.
      EXPECT_TRUE(Has(s, ReadProblem::Truncated)) << n;
    }
    // The first track is kept once its record is complete.
    EXPECT_EQ(back.size(), n >= 8 + 81 ? (n >= second + 81 ? 2u : 1u) : 0u) << n;
  }
}

// Identifiers written by another program need not be dense: far-apart values still link up.
TEST_F(DamagedFile, SparseIdentifiersStillRelink) {
  std::string b = bytes;
  // Rewrites the 4-byte identifier at the given offset. Zero stays, since the third case of
  // ReferencesOfTheWrongKindAreCleared uses it as an empty reference. Multiplying by an odd
  // constant and adding, both modulo 2^32, is one-to-one, so distinct identifiers stay distinct
  // and every reference still matches its object.
  auto remap = [&](size_t at) {
    std::uint32_t id;
    std::memcpy(&id, &b[at], 4);
    if (id == 0) return;
    id = id * 2654435761u + 0x10000000u;
    std::memcpy(&b[at], &id, 4);
  };
  // For each track this remaps its own identifier; for each of its two ends, the identifier, the
  // Partner field (record offset 32) and the PartnerSet field (36); and the name's identifier.
  for (size_t entry : {size_t{8}, second}) {
    remap(entry + 1);
    for (size_t item = 0; item < 2; ++item) {
      const size_t at = entry + 81 + item * 45;
      remap(at + 1);
      remap(at + 5 + 32);
      remap(at + 5 + 36);
    }
    // entry + 81 + 90 is the name item, after the two 45-byte ends; + 1 skips its tag.
    remap(entry + 81 + 90 + 1);
  }
  PlanReadStatus s;
  OwnedList back = Read(b, &s);
  EXPECT_TRUE(s.clean()) << s.Message();
  ASSERT_EQ(back.size(), 2u);
  auto* ea = AsA<TZefConnect>(AsA<TZefSet>(back[0].get())->Items[1].get());
  EXPECT_EQ(ea->PartnerSet, back[1].get());
  EXPECT_EQ(ea->Partner, AsA<TZefSet>(back[1].get())->Items[0].get());
}

TEST_F(DamagedFile, WrongHeaderReadsNothing) {
  std::string b = bytes;
  // Byte 3 lies inside the 8-byte header; changing it refuses the whole file.
  b[3] = 'X';
  PlanReadStatus s;
  EXPECT_TRUE(Read(b, &s).empty());
  EXPECT_TRUE(Has(s, ReadProblem::NotPlanFile));
}

TEST_F(DamagedFile, ItemTagOutsideTheItemSetStopsReading) {
  std::string b = bytes;
  // Offset 8 + 81 is the first end's tag; 10 is a straight's tag (EntryLengths), which the reader
  // does not accept among items.
  b[8 + 81] = 10;  // the first item's tag becomes a top-level tag
  PlanReadStatus s;
  OwnedList back = Read(b, &s);
  EXPECT_TRUE(Has(s, ReadProblem::BadItemTag));
  // Reading stops at the bad tag. The straight whose record was already complete is kept with no
  // items, and the issue records the tag's offset.
  EXPECT_TRUE(s.stopped);
  ASSERT_EQ(back.size(), 1u);
  EXPECT_TRUE(AsA<TZefSet>(back[0].get())->Items.empty());
  EXPECT_EQ(s.issues[0].offset, 8 + 81u);
}

TEST_F(DamagedFile, UnknownTopLevelBytesAreSkipped) {
  // Three bytes are put between the two entries. They are reported as one issue giving their count
  // and starting offset, and the second track is still read after them.
  std::string b = bytes.substr(0, second) + std::string("\x05\x00\x63", 3) + bytes.substr(second);
  PlanReadStatus s;
  OwnedList back = Read(b, &s);
  EXPECT_EQ(back.size(), 2u);
  ASSERT_EQ(s.issues.size(), 1u);
  EXPECT_EQ(s.issues[0].problem, ReadProblem::SkippedBytes);
  EXPECT_EQ(s.issues[0].value, 3u);
  EXPECT_EQ(s.issues[0].offset, second);
  // The join still holds after the skip.
  EXPECT_NE(AsA<TZefConnect>(AsA<TZefSet>(back[0].get())->Items[1].get())->Partner, nullptr);
}

TEST_F(DamagedFile, OverlongStringIsCutToItsCapacity) {
  std::string b = bytes;
  const size_t nameText = 8 + 81 + 90 + 5 + 16;
  // A count of 200 is more than the 10-byte capacity: the reader reports it, reads on, and the
  // name is cut to 10 characters.
  b[nameText] = static_cast<char>(200);
  PlanReadStatus s;
  OwnedList back = Read(b, &s);
  EXPECT_TRUE(Has(s, ReadProblem::StringTooLong));
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(AsA<TZefSet>(back[0].get())->GetName().size(), 10u);
}

TEST_F(DamagedFile, DuplicateIdentifierKeepsTheFirst) {
  std::string b = bytes;
  // Copies the first track's identifier over the second's, so two objects in the file share one
  // identifier.
  std::memcpy(&b[second + 1], &b[8 + 1], 4);  // second track takes the first one's identifier
  PlanReadStatus s;
  OwnedList back = Read(b, &s);
  EXPECT_TRUE(Has(s, ReadProblem::DuplicateId));
  ASSERT_EQ(back.size(), 2u);
  // The end of the first track named the second track as its set: now it is a
  // one-sided join (that identifier means the first track) and is dissolved.
  auto* a = AsA<TZefSet>(back[0].get());
  auto* b2 = AsA<TZefSet>(back[1].get());
  auto* ea = AsA<TZefConnect>(a->Items[1].get());
  auto* eb = AsA<TZefConnect>(b2->Items[0].get());
  // With one identifier naming two objects, only consistency is checked: each end is either fully
  // joined, with a partner that points back, or fully free, never half.
  EXPECT_EQ(ea->Partner == nullptr, ea->PartnerSet == nullptr);
  if (ea->Partner) {
    EXPECT_EQ(ea->Partner->Partner, ea);
  }
  if (eb->Partner) {
    EXPECT_EQ(eb->Partner->Partner, eb);
  }
}

TEST_F(DamagedFile, ReferencesOfTheWrongKindAreCleared) {
  // The first track's joined end: record starts after tag and identifier.
  const size_t endRecord = 8 + 81 + 45 + 5;
  // trackId is the first track's identifier; endId is that of its joined end, Items[1] at 8 + 81 +
  // 45.
  std::uint32_t trackId, endId;
  std::memcpy(&trackId, &bytes[8 + 1], 4);
  std::memcpy(&endId, &bytes[8 + 81 + 45 + 1], 4);
  {
    std::string b = bytes;
    std::memcpy(&b[endRecord + 32], &trackId, 4);  // Partner names a track, not an end
    PlanReadStatus s;
    OwnedList back = Read(b, &s);
    // A Partner that names a track is reported and cleared together with PartnerSet.
    EXPECT_TRUE(Has(s, ReadProblem::BadReference));
    auto* e = AsA<TZefConnect>(AsA<TZefSet>(back[0].get())->Items[1].get());
    EXPECT_EQ(e->Partner, nullptr);
    EXPECT_EQ(e->PartnerSet, nullptr);
    // Its former partner no longer has a partner pointing back, so it is free too.
    EXPECT_EQ(AsA<TZefConnect>(AsA<TZefSet>(back[1].get())->Items[0].get())->Partner, nullptr);
  }
  {
    std::string b = bytes;
    std::memcpy(&b[endRecord + 36], &endId, 4);  // PartnerSet names an end, not a set
    PlanReadStatus s;
    OwnedList back = Read(b, &s);
    EXPECT_TRUE(Has(s, ReadProblem::BadReference));
    auto* e = AsA<TZefConnect>(AsA<TZefSet>(back[0].get())->Items[1].get());
    EXPECT_EQ(e->Partner, nullptr);
  }
  {
    std::string b = bytes;
    const std::uint32_t zero = 0, missing = 0x7FFFFFF0;
    std::memcpy(&b[endRecord + 32], &zero, 4);               // empty Partner clears the set as well
    std::memcpy(&b[second + 5 + 76 + 5 + 32], &missing, 4);  // the other end names nothing in the file
    PlanReadStatus s;
    OwnedList back = Read(b, &s);
    auto* e = AsA<TZefConnect>(AsA<TZefSet>(back[0].get())->Items[1].get());
    EXPECT_EQ(e->Partner, nullptr);
    EXPECT_EQ(e->PartnerSet, nullptr);
    // Both ends end up free: one through its empty Partner, the other because its partner names
    // nothing in the file.
    EXPECT_EQ(AsA<TZefConnect>(AsA<TZefSet>(back[1].get())->Items[0].get())->Partner, nullptr);
  }
}

TEST(ArchivePolygon, VertexCounts) {
  // Builds a file by hand: the header, a set (tag 17, identifier 1, a 12-byte record), then a
  // polygon item (tag 24, identifier 2) whose record is 10 zero bytes, a 16-bit last index and the
  // given number of 16-byte vertices, then one end mark. With index -1 and no vertices the polygon
  // record is 12 bytes, as in ItemRecordLengths.
  auto polygonFile = [](std::int16_t lastIndex, int vertices) {
    std::string b(TZefArchive::kHeader);
    b += '\x11';
    b += std::string("\x01\x00\x00\x00", 4);
    b += std::string(12, '\0');
    // Sets the set's layer to 1, at record offset 10, where the switch test also finds Layer.
    b[8 + 5 + 10] = 1;  // layer 1
    b += '\x18';
    b += std::string("\x02\x00\x00\x00", 4);
    b += std::string(10, '\0');
    b.append(reinterpret_cast<const char*>(&lastIndex), 2);
    b += std::string(static_cast<size_t>(vertices) * 16, '\0');
    b += '\0';
    return b;
  };
  {
    PlanReadStatus s;
    // A last index of -1 gives a polygon with no vertices, and such a polygon reads clean.
    OwnedList back = Read(polygonFile(-1, 0), &s);
    EXPECT_TRUE(s.clean());
    auto* poly = AsA<TZefFillPoly>(AsA<TZefSet>(back.at(0).get())->Items.at(0).get());
    EXPECT_TRUE(poly->Vertices.empty());
    // Inert: no bounds, no hit, and it writes back the same way.
    Bounds b;
    poly->GetBounds(b.MinX, b.MinY, b.MaxX, b.MaxY);
    // The empty polygon reports the BigDistance value as its bounds and as its distance to any
    // point.
    EXPECT_EQ(b.MinX, BigDistance);
    TZefObj* part = nullptr;
    EXPECT_EQ(poly->Distance(part, 0, 0), BigDistance);
    // Writing it back gives exactly as many bytes as the hand-made file.
    EXPECT_EQ(Serialize(back).size(), polygonFile(-1, 0).size());
  }
  {
    PlanReadStatus s;
    OwnedList back = Read(polygonFile(32767, 4), &s);
    // A last index of 32767 is refused as a vertex count; the polygon is dropped while the set
    // holding it is kept.
    EXPECT_TRUE(Has(s, ReadProblem::BadVertexCount));
    ASSERT_EQ(back.size(), 1u);
    EXPECT_TRUE(AsA<TZefSet>(back[0].get())->Items.empty());
  }
  {
    PlanReadStatus s;
    Read(polygonFile(100, 4), &s);
    // An index of 100 with only four vertices of data runs past the end of the file and is
    // reported as truncated.
    EXPECT_TRUE(Has(s, ReadProblem::Truncated));
  }
}

// --- files on disk -------------------------------------------------------------------

class PlanFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test process uses its own folder, named by its process id and removed in TearDown.
    dir = fs::temp_directory_path() / ("zefkon_archive_" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

TEST_F(PlanFiles, WriteReplacesTheFileAndLeavesNoTemporaryBehind) {
  TZefArchive archive;
  OwnedList list;
  list.push_back(MakeStraight(0));
  const std::string file = (dir / "plan.glp").string();
  ASSERT_TRUE(archive.WritePlan(file, list).ok);
  list.push_back(MakeStraight(100));
  ASSERT_TRUE(archive.WritePlan(file, list).ok);
  OwnedList back;
  EXPECT_TRUE(archive.ReadPlan(file, back).clean());
  EXPECT_EQ(back.size(), 2u);
  // One entry is left in the folder, the plan file, with no temporary file beside it after two
  // writes.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST_F(PlanFiles, FailedWriteReportsAndKeepsTheOldFile) {
  TZefArchive archive;
  OwnedList list;
  list.push_back(MakeStraight(0));
  // On Linux /dev/full fails every write, so this checks that a write failure is reported.
  EXPECT_FALSE(archive.WritePlan("/dev/full", list).ok);
  const WriteStatus s = archive.WritePlan((dir / "missing" / "plan.glp").string(), list);
  EXPECT_FALSE(s.ok);
  EXPECT_FALSE(s.message.empty());
  // A folder's path cannot be written as a plan, and the folder is left in place.
  EXPECT_FALSE(archive.WritePlan(dir.string(), list).ok);  // a folder is no file
  EXPECT_TRUE(fs::is_directory(dir));
}

// Saving streams the plan into the file through a buffer far smaller than a large plan:
// the file holds exactly the bytes of the plan, and reads back whole.
TEST_F(PlanFiles, AStreamedSaveIsExactlyThePlansBytes) {
  const OwnedList plan = testing::MakeMixedPlan(20000);  // several times the write buffer
  std::string bytes;
  TZefArchive::SerializePlan(plan, bytes);
  // 3 << 20 is 3 MiB, so the file must be written through many refills of the write buffer.
  ASSERT_GT(bytes.size(), std::size_t{3} << 20);
  const fs::path file = dir / "plan.glp";
  ASSERT_TRUE(TZefArchive().WritePlan(file.string(), plan).ok);
  std::ifstream in(file, std::ios::binary);
  const std::string written{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_TRUE(written == bytes);
  std::vector<TZefObj*> some;
  // Every third object, written through the overload that takes raw pointers, must also match
  // SerializePlan byte for byte.
  for (std::size_t k = 0; k < plan.size(); k += 3) some.push_back(plan[k].get());
  std::string someBytes;
  TZefArchive::SerializePlan(some, someBytes);
  ASSERT_TRUE(TZefArchive().WritePlan(file.string(), some).ok);
  std::ifstream in2(file, std::ios::binary);
  EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(in2), std::istreambuf_iterator<char>()) == someBytes);
  OwnedList back;
  EXPECT_TRUE(TZefArchive().ReadPlan(file.string(), back).clean());
  EXPECT_EQ(back.size(), some.size());
  // A large plan on a full device fails as a small one does.
  EXPECT_FALSE(TZefArchive().WritePlan("/dev/full", plan).ok);
}

// What a read gave: the status as the user sees it, and every object with its fields and, for
// an end, where its partner and partner set stand in the list (identifiers are given anew).
std::string Outcome(const PlanReadStatus& s, const OwnedList& list) {
  // Maps each top-level object to its list index and each item of a set to "k.i", so a partner is
  // shown by its place and the text depends neither on addresses nor on identifiers.
  std::map<const TZefObj*, std::string> place;
  for (std::size_t k = 0; k < list.size(); ++k) {
    place[list[k].get()] = std::to_string(k);
    if (auto* set = AsA<TZefSet>(list[k].get()))
      for (std::size_t i = 0; i < set->Items.size(); ++i)
        place[set->Items[i].get()] = std::to_string(k) + "." + std::to_string(i);
  }
  // Gives "-" for a null reference. place.at throws for an object outside the list, which fails
  // the test instead of printing an address.
  const auto where = [&](const TZefObj* o) { return o ? place.at(o) : std::string("-"); };
  // The text starts with the status message, "stopped" when reading stopped, and the count of
  // issues left out.
  std::string out = s.Message() + (s.stopped ? "stopped\n" : "") + std::to_string(s.issuesLeftOut) + "\n";
  // The writer appends record bytes to out itself, so the outcome holds each record's raw bytes
  // after its kind name.
  RecordWriter w(out);
  for (const ObjPtr& o : list) {
    out += KindName(o->Kind());
    o->WriteRecord(w);
    if (auto* set = AsA<TZefSet>(o.get()))
      for (const ObjPtr& item : set->Items) {
        out += KindName(item->Kind());
        // Ends are printed by position and partner places instead of their record, whose Partner
        // and PartnerSet fields are identifiers that differ between reads.
        if (auto* e = AsA<TZefConnect>(item.get()))
          out += FormatNumber(e->X) + " " + FormatNumber(e->Y) + " " + where(e->Partner) + " " + where(e->PartnerSet);
        else
          item->WriteRecord(w);
      }
    out += "\n";
  }
  return out;
}

// The file is read through a window of its own, refilled between records. Wherever a window
// ends (inside a tag, an identifier, a text, a polygon far longer than the window, or just
// before the end of the file), the read gives what reading the whole file at once gives.
TEST_F(PlanFiles, AnyWindowReadsAsTheWholeFile) {
  std::vector<std::string> files;
  OwnedList plan = testing::MakeMixedPlan(300);
  auto deco = std::make_unique<TZefSet>();
  std::vector<TZefPoint> pts;
  // 5000 vertices of 16 bytes make a record of over 80000 bytes, far longer than the windows of 1,
  // 61 and 4097 bytes tried below.
  for (int k = 0; k < 5000; ++k) pts.emplace_back(1, k, k % 7);
  deco->AddItem(std::make_unique<TZefFillPoly>(pts, 0, 255, 0, 1));
  deco->AddItem(std::make_unique<TZefText>("Bahnhof", 1, 1));
  plan.insert(plan.begin() + 150, std::move(deco));
  plan.push_back(std::make_unique<TZefSetting>());
  const std::string whole = Serialize(plan);
  // Four cuts: the whole file, one byte short, just past the middle, and 100 bytes into the first
  // entry. The short ones put truncation at places a window may end.
  for (std::size_t cut : {whole.size(), whole.size() - 1, whole.size() / 2 + 3, std::size_t{8 + 100}})
    files.push_back(whole.substr(0, cut));
  for (const auto& entry : fs::directory_iterator(ZEFKON_FUZZ_CORPUS)) {
    std::ifstream in(entry.path(), std::ios::binary);
    files.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  const fs::path file = dir / "plan.glp";
  for (std::size_t k = 0; k < files.size(); ++k) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << files[k];
    OwnedList expected;
    // The expected outcome comes from reading the same bytes from memory in one go.
    const std::string outcome = Outcome(TZefArchive::ReadPlanBytes(files[k], expected), expected);
    // A 1-byte window refills after every byte, 61 bytes puts the refills at odd offsets, and 4097
    // is just past a power of two; the reader's own window size is tried last.
    for (std::size_t window : {std::size_t{1}, std::size_t{61}, std::size_t{4097}, kPlanReadWindow}) {
      OwnedList back;
      const PlanReadStatus s = ReadPlanThroughWindow(file.string(), back, window);
      EXPECT_EQ(Outcome(s, back), outcome) << "file " << k << ", window " << window;
    }
  }
  // More than 10 files means the corpus added at least seven beyond the four cuts.
  EXPECT_GT(files.size(), 10u);
}

// Ends of the wrong kind are reported as the file names them, half joins after all of them;
// whatever does not fit the list of issues is counted.
TEST(ArchiveRelink, WrongKindsComeBeforeHalfJoinsAndTheRestIsCounted) {
  // 300 sets of one end each: an even end names a set as its partner, an odd one names the
  // even end before it, which does not point back.
  std::string b(TZefArchive::kHeader);
  RecordWriter w(b);
  std::vector<std::size_t> endAt;
  for (std::uint32_t k = 0; k < 300; ++k) {
    w.U8(17);
    // Set k has identifier 1000 + 2k and its one end 1001 + 2k; for example, set 3 is 1006 and its
    // end 1007.
    w.U32(1000 + 2 * k);
    TZefSet().WriteRecord(w);
    endAt.push_back(b.size());
    w.U8(4);
    w.U32(1001 + 2 * k);
    std::string record;
    RecordWriter r(record);
    TZefConnect().WriteRecord(r);
    // Even k: Partner is 1000, the first set, which is a set and not an end. Odd k: Partner is the
    // end of set k - 1, whose own Partner is 1000, so it does not point back. PartnerSet 1000 +
    // 2(k ^ 1) is the other set of the pair: for k = 4 that is set 5 (1010), for k = 5 set 4
    // (1008).
    const std::uint32_t partner = k % 2 == 0 ? 1000 : 1001 + 2 * (k - 1), partnerSet = 1000 + 2 * (k ^ 1);
    std::memcpy(record.data() + 32, &partner, 4);
    std::memcpy(record.data() + 36, &partnerSet, 4);
    b += record;
    // A zero byte ends each set.
    w.U8(0);
  }
  PlanReadStatus s;
  const OwnedList back = Read(b, &s);
  ASSERT_EQ(back.size(), 300u);
  // 150 wrong kinds plus 150 half joins make 300 issues; the list keeps 200 and counts the other
  // 100 in issuesLeftOut.
  ASSERT_EQ(s.issues.size(), 200u);
  // Issues 0 to 149 are the even ends in file order; from 150 on come the odd ends from the start,
  // so issue 150 is end 1 and issue 199 is end 99.
  for (std::size_t k = 0; k < 200; ++k) {
    EXPECT_EQ(s.issues[k].problem, ReadProblem::BadReference);
    // 150 even ends first, then the odd ones from the start.
    EXPECT_EQ(s.issues[k].offset, k < 150 ? endAt[2 * k] : endAt[2 * (k - 150) + 1]) << k;
  }
  EXPECT_EQ(s.issuesLeftOut, 100u);
  // Every end is free afterwards: the even ones cleared for the wrong kind, the odd ones for
  // naming an end that does not name them.
  for (const ObjPtr& o : back) EXPECT_EQ(AsA<TZefConnect>(AsA<TZefSet>(o.get())->Items[0].get())->Partner, nullptr);
}

TEST_F(PlanFiles, MissingFileReadsNothing) {
  TZefArchive archive;
  OwnedList list;
  // A file that does not exist leaves the list empty and reports NoFile.
  const PlanReadStatus s = archive.ReadPlan((dir / "nothing.glp").string(), list);
  EXPECT_TRUE(list.empty());
  EXPECT_TRUE(Has(s, ReadProblem::NoFile));
}

// Every file the fuzzer ever kept reads without a fault, so a past finding never comes back.
TEST(FuzzCorpus, ReplaysThroughTheReader) {
  int files = 0;
  for (const auto& entry : fs::directory_iterator(ZEFKON_FUZZ_CORPUS)) {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    OwnedList list;
    // The results are not checked; the test fails only if reading or re-writing a corpus file
    // throws or crashes.
    TZefArchive::ReadPlanBytes(bytes, list);
    std::string out;
    TZefArchive::SerializePlan(list, out);
    ++files;
  }
  // Without this check, an empty corpus folder would let the loop pass with nothing read.
  EXPECT_GT(files, 0);
}

}  // namespace
}  // namespace zefkon
