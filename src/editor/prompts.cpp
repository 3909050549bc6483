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
    case 4:
      return "Biegen: freies Ende eines flexiblen Gleises anklicken und ziehen; mit Strg dreht das Ziehen seine "
             "Richtung";
    case 5:
      return "Gleis plazieren: Klick setzt das Gleis an ein Gleisende oder frei; Umschalt+Klick immer frei, rechte "
             "Maustaste dreht ein Gleis";
    case 6: return "Zubehör plazieren: Klick setzt das Zubehör an diese Stelle";
    case 7:
      return "Ausschnitt: Rechteck aufziehen; Klick vergrößert, rechte Maustaste verkleinert, Doppelklick zeigt alles";
    case 10: return "Trennen: verbundenes Gleisende anklicken";
    case 12: return "Text: an die Stelle klicken, an der der Text stehen soll";
    case 15:
      if (SelectList.empty()) return "Wechseln: Gleisende anklicken, dessen Verbindung wechseln soll";
      return "Wechseln: zweites Gleisende anklicken";
    case kRulerMode: return "Lineal: vom ersten zum zweiten Punkt ziehen; Abstand und Richtung erscheinen hier";
    case kLabelMode: return "Beschriftung verschieben: Beschriftung eines Gleises anklicken und ziehen";
    default: return {};
  }
}

void Editor::ShowPickPrompt(bool again) {
  std::string prompt = PickPrompt();
  // Other modes keep whatever the status bar says; only a prompt of our own is taken back. A
  // prompt is shown again when asked even if unchanged: a message may have covered it.
  if (prompt == shownPrompt_ && !(again && !prompt.empty())) return;
  shownPrompt_ = std::move(prompt);
  Host.SetStatusText(shownPrompt_);
}

}  // namespace zefkon
