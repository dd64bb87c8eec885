// The storage layer's exception texts, file states and message proxy.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>

#include "ntds-core/datastorageservice/structs/dss_exception.h"
#include "ntds-core/datastorageservice/structs/file_error.h"
#include "ntds-core/datastorageservice/structs/file_state.h"
#include "ntds-core/datastorageservice/structs/mfc_exception.h"
#include "ntds-core/datastorageservice/structs/null_function_proxy.h"
#include "test_folder.h"

using namespace ZDAL::ZFL::GENERIC;

namespace {

// Checks how the storage layer words its errors, how it notices that a file has changed, and what
// its null message proxy answers. The file tests work in a folder from testFolder, whose name
// joins process id and test name so that parallel runs do not collide, and which is handed to
// TestFolderSweeper for removal. They write a file, pin its modification time, take a FileState,
// change one thing and compare with a new FileState. Where size and modification time both stay
// equal, waitForTheFileClockToTick must run before the change.
std::string testFolder()
{
  const std::string folder = std::string(HALVORN_TEST_TMP) + "/yeputil_" + std::to_string(::getpid()) + "_" +
                             ::testing::UnitTest::GetInstance()->current_test_info()->name();
  ::mkdir(HALVORN_TEST_TMP, 0755);
  ::mkdir(folder.c_str(), 0755);
  TestFolderSweeper::removeAtTestEnd(folder);
  return folder;
}

void writeFile(const std::string& path, const std::string& bytes)
{
  // Truncating keeps the same file and replaces its content. The temporary stream closes at the
  // end of the statement, so the bytes are written before a following setTime.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

void setTime(const std::string& path, time_t seconds)
{
  // The first entry is the access time, the second the modification time. The status-change time
  // cannot be set this way; the kernel stamps it with the current time.
  const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
  // A fatal assertion returns from this helper only, which therefore has to be void; the calling
  // test runs on.
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// File times move in ticks of the kernel's coarse clock: waits (at most 10 s) until a file
// touched now gets a later status-change time than one touched before, so that a change made
// next is not made within the tick of the state it is compared with.
void waitForTheFileClockToTick(const std::string& folder)
{
  const std::string probe = folder + "/clock.probe";
  writeFile(probe, "");
  struct stat first {};
  ASSERT_EQ(::stat(probe.c_str(), &first), 0);
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  struct stat now = first;
  // A chmod to the mode the file already has still updates its status-change time, so the probe is
  // touched until its stamp moves.
  while (now.st_ctim.tv_sec == first.st_ctim.tv_sec && now.st_ctim.tv_nsec == first.st_ctim.tv_nsec) {
    ASSERT_LT(std::chrono::steady_clock::now(), limit) << "the file clock did not move";
    ::chmod(probe.c_str(), 0644);
    ASSERT_EQ(::stat(probe.c_str(), &now), 0);
  }
  ::unlink(probe.c_str());
}

}  // namespace

TEST(StorageException, MessageShowsCodeAndFiveTexts)
{
  const CDSSException error(0xC4000038, "a");
  EXPECT_EQ(error.Code(), 0xC4000038u);
  // The code is upper-case hex without a prefix, and texts that were not given appear as empty
  // quotes instead of being left out.
  EXPECT_EQ(error.m_message, "code: C4000038, m1: 'a', m2: '', m3: '', m4: '', m5: ''");
  EXPECT_EQ(error.m_exceptionName, "CDSSException");
  const CDSSException all(0xC4000040, "1", "2", "3", "4", "5");
  EXPECT_EQ(all.m_message, "code: C4000040, m1: '1', m2: '2', m3: '3', m4: '4', m5: '5'");
}

TEST(StorageException, FileFailureIsWrappedWithItsText)
{
  const CFileError failure("/no/such/file", ENOENT);
  const CMFCException wrapped(&failure);
  // The wrapper does not pass ENOENT on as its code; the cause survives only in the message.
  EXPECT_EQ(wrapped.m_code, -1);
  EXPECT_EQ(wrapped.m_exceptionName, "MFCException");
  EXPECT_NE(wrapped.m_message.find("/no/such/file"), std::string::npos);
  EXPECT_EQ(CMFCException(nullptr).m_message, "<MFCException: NULL>");
}

TEST(StorageFileState, NewStateIsInvalid)
{
  const FileState state;
  EXPECT_FALSE(state.IsValid());
  EXPECT_EQ(state.ToString(), "invalid");
}

TEST(StorageFileState, ChangesOfSizeTimeReadOnlyOrHiddenAreSeen)
{
  const std::string folder = testFolder();
  const std::string path = folder + "/data.bin";
  writeFile(path, "0123456789");
  // A fixed time keeps the moment of writing out of the comparison.
  setTime(path, 1000000);
  const FileState before(path);
  EXPECT_TRUE(before.IsValid());
  EXPECT_EQ(before.Size(), 10);
  EXPECT_EQ(FileState(path), before);
  // Searching backwards from position 0 can only match at the start, so this tests the prefix.
  EXPECT_EQ(before.ToString().rfind("valid, mod-time: ", 0), 0u);
  EXPECT_NE(before.ToString().find("size: 10, read-only: false, hidden: false"), std::string::npos);

  // The size case writes 12 bytes and then puts the old time back, so the modification time is not
  // what differs. The hidden case renames the file to a name with a leading dot.
  const struct {
    const char* change;
    std::function<std::string()> apply;
  } cases[] = {
      {"size", [&] { writeFile(path, "0123456789AB"); setTime(path, 1000000); return path; }},
      {"time", [&] { setTime(path, 2000000); return path; }},
      {"read-only", [&] { ::chmod(path.c_str(), 0444); return path; }},
      {"hidden", [&] { const std::string hidden = folder + "/.data.bin"; ::rename(path.c_str(), hidden.c_str()); return hidden; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.change);
    // Content, mode and time are reset for each case, so a difference left by the previous one
    // cannot make this one pass.
    writeFile(path, "0123456789");
    ::chmod(path.c_str(), 0644);
    setTime(path, 1000000);
    // Each change returns the path to look at, because hiding the file moves it.
    const std::string changed = c.apply();
    EXPECT_NE(FileState(changed), before);
    ::unlink((folder + "/.data.bin").c_str());
  }
}

// A copy written over the file in place (cp, rsync --inplace --times) with the same size and its
// old modification time put back, or another file renamed over it, is a change.
TEST(StorageFileState, ARewriteInPlaceOrAReplacementWithTheSameSizeAndTimeIsSeen)
{
  const std::string folder = testFolder();
  const std::string path = folder + "/data.bin";
  writeFile(path, "0123456789");
  setTime(path, 1000000);
  const FileState before(path);
  waitForTheFileClockToTick(folder);
  writeFile(path, "9876543210");
  // Size and modification time now equal those in `before`. What the kernel still shows is the
  // later status-change time, which the wait above made distinct.
  setTime(path, 1000000);
  EXPECT_NE(FileState(path), before) << "rewritten in place";

  // A new state is the base for the second half; compared with `before`, the replacement would
  // differ because of the rewrite alone.
  const FileState rewritten(path);
  waitForTheFileClockToTick(folder);
  const std::string other = folder + "/other.bin";
  writeFile(other, "0123456789");
  setTime(other, 1000000);
  ASSERT_EQ(::rename(other.c_str(), path.c_str()), 0);
  EXPECT_NE(FileState(path), rewritten) << "replaced";
}

TEST(StorageFileState, MissingFileThrowsAndDirectoryIsNoExistingFile)
{
  const std::string folder = testFolder();
  // Building a state for a missing file throws, while IsExistingFile answers false for it. A
  // directory does have a state but does not count as an existing file.
  EXPECT_THROW(FileState(folder + "/missing"), CFileError);
  EXPECT_TRUE(FileState(folder).IsDirectory());
  EXPECT_FALSE(IsExistingFile(folder));
  EXPECT_FALSE(IsExistingFile(folder + "/missing"));
  writeFile(folder + "/file", "x");
  EXPECT_TRUE(IsExistingFile(folder + "/file"));
}

TEST(StorageProxy, NullProxyFormatsCodesAndTexts)
{
  CNullFunctionProxy proxy;
  EXPECT_EQ(proxy.FormatMessage(0xC4000038), "code: C4000038");
  // Texts that were not passed are left out here, unlike in CDSSException, which lists all five.
  EXPECT_EQ(proxy.FormatMessage(0x1A, "x"), "code: 1A, m1: 'x'");
  EXPECT_EQ(proxy.FormatMessage(0x1A, "x", "y"), "code: 1A, m1: 'x', m2: 'y'");
  EXPECT_EQ(proxy.FormatMessage(0x1A, "a", "b", "c", "d", "e"), "code: 1A, m1: 'a', m2: 'b', m3: 'c', m4: 'd', m5: 'e'");
  EXPECT_EQ(proxy.Value2(), 29920200);
  // With nothing to translate, the proxy hands back the text it was given, and Pass1 returns its
  // last argument.
  EXPECT_EQ(proxy.Translate(1, 2, "same"), "same");
  EXPECT_EQ(proxy.Pass1(1, 2, 3), 3);
}
