// Archive readers and writers: states and their errors, locating entries, raw member
// copies, and the conversions between member names, paths and entry names.

#include <fcntl.h>

#include <gtest/gtest.h>

#include "pal/smart_ptr.h"
#include "storage_test_support.h"
#include "zip_storage/archive_reader.h"
#include "zip_storage/archive_writer.h"
#include "zip_storage/io_handler.h"
#include "zip_storage/utils.h"
#include "zip_test_support.h"

using zipstor::ArchiveReader;
using zipstor::ArchiveWriter;
using zipstor::IoHandler;
using zipstor::ZipError;
using namespace ziptest;

namespace {

PAL::FilePath member(const std::wstring& name)
{
  return zipstor::memberNameToPath(name);
}

// Empty content makes an entry without a single write call, so the tests also cover a member that
// is opened and closed at once.
void addMember(ArchiveWriter& writer, const std::wstring& name, const std::string& bytes, int level)
{
  writer.openMember(member(name), level);
  if (!bytes.empty()) writer.write(bytes.data(), static_cast<unsigned>(bytes.size()));
  writer.closeMember();
}

// Reads the entry the reader stands on, so first(), next() or locate() must come before it. The
// member is closed again but the position stays: a test can reopen the same entry or call next()
// afterwards.
std::string readCurrent(ArchiveReader& reader)
{
  reader.openMember();
  std::string bytes;
  char buffer[4096];
  for (unsigned n; (n = reader.read(buffer, sizeof(buffer))) != 0;) bytes.append(buffer, n);
  reader.closeMember();
  return bytes;
}

class ArchiveTest : public ::testing::Test {
protected:
  PAL::FilePath path(const std::string& name = "a.zip") const { return posixPath(m_folder.file(name)); }

  TempFolder m_folder;
};

// The two failures are told apart: a missing file fails to open, while a file that opens but has
// no zip directory gives BadZipFile. The text is longer than the 22 bytes of a zip end record, so
// its size alone does not rule it out. A failed open must leave the reader closed.
TEST_F(ArchiveTest, ReaderOnMissingOrForeignFile)
{
  ArchiveReader reader;
  EXPECT_EQ(zipCode([&] { reader.open(path("missing"), 0, IoHandler::TempLock); }), ZipError::OpenFailed);
  writeFile(m_folder.file("text"), "just some text that is long enough to search for a directory");
  EXPECT_EQ(zipCode([&] { reader.open(path("text"), 0, IoHandler::TempLock); }), ZipError::BadZipFile);
  EXPECT_FALSE(reader.isOpen());
}

// minizip reports a failed open only as a null handle, without a cause. The test checks that the
// handler's LockFailed still arrives, and not a general open or format error.
TEST_F(ArchiveTest, LockConflictReachesTheCallerThroughMinizip)
{
  {
    ArchiveWriter writer;
    writer.open(path(), ArchiveWriter::Create, IoHandler::TempLock);
    addMember(writer, L"m", "x", -1);
    writer.close();
  }
  // The holder lives in the same process, where plain fcntl record locks never conflict with each
  // other, so the expected refusal needs a lock that tells two handles of one process apart.
  IoHandler holder;
  holder.open(path(), IoHandler::TempLock, O_RDWR, 0600);
  ArchiveReader reader;
  EXPECT_EQ(zipCode([&] { reader.open(path(), 0, IoHandler::TempLock); }), ZipError::LockFailed);
}

TEST_F(ArchiveTest, LocateFirstLastAndCase)
{
  ArchiveWriter writer;
  writer.open(path(), ArchiveWriter::Create, IoHandler::TempLock);
  addMember(writer, L"dup", "first", -1);
  addMember(writer, L"other", "o", -1);
  // The writer accepts a second entry of the same name. The different contents show which of the
  // two a search found.
  addMember(writer, L"dup", "second", 0);
  writer.close();

  ArchiveReader reader;
  EXPECT_EQ(zipCode([&] { reader.memberCount(); }), ZipError::ArchiveNotOpen);
  reader.open(path(), 0, IoHandler::TempLock);
  EXPECT_EQ(reader.memberCount(), 3u);
  reader.locate(member(L"dup"), ArchiveReader::CaseSensitive);
  EXPECT_EQ(readCurrent(reader), "first");
  // Without LocateLast the search above stopped at the first "dup"; with it the third entry wins.
  reader.locate(member(L"dup"), ArchiveReader::CaseSensitive | ArchiveReader::LocateLast);
  EXPECT_EQ(readCurrent(reader), "second");
  reader.locate(member(L"DUP"), ArchiveReader::CaseInsensitive);
  EXPECT_EQ(readCurrent(reader), "first");
  EXPECT_EQ(zipCode([&] { reader.locate(member(L"DUP"), ArchiveReader::CaseSensitive); }), ZipError::MemberNotFound);
  // "dup" exists, so a search would have succeeded: the error can only come from the flag values
  // 12 and 16.
  EXPECT_EQ(zipCode([&] { reader.locate(member(L"dup"), 12); }), ZipError::InvalidArgument);
  EXPECT_EQ(zipCode([&] { reader.locate(member(L"dup"), 16); }), ZipError::InvalidArgument);
  EXPECT_EQ(zipCode([&] { reader.locate(member(L"none"), ArchiveReader::CaseSensitive); }), ZipError::MemberNotFound);
  // The search before this one failed, and this call must answer SeekFailed, not MemberNotFound,
  // although the archive does hold a "dup".
  EXPECT_EQ(zipCode([&] { reader.locate(member(L"dup"), ArchiveReader::LocatePositioned); }), ZipError::SeekFailed);
}

// Each call made in the wrong state must fail with its own code and do no harm to the object: the
// same writer goes on to make the archive that the reader then opens.
TEST_F(ArchiveTest, StateErrors)
{
  ArchiveWriter writer;
  EXPECT_EQ(zipCode([&] { writer.openMember(member(L"m"), -1); }), ZipError::ArchiveNotOpen);
  EXPECT_EQ(zipCode([&] { writer.open(path(), 3, IoHandler::TempLock); }), ZipError::InvalidArgument);
  EXPECT_EQ(zipCode([&] { writer.open(path(), ArchiveWriter::CreateAfter, IoHandler::TempLock); }),
            ZipError::InvalidArgument);
  writer.open(path(), ArchiveWriter::Create, IoHandler::TempLock);
  EXPECT_EQ(zipCode([&] { writer.open(path(), ArchiveWriter::Create, IoHandler::TempLock); }),
            ZipError::ArchiveAlreadyOpen);
  EXPECT_EQ(zipCode([&] { writer.write("x", 1); }), ZipError::MemberNotOpen);
  writer.openMember(member(L"m"), -1);
  EXPECT_EQ(zipCode([&] { writer.openMember(member(L"n"), -1); }), ZipError::MemberAlreadyOpen);
  writer.write("abc", 3);
  writer.close();  // closes the open member first

  ArchiveWriter exclusive;
  // The archive made above already exists at this path, so exclusive creation has to fail.
  EXPECT_EQ(zipCode([&] { exclusive.open(path(), ArchiveWriter::CreateExclusive, IoHandler::TempLock); }),
            ZipError::OpenFailed);

  ArchiveReader reader;
  EXPECT_EQ(zipCode([&] { reader.open(path(), 1, IoHandler::TempLock); }), ZipError::InvalidArgument);
  reader.open(path(), 0, IoHandler::TempLock);
  char buffer[4];
  EXPECT_EQ(zipCode([&] { reader.read(buffer, 4); }), ZipError::MemberNotOpen);
  // A newly opened reader stands on no entry; first() or locate() must choose one before its path
  // can be asked for.
  EXPECT_EQ(zipCode([&] { reader.currentPath(); }), ZipError::SeekFailed);
  ASSERT_TRUE(reader.first());
  // Getting "abc" back shows that the writer's close() finished the member that was still open.
  EXPECT_EQ(readCurrent(reader), "abc");
  reader.openMember();
  // While a member is open the reader may neither move on nor report on the entry; after
  // closeMember() it can move again.
  EXPECT_EQ(zipCode([&] { reader.next(); }), ZipError::MemberAlreadyOpen);
  EXPECT_EQ(zipCode([&] { reader.currentInfo(); }), ZipError::MemberAlreadyOpen);
  reader.closeMember();
  // The archive has one entry, so the first next() returns false. That gives up the position, and
  // a further next() is an error instead of a second false.
  EXPECT_FALSE(reader.next());
  EXPECT_EQ(zipCode([&] { reader.next(); }), ZipError::SeekFailed);
}

// A raw copy must carry the compressed bytes over without inflating them. One deflated, one stored
// and one empty member are compared by their records, their raw bytes and finally their decoded
// contents.
TEST_F(ArchiveTest, RawCopyKeepsCompressedFormCrcAndSizes)
{
  const std::string deflated = compressibleBytes(50000);
  const std::string stored = randomBytes(3000);
  {
    ArchiveWriter writer;
    writer.open(path(), ArchiveWriter::Create, IoHandler::TempLock);
    addMember(writer, L"deflated", deflated, 9);
    addMember(writer, L"stored", stored, 0);
    addMember(writer, L"empty", "", -1);
    writer.close();
  }
  {
    ArchiveReader reader;
    reader.open(path(), 0, IoHandler::TempLock);
    ArchiveWriter writer;
    writer.open(path("copy.zip"), ArchiveWriter::Create, IoHandler::TempLock);
    // copyMember takes the entry the reader stands on, so the loop moves only the reader.
    for (bool more = reader.first(); more; more = reader.next()) writer.copyMember(reader);
    writer.close();
  }
  ArchiveReader original;
  original.open(path(), 0, IoHandler::TempLock);
  ArchiveReader copy;
  copy.open(path("copy.zip"), 0, IoHandler::TempLock);
  // Both archives are stepped together, so a copy that changed the order of entries would fail at
  // the path comparison.
  for (bool more = original.first() && copy.first(); more; more = original.next() && copy.next()) {
    const unz_file_info64 a = original.currentInfo()->record();
    const unz_file_info64 b = copy.currentInfo()->record();
    EXPECT_EQ(original.currentPath(), copy.currentPath());
    EXPECT_EQ(a.compression_method, b.compression_method);
    // The level is not stored as a number: minizip derives it from two bits of this flag. Level 9
    // sets the value 2 there, and a raw open reads that back as 9, so a lost flag would also
    // change the level compared below.
    EXPECT_EQ(a.flag, b.flag);
    EXPECT_EQ(a.crc, b.crc);
    EXPECT_EQ(a.compressed_size, b.compressed_size);
    EXPECT_EQ(a.uncompressed_size, b.uncompressed_size);

    int methodA = 0, levelA = 0, methodB = 0, levelB = 0;
    std::string rawA, rawB;
    char buffer[1000];
    // Opened raw, read() returns the bytes as they lie in the archive, still compressed.
    original.openMember(true, &methodA, &levelA);
    for (unsigned n; (n = original.read(buffer, sizeof(buffer))) != 0;) rawA.append(buffer, n);
    original.closeMember();
    copy.openMember(true, &methodB, &levelB);
    for (unsigned n; (n = copy.read(buffer, sizeof(buffer))) != 0;) rawB.append(buffer, n);
    copy.closeMember();
    EXPECT_EQ(rawA, rawB);
    EXPECT_EQ(levelA, levelB);
  }
  // Decoding the copy as well shows that the sizes and CRC taken over fit the data.
  copy.locate(member(L"deflated"), ArchiveReader::CaseSensitive);
  EXPECT_EQ(readCurrent(copy), deflated);
  copy.locate(member(L"stored"), ArchiveReader::CaseSensitive);
  EXPECT_EQ(readCurrent(copy), stored);
}

// A member name is a single path segment in the storage, written to the archive as UTF-8: U+00E9
// becomes the bytes C3 A9.
TEST(NameConversionTest, MemberNames)
{
  EXPECT_EQ(zipstor::pathToZipName(zipstor::memberNameToPath(L"peaks.xml")), "peaks.xml");
  EXPECT_EQ(zipstor::pathToZipName(zipstor::memberNameToPath(L"raxo_search_status+5")), "raxo_search_status+5");
  EXPECT_EQ(zipstor::pathToZipName(zipstor::memberNameToPath(L"d\u00e9j\u00e0")), "d\xc3\xa9j\xc3\xa0");
  // Refused are the empty name, both kinds of slash at any place, the two dot names, and white
  // space at either end.
  const std::wstring refused[] = {L"", L"a/b", L"/a", L"a\\b", L"\\a", L"..", L".", L"a/", L" a", L"a\t"};
  for (const std::wstring& name : refused) {
    EXPECT_EQ(zipCode([&] { zipstor::memberNameToPath(name); }), ZipError::IllegalMemberName) << PAL::toUtf8(name);
  }
  std::wstring loneSurrogate = L"a";
  loneSurrogate += static_cast<wchar_t>(0xDC00);
  EXPECT_EQ(zipCode([&] { zipstor::memberNameToPath(loneSurrogate); }), ZipError::IllegalMemberName);
}

// Entry names come from an archive and may have several segments, unlike member names.
TEST(NameConversionTest, EntryNames)
{
  EXPECT_EQ(zipstor::zipNameToPath("dir/file.txt").segmentCount(), 2u);
  EXPECT_EQ(zipstor::zipNameToPath("file.txt").text(), L"file.txt");
  // Names that are absolute, have dot, dot-dot or empty segments, use a backslash or a drive
  // letter, or are not UTF-8 (the byte FF never occurs in it) must all fail instead of being
  // cleaned up.
  const char* refused[] = {"", "/etc/passwd", "../x", "a/../../x", "a/./b", "a//b", "a\\b", "C:x", "\xff\xfe"};
  for (const char* name : refused) {
    EXPECT_EQ(zipCode([&] { zipstor::zipNameToPath(name); }), ZipError::IllegalMemberName) << name;
  }
  EXPECT_EQ(zipCode([&] { zipstor::pathToZipName(posixPath("/abs")); }), ZipError::IllegalMemberName);
  EXPECT_EQ(zipCode([&] { zipstor::pathToZipName(posixPath("")); }), ZipError::IllegalMemberName);
  // The text "a" would be a fine name; it is the Windows name space of the path that makes it
  // illegal.
  EXPECT_EQ(zipCode([&] { zipstor::pathToZipName(PAL::FilePath(L"a", PAL::FilePath::kNameSpaceWindows)); }),
            ZipError::IllegalMemberName);
}

}  // namespace
