// The one save: a temporary file beside the target, renamed over it; never into the old file.

#include "platform/file/file_save.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstring>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <memory>
#include <new>

#include "file_fixture.h"
#include "platform/file/lock_file.h"
#include "save_steps.h"

namespace {

using plat::file::FileSave;
using plat::file::Folder;
using plat::file::LinkAtPath;

class Save : public FilePrimitives {
 protected:
  std::vector<std::string> names() const {
    std::vector<std::string> found;
    DIR* listing = ::opendir(folder_.c_str());
    while (dirent* entry = listing != nullptr ? ::readdir(listing) : nullptr) {
      const std::string name = entry->d_name;
      if (name != "." && name != ".." && name != "registry") found.push_back(name);
    }
    if (listing != nullptr) ::closedir(listing);
    std::sort(found.begin(), found.end());
    return found;
  }
};

// A second name of the old file (a backup made with hard links) keeps the old content; the
// saved file has the new one, and the old file's mode.
TEST_F(Save, ReplacesTheNameAndLeavesASecondNameItsOldContent) {
  writeText(path("user.xml"), "old");
  ASSERT_EQ(::chmod(path("user.xml").c_str(), 0640), 0);
  ASSERT_EQ(::link(path("user.xml").c_str(), path("user.xml.backup").c_str()), 0);
  const Folder folder(folder_);
  FileSave save(folder, "user.xml", 0600);
  ASSERT_TRUE(save.ok()) << save.error();
  ASSERT_NE(save.replaced(), nullptr);
  save.keepAccessOfReplaced();
  ASSERT_TRUE(save.write("new", 3));
  ASSERT_TRUE(save.commit());
  EXPECT_EQ(readText(path("user.xml")), "new");
  EXPECT_EQ(readText(path("user.xml.backup")), "old");
  struct stat status {};
  ASSERT_EQ(::stat(path("user.xml").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0640u);
  EXPECT_EQ(names(), (std::vector<std::string>{"user.xml", "user.xml.backup"}));
}

// What is not a regular file at the target is refused at once; nothing is made.
TEST_F(Save, RefusesALinkAPipeOrAFolderAtTheTarget) {
  writeText(path("elsewhere"), "kept");
  ASSERT_EQ(::symlink("elsewhere", path("link").c_str()), 0);
  ASSERT_EQ(::mkfifo(path("pipe").c_str(), 0600), 0);
  ASSERT_EQ(::mkdir(path("sub").c_str(), 0755), 0);
  const Folder folder(folder_);
  const std::pair<const char*, int> cases[] = {{"link", ELOOP}, {"pipe", EINVAL}, {"sub", EISDIR}, {"a/b", EXDEV}};
  for (const auto& c : cases) {
    FileSave save(folder, c.first, 0600);
    EXPECT_FALSE(save.ok()) << c.first;
    EXPECT_EQ(save.error(), c.second) << c.first;
  }
  EXPECT_EQ(readText(path("elsewhere")), "kept");
  EXPECT_EQ(names(), (std::vector<std::string>{"elsewhere", "link", "pipe", "sub"}));
}

// A save given up, or gone without commit, leaves the old file and no temporary file.
TEST_F(Save, ASaveNotCommittedLeavesTheOldFileAndNothingElse) {
  writeText(path("file"), "old");
  {
    FileSave save(path("file"), 0600, LinkAtPath::refuse);
    ASSERT_TRUE(save.ok());
    ASSERT_TRUE(save.write("half", 4));
  }
  EXPECT_EQ(readText(path("file")), "old");
  EXPECT_EQ(names(), std::vector<std::string>{"file"});
}

// A user's link is kept: the file it names is replaced in its own folder.
TEST_F(Save, ALinkResolvedOnceIsKeptAndItsFileReplaced) {
  ASSERT_EQ(::mkdir(path("real").c_str(), 0755), 0);
  writeText(path("real/file"), "old");
  ASSERT_EQ(::symlink("real/file", path("link").c_str()), 0);
  FileSave save(path("link"), 0600, LinkAtPath::resolve);
  ASSERT_TRUE(save.ok());
  ASSERT_TRUE(save.write("new", 3));
  ASSERT_TRUE(save.commit());
  struct stat status {};
  ASSERT_EQ(::lstat(path("link").c_str(), &status), 0);
  EXPECT_TRUE(S_ISLNK(status.st_mode));
  EXPECT_EQ(readText(path("real/file")), "new");
}

// The temporary file of a save has a short name of its own, ".~<16 hex digits>.tmp", told by
// its name whatever the target; the names of older versions ("<target>.<pid>.<hex>.tmp") are
// still told as their target's.
TEST_F(Save, ItsTemporaryFileIsToldByItsName) {
  writeText(path("file"), "old");
  FileSave save(path("file"), 0600, LinkAtPath::refuse);
  ASSERT_TRUE(save.ok());
  const std::vector<std::string> present = names();
  ASSERT_EQ(present.size(), 2u);
  const std::string temporary = present[0] == "file" ? present[1] : present[0];
  EXPECT_EQ(temporary, save.temporaryName());
  EXPECT_EQ(temporary.size(), 22u) << temporary;
  EXPECT_EQ(temporary.compare(0, 2, ".~"), 0) << temporary;
  EXPECT_TRUE(FileSave::isTemporaryName(temporary)) << temporary;
  EXPECT_TRUE(FileSave::isTemporaryNameOf(temporary, "file")) << temporary;
  for (const char* other : {"file", "file.tmp", "file.12.tmp", "file.12.0123456789abcdef0.tmp",
                            "file.x2.0123456789abcdef.tmp", "file..0123456789abcdef.tmp",
                            "file.12.0123456789ABCDEF.tmp", ".file.0123456789abcdef.tmp",
                            ".~0123456789abcdef0.tmp", ".~0123456789abcde.tmp", ".~0123456789ABCDEF.tmp",
                            ".~0123456789abcdef.tmpx", "~0123456789abcdef.tmp"}) {
    EXPECT_FALSE(FileSave::isTemporaryNameOf(other, "file")) << other;
    EXPECT_FALSE(FileSave::isTemporaryName(other)) << other;
  }
  EXPECT_TRUE(FileSave::isTemporaryNameOf("file.12.0123456789abcdef.tmp", "file"));
  EXPECT_FALSE(FileSave::isTemporaryNameOf("file.12.0123456789abcdef.tmp", "fil"));
  EXPECT_TRUE(FileSave::isTemporaryName(".~0123456789abcdef.tmp"));
}

// Every name the file system allows is saved, the longest too: the temporary name does not
// grow with the target's.
TEST_F(Save, ATargetOfTheLongestNameIsSaved) {
  for (const std::size_t length : {229u, 240u, 255u}) {
    const std::string name(length, 'n');
    writeText(path(name), "old");
    FileSave save(path(name), 0600, LinkAtPath::refuse);
    ASSERT_TRUE(save.ok()) << length << ": " << save.error();
    ASSERT_TRUE(save.write("new", 3));
    ASSERT_TRUE(save.commit()) << length << ": " << save.error();
    EXPECT_EQ(readText(path(name)), "new");
    EXPECT_EQ(names(), std::vector<std::string>{name});
    ::unlink(path(name).c_str());
  }
}

// Another account's link at the name (a shared folder where another account may make files)
// is never followed: the save is refused, and the file it leads to keeps its content. The
// operator's own link is followed as before.
TEST_F(Save, AnotherAccountsLinkAtTheNameIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs the superuser, to give a link to another account";
  writeText(path("notes.txt"), "the owner's notes");
  ASSERT_EQ(::symlink("notes.txt", path("study.rxp").c_str()), 0);
  ASSERT_EQ(::lchown(path("study.rxp").c_str(), 65534, 65534), 0);
  FileSave save(path("study.rxp"), 0600, LinkAtPath::resolve);
  EXPECT_FALSE(save.ok());
  EXPECT_EQ(save.error(), ELOOP);
  EXPECT_EQ(readText(path("notes.txt")), "the owner's notes");
  ASSERT_EQ(::lchown(path("study.rxp").c_str(), 0, 0), 0);
  FileSave own(path("study.rxp"), 0600, LinkAtPath::resolve);
  ASSERT_TRUE(own.ok()) << own.error();
  ASSERT_TRUE(own.write("project", 7));
  ASSERT_TRUE(own.commit()) << own.error();
  EXPECT_EQ(readText(path("notes.txt")), "project");
}

// A sweep removes only what it can prove a save's leftover: a temporary file that no save
// holds and that bears a save's mark (left here by a process that ended in the middle of its
// save). A user's file that merely has such a name, the older versions' form of a target's
// name, and a save in progress of another target are kept; the save in progress commits.
TEST_F(Save, ASweepRemovesOnlyAMarkedLeftoverThatNoSaveHolds) {
  writeText(path("file"), "old");
  writeText(path("other"), "other");
  writeText(path(".~0123456789abcdef.tmp"), "a user's own file");
  writeText(path("file.77.00000000000000bb.tmp"), "a user's, or an older version's");
  const Folder folder(folder_);
  // A save cut short by the end of its process.
  EXPECT_EQ(runChildren(1, [&](int) {
              FileSave save(folder, "file", 0600);
              if (!save.ok() || !save.write("half", 4)) return 1;
              ::_exit(0);
            }),
            0);
  std::vector<std::string> left = names();
  ASSERT_EQ(left.size(), 5u);
  FileSave inProgress(folder, "other", 0600);
  ASSERT_TRUE(inProgress.ok());
  ASSERT_TRUE(inProgress.write("new other", 9));
  EXPECT_EQ(FileSave::removeLeftovers(folder), 1);
  std::vector<std::string> kept = {".~0123456789abcdef.tmp", inProgress.temporaryName(), "file",
                                   "file.77.00000000000000bb.tmp", "other"};
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(names(), kept);
  ASSERT_TRUE(inProgress.commit());
  EXPECT_EQ(readText(path("other")), "new other");
  EXPECT_EQ(readText(path(".~0123456789abcdef.tmp")), "a user's own file");
}

// Where the file system cannot make a file without a name, a save's temporary file is made empty
// at a making name (".~<hex>.new"), and only once locked and marked renamed to its ".tmp" name. A
// sweep removes a making file only while it is empty and nobody holds it (what a save ended
// before its lock left); one with content (a user's) and one that a save holds are kept.
TEST_F(Save, ASweepRemovesAMakingFileOnlyWhenEmptyAndUnheld) {
  writeText(path(".~0123456789abcdef.new"), "");
  writeText(path(".~1123456789abcdef.new"), "a user's own file");
  writeText(path(".~2123456789abcdef.new"), "");
  writeText(path(".~3123456789abcdef.nex"), "");
  const int held = ::open(path(".~2123456789abcdef.new").c_str(), O_RDWR | O_CLOEXEC);
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  ASSERT_EQ(::fcntl(held, F_OFD_SETLK, &whole), 0);
  EXPECT_EQ(FileSave::removeLeftovers(Folder(folder_)), 1);
  EXPECT_EQ(names(), (std::vector<std::string>{".~1123456789abcdef.new", ".~2123456789abcdef.new",
                                               ".~3123456789abcdef.nex"}));
  ::close(held);
  EXPECT_TRUE(FileSave::isTemporaryNameOf(".~0123456789abcdef.new", "file"));
  EXPECT_FALSE(FileSave::isTemporaryName(".~0123456789abcdef.new"));
}

// A save made where the file system cannot make a file without a name: its temporary file has its
// ".tmp" name and the save's mark from the first moment a sweep can see it, and the save leaves
// nothing else.
TEST_F(Save, WithoutUnnamedFilesTheTemporaryIsMarkedAtItsName) {
  writeText(path("file"), "old");
  const int status = runChildren(1, [&](int) -> int {
    if (!save_steps::refuseUnnamedFiles()) return 77;
    FileSave save(path("file"), 0600, LinkAtPath::refuse);
    if (!save.ok() || !FileSave::isTemporaryName(save.temporaryName())) return 1;
    if (names() != std::vector<std::string>{save.temporaryName(), "file"}) return 2;
    char value[64];
    const ssize_t length = ::getxattr(path(save.temporaryName()).c_str(), "user.halvorn.save", value, sizeof value);
    struct stat info {};
    const bool modeMarked = ::stat(path(save.temporaryName()).c_str(), &info) == 0 && (info.st_mode & S_ISVTX) != 0;
    if (!(length == 22 && std::string(value, 22) == save.temporaryName()) && !modeMarked) return 3;
    if (FileSave::removeLeftovers(Folder(folder_)) != 0) return 4;
    return save.write("new", 3) && save.commit() ? 0 : 5;
  });
  if (status == 77) GTEST_SKIP() << "no system-call filter here";
  EXPECT_EQ(status, 0);
  EXPECT_EQ(readText(path("file")), "new");
  EXPECT_EQ(names(), std::vector<std::string>{"file"});
}

// Saves race with sweeps of their folder (another program opening a project for changes, or
// changing a registry hive, beside them) in real processes: no save is ever lost, since a save
// holds its temporary file locked from before it has its name until after its rename; a sweep
// that takes a making file before its save locked it (where files without a name cannot be
// made) costs that save another name only.
class SavesRacingSweeps : public Save, public ::testing::WithParamInterface<bool> {};

TEST_P(SavesRacingSweeps, AllSucceed) {
  const bool withoutUnnamedFiles = GetParam();
  constexpr int kSavers = 3;
  constexpr int kSweepers = 2;
  // The making names' race (a sweep between a making file's make and its lock) is met within
  // fewer saves.
  const int kSaves = withoutUnnamedFiles ? 150 : 400;
  constexpr long kMostSweeps = 2000000;
  auto* done = static_cast<std::atomic<int>*>(
      ::mmap(nullptr, sizeof(std::atomic<int>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(done, MAP_FAILED);
  new (done) std::atomic<int>(0);
  const int failures = runChildren(kSavers + kSweepers, [&](int child) {
    const Folder folder(folder_);
    if (child >= kSavers) {
      for (long sweep = 0; sweep < kMostSweeps && done->load() < kSavers; ++sweep) FileSave::removeLeftovers(folder);
      return 0;
    }
    if (withoutUnnamedFiles && !save_steps::refuseUnnamedFiles()) return 250;
    int failed = 0;
    const std::string target = "options" + std::to_string(child) + ".xml";
    for (int round = 0; round < kSaves; ++round) {
      FileSave save(folder, target, 0600);
      const std::string text = std::to_string(round);
      if (!save.ok() || !save.write(text.data(), text.size()) || !save.commit()) ++failed;
    }
    ++*done;
    return failed > 250 ? 250 : failed;
  });
  ::munmap(done, sizeof(std::atomic<int>));
  EXPECT_EQ(failures, 0) << "saves lost to sweeps";
  for (int child = 0; child < kSavers; ++child)
    EXPECT_EQ(readText(path("options" + std::to_string(child) + ".xml")), std::to_string(kSaves - 1));
  EXPECT_EQ(names().size(), static_cast<std::size_t>(kSavers));
}

INSTANTIATE_TEST_SUITE_P(Save, SavesRacingSweeps, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "WithoutUnnamedFiles" : "Unnamed");
                         });

// A save ended at any step of its commit (its process killed there) leaves one whole file at the
// target, the old one or the new one, and nothing that the next sweep does not remove: never the
// new file under the temporary's name (ended just before the rename) nor the old one under
// another name (ended just after it).
TEST_F(Save, ASaveEndedAtAnyStepOfItsCommitLeavesOneWholeFileAndNothingElse) {
  const std::string before(200000, 'o');
  const std::string after(300000, 'n');
  for (const std::string& step : save_steps::commitSteps()) {
    writeText(path("study.rxp"), before);
    const int status = save_steps::killAt(step, [&] {
      const Folder folder(folder_);
      FileSave save(folder, "study.rxp", 0600);
      save.keepAccessOfReplaced();
      return save.write(after.data(), after.size()) && save.commit() ? 0 : 1;
    });
    EXPECT_EQ(status, save_steps::kKilled) << step;
    FileSave::removeLeftovers(Folder(folder_));
    EXPECT_EQ(names(), std::vector<std::string>{"study.rxp"}) << "ended at " << step;
    const std::string now = readText(path("study.rxp"));
    const bool renamed = step == "renamed" || step == "committed";
    EXPECT_TRUE(now == (renamed ? after : before)) << "ended at " << step << ": " << now.size() << " bytes";
  }
}

// The owner of a file that even its owner may not write (0444) saves it as another account than
// the superuser: the saved file keeps that mode, and no mark of a save's temporary file.
TEST_F(Save, AFileOfMode0444SavedByItsOwnerKeepsNoMarkOfTheSave) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs the superuser, to save as another account";
  writeText(path("notes.txt"), "old");
  ASSERT_EQ(::chown(folder_.c_str(), 65534, 65534), 0);
  ASSERT_EQ(::chown(path("notes.txt").c_str(), 65534, 65534), 0);
  ASSERT_EQ(::chmod(path("notes.txt").c_str(), 0444), 0);
  const int status = runChildren(1, [&](int) -> int {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) return 100;
    if (::access(folder_.c_str(), W_OK | X_OK) != 0) return 77;
    FileSave save(path("notes.txt"), 0600, LinkAtPath::refuse);
    save.keepAccessOfReplaced();
    return save.ok() && save.write("new", 3) && save.commit() ? 0 : 1;
  });
  if (status == 77) GTEST_SKIP() << "the account nobody cannot reach the test's folder";
  ASSERT_EQ(status, 0);
  EXPECT_EQ(readText(path("notes.txt")), "new");
  struct stat status0 {};
  ASSERT_EQ(::stat(path("notes.txt").c_str(), &status0), 0);
  EXPECT_EQ(status0.st_mode & 07777, 0444u);
  char value[64];
  EXPECT_LT(::getxattr(path("notes.txt").c_str(), "user.halvorn.save", value, sizeof value), 0);
  EXPECT_EQ(names(), std::vector<std::string>{"notes.txt"});
}

// Every save gives the new file the access of the file it replaces, without being asked: its
// mode (as it stands at the commit: a chmod made while the save was at work counts), its group
// and, when the superuser saves, its owner. A new file gets the mode it was made with, less the
// umask.
TEST_F(Save, EverySaveKeepsTheAccessOfTheFileItReplaces) {
  const auto save = [&](const std::string& name, const std::function<void()>& meanwhile) {
    FileSave one(path(name), 0600, LinkAtPath::refuse);
    if (!one.ok() || !one.write("new", 3)) return false;
    if (meanwhile) meanwhile();
    return one.commit();
  };
  const auto statusOf = [&](const std::string& name) {
    struct stat status {};
    EXPECT_EQ(::stat(path(name).c_str(), &status), 0) << name;
    return status;
  };
  writeText(path("shared.txt"), "old");
  ASSERT_EQ(::chmod(path("shared.txt").c_str(), 0640), 0);
  ASSERT_TRUE(save("shared.txt", nullptr));
  EXPECT_EQ(statusOf("shared.txt").st_mode & 07777, 0640u);
  ASSERT_TRUE(save("shared.txt", [&] { ASSERT_EQ(::chmod(path("shared.txt").c_str(), 0664), 0); }));
  EXPECT_EQ(statusOf("shared.txt").st_mode & 07777, 0664u);
  const mode_t umask = ::umask(022);
  {
    FileSave fresh(path("new.txt"), 0666, LinkAtPath::refuse);
    ASSERT_TRUE(fresh.ok() && fresh.write("new", 3) && fresh.commit());
  }
  ::umask(umask);
  EXPECT_EQ(statusOf("new.txt").st_mode & 07777, 0644u);
  if (::geteuid() != 0) return;
  // The superuser's save of another account's file leaves it that account's.
  ASSERT_EQ(::chown(path("shared.txt").c_str(), 65534, 65534), 0);
  ASSERT_TRUE(save("shared.txt", nullptr));
  EXPECT_EQ(statusOf("shared.txt").st_uid, 65534u);
  EXPECT_EQ(statusOf("shared.txt").st_gid, 65534u);
  EXPECT_EQ(statusOf("shared.txt").st_mode & 07777, 0664u);
  // A group's folder (2775): one member's file, saved by another member (nobody, given the
  // group), stays the group's and readable by it.
  constexpr gid_t kGroup = 47300;
  ASSERT_EQ(::mkdir(path("lab").c_str(), 0775), 0);
  ASSERT_EQ(::chown(path("lab").c_str(), 0, kGroup), 0);
  ASSERT_EQ(::chmod(path("lab").c_str(), 02775), 0);
  writeText(path("lab/study.txt"), "old");
  ASSERT_EQ(::chown(path("lab/study.txt").c_str(), 47301, kGroup), 0);
  ASSERT_EQ(::chmod(path("lab/study.txt").c_str(), 0664), 0);
  const int failures = runChildren(1, [&](int) -> int {
    if (::setgroups(1, &kGroup) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) return 100;
    if (::access(path("lab").c_str(), W_OK | X_OK) != 0) return 77;
    return save("lab/study.txt", nullptr) ? 0 : 1;
  });
  if (failures == 77) GTEST_SKIP() << "the account nobody cannot reach the test's folder";
  ASSERT_EQ(failures, 0);
  EXPECT_EQ(readText(path("lab/study.txt")), "new");
  EXPECT_EQ(statusOf("lab/study.txt").st_uid, 65534u);
  EXPECT_EQ(statusOf("lab/study.txt").st_gid, kGroup);
  EXPECT_EQ(statusOf("lab/study.txt").st_mode & 07777, 0664u);
}

// A commit takes no lock that another account could hold: no flock at all (any account that can
// open the folder could hold one on it, and every save would wait on it). Another process holds
// the folder's flock meanwhile, and the saving process ends at its first flock.
TEST_F(Save, ACommitTakesNoFlockWhileAnotherHoldsTheFolders) {
  writeText(path("file"), "old");
  const int held = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
  const int status = runChildren(1, [&](int) -> int {
    if (!save_steps::endAtCall(SYS_flock)) return 77;
    FileSave one(path("file"), 0600, LinkAtPath::refuse);
    return one.ok() && one.write("new", 3) && one.commit() ? 0 : 1;
  });
  ::close(held);
  if (status == 77) GTEST_SKIP() << "no system-call filter here";
  EXPECT_EQ(status, 0) << "the save took a flock (or failed)";
  EXPECT_EQ(readText(path("file")), "new");
}

// The raw value of a POSIX access list (the kernel's format of system.posix_acl_access): its
// entries, each a tag, permissions and an id, in the kernel's order.
std::string accessList(std::initializer_list<std::array<uint32_t, 3>> entries) {
  std::string value;
  const auto put = [&](uint32_t number, int bytes) {
    for (int i = 0; i < bytes; ++i) value.push_back(static_cast<char>((number >> (8 * i)) & 0xff));
  };
  put(2, 4);  // the format's version
  for (const auto& entry : entries) {
    put(entry[0], 2);
    put(entry[1], 2);
    put(entry[2], 4);
  }
  return value;
}

std::string attributeOf(const std::string& file, const char* name) {
  char value[512];
  const ssize_t length = ::getxattr(file.c_str(), name, value, sizeof value);
  return length < 0 ? std::string("<none>") : std::string(value, static_cast<std::size_t>(length));
}

constexpr uint32_t kNoId = 0xffffffffu;
// user::rw- user:65534:rw- group::r-- mask::rw- other::--- (as `setfacl -m u:65534:rw` on a 0640
// file gives).
const std::string kSharedWithAnother = accessList(
    {{0x01, 6, kNoId}, {0x02, 6, 65534}, {0x04, 4, kNoId}, {0x10, 6, kNoId}, {0x20, 0, kNoId}});

// Every save keeps the replaced file's access list and its users' attributes: the account the
// file was shared with keeps its access, and the group keeps its own entry (read only), whatever
// the mask shows in the mode's group bits. A save that the file system would not let keep them
// is refused below.
TEST_F(Save, AnAccessListAndUserAttributesAreKeptAndTheGroupNotWidened) {
  writeText(path("shared.txt"), "old");
  ASSERT_EQ(::chmod(path("shared.txt").c_str(), 0640), 0);
  if (::setxattr(path("shared.txt").c_str(), "system.posix_acl_access", kSharedWithAnother.data(),
                 kSharedWithAnother.size(), 0) != 0)
    GTEST_SKIP() << "no access lists on this file system: " << std::strerror(errno);
  ASSERT_EQ(::setxattr(path("shared.txt").c_str(), "user.origin", "lab", 3, 0), 0);
  for (int round = 0; round < 2; ++round) {
    FileSave one(path("shared.txt"), 0600, LinkAtPath::refuse);
    ASSERT_TRUE(one.ok() && one.write("new", 3) && one.commit()) << one.error();
    EXPECT_EQ(readText(path("shared.txt")), "new");
    EXPECT_EQ(attributeOf(path("shared.txt"), "system.posix_acl_access"), kSharedWithAnother) << round;
    EXPECT_EQ(attributeOf(path("shared.txt"), "user.origin"), "lab") << round;
    EXPECT_EQ(attributeOf(path("shared.txt"), "user.halvorn.save"), "<none>") << round;
    struct stat status {};
    ASSERT_EQ(::stat(path("shared.txt").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0660u) << "the mode's group bits are the list's mask";
  }
  EXPECT_EQ(names(), std::vector<std::string>{"shared.txt"});
}

// A saver that is not a member of the replaced file's group cannot give the new file that group:
// the new file has the saver's own group instead, and that group is given none of the access the
// old group had (the group's bits, or the access list's entry of the owning group, cleared; the
// accounts the list names keep theirs). Saved by the account nobody, of group nobody.
TEST_F(Save, AGroupTheSaverCannotKeepIsNotGivenItsAccessToAnother) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs the superuser, to save as another account";
  constexpr gid_t kOtherGroup = 47300;
  const std::string named = accessList(
      {{0x01, 6, kNoId}, {0x02, 6, 4242}, {0x04, 6, kNoId}, {0x10, 6, kNoId}, {0x20, 0, kNoId}});
  const std::string namedWithoutGroup = accessList(
      {{0x01, 6, kNoId}, {0x02, 6, 4242}, {0x04, 0, kNoId}, {0x10, 6, kNoId}, {0x20, 0, kNoId}});
  struct Case {
    const char* name;
    mode_t mode;
    std::string list;      // set on the old file (empty: none)
    mode_t expectedMode;
    std::string expectedList;
  };
  const Case cases[] = {
      {"plain.txt", 0660, "", 0600, "<none>"},
      {"readable.txt", 0644, "", 0604, "<none>"},
      {"listed.txt", 0660, named, 0660, namedWithoutGroup},
  };
  ASSERT_EQ(::chown(folder_.c_str(), 65534, 65534), 0);
  for (const Case& c : cases) {
    writeText(path(c.name), "old");
    ASSERT_EQ(::chown(path(c.name).c_str(), 65534, kOtherGroup), 0);
    ASSERT_EQ(::chmod(path(c.name).c_str(), c.mode), 0);
    if (!c.list.empty() &&
        ::setxattr(path(c.name).c_str(), "system.posix_acl_access", c.list.data(), c.list.size(), 0) != 0)
      GTEST_SKIP() << "no access lists on this file system: " << std::strerror(errno);
  }
  const int status = runChildren(1, [&](int) -> int {
    const gid_t own = 65534;
    if (::setgroups(1, &own) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) return 100;
    if (::access(folder_.c_str(), W_OK | X_OK) != 0) return 77;
    for (const Case& c : cases) {
      FileSave save(path(c.name), 0600, LinkAtPath::refuse);
      if (!(save.ok() && save.write("new", 3) && save.commit())) return 1;
    }
    return 0;
  });
  if (status == 77) GTEST_SKIP() << "the account nobody cannot reach the test's folder";
  ASSERT_EQ(status, 0);
  for (const Case& c : cases) {
    struct stat saved {};
    ASSERT_EQ(::stat(path(c.name).c_str(), &saved), 0);
    EXPECT_EQ(readText(path(c.name)), "new") << c.name;
    EXPECT_EQ(saved.st_gid, 65534u) << c.name;
    EXPECT_EQ(saved.st_mode & 07777, c.expectedMode) << c.name << " " << std::oct << saved.st_mode;
    EXPECT_EQ(attributeOf(path(c.name), "system.posix_acl_access"), c.expectedList) << c.name;
  }
}

// A folder's default access list: a new file takes it, and a file that had no access list of its
// own (made before the default list was set) is given none by a save, so that nobody gets more
// access than the old file gave.
TEST_F(Save, AFolderDefaultListGoesToNewFilesOnlyNotToAReplacedFileWithoutOne) {
  writeText(path("before.txt"), "old");
  ASSERT_EQ(::chmod(path("before.txt").c_str(), 0640), 0);
  if (::setxattr(folder_.c_str(), "system.posix_acl_default", kSharedWithAnother.data(), kSharedWithAnother.size(),
                 0) != 0)
    GTEST_SKIP() << "no access lists on this file system: " << std::strerror(errno);
  for (const char* name : {"before.txt", "new.txt"}) {
    FileSave one(path(name), 0600, LinkAtPath::refuse);
    ASSERT_TRUE(one.ok() && one.write("new", 3) && one.commit()) << name << " " << one.error();
  }
  EXPECT_EQ(attributeOf(path("before.txt"), "system.posix_acl_access"), "<none>");
  struct stat status {};
  ASSERT_EQ(::stat(path("before.txt").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0640u);
  EXPECT_NE(attributeOf(path("new.txt"), "system.posix_acl_access"), "<none>");
}

// Where the new file cannot be given what the old one had (here every extended attribute the
// saving process sets is refused, as a file system out of room for them would), the save is
// refused with its reason and the old file, with its attributes, is kept. A file without any
// saves there.
TEST_F(Save, ASaveThatCannotKeepTheAttributesIsRefusedAndTheOldFileKept) {
  writeText(path("tagged.txt"), "old");
  writeText(path("plain.txt"), "old");
  if (::setxattr(path("tagged.txt").c_str(), "user.origin", "lab", 3, 0) != 0)
    GTEST_SKIP() << "no user attributes on this file system: " << std::strerror(errno);
  const int status = runChildren(1, [&](int) -> int {
    if (!save_steps::refuseCall(SYS_fsetxattr, ENOSPC)) return 77;
    FileSave tagged(path("tagged.txt"), 0600, LinkAtPath::refuse);
    if (!tagged.ok() || !tagged.write("new", 3)) return 1;
    if (tagged.commit()) return 2;
    if (tagged.error() != FileSave::kAttributesNotKept) return 3;
    if (std::string(plat::file::failureReason(tagged.error())).find("attributes") == std::string::npos) return 4;
    FileSave plain(path("plain.txt"), 0600, LinkAtPath::refuse);
    return plain.ok() && plain.write("new", 3) && plain.commit() ? 0 : 5;
  });
  if (status == 77) GTEST_SKIP() << "no system-call filter here";
  EXPECT_EQ(status, 0);
  EXPECT_EQ(readText(path("tagged.txt")), "old");
  EXPECT_EQ(attributeOf(path("tagged.txt"), "user.origin"), "lab");
  EXPECT_EQ(readText(path("plain.txt")), "new");
  EXPECT_EQ(names(), (std::vector<std::string>{"plain.txt", "tagged.txt"}));
}

// On a file system without extended attributes the mark of a save's temporary file is one that no
// reader undoes: a leftover read (a backup, an indexer, cat) before the next sweep is still swept.
TEST_F(Save, WithoutExtendedAttributesAReadOfALeftoverLeavesItsMark) {
  const save_steps::ScratchMount ram(path("ram"), "ramfs", "mode=0755");
  if (!ram.mounted()) GTEST_SKIP() << ram.reason();
  writeText(path("ram/file"), "old");
  const Folder folder(path("ram"));
  EXPECT_EQ(save_steps::killAt("synced", [&]() -> int {
              FileSave one(folder, "file", 0600);
              return one.ok() && one.write(std::string(4096, 'n').data(), 4096) && one.commit() ? 0 : 1;
            }),
            save_steps::kKilled);
  std::string leftover;
  DIR* listing = ::opendir(path("ram").c_str());
  while (dirent* entry = listing != nullptr ? ::readdir(listing) : nullptr)
    if (FileSave::isTemporaryName(entry->d_name)) leftover = entry->d_name;
  if (listing != nullptr) ::closedir(listing);
  ASSERT_FALSE(leftover.empty());
  EXPECT_EQ(readText(path("ram/" + leftover)).size(), 4096u);  // a reader of every file
  EXPECT_EQ(FileSave::removeLeftovers(folder), 1);
  EXPECT_EQ(readText(path("ram/file")), "old");
  struct stat status {};
  EXPECT_NE(::stat(path("ram/" + leftover).c_str(), &status), 0);
}

// On a file system that keeps extended attributes (where every save marks its temporary by one),
// a user's file that merely has a temporary's name and the sticky bit (made so, or copied from
// a file system without attributes) is never taken for a leftover.
TEST_F(Save, WithExtendedAttributesTheStickyBitOfAUsersFileIsNoMark) {
  writeText(path("probe"), "");
  if (::setxattr(path("probe").c_str(), "user.probe", "1", 1, 0) != 0)
    GTEST_SKIP() << "no user attributes on this file system: " << std::strerror(errno);
  ASSERT_EQ(::unlink(path("probe").c_str()), 0);
  const std::string name = ".~0123456789abcdef.tmp";
  ASSERT_TRUE(FileSave::isTemporaryName(name));
  writeText(path(name), "the user's own");
  ASSERT_EQ(::chmod(path(name).c_str(), 01644), 0);
  EXPECT_EQ(FileSave::removeLeftovers(Folder(folder_)), 0);
  EXPECT_EQ(readText(path(name)), "the user's own");
}

// Savers of one file, each under the file's lock file: the child saves `content` over "file",
// alone or as one file of a set; 0 when its commit reported the change saved, 1 when refused.
int saveUnderLockFile(const std::string& folderPath, const std::string& content, bool together) {
  const Folder folder(folderPath);
  plat::file::LockFile::Options options;
  options.wait = std::chrono::milliseconds(30000);
  plat::file::LockFile lock(folder, "file.lock", plat::file::LockFile::Exclusive, options);
  if (!lock.held()) return 3;
  auto save = std::make_unique<FileSave>(folder, "file", 0600);
  if (!save->ok() || !save->write(content.data(), content.size())) return 4;
  if (together) {
    plat::file::SaveSet set;
    set.add(std::move(save));
    return set.commit({&lock}) ? 0 : 1;
  }
  return save->commit(&lock) ? 0 : 1;
}

// A child that runs `body` and stops where a save of it reaches one of `steps`.
pid_t startStoppingAt(const char* steps, const std::function<int()>& body) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::alarm(60);
    FileSave::stopAtStepForTests(steps);
    ::_exit(body());
  }
  return pid;
}

bool waitStopped(pid_t pid) {
  int status = 0;
  return ::waitpid(pid, &status, WUNTRACED) == pid && WIFSTOPPED(status);
}

// Lets a stopped child go on to its end; its exit status, or -1.
int finishChild(pid_t pid) {
  for (;;) {
    ::kill(pid, SIGCONT);
    int status = 0;
    if (::waitpid(pid, &status, WUNTRACED) != pid) return -1;
    if (WIFSTOPPED(status)) continue;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
}

// The lock file removed by an operator's tool while one save stands between its last check and
// its rename, a second saver locks a new lock file and reads the same old file: the two commits
// are ordered by the file itself, so the second is refused (the name no longer names the file it
// began from) and no change reported saved is lost. Alone and as a file of a set.
TEST_F(Save, ALockFileRemovedBeforeARenameLosesNoChangeReportedSaved) {
  for (const bool together : {false, true}) {
    SCOPED_TRACE(together ? "a set" : "a save");
    writeText(path("file"), "old");
    const pid_t first = startStoppingAt("checked", [&] { return saveUnderLockFile(folder_, "first", together); });
    ASSERT_GT(first, 0);
    ASSERT_TRUE(waitStopped(first));
    ASSERT_EQ(::unlink(path("file.lock").c_str()), 0);
    // The second stops before its rename, or where it finds the first's commit in its way.
    const pid_t second =
        startStoppingAt("checked|waiting", [&] { return saveUnderLockFile(folder_, "second", together); });
    ASSERT_GT(second, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(second, &status, WUNTRACED), second);
    int secondResult = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (WIFSTOPPED(status)) ::kill(second, SIGCONT);
    const int firstResult = finishChild(first);
    if (WIFSTOPPED(status)) secondResult = finishChild(second);
    const std::string saved = readText(path("file"));
    EXPECT_EQ(firstResult, 0);
    EXPECT_EQ(saved, "first");
    if (secondResult == 0) {
      EXPECT_EQ(saved, "second") << "the second save was reported saved, and lost";
    }
    EXPECT_EQ(secondResult, 1);
    EXPECT_EQ(FileSave::removeLeftovers(Folder(folder_)), 0);
    ::unlink(path("file.lock").c_str());
  }
}

// While a save commits, the byte its savers lock is held on the file at the name: on the file it
// replaces before the rename, on its new file after it. Only an exclusive lock through a
// descriptor open for writing is refused, as a saver's is.
TEST_F(Save, ACommittingSaveHoldsTheCommitLockOfTheFileAtTheName) {
  writeText(path("file"), "old");
  const auto holder = [&]() {
    const int fd = ::open(path("file").c_str(), O_RDWR | O_CLOEXEC);
    struct flock request {};
    request.l_type = F_WRLCK;
    request.l_whence = SEEK_SET;
    request.l_start = FileSave::kCommitLockStart;
    request.l_len = 1;
    const bool free = fd >= 0 && ::fcntl(fd, F_OFD_GETLK, &request) == 0 && request.l_type == F_UNLCK;
    if (fd >= 0) ::close(fd);
    return free ? F_UNLCK : request.l_type;
  };
  for (const char* step : {"checked", "renamed"}) {
    SCOPED_TRACE(step);
    const pid_t saver = startStoppingAt(step, [&] {
      FileSave save(path("file"), 0600, LinkAtPath::refuse);
      return save.ok() && save.write("new", 3) && save.commit() ? 0 : 1;
    });
    ASSERT_GT(saver, 0);
    ASSERT_TRUE(waitStopped(saver));
    EXPECT_EQ(holder(), F_WRLCK);
    EXPECT_EQ(finishChild(saver), 0);
    EXPECT_EQ(holder(), F_UNLCK);
  }
  EXPECT_EQ(readText(path("file")), "new");
}

// What a mere reader can take on the file it reads (a shared lock of any range through a
// descriptor open for reading, a flock of either kind) delays no save: it never waits on it.
// An exclusive lock of the byte, which only an account that may write the file can take, is
// waited for, for a bounded time, and then the save is refused with its reason, the old file
// kept.
TEST_F(Save, AReadersLockNeverDelaysASaveAndAWritersLockRefusesItAfterTheWait) {
  struct Held {
    const char* what;
    int openFlags;
    std::function<bool(int)> take;
    bool refused;
  };
  const auto fcntlLock = [](short type, off_t start, off_t length) {
    return [=](int fd) {
      struct flock request {};
      request.l_type = type;
      request.l_whence = SEEK_SET;
      request.l_start = start;
      request.l_len = length;
      return ::fcntl(fd, F_OFD_SETLK, &request) == 0;
    };
  };
  const std::vector<Held> table = {
      {"a shared lock of the whole file", O_RDONLY, fcntlLock(F_RDLCK, 0, 0), false},
      {"a shared lock of the commit byte", O_RDONLY, fcntlLock(F_RDLCK, FileSave::kCommitLockStart, 1), false},
      {"a shared flock", O_RDONLY, [](int fd) { return ::flock(fd, LOCK_SH | LOCK_NB) == 0; }, false},
      {"an exclusive flock of a reader", O_RDONLY, [](int fd) { return ::flock(fd, LOCK_EX | LOCK_NB) == 0; }, false},
      {"an exclusive lock of the first bytes", O_RDWR, fcntlLock(F_WRLCK, 0, 4), false},
      {"an exclusive lock of the commit byte", O_RDWR, fcntlLock(F_WRLCK, FileSave::kCommitLockStart, 1), true},
      // A process's own lock of the whole file (a script's lockf, by an account the file is
      // shared with for writing) is no save's: passed by, as before the commit lock.
      {"a process's exclusive lock of the whole file", O_RDWR,
       [](int fd) { return ::lockf(fd, F_TLOCK, 0) == 0; }, false},
      {"a process's exclusive lock of the commit byte", O_RDWR,
       [](int fd) {
         struct flock request {};
         request.l_type = F_WRLCK;
         request.l_whence = SEEK_SET;
         request.l_start = FileSave::kCommitLockStart;
         request.l_len = 1;
         return ::fcntl(fd, F_SETLK, &request) == 0;
       },
       false},
  };
  for (const Held& held : table) {
    SCOPED_TRACE(held.what);
    writeText(path("file"), "old");
    const int fd = ::open(path("file").c_str(), held.openFlags | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(held.take(fd));
    int stops = 0;
    const int result = save_steps::runStoppingAt(
        "waiting",
        [&] {
          FileSave save(path("file"), 0600, LinkAtPath::refuse);
          const bool saved = save.ok() && save.write("new", 3) && save.commit();
          return saved ? 0 : save.error() == EBUSY ? 2 : 1;
        },
        [&](int) { return held.refused; }, &stops);
    ::close(fd);
    EXPECT_EQ(result, held.refused ? 2 : 0);
    EXPECT_EQ(stops, held.refused ? 1 : 0) << "stops where the save waited";
    EXPECT_EQ(readText(path("file")), held.refused ? "old" : "new");
  }
  EXPECT_NE(plat::file::refusalReason(EBUSY), nullptr);
}

// The hook that stops a save at a step is the tests' own: an environment variable of that name
// (which any account could set for a program) stops nothing.
TEST_F(Save, NoEnvironmentVariableStopsASave) {
  writeText(path("file"), "old");
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::alarm(60);
    ::setenv("HALVORN_SAVE_STOP_AT", "synced", 1);
    FileSave one(path("file"), 0600, LinkAtPath::refuse);
    ::_exit(one.ok() && one.write("new", 3) && one.commit() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, WUNTRACED), pid);
  if (WIFSTOPPED(status)) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    FAIL() << "the save stopped at the step the environment named";
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(readText(path("file")), "new");
}

}  // namespace
