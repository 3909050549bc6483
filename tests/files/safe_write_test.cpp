// Saving never surprises: long names, protected files, pipes, and German reasons for failures.
#include "files/safe_write.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>

#include "support/watchdog.h"

namespace zefkon {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string ReadBack(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class SafeWrite : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("zefkon_safe_write_" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  std::size_t Entries() const { return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), {})); }
  fs::path dir;
};

// The temporary file's name does not grow with the target's, so every name the
// file system allows can be saved, new or replaced.
TEST_F(SafeWrite, NamesUpToTheFileSystemLimitCanBeSaved) {
  for (std::size_t length : {245u, 250u, 255u}) {
    const fs::path p = dir / (std::string(length - 4, 'a') + ".glp");
    for (const char* content : {"first", "second"}) {
      const WriteStatus s = WriteFileSafely(p.string(), content);
      EXPECT_TRUE(s.ok) << length << ": " << s.message;
      EXPECT_EQ(ReadBack(p), content) << length;
    }
    EXPECT_EQ(Entries(), 1u) << "no temporary file is left behind";
    fs::remove(p);
  }
}

TEST_F(SafeWrite, AWriteProtectedFileIsRefusedAndKept) {
  const fs::path p = dir / "plan.glp";
  std::ofstream(p) << "good";
  ASSERT_EQ(::chmod(p.c_str(), 0444), 0);
  const WriteStatus s = WriteFileSafely(p.string(), "bad");
  EXPECT_FALSE(s.ok);
  EXPECT_NE(s.message.find("schreibgeschützt"), std::string::npos) << s.message;
  EXPECT_EQ(ReadBack(p), "good");
  EXPECT_EQ(fs::status(p).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  EXPECT_EQ(Entries(), 1u);
}

TEST_F(SafeWrite, APipeIsRefusedAtOnceAndADeviceIsWritten) {
  const fs::path fifo = dir / "pipe.glp";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_TRUE(testing::FinishesWithin(10s, [&]() -> std::string {
    const WriteStatus s = WriteFileSafely(fifo.string(), "data");
    if (s.ok) return "a pipe was written";
    if (s.message.find("weder eine Datei noch ein Gerät") == std::string::npos) return s.message;
    return {};
  }));
  EXPECT_TRUE(WriteFileSafely("/dev/null", "data").ok);
}

// A file produced piece by piece is the pieces in order; when the producer gives up or
// throws, the old file stays as it was and no temporary file is left behind.
TEST_F(SafeWrite, AProducedFileIsItsPiecesAndAFailedOneKeepsTheOldFile) {
  const fs::path file = dir / "plan.glp";
  ASSERT_TRUE(WriteFileSafely(file.string(), [](const ByteSink& put) {
                return put("erst") && put("") && put(std::string(3 << 20, 'x')) && put("ende");
              }).ok);
  EXPECT_EQ(ReadBack(file), "erst" + std::string(3 << 20, 'x') + "ende");

  ASSERT_TRUE(WriteFileSafely(file.string(), "alt").ok);
  const WriteStatus gaveUp = WriteFileSafely(file.string(), [](const ByteSink& put) { return put("neu") && false; });
  EXPECT_FALSE(gaveUp.ok);
  EXPECT_FALSE(gaveUp.message.empty());
  EXPECT_THROW(WriteFileSafely(file.string(),
                               [](const ByteSink& put) -> bool {
                                 put("neu");
                                 throw std::bad_alloc();
                               }),
               std::bad_alloc);
  EXPECT_EQ(ReadBack(file), "alt");
  EXPECT_EQ(Entries(), 1u);

  // On a full device the sink refuses, and the producer is told so.
  int piecesAfterFailure = 0;
  const WriteStatus full = WriteFileSafely("/dev/full", [&](const ByteSink& put) {
    for (int k = 0; k < 4; ++k)
      if (!put("data")) ++piecesAfterFailure;
    return piecesAfterFailure == 0;
  });
  EXPECT_FALSE(full.ok);
  EXPECT_NE(full.message.find("Datenträger ist voll"), std::string::npos) << full.message;
  EXPECT_EQ(piecesAfterFailure, 4);
}

// A whole file read into memory of its own: its bytes exactly, nothing for an empty file,
// nothing at all when refused.
TEST_F(SafeWrite, AFileReadIntoItsOwnMemoryIsExactlyItsBytes) {
  const fs::path big = dir / "big", empty = dir / "empty";
  std::string bytes(1 << 20, '\0');
  for (std::size_t k = 0; k < bytes.size(); ++k) bytes[k] = static_cast<char>(k * 7 + k / 251);
  ASSERT_TRUE(WriteFileSafely(big.string(), bytes).ok);
  ASSERT_TRUE(WriteFileSafely(empty.string(), "").ok);
  FileInMemory in;
  ASSERT_EQ(ReadWholeFile(big.string(), in), FileRead::Ok);
  EXPECT_TRUE(in.View() == bytes);
  ASSERT_EQ(ReadWholeFile(empty.string(), in), FileRead::Ok);
  EXPECT_TRUE(in.View().empty());
  EXPECT_EQ(ReadWholeFile(big.string(), in, bytes.size() - 1), FileRead::TooLarge);
  EXPECT_TRUE(in.View().empty());
  EXPECT_EQ(ReadWholeFile(dir.string(), in), FileRead::NotRegular);
  EXPECT_EQ(ReadWholeFile((dir / "none").string(), in), FileRead::Unreadable);
  EXPECT_TRUE(in.View().empty());
}

// Every message names its cause in German; the system's English text never
// appears for the common causes.
TEST_F(SafeWrite, FailuresSayWhyInGerman) {
  struct Case {
    const char* what;
    std::string path;
    const char* words;
  } cases[] = {
      {"missing folder", (dir / "nowhere" / "plan.glp").string(), "nicht vorhanden"},
      {"a folder", dir.string(), "Ordner"},
      {"name too long", (dir / (std::string(300, 'n') + ".glp")).string(), "Name ist zu lang"},
      {"a file as folder", "/dev/null/plan.glp", "kein Ordner"},
      {"disk full", "/dev/full", "Datenträger ist voll"},
  };
  for (const Case& c : cases) {
    const WriteStatus s = WriteFileSafely(c.path, "data");
    EXPECT_FALSE(s.ok) << c.what;
    EXPECT_NE(s.message.find(c.words), std::string::npos) << c.what << ": " << s.message;
  }
  for (int err : {ENOENT, ENOTDIR, EACCES, EPERM, EROFS, ENOSPC, EDQUOT, EISDIR, ENAMETOOLONG, EIO})
    EXPECT_EQ(FileErrorText(err).find(std::strerror(err)), std::string::npos) << err;
}

// A link the user made to his plan is saved through; a link at one of the program's fixed
// names is replaced by the new file and its target is never touched, dangling or not.
TEST_F(SafeWrite, ALinkAtTheNameIsFollowedOnlyWhenAskedTo) {
  const fs::path victim = dir / "victim", name = dir / "CALC.001";
  struct Case {
    const char* what;
    WriteOptions options;
    bool victimExists, nameStaysLink;
  } cases[] = {
      {"the user's link", WriteOptions{}, true, true},
      {"fixed name", kFixedName, true, false},
      {"fixed name, dangling link", kFixedName, false, false},
      {"private fixed name", kPrivateFixedName, true, false},
  };
  for (const Case& c : cases) {
    fs::remove(victim);
    fs::remove(name);
    if (c.victimExists) std::ofstream(victim) << "victim";
    fs::create_symlink(victim, name);
    const WriteStatus s = WriteFileSafely(name.string(), "neu", c.options);
    ASSERT_TRUE(s.ok) << c.what << ": " << s.message;
    EXPECT_EQ(fs::is_symlink(name), c.nameStaysLink) << c.what;
    EXPECT_EQ(ReadBack(name), "neu") << c.what;
    if (!c.nameStaysLink) {
      EXPECT_EQ(fs::exists(victim), c.victimExists) << c.what << ": no file made through the link";
      if (c.victimExists) {
        EXPECT_EQ(ReadBack(victim), "victim") << c.what;
      }
    }
  }
  struct stat st {};
  ASSERT_EQ(::stat(name.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 077, 0u) << "the private file is its user's alone";
  // A device at a fixed name is refused rather than written.
  fs::remove(name);
  fs::create_symlink("/dev/null", name);
  EXPECT_TRUE(WriteFileSafely(name.string(), "x", kFixedName).ok);
  EXPECT_FALSE(fs::is_symlink(name));
}

// In a folder everybody may write to and only owners may delete from (like /tmp), a link made
// by another user is not followed: the file it points to stays as it was. The user's own links,
// and those of the folder's owner, are still saved through, also as a link to a link.
TEST_F(SafeWrite, ALinkPlantedByAnotherUserInASharedFolderIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "making a link of another user needs the superuser";
  const fs::path shared = dir / "shared", victim = dir / "victim";
  fs::create_directory(shared);
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
  constexpr uid_t kOther = 4242;
  struct Case {
    const char* what;
    uid_t linkOwner, folderOwner;
    bool viaSecondLink, written;
  } cases[] = {
      {"another user's link", kOther, 0, false, false},
      {"another user's link to the user's own link", kOther, 0, true, false},
      {"the user's own link", 0, kOther, false, true},
      {"the folder owner's link", kOther, kOther, false, true},
  };
  for (const Case& c : cases) {
    std::ofstream(victim) << "victim";
    ASSERT_EQ(::chown(shared.c_str(), c.folderOwner, 0), 0);
    const fs::path name = shared / "export.svg", hop = dir / "hop";
    fs::remove(name);
    fs::remove(hop);
    if (c.viaSecondLink) {
      fs::create_symlink(victim, hop);
      fs::create_symlink(hop, name);
    } else {
      fs::create_symlink(victim, name);
    }
    ASSERT_EQ(::lchown(name.c_str(), c.linkOwner, 0), 0);
    const WriteStatus s = WriteFileSafely(name.string(), "neu");
    EXPECT_EQ(s.ok, c.written) << c.what << ": " << s.message;
    EXPECT_EQ(ReadBack(victim), c.written ? "neu" : "victim") << c.what;
    EXPECT_TRUE(fs::is_symlink(name)) << c.what;
    if (!c.written) EXPECT_NE(s.message.find("Verknüpfung eines anderen Benutzers"), std::string::npos) << s.message;
  }
  // Outside a shared folder another user's link is the user's own business, as for the kernel.
  ASSERT_EQ(::chmod(shared.c_str(), 0755), 0);
  std::ofstream(victim) << "victim";
  EXPECT_TRUE(WriteFileSafely((shared / "export.svg").string(), "neu").ok);
}

// The temporary file is always a new one: a link planted at its name is passed over, never written through.
TEST_F(SafeWrite, ALinkPlantedAtTheTemporaryNameIsNotWrittenThrough) {
  const fs::path victim = dir / "victim";
  std::ofstream(victim) << "victim";
  const fs::path planted = dir / (".zefkon." + std::to_string(::getpid()) + ".0.tmp");
  fs::create_symlink(victim, planted);
  const WriteStatus s = WriteFileSafely((dir / "plan.glp").string(), "plan");
  ASSERT_TRUE(s.ok) << s.message;
  EXPECT_EQ(ReadBack(victim), "victim");
  EXPECT_EQ(ReadBack(dir / "plan.glp"), "plan");
  EXPECT_TRUE(fs::is_symlink(planted)) << "this process still runs: its names are not stale";
}

// A save cut off by kill -9 leaves its temporary file; the next save into that folder removes
// those of processes that no longer run, and nothing else.
TEST_F(SafeWrite, StaleTemporaryFilesOfDeadProcessesGoAtTheNextSave) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) ::_exit(0);
  ASSERT_EQ(::waitpid(child, nullptr, 0), child);
  const std::string dead = std::to_string(child), self = std::to_string(::getpid());
  const std::string stale[] = {".zefkon." + dead + ".0.tmp", ".zefkon." + dead + ".17.tmp"};
  const std::string kept[] = {
      ".zefkon." + self + ".5.tmp",  // this process: a save may be under way
      ".zefkon.1.0.tmp",             // a running process
      ".zefkon." + dead + ".0.tmp~", "zefkon." + dead + ".0.tmp", ".zefkon." + dead + ".x.tmp",
      ".zefkon." + dead + ".0.TMP",  ".zefkon.0" + dead + ".0.tmp", ".zefkon." + dead + ".tmp",
      "plan.glp.tmp",
  };
  for (const std::string& n : stale) std::ofstream(dir / n) << "half";
  for (const std::string& n : kept) std::ofstream(dir / n) << "keep";
  fs::create_directory(dir / (".zefkon." + dead + ".1.tmp"));  // not a file
  fs::create_symlink(dir / "plan.glp.tmp", dir / (".zefkon." + dead + ".2.tmp"));

  ASSERT_TRUE(WriteFileSafely((dir / "plan.glp").string(), "plan").ok);
  for (const std::string& n : stale) EXPECT_FALSE(fs::exists(dir / n)) << n;
  for (const std::string& n : kept) EXPECT_TRUE(fs::exists(dir / n)) << n;
  EXPECT_TRUE(fs::is_directory(dir / (".zefkon." + dead + ".1.tmp")));
  EXPECT_TRUE(fs::is_symlink(dir / (".zefkon." + dead + ".2.tmp")));
}

}  // namespace
}  // namespace zefkon
