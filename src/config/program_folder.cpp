// Where the program finds its bundled data and where it may write its temporary files.
#include "config/program_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "config/settings.h"
#include "files/safe_write.h"

namespace zefkon {

namespace fs = std::filesystem;

namespace {

bool HoldsData(const fs::path& folder) {
  std::error_code ec;
  for (const char* sub : {"LIB", "SYM", "DAT", "help"})
    if (fs::is_directory(folder / sub, ec)) return true;
  return false;
}

// An installed data folder is <prefix>/share/zefkon; a build or portable folder never is.
bool EndsWithShareZefkon(const fs::path& folder) {
  fs::path p = folder;
  if (!p.empty() && p.filename().empty()) p = p.parent_path();  // drop the trailing "/"
  return p.filename() == "zefkon" && p.parent_path().filename() == "share";
}

}  // namespace

std::string DataFolderOf(const std::string& exeFolder, const std::string& dataFromExe) {
  const fs::path exe(exeFolder);
  if (HoldsData(exe)) return FolderWithSlash(exeFolder);
  if (!dataFromExe.empty()) {
    const fs::path installed = (exe / dataFromExe).lexically_normal();
    if (HoldsData(installed)) return FolderWithSlash(installed.string());
  }
  return FolderWithSlash(exeFolder);
}

std::string DataFolderOf(const std::string& exeFolder) {
#ifdef ZEFKON_DATA_FROM_BIN
  return DataFolderOf(exeFolder, ZEFKON_DATA_FROM_BIN);
#else
  return DataFolderOf(exeFolder, "../share/zefkon");
#endif
}

bool IsInstalledDataFolder(const std::string& dataFolder) { return EndsWithShareZefkon(fs::path(dataFolder)); }

namespace {

// The user's state folder; shared tells that it lies in the system's shared temporary folder.
std::string StateFolder(bool& shared) {
  shared = false;
  const char* state = std::getenv("XDG_STATE_HOME");
  if (state && *state == '/') return FolderWithSlash(std::string(state) + "/zefkon");
  const char* home = std::getenv("HOME");
  if (home && *home) return FolderWithSlash(std::string(home) + "/.local/state/zefkon");
  shared = true;
  return "/tmp/zefkon-" + std::to_string(::geteuid()) + "/";
}

}  // namespace

std::string UserStateFolder() {
  bool shared = false;
  return StateFolder(shared);
}

bool MakePrivateFolder(const std::string& folder, std::string& problem) {
  std::string path = folder;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const std::string named = "Der Ordner \"" + path + "\" ";
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
    problem = named + "kann nicht angelegt werden: " + FileErrorText(errno) + ".";
    return false;
  }
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    problem = named + "ist kein Ordner.";
    return false;
  }
  if (st.st_uid != ::geteuid()) {
    problem = named + "gehört einem anderen Benutzer.";
    return false;
  }
  if ((st.st_mode & 077) != 0 && ::chmod(path.c_str(), 0700) != 0) {
    problem = named + "ist auch für andere Benutzer zugänglich.";
    return false;
  }
  return true;
}

std::string UserDataFolder() {
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data && *data == '/') return FolderWithSlash(std::string(data) + "/zefkon");
  const char* home = std::getenv("HOME");
  return FolderWithSlash(std::string(home && *home ? home : "/tmp") + "/.local/share/zefkon");
}

std::string TempFolderFor(const std::string& dataFolder, std::string* problem) {
  const std::string folder = FolderWithSlash(dataFolder);
  if (!folder.empty() && !IsInstalledDataFolder(folder) && ::access(folder.c_str(), W_OK) == 0) return folder;
  // The files are written without asking for a folder first, so the folder must be there.
  bool shared = false;
  const std::string state = StateFolder(shared);
  if (shared) {
    // In the shared temporary folder anyone could have made the folder first, or a link by its name.
    std::string why;
    if (MakePrivateFolder(state, why)) return state;
    if (problem) *problem = why;
    return {};
  }
  std::error_code ec;
  fs::create_directories(state, ec);
  return state;
}

}  // namespace zefkon
