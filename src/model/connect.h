// A connection end of a track piece: where another piece can be joined.
#pragma once

#include "model/objects.h"

namespace zefkon {

class TZefConnect : public TZefObj {
 public:
  static constexpr ObjKind kKind = ObjKind::Connect;
  static constexpr int kRecordSize = 40;

  TZefConnect() = default;
  TZefConnect(TZefConnect* Partner, double X, double Y, double BarLength, double Angle, TZefSet* PartnerSet);

  double X = 0, Y = 0, BarLength = 0;
  // Direction of the track here, pointing from the end into its own piece.
  double Angle = 0;
  // The joined end and the piece that owns it; neither is owned.
  TZefConnect* Partner = nullptr;
  TZefSet* PartnerSet = nullptr;

  void WriteRecord(RecordWriter& F) const override;
  void ReadRecord(RecordReader& F) override;
  void Draw(TScaleScreen& View) override;
  void DrawSelected(TScaleScreen& View) override;
  void MoveBy(double DX, double DY) override;
  void RotateBy(double CX, double CY, double A) override;
  double Distance(TZefObj*& Part, double X, double Y) override;
  void GetBounds(double& MinX, double& MinY, double& MaxX, double& MaxY) override;
  ObjKind Kind() const override { return kKind; }

 private:
  void DrawBar(TScaleScreen& View);
};

}  // namespace zefkon
