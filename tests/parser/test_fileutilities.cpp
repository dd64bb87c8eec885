#include <gtest/gtest.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <chrono>
#include <string>
#include <vector>

#include "core/pv_errs.h"
#include "config/pv_fileutilities.h"
#include "config/pv_parvexoptions.h"
#include "temp_folder.h"

namespace {

using halvorn::pv_errs;
using halvorn::pv_fileutilities;

TEST(FileUtilities, StripLastFolder) {
  struct Case {
    const char* path;
    const char* stripped;
  } cases[] = {
      {"C:\\inetpub/parvex\\config/parvex.dat", "C:\\inetpub/parvex\\config"},
      {"a/b\\c", "a/b"},
      {"a\\b/c", "a\\b"},
      {"parvex.dat", ""},
      {"/parvex.dat", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(pv_fileutilities::stripLastFolder(c.path), c.stripped) << c.path;
}

TEST(FileUtilities, ListingByPatternInNameOrder) {
  halvorn_test::TempFolder folder;
  for (const char* name : {"b.dat", "a.dat", "C.DAT", "notes.txt", "noext"}) folder.write(name, "x");
  ::mkdir(folder.file("sub.dat").c_str(), 0700);

  pv_fileutilities utilities;
  struct Case {
    const char* pattern;
    std::vector<std::string> names;
  } cases[] = {
      {"*.dat", {"C.DAT", "a.dat", "b.dat", "sub.dat"}},
      {"?.dat", {"C.DAT", "a.dat", "b.dat"}},
      {"*.*", {".", "..", "C.DAT", "a.dat", "b.dat", "noext", "notes.txt", "sub.dat"}},
      {"*.xml", {}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(utilities.findOpen(folder.path(), c.pattern));
    std::vector<std::string> names;
    std::string name;
    for (int guard = 0; guard < 100 && utilities.findNext(name); ++guard) names.push_back(name);
    utilities.findClose();
    EXPECT_EQ(names, c.names) << c.pattern;
  }
  ASSERT_TRUE(utilities.findOpen(folder.path() + "/missing", "*"));
  std::string name;
  EXPECT_FALSE(utilities.findNext(name));
}

TEST(FileUtilities, ExistenceAndFolders) {
  halvorn_test::TempFolder folder;
  const std::string file = folder.write("x.dat", "x");
  pv_fileutilities utilities;
  EXPECT_TRUE(pv_fileutilities::doesFileExist(file.c_str()));
  EXPECT_TRUE(pv_fileutilities::doesFileExist(folder.path().c_str()));
  EXPECT_FALSE(pv_fileutilities::doesFileExist(folder.file("y.dat").c_str()));
  EXPECT_FALSE(pv_fileutilities::doesFileExist(nullptr));
  EXPECT_TRUE(utilities.isDirectory(folder.path().c_str()));
  EXPECT_FALSE(utilities.isDirectory(file.c_str()));
}

TEST(FileUtilities, ModificationTimeIsThatOfStat) {
  halvorn_test::TempFolder folder;
  const std::string file = folder.write("x.dat", "x");
  const struct utimbuf times{1500000000, 1600000123};
  ASSERT_EQ(::utime(file.c_str(), &times), 0);
  struct stat status;
  ASSERT_EQ(::stat(file.c_str(), &status), 0);
  pv_errs errs;
  EXPECT_EQ(pv_fileutilities::getLastModificationTime(file.c_str(), &errs), status.st_mtime);
  EXPECT_EQ(pv_fileutilities::getLastModificationTime(file.c_str(), &errs), 1600000123);
  EXPECT_EQ(errs.getNumberOfErrors(), 0);

  EXPECT_EQ(pv_fileutilities::getLastModificationTime(folder.file("missing").c_str(), &errs), 0);
  EXPECT_EQ(errs.getLastError(), 258);
  EXPECT_EQ(errs.getLastErrorString().rfind("Failed to stat '" + folder.file("missing") + "'. OS returned", 0), 0u);
  EXPECT_EQ(pv_fileutilities::getLastModificationTime(folder.file("missing").c_str(), nullptr), 0);
}

TEST(FileUtilities, FindParvexDat) {
  halvorn_test::TempFolder folder;
  const std::string file = folder.write("parvex.dat", "x");
  pv_errs errs;
  EXPECT_EQ(pv_fileutilities::findParvexDat(file.c_str(), &errs, 10), file);
  EXPECT_EQ(errs.getNumberOfErrors(), 0);

  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(pv_fileutilities::findParvexDat(folder.file("missing.dat").c_str(), &errs, 1), "");
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  EXPECT_EQ(errs.getLastError(), 1537);
}

// Access rights map onto owner, group and mode bits: the user group gets the object with full
// rights, folders pass the group on; each failing step is named by the result.
TEST(FileUtilities, SetAccessRightsGrantsTheUserGroup) {
  halvorn_test::TempFolder folder;
  const std::string file = folder.write("granted.dat", "x");
  ASSERT_EQ(::chmod(file.c_str(), 0400), 0);
  ASSERT_EQ(::chmod(folder.path().c_str(), 0700), 0);
  const struct group* own = ::getgrgid(::getegid());
  ASSERT_NE(own, nullptr);
  halvorn::pv_parvexoptions options;
  options.setNTIUserGroup(own->gr_name);

  pv_fileutilities utils;
  EXPECT_EQ(utils.setAccessRights(file.c_str(), false, false, true, options), halvorn::SAR_SUCCESS);
  EXPECT_EQ(utils.getSARExtendedErrorCode(), 0u);
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0660u);
  EXPECT_EQ(info.st_gid, own->gr_gid);

  EXPECT_EQ(utils.setAccessRights(folder.path().c_str(), false, false, true, options), halvorn::SAR_SUCCESS);
  ASSERT_EQ(::stat(folder.path().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 02770u);
}

TEST(FileUtilities, SetAccessRightsNamesTheFailingStep) {
  halvorn_test::TempFolder folder;
  const std::string file = folder.write("kept.dat", "x");
  halvorn::pv_parvexoptions options;
  options.setNTIUserGroup("no-such-group-for-parvex-tests");

  pv_fileutilities utils;
  EXPECT_EQ(utils.setAccessRights(file.c_str(), false, false, true, options), halvorn::SAR_BUILD_ACCESS_LIST);
  EXPECT_NE(utils.getSARExtendedErrorCode(), 0u);

  EXPECT_GE(utils.setAccessRights(folder.file("missing.dat").c_str(), false, false, true, options), halvorn::SAR_CHMOD);
  EXPECT_EQ(utils.getSARExtendedErrorCode(), static_cast<uint32_t>(ENOENT));

  // A named kernel object has only the first step here.
  EXPECT_EQ(utils.setAccessRights(file.c_str(), false, false, false, options), halvorn::SAR_SUCCESS);
  EXPECT_EQ(utils.getSARExtendedErrorCode(), 0u);
}

// A symbolic link at the name is never followed: the file it names keeps its mode and group.
TEST(FileUtilities, SetAccessRightsNeverPassesThroughALink) {
  halvorn_test::TempFolder folder;
  const std::string other = folder.write("other.dat", "x");
  ASSERT_EQ(::chmod(other.c_str(), 0400), 0);
  ASSERT_EQ(::symlink(other.c_str(), folder.file("link.dat").c_str()), 0);
  halvorn::pv_parvexoptions options;
  pv_fileutilities utils;
  EXPECT_EQ(utils.setAccessRights(folder.file("link.dat").c_str(), false, false, true, options),
            halvorn::SAR_GET_ACCESS_LIST);
  EXPECT_EQ(utils.getSARExtendedErrorCode(), static_cast<uint32_t>(ELOOP));
  struct stat info {};
  ASSERT_EQ(::stat(other.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0400u);
}

}  // namespace
