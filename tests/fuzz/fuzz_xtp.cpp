// libFuzzer target: parameter files read, every definition converted and written as a library piece.
#include "fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zefkon::fuzz::FuzzXtp(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
