// The screen is the plan: after every step of a random editing session the window's picture equals
// a fresh full repaint of the plan, pixel for pixel. ZEFKON_EDITOR_STEPS and ZEFKON_EDITOR_SEED run
// it longer or with another seed.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <filesystem>

#include "library/library_test_support.h"
#include "support/random_editor.h"
#include "ui/qt_canvas.h"

namespace zefkon {
namespace {

using testing::EnvNumber;
using testing::RandomScript;
using testing::ScratchFolder;

const std::string kBin = std::string(ZEFKON_LIB_DIR) + "../";

// The window's backing image: drawn as seen, like the plan window's.
class WindowSurface : public ScriptSurface {
 public:
  Canvas* Resize(int w, int h) override {
    canvas_.reset();
    image_ = QImage(w, h, QImage::Format_RGB32);
    image_.fill(Qt::white);
    canvas_ = std::make_unique<QtCanvas>(&image_);
    canvas_->drawAsSeen = true;
    return canvas_.get();
  }
  void Clear() override { Whiten(*canvas_, image_); }
  static void Whiten(QtCanvas& canvas, QImage& image) {
    QPainter& p = canvas.Painter();
    p.save();
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(image.rect(), Qt::white);
    p.restore();
  }
  // The picture as shown: every line handed to the painter.
  QImage Picture() {
    canvas_->Painter();
    return image_.copy();
  }
  // A full repaint of the plan as it is now, on an image of its own.
  QImage FreshRepaint(Editor& ed) {
    QImage fresh(image_.size(), QImage::Format_RGB32);
    fresh.fill(Qt::white);
    {
      QtCanvas canvas(&fresh);
      canvas.drawAsSeen = true;
      Canvas* shown = ed.View.GetCanvas();
      ed.View.SetCanvas(&canvas);
      ed.Paint();
      canvas.Painter();
      ed.View.SetCanvas(shown);
    }
    return fresh;
  }

 private:
  QImage image_;
  std::unique_ptr<QtCanvas> canvas_;
};

int DifferentPixels(const QImage& a, const QImage& b) {
  int n = 0;
  for (int y = 0; y < a.height(); ++y) {
    const auto* pa = reinterpret_cast<const QRgb*>(a.constScanLine(y));
    const auto* pb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
    for (int x = 0; x < a.width(); ++x) n += (pa[x] & 0xFFFFFF) != (pb[x] & 0xFFFFFF);
  }
  return n;
}

TEST(ScreenIsThePlan, AfterEveryRandomStepThePictureEqualsAFreshRepaint) {
  const std::string sample = kBin + "DAT/AUTOLOAD.GLP";
  if (!std::filesystem::exists(sample)) GTEST_SKIP() << "sample plan not generated: " << sample;
  const unsigned long steps = EnvNumber("ZEFKON_EDITOR_STEPS", 600);
  const unsigned seed = static_cast<unsigned>(EnvNumber("ZEFKON_EDITOR_SEED", 20261213));
  ScratchFolder dir;
  testing::PrepareRandomSession(dir, sample);

  std::ostringstream out, err;
  auto owned = std::make_unique<WindowSurface>();
  WindowSurface* surface = owned.get();
  ScriptRunner runner(out, err, dir.path(), std::move(owned));
  std::string error;
  int status = 0;
  ASSERT_TRUE(runner.RunLine("start " + (dir / "plan.glp"), error, status)) << error;
  ASSERT_TRUE(runner.RunLine("surface 400 300", error, status)) << error;
  RandomScript script(seed, runner.editor(), dir.path(), kBin);
  std::vector<std::string> history;
  for (unsigned long i = 0; i < steps; ++i) {
    const std::string line = script.Next();
    history.push_back(line);
    if (!runner.RunLine(line, error, status)) ASSERT_EQ(error, "kein brauchbarer Ausschnitt") << line;
    // What the window does after each event: the picture asked for is drawn once.
    runner.Repaint();
    out.str("");
    // A gesture in progress shows its inverting outline or band on top; that may differ.
    if (runner.editor().MouseIsDown) continue;
    const QImage shown = surface->Picture();
    const QImage fresh = surface->FreshRepaint(runner.editor());
    const int differ = DifferentPixels(shown, fresh);
    if (differ != 0) {
      const std::string at = std::filesystem::temp_directory_path().string() + "/zefkon-screen-";
      shown.save(QString::fromStdString(at + "shown.png"));
      fresh.save(QString::fromStdString(at + "fresh.png"));
      std::string tail;
      for (size_t k = history.size() > 20 ? history.size() - 20 : 0; k < history.size(); ++k) tail += history[k] + "\n";
      FAIL() << "after step " << i << " (seed " << seed << ") " << differ << " pixels differ from a fresh repaint ("
             << at << "shown.png, fresh.png)\nlast lines:\n"
             << tail;
    }
  }
}

}  // namespace
}  // namespace zefkon
