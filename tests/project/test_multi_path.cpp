// The multi-path of a data file: recording, resolving after a move, rebasing, and its
// XML element.

#include <sstream>

#include "eng/multi_path.h"
#include "project_test_support.h"
#include "xml_utils/writer.h"

using raxoeng::MultiPath;
using namespace projecttest;

namespace {

class MultiPathTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    mkdir(m_folder.file("home").c_str(), 0700);
    mkdir(m_folder.file("home/data").c_str(), 0700);
    writeDataFile(m_folder.file("home/data/run.txt"));
  }

  TempFolder m_folder;
};

TEST_F(MultiPathTest, RecordsRelativeAndFullPaths)
{
  MultiPath path;
  path.assign(posixPath(m_folder.file("home/data/run.txt")), posixPath(m_folder.file("home")));
  EXPECT_EQ(path.relativePath().text(), L"data/run.txt");
  EXPECT_EQ(path.fullPath().text(), PAL::fromUtf8(m_folder.file("home/data/run.txt")));
  EXPECT_EQ(path.resolvedPath(), path.fullPath());
  EXPECT_FALSE(path.isFullEmpty());
  EXPECT_FALSE(path.isResolvedEmpty());
}

TEST_F(MultiPathTest, ARelativeDataPathIsMadeAbsoluteAgainstTheCurrentFolder)
{
  // The ".." is resolved by the file system, so "sub" is a folder that exists.
  mkdir(m_folder.file("home/sub").c_str(), 0700);
  char before[4096];
  ASSERT_NE(::getcwd(before, sizeof(before)), nullptr);
  ASSERT_EQ(::chdir(m_folder.file("home").c_str()), 0);
  MultiPath path;
  path.assign(posixPath("sub/../x.raw"), PAL::FilePath(PAL::FilePath::kNameSpacePosix));
  PAL::FilePath expected = PAL::FilePath::currentDirectory();
  ASSERT_EQ(::chdir(before), 0);
  expected.append(L"x.raw", PAL::FilePath::kNameSpacePosix);
  EXPECT_EQ(path.fullPath(), expected);
  EXPECT_TRUE(path.relativePath().isEmpty());
  EXPECT_EQ(path.resolvedPath(), expected);  // used whether it exists or not
}

TEST_F(MultiPathTest, AFolderMovedWithItsDataResolvesThroughTheRelativePath)
{
  MultiPath path;
  path.assign(posixPath(m_folder.file("home/data/run.txt")), posixPath(m_folder.file("home")));
  ASSERT_EQ(std::rename(m_folder.file("home").c_str(), m_folder.file("moved").c_str()), 0);
  path.resolve(posixPath(m_folder.file("moved")));
  EXPECT_EQ(path.resolvedPath().text(), PAL::fromUtf8(m_folder.file("moved/data/run.txt")));
  EXPECT_EQ(path.fullPath().text(), PAL::fromUtf8(m_folder.file("home/data/run.txt")));

  // Without the data beside it, the recorded full path is used even though it is gone.
  path.resolve(posixPath(m_folder.file("empty")));
  EXPECT_EQ(path.resolvedPath().text(), PAL::fromUtf8(m_folder.file("home/data/run.txt")));
}

TEST_F(MultiPathTest, ADataFileOnAnotherRootHasNoRelativePath)
{
  MultiPath path;
  path.assign(PAL::FilePath(L"D:\\runs\\x.raw", PAL::FilePath::kNameSpaceWindows), posixPath(m_folder.path()));
  EXPECT_TRUE(path.relativePath().isEmpty());
  EXPECT_EQ(path.resolvedPath().text(), L"D:\\runs\\x.raw");
}

TEST_F(MultiPathTest, RebaseRecomputesTheRelativePath)
{
  MultiPath path;
  path.assign(posixPath(m_folder.file("home/data/run.txt")), posixPath(m_folder.file("home")));
  path.rebase(posixPath(m_folder.path()));
  EXPECT_EQ(path.relativePath().text(), L"home/data/run.txt");
  EXPECT_EQ(path.resolvedPath().text(), PAL::fromUtf8(m_folder.file("home/data/run.txt")));
}

TEST_F(MultiPathTest, PathElement)
{
  MultiPath path;
  path.assign(posixPath(m_folder.file("home/data/run.txt")), posixPath(m_folder.file("home")));
  std::ostringstream out;
  {
    xmlu::XmlWriter writer(out);
    path.writeXml(writer);
  }
  const std::string expected = "<path>\n\t<relativeWin>data/run.txt</relativeWin>\n\t<fullWin alt=\"\">" +
                               m_folder.file("home/data/run.txt") + "</fullWin>\n</path>\n";
  EXPECT_EQ(out.str().substr(out.str().find("<path>")), expected);
}

TEST(StoredPathTest, TextsOfThePathElement)
{
  EXPECT_EQ(raxoeng::storedRelativePath(L"data\\run.txt").text(), L"data/run.txt");
  EXPECT_EQ(raxoeng::storedRelativePath(L" data/run.txt\n").nameSpace(), PAL::FilePath::kNameSpacePosix);
  EXPECT_TRUE(raxoeng::storedRelativePath(L"").isEmpty());
  EXPECT_EQ(raxoeng::storedFullPath(L"/srv/run.txt").nameSpace(), PAL::FilePath::kNameSpacePosix);
  EXPECT_EQ(raxoeng::storedFullPath(L"C:\\runs\\x.raw").nameSpace(), PAL::FilePath::kNameSpaceWindows);
  EXPECT_EQ(raxoeng::storedFullPath(L"\\\\host\\share\\x.raw").hasHost(), true);
  EXPECT_TRUE(raxoeng::storedNetworkPath(L"").isEmpty());
}

}  // namespace
