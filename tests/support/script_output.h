// What an editor script printed, split: the status texts apart from the messages and notes.
#pragma once

#include <sstream>
#include <string>
#include <vector>

namespace zefkon::testing {

inline constexpr const char kStatusPrefix[] = "status: ";

// The status texts in the order they were set, without their prefix.
inline std::vector<std::string> StatusTexts(const std::string& out) {
  std::vector<std::string> texts;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind(kStatusPrefix, 0) == 0) texts.push_back(line.substr(sizeof kStatusPrefix - 1));
  return texts;
}

// Every other line, as printed: the messages, questions and notes.
inline std::string WithoutStatusTexts(const std::string& out) {
  std::string rest;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind(kStatusPrefix, 0) != 0) rest += line + '\n';
  return rest;
}

}  // namespace zefkon::testing
