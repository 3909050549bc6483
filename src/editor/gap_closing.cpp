// Gap closing from the editor: the dialog for two picked free ends, and laying the chosen pieces.
#include <cstdlib>
#include <memory>
#include <string>

#include "editor/editor.h"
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

}  // namespace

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

  Modified = true;
  TZefTrackSet* t = &ta;
  TZefConnect* e = &ea;
  bool complete = true;
  std::string rest = request.result;
  while (!rest.empty()) {
    std::string name = CutField(rest);
    if (name.size() > 12) name.resize(12);
    const long count = ReadCount(CutField(rest));
    const bool turned = count < 0;
    for (long i = 0, n = std::labs(count); i < n; ++i) {
      const std::string utf8 = Cp1252ToUtf8(name);
      ObjPtr loaded = LoadTrackPiece(Settings.TrackLibraryDir, Settings.CurrentLibrary, utf8);
      auto* piece = AsA<TZefTrackSet>(loaded.get());
      if (!piece) {
        complete = false;
        Host.ShowError("Kann Gleis " + utf8 + " nicht finden");
        break;  // the other repeats of the name would fail alike; the next pair is tried
      }
      // A piece without a free end cannot continue the line, and past a buffer stop nothing can follow.
      TZefConnect* first = piece->FirstFreeEnd();
      if (!first || !e) {
        complete = false;
        Host.ShowError("Gleis " + utf8 + " kann nicht angesetzt werden");
        break;
      }
      PlanList.push_back(std::move(loaded));
      piece->SetLayer(Layers.CurrentLayer);
      LinkEnds(*t, *e, *piece, *first);
      if (turned) TurnPiece(PlanList, *piece);
      AlignNetwork(PlanList, *t);
      PlanChanged();
      DrawInLayerColor(piece);
      t = piece;
      e = piece->FirstFreeEnd();
    }
  }
  // Joining the last piece to end B moves nothing: it only makes the loop one network.
  if (Settings.DoubleClosing && complete && e && !eb.Partner) {
    LinkEnds(tb, eb, *t, *e);
    DrawInLayerColor(t);
  }
  Host.RequestRepaint();
}

}  // namespace zefkon
