// Where the program finds its bundled data and where it may write its temporary files.
#pragma once

#include <string>

namespace zefkon {

// The folder of the bundled libraries, symbols, sample plan and help pages (LIB/, SYM/, DAT/,
// help/), ending with "/". exeFolder is the executable's folder. A build folder keeps them beside
// the executable; an installed program keeps them in dataFromExe (e.g. "../share/zefkon")
// relative to it. When neither holds any of them, exeFolder.
std::string DataFolderOf(const std::string& exeFolder, const std::string& dataFromExe);

// The same with the installed layout this build was configured for.
std::string DataFolderOf(const std::string& exeFolder);

// True for a data folder that a package or `cmake --install` put in place: never written to.
bool IsInstalledDataFolder(const std::string& dataFolder);

// Where the clipboard and undo files go: the data folder when it is writable and not an
// installed one, otherwise the user's state folder ($XDG_STATE_HOME/zefkon/, default
// ~/.local/state/zefkon/). Ends with "/". Empty when there is no such folder that others
// cannot write to; problem then says why in German.
std::string TempFolderFor(const std::string& dataFolder, std::string* problem = nullptr);

// The user's state folder for this program, ending with "/". Without a home folder it lies
// in the system's shared temporary folder, named by the user's number.
std::string UserStateFolder();

// Makes folder (its parent must exist) or takes the one there when it is a folder, not a
// link, of this user, that no one else may enter. False, with the reason in German, otherwise.
bool MakePrivateFolder(const std::string& folder, std::string& problem);

// The user's data folder for this program ($XDG_DATA_HOME/zefkon/, default
// ~/.local/share/zefkon/), ending with "/": imported libraries go to its LIB/ and SYM/.
std::string UserDataFolder();

}  // namespace zefkon
