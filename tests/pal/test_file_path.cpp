/*
 * Checks FilePath, which splits a path into host, volume and segments under Windows or POSIX rules
 * and joins them into text again. The first tests work on text alone: parsing, comparing,
 * normalising, relative paths and the assertions raised by wrong use. The later ones touch the
 * disk, with names that are not UTF-8, symbolic links and missing folders. Some of these change
 * the working folder, which belongs to the whole process, so they store their results, change
 * back, and only then compare them.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <functional>

#include <string>
#include <vector>

#include "pal/assert_failure.h"
#include "pal/file_path.h"
#include "pal/utf8_lenient.h"
#include "test_folder.h"

using PAL::FilePath;

namespace {

constexpr int32_t kWin = FilePath::kNameSpaceWindows;
constexpr int32_t kPosix = FilePath::kNameSpacePosix;

// Gathers the segments into one vector, so that a mismatch prints the whole list.
std::vector<std::wstring> segmentsOf(const FilePath& p) {
    std::vector<std::wstring> out;
    for (std::size_t i = 0; i < p.segmentCount(); ++i) out.push_back(p.segment(i));
    return out;
}

// Returns the bare message of the AssertFailure, without the "Assert Failure: " that text() puts
// in front. If nothing is thrown, the marker text makes the comparison fail readably; an exception
// of another type passes through to the test framework.
std::wstring assertText(const std::function<void()>& action) {
    try {
        action();
    } catch (const PAL::AssertFailure& e) {
        return e.message();
    }
    return L"(no failure)";
}

// rendered is kept apart from text because parsing and printing is not always an identity:
// "C:/data/run1.raw" comes back with backslashes.
struct ParseCase {
    const wchar_t* text;
    int32_t nameSpace;
    bool relative;
    const wchar_t* host;
    const wchar_t* volume;
    std::vector<std::wstring> segments;
    const wchar_t* rendered;
};

}  // namespace

TEST(FilePath, ParsesTheTableOfPathForms) {
    // In "\\server\share\a\b" the first name is the host, the second the volume and the rest are
    // segments. "C:data" counts as absolute and prints as "C:\data". A doubled separator inside a
    // path keeps an empty segment, while the one at the end of "/usr/lib/" adds none. A lone "\"
    // is absolute yet prints as empty text, so isRelative() is what tells it from an empty path.
    const ParseCase cases[] = {
        {L"C:\\data\\run1.raw", kWin, false, L"", L"C:", {L"data", L"run1.raw"}, L"C:\\data\\run1.raw"},
        {L"C:/data/run1.raw", kWin, false, L"", L"C:", {L"data", L"run1.raw"}, L"C:\\data\\run1.raw"},
        {L"\\\\server\\share\\a\\b", kWin, false, L"server", L"share", {L"a", L"b"}, L"\\\\server\\share\\a\\b"},
        {L"\\\\server", kWin, false, L"server", L"", {}, L"\\\\server\\"},
        {L"\\\\.\\x", kWin, false, L".", L"x", {}, L"\\\\.\\x\\"},
        {L"C:", kWin, false, L"", L"C:", {}, L"C:\\"},
        {L"C:data", kWin, false, L"", L"C:", {L"data"}, L"C:\\data"},
        {L"a", kWin, true, L"", L"", {L"a"}, L"a"},
        {L"\\", kWin, false, L"", L"", {}, L""},
        {L"a\\\\b", kWin, true, L"", L"", {L"a", L"", L"b"}, L"a\\\\b"},
        {L"  \tdir\\f.txt\r\n", kWin, true, L"", L"", {L"  \tdir", L"f.txt\r\n"}, L"  \tdir\\f.txt\r\n"},
        {L"/usr/lib/", kPosix, false, L"", L"", {L"usr", L"lib"}, L"/usr/lib"},
        {L"a\\b/c", kPosix, true, L"", L"", {L"a\\b", L"c"}, L"a\\b/c"},
        {L"", kWin, true, L"", L"", {}, L""},
    };
    for (const auto& c : cases) {
        // Cutting each wide character down to a char is good enough here because the table holds
        // only ASCII.
        SCOPED_TRACE(std::string(c.text, c.text + wcslen(c.text)));
        const FilePath p(c.text, c.nameSpace);
        EXPECT_EQ(p.isRelative(), c.relative);
        EXPECT_EQ(p.host(), c.host);
        EXPECT_EQ(p.volume(), c.volume);
        EXPECT_EQ(segmentsOf(p), c.segments);
        EXPECT_EQ(p.text(), c.rendered);
    }
}

TEST(FilePath, RefusesPathExtensionsAndClearsThePath) {
    // The path starts out filled, to show that a refused assign() empties it and does not leave
    // the old value behind.
    FilePath p(L"C:\\keep", kWin);
    EXPECT_EQ(assertText([&] { p.assign(L"\\\\?\\C:\\x"); }), L"Path extensions not supported");
    EXPECT_TRUE(p.isEmpty());
    EXPECT_EQ(assertText([&] { p.assign(L"x", 3); }), L"Unknown FS namespace");
}

TEST(FilePath, EqualityFoldsCaseOnlyInTheWindowsNamespace) {
    EXPECT_EQ(FilePath(L"C:\\Data", kWin), FilePath(L"c:\\data", kWin));
    EXPECT_NE(FilePath(L"/Data", kPosix), FilePath(L"/data", kPosix));
    // Volume and absoluteness count as well: equal segments alone do not make two paths equal.
    EXPECT_NE(FilePath(L"C:\\data", kWin), FilePath(L"\\data", kWin));
    EXPECT_NE(FilePath(L"data", kWin), FilePath(L"\\data", kWin));
}

TEST(FilePath, NormalisesWithoutClimbingAboveTheRoot) {
    // In "C:\a\..\..\b" the first ".." removes a, and the second finds nothing left above the root
    // and is dropped. In the relative "..\a\..\b" the leading ".." stays, since the folder it
    // climbs from is unknown. The share "sh" is a volume, not a segment, so ".." cannot remove it.
    const struct {
        const wchar_t* in;
        const wchar_t* out;
    } cases[] = {
        {L"C:\\a\\..\\..\\b", L"C:\\b"},
        {L"..\\a\\..\\b", L"..\\b"},
        {L"a\\\\.\\b\\", L"a\\b"},
        {L"\\\\srv\\sh\\..\\x", L"\\\\srv\\sh\\x"},
    };
    for (const auto& c : cases) {
        FilePath p(c.in, kWin);
        p.normalize();
        EXPECT_EQ(p.text(), c.out);
    }
}

TEST(FilePath, RelativeToFolderAndFileBases) {
    const FilePath data(L"C:\\proj\\data\\x.raw", kWin);
    // The second argument says whether the base is a folder. With false its last segment is a file
    // name and is dropped first, so "C:\proj\p.zip" serves as "C:\proj".
    EXPECT_EQ(data.relativeTo(FilePath(L"C:\\proj", kWin), true).text(), L"data\\x.raw");
    EXPECT_EQ(data.relativeTo(FilePath(L"C:\\proj\\p.zip", kWin), false).text(), L"data\\x.raw");
    EXPECT_EQ(FilePath(L"C:\\other\\x.raw", kWin).relativeTo(FilePath(L"C:\\proj\\sub", kWin), true).text(),
              L"..\\..\\other\\x.raw");
    // The lead is compared without regard to case in the Windows namespace, so "c:\PROJ" matches
    // "C:\proj" and only a and b need a "..".
    EXPECT_EQ(FilePath(L"c:\\PROJ\\x", kWin).relativeTo(FilePath(L"C:\\proj\\a\\b", kWin), true).text(),
              L"..\\..\\x");
    EXPECT_TRUE(FilePath(L"/p/x", kPosix).relativeTo(FilePath(L"/p/x", kPosix), true).isRelative());
}

// Only the leading run of equal folders is common: folders of the same name deeper down (a
// year and a month, a study's name) in two different trees are not, so the relative path
// joined to the base names this very file again.
TEST(FilePath, RelativeToComparesTheWholeCommonPrefix) {
    struct Case {
        const wchar_t* path;
        const wchar_t* base;
        const wchar_t* expected;
    };
    // In the first row only T is common. The base has two folders below it, a and study, which
    // gives "../..", and then b/study/run.txt follows. The second study is equal by name but lies
    // in another tree, so it must not shorten the result.
    const Case cases[] = {
        {L"/T/b/study/run.txt", L"/T/a/study", L"../../b/study/run.txt"},
        {L"/instrument/2025/03/run.txt", L"/projects/2026/03", L"../../../instrument/2025/03/run.txt"},
        {L"/mnt/usb/data/sub/run.txt", L"/home/alice/data", L"../../../mnt/usb/data/sub/run.txt"},
        {L"/x/proj/run.txt", L"/real/proj", L"../../x/proj/run.txt"},
        {L"/a/b/c/run.txt", L"/a/b/c", L"run.txt"},
        {L"/a/b/run.txt", L"/a/b/c/d", L"../../run.txt"},
        {L"/a/b/c/d/run.txt", L"/a/b", L"c/d/run.txt"},
        {L"/run.txt", L"/a/a/a", L"../../../run.txt"},
        {L"/a/a/a/run.txt", L"/a", L"a/a/run.txt"},
        {L"/a/x/a/run.txt", L"/a/a", L"../x/a/run.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(PAL::wideToUtf8Lenient(c.path) + " from " + PAL::wideToUtf8Lenient(c.base));
        const FilePath base(c.base, kPosix);
        const FilePath relative = FilePath(c.path, kPosix).relativeTo(base, true);
        EXPECT_EQ(relative.text(), c.expected);
        // This is the round trip: "/T/a/study" joined with "../../b/study/run.txt" normalises back
        // to "/T/b/study/run.txt".
        FilePath joined(base);
        joined.append(relative);
        joined.normalize();  // no links here: the text names what the file system opens
        EXPECT_EQ(joined.text(), c.path);
    }
    EXPECT_EQ(FilePath(L"C:\\b\\study\\x.raw", kWin).relativeTo(FilePath(L"c:\\A\\study\\p.rxp", kWin), false).text(),
              L"..\\..\\b\\study\\x.raw");
}

TEST(FilePath, RelativeToReportsBrokenPreconditions) {
    // The volumes must agree whichever path is the base, both paths must be absolute and in one
    // namespace, and a file base needs at least one segment to drop, which "C:" does not have.
    const FilePath data(L"C:\\proj\\x.raw", kWin);
    EXPECT_EQ(assertText([&] { data.relativeTo(FilePath(L"D:\\x", kWin), true); }), L"No common root path");
    EXPECT_EQ(assertText([&] { FilePath(L"D:\\x", kWin).relativeTo(FilePath(L"C:\\proj", kWin), true); }),
              L"No common root path");
    EXPECT_EQ(assertText([&] { data.relativeTo(FilePath(L"proj", kWin), true); }), L"Absolute paths required");
    EXPECT_EQ(assertText([&] { data.relativeTo(FilePath(L"/proj", kPosix), true); }), L"Namespace mismatch");
    EXPECT_EQ(assertText([&] { data.relativeTo(FilePath(L"C:", kWin), false); }), L"Empty file name");
}

TEST(FilePath, AppendChecksItsArgument) {
    FilePath p(L"C:\\a", kWin);
    p /= FilePath(L"b\\c", kWin);
    EXPECT_EQ(p.text(), L"C:\\a\\b\\c");
    EXPECT_EQ(assertText([&] { p.append(FilePath(L"D:\\x", kWin)); }), L"Appending non-relative path");
    FilePath posix(L"/usr", kPosix);
    // Without a namespace argument the text is not taken as POSIX, so a POSIX path refuses it even
    // though "lib" contains no separator.
    EXPECT_EQ(assertText([&] { posix.append(L"lib"); }), L"Namespace mismatch");
    posix.append(L"lib", kPosix);
    EXPECT_EQ(posix.text(), L"/usr/lib");
    // The outcome depends on the locale this program runs with: if p already has the classic one
    // there is nothing to refuse, so the expected text is chosen at run time.
    EXPECT_EQ(assertText([&] { p.append(FilePath(L"x", kWin, std::locale::classic())); }),
              p.locale() == std::locale::classic() ? L"(no failure)" : L"Locale mismatch");
}

TEST(FilePath, SegmentChangesAndHostRules) {
    FilePath p(L"a", kWin);
    // Removing the only segment is allowed; the failure comes with the next removal, on the empty
    // path.
    p.removeLastSegment();
    EXPECT_EQ(assertText([&] { p.removeLastSegment(); }), L"No segments left");
    FilePath rel(L"x", kWin);
    EXPECT_EQ(assertText([&] { rel.setHost(L"srv"); }), L"Assigning hostname to relative path");
    EXPECT_EQ(assertText([&] { rel.setVolume(L"C:"); }), L"Assigning volume to relative path");
    FilePath abs(L"C:\\x", kWin);
    EXPECT_EQ(assertText([&] { abs.setNameSpace(kPosix); }), L"Path must be relative");
    // An empty path accepts a host and a volume, while the relative "x" above refuses both.
    FilePath empty(kWin);
    empty.setHost(L"srv");
    empty.setVolume(L"share");
    EXPECT_EQ(empty.text(), L"\\\\srv\\share\\");
    FilePath posix(kPosix);
    // A POSIX path takes a host without complaint; the failure comes only when it is turned into
    // text.
    posix.setHost(L"srv");
    EXPECT_EQ(assertText([&] { posix.text(); }), L"Hostname not empty");
}

TEST(FilePath, CommonPathTakesTheSharedLead) {
    const FilePath a(L"C:\\Proj\\data\\x", kWin);
    // The result keeps the spelling of the path the method is called on, here "C:\Proj", not that
    // of the argument.
    EXPECT_EQ(a.commonPath(FilePath(L"c:\\proj\\other", kWin)).text(), L"C:\\Proj");
    EXPECT_TRUE(a.commonPath(FilePath(L"D:\\proj", kWin)).segmentCount() == 0);
    EXPECT_TRUE(a.commonPath(FilePath(L"proj", kWin)).isEmpty());
}

TEST(FilePath, CurrentDirectoryOfALongFolderNameIsWhole) {
    std::string folder = std::string(HALVORN_TEST_TMP) + "/fp_" + std::to_string(::getpid());
    ::mkdir(folder.c_str(), 0755);
    TestFolderSweeper::removeAtTestEnd(folder);
    // Three names of 200 characters with their slashes add 603 characters to the folder's own
    // path, while each name stays below the 255 bytes Linux allows for one.
    const std::string name(200, 'n');
    std::string deep = folder;
    for (int i = 0; i < 3; ++i) {
        deep += "/" + name;
        ::mkdir(deep.c_str(), 0755);
    }
    char before[4096];
    ASSERT_NE(::getcwd(before, sizeof(before)), nullptr);
    ASSERT_EQ(::chdir(deep.c_str()), 0);
    const FilePath cwd = FilePath::currentDirectory();
    // Changing back comes before the checks, so a failing ASSERT cannot leave later tests in the
    // deep folder.
    ASSERT_EQ(::chdir(before), 0);
    EXPECT_EQ(cwd.nameSpace(), kPosix);
    EXPECT_FALSE(cwd.isRelative());
    EXPECT_GT(cwd.text().size(), 600u);
    EXPECT_EQ(cwd.segment(cwd.segmentCount() - 1), std::wstring(200, L'n'));
    EXPECT_TRUE(cwd.exists());
}

// A working folder named in Latin-1 (a name Linux allows, no UTF-8) is taken by its bytes,
// and a path of such a name is found on disk.
TEST(FilePath, CurrentDirectoryAndExistsTakeAnyName) {
    const std::string folder = std::string(HALVORN_TEST_TMP) + "/fpl_" + std::to_string(::getpid());
    ::mkdir(folder.c_str(), 0755);
    TestFolderSweeper::removeAtTestEnd(folder);
    const std::string latin1 = folder + "/dossier-\xE9t\xE9";
    ASSERT_EQ(::mkdir(latin1.c_str(), 0755), 0);
    char before[4096];
    ASSERT_NE(::getcwd(before, sizeof(before)), nullptr);
    ASSERT_EQ(::chdir(latin1.c_str()), 0);
    std::wstring last;
    bool found = false;
    // Exceptions are caught here so that the working folder is restored below whatever happens.
    try {
        const FilePath cwd = FilePath::currentDirectory();
        last = cwd.segment(cwd.segmentCount() - 1);
        found = cwd.exists();
    } catch (const std::exception& error) {
        ADD_FAILURE() << error.what();
    }
    ASSERT_EQ(::chdir(before), 0);
    EXPECT_EQ(last, PAL::fileNameToWide("dossier-\xE9t\xE9"));
    EXPECT_TRUE(found);
    // The missing file shows that exists() really asks the disk and does not simply accept such
    // names.
    EXPECT_FALSE(FilePath(PAL::fileNameToWide(latin1 + "/absent"), kPosix).exists());
}

// A name is the bytes the file system holds: blanks, tabs, line breaks and controls at either
// end, U+FFFE, a '\\' in a POSIX name, Latin-1 bytes, a leading dash and a name of 255 bytes
// are all kept, in both namespaces' segments and texts.
TEST(FilePath, KeepsEveryCharacterOfAName) {
    const std::vector<std::string> names = {
        "run.mzXML ", "run.mzXML\t", "run\r.txt", "run.txt\r\n", "run\n.txt", " run.txt", "\x01run\x1f\x1b.txt",
        "run\xEF\xBF\xBE.txt", "back\\slash.txt", "caf\xE9.txt", "-run.txt", std::string(255, 'n'), "\t", " "};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const std::wstring wide = PAL::fileNameToWide(name);
        const FilePath posix(L"/d/" + wide, kPosix);
        // Exactly two segments are expected, "d" and the name, so nothing inside the name may act
        // as a separator.
        ASSERT_EQ(posix.segmentCount(), 2u);
        EXPECT_EQ(posix.segment(1), wide);
        EXPECT_EQ(PAL::fileNameToBytes(posix.text()), "/d/" + name);
        // The bare name is tested as well, because here its first character is also the first of
        // the whole text, where trimming would strike.
        FilePath relative(kPosix);
        relative.assign(wide, kPosix);
        EXPECT_EQ(PAL::fileNameToBytes(relative.text()), name);
        // In the Windows namespace a backslash separates, so "back\slash.txt" would become two
        // segments there.
        if (name.find('\\') == std::string::npos) {
            const FilePath windows(L"C:\\d\\" + wide, kWin);
            ASSERT_EQ(windows.segmentCount(), 2u);
            EXPECT_EQ(windows.segment(1), wide);
        }
    }
}

// ".." after a symbolic link leads beside the link's target, as the system opens it, never to
// the folder that folding the text would give.
TEST(FilePath, AbsoluteNameResolvesDotDotThroughTheFileSystem) {
    const std::string dd = makeLinkedTestFolder("fpa");
    std::FILE* file = std::fopen((dd + "/real/run.mzXML").c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    struct Case {
        std::string given;
        std::string expected;
    };
    // a/link leads to a folder inside real, so a/link/.. is real and not a. A ".." behind a
    // missing folder cannot be resolved, and such names stay as given. Steps of "." and doubled
    // slashes are folded, but a final slash is kept. "x\..\y" is one POSIX name, so the dots in it
    // are no step upwards.
    const std::vector<Case> cases = {
        {dd + "/a/link/../run.mzXML", dd + "/real/run.mzXML"},
        {dd + "/a/link/./../run.mzXML ", dd + "/real/run.mzXML "},
        {dd + "//a/./link/..//x\\..\\y", dd + "/real/x\\..\\y"},
        {dd + "/a/missing/../run.mzXML", dd + "/a/missing/../run.mzXML"},  // kept as given
        {dd + "/a/link/sub2/..", dd + "/a/link/sub2/.."},                  // sub2 is missing
        {dd + "/a/./link/", dd + "/a/link/"},
        {"/..", "/"},
        {"/", "/"},
    };
    for (const Case& c : cases) EXPECT_EQ(FilePath::absoluteName(c.given), c.expected) << c.given;
    struct stat info {};
    // Confirms that the link is laid out as the table assumes; otherwise the expected names would
    // prove nothing.
    EXPECT_EQ(::stat(cases[0].given.c_str(), &info), 0) << "the system opens the same file";

    char before[4096];
    ASSERT_NE(::getcwd(before, sizeof(before)), nullptr);
    ASSERT_EQ(::chdir((dd + "/a").c_str()), 0);
    const std::string relative = FilePath::absoluteName("link/../run.mzXML");
    // The name need not exist: it is only joined to the working folder, with its dash and tab
    // kept.
    const std::string plain = FilePath::absoluteName("-x\t");
    ASSERT_EQ(::chdir(before), 0);
    EXPECT_EQ(relative, dd + "/real/run.mzXML");
    EXPECT_EQ(plain, dd + "/a/-x\t");
}

// Every form of a name is what the system makes of it: the absolute name opens what the given
// one opens, and is refused where the given one is (a file's name followed by "/" or "/.").
TEST(FilePath, AbsoluteNameKeepsTheSystemsVerdict) {
    const std::string dd = makeLinkedTestFolder("fpv");
    for (const char* file : {"/real/run.txt", "/real/sub/run.txt", "/a/run.txt"}) {
        std::FILE* f = std::fopen((dd + file).c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
    }
    // Turns what stat() says into text: the inode if the name opens, else the errno. Comparing the
    // two texts demands the same file on success and the same reason on refusal.
    const auto verdict = [](const std::string& name) {
        struct stat info {};
        if (::stat(name.c_str(), &info) != 0) return "error " + std::to_string(errno);
        return "inode " + std::to_string(info.st_ino);
    };
    // The forms with a slash or "/." after a file's name matter most: stat() refuses
    // "/real/run.txt/", so an absolute name that lost the slash would open a file the given name
    // does not.
    const std::vector<std::string> forms = {
        "/real/run.txt",       "/real/run.txt/",        "/real/run.txt/.",     "/real/run.txt/./",
        "/real/run.txt//",     "/real/run.txt/..",      "/real/run.txt/../",   "/a/link/run.txt/",
        "/a/link/../run.txt",  "/a/link/../run.txt/",   "/a/link/../run.txt/.", "/a/link/",
        "/a/link/.",           "/a/link/..",            "/a/link/../",         "/a/./run.txt",
        "/a//run.txt",         "/a/run.txt/x",          "/a/missing/",         "/a/missing/.",
    };
    for (const std::string& form : forms) {
        const std::string absolute = FilePath::absoluteName(dd + form);
        EXPECT_EQ(verdict(absolute), verdict(dd + form)) << form << " as " << absolute;
    }
    char before[4096];
    ASSERT_NE(::getcwd(before, sizeof(before)), nullptr);
    ASSERT_EQ(::chdir((dd + "/real").c_str()), 0);
    const std::string relative = FilePath::absoluteName("run.txt/.");
    ASSERT_EQ(::chdir(before), 0);
    // The "." is dropped but the slash before it stays, which keeps the refusal with ENOTDIR.
    EXPECT_EQ(relative, dd + "/real/run.txt/");
    EXPECT_EQ(verdict(relative), "error " + std::to_string(ENOTDIR));
}

// Without a working folder that can be named (it was removed), a relative name stays as given,
// and nothing is thrown.
TEST(FilePath, AbsoluteNameWithoutAWorkingFolderKeepsTheName) {
    const std::string gone = makeLinkedTestFolder("fpg") + "/real/sub";
    char before[4096];
    ASSERT_NE(::getcwd(before, sizeof(before)), nullptr);
    ASSERT_EQ(::chdir(gone.c_str()), 0);
    // Linux lets a process remove its own working folder if it is empty; after that getcwd()
    // fails, which is the state under test.
    ASSERT_EQ(::rmdir(gone.c_str()), 0);
    std::string name;
    // The macro catches a thrown exception and lets the test go on, so the working folder is still
    // restored on the next line.
    EXPECT_NO_THROW(name = FilePath::absoluteName("run.mzXML "));
    ASSERT_EQ(::chdir(before), 0);
    EXPECT_EQ(name, "run.mzXML ");
}
