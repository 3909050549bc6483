// The surface of `zefkon-tool play`: the window's own screen drawing, on an image that `shot` writes.
#include "ui/script_surface.h"

#include "ui/output_file.h"
#include "ui/screen_box.h"

namespace zefkon {

namespace {

class ScreenSurface : public ScriptSurface {
 public:
  Canvas* Resize(int w, int h) override { return screen_.Resize(QSize(w, h)); }
  void Clear() override { screen_.Clear(); }
  bool Save(const std::string& file, std::string& reason) override {
    // Whatever was handed to the canvas so far is in the picture before it is copied.
    screen_.Canvas()->Painter();
    // The raster painter draws straight into the image's memory, so a copy is the picture as shown.
    // Written aside, checked and renamed: a full disk never leaves a cut picture over the old one.
    const WriteStatus w = WriteImageFile(screen_.Image().copy(), file);
    if (!w.ok) reason = w.message;
    return w.ok;
  }

 private:
  ScreenImage screen_;
};

}  // namespace

std::unique_ptr<ScriptSurface> MakeScreenSurface() { return std::make_unique<ScreenSurface>(); }

}  // namespace zefkon
