// Joining track ends and attaching a piece to a free end.
#include "editor/network.h"

#include "model/geometry.h"

namespace zefkon {

void JoinEnds(TZefConnect& a, TZefSet& sa, TZefConnect& b, TZefSet& sb) {
  a.Partner = &b;
  a.PartnerSet = &sb;
  b.Partner = &a;
  b.PartnerSet = &sa;
}

void AttachPiece(TZefSet& piece, TZefConnect& ownEnd, TZefConnect& target, TZefSet& targetSet) {
  if (&piece == &targetSet || piece.IndexOf(&ownEnd) < 0) return;
  // The target's values are read first: moving the piece moves ownEnd with it.
  const double fx = target.X, fy = target.Y, fa = target.Angle;
  piece.MoveBy(fx - ownEnd.X, fy - ownEnd.Y);
  // RotateBy turns by minus its angle, so ownEnd ends up pointing opposite to the target.
  piece.RotateBy(fx, fy, kPi + ownEnd.Angle - fa);
  JoinEnds(ownEnd, piece, target, targetSet);
}

}  // namespace zefkon
