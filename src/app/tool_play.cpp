// zefkon-tool play: runs an editor script against the real editor, without a window.
#include <QImage>
#include <QPainter>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "app/tool_commands.h"
#include "config/program_folder.h"
#include "editor/script.h"
#include "ui/output_file.h"
#include "ui/qt_canvas.h"

namespace zefkon {

const char* const kPlayHelp =
    "Aufruf: zefkon-tool play SKRIPT\n"
    "\n"
    "Führt ein Skript mit dem Editor des Programms aus, ohne Fenster. Jede Zeile ist ein\n"
    "Befehl, '#' beginnt einen Kommentar, Wörter stehen durch Leerzeichen getrennt, Texte\n"
    "in doppelten Anführungszeichen. Meldungen und Statustexte des Editors stehen auf der\n"
    "Standardausgabe (\"message: \", \"status: \"). Eine fehlerhafte Zeile endet mit\n"
    "\"Zeile N: ...\" auf der Standardfehlerausgabe und dem Rückgabewert 2.\n"
    "Die Befehle beschreibt die README.\n";

namespace {

// The surface of `shot`: a real image, drawn by the same canvas as the window's.
class ImageSurface : public ScriptSurface {
 public:
  Canvas* Resize(int w, int h) override {
    canvas_.reset();
    image_ = QImage(w, h, QImage::Format_RGB32);
    image_.fill(Qt::white);
    canvas_ = std::make_unique<QtCanvas>(&image_);
    return canvas_.get();
  }
  void Clear() override {
    QPainter& p = canvas_->Painter();
    p.save();
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(image_.rect(), Qt::white);
    p.restore();
  }
  bool Save(const std::string& file, std::string& reason) override {
    // The raster painter draws straight into the image's memory, so a copy is the picture as shown.
    // Written aside, checked and renamed: a full disk never leaves a cut picture over the old one.
    const WriteStatus w = WriteImageFile(image_.copy(), file);
    if (!w.ok) reason = w.message;
    return w.ok;
  }

 private:
  QImage image_;
  std::unique_ptr<QtCanvas> canvas_;
};

std::string ProgramFolder() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return DataFolderOf(ec ? std::string("./") : exe.parent_path().string() + "/");
}

}  // namespace

int Play(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << kPlayHelp;
    return 2;
  }
  std::ifstream script(argv[2], std::ios::binary);
  if (!script) {
    std::cerr << "Das Skript \"" << argv[2] << "\" kann nicht gelesen werden.\n";
    return 2;
  }
  ScriptRunner runner(std::cout, std::cerr, ProgramFolder(), std::make_unique<ImageSurface>());
  return runner.Run(script);
}

}  // namespace zefkon
