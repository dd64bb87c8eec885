/*
 * Checks how the engine turns a given path into an absolute one and how it expresses a path
 * relative to a home folder. The POSIX cases use real folders with a symbolic link, because the
 * result depends on the file system, while the Windows cases are worked out from the text alone.
 * Tests that change the working folder save it first and restore it before comparing, so that a
 * failed comparison does not leave later tests in another folder.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "eng/multi_path.h"
#include "eng/path_functions.h"
#include "pal/utf8_lenient.h"
#include "test_folder.h"

using PAL::FilePath;

TEST(PathFunctions, RelativePathsBecomeAbsoluteAgainstTheWorkingFolder) {
    const std::string folder = makeLinkedTestFolder("pfr");
    char before[4096];
    ASSERT_NE(::getcwd(before, sizeof(before)), nullptr);
    ASSERT_EQ(::chdir(folder.c_str()), 0);
    // Asked from the system after the change instead of reusing folder, so both sides of the
    // comparison spell the working folder alike.
    const FilePath cwd = FilePath::currentDirectory();
    // Both dot forms are resolved: "a/.." cancels out and "." disappears, leaving b/c.raw below
    // the working folder.
    const FilePath absolute = raxoeng::makeAbsolutePath(FilePath(L"a/../b/./c.raw", FilePath::kNameSpacePosix));
    ASSERT_EQ(::chdir(before), 0);
    FilePath expected = cwd;
    expected.append(L"b/c.raw", FilePath::kNameSpacePosix);
    EXPECT_EQ(absolute, expected);
    EXPECT_EQ(raxoeng::makeAbsolutePath(FilePath(L"C:\\x\\..\\y", FilePath::kNameSpaceWindows)).text(), L"C:\\y");
}

// The engine records the file the system opens: a ".." after a symbolic link leads beside the
// link's target, and a name keeps its blanks and every other byte.
TEST(PathFunctions, DotDotAfterALinkIsResolvedByTheFileSystem) {
    const std::string dd = makeLinkedTestFolder("pfl");
    struct Case {
        std::string given;
        std::string expected;
    };
    // The link leads into real, so "link/.." means real's parent side and not a. The last case
    // cannot be resolved because gone does not exist, and the path comes back unchanged with its
    // ".." still in it.
    const std::vector<Case> cases = {
        {dd + "/a/link/../run.mzXML", dd + "/real/run.mzXML"},
        {dd + "/a/link/../run.mzXML ", dd + "/real/run.mzXML "},
        {dd + "/a/./link/../\t-x\\y\xE9", dd + "/real/\t-x\\y\xE9"},
        {dd + "/a/gone/../run.mzXML", dd + "/a/gone/../run.mzXML"},
    };
    for (const Case& c : cases) {
        const FilePath absolute =
            raxoeng::makeAbsolutePath(FilePath(PAL::fileNameToWide(c.given), FilePath::kNameSpacePosix));
        EXPECT_EQ(PAL::fileNameToBytes(absolute.text()), c.expected) << c.given;
        EXPECT_EQ(absolute.nameSpace(), FilePath::kNameSpacePosix);
    }
    char before[4096];
    ASSERT_NE(::getcwd(before, sizeof(before)), nullptr);
    ASSERT_EQ(::chdir((dd + "/a").c_str()), 0);
    const FilePath relative = raxoeng::makeAbsolutePath(FilePath(L"link/../run.mzXML\t", FilePath::kNameSpacePosix));
    ASSERT_EQ(::chdir(before), 0);
    EXPECT_EQ(PAL::fileNameToBytes(relative.text()), dd + "/real/run.mzXML\t");
}

TEST(PathFunctions, RelativeToAHomeOrClearedWithoutCommonRoot) {
    const FilePath data(L"C:\\proj\\data\\x.raw", FilePath::kNameSpaceWindows);
    // Starts with old text, so an empty result later proves that the output was cleared and not
    // merely left alone.
    FilePath out(L"stale", FilePath::kNameSpaceWindows);
    raxoeng::makeRelativePath(data, FilePath(L"C:\\proj", FilePath::kNameSpaceWindows), out);
    EXPECT_EQ(out.text(), L"data\\x.raw");
    out.assign(L"stale");
    // Another drive has no root in common with the data path.
    raxoeng::makeRelativePath(data, FilePath(L"D:\\proj", FilePath::kNameSpaceWindows), out);
    EXPECT_TRUE(out.isEmpty());
    out.assign(L"stale");
    // An empty home behaves like one without a common root.
    raxoeng::makeRelativePath(data, FilePath(FilePath::kNameSpaceWindows), out);
    EXPECT_TRUE(out.isEmpty());
}

TEST(PathFunctions, NewMultiPathIsEmpty) {
    const raxoeng::MultiPath path;
    EXPECT_TRUE(path.isFullEmpty());
    EXPECT_TRUE(path.isResolvedEmpty());
    EXPECT_EQ(path.fullPath().nameSpace(), FilePath::kNameSpaceWindows);
}
