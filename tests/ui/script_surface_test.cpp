// The surface of `zefkon-tool play` shows what the plan window shows, not what a printout shows.
#include "ui/script_surface.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QImage>
#include <sstream>

#include "files/archive.h"
#include "library/library_test_support.h"
#include "support/plan_factory.h"
#include "ui/qt_canvas.h"
#include "ui/screen_box.h"

namespace zefkon {
namespace {

using testing::ScratchFolder;

int DifferentPixels(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return a.width() * a.height() + 1;
  int n = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) n += (a.pixel(x, y) & 0xFFFFFF) != (b.pixel(x, y) & 0xFFFFFF);
  return n;
}

// A plan of 3,000 tracks shown whole on 400 × 300 pixels: most of its detail is finer than a
// pixel, where the window's drawing and a printout's part. The script's shot equals the plan
// window's own repaint of the same view, pixel for pixel, and differs from drawing every line.
TEST(ScriptSurface, AShotIsTheWindowsPictureOfTheView) {
  ScratchFolder dir;
  ::setenv("ZEFKON_CONFIG_DIR", dir.path().c_str(), 1);
  ASSERT_TRUE(TZefArchive().WritePlan(dir / "plan.glp", testing::MakeMixedPlan(3000)).ok);
  std::ostringstream out, err;
  ScriptRunner runner(out, err, dir.path(), MakeScreenSurface());
  std::istringstream script("start " + (dir / "plan.glp") + "\nsurface 400 300\nkey Home\nshot " + (dir / "shot.png") +
                            "\n");
  ASSERT_EQ(runner.Run(script), 0) << err.str();
  const QImage shot = QImage(QString::fromStdString(dir / "shot.png")).convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(shot.size(), QSize(400, 300));

  Editor& ed = runner.editor();
  Canvas* scripts = ed.View.GetCanvas();
  {
    ScreenBox window;
    window.resize(400, 300);
    window.show();  // the window's image takes its size
    window.SetEditor(&ed);
    window.Repaint();
    EXPECT_EQ(DifferentPixels(shot, window.Image()), 0);
    window.SetEditor(nullptr);
  }
  QImage exact(400, 300, QImage::Format_RGB32);
  exact.fill(Qt::white);
  {
    QtCanvas printout(&exact);
    ed.View.SetCanvas(&printout);
    ed.Paint();
    printout.Painter();
  }
  ed.View.SetCanvas(scripts);
  EXPECT_GT(DifferentPixels(shot, exact), 0);
}

}  // namespace
}  // namespace zefkon
