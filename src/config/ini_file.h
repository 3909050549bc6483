// A small reader and writer of plain-text initialisation files: [sections] and key=value lines.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zefkon {

// The lines of an initialisation file in their order. Lines it does not understand (comments,
// text before the first section, lines without "=") are kept so that rewriting a file loses
// nothing. Section and key names match without regard to case (ASCII and the Latin-1 letters,
// so "LÄNGSTOLERANZ" finds "Längstoleranz"); keys and values are trimmed of blanks on reading.
class IniFile {
 public:
  // Takes the bytes as UTF-8 when they are valid UTF-8, else as Windows-1252.
  static IniFile Parse(std::string_view bytes);

  // UTF-8 text with "\n" line ends; lines the program did not set keep the
  // carriage returns they had before their line end, byte for byte.
  std::string Serialize() const;

  // The value of the first such key in the sections of that name, if any.
  std::optional<std::string> Get(std::string_view section, std::string_view key) const;

  // Replaces the value of the key Get would find; otherwise adds the key at the end of the
  // section, adding the section at the end of the file when it is missing. Returns false and
  // changes nothing when a line cannot hold the names or the value (line breaks, a key with
  // "=", a section name with "]").
  bool Set(std::string_view section, std::string_view key, std::string_view value);

 private:
  struct Line {
    std::string text;   // as it stands in the file
    std::string key;    // trimmed; empty for lines that hold no key
    std::string value;  // trimmed
  };
  struct Section {
    std::string name;    // trimmed
    std::string header;  // the "[...]" line as it stands in the file
    std::vector<Line> lines;
  };

  const Line* Find(std::string_view section, std::string_view key) const;

  std::vector<Line> preamble_;  // lines before the first section
  std::vector<Section> sections_;
};

enum class IniReadStatus { Read, Missing, Unreadable };

struct IniReadResult {
  IniReadStatus status = IniReadStatus::Missing;
  int error = 0;  // errno of why the file is unreadable
  IniFile ini;
};

// Reads and parses a file. Unreadable covers anything that exists but is not a readable
// regular file of sensible size: such a file must not be replaced by one built from nothing.
IniReadResult ReadIniFile(const std::string& path);

// Writes the file so that it is either replaced whole or left as it was: the text goes to a
// temporary file in the same folder, is flushed to disk and then renamed over the target.
// A symbolic link at path is followed, so the link stays and its target is replaced.
// On failure *error (when given) holds the errno of the cause.
bool WriteIniFile(const std::string& path, const IniFile& ini, int* error = nullptr);

}  // namespace zefkon
