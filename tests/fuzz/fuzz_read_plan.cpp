// libFuzzer target: plan files, read and then zoomed, drawn, measured, moved, saved and read back.
#include "fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zefkon::fuzz::FuzzPlan(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
