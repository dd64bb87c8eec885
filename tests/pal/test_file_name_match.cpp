// Names in vendor folders found without regard to case, and sorted folder listings.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pal/file_name_match.h"

namespace fs = std::filesystem;

namespace {

class FileNameMatchTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    m_folder = std::string(HALVORN_TEST_TMP) + "/file_name_match_" + info->name() + "_" + std::to_string(::getpid());
    fs::remove_all(m_folder);
    fs::create_directories(m_folder);
  }
  void TearDown() override { fs::remove_all(m_folder); }

  void touch(const std::string& name) const { std::ofstream(m_folder + "/" + name) << "x"; }

  std::string m_folder;
};

TEST_F(FileNameMatchTest, FindsNamesWithoutRegardToCase)
{
  // Created in an order unlike the name order, so the file system's listing order shows.
  for (const char* name : {"run.DAT", "Run.dat", "RUN.dat", "other.txt", "exact.Run"}) touch(name);
  struct Case {
    const char* asked;
    const char* found;
  };
  const std::vector<Case> cases = {
      {"exact.Run", "exact.Run"},  // present under its own name: kept
      {"run.dat", "RUN.dat"},      // missing: the first of the matches in name order
      {"OTHER.TXT", "other.txt"},
      {"missing.dat", "missing.dat"},  // no match: unchanged
      {"run.da", "run.da"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PAL::findFileNoCase(m_folder + "/" + c.asked), m_folder + "/" + c.found) << c.asked;
  }
}

TEST_F(FileNameMatchTest, UnlistableFolderAndBareNamesKeepTheirText)
{
  const std::string inMissingFolder = m_folder + "/none/File.dat";
  EXPECT_EQ(PAL::findFileNoCase(inMissingFolder), inMissingFolder);
  touch("Bare.DAT");
  const std::string previous = fs::current_path().string();
  fs::current_path(m_folder);
  const std::string found = PAL::findFileNoCase("bare.dat");
  fs::current_path(previous);
  EXPECT_EQ(found, "Bare.DAT");
}

TEST_F(FileNameMatchTest, ListingIsSortedWithoutDotEntries)
{
  for (const char* name : {"b", "A", "a", "C"}) touch(name);
  fs::create_directory(m_folder + "/sub");
  EXPECT_EQ(PAL::sortedFolderNames(m_folder), (std::vector<std::string>{"A", "C", "a", "b", "sub"}));
  EXPECT_TRUE(PAL::sortedFolderNames(m_folder + "/none").empty());
}

}  // namespace

// A '\' is an ordinary byte of a name: a folder "back\slash" (and its files, in any case) is
// found as it is, never taken for the folders "back" and "slash".
TEST_F(FileNameMatchTest, ABackslashIsPartOfAName)
{
  fs::create_directories(m_folder + "/back\\slash/PData");
  fs::create_directories(m_folder + "/back/slash");
  touch("back\\slash/PData/1R");
  touch("a\\b.txt");
  struct Case {
    const char* asked;
    const char* found;
  };
  const std::vector<Case> cases = {
      {"back\\slash/pdata/1r", "back\\slash/PData/1R"},
      {"BACK\\SLASH/PDATA", "back\\slash/PData"},
      {"A\\B.TXT", "a\\b.txt"},
      {"back\\slash/missing\\1", "back\\slash/missing\\1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PAL::resolvePathNoCase(m_folder + "/" + c.asked), m_folder + "/" + c.found) << c.asked;
  }
  EXPECT_EQ(PAL::findFileNoCase(m_folder + "/A\\B.TXT"), m_folder + "/a\\b.txt");
}
