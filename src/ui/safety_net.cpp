// The window's last line of defence: unexpected errors save the plan before the program ends.
#include "ui/safety_net.h"

#include <QMessageBox>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <filesystem>
#include <new>

#include "config/program_folder.h"
#include "config/settings.h"
#include "files/archive.h"
#include "ui/main_window.h"

namespace zefkon {

namespace fs = std::filesystem;

namespace {

// The settings folder, where the user's own files of this program are; the state folder when
// there is none.
std::string RecoveryFolder() {
  const std::string settings = SettingsFilePath();
  std::string folder = settings.empty() ? UserStateFolder() : fs::path(settings).parent_path().string();
  std::error_code ec;
  fs::create_directories(folder, ec);
  return FolderWithSlash(folder);
}

// "RETTUNG-20261213-184500.glp", with a number when that exists: an earlier rescue is never
// overwritten.
std::string RecoveryName(const std::string& folder) {
  char stamp[32] = "";
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (localtime_r(&now, &local)) std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  for (int k = 1;; ++k) {
    const std::string name = folder + "RETTUNG-" + stamp + (k == 1 ? "" : "-" + std::to_string(k)) + ".glp";
    std::error_code ec;
    if (fs::symlink_status(name, ec).type() == fs::file_type::not_found) return name;
  }
}

void TellAndEnd(const std::string& message) {
  QMessageBox::critical(nullptr, "Zefkon", QString::fromStdString(message));
  // The program's state is not to be trusted any more: no destructors, no further events.
  std::_Exit(EXIT_FAILURE);
}

void Unexpected(const std::string& what) {
  static bool handling = false;
  // A second error while rescuing: the first one's message may already be showing.
  if (handling) std::_Exit(EXIT_FAILURE);
  handling = true;
  std::string message;
  try {
    message = RescueOpenPlans(what);
  } catch (...) {
    message = "Zefkon muss wegen eines unerwarteten Fehlers beendet werden (" + what +
              "). Der Gleisplan konnte nicht gesichert werden.";
  }
  ZefApplication::endAfterError(message);
  handling = false;
}

}  // namespace

std::function<void(const std::string&)> ZefApplication::endAfterError = TellAndEnd;

ZefApplication::ZefApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool ZefApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::bad_alloc&) {
    Unexpected("es fehlt Arbeitsspeicher");
  } catch (const std::exception& e) {
    Unexpected(e.what());
  } catch (...) {
    Unexpected("unbekannter Fehler");
  }
  return false;
}

std::string RescueOpenPlans(const std::string& what) {
  std::string text = "Zefkon muss wegen eines unerwarteten Fehlers beendet werden (" + what + ").";
  const std::string folder = RecoveryFolder();
  for (QWidget* w : QApplication::topLevelWidgets()) {
    auto* form = dynamic_cast<TMainForm*>(w);
    if (!form) continue;
    Editor& editor = form->Core();
    if (editor.PlanList.empty() && !editor.Modified) continue;
    const std::string path = RecoveryName(folder);
    WriteStatus status;
    try {
      editor.AppendPlanSettings(editor.PlanList);
      status = editor.PlanArchive.WritePlan(path, editor.PlanList);
      Editor::RemovePlanSettings(editor.PlanList);
    } catch (...) {
      status.ok = false;
      status.message = "Beim Schreiben trat ein weiterer Fehler auf.";
    }
    if (status.ok)
      text += "\n\nDer offene Gleisplan wurde gesichert in:\n" + path +
              "\nÖffnen Sie diese Datei beim nächsten Start und speichern Sie sie unter ihrem Namen.";
    else
      text += "\n\nDer offene Gleisplan konnte nicht gesichert werden: " + status.message;
  }
  return text;
}

}  // namespace zefkon
