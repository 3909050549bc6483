// Helpers the library tests share: a scratch folder and plan files written from code.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "files/archive.h"
#include "files/folder_removal.h"

namespace zefkon::testing {

// A fresh folder, removed with everything in it when the test ends. Its path ends with "/".
class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern = std::filesystem::temp_directory_path().string() + "/zefkon-lib-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp";
    path_ = pattern + "/";
  }
  ~ScratchFolder() {
    // Replaced library folders are removed in the background; that ends before this folder goes.
    zefkon::WaitForFolderRemovals();
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + name; }

 private:
  std::string path_;
};

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

inline void WritePlanFile(const std::string& path, const OwnedList& list) {
  std::string bytes;
  TZefArchive::SerializePlan(list, bytes);
  WriteBytes(path, bytes);
}

inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace zefkon::testing
