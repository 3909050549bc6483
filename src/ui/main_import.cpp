// Importing libraries from parameter files into the user's data folder (Extras menu).
#include "config/program_folder.h"
#include "ui/import_dialog.h"
#include "ui/main_window.h"

namespace zefkon {

void TMainForm::ImportLibrariesCommand() {
  // Never into the installed data: the user's own folder, which the library dialog offers beside the bundled one.
  const std::string data = UserDataFolder();
  TImportDlg dialog(data + "LIB", data + "SYM", this);
  dialog.exec();
}

}  // namespace zefkon
