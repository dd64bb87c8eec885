// The one lock: a permanent lock file, an OFD lock waited for in the kernel with a bound, and
// a refusal with the lock's own reason when the lock file is no regular file.

#include "platform/file/lock_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <memory>
#include <thread>

#include "file_fixture.h"
#include "platform/file/file_save.h"

namespace {

using plat::file::FileSave;
using plat::file::Folder;
using plat::file::LockFile;

class Lock : public FilePrimitives {
 protected:
  static LockFile::Options waitingFor(std::chrono::milliseconds wait) {
    LockFile::Options options;
    options.wait = wait;
    return options;
  }
};

// Processes take the lock, read a counter, and save it one higher by rename, for many rounds
// each: no increment is lost, no two are ever inside at once, and the lock file stays the one
// file it was.
TEST_F(Lock, RacingProcessesLoseNothingAndNeverHoldItTogether) {
  constexpr int kProcesses = 6;
  constexpr int kRounds = 250;
  writeText(path("counter"), "0");
  { const LockFile made(path("counter.lock"), LockFile::Exclusive, waitingFor(std::chrono::seconds(1))); }
  struct stat before {};
  ASSERT_EQ(::stat(path("counter.lock").c_str(), &before), 0);
  const std::string folderPath = folder_;
  const int failures = runChildren(kProcesses, [&](int) {
    int failed = 0;
    const Folder folder(folderPath);
    for (int round = 0; round < kRounds; ++round) {
      const LockFile lock(folder, "counter.lock", LockFile::Exclusive, waitingFor(std::chrono::seconds(240)));
      if (!lock.held()) {
        ++failed;
        continue;
      }
      const int inside = ::openat(folder.fd(), "inside", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      if (inside < 0) ++failed;  // another holder is inside too
      const int value = std::stoi(readText(folderPath + "/counter"));
      FileSave save(folder, "counter", 0600);
      const std::string text = std::to_string(value + 1);
      if (!save.ok() || !save.write(text.data(), text.size()) || !save.commit()) ++failed;
      if (inside >= 0) {
        ::close(inside);
        ::unlinkat(folder.fd(), "inside", 0);
      }
    }
    return failed > 250 ? 250 : failed;
  });
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(readText(path("counter")), std::to_string(kProcesses * kRounds));
  struct stat after {};
  ASSERT_EQ(::stat(path("counter.lock").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_size, 0);
}

// A lock file that is no regular file refuses at once, with its own reason; nothing waits on a
// named pipe and nothing is made through a link.
TEST_F(Lock, ALockFileThatIsNoRegularFileRefusesWithItsReason) {
  ASSERT_EQ(::mkfifo(path("pipe.lock").c_str(), 0600), 0);
  ASSERT_EQ(::mkdir(path("folder.lock").c_str(), 0755), 0);
  ASSERT_EQ(::symlink("nowhere", path("link.lock").c_str()), 0);
  const std::pair<const char*, int> cases[] = {{"pipe.lock", EINVAL}, {"folder.lock", EISDIR}, {"link.lock", ELOOP}};
  for (const auto& c : cases) {
    for (const LockFile::Kind kind : {LockFile::Shared, LockFile::Exclusive}) {
      const LockFile lock(path(c.first), kind, waitingFor(std::chrono::seconds(60)));
      EXPECT_FALSE(lock.held()) << c.first;
      EXPECT_EQ(lock.error(), c.second) << c.first;
      EXPECT_FALSE(lock.reason().empty());
    }
  }
  EXPECT_NE(::access(path("nowhere").c_str(), F_OK), 0);
}

// A holder that keeps the lock past the wait: the waiter gives up with ETIMEDOUT, and takes the
// lock once it is let go. Shared locks go together; other byte ranges do not conflict.
TEST_F(Lock, TheWaitIsBoundedAndRangesAndSharedLocksGoTogether) {
  const std::string lockPath = path("store.lock");
  auto holder = std::make_unique<LockFile>(lockPath, LockFile::Exclusive, waitingFor(std::chrono::seconds(1)));
  ASSERT_TRUE(holder->held());
  {
    const LockFile waiter(lockPath, LockFile::Shared, waitingFor(std::chrono::milliseconds(50)));
    EXPECT_FALSE(waiter.held());
    EXPECT_EQ(waiter.error(), ETIMEDOUT);
  }
  bool taken = false;
  std::thread waiting([&] {
    const LockFile waiter(lockPath, LockFile::Exclusive, waitingFor(std::chrono::seconds(240)));
    taken = waiter.held();
  });
  holder.reset();
  waiting.join();
  EXPECT_TRUE(taken);

  const LockFile first(lockPath, LockFile::Shared, waitingFor(std::chrono::seconds(60)));
  const LockFile second(lockPath, LockFile::Shared, waitingFor(std::chrono::seconds(60)));
  EXPECT_TRUE(first.held() && second.held());
  LockFile::Options one = waitingFor(std::chrono::seconds(60));
  one.rangeStart = 7;
  one.rangeLength = 1;
  LockFile::Options other = one;
  other.rangeStart = 8;
  const LockFile ranges(path("ranges.lock"), LockFile::Exclusive, one);
  const LockFile otherRange(path("ranges.lock"), LockFile::Exclusive, other);
  EXPECT_TRUE(ranges.held() && otherRange.held());
}

// A lock file is made once, with its mode given through the descriptor of the file made; one
// that is there keeps its own.
TEST_F(Lock, ALockFileIsMadeOnceAndKeepsItsMode) {
  LockFile::Options options = waitingFor(std::chrono::seconds(60));
  int handed = 0;
  options.onCreate = [&](int fd) {
    ++handed;
    ::fchmod(fd, 0640);
  };
  { const LockFile lock(path("made.lock"), LockFile::Exclusive, options); }
  ASSERT_EQ(::chmod(path("made.lock").c_str(), 0600), 0);
  { const LockFile lock(path("made.lock"), LockFile::Exclusive, options); }
  EXPECT_EQ(handed, 1);
  struct stat status {};
  ASSERT_EQ(::stat(path("made.lock").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0600u);
}

// In a folder this account may not write: a lock file that is not there is not made, and its
// lock fails with the error of the make, shared or exclusive; one that is there is locked
// shared through a read-only descriptor, and refused for an exclusive lock.
TEST_F(Lock, InAFolderThatMayNotBeWrittenOnlyASharedLockOfAnExistingFileIsHeld) {
  std::string folder = "/tmp/lock_file_ro_XXXXXX";  // reachable by the other account
  ASSERT_NE(::mkdtemp(&folder[0]), nullptr);
  ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
  { const LockFile made(folder + "/there.lock", LockFile::Exclusive, waitingFor(std::chrono::seconds(1))); }
  ASSERT_EQ(::chmod((folder + "/there.lock").c_str(), 0644), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::chmod(folder.c_str(), 0555) != 0) ::_exit(100);
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(101);
    int code = 0;
    for (const LockFile::Kind kind : {LockFile::Shared, LockFile::Exclusive}) {
      const LockFile missing(folder + "/missing.lock", kind, waitingFor(std::chrono::seconds(1)));
      if (missing.held() || missing.error() != EACCES) code |= 1;
    }
    const LockFile shared(folder + "/there.lock", LockFile::Shared, waitingFor(std::chrono::seconds(1)));
    if (!shared.held()) code |= 2;
    const LockFile exclusive(folder + "/there.lock", LockFile::Exclusive, waitingFor(std::chrono::seconds(1)));
    if (exclusive.held() || exclusive.error() != EACCES) code |= 4;
    if (::access((folder + "/missing.lock").c_str(), F_OK) == 0) code |= 8;
    ::_exit(code);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ::chmod(folder.c_str(), 0755);
  ::unlink((folder + "/there.lock").c_str());
  ::rmdir(folder.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
