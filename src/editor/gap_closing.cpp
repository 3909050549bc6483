// Gap closing from the editor: the dialog for two picked free ends, and laying the chosen pieces.
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "closing/gap_search.h"
#include "closing/line_reach.h"
#include "editor/editor.h"
#include "editor/gap_reach.h"
#include "editor/network.h"
#include "files/library.h"
#include "model/connect.h"
#include "model/cp1252.h"
#include "model/geometry.h"

namespace zefkon {

bool EndsMeet(const TZefConnect& a, const TZefConnect& b, double lengthTolerance, double angleTolerance) {
  double a1 = a.Angle, a2 = b.Angle;
  NormalizeAngle(a1);
  NormalizeAngle(a2);
  return PointDistance(a.X, a.Y, b.X, b.Y) < lengthTolerance && std::fabs(std::fabs(a1 - a2) - kPi) < angleTolerance;
}

LaidLine LayLine(OwnedList& plan, TZefTrackSet& t0, TZefConnect& e0, const std::string& line, std::int16_t layer,
                 const PieceLoader& load, const std::function<void(const std::string&)>& error) {
  LaidLine out{&t0, &e0, true};
  for (const closing::LinePart& part : closing::ParseResultLine(line)) {
    const bool turned = part.count < 0;
    for (long i = 0, n = std::labs(part.count); i < n; ++i) {
      const std::string utf8 = Cp1252ToUtf8(part.name);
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

std::string Editor::RunGapClosing(TZefTrackSet& ta, TZefConnect& ea, TZefTrackSet& tb, TZefConnect& eb) {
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
  if (!accepted) return {};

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
  // open. Whenever the last end stays open, the user is told how far off B it is.
  if (PlanList.size() == before || eb.Partner) return {};
  if (!laid.end) return "Nicht verbunden: die gelegten Gleise enden an einem Prellbock vor Ende B.";
  const closing::LineReach reach = closing::JudgeEnd(laid.end->X, laid.end->Y, laid.end->Angle, {eb.X, eb.Y, eb.Angle},
                                                     Settings.LengthTolerance, Settings.AngleTolerance);
  if (Settings.DoubleClosing && laid.complete && reach.reaches) {
    LinkEnds(tb, eb, *laid.last, *laid.end);
    return {};
  }
  if (reach.reaches)
    return "Nicht verbunden: das letzte Gleisende liegt " + ShownNumber(reach.distance, 1) +
           " mm von Ende B entfernt; \"Fügen\" verbindet die beiden.";
  if (reach.distance >= Settings.LengthTolerance)
    return "Nicht verbunden: die gelegten Gleise verfehlen Ende B um " + ShownNumber(reach.distance, 1) + " mm.";
  return "Nicht verbunden: die gelegten Gleise treffen Ende B um " + ShownNumber(reach.angleError, 1) +
         "° verdreht.";
}

}  // namespace zefkon
