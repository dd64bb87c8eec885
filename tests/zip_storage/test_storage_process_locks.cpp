// Locks of the zip storage seen from another process: readers take no lock and never keep a
// writer off, a writer has the file alone among writers, and the lock follows the archive
// file across commits. Inside one process the same rules hold between two storages (OFD
// locks conflict per open file).

#include <gtest/gtest.h>

#include "storage_test_support.h"
#include "zip_storage/io_handler.h"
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

TEST_F(ProcessLockTest, ReadersShareTheFileAndNeverKeepAWriterOff)
{
  ZipStorage reader;
  reader.open(path(), ZipStorage::ReadOnly);
  EXPECT_EQ(openInOtherProcess(archive(), ZipStorage::ReadOnly), kOpened);
  EXPECT_EQ(openInOtherProcess(archive(), ZipStorage::ReadWrite), kOpened);
  EXPECT_EQ(readMember(reader, L"a"), "alpha");
  reader.close();
  EXPECT_EQ(openInOtherProcess(archive(), ZipStorage::ReadWrite), kOpened);
}

TEST_F(ProcessLockTest, AWriterHasTheFileAloneBeforeAndAfterEveryCommit)
{
  ZipStorage writer;
  writer.open(path(), ZipStorage::ReadWrite);
  for (int flags : {ZipStorage::ReadWrite, ZipStorage::Create})
    EXPECT_EQ(openInOtherProcess(archive(), flags), ZipError::LockFailed) << flags;
  EXPECT_EQ(openInOtherProcess(archive(), ZipStorage::ReadOnly), kOpened);

  for (int round = 0; round < 3; ++round) {
    writeMember(writer, L"b", std::string(static_cast<size_t>(round + 1) * 1000, 'x'));
    writer.commit(noProgress());
    EXPECT_EQ(openInOtherProcess(archive(), ZipStorage::ReadOnly), kOpened) << round;
    EXPECT_EQ(openInOtherProcess(archive(), ZipStorage::ReadWrite), ZipError::LockFailed) << round;
    EXPECT_EQ(openInOtherProcess(archive(), ZipStorage::Create), ZipError::LockFailed) << round;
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
  writer.open(path(), ZipStorage::ReadWrite);
  ZipStorage secondWriter;
  EXPECT_EQ(zipCode([&] { secondWriter.open(path(), ZipStorage::ReadWrite); }), ZipError::LockFailed);
  EXPECT_EQ(readMember(first, L"a"), "alpha");
  first.close();
  second.close();

  writeMember(writer, L"c", "gamma");
  writer.commit(noProgress());
  EXPECT_EQ(zipCode([&] { secondWriter.open(path(), ZipStorage::ReadWrite); }), ZipError::LockFailed);
  ZipStorage late;
  late.open(path(), ZipStorage::ReadOnly);
  EXPECT_EQ(readMember(late, L"c"), "gamma");
}

// A commit that puts its new file in place of the archive between another storage's open
// of the path and its lock: the hook runs the commit at exactly that moment. The late
// storage must find that the path names another file by then, open that one, and meet the
// committing storage's lock there, instead of holding a lock on the replaced file.
ZipStorage* g_committer = nullptr;
std::string g_racedPath;

void commitWhileOpening(const PAL::FilePath& opened)
{
  if (g_committer == nullptr || PAL::toUtf8(opened.text()) != g_racedPath) return;
  ZipStorage* committer = g_committer;
  g_committer = nullptr;
  writeMember(*committer, L"raced", "r");
  committer->commit(noProgress());
}

TEST_F(ProcessLockTest, AnArchiveReplacedWhileAnotherStorageOpensItStaysWithItsWriter)
{
  struct Case {
    const char* what;
    int lateFlags;
    bool committerOpen;  // the committing storage still holds the archive afterwards
    int code;
  };
  const Case cases[] = {
      {"writer against a writer", ZipStorage::ReadWrite, true, ZipError::LockFailed},
      {"reader against a writer", ZipStorage::ReadOnly, true, -1},
      {"writer after the committer closed", ZipStorage::ReadWrite, false, -1},
  };
  for (const Case& c : cases) {
    ZipStorage committer;
    committer.open(path(), ZipStorage::ReadWrite);
    g_committer = &committer;
    g_racedPath = archive();
    zipstor::IoHandler::setOpenHook(&commitWhileOpening);
    ZipStorage late;
    if (!c.committerOpen) {
      // The committer lets go of the archive once its commit is done, still inside the
      // late storage's open.
      zipstor::IoHandler::setOpenHook([](const PAL::FilePath& opened) {
        ZipStorage* committer = g_committer;
        commitWhileOpening(opened);
        if (committer != nullptr) committer->close();
      });
    }
    const int code = zipCode([&] { late.open(path(), c.lateFlags); });
    zipstor::IoHandler::setOpenHook(nullptr);
    EXPECT_EQ(g_committer, nullptr) << c.what << ": the hook did not run";
    EXPECT_EQ(code, c.code) << c.what;
    if (code == -1) {
      EXPECT_EQ(readMember(late, L"raced"), "r") << c.what;
    }
    late.close();
    committer.close();
  }
}

}  // namespace
