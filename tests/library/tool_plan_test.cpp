// The plan commands of zefkon-tool: convert, check, dump and render, with damaged input.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "app/tool_dump.h"
#include "files/archive.h"
#include "library_test_support.h"
#include "support/plan_factory.h"

namespace zefkon {
namespace {

namespace fs = std::filesystem;
using testing::ReadBytes;
using testing::ScratchFolder;
using testing::WriteBytes;

// The exit code and the captured stdout and stderr of one run.
struct ToolRun {
  int code;
  std::string out, err;
};

ToolRun Tool(const std::string& args, const ScratchFolder& dir) {
  const std::string out = dir / "stdout.txt", err = dir / "stderr.txt";
  // offscreen lets the tool's Qt parts run without a display. Leak detection is off for the child.
  const std::string command = "ASAN_OPTIONS=detect_leaks=0 QT_QPA_PLATFORM=offscreen '" + std::string(ZEFKON_TOOL) +
                              "' " + args + " >'" + out + "' 2>'" + err + "'";
  const int status = std::system(command.c_str());
  // −1 when the process did not exit normally.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadBytes(out), ReadBytes(err)};
}

// Wraps a path in single quotes for the shell.
std::string Q(const std::string& path) { return "'" + path + "'"; }

// The fixture writes a plan of six mixed objects plus a settings object, seven in all. The dump
// and salvage tests count on those seven.
class ToolPlan : public ::testing::Test {
 protected:
  void SetUp() override {
    OwnedList plan = testing::MakeMixedPlan(6);
    plan.push_back(std::make_unique<TZefSetting>());
    testing::WritePlanFile(dir / "plan.glp", plan);
  }
  ScratchFolder dir;
};

TEST_F(ToolPlan, ConvertReproducesThePlanObjectForObject) {
  const ToolRun r = Tool("convert " + Q(dir / "plan.glp") + " " + Q(dir / "copy.glp"), dir);
  ASSERT_EQ(r.code, 0) << r.err;
  OwnedList a, b;
  TZefArchive().ReadPlan(dir / "plan.glp", a);
  EXPECT_TRUE(TZefArchive().ReadPlan(dir / "copy.glp", b).clean());
  // The two plans must dump to the same JSON and the two files must have the same size, so convert
  // neither drops nor reshapes any object.
  EXPECT_EQ(DumpPlanJson(a), DumpPlanJson(b));
  EXPECT_EQ(ReadBytes(dir / "plan.glp").size(), ReadBytes(dir / "copy.glp").size());
}

TEST_F(ToolPlan, ConvertSalvagesADamagedPlanAndSaysWhatWasWrong) {
  const std::string bytes = ReadBytes(dir / "plan.glp");
  // Only the first half of the file's bytes is kept.
  WriteBytes(dir / "broken.glp", bytes.substr(0, bytes.size() / 2));
  const ToolRun r = Tool("convert " + Q(dir / "broken.glp") + " " + Q(dir / "saved.glp"), dir);
  // A damaged source still gives a written copy, but the exit code is 1 and stderr says the file
  // ends midway.
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("endet mitten"), std::string::npos) << r.err;
  OwnedList saved;
  EXPECT_TRUE(TZefArchive().ReadPlan(dir / "saved.glp", saved).clean());
  EXPECT_GT(saved.size(), 0u);
  // The salvaged copy reads clean and holds some of the seven objects, but not all of them.
  EXPECT_LT(saved.size(), 7u);
}

TEST_F(ToolPlan, ConvertThatCannotWriteLeavesTheTargetAlone) {
  WriteBytes(dir / "old.glp", "old contents");
  // Writing to /dev/full fails for lack of space. A target inside a missing folder fails too. Both
  // exit with 1.
  const ToolRun full = Tool("convert " + Q(dir / "plan.glp") + " /dev/full", dir);
  EXPECT_EQ(full.code, 1);
  EXPECT_FALSE(full.err.empty());
  const ToolRun missing = Tool("convert " + Q(dir / "plan.glp") + " " + Q(dir / "nowhere/x.glp"), dir);
  EXPECT_EQ(missing.code, 1);
  // A source that is no plan at all writes nothing over the target.
  WriteBytes(dir / "text.glp", "kein Plan");
  const ToolRun notPlan = Tool("convert " + Q(dir / "text.glp") + " " + Q(dir / "old.glp"), dir);
  EXPECT_EQ(notPlan.code, 1);
  // A source that isn't a plan fails before writing, so the old target keeps its contents.
  EXPECT_EQ(ReadBytes(dir / "old.glp"), "old contents");
}

TEST_F(ToolPlan, CheckNamesTheFaultAndItsOffset) {
  EXPECT_EQ(Tool("check " + Q(dir / "plan.glp"), dir).code, 0);
  std::string bytes = ReadBytes(dir / "plan.glp");
  bytes[8 + 81] = 10;  // the first item tag of the first track becomes a track tag
  WriteBytes(dir / "bad.glp", bytes);
  const ToolRun r = Tool("check " + Q(dir / "bad.glp"), dir);
  EXPECT_EQ(r.code, 1);
  // The offset reported is the patched index, 8 + 81 = 89.
  EXPECT_NE(r.err.find("Byte 89"), std::string::npos) << r.err;
  // A missing file is a fault with exit code 1 as well.
  EXPECT_EQ(Tool("check " + Q(dir / "missing.glp"), dir).code, 1);
}

TEST_F(ToolPlan, DumpIsJsonWithFieldsByNameAndPartnersAsPaths) {
  const ToolRun r = Tool("dump " + Q(dir / "plan.glp"), dir);
  ASSERT_EQ(r.code, 0) << r.err;
  const auto doc = nlohmann::json::parse(r.out);
  const auto& objects = doc.at("objects");
  ASSERT_EQ(objects.size(), 7u);
  EXPECT_EQ(objects[0].at("class"), "TZefStraight");
  EXPECT_EQ(objects[0].at("fields").at("Length"), 100.0);
  EXPECT_EQ(objects[1].at("class"), "TZefCurve");
  // The straight's far end is joined to the curve's first end, and the other way round.
  const auto& end = objects[0].at("items")[1].at("fields");
  // Partner is written as a path [object index, item index] and PartnerSet as [object index]. Here
  // the straight's item 1 points to object 1, item 0, and that item points back with [0, 1].
  EXPECT_EQ(end.at("Partner"), nlohmann::json::array({1, 0}));
  EXPECT_EQ(end.at("PartnerSet"), nlohmann::json::array({1}));
  EXPECT_EQ(objects[1].at("items")[0].at("fields").at("Partner"), nlohmann::json::array({0, 1}));
  // A free end has a null Partner.
  EXPECT_TRUE(objects[0].at("items")[0].at("fields").at("Partner").is_null());
  // Settings come last, at index 6 of the seven objects.
  EXPECT_EQ(objects[6].at("class"), "TZefSetting");
  EXPECT_EQ(objects[6].at("fields").at("Carried2"), 255);
}

TEST_F(ToolPlan, RenderWritesAPictureOfTheRequestedSize) {
  const ToolRun r = Tool("render " + Q(dir / "plan.glp") + " " + Q(dir / "plan.png") + " --size 320x200 --mode 0", dir);
  ASSERT_EQ(r.code, 0) << r.err;
  const std::string png = ReadBytes(dir / "plan.png");
  ASSERT_GT(png.size(), 24u);
  // Bytes 1 to 3 of a PNG file spell "PNG".
  EXPECT_EQ(png.substr(1, 3), "PNG");
  // Builds a 32-bit value from four bytes, high byte first, as PNG stores its numbers.
  const auto be32 = [&](size_t at) {
    return (static_cast<unsigned char>(png[at]) << 24) | (static_cast<unsigned char>(png[at + 1]) << 16) |
           (static_cast<unsigned char>(png[at + 2]) << 8) | static_cast<unsigned char>(png[at + 3]);
  };
  // In the PNG header, width sits at offset 16 and height at offset 20.
  EXPECT_EQ(be32(16), 320);
  EXPECT_EQ(be32(20), 200);
  // A mode the tool doesn't know is a usage error with exit code 2.
  EXPECT_EQ(Tool("render " + Q(dir / "plan.glp") + " " + Q(dir / "x.png") + " --mode 7", dir).code, 2);
}

TEST_F(ToolPlan, HelpAndUsage) {
  for (const char* cmd : {"convert", "check", "dump", "render", "mklib"}) {
    const ToolRun r = Tool(std::string(cmd) + " --help", dir);
    // --help exits with 0 and prints the usage on stdout.
    EXPECT_EQ(r.code, 0) << cmd;
    EXPECT_NE(r.out.find("Aufruf: zefkon-tool"), std::string::npos) << cmd;
  }
  EXPECT_EQ(Tool("--help", dir).code, 0);
  // An unknown command or a wrong number of arguments exits with 2.
  EXPECT_EQ(Tool("frobnicate", dir).code, 2);
  EXPECT_EQ(Tool("convert only-one-argument", dir).code, 2);
}

}  // namespace
}  // namespace zefkon
