// Builds the accessory library folder (one plain set of drawing objects per symbol) from a text table.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/objects.h"

namespace zefkon {

struct SymbolEntry {
  int line = 0;  // in the table, for messages
  std::string stem;
  std::string description;  // UTF-8
  std::unique_ptr<TZefSet> set;
};

// Reads a symbol table. On a fault returns false with a German message that names the line.
bool ParseSymbolTable(std::string_view text, std::vector<SymbolEntry>& symbols, std::string& error);

// The info file's lines (UTF-8): description, "Zubehör" and the symbol's size.
std::vector<std::string> SymbolInfoLines(const SymbolEntry& symbol);

// Reads the table at tablePath and writes <stem>.SYM and <stem>.TXT for every symbol into the
// folder outDir, which is replaced as a whole; nothing is written when the table has a fault.
bool BuildSymbols(const std::string& tablePath, const std::string& outDir, std::string& error);

}  // namespace zefkon
