// Drawing objects: name labels, texts, lines, points, circles, rectangles and polygons.
#pragma once

#include <string>
#include <vector>

#include "model/objects.h"

namespace zefkon {

// A short label, normally an item of a track piece. Text is Windows-1252.
class TZefName : public TZefObj {
 public:
  static constexpr ObjKind kKind = ObjKind::Name;
  static constexpr int kCapacity = 10;
  TZefName() = default;
  TZefName(const std::string& S, double X, double Y);

  double X = 0, Y = 0;
  std::string Text;

  void WriteRecord(RecordWriter& F) const override;
  void ReadRecord(RecordReader& F) override;
  void Draw(TScaleScreen& View) override;
  // Name and Text override Erase; the other drawing objects here fall back to TZefObj::Erase,
  // which redraws them with a white pen and a white font.
  void Erase(TScaleScreen& View) override;
  void MoveBy(double DX, double DY) override;
  void RotateBy(double CX, double CY, double A) override;
  void DrawSelected(TScaleScreen& View) override;
  // Part is an out-parameter for the sub-object hit; TZefObj's default sets it to null and returns
  // BigDistance to mean no hit.
  double Distance(TZefObj*& Part, double X, double Y) override;
  void GetBounds(double& MinX, double& MinY, double& MaxX, double& MaxY) override;
  // Kind() returns kKind, and KindName and KindIsA look kinds up by their numeric value, so each
  // kKind must match its row in their tables.
  ObjKind Kind() const override { return kKind; }
};

class TZefText : public TZefObj {
 public:
  static constexpr ObjKind kKind = ObjKind::Text;
  static constexpr int kCapacity = 255;
  TZefText() = default;
  TZefText(const std::string& S, double X, double Y);

  double X = 0, Y = 0, Size = 1.0;
  std::string Text;

  void WriteRecord(RecordWriter& F) const override;
  void ReadRecord(RecordReader& F) override;
  void Draw(TScaleScreen& View) override;
  void Erase(TScaleScreen& View) override;
  void MoveBy(double DX, double DY) override;
  void RotateBy(double CX, double CY, double A) override;
  void DrawSelected(TScaleScreen& View) override;
  double Distance(TZefObj*& Part, double X, double Y) override;
  void GetBounds(double& MinX, double& MinY, double& MaxX, double& MaxY) override;
  ObjKind Kind() const override { return kKind; }
};

class TZefLine : public TZefObj {
 public:
  static constexpr ObjKind kKind = ObjKind::Line;
  TZefLine() = default;
  // Width arrives as an int but is stored in one byte, so only 0 to 255 keep their value.
  TZefLine(TColor C, double X1, double Y1, double X2, double Y2, int Width);

  TColor Color = 0;
  std::uint8_t Width = 1;
  double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;

  void WriteRecord(RecordWriter& F) const override;
  void ReadRecord(RecordReader& F) override;
  void Draw(TScaleScreen& View) override;
  void MoveBy(double DX, double DY) override;
  void RotateBy(double CX, double CY, double A) override;
  // Line, Circle, FillRect and FillPoly are the only kinds in this header that override MoveVertex
  // and VertexDistance; Name, Text and Point keep TZefObj's MoveVertex, which does nothing, and
  // its VertexDistance, which returns BigDistance.
  void MoveVertex(double PX, double PY, double DX, double DY) override;
  void DrawSelected(TScaleScreen& View) override;
  double Distance(TZefObj*& Part, double X, double Y) override;
  double VertexDistance(double X, double Y) override;
  void GetBounds(double& MinX, double& MinY, double& MaxX, double& MaxY) override;
  // SetColor sets only the outline colour; Name and Text keep TZefObj's SetColor, which ignores
  // the colour.
  void SetColor(TColor C) override { Color = C; }
  ObjKind Kind() const override { return kKind; }
};

class TZefPoint : public TZefObj {
 public:
  static constexpr ObjKind kKind = ObjKind::Point;
  TZefPoint() = default;
  TZefPoint(TColor C, double X, double Y);
  // Copying is defaulted, so a polygon can hold its vertices by value.
  TZefPoint(const TZefPoint&) = default;
  TZefPoint& operator=(const TZefPoint&) = default;

  TColor Color = 0;
  double X = 0, Y = 0;

  void WriteRecord(RecordWriter& F) const override;
  void ReadRecord(RecordReader& F) override;
  void Draw(TScaleScreen& View) override;
  void MoveBy(double DX, double DY) override;
  void RotateBy(double CX, double CY, double A) override;
  void DrawSelected(TScaleScreen& View) override;
  double Distance(TZefObj*& Part, double X, double Y) override;
  void GetBounds(double& MinX, double& MinY, double& MaxX, double& MaxY) override;
  void SetColor(TColor C) override { Color = C; }
  ObjKind Kind() const override { return kKind; }
};

class TZefCircle : public TZefObj {
 public:
  static constexpr ObjKind kKind = ObjKind::Circle;
  TZefCircle() = default;
  TZefCircle(TColor C, double CX, double CY, double Radius, int Width);

  TColor Color = 0;
  std::uint8_t Width = 1;
  double CX = 0, CY = 0, Radius = 0;

  void WriteRecord(RecordWriter& F) const override;
  void ReadRecord(RecordReader& F) override;
  void Draw(TScaleScreen& View) override;
  void MoveBy(double DX, double DY) override;
  // Inside RotateBy the parameters CX and CY hide the centre fields of the same name, so the
  // fields are reached only through this.
  void RotateBy(double CX, double CY, double A) override;
  void MoveVertex(double PX, double PY, double DX, double DY) override;
  void DrawSelected(TScaleScreen& View) override;
  double Distance(TZefObj*& Part, double X, double Y) override;
  double VertexDistance(double X, double Y) override;
  void GetBounds(double& MinX, double& MinY, double& MaxX, double& MaxY) override;
  void SetColor(TColor C) override { Color = C; }
  ObjKind Kind() const override { return kKind; }
};

// Fill style 0 fills; any other value draws the outline only.
class TZefFillRect : public TZefObj {
 public:
  static constexpr ObjKind kKind = ObjKind::FillRect;
  TZefFillRect() = default;
  // FillStyle comes first; the fill colour, outline colour and width follow the corner
  // coordinates.
  TZefFillRect(int FillStyle, double X1, double Y1, double X2, double Y2, TColor FillColor, TColor C, int Width);

  TColor Color = 0, FillColor = 0;
  // FillStyle starts at 1, so a rectangle built by default draws only its outline.
  std::uint8_t FillStyle = 1, Width = 1;
  double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;

  void WriteRecord(RecordWriter& F) const override;
  void ReadRecord(RecordReader& F) override;
  void Draw(TScaleScreen& View) override;
  void MoveBy(double DX, double DY) override;
  void RotateBy(double CX, double CY, double A) override;
  void MoveVertex(double PX, double PY, double DX, double DY) override;
  void DrawSelected(TScaleScreen& View) override;
  double Distance(TZefObj*& Part, double X, double Y) override;
  double VertexDistance(double X, double Y) override;
  void GetBounds(double& MinX, double& MinY, double& MaxX, double& MaxY) override;
  void SetColor(TColor C) override { Color = C; }
  // Only FillRect and FillPoly in this header override SetFillColor; the other objects ignore it.
  void SetFillColor(TColor C) override { FillColor = C; }
  ObjKind Kind() const override { return kKind; }
};

// A polygon; owns its vertices. A polygon read with no vertex draws nothing,
// hits nothing and has no bounds, but is kept so the file round-trips.
class TZefFillPoly : public TZefObj {
 public:
  static constexpr ObjKind kKind = ObjKind::FillPoly;
  static constexpr int kMaxFilled = 63;
  static constexpr int kMaxVertices = 32767;
  TZefFillPoly() = default;
  // Takes every point of the list; the list is left empty.
  TZefFillPoly(std::vector<TZefPoint>& PointList, int FillStyle, TColor FillColor, TColor C, int Width);

  TColor Color = 0, FillColor = 0;
  std::uint8_t FillStyle = 1, Width = 1;
  // Vertices are held by value in a std::vector, so they come from the vector's allocator rather
  // than TZefObj's pooled operator new; an empty vector is the polygon with no vertex.
  std::vector<TZefPoint> Vertices;

  void WriteRecord(RecordWriter& F) const override;
  void ReadRecord(RecordReader& F) override;
  void Draw(TScaleScreen& View) override;
  void MoveBy(double DX, double DY) override;
  void RotateBy(double CX, double CY, double A) override;
  void MoveVertex(double PX, double PY, double DX, double DY) override;
  void DrawSelected(TScaleScreen& View) override;
  double Distance(TZefObj*& Part, double X, double Y) override;
  double VertexDistance(double X, double Y) override;
  void GetBounds(double& MinX, double& MinY, double& MaxX, double& MaxY) override;
  void SetColor(TColor C) override { Color = C; }
  void SetFillColor(TColor C) override { FillColor = C; }
  ObjKind Kind() const override { return kKind; }

 private:
  void DrawEdges(TScaleScreen& View);
};

}  // namespace zefkon
