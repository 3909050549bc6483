// Connection ends: record, drawing and geometry.
#include "model/connect.h"

#include <cmath>

#include "model/record.h"
#include "model/view.h"

namespace zefkon {

// Writes X, Y, BarLength and Angle as four doubles, then the two references. The piece is written
// only when there is a partner, so a free end never stores a piece of its own.
TZefConnect::TZefConnect(TZefConnect* partner, double x, double y, double barLength, double angle, TZefSet* partnerSet)
    : X(x), Y(y), BarLength(barLength), Angle(angle), Partner(partner), PartnerSet(partnerSet) {}

void TZefConnect::WriteRecord(RecordWriter& F) const {
  F.F64(X);
  F.F64(Y);
  F.F64(BarLength);
  F.F64(Angle);
  F.Ref(Partner);
  F.Ref(Partner ? PartnerSet : nullptr);
}

void TZefConnect::ReadRecord(RecordReader& F) {
  X = F.F64();
  Y = F.F64();
  BarLength = F.F64();
  Angle = F.F64();
  // Both references are read as raw numbers, and the pointers stay null until the numbers are
  // resolved. NoteReferences gets them together with this end.
  const std::uint32_t partner = F.U32();
  const std::uint32_t partnerSet = F.U32();
  Partner = nullptr;
  PartnerSet = nullptr;
  F.NoteReferences(this, partner, partnerSet);
}

void TZefConnect::DrawBar(TScaleScreen& View) {
  // The bar runs across the track, a quarter turn from Angle, centred on (X, Y). Example: with
  // Angle 0 and BarLength 10, it goes from (X, Y+5) to (X, Y-5).
  const double c = std::cos(Angle + kPi / 2), s = std::sin(Angle + kPi / 2);
  View.DrawLine(X + c * BarLength / 2, Y + s * BarLength / 2, X - c * BarLength / 2, Y - s * BarLength / 2);
}

void TZefConnect::Draw(TScaleScreen& View) {
  Canvas& cv = *View.GetCanvas();
  const TColor color = cv.pen.color;
  const int width = cv.pen.width;
  // A joined end is red and a free end green. The caller's pen colour and width are put back
  // afterwards.
  cv.pen.color = Partner ? kRed : kGreen;
  cv.pen.width = 1;
  DrawBar(View);
  cv.pen.color = color;
  cv.pen.width = width;
}

void TZefConnect::DrawSelected(TScaleScreen& View) {
  Canvas& cv = *View.GetCanvas();
  const Pen saved = cv.pen;
  cv.pen = Pen{kDarkRed, 1, PenStyle::Solid, PenMode::Xor};
  DrawBar(View);
  DrawMarker(View, X, Y);
  cv.pen = saved;
}

void TZefConnect::MoveBy(double DX, double DY) {
  X += DX;
  Y += DY;
}

void TZefConnect::RotateBy(double CX, double CY, double A) {
  // The position and the direction turn together by the same amount, so the direction stays
  // pointing into the piece.
  RotatePoint(X, Y, CX, CY, -A);
  Angle -= A;
}

double TZefConnect::Distance(TZefObj*& Part, double PX, double PY) {
  // An end has no sub-part to report.
  Part = nullptr;
  return std::sqrt((PX - X) * (PX - X) + (PY - Y) * (PY - Y));
}

void TZefConnect::GetBounds(double& MinX, double& MinY, double& MaxX, double& MaxY) {
  MinX = MaxX = X;
  MinY = MaxY = Y;
}

}  // namespace zefkon
