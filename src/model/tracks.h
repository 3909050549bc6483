// Track pieces: straights, buffer stops, curves, flex track, turnouts, crossings, turntables.
#pragma once

#include "model/objects.h"

namespace zefkon {

class TZefStraight : public TZefTrackSet {
 public:
  // Each class declares its own kKind and returns it from Kind(), so code holding a base pointer
  // learns the concrete piece without a cast; a subclass that did not override Kind would report
  // its parent's kind.
  static constexpr ObjKind kKind = ObjKind::Straight;
  TZefStraight() = default;
  // The five trailing parameters have the same names and order in every piece's constructor here,
  // and default to zero except in TZefOwnTrack.
  explicit TZefStraight(double Length, double SW = 0, double SL = 0, double SS = 0, double TW = 0, double RW = 0);

  double X = 0, Y = 0, Length = 0;

  void WriteRecord(RecordWriter& F) const override;
  void ReadRecord(RecordReader& F) override;
  void Draw(TScaleScreen& View) override;
  void MoveBy(double DX, double DY) override;
  void RotateBy(double CX, double CY, double A) override;
  // Part is taken by reference, so the method can hand back an object along with the returned
  // distance to (X, Y).
  double Distance(TZefObj*& Part, double X, double Y) override;
  std::string GetInfoText() const override;
  double GetLength() const override { return Length; }
  ObjKind Kind() const override { return kKind; }
};

// A buffer stop: a straight in everything but its class.
class TZefBumper : public TZefStraight {
 public:
  // With the using-declaration below, a bumper is built with exactly the arguments of a straight.
  static constexpr ObjKind kKind = ObjKind::Bumper;
  using TZefStraight::TZefStraight;
  // Kind is the only override, so record, drawing and geometry are the straight's: a bumper stores
  // and shows the same fields.
  ObjKind Kind() const override { return kKind; }
};

class TZefCurve : public TZefTrackSet {
 public:
  static constexpr ObjKind kKind = ObjKind::Curve;
  TZefCurve() = default;
  TZefCurve(double Radius, double Sweep, double SW = 0, double SL = 0, double SS = 0, double TW = 0, double RW = 0);

  double X = 0, Y = 0, Radius = 0, Sweep = 0;

  void WriteRecord(RecordWriter& F) const override;
  void ReadRecord(RecordReader& F) override;
  void Draw(TScaleScreen& View) override;
  void MoveBy(double DX, double DY) override;
  void RotateBy(double CX, double CY, double A) override;
  double Distance(TZefObj*& Part, double X, double Y) override;
  std::string GetInfoText() const override;
  // The arc length is Radius times Sweep, so Sweep is in radians: Radius 360 with Sweep 0.5 gives
  // 180.
  double GetLength() const override { return Radius * Sweep; }
  ObjKind Kind() const override { return kKind; }
};

// Flexible track: its shape follows its two ends.
class TZefFlexTrack : public TZefTrackSet {
 public:
  static constexpr ObjKind kKind = ObjKind::FlexTrack;
  TZefFlexTrack() = default;
  TZefFlexTrack(double X1, double Y1, double A1, double X2, double Y2, double A2, double SW = 0, double SL = 0,
                double SS = 0, double TW = 0, double RW = 0);

  // SyncWithEnds overwrites these six from the first two items, so a change made to them directly
  // lasts only while those items are not both ends.
  double X1 = 0, Y1 = 0, A1 = 0, X2 = 0, Y2 = 0, A2 = 0;

  void WriteRecord(RecordWriter& F) const override;
  void ReadRecord(RecordReader& F) override;
  void Draw(TScaleScreen& View) override;
  void MoveBy(double DX, double DY) override;
  void RotateBy(double CX, double CY, double A) override;
  double Distance(TZefObj*& Part, double X, double Y) override;
  // Apart from the moving table, this is the only piece in this header that supplies its own
  // bounds.
  void GetBounds(double& MinX, double& MinY, double& MaxX, double& MaxY) override;
  std::string GetInfoText() const override;
  // Declared out of line, unlike the other pieces, whose lengths are formulas of their own fields.
  double GetLength() const override;
  ObjKind Kind() const override { return kKind; }

  // Copies the first two items' positions and directions into the stored fields when both are ends.
  void SyncWithEnds();
  // The first two items when both are ends: then they, not the stored fields, give the shape.
  bool EndItems(const TZefConnect*& e1, const TZefConnect*& e2) const;

 private:
  // Shape has the same six members as the stored fields, so one value can carry either the stored
  // geometry or the geometry taken from the end items.
  struct Shape {
    double X1, Y1, A1, X2, Y2, A2;
  };
  Shape CurrentShape() const;
};

class TZefSwitch : public TZefTrackSet {
 public:
  static constexpr ObjKind kKind = ObjKind::Switch;
  TZefSwitch() = default;
  TZefSwitch(double Length, double Radius, double Sweep, double SW = 0, double SL = 0, double SS = 0, double TW = 0,
             double RW = 0);

  double X = 0, Y = 0, Length = 0, Radius = 0, Sweep = 0;

  void WriteRecord(RecordWriter& F) const override;
  void ReadRecord(RecordReader& F) override;
  void Draw(TScaleScreen& View) override;
  void MoveBy(double DX, double DY) override;
  void RotateBy(double CX, double CY, double A) override;
  double Distance(TZefObj*& Part, double X, double Y) override;
  std::string GetInfoText() const override;
  // The straight road plus the diverging arc: Length 200, Radius 400 and Sweep 0.25 give 200 + 100
  // = 300.
  double GetLength() const override { return Radius * Sweep + Length; }
  ObjKind Kind() const override { return kKind; }
};

// Three-way turnout: a turnout that also has the mirror image of its diverging arc.
class TZefDSwitch : public TZefSwitch {
 public:
  static constexpr ObjKind kKind = ObjKind::DSwitch;
  using TZefSwitch::TZefSwitch;
  // Draw and GetLength are the only overrides; record and geometry come from TZefSwitch, so the
  // mirrored arc uses the same Radius and Sweep as the first.
  void Draw(TScaleScreen& View) override;
  // Both arcs count: Length 200, Radius 400 and Sweep 0.25 give 2 × 100 + 200 = 400.
  double GetLength() const override { return 2 * Radius * Sweep + Length; }
  ObjKind Kind() const override { return kKind; }
};

class TZefCSwitch : public TZefTrackSet {
 public:
  static constexpr ObjKind kKind = ObjKind::CSwitch;
  TZefCSwitch() = default;
  TZefCSwitch(double Radius1, double Sweep1, double Length, double Radius2, double Sweep2, double SW = 0, double SL = 0,
              double SS = 0, double TW = 0, double RW = 0);

  double X = 0, Y = 0, Radius1 = 0, Sweep1 = 0, Length = 0, Radius2 = 0, Sweep2 = 0;

  void WriteRecord(RecordWriter& F) const override;
  void ReadRecord(RecordReader& F) override;
  void Draw(TScaleScreen& View) override;
  void MoveBy(double DX, double DY) override;
  void RotateBy(double CX, double CY, double A) override;
  double Distance(TZefObj*& Part, double X, double Y) override;
  std::string GetInfoText() const override;
  // The three parts add up: Radius1 300 with Sweep1 0.2, Length 50, and Radius2 500 with Sweep2
  // 0.1 give 60 + 50 + 50 = 160.
  double GetLength() const override { return Radius1 * Sweep1 + Length + Radius2 * Sweep2; }
  ObjKind Kind() const override { return kKind; }
};

class TZefCross : public TZefTrackSet {
 public:
  static constexpr ObjKind kKind = ObjKind::Cross;
  TZefCross() = default;
  TZefCross(double Length, double CrossAngle, double SW = 0, double SL = 0, double SS = 0, double TW = 0,
            double RW = 0);

  double X = 0, Y = 0, Length = 0, CrossAngle = 0;

  void WriteRecord(RecordWriter& F) const override;
  void ReadRecord(RecordReader& F) override;
  void Draw(TScaleScreen& View) override;
  void MoveBy(double DX, double DY) override;
  void RotateBy(double CX, double CY, double A) override;
  double Distance(TZefObj*& Part, double X, double Y) override;
  std::string GetInfoText() const override;
  // Two roads of Length each; CrossAngle does not enter the length, so Length 100 gives 200 at any
  // angle.
  double GetLength() const override { return 2 * Length; }
  ObjKind Kind() const override { return kKind; }
};

// A piece whose shape is entirely its items.
class TZefOwnTrack : public TZefTrackSet {
 public:
  static constexpr ObjKind kKind = ObjKind::OwnTrack;
  TZefOwnTrack() = default;
  // Unlike the other pieces, this constructor has no defaults, so all five shared parameters must
  // be given.
  TZefOwnTrack(double SW, double SL, double SS, double TW, double RW);

  double X = 0, Y = 0;

  void WriteRecord(RecordWriter& F) const override;
  void ReadRecord(RecordReader& F) override;
  // Every own piece reports "-" unless a subclass overrides it, as both tables do.
  std::string GetInfoText() const override { return "-"; }
  ObjKind Kind() const override { return kKind; }
};

class TZefTurnTabel : public TZefOwnTrack {
 public:
  static constexpr ObjKind kKind = ObjKind::TurnTabel;
  TZefTurnTabel() = default;
  TZefTurnTabel(double BridgeRadius, double EndRadius, double Carried, double SW = 0, double SL = 0, double SS = 0,
                double TW = 0, double RW = 0);

  double BridgeRadius = 0, EndRadius = 0, Carried = 0;

  void WriteRecord(RecordWriter& F) const override;
  void ReadRecord(RecordReader& F) override;
  void Draw(TScaleScreen& View) override;
  void MoveBy(double DX, double DY) override;
  void RotateBy(double CX, double CY, double A) override;
  std::string GetInfoText() const override;
  // Twice EndRadius, a diameter: EndRadius 150 gives 300, whatever BridgeRadius and Carried are.
  double GetLength() const override { return 2 * EndRadius; }
  ObjKind Kind() const override { return kKind; }
};

class TZefMoveTabel : public TZefOwnTrack {
 public:
  static constexpr ObjKind kKind = ObjKind::MoveTabel;
  TZefMoveTabel() = default;
  TZefMoveTabel(double TableLength, double TableWidth, double StubLength, double Carried, double SW = 0, double SL = 0,
                double SS = 0, double TW = 0, double RW = 0);

  // TableWidth is declared before TableLength, while the constructor takes TableLength first;
  // match arguments to fields by name, not position.
  double TableWidth = 0, TableLength = 0, StubLength = 0, Carried = 0;

  void WriteRecord(RecordWriter& F) const override;
  void ReadRecord(RecordReader& F) override;
  void Draw(TScaleScreen& View) override;
  void MoveBy(double DX, double DY) override;
  void RotateBy(double CX, double CY, double A) override;
  void GetBounds(double& MinX, double& MinY, double& MaxX, double& MaxY) override;
  std::string GetInfoText() const override;
  // The table plus a stub at each side: TableLength 300 and StubLength 40 give 300 + 80 = 380.
  double GetLength() const override { return TableLength + 2 * StubLength; }
  ObjKind Kind() const override { return kKind; }
};

// The far end of an arc that starts at (X, Y) in direction A.
void ArcEnd(double X, double Y, double A, double R, double Sweep, double& EX, double& EY);

}  // namespace zefkon
