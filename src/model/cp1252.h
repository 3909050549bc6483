// Conversion between the Windows-1252 bytes kept in plan files and UTF-8 text.
#pragma once

#include <string>
#include <string_view>

namespace zefkon {

// Every byte maps to a character; the five bytes Windows-1252 leaves undefined
// map to the C1 control of the same value so that a round trip never loses a byte.
std::string Cp1252ToUtf8(std::string_view bytes);

// Characters without a Windows-1252 byte become '?'; malformed UTF-8 sequences
// are taken byte for byte as Windows-1252 (so a file in either encoding reads).
std::string Utf8ToCp1252(std::string_view text);

// a-z and A-Z folded; every other byte (umlauts included) is kept. File names
// are compared this way without regard to case.
std::string AsciiUpper(std::string_view text);
std::string AsciiLower(std::string_view text);

// True when the bytes form valid UTF-8.
bool IsValidUtf8(std::string_view bytes);

}  // namespace zefkon
