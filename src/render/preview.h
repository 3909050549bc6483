// Previews of plan and piece files, drawn with their own settings, and what a library choice sets.
#pragma once

#include <string>
#include <vector>

#include "model/objects.h"
#include "model/view.h"
#include "render/renderer.h"

namespace zefkon {

// The settings a preview draws a plan with. A preview keeps its own copy, so
// looking at a file never changes what the program shows.
struct PreviewDisplay {
  LayerSettings layers;
  int DrawMode = kDrawRealistic;
  int NameSize = 10;
  double TextSize = 1.0;
};

// The box "zoom to plan" shows: the union of the visible objects' boxes, or
// (-200, -200)-(200, 200) when the list is empty or nothing visible has a box.
void PlanExtentsOf(const OwnedList& list, const LayerSettings& layers, double& minX, double& minY, double& maxX,
                   double& maxY);

// The plan under the cursor of the open dialog.
class PlanPreview {
 public:
  // Reads the file in place of the previous preview; it is drawn with the settings
  // the file carries, and with the program's for whatever it does not carry. A file that
  // does not exist changes nothing and gives false; a file that is not a plan gives
  // an empty preview.
  bool Load(const std::string& path, const PreviewDisplay& program);
  void Clear();

  // Fits the view to the plan's box and draws the origin cross and the objects,
  // never the name labels.
  void Draw(TScaleScreen& view) const;
  void Box(double& minX, double& minY, double& maxX, double& maxY) const;

  const OwnedList& Objects() const { return list_; }
  const PreviewDisplay& Display() const { return display_; }

 private:
  OwnedList list_;
  PreviewDisplay display_;
};

// The piece under the cursor of the library dialog.
class PiecePreview {
 public:
  // Reads the piece in place of the previous one. A piece is shown only when the
  // file holds exactly one object of the class the dialog loads (a track, or for
  // accessories any set but the plan settings); otherwise the first info line says why.
  void Load(const std::string& path, bool track);
  void Clear();

  bool HasPiece() const { return piece_ != nullptr; }
  const TZefObj* Piece() const { return piece_.get(); }
  // Why no piece is shown (German, UTF-8); empty when one is.
  const std::string& Reason() const { return reason_; }
  // The lines of the info box, Windows-1252 bytes.
  const std::vector<std::string>& InfoLines() const { return info_; }

  // The piece's box, with a track's end bars added on the left and right; false without a piece.
  bool Box(double& minX, double& minY, double& maxX, double& maxY) const;
  // Fits the view to the box and draws the piece realistically without its name.
  void Draw(TScaleScreen& view) const;

 private:
  ObjPtr piece_;
  std::string reason_;
  std::vector<std::string> info_;
};

// The files of a folder whose extension matches ext (".sym", ".glp") in any
// case, as full paths, sorted by name without regard to case. Empty when the
// folder cannot be read.
std::vector<std::string> ListFilesWithExtension(const std::string& folder, const std::string& ext);

// The folder a library dialog starts in: dir + library when that folder exists
// (the library's name matched without regard to case, an exact match first),
// else the program folder. Without a trailing "/".
std::string LibraryStartFolder(const std::string& dir, const std::string& library, const std::string& programDir);
// The folder itself when it exists, else its nearest existing parent, else the
// working folder. Without a trailing "/" (except the root).
std::string ExistingFolderOrParent(const std::string& folder);

// What choosing a track piece sets. file: the chosen piece (empty when none was
// chosen), folder: the library folder it lies in.
struct TrackChoice {
  std::string CurrentTrack;     // the piece's name, upper case
  std::string CurrentLibrary;   // the folder's own name, upper case
  std::string TrackLibraryDir;  // the folder above it, ending in "/"
};
TrackChoice TakeTrackChoice(const std::string& file, const std::string& folder);

struct SymbolChoice {
  std::string CurrentSymbol;     // the piece's name, case kept
  std::string SymbolLibraryDir;  // the folder, ending in "/"
};
SymbolChoice TakeSymbolChoice(const std::string& file, const std::string& folder);

}  // namespace zefkon
