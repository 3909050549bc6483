// The randomized editor test's parts: a script of random commands, and the plan's invariants.
#pragma once

#include <stdlib.h>

#include <cmath>
#include <cstdio>
#include <deque>
#include <random>
#include <sstream>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "editor/gap_reach.h"
#include "library/library_test_support.h"
#include "editor/script.h"
#include "files/archive.h"
#include "model/connect.h"
#include "model/drawing.h"
#include "model/record.h"
#include "model/tracks.h"

namespace zefkon::testing {

// The plan as its records, with every joint named by the place of its partner instead of the
// identifiers a file carries (which are new for every object read).
inline std::string Canonical(const OwnedList& plan) {
  std::unordered_map<const TZefObj*, std::pair<size_t, size_t>> place;
  for (size_t i = 0; i < plan.size(); ++i)
    if (auto* set = AsA<TZefSet>(plan[i].get()))
      for (size_t k = 0; k < set->Items.size(); ++k) place[set->Items[k].get()] = {i, k};
  std::string out;
  RecordWriter w(out);
  const auto one = [&](const TZefObj* o) {
    w.U8(static_cast<std::uint8_t>(o->Kind()));
    if (const auto* e = AsA<TZefConnect>(o)) {
      w.F64(e->X);
      w.F64(e->Y);
      w.F64(e->BarLength);
      w.F64(e->Angle);
      const auto at = e->Partner ? place.find(e->Partner) : place.end();
      w.U32(at == place.end() ? 0xFFFFFFFF : static_cast<std::uint32_t>(at->second.first));
      w.U32(at == place.end() ? 0xFFFFFFFF : static_cast<std::uint32_t>(at->second.second));
    } else {
      o->WriteRecord(w);
    }
  };
  for (const ObjPtr& o : plan) {
    one(o.get());
    if (auto* set = AsA<TZefSet>(o.get()))
      for (const ObjPtr& item : set->Items) one(item.get());
  }
  return out;
}

// Every reference the editor keeps points into the plan, every joint is known to both sides,
// and the plan writes and reads back to the same bytes. Empty when all hold.
// base: the plan as it was when the history was last empty (kept up to date here); undoing every
// step must give it back.
inline std::string Violations(Editor& ed, std::string* base = nullptr) {
  std::ostringstream v;
  std::unordered_set<const TZefObj*> top, items;
  for (const ObjPtr& o : ed.PlanList) {
    if (!top.insert(o.get()).second) v << "an object stands twice in the plan\n";
    if (auto* set = AsA<TZefSet>(o.get()))
      for (const ObjPtr& item : set->Items) items.insert(item.get());
  }
  for (const ObjPtr& o : ed.PlanList) {
    auto* t = AsA<TZefTrackSet>(o.get());
    if (!t) continue;
    for (const ObjPtr& item : t->Items) {
      auto* e = AsA<TZefConnect>(item.get());
      if (!e || (!e->Partner && !e->PartnerSet)) continue;
      if (!e->Partner || !e->PartnerSet) {
        v << "a joint with only one of partner and partner set\n";
        continue;
      }
      if (!top.count(e->PartnerSet) || !items.count(e->Partner)) {
        v << "a joint to an object outside the plan\n";
        continue;
      }
      if (e->Partner->Partner != e || e->Partner->PartnerSet != t) v << "a joint only one side knows\n";
      // A joint holds two ends that lie on one point and face each other; while a drag is under
      // way its networks follow only at the release.
      if (!ed.MouseIsDown && !EndsMeet(*e, *e->Partner, ed.Settings.LengthTolerance, ed.Settings.AngleTolerance))
        v << "a joint whose ends lie " << PointDistance(e->X, e->Y, e->Partner->X, e->Partner->Y) << " mm apart\n";
      if (e->PartnerSet->IndexOf(e->Partner) < 0) v << "a partner set that does not own the partner\n";
    }
  }
  for (TZefObj* o : ed.SelectList)
    if (!top.count(o) && !items.count(o)) v << "the selection names a dead object\n";
  for (TZefObj* o : ed.DriveList)
    if (!top.count(o) && !items.count(o)) v << "the route names a dead object\n";
  // The searches by position answer through the plan index exactly as by measuring every object.
  std::vector<std::pair<double, double>> points{{(ed.View.MinX + ed.View.MaxX) / 2, (ed.View.MinY + ed.View.MaxY) / 2}};
  for (size_t i = 0; i < ed.PlanList.size() && points.size() < 4; i += 1 + ed.PlanList.size() / 3)
    if (auto* t = AsA<TZefTrackSet>(ed.PlanList[i].get()); t && t->FirstEnd())
      points.emplace_back(t->FirstEnd()->X + 0.5, t->FirstEnd()->Y);
  for (const auto& [x, y] : points) {
    const auto answers = [&ed, x = x, y = y](bool indexed) {
      ed.SearchByIndex = indexed;
      TZefObj *o = nullptr, *p = nullptr;
      TZefTrackSet* t = nullptr;
      TZefConnect* e = nullptr;
      std::ostringstream s;
      s << ed.HitObject(x, y, o, p) << o << p << ed.HitEnd(x, y, t, e) << t << e;
      const Editor::JoinPair j = ed.NearestTwoEnds(x, y);
      s << j.best << j.second << ed.ObjectsInside(ed.View.MinX, ed.View.MinY, x, y).size();
      ed.SearchByIndex = true;
      return s.str();
    };
    if (answers(true) != answers(false)) v << "the plan index and the scan disagree at " << x << ", " << y << "\n";
  }
  // Undoing every step and redoing them all gives back the very plan, byte for byte; on the way
  // back every joint holds again (the state before any step was sound too).
  if (!ed.MouseIsDown && !ed.Edit.Open()) {
    const std::string now = Canonical(ed.PlanList);
    const bool modified = ed.Modified;
    int undone = 0;
    while (ed.UndoList.CanUndo()) {
      ed.UndoList.Undo(ed.PlanList);
      ++undone;
    }
    const std::string first = Canonical(ed.PlanList);
    if (base && undone == 0 && !ed.UndoList.CanRedo()) *base = first;
    if (base && first != *base) v << "undoing all " << undone << " steps does not give back the plan they began with\n";
    for (int i = 0; i < undone; ++i) ed.UndoList.Redo(ed.PlanList);
    if (Canonical(ed.PlanList) != now) v << "undoing all " << undone << " steps and redoing them changes the plan\n";
    ed.Modified = modified;
  }
  std::string bytes;
  TZefArchive::SerializePlan(ed.PlanList, bytes);
  OwnedList back;
  if (!TZefArchive::ReadPlanBytes(bytes, back).clean()) v << "the plan does not read back cleanly\n";
  if (Canonical(back) != Canonical(ed.PlanList)) v << "the plan does not round-trip\n";
  return v.str();
}

class RandomScript {
 public:
  // bin: the build's program folder, with the bundled libraries in LIB/.
  RandomScript(unsigned seed, Editor& ed, const std::string& scratch, const std::string& bin)
      : rng_(seed), ed_(ed), scratch_(scratch), kBin(bin) {}

  std::string Next() {
    if (!pending_.empty()) {
      std::string line = pending_.front();
      pending_.pop_front();
      return line;
    }
    switch (Pick(15)) {
      case 13: {
        // A gesture that a key, a menu entry or a dialog interrupts before its release.
        static const char* interrupts[] = {"key F10", "key F11", "key F12",      "key F6",      "key Del",
                                           "do CursorButton", "do TextButton", "do Lichtraumprofil",
                                           "do ConnectButton", "do UndoMenu", "key +"};
        const std::string from = Point(), to = Point();
        pending_ = {"move " + to, Of(interrupts), "release " + to};
        return "press " + from + Mods();
      }
      case 0:
      case 1: return "click " + Point() + Mods();
      case 2: return "drag " + Point() + " " + Point() + " " + std::to_string(1 + Pick(4)) + Mods();
      case 3: return "doubleclick " + Point();
      case 4: return "press " + Point() + Mods();
      case 5: return "move " + Point();
      case 6: return "release " + Point();
      case 7:
      case 8: return "do " + Of(kCommands);
      case 9: return "key " + Of(kKeys);
      case 10: return "track " + kBin + "LIB/" + Of(kPieces);
      case 11: return Answer();
      case 12: return "window " + Window();
      case 14: return Open();
      default: return Open();
    }
  }

 private:
  static constexpr const char* kCommands[] = {
      "CursorButton", "ZoomButton",  "DropTrackButton", "GraphButton",      "TextButton",    "TurnButton",
      "BendButton",   "CloseButton", "ConnectButton",   "DisconnectButton", "UndoMenu",      "CutMenu",
      "CopyMenu",     "InsertMenu",  "DeleteMenu",      "DeleteAllMenu",    "NeueEbeneMenu", "CloseMenu",
      "BendMenu",     "TurnMenu",    "ConnectMenu",     "DisConnectMenu",   "WechselnMenu",  "Text1",
      "ZoomAllMenu",  "ZoomInMenu",  "ZoomOutMenu",     "ZoomNeuzeich",     "Neu1",          "Lichtraumprofil",
      "Grundplatte1", "InsertPlan",  "DropTrackButton", "DropTrackButton",  "CursorButton",  "DeleteAllMenu",
      "MoveByMenu",   "RotateByMenu", "PropertiesMenu", "RulerButton",
  };
  static constexpr const char* kKeys[] = {"F2",  "F3", "F6", "F7", "F8", "F9", "F12", "Enter",
                                          "Del", "+",  "-",  "S",  "D",  "E",  "X",   "Home"};
  static constexpr const char* kPieces[] = {
      "MC_H0 24188", "MC_H0 24130", "MC_H0 24064", "MC_H0 24611", "MC_H0 24977", "MC_H0 FLEX",
      "MC_H0 24330", "MC_H0 24224", "MC_H0 24940", "MM_H0 7294",  "MC_H0 24612",
  };

  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  template <size_t N>
  std::string Of(const char* const (&list)[N]) {
    return list[Pick(static_cast<int>(N))];
  }
  static std::string Num(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f", v);
    return buf;
  }
  // Half the time the point of a track end (where the interesting things happen), else anywhere.
  std::string Point() {
    std::vector<const TZefConnect*> ends;
    for (const ObjPtr& o : ed_.PlanList)
      if (auto* t = AsA<TZefTrackSet>(o.get()))
        for (const ObjPtr& item : t->Items)
          if (auto* e = AsA<TZefConnect>(item.get())) ends.push_back(e);
    if (!ends.empty() && Pick(2) == 0) {
      const TZefConnect* e = ends[static_cast<size_t>(Pick(static_cast<int>(ends.size())))];
      return Num(e->X + Pick(3) - 1) + " " + Num(e->Y + Pick(3) - 1);
    }
    const TScaleScreen& v = ed_.View;
    std::uniform_real_distribution<double> x(v.MinX, v.MaxX), y(v.MinY, v.MaxY);
    return Num(x(rng_)) + " " + Num(y(rng_));
  }
  std::string Mods() {
    static const char* mods[] = {"",     "",          "",       " shift",  " ctrl",
                                 " alt", " alt ctrl", " right", " middle", " shift ctrl"};
    return mods[Pick(10)];
  }
  std::string Answer() {
    switch (Pick(9)) {
      case 6: return "answer move " + Num(Pick(801) - 400.0) + " " + (Pick(8) ? Num(Pick(801) * 0.5 - 200) : "x");
      case 7: return "answer rotate " + Num(Pick(721) * 0.5 - 180) + (Pick(2) ? " first" : " box");
      case 8: return "answer properties";
      case 5: {
        static const char* buttons[] = {"neu", "profil", "ende"};
        return std::string("answer profile 200 40 0 100 ") + Of(buttons);
      }
      case 0: return "answer yes";
      case 1: return "answer no";
      case 2: return "answer cancel";
      case 3:
        return "answer text \"T\xC3\xA4xt " + std::to_string(Pick(100)) + "\" " + (Pick(4) ? Num(Pick(60) * 0.7) : "x");
      default: return "answer file \"" + scratch_ + "damaged.glp\"";
    }
  }
  std::string Window() {
    const double x = Pick(2000) - 1000, y = Pick(2000) - 1000, w = 50 + Pick(3000);
    return Num(x) + " " + Num(y) + " " + Num(x + w) + " " + Num(y + w * 0.75);
  }
  std::string Open() { return Pick(2) ? "answer file \"" + scratch_ + "damaged.glp\"" : "do OpenPlan"; }

  std::mt19937 rng_;
  Editor& ed_;
  std::string scratch_;
  std::string kBin;
  std::deque<std::string> pending_;
};

// The folder of a random session: the settings, a copy of the sample plan (saving, on a "yes" to
// the save question, must never touch the build's own) and, for the open dialog, that plan cut in
// the middle.
inline void PrepareRandomSession(const ScratchFolder& dir, const std::string& sample) {
  ::setenv("ZEFKON_CONFIG_DIR", dir.path().c_str(), 1);
  const std::string bytes = ReadBytes(sample);
  WriteBytes(dir / "damaged.glp", bytes.substr(0, bytes.size() / 2));
  WriteBytes(dir / "plan.glp", bytes);
}

inline unsigned long EnvNumber(const char* name, unsigned long fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::strtoul(v, nullptr, 10) : fallback;
}

}  // namespace zefkon::testing
