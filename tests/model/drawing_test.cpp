// Drawing objects: labels and texts, lines, points, circles, rectangles and polygons.
#include "model/drawing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

#include "model/tracks.h"
#include "model_helpers.h"

namespace zefkon {
namespace {

using testing::Scene;

// The pen every selection highlight uses, whatever the object's own colour or width.
const Pen kHighlight{kDarkRed, 1, PenStyle::Solid, PenMode::Xor};
// A pen unlike any object's, so the tests can see which fields drawing overrides and that the
// canvas pen is restored afterwards.
const Pen kUserPen{4242, 3, PenStyle::Dash, PenMode::Copy};

// --- labels and texts ---------------------------------------------------------------------------

TEST(NameLabel, KeepsTenCharactersAndDrawsTheLastNameSize) {
  // The constructor keeps only the first ten characters of an eleven-character name.
  TZefName n("ABCDEFGHIJK", 10, 20);
  EXPECT_EQ(n.Text, "ABCDEFGHIJ");
  struct Case {
    int nameSize;
    const char* shown;
  } cases[] = {{10, "ABCDEFGHIJ"}, {4, "GHIJ"}, {20, "ABCDEFGHIJ"}, {1, "J"}};
  // NameSize sets how many characters from the end are shown, capped at the stored text. 4 gives
  // the last four, 20 gives all ten and 1 gives the last one.
  for (const Case& c : cases) {
    Scene s;
    s.view.NameSize = c.nameSize;
    n.Draw(s.view);
    ASSERT_EQ(s.canvas.texts.size(), 1u) << c.nameSize;
    EXPECT_EQ(s.canvas.texts[0].text, c.shown);
  }
}

TEST(NameLabel, CentredAtTenMillimetresTimesTextSize) {
  Scene s;  // one pixel per millimetre
  s.canvas.font.height = 11;
  // The font height is 10 pixels times TextSize, 15 here.
  s.view.TextSize = 1.5;
  const Brush brush = s.canvas.brush;
  TZefName n("ABCD", 10, 20);  // pixel (110, 220); 24 pixels wide
  n.Draw(s.view);
  ASSERT_EQ(s.canvas.texts.size(), 1u);
  const auto& t = s.canvas.texts[0];
  EXPECT_EQ(t.font.height, 15);
  // Centring subtracts half the 24-pixel width, and half the 15-pixel height, which is 7 after
  // dropping the fraction.
  EXPECT_EQ(t.x, 110 - 12);
  EXPECT_EQ(t.y, 220 - 7);
  EXPECT_EQ(t.brush.style, BrushStyle::Clear);  // no box behind the text
  // The font and brush are the canvas's own again after drawing.
  EXPECT_EQ(s.canvas.font.height, 11);
  EXPECT_EQ(s.canvas.brush, brush);
}

// A text object ignores the view's TextSize and NameSize. Its height is 10 times its own Size, and
// its whole text is drawn without truncation.
TEST(TextObject, HeightFromItsOwnSizeAndTheWholeText) {
  struct Case {
    double size;
    bool drawn;
    int height;
  } cases[] = {{1.0, true, 10}, {0.2, true, 2}, {0.1, false, 0}, {0.14, false, 0}, {0.05, false, 0}, {3, true, 30}};
  // Sizes of 0.14 and below give heights under two pixels and draw nothing. 0.2 gives 2 pixels and
  // is drawn, and 3 gives 30.
  for (const Case& c : cases) {
    Scene s;
    s.view.TextSize = 5;  // name labels only
    s.view.NameSize = 2;
    TZefText t("Bahnhof Nord", 0, 0);
    t.Size = c.size;
    t.Draw(s.view);
    ASSERT_EQ(s.canvas.texts.size(), c.drawn ? 1u : 0u) << c.size;
    EXPECT_TRUE(s.canvas.segments.empty());
    if (!c.drawn) continue;
    EXPECT_EQ(s.canvas.texts[0].text, "Bahnhof Nord");
    EXPECT_EQ(s.canvas.texts[0].font.height, c.height);
  }
}

TEST(NameLabel, OnePixelHighIsNotDrawn) {
  Scene s;
  s.view.TextSize = 0.1;  // 1 pixel
  TZefName n("A", 0, 0);
  n.Draw(s.view);
  // The inverting draw is suppressed as well, so neither text nor marker appears.
  n.DrawXor(s.view);
  EXPECT_TRUE(s.canvas.texts.empty());
  EXPECT_TRUE(s.canvas.segments.empty());
}

// DrawXor draws no text for either label kind. It draws only the four-segment marker in the
// highlight pen, then restores the user's pen.
TEST(NameLabel, InTheInvertingModeLabelsShowTheirMarker) {
  std::unique_ptr<TZefObj> labels[] = {std::make_unique<TZefName>("A", 10, 20),
                                       std::make_unique<TZefText>("Text", 10, 20)};
  for (auto& label : labels) {
    Scene s;
    s.canvas.pen = kUserPen;
    label->DrawXor(s.view);
    EXPECT_TRUE(s.canvas.texts.empty());
    ASSERT_EQ(s.canvas.segments.size(), 4u);
    for (const auto& seg : s.canvas.segments) EXPECT_EQ(seg.pen, kHighlight);
    // h is the marker's half size. segments[0] is the top edge of the square around (10,20).
    const double h = 640.0 / 200;
    EXPECT_TRUE(testing::SameSegment(s.canvas.segments[0], s.Px(10 - h, 20 - h), s.Px(10 + h, 20 - h)));
    EXPECT_EQ(s.canvas.pen, kUserPen);
  }
}

// Erase redraws the text in white in copy mode, and leaves the canvas font colour and pen as they
// were.
TEST(NameLabel, EraseOnlyWhitensTheFont) {
  std::unique_ptr<TZefObj> labels[] = {std::make_unique<TZefName>("A", 10, 20),
                                       std::make_unique<TZefText>("Text", 10, 20)};
  for (auto& label : labels) {
    Scene s;
    s.canvas.pen = kUserPen;
    s.canvas.font.color = 99;
    label->Erase(s.view);
    ASSERT_EQ(s.canvas.texts.size(), 1u);
    EXPECT_EQ(s.canvas.texts[0].font.color, kWhite);
    EXPECT_EQ(s.canvas.texts[0].mode, PenMode::Copy);
    EXPECT_EQ(s.canvas.font.color, 99u);
    EXPECT_EQ(s.canvas.pen, kUserPen);
  }
}

TEST(NameLabel, GeometryIsAPoint) {
  TZefName n("A", 10, 20);
  double minX, minY, maxX, maxY;
  n.GetBounds(minX, minY, maxX, maxY);
  // The bounds are the point widened by 1 on each side.
  EXPECT_EQ(minX, 9);
  EXPECT_EQ(minY, 19);
  EXPECT_EQ(maxX, 11);
  EXPECT_EQ(maxY, 21);
  TZefObj* part = &n;
  // The distance is to the point itself: (13,24) is 3 and 4 away from (10,20), giving 5.
  EXPECT_DOUBLE_EQ(n.Distance(part, 13, 24), 5);
  EXPECT_EQ(part, nullptr);
  // A quarter turn about the origin is clockwise, so (10,20) goes to (20,-10).
  n.RotateBy(0, 0, kPi / 2);
  EXPECT_NEAR(n.X, 20, 1e-12);
  EXPECT_NEAR(n.Y, -10, 1e-12);
}

// --- lines and points ---------------------------------------------------------------------------

TEST(LineObject, DrawsWithItsColourAndWidthAndRestoresThePen) {
  Scene s;
  s.canvas.pen = kUserPen;
  // Colour 255, ends (0,0) and (100,50), width 4.
  TZefLine line(255, 0, 0, 100, 50, 4);
  line.Draw(s.view);
  ASSERT_EQ(s.canvas.segments.size(), 1u);
  // Colour and width are the line's own, while style and mode stay the caller's.
  EXPECT_EQ(s.canvas.segments[0].pen, (Pen{255, 4, PenStyle::Dash, PenMode::Copy}));
  EXPECT_TRUE(testing::SameSegment(s.canvas.segments[0], s.Px(0, 0), s.Px(100, 50)));
  EXPECT_EQ(s.canvas.pen, kUserPen);
}

// Inside the bounding box, edges included, the distance is taken perpendicular to the infinite
// line. Outside the box it is taken to the midpoint, here (50,25).
TEST(LineObject, DistanceIsPerpendicularInsideTheBoxAndToTheMiddleOutside) {
  struct Case {
    double x1, y1, x2, y2, px, py, distance;
  } cases[] = {
      {0, 0, 100, 50, 50, 0, 50 / std::sqrt(5.0)},   // inside the box: to the line
      {0, 0, 100, 50, 0, 50, 100 / std::sqrt(5.0)},  // the other side, same size
      {0, 0, 100, 50, -10, 0, std::hypot(60, 25)},   // outside the box: to the midpoint
      {0, 0, 100, 50, 110, 55, std::hypot(60, 30)},  // beyond the end, on the line
      {0, 0, 100, 50, 100, 50, 0},                   // the end point itself
      {0, 0, 100, 0, 30, 0, 0},                      // on a level line
      {0, 0, 100, 0, 30, 10, std::hypot(20, 10)},    // a level line's box has no height
      {100, 50, 0, 0, 50, 0, 50 / std::sqrt(5.0)},   // ends in either order
  };
  // For (50,0), the cross product with the direction (100,50) is 2500. Dividing by that
  // direction's length, 50 times sqrt(5), gives 50/sqrt(5).
  for (const Case& c : cases) {
    TZefLine line(0, c.x1, c.y1, c.x2, c.y2, 1);
    TZefObj* part = &line;
    EXPECT_NEAR(line.Distance(part, c.px, c.py), c.distance, 1e-9) << c.px << "," << c.py;
    EXPECT_EQ(part, nullptr);
  }
}

TEST(LineObject, SelectedShowsTheLineAndThreeMarkers) {
  Scene s;
  s.canvas.pen = kUserPen;
  TZefLine line(255, 0, 0, 100, 50, 4);
  line.DrawSelected(s.view);
  // The highlighted line comes first, then a four-segment marker at the start, at the end and at
  // the midpoint, in that order.
  ASSERT_EQ(s.canvas.segments.size(), 1u + 3 * 4);
  for (const auto& seg : s.canvas.segments) EXPECT_EQ(seg.pen, kHighlight);
  const double h = 640.0 / 200;
  EXPECT_TRUE(testing::SameSegment(s.canvas.segments[0], s.Px(0, 0), s.Px(100, 50)));
  EXPECT_TRUE(testing::SameSegment(s.canvas.segments[1], s.Px(-h, -h), s.Px(h, -h)));
  EXPECT_TRUE(testing::SameSegment(s.canvas.segments[5], s.Px(100 - h, 50 - h), s.Px(100 + h, 50 - h)));
  EXPECT_TRUE(testing::SameSegment(s.canvas.segments[9], s.Px(50 - h, 25 - h), s.Px(50 + h, 25 - h)));
  EXPECT_EQ(s.canvas.pen, kUserPen);
}

TEST(PointObject, SixPixelCrossInItsColour) {
  Scene s;
  s.canvas.pen = kUserPen;
  TZefPoint p(255, 10, 20);
  p.Draw(s.view);
  ASSERT_EQ(s.canvas.segments.size(), 2u);
  EXPECT_EQ(s.canvas.segments[0].pen, (Pen{255, 1, PenStyle::Dash, PenMode::Copy}));
  // The horizontal arm runs 3 pixels either side of pixel (110,220), in the point's colour with
  // width 1.
  EXPECT_TRUE(testing::SameSegment(s.canvas.segments[0], {107, 220}, {113, 220}));
  EXPECT_EQ(s.canvas.pen, kUserPen);
  s.canvas.Clear();
  p.DrawSelected(s.view);
  // When selected, the point gives four segments.
  EXPECT_EQ(s.canvas.segments.size(), 4u);
  double minX, minY, maxX, maxY;
  p.GetBounds(minX, minY, maxX, maxY);
  EXPECT_EQ(minX, 9);
  EXPECT_EQ(maxY, 21);
}

// --- circles ------------------------------------------------------------------------------------

TEST(CircleObject, DistanceIsToTheCircleLine) {
  // Centre (10,20), radius 30.
  TZefCircle circle(0, 10, 20, 30, 1);
  struct Case {
    double px, py, distance;
  } cases[] = {{10, 20, 30}, {40, 20, 0}, {80, 20, 40}, {10, 25, 25}, {10, -10, 0}, {31, 48, 5}};
  // The distance is the absolute difference between the distance to the centre and the radius.
  // (80,20) is 70 from the centre, giving 40, and (31,48) is 35 away, giving 5.
  for (const Case& c : cases) {
    TZefObj* part = &circle;
    EXPECT_NEAR(circle.Distance(part, c.px, c.py), c.distance, 1e-9) << c.px << "," << c.py;
    EXPECT_EQ(part, nullptr);
  }
}

TEST(CircleObject, DrawAndHighlight) {
  Scene s;
  s.canvas.pen = kUserPen;
  TZefCircle circle(255, 10, 20, 30, 2);
  circle.Draw(s.view);
  // The circle is drawn as 31 segments in its own colour and width.
  ASSERT_EQ(s.canvas.segments.size(), 31u);
  EXPECT_EQ(s.canvas.segments[0].pen, (Pen{255, 2, PenStyle::Dash, PenMode::Copy}));
  EXPECT_EQ(s.canvas.pen, kUserPen);
  s.canvas.Clear();
  circle.DrawSelected(s.view);
  // After the 31 outline segments come markers at the centre and at the top, (10,50).
  ASSERT_EQ(s.canvas.segments.size(), 31u + 2 * 4);
  for (const auto& seg : s.canvas.segments) EXPECT_EQ(seg.pen, kHighlight);
  const double h = 640.0 / 200;
  EXPECT_TRUE(testing::SameSegment(s.canvas.segments[31], s.Px(10 - h, 20 - h), s.Px(10 + h, 20 - h)));
  EXPECT_TRUE(testing::SameSegment(s.canvas.segments[35], s.Px(10 - h, 50 - h), s.Px(10 + h, 50 - h)));
  EXPECT_EQ(s.canvas.pen, kUserPen);
}

TEST(CircleObject, GeometryAndVertex) {
  TZefCircle circle(0, 10, 20, 30, 1);
  double minX, minY, maxX, maxY;
  circle.GetBounds(minX, minY, maxX, maxY);
  EXPECT_EQ(minX, -20);
  EXPECT_EQ(minY, -10);
  EXPECT_EQ(maxX, 40);
  EXPECT_EQ(maxY, 50);
  EXPECT_DOUBLE_EQ(circle.VertexDistance(10, 50), 0);  // the handle is at the top
  EXPECT_DOUBLE_EQ(circle.VertexDistance(13, 54), 5);
  circle.MoveVertex(13, 24, 99, 99);  // the radius becomes the distance from the centre
  // (13,24) lies 5 from the centre, and the last two arguments leave no trace here.
  EXPECT_DOUBLE_EQ(circle.Radius, 5);
  EXPECT_EQ(circle.CX, 10);
  // Turning moves the centre clockwise and leaves the radius alone.
  circle.RotateBy(0, 0, kPi / 2);
  EXPECT_NEAR(circle.CX, 20, 1e-12);
  EXPECT_NEAR(circle.CY, -10, 1e-12);
  EXPECT_EQ(circle.Radius, 5);
}

// --- rectangles ---------------------------------------------------------------------------------

TEST(FillRectObject, FilledOrOutlined) {
  // Style 0 fills and style 1 only outlines. Both draw the same four edges.
  for (int style : {0, 1}) {
    Scene s;
    s.canvas.pen = kUserPen;
    const Brush brush{777, BrushStyle::Clear};
    s.canvas.brush = brush;
    // Style, corners (0,0) and (100,50), fill colour 128, line colour 255, width 2.
    TZefFillRect r(style, 0, 0, 100, 50, 128, 255, 2);
    r.Draw(s.view);
    if (style == 0) {
      ASSERT_EQ(s.canvas.polygons.size(), 1u);
      const auto& poly = s.canvas.polygons[0];
      // The filled polygon runs from the first corner through (100,0) to the opposite corner and
      // on to (0,50).
      EXPECT_EQ(poly.points, (std::vector<PixelPoint>{s.Px(0, 0), s.Px(100, 0), s.Px(100, 50), s.Px(0, 50)}));
      EXPECT_EQ(poly.brush, (Brush{128, BrushStyle::Solid}));
      EXPECT_EQ(poly.pen.color, 255u);
    } else {
      EXPECT_TRUE(s.canvas.polygons.empty());
    }
    ASSERT_EQ(s.canvas.segments.size(), 4u);
    EXPECT_TRUE(testing::SameSegment(s.canvas.segments[0], s.Px(0, 0), s.Px(100, 0)));
    // The edges go round from (0,0) and close back to it.
    EXPECT_TRUE(testing::SameSegment(s.canvas.segments[3], s.Px(0, 50), s.Px(0, 0)));
    EXPECT_EQ(s.canvas.segments[0].pen, (Pen{255, 2, PenStyle::Dash, PenMode::Copy}));
    EXPECT_EQ(s.canvas.pen, kUserPen);
    // The canvas brush and pen are restored.
    EXPECT_EQ(s.canvas.brush, brush);
  }
}

// The distance is to the nearest edge, from inside as well as outside. (50,25) is 25 from both
// long edges, and (110,60) is hypot(10,10) from the corner (100,50).
TEST(FillRectObject, DistanceIsToTheNearestEdge) {
  struct Case {
    double px, py, distance;
  } cases[] = {{10, 25, 10}, {50, 25, 25}, {50, 0, 0}, {110, 60, std::hypot(10, 10)}, {-20, 25, 20}, {50, 48, 2}};
  // The same cases hold with the corners given in either order.
  for (const auto& corners : {std::vector<double>{0, 0, 100, 50}, std::vector<double>{100, 50, 0, 0}}) {
    TZefFillRect r(0, corners[0], corners[1], corners[2], corners[3], 0, 0, 1);
    for (const Case& c : cases) {
      TZefObj* part = &r;
      EXPECT_NEAR(r.Distance(part, c.px, c.py), c.distance, 1e-9) << c.px << "," << c.py;
      EXPECT_EQ(part, nullptr);
    }
  }
}

// A clockwise quarter turn takes (100,50) to (50,-100). The rectangle is still stored as two
// corners, so its box spans x 0 to 50 and y -100 to 0.
TEST(FillRectObject, TurnedRectangleStaysAxisParallel) {
  TZefFillRect r(1, 0, 0, 100, 50, 0, 0, 1);
  r.RotateBy(0, 0, kPi / 2);
  double minX, minY, maxX, maxY;
  r.GetBounds(minX, minY, maxX, maxY);
  EXPECT_NEAR(minX, 0, 1e-12);
  EXPECT_NEAR(minY, -100, 1e-12);
  EXPECT_NEAR(maxX, 50, 1e-12);
  EXPECT_NEAR(maxY, 0, 1e-12);
}

TEST(FillRectObject, SelectedShowsEdgesAndBothCorners) {
  Scene s;
  TZefFillRect r(0, 0, 0, 100, 50, 0, 0, 1);
  r.DrawSelected(s.view);
  EXPECT_TRUE(s.canvas.polygons.empty());
  // No fill; four highlighted edges, then a marker at each of the two stored corners.
  ASSERT_EQ(s.canvas.segments.size(), 4u + 2 * 4);
  for (const auto& seg : s.canvas.segments) EXPECT_EQ(seg.pen, kHighlight);
  const double h = 640.0 / 200;
  EXPECT_TRUE(testing::SameSegment(s.canvas.segments[8], s.Px(100 - h, 50 - h), s.Px(100 + h, 50 - h)));
}

// --- polygons -----------------------------------------------------------------------------------

std::vector<TZefPoint> Square() {
  // Four vertices of a 100 by 100 square, counter-clockwise from the origin. The first argument is
  // their colour.
  return {TZefPoint(1, 0, 0), TZefPoint(1, 100, 0), TZefPoint(1, 100, 100), TZefPoint(1, 0, 100)};
}

// The polygon takes over the vector and leaves the caller's one empty.
TEST(FillPolyObject, TakesOverThePointList) {
  auto points = Square();
  // Points, style, fill colour 128, line colour 255, width.
  TZefFillPoly poly(points, 0, 128, 255, 2);
  EXPECT_TRUE(points.empty());
  ASSERT_EQ(poly.Vertices.size(), 4u);
  EXPECT_EQ(poly.Vertices[2].X, 100);
  EXPECT_EQ(poly.Color, 255u);
  EXPECT_EQ(poly.FillColor, 128u);
}

// The filled polygon is cut to the first 63 vertices, while the outline uses all 70, including the
// closing edge from vertex 69 back to vertex 0.
TEST(FillPolyObject, SeventyVerticesFillTheFirstSixtyThreeAndOutlineAll) {
  for (int style : {0, 1}) {
    std::vector<TZefPoint> points;
    for (int i = 0; i < 70; ++i)
      points.emplace_back(1, 200 + 100 * std::cos(i * kTwoPi / 70), 100 * std::sin(i * kTwoPi / 70));
    // A copy is needed because the constructor empties the vector.
    const auto copy = points;
    TZefFillPoly poly(points, style, 128, 255, 2);
    Scene s;
    s.canvas.pen = kUserPen;
    poly.Draw(s.view);
    if (style == 0) {
      ASSERT_EQ(s.canvas.polygons.size(), 1u);
      ASSERT_EQ(s.canvas.polygons[0].points.size(), 63u);
      for (int i = 0; i < 63; ++i) EXPECT_EQ(s.canvas.polygons[0].points[i], s.Px(copy[i].X, copy[i].Y)) << i;
      EXPECT_EQ(s.canvas.polygons[0].brush, (Brush{128, BrushStyle::Solid}));
    } else {
      EXPECT_TRUE(s.canvas.polygons.empty());
    }
    ASSERT_EQ(s.canvas.segments.size(), 70u);
    EXPECT_TRUE(testing::SameSegment(s.canvas.segments[69], s.Px(copy[69].X, copy[69].Y), s.Px(copy[0].X, copy[0].Y)));
    EXPECT_EQ(s.canvas.segments[0].pen, (Pen{255, 2, PenStyle::Dash, PenMode::Copy}));
    EXPECT_EQ(s.canvas.pen, kUserPen);
  }
}

// Distance returns the smallest edge distance and sets part to the start vertex of that edge. Ties
// go to the later edge, so the square's centre, 50 from all four edges, names vertex 3.
TEST(FillPolyObject, DistanceNamesTheStartVertexOfTheNearestEdge) {
  auto points = Square();
  TZefFillPoly poly(points, 0, 0, 0, 1);
  struct Case {
    double px, py, distance;
    int vertex;
  } cases[] = {
      {50, 10, 10, 0}, {90, 50, 10, 1}, {50, 97, 3, 2},
      {4, 50, 4, 3},   {0, 0, 0, 3},  // a corner: the closing edge comes last and wins the tie
      {100, 0, 0, 1},  {50, 50, 50, 3}, {150, 50, 50, 1},
  };
  for (const Case& c : cases) {
    // part starts null, and Distance must fill it in.
    TZefObj* part = nullptr;
    EXPECT_NEAR(poly.Distance(part, c.px, c.py), c.distance, 1e-9) << c.px << "," << c.py;
    EXPECT_EQ(part, &poly.Vertices[c.vertex]) << c.px << "," << c.py;
  }
}

// VertexDistance measures to the nearest vertex, and MoveVertex places that vertex exactly on the
// given point. Ties go to the earlier vertex, so (50,0), 50 from vertices 0 and 1, moves vertex 0.
TEST(FillPolyObject, VertexEditingPicksTheNearestFirstVertex) {
  struct Case {
    double px, py;
    int moved;
    double vertexDistance;
  } cases[] = {{90, 95, 2, std::hypot(10, 5)}, {50, 0, 0, 50}, {-3, 4, 0, 5}, {100, 50, 1, 50}};
  for (const Case& c : cases) {
    auto points = Square();
    TZefFillPoly poly(points, 0, 0, 0, 1);
    EXPECT_NEAR(poly.VertexDistance(c.px, c.py), c.vertexDistance, 1e-9);
    // The offset (1,1) leaves no trace; the chosen vertex lands on (px,py).
    poly.MoveVertex(c.px, c.py, 1, 1);
    const auto original = Square();
    for (int i = 0; i < 4; ++i) {
      const double x = i == c.moved ? c.px : original[i].X, y = i == c.moved ? c.py : original[i].Y;
      EXPECT_EQ(poly.Vertices[i].X, x) << c.px << "," << c.py << " vertex " << i;
      EXPECT_EQ(poly.Vertices[i].Y, y) << c.px << "," << c.py << " vertex " << i;
    }
  }
}

TEST(FillPolyObject, GeometryFollowsEveryVertex) {
  auto points = Square();
  TZefFillPoly poly(points, 0, 0, 0, 1);
  poly.MoveBy(10, -5);
  poly.RotateBy(10, -5, kPi / 2);  // (110, -5) goes to (10, -105)
  double minX, minY, maxX, maxY;
  poly.GetBounds(minX, minY, maxX, maxY);
  EXPECT_NEAR(minX, 10, 1e-9);
  EXPECT_NEAR(minY, -105, 1e-9);
  EXPECT_NEAR(maxX, 110, 1e-9);
  EXPECT_NEAR(maxY, -5, 1e-9);
  EXPECT_NEAR(poly.Vertices[1].X, 10, 1e-9);
  EXPECT_NEAR(poly.Vertices[1].Y, -105, 1e-9);
}

TEST(FillPolyObject, SelectedShowsAllEdgesAndAMarkerPerVertex) {
  auto points = Square();
  TZefFillPoly poly(points, 0, 0, 0, 1);
  Scene s;
  poly.DrawSelected(s.view);
  EXPECT_TRUE(s.canvas.polygons.empty());
  ASSERT_EQ(s.canvas.segments.size(), 4u + 4 * 4);
  for (const auto& seg : s.canvas.segments) EXPECT_EQ(seg.pen, kHighlight);
  // Edge 3 is the closing edge back to vertex 0.
  EXPECT_TRUE(testing::SameSegment(s.canvas.segments[3], s.Px(0, 100), s.Px(0, 0)));
}

// --- vertex editing of lines and rectangles ---------------------------------------------------

TEST(VertexEditing, LinesAndRectanglesMoveTheNearerCornerBackwards) {
  // Lines and rectangles measure to the nearer of their two corners, and a tie, as at (50,0), goes
  // to the second. MoveVertex subtracts the offset (5,7) from that corner instead of adding it.
  struct Case {
    double px, py;
    bool second;  // which end moves
    double vertexDistance;
  } cases[] = {{10, 0, false, 10}, {90, 0, true, 10}, {50, 0, true, 50}, {50, 30, true, std::hypot(50, 30)}};
  for (const Case& c : cases) {
    TZefLine line(0, 0, 0, 100, 0, 1);
    TZefFillRect rect(1, 0, 0, 100, 0, 0, 0, 1);
    EXPECT_NEAR(line.VertexDistance(c.px, c.py), c.vertexDistance, 1e-9);
    EXPECT_NEAR(rect.VertexDistance(c.px, c.py), c.vertexDistance, 1e-9);
    line.MoveVertex(c.px, c.py, 5, 7);
    rect.MoveVertex(c.px, c.py, 5, 7);
    const double x1 = c.second ? 0 : -5, y1 = c.second ? 0 : -7, x2 = c.second ? 95 : 100, y2 = c.second ? -7 : 0;
    EXPECT_EQ(line.X1, x1) << c.px;
    EXPECT_EQ(line.Y1, y1) << c.px;
    EXPECT_EQ(line.X2, x2) << c.px;
    EXPECT_EQ(line.Y2, y2) << c.px;
    EXPECT_EQ(rect.X1, x1) << c.px;
    EXPECT_EQ(rect.Y1, y1) << c.px;
    EXPECT_EQ(rect.X2, x2) << c.px;
    EXPECT_EQ(rect.Y2, y2) << c.px;
  }
}

// Labels, points and track pieces have no vertices, so the distance is BigDistance and MoveVertex
// changes nothing.
TEST(VertexEditing, ObjectsWithoutVertices) {
  TZefName n("A", 0, 0);
  TZefPoint p(0, 0, 0);
  TZefStraight t(100);
  for (TZefObj* o : std::initializer_list<TZefObj*>{&n, &p, &t}) {
    EXPECT_EQ(o->VertexDistance(0, 0), BigDistance);
    o->MoveVertex(0, 0, 5, 5);
  }
  EXPECT_EQ(n.X, 0);
  EXPECT_EQ(p.X, 0);
}

// --- colours ------------------------------------------------------------------------------------

TEST(Colours, SetColorAndSetFillColor) {
  // SetColor changes the line colour of every kind. SetFillColor changes only the fill colour, and
  // only where the kind has one.
  auto points = Square();
  struct Case {
    std::unique_ptr<TZefObj> obj;
    std::function<TColor(TZefObj&)> color;
    std::function<TColor(TZefObj&)> fill;  // null: no fill colour
  };
  Case cases[] = {
      {std::make_unique<TZefLine>(1, 0, 0, 10, 10, 1), [](TZefObj& o) { return static_cast<TZefLine&>(o).Color; },
       nullptr},
      {std::make_unique<TZefPoint>(1, 0, 0), [](TZefObj& o) { return static_cast<TZefPoint&>(o).Color; }, nullptr},
      {std::make_unique<TZefCircle>(1, 0, 0, 10, 1), [](TZefObj& o) { return static_cast<TZefCircle&>(o).Color; },
       nullptr},
      {std::make_unique<TZefFillRect>(0, 0, 0, 10, 10, 2, 1, 1),
       [](TZefObj& o) { return static_cast<TZefFillRect&>(o).Color; },
       [](TZefObj& o) { return static_cast<TZefFillRect&>(o).FillColor; }},
      {std::make_unique<TZefFillPoly>(points, 0, 2, 1, 1),
       [](TZefObj& o) { return static_cast<TZefFillPoly&>(o).Color; },
       [](TZefObj& o) { return static_cast<TZefFillPoly&>(o).FillColor; }},
  };
  for (Case& c : cases) {
    // The kind name labels any failure.
    SCOPED_TRACE(KindName(c.obj->Kind()));
    c.obj->SetColor(255);
    EXPECT_EQ(c.color(*c.obj), 255u);
    c.obj->SetFillColor(128);
    EXPECT_EQ(c.color(*c.obj), 255u);
    if (c.fill) {
      EXPECT_EQ(c.fill(*c.obj), 128u);
    }
    Scene s;
    c.obj->Draw(s.view);
    // Drawing afterwards uses the new line colour for the first segment.
    ASSERT_FALSE(s.canvas.segments.empty());
    EXPECT_EQ(s.canvas.segments[0].pen.color, 255u);
  }
}

// Labels keep no colour of their own. Both setters are ignored, and the text is drawn in the
// canvas font's colour.
TEST(Colours, LabelsHaveNoColourOfTheirOwn) {
  std::unique_ptr<TZefObj> labels[] = {std::make_unique<TZefName>("A", 0, 0), std::make_unique<TZefText>("Text", 0, 0)};
  for (auto& label : labels) {
    label->SetColor(255);
    label->SetFillColor(128);
    Scene s;
    s.canvas.font.color = 42;
    label->Draw(s.view);
    ASSERT_EQ(s.canvas.texts.size(), 1u);
    EXPECT_EQ(s.canvas.texts[0].font.color, 42u);
  }
}

}  // namespace
}  // namespace zefkon
