// Path status, normal forms, recursive searches and listings by extension.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "aida/format_id.h"
#include "aida/std_file_helper.h"
#include "zirido_test_support.h"

using namespace ZDAL::AIDA;

namespace {

// Checks path status codes, normal forms and recursive directory walks against real files in a
// temporary folder held by the fixture. Tests build a tree with makeDirectory and makeFile,
// parents before children, since each mkdir makes one level and its result is not checked. They
// then pass paths below m_folder to the helpers and compare return values, out-parameters and
// filled containers.
class FileHelpers : public ::testing::Test {
protected:
  void makeDirectory(const std::string& name) const { ::mkdir(m_folder.File(name).c_str(), 0700); }
  void makeFile(const std::string& name, mode_t mode = 0644) const
  {
    // The temporary stream is closed at the end of this statement, so the byte is written before
    // chmod can take away write permission. Setting the mode afterwards also keeps the umask from
    // altering it.
    std::ofstream(m_folder.File(name)) << "x";
    ::chmod(m_folder.File(name).c_str(), mode);
  }
  // A path of the folder, '/' alone separating (a '\\' is part of a name).
  std::string inside(const std::string& name) const { return m_folder.File(name); }

  zirido_test::TempFolder m_folder;
};

TEST_F(FileHelpers, NormalForms)
{
  // Exactly one trailing slash is dropped, so "a//" keeps one, and a lone "/" stays as the root.
  // Blanks, tabs and backslashes belong to the name and survive.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/data/run/", "/data/run"}, {"a/b/c", "a/b/c"},  {"/", "/"},           {"", ""},
      {"run \t", "run \t"},       {" lead/", " lead"}, {"a\\b\\", "a\\b\\"}, {"a//", "a/"}};
  for (const auto& [text, normal] : cases) EXPECT_EQ(NormalizePath(text), normal) << text;
}

TEST_F(FileHelpers, PathStatus)
{
  makeDirectory("Run");
  makeFile("plain.dat");
  makeFile("readonly.dat", 0444);
  makeFile("unreadable.dat", 0200);
  // Expected codes: 1 directory, 2 readable and writable file, 3 nothing there, 4 not readable, 5
  // readable but not writable, -1 neither file nor directory, such as a device. Letter case does
  // not matter, so "PLAIN.DAT" finds plain.dat.
  const std::vector<std::pair<std::string, int>> cases = {
      {m_folder.File("Run") + "/", 1},   {inside("RUN/"), 1},          {inside("RUN"), 1},
      {inside("Run") + "\\", 3},  // "Run\\" is another name
      {inside("run ") , 3},         // and so is "run "
      {m_folder.File("missing"), 3},     {m_folder.File("plain.dat/x"), 3},
      {m_folder.File("PLAIN.DAT"), 2},   {m_folder.File("readonly.dat"), 5}, {m_folder.File("unreadable.dat"), 4},
      {"/dev/null", -1},
  };
  for (const auto& [path, status] : cases) EXPECT_EQ(GetPathStatus(path), status) << path;
}

TEST_F(FileHelpers, LocksOfOtherOpenFiles)
{
  makeFile("locked.dat");
  // A foreign write lock makes the file count as unreadable (4), a read lock only as not writable
  // (5). The open flags follow the lock type, because fcntl grants a write lock only on a
  // descriptor open for writing.
  const struct {
    short lockType;
    int openFlags;
    int status;
  } cases[] = {{F_WRLCK, O_RDWR, 4}, {F_RDLCK, O_RDONLY, 5}};
  for (const auto& c : cases) {
    const int fd = ::open(m_folder.File("locked.dat").c_str(), c.openFlags);
    ASSERT_GE(fd, 0);
    // Zero initialisation matters: l_start and l_len of 0 cover the whole file, and l_pid must be
    // 0 for this kind of lock.
    struct flock lock {};
    lock.l_type = c.lockType;
    lock.l_whence = SEEK_SET;
    // An open-file-description lock belongs to this open of the file, not to the process. A
    // classic F_SETLK lock would not conflict with a check made by the same process, so the test
    // would see nothing.
    ASSERT_EQ(::fcntl(fd, F_OFD_SETLK, &lock), 0);
    EXPECT_EQ(GetPathStatus(m_folder.File("locked.dat")), c.status);
    ::close(fd);
  }
  // Closing the only descriptor released each lock, so the file is plainly accessible again.
  EXPECT_EQ(GetPathStatus(m_folder.File("locked.dat")), 2);
}

TEST_F(FileHelpers, SearchesAndOrders)
{
  for (const char* dir : {"top", "top/1", "top/2", "top/10", "top/10/deep"}) makeDirectory(dir);
  for (const char* file : {"top/1/fid", "top/2/FID", "top/10/fid", "top/10/deep/other", "top/A.DLL", "top/A.DLLX",
                           "top/b.dll", "top/c.txt"}) {
    makeFile(file);
  }
  ::symlink(m_folder.File("top").c_str(), m_folder.File("top/10/deep/loop").c_str());

  EXPECT_TRUE(FindFileRecursive(inside("top"), "FID"));
  EXPECT_FALSE(FindFileRecursive(inside("top"), "absent"));
  EXPECT_FALSE(FindFileRecursive(inside("missing"), "fid"));

  std::set<std::string, NumericLastComponentLess> numeric;
  // The symlink top/10/deep/loop leads back to top. Following it would add paths such as
  // top/10/deep/loop/1, so the exact comparison below also proves that links are not walked. The
  // trailing slash of the start must not show up doubled in the results.
  GetPathOf(numeric, inside("top") + "/", "fid");
  EXPECT_EQ(std::vector<std::string>(numeric.begin(), numeric.end()),
            (std::vector<std::string>{inside("top/1"), inside("top/2"), inside("top/10")}));
  // Plain text order puts "10" before "2", whereas the comparator above orders 1, 2, 10.
  std::set<std::string> text;
  GetPathOf(text, inside("top"), "fid");
  EXPECT_EQ(std::vector<std::string>(text.begin(), text.end()),
            (std::vector<std::string>{inside("top/1"), inside("top/10"), inside("top/2")}));

  // The old entry must vanish: the search replaces the vector's content rather than appending to
  // it.
  std::vector<std::string> libraries = {"old"};
  FindFilesWithExtension(libraries, inside("top"), "dll");
  EXPECT_EQ(libraries, (std::vector<std::string>{inside("top/A.DLL"), inside("top/b.dll")}));

  std::string path = "unchanged";
  EXPECT_EQ(FormatIdFromDirectoryTree(path, inside("top")), 1);
  EXPECT_EQ(path, "unchanged");
  makeFile("top/analysis.baf");
  // The fid files are still in the tree, yet the analysis file now decides the id, and only then
  // is the path written.
  EXPECT_EQ(FormatIdFromDirectoryTree(path, inside("top")), 16);
  EXPECT_EQ(path, inside("top/analysis.baf"));
}

// A NUL byte ends the text the system sees, so each level of a walk over such a path would
// list the same directory again: the path names nothing, and the walks end at once.
TEST_F(FileHelpers, PathWithNulNamesNothing)
{
  for (const char* dir : {"top", "top/sub", "top/sub/inner"}) makeDirectory(dir);
  makeFile("top/sub/inner/fid");
  makeFile("top/analysis.baf");
  // The lengths are explicit because a string built from a literal alone would stop at the NUL.
  // Cut at that byte, both texts name the existing folder top, so a helper that passed them on
  // unchecked would find the files made above.
  const std::vector<std::string> paths = {inside("top") + std::string("\0", 1),
                                          inside("top") + std::string("\0\\sub", 5)};
  for (const std::string& path : paths) {
    EXPECT_EQ(GetPathStatus(path), -1);
    EXPECT_FALSE(FindFileRecursive(path, "fid"));
    std::set<std::string> found;
    GetPathOf(found, path, "fid");
    EXPECT_TRUE(found.empty());
    std::string named = path;
    EXPECT_EQ(FormatIdFromPath(named), -1);
    std::string untouched = "unchanged";
    EXPECT_EQ(FormatIdFromDirectoryTree(untouched, path), -1);
    EXPECT_EQ(untouched, "unchanged");
  }
}

// A walk goes 64 levels below its start and no deeper.
TEST_F(FileHelpers, WalksStopAtTheirDepthLimit)
{
  const struct {
    int depth;
    bool found;
  } cases[] = {{64, true}, {65, false}};
  for (const auto& entry : cases) {
    // Each depth gets its own start directory, d64 or d65, so the two chains cannot mix.
    const std::string top = "d" + std::to_string(entry.depth);
    std::string relative = top;
    makeDirectory(relative);
    for (int level = 0; level < entry.depth; ++level) {
      relative += "/n";
      makeDirectory(relative);
    }
    makeFile(relative + "/fid");
    EXPECT_EQ(FindFileRecursive(inside(top), "fid"), entry.found) << entry.depth;
    std::set<std::string> found;
    GetPathOf(found, inside(top), "fid");
    EXPECT_EQ(found.size(), entry.found ? 1u : 0u) << entry.depth;
  }
}

}  // namespace
