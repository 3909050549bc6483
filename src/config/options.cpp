// The options dialog's fields as texts and choices, filled from and taken over into the settings.
#include "config/options.h"

#include <numbers>

#include "model/objects.h"

namespace zefkon {
namespace {

constexpr double kMmPerInch = 25.4;
constexpr double kDegree = std::numbers::pi / 180.0;

// Lengths show in the unit the user works in; inches need a third decimal to stay exact
// enough for a millimetre grid.
std::string LengthText(double mm, bool inch) {
  return ShownDecimals(inch ? FormatSettingNumber(mm / kMmPerInch, 3) : FormatSettingNumber(mm, 2));
}

int SwitchIndex(bool on) { return on ? 0 : 1; }

}  // namespace

OptionFields FillOptionFields(const ZefSettings& s) {
  OptionFields f;
  f.TrackLibraryDir = s.TrackLibraryDir;
  f.SymbolLibraryDir = s.SymbolLibraryDir;
  f.DataDir = s.DataDir;

  f.DrawMode = s.DrawMode;
  f.ScreenTracking = SwitchIndex(s.ScreenTracking);
  f.Snap = SwitchIndex(s.SnapOn);
  f.Grid = SwitchIndex(s.GridOn);
  f.ShowNames = SwitchIndex(s.ShowNames);
  f.DoubleClosing = SwitchIndex(s.DoubleClosing);
  // The settings file or a plan may hold any length; the list offers only 1 to 10.
  f.NameSize = s.NameSize >= 1 && s.NameSize <= 10 ? s.NameSize - 1 : -1;
  f.Unit = s.UnitInch ? 1 : 0;
  f.CommonShortcuts = s.CommonShortcuts;

  f.GridX = LengthText(s.GridX, s.UnitInch);
  f.GridY = LengthText(s.GridY, s.UnitInch);
  f.LengthTolerance = LengthText(s.LengthTolerance, s.UnitInch);
  f.CrossTolerance = LengthText(s.CrossTolerance, s.UnitInch);
  f.TextSize = ShownDecimals(FormatSettingNumber(s.TextSize, 2));
  f.AngleTolerance = ShownDecimals(FormatSettingNumber(s.AngleTolerance / kDegree, 2));
  return f;
}

void TakeOverOptionFields(const OptionFields& f, ZefSettings& s) {
  // File names are appended to these folders, so each must end with a separator.
  s.TrackLibraryDir = FolderWithSlash(f.TrackLibraryDir);
  s.SymbolLibraryDir = FolderWithSlash(f.SymbolLibraryDir);
  s.DataDir = FolderWithSlash(f.DataDir);

  s.DrawMode = f.DrawMode;
  s.ScreenTracking = f.ScreenTracking == 0;
  s.SnapOn = f.Snap == 0;
  s.GridOn = f.Grid == 0;
  s.ShowNames = f.ShowNames == 0;
  s.DoubleClosing = f.DoubleClosing == 0;
  // No selection (a size outside the list) stores 0.
  s.NameSize = static_cast<std::int16_t>(f.NameSize + 1);
  s.UnitInch = f.Unit != 0;
  s.CommonShortcuts = f.CommonShortcuts;

  s.GridX = ReadNumber(f.GridX);
  s.GridY = ReadNumber(f.GridY);
  s.TextSize = ReadNumber(f.TextSize);
  s.LengthTolerance = ReadNumber(f.LengthTolerance);
  s.CrossTolerance = ReadNumber(f.CrossTolerance);
  s.AngleTolerance = ReadNumber(f.AngleTolerance) * kDegree;

  if (s.UnitInch) {
    s.GridX *= kMmPerInch;
    s.GridY *= kMmPerInch;
    s.LengthTolerance *= kMmPerInch;
    s.CrossTolerance *= kMmPerInch;
  }
}

}  // namespace zefkon
