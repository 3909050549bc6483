// libFuzzer target: library and symbol tables, parsed and every described piece built.
#include "fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zefkon::fuzz::FuzzLibraryTable(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
