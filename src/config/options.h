// The options dialog's fields as texts and choices, filled from and taken over into the settings.
#pragma once

#include <string>

#include "config/settings.h"

namespace zefkon {

// What the options dialog shows: combo indices and field texts.
struct OptionFields {
  // Page "Bildschirm"
  int DrawMode = 2;          // DrawModeCombo: "symbolisch", "vereinfacht", "realistisch"
  int ScreenTracking = 0;    // ScreenTraceCombo: 0 "ein", 1 "aus"
  int Snap = 0;              // SnapCombo
  int Grid = 1;              // GridCombo
  std::string GridX, GridY;  // GridDistXEdit, GridDistYEdit (length format)
  int ShowNames = 0;         // ShowNameCombo
  int NameSize = 9;          // NameSizeCombo: index of "1".."10"; -1 shows no selection
  int Unit = 0;              // ShowInchCombo: 0 "mm", 1 "Zoll" (shown, not changeable)
  std::string TextSize;      // TextSizeEdit
  bool CommonShortcuts = false;  // CommonShortcutsCheck: "Übliche Tastenkürzel"
  // Page "Schließen"
  std::string LengthTolerance;  // CLoseMaxXEdit
  std::string CrossTolerance;   // CloseMaxYEdit
  std::string AngleTolerance;   // CloseMaxPhiEdit, degrees
  int DoubleClosing = 1;        // DoubleConnectCombo
  // Page "Pfade"
  std::string TrackLibraryDir, SymbolLibraryDir, DataDir;

  bool operator==(const OptionFields&) const = default;
};

OptionFields FillOptionFields(const ZefSettings& s);

// Takes the fields over into the settings in the dialog's order: folders (each
// given a trailing "/"), choices, numbers by the lenient rule, then inches back
// to millimetres.
void TakeOverOptionFields(const OptionFields& f, ZefSettings& s);

}  // namespace zefkon
