// libFuzzer target: any bytes given as a library or symbol table must parse or be refused without a fault,
// and every piece a table that parses describes must build.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "files/library_builder.h"
#include "files/symbol_builder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string error;
  zefkon::LibraryTable table;
  if (zefkon::ParseLibraryTable(text, table, error)) {
    for (const zefkon::PieceRow& row : table.rows) {
      auto piece = zefkon::BuildPiece(table.drawing, row);
      if (!piece) __builtin_trap();
      zefkon::RowInfoLines(row);
    }
    zefkon::ClosingListText(table);
  }
  std::vector<zefkon::SymbolEntry> symbols;
  zefkon::ParseSymbolTable(text, symbols, error);
  return 0;
}
