// Writes the seed corpus of the plan-reader fuzzer: small plans of every class.
#include <cstdio>
#include <fstream>
#include <string>

#include "files/archive.h"
#include "support/plan_factory.h"

using namespace zefkon;

// Serializes the list with the plan archive writer and writes the bytes in binary mode to the file
// `name` inside `dir`.
static void Save(const std::string& dir, const char* name, const OwnedList& list) {
  std::string bytes;
  TZefArchive::SerializePlan(list, bytes);
  std::ofstream(dir + "/" + name, std::ios::binary) << bytes;
}

// Takes exactly one argument, the output folder, which is not created here; any other count prints
// the usage line to stderr and exits with 2.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "Aufruf: make_seeds ORDNER\n");
    return 2;
  }
  const std::string dir = argv[1];
  // An empty list gives the seed of a plan with no objects at all.
  Save(dir, "empty.glp", {});
  Save(dir, "line.glp", testing::MakeMixedPlan(6));
  OwnedList all;
  // One object of each track class follows, built with fixed sample measures.
  all.push_back(std::make_unique<TZefCSwitch>(400, 0.3, 50, 450, 0.25, 5, 30, 9, 16.5, 1));
  all.push_back(std::make_unique<TZefCross>(200, 0.5, 5, 30, 9, 16.5, 1));
  all.push_back(std::make_unique<TZefDSwitch>(200, 400, 0.3, 5, 30, 9, 16.5, 1));
  all.push_back(std::make_unique<TZefFlexTrack>(0, 0, 0, 300, 100, 3.5, 5, 30, 9, 16.5, 1));
  auto tt = std::make_unique<TZefTurnTabel>(100, 120, 0, 5, 30, 9, 16.5, 1);
  // The turntable gets a connection item of its own, with both its references left null.
  tt->AddItem(std::make_unique<TZefConnect>(nullptr, 120, 0, 30, kPi, nullptr));
  all.push_back(std::move(tt));
  all.push_back(std::make_unique<TZefMoveTabel>(300, 200, 20, 0, 5, 30, 9, 16.5, 1));
  all.push_back(std::make_unique<TZefOwnTrack>(5, 30, 9, 16.5, 1));
  // A plain set holding one of each drawing item, so the reader meets every item record inside a
  // set.
  auto deco = std::make_unique<TZefSet>();
  std::vector<TZefPoint> pts = {{0, 0, 0}, {0, 10, 0}, {0, 10, 10}};
  deco->AddItem(std::make_unique<TZefFillPoly>(pts, 0, 255, 0, 1));
  deco->AddItem(std::make_unique<TZefFillRect>(0, 0, 0, 5, 5, 255, 0, 1));
  deco->AddItem(std::make_unique<TZefCircle>(0, 0, 0, 5, 1));
  deco->AddItem(std::make_unique<TZefLine>(0, 0, 0, 5, 5, 1));
  deco->AddItem(std::make_unique<TZefPoint>(0, 1, 1));
  deco->AddItem(std::make_unique<TZefText>("Text", 1, 1));
  deco->AddItem(std::make_unique<TZefName>("Name", 1, 1));
  deco->AddItem(std::make_unique<TZefFlexTrack>(0, 0, 0, 10, 0, kPi));
  all.push_back(std::move(deco));
  // A setting object is kept in the plan, as `FuzzPlan` takes the plan settings from such objects.
  all.push_back(std::make_unique<TZefSetting>());
  Save(dir, "every_class.glp", all);

  // Hostile plans found by hand, kept as regression inputs.
  OwnedList tiny;  // an extent of a denormal, with the grid on
  auto set = std::make_unique<TZefSet>();
  // 1e-310 lies below the smallest normal double, so this set's extent is a denormal.
  set->AddItem(std::make_unique<TZefLine>(0, 0, 0, 1e-310, 1e-310, 1));
  tiny.push_back(std::move(set));
  auto grid = std::make_unique<TZefSetting>();
  grid->S.GridOn = true;
  grid->S.GridX = grid->S.GridY = 5;
  tiny.push_back(std::move(grid));
  Save(dir, "hostile_tiny_extent.glp", tiny);
  OwnedList far;  // coordinates at the ends of the doubles, a grid of a denormal
  // Values near 1e300 and 1e-300 push the readers, renderer and bounds toward overflow and
  // underflow.
  far.push_back(std::make_unique<TZefStraight>(1e300, 5, 30, 1e-300, 16.5, 1));
  far.push_back(std::make_unique<TZefCurve>(1e-300, 1e300, 5, 30, 9, 16.5, 1));
  auto farSet = std::make_unique<TZefSet>();
  farSet->AddItem(std::make_unique<TZefLine>(0, -1e308, -1e308, 1e308, 1e308, 1));
  far.push_back(std::move(farSet));
  auto fine = std::make_unique<TZefSetting>();
  fine->S.GridOn = true;
  // A denormal grid spacing gives the drawing code a grid far finer than any pixel.
  fine->S.GridX = fine->S.GridY = 1e-310;
  far.push_back(std::move(fine));
  Save(dir, "hostile_far_and_fine.glp", far);
  return 0;
}
