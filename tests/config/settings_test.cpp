// Tests of ZEFKON.INI: what each key reads as, what is written back, and safe writing.
#include "config/settings.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "config/ini_file.h"
#include "model/cp1252.h"

namespace zefkon {
namespace {

namespace fs = std::filesystem;

// Factor from degrees to radians: the file holds the angle tolerance in degrees and memory holds
// radians, so "1.00" in the file reads as 1 × kDegree, about 0.0174533.
constexpr double kDegree = std::numbers::pi / 180.0;

// Reads in binary mode, so carriage returns and non-UTF-8 bytes reach the comparisons exactly as
// they lie on disk.
std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Binary mode writes "\r\n" and single high bytes unchanged; taking a string_view keeps an
// embedded NUL as long as the caller passes a std::string, as the malformed-file test does.
void WriteBytes(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// The text after "key=" in the given section, exactly as it stands in the file.
std::optional<std::string> RawValue(const std::string& file, const std::string& section, const std::string& key) {
  // Matching is byte-exact and case-sensitive, unlike IniFile::Get. Because getline strips only
  // the "\n", a value followed by "\r" would come back with the "\r".
  std::istringstream lines(file);
  std::string line;
  bool inSection = false;
  while (std::getline(lines, line)) {
    // Every line starting with '[' ends the current section. Only a header equal to "[section]"
    // opens the wanted one, so an unclosed "[Bildschirm" never matches.
    if (line.starts_with('[')) {
      inSection = line == "[" + section + "]";
    } else if (inSection && line.starts_with(key + "=")) {
      return line.substr(key.size() + 1);
    }
  }
  // Absent keys give nullopt, which EXPECT_EQ tells apart from a key present with an empty value.
  return std::nullopt;
}

// Each test gets its own fresh folder from mkdtemp; path_ names a ZEFKON.INI inside it that does
// not exist yet.
class SettingsFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable char array, because mkdtemp replaces the X's in place with the name it created.
    char pattern[] = "/tmp/zefkon-config-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    path_ = dir_ + "/ZEFKON.INI";
  }
  // The folder is made writable again before removal, since ReadOnlyFolderReportsFailure sets it
  // to 0555 and remove_all could not delete entries from it then.
  void TearDown() override {
    ::chmod(dir_.c_str(), 0755);
    fs::remove_all(dir_);
  }

  // Lets a test prove that a failed save left no extra file next to ZEFKON.INI.
  std::vector<std::string> FolderEntries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename().string());
    return names;
  }

  std::string dir_;
  std::string path_;
};

// With no file, LoadSettings still reports success and creates the file. The folder keys come from
// the program folder "/opt/Zefkon", which gains a "/" before "LIB/", "SYM/" and "DAT/".
TEST_F(SettingsFileTest, MissingFileGivesDefaultsAndIsCreatedWithEveryKey) {
  ZefSettings s;
  SettingsStatus status = LoadSettings(s, "/opt/Zefkon", path_);
  EXPECT_TRUE(status.ok) << status.message;

  // The whole text is compared: sections in fixed order, one blank line between them, numbers
  // right-aligned with two decimals, switches as ein/aus, and empty library names under
  // [Bibliotheken].
  EXPECT_EQ(ReadBytes(path_),
            "[Verzeichnisse]\n"
            "Schienenbibliothek=/opt/Zefkon/LIB/\n"
            "Zubehörbibliothek=/opt/Zefkon/SYM/\n"
            "Daten=/opt/Zefkon/DAT/\n"
            "Editor=/opt/Zefkon/\n"
            "Tarnovi=/TarnoviDir/\n"
            "\n"
            "[Schließen]\n"
            "Längstoleranz= 2.00\n"
            "Quertoleranz= 2.00\n"
            "Winkeltoleranz= 1.00\n"
            "Doppelschließen=aus\n"
            "\n"
            "[Bildschirm]\n"
            "Darstellung=Linie\n"
            "Nachführung=ein\n"
            "Fang=ein\n"
            "FangX= 1.00\n"
            "FangY= 1.00\n"
            "Raster=ein\n"
            "RasterX= 5.00\n"
            "RasterY= 5.00\n"
            "Rasteraus=5\n"
            "Schrift=ein\n"
            "Schriftlänge=10\n"
            "Maßeinheit=mm\n"
            "Textgröße= 1.00\n"
            "\n"
            "[Bibliotheken]\n"
            "Schienenbibliothek=\n"
            "Zubehörbibliothek=\n"
            "\n"
            "[Drucken]\n"
            "Überlappung=10.00\n"
            "Passkreuze=ein\n"
            "Nachbarblätter=ein\n"
            "Prüfmaß=ein\n"
            "Seitenübersicht=ein\n"
            "AlleBlätter=aus\n"
            "\n"
            "[Tastatur]\n"
            "ÜblicheKürzel=aus\n");

  // Fields not assigned here keep ZefSettings' own initial values on both sides. AngleTolerance is
  // kDegree because the file's " 1.00" is in degrees.
  ZefSettings expected;
  expected.TrackLibraryDir = "/opt/Zefkon/LIB/";
  expected.SymbolLibraryDir = "/opt/Zefkon/SYM/";
  expected.DataDir = "/opt/Zefkon/DAT/";
  expected.EditorDir = "/opt/Zefkon/";
  expected.TarnoviPath = "/TarnoviDir/";
  expected.LengthTolerance = 2.0;
  expected.CrossTolerance = 2.0;
  expected.AngleTolerance = kDegree;
  expected.DoubleClosing = false;
  expected.DrawMode = 0;
  expected.ScreenTracking = true;
  expected.SnapOn = true;
  expected.SnapX = expected.SnapY = 1.0;
  expected.GridOn = true;
  expected.GridX = expected.GridY = 5.0;
  expected.GridMinPixels = 5;
  expected.ShowNames = true;
  expected.NameSize = 10;
  expected.UnitInch = false;
  expected.TextSize = 1.0;
  EXPECT_EQ(s, expected);
}

// A settings file written before the choice of keys existed keeps Zefkon's own keys, and gains the
// key when it is written back; its other keys stay as they were.
TEST_F(SettingsFileTest, AFileWithoutTheKeysChoiceKeepsZefkonsOwnKeys) {
  // Builds an older file: a full save, then everything from "\n[Tastatur]" to the end is erased
  // and one newline put back, so the file ends after [Drucken].
  ZefSettings older;
  older.GridX = 7.5;
  ASSERT_TRUE(SaveSettings(older, path_).ok);
  std::string bytes = ReadBytes(path_);
  const std::size_t section = bytes.find("\n[Tastatur]");
  ASSERT_NE(section, std::string::npos);
  bytes.erase(section);
  WriteBytes(path_, bytes + "\n");
  ZefSettings s;
  // Starting from true shows that a missing ÜblicheKürzel sets the field to false. A missing
  // Schriftlänge instead keeps the value held before reading (see the next test).
  s.CommonShortcuts = true;
  ASSERT_TRUE(LoadSettings(s, "/opt/zefkon/", path_).ok);
  EXPECT_FALSE(s.CommonShortcuts);
  EXPECT_EQ(s.GridX, 7.5);
  EXPECT_EQ(RawValue(ReadBytes(path_), "Tastatur", "ÜblicheKürzel"), "aus");
}

// There is no file here, so the created file writes the kept 7 rather than the default 10.
TEST_F(SettingsFileTest, MissingNameLengthKeepsTheValueHeldBeforeReading) {
  ZefSettings s;
  s.NameSize = 7;
  LoadSettings(s, "/opt/zefkon/", path_);
  EXPECT_EQ(s.NameSize, 7);
  EXPECT_EQ(RawValue(ReadBytes(path_), "Bildschirm", "Schriftlänge"), "7");
}

// check runs on the settings just loaded; writtenBack is the raw text expected for the key once
// LoadSettings has rewritten the file.
struct ReadingCase {
  std::string section;
  std::string key;
  std::string value;  // as it stands in the file
  std::function<void(const ZefSettings&)> check;
  std::string writtenBack;
};

// Each case writes a file with one section and one key. Every other key is then missing and is
// added on the rewrite, and only the case's own key is checked.
TEST_F(SettingsFileTest, EachKindOfValueReadsAndIsWrittenBackNormalised) {
  const std::vector<ReadingCase> cases = {
      // Numbers: a point is the only decimal separator and ends nothing; a comma ends.
      {"Schließen", "Längstoleranz", "2,5", [](auto& s) { EXPECT_EQ(s.LengthTolerance, 2.0); }, " 2.00"},
      {"Schließen", "Längstoleranz", "", [](auto& s) { EXPECT_EQ(s.LengthTolerance, 0.0); }, " 0.00"},
      {"Schließen", "Längstoleranz", "abc", [](auto& s) { EXPECT_EQ(s.LengthTolerance, 0.0); }, " 0.00"},
      {"Schließen", "Längstoleranz", "-3.456", [](auto& s) { EXPECT_EQ(s.LengthTolerance, -3.456); }, "-3.46"},
      {"Schließen", "Längstoleranz", "+.5", [](auto& s) { EXPECT_EQ(s.LengthTolerance, 0.5); }, " 0.50"},
      {"Schließen", "Längstoleranz", "1.5E1", [](auto& s) { EXPECT_EQ(s.LengthTolerance, 15.0); }, "15.00"},
      {"Schließen", "Längstoleranz", "2.5e", [](auto& s) { EXPECT_EQ(s.LengthTolerance, 2.5); }, " 2.50"},
      {"Schließen", "Längstoleranz", "3.7mm", [](auto& s) { EXPECT_EQ(s.LengthTolerance, 3.7); }, " 3.70"},
      {"Schließen", "Quertoleranz", "12345.678", [](auto& s) { EXPECT_EQ(s.CrossTolerance, 12345.678); }, "12345.68"},
      // Too large for a double: the default rather than infinity.
      {"Schließen", "Quertoleranz", "1e999", [](auto& s) { EXPECT_EQ(s.CrossTolerance, 2.0); }, " 2.00"},
      {"Schließen", "Quertoleranz", "1e-999", [](auto& s) { EXPECT_EQ(s.CrossTolerance, 0.0); }, " 0.00"},
      // Denormal: zero, as a plan's settings entry holding it is read too (a step that small overflows).
      {"Bildschirm", "FangX", "1e-310", [](auto& s) { EXPECT_EQ(s.SnapX, 0.0); }, " 0.00"},
      {"Bildschirm", "Textgröße", "1.25", [](auto& s) { EXPECT_EQ(s.TextSize, 1.25); }, " 1.25"},
      {"Bildschirm", "RasterX", "2.5", [](auto& s) { EXPECT_EQ(s.GridX, 2.5); }, " 2.50"},
      // Degrees in the file, radians in memory.
      {"Schließen", "Winkeltoleranz", "1.0", [](auto& s) { EXPECT_NEAR(s.AngleTolerance, 0.0174533, 1e-7); }, " 1.00"},
      {"Schließen", "Winkeltoleranz", "90", [](auto& s) { EXPECT_DOUBLE_EQ(s.AngleTolerance, std::numbers::pi / 2); },
       "90.00"},
      // Switches: only "ein" is on, and an "ein" keeps its spelling.
      {"Bildschirm", "Fang", "Aus", [](auto& s) { EXPECT_FALSE(s.SnapOn); }, "aus"},
      {"Bildschirm", "Fang", "EIN", [](auto& s) { EXPECT_TRUE(s.SnapOn); }, "EIN"},
      {"Bildschirm", "Fang", "ja", [](auto& s) { EXPECT_FALSE(s.SnapOn); }, "aus"},
      {"Bildschirm", "Raster", "", [](auto& s) { EXPECT_FALSE(s.GridOn); }, "aus"},
      {"Bildschirm", "Nachführung", "Ein", [](auto& s) { EXPECT_TRUE(s.ScreenTracking); }, "Ein"},
      {"Bildschirm", "Schrift", "aus", [](auto& s) { EXPECT_FALSE(s.ShowNames); }, "aus"},
      // Double closing is off only for "aus".
      {"Schließen", "Doppelschließen", "nein", [](auto& s) { EXPECT_TRUE(s.DoubleClosing); }, "ein"},
      {"Schließen", "Doppelschließen", "", [](auto& s) { EXPECT_TRUE(s.DoubleClosing); }, "ein"},
      {"Schließen", "Doppelschließen", "AUS", [](auto& s) { EXPECT_FALSE(s.DoubleClosing); }, "AUS"},
      // Drawing mode: anything but linie and kurz is realistic.
      {"Bildschirm", "Darstellung", "KURZ", [](auto& s) { EXPECT_EQ(s.DrawMode, 1); }, "kurz"},
      {"Bildschirm", "Darstellung", "linie", [](auto& s) { EXPECT_EQ(s.DrawMode, 0); }, "linie"},
      {"Bildschirm", "Darstellung", "Realistisch", [](auto& s) { EXPECT_EQ(s.DrawMode, 2); }, "lang"},
      {"Bildschirm", "Darstellung", "LANG", [](auto& s) { EXPECT_EQ(s.DrawMode, 2); }, "lang"},
      // Unit: anything but mm is inches.
      {"Bildschirm", "Maßeinheit", "inch", [](auto& s) { EXPECT_TRUE(s.UnitInch); }, "zoll"},
      {"Bildschirm", "Maßeinheit", "Zoll", [](auto& s) { EXPECT_TRUE(s.UnitInch); }, "zoll"},
      {"Bildschirm", "Maßeinheit", "MM", [](auto& s) { EXPECT_FALSE(s.UnitInch); }, "MM"},
      // Integers: decimal or hexadecimal, the default for anything else.
      {"Bildschirm", "Rasteraus", "$10", [](auto& s) { EXPECT_EQ(s.GridMinPixels, 16); }, "16"},
      {"Bildschirm", "Rasteraus", "0x1F", [](auto& s) { EXPECT_EQ(s.GridMinPixels, 31); }, "31"},
      {"Bildschirm", "Rasteraus", "-3", [](auto& s) { EXPECT_EQ(s.GridMinPixels, -3); }, "-3"},
      {"Bildschirm", "Rasteraus", "7.5", [](auto& s) { EXPECT_EQ(s.GridMinPixels, 5); }, "5"},
      {"Bildschirm", "Rasteraus", "", [](auto& s) { EXPECT_EQ(s.GridMinPixels, 5); }, "5"},
      {"Bildschirm", "Rasteraus", "99999999999", [](auto& s) { EXPECT_EQ(s.GridMinPixels, 5); }, "5"},
      {"Bildschirm", "Schriftlänge", "3", [](auto& s) { EXPECT_EQ(s.NameSize, 3); }, "3"},
      {"Bildschirm", "Schriftlänge", "70000", [](auto& s) { EXPECT_EQ(s.NameSize, 10); }, "10"},
      // The printed sheets' overlap: millimetres, brought into 0 to 50.
      {"Drucken", "Überlappung", "15.5", [](auto& s) { EXPECT_EQ(s.PrintOverlap, 15.5); }, "15.50"},
      {"Drucken", "Überlappung", "70", [](auto& s) { EXPECT_EQ(s.PrintOverlap, 50.0); }, "50.00"},
      {"Drucken", "Überlappung", "-3", [](auto& s) { EXPECT_EQ(s.PrintOverlap, 0.0); }, " 0.00"},
      {"Drucken", "Überlappung", "1e999", [](auto& s) { EXPECT_EQ(s.PrintOverlap, 10.0); }, "10.00"},
      // The printing aids are off only for "aus"; the empty sheets are printed only for "ein".
      {"Drucken", "Passkreuze", "aus", [](auto& s) { EXPECT_FALSE(s.PrintMarks); }, "aus"},
      {"Drucken", "Passkreuze", "nein", [](auto& s) { EXPECT_TRUE(s.PrintMarks); }, "ein"},
      {"Drucken", "Nachbarblätter", "AUS", [](auto& s) { EXPECT_FALSE(s.PrintNeighbours); }, "AUS"},
      {"Drucken", "Prüfmaß", "aus", [](auto& s) { EXPECT_FALSE(s.PrintCalibration); }, "aus"},
      {"Drucken", "Seitenübersicht", "Aus", [](auto& s) { EXPECT_FALSE(s.PrintPageMap); }, "Aus"},
      {"Drucken", "AlleBlätter", "EIN", [](auto& s) { EXPECT_TRUE(s.PrintAllSheets); }, "EIN"},
      {"Drucken", "AlleBlätter", "ja", [](auto& s) { EXPECT_FALSE(s.PrintAllSheets); }, "aus"},
      // The usual keys only for "ein": anything else keeps Zefkon's own.
      {"Tastatur", "ÜblicheKürzel", "ein", [](auto& s) { EXPECT_TRUE(s.CommonShortcuts); }, "ein"},
      {"Tastatur", "ÜblicheKürzel", "ja", [](auto& s) { EXPECT_FALSE(s.CommonShortcuts); }, "aus"},
      // Folders keep their case and always end with "/".
      {"Verzeichnisse", "Daten", "/home/anna/gleisplaene/",
       [](auto& s) { EXPECT_EQ(s.DataDir, "/home/anna/gleisplaene/"); }, "/home/anna/gleisplaene/"},
      {"Verzeichnisse", "Schienenbibliothek", "/home/Anna/Gleise",
       [](auto& s) { EXPECT_EQ(s.TrackLibraryDir, "/home/Anna/Gleise/"); }, "/home/Anna/Gleise/"},
      // The same key name under another section is another setting.
      {"Bibliotheken", "Schienenbibliothek", "Märklin C",
       [](auto& s) {
         // The library name is taken as it stands, including the space and non-ASCII letters.
         EXPECT_EQ(s.CurrentLibrary, "Märklin C");
         // Still the default built from "/opt/zefkon/" plus "LIB/" with no doubled slash, so the
         // [Bibliotheken] key did not touch the [Verzeichnisse] key of the same name.
         EXPECT_EQ(s.TrackLibraryDir, "/opt/zefkon/LIB/");
       },
       "Märklin C"},
  };

  for (const ReadingCase& c : cases) {
    SCOPED_TRACE("[" + c.section + "] " + c.key + "=" + c.value);
    // Overwriting path_ on every pass keeps one case's rewrite from reaching the next.
    WriteBytes(path_, "[" + c.section + "]\n" + c.key + "=" + c.value + "\n");
    ZefSettings s;
    // Even "abc", "" or "1e999" must load with ok: a bad value falls back to a value rather than
    // failing the load.
    SettingsStatus status = LoadSettings(s, "/opt/zefkon/", path_);
    EXPECT_TRUE(status.ok) << status.message;
    c.check(s);
    // Reading the file back after the load shows how LoadSettings rewrote it, for example "2,5"
    // becoming " 2.00" because the comma ends the number.
    EXPECT_EQ(RawValue(ReadBytes(path_), c.section, c.key), c.writtenBack);
  }
}

// Values that mostly differ from the defaults, with non-ASCII folder and library names, so a key
// that failed to save or load would show as a default. Each number survives two decimals: 25.4 is
// written "25.40" and reads back as 25.4.
ZefSettings UnusualSettings() {
  ZefSettings s;
  s.TrackLibraryDir = "/home/Anna/Gleise/";
  s.SymbolLibraryDir = "/home/Anna/Zubehör/";
  s.DataDir = "/home/Anna/Pläne/";
  s.EditorDir = "/usr/lib/Zefkon/";
  s.TarnoviPath = "/srv/tarnovi/";
  s.LengthTolerance = 0.75;
  s.CrossTolerance = 12.5;
  // Written as " 2.50" in degrees and turned back into radians on loading.
  s.AngleTolerance = 2.5 * kDegree;
  s.DoubleClosing = true;
  s.DrawMode = 1;
  s.ScreenTracking = false;
  s.SnapOn = false;
  s.SnapX = 0.25;
  s.SnapY = 2.5;
  s.GridOn = true;
  s.GridX = 25.4;
  s.GridY = 100;
  s.GridMinPixels = 12;
  s.ShowNames = false;
  s.NameSize = 4;
  s.UnitInch = true;
  s.TextSize = 1.5;
  s.CurrentLibrary = "MÄRKLIN C";
  s.CurrentSymbolLibrary = "Bäume";
  s.PrintOverlap = 22.5;
  s.PrintMarks = false;
  s.PrintNeighbours = false;
  s.PrintCalibration = false;
  s.PrintPageMap = false;
  s.PrintAllSheets = true;
  return s;
}

TEST_F(SettingsFileTest, SavedSettingsLoadBackUnchanged) {
  const ZefSettings saved = UnusualSettings();
  SettingsStatus status = SaveSettings(saved, path_);
  ASSERT_TRUE(status.ok) << status.message;

  std::string file = ReadBytes(path_);
  // The umlauts in the folder and library names must come out as valid UTF-8.
  EXPECT_TRUE(IsValidUtf8(file));
  EXPECT_EQ(RawValue(file, "Verzeichnisse", "Schienenbibliothek"), "/home/Anna/Gleise/");
  EXPECT_EQ(RawValue(file, "Schließen", "Winkeltoleranz"), " 2.50");
  EXPECT_EQ(RawValue(file, "Bildschirm", "Darstellung"), "kurz");
  EXPECT_EQ(RawValue(file, "Bildschirm", "Maßeinheit"), "zoll");
  EXPECT_EQ(RawValue(file, "Bildschirm", "RasterX"), "25.40");

  ZefSettings loaded;
  // Another program folder: the folders in the file win over the ones derived from it.
  status = LoadSettings(loaded, "/somewhere/else/", path_);
  EXPECT_TRUE(status.ok) << status.message;
  // The angle goes to degrees in the file and back, so it may differ in the last bits. It is
  // copied over after the near-check so that the struct equality can cover every other field.
  EXPECT_NEAR(loaded.AngleTolerance, saved.AngleTolerance, 1e-12);
  loaded.AngleTolerance = saved.AngleTolerance;
  EXPECT_EQ(loaded, saved);
  // A file that already holds every key in normal form is not rewritten on loading.
  EXPECT_EQ(ReadBytes(path_), file);
}

// Each case changes one field of UnusualSettings and overwrites the same file. Saving maps a
// DrawMode other than 0 and 1 (here 7) to "lang", writes a negative Schriftlänge unchanged, keeps
// an empty folder empty with no "/", and caps Überlappung at 50.
TEST_F(SettingsFileTest, SavingWritesEveryChoiceAsItsWord) {
  struct Case {
    std::function<void(ZefSettings&)> change;
    std::string section, key, written;
  };
  const std::vector<Case> cases = {
      {[](auto& s) { s.DrawMode = 0; }, "Bildschirm", "Darstellung", "Linie"},
      {[](auto& s) { s.DrawMode = 2; }, "Bildschirm", "Darstellung", "lang"},
      {[](auto& s) { s.DrawMode = 7; }, "Bildschirm", "Darstellung", "lang"},
      {[](auto& s) { s.UnitInch = false; }, "Bildschirm", "Maßeinheit", "mm"},
      {[](auto& s) { s.DoubleClosing = false; }, "Schließen", "Doppelschließen", "aus"},
      {[](auto& s) { s.SnapOn = true; }, "Bildschirm", "Fang", "ein"},
      {[](auto& s) { s.NameSize = -2; }, "Bildschirm", "Schriftlänge", "-2"},
      {[](auto& s) { s.DataDir = "/home/anna/plaene"; }, "Verzeichnisse", "Daten", "/home/anna/plaene/"},
      {[](auto& s) { s.DataDir = ""; }, "Verzeichnisse", "Daten", ""},
      {[](auto& s) { s.PrintOverlap = 0; }, "Drucken", "Überlappung", " 0.00"},
      {[](auto& s) { s.PrintOverlap = 80; }, "Drucken", "Überlappung", "50.00"},
      {[](auto& s) { s.PrintMarks = false; }, "Drucken", "Passkreuze", "aus"},
      {[](auto& s) { s.PrintPageMap = false; }, "Drucken", "Seitenübersicht", "aus"},
      {[](auto& s) { s.PrintAllSheets = true; }, "Drucken", "AlleBlätter", "ein"},
      {[](auto& s) { s.CommonShortcuts = true; }, "Tastatur", "ÜblicheKürzel", "ein"},
      {[](auto& s) { s.CommonShortcuts = false; }, "Tastatur", "ÜblicheKürzel", "aus"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key + "=" + c.written);
    ZefSettings s = UnusualSettings();
    c.change(s);
    // The file already exists from the previous case, so the save updates existing lines rather
    // than starting an empty file.
    ASSERT_TRUE(SaveSettings(s, path_).ok);
    EXPECT_EQ(RawValue(ReadBytes(path_), c.section, c.key), c.written);
  }
}

TEST_F(SettingsFileTest, NumbersUseAPointWhateverTheLocale) {
  // setlocale changes the whole process. If neither German name is installed the test is skipped,
  // because otherwise nothing would show that the output ignores the locale.
  const char* german = std::setlocale(LC_ALL, "de_DE.UTF-8");
  if (!german) german = std::setlocale(LC_ALL, "de_DE");
  if (!german) GTEST_SKIP() << "no German locale installed";
  // Under a German locale, printf-style formatting would give "2,50"; the expected point shows the
  // format does not depend on the locale.
  EXPECT_EQ(FormatSettingNumber(2.5), " 2.50");
  EXPECT_EQ(ParseNumber("2.5"), 2.5);
  SaveSettings(UnusualSettings(), path_);
  // Back to "C" before checking the file. No ASSERT stands before this line, so the reset always
  // runs, even when a check above fails.
  std::setlocale(LC_ALL, "C");
  EXPECT_EQ(RawValue(ReadBytes(path_), "Bildschirm", "RasterX"), "25.40");
}

TEST(NumberFormat, TwoDecimalsRightAlignedInFiveCharacters) {
  EXPECT_EQ(FormatSettingNumber(2), " 2.00");
  EXPECT_EQ(FormatSettingNumber(10), "10.00");
  EXPECT_EQ(FormatSettingNumber(0.005), " 0.01");  // 0.005 lies just above the half
  EXPECT_EQ(FormatSettingNumber(-1), "-1.00");
  EXPECT_EQ(FormatSettingNumber(123456.0), "123456.00");
  EXPECT_EQ(FormatSettingNumber(0.5, 3), "0.500");
  EXPECT_EQ(FormatSettingNumber(1e300).size(), 304u);
}

// Section and key names differ in case from the canonical ones, the bytes are single-byte text
// rather than UTF-8, and lines end in CR LF. Loading has to match names without regard to case.
TEST_F(SettingsFileTest, Windows1252FileWithAnyCaseReads) {
  // Written by an editor in Windows-1252 with CR LF line ends and names in other cases.
  WriteBytes(path_,
             "[SCHLIE\xDF"
             "EN]\r\n"
             "L\xC4NGSTOLERANZ=3.5\r\n"
             "[bildschirm]\r\n"
             "ma\xDF"
             "einheit=Zoll\r\n"
             "TEXTGR\xD6\xDF"
             "E=2\r\n"
             "[Bibliotheken]\r\n"
             "Zubeh\xF6rbibliothek=B\xE4ume\r\n");
  ZefSettings s;
  EXPECT_TRUE(LoadSettings(s, "/opt/zefkon/", path_).ok);
  EXPECT_EQ(s.LengthTolerance, 3.5);
  EXPECT_TRUE(s.UnitInch);
  EXPECT_EQ(s.TextSize, 2.0);
  EXPECT_EQ(s.CurrentSymbolLibrary, "Bäume");

  // Rewritten as UTF-8, each key once, the existing lines updated in place.
  std::string file = ReadBytes(path_);
  // Saving converts the file to UTF-8 even though it was read in the single-byte encoding.
  EXPECT_TRUE(IsValidUtf8(file));
  // RawValue is case-sensitive, so these lookups show that the header keeps its casing from the
  // file while the key line is rewritten in its canonical spelling.
  EXPECT_EQ(RawValue(file, "SCHLIEßEN", "Längstoleranz"), " 3.50");
  EXPECT_EQ(RawValue(file, "bildschirm", "Textgröße"), " 2.00");
  EXPECT_EQ(RawValue(file, "Bibliotheken", "Zubehörbibliothek"), "Bäume");
  // Get ignores case in both names and drops the value's leading space: " 3.50" reads as "3.50".
  IniFile ini = IniFile::Parse(file);
  EXPECT_EQ(ini.Get("schließen", "längstoleranz"), "3.50");
  size_t count = 0;
  // Exactly one "Längstoleranz" line: the uppercase line from the file was replaced in place, not
  // kept beside a new one.
  for (size_t at = file.find("Längstoleranz"); at != file.npos; at = file.find("Längstoleranz", at + 1)) ++count;
  EXPECT_EQ(count, 1u);
}

// The comment line, the unknown key Farbe and the whole unknown section [Eigenes] must survive
// loading and saving.
TEST_F(SettingsFileTest, LinesItDoesNotKnowAreKept) {
  WriteBytes(path_,
             "; Einstellungen von Hand\n"
             "[Bildschirm]\n"
             "Fang = aus\n"
             "Farbe=rot\n"
             "\n"
             "[Eigenes]\n"
             "Wert=1\n");
  ZefSettings s;
  ASSERT_TRUE(LoadSettings(s, "/opt/zefkon/", path_).ok);
  EXPECT_FALSE(s.SnapOn);
  ASSERT_TRUE(SaveSettings(s, path_).ok);
  std::string file = ReadBytes(path_);
  // "Fang = aus" comes back as "Fang=aus": the spaces around "=" belong to neither name nor value.
  // The program's own line is normalised where it stood, and the lines around it keep their order.
  EXPECT_TRUE(file.starts_with("; Einstellungen von Hand\n[Bildschirm]\nFang=aus\nFarbe=rot\n"));
  EXPECT_EQ(RawValue(file, "Eigenes", "Wert"), "1");
  // RawValue stops matching after the [Eigenes] header, so this hit shows the missing RasterY was
  // added inside [Bildschirm], not at the end of the file.
  EXPECT_EQ(RawValue(file, "Bildschirm", "RasterY"), " 5.00");
}

// Stray carriage returns before a line end are part of the line end: no value
// holds them, none is lost on a save, and a line the program does not own is
// written back byte for byte however often the file is saved.
TEST_F(SettingsFileTest, StrayCarriageReturnsAreLineEndsAndForeignLinesStayByteForByte) {
  // A line the program does not own, with three carriage returns before its "\n".
  const std::string foreign = "Notiz=a\r\r\r\n";
  WriteBytes(path_, "[Bildschirm]\r\n" + foreign + "Fang=ein\r\r\nRaster=aus\r\n");
  ZefSettings s;
  ASSERT_TRUE(LoadSettings(s, "/opt/zefkon/", path_).ok);
  EXPECT_TRUE(s.SnapOn);  // "ein", not "ein\r"
  EXPECT_FALSE(s.GridOn);
  // Three saves in a row show the foreign line does not gain or lose a carriage return on each
  // save.
  for (int save = 0; save < 3; ++save) {
    ASSERT_TRUE(SaveSettings(s, path_).ok);
    const std::string file = ReadBytes(path_);
    // The leading "\n" makes the search cover the whole line, so each of its carriage returns must
    // still be there.
    EXPECT_NE(file.find("\n" + foreign), std::string::npos) << save;
    EXPECT_EQ(RawValue(file, "Bildschirm", "Fang"), "ein") << save;
    EXPECT_EQ(IniFile::Parse(file).Get("Bildschirm", "Notiz"), "a");
  }
  ZefSettings again;
  ASSERT_TRUE(LoadSettings(again, "/opt/zefkon/", path_).ok);
  EXPECT_TRUE(again.SnapOn);
}

TEST(IniLineEnds, EveryLineEndReadsTheSameValue) {
  // The last end, " \r\n", shows that a trailing space before the line end is dropped from the
  // value as well.
  for (const char* end : {"\n", "\r\n", "\r\r\n", "\r\r\r\n", " \r\n"}) {
    const IniFile ini = IniFile::Parse(std::string("[S]") + end + "K=v" + end);
    EXPECT_EQ(ini.Get("S", "K"), "v") << ::testing::PrintToString(std::string(end));
  }
}

TEST_F(SettingsFileTest, MalformedFileReadsAsDefaults) {
  using namespace std::string_literals;
  // The "s" suffix keeps the leading NUL, which a plain literal would end the string at.
  // "[Bildschirm" has no "]", so it opens no section, and neither "Fang" nor "=aus" forms a key.
  WriteBytes(path_, "\0\xFF\xFE garbage\n[\n=\n]]]\n[Bildschirm\nFang\n=aus\n"s);
  ZefSettings s;
  SettingsStatus status = LoadSettings(s, "/opt/zefkon/", path_);
  EXPECT_TRUE(status.ok) << status.message;
  EXPECT_TRUE(s.SnapOn);
  EXPECT_EQ(s.LengthTolerance, 2.0);
  // The rewritten file must parse again and hold the defaults, such as Fang=ein and an empty
  // Zubehörbibliothek.
  IniFile ini = IniFile::Parse(ReadBytes(path_));
  EXPECT_EQ(ini.Get("Bildschirm", "Fang"), "ein");
  EXPECT_EQ(ini.Get("Bibliotheken", "Zubehörbibliothek"), "");
}

TEST_F(SettingsFileTest, FolderWithLineBreakIsRefusedAndCannotInjectKeys) {
  ZefSettings s = UnusualSettings();
  ASSERT_TRUE(SaveSettings(s, path_).ok);
  // Without the refusal, this value would add a [Bildschirm] header and a Fang=ein line to the
  // file.
  s.DataDir = "/tmp/x\n[Bildschirm]\nFang=ein";
  s.TextSize = 3.0;
  SettingsStatus status = SaveSettings(s, path_);
  EXPECT_FALSE(status.ok);
  EXPECT_EQ(status.message, "nach " + path_ + " kann nicht geschrieben werden");

  // The save failed, yet it still wrote every key it could: the loaded values show which ones
  // reached the file.
  ZefSettings loaded;
  LoadSettings(loaded, "/opt/zefkon/", path_);
  EXPECT_EQ(loaded.DataDir, "/home/Anna/Pläne/");  // the old value stays
  // Still false from UnusualSettings, so the "Fang=ein" inside the folder value never reached the
  // file.
  EXPECT_FALSE(loaded.SnapOn);
  EXPECT_EQ(loaded.TextSize, 3.0);  // every other key is written
}

TEST_F(SettingsFileTest, FailedWriteLeavesOldFileAndNoTemporaryFile) {
  const std::string old = "[Bildschirm]\nFang=aus\n";
  WriteBytes(path_, old);

  // A size limit makes the write fail part-way, even for root.
  ::signal(SIGXFSZ, SIG_IGN);
  // The signal is ignored above so that crossing the size limit returns an error from the write
  // instead of ending the test process.
  rlimit saved{};
  ::getrlimit(RLIMIT_FSIZE, &saved);
  rlimit small = saved;
  // 40 bytes lets the 22-byte old file be read but is far below a full settings file, so the save
  // breaks off part-way.
  small.rlim_cur = 40;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  SettingsStatus saveStatus = SaveSettings(UnusualSettings(), path_);
  ZefSettings loaded;
  // Loading runs under the same limit: it reads the old file, but its own write-back fails, which
  // is why loadStatus is false below.
  SettingsStatus loadStatus = LoadSettings(loaded, "/opt/zefkon/", path_);
  ::setrlimit(RLIMIT_FSIZE, &saved);

  EXPECT_FALSE(saveStatus.ok);
  // The cause is named in German words.
  EXPECT_EQ(saveStatus.message, "nach " + path_ + " kann nicht geschrieben werden: die Datei ist zu groß");
  // The settings still load from the untouched file; only the write-back failed.
  EXPECT_FALSE(loadStatus.ok);
  // The values come from the old file, and GridX, which that file lacks, reads as the 5.0 written
  // for a fresh file.
  EXPECT_FALSE(loaded.SnapOn);
  EXPECT_EQ(loaded.GridX, 5.0);
  EXPECT_EQ(ReadBytes(path_), old);
  // Only ZEFKON.INI remains in the folder: no other file is left behind after the failed write.
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"ZEFKON.INI"});
}

TEST_F(SettingsFileTest, ReadOnlyFolderReportsFailure) {
  // Root ignores folder permissions, so the failure cannot be produced for root.
  if (::geteuid() == 0) GTEST_SKIP() << "root may write anywhere";
  const std::string old = "[Bildschirm]\nFang=aus\n";
  WriteBytes(path_, old);
  // The file itself stays writable; only its folder is read-only, yet the save fails and leaves
  // the file unchanged.
  ASSERT_EQ(::chmod(dir_.c_str(), 0555), 0);
  SettingsStatus status = SaveSettings(UnusualSettings(), path_);
  EXPECT_FALSE(status.ok);
  EXPECT_EQ(ReadBytes(path_), old);
}

TEST_F(SettingsFileTest, FolderThatCannotBeMadeReportsFailure) {
  // A regular file stands where the save would need to create a folder.
  WriteBytes(dir_ + "/blocker", "a file, not a folder");
  const std::string path = dir_ + "/blocker/zefkon/ZEFKON.INI";
  SettingsStatus status = SaveSettings(UnusualSettings(), path);
  EXPECT_FALSE(status.ok);
  EXPECT_EQ(status.message, "nach " + path + " kann nicht geschrieben werden: ein Teil des Pfades ist kein Ordner");

  // The load fails because its write-back cannot create the path, but the folders derived from the
  // program folder are still filled in.
  ZefSettings s;
  status = LoadSettings(s, "/opt/zefkon/", path);
  EXPECT_FALSE(status.ok);
  EXPECT_EQ(s.DataDir, "/opt/zefkon/DAT/");
}

TEST_F(SettingsFileTest, SomethingUnreadableAtThePathIsNeitherReadNorReplaced) {
  struct Case {
    const char* what;
    std::function<void(const std::string& path)> make;
    std::function<bool(const std::string& path)> unchanged;
  };
  // 2 << 20 is 2,097,152 bytes, a file the loader refuses to read.
  const std::string huge(2 << 20, 'x');
  const std::vector<Case> cases = {
      {"folder",
       [](auto& path) {
         fs::create_directory(path);
         WriteBytes(path + "/inside", "kept");
       },
       [](auto& path) { return ReadBytes(path + "/inside") == "kept"; }},
      // Opening a FIFO for reading would wait for a writer for ever.
      {"fifo", [](auto& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); },
       [](auto& path) { return fs::is_fifo(path); }},
      {"file far too large", [&](auto& path) { WriteBytes(path, huge); },
       [&](auto& path) { return ReadBytes(path) == huge; }},
  };
  // Each case puts a different kind of thing at path_; remove_all first clears what the previous
  // case left there.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(path_);
    c.make(path_);
    ZefSettings s;
    SettingsStatus status = LoadSettings(s, "/opt/zefkon/", path_);
    EXPECT_FALSE(status.ok);
    // All three cases fail with the same message, and GridX stays at 5.0.
    EXPECT_EQ(status.message, "von " + path_ + " kann nicht gelesen werden");
    EXPECT_EQ(s.GridX, 5.0);
    // A save must refuse as well, so that the thing at path_ is not overwritten or removed.
    EXPECT_FALSE(SaveSettings(s, path_).ok);
    EXPECT_TRUE(c.unchanged(path_));
  }
}

TEST_F(SettingsFileTest, LinkedSettingsFileStaysALink) {
  const std::string real = dir_ + "/dotfiles.ini";
  WriteBytes(real, "[Bildschirm]\nFang=aus\n");
  // The link target is relative, so it is resolved from the link's own folder, dir_.
  fs::create_symlink("dotfiles.ini", path_);
  ZefSettings s;
  ASSERT_TRUE(LoadSettings(s, "/opt/zefkon/", path_).ok);
  EXPECT_FALSE(s.SnapOn);
  // The load's write-back went through the link: path_ stays a link, and the real file gained the
  // missing RasterX.
  EXPECT_TRUE(fs::is_symlink(path_));
  EXPECT_EQ(RawValue(ReadBytes(real), "Bildschirm", "RasterX"), " 5.00");
}

// Sets or unsets environment variables for one test and restores them afterwards.
class ScopedEnvironment {
 public:
  // The old value is recorded before the change. A null value unsets the variable, and a name set
  // twice is recorded twice.
  void Set(const char* name, const char* value) {
    const char* old = std::getenv(name);
    saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
    if (value)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  }
  // Restores in reverse order, so that for a name set twice the oldest recorded value is the one
  // left in place.
  ~ScopedEnvironment() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second)
        ::setenv(it->first.c_str(), it->second->c_str(), 1);
      else
        ::unsetenv(it->first.c_str());
    }
  }

 private:
  // Name and prior value; nullopt means the variable was unset before.
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(SettingsFilePath, EnvironmentChoosesTheFolder) {
  struct Case {
    const char* configDir;
    const char* xdgConfigHome;
    const char* home;
    std::string expected;
  };
  // A non-empty ZEFKON_CONFIG_DIR wins and holds the file directly, and an empty one counts as
  // unset. XDG_CONFIG_HOME must be absolute and gets "zefkon/" appended. Otherwise the path is
  // HOME plus ".config/zefkon/". A trailing "/" is never doubled.
  const std::vector<Case> cases = {
      {"/tmp/z", "/x", "/h", "/tmp/z/ZEFKON.INI"},
      {"/tmp/z/", nullptr, "/h", "/tmp/z/ZEFKON.INI"},
      {nullptr, "/x/conf", "/h", "/x/conf/zefkon/ZEFKON.INI"},
      {"", "/x/conf/", "/h", "/x/conf/zefkon/ZEFKON.INI"},
      {nullptr, "relative", "/home/anna", "/home/anna/.config/zefkon/ZEFKON.INI"},
      {nullptr, nullptr, "/home/anna/", "/home/anna/.config/zefkon/ZEFKON.INI"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    // Declared inside the loop, so each case's variables are restored before the next case sets
    // them.
    ScopedEnvironment env;
    env.Set("ZEFKON_CONFIG_DIR", c.configDir);
    env.Set("XDG_CONFIG_HOME", c.xdgConfigHome);
    env.Set("HOME", c.home);
    EXPECT_EQ(SettingsFilePath(), c.expected);
  }
}

TEST_F(SettingsFileTest, SavingCreatesTheConfigFolderNamedByTheEnvironment) {
  ScopedEnvironment env;
  // The folder does not exist yet; the calls without a path use SettingsFilePath, and the save
  // creates both levels.
  env.Set("ZEFKON_CONFIG_DIR", (dir_ + "/new/folder").c_str());
  ASSERT_TRUE(SaveSettings(UnusualSettings()).ok);
  ZefSettings loaded;
  ASSERT_TRUE(LoadSettings(loaded, "/opt/zefkon/").ok);
  EXPECT_EQ(loaded.DataDir, "/home/Anna/Pläne/");
  EXPECT_TRUE(fs::is_regular_file(dir_ + "/new/folder/ZEFKON.INI"));
}

TEST(IniFile, AddsKeysWhereTheyBelongAndRefusesWhatALineCannotHold) {
  IniFile ini = IniFile::Parse("[A]\nx=1\n\n[B]\ny=2\n");
  // Section names ignore case, so "a" finds [A]. The new key goes after x=1 and before the blank
  // line ending that section.
  EXPECT_TRUE(ini.Set("a", "z", "3"));
  EXPECT_TRUE(ini.Set("C", "w", "4"));
  // Setting an existing key rewrites its line with the name as given here, "Y", and keeps the
  // value's leading space.
  EXPECT_TRUE(ini.Set("B", "Y", " 5"));
  // Refused: a line break in a value, "=" in a key, "]" in a section and an empty key, since a
  // single line could not hold them.
  EXPECT_FALSE(ini.Set("A", "x", "1\n[B]"));
  EXPECT_FALSE(ini.Set("A", "k=v", "1"));
  EXPECT_FALSE(ini.Set("A]", "k", "1"));
  EXPECT_FALSE(ini.Set("A", "", "1"));
  // The new section [C] goes at the end, after a blank line, and the refused calls changed
  // nothing.
  EXPECT_EQ(ini.Serialize(), "[A]\nx=1\nz=3\n\n[B]\nY= 5\n\n[C]\nw=4\n");
  // Get ignores case and drops the leading space that was written in " 5".
  EXPECT_EQ(ini.Get("b", "y"), "5");
  EXPECT_EQ(ini.Get("A", "y"), std::nullopt);
}

}  // namespace
}  // namespace zefkon
