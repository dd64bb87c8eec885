#include <gtest/gtest.h>
#include <unistd.h>

#include "eng/multi_path.h"
#include "eng/path_functions.h"

using PAL::FilePath;

TEST(PathFunctions, RelativePathsBecomeAbsoluteAgainstTheWorkingFolder) {
    const FilePath cwd = FilePath::currentDirectory();
    const FilePath absolute = raxoeng::makeAbsolutePath(FilePath(L"a/../b/./c.raw", FilePath::kNameSpacePosix));
    FilePath expected = cwd;
    expected.append(L"b/c.raw", FilePath::kNameSpacePosix);
    EXPECT_EQ(absolute, expected);
    EXPECT_EQ(raxoeng::makeAbsolutePath(FilePath(L"C:\\x\\..\\y", FilePath::kNameSpaceWindows)).text(), L"C:\\y");
}

TEST(PathFunctions, RelativeToAHomeOrClearedWithoutCommonRoot) {
    const FilePath data(L"C:\\proj\\data\\x.raw", FilePath::kNameSpaceWindows);
    FilePath out(L"stale", FilePath::kNameSpaceWindows);
    raxoeng::makeRelativePath(data, FilePath(L"C:\\proj", FilePath::kNameSpaceWindows), out);
    EXPECT_EQ(out.text(), L"data\\x.raw");
    out.assign(L"stale");
    raxoeng::makeRelativePath(data, FilePath(L"D:\\proj", FilePath::kNameSpaceWindows), out);
    EXPECT_TRUE(out.isEmpty());
    out.assign(L"stale");
    raxoeng::makeRelativePath(data, FilePath(FilePath::kNameSpaceWindows), out);
    EXPECT_TRUE(out.isEmpty());
}

TEST(PathFunctions, NewMultiPathIsEmpty) {
    const raxoeng::MultiPath path;
    EXPECT_TRUE(path.isFullEmpty());
    EXPECT_TRUE(path.isResolvedEmpty());
    EXPECT_EQ(path.fullPath().nameSpace(), FilePath::kNameSpaceWindows);
}
