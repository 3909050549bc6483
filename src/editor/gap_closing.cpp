// Gap closing from the editor: the dialog for two picked free ends, and laying the chosen pieces.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "editor/editor.h"
#include "editor/gap_reach.h"
#include "editor/network.h"
#include "files/library.h"
#include "model/connect.h"
#include "model/cp1252.h"
#include "model/geometry.h"

namespace zefkon {

namespace {

// Cuts the text up to the next comma (or the end) off rest, the comma with it.
std::string CutField(std::string& rest) {
  const std::size_t comma = rest.find(',');
  std::string field = rest.substr(0, comma);
  rest.erase(0, comma == std::string::npos ? rest.size() : comma + 1);
  return field;
}

// A count of the result line: a decimal integer; anything else lays nothing.
long ReadCount(const std::string& text) {
  if (text.empty()) return 0;
  char* end = nullptr;
  const long n = std::strtol(text.c_str(), &end, 10);
  return end && *end == '\0' ? n : 0;
}

std::string Millimetres(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.1f", v);
  return buf;
}

}  // namespace

bool EndsMeet(const TZefConnect& a, const TZefConnect& b, double lengthTolerance, double angleTolerance) {
  double a1 = a.Angle, a2 = b.Angle;
  NormalizeAngle(a1);
  NormalizeAngle(a2);
  return PointDistance(a.X, a.Y, b.X, b.Y) < lengthTolerance && std::fabs(std::fabs(a1 - a2) - kPi) < angleTolerance;
}

LaidLine LayLine(OwnedList& plan, TZefTrackSet& t0, TZefConnect& e0, const std::string& line, std::int16_t layer,
                 const PieceLoader& load, const std::function<void(const std::string&)>& error) {
  LaidLine out{&t0, &e0, true};
  std::string rest = line;
  while (!rest.empty()) {
    std::string name = CutField(rest);
    if (name.size() > 12) name.resize(12);
    const long count = ReadCount(CutField(rest));
    const bool turned = count < 0;
    for (long i = 0, n = std::labs(count); i < n; ++i) {
      const std::string utf8 = Cp1252ToUtf8(name);
      ObjPtr loaded = load(utf8);
      auto* piece = AsA<TZefTrackSet>(loaded.get());
      if (!piece) {
        out.complete = false;
        error("Kann Gleis " + utf8 + " nicht finden");
        break;  // the other repeats of the name would fail alike; the next pair is tried
      }
      // A piece without a free end cannot continue the line, and past a buffer stop nothing can follow.
      TZefConnect* first = piece->FirstFreeEnd();
      if (!first || !out.end) {
        out.complete = false;
        error("Gleis " + utf8 + " kann nicht angesetzt werden");
        break;
      }
      plan.push_back(std::move(loaded));
      piece->SetLayer(layer);
      LinkEnds(*out.last, *out.end, *piece, *first);
      if (turned) TurnPiece(plan, *piece);
      AlignNetwork(plan, *out.last);
      out.last = piece;
      out.end = piece->FirstFreeEnd();
    }
  }
  return out;
}

LineReach CheckLineReach(const std::string& libraryDir, const std::string& line, const closing::GapEnd& a,
                         const closing::GapEnd& b, double lengthTolerance, double angleTolerance) {
  // A stand-in for A's track: one end where A is, pointing where A points.
  OwnedList scratch;
  auto stub = std::make_unique<TZefTrackSet>();
  auto endA = std::make_unique<TZefConnect>(nullptr, a.X, a.Y, 0, a.Angle, nullptr);
  TZefConnect* ea = endA.get();
  stub->AddItem(std::move(endA));
  TZefTrackSet* ta = stub.get();
  scratch.push_back(std::move(stub));
  const PieceLoader load = [&libraryDir](const std::string& name) -> ObjPtr {
    const std::string path = FindEntryNoCase(libraryDir, name + ".sym", EntryType::File);
    return path.empty() || name.find('/') != std::string::npos ? nullptr : CheckPieceFile(path, true).object;
  };
  LineReach r;
  std::string failure;
  const LaidLine laid = LayLine(scratch, *ta, *ea, line, 1, load, [&](const std::string& m) {
    if (failure.empty()) failure = m;
  });
  if (!laid.complete) {
    r.reason = failure;
    return r;
  }
  if (!laid.end) {
    r.reason = "endet an einem Prellbock vor Ende B";
    return r;
  }
  const TZefConnect endB(nullptr, b.X, b.Y, 0, b.Angle, nullptr);
  r.distance = PointDistance(laid.end->X, laid.end->Y, b.X, b.Y);
  double a1 = laid.end->Angle, a2 = b.Angle;
  NormalizeAngle(a1);
  NormalizeAngle(a2);
  r.angleError = std::fabs(std::fabs(a1 - a2) - kPi) * 180 / kPi;
  r.reaches = EndsMeet(*laid.end, endB, lengthTolerance, angleTolerance);
  if (!r.reaches) {
    r.reason = r.distance >= lengthTolerance ? "verfehlt Ende B um " + Millimetres(r.distance) + " mm"
                                             : "trifft Ende B um " + Millimetres(r.angleError) + "° verdreht";
  }
  return r;
}

void Editor::RunGapClosing(TZefTrackSet& ta, TZefConnect& ea, TZefTrackSet& tb, TZefConnect& eb) {
  CloseRequest request;
  std::string folder = FindEntryNoCase(Settings.TrackLibraryDir, Settings.CurrentLibrary, EntryType::Folder);
  if (folder.empty()) folder = Settings.TrackLibraryDir + Settings.CurrentLibrary;
  if (!folder.empty() && folder.back() != '/') folder += '/';
  request.libraryDir = folder;
  request.ax = ea.X, request.ay = ea.Y, request.aAngle = ea.Angle;
  request.bx = eb.X, request.by = eb.Y, request.bAngle = eb.Angle;
  request.lengthTolerance = Settings.LengthTolerance;
  request.crossTolerance = Settings.CrossTolerance;
  request.angleTolerance = Settings.AngleTolerance;

  // The cross where the two end lines meet shows the user how the closure will run.
  double px = 0, py = 0;
  if (LineIntersection(px, py, ea.X, ea.Y, ea.Angle, eb.X, eb.Y, eb.Angle)) {
    View.DrawCross(px, py);
    Host.RequestUpdate();
  }
  const bool accepted = Host.RunCloseDialog(request);
  // The picks end here, applied or not. Dropped before the next picture: a picture drawn while they
  // are still selected would show the picked tracks as selected, which the picks never showed, and
  // nothing would take that off again.
  SelectList.Clear();
  // The cross and the end highlights are gone with the next picture.
  Host.RequestRepaint();
  if (!accepted) return;

  EditScope edit(*this, "Schließen");
  // Laying aligns A's network from piece to piece, and the last piece may be joined to B.
  Edit.ChangeNetwork(ta);
  Edit.Change(&tb);
  const std::size_t before = PlanList.size();
  const PieceLoader load = [this](const std::string& name) {
    return LoadTrackPiece(Settings.TrackLibraryDir, Settings.CurrentLibrary, name);
  };
  const LaidLine laid =
      LayLine(PlanList, ta, ea, request.result, Layers.CurrentLayer, load, [this](const std::string& m) { Host.ShowError(m); });
  for (std::size_t i = before; i < PlanList.size(); ++i) Edit.Added(PlanList[i].get());
  // Joining the last piece to end B moves nothing: it only makes the loop one network. So it is
  // made only where the line really came to lie on B, facing it; a line that ends elsewhere stays
  // open, and the user is told how far off it is.
  if (Settings.DoubleClosing && laid.complete && laid.end && !eb.Partner) {
    if (EndsMeet(*laid.end, eb, Settings.LengthTolerance, Settings.AngleTolerance)) {
      LinkEnds(tb, eb, *laid.last, *laid.end);
    } else {
      Host.SetStatusText("Nicht verbunden: die gelegten Gleise verfehlen Ende B um " +
                         Millimetres(PointDistance(laid.end->X, laid.end->Y, eb.X, eb.Y)) + " mm.");
    }
  }
}

}  // namespace zefkon
