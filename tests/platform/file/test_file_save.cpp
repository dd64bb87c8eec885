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

// The temporary file of a save is told by its name, that of another target or another file is
// not: what a save cut short leaves beside its target can be found and removed.
TEST_F(Save, ItsTemporaryFileIsToldByItsName) {
  writeText(path("file"), "old");
  FileSave save(path("file"), 0600, LinkAtPath::refuse);
  ASSERT_TRUE(save.ok());
  const std::vector<std::string> present = names();
  ASSERT_EQ(present.size(), 2u);
  const std::string temporary = present[0] == "file" ? present[1] : present[0];
  EXPECT_TRUE(FileSave::isTemporaryNameOf(temporary, "file")) << temporary;
  EXPECT_FALSE(FileSave::isTemporaryNameOf(temporary, "fil"));
  EXPECT_FALSE(FileSave::isTemporaryNameOf(temporary, "file.1"));
  for (const char* other : {"file", "file.tmp", "file.12.tmp", "file.12.0123456789abcdef0.tmp",
                            "file.x2.0123456789abcdef.tmp", "file..0123456789abcdef.tmp",
                            "file.12.0123456789ABCDEF.tmp", ".file.0123456789abcdef.tmp"})
    EXPECT_FALSE(FileSave::isTemporaryNameOf(other, "file")) << other;
  EXPECT_TRUE(FileSave::isTemporaryNameOf("file.12.0123456789abcdef.tmp", "file"));
}

}  // namespace
