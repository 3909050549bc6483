// libFuzzer target: the closing list LIBRARY.INI of a library folder, read, sorted into the piece list, saved and searched with.
#include "fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zefkon::fuzz::FuzzClosingList(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
