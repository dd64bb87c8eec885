// The one save on the file systems that users and operators have beside a disk's: a ramfs,
// which keeps no extended attributes, and an overlay whose lower layer holds the files (a
// container's image, a live system). Each saves, and a save ended at any step leaves nothing
// that the next sweep does not remove.

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../file/file_fixture.h"
#include "platform/file/file_save.h"
#include "save_steps.h"

namespace {

using plat::file::FileSave;
using plat::file::Folder;
using plat::file::LinkAtPath;
using save_steps::ScratchMount;

class SaveFileSystems : public FilePrimitives {
 protected:
  static std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> found;
    DIR* listing = ::opendir(folder.c_str());
    while (dirent* entry = listing != nullptr ? ::readdir(listing) : nullptr) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") found.push_back(name);
    }
    if (listing != nullptr) ::closedir(listing);
    std::sort(found.begin(), found.end());
    return found;
  }
};

// A ramfs keeps no extended attributes: a save's temporary file bears its mark in its time of
// last access, so a save ended at any step of its commit leaves one whole file, and the next
// sweep removes what it left.
TEST_F(SaveFileSystems, OnARamfsASaveEndedAtAnyStepLeavesNothingBehind) {
  const ScratchMount ramfs(path("ramfs"), "ramfs", "mode=0755");
  if (!ramfs.mounted()) GTEST_SKIP() << ramfs.reason();
  const std::string before(100000, 'o');
  const std::string after(150000, 'n');
  for (const std::string& step : save_steps::commitSteps()) {
    writeText(ramfs.path() + "/peaks.rxa", before);
    const int status = save_steps::killAt(step, [&] {
      FileSave save(ramfs.path() + "/peaks.rxa", 0600, LinkAtPath::refuse);
      return save.ok() && save.write(after.data(), after.size()) && save.commit() ? 0 : 1;
    });
    EXPECT_EQ(status, save_steps::kKilled) << step;
    FileSave::removeLeftovers(Folder(ramfs.path()));
    EXPECT_EQ(namesIn(ramfs.path()), std::vector<std::string>{"peaks.rxa"}) << "ended at " << step;
    const std::string now = readText(ramfs.path() + "/peaks.rxa");
    EXPECT_TRUE(now == before || now == after) << "ended at " << step << ": " << now.size() << " bytes";
  }
  // A user's file of a temporary's name is not one: the sweep leaves it.
  writeText(ramfs.path() + "/.~0123456789abcdef.tmp", "a user's own file");
  EXPECT_EQ(FileSave::removeLeftovers(Folder(ramfs.path())), 0);
  EXPECT_EQ(readText(ramfs.path() + "/.~0123456789abcdef.tmp"), "a user's own file");
  // And a save there commits, leaving the saved file's times as a save leaves them.
  FileSave save(ramfs.path() + "/peaks.rxa", 0600, LinkAtPath::refuse);
  ASSERT_TRUE(save.ok());
  ASSERT_TRUE(save.write("last", 4));
  ASSERT_TRUE(save.commit()) << save.error();
  struct stat saved {};
  ASSERT_EQ(::stat((ramfs.path() + "/peaks.rxa").c_str(), &saved), 0);
  EXPECT_GT(saved.st_atim.tv_sec, 1);
}

// The files of an overlay's lower layer (a container's image) are saved at their first save,
// each, and again; the lower layer keeps its own.
TEST_F(SaveFileSystems, AFileOfAnOverlaysLowerLayerIsSavedAtItsFirstSave) {
  for (const char* part : {"lower", "upper", "work"}) ASSERT_EQ(::mkdir(path(part).c_str(), 0755), 0);
  const std::vector<std::string> files = {"parvex.dat", "user.xml", "study.rxp"};
  for (const std::string& file : files) writeText(path("lower/" + file), "from the image: " + file);
  const ScratchMount overlay(path("merged"), "overlay",
                             "lowerdir=" + path("lower") + ",upperdir=" + path("upper") + ",workdir=" + path("work"),
                             "overlay");
  if (!overlay.mounted()) GTEST_SKIP() << overlay.reason();
  for (int round = 0; round < 2; ++round) {
    for (const std::string& file : files) {
      const std::string text = "saved " + std::to_string(round) + ": " + file;
      FileSave save(overlay.path() + "/" + file, 0600, LinkAtPath::refuse);
      ASSERT_TRUE(save.ok()) << file;
      save.keepAccessOfReplaced();
      ASSERT_TRUE(save.write(text.data(), text.size()));
      EXPECT_TRUE(save.commit()) << file << " (round " << round << "): " << save.error();
      EXPECT_EQ(readText(overlay.path() + "/" + file), text);
    }
  }
  EXPECT_EQ(namesIn(overlay.path()), (std::vector<std::string>{"parvex.dat", "study.rxp", "user.xml"}));
  EXPECT_EQ(readText(path("lower/user.xml")), "from the image: user.xml");
}

}  // namespace
