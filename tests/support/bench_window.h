// The plan window as the benchmarks drive it: an editor on a 1920 × 1080 image drawn as the window
// draws, whose requested repaints are carried out at once, as the window does.
#pragma once

#include <QImage>
#include <vector>

#include "editor/editor.h"
#include "support/fake_host.h"
#include "support/plan_factory.h"
#include "ui/qt_canvas.h"

namespace zefkon::testing {

// Streams through more memory than the caches hold, so that the next step finds the plan's
// objects in main memory, as the first paint after opening a plan or switching to it does.
inline void EvictCaches() {
  static std::vector<char> junk(64 << 20);
  for (size_t i = 0; i < junk.size(); i += 64) junk[i] = static_cast<char>(junk[i] + 1);
  asm volatile("" : : "r"(junk.data()) : "memory");
}

struct BenchWindow {
  QImage image{1920, 1080, QImage::Format_RGB32};
  QtCanvas canvas{&image};
  FakeHost host;
  Editor editor{host, &canvas, "/tmp/"};
  explicit BenchWindow(int tracks) {
    canvas.drawAsSeen = true;
    editor.Settings.SnapOn = false;
    editor.PlanList = MakeMixedPlan(tracks);
    editor.ZoomToPlan();
    Settle();
  }
  void Settle() {
    if (host.repaints == 0) return;
    host.repaints = 0;
    image.fill(Qt::white);
    editor.Paint();
  }
  // A key of the window with the repaint it asks for.
  void Key(char k) {
    editor.KeyPressed(k);
    Settle();
  }
};

}  // namespace zefkon::testing
