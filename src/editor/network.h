// Rigid networks of joined track: joining ends, attaching and inserting pieces, re-aligning, turning.
#pragma once

#include "model/connect.h"
#include "model/objects.h"
#include "model/tracks.h"

namespace zefkon {

// Joins end a of sa with end b of sb, both ways. Nothing moves.
void JoinEnds(TZefConnect& a, TZefSet& sa, TZefConnect& b, TZefSet& sb);

// Moves and turns piece so that its end ownEnd meets target (an end of targetSet) at the same
// point with the opposite direction, then joins the two ends. ownEnd must be an item of piece;
// a piece is never attached to itself.
void AttachPiece(TZefSet& piece, TZefConnect& ownEnd, TZefConnect& target, TZefSet& targetSet);

// --- the network operations of the editor ---------------------------------------------------

// EA.Partner := EB, EA.PartnerSet := TB and the same the other way. Nothing moves.
void LinkEnds(TZefTrackSet& TA, TZefConnect& EA, TZefTrackSet& TB, TZefConnect& EB);
// Moves and turns track P so that its end F meets the fixed end E head on. No link changes.
void AlignToEnd(const TZefConnect& E, TZefTrackSet& P, TZefConnect& F);
// Joins P's first end to the free end E of T, aligns P to E and appends P to plan. P must not be
// in plan yet; plan takes ownership. A piece without an end, or E already joined, is appended
// where it stands and not attached (the caller places such a piece freely).
void AttachAtEnd(OwnedList& plan, TZefTrackSet& T, TZefConnect& E, std::unique_ptr<TZefTrackSet> P);

// Clears the walk marks of a plan that has just been read: outside a walk every mark is clear, and
// each walk takes back the marks it set, so no walk needs a pass over the whole plan.
void ClearVisited(const OwnedList& plan);

// Re-aligns everything reachable from T over joined ends to T (depth first, in item order);
// T stays. Iterative: a line of any length is walked without deep recursion.
void AlignNetwork(const OwnedList& plan, TZefTrackSet& T);
// The track of T's network that stands first in plan; null when T is not in plan.
TZefTrackSet* FindAnchor(const OwnedList& plan, TZefTrackSet& T);
// True when a walk from T, starting at its first end, comes back to T through another end: T lies
// on a closed loop of joined tracks (through any two of its ends).
bool IsInLoop(const OwnedList& plan, TZefTrackSet& T);
// True when TB belongs to TA's network.
bool SameNetwork(const OwnedList& plan, TZefTrackSet& TA, TZefTrackSet& TB);
// Inserts P into the joint at E of T (E must be joined and P must have exactly two ends): P is
// appended to plan, E is joined to P's end 0 and E's former partner to P's end 1. Nothing moves.
// False without any change (P is then handed back through P, not destroyed) when a requirement fails.
bool InsertBetween(OwnedList& plan, TZefTrackSet& T, TZefConnect& E, std::unique_ptr<TZefTrackSet>& P);

// Turns a piece at its joints (the six cases of "Drehen"): true when it turned.
bool TurnPiece(const OwnedList& plan, TZefTrackSet& T);
// "Anschluß wechseln": carries the two picks over to a common piece and moves or swaps its joints.
// Returns the track to re-align from, or null when nothing changed.
TZefTrackSet* ChangeConnection(TZefTrackSet& T1, TZefConnect& E1, TZefTrackSet& T2, TZefConnect& E2);

}  // namespace zefkon
