// Folders of replaced libraries removed in the background, and the scratch folders that an
// import cut off (killed, power gone) left behind.
#pragma once

#include <string>

namespace zefkon {

// Hands a folder over to be removed, with everything in it, by a thread of its own: replacing a
// library then does not wait for the thousands of files of the one it replaces. Folders still
// waiting when the program ends stay and are found by RemoveStaleScratchFolders (they carry the
// process's number in their name).
void RemoveFolderLater(const std::string& folder);

// Waits until every folder handed over so far is removed.
void WaitForFolderRemovals();

// The name of a scratch folder for dir ("/a/LIB/Name" gives "/a/LIB/.Name.<kind>.<pid>.<n>"),
// unique in this process. The leading dot keeps it out of folder lists.
std::string ScratchFolderFor(const std::string& dir, const char* kind);

// The process number a scratch folder's name carries (".Name.neu.123.4", ".Name.alt.123.4", and
// "Name.neu.123" of earlier versions); 0 when the name is none.
long ScratchFolderProcess(const std::string& name);

// Hands over for removal the scratch folders in parent whose process no longer runs and that
// hold library files only (a folder of the user's with such a name is left alone). Each parent
// is looked through once per run. Returns how many were handed over.
int RemoveStaleScratchFolders(const std::string& parent);

}  // namespace zefkon
