// The status-bar prompts of the modes that collect picks: what the next click is for.
#include <string>

#include "editor/editor.h"
#include "model/tracks.h"

namespace zefkon {

std::string Editor::PickPrompt() const {
  switch (EditMode) {
    case 8:
      if (SelectList.size() < 2) return "Schließen: erstes freies Gleisende (A) anklicken";
      if (IsA<TZefFlexTrack>(SelectList.front()))
        return "Schließen: zweites freies Gleisende (B) anklicken, oder dasselbe flexible Gleis, um Ende A zu ziehen";
      return "Schließen: zweites freies Gleisende (B) anklicken";
    case 9: return "Schließen: Ende A mit gedrückter Maustaste auf ein anderes Gleisende ziehen";
    case 11:
      if (SelectList.empty()) return "Fügen: freies Gleisende des Gleises anklicken, das angesetzt wird";
      return "Fügen: freies Gleisende anklicken, an das es angesetzt wird";
    case 13: {
      const std::string next = "Lichtraumprofil: Gleisenden der Strecke der Reihe nach anklicken";
      if (DriveList.empty()) return next;
      const size_t n = DriveList.size();
      return next + " (" + std::to_string(n) + " gewählt); Eingabetaste oder rechte Maustaste: Fahrzeug und Profil";
    }
    case 14: return "Lichtraumprofil: Eingabetaste öffnet den Dialog für eine neue Strecke oder das Ende";
    default: return {};
  }
}

void Editor::ShowPickPrompt() {
  std::string prompt = PickPrompt();
  // Other modes keep whatever the status bar says; only a prompt of our own is taken back.
  if (prompt == shownPrompt_) return;
  shownPrompt_ = std::move(prompt);
  Host.SetStatusText(shownPrompt_);
}

}  // namespace zefkon
