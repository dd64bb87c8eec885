// The archive's permanent lock file: processes that wait for an archive held by another open
// the archive that its commits put in place, no change is lost and no two writers hold it at
// once; a lock file that is a symbolic link or a named pipe is refused; a folder where no
// lock file can be made still lets its archives be read, never written.

#include <fcntl.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "storage_test_support.h"
#include "zip_storage/io_handler.h"
#include "zip_test_support.h"

using zipstor::ZipError;
using zipstor::ZipStorage;
using namespace ziptest;

namespace {

const int kWriters = 4;
const int kRounds = 60;
// Tries of an open while another holds the archive, per round: far more than the other
// writers' rounds ever take, even on a loaded machine.
const long kMostTries = 20000000;

// What the writers share: how many hold the archive now, and what each one saw.
struct Shared {
  std::atomic<int> holders;
  std::atomic<int> overlaps;
  std::atomic<int> committed[kWriters];
  std::atomic<int> refusedNotLocked[kWriters];  // an open refused with another code than 6
  std::atomic<int> lastRefusal[kWriters];
  std::atomic<int> failed[kWriters];            // anything else failed: a read, a write, a commit
  std::atomic<int> starved[kWriters];
};

std::wstring memberOf(int writer)
{
  return L"w" + std::to_wstring(writer);
}

class LockFileTest : public ::testing::Test {
protected:
  std::string archive() const { return m_folder.file("shared.zip"); }
  PAL::FilePath path() const { return posixPath(archive()); }
  std::string lockFile() const { return archive() + ".lock"; }

  TmpDirScope m_tmp;
  TempFolder m_folder;
};

// One writer's rounds: open for writing (waiting while another holds the archive), add one
// to its own member, commit, close.
void writerRounds(Shared& shared, int writer, const PAL::FilePath& path)
{
  for (int round = 0; round < kRounds; ++round) {
    ZipStorage storage;
    long tries = 0;
    for (;;) {
      const int code = zipCode([&] { storage.open(path, ZipStorage::ReadWrite); });
      if (code == -1) break;
      if (code != ZipError::LockFailed) {
        ++shared.refusedNotLocked[writer];
        shared.lastRefusal[writer] = code;
      }
      if (++tries >= kMostTries) {
        ++shared.starved[writer];
        return;
      }
      sched_yield();
    }
    if (++shared.holders != 1) ++shared.overlaps;
    try {
      const int value = std::stoi(readMember(storage, memberOf(writer)));
      writeMember(storage, memberOf(writer), std::to_string(value + 1));
      storage.commit(noProgress());
      ++shared.committed[writer];
    } catch (...) {
      ++shared.failed[writer];
    }
    --shared.holders;
    zipCode([&] { storage.close(); });
  }
}

TEST_F(LockFileTest, WritersRacingForOneArchiveLoseNoChangeAndAreNeverRefusedByAReplacedFile)
{
  {
    ZipStorage storage;
    storage.open(path(), ZipStorage::Create);
    for (int writer = 0; writer < kWriters; ++writer) writeMember(storage, memberOf(writer), "0");
    storage.commit(noProgress());
  }
  struct stat before;
  const bool locked = lstat(lockFile().c_str(), &before) == 0;
  EXPECT_TRUE(locked) << "no lock file beside the archive";

  void* memory = mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(memory, MAP_FAILED);
  Shared& shared = *new (memory) Shared();
  std::vector<pid_t> children;
  for (int writer = 0; writer < kWriters; ++writer) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      writerRounds(shared, writer, path());
      _exit(0);
    }
    children.push_back(child);
  }
  for (pid_t child : children) {
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }

  EXPECT_EQ(shared.overlaps.load(), 0) << "two writers held the archive at once";
  ZipStorage reader;
  reader.open(path(), ZipStorage::ReadOnly);
  for (int writer = 0; writer < kWriters; ++writer) {
    SCOPED_TRACE("writer " + std::to_string(writer));
    EXPECT_EQ(shared.refusedNotLocked[writer].load(), 0)
        << "opens refused although only waiting (last code " << shared.lastRefusal[writer].load() << ")";
    EXPECT_EQ(shared.failed[writer].load(), 0);
    EXPECT_EQ(shared.starved[writer].load(), 0);
    EXPECT_EQ(shared.committed[writer].load(), kRounds);
    // Every committed change is in the archive: none lost.
    EXPECT_EQ(readMember(reader, memberOf(writer)), std::to_string(shared.committed[writer].load()));
  }
  reader.close();

  struct stat after;
  if (locked) {
    ASSERT_EQ(lstat(lockFile().c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the lock file was replaced";
    EXPECT_EQ(after.st_dev, before.st_dev);
    EXPECT_EQ(after.st_size, 0);
  }
  munmap(memory, sizeof(Shared));
}

// A lock file that is a symbolic link (to a file, or to nothing yet) or a named pipe is
// refused with code 6, naming the lock file and the reason; nothing is followed or made,
// and nothing waits on the pipe.
TEST_F(LockFileTest, ALockFileThatIsNoRegularFileIsRefusedWithItsReason)
{
  {
    ZipStorage storage;
    storage.open(path(), ZipStorage::Create);
    writeMember(storage, L"a", "alpha");
    storage.commit(noProgress());
  }
  const std::string target = m_folder.file("elsewhere");
  struct Case {
    const char* what;
    bool makeTarget;
    bool fifo;
    const wchar_t* reason;
  };
  const Case cases[] = {
      {"a link to a file", true, false, L"symbolic link"},
      {"a link to nothing", false, false, L"symbolic link"},
      {"a named pipe", false, true, L"named pipe"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    unlink(lockFile().c_str());
    if (c.makeTarget) writeFile(target, "keep");
    if (c.fifo) {
      ASSERT_EQ(mkfifo(lockFile().c_str(), 0600), 0);
    } else {
      ASSERT_EQ(symlink(target.c_str(), lockFile().c_str()), 0);
    }
    for (int flags : {ZipStorage::ReadOnly, ZipStorage::ReadWrite, ZipStorage::Create}) {
      ZipStorage storage;
      try {
        storage.open(path(), flags);
        ADD_FAILURE() << "opened with flags " << flags;
      } catch (const ZipError& error) {
        EXPECT_EQ(error.code(), ZipError::LockFailed) << flags;
        EXPECT_EQ(error.path(), PAL::fileNameToWide(lockFile())) << flags;
        EXPECT_NE(error.text().find(c.reason), std::wstring::npos) << PAL::toUtf8(error.text());
      }
    }
    struct stat status;
    if (c.makeTarget) {
      EXPECT_EQ(readFile(target), "keep");
      unlink(target.c_str());
    } else {
      EXPECT_NE(lstat(target.c_str(), &status), 0) << "the link's target was made";
    }
    ZipStorage reader;
    unlink(lockFile().c_str());
    reader.open(path(), ZipStorage::ReadOnly);
    EXPECT_EQ(readMember(reader, L"a"), "alpha");
  }
}

// Runs `work` in a child process that may not write `folder` (the folder made read-only; a
// superuser child becomes the account "nobody" first); returns its exit status.
template <class Work>
int asAccountThatMayNotWrite(const std::string& folder, Work work)
{
  const pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    if (chmod(folder.c_str(), 0555) != 0) _exit(100);
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(101);
    _exit(work());
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child) return -1;
  chmod(folder.c_str(), 0755);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// An archive in a folder where this account may make no file, and no lock file beside it (a
// project copied onto read-only media, or into a shared folder), or a lock file that this
// account may not open: it is read, read-only or writable; a commit there is refused with
// code 6 naming the lock file, and the archive is left as it was.
TEST_F(LockFileTest, AnArchiveWhoseLockFileCannotBeMadeIsReadButNeverWritten)
{
  // A folder that the other account can reach: one of its own under the system's folder.
  std::string folder = "/tmp/zipstor_ro_XXXXXX";
  ASSERT_NE(mkdtemp(&folder[0]), nullptr);
  ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
  const std::string file = folder + "/readonly.zip";
  {
    ZipStorage storage;
    storage.open(posixPath(file), ZipStorage::Create);
    writeMember(storage, L"a", "alpha");
    storage.commit(noProgress());
  }
  ASSERT_EQ(chmod(file.c_str(), 0644), 0);
  unlink((file + ".lock").c_str());
  const std::string old = readFile(file);

  const int status = asAccountThatMayNotWrite(folder, [&]() -> int {
    setenv("TMPDIR", "/tmp", 1);
    try {
      ZipStorage reader;
      reader.open(posixPath(file), ZipStorage::ReadOnly);
      if (readMember(reader, L"a") != "alpha") return 1;
      ZipStorage second;
      second.open(posixPath(file), ZipStorage::ReadOnly);
      if (readMember(second, L"a") != "alpha") return 2;
    } catch (...) {
      return 3;
    }
    if (access(file.c_str(), W_OK) == 0) return 4;  // the account may write the archive: not the case tested
    return 0;
  });
  EXPECT_EQ(status, 0);

  // The archive itself writable by the other account, the folder not: opened for writing it
  // is read, and its commit refused.
  ASSERT_EQ(chmod(file.c_str(), 0666), 0);
  const int writable = asAccountThatMayNotWrite(folder, [&]() -> int {
    setenv("TMPDIR", "/tmp", 1);
    try {
      ZipStorage storage;
      storage.open(posixPath(file), ZipStorage::ReadWrite);
      if (readMember(storage, L"a") != "alpha") return 1;
      writeMember(storage, L"a", "changed");
      try {
        storage.commit(noProgress());
        return 2;
      } catch (const ZipError& error) {
        if (error.code() != ZipError::LockFailed) return 10 + error.code();
        if (error.path() != PAL::fileNameToWide(file + ".lock")) return 3;
      }
      storage.close();
      ZipStorage creator;
      return zipCode([&] { creator.open(posixPath(file), ZipStorage::Create); }) == ZipError::LockFailed ? 0 : 4;
    } catch (...) {
      return 5;
    }
  });
  EXPECT_EQ(writable, 0);
  EXPECT_EQ(readFile(file), old);
  EXPECT_EQ(TmpDirScope::listFolder(folder), std::vector<std::string>{"readonly.zip"});

  // A lock file there that the account may not open (another account's, mode 0600, or the
  // same account's with no permissions): read all the same.
  writeFile(file + ".lock", "");
  ASSERT_EQ(chmod((file + ".lock").c_str(), geteuid() == 0 ? 0600 : 0), 0);
  const int unusable = asAccountThatMayNotWrite(folder, [&]() -> int {
    try {
      ZipStorage reader;
      reader.open(posixPath(file), ZipStorage::ReadOnly);
      return readMember(reader, L"a") == "alpha" ? 0 : 1;
    } catch (...) {
      return 2;
    }
  });
  EXPECT_EQ(unusable, 0);
  TempFolder::removeTree(folder);
}

}  // namespace
