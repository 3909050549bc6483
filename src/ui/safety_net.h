// The window's last line of defence: an error that no command or dialog caught saves the open
// plan to a recovery file and tells the user where, before the program ends.
#pragma once

#include <QApplication>
#include <functional>
#include <string>

namespace zefkon {

// The program's application object. Every event of every window and dialog passes its
// notify, so an exception thrown by any handler ends up here instead of ending the program
// with the plan unsaved.
class ZefApplication : public QApplication {
 public:
  ZefApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;

  // Tells the user (the text says what happened and where the plan went) and ends the program.
  // Tests replace it to stay alive.
  static std::function<void(const std::string& message)> endAfterError;
};

// Writes the plan of every main window to a new recovery file in the settings folder (that of
// ZEFKON_CONFIG_DIR, or the usual one) and returns the German text for the user, naming the
// files (or why none could be written). what is the error's own text.
std::string RescueOpenPlans(const std::string& what);

}  // namespace zefkon
