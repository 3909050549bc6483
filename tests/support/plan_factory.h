// Builds plans in code for tests, benchmarks and fuzz seeds.
#pragma once

#include <cmath>
#include <memory>
#include <string>

#include "model/connect.h"
#include "model/drawing.h"
#include "model/tracks.h"

namespace zefkon::testing {

inline void JoinEnds(TZefConnect* a, TZefSet* sa, TZefConnect* b, TZefSet* sb) {
  a->Partner = b;
  a->PartnerSet = sb;
  b->Partner = a;
  b->PartnerSet = sa;
}

// Sets the point a piece is drawn from, for the classes that keep one of their own.
inline void SetOrigin(TZefTrackSet& t, double x, double y) {
  if (auto* s = AsA<TZefStraight>(&t)) s->X = x, s->Y = y;
  if (auto* c = AsA<TZefCurve>(&t)) c->X = x, c->Y = y;
  if (auto* w = AsA<TZefSwitch>(&t)) w->X = x, w->Y = y;
  if (auto* w = AsA<TZefCSwitch>(&t)) w->X = x, w->Y = y;
  if (auto* c = AsA<TZefCross>(&t)) c->X = x, c->Y = y;
  if (auto* o = AsA<TZefOwnTrack>(&t)) o->X = x, o->Y = y;
}

// n tracks of mixed classes in lines of up to 50 pieces, each with two ends and
// a name label, every joint joined. Roughly 200 bytes a track on file.
inline OwnedList MakeMixedPlan(int n) {
  OwnedList list;
  list.reserve(static_cast<size_t>(n));
  TZefConnect* previousEnd = nullptr;
  TZefSet* previous = nullptr;
  for (int i = 0; i < n; ++i) {
    const int line = i / 50, inLine = i % 50;
    const double x = inLine * 120.0, y = line * 80.0;
    std::unique_ptr<TZefTrackSet> t;
    switch (i % 4) {
      case 0: t = std::make_unique<TZefStraight>(100, 5, 30, 9, 16.5, 1); break;
      case 1: t = std::make_unique<TZefCurve>(360, 0.25, 5, 30, 9, 16.5, 1); break;
      case 2: t = std::make_unique<TZefSwitch>(100, 400, 0.25, 5, 30, 9, 16.5, 1); break;
      default: t = std::make_unique<TZefBumper>(100, 5, 30, 9, 16.5, 1); break;
    }
    SetOrigin(*t, x, y);
    auto first = std::make_unique<TZefConnect>(nullptr, x, y, 30, 0, nullptr);
    auto second = std::make_unique<TZefConnect>(nullptr, x + 100, y, 30, kPi, nullptr);
    TZefConnect* firstEnd = first.get();
    TZefConnect* secondEnd = second.get();
    t->AddItem(std::move(first));
    t->AddItem(std::move(second));
    t->AddItem(std::make_unique<TZefName>("G" + std::to_string(i % 100000), x + 50, y + 10));
    if (inLine > 0 && previousEnd) JoinEnds(previousEnd, previous, firstEnd, t.get());
    previousEnd = secondEnd;
    previous = t.get();
    list.push_back(std::move(t));
  }
  return list;
}

}  // namespace zefkon::testing
