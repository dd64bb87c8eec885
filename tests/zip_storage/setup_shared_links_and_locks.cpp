// Set-ups that users have, with a second account: a member's own link into a lab's shared
// folder, a lock file another account plants beside an owner's project, and an open for saving
// by an account that can never save. Each valid set-up saves and reads back; each refusal that
// protects something is shown beside it.

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pal/code_cvt.h"
#include "storage_test_support.h"
#include "zip_storage/storage.h"
#include "zip_test_support.h"

using zipstor::ZipError;
using zipstor::ZipStorage;
using namespace ziptest;

namespace {

// The member of the lab (owner of the projects) and the lab's administrator (owner of the
// lab's shared folder, in whose group the member is).
const uid_t kMember = 65534;
const gid_t kMemberGroup = 65534;
const uid_t kAdmin = 65533;
const gid_t kLabGroup = 65533;

// A folder under /tmp that the accounts can reach, removed at the end.
class Place {
public:
  Place()
  {
    m_path = "/tmp/zipstor_setup_XXXXXX";
    if (mkdtemp(&m_path[0]) == nullptr) ADD_FAILURE() << "mkdtemp failed";
    if (chmod(m_path.c_str(), 0755) != 0) ADD_FAILURE() << "chmod failed";
  }
  ~Place() { TempFolder::removeTree(m_path); }
  // Makes the folder `name` with its owner, group and mode; its path.
  std::string folder(const std::string& name, uid_t owner, gid_t group, mode_t mode) const
  {
    const std::string path = file(name);
    if (mkdir(path.c_str(), 0700) != 0 || chown(path.c_str(), owner, group) != 0 || chmod(path.c_str(), mode) != 0)
      ADD_FAILURE() << "cannot make " << path;
    return path;
  }
  std::string file(const std::string& name) const { return m_path + "/" + name; }

private:
  std::string m_path;
};

void becomeAccount(uid_t uid, gid_t gid, const std::vector<gid_t>& groups)
{
  setenv("TMPDIR", "/tmp", 1);
  if (setgroups(groups.size(), groups.data()) != 0) _exit(100);
  if (setgid(gid) != 0 || setuid(uid) != 0) _exit(101);
}

// Runs `work` in a child process as the account; its exit status (100 and up: the child could
// not become that account).
int asAccount(uid_t uid, gid_t gid, const std::vector<gid_t>& groups, const std::function<int()>& work)
{
  const pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    becomeAccount(uid, gid, groups);
    _exit(work());
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int asMember(const std::function<int()>& work)
{
  return asAccount(kMember, kMemberGroup, {kLabGroup}, work);
}

int asAdmin(const std::function<int()>& work)
{
  return asAccount(kAdmin, kLabGroup, {}, work);
}

// 0 when every check of `step` held, else its own number, or 30 + a ZipError's code.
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

// Opens the project with `flags`, sets its member "a", and saves it.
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

int readProject(const std::string& file, const std::wstring& member, const std::string& expected)
{
  return codeOf([&] {
    ZipStorage storage;
    storage.open(posixPath(file), ZipStorage::ReadOnly);
    return readMember(storage, member) == expected ? 0 : 1;
  });
}

// A child process of an account that does `first`, tells the parent, waits for its word, then
// does `then`; its result is the exit status (0: both held).
class TwoStepChild {
public:
  TwoStepChild(uid_t uid, gid_t gid, const std::function<int()>& first, const std::function<int()>& then)
  {
    if (pipe(m_toChild) != 0 || pipe(m_fromChild) != 0) ADD_FAILURE() << "pipe failed";
    m_pid = fork();
    if (m_pid == 0) {
      becomeAccount(uid, gid, {});
      const int code = first();
      const char token = code == 0 ? 'y' : static_cast<char>(code);
      char answer = 0;
      if (write(m_fromChild[1], &token, 1) != 1 || read(m_toChild[0], &answer, 1) != 1) _exit(2);
      _exit(code != 0 ? code : then());
    }
  }
  // Whether the first step held (the child then waits).
  bool ready()
  {
    char token = 0;
    return read(m_fromChild[0], &token, 1) == 1 && token == 'y';
  }
  int finish()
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

// What an older version's writer does: byte 0 of "<archive>.lock" locked exclusively (the file
// made with `mode` when missing); the descriptor, or -1.
int olderWriterLock(const std::string& archive, mode_t mode)
{
  const int fd = open((archive + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, mode);
  if (fd < 0) return -1;
  fchmod(fd, mode);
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

class SharedSetup : public ::testing::Test {
protected:
  void SetUp() override
  {
    if (geteuid() != 0) GTEST_SKIP() << "needs the superuser, to act as other accounts";
  }
};

// A lab's shared folder belongs to its administrator (2775, the lab's group); the member owns
// the project there and keeps a link to it in their home. Through the link the member opens it
// for saving, saves it and creates it over again; the file in the lab is replaced and the link
// stays. A link that the administrator puts in the lab at another name is still refused to the
// member, naming its owner, and nothing is written through it.
TEST_F(SharedSetup, AMembersOwnLinkIntoTheLabsFolderSaves)
{
  Place place;
  const std::string lab = place.folder("lab", kAdmin, kLabGroup, 02775);
  const std::string home = place.folder("home", kMember, kMemberGroup, 0755);
  const std::string project = lab + "/study.rxp";
  const std::string link = home + "/study.rxp";
  ASSERT_EQ(asMember([&] { return writeProject(project, ZipStorage::Create, "one"); }), 0);
  ASSERT_EQ(asMember([&] { return symlink("../lab/study.rxp", link.c_str()) == 0 ? 0 : 1; }), 0);

  EXPECT_EQ(asMember([&] { return writeProject(link, ZipStorage::ReadWrite, "two"); }), 0);
  EXPECT_EQ(asMember([&] { return readProject(project, L"a", "two"); }), 0);
  EXPECT_EQ(asMember([&] { return writeProject(link, ZipStorage::Create, "three"); }), 0);
  EXPECT_EQ(readProject(link, L"a", "three"), 0);
  struct stat status;
  ASSERT_EQ(lstat(link.c_str(), &status), 0);
  EXPECT_TRUE(S_ISLNK(status.st_mode));
  ASSERT_EQ(stat(project.c_str(), &status), 0);
  EXPECT_EQ(status.st_uid, kMember);
  EXPECT_EQ(TmpDirScope::listFolder(lab), std::vector<std::string>{"study.rxp"});
  EXPECT_EQ(TmpDirScope::listFolder(home), std::vector<std::string>{"study.rxp"});

  // The refusal kept: another account's link.
  const std::string planted = lab + "/planted.rxp";
  ASSERT_EQ(asAdmin([&] { return symlink("study.rxp", planted.c_str()) == 0 ? 0 : 1; }), 0);
  for (int flags : {ZipStorage::Create, ZipStorage::ReadWrite}) {
    const int code = asMember([&] {
      try {
        ZipStorage storage;
        storage.open(posixPath(planted), flags);
        return 1;
      } catch (const ZipError& error) {
        if (error.code() != ZipError::OpenFailed) return 30 + error.code();
        return error.text().find(L"65533") == std::wstring::npos ? 2 : 0;
      }
    });
    EXPECT_EQ(code, 0) << flags;
  }
  EXPECT_EQ(readProject(project, L"a", "three"), 0);
}

// In a sticky shared folder the owner's project is private (0600). Another account makes the
// lock file of older versions beside it (0644) and holds its lock: that file is no older
// version's of any account that may save the project, and the owner opens, saves and reads it.
// The owner's own older version holding the same lock still keeps the owner's save out.
TEST_F(SharedSetup, AnotherAccountsPlantedLockFileBlocksNoOne)
{
  Place place;
  const std::string shared = place.folder("shared", 0, 0, 01777);
  const std::string project = shared + "/study.rxp";
  ASSERT_EQ(asMember([&] { return writeProject(project, ZipStorage::Create, "one"); }), 0);
  ASSERT_EQ(chmod(project.c_str(), 0600), 0);
  {
    TwoStepChild planter(kAdmin, kLabGroup, [&] { return olderWriterLock(project, 0644) >= 0 ? 0 : 1; },
                         [] { return 0; });
    ASSERT_TRUE(planter.ready()) << "the other account could not plant its lock";
    EXPECT_EQ(asMember([&] { return writeProject(project, ZipStorage::ReadWrite, "two"); }), 0);
    EXPECT_EQ(planter.finish(), 0);
  }
  EXPECT_EQ(asMember([&] { return readProject(project, L"a", "two"); }), 0);

  // The refusal kept: the owner's own older version holds the archive.
  ASSERT_EQ(unlink((project + ".lock").c_str()), 0);
  TwoStepChild older(kMember, kMemberGroup, [&] { return olderWriterLock(project, 0600) >= 0 ? 0 : 1; },
                     [] { return 0; });
  ASSERT_TRUE(older.ready());
  EXPECT_EQ(asMember([&] { return writeProject(project, ZipStorage::ReadWrite, "three"); }),
            30 + ZipError::LockFailed);
  EXPECT_EQ(older.finish(), 0);
  EXPECT_EQ(readProject(project, L"a", "two"), 0);
}

// A lab's folder without the sticky bit (2775): every member may replace the project there, so
// the lock file of older versions that one member's older build holds keeps every other member's
// save out, though a second member owns the project and a third saves it.
TEST_F(SharedSetup, AnOlderVersionsLockFileOfAnyMemberIsHonouredInAGroupFolder)
{
  const uid_t kThird = 4242;
  Place place;
  const std::string lab = place.folder("lab", 0, kLabGroup, 02775);
  const std::string project = lab + "/study.rxp";
  ASSERT_EQ(asMember([&] { return writeProject(project, ZipStorage::Create, "one"); }), 0);
  ASSERT_EQ(chmod(project.c_str(), 0664), 0);
  TwoStepChild older(kAdmin, kLabGroup, [&] { return olderWriterLock(project, 0664) >= 0 ? 0 : 1; },
                     [] { return 0; });
  ASSERT_TRUE(older.ready()) << "the member's older build could not take its lock";
  EXPECT_EQ(asAccount(kThird, kThird, {kLabGroup},
                      [&] { return writeProject(project, ZipStorage::ReadWrite, "the third's"); }),
            30 + ZipError::LockFailed);
  EXPECT_EQ(older.finish(), 0);
  EXPECT_EQ(readProject(project, L"a", "one"), 0);
  EXPECT_EQ(asAccount(kThird, kThird, {kLabGroup},
                      [&] { return writeProject(project, ZipStorage::ReadWrite, "the third's"); }),
            0);
}

// The owner's project (0666) in a folder where another account can never put a new file at its
// name: the owner's own folder (0755), or a sticky shared one (1777). That account opens it for
// saving and reads it; the owner saves a change meanwhile; the other account goes on reading the
// unchanged member, and its commit is refused naming the project, the owner's change kept.
TEST_F(SharedSetup, AnOpenThatCanNeverSaveReadsOnAndKeepsNoOneOut)
{
  struct Case {
    const char* what;
    uid_t owner;
    mode_t mode;
  };
  const Case cases[] = {{"the owner's folder", kMember, 0755}, {"a sticky shared folder", 0, 01777}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Place place;
    const std::string folder = place.folder("projects", c.owner, kMemberGroup, c.mode);
    const std::string project = folder + "/owned.rxp";
    ASSERT_EQ(asMember([&] {
                return codeOf([&] {
                  ZipStorage storage;
                  storage.open(posixPath(project), ZipStorage::Create);
                  writeMember(storage, L"a", "one");
                  writeMember(storage, L"b", "unchanged");
                  storage.commit(noProgress());
                  return 0;
                });
              }),
              0);
    ASSERT_EQ(chmod(project.c_str(), 0666), 0);
    ZipStorage* held = nullptr;
    TwoStepChild other(
        kAdmin, kLabGroup,
        [&] {
          return codeOf([&] {
            held = new ZipStorage();
            held->open(posixPath(project), ZipStorage::ReadWrite);
            return readMember(*held, L"a") == "one" ? 0 : 1;
          });
        },
        [&] {
          return codeOf([&] {
            if (readMember(*held, L"b") != "unchanged") return 3;
            writeMember(*held, L"a", "the other's");
            try {
              held->commit(noProgress());
              return 4;
            } catch (const ZipError& error) {
              if (error.code() != ZipError::OpenFailed) return 30 + error.code();
              return error.text().find(PAL::fileNameToWide(project)) == std::wstring::npos ? 5 : 0;
            }
          });
        });
    ASSERT_TRUE(other.ready()) << "the other account could not open the project for saving";
    EXPECT_EQ(asMember([&] { return writeProject(project, ZipStorage::ReadWrite, "two"); }), 0);
    EXPECT_EQ(other.finish(), 0);
    EXPECT_EQ(readProject(project, L"a", "two"), 0);
    EXPECT_EQ(readProject(project, L"b", "unchanged"), 0);
    EXPECT_EQ(TmpDirScope::listFolder(folder), std::vector<std::string>{"owned.rxp"});
  }
}

}  // namespace
