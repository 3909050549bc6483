// The program-wide settings and ZEFKON.INI, the file that keeps them between runs.
#pragma once

#include <cstdint>
#include <numbers>
#include <optional>
#include <string>
#include <string_view>

namespace zefkon {

// Program-wide settings. Lengths are millimetres, AngleTolerance is radians (the file holds
// degrees). Folder values end with "/" and keep their case; texts are UTF-8, like the file
// system's names. The initial values are those the program runs with before the settings
// file has been read.
struct ZefSettings {
  // [Verzeichnisse]
  std::string TrackLibraryDir;   // holds one folder per track library
  std::string SymbolLibraryDir;  // accessory symbols
  std::string DataDir;           // plan files; where the open and save dialogs start
  std::string EditorDir;         // kept in the file only; the track editor starts from the program
  std::string TarnoviPath;       // folder of the database program

  // [Schließen]
  double LengthTolerance = 2.0;
  double CrossTolerance = 2.0;
  double AngleTolerance = std::numbers::pi / 180.0;
  bool DoubleClosing = false;

  // [Bildschirm]
  int DrawMode = 2;  // 0 symbolic, 1 simplified, 2 realistic
  bool ScreenTracking = true;
  bool SnapOn = true;
  double SnapX = 1.0;
  double SnapY = 1.0;
  bool GridOn = false;
  double GridX = 10.0;
  double GridY = 10.0;
  int GridMinPixels = 5;  // the grid is drawn only while its steps are wider than this on screen
  bool ShowNames = true;
  std::int16_t NameSize = 10;  // trailing characters of a name label that are drawn
  bool UnitInch = false;
  double TextSize = 1.0;  // name labels are 10 mm × TextSize high

  // [Drucken]: what helps to lay the sheets of a scaled printout together
  double PrintOverlap = 10.0;   // millimetres of paper neighbouring sheets share, 0 to 50
  bool PrintMarks = true;       // registration crosses in the shared strips
  bool PrintNeighbours = true;  // each edge names the sheet beyond it
  bool PrintCalibration = true; // a 100 mm bar to check the printer's scale
  bool PrintPageMap = true;     // a last sheet with the plan and the grid of sheets
  bool PrintAllSheets = false;  // also the sheets with nothing on them

  // [Tastatur]: the keys most programs use (Ctrl+S saves, Ctrl+Z undoes) instead of Zefkon's own.
  bool CommonShortcuts = false;

  // [Bibliotheken]
  std::string CurrentLibrary;        // track library folder last chosen
  std::string CurrentSymbolLibrary;  // accessory library last chosen

  bool operator==(const ZefSettings&) const = default;
};

// Outcome of reading or writing the settings file. A failure never makes the settings in
// memory unusable; message is the German text to show the user.
struct SettingsStatus {
  bool ok = true;
  std::string message;
  explicit operator bool() const { return ok; }
};

// $ZEFKON_CONFIG_DIR/ZEFKON.INI when that variable is set, else
// $XDG_CONFIG_HOME/zefkon/ZEFKON.INI, else ~/.config/zefkon/ZEFKON.INI. Empty when no home
// folder can be found.
std::string SettingsFilePath();

// Reads every key of the settings file into settings, using defaults for missing keys (the
// folder defaults lie in programDir, the folder of the executable), and writes the file back
// in normalised form so that it then holds every key. A missing or malformed file reads as
// defaults. A file that exists but cannot be read is left alone. The returned status tells
// whether the file could be read and written back; at start-up the caller may ignore it.
SettingsStatus LoadSettings(ZefSettings& settings, std::string_view programDir,
                            const std::string& filePath = SettingsFilePath());

// Writes every key from the settings in memory, keeping whatever else the file holds. The
// folder is created when missing. The old file stays untouched unless the new one is complete.
SettingsStatus SaveSettings(const ZefSettings& settings, const std::string& filePath = SettingsFilePath());

// Lenient number reading for the settings file and for typed fields: optional leading blanks,
// sign, digits, "." and digits, exponent. Only "." separates decimals; the first character
// that cannot continue the number ends it ("2,5" gives 2). No digits at all give 0. Empty
// only for a number too large for a double.
std::optional<double> ParseNumber(std::string_view text);

// A number of the settings as the program can use it, wherever it came from (the settings file
// or a damaged plan's settings entry): one that is not finite takes the key's default, one too
// small to tell from zero (denormal) is zero, as the settings file reads it. field names the
// setting, value is in the units held in memory (radians for the angle tolerance).
double CheckedSettingNumber(double ZefSettings::*field, double value);

// A typed field's number: ParseNumber with a decimal comma as good as the point, 0 for a number
// that does not fit.
double ReadNumber(std::string_view text);

// Fixed point with the given decimals and "." whatever the locale, right-aligned in a field
// of five characters: 2 gives " 2.00", 10 gives "10.00".
std::string FormatSettingNumber(double value, int decimals = 2);

// Decimal digits with optional sign, or hexadecimal digits after "$" or "0x"; empty when the
// whole text is not such an integer or it does not fit into an int.
std::optional<int> ParseInteger(std::string_view text);

// A folder value as the program keeps it: ending with "/"; an empty value stays empty.
std::string FolderWithSlash(std::string folder);

}  // namespace zefkon
