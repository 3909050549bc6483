// JSON dump of a plan: every record field by name, references as index paths.
#include "app/tool_dump.h"

#include <nlohmann/json.hpp>
#include <unordered_map>
#include <vector>

#include "model/connect.h"
#include "model/cp1252.h"
#include "model/drawing.h"
#include "model/tracks.h"

namespace zefkon {

namespace {

using json = nlohmann::ordered_json;
using Paths = std::unordered_map<const TZefObj*, std::vector<int>>;

// Looks up the index path recorded for a referenced object. An empty reference gives null, and so
// does an object that was never put in the map (one that is neither top-level nor a direct item of
// a top-level set). That way a dangling link is written as null and does not fail the dump.
// Example: the third item of the fifth top-level object maps to [4, 2].
json PathOf(const Paths& paths, const TZefObj* o) {
  if (!o) return nullptr;
  auto it = paths.find(o);
  return it == paths.end() ? json(nullptr) : json(it->second);
}

// Record strings are held as Windows-1252 bytes. Converting them first keeps the dump valid UTF-8,
// which nlohmann's dump requires: with its default error handling it throws on invalid UTF-8.
std::string Text(const std::string& cp1252) { return Cp1252ToUtf8(cp1252); }

// The fields every set record shares. The flags go through bool() so they appear in JSON as
// true/false, not as numbers.
void SetFields(json& f, const TZefSet& s) {
  f["Visited"] = bool(s.Visited);
  f["Angle"] = s.Angle;
  f["NoSleepers"] = bool(s.NoSleepers);
  f["Layer"] = s.Layer;
}

// Sleeper and rail dimensions on top of the set fields. Every track case calls this first, so in
// the ordered JSON these keys come before the class's own.
void TrackFields(json& f, const TZefTrackSet& t) {
  SetFields(f, t);
  f["SleeperWidth"] = t.SleeperWidth;
  f["SleeperLength"] = t.SleeperLength;
  f["SleeperSpacing"] = t.SleeperSpacing;
  f["TrackWidth"] = t.TrackWidth;
  f["RailWidth"] = t.RailWidth;
}

// Field names in record order, class by class (the dump reflects the file, so it names classes).
json Fields(const TZefObj& o, const Paths& paths) {
  // Starts as an empty object, so a kind with no fields of its own (Obj) yields {} rather than
  // null.
  json f = json::object();
  // Each static_cast below relies on Kind() matching the object's real type. Kinds that share a
  // case (Straight/Bumper, Switch/DSwitch) are read through the same type.
  switch (o.Kind()) {
    case ObjKind::Straight:
    case ObjKind::Bumper: {
      auto& t = static_cast<const TZefStraight&>(o);
      TrackFields(f, t);
      f["X"] = t.X;
      f["Y"] = t.Y;
      f["Length"] = t.Length;
      break;
    }
    case ObjKind::Curve: {
      auto& t = static_cast<const TZefCurve&>(o);
      TrackFields(f, t);
      f["X"] = t.X;
      f["Y"] = t.Y;
      f["Radius"] = t.Radius;
      f["Sweep"] = t.Sweep;
      break;
    }
    case ObjKind::FlexTrack: {
      auto& t = static_cast<const TZefFlexTrack&>(o);
      TrackFields(f, t);
      f["X1"] = t.X1;
      f["Y1"] = t.Y1;
      f["A1"] = t.A1;
      f["X2"] = t.X2;
      f["Y2"] = t.Y2;
      f["A2"] = t.A2;
      break;
    }
    case ObjKind::Switch:
    case ObjKind::DSwitch: {
      auto& t = static_cast<const TZefSwitch&>(o);
      TrackFields(f, t);
      f["Length"] = t.Length;
      f["X"] = t.X;
      f["Y"] = t.Y;
      f["Radius"] = t.Radius;
      f["Sweep"] = t.Sweep;
      break;
    }
    case ObjKind::CSwitch: {
      auto& t = static_cast<const TZefCSwitch&>(o);
      TrackFields(f, t);
      f["X"] = t.X;
      f["Y"] = t.Y;
      f["Radius1"] = t.Radius1;
      f["Sweep1"] = t.Sweep1;
      f["Length"] = t.Length;
      f["Radius2"] = t.Radius2;
      f["Sweep2"] = t.Sweep2;
      break;
    }
    case ObjKind::Cross: {
      auto& t = static_cast<const TZefCross&>(o);
      TrackFields(f, t);
      f["X"] = t.X;
      f["Y"] = t.Y;
      f["Length"] = t.Length;
      f["CrossAngle"] = t.CrossAngle;
      break;
    }
    case ObjKind::OwnTrack: {
      auto& t = static_cast<const TZefOwnTrack&>(o);
      TrackFields(f, t);
      f["X"] = t.X;
      f["Y"] = t.Y;
      break;
    }
    case ObjKind::TurnTabel: {
      auto& t = static_cast<const TZefTurnTabel&>(o);
      TrackFields(f, t);
      f["X"] = t.X;
      f["Y"] = t.Y;
      f["BridgeRadius"] = t.BridgeRadius;
      f["EndRadius"] = t.EndRadius;
      f["Carried"] = t.Carried;
      break;
    }
    case ObjKind::MoveTabel: {
      auto& t = static_cast<const TZefMoveTabel&>(o);
      TrackFields(f, t);
      f["X"] = t.X;
      f["Y"] = t.Y;
      f["TableWidth"] = t.TableWidth;
      f["TableLength"] = t.TableLength;
      f["StubLength"] = t.StubLength;
      f["Carried"] = t.Carried;
      break;
    }
    // The settings record has none of the set fields; everything comes from its nested
    // PlanSettings.
    case ObjKind::Setting: {
      const PlanSettings& s = static_cast<const TZefSetting&>(o).S;
      f["CurrentLayer"] = s.CurrentLayer;
      f["VisibleLayers"] = s.VisibleLayers;
      f["LayerColors"] = s.LayerColors;
      f["Carried1"] = s.Carried1;
      f["Carried2"] = s.Carried2;
      f["Carried3"] = s.Carried3;
      f["Carried4"] = s.Carried4;
      f["SnapOn"] = bool(s.SnapOn);
      f["Carried5"] = s.Carried5;
      f["GridOn"] = bool(s.GridOn);
      f["SnapX"] = s.SnapX;
      f["SnapY"] = s.SnapY;
      f["GridX"] = s.GridX;
      f["GridY"] = s.GridY;
      f["ScreenTracking"] = bool(s.ScreenTracking);
      f["UnitInch"] = bool(s.UnitInch);
      f["DoubleClosing"] = bool(s.DoubleClosing);
      f["LengthTolerance"] = s.LengthTolerance;
      f["CrossTolerance"] = s.CrossTolerance;
      f["AngleTolerance"] = s.AngleTolerance;
      f["DrawMode"] = s.DrawMode;
      f["ShowNames"] = bool(s.ShowNames);
      f["NameSize"] = s.NameSize;
      f["TextSize"] = s.TextSize;
      break;
    }
    // Plain sets only carry the shared set fields here; their items are written separately by
    // DumpPlanJson.
    case ObjKind::Set:
    case ObjKind::TrackSet: SetFields(f, static_cast<const TZefSet&>(o)); break;
    case ObjKind::Connect: {
      auto& e = static_cast<const TZefConnect&>(o);
      f["X"] = e.X;
      f["Y"] = e.Y;
      f["BarLength"] = e.BarLength;
      f["Angle"] = e.Angle;
      // The links are pointers in memory. PathOf replaces them with index paths, so the dump holds
      // positions instead of addresses and the links can be followed within the JSON.
      f["Partner"] = PathOf(paths, e.Partner);
      f["PartnerSet"] = PathOf(paths, e.PartnerSet);
      break;
    }
    case ObjKind::Name: {
      auto& n = static_cast<const TZefName&>(o);
      f["X"] = n.X;
      f["Y"] = n.Y;
      f["Text"] = Text(n.Text);
      break;
    }
    case ObjKind::Text: {
      auto& t = static_cast<const TZefText&>(o);
      f["X"] = t.X;
      f["Y"] = t.Y;
      f["Size"] = t.Size;
      f["Text"] = Text(t.Text);
      break;
    }
    case ObjKind::Line: {
      auto& l = static_cast<const TZefLine&>(o);
      f["Color"] = l.Color;
      f["Width"] = l.Width;
      f["X1"] = l.X1;
      f["Y1"] = l.Y1;
      f["X2"] = l.X2;
      f["Y2"] = l.Y2;
      break;
    }
    case ObjKind::Point: {
      auto& p = static_cast<const TZefPoint&>(o);
      f["Color"] = p.Color;
      f["X"] = p.X;
      f["Y"] = p.Y;
      break;
    }
    case ObjKind::Circle: {
      auto& c = static_cast<const TZefCircle&>(o);
      f["Color"] = c.Color;
      f["Width"] = c.Width;
      f["CX"] = c.CX;
      f["CY"] = c.CY;
      f["Radius"] = c.Radius;
      break;
    }
    case ObjKind::FillRect: {
      auto& r = static_cast<const TZefFillRect&>(o);
      f["FillStyle"] = r.FillStyle;
      f["FillColor"] = r.FillColor;
      f["Color"] = r.Color;
      f["Width"] = r.Width;
      f["X1"] = r.X1;
      f["Y1"] = r.Y1;
      f["X2"] = r.X2;
      f["Y2"] = r.Y2;
      break;
    }
    case ObjKind::FillPoly: {
      auto& p = static_cast<const TZefFillPoly&>(o);
      f["FillStyle"] = p.FillStyle;
      f["FillColor"] = p.FillColor;
      f["Color"] = p.Color;
      f["Width"] = p.Width;
      // Derived from the vertex count, so an empty polygon gives -1 and four vertices give 3.
      f["LastIndex"] = static_cast<int>(p.Vertices.size()) - 1;
      json v = json::array();
      // Each vertex is written with only its X and Y, not the other point fields.
      for (const TZefPoint& pt : p.Vertices) v.push_back({{"X", pt.X}, {"Y", pt.Y}});
      f["Vertices"] = v;
      break;
    }
    // No fields to add; the empty object from above is returned.
    case ObjKind::Obj: break;
  }
  return f;
}

}  // namespace

std::string DumpPlanJson(const OwnedList& list) {
  // All paths are built before any object is written, so a link to an object later in the list
  // still resolves.
  Paths paths;
  // Only a capacity hint for top-level objects plus their items; the map grows past it if needed.
  paths.reserve(list.size() * 4);
  for (size_t i = 0; i < list.size(); ++i) {
    // Top-level object i gets the path [i].
    paths[list[i].get()] = {static_cast<int>(i)};
    // Items of any set, one level down, get [i, k]. Deeper objects are not mapped, so links to
    // them dump as null.
    if (auto* s = AsA<TZefSet>(list[i].get()))
      for (size_t k = 0; k < s->Items.size(); ++k)
        paths[s->Items[k].get()] = {static_cast<int>(i), static_cast<int>(k)};
  }
  // Second pass: one entry per top-level object, in list order.
  json objects = json::array();
  for (const ObjPtr& o : list) {
    json entry;
    entry["class"] = KindName(o->Kind());
    entry["fields"] = Fields(*o, paths);
    // The settings object is a set too, but its items are left out of the dump.
    if (auto* s = AsA<TZefSet>(o.get()); s && !IsA<TZefSetting>(s)) {
      json items = json::array();
      for (const ObjPtr& item : s->Items)
        items.push_back({{"class", KindName(item->Kind())}, {"fields", Fields(*item, paths)}});
      entry["items"] = items;
    }
    objects.push_back(entry);
  }
  json doc;
  doc["objects"] = objects;
  // Indented by two, with a trailing newline so the output ends cleanly on a terminal or in a
  // file.
  return doc.dump(2) + "\n";
}

}  // namespace zefkon
