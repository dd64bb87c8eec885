// Archives beyond the limits of the plain end record: 65,535 entries or more, and global
// comments too long for the end record to be found; and archives that would grow past the
// largest position the archive layer can handle. What a commit reports saved opens and reads
// back, also for an independent reader; what the storage cannot read is refused when it is
// opened, and a commit that cannot be written says why.

#include <string>

#include <gtest/gtest.h>

#include "limited_child.h"
#include "storage_test_support.h"
#include "zip_storage/archive_file.h"
#include "zip_storage/archive_writer.h"
#include "zip_storage/io_handler.h"
#include "zip_storage/utils.h"
#include "zip_test_support.h"

using zipstor::ZipError;
using zipstor::ZipStorage;
using namespace ziptest;

namespace {

std::wstring memberName(int i)
{
  return L"m" + std::to_wstring(i);
}

// Writes an archive of the marker and `members` empty members m0, m1, ... directly (a
// storage would make a temporary file per member).
void writeEmptyMembers(const std::string& path, int members)
{
  zipstor::ArchiveWriter writer;
  writer.open(posixPath(path), zipstor::ArchiveWriter::Create, zipstor::IoHandler::TempLock);
  writer.openMember(zipstor::memberNameToPath(ZipStorage::kMarkerName), 0);
  writer.closeMember();
  for (int i = 0; i < members; ++i) {
    writer.openMember(zipstor::memberNameToPath(memberName(i)), 0);
    writer.closeMember();
  }
  writer.close();
}

// Python: argv[1] the archive, argv[2] the expected number of entries, argv[3] the name and
// argv[4] the content of one member.
const char kCountScript[] = R"PY(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as zf:
    if len(zf.infolist()) != int(sys.argv[2]): sys.exit(3)
    if zf.read(sys.argv[3]) != sys.argv[4].encode(): sys.exit(4)
)PY";

// The error text of `operation`'s ZipError, empty when it throws none.
template <class Operation>
std::string zipText(Operation operation)
{
  try {
    operation();
  } catch (const ZipError& error) {
    return PAL::toUtf8(error.text());
  }
  return std::string();
}

class LargeArchives : public ::testing::Test {
protected:
  std::string archive() const { return m_folder.file("a.zip"); }

  TmpDirScope m_tmp;
  TempFolder m_folder;
};

}  // namespace

// An archive of 65,534 entries gains one (65,535, the count that the plain end record cannot
// tell from "see the ZIP64 record") and then another: each commit is reported saved and reads
// back, in this storage and in an independent reader, and so does the commit after it.
TEST_F(LargeArchives, CommitsOf65535EntriesOrMoreReadBack)
{
  if (kSanitizedBuild) GTEST_SKIP() << "some 65,000 entries written and copied twice: too slow under the sanitizer";
  const int members = 65533;
  writeEmptyMembers(archive(), members);
  for (const int added : {1, 2}) {
    SCOPED_TRACE(added);
    ZipStorage storage;
    storage.open(posixPath(archive()), ZipStorage::ReadWrite);
    writeMember(storage, L"added" + std::to_wstring(added), "content " + std::to_string(added));
    storage.commit(noProgress());
    EXPECT_EQ(readMember(storage, L"added" + std::to_wstring(added)), "content " + std::to_string(added));
    storage.close();

    storage.open(posixPath(archive()), ZipStorage::ReadOnly);
    EXPECT_EQ(readMember(storage, L"added1"), "content 1");
    EXPECT_EQ(readMember(storage, memberName(0)), "");
    EXPECT_EQ(readMember(storage, memberName(members - 1)), "");
    storage.close();
    if (havePython()) {
      EXPECT_EQ(runPython(kCountScript, {archive(), std::to_string(1 + members + added), "added1", "content 1"}), 0);
    }
  }
}

// Archives that an older writer saved with 0xFFFF as their entry count and no ZIP64 record
// are whole: they open and read, their last member too, and a commit over them holds them all.
TEST_F(LargeArchives, ArchivesThatState0xFFFFEntriesWithoutAZip64RecordAreRead)
{
  if (kSanitizedBuild) GTEST_SKIP() << "70,000 entries written and copied: too slow under the sanitizer";
  const int members = 70000;
  writeEmptyMembers(archive(), members);
  // Without the ZIP64 record (56 bytes) and locator (20) that precede the end record, which
  // states the directory's size and place itself.
  std::string bytes = readFile(archive());
  ASSERT_EQ(get32(bytes, bytes.size() - 22 - 20), 0x07064b50u);
  ASSERT_EQ(get16(bytes, bytes.size() - 22 + 10), 0xFFFF);
  const size_t record = bytes.size() - 22 - 76;
  put32(bytes, bytes.size() - 22 + 12, get32(bytes, record + 40));
  put32(bytes, bytes.size() - 22 + 16, get32(bytes, record + 48));
  bytes.erase(record, 76);
  writeFile(archive(), bytes);

  ZipStorage storage;
  storage.open(posixPath(archive()), ZipStorage::ReadWrite);
  EXPECT_EQ(readMember(storage, memberName(members - 1)), "");
  EXPECT_EQ(zipCode([&] { readMember(storage, L"absent"); }), ZipError::MemberNotFound);
  writeMember(storage, L"added", "new");
  storage.commit(noProgress());
  storage.close();
  storage.open(posixPath(archive()), ZipStorage::ReadOnly);
  EXPECT_EQ(readMember(storage, L"added"), "new");
  EXPECT_EQ(readMember(storage, memberName(0)), "");
  EXPECT_EQ(readMember(storage, memberName(members - 1)), "");
  storage.close();
}

// A global comment of up to 65,513 bytes leaves the end record where a reader finds it; a
// longer one does not, and such an archive is refused when it is opened (code 26), not at
// its first read.
TEST_F(LargeArchives, AnArchiveWhoseCommentHidesItsEndRecordIsRefusedAtOpen)
{
  {
    ZipStorage storage;
    storage.open(posixPath(archive()), ZipStorage::Create);
    writeMember(storage, L"member", "bytes");
    storage.commit(noProgress());
  }
  const std::string plain = readFile(archive());
  ASSERT_EQ(get16(plain, plain.size() - 2), 0);
  for (const size_t length : {size_t(1), size_t(65513), size_t(65514), size_t(65535)}) {
    SCOPED_TRACE(length);
    std::string bytes = plain;
    put16(bytes, bytes.size() - 2, static_cast<uint16_t>(length));
    bytes += std::string(length, 'c');
    writeFile(archive(), bytes);
    for (const int flags : {ZipStorage::ReadWrite, ZipStorage::ReadOnly}) {
      ZipStorage storage;
      if (length <= 65513) {
        storage.open(posixPath(archive()), flags);
        EXPECT_EQ(readMember(storage, L"member"), "bytes");
        continue;
      }
      EXPECT_EQ(zipCode([&] { storage.open(posixPath(archive()), flags); }), ZipError::BadZipFile);
      EXPECT_FALSE(storage.isOpen());
    }
    EXPECT_EQ(readFile(archive()), bytes);
  }
}

// A commit that would take the archive past the largest position of the archive layer fails
// with an error that names that limit (code 5), not as an internal zlib fault; the archive
// keeps its old content and the storage its changes. The limit is lowered for the test.
TEST_F(LargeArchives, ACommitPastTheSizeLimitSaysSoAndKeepsTheArchive)
{
  {
    ZipStorage storage;
    storage.open(posixPath(archive()), ZipStorage::Create);
    writeMember(storage, L"small", "tiny");
    storage.commit(noProgress());
  }
  const std::string before = readFile(archive());
  struct LimitScope {
    explicit LimitScope(int64_t limit) { zipstor::ArchiveFile::setPositionLimitForTests(limit); }
    ~LimitScope() { zipstor::ArchiveFile::setPositionLimitForTests(0); }
  };
  ZipStorage storage;
  storage.open(posixPath(archive()), ZipStorage::ReadWrite);
  // Past the limit inside a member (found when the next entry starts) and with the end
  // records (found when the directory is written).
  const struct {
    size_t first;
    size_t second;
  } cases[] = {{150000, 150000}, {199700, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    writeMember(storage, L"noise", randomBytes(c.first), 0);
    if (c.second > 0)
      writeMember(storage, L"noise2", randomBytes(c.second, 9), 0);
    else
      storage.deleteStream(L"noise2");
    LimitScope limit(200000);
    ZipError::Code code = ZipError::NoError;
    std::string text;
    try {
      storage.commit(noProgress());
    } catch (const ZipError& error) {
      code = static_cast<ZipError::Code>(error.code());
      text = PAL::toUtf8(error.text());
    }
    EXPECT_EQ(code, ZipError::WriteFailed);
    EXPECT_NE(text.find("past 200000 bytes"), std::string::npos) << text;
    EXPECT_EQ(readFile(archive()), before);
  }
  storage.deleteStream(L"small");
  storage.commit(noProgress());
  EXPECT_EQ(readMember(storage, L"noise"), randomBytes(199700));
  storage.close();

  // A file larger than the limit is refused when it is opened, naming the limit.
  LimitScope limit(100000);
  EXPECT_NE(zipText([&] { storage.open(posixPath(archive()), ZipStorage::ReadOnly); }).find("larger than 100000 bytes"),
            std::string::npos);
}

// ZIP64 end records that lie are refused when the archive is opened (code 26), without a
// walk past the directory or a read past the file: a locator that points outside the file or
// at no ZIP64 record, a record whose count or directory size is larger than the directory.
TEST_F(LargeArchives, Zip64EndRecordsThatLieAreRefusedAtOpen)
{
  {
    ZipStorage storage;
    storage.open(posixPath(archive()), ZipStorage::Create);
    writeMember(storage, L"member", "bytes");
    storage.commit(noProgress());
  }
  const std::string plain = readFile(archive());
  const size_t endRecord = plain.size() - 22;
  const uint32_t directorySize = get32(plain, endRecord + 12);
  const uint32_t directoryOffset = get32(plain, endRecord + 16);
  // The ZIP64 record and locator, inserted before the end record, as the writer makes them.
  const auto withZip64 = [&](uint64_t count, uint64_t size, uint64_t locatorOffset) {
    std::string record(56 + 20, '\0');
    put32(record, 0, 0x06064b50);
    put32(record, 4, 44);
    put32(record, 24, static_cast<uint32_t>(count));
    put32(record, 28, static_cast<uint32_t>(count >> 32));
    put32(record, 32, static_cast<uint32_t>(count));
    put32(record, 36, static_cast<uint32_t>(count >> 32));
    put32(record, 40, static_cast<uint32_t>(size));
    put32(record, 44, static_cast<uint32_t>(size >> 32));
    put32(record, 48, directoryOffset);
    put32(record, 56, 0x07064b50);
    put32(record, 64, static_cast<uint32_t>(locatorOffset));
    put32(record, 68, static_cast<uint32_t>(locatorOffset >> 32));
    put32(record, 72, 1);
    std::string bytes = plain.substr(0, endRecord) + record + plain.substr(endRecord);
    put16(bytes, bytes.size() - 22 + 8, 0xFFFF);
    put16(bytes, bytes.size() - 22 + 10, 0xFFFF);
    return bytes;
  };
  const uint64_t entries = get16(plain, endRecord + 10);
  const struct {
    const char* what;
    std::string bytes;
    int code;
  } cases[] = {
      {"sound", withZip64(entries, directorySize, endRecord), -1},
      {"locator past the end", withZip64(entries, directorySize, 0xFFFFFFFFFFFFULL), ZipError::BadZipFile},
      {"locator at no record", withZip64(entries, directorySize, 0), ZipError::BadZipFile},
      {"count too large", withZip64(uint64_t(1) << 40, directorySize, endRecord), ZipError::BadZipFile},
      {"count too small", withZip64(entries - 1, directorySize, endRecord), ZipError::BadZipFile},
      {"directory too large", withZip64(entries, uint64_t(1) << 40, endRecord), ZipError::BadZipFile},
  };
  for (const auto& c : cases) {
    writeFile(archive(), c.bytes);
    EXPECT_EQ(zipCode([&] {
                ZipStorage storage;
                storage.open(posixPath(archive()), ZipStorage::ReadOnly);
                EXPECT_EQ(readMember(storage, L"member"), "bytes") << c.what;
              }),
              c.code)
        << c.what;
  }
}

// A member may hold up to 4,294,967,294 bytes, the most that its 32-bit sizes record: the
// write that would take it past them fails with an error that names the limit (code 5), not
// the commit afterwards as a bad file; the member keeps its committed content, and a member
// of exactly the limit commits and reads back, in python3's zipfile too. The limit is lowered
// for the test.
TEST_F(LargeArchives, AMemberPastTheSizeLimitIsRefusedWhileItIsWritten)
{
  struct LimitScope {
    explicit LimitScope(uint64_t limit) { zipstor::ArchiveWriter::setMemberSizeLimitForTests(limit); }
    ~LimitScope() { zipstor::ArchiveWriter::setMemberSizeLimitForTests(0); }
  };
  EXPECT_EQ(zipstor::ArchiveWriter::memberSizeLimit(), 4294967294ULL);
  LimitScope limit(100000);
  ZipStorage storage;
  storage.open(posixPath(archive()), ZipStorage::Create);
  writeMember(storage, L"member", "committed");
  writeMember(storage, L"exact", compressibleBytes(100000));
  storage.commit(noProgress());

  for (const int level : {-1, 0}) {
    SCOPED_TRACE(level);
    PAL::SmartPtr<zipstor::StorageOutStream> out = storage.openOutStream(L"member", level);
    const std::string bytes = compressibleBytes(60000);
    out->write(bytes.data(), static_cast<unsigned>(bytes.size()));
    out->write(bytes.data(), 40000);
    const std::string text = zipText([&] { out->write(bytes.data(), 1); });
    EXPECT_NE(text.find("past 100000 bytes"), std::string::npos) << text;
    EXPECT_EQ(zipCode([&] { out->write(bytes.data(), static_cast<unsigned>(bytes.size())); }), ZipError::WriteFailed);
    out.reset();
    storage.commit(noProgress());
    EXPECT_EQ(readMember(storage, L"member"), "committed");
  }
  storage.close();
  storage.open(posixPath(archive()), ZipStorage::ReadOnly);
  EXPECT_EQ(readMember(storage, L"exact"), compressibleBytes(100000));
  EXPECT_EQ(readMember(storage, L"member"), "committed");
  storage.close();
  if (havePython()) {
    EXPECT_EQ(runPython(kCountScript, {archive(), "3", "member", "committed"}), 0);
  }
}
