// Damaged and hostile archives: truncated files, broken central directories, members
// whose stated size or checksum lies, and entry names that climb out of a folder. Each
// gives a ZipError, never a crash, a hang or a huge allocation.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <future>

#include <gtest/gtest.h>

#include "storage_test_support.h"
#include "zip_storage/archive_reader.h"
#include "zip_storage/io_handler.h"
#include "zip_test_support.h"

using zipstor::ZipError;
using zipstor::ZipStorage;
using namespace ziptest;

namespace {

class DamagedTest : public ::testing::Test {
protected:
  std::string archive() const { return m_folder.file("d.zip"); }

  // A committed archive with a deflated member "deflated", a stored member "stored" and
  // a small member "small".
  std::string goodArchive()
  {
    {
      ZipStorage storage;
      storage.open(posixPath(archive()), ZipStorage::Create);
      writeMember(storage, L"deflated", compressibleBytes(100000));
      writeMember(storage, L"stored", compressibleBytes(3000), 0);
      writeMember(storage, L"small", "tiny");
      storage.commit(noProgress());
    }
    return readFile(archive());
  }

  // The ZipError code of reading `member` whole from the archive file, -1 when it reads.
  int readCode(const std::wstring& member)
  {
    return zipCode([&] {
      ZipStorage storage;
      storage.open(posixPath(archive()), ZipStorage::ReadOnly);
      readMember(storage, member);
    });
  }

  // The ZipError code of a commit that must copy every old entry, -1 when it works.
  int commitCode()
  {
    return zipCode([&] {
      ZipStorage storage;
      storage.open(posixPath(archive()), ZipStorage::ReadWrite);
      writeMember(storage, L"new", "n");
      storage.commit(noProgress());
    });
  }

  TmpDirScope m_tmp;
  TempFolder m_folder;
};

TEST_F(DamagedTest, TruncatedArchives)
{
  const std::string good = goodArchive();
  const size_t lengths[] = {1, 2, 21, 22, 30, 100, good.size() / 2, good.size() - 23, good.size() - 1};
  for (size_t length : lengths) {
    writeFile(archive(), good.substr(0, length));
    EXPECT_NE(readCode(L"small"), -1) << length;
    EXPECT_NE(commitCode(), -1) << length;
  }
  EXPECT_TRUE(m_tmp.entries().empty());
}

TEST_F(DamagedTest, FileThatIsNoArchive)
{
  writeFile(archive(), "P is for plain text, not for an archive");
  EXPECT_EQ(readCode(L"small"), ZipError::BadZipFile);
  writeFile(archive(), "");
  EXPECT_EQ(readCode(L"small"), ZipError::BadZipFile);
}

TEST_F(DamagedTest, BrokenCentralDirectory)
{
  const std::string good = goodArchive();
  const Layout layout = layoutOf(good, "small");
  struct Case {
    const char* what;
    std::function<void(std::string&)> damage;
  };
  const Case cases[] = {
      {"entry signature", [&](std::string& b) { put32(b, layout.centralDir, 0x12345678); }},
      {"directory offset past the end", [&](std::string& b) { put32(b, layout.endRecord + 16, 0x7FFFFFF0); }},
      {"directory size too large", [&](std::string& b) { put32(b, layout.endRecord + 12, 0x7FFFFFF0); }},
      {"entry count too large", [&](std::string& b) {
         put16(b, layout.endRecord + 8, 0xFFFE);
         put16(b, layout.endRecord + 10, 0xFFFE);
       }},
      {"name length past the end", [&](std::string& b) { put16(b, layout.memberCentral + 28, 0xFFFF); }},
      {"extra length past the end", [&](std::string& b) { put16(b, layout.memberCentral + 30, 0xFFFF); }},
      {"local header offset past the end", [&](std::string& b) { put32(b, layout.memberCentral + 42, 0x7FFFFFF0); }},
      {"local header signature", [&](std::string& b) { put32(b, layout.memberLocal, 0x01020304); }},
      {"compressed size past the end", [&](std::string& b) { put32(b, layout.memberCentral + 20, 0x7FFFFFF0); }},
      {"unknown method", [&](std::string& b) {
         put16(b, layout.memberCentral + 10, 99);
         put16(b, layout.memberLocal + 8, 99);
       }},
  };
  for (const Case& c : cases) {
    std::string bytes = good;
    c.damage(bytes);
    writeFile(archive(), bytes);
    EXPECT_NE(readCode(L"small"), -1) << c.what;
  }
}

// A central entry whose name, extra field or comment runs past the central directory (into
// the end record, or past the end of the file) makes the archive bad (code 26) as soon as it
// is opened, whichever entry it is: minizip would read the field wherever its length points.
TEST_F(DamagedTest, CentralEntryFieldsThatRunPastTheDirectoryAreRefused)
{
  const std::string good = goodArchive();
  const Layout layout = layoutOf(good, "stored");  // the last entry of the directory
  const size_t entries[] = {layout.centralDir, layout.memberCentral};
  const struct {
    const char* what;
    size_t offset;
  } fields[] = {{"name", 28}, {"extra field", 30}, {"comment", 32}};
  for (const size_t entry : entries) {
    const size_t length = 46 + get16(good, entry + 28) + get16(good, entry + 30) + get16(good, entry + 32);
    const size_t room = layout.endRecord - (entry + length);
    for (const auto& field : fields) {
      for (const size_t overrun : {size_t(1), size_t(22), size_t(0xFFFF)}) {
        std::string bytes = good;
        const size_t value = std::min<size_t>(get16(good, entry + field.offset) + room + overrun, 0xFFFF);
        put16(bytes, entry + field.offset, static_cast<uint16_t>(value));
        writeFile(archive(), bytes);
        const std::string what = std::string(field.what) + " of the entry at " + std::to_string(entry) + ", " +
                                 std::to_string(overrun) + " bytes past the directory";
        EXPECT_EQ(readCode(L"small"), ZipError::BadZipFile) << what;
        EXPECT_EQ(commitCode(), ZipError::BadZipFile) << what;
        EXPECT_EQ(zipCode([&] {
                    zipstor::ArchiveReader reader;
                    reader.open(posixPath(archive()), 0, zipstor::IoHandler::TempLock);
                  }),
                  ZipError::BadZipFile)
            << what;
      }
    }
  }
}

TEST_F(DamagedTest, MemberWhoseStatedSizeOrChecksumLies)
{
  const std::string good = goodArchive();
  for (const char* member : {"deflated", "stored"}) {
    const Layout layout = layoutOf(good, member);
    const uint32_t size = get32(good, layout.memberCentral + 24);
    const uint32_t crc = get32(good, layout.memberCentral + 16);
    struct Case {
      const char* what;
      size_t offset;  // of the field in the central entry; the local header gets the same
      uint32_t value;
    };
    const Case cases[] = {
        {"size larger", 24, size + 1000},
        {"size huge", 24, 0xFFFFFFF0},
        {"size smaller", 24, size / 2},
        {"checksum", 16, crc ^ 0x1},
    };
    for (const Case& c : cases) {
      std::string bytes = good;
      put32(bytes, layout.memberCentral + c.offset, c.value);
      put32(bytes, layout.memberLocal + c.offset - 2, c.value);
      writeFile(archive(), bytes);
      const int code = readCode(PAL::fromUtf8(member));
      EXPECT_NE(code, -1) << member << ": " << c.what;
      if (std::string(member) == "deflated" || std::string(c.what) != "size smaller") {
        EXPECT_EQ(code, ZipError::CrcCheckFailed) << member << ": " << c.what;
      }
    }
  }
}

// A commit copies old entries as they are; one whose stated size cannot be recorded again
// makes the archive bad, and the archive file stays as it was.
TEST_F(DamagedTest, AStatedSizeTooLargeToRecordFailsTheCommit)
{
  const std::string good = goodArchive();
  const Layout layout = layoutOf(good, "small");
  std::string bytes = good;
  put32(bytes, layout.memberCentral + 24, 0xFFFFFFFF);
  put32(bytes, layout.memberLocal + 22, 0xFFFFFFFF);
  writeFile(archive(), bytes);
  EXPECT_EQ(commitCode(), ZipError::BadZipFile);
  EXPECT_EQ(readFile(archive()), bytes);
  EXPECT_TRUE(m_tmp.entries().empty());
}

// Central entries that all point at the data of one member would make a commit copy that
// data once for each of them; such an archive is bad, and stays as it was.
TEST_F(DamagedTest, EntriesThatShareTheirDataFailTheCommit)
{
  const std::string good = goodArchive();
  const Layout layout = layoutOf(good, "stored");
  const size_t entrySize =
      46 + get16(good, layout.memberCentral + 28) + get16(good, layout.memberCentral + 30) +
      get16(good, layout.memberCentral + 32);
  const std::string entry = good.substr(layout.memberCentral, entrySize);
  std::string copies;
  const int kCopies = 40;
  for (int i = 0; i < kCopies; ++i) {
    std::string copy = entry;
    const std::string name = "st" + std::to_string(1000 + i);  // as long as "stored"
    copy.replace(46, name.size(), name);
    copies += copy;
  }
  std::string bytes = good.substr(0, layout.endRecord) + copies + good.substr(layout.endRecord);
  const size_t endRecord = layout.endRecord + copies.size();
  put16(bytes, endRecord + 8, static_cast<uint16_t>(get16(good, layout.endRecord + 8) + kCopies));
  put16(bytes, endRecord + 10, static_cast<uint16_t>(get16(good, layout.endRecord + 10) + kCopies));
  put32(bytes, endRecord + 12, static_cast<uint32_t>(get32(good, layout.endRecord + 12) + copies.size()));
  writeFile(archive(), bytes);
  // Each entry's local header names another member: none is read as its own.
  EXPECT_EQ(readCode(L"st1000"), ZipError::BadZipFile);
  EXPECT_EQ(readCode(L"stored"), -1);
  EXPECT_EQ(commitCode(), ZipError::BadZipFile);
  EXPECT_TRUE(readFile(archive()) == bytes);
  EXPECT_TRUE(m_tmp.entries().empty());
}

// A FIFO, a folder or a device in place of the archive is refused at once, never waited on.
TEST_F(DamagedTest, AnArchivePathThatIsNoRegularFileFailsToOpen)
{
  const std::string fifo = m_folder.file("fifo.zip");
  const std::string folder = m_folder.file("folder.zip");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  struct Case {
    std::string path;
    int flags;
    int errnum;
  };
  const Case cases[] = {
      {fifo, ZipStorage::ReadOnly, EINVAL}, {fifo, ZipStorage::ReadWrite, EINVAL},
      {folder, ZipStorage::ReadOnly, EISDIR}, {"/dev/zero", ZipStorage::ReadOnly, EINVAL},
  };
  for (const Case& c : cases) {
    std::future<int> errnum = std::async(std::launch::async, [&] {
      try {
        ZipStorage storage;
        storage.open(posixPath(c.path), c.flags);
        readMember(storage, L"small");
      } catch (const ZipError& error) {
        return error.code() == ZipError::OpenFailed ? error.errnoValue() : -error.code();
      }
      return 0;
    });
    int writer = -1;
    if (errnum.wait_for(std::chrono::seconds(10)) == std::future_status::timeout) {
      // A writer lets an open that waits for one go on, so that the test can end.
      writer = open(c.path.c_str(), O_RDWR | O_NONBLOCK);
      ADD_FAILURE() << c.path << " " << c.flags << ": the open waits";
    }
    EXPECT_EQ(errnum.get(), c.errnum) << c.path << " " << c.flags;
    if (writer >= 0) close(writer);
  }
  unlink(fifo.c_str());
  rmdir(folder.c_str());
}

TEST_F(DamagedTest, EntryNamesThatClimbOutAreRefused)
{
  const std::string good = goodArchive();
  const Layout layout = layoutOf(good, "small");
  // Same length as "small", so the archive stays well formed.
  for (const char* name : {"../sm", "/smal", "a/../", "..\\sm", "C:sma", "a//bc", "./sma"}) {
    std::string bytes = good;
    std::memcpy(&bytes[layout.memberCentral + 46], name, 5);
    std::memcpy(&bytes[layout.memberLocal + 30], name, 5);
    writeFile(archive(), bytes);
    EXPECT_EQ(commitCode(), ZipError::IllegalMemberName) << name;
    EXPECT_EQ(readFile(archive()), bytes) << name;
  }
  EXPECT_TRUE(m_tmp.entries().empty());
}

TEST_F(DamagedTest, DamageUnderAnOpenStorageFailsTheReadNotTheProcess)
{
  const std::string good = goodArchive();
  ZipStorage storage;
  storage.open(posixPath(archive()), ZipStorage::ReadWrite);
  std::string bytes = good;
  const Layout layout = layoutOf(good, "deflated");
  put32(bytes, layout.memberCentral + 24, 0xFFFFFFF0);
  put32(bytes, layout.memberLocal + 22, 0xFFFFFFF0);
  writeFile(archive(), bytes);
  EXPECT_EQ(zipCode([&] { readMember(storage, L"deflated"); }), ZipError::CrcCheckFailed);
  EXPECT_EQ(readMember(storage, L"small"), "tiny");
}

}  // namespace

namespace {

// A member may give no more than the storage's size limit, whether it is read from the
// archive or from its uncommitted content, and a stream's own lower limit holds too.
TEST_F(DamagedTest, MembersLargerThanTheSizeLimitAreRefused)
{
  goodArchive();
  struct Case {
    const char* what;
    bool committed;
    uint64_t storageLimit;
    uint64_t streamLimit;
    int code;
  };
  const Case cases[] = {
      {"at the limit", true, 100000, 100000, -1},
      {"one byte over", true, 99999, 100000, ZipError::BadZipFile},
      {"uncommitted, over", false, 99999, 100000, ZipError::BadZipFile},
      {"stream limit lowered", true, 100000, 65536, ZipError::BadZipFile},
      {"stream limit never raised", true, 99999, 200000, ZipError::BadZipFile},
      {"no limit by default", true, ZipStorage::kDefaultMemberSizeLimit, 100000, -1},
  };
  for (const Case& c : cases) {
    ZipStorage storage;
    storage.open(posixPath(archive()), ZipStorage::ReadWrite);
    storage.setMemberSizeLimit(c.storageLimit);
    if (!c.committed) writeMember(storage, L"deflated", compressibleBytes(100000));
    const int code = zipCode([&] {
      PAL::SmartPtr<zipstor::StorageInStream> in = storage.openInStream(L"deflated");
      in->lowerSizeLimit(c.streamLimit);
      EXPECT_EQ(readAll(*in), compressibleBytes(100000)) << c.what;
      in->close();
    });
    EXPECT_EQ(code, c.code) << c.what;
    EXPECT_EQ(readMember(storage, L"small"), "tiny") << c.what;
  }
}

}  // namespace
