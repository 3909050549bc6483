// Moving and turning the selection by typed numbers, and the properties sheet of the selection.
#include <algorithm>
#include <charconv>
#include <cctype>
#include <cmath>
#include <limits>
#include <map>

#include "editor/editor.h"
#include "model/connect.h"
#include "model/cp1252.h"
#include "model/drawing.h"
#include "model/geometry.h"
#include "model/tracks.h"

namespace zefkon {

namespace {

// What the user calls a plan object.
const char* GermanKind(ObjKind kind) {
  switch (kind) {
    case ObjKind::Straight: return "Gerade";
    case ObjKind::Bumper: return "Prellbock";
    case ObjKind::Curve: return "Kurve";
    case ObjKind::Switch: return "Weiche";
    case ObjKind::DSwitch: return "Dreiwegweiche";
    case ObjKind::CSwitch: return "Bogenweiche";
    case ObjKind::Cross: return "Kreuzung";
    case ObjKind::OwnTrack: return "Sondergleis";
    case ObjKind::TurnTabel: return "Drehscheibe";
    case ObjKind::MoveTabel: return "Schiebebühne";
    case ObjKind::FlexTrack: return "Flexgleis";
    case ObjKind::TrackSet: return "Gleis";
    case ObjKind::Set: return "Zubehör";
    case ObjKind::Setting: return "Einstellungen";
    case ObjKind::Connect: return "Gleisende";
    case ObjKind::Name: return "Beschriftung";
    case ObjKind::Text: return "Text";
    case ObjKind::Line: return "Linie";
    case ObjKind::Point: return "Punkt";
    case ObjKind::Circle: return "Kreis";
    case ObjKind::FillRect: return "Rechteck";
    case ObjKind::FillPoly: return "Vieleck";
    case ObjKind::Obj: break;
  }
  return "Objekt";
}

// A direction in whole turns folded into [0, 360), with the decimal comma.
std::string Degrees(double radians) {
  double d = std::fmod(radians * 180 / kPi, 360.0);
  if (d < 0) d += 360.0;
  // A value a hair below a full turn would show as "360,00".
  std::string s = ShownNumber(d);
  return s == "360,00" ? ShownNumber(0) : s;
}

// An info line ("L: 100.00,R: 20.00") as the sheet shows it: decimal commas, the measures apart.
std::string ShownInfo(const std::string& info) {
  std::string shown;
  std::size_t at = 0;
  while (at <= info.size()) {
    const std::size_t comma = std::min(info.find(',', at), info.size());
    if (!shown.empty()) shown += "; ";
    shown += ShownDecimals(info.substr(at, comma - at));
    at = comma + 1;
  }
  return shown;
}

std::string NameOf(const TZefObj* o) {
  if (const auto* s = AsA<TZefSet>(o)) return Cp1252ToUtf8(s->GetName());
  return {};
}

}  // namespace

bool Editor::ReadField(const std::string& field, const std::string& text, double limit, double& value,
                       std::string& reason) {
  // Blanks around the number are no part of it; a decimal comma is as good as a point.
  std::size_t b = text.find_first_not_of(" \t"), e = text.find_last_not_of(" \t");
  std::string s = b == std::string::npos ? std::string() : text.substr(b, e - b + 1);
  for (char& c : s)
    if (c == ',') c = '.';
  if (s.empty()) {
    reason = field + ": Bitte eine Zahl eingeben.";
    return false;
  }
  const char* first = s.data();
  if (*first == '+') ++first;
  double v = 0;
  // Digits with a decimal separator and perhaps an exponent; no "inf", "nan" or hexadecimal, and
  // nothing after the number.
  const char* last = s.data() + s.size();
  const char* digits = first < last && *first == '-' ? first + 1 : first;
  const bool numeric = digits < last && (std::isdigit(static_cast<unsigned char>(*digits)) || *digits == '.');
  const auto [end, ec] = std::from_chars(first, last, v, std::chars_format::general);
  if (!numeric || end != last || (ec != std::errc() && ec != std::errc::result_out_of_range)) {
    reason = field + ": \"" + text + "\" ist keine Zahl.";
    return false;
  }
  // Beyond a double's range is a number all the same: far too large, or too close to zero to be
  // anything but zero.
  if (ec == std::errc::result_out_of_range) {
    const std::size_t exp = s.find_first_of("eE");
    const bool tiny = exp != std::string::npos && exp + 1 < s.size() && s[exp + 1] == '-';
    v = tiny ? 0.0 : std::numeric_limits<double>::infinity();
  }
  if (!(std::fabs(v) <= limit)) {
    reason = field + ": \"" + text + "\" ist zu " + (*first == '-' ? "klein" : "groß") + " (erlaubt von " +
             ShownNumber(-limit, 0) + " bis " + ShownNumber(limit, 0) + ").";
    return false;
  }
  value = v == 0 ? 0.0 : v;  // no negative zero
  return true;
}

void Editor::MoveByCommand() {
  if (SelectedPlanObjects().empty()) return;
  std::string dx = "0,00", dy = "0,00";
  if (!Host.AskMoveBy(dx, dy)) return;
  double x = 0, y = 0;
  std::string reason;
  if (!ReadField("ΔX", dx, kMaxOffset, x, reason) || !ReadField("ΔY", dy, kMaxOffset, y, reason)) {
    Host.ShowError(reason);
    return;
  }
  MoveSelectionBy(x, y);
}

void Editor::RotateByCommand() {
  if (SelectedPlanObjects().empty()) return;
  std::string angle = "0,00";
  bool aboutBox = false;
  if (!Host.AskRotateBy(angle, aboutBox)) return;
  double a = 0;
  std::string reason;
  if (!ReadField("Winkel", angle, kMaxTurn, a, reason)) {
    Host.ShowError(reason);
    return;
  }
  RotateSelectionBy(a, aboutBox);
}

void Editor::MoveSelectionBy(double dx, double dy) {
  const std::vector<TZefObj*> moved = SelectedPlanObjects();
  if (moved.empty() || (dx == 0 && dy == 0)) return;
  EditScope edit(*this, "Um Strecke verschieben");
  // What a drag notes at its first step, what it moves at its steps and aligns at its release.
  Edit.Moving(moved);
  Edit.ChangeNetworks(moved);
  Edit.MoveBy(dx, dy);
  AlignSelectedNetworks();
}

void Editor::RotateSelectionBy(double degrees, bool aboutBox) {
  const std::vector<TZefObj*> turned = SelectedPlanObjects();
  if (turned.empty() || degrees == 0) return;
  PlanPoint pivot;
  if (aboutBox) {
    Bounds box;
    for (TZefObj* o : turned) {
      Bounds b;
      o->GetBounds(b.MinX, b.MinY, b.MaxX, b.MaxY);
      box.Merge(b.MinX, b.MinY, b.MaxX, b.MaxY);
    }
    pivot = {(box.MinX + box.MaxX) / 2, (box.MinY + box.MaxY) / 2};
  } else {
    // The centre a Ctrl-drag turns about: the first end of the first selected track, or the
    // centre of the first object's box when no track is selected.
    TZefObj* first = turned.front();
    for (TZefObj* o : turned)
      if (IsA<TZefTrackSet>(o)) {
        first = o;
        break;
      }
    pivot = RotationPivot(*first);
  }
  EditScope edit(*this, "Um Winkel drehen");
  Edit.Moving(turned);
  Edit.ChangeNetworks(turned);
  // RotateBy turns by the negative of its angle, as the drag hands it on.
  Edit.RotateBy(pivot.X, pivot.Y, -degrees * kPi / 180);
  AlignSelectedNetworks();
}

std::vector<std::string> Editor::PropertiesLines() const {
  const std::vector<TZefObj*> objects = SelectedPlanObjects();
  std::vector<std::string> lines;
  if (objects.empty()) return lines;
  const auto point = [](double x, double y) { return "X " + ShownNumber(x) + ", Y " + ShownNumber(y); };
  if (objects.size() == 1) {
    TZefObj* o = objects.front();
    lines.push_back(std::string("Klasse: ") + GermanKind(o->Kind()));
    const std::string name = NameOf(o);
    lines.push_back("Name: " + (name.empty() ? std::string("–") : name));
    if (const auto* s = AsA<TZefSet>(o)) {
      lines.push_back("Ebene: " + std::to_string(s->GetLayer()));
      // A track's direction is that of its ends; an accessory has only its turn from the library's drawing.
      if (!IsA<TZefTrackSet>(o)) lines.push_back("Drehung: " + Degrees(s->Angle) + "°");
      const std::string info = s->GetInfoText();
      if (!info.empty()) lines.push_back("Maße: " + ShownInfo(info));
    }
    if (auto* t = AsA<TZefTrackSet>(o)) {
      int k = 1;
      for (TZefConnect* e = t->FirstEnd(); e; e = t->NextEnd(e), ++k) {
        std::string line = "Ende " + std::to_string(k) + ": " + point(e->X, e->Y) + ", Richtung nach außen " +
                           Degrees(e->Angle + kPi) + "°, ";
        if (e->Partner && e->PartnerSet) {
          line += std::string("verbunden mit ") + GermanKind(e->PartnerSet->Kind());
          const std::string other = NameOf(e->PartnerSet);
          if (!other.empty()) line += " \"" + other + "\"";
          if (auto* pt = AsA<TZefTrackSet>(e->PartnerSet)) {
            int j = 1;
            for (TZefConnect* pe = pt->FirstEnd(); pe && pe != e->Partner; pe = pt->NextEnd(pe)) ++j;
            line += ", Ende " + std::to_string(j);
          }
        } else {
          line += "frei";
        }
        lines.push_back(line);
      }
    }
  } else {
    lines.push_back("Auswahl: " + std::to_string(objects.size()) + " Objekte");
    std::map<std::string, int> counts;
    for (TZefObj* o : objects) ++counts[GermanKind(o->Kind())];
    for (const auto& [kind, n] : counts) lines.push_back(kind + ": " + std::to_string(n));
  }
  Bounds box;
  for (TZefObj* o : objects) {
    Bounds b;
    o->GetBounds(b.MinX, b.MinY, b.MaxX, b.MaxY);
    box.Merge(b.MinX, b.MinY, b.MaxX, b.MaxY);
  }
  if (box.MinX <= box.MaxX)
    lines.push_back("Umriss: von " + point(box.MinX, box.MinY) + " bis " + point(box.MaxX, box.MaxY) + ", " +
                    ShownNumber(box.MaxX - box.MinX) + " × " + ShownNumber(box.MaxY - box.MinY) + " mm");
  return lines;
}

void Editor::PropertiesCommand() {
  const std::vector<std::string> lines = PropertiesLines();
  if (lines.empty()) return;
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  Host.ShowProperties(text);
}

}  // namespace zefkon
