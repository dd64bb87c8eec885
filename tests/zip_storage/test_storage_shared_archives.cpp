// Archives shared by processes and accounts. A writable storage locks the archive itself and
// every commit locks its new file before renaming it into place; readers take no lock and make
// no file. Writers racing for one archive, with an operator removing and replacing files
// meanwhile, lose no change and never hold it together; a viewer never stops the owner's save,
// a group member given write access saves, and whatever another account plants beside the
// archive blocks nothing; a creation that fails leaves nothing; names of every length work.

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pal/code_cvt.h"
#include "storage_test_support.h"
#include "platform/file/file_save.h"
#include "zip_storage/io_handler.h"
#include "zip_test_support.h"

using zipstor::ZipError;
using zipstor::ZipStorage;
using namespace ziptest;

namespace {

const int kWriters = 4;
const int kRounds = 36;
// Tries of a wait for another process, per round: far more than the other processes' rounds
// ever take, even on a loaded machine.
const long kMostTries = 20000000;

// What the operator does in a round, while one writer holds the archive and waits.
enum Act {
  RemoveOldLockFile,  // a clean-up of stray lock files: "<archive>.lock", as older versions made
  Resynchronise,      // a synchronising tool: a copy renamed over the archive
  Restore,            // the archive removed, then a copy put back in its place
  kActs
};

// What the writers and the operator share.
struct Shared {
  std::atomic<int> round;    // the round the writers may run (from 1)
  std::atomic<int> holding;  // the round whose chosen writer holds the archive and waits
  std::atomic<int> acted;    // the round whose act the operator made
  std::atomic<int> finished[kWriters];
  std::atomic<int> holders;
  std::atomic<int> overlaps;                // two writers held the archive at once
  std::atomic<int> committed[kWriters];
  std::atomic<int> staleBase[kWriters];     // a writer read another value than it had committed
  std::atomic<int> staleCommitted;          // a commit on a file no longer at the name succeeded
  std::atomic<int> failed[kWriters];
  std::atomic<int> lastFailure[kWriters];
  std::atomic<int> starved;
};

std::wstring memberOf(int writer)
{
  return L"w" + std::to_wstring(writer);
}

// Spins until `done` holds; false when it never did.
template <class Condition>
bool spinUntil(Condition done)
{
  for (long tries = 0; tries < kMostTries; ++tries) {
    if (done()) return true;
    sched_yield();
  }
  return false;
}

// Opens `storage` for writing, trying again while another holds the archive (code 6) or it is
// being restored (code 2); the code of another failure, -1 when opened, -2 when starved.
int openWaiting(ZipStorage& storage, const PAL::FilePath& path)
{
  for (long tries = 0; tries < kMostTries; ++tries) {
    const int code = zipCode([&] { storage.open(path, ZipStorage::ReadWrite); });
    if (code == -1) return -1;
    if (code != ZipError::LockFailed && code != ZipError::OpenFailed) return code;
    sched_yield();
  }
  return -2;
}

// One writer's rounds: each adds one to its own member, committed. In each round one writer
// (in turn) holds the archive while the operator acts; when the act took the archive's place,
// its commit must be refused, and it makes its change again.
void writerRounds(Shared& shared, int writer, const PAL::FilePath& path)
{
  for (int round = 1; round <= kRounds; ++round) {
    if (!spinUntil([&] { return shared.round.load() >= round; })) {
      ++shared.starved;
      return;
    }
    const bool chosen = round % kWriters == writer;
    const int act = round % kActs;
    bool waited = false;
    for (bool done = false; !done;) {
      ZipStorage storage;
      const int opened = openWaiting(storage, path);
      if (opened != -1) {
        if (opened == -2) ++shared.starved;
        ++shared.failed[writer];
        shared.lastFailure[writer] = opened;
        return;
      }
      if (++shared.holders != 1) ++shared.overlaps;
      bool holds = true;
      try {
        const int value = std::stoi(readMember(storage, memberOf(writer)));
        if (value != shared.committed[writer].load()) ++shared.staleBase[writer];
        writeMember(storage, memberOf(writer), std::to_string(value + 1));
        if (chosen && !waited) {
          waited = true;
          // Once the operator took the archive's place, this writer holds it no longer.
          if (act != RemoveOldLockFile) {
            holds = false;
            --shared.holders;
          }
          shared.holding = round;
          if (!spinUntil([&] { return shared.acted.load() >= round; })) ++shared.starved;
        }
        const int code = zipCode([&] { storage.commit(noProgress()); });
        if (code == -1 && holds) {
          ++shared.committed[writer];
          done = true;
        } else if (code == -1) {
          ++shared.staleCommitted;
          done = true;
        } else if (holds || (code != ZipError::LockFailed && code != ZipError::OpenFailed)) {
          ++shared.failed[writer];
          shared.lastFailure[writer] = code;
          done = true;
        }
      } catch (const ZipError& error) {
        ++shared.failed[writer];
        shared.lastFailure[writer] = error.code();
        done = true;
      } catch (...) {
        ++shared.failed[writer];
        shared.lastFailure[writer] = 255;
        done = true;
      }
      if (holds) --shared.holders;
      zipCode([&] { storage.close(); });
    }
    shared.finished[writer] = round;
  }
}

// A copy of `from` put at `to` by a rename, as synchronising tools and restores do.
void putCopy(const std::string& from, const std::string& to, const std::string& scratch)
{
  writeFile(scratch, readFile(from));
  rename(scratch.c_str(), to.c_str());
}

class SharedArchiveTest : public ::testing::Test {
protected:
  std::string archive() const { return m_folder.file("shared.zip"); }
  PAL::FilePath path() const { return posixPath(archive()); }

  TmpDirScope m_tmp;
  TempFolder m_folder;
};

// Writers race for one archive in rounds; in each round, while one writer holds the archive,
// the operator removes an older version's lock file, renames a copy over the archive, or
// removes the archive and puts a copy back. No change reported saved is lost, no two writers
// hold the archive at once, a writer whose archive was replaced is refused, and nothing but the
// archive is left in its folder.
TEST_F(SharedArchiveTest, WritersAndAnOperatorRacingLoseNoChangeAndNeverShareTheArchive)
{
  {
    ZipStorage storage;
    storage.open(path(), ZipStorage::Create);
    for (int writer = 0; writer < kWriters; ++writer) writeMember(storage, memberOf(writer), "0");
    storage.commit(noProgress());
  }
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
  const std::string scratch = m_folder.file("copy.partial");
  for (int round = 1; round <= kRounds; ++round) {
    // An older version's lock file, as every archive it opened got one.
    writeFile(archive() + ".lock", "");
    shared.round = round;
    if (!spinUntil([&] { return shared.holding.load() >= round; })) {
      ++shared.starved;
      break;
    }
    switch (round % kActs) {
    case RemoveOldLockFile:
      unlink((archive() + ".lock").c_str());
      break;
    case Resynchronise:
      putCopy(archive(), archive(), scratch);
      break;
    default: {
      const std::string backup = readFile(archive());
      unlink(archive().c_str());
      writeFile(scratch, backup);
      rename(scratch.c_str(), archive().c_str());
    }
    }
    shared.acted = round;
    const bool allDone = spinUntil([&] {
      for (int writer = 0; writer < kWriters; ++writer)
        if (shared.finished[writer].load() < round && shared.failed[writer].load() == 0) return false;
      return true;
    });
    if (!allDone) {
      ++shared.starved;
      break;
    }
  }
  for (pid_t child : children) {
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }

  EXPECT_EQ(shared.overlaps.load(), 0) << "two writers held the archive at once";
  EXPECT_EQ(shared.staleCommitted.load(), 0) << "a commit over a replaced archive succeeded";
  EXPECT_EQ(shared.starved.load(), 0);
  ZipStorage reader;
  reader.open(path(), ZipStorage::ReadOnly);
  for (int writer = 0; writer < kWriters; ++writer) {
    SCOPED_TRACE("writer " + std::to_string(writer));
    EXPECT_EQ(shared.failed[writer].load(), 0) << "last failure code " << shared.lastFailure[writer].load();
    EXPECT_EQ(shared.staleBase[writer].load(), 0) << "a change was lost and read back as older";
    EXPECT_EQ(shared.committed[writer].load(), kRounds);
    // Every committed change is in the archive: none lost.
    EXPECT_EQ(readMember(reader, memberOf(writer)), std::to_string(shared.committed[writer].load()));
  }
  reader.close();
  unlink((archive() + ".lock").c_str());
  EXPECT_EQ(TmpDirScope::listFolder(m_folder.path()), std::vector<std::string>{"shared.zip"});
  munmap(memory, sizeof(Shared));
}

// ---- other accounts ----

const uid_t kNobody = 65534;
const gid_t kNobodyGroup = 65534;
// An account of no name, sharing nobody's group when asked to.
const uid_t kOther = 65533;
const gid_t kOtherGroup = 65533;

// A folder under /tmp that other accounts can reach, removed at the end.
class SharedFolder {
public:
  explicit SharedFolder(mode_t mode, uid_t owner = 0, gid_t group = 0)
  {
    m_path = "/tmp/zipstor_shared_XXXXXX";
    if (mkdtemp(&m_path[0]) == nullptr) ADD_FAILURE() << "mkdtemp failed";
    if (chown(m_path.c_str(), owner, group) != 0 || chmod(m_path.c_str(), mode) != 0) ADD_FAILURE() << "chmod failed";
  }
  ~SharedFolder() { TempFolder::removeTree(m_path); }
  std::string file(const std::string& name) const { return m_path + "/" + name; }
  std::vector<std::string> names() const { return TmpDirScope::listFolder(m_path); }
  const std::string& path() const { return m_path; }

private:
  std::string m_path;
};

// Runs `work` in a child process as account `uid` with group `gid` and the supplementary
// `groups`, its working folders under /tmp; returns its exit status (100 and up: the child
// could not become that account).
int asAccount(uid_t uid, gid_t gid, const std::vector<gid_t>& groups, const std::function<int()>& work)
{
  const pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    setenv("TMPDIR", "/tmp", 1);
    if (setgroups(groups.size(), groups.data()) != 0) _exit(100);
    if (setgid(gid) != 0 || setuid(uid) != 0) _exit(101);
    _exit(work());
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// What an account's step returns: 0 when every check held, else the number of the one that
// failed (a ZipError's code is added to 30).
int codeOf(const std::function<int()>& step)
{
  try {
    return step();
  } catch (const ZipError& error) {
    return 30 + error.code();
  } catch (...) {
    return 99;
  }
}

// Opens the project with `flags` (Create or ReadWrite), sets its member, and saves it.
int writeProject(const std::string& file, int flags, const std::string& content)
{
  return codeOf([&] {
    ZipStorage storage;
    storage.open(posixPath(file), flags);
    writeMember(storage, L"a", content);
    storage.commit(noProgress());
    storage.close();
    return 0;
  });
}

int makeProject(const std::string& file, const std::string& content)
{
  return writeProject(file, ZipStorage::Create, content);
}

int saveProject(const std::string& file, const std::string& content)
{
  return writeProject(file, ZipStorage::ReadWrite, content);
}

int readProject(const std::string& file, const std::string& expected)
{
  return codeOf([&] {
    ZipStorage storage;
    storage.open(posixPath(file), ZipStorage::ReadOnly);
    return readMember(storage, L"a") == expected ? 0 : 1;
  });
}

class OtherAccountTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    if (geteuid() != 0) GTEST_SKIP() << "needs the superuser, to act as other accounts";
  }
};

// A viewer of another account reads the project, and holds it open, while its owner saves it
// twice; the viewer's read makes no file, and the owner's saves are never refused.
TEST_F(OtherAccountTest, AViewerReadingNeverStopsTheOwnersSave)
{
  SharedFolder folder(01777);
  const std::string project = folder.file("study.zip");
  ASSERT_EQ(asAccount(kNobody, kNobodyGroup, {}, [&] { return makeProject(project, "one"); }), 0);
  ASSERT_EQ(chmod(project.c_str(), 0644), 0);

  int toViewer[2];
  int fromViewer[2];
  ASSERT_EQ(pipe(toViewer), 0);
  ASSERT_EQ(pipe(fromViewer), 0);
  const pid_t viewer = fork();
  ASSERT_GE(viewer, 0);
  if (viewer == 0) {
    setenv("TMPDIR", "/tmp", 1);
    if (setgroups(0, nullptr) != 0 || setgid(kOtherGroup) != 0 || setuid(kOther) != 0) _exit(101);
    const int code = codeOf([&] {
      ZipStorage storage;
      storage.open(posixPath(project), ZipStorage::ReadOnly);
      const int read = readMember(storage, L"a") == "one" ? 0 : 1;
      char token = 'r';
      if (write(fromViewer[1], &token, 1) != 1 || ::read(toViewer[0], &token, 1) != 1) return 2;
      return read;
    });
    _exit(code);
  }
  char token = 0;
  ASSERT_EQ(read(fromViewer[0], &token, 1), 1) << "the viewer did not open the project";
  EXPECT_EQ(folder.names(), std::vector<std::string>{"study.zip"}) << "a read made a file";
  EXPECT_EQ(asAccount(kNobody, kNobodyGroup, {}, [&] { return saveProject(project, "two"); }), 0);
  EXPECT_EQ(asAccount(kNobody, kNobodyGroup, {}, [&] { return saveProject(project, "three"); }), 0);
  ASSERT_EQ(write(toViewer[1], &token, 1), 1);
  int status = 0;
  ASSERT_EQ(waitpid(viewer, &status, 0), viewer);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  for (int fd : {toViewer[0], toViewer[1], fromViewer[0], fromViewer[1]}) close(fd);
  EXPECT_EQ(readProject(project, "three"), 0);
  EXPECT_EQ(folder.names(), std::vector<std::string>{"study.zip"});
}

// A member of the project's group, given write access to it (and to its folder), saves it; the
// saved project keeps its group and permissions, and its owner saves it again.
TEST_F(OtherAccountTest, AGroupMemberWithWriteAccessSaves)
{
  SharedFolder folder(02775, kNobody, kNobodyGroup);
  const std::string project = folder.file("team.zip");
  ASSERT_EQ(asAccount(kNobody, kNobodyGroup, {}, [&] { return makeProject(project, "owner"); }), 0);
  ASSERT_EQ(asAccount(kNobody, kNobodyGroup, {}, [&] { return readProject(project, "owner"); }), 0);
  ASSERT_EQ(chmod(project.c_str(), 0664), 0);
  EXPECT_EQ(asAccount(kOther, kOtherGroup, {kNobodyGroup}, [&] { return saveProject(project, "member"); }), 0);
  struct stat status;
  ASSERT_EQ(stat(project.c_str(), &status), 0);
  EXPECT_EQ(status.st_gid, kNobodyGroup);
  EXPECT_EQ(status.st_mode & 07777, 0664u);
  EXPECT_EQ(asAccount(kNobody, kNobodyGroup, {}, [&] { return saveProject(project, "owner again"); }), 0);
  EXPECT_EQ(readProject(project, "owner again"), 0);
  EXPECT_EQ(folder.names(), std::vector<std::string>{"team.zip"});
}

// In a sticky shared folder, another account plants at the name older versions used for a
// lock file a symbolic link, a named pipe or a file only it may read: the owner reads and saves
// as before, and creates a project where one is planted. Another account's file at the
// project's own name refuses a creation with its owner named, and the refused creation leaves
// nothing.
TEST_F(OtherAccountTest, WhatAnotherAccountPlantsNeverBlocksTheOwner)
{
  SharedFolder folder(01777);
  const std::string project = folder.file("own.zip");
  ASSERT_EQ(asAccount(kOther, kOtherGroup, {}, [&] { return makeProject(project, "mine"); }), 0);
  const std::string planted = project + ".lock";
  const std::string bait = folder.file("bait");
  struct Case {
    const char* what;
    std::function<int()> plant;
  };
  const Case cases[] = {
      {"a symbolic link", [&] { return symlink(bait.c_str(), planted.c_str()) == 0 ? 0 : 1; }},
      {"a named pipe", [&] { return mkfifo(planted.c_str(), 0600) == 0 ? 0 : 1; }},
      {"a file only its owner may read",
       [&] {
         const int fd = open(planted.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
         return fd >= 0 && close(fd) == 0 ? 0 : 1;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    unlink(planted.c_str());
    ASSERT_EQ(asAccount(kNobody, kNobodyGroup, {}, [&] { return c.plant(); }), 0);
    EXPECT_EQ(asAccount(kOther, kOtherGroup, {}, [&] { return readProject(project, "mine"); }), 0);
    EXPECT_EQ(asAccount(kOther, kOtherGroup, {}, [&] { return saveProject(project, "mine"); }), 0);
    const std::string fresh = folder.file("fresh.zip");
    const std::string freshPlanted = fresh + ".lock";
    ASSERT_EQ(asAccount(kNobody, kNobodyGroup, {}, [&] {
                const int fd = open(freshPlanted.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
                return fd >= 0 && close(fd) == 0 ? 0 : 1;
              }),
              0);
    EXPECT_EQ(asAccount(kOther, kOtherGroup, {}, [&] { return makeProject(fresh, "new"); }), 0);
    EXPECT_EQ(readProject(fresh, "new"), 0);
    unlink(fresh.c_str());
    unlink(freshPlanted.c_str());
  }
  struct stat status;
  EXPECT_NE(lstat(bait.c_str(), &status), 0) << "a link was followed";

  // Another account's file at the project's own name.
  unlink(planted.c_str());
  const std::string taken = folder.file("taken.zip");
  ASSERT_EQ(asAccount(kNobody, kNobodyGroup, {}, [&] {
              const int fd = open(taken.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
              return fd >= 0 && write(fd, "x", 1) == 1 && close(fd) == 0 ? 0 : 1;
            }),
            0);
  for (int flags : {ZipStorage::Create, ZipStorage::CreateNew, ZipStorage::ReadWrite}) {
    const int code = asAccount(kOther, kOtherGroup, {}, [&] {
      try {
        ZipStorage storage;
        storage.open(posixPath(taken), flags);
        return 1;
      } catch (const ZipError& error) {
        if (error.code() != ZipError::OpenFailed) return 30 + error.code();
        if (flags != ZipStorage::CreateNew && error.text().find(L"nobody") == std::wstring::npos) return 2;
        return 0;
      }
    });
    EXPECT_EQ(code, 0) << flags;
  }
  EXPECT_EQ(readFile(taken), "x");
  EXPECT_EQ(folder.names(), (std::vector<std::string>{"own.zip", "taken.zip"}));
}

// ---- one account ----

// A creation that fails after the file was made (here: a file size limit that the new archive
// passes) leaves nothing at the name, and an existing file as it was.
TEST_F(SharedArchiveTest, AFailedCreationLeavesNothing)
{
  for (int flags : {ZipStorage::CreateNew, ZipStorage::Create}) {
    ZipStorage storage;
    {
      FileSizeLimit limit(16);
      EXPECT_NE(zipCode([&] { storage.open(path(), flags); }), -1) << flags;
    }
    EXPECT_FALSE(storage.isOpen());
    EXPECT_TRUE(TmpDirScope::listFolder(m_folder.path()).empty()) << flags;
  }
}

// Projects whose names are as long as the file system allows are made, read and saved, and
// nothing is made beside them.
TEST_F(SharedArchiveTest, ArchivesOfTheLongestNamesAreMadeReadAndSaved)
{
  for (const size_t length : {229u, 233u, 250u, 251u, 255u}) {
    SCOPED_TRACE(length);
    const std::string name = std::string(length - 4, 'p') + ".zip";
    const PAL::FilePath file = posixPath(m_folder.file(name));
    {
      ZipStorage storage;
      storage.open(file, ZipStorage::CreateNew);
      writeMember(storage, L"a", "one");
      storage.commit(noProgress());
    }
    {
      ZipStorage storage;
      storage.open(file, ZipStorage::ReadWrite);
      EXPECT_EQ(readMember(storage, L"a"), "one");
      writeMember(storage, L"a", "two");
      storage.commit(noProgress());
    }
    ZipStorage reader;
    reader.open(file, ZipStorage::ReadOnly);
    EXPECT_EQ(readMember(reader, L"a"), "two");
    reader.close();
    EXPECT_EQ(TmpDirScope::listFolder(m_folder.path()), std::vector<std::string>{name});
    unlink(m_folder.file(name).c_str());
  }
}

// A folder where this account may make no file (a project on read-only media, or in another
// account's folder): its archives are read; one that this account may write is opened for
// writing, and its commit refused (the new archive cannot be made beside it), the archive left
// as it was and nothing made.
TEST_F(OtherAccountTest, AnArchiveInAFolderThatMayNotBeWrittenIsReadNeverWritten)
{
  SharedFolder folder(0755);
  const std::string file = folder.file("readonly.zip");
  ASSERT_EQ(makeProject(file, "alpha"), 0);
  ASSERT_EQ(chmod(file.c_str(), 0666), 0);
  const std::string old = readFile(file);
  EXPECT_EQ(asAccount(kNobody, kNobodyGroup, {}, [&] { return readProject(file, "alpha"); }), 0);
  const int code = asAccount(kNobody, kNobodyGroup, {}, [&] {
    return codeOf([&] {
      ZipStorage storage;
      storage.open(posixPath(file), ZipStorage::ReadWrite);
      if (readMember(storage, L"a") != "alpha") return 1;
      writeMember(storage, L"a", "changed");
      try {
        storage.commit(noProgress());
        return 2;
      } catch (const ZipError& error) {
        if (error.code() != ZipError::OpenFailed) return 30 + error.code();
        if (error.path() != PAL::fileNameToWide(file)) return 3;
      }
      return 0;
    });
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(readFile(file), old);
  EXPECT_EQ(folder.names(), std::vector<std::string>{"readonly.zip"});
}

// ---- older versions beside this one, sweeps, status changes ----

// A stand-in of an older version's writer: it locks byte 0 of "<archive>.lock" (made when
// missing, as older versions did) exclusively, without waiting. The descriptor, -1 when the
// lock is held by another.
int olderWriterLock(const std::string& archive)
{
  const int fd = open((archive + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return -1;
  struct flock lock = {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 1;
  if (fcntl(fd, F_OFD_SETLK, &lock) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Runs `work` in a child process that tells the parent when it is ready (`work` returned true)
// and then waits for the parent's word before it ends; the child's exit status once released.
class HeldChild {
public:
  explicit HeldChild(const std::function<bool()>& work)
  {
    if (pipe(m_toChild) != 0 || pipe(m_fromChild) != 0) ADD_FAILURE() << "pipe failed";
    m_pid = fork();
    if (m_pid == 0) {
      const char token = work() ? 'y' : 'n';
      char answer = 0;
      if (write(m_fromChild[1], &token, 1) != 1 || read(m_toChild[0], &answer, 1) != 1) _exit(2);
      _exit(token == 'y' ? 0 : 1);
    }
  }
  // Whether the child's work is done and held.
  bool ready()
  {
    char token = 0;
    return read(m_fromChild[0], &token, 1) == 1 && token == 'y';
  }
  int release()
  {
    const char token = 'g';
    if (write(m_toChild[1], &token, 1) != 1) return -1;
    int status = 0;
    if (waitpid(m_pid, &status, 0) != m_pid) return -1;
    for (int fd : {m_toChild[0], m_toChild[1], m_fromChild[0], m_fromChild[1]}) close(fd);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

private:
  int m_toChild[2] = {-1, -1};
  int m_fromChild[2] = {-1, -1};
  pid_t m_pid = -1;
};

// While older versions may run beside this one, an older writer (which locks byte 0 of
// "<archive>.lock") and this one exclude each other: this one's open for saving is refused
// while the older one holds the archive, naming it and the older lock file, and the older
// one's lock is refused while this one holds it. Readers of either kind go on. Where no such
// lock file is, none is made.
TEST_F(SharedArchiveTest, AnOlderVersionsWriterAndThisOneExcludeEachOther)
{
  {
    ZipStorage storage;
    storage.open(path(), ZipStorage::CreateNew);
    writeMember(storage, L"a", "one");
    storage.commit(noProgress());
  }
  EXPECT_EQ(TmpDirScope::listFolder(m_folder.path()), std::vector<std::string>{"shared.zip"}) << "a lock file made";
  {
    HeldChild older([&] { return olderWriterLock(archive()) >= 0; });
    ASSERT_TRUE(older.ready()) << "the older writer did not get its lock";
    ZipStorage storage;
    try {
      storage.open(path(), ZipStorage::ReadWrite);
      ADD_FAILURE() << "opened for saving while an older version holds the archive";
    } catch (const ZipError& error) {
      EXPECT_EQ(error.code(), ZipError::LockFailed);
      EXPECT_NE(error.text().find(PAL::fileNameToWide(archive())), std::wstring::npos) << error.text();
      EXPECT_NE(error.text().find(L"older version"), std::wstring::npos) << error.text();
    }
    ZipStorage reader;
    reader.open(path(), ZipStorage::ReadOnly);
    EXPECT_EQ(readMember(reader, L"a"), "one");
    EXPECT_EQ(older.release(), 0);
  }
  ZipStorage storage;
  storage.open(path(), ZipStorage::ReadWrite);
  HeldChild refused([&] { return olderWriterLock(archive()) < 0; });
  EXPECT_TRUE(refused.ready()) << "an older writer got in while this one holds the archive";
  EXPECT_EQ(refused.release(), 0);
  writeMember(storage, L"a", "two");
  storage.commit(noProgress());
  storage.close();
  HeldChild after([&] { return olderWriterLock(archive()) >= 0; });
  EXPECT_TRUE(after.ready()) << "the older lock stayed held after the close";
  EXPECT_EQ(after.release(), 0);
  unlink((archive() + ".lock").c_str());
}

// An open for saving sweeps only what it can prove a leftover of a save (a temporary file that
// no save holds and that bears a save's mark): a user's files that merely have such names, and
// an older version's commit file (it holds no lock on it), stay.
TEST_F(SharedArchiveTest, AnOpenForSavingRemovesOnlyTheLeftoversOfSaves)
{
  {
    ZipStorage storage;
    storage.open(path(), ZipStorage::CreateNew);
    writeMember(storage, L"a", "one");
    storage.commit(noProgress());
  }
  const std::vector<std::string> kept = {".shared.zip.0123456789abcdef.tmp", ".~0123456789abcdef.tmp",
                                         "shared.zip", "shared.zip.4242.0123456789abcdef.tmp"};
  for (const std::string& name : kept)
    if (name != "shared.zip") writeFile(m_folder.file(name), "a user's " + name);
  // A save cut short by the end of its process.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const plat::file::Folder folder(m_folder.path());
    plat::file::FileSave save(folder, "shared.zip", 0600);
    _exit(save.ok() && save.write("half", 4) ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_EQ(TmpDirScope::listFolder(m_folder.path()).size(), kept.size() + 1);
  ZipStorage storage;
  storage.open(path(), ZipStorage::ReadWrite);
  EXPECT_EQ(TmpDirScope::listFolder(m_folder.path()), kept);
  for (const std::string& name : kept)
    if (name != "shared.zip") EXPECT_EQ(readFile(m_folder.file(name)), "a user's " + name);
  storage.close();
}

// A busy refusal names the archive and says that another program holds it.
TEST_F(SharedArchiveTest, ABusyRefusalNamesTheArchiveAndTheHolder)
{
  ZipStorage first;
  first.open(path(), ZipStorage::CreateNew);
  writeMember(first, L"a", "one");
  first.commit(noProgress());
  ZipStorage second;
  try {
    second.open(path(), ZipStorage::ReadWrite);
    ADD_FAILURE() << "opened for saving twice";
  } catch (const ZipError& error) {
    EXPECT_EQ(error.code(), ZipError::LockFailed);
    EXPECT_NE(error.text().find(PAL::fileNameToWide(archive())), std::wstring::npos) << error.text();
    EXPECT_NE(error.text().find(L"another program holds it"), std::wstring::npos) << error.text();
  }
}

// A sharing tool changes the archive's mode again and again, and a backup gives it a second
// name and takes it away, while a viewer reads its members: no read fails, since a change of
// status alone is no rewrite.
TEST_F(SharedArchiveTest, ReadsOfAnUnchangedArchiveNeverFailWhileItsStatusChanges)
{
  constexpr int kMembers = 8;
  constexpr int kReads = 2000;
  constexpr long kMostChanges = 50000000;
  {
    ZipStorage storage;
    storage.open(path(), ZipStorage::CreateNew);
    for (int member = 0; member < kMembers; ++member)
      writeMember(storage, L"m" + std::to_wstring(member), "content " + std::to_string(member));
    storage.commit(noProgress());
  }
  auto* stop = static_cast<std::atomic<int>*>(
      mmap(nullptr, sizeof(std::atomic<int>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(stop, MAP_FAILED);
  new (stop) std::atomic<int>(0);
  const std::string backup = m_folder.file("backup.zip");
  const pid_t tool = fork();
  ASSERT_GE(tool, 0);
  if (tool == 0) {
    for (long change = 0; change < kMostChanges && stop->load() == 0; ++change) {
      chmod(archive().c_str(), change % 2 == 0 ? 0664 : 0644);
      if (change % 64 == 0) link(archive().c_str(), backup.c_str());
      if (change % 64 == 32) unlink(backup.c_str());
    }
    _exit(0);
  }
  // Each round a viewer opens the archive and reads a member (its first read of it goes through
  // the member index, checked against the file).
  int failed = 0;
  for (int round = 0; round < kReads; ++round) {
    const int member = round % kMembers;
    const int code = zipCode([&] {
      ZipStorage viewer;
      viewer.open(path(), ZipStorage::ReadOnly);
      if (readMember(viewer, L"m" + std::to_wstring(member)) != "content " + std::to_string(member))
        throw ZipError(ZipError::BadZipFile, __LINE__, "test");
    });
    if (code != -1) ++failed;
  }
  stop->store(1);
  int status = 0;
  ASSERT_EQ(waitpid(tool, &status, 0), tool);
  munmap(stop, sizeof(std::atomic<int>));
  unlink(backup.c_str());
  EXPECT_EQ(failed, 0) << "reads of an unchanged archive refused";
}

// In a sticky or group folder, another account links a project's name to the owner's file (a
// note, another project, or a name where nothing is yet): the owner's create with overwrite
// and open for saving are refused with the link's path and owner, and nothing is written where
// the link leads.
TEST_F(OtherAccountTest, AnotherAccountsLinkAtAProjectsNameIsNeverFollowed)
{
  for (const mode_t mode : {mode_t(01777), mode_t(02775)}) {
    SCOPED_TRACE(mode);
    SharedFolder folder(mode, 0, kOtherGroup);
    const std::string notes = folder.file("notes.txt");
    const std::string other = folder.file("other.zip");
    ASSERT_EQ(asAccount(kOther, kOtherGroup, {}, [&] {
                writeFile(notes, "the owner's notes");
                return makeProject(other, "the other project");
              }),
              0);
    const std::string project = folder.file("study.zip");
    for (const std::string& target : {std::string("notes.txt"), std::string("other.zip"), std::string("new.zip")}) {
      SCOPED_TRACE(target);
      unlink(project.c_str());
      ASSERT_EQ(asAccount(kNobody, kOtherGroup, {}, [&] { return symlink(target.c_str(), project.c_str()); }), 0);
      for (int flags : {ZipStorage::Create, ZipStorage::ReadWrite}) {
        const int code = asAccount(kOther, kOtherGroup, {}, [&] {
          try {
            ZipStorage storage;
            storage.open(posixPath(project), flags);
            writeMember(storage, L"a", "steered");
            storage.commit(noProgress());
            return 1;
          } catch (const ZipError& error) {
            if (error.code() != ZipError::OpenFailed) return 30 + error.code();
            if (error.text().find(PAL::fileNameToWide(project)) == std::wstring::npos) return 2;
            if (error.text().find(L"65534") == std::wstring::npos) return 3;
            return 0;
          }
        });
        EXPECT_EQ(code, 0) << flags;
      }
      EXPECT_EQ(readFile(notes), "the owner's notes");
      EXPECT_EQ(readProject(other, "the other project"), 0);
      struct stat status;
      EXPECT_NE(lstat(folder.file("new.zip").c_str(), &status), 0) << "made where a dangling link leads";
    }
  }
}

// The owner's project (0666) in the owner's own folder (0755): while another account that can
// never save it there holds it open for saving, the owner opens it for saving and saves; the
// other account's commit is refused, naming the project.
TEST_F(OtherAccountTest, AnAccountThatCanNeverSaveKeepsNoOneFromSaving)
{
  SharedFolder folder(0755, kNobody, kNobodyGroup);
  const std::string project = folder.file("owned.zip");
  ASSERT_EQ(asAccount(kNobody, kNobodyGroup, {}, [&] { return makeProject(project, "one"); }), 0);
  ASSERT_EQ(chmod(project.c_str(), 0666), 0);
  ZipStorage* held = nullptr;
  HeldChild viewer([&] {
    if (setgroups(0, nullptr) != 0 || setgid(kOtherGroup) != 0 || setuid(kOther) != 0) return false;
    setenv("TMPDIR", "/tmp", 1);
    held = new ZipStorage();
    return codeOf([&] {
             held->open(posixPath(project), ZipStorage::ReadWrite);
             return readMember(*held, L"a") == "one" ? 0 : 1;
           }) == 0;
  });
  ASSERT_TRUE(viewer.ready()) << "the other account did not open the project for saving";
  EXPECT_EQ(asAccount(kNobody, kNobodyGroup, {}, [&] { return saveProject(project, "two"); }), 0);
  EXPECT_EQ(viewer.release(), 0);
  EXPECT_EQ(readProject(project, "two"), 0);
  const int refused = asAccount(kOther, kOtherGroup, {}, [&] {
    return codeOf([&] {
      ZipStorage storage;
      storage.open(posixPath(project), ZipStorage::ReadWrite);
      writeMember(storage, L"a", "three");
      try {
        storage.commit(noProgress());
        return 1;
      } catch (const ZipError& error) {
        if (error.code() != ZipError::OpenFailed) return 30 + error.code();
        return error.text().find(PAL::fileNameToWide(project)) == std::wstring::npos ? 2 : 0;
      }
    });
  });
  EXPECT_EQ(refused, 0);
  EXPECT_EQ(readProject(project, "two"), 0);
  EXPECT_EQ(folder.names(), std::vector<std::string>{"owned.zip"});
}

}  // namespace
