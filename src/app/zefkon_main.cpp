// zefkon: the desktop program.
#include <QApplication>

#include "ui/main_window.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("Zefkon 4");
  zefkon::TMainForm window(QCoreApplication::arguments());
  window.showMaximized();
  return app.exec();
}
