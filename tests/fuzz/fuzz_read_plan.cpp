// libFuzzer target: any bytes given to the plan reader must read without a fault.
#include <cstddef>
#include <cstdint>
#include <string>

#include "files/archive.h"
#include "model/view.h"

namespace {
// Reading is only half the story: whatever was read must also survive the
// operations a plan goes through right after opening.
class NullCanvas : public zefkon::Canvas {
 public:
  void MoveTo(int, int) override {}
  void LineTo(int, int) override {}
  void SetPixel(int, int, zefkon::TColor) override {}
  void Polygon(const zefkon::PixelPoint*, int) override {}
  void TextOut(int, int, const std::string&) override {}
  int TextWidth(const std::string& t) override { return static_cast<int>(t.size()); }
  int TextHeight(const std::string&) override { return 10; }
  zefkon::PixelRect ClipRect() const override { return {0, 0, 640, 480}; }
  zefkon::DeviceMetrics Metrics() const override { return {}; }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zefkon::OwnedList list;
  zefkon::TZefArchive::ReadPlanBytes(std::string_view(reinterpret_cast<const char*>(data), size), list);
  NullCanvas canvas;
  zefkon::TScaleScreen view(&canvas);
  for (auto& o : list) {
    o->Draw(view);
    zefkon::Bounds b;
    o->GetBounds(b.MinX, b.MinY, b.MaxX, b.MaxY);
    zefkon::TZefObj* part = nullptr;
    o->Distance(part, 0, 0);
  }
  std::string out;
  zefkon::TZefArchive::SerializePlan(list, out);
  return 0;
}
