// libFuzzer target: the settings file, read and written back by the program.
#include "fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zefkon::fuzz::FuzzSettings(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
