// Small plans for the output tests: named straights and accessories at known places.
#pragma once

#include <memory>
#include <string>

#include "model/connect.h"
#include "model/drawing.h"
#include "model/tracks.h"

namespace zefkon::testing {

// A name label; the text is set in full, past what the constructor keeps, as a
// damaged or foreign file may carry it.
inline ObjPtr Label(const std::string& name, double x, double y) {
  auto label = std::make_unique<TZefName>("", x, y);
  label->Text = name;
  return label;
}

// A straight from (x, y) along +X with its two ends and, when name is not empty, a name label.
inline ObjPtr NamedStraight(const std::string& name, double x, double y, double length = 100) {
  auto t = std::make_unique<TZefStraight>(length, 5, 30, 9, 16.5, 1);
  t->X = x;
  t->Y = y;
  t->AddItem(std::make_unique<TZefConnect>(nullptr, x, y, 30, 0, nullptr));
  t->AddItem(std::make_unique<TZefConnect>(nullptr, x + length, y, 30, kPi, nullptr));
  if (!name.empty()) t->AddItem(Label(name, x + length / 2, y + 10));
  return t;
}

// An accessory: a set holding a line and, when name is not empty, a name label.
inline ObjPtr NamedSymbol(const std::string& name, double x, double y) {
  auto s = std::make_unique<TZefSet>();
  s->AddItem(std::make_unique<TZefLine>(kBlack, x, y, x + 20, y + 20, 1));
  if (!name.empty()) s->AddItem(Label(name, x, y));
  return s;
}

}  // namespace zefkon::testing
