// Reading and writing the program-wide settings in ZEFKON.INI.
#include "config/settings.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <system_error>
#include <variant>

#include "config/ini_file.h"
#include "files/safe_write.h"
#include "model/cp1252.h"

namespace zefkon {
namespace {

enum class Kind {
  Folder,
  Number,
  Degrees,    // a number held in degrees in the file and in radians in memory
  Switch,     // on only for "ein"
  OffSwitch,  // off only for "aus": a misspelt word must not silently switch the feature off
  DrawMode,
  Unit,
  Integer,
  Name,
  Overlap,  // millimetres from 0 to 50; a value beyond is brought to the nearer end
};

// Where a missing key's value comes from.
enum class Fallback {
  Text,          // the text itself
  InProgramDir,  // the program folder followed by the text
  Held,          // whatever the setting holds before the file is read
};

using Field = std::variant<std::string ZefSettings::*, double ZefSettings::*, bool ZefSettings::*, int ZefSettings::*,
                           std::int16_t ZefSettings::*>;

struct Key {
  const char* section;
  const char* name;
  Kind kind;
  Field field;
  Fallback from;
  const char* fallback;
};

// Every key in the order in which it is read and written; a new file lists them in this order.
const Key kKeys[] = {
    {"Verzeichnisse", "Schienenbibliothek", Kind::Folder, &ZefSettings::TrackLibraryDir, Fallback::InProgramDir,
     "LIB/"},
    {"Verzeichnisse", "Zubehörbibliothek", Kind::Folder, &ZefSettings::SymbolLibraryDir, Fallback::InProgramDir,
     "SYM/"},
    {"Verzeichnisse", "Daten", Kind::Folder, &ZefSettings::DataDir, Fallback::InProgramDir, "DAT/"},
    {"Verzeichnisse", "Editor", Kind::Folder, &ZefSettings::EditorDir, Fallback::InProgramDir, ""},
    // There are no drive letters here; the root of the file system takes the drive's place.
    {"Verzeichnisse", "Tarnovi", Kind::Folder, &ZefSettings::TarnoviPath, Fallback::Text, "/TarnoviDir/"},
    {"Schließen", "Längstoleranz", Kind::Number, &ZefSettings::LengthTolerance, Fallback::Text, "2.0"},
    {"Schließen", "Quertoleranz", Kind::Number, &ZefSettings::CrossTolerance, Fallback::Text, "2.0"},
    {"Schließen", "Winkeltoleranz", Kind::Degrees, &ZefSettings::AngleTolerance, Fallback::Text, "1.0"},
    {"Schließen", "Doppelschließen", Kind::OffSwitch, &ZefSettings::DoubleClosing, Fallback::Text, "aus"},
    {"Bildschirm", "Darstellung", Kind::DrawMode, &ZefSettings::DrawMode, Fallback::Text, "Linie"},
    {"Bildschirm", "Nachführung", Kind::Switch, &ZefSettings::ScreenTracking, Fallback::Text, "ein"},
    {"Bildschirm", "Fang", Kind::Switch, &ZefSettings::SnapOn, Fallback::Text, "ein"},
    {"Bildschirm", "FangX", Kind::Number, &ZefSettings::SnapX, Fallback::Text, "1"},
    {"Bildschirm", "FangY", Kind::Number, &ZefSettings::SnapY, Fallback::Text, "1"},
    {"Bildschirm", "Raster", Kind::Switch, &ZefSettings::GridOn, Fallback::Text, "ein"},
    {"Bildschirm", "RasterX", Kind::Number, &ZefSettings::GridX, Fallback::Text, "5"},
    {"Bildschirm", "RasterY", Kind::Number, &ZefSettings::GridY, Fallback::Text, "5"},
    {"Bildschirm", "Rasteraus", Kind::Integer, &ZefSettings::GridMinPixels, Fallback::Text, "5"},
    {"Bildschirm", "Schrift", Kind::Switch, &ZefSettings::ShowNames, Fallback::Text, "ein"},
    {"Bildschirm", "Schriftlänge", Kind::Integer, &ZefSettings::NameSize, Fallback::Held, ""},
    {"Bildschirm", "Maßeinheit", Kind::Unit, &ZefSettings::UnitInch, Fallback::Text, "mm"},
    {"Bildschirm", "Textgröße", Kind::Number, &ZefSettings::TextSize, Fallback::Text, "1"},
    {"Bibliotheken", "Schienenbibliothek", Kind::Name, &ZefSettings::CurrentLibrary, Fallback::Text, ""},
    {"Bibliotheken", "Zubehörbibliothek", Kind::Name, &ZefSettings::CurrentSymbolLibrary, Fallback::Text, ""},
    // After the keys every settings file has had, so that those keep their order.
    // Printing aids are on unless switched off by "aus"; printing the empty sheets needs an "ein".
    {"Drucken", "Überlappung", Kind::Overlap, &ZefSettings::PrintOverlap, Fallback::Text, "10"},
    {"Drucken", "Passkreuze", Kind::OffSwitch, &ZefSettings::PrintMarks, Fallback::Text, "ein"},
    {"Drucken", "Nachbarblätter", Kind::OffSwitch, &ZefSettings::PrintNeighbours, Fallback::Text, "ein"},
    {"Drucken", "Prüfmaß", Kind::OffSwitch, &ZefSettings::PrintCalibration, Fallback::Text, "ein"},
    {"Drucken", "Seitenübersicht", Kind::OffSwitch, &ZefSettings::PrintPageMap, Fallback::Text, "ein"},
    {"Drucken", "AlleBlätter", Kind::Switch, &ZefSettings::PrintAllSheets, Fallback::Text, "aus"},
    // Older files have no such key: they keep Zefkon's own keys.
    {"Tastatur", "ÜblicheKürzel", Kind::Switch, &ZefSettings::CommonShortcuts, Fallback::Text, "aus"},
};

constexpr double kDegree = std::numbers::pi / 180.0;
constexpr double kMaxOverlap = 50.0;

template <typename T>
T& Ref(ZefSettings& s, const Key& key) {
  return s.*std::get<T ZefSettings::*>(key.field);
}

template <typename T>
const T& Ref(const ZefSettings& s, const Key& key) {
  return s.*std::get<T ZefSettings::*>(key.field);
}

long long HeldInteger(const ZefSettings& s, const Key& key) {
  if (auto* small = std::get_if<std::int16_t ZefSettings::*>(&key.field)) return s.**small;
  return Ref<int>(s, key);
}

std::string FallbackText(const Key& key, const ZefSettings& s, const std::string& programDir) {
  switch (key.from) {
    case Fallback::Text: return key.fallback;
    case Fallback::InProgramDir: return programDir + key.fallback;
    case Fallback::Held: return std::to_string(HeldInteger(s, key));
  }
  return {};
}

// A number that is not finite takes the fallback; a denormal one is zero.
double Checked(double value, double fallback) {
  if (!std::isfinite(value)) return fallback;
  return std::fpclassify(value) == FP_SUBNORMAL ? 0.0 : value;
}

// Stores an integer when it fits the setting's type.
bool StoreInteger(ZefSettings& s, const Key& key, std::optional<int> value) {
  if (!value) return false;
  if (auto* small = std::get_if<std::int16_t ZefSettings::*>(&key.field)) {
    if (*value < std::numeric_limits<std::int16_t>::min() || *value > std::numeric_limits<std::int16_t>::max())
      return false;
    s.** small = static_cast<std::int16_t>(*value);
  } else {
    Ref<int>(s, key) = *value;
  }
  return true;
}

// Takes the text read for a key into the settings and returns the text to write back.
std::string Take(const Key& key, const std::string& text, const std::string& fallback, ZefSettings& s) {
  switch (key.kind) {
    case Kind::Folder: return Ref<std::string>(s, key) = FolderWithSlash(text);
    case Kind::Overlap: {
      std::optional<double> value = ParseNumber(text);
      if (!value) value = ParseNumber(fallback);
      const double mm = std::clamp(Checked(*value, ParseNumber(fallback).value_or(0.0)), 0.0, kMaxOverlap);
      Ref<double>(s, key) = mm;
      return FormatSettingNumber(mm);
    }
    case Kind::Number:
    case Kind::Degrees: {
      std::optional<double> value = ParseNumber(text);
      if (!value) value = ParseNumber(fallback);
      value = Checked(*value, ParseNumber(fallback).value_or(0.0));
      Ref<double>(s, key) = key.kind == Kind::Degrees ? *value * kDegree : *value;
      return FormatSettingNumber(*value);
    }
    case Kind::Switch: {
      bool on = AsciiUpper(text) == "EIN";
      Ref<bool>(s, key) = on;
      return on ? text : "aus";
    }
    case Kind::OffSwitch: {
      bool off = AsciiUpper(text) == "AUS";
      Ref<bool>(s, key) = !off;
      return off ? text : "ein";
    }
    case Kind::DrawMode: {
      std::string word = AsciiUpper(text);
      int mode = word == "LINIE" ? 0 : word == "KURZ" ? 1 : 2;
      Ref<int>(s, key) = mode;
      return mode == 0 ? text : mode == 1 ? "kurz" : "lang";
    }
    case Kind::Unit: {
      bool mm = AsciiUpper(text) == "MM";
      Ref<bool>(s, key) = !mm;
      return mm ? text : "zoll";
    }
    case Kind::Integer:
      if (!StoreInteger(s, key, ParseInteger(text))) StoreInteger(s, key, ParseInteger(fallback));
      return std::to_string(HeldInteger(s, key));
    case Kind::Name: return Ref<std::string>(s, key) = text;
  }
  return text;
}

// The text SaveSettings writes for a key.
std::string Written(const Key& key, const ZefSettings& s) {
  switch (key.kind) {
    case Kind::Folder: return FolderWithSlash(Ref<std::string>(s, key));
    case Kind::Number: return FormatSettingNumber(Ref<double>(s, key));
    case Kind::Overlap: {
      const double mm = Ref<double>(s, key);
      return FormatSettingNumber(std::isfinite(mm) ? std::clamp(mm, 0.0, kMaxOverlap) : 10.0);
    }
    case Kind::Degrees: return FormatSettingNumber(Ref<double>(s, key) / kDegree);
    case Kind::Switch:
    case Kind::OffSwitch: return Ref<bool>(s, key) ? "ein" : "aus";
    case Kind::DrawMode: {
      int mode = Ref<int>(s, key);
      return mode == 0 ? "Linie" : mode == 1 ? "kurz" : "lang";
    }
    case Kind::Unit: return Ref<bool>(s, key) ? "zoll" : "mm";
    case Kind::Integer: return std::to_string(HeldInteger(s, key));
    case Kind::Name: return Ref<std::string>(s, key);
  }
  return {};
}

SettingsStatus CannotWrite(const std::string& path, int err = 0) {
  std::string message = "nach " + (path.empty() ? std::string("ZEFKON.INI") : path) + " kann nicht geschrieben werden";
  if (err != 0) message += ": " + FileErrorText(err);
  return {false, message};
}

SettingsStatus CannotRead(const std::string& path) { return {false, "von " + path + " kann nicht gelesen werden"}; }

SettingsStatus Store(const IniFile& ini, const std::string& path) {
  std::filesystem::path folder = std::filesystem::path(path).parent_path();
  std::error_code ignored;  // a folder that cannot be made shows up as a failed write
  if (!folder.empty()) std::filesystem::create_directories(folder, ignored);
  int err = 0;
  if (!WriteIniFile(path, ini, &err)) return CannotWrite(path, err);
  return {};
}

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

std::string SettingsFilePath() {
  if (std::string dir = Environment("ZEFKON_CONFIG_DIR"); !dir.empty()) return FolderWithSlash(dir) + "ZEFKON.INI";
  std::string config = Environment("XDG_CONFIG_HOME");
  if (!config.starts_with('/')) {  // a relative value is to be ignored
    std::string home = Environment("HOME");
    if (home.empty()) {
      if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) home = pw->pw_dir;
    }
    if (home.empty()) return {};
    config = FolderWithSlash(home) + ".config";
  }
  return FolderWithSlash(config) + "zefkon/ZEFKON.INI";
}

SettingsStatus LoadSettings(ZefSettings& settings, std::string_view programDir, const std::string& filePath) {
  std::string folder = FolderWithSlash(std::string(programDir));
  IniReadResult read;
  if (!filePath.empty()) read = ReadIniFile(filePath);
  // Whatever cannot be read must not be replaced by a file built from defaults.
  bool mayWrite = !filePath.empty() && read.status != IniReadStatus::Unreadable;

  std::string before = read.ini.Serialize();
  bool allSet = true;
  for (const Key& key : kKeys) {
    std::string fallback = FallbackText(key, settings, folder);
    std::string text = read.ini.Get(key.section, key.name).value_or(fallback);
    allSet = read.ini.Set(key.section, key.name, Take(key, text, fallback, settings)) && allSet;
  }

  if (!mayWrite) return filePath.empty() ? CannotWrite(filePath) : CannotRead(filePath);
  if (read.status == IniReadStatus::Read && read.ini.Serialize() == before) {
    if (!allSet) return CannotWrite(filePath);
    return {};
  }
  SettingsStatus status = Store(read.ini, filePath);
  return status.ok && !allSet ? CannotWrite(filePath) : status;
}

SettingsStatus SaveSettings(const ZefSettings& settings, const std::string& filePath) {
  if (filePath.empty()) return CannotWrite(filePath);
  IniReadResult read = ReadIniFile(filePath);
  if (read.status == IniReadStatus::Unreadable) return CannotWrite(filePath, read.error);
  bool allSet = true;
  for (const Key& key : kKeys) allSet = read.ini.Set(key.section, key.name, Written(key, settings)) && allSet;
  SettingsStatus status = Store(read.ini, filePath);
  return status.ok && !allSet ? CannotWrite(filePath) : status;
}

std::optional<double> ParseNumber(std::string_view text) {
  size_t i = 0;
  const size_t n = text.size();
  auto isDigit = [&](size_t at) { return at < n && text[at] >= '0' && text[at] <= '9'; };
  while (i < n && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';

  const size_t start = i;
  bool wholeIsZero = true;
  for (; isDigit(i); ++i) wholeIsZero = wholeIsZero && text[i] == '0';
  size_t digits = i - start;
  if (i < n && text[i] == '.' && isDigit(i + 1)) {
    for (++i; isDigit(i); ++i) ++digits;
  }
  if (digits == 0) return 0.0;

  // An exponent counts only when it is complete; "2e" and "2e+" read as 2.
  bool smallExponent = false;
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    size_t j = i + 1;
    bool minus = j < n && text[j] == '-';
    if (j < n && (text[j] == '+' || text[j] == '-')) ++j;
    if (isDigit(j)) {
      while (isDigit(j)) ++j;
      i = j;
      smallExponent = minus;
    }
  }

  double value = 0.0;
  auto [end, ec] = std::from_chars(text.data() + start, text.data() + i, value);
  if (ec == std::errc::result_out_of_range) {
    if (!smallExponent && !wholeIsZero) return std::nullopt;
    value = 0.0;  // too small to hold: it is zero for every use here
  } else if (ec != std::errc{}) {
    return 0.0;
  }
  return negative ? -value : value;
}

double CheckedSettingNumber(double ZefSettings::*field, double value) {
  for (const Key& key : kKeys) {
    const auto* f = std::get_if<double ZefSettings::*>(&key.field);
    if (!f || *f != field) continue;
    const double fallback = ParseNumber(key.fallback).value_or(0.0);
    return Checked(value, key.kind == Kind::Degrees ? fallback * kDegree : fallback);
  }
  return Checked(value, 0.0);
}

double ReadNumber(std::string_view text) {
  // A person types the decimal comma as readily as the point.
  std::string typed(text);
  std::replace(typed.begin(), typed.end(), ',', '.');
  return ParseNumber(typed).value_or(0.0);
}

std::string FormatSettingNumber(double value, int decimals) {
  decimals = std::clamp(decimals, 0, 20);
  char buffer[400];  // the largest double in fixed notation needs 309 digits
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  std::string text = ec == std::errc{} ? std::string(buffer, end) : std::string("0");
  if (text.size() < 5) text.insert(0, 5 - text.size(), ' ');
  return text;
}

std::optional<int> ParseInteger(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  int base = 10;
  if (text.starts_with('$')) {
    base = 16;
    text.remove_prefix(1);
  } else if (text.starts_with("0x") || text.starts_with("0X")) {
    base = 16;
    text.remove_prefix(2);
  }
  // from_chars would take a second sign.
  if (text.empty() || text.front() == '-' || text.front() == '+') return std::nullopt;
  long long value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  if (negative) value = -value;
  if (value < INT_MIN || value > INT_MAX) return std::nullopt;
  return static_cast<int>(value);
}

std::string FolderWithSlash(std::string folder) {
  if (!folder.empty() && !folder.ends_with('/')) folder += '/';
  return folder;
}

}  // namespace zefkon
