// libFuzzer target: piece files through the library loaders, the previews and onto a plan.
#include "fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zefkon::fuzz::FuzzPiece(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
