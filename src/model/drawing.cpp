// Drawing objects: records, drawing, geometry and vertex editing.
#include "model/drawing.h"

#include <cmath>

#include "model/record.h"
#include "model/view.h"

namespace zefkon {

namespace {

// Draws a label centred on (X, Y) at h pixels; in the inverting mode a text
// cannot be xor-drawn, so the label shows its marker instead.
template <class Obj>
void DrawLabel(Obj& o, TScaleScreen& View, int h, const std::string& shown) {
  Canvas& c = *View.GetCanvas();
  // The brush and font height are saved and restored. The clear brush keeps the text's background
  // from covering what lies below it.
  const Brush brush = c.brush;
  const int height = c.font.height;
  c.brush.style = BrushStyle::Clear;
  // A height of one pixel or less draws nothing at all, neither the text nor the marker.
  if (h > 1) {
    c.font.height = h;
    if (c.pen.mode != PenMode::NotXor)
      View.TextCentered(shown, o.X, o.Y);
    else
      o.DrawSelected(View);
  }
  c.font.height = height;
  c.brush = brush;
}

template <class Obj>
void EraseLabel(Obj& o, TScaleScreen& View) {
  Canvas& c = *View.GetCanvas();
  const TColor color = c.font.color;
  // Erasing draws the label again with a white font colour; the pen and brush are left as they
  // are.
  c.font.color = kWhite;
  o.Draw(View);
  c.font.color = color;
}

// A highlight or a dragged outline inverts what lies below; an inverted fill would hide the shape
// under a block, so filled shapes show only their edges then.
bool Fills(const Canvas& c, int fillStyle) {
  // A FillStyle of 0 is the filled style. In either inverting pen mode only the outline is drawn.
  return fillStyle == 0 && c.pen.mode != PenMode::Xor && c.pen.mode != PenMode::NotXor;
}

// Runs draw with the highlight pen of drawing objects and restores the pen.
template <class F>
void WithHighlightPen(TScaleScreen& View, F draw) {
  Canvas& c = *View.GetCanvas();
  const Pen saved = c.pen;
  // The pen is dark red and xor, so drawing the same highlight twice removes it.
  c.pen = Pen{kDarkRed, 1, PenStyle::Solid, PenMode::Xor};
  draw();
  c.pen = saved;
}

template <class F>
void WithPenAndBrush(TScaleScreen& View, F draw) {
  Canvas& c = *View.GetCanvas();
  const Pen pen = c.pen;
  const Brush brush = c.brush;
  // draw may set the pen and brush freely; both are put back afterwards. The font is not saved.
  draw(c);
  c.pen = pen;
  c.brush = brush;
}

void PointBounds(double X, double Y, double& MinX, double& MinY, double& MaxX, double& MaxY) {
  // A point gets a box two units wide, so it never has a box of zero size.
  MinX = X - 1;
  MinY = Y - 1;
  MaxX = X + 1;
  MaxY = Y + 1;
}

}  // namespace

// --- TZefName -------------------------------------------------------------------

TZefName::TZefName(const std::string& S, double x, double y) : X(x), Y(y), Text(S.substr(0, kCapacity)) {}

void TZefName::WriteRecord(RecordWriter& F) const {
  F.F64(X);
  F.F64(Y);
  // The text is stored as a counted string of at most kCapacity.
  F.Counted(Text, kCapacity);
}

void TZefName::ReadRecord(RecordReader& F) {
  X = F.F64();
  Y = F.F64();
  Text = F.Counted(kCapacity);
}

void TZefName::Draw(TScaleScreen& View) {
  // Only the last NameSize characters are shown, and a NameSize of zero or less shows nothing.
  // Example: "Gleis12" with NameSize 2 shows "12". The height comes from the view's TextSize, not
  // from the name.
  const size_t keep = View.NameSize > 0 ? static_cast<size_t>(View.NameSize) : 0;
  const std::string shown = Text.size() > keep ? Text.substr(Text.size() - keep) : Text;
  DrawLabel(*this, View, View.LengthToPixels(10 * View.TextSize), shown);
}

void TZefName::Erase(TScaleScreen& View) { EraseLabel(*this, View); }

void TZefName::MoveBy(double DX, double DY) {
  X += DX;
  Y += DY;
}

// Only the anchor turns; the text itself stays upright.
void TZefName::RotateBy(double CX, double CY, double A) { RotatePoint(X, Y, CX, CY, -A); }

void TZefName::DrawSelected(TScaleScreen& View) {
  WithHighlightPen(View, [&] { DrawMarker(View, X, Y); });
}

double TZefName::Distance(TZefObj*& Part, double PX, double PY) {
  Part = nullptr;
  return PointDistance(PX, PY, X, Y);
}

void TZefName::GetBounds(double& MinX, double& MinY, double& MaxX, double& MaxY) {
  PointBounds(X, Y, MinX, MinY, MaxX, MaxY);
}

// --- TZefText --------------------------------------------------------------------

TZefText::TZefText(const std::string& S, double x, double y) : X(x), Y(y), Text(S.substr(0, kCapacity)) {}

void TZefText::WriteRecord(RecordWriter& F) const {
  F.F64(X);
  F.F64(Y);
  // Unlike a name, a text keeps its own size in the record, after its position.
  F.F64(Size);
  F.Counted(Text, kCapacity);
}

void TZefText::ReadRecord(RecordReader& F) {
  X = F.F64();
  Y = F.F64();
  Size = F.F64();
  Text = F.Counted(kCapacity);
}

// The height is ten times Size, converted to pixels by the view.
void TZefText::Draw(TScaleScreen& View) { DrawLabel(*this, View, View.LengthToPixels(10 * Size), Text); }

void TZefText::Erase(TScaleScreen& View) { EraseLabel(*this, View); }

void TZefText::MoveBy(double DX, double DY) {
  X += DX;
  Y += DY;
}

void TZefText::RotateBy(double CX, double CY, double A) { RotatePoint(X, Y, CX, CY, -A); }

void TZefText::DrawSelected(TScaleScreen& View) {
  WithHighlightPen(View, [&] { DrawMarker(View, X, Y); });
}

double TZefText::Distance(TZefObj*& Part, double PX, double PY) {
  Part = nullptr;
  return PointDistance(PX, PY, X, Y);
}

void TZefText::GetBounds(double& MinX, double& MinY, double& MaxX, double& MaxY) {
  PointBounds(X, Y, MinX, MinY, MaxX, MaxY);
}

// --- TZefLine ---------------------------------------------------------------------

TZefLine::TZefLine(TColor C, double x1, double y1, double x2, double y2, int width)
    : Color(C), Width(static_cast<std::uint8_t>(width)), X1(x1), Y1(y1), X2(x2), Y2(y2) {}

void TZefLine::WriteRecord(RecordWriter& F) const {
  F.U32(Color);
  // Width takes a single byte. The constructor's cast has already cut a width above 255 down to
  // its low byte.
  F.U8(Width);
  for (double v : {X1, Y1, X2, Y2}) F.F64(v);
}

void TZefLine::ReadRecord(RecordReader& F) {
  Color = F.U32();
  Width = F.U8();
  X1 = F.F64();
  Y1 = F.F64();
  X2 = F.F64();
  Y2 = F.F64();
}

void TZefLine::Draw(TScaleScreen& View) {
  WithPenAndBrush(View, [&](Canvas& c) {
    c.pen.color = Color;
    c.pen.width = Width;
    View.DrawLine(X1, Y1, X2, Y2);
  });
}

void TZefLine::MoveBy(double DX, double DY) {
  X1 += DX;
  Y1 += DY;
  X2 += DX;
  Y2 += DY;
}

void TZefLine::RotateBy(double CX, double CY, double A) {
  RotatePoint(X1, Y1, CX, CY, -A);
  RotatePoint(X2, Y2, CX, CY, -A);
}

void TZefLine::MoveVertex(double PX, double PY, double DX, double DY) {
  // The nearer end is shifted, and on a tie the second end. The shift subtracts DX and DY, the
  // opposite sign of MoveBy.
  if (PointDistance(PX, PY, X1, Y1) < PointDistance(PX, PY, X2, Y2)) {
    X1 -= DX;
    Y1 -= DY;
  } else {
    X2 -= DX;
    Y2 -= DY;
  }
}

void TZefLine::DrawSelected(TScaleScreen& View) {
  WithHighlightPen(View, [&] {
    View.DrawLine(X1, Y1, X2, Y2);
    DrawMarker(View, X1, Y1);
    DrawMarker(View, X2, Y2);
    // The middle marker is drawn together with the markers at the two ends.
    DrawMarker(View, (X1 + X2) / 2, (Y1 + Y2) / 2);
  });
}

double TZefLine::Distance(TZefObj*& Part, double PX, double PY) {
  Part = nullptr;
  // Inside the box spanned by the two ends, the result is the absolute SegmentDistance. Outside
  // it, the distance to the midpoint is used instead.
  if (InBox(X1, Y1, X2, Y2, PX, PY)) return std::fabs(SegmentDistance(X1, Y1, X2, Y2, PX, PY));
  return PointDistance(PX, PY, (X1 + X2) / 2, (Y1 + Y2) / 2);
}

double TZefLine::VertexDistance(double PX, double PY) {
  return MinOf(PointDistance(PX, PY, X1, Y1), PointDistance(PX, PY, X2, Y2));
}

void TZefLine::GetBounds(double& MinX, double& MinY, double& MaxX, double& MaxY) {
  // fmin and fmax give the same box whichever order the ends are in.
  MinX = std::fmin(X1, X2);
  MinY = std::fmin(Y1, Y2);
  MaxX = std::fmax(X1, X2);
  MaxY = std::fmax(Y1, Y2);
}

// --- TZefPoint ---------------------------------------------------------------------

TZefPoint::TZefPoint(TColor C, double x, double y) : Color(C), X(x), Y(y) {}

void TZefPoint::WriteRecord(RecordWriter& F) const {
  F.U32(Color);
  F.F64(X);
  F.F64(Y);
}

void TZefPoint::ReadRecord(RecordReader& F) {
  Color = F.U32();
  X = F.F64();
  Y = F.F64();
}

void TZefPoint::Draw(TScaleScreen& View) {
  WithPenAndBrush(View, [&](Canvas& c) {
    c.pen.color = Color;
    // A point is always drawn as a cross at width 1 in its own colour.
    c.pen.width = 1;
    View.DrawCross(X, Y);
  });
}

void TZefPoint::MoveBy(double DX, double DY) {
  X += DX;
  Y += DY;
}

void TZefPoint::RotateBy(double CX, double CY, double A) { RotatePoint(X, Y, CX, CY, -A); }

void TZefPoint::DrawSelected(TScaleScreen& View) {
  WithHighlightPen(View, [&] { DrawMarker(View, X, Y); });
}

double TZefPoint::Distance(TZefObj*& Part, double PX, double PY) {
  Part = nullptr;
  return PointDistance(PX, PY, X, Y);
}

void TZefPoint::GetBounds(double& MinX, double& MinY, double& MaxX, double& MaxY) {
  PointBounds(X, Y, MinX, MinY, MaxX, MaxY);
}

// --- TZefCircle ------------------------------------------------------------------------

TZefCircle::TZefCircle(TColor C, double cx, double cy, double radius, int width)
    : Color(C), Width(static_cast<std::uint8_t>(width)), CX(cx), CY(cy), Radius(radius) {}

void TZefCircle::WriteRecord(RecordWriter& F) const {
  F.U32(Color);
  F.U8(Width);
  // Centre and radius follow the colour and the one-byte width.
  for (double v : {CX, CY, Radius}) F.F64(v);
}

void TZefCircle::ReadRecord(RecordReader& F) {
  Color = F.U32();
  Width = F.U8();
  CX = F.F64();
  CY = F.F64();
  Radius = F.F64();
}

void TZefCircle::Draw(TScaleScreen& View) {
  WithPenAndBrush(View, [&](Canvas& c) {
    c.pen.color = Color;
    c.pen.width = Width;
    View.DrawCircle(CX, CY, Radius);
  });
}

void TZefCircle::MoveBy(double DX, double DY) {
  CX += DX;
  CY += DY;
}

void TZefCircle::RotateBy(double cx, double cy, double A) { RotatePoint(CX, CY, cx, cy, -A); }

// Dragging the handle sets the radius to the pointer's distance from the centre. DX and DY are not
// used, and the centre stays put.
void TZefCircle::MoveVertex(double PX, double PY, double, double) { Radius = PointDistance(PX, PY, CX, CY); }

void TZefCircle::DrawSelected(TScaleScreen& View) {
  WithHighlightPen(View, [&] {
    View.DrawCircle(CX, CY, Radius);
    DrawMarker(View, CX, CY);
    // This marker at CY + Radius is the handle that VertexDistance measures to.
    DrawMarker(View, CX, CY + Radius);
  });
}

double TZefCircle::Distance(TZefObj*& Part, double PX, double PY) {
  Part = nullptr;
  // The distance is to the rim, not the centre. A pointer inside the circle and one outside at the
  // same gap score alike.
  return std::fabs(PointDistance(PX, PY, CX, CY) - Radius);
}

double TZefCircle::VertexDistance(double PX, double PY) { return PointDistance(PX, PY, CX, CY + Radius); }

void TZefCircle::GetBounds(double& MinX, double& MinY, double& MaxX, double& MaxY) {
  MinX = CX - Radius;
  MinY = CY - Radius;
  MaxX = CX + Radius;
  MaxY = CY + Radius;
}

// --- TZefFillRect -----------------------------------------------------------------------

TZefFillRect::TZefFillRect(int fillStyle, double x1, double y1, double x2, double y2, TColor fillColor, TColor C,
                           int width)
    : Color(C),
      FillColor(fillColor),
      FillStyle(static_cast<std::uint8_t>(fillStyle)),
      Width(static_cast<std::uint8_t>(width)),
      X1(x1),
      Y1(y1),
      X2(x2),
      Y2(y2) {}

// The record keeps the fill before the outline.
void TZefFillRect::WriteRecord(RecordWriter& F) const {
  // The fill style and fill colour come before the outline colour, the width and the two corners.
  F.U8(FillStyle);
  F.U32(FillColor);
  F.U32(Color);
  F.U8(Width);
  for (double v : {X1, Y1, X2, Y2}) F.F64(v);
}

void TZefFillRect::ReadRecord(RecordReader& F) {
  FillStyle = F.U8();
  FillColor = F.U32();
  Color = F.U32();
  Width = F.U8();
  X1 = F.F64();
  Y1 = F.F64();
  X2 = F.F64();
  Y2 = F.F64();
}

void TZefFillRect::Draw(TScaleScreen& View) {
  WithPenAndBrush(View, [&](Canvas& c) {
    c.brush.style = FillStyle == 0 ? BrushStyle::Solid : BrushStyle::Clear;
    c.pen.color = Color;
    c.brush.color = FillColor;
    c.pen.width = Width;
    // The fill is drawn only when Fills allows it. The four edges are drawn in every case, so an
    // xor-drawn rectangle still shows its outline.
    if (Fills(c, FillStyle)) {
      PixelPoint p[4];
      // The corners go around the rectangle in order, so the polygon never crosses itself
      // whichever corners X1/Y1 and X2/Y2 are.
      View.WorldToScreen(X1, Y1, p[0].x, p[0].y);
      View.WorldToScreen(X2, Y1, p[1].x, p[1].y);
      View.WorldToScreen(X2, Y2, p[2].x, p[2].y);
      View.WorldToScreen(X1, Y2, p[3].x, p[3].y);
      c.Polygon(p, 4);
    }
    View.DrawLine(X1, Y1, X2, Y1);
    View.DrawLine(X2, Y1, X2, Y2);
    View.DrawLine(X2, Y2, X1, Y2);
    View.DrawLine(X1, Y2, X1, Y1);
  });
}

void TZefFillRect::MoveBy(double DX, double DY) {
  X1 += DX;
  Y1 += DY;
  X2 += DX;
  Y2 += DY;
}

void TZefFillRect::RotateBy(double CX, double CY, double A) {
  RotatePoint(X1, Y1, CX, CY, -A);
  RotatePoint(X2, Y2, CX, CY, -A);
}

void TZefFillRect::MoveVertex(double PX, double PY, double DX, double DY) {
  // The nearer corner is shifted, as with a line; on a tie it is the second corner.
  if (PointDistance(PX, PY, X1, Y1) < PointDistance(PX, PY, X2, Y2)) {
    X1 -= DX;
    Y1 -= DY;
  } else {
    X2 -= DX;
    Y2 -= DY;
  }
}

void TZefFillRect::DrawSelected(TScaleScreen& View) {
  WithHighlightPen(View, [&] {
    View.DrawLine(X1, Y1, X2, Y1);
    View.DrawLine(X2, Y1, X2, Y2);
    View.DrawLine(X2, Y2, X1, Y2);
    View.DrawLine(X1, Y2, X1, Y1);
    DrawMarker(View, X1, Y1);
    DrawMarker(View, X2, Y2);
  });
}

double TZefFillRect::Distance(TZefObj*& Part, double PX, double PY) {
  Part = nullptr;
  // Only the edges count. A point deep inside a large rectangle is far from it.
  double d = std::fabs(SegmentDistance(X1, Y1, X2, Y1, PX, PY));
  d = MinOf(d, std::fabs(SegmentDistance(X2, Y1, X2, Y2, PX, PY)));
  d = MinOf(d, std::fabs(SegmentDistance(X2, Y2, X1, Y2, PX, PY)));
  d = MinOf(d, std::fabs(SegmentDistance(X1, Y2, X1, Y1, PX, PY)));
  return d;
}

double TZefFillRect::VertexDistance(double PX, double PY) {
  return MinOf(PointDistance(PX, PY, X1, Y1), PointDistance(PX, PY, X2, Y2));
}

void TZefFillRect::GetBounds(double& MinX, double& MinY, double& MaxX, double& MaxY) {
  MinX = std::fmin(X1, X2);
  MinY = std::fmin(Y1, Y2);
  MaxX = std::fmax(X1, X2);
  MaxY = std::fmax(Y1, Y2);
}

// --- TZefFillPoly ------------------------------------------------------------------------

TZefFillPoly::TZefFillPoly(std::vector<TZefPoint>& PointList, int fillStyle, TColor fillColor, TColor C, int width)
    : Color(C),
      FillColor(fillColor),
      FillStyle(static_cast<std::uint8_t>(fillStyle)),
      Width(static_cast<std::uint8_t>(width)) {
  // The vertices are taken over by swapping, and the caller's list is left empty.
  Vertices.swap(PointList);
  PointList.clear();
}

void TZefFillPoly::WriteRecord(RecordWriter& F) const {
  F.U8(FillStyle);
  F.U32(FillColor);
  F.U32(Color);
  F.U8(Width);
  // The record keeps the last index, not the count; an empty polygon writes -1.
  F.I16(static_cast<std::int16_t>(static_cast<int>(Vertices.size()) - 1));
  for (const TZefPoint& v : Vertices) {
    F.F64(v.X);
    F.F64(v.Y);
  }
}

void TZefFillPoly::ReadRecord(RecordReader& F) {
  FillStyle = F.U8();
  FillColor = F.U32();
  Color = F.U32();
  Width = F.U8();
  const int lastIndex = F.I16();
  Vertices.clear();
  // After a failed read, or with a negative last index, the polygon stays empty and no vertices
  // are read.
  if (F.Failed() || lastIndex < 0) return;
  // A vertex count that no 16-bit counter holds cannot come from a sound file.
  if (lastIndex + 1 > kMaxVertices) {
    F.Fail(RecordProblem::BadVertexCount);
    return;
  }
  const size_t count = static_cast<size_t>(lastIndex) + 1;
  // Each vertex takes 16 bytes. The length is checked before reserving, so a broken count cannot
  // cause a large allocation. Example: last index 9 gives 10 vertices and needs 160 bytes.
  if (F.Remaining() < count * 16) {
    F.Fail(RecordProblem::Truncated);
    return;
  }
  Vertices.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    const double x = F.F64(), y = F.F64();
    // Vertices read back are built with colour 1; the polygon's drawing in this file uses only
    // their coordinates.
    Vertices.emplace_back(1, x, y);
  }
}

void TZefFillPoly::DrawEdges(TScaleScreen& View) {
  const size_t n = Vertices.size();
  for (size_t i = 0; i < n; ++i) {
    const TZefPoint& a = Vertices[i];
    // The modulo joins the last vertex back to the first and closes the outline. A single vertex
    // draws a line from itself to itself.
    const TZefPoint& b = Vertices[(i + 1) % n];
    View.DrawLine(a.X, a.Y, b.X, b.Y);
  }
}

void TZefFillPoly::Draw(TScaleScreen& View) {
  if (Vertices.empty()) return;
  WithPenAndBrush(View, [&](Canvas& c) {
    c.brush.style = FillStyle == 0 ? BrushStyle::Solid : BrushStyle::Clear;
    c.pen.color = Color;
    c.brush.color = FillColor;
    c.pen.width = Width;
    if (Fills(c, FillStyle)) {
      PixelPoint p[kMaxFilled];
      // At most kMaxFilled vertices go into the fill, because Polygon takes at most 64 points. The
      // edges below still cover every vertex.
      const int n = Vertices.size() < kMaxFilled ? static_cast<int>(Vertices.size()) : kMaxFilled;
      for (int i = 0; i < n; ++i) View.WorldToScreen(Vertices[i].X, Vertices[i].Y, p[i].x, p[i].y);
      c.Polygon(p, n);
    }
    DrawEdges(View);
  });
}

void TZefFillPoly::MoveBy(double DX, double DY) {
  for (TZefPoint& v : Vertices) v.MoveBy(DX, DY);
}

void TZefFillPoly::RotateBy(double CX, double CY, double A) {
  for (TZefPoint& v : Vertices) v.RotateBy(CX, CY, A);
}

// The nearest vertex is placed at the pointer itself, unlike a line or rectangle, which shift by
// DX and DY. On a tie the first vertex found wins, and an empty list changes nothing.
void TZefFillPoly::MoveVertex(double PX, double PY, double, double) {
  TZefPoint* nearest = nullptr;
  double best = BigDistance;
  for (TZefPoint& v : Vertices)
    if (const double d = PointDistance(PX, PY, v.X, v.Y); d < best) {
      best = d;
      nearest = &v;
    }
  if (nearest) {
    nearest->X = PX;
    nearest->Y = PY;
  }
}

void TZefFillPoly::DrawSelected(TScaleScreen& View) {
  if (Vertices.empty()) return;
  WithHighlightPen(View, [&] {
    DrawEdges(View);
    for (const TZefPoint& v : Vertices) DrawMarker(View, v.X, v.Y);
  });
}

double TZefFillPoly::Distance(TZefObj*& Part, double PX, double PY) {
  Part = nullptr;
  double best = BigDistance;
  const size_t n = Vertices.size();
  for (size_t i = 0; i < n; ++i) {
    TZefPoint& a = Vertices[i];
    const TZefPoint& b = Vertices[(i + 1) % n];
    const double d = std::fabs(SegmentDistance(a.X, a.Y, b.X, b.Y, PX, PY));
    // With <= a tie goes to the later edge. Part is set to the edge's starting vertex, which tells
    // the caller which edge was hit. An empty polygon returns BigDistance with Part null.
    if (d <= best) {
      best = d;
      Part = &a;
    }
  }
  return best;
}

double TZefFillPoly::VertexDistance(double PX, double PY) {
  double best = BigDistance;
  for (const TZefPoint& v : Vertices) best = MinOf(best, PointDistance(PX, PY, v.X, v.Y));
  return best;
}

void TZefFillPoly::GetBounds(double& MinX, double& MinY, double& MaxX, double& MaxY) {
  Bounds box;
  // Each vertex is merged into the box as a point of zero size.
  for (const TZefPoint& v : Vertices) box.Merge(v.X, v.Y, v.X, v.Y);
  MinX = box.MinX;
  MinY = box.MinY;
  MaxX = box.MaxX;
  MaxY = box.MaxY;
}

}  // namespace zefkon
