// The baseboard assistant's shapes, their fields and where the outline lands in a plan.
#include "config/baseboard.h"

#include <gtest/gtest.h>

#include "model/drawing.h"

namespace zefkon {
namespace {

using Corners = std::vector<std::array<double, 2>>;

// Builds a value set with the shape number first and the five measures a to e after it; measures a
// shape does not need default to 0.
BaseboardValues Values(int shape, double a, double b, double c = 0, double d = 0, double e = 0) {
  return {shape, {a, b, c, d, e}};
}

// The outline's lines, each from corner to corner, black and 1 wide.
Corners LinesOf(const TZefSet& outline) {
  // Turns a chain of lines back into its corners. Any item that is not a line fails the check and
  // is skipped, so the corner list only ever holds line end points.
  Corners corners;
  for (const ObjPtr& item : outline.Items) {
    const auto* line = AsA<TZefLine>(item.get());
    EXPECT_NE(line, nullptr);
    if (line == nullptr) continue;
    EXPECT_EQ(line->Color, kBlack);
    EXPECT_EQ(line->Width, 1);
    // The first line contributes its start as well as its end. Every later line must begin on the
    // last corner recorded, so a closed outline of n lines gives n + 1 corners, the first equal to
    // the last.
    if (corners.empty()) corners.push_back({line->X1, line->Y1});
    EXPECT_EQ(corners.back()[0], line->X1);
    EXPECT_EQ(corners.back()[1], line->Y1);
    corners.push_back({line->X2, line->Y2});
  }
  return corners;
}

TEST(Baseboard, EachShapeGivesItsLinesInOrder) {
  struct Case {
    BaseboardValues v;
    Corners want;
  };
  // Shapes 3 and 4 differ only in the direction of the notch. With a=600, b=300, c=100, d=200,
  // e=1000, shape 3 dips to y = 600 - 100 = 500 and shape 4 rises to 600 + 100 = 700, in both
  // cases between x = 300 and x = 300 + 200. The outline then runs on to the full width e.
  const Case cases[] = {
      {Values(1, 600, 1200), {{0, 0}, {0, 600}, {1200, 600}, {1200, 0}, {0, 0}}},
      // e is not used by the L-shape; nothing requires d < b or c < a.
      {Values(2, 600, 1200, 200, 400, -5), {{0, 0}, {0, 600}, {1200, 600}, {1200, 400}, {400, 400}, {400, 0}, {0, 0}}},
      {Values(3, 600, 300, 100, 200, 1000),
       {{0, 0}, {0, 600}, {300, 600}, {300, 500}, {500, 500}, {500, 600}, {1000, 600}, {1000, 0}, {0, 0}}},
      {Values(4, 600, 300, 100, 200, 1000),
       {{0, 0}, {0, 600}, {300, 600}, {300, 700}, {500, 700}, {500, 600}, {1000, 600}, {1000, 0}, {0, 0}}},
      // e smaller than b + d: the outline crosses itself and is still made.
      {Values(3, 600, 300, 100, 200, 400),
       {{0, 0}, {0, 600}, {300, 600}, {300, 500}, {500, 500}, {500, 600}, {400, 600}, {400, 0}, {0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "shape " << c.v.Shape);
    std::unique_ptr<TZefSet> outline = BuildBaseboard(c.v);
    ASSERT_NE(outline, nullptr);
    // The corner list repeats the start point, so the number of lines is one less than the number
    // of corners.
    EXPECT_EQ(outline->Items.size(), c.want.size() - 1);
    EXPECT_EQ(LinesOf(*outline), c.want);
    EXPECT_EQ(outline->Kind(), ObjKind::Set);
  }
}

// Cases cover a zero or negative measure among those the shape uses (d, e and c in turn) and shape
// 5, which is none of the four shapes.
TEST(Baseboard, AUsedValueNotAboveZeroGivesNoOutline) {
  const BaseboardValues cases[] = {
      Values(1, 600, 0),        Values(1, -1, 100),       Values(2, 600, 1200, 200, 0),
      Values(3, 1, 1, 1, 1, 0), Values(4, 1, 1, 0, 1, 1), Values(5, 1, 1, 1, 1, 1),
  };
  for (const BaseboardValues& v : cases) {
    SCOPED_TRACE(::testing::Message() << "shape " << v.Shape);
    EXPECT_EQ(BuildBaseboard(v), nullptr);
  }
  // Values a shape does not use do not matter.
  EXPECT_NE(BuildBaseboard(Values(1, 600, 1200, -1, -1, -1)), nullptr);
}

// Each flag tells whether field a to e applies: the rectangle needs two, the L-shape four, and
// shapes 3 and 4 all five.
TEST(Baseboard, EnabledFieldsPerShape) {
  using F = std::array<bool, 5>;
  EXPECT_EQ(BaseboardFieldsUsed(1), (F{true, true, false, false, false}));
  EXPECT_EQ(BaseboardFieldsUsed(2), (F{true, true, true, true, false}));
  EXPECT_EQ(BaseboardFieldsUsed(3), (F{true, true, true, true, true}));
  EXPECT_EQ(BaseboardFieldsUsed(4), (F{true, true, true, true, true}));
}

// The outline is appended to the plan and set to layer 1 whatever layer it had before. Its own
// origin is moved onto the plan's smallest x and y.
TEST(Baseboard, PlacedOnLayerOneAtTheLowerLeftOfThePlan) {
  {
    SCOPED_TRACE("empty plan");
    OwnedList plan;
    PlaceBaseboard(plan, BuildBaseboard(Values(1, 600, 1200)));
    ASSERT_EQ(plan.size(), 1u);
    auto& outline = static_cast<TZefSet&>(*plan[0]);
    EXPECT_EQ(outline.Layer, 1);
    EXPECT_EQ(LinesOf(outline), (Corners{{0, 0}, {0, 600}, {1200, 600}, {1200, 0}, {0, 0}}));
  }
  {
    SCOPED_TRACE("plan spanning (-300, 50)-(900, 700)");
    OwnedList plan;
    // This line spans x from -300 to 900 and y from 50 to 700, so the outline's first corner must
    // land on (-300, 50).
    plan.push_back(std::make_unique<TZefLine>(kBlack, -300, 700, 900, 50, 1));
    auto onLayer5 = BuildBaseboard(Values(1, 10, 10));
    onLayer5->SetLayer(5);
    PlaceBaseboard(plan, std::move(onLayer5));
    ASSERT_EQ(plan.size(), 2u);
    auto& outline = static_cast<TZefSet&>(*plan[1]);
    EXPECT_EQ(outline.Layer, 1);
    EXPECT_EQ(LinesOf(outline)[0], (std::array<double, 2>{-300, 50}));
  }
  {
    // An empty set adds no extent, so the outline stays at the origin, just as it does in an empty
    // plan.
    SCOPED_TRACE("a plan of empty sets has no extent");
    OwnedList plan;
    plan.push_back(std::make_unique<TZefSet>());
    PlaceBaseboard(plan, BuildBaseboard(Values(1, 10, 10)));
    EXPECT_EQ(LinesOf(static_cast<TZefSet&>(*plan[1]))[0], (std::array<double, 2>{0, 0}));
  }
}

// Reading takes a comma or a point and skips leading blanks. Empty or non-numeric text reads as 0.
// Showing rounds to two decimals with a comma and pads to five characters: 0 gives " 0,00", while
// 1200.456 gives "1200,46".
TEST(Baseboard, FieldsAreReadLenientlyAndShownWithTwoDecimals) {
  // Typed with a comma or a point, shown with the decimal comma.
  EXPECT_EQ(ReadBaseboardField("12,5"), 12.5);
  EXPECT_EQ(ReadBaseboardField("12.5"), 12.5);
  EXPECT_EQ(BaseboardFieldText(ReadBaseboardField("12,5")), "12,50");
  EXPECT_EQ(BaseboardFieldText(ReadBaseboardField("")), " 0,00");
  EXPECT_EQ(BaseboardFieldText(ReadBaseboardField("abc")), " 0,00");
  EXPECT_EQ(BaseboardFieldText(ReadBaseboardField(" 1200.456")), "1200,46");
}

}  // namespace
}  // namespace zefkon
