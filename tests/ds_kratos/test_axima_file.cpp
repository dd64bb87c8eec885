// The Axima file base: typed reads in both byte orders, the end-of-file failure, text lines,
// and compressed-only files read through a private copy that leaves the user's files as
// they were.

#include <dirent.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "axima_copies.h"
#include "axima_fixture.h"
#include "engine_setting.h"
#include "kratos_binary_file.h"
#include "limited_child.h"
#include "test_folder.h"
#include "pal/app_error.h"
#include "pal/assert_failure.h"
#include "pal/code_cvt.h"

using namespace axima_fixture;
using raxoeng::AximaFile;
using raxoeng::EventSocketPtr;

namespace {

std::wstring wide(const std::string& text) { return PAL::fromUtf8(text); }

// Looks for these two names only, so other files in the folder go unnoticed.
std::vector<std::string> folderNames(const std::string& folder) {
    std::vector<std::string> names;
    for (const char* name : {"s1.run", "s1.run.gz"})
        if (fileExists(folder + "/" + name)) names.push_back(name);
    return names;
}

// Content and modification time of a file, so that a rewrite with the same bytes still shows.
struct Stamp {
    std::string bytes;
    int64_t mtime;
};

Stamp stampOf(const std::string& path) {
    struct stat info;
    EXPECT_EQ(::stat(path.c_str(), &info), 0);
    return Stamp{readFile(path), static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

}  // namespace

// The file is 20 bytes big-endian and then 17 little-endian, 37 in all. The first read, before any
// order is set, expects big-endian. The same two bytes 01 02 read as 258 one way and as 0x0201 =
// 513 the other.
TEST(AximaFileTest, TypedReadsFollowTheSelectedByteOrder) {
    const std::string path = testFolder() + "/values.bin";
    Bytes big(false);
    big.u16(0x0102).u16(0x0102).u32(0xA1B2C3D4).f32(1.5f).f64(-2.25);
    Bytes little(true);
    little.u32(0xA1B2C3D4).f32(1.5f).f64(-2.25).u8(0xFE);
    writeFile(path, big.str() + little.str());

    AximaFile file(wide(path));
    file.open(EventSocketPtr());
    EXPECT_EQ(file.readU16(), 258);
    file.setLittleEndian(true);
    EXPECT_EQ(file.readU16(), 513);  // only the reads after the switch change
    file.setLittleEndian(false);
    EXPECT_EQ(file.readU32(), 0xA1B2C3D4u);
    EXPECT_EQ(file.readF32(), 1.5f);
    EXPECT_EQ(file.readF64(), -2.25);
    file.setLittleEndian(true);
    EXPECT_EQ(file.readU32(), 0xA1B2C3D4u);
    EXPECT_EQ(file.readF32(), 1.5f);
    EXPECT_EQ(file.readF64(), -2.25);
    EXPECT_EQ(file.readU8(), 0xFE);  // ends exactly at the end of the file
    try {
        file.readU8();
        FAIL() << "read past the end";
    } catch (const PAL::AssertFailure& e) {
        // The offset in the message is that of the failed read, which here equals the file size,
        // 37.
        EXPECT_EQ(e.message(), L"Unexpected end of file in " + wide(path) + L" at offset " +
                                   std::to_wstring(file.size()) + L". EOF = 16");
        EXPECT_EQ(e.line(), 125);
    }
}

// After the skip 6 of the 10 bytes are left. Both refused calls must leave the position at 4, or
// the read of exactly 6 bytes after them would fail.
TEST(AximaFileTest, CountsBeyondTheFileFailBeforeAnythingIsAllocated) {
    const std::string path = testFolder() + "/short.bin";
    writeFile(path, std::string(10, 'x'));
    AximaFile file(wide(path));
    file.open(EventSocketPtr());
    file.skip(4);
    EXPECT_THROW(file.readByteString(0xFFFFFFFFu), PAL::AssertFailure);
    EXPECT_THROW(file.skip(7), PAL::AssertFailure);
    EXPECT_EQ(file.readByteString(6), "xxxxxx");
    // The end of the file, 10, is still a valid position; the first one past it is refused with a
    // false result, not an exception.
    EXPECT_FALSE(file.seekTo(11));
    EXPECT_TRUE(file.seekTo(10));
}

// The last line needs no line end, and a read at the end of the file gives an empty line instead
// of failing, so callers cannot tell the end from an empty line by the result alone.
TEST(AximaFileTest, LinesEndAtLineFeedsCarriageReturnsOrTheEnd) {
    const std::string path = testFolder() + "/lines.txt";
    writeFile(path, "one\r\ntwo\nthree\rXfour");
    AximaFile file(wide(path));
    file.open(EventSocketPtr());
    EXPECT_EQ(file.readLine(), "one");
    EXPECT_EQ(file.readLine(), "two");
    EXPECT_EQ(file.readLine(), "three");  // the character after a carriage return is dropped
    EXPECT_EQ(file.readLine(), "four");
    EXPECT_EQ(file.readLine(), "");
}

// Checks the result code, the message number and the arguments apart from each other, so the path
// must arrive as an argument of its own and not only inside a finished text.
TEST(AximaFileTest, AMissingFileFailsWithItsPath) {
    const std::string path = testFolder() + "/s1.run";
    AximaFile file(wide(path));
    try {
        file.open(EventSocketPtr());
        FAIL() << "opened a missing file";
    } catch (const PAL::AppError& e) {
        EXPECT_EQ(static_cast<uint32_t>(e.hresult()), 0x80040802u);
        EXPECT_EQ(e.message().id(), 0xC8020003u);
        EXPECT_EQ(e.message().arguments(), (std::vector<std::wstring>{wide(path), L"The file does not exist"}));
    }
}

// Folders whose names a shell would take apart: the path reaches gzip as one argument.
class CompressedOnlyTest : public ::testing::TestWithParam<std::string> {};

// The folder is looked at twice, while the file is open and after the reader is gone: a
// decompressed s1.run must not appear beside the original at either time.
TEST_P(CompressedOnlyTest, IsReadWithoutChangingTheUsersFiles) {
    const std::string folder = testFolder() + "/" + GetParam();
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0) << folder;
    const std::string path = folder + "/s1.run";
    // The escape \x02 ends before the p, which is no hexadecimal digit, so the file starts with
    // the bytes 1 and 2, read below as 258.
    writeFile(path, "\x01\x02payload");
    gzipFile(path);
    const Stamp before = stampOf(path + ".gz");
    {
        AximaFile file(wide(path));
        EXPECT_TRUE(file.onlyCompressedExists());
        file.open(EventSocketPtr());
        EXPECT_EQ(file.readU16(), 258);
        EXPECT_EQ(file.readByteString(7), "payload");
        file.close();
        file.open(EventSocketPtr());  // reopened from the same private copy
        EXPECT_EQ(file.readU16(), 258);
        EXPECT_EQ(folderNames(folder), std::vector<std::string>{"s1.run.gz"});
    }
    EXPECT_EQ(folderNames(folder), std::vector<std::string>{"s1.run.gz"});
    const Stamp after = stampOf(path + ".gz");
    EXPECT_EQ(after.bytes, before.bytes);
    // Equal bytes alone would not show that the file had been written again; the time in
    // nanoseconds does.
    EXPECT_EQ(after.mtime, before.mtime);
}

// The plain name is the control. A shell would split the second at its blanks and expand $HOME and
// $(false), and would end the command at the semicolon of the third.
INSTANTIATE_TEST_SUITE_P(Folders, CompressedOnlyTest,
                         ::testing::Values("plain", "with blanks and 'quotes' \"and\" $HOME $(false)", "-dash;rm"));

// The two files hold different texts, so the bytes read tell which one was opened. gzipFile
// removes its input, which is why the plain file is written a second time.
TEST(AximaFileTest, APlainFileBesideItsCompressedCopyIsReadAndBothStay) {
    const std::string folder = testFolder();
    const std::string path = folder + "/s1.run";
    writeFile(path, "compressed");
    gzipFile(path);
    writeFile(path, "plain");
    const Stamp before = stampOf(path + ".gz");
    {
        AximaFile file(wide(path));
        EXPECT_FALSE(file.onlyCompressedExists());
        file.open(EventSocketPtr());
        EXPECT_EQ(file.readByteString(5), "plain");
    }
    EXPECT_EQ(readFile(path), "plain");
    EXPECT_EQ(stampOf(path + ".gz").bytes, before.bytes);
}

// The failure has the same result code as a missing file. The damaged file must stay as it was,
// and no partial s1.run may be left next to it.
TEST(AximaFileTest, ADamagedCompressedFileFailsAsUnreadable) {
    const std::string folder = testFolder();
    const std::string path = folder + "/s1.run";
    writeFile(path + ".gz", "this is not gzip data");
    AximaFile file(wide(path));
    try {
        file.open(EventSocketPtr());
        FAIL() << "opened a damaged compressed file";
    } catch (const PAL::AppError& e) {
        EXPECT_EQ(static_cast<uint32_t>(e.hresult()), 0x80040802u);
    }
    EXPECT_EQ(readFile(path + ".gz"), "this is not gzip data");
    EXPECT_FALSE(fileExists(path));
}

// A compressed file followed by bytes that are no compressed data (gzip warns of trailing
// garbage and has written the whole data) is read whole; one cut short still fails.
TEST(AximaFileTest, ACompressedFileWithTrailingBytesIsReadWhole) {
    const std::string folder = testFolder();
    const std::string path = folder + "/s1.run";
    const std::string data = "\x01\x02payload";
    writeFile(path, data);
    gzipFile(path);
    const std::string compressed = readFile(path + ".gz");
    writeFile(path + ".gz", compressed + "trailing bytes of no stream");
    {
        AximaFile file(wide(path));
        file.open(EventSocketPtr());
        // The size is that of the decompressed data, 9 bytes, not of the file on disk.
        EXPECT_EQ(file.size(), data.size());
        EXPECT_EQ(file.readByteString(data.size()), data);
    }
    // A gzip stream ends with 8 bytes, a checksum and the data length. Without the last 6 the
    // packed data itself is still complete, so the open must fail on the broken ending and not on
    // missing data.
    writeFile(path + ".gz", compressed.substr(0, compressed.size() - 6));
    AximaFile cut(wide(path));
    try {
        cut.open(EventSocketPtr());
        FAIL() << "opened a cut compressed file";
    } catch (const PAL::AppError& e) {
        EXPECT_EQ(static_cast<uint32_t>(e.hresult()), 0x80040802u);
    }
}

// A named pipe in place of a data file is refused at once instead of waiting for a writer that
// never comes. The open runs in a child under an alarm, so a reader that waits fails the test.
TEST(AximaFileTest, ANamedPipeInPlaceOfTheFileIsRefusedAtOnce) {
    const std::string path = testFolder() + "/s1.run";
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    const int result = runWithMemoryLimit(rlim_t(1) << 30, [&] {
        ::alarm(30);
        // The reader is created and opened in the child, so a blocked open cannot hold up the test
        // program. The return values tell the cases apart, and only a refusal with the code used
        // for unreadable files gives 0.
        AximaFile file(wide(path));
        try {
            file.open(EventSocketPtr());
        } catch (const PAL::AppError& e) {
            return static_cast<uint32_t>(e.hresult()) == 0x80040802u ? 0 : 2;
        }
        return 1;
    });
    EXPECT_EQ(result, 0) << "1: opened, 2: another error, -1: still waiting when the alarm came";
}

namespace {

// Descriptors of this process that refer to a private decompressed copy.
std::size_t openCopies() {
    // On Linux each entry in /proc/self/fd is a link to the open file, and it still shows the old
    // path after the file was deleted. Copies without a name in any folder are therefore counted
    // too. If the listing cannot be opened, the count is 0.
    std::size_t count = 0;
    DIR* listing = ::opendir("/proc/self/fd");
    if (listing == nullptr) return 0;
    while (const dirent* entry = ::readdir(listing)) {
        char target[4096] = {};
        const std::string link = std::string("/proc/self/fd/") + entry->d_name;
        // readlink adds no terminating zero; the zeroed buffer and the size less one provide it.
        // The hyphen matters, as the test folders are named with axima_ and must not match.
        if (::readlink(link.c_str(), target, sizeof target - 1) > 0 && std::strstr(target, "/axima-") != nullptr) ++count;
    }
    ::closedir(listing);
    return count;
}

}  // namespace

// A compressed file that decompresses past the limit fails as a damaged file, and its partial
// copy is gone; under a larger limit the same file opens.
TEST(AximaFileTest, DecompressionStopsAtTheLimitAndLeavesNothing) {
    // TMPDIR points to an empty folder of the test's own, so anything left behind by decompression
    // can be seen there.
    const std::string folder = makeTestFolderWithRegistry("axima_limit");
    const std::string temporary = folder + "/tmp";
    ASSERT_EQ(::mkdir(temporary.c_str(), 0755), 0);
    const char* oldTmp = std::getenv("TMPDIR");
    // The value is copied because setenv may make the pointer from getenv invalid; later only the
    // null check uses that pointer.
    const std::string savedTmp = oldTmp == nullptr ? "" : oldTmp;
    ::setenv("TMPDIR", temporary.c_str(), 1);
    const std::string path = folder + "/s1.raw";
    // 3 MiB of zeros pack into a very small file, so only a limit on the decompressed size can
    // stop it.
    writeFile(path, std::string(3 << 20, '\0'));
    gzipFile(path);

    struct Case {
        uint32_t limitMiB;
        bool opens;
    };
    // The limits lie on both sides of the 3 MiB: 1 and 2 must fail, 4 must open.
    for (const Case& c : {Case{1, false}, Case{2, false}, Case{4, true}}) {
        setEngineSetting(L"AximaMaxDecompressedMiB", c.limitMiB);
        // The setting is in MiB and the limit in bytes: 2 becomes 2097152. A new AximaCopies must
        // pick up each change.
        EXPECT_EQ(raxoeng::AximaCopies().limit(), uint64_t(c.limitMiB) << 20);
        AximaFile file(wide(path));
        try {
            file.open(EventSocketPtr());
            EXPECT_TRUE(c.opens) << c.limitMiB;
            EXPECT_EQ(file.size(), uint64_t(3) << 20);
        } catch (const PAL::AppError& e) {
            EXPECT_FALSE(c.opens) << c.limitMiB;
            // Passing the limit has a result code of its own, unlike the 0x80040802 of a damaged
            // or missing file.
            EXPECT_EQ(static_cast<uint32_t>(e.hresult()), 0x80040870u);
            EXPECT_EQ(e.message().id(), 0xC8020070u);
            ASSERT_FALSE(e.message().arguments().empty());
            EXPECT_EQ(e.message().arguments()[0], wide(path));
            // The reader still exists here, so the failed open itself must have closed the copy,
            // without waiting for the destructor.
            EXPECT_EQ(openCopies(), 0u) << c.limitMiB;
        }
        // Checked while the reader is still alive. In the 4 MiB case the copy is in use and yet
        // must have no name in the folder.
        EXPECT_TRUE(std::filesystem::is_empty(temporary)) << c.limitMiB;
    }
    // A variable that was not set before is removed again, since an empty TMPDIR is not the same
    // as none.
    if (oldTmp == nullptr) {
        ::unsetenv("TMPDIR");
    } else {
        ::setenv("TMPDIR", savedTmp.c_str(), 1);
    }
    std::filesystem::remove_all(folder);
}

// A program that cannot be started must raise an exception and not come back as an exit status,
// which callers such as gzipFile compare with 0.
TEST(AximaFileTest, AProgramThatCannotStartIsReported) {
    try {
        AximaFile::runHidden({"no-such-program-for-axima-tests"}, 1);
        FAIL() << "started a missing program";
    } catch (const PAL::AppError& e) {
        EXPECT_EQ(static_cast<uint32_t>(e.hresult()), 0x8004082Eu);
        EXPECT_EQ(e.message().id(), 0xC802002Eu);
    }
}
