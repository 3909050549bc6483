// Rigid networks of joined track: joining ends, attaching and inserting pieces, re-aligning, turning.
#include "editor/network.h"

#include <cmath>
#include <vector>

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

namespace {

bool IsJoined(const TZefConnect& e) { return e.Partner != nullptr && e.PartnerSet != nullptr; }

void Free(TZefConnect& e) {
  e.Partner = nullptr;
  e.PartnerSet = nullptr;
}

// The ends of a track in item order.
std::vector<TZefConnect*> EndsOf(const TZefTrackSet& t) {
  std::vector<TZefConnect*> ends;
  for (const ObjPtr& item : t.Items)
    if (auto* e = AsA<TZefConnect>(item.get())) ends.push_back(e);
  return ends;
}

// The joined track across end e, null when e is free or joined to something that is no track.
TZefTrackSet* NeighbourAt(const TZefConnect& e) {
  return IsJoined(e) ? AsA<TZefTrackSet>(static_cast<TZefObj*>(e.PartnerSet)) : nullptr;
}

// Marks tracks with Visited for the length of one walk. Outside a walk every mark is clear, so a
// walk never needs a pass over the whole plan: it takes back exactly the marks it set.
class Marks {
 public:
  Marks() = default;
  Marks(const Marks&) = delete;
  Marks& operator=(const Marks&) = delete;
  ~Marks() {
    for (TZefTrackSet* t : marked_) t->Visited = false;
  }
  void Mark(TZefTrackSet& t) {
    t.Visited = true;
    marked_.push_back(&t);
  }
  const std::vector<TZefTrackSet*>& Marked() const { return marked_; }

 private:
  std::vector<TZefTrackSet*> marked_;
};

// The depth-first walk every network operation shares, without recursion: for each end of the
// current track in item order, a joined neighbour that is not marked yet is entered (enter(from,
// neighbour, neighbour's end)), marked, and walked before the next end. enter returns false to
// stop the whole walk. Each item of each track is looked at once.
template <class Enter>
void WalkNetwork(TZefTrackSet& start, Marks& marks, Enter&& enter) {
  struct Frame {
    TZefTrackSet* track;
    size_t next;
  };
  std::vector<Frame> stack;
  marks.Mark(start);
  stack.push_back({&start, 0});
  while (!stack.empty()) {
    Frame& top = stack.back();
    TZefTrackSet& t = *top.track;
    if (top.next >= t.Items.size()) {
      stack.pop_back();
      continue;
    }
    auto* e = AsA<TZefConnect>(t.Items[top.next++].get());
    if (e == nullptr) continue;
    TZefTrackSet* n = NeighbourAt(*e);
    if (n == nullptr || n->Visited) continue;
    if (!enter(*e, *n, *e->Partner)) return;
    marks.Mark(*n);
    stack.push_back({n, 0});  // top is not used after this: the push may move the frames
  }
}

}  // namespace

void ClearVisited(const OwnedList& plan) {
  for (const ObjPtr& o : plan)
    if (auto* s = AsA<TZefSet>(o.get())) s->Visited = false;
}

void LinkEnds(TZefTrackSet& TA, TZefConnect& EA, TZefTrackSet& TB, TZefConnect& EB) { JoinEnds(EA, TA, EB, TB); }

void AlignToEnd(const TZefConnect& E, TZefTrackSet& P, TZefConnect& F) {
  // E's values are read first, in case E moves along with P.
  const double ex = E.X, ey = E.Y, ea = E.Angle;
  // A piece that lies in place already is left as it is: a shift or turn by the last bits of the
  // arithmetic changes nothing one could see, but would change the piece's values on every
  // alignment (a network moved as a whole would change bits in every piece).
  constexpr double kInPlaceMm = 1e-9, kInPlaceRad = 1e-12;
  const double dx = ex - F.X, dy = ey - F.Y;
  if (std::fabs(dx) > kInPlaceMm || std::fabs(dy) > kInPlaceMm) P.MoveBy(dx, dy);
  const double turn = kPi + F.Angle - ea;
  if (std::fabs(turn) > kInPlaceRad) P.RotateBy(ex, ey, turn);
}

void AttachAtEnd(OwnedList& plan, TZefTrackSet& T, TZefConnect& E, std::unique_ptr<TZefTrackSet> P) {
  if (!P) return;
  P->Visited = false;  // a piece from a file may carry a stale mark
  // A piece without an end, or an end that is joined already, would give a one-sided link.
  if (TZefConnect* F = P->FirstEnd(); F != nullptr && !IsJoined(E) && P.get() != &T) {
    LinkEnds(T, E, *P, *F);
    AlignToEnd(E, *P, *F);
  }
  plan.push_back(std::move(P));
}

void AlignNetwork(const OwnedList& /*plan*/, TZefTrackSet& T) {
  Marks marks;
  WalkNetwork(T, marks, [](const TZefConnect& from, TZefTrackSet& n, TZefConnect& nEnd) {
    AlignToEnd(from, n, nEnd);
    return true;
  });
}

TZefTrackSet* FindAnchor(const OwnedList& plan, TZefTrackSet& T) {
  Marks marks;
  WalkNetwork(T, marks, [](const TZefConnect&, TZefTrackSet&, TZefConnect&) { return true; });
  // One pass over the plan: the first marked track is the anchor, provided T itself is in the plan.
  TZefTrackSet* anchor = nullptr;
  for (const ObjPtr& o : plan) {
    auto* s = AsA<TZefTrackSet>(o.get());
    if (s == nullptr || !s->Visited) continue;
    if (anchor == nullptr) anchor = s;
    if (s == &T) return anchor;
  }
  return nullptr;
}

bool IsInLoop(const OwnedList& /*plan*/, TZefTrackSet& T) {
  // Each joined end of T in turn, starting with the first, leads into a part of the network that
  // has not been walked yet; T lies on a loop when that part is joined to T at a second end.
  Marks marks;
  marks.Mark(T);
  for (TZefConnect* start : EndsOf(T)) {
    TZefTrackSet* first = NeighbourAt(*start);
    if (first == nullptr) continue;
    if (first == &T) return true;  // two ends of T joined to each other
    if (first->Visited) continue;
    bool loop = false;
    // Does a track reached from start hold an end joined to T that is not start's partner?
    auto joinsBack = [&](const TZefTrackSet& t) {
      for (const ObjPtr& item : t.Items)
        if (auto* e = AsA<TZefConnect>(item.get()); e && NeighbourAt(*e) == &T && e != start->Partner) return true;
      return false;
    };
    if (joinsBack(*first)) return true;
    // The walk starts at the neighbour: T is marked, so it never walks back through T.
    WalkNetwork(*first, marks, [&](const TZefConnect&, TZefTrackSet& n, TZefConnect&) {
      loop = joinsBack(n);
      return !loop;
    });
    if (loop) return true;
  }
  return false;
}

bool SameNetwork(const OwnedList& /*plan*/, TZefTrackSet& TA, TZefTrackSet& TB) {
  if (&TA == &TB) return true;
  bool found = false;
  Marks marks;
  WalkNetwork(TA, marks, [&](const TZefConnect&, TZefTrackSet& n, TZefConnect&) {
    found = &n == &TB;
    return !found;
  });
  return found;
}

bool InsertBetween(OwnedList& plan, TZefTrackSet& T, TZefConnect& E, std::unique_ptr<TZefTrackSet>& P) {
  if (!P || P->EndCount() != 2 || !IsJoined(E) || T.IndexOf(&E) < 0) return false;
  auto* S = NeighbourAt(E);
  if (S == nullptr) return false;
  TZefConnect& Q = *E.Partner;
  TZefConnect* end0 = P->FirstEnd();
  TZefConnect* end1 = P->NextEnd(end0);
  // A fresh piece has free ends; joining a joined one would leave its old partner one-sided.
  if (IsJoined(*end0) || IsJoined(*end1)) return false;
  P->Visited = false;
  TZefTrackSet& piece = *P;
  plan.push_back(std::move(P));
  LinkEnds(T, E, piece, *end0);
  LinkEnds(*S, Q, piece, *end1);
  return true;
}

bool TurnPiece(const OwnedList& plan, TZefTrackSet& T) {
  const std::vector<TZefConnect*> ends = EndsOf(T);
  const size_t n = ends.size();
  if (n < 2) return false;
  if (n == 2) {
    TZefConnect& e0 = *ends[0];
    TZefConnect& e1 = *ends[1];
    TZefTrackSet* s0 = NeighbourAt(e0);
    TZefTrackSet* s1 = NeighbourAt(e1);
    if (s0 == nullptr && s1 == nullptr) return false;
    if (s0 != nullptr && s1 != nullptr) {
      // Both joined: the two joints change ends. The far ends keep T as their piece.
      TZefConnect& q0 = *e0.Partner;
      TZefConnect& q1 = *e1.Partner;
      if (&q0 == &e1) return false;  // the piece's ends joined to each other
      LinkEnds(T, e0, *s1, q1);
      LinkEnds(T, e1, *s0, q0);
      TZefTrackSet* anchor = FindAnchor(plan, *s0);
      AlignNetwork(plan, anchor != nullptr ? *anchor : *s0);
      return true;
    }
    // One joint: it moves to the free end, so the piece is reversed at the joint.
    TZefConnect& joined = s0 != nullptr ? e0 : e1;
    TZefConnect& free = s0 != nullptr ? e1 : e0;
    TZefTrackSet& s = s0 != nullptr ? *s0 : *s1;
    TZefConnect& q = *joined.Partner;
    Free(joined);
    LinkEnds(T, free, s, q);
    AlignNetwork(plan, s);
    return true;
  }
  // Turnouts, crossings, turntables: a single joint moves on to the next end.
  size_t k = n;
  for (size_t i = 0; i < n; ++i) {
    if (NeighbourAt(*ends[i]) == nullptr) continue;
    if (k != n) return false;  // more than one joint
    k = i;
  }
  if (k == n) return false;
  TZefConnect& joined = *ends[k];
  TZefTrackSet& s = *NeighbourAt(joined);
  TZefConnect& q = *joined.Partner;
  Free(joined);
  LinkEnds(T, *ends[(k + 1) % n], s, q);
  AlignNetwork(plan, s);
  return true;
}

TZefTrackSet* ChangeConnection(TZefTrackSet& T1, TZefConnect& E1, TZefTrackSet& T2, TZefConnect& E2) {
  TZefTrackSet* A = &T1;
  TZefTrackSet* B = &T2;
  TZefConnect* X = &E1;
  TZefConnect* Y = &E2;
  if (&T2 != &T1) {
    TZefTrackSet* n1 = NeighbourAt(E1);
    TZefTrackSet* n2 = NeighbourAt(E2);
    if (n2 == &T1) {
      Y = E2.Partner;
      B = &T1;
    } else if (n1 == &T2) {
      X = E1.Partner;
      A = &T2;
    } else if (n1 != nullptr && n1 == n2) {
      A = B = n1;
      X = E1.Partner;
      Y = E2.Partner;
    }
  }
  if (A != B) return nullptr;
  TZefTrackSet* sx = NeighbourAt(*X);
  TZefTrackSet* sy = NeighbourAt(*Y);
  if (sx != nullptr && sy != nullptr) {
    TZefConnect& px = *X->Partner;
    TZefConnect& py = *Y->Partner;
    // X joined to Y itself: exchanging the joint with itself changes nothing.
    if (&px == Y) return nullptr;
    if (X == Y) return sx;
    LinkEnds(*A, *X, *sy, py);
    LinkEnds(*A, *Y, *sx, px);
    return sy;
  }
  if (sy != nullptr) {
    TZefConnect& py = *Y->Partner;
    Free(*Y);
    LinkEnds(*A, *X, *sy, py);
    return sy;
  }
  if (sx != nullptr) {
    TZefConnect& px = *X->Partner;
    Free(*X);
    LinkEnds(*A, *Y, *sx, px);
    return A;
  }
  return nullptr;
}

}  // namespace zefkon
