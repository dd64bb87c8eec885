// Locked file handles: lock modes and their conflicts, the lead byte rule, file copies,
// broken preconditions, and the texts of ZipError.

#include <fcntl.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "pal/assert_failure.h"
#include "pal/smart_ptr.h"
#include "storage_test_support.h"
#include "zip_storage/io_handler.h"
#include "zip_test_support.h"

using zipstor::IoHandler;
using zipstor::ZipError;
using namespace ziptest;

namespace {

// Gives the message of the AssertFailure, or "(none)" when nothing is thrown. A ZipError is not
// caught here and fails the test, so a broken precondition cannot be mistaken for an ordinary
// input or output error.
std::wstring assertText(const std::function<void()>& operation)
{
  try {
    operation();
  } catch (const PAL::AssertFailure& failure) {
    return failure.message();
  }
  return L"(none)";
}

class IoHandlerTest : public ::testing::Test {
protected:
  PAL::FilePath path(const std::string& name = "f") const { return posixPath(m_folder.file(name)); }
  std::string file(const std::string& name = "f") const { return m_folder.file(name); }

  TempFolder m_folder;
};

// Creating in main mode drops the old content but leaves a file of one byte, the "P" that begins a
// zip signature. Closing neither adds to it nor removes it.
TEST_F(IoHandlerTest, MainModeCreateLeavesTheLeadByteOnly)
{
  writeFile(file(), "old content of the file");
  IoHandler handle;
  handle.open(path(), IoHandler::MainLock, O_RDWR | O_CREAT | O_TRUNC, 0600);
  EXPECT_EQ(readFile(file()), "P");
  handle.close();
  EXPECT_FALSE(handle.isOpen());
  EXPECT_EQ(readFile(file()), "P");
}

// The file holds X at offset 0, yet the reader gets P: in this mode the handle supplies the first
// byte itself and takes only the rest from the file.
TEST_F(IoHandlerTest, MemberModeSuppliesTheLeadByte)
{
  writeFile(file(), "XYZ");
  IoHandler handle;
  handle.open(path(), IoHandler::MemberLock, O_RDONLY, 0600);
  char buffer[8] = {};
  ASSERT_EQ(handle.read(buffer, sizeof(buffer)), 3u);
  EXPECT_EQ(std::string(buffer, 3), "PYZ");
}

TEST_F(IoHandlerTest, MemberModeWritesSkipTheLeadByte)
{
  writeFile(file(), "ZZZ");
  IoHandler handle;
  handle.open(path(), IoHandler::MemberLock, O_RDWR | O_CREAT | O_TRUNC, 0600);  // never truncates
  // The lead byte is checked, not stored, so data for offset 0 must begin with P. The refused
  // write leaves the position at 0, which is why the next one can start over with "PQRS".
  EXPECT_EQ(assertText([&] { handle.write("QRS", 3); }), L"Unexpected lead byte");
  // The failure is thrown and also kept in the recorder, which hands it out later as a ZipError.
  ASSERT_TRUE(handle.recorder().hasError());
  EXPECT_EQ(zipCode([&] { handle.recorder().rethrow(); }), ZipError::AssertFailed);
  // The count includes the P that was checked but not written, so the caller sees a complete
  // write.
  EXPECT_EQ(handle.write("PQRS", 4), 4u);
  handle.close();
  // Z is still the old first byte, since the handle skipped it; Q, R and S went to offsets 1 to 3.
  EXPECT_EQ(readFile(file()), "ZQRS");
}

TEST_F(IoHandlerTest, LockConflicts)
{
  writeFile(file(), "PK\3\4 some bytes");
  struct Case {
    int heldMode;
    int heldAccess;
    int mode;
    int access;
    bool conflict;
  };
  // Each row gives the handle held, the one tried next, and whether that must fail. A main writer
  // shuts out a second main writer and a TempLock reader, but not a main reader or a member
  // handle.
  const Case cases[] = {
      // Only a writable archive's own handle locks it (byte 0 of the file itself); readers
      // and the further handles of lock mode 3 take no lock.
      {IoHandler::MainLock, O_RDWR, IoHandler::MainLock, O_RDWR, true},
      {IoHandler::MainLock, O_RDWR, IoHandler::MainLock, O_RDONLY, false},
      {IoHandler::MainLock, O_RDONLY, IoHandler::MainLock, O_RDONLY, false},
      {IoHandler::MainLock, O_RDONLY, IoHandler::MainLock, O_RDWR, false},
      {IoHandler::MainLock, O_RDWR, IoHandler::MemberLock, O_RDWR, false},
      {IoHandler::MainLock, O_RDWR, IoHandler::TempLock, O_RDONLY, true},
      {IoHandler::MemberLock, O_RDONLY, IoHandler::MemberLock, O_RDONLY, false},
      {IoHandler::MemberLock, O_RDONLY, IoHandler::MemberLock, O_WRONLY, false},
      {IoHandler::TempLock, O_RDWR, IoHandler::AppendLock, O_RDONLY, true},
  };
  for (const Case& c : cases) {
    // Both handles live for one pass only, so no lock is carried into the next case.
    IoHandler held;
    held.open(path(), c.heldMode, c.heldAccess, 0600);
    IoHandler second;
    const int code = zipCode([&] { second.open(path(), c.mode, c.access, 0600); });
    EXPECT_EQ(code, c.conflict ? ZipError::LockFailed : -1) << c.heldMode << " " << c.mode;
    // A handle refused its lock must not stay open on the file.
    EXPECT_EQ(second.isOpen(), !c.conflict);
  }
  // Closing releases the lock.
  IoHandler first;
  first.open(path(), IoHandler::MainLock, O_RDWR, 0600);
  first.close();
  IoHandler again;
  // No expectation is needed: if the lock were still held, this open would throw and fail the
  // test.
  again.open(path(), IoHandler::MainLock, O_RDWR, 0600);
}

TEST_F(IoHandlerTest, MissingFileFailsToOpenWithItsErrno)
{
  IoHandler handle;
  // Caught by hand because the errno and the kind of detail matter here, not only the code.
  try {
    handle.open(path("missing"), IoHandler::TempLock, O_RDONLY, 0600);
    FAIL() << "no error";
  } catch (const ZipError& error) {
    EXPECT_EQ(error.code(), ZipError::OpenFailed);
    EXPECT_EQ(error.errnoValue(), ENOENT);
    EXPECT_EQ(error.kind(), ZipError::ErrnoDetail);
  }
  EXPECT_TRUE(handle.recorder().hasError());
}

TEST_F(IoHandlerTest, BrokenPreconditions)
{
  IoHandler handle;
  EXPECT_EQ(assertText([&] { handle.open(posixPath(""), IoHandler::TempLock, O_RDONLY, 0600); }), L"Empty path");
  // The file does not exist yet, so getting this text, and not an open error, shows that the mode
  // is checked before the file is touched.
  EXPECT_EQ(assertText([&] { handle.open(path(), 5, O_RDONLY, 0600); }), L"Bad open mode");
  EXPECT_EQ(assertText([&] { handle.open(path(), 0, O_RDONLY, 0600); }), L"Bad open mode");
  EXPECT_EQ(assertText([&] { handle.open(path(), IoHandler::TempLock, O_RDWR | O_TRUNC, 0600); }),
            L"O_TRUNC without O_CREAT");
  // The refusals above must have left the handle free, or this open would fail too.
  handle.open(path(), IoHandler::TempLock, O_RDWR | O_CREAT, 0600);
  EXPECT_EQ(assertText([&] { handle.open(path(), IoHandler::TempLock, O_RDWR, 0600); }), L"Handle in use");
  EXPECT_EQ(assertText([&] { handle.read(nullptr, 1); }), L"bufp is NULL");
  // A null buffer is allowed when nothing is to be read; only a count above 0 needs one.
  EXPECT_EQ(handle.read(nullptr, 0), 0u);
}

// The copy must leave exactly the source's content, whatever the destination held before.
TEST_F(IoHandlerTest, CopyFromMakesEqualContent)
{
  for (size_t size : {size_t(0), size_t(1), size_t(262144), size_t(600001)}) {
    // The content begins with P because the destination is a member mode handle, which accepts no
    // other lead byte. Size 0 is handled apart, since size - 1 would wrap around to a huge
    // unsigned number.
    const std::string content = size == 0 ? std::string() : "P" + randomBytes(size - 1);
    writeFile(file("src"), content);
    // The old destination has 700001 bytes, more than the largest source, so a copy that did not
    // shorten the file would leave x's behind. For the empty source even the lead byte has to go.
    writeFile(file("dst"), "P" + std::string(700000, 'x'));
    IoHandler source;
    source.open(path("src"), IoHandler::TempLock, O_RDONLY, 0600);
    IoHandler destination;
    destination.open(path("dst"), IoHandler::MemberLock, O_RDWR, 0600);
    destination.copyFrom(source, PAL::SmartPtr<PAL::Progress>());
    destination.close();
    EXPECT_EQ(readFile(file("dst")), content) << size;
  }
}

// Main mode is refused on either side; the second call swaps the roles of the same two handles.
TEST_F(IoHandlerTest, CopyFromRefusesMainModeHandles)
{
  writeFile(file("src"), "PK");
  IoHandler source;
  source.open(path("src"), IoHandler::MainLock, O_RDONLY, 0600);
  IoHandler destination;
  destination.open(path("dst"), IoHandler::TempLock, O_RDWR | O_CREAT, 0600);
  EXPECT_EQ(assertText([&] { destination.copyFrom(source, PAL::SmartPtr<PAL::Progress>()); }),
            L"Source is in main mode");
  EXPECT_EQ(assertText([&] { source.copyFrom(destination, PAL::SmartPtr<PAL::Progress>()); }),
            L"Destination is in main mode");
}

TEST(ZipErrorTest, Texts)
{
  struct Case {
    ZipError error;
    std::wstring text;
  };
  // The trailing 1 and "x" never show up in a text. 30 and -4 have no message of their own and
  // fall back to one that quotes the number; a zlib detail is appended to the message of its code.
  const Case cases[] = {
      {ZipError(0, 1, "x"), L"No error"},
      {ZipError(10, 1, "x"), L"Truncate or extend file failed"},
      {ZipError(23, 1, "x"), L"CRC check failed"},
      {ZipError(29, 1, "x"), L"Unknown exception caught"},
      {ZipError(30, 1, "x"), L"Unknown error 30"},
      {ZipError(-4, 1, "x"), L"Unknown error -4"},
      {ZipError(25, ZipError::ZlibDetail, -3, 1, "x"), L"Zlib fault: Internal zlib error -3"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.error.text(), c.text);

  const ZipError withErrno(2, ZipError::ErrnoDetail, ENOENT, 1, "x");
  // The system's wording is asked for at run time, because it differs between C libraries and
  // locales.
  EXPECT_EQ(withErrno.text(), L"Open failed: " + PAL::fromUtf8(std::strerror(ENOENT)));
  EXPECT_EQ(withErrno.errnoValue(), ENOENT);
  // The accessor for the other kind of detail answers 0, so an errno is never taken for a zlib
  // error or the reverse.
  EXPECT_EQ(withErrno.zlibError(), 0);
  const ZipError withZlib(25, ZipError::ZlibDetail, -3, 1, "x");
  EXPECT_EQ(withZlib.zlibError(), -3);
  EXPECT_EQ(withZlib.errnoValue(), 0);
  EXPECT_EQ(ZipError::message(27), L"Illegal member name");
}

}  // namespace

namespace {

// The read system calls this process has made (/proc/self/io); -1 when that is not known.
long long readCalls()
{
  // The kernel counts read calls in the "syscr:" line. Reading this file is itself counted, so two
  // results differ by a few calls even when nothing happens between them.
  std::FILE* io = std::fopen("/proc/self/io", "r");
  if (io == nullptr) return -1;
  long long calls = -1;
  char name[32] = {};
  long long value = 0;
  // At most 31 characters are stored, which leaves room for the terminator in name. The loop ends
  // at the end of the file or at a line of another form.
  while (std::fscanf(io, "%31s %lld", name, &value) == 2) {
    if (std::strcmp(name, "syscr:") == 0) calls = value;
  }
  std::fclose(io);
  return calls;
}

// The code and errno of the ZipError that `operation` throws; {-1, 0} when it throws none.
std::pair<int, int> failureOf(const std::function<void()>& operation)
{
  // The errno is returned beside the code, so that a test can tell the first cause from a later,
  // different failure with the same code.
  try {
    operation();
  } catch (const ZipError& error) {
    return {error.code(), error.errnoValue()};
  }
  return {-1, 0};
}

}  // namespace

// Reads at and past the end of the file, one byte at a time as minizip reads a damaged
// header, are answered from what the handle knows of the end: no system call each. What the
// handle writes past that end is read back all the same.
TEST_F(IoHandlerTest, ReadsPastTheEndCostNoSystemCallEach)
{
  // Six bytes at offsets 0 to 5, so offset 6 is the end of the file.
  writeFile(file(), "Pshort");
  IoHandler handle;
  handle.open(path(), IoHandler::TempLock, O_RDWR, 0600);
  if (readCalls() < 0) GTEST_SKIP() << "/proc/self/io cannot be read";
  unsigned char byte = 0;
  handle.seek(6, SEEK_SET);
  // This first read at the end comes before the counting starts, so the handle may use system
  // calls here to find the end.
  EXPECT_EQ(handle.read(&byte, 1), 0u);
  const long long before = readCalls();
  size_t read = 0;
  for (int i = 0; i < 20000; ++i) {
    // The offsets run from 6 to 105 over and over, at the end and beyond it.
    handle.seek(6 + i % 100, SEEK_SET);
    read += handle.read(&byte, 1);
  }
  EXPECT_EQ(read, 0u);
  // One system call for each read would give at least 20000; the margin covers the calls that
  // readCalls() makes itself.
  EXPECT_LT(readCalls() - before, 100);

  handle.seek(6, SEEK_SET);
  // This moves the end from 6 to 8. A handle that kept trusting the old end would return 6 bytes
  // below, not 8.
  handle.write("er", 2);
  handle.seek(0, SEEK_SET);
  char buffer[16] = {};
  EXPECT_EQ(handle.read(buffer, sizeof(buffer)), 8u);
  EXPECT_EQ(std::string(buffer, 8), "Pshorter");
  handle.truncateOrExtend(10);
  handle.seek(8, SEEK_SET);
  // Extending must move the known end as well: from offset 8 to the new size of 10 there are 2
  // bytes.
  EXPECT_EQ(handle.read(buffer, sizeof(buffer)), 2u);
}

// A write that fails closes the handle; every later operation reports that failure, with
// its cause, not the closed descriptor.
TEST_F(IoHandlerTest, OperationsAfterAFailureReportItsCause)
{
  IoHandler handle;
  handle.open(path(), IoHandler::TempLock, O_RDWR | O_CREAT, 0600);
  const std::string bytes(200, 'x');
  const std::pair<int, int> tooLarge(ZipError::WriteFailed, EFBIG);
  {
    FileSizeLimit limit(100);
    // 200 bytes exceed the limit of 100, yet this call does not throw. The failure comes out at
    // the seek that follows, still as a failed write with EFBIG.
    handle.write(bytes.data(), bytes.size());
    EXPECT_EQ(failureOf([&] { handle.seek(0, SEEK_END); }), tooLarge);
  }
  EXPECT_FALSE(handle.isOpen());
  const std::function<void()> operations[] = {
      [&] { handle.seek(0, SEEK_SET); },
      [&] { handle.tell(); },
      [&] {
        char byte = 0;
        handle.read(&byte, 1);
      },
      [&] { handle.write("y", 1); },
  };
  // The descriptor is closed by now, but each operation must repeat the first failure and not
  // report a bad descriptor.
  for (const auto& operation : operations) EXPECT_EQ(failureOf(operation), tooLarge);
  EXPECT_EQ(failureOf([&] { handle.recorder().rethrow(); }), tooLarge);
  // Opened again, the handle works as before.
  handle.open(path(), IoHandler::TempLock, O_RDWR, 0600);
  // A result of 0, and no exception, shows that opening again cleared the kept failure.
  EXPECT_EQ(handle.seek(0, SEEK_SET), 0);
}
