// Joining track ends and attaching a piece to a free end.
#pragma once

#include "model/connect.h"
#include "model/objects.h"

namespace zefkon {

// Joins end a of sa with end b of sb, both ways. Nothing moves.
void JoinEnds(TZefConnect& a, TZefSet& sa, TZefConnect& b, TZefSet& sb);

// Moves and turns piece so that its end ownEnd meets target (an end of targetSet) at the same
// point with the opposite direction, then joins the two ends. ownEnd must be an item of piece;
// a piece is never attached to itself.
void AttachPiece(TZefSet& piece, TZefConnect& ownEnd, TZefConnect& target, TZefSet& targetSet);

}  // namespace zefkon
