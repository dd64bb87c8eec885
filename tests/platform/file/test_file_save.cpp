// The one save: a temporary file beside the target, renamed over it; never into the old file.

#include "platform/file/file_save.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "file_fixture.h"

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

// What saves cut short left is removed: a temporary file that no save holds, and the older
// form of the target's own name; a save in progress of another target keeps its file, and
// commits it.
TEST_F(Save, LeftoversAreRemovedAndASaveInProgressIsKept) {
  writeText(path("file"), "old");
  writeText(path("other"), "other");
  writeText(path(".~00000000000000aa.tmp"), "left");
  writeText(path("file.77.00000000000000bb.tmp"), "left by an older version");
  writeText(path("other.77.00000000000000cc.tmp"), "another target's");
  const Folder folder(folder_);
  FileSave inProgress(folder, "other", 0600);
  ASSERT_TRUE(inProgress.ok());
  ASSERT_TRUE(inProgress.write("new other", 9));
  FileSave::removeLeftovers(folder, "file");
  EXPECT_EQ(names(), (std::vector<std::string>{inProgress.temporaryName(), "file", "other",
                                               "other.77.00000000000000cc.tmp"}));
  ASSERT_TRUE(inProgress.commit());
  EXPECT_EQ(readText(path("other")), "new other");
}

}  // namespace
