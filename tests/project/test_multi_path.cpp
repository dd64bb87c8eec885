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
  EXPECT_EQ(raxoeng::storedRelativePath(L"data\\run.txt", L"C:\\runs\\data\\run.txt").text(), L"data/run.txt");
  EXPECT_EQ(raxoeng::storedRelativePath(L"data\\run.txt", L"").text(), L"data/run.txt");
  EXPECT_EQ(raxoeng::storedRelativePath(L"data/run.txt", L"/srv/data/run.txt").nameSpace(), PAL::FilePath::kNameSpacePosix);
  EXPECT_TRUE(raxoeng::storedRelativePath(L"", L"/srv/run.txt").isEmpty());
  EXPECT_EQ(raxoeng::storedFullPath(L"/srv/run.txt").nameSpace(), PAL::FilePath::kNameSpacePosix);
  EXPECT_EQ(raxoeng::storedFullPath(L"C:\\runs\\x.raw").nameSpace(), PAL::FilePath::kNameSpaceWindows);
  EXPECT_EQ(raxoeng::storedFullPath(L"\\\\host\\share\\x.raw").hasHost(), true);
  EXPECT_EQ(raxoeng::storedFullPath(L"//host/share/x.raw").hasHost(), true);
  EXPECT_TRUE(raxoeng::storedNetworkPath(L"").isEmpty());
}

// In a path of this machine a "\\" is a byte of a name; only a path recorded on Windows (a
// drive, a host) is read with "\\" as a separator.
TEST(StoredPathTest, ABackslashSeparatesOnlyInAPathRecordedOnWindows)
{
  const PAL::FilePath relative = raxoeng::storedRelativePath(L"back\\slash.txt", L"/srv/back\\slash.txt");
  EXPECT_EQ(relative.segmentCount(), 1u);
  EXPECT_EQ(relative.text(), L"back\\slash.txt");
  const PAL::FilePath full = raxoeng::storedFullPath(L"/srv/tax\\one/run.txt");
  EXPECT_EQ(full.nameSpace(), PAL::FilePath::kNameSpacePosix);
  EXPECT_EQ(full.text(), L"/srv/tax\\one/run.txt");
  EXPECT_EQ(raxoeng::storedRelativePath(L"tax\\one\\run.txt", L"D:\\srv\\tax\\one\\run.txt").segmentCount(), 3u);
}

// The instruction names exactly the forms whose text may not read back as the name; a path
// whose texts read back gets none, so its element is written as before. Where a reader of the
// instruction's first form would trim the bytes or split them at "\\", the second form is
// written, which such readers refuse.
TEST(StoredPathTest, TheBytesAreWrittenForEveryFormThatMayNotReadBack)
{
  struct Case {
    std::wstring relative, full, network;
    std::wstring expected;
  };
  const std::wstring u = L"\U0000FFFE";
  const Case cases[] = {
      {L"data/run.txt", L"/srv/data/run.txt", L"", L""},
      {L"d/caf\u00E9 \u00E0.txt", L"/srv/d/caf\u00E9 \u00E0.txt", L"", L""},
      {L"d/run\n.txt", L"/srv/d/run\n.txt", L"", L""},
      {L"d/run\t.txt", L"/srv/d/run\t.txt", L"", L""},
      {L"d\\run.txt", L"C:\\srv\\d\\run.txt", L"\\\\host\\c\\srv\\d\\run.txt", L""},
      {L"run\r.txt", L"/s/run\r.txt", L"", L"relativeWin=\"run%0D.txt\" fullWin=\"/s/run%0D.txt\""},
      {L"a\x01.txt", L"/s/a\x01.txt", L"", L"relativeWin=\"a%01.txt\" fullWin=\"/s/a%01.txt\""},
      {L"a\x1B.txt", L"/s/a\x1B.txt", L"", L"relativeWin=\"a%1B.txt\" fullWin=\"/s/a%1B.txt\""},
      {L"a" + u, L"/s/a" + u, L"", L"relativeWin=\"a%EF%BF%BE\" fullWin=\"/s/a%EF%BF%BE\""},
      {L"back\\slash", L"/s/back\\slash", L"", L"version=\"2\" relativeWin=\"back%5Cslash\" fullWin=\"/s/back%5Cslash\""},
      {L" run.txt", L"/s/ run.txt", L"", L"version=\"2\" relativeWin=\"%20run.txt\""},
      {L"run.txt\t", L"/s/run.txt\t", L"", L"version=\"2\" relativeWin=\"run.txt%09\" fullWin=\"/s/run.txt%09\""},
      {L"", L"/s/r.txt", L"\\\\h\\s\\r\t.txt", L"alt=\"%5C%5Ch%5Cs%5Cr%09.txt\""},
      // Bytes that are no UTF-8 read right by every reader of the instruction: its first form;
      // with a blank at an end, which readers of the first form trim, the second.
      {L"caf\xDCE9.txt", L"/s/caf\xDCE9.txt", L"", L"relativeWin=\"caf%E9.txt\" fullWin=\"/s/caf%E9.txt\""},
      {L"caf\xDCE9 trail.txt ", L"/s/caf\xDCE9 trail.txt ", L"",
       L"version=\"2\" relativeWin=\"caf%E9%20trail.txt%20\" fullWin=\"/s/caf%E9%20trail.txt%20\""},
      {L"run\r.txt\r", L"C:\\s\\run\r.txt\r", L"", L"version=\"2\" relativeWin=\"run%0D.txt%0D\" fullWin=\"C:%5Cs%5Crun%0D.txt%0D\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(PAL::wideToUtf8Lenient(c.full));
    EXPECT_EQ(raxoeng::fileNameBytesData(c.relative, c.full, c.network), c.expected);
  }
}
}  // namespace
