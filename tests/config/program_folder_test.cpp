// Finding the bundled data beside the executable or in an installed layout, and where temporary files go.
#include "config/program_folder.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace zefkon {
namespace {

namespace fs = std::filesystem;

class ProgramFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = fs::temp_directory_path().string() + "/zefkon-folder-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern + "/";
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state) oldState_ = state, hadState_ = true;
    ::setenv("XDG_STATE_HOME", (root_ + "state").c_str(), 1);
  }
  void TearDown() override {
    if (hadState_)
      ::setenv("XDG_STATE_HOME", oldState_.c_str(), 1);
    else
      ::unsetenv("XDG_STATE_HOME");
    std::error_code ec;
    fs::permissions(root_ + "build", fs::perms::owner_all, ec);
    fs::remove_all(root_, ec);
  }
  void Make(const std::string& folder) { fs::create_directories(root_ + folder); }

  std::string root_;
  std::string oldState_;
  bool hadState_ = false;
};

TEST_F(ProgramFolderTest, DataIsFoundBesideTheExecutableOrInTheInstalledLayout) {
  // A build folder: the data beside the programs wins, even when an installed copy exists too.
  Make("build/bin/LIB/MC_H0");
  Make("build/share/zefkon/DAT");
  EXPECT_EQ(DataFolderOf(root_ + "build/bin/", "../share/zefkon"), root_ + "build/bin/");
  // An installed program: <prefix>/bin and <prefix>/share/zefkon, any one of the data folders suffices.
  Make("usr/bin");
  Make("usr/share/zefkon/help");
  EXPECT_EQ(DataFolderOf(root_ + "usr/bin/", "../share/zefkon"), root_ + "usr/share/zefkon/");
  EXPECT_EQ(DataFolderOf(root_ + "usr/bin", "../share/zefkon"), root_ + "usr/share/zefkon/");
  // Neither: the executable's folder, so the program still starts and simply finds nothing.
  Make("lonely/bin");
  EXPECT_EQ(DataFolderOf(root_ + "lonely/bin/", "../share/zefkon"), root_ + "lonely/bin/");
  EXPECT_EQ(DataFolderOf(root_ + "lonely/bin/", ""), root_ + "lonely/bin/");
}

TEST_F(ProgramFolderTest, TemporaryFilesNeverGoIntoInstalledData) {
  Make("usr/share/zefkon/DAT");
  Make("build/bin/DAT");
  EXPECT_TRUE(IsInstalledDataFolder(root_ + "usr/share/zefkon/"));
  EXPECT_TRUE(IsInstalledDataFolder("/usr/share/zefkon"));
  EXPECT_FALSE(IsInstalledDataFolder(root_ + "build/bin/"));
  EXPECT_FALSE(IsInstalledDataFolder("/opt/zefkon/"));
  // Writable (we made it), yet installed: the state folder, which is created on the way.
  const std::string state = root_ + "state/zefkon/";
  EXPECT_EQ(TempFolderFor(root_ + "usr/share/zefkon/"), state);
  EXPECT_TRUE(fs::is_directory(state));
  // A writable build folder keeps them beside the programs.
  EXPECT_EQ(TempFolderFor(root_ + "build/bin/"), root_ + "build/bin/");
  // A read-only program folder sends them to the state folder as well (root may write anyway).
  fs::permissions(root_ + "build/bin", fs::perms::owner_read | fs::perms::owner_exec);
  if (::geteuid() != 0) {
    EXPECT_EQ(TempFolderFor(root_ + "build/bin/"), state);
  }
}

TEST_F(ProgramFolderTest, StateFolderFollowsXdgStateHomeOrHome) {
  EXPECT_EQ(UserStateFolder(), root_ + "state/zefkon/");
  // A relative XDG_STATE_HOME is invalid and ignored.
  ::setenv("XDG_STATE_HOME", "relative/state", 1);
  const char* home = std::getenv("HOME");
  if (home && *home) {
    EXPECT_EQ(UserStateFolder(), std::string(home) + "/.local/state/zefkon/");
  }
}

// Without a home folder the state folder lies in the shared temporary folder: it is used only
// when it is a folder of this user that no one else may enter.
TEST_F(ProgramFolderTest, AStateFolderInTheSharedTemporaryFolderMustBePrivate) {
  struct Case {
    const char* what;
    std::string folder;
    bool ok;
    const char* reason;
  } cases[] = {
      {"new", root_ + "new/", true, ""},
      {"open to all, of this user", root_ + "open/", true, ""},
      {"a link to a folder", root_ + "link/", false, "ist kein Ordner"},
      {"a file", root_ + "file/", false, "ist kein Ordner"},
      {"under a missing folder", root_ + "missing/deeper/", false, "kann nicht angelegt werden"},
  };
  Make("open");
  fs::permissions(root_ + "open", fs::perms::all);
  Make("elsewhere");
  fs::create_directory_symlink(root_ + "elsewhere", root_ + "link");
  { std::ofstream(root_ + "file") << "x"; }
  for (const Case& c : cases) {
    std::string problem;
    EXPECT_EQ(MakePrivateFolder(c.folder, problem), c.ok) << c.what;
    EXPECT_NE(problem.find(c.reason), std::string::npos) << c.what << ": " << problem;
    if (!c.ok) continue;
    struct stat st {};
    ASSERT_EQ(::lstat(c.folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u) << c.what;
  }
  if (::geteuid() == 0) {
    Make("theirs");
    ASSERT_EQ(::chown((root_ + "theirs").c_str(), 65534, 65534), 0);
    std::string problem;
    EXPECT_FALSE(MakePrivateFolder(root_ + "theirs/", problem));
    EXPECT_NE(problem.find("gehört einem anderen Benutzer"), std::string::npos) << problem;
  }

  // Without HOME and XDG_STATE_HOME: the private folder named by the user's number.
  const char* home = std::getenv("HOME");
  const std::string oldHome = home ? home : "";
  ::unsetenv("HOME");
  ::unsetenv("XDG_STATE_HOME");
  const std::string expected = "/tmp/zefkon-" + std::to_string(::geteuid()) + "/";
  EXPECT_EQ(UserStateFolder(), expected);
  std::string problem;
  EXPECT_EQ(TempFolderFor("/usr/share/zefkon/", &problem), expected) << problem;
  struct stat st {};
  ASSERT_EQ(::lstat(expected.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  if (home) ::setenv("HOME", oldHome.c_str(), 1);
}

TEST_F(ProgramFolderTest, DataFolderFollowsXdgDataHomeOrHome) {
  const char* old = std::getenv("XDG_DATA_HOME");
  const std::string saved = old ? old : "";
  ::setenv("XDG_DATA_HOME", (root_ + "data").c_str(), 1);
  EXPECT_EQ(UserDataFolder(), root_ + "data/zefkon/");
  // A relative XDG_DATA_HOME is invalid and ignored.
  ::setenv("XDG_DATA_HOME", "relative/data", 1);
  const char* home = std::getenv("HOME");
  if (home && *home) {
    EXPECT_EQ(UserDataFolder(), std::string(home) + "/.local/share/zefkon/");
  }
  if (old)
    ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
  else
    ::unsetenv("XDG_DATA_HOME");
}

}  // namespace
}  // namespace zefkon
