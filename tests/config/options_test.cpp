// Tests of the options dialog's fields: how settings are shown and how typed texts come back.
#include "config/options.h"

#include <gtest/gtest.h>

#include <functional>
#include <numbers>
#include <string>

namespace zefkon {
namespace {

// Settings hold angles in radians while the fields show degrees; this factor converts degrees to
// radians.
constexpr double kDegree = std::numbers::pi / 180.0;

ZefSettings SampleSettings(bool inch) {
  ZefSettings s;
  s.TrackLibraryDir = "/opt/zefkon/LIB/";
  s.SymbolLibraryDir = "/opt/zefkon/SYM/";
  s.DataDir = "/home/anna/Pläne/";
  s.DrawMode = 1;
  s.ScreenTracking = false;
  s.SnapOn = true;
  s.GridOn = false;
  s.ShowNames = true;
  s.DoubleClosing = true;
  s.NameSize = 4;
  s.UnitInch = inch;
  s.GridX = inch ? 25.4 : 10.0;
  s.GridY = inch ? 12.7 : 7.5;
  s.LengthTolerance = inch ? 50.8 : 2.0;
  s.CrossTolerance = inch ? 6.35 : 3.25;
  s.TextSize = 1.5;
  s.AngleTolerance = 2 * kDegree;
  return s;
}

// The fields show numbers as a person reads them, with the decimal comma.
TEST(OptionFields, FillShowsEveryFieldInItsFormat) {
  // On/off choices become list indexes with 0 for on and 1 for off. So ScreenTracking false gives
  // 1 and SnapOn true gives 0.
  OptionFields mm = FillOptionFields(SampleSettings(false));
  OptionFields expected;
  expected.TrackLibraryDir = "/opt/zefkon/LIB/";
  expected.SymbolLibraryDir = "/opt/zefkon/SYM/";
  expected.DataDir = "/home/anna/Pläne/";
  expected.DrawMode = 1;
  expected.ScreenTracking = 1;
  expected.Snap = 0;
  expected.Grid = 1;
  expected.ShowNames = 0;
  expected.DoubleClosing = 0;
  // The name-size list starts at size 1, so the stored size 4 shows as index 3.
  expected.NameSize = 3;
  expected.Unit = 0;
  // Millimetre values get two decimals and are padded to five characters: "10,00" but " 7,50".
  expected.GridX = "10,00";
  expected.GridY = " 7,50";
  expected.LengthTolerance = " 2,00";
  expected.CrossTolerance = " 3,25";
  expected.TextSize = " 1,50";
  expected.AngleTolerance = " 2,00";
  EXPECT_EQ(mm, expected);

  // Inches: the four lengths change unit and precision; text size and angle do not.
  OptionFields inch = FillOptionFields(SampleSettings(true));
  // In inches each of the four lengths is divided by 25.4 and shown with three decimals; the
  // expected texts are otherwise unchanged.
  expected.Unit = 1;
  expected.GridX = "1,000";
  expected.GridY = "0,500";
  expected.LengthTolerance = "2,000";
  expected.CrossTolerance = "0,250";
  EXPECT_EQ(inch, expected);
}

TEST(OptionFields, FillFormatsSingleValues) {
  struct Case {
    const char* what;
    std::function<void(ZefSettings&)> set;
    std::function<std::string(const OptionFields&)> shown;
    std::string expected;
  };
  const Case cases[] = {
      {"one degree, right-aligned", [](ZefSettings& s) { s.AngleTolerance = 0.0174533; },
       [](const OptionFields& f) { return f.AngleTolerance; }, " 1,00"},
      {"25.4 mm in inches", [](ZefSettings& s) { s.UnitInch = true, s.GridX = 25.4; },
       [](const OptionFields& f) { return f.GridX; }, "1,000"},
      {"long inch value takes more room", [](ZefSettings& s) { s.UnitInch = true, s.GridY = 2540; },
       [](const OptionFields& f) { return f.GridY; }, "100,000"},
      {"long mm value takes more room", [](ZefSettings& s) { s.LengthTolerance = 123.456; },
       [](const OptionFields& f) { return f.LengthTolerance; }, "123,46"},
      {"default text size", [](ZefSettings&) {}, [](const OptionFields& f) { return f.TextSize; }, " 1,00"},
  };
  for (const Case& c : cases) {
    ZefSettings s;
    c.set(s);
    EXPECT_EQ(c.shown(FillOptionFields(s)), c.expected) << c.what;
  }
}

// Stored sizes 1 to 10 map to indexes 0 to 9. Any other size gives index -1, and taking over index
// -1 stores 0, not the old size.
TEST(OptionFields, NameSizeOutsideTheListShowsNoSelectionAndStoresZero) {
  struct Case {
    std::int16_t stored;
    int index;
    std::int16_t after;
  };
  for (const Case c : {Case{0, -1, 0}, Case{11, -1, 0}, Case{-3, -1, 0}, Case{1, 0, 1}, Case{10, 9, 10}}) {
    ZefSettings s;
    s.NameSize = c.stored;
    OptionFields f = FillOptionFields(s);
    EXPECT_EQ(f.NameSize, c.index) << c.stored;
    TakeOverOptionFields(f, s);
    EXPECT_EQ(s.NameSize, c.after) << c.stored;
  }
}

// Filling and then taking over must give back equal settings. This requires the shown precision to
// keep every sample value, for example 6.35 mm as 0,250 inch.
TEST(OptionFields, OkWithoutEditingKeepsEverySetting) {
  for (bool inch : {false, true}) {
    const ZefSettings before = SampleSettings(inch);
    ZefSettings after = before;
    TakeOverOptionFields(FillOptionFields(before), after);
    EXPECT_EQ(after, before) << (inch ? "inch" : "mm");
  }
  // The program's own start values survive as well.
  ZefSettings defaults;
  ZefSettings after;
  TakeOverOptionFields(FillOptionFields(defaults), after);
  EXPECT_EQ(after, defaults);
}

// Typed lengths in inch mode are multiplied by 25.4 (0.500 gives 12.7, 0,25 gives 6.35). Text size
// is taken as typed, and the angle goes from degrees to radians. An empty field or a non-number
// stores 0, and blanks and a sign are accepted.
TEST(OptionFields, TypedTextsAreTakenOver) {
  struct Case {
    const char* what;
    bool inch;
    std::function<void(OptionFields&)> type;
    std::function<double(const ZefSettings&)> stored;
    double expected;
  };
  const Case cases[] = {
      {"half an inch of grid", true, [](OptionFields& f) { f.GridX = "0.500"; },
       [](const ZefSettings& s) { return s.GridX; }, 12.7},
      {"inch tolerances", true, [](OptionFields& f) { f.CrossTolerance = "0.1"; },
       [](const ZefSettings& s) { return s.CrossTolerance; }, 2.54},
      {"text size is no length", true, [](OptionFields& f) { f.TextSize = "2"; },
       [](const ZefSettings& s) { return s.TextSize; }, 2.0},
      {"angle is no length", true, [](OptionFields& f) { f.AngleTolerance = "1"; },
       [](const ZefSettings& s) { return s.AngleTolerance; }, kDegree},
      {"angle in degrees", false, [](OptionFields& f) { f.AngleTolerance = "2"; },
       [](const ZefSettings& s) { return s.AngleTolerance; }, 2 * kDegree},
      {"a decimal comma as good as the point", false, [](OptionFields& f) { f.LengthTolerance = "2,5"; },
       [](const ZefSettings& s) { return s.LengthTolerance; }, 2.5},
      {"inch field with a comma", true, [](OptionFields& f) { f.GridY = "0,25"; },
       [](const ZefSettings& s) { return s.GridY; }, 6.35},
      {"empty field", false, [](OptionFields& f) { f.GridY = ""; }, [](const ZefSettings& s) { return s.GridY; }, 0.0},
      {"no number at all", false, [](OptionFields& f) { f.TextSize = "groß"; },
       [](const ZefSettings& s) { return s.TextSize; }, 0.0},
      {"blanks and sign", false, [](OptionFields& f) { f.GridX = "  -3.25"; },
       [](const ZefSettings& s) { return s.GridX; }, -3.25},
  };
  for (const Case& c : cases) {
    ZefSettings s;
    s.UnitInch = c.inch;
    OptionFields f = FillOptionFields(s);
    c.type(f);
    TakeOverOptionFields(f, s);
    EXPECT_DOUBLE_EQ(c.stored(s), c.expected) << c.what;
  }
}

// Index 0 of a toggle switches it on, 1 switches it off, and name-size index 5 stores size 6.
TEST(OptionFields, ChoicesAreTakenOverByIndex) {
  ZefSettings s;
  OptionFields f = FillOptionFields(s);
  f.DrawMode = 0;
  f.ScreenTracking = 1;
  f.Snap = 1;
  f.Grid = 0;
  f.ShowNames = 1;
  f.DoubleClosing = 0;
  f.NameSize = 5;
  TakeOverOptionFields(f, s);
  EXPECT_EQ(s.DrawMode, 0);
  EXPECT_FALSE(s.ScreenTracking);
  EXPECT_FALSE(s.SnapOn);
  EXPECT_TRUE(s.GridOn);
  EXPECT_FALSE(s.ShowNames);
  EXPECT_TRUE(s.DoubleClosing);
  EXPECT_EQ(s.NameSize, 6);
}

// A slash is appended unless the text is empty or already ends in one; a relative name such as
// "Daten" gets one too.
TEST(OptionFields, FoldersEndWithSlash) {
  struct Case {
    std::string typed, stored;
  };
  for (const Case& c : {Case{"/home/anna/gleise", "/home/anna/gleise/"},
                        Case{"/home/anna/gleise/", "/home/anna/gleise/"}, Case{"", ""}, Case{"Daten", "Daten/"}}) {
    ZefSettings s;
    OptionFields f = FillOptionFields(s);
    f.TrackLibraryDir = c.typed;
    f.SymbolLibraryDir = c.typed;
    f.DataDir = c.typed;
    TakeOverOptionFields(f, s);
    EXPECT_EQ(s.TrackLibraryDir, c.stored) << c.typed;
    EXPECT_EQ(s.SymbolLibraryDir, c.stored) << c.typed;
    EXPECT_EQ(s.DataDir, c.stored) << c.typed;
  }
}

}  // namespace
}  // namespace zefkon
