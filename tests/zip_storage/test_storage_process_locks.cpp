// Locks of the zip storage seen from another process: readers share a file, a writer has
// it alone, and the lock follows the archive file across commits. Inside one process the
// same rules hold between two storages (OFD locks conflict per open file).

#include <gtest/gtest.h>

#include "storage_test_support.h"
#include "zip_tool_support.h"

using zipstor::ZipError;
using zipstor::ZipStorage;
using namespace ziptest;

namespace {

class ProcessLockTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    ZipStorage storage;
    storage.open(path(), ZipStorage::Create);
    writeMember(storage, L"a", "alpha");
    storage.commit(noProgress());
  }

  std::string archive() const { return m_folder.file("locked.zip"); }
  PAL::FilePath path() const { return posixPath(archive()); }

  TmpDirScope m_tmp;
  TempFolder m_folder;
};

const int kOpened = 0;

TEST_F(ProcessLockTest, ReadersShareTheFileAndKeepWritersOff)
{
  ZipStorage reader;
  reader.open(path(), ZipStorage::ReadOnly);
  EXPECT_EQ(openInOtherProcess(archive(), ZipStorage::ReadOnly), kOpened);
  EXPECT_EQ(openInOtherProcess(archive(), ZipStorage::ReadWrite), ZipError::LockFailed);
  EXPECT_EQ(openInOtherProcess(archive(), ZipStorage::Create), ZipError::LockFailed);
  reader.close();
  EXPECT_EQ(openInOtherProcess(archive(), ZipStorage::ReadWrite), kOpened);
}

TEST_F(ProcessLockTest, AWriterHasTheFileAloneBeforeAndAfterEveryCommit)
{
  ZipStorage writer;
  writer.open(path(), ZipStorage::ReadWrite);
  for (int flags : {ZipStorage::ReadOnly, ZipStorage::ReadWrite, ZipStorage::Create})
    EXPECT_EQ(openInOtherProcess(archive(), flags), ZipError::LockFailed) << flags;

  for (int round = 0; round < 3; ++round) {
    writeMember(writer, L"b", std::string(static_cast<size_t>(round + 1) * 1000, 'x'));
    writer.commit(noProgress());
    EXPECT_EQ(openInOtherProcess(archive(), ZipStorage::ReadOnly), ZipError::LockFailed) << round;
    EXPECT_EQ(openInOtherProcess(archive(), ZipStorage::ReadWrite), ZipError::LockFailed) << round;
  }
  writer.close();
  EXPECT_EQ(openInOtherProcess(archive(), ZipStorage::ReadOnly), kOpened);

  ZipStorage again;
  again.open(path(), ZipStorage::ReadOnly);
  EXPECT_EQ(readMember(again, L"b"), std::string(3000, 'x'));
}

TEST_F(ProcessLockTest, InsideOneProcessTheSameRulesHold)
{
  ZipStorage first;
  first.open(path(), ZipStorage::ReadOnly);
  ZipStorage second;
  second.open(path(), ZipStorage::ReadOnly);
  ZipStorage writer;
  EXPECT_EQ(zipCode([&] { writer.open(path(), ZipStorage::ReadWrite); }), ZipError::LockFailed);
  first.close();
  second.close();

  writer.open(path(), ZipStorage::ReadWrite);
  writeMember(writer, L"c", "gamma");
  writer.commit(noProgress());
  ZipStorage late;
  EXPECT_EQ(zipCode([&] { late.open(path(), ZipStorage::ReadOnly); }), ZipError::LockFailed);
}

}  // namespace
