// The one lock: a permanent lock file, or a file locked itself, an OFD lock waited for with a
// bound and nothing left behind by a wait that ran out, lock then verify, and a refusal with
// the lock's own reason when the lock file is no regular file.

#include "platform/file/lock_file.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <dirent.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <string>
#include <memory>
#include <thread>

#include "file_fixture.h"
#include "save_steps.h"
#include "platform/file/file_save.h"

namespace {

using plat::file::FileSave;
using plat::file::Folder;
using plat::file::LockFile;

class Lock : public FilePrimitives {
 protected:
  // A lab's folder (2775) owned by kOwner, holding a lock file that a member left 0644.
  static constexpr gid_t kGroup = 47300;
  static constexpr uid_t kOwner = 47302;
  static constexpr uid_t kMember = 47301;
  void makeLabWithAMembersLockFile() {
    ASSERT_EQ(::mkdir(path("lab").c_str(), 0775), 0);
    ASSERT_EQ(::chown(path("lab").c_str(), kOwner, kGroup), 0);
    ASSERT_EQ(::chmod(path("lab").c_str(), 02775), 0);
    writeText(path("lab/parvex.dat.lock"), "");
    ASSERT_EQ(::chown(path("lab/parvex.dat.lock").c_str(), kMember, kGroup), 0);
    ASSERT_EQ(::chmod(path("lab/parvex.dat.lock").c_str(), 0644), 0);
  }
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

// Runs `work` in a child as the account `uid` (its own group): its exit status, 255 when it
// could not become that account or did not end.
int asAccount(uid_t uid, const std::function<int()>& work) {
  const pid_t child = ::fork();
  if (child < 0) return 255;
  if (child == 0) {
    ::alarm(60);
    if (::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0) ::_exit(255);
    ::_exit(work());
  }
  int status = 0;
  return ::waitpid(child, &status, 0) == child && WIFEXITED(status) ? WEXITSTATUS(status) : 255;
}

// A lock file is honoured only where it could be the lock of an account that may save the file
// it guards. In a sticky shared folder (root's 1777) a private file of one account (4242) may be
// replaced only by that account, root and the folder's owner: another account's (nobody's) file
// at its lock's name, held locked, is a plant. The owner's lock passes it by and locks the file
// itself: two of the owner's locks still exclude each other, and a save under it puts its new file
// in place and is locked the same way after. Where the guarded file is not there yet, nothing is
// locked and the lock holds while the name names nothing. The same file is honoured (and keeps
// the owner out) where it could be a real lock: in a folder that is not sticky, or when it is the
// folder's owner's.
TEST_F(Lock, AnotherAccountsFileAtALockNameInAStickyFolderIsPassedByAndTheFileItselfLocked) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as two other accounts";
  constexpr uid_t kOwner = 4242;
  constexpr uid_t kPlanter = 65534;
  std::string folder = "/tmp/lock_file_plant_XXXXXX";
  ASSERT_NE(::mkdtemp(&folder[0]), nullptr);
  ASSERT_EQ(::chmod(folder.c_str(), 01777), 0);
  writeText(folder + "/main", "one");
  ASSERT_EQ(::chown((folder + "/main").c_str(), kOwner, kOwner), 0);
  ASSERT_EQ(::chmod((folder + "/main").c_str(), 0600), 0);
  int toPlanter[2];
  int fromPlanter[2];
  ASSERT_EQ(::pipe(toPlanter), 0);
  ASSERT_EQ(::pipe(fromPlanter), 0);
  const pid_t planter = ::fork();
  ASSERT_GE(planter, 0);
  if (planter == 0) {
    ::alarm(60);
    if (::setgroups(0, nullptr) != 0 || ::setgid(kPlanter) != 0 || ::setuid(kPlanter) != 0) ::_exit(2);
    char token = 'y';
    for (const char* name : {"/main.lock", "/fresh.lock"}) {
      const int fd = ::open((folder + name).c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
      struct flock whole {};
      whole.l_type = F_WRLCK;
      whole.l_whence = SEEK_SET;
      if (fd < 0 || ::fchmod(fd, 0644) != 0 || ::fcntl(fd, F_OFD_SETLK, &whole) != 0) token = 'n';
    }
    char answer = 0;
    if (::write(fromPlanter[1], &token, 1) != 1 || ::read(toPlanter[0], &answer, 1) != 1) ::_exit(3);
    ::_exit(0);
  }
  char token = 0;
  ASSERT_EQ(::read(fromPlanter[0], &token, 1), 1);
  EXPECT_EQ(token, 'y') << "the other account could not plant its lock files";

  const auto optionsFor = [](const char* guarded, std::chrono::milliseconds wait) {
    LockFile::Options options;
    options.wait = wait;
    options.onlyHonouredOwners = true;
    options.guardedName = guarded;
    options.lockGuardedWhenPlanted = true;
    return options;
  };
  EXPECT_EQ(asAccount(kOwner,
                      [&] {
                        int failures = 0;
                        const Folder opened(folder);
                        const LockFile::Options waiting = optionsFor("main", std::chrono::seconds(5));
                        const LockFile::Options trying = optionsFor("main", std::chrono::milliseconds(0));
                        {
                          const LockFile first(opened, "main.lock", LockFile::Exclusive, waiting);
                          if (!first.held() || !first.lockedGuarded() || !first.planted()) failures |= 1;
                          const LockFile second(opened, "main.lock", LockFile::Exclusive, trying);
                          if (second.held() || second.error() != EAGAIN) failures |= 2;
                          FileSave save(opened, "main", 0600);
                          if (!save.write("two", 3) || !save.commit(&first)) failures |= 4;
                        }
                        const LockFile after(opened, "main.lock", LockFile::Exclusive, trying);
                        if (!after.held() || !after.lockedGuarded() || !after.stillHeld()) failures |= 8;
                        const LockFile fresh(opened, "fresh.lock", LockFile::Exclusive, optionsFor("fresh", std::chrono::seconds(5)));
                        if (!fresh.held() || fresh.fd() >= 0 || !fresh.stillHeld()) failures |= 16;
                        writeText(folder + "/fresh", "made meanwhile");
                        if (fresh.stillHeld()) failures |= 32;
                        return failures;
                      }),
            0);
  EXPECT_EQ(readText(folder + "/main"), "two");
  // Where the other account's file could be a real lock, it is honoured.
  const auto honoured = [&] {
    return asAccount(kOwner, [&] {
      const LockFile kept(Folder(folder), "main.lock", LockFile::Exclusive, optionsFor("main", std::chrono::milliseconds(0)));
      return kept.held() || kept.lockedGuarded() ? 1 : 0;
    });
  };
  ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
  EXPECT_EQ(honoured(), 0) << "in a folder that is not sticky";
  ASSERT_EQ(::chmod(folder.c_str(), 01777), 0);
  ASSERT_EQ(::chown(folder.c_str(), kPlanter, kPlanter), 0);
  EXPECT_EQ(honoured(), 0) << "of the folder's owner";

  ASSERT_EQ(::write(toPlanter[1], &token, 1), 1);
  int status = 0;
  ASSERT_EQ(::waitpid(planter, &status, 0), planter);
  for (const int fd : {toPlanter[0], toPlanter[1], fromPlanter[0], fromPlanter[1]}) ::close(fd);
  for (const char* name : {"/main", "/main.lock", "/fresh", "/fresh.lock"}) ::unlink((folder + name).c_str());
  ::rmdir(folder.c_str());
}

// The number of entries of a folder of /proc (threads, descriptors).
int entriesOf(const char* folder) {
  int count = 0;
  DIR* listing = ::opendir(folder);
  while (dirent* entry = listing != nullptr ? ::readdir(listing) : nullptr)
    if (entry->d_name[0] != '.') ++count;
  if (listing != nullptr) ::closedir(listing);
  return count;
}

// Waits that run out while the holder keeps the lock leave nothing behind: no thread and no
// descriptor per wait (a long-running process times out again and again).
TEST_F(Lock, AWaitThatRunsOutLeavesNoThreadAndNoDescriptor) {
  constexpr int kWaits = 300;
  const std::string lockPath = path("held.lock");
  const LockFile holder(lockPath, LockFile::Exclusive, waitingFor(std::chrono::seconds(1)));
  ASSERT_TRUE(holder.held());
  const int threads = entriesOf("/proc/self/task");
  const int descriptors = entriesOf("/proc/self/fd");
  int timedOut = 0;
  for (int wait = 0; wait < kWaits; ++wait) {
    const LockFile waiter(lockPath, wait % 2 == 0 ? LockFile::Exclusive : LockFile::Shared,
                          waitingFor(std::chrono::milliseconds(1)));
    if (!waiter.held() && waiter.error() == ETIMEDOUT) ++timedOut;
  }
  EXPECT_EQ(timedOut, kWaits);
  EXPECT_EQ(entriesOf("/proc/self/task"), threads);
  EXPECT_EQ(entriesOf("/proc/self/fd"), descriptors);
}

// Lock, then verify: a lock file removed or replaced (a clean-up, a restore) while a waiter
// had it open is let go once locked, and the file at the name now is locked instead; a holder
// whose file left the name is told so (stillHeld) and a save guarded by it is refused.
TEST_F(Lock, TheFileAtTheNameIsTheOneLocked) {
  const std::string lockPath = path("guard.lock");
  writeText(path("target"), "old");
  auto holder = std::make_unique<LockFile>(lockPath, LockFile::Exclusive, waitingFor(std::chrono::seconds(1)));
  ASSERT_TRUE(holder->held());
  ASSERT_TRUE(holder->stillHeld());

  // A waiter opened the lock file; before it gets the lock, an operator replaces the file,
  // another process takes the new one, and the holder lets go of the old.
  std::unique_ptr<LockFile> newcomer;
  LockFile::Options options = waitingFor(std::chrono::milliseconds(20));
  int opened = 0;
  options.beforeLock = [&](int) {
    if (++opened != 1) return;
    writeText(path("restored.lock"), "");
    ASSERT_EQ(::rename(path("restored.lock").c_str(), lockPath.c_str()), 0);
    EXPECT_FALSE(holder->stillHeld());
    newcomer = std::make_unique<LockFile>(lockPath, LockFile::Exclusive, waitingFor(std::chrono::seconds(1)));
    holder.reset();
  };
  {
    const LockFile waiter(lockPath, LockFile::Exclusive, options);
    EXPECT_EQ(opened, 2) << "the replaced file was not let go for the one at the name";
    ASSERT_TRUE(newcomer && newcomer->held());
    EXPECT_FALSE(waiter.held()) << "two holders of the file at the name";
    EXPECT_EQ(waiter.error(), ETIMEDOUT);
  }

  // The newcomer's file removed: it no longer holds the name, and its save is refused.
  ASSERT_EQ(::unlink(lockPath.c_str()), 0);
  EXPECT_FALSE(newcomer->stillHeld());
  {
    FileSave save(path("target"), 0600, plat::file::LinkAtPath::refuse);
    ASSERT_TRUE(save.ok());
    ASSERT_TRUE(save.write("new", 3));
    EXPECT_FALSE(save.commit(newcomer.get()));
    EXPECT_EQ(save.error(), ESTALE);
  }
  EXPECT_EQ(readText(path("target")), "old");
  const LockFile again(lockPath, LockFile::Exclusive, waitingFor(std::chrono::seconds(1)));
  ASSERT_TRUE(again.held());
  FileSave save(path("target"), 0600, plat::file::LinkAtPath::refuse);
  ASSERT_TRUE(save.write("new", 3));
  EXPECT_TRUE(save.commit(&again));
  EXPECT_EQ(readText(path("target")), "new");
}

// A user's file locked itself: nothing is made when it is missing, and a save's new file, still
// locked through the save's descriptor, is taken over once renamed into place.
TEST_F(Lock, AFileLockedItselfIsNeverMadeAndMovesToItsSavedFile) {
  LockFile::Options options = waitingFor(std::chrono::milliseconds(0));
  options.create = false;
  options.rangeLength = 1;
  {
    const LockFile missing(path("project"), LockFile::Exclusive, options);
    EXPECT_FALSE(missing.held());
    EXPECT_EQ(missing.error(), ENOENT);
    EXPECT_NE(::access(path("project").c_str(), F_OK), 0);
  }
  writeText(path("project"), "one");
  const Folder folder(folder_);
  auto lock = std::make_unique<LockFile>(folder, "project", LockFile::Exclusive, options);
  ASSERT_TRUE(lock->held());
  FileSave save(folder, "project", 0600);
  ASSERT_TRUE(save.write("two", 3));
  int kept = -1;
  ASSERT_TRUE(save.commit(lock.get(), &kept));
  ASSERT_GE(kept, 0);
  // Between the rename and the take-over the new file is held through the save's descriptor.
  const LockFile between(folder, "project", LockFile::Exclusive, options);
  EXPECT_FALSE(between.held());
  const LockFile adopted(folder, "project", kept, LockFile::Exclusive, options);
  ::close(kept);
  lock.reset();
  ASSERT_TRUE(adopted.held());
  EXPECT_TRUE(adopted.stillHeld());
  const LockFile other(folder, "project", LockFile::Exclusive, options);
  EXPECT_FALSE(other.held());
  EXPECT_EQ(other.error(), EAGAIN);
  LockFile::Options beside = options;
  beside.rangeStart = 1;
  const LockFile besideRange(folder, "project", LockFile::Exclusive, beside);
  EXPECT_TRUE(besideRange.held()) << "the taken-over lock holds more than its range";
}

// A lab's folder (2775): a member's lock file (0644, as an older build or a member with umask 022
// left it) locks out neither the owner nor another member. One who may not open it for writing
// replaces it by one the group may open, and only while nobody holds it: a holder keeps the
// others waiting, as any lock does. A lock file made there is the group's to open.
TEST_F(Lock, AMembersLockFileInALabFolderLocksNobodyOut) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs the superuser, to act as the members of a group";
  ASSERT_NO_FATAL_FAILURE(makeLabWithAMembersLockFile());
  const auto lockAs = [&](uid_t account, std::chrono::milliseconds wait) {
    return runChildren(1, [&](int) -> int {
      if (::setgroups(1, &kGroup) != 0 || ::setgid(kGroup) != 0 || ::setuid(account) != 0) return 100;
      ::umask(022);
      LockFile::Options options;
      options.wait = wait;
      options.sharedInGroupFolders = true;
      const LockFile lock(path("lab/parvex.dat.lock"), LockFile::Exclusive, options);
      return lock.held() ? 0 : 1;
    });
  };
  {
    // Held by its member: the owner waits, and gets no lock within a short wait.
    const int held = ::open(path("lab/parvex.dat.lock").c_str(), O_RDWR | O_CLOEXEC);
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    ASSERT_EQ(::fcntl(held, F_OFD_SETLK, &whole), 0);
    EXPECT_EQ(lockAs(kOwner, std::chrono::milliseconds(0)), 1);
    ::close(held);
  }
  EXPECT_EQ(lockAs(kOwner, std::chrono::milliseconds(1000)), 0);
  struct stat status {};
  ASSERT_EQ(::stat(path("lab/parvex.dat.lock").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0060, 0060u) << std::oct << status.st_mode;
  EXPECT_EQ(lockAs(kMember, std::chrono::milliseconds(1000)), 0);
  EXPECT_EQ(lockAs(4242, std::chrono::milliseconds(1000)), 0) << "another member of the group";
}

// A replacement of a member's lock file ended before its rename (killed at it) leaves only a
// file that the next sweep of the folder proves a dead save's own and removes: the making file
// is empty and held locked by its maker until its rename, and is never another's.
TEST_F(Lock, AReplacementOfALockFileEndedBeforeItsRenameLeavesNothingASweepKeeps) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs the superuser, to act as the members of a group";
  ASSERT_NO_FATAL_FAILURE(makeLabWithAMembersLockFile());
  const int status = runChildren(1, [&](int) -> int {
    if (::setgroups(1, &kGroup) != 0 || ::setgid(kGroup) != 0 || ::setuid(kOwner) != 0) return 100;
    if (::access(path("lab").c_str(), W_OK | X_OK) != 0) return 77;
    if (!save_steps::endAtCall(SYS_renameat) || !save_steps::endAtCall(SYS_renameat2)) return 77;
    LockFile::Options options;
    options.sharedInGroupFolders = true;
    const LockFile lock(path("lab/parvex.dat.lock"), LockFile::Exclusive, options);
    return 1;  // never reached: the replacement's rename ends the process
  });
  if (status == 77) GTEST_SKIP() << "no system-call filter here, or the account cannot reach the folder";
  EXPECT_NE(status, 0);
  const auto listing = [&] {
    std::vector<std::string> found;
    DIR* folder = ::opendir(path("lab").c_str());
    while (dirent* entry = folder != nullptr ? ::readdir(folder) : nullptr) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") found.push_back(name);
    }
    if (folder != nullptr) ::closedir(folder);
    return found;
  };
  ASSERT_EQ(listing().size(), 2u) << "the lock file and what the replacement left";
  const int swept = runChildren(1, [&](int) -> int {
    if (::setgroups(1, &kGroup) != 0 || ::setgid(kGroup) != 0 || ::setuid(kOwner) != 0) return 100;
    return FileSave::removeLeftovers(Folder(path("lab"))) == 1 ? 0 : 1;
  });
  EXPECT_EQ(swept, 0);
  EXPECT_EQ(listing(), std::vector<std::string>{"parvex.dat.lock"});
}

// Two members that find the same member's 0644 lock file at once (a lab's 2775 folder) both get
// the lock in turn, round after round: neither is refused because the other replaced the file
// first.
TEST_F(Lock, TwoMembersReplacingOneLockFileAtOnceBothGetItInTurn) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs the superuser, to act as the members of a group";
  constexpr gid_t kGroup = 47300;
  constexpr uid_t kMembers[] = {47301, 47302};
  constexpr int kRounds = 60;
  ASSERT_EQ(::mkdir(path("lab").c_str(), 0775), 0);
  ASSERT_EQ(::chown(path("lab").c_str(), 0, kGroup), 0);
  ASSERT_EQ(::chmod(path("lab").c_str(), 02775), 0);
  int refused = 0;
  for (int round = 0; round < kRounds; ++round) {
    (void)::unlink(path("lab/parvex.dat.lock").c_str());
    writeText(path("lab/parvex.dat.lock"), "");
    ASSERT_EQ(::chown(path("lab/parvex.dat.lock").c_str(), 47303, kGroup), 0);
    ASSERT_EQ(::chmod(path("lab/parvex.dat.lock").c_str(), 0644), 0);
    int start[2];
    ASSERT_EQ(::pipe(start), 0);
    pid_t children[2];
    for (int at = 0; at < 2; ++at) {
      children[at] = ::fork();
      ASSERT_GE(children[at], 0);
      if (children[at] == 0) {
        ::close(start[1]);
        if (::setgroups(1, &kGroup) != 0 || ::setgid(kGroup) != 0 || ::setuid(kMembers[at]) != 0) ::_exit(100);
        char go = 0;
        if (::read(start[0], &go, 1) != 1) ::_exit(101);
        LockFile::Options options;
        options.wait = std::chrono::milliseconds(30000);
        options.sharedInGroupFolders = true;
        const LockFile lock(path("lab/parvex.dat.lock"), LockFile::Exclusive, options);
        ::_exit(lock.held() ? 0 : 1);
      }
    }
    ::close(start[0]);
    ASSERT_EQ(::write(start[1], "gg", 2), 2);
    ::close(start[1]);
    for (const pid_t child : children) {
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      ASSERT_TRUE(WIFEXITED(status));
      if (WEXITSTATUS(status) == 100) GTEST_SKIP() << "cannot act as the members";
      refused += WEXITSTATUS(status) != 0 ? 1 : 0;
    }
  }
  EXPECT_EQ(refused, 0) << "of " << 2 * kRounds << " locks";
}

}  // namespace
