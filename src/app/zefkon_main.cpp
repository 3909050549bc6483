// zefkon: the desktop program.
#include <QApplication>
#include <QScreen>
#include <string>
#include <vector>

#include "ui/german_locale.h"
#include "ui/main_window.h"
#include "ui/safety_net.h"

int main(int argc, char** argv) {
  zefkon::PrepareGermanEnvironment();
  // Its notify catches what no window or dialog did, and saves the plan before the end.
  zefkon::ZefApplication app(argc, argv);
  QApplication::setApplicationName("Zefkon 4");
  // Lets the desktop match the window to the menu entry and its icon.
  QGuiApplication::setDesktopFileName("zefkon");
  // The toolkit's own dialogs (files, colours, printing) speak German like the rest of the program.
  zefkon::UseGermanLocale(app);

  // The arguments as the file system's bytes: a plan's name need not be valid UTF-8. The
  // toolkit has taken its own options out of argv.
  std::vector<std::string> arguments(argv + 1, argv + argc);
  zefkon::TMainForm window(std::move(arguments));
  // Without a window manager a maximised window keeps its first size; start with the whole screen.
  if (QScreen* screen = QGuiApplication::primaryScreen()) window.setGeometry(screen->availableGeometry());
  window.showMaximized();
  return app.exec();
}
