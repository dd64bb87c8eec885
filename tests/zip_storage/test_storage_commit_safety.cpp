// Commits that keep the old archive: independent tools accept what the storage writes,
// unchanged members keep their compressed form, a commit that fails at its last steps (the
// flush or the rename) leaves the old archive in place, and content whose write failed is
// never committed.

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

#include <gtest/gtest.h>

#include "storage_test_support.h"
#include "zip_storage/archive_reader.h"
#include "platform/file/file_save.h"
#include "save_steps.h"
#include "zip_storage/io_handler.h"
#include "zip_storage/utils.h"
#include "zip_tool_support.h"

using zipstor::ZipError;
using zipstor::ZipStorage;
using namespace ziptest;

namespace {

// Failures injected into the system calls that a commit makes last.
std::atomic<bool> g_failRename(false);
std::atomic<bool> g_failSync(false);
// How many times a folder was flushed.
std::atomic<int> g_folderSyncs(0);

}  // namespace

// The calls of renameat, renameat2 and fsync that a commit makes (through the one save) reach these
// definitions first.
extern "C" int renameat(int fromFolder, const char* from, int toFolder, const char* to) noexcept
{
  if (g_failRename) {
    errno = EIO;
    return -1;
  }
  return static_cast<int>(syscall(SYS_renameat, fromFolder, from, toFolder, to));
}

extern "C" int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned int flags) noexcept
{
  if (g_failRename) {
    errno = EIO;
    return -1;
  }
  return static_cast<int>(syscall(SYS_renameat2, fromFolder, from, toFolder, to, flags));
}

extern "C" int fsync(int fd)
{
  struct stat status;
  if (fstat(fd, &status) == 0 && S_ISDIR(status.st_mode)) ++g_folderSyncs;
  if (g_failSync) {
    errno = EIO;
    return -1;
  }
  return static_cast<int>(syscall(SYS_fsync, fd));
}

namespace {

const char kUnzip[] = "/usr/bin/unzip";
const std::string kMarker = "___zip_storage_7B5AFEE1-3548-4C93-A185-1F850C07DE4C";

struct EntryRecord {
  unsigned long crc;
  unsigned long compressedSize;
  unsigned long method;
};

// The central-directory record of an entry, read while no storage holds the file.
EntryRecord entryRecord(const std::string& path, const std::string& name)
{
  zipstor::ArchiveReader reader;
  reader.open(posixPath(path), 0, zipstor::IoHandler::TempLock);
  reader.locate(zipstor::zipNameToPath(name), zipstor::ArchiveReader::CaseSensitive);
  const PAL::SmartPtr<zipstor::MemberInfo> info = reader.currentInfo();
  reader.close();
  return {info->record().crc, info->record().compressed_size, info->record().compression_method};
}

class CommitSafetyTest : public ::testing::Test {
protected:
  void TearDown() override
  {
    g_failRename = false;
    g_failSync = false;
  }

  std::string archive() const { return m_folder.file("project.zip"); }
  PAL::FilePath path() const { return posixPath(archive()); }
  std::string output() const { return m_folder.file("tool.out"); }

  void skipWithoutUnzip()
  {
    if (!haveTool(kUnzip)) GTEST_SKIP() << "unzip is absent (install the unzip package): archives not checked";
  }

  TmpDirScope m_tmp;
  TempFolder m_folder;
};

TEST_F(CommitSafetyTest, UnzipAcceptsANewStorageHoldingOnlyTheMarker)
{
  skipWithoutUnzip();
  {
    ZipStorage storage;
    storage.open(path(), ZipStorage::CreateNew);
  }
  EXPECT_EQ(runTool({kUnzip, "-t", archive()}, output()), 0);
  ASSERT_EQ(runTool({kUnzip, "-Z1", archive()}, output()), 0);
  EXPECT_EQ(readFile(output()), kMarker + "\n");
}

// An archive named in Latin-1 in a folder so named (names Linux allows, no UTF-8) is created,
// committed over and read back by its bytes.
TEST_F(CommitSafetyTest, AnArchiveOfAnyNameIsCommittedAndReadBack)
{
  const std::string folder = m_folder.file("dossier-\xE9t\xE9");
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  const std::string archive = folder + "/caf\xE9.zip";
  {
    ZipStorage storage;
    storage.open(posixPath(archive), ZipStorage::Create);
    writeMember(storage, L"member.bin", "first");
    storage.commit(noProgress());
    writeMember(storage, L"member.bin", "second");
    storage.commit(noProgress());
  }
  ZipStorage again;
  again.open(posixPath(archive), ZipStorage::ReadOnly);
  EXPECT_EQ(readMember(again, L"member.bin"), "second");
  again.close();
  EXPECT_EQ(TmpDirScope::listFolder(folder), std::vector<std::string>{"caf\xE9.zip"});
}

TEST_F(CommitSafetyTest, MemberBytesAreTheSameBeforeAndAfterCommitAndForUnzip)
{
  skipWithoutUnzip();
  const std::string bytes = compressibleBytes(200000) + randomBytes(50000);
  ZipStorage storage;
  storage.open(path(), ZipStorage::Create);
  writeMember(storage, L"member.bin", bytes);
  EXPECT_EQ(readMember(storage, L"member.bin"), bytes);
  storage.commit(noProgress());
  EXPECT_EQ(readMember(storage, L"member.bin"), bytes);
  storage.close();

  EXPECT_EQ(runTool({kUnzip, "-t", archive()}, output()), 0);
  ASSERT_EQ(runTool({kUnzip, "-p", archive(), "member.bin"}, output()), 0);
  EXPECT_EQ(readFile(output()), bytes);
}

TEST_F(CommitSafetyTest, UnchangedDeflatedMemberKeepsItsCrcAndCompressedSize)
{
  {
    ZipStorage storage;
    storage.open(path(), ZipStorage::Create);
    writeMember(storage, L"kept", compressibleBytes(100000));
    storage.commit(noProgress());
  }
  const EntryRecord before = entryRecord(archive(), "kept");
  ASSERT_EQ(before.method, 8u);
  {
    ZipStorage storage;
    storage.open(path(), ZipStorage::ReadWrite);
    writeMember(storage, L"other", randomBytes(20000));
    storage.commit(noProgress());
    EXPECT_EQ(readMember(storage, L"kept"), compressibleBytes(100000));
  }
  const EntryRecord after = entryRecord(archive(), "kept");
  EXPECT_EQ(after.crc, before.crc);
  EXPECT_EQ(after.compressedSize, before.compressedSize);
  EXPECT_EQ(after.method, before.method);
}

TEST_F(CommitSafetyTest, CommitWithoutChangeOrWithAnOpenStreamLeavesTheFileAsItWas)
{
  ZipStorage storage;
  storage.open(path(), ZipStorage::Create);
  writeMember(storage, L"a", "alpha");
  storage.commit(noProgress());
  const std::string content = readFile(archive());

  storage.commit(noProgress());
  EXPECT_EQ(readFile(archive()), content);

  writeMember(storage, L"b", "beta");
  PAL::SmartPtr<zipstor::StorageInStream> open = storage.openInStream(L"a");
  EXPECT_EQ(zipCode([&] { storage.commit(noProgress()); }), ZipError::StreamInUse);
  EXPECT_EQ(readFile(archive()), content);
}

// Each final step of a commit fails once: the old archive stays in place whole, nothing is
// left beside it, and the same storage commits the change once the step works again.
TEST_F(CommitSafetyTest, AFailureAtTheFinalStepsKeepsTheOldArchive)
{
  struct Step {
    const char* what;
    std::atomic<bool>* flag;
  };
  const Step steps[] = {{"flush", &g_failSync}, {"rename", &g_failRename}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    {
      ZipStorage storage;
      storage.open(path(), ZipStorage::Create);
      writeMember(storage, L"a", "old");
      storage.commit(noProgress());
    }
    const std::string old = readFile(archive());

    ZipStorage storage;
    storage.open(path(), ZipStorage::ReadWrite);
    writeMember(storage, L"a", "new");
    writeMember(storage, L"b", "added");
    *step.flag = true;
    EXPECT_EQ(zipCode([&] { storage.commit(noProgress()); }), ZipError::WriteFailed);
    *step.flag = false;
    EXPECT_EQ(readFile(archive()), old);
    EXPECT_EQ(TmpDirScope::listFolder(m_folder.path()), std::vector<std::string>{"project.zip"});
    // The storage still holds the file alone, and still has its changes.
    EXPECT_EQ(openInOtherProcess(archive(), ZipStorage::ReadOnly), 0);
    EXPECT_EQ(openInOtherProcess(archive(), ZipStorage::ReadWrite), ZipError::LockFailed);
    EXPECT_EQ(readMember(storage, L"a"), "new");

    // What another reader sees meanwhile is the old archive.
    storage.close();
    ZipStorage reader;
    reader.open(path(), ZipStorage::ReadOnly);
    EXPECT_EQ(readMember(reader, L"a"), "old");
    EXPECT_EQ(zipCode([&] { reader.openInStream(L"b"); }), ZipError::MemberNotFound);
  }
}

// The rename that puts the new archive in place reaches the disk with the folder's entries.
TEST_F(CommitSafetyTest, ACommitFlushesTheFolderAfterItsRename)
{
  ZipStorage storage;
  storage.open(path(), ZipStorage::Create);
  writeMember(storage, L"a", "first");
  storage.commit(noProgress());
  writeMember(storage, L"a", "second");
  const int before = g_folderSyncs;
  storage.commit(noProgress());
  EXPECT_GE(g_folderSyncs - before, 1);
}

TEST_F(CommitSafetyTest, ACommitRetriedAfterAFailedRenameSucceeds)
{
  ZipStorage storage;
  storage.open(path(), ZipStorage::Create);
  writeMember(storage, L"a", "first");
  g_failRename = true;
  EXPECT_NE(zipCode([&] { storage.commit(noProgress()); }), -1);
  g_failRename = false;
  storage.commit(noProgress());
  storage.close();
  ZipStorage reader;
  reader.open(path(), ZipStorage::ReadOnly);
  EXPECT_EQ(readMember(reader, L"a"), "first");
}

// Writes `bytes` into the member while writes fail; returns the code of the failure.
int failingWrite(ZipStorage& storage, const std::wstring& name, const std::string& bytes)
{
  PAL::SmartPtr<zipstor::StorageOutStream> out = storage.openOutStream(name, 0);
  int code = -1;
  {
    FileSizeLimit limit(64 * 1024);
    code = zipCode([&] { out->write(bytes.data(), static_cast<unsigned>(bytes.size())); });
    zipCode([&] { out->close(); });
  }
  return code;
}

TEST_F(CommitSafetyTest, ContentWhoseWriteFailedIsNeverCommitted)
{
  ZipStorage storage;
  storage.open(path(), ZipStorage::Create);
  writeMember(storage, L"kept", "committed content");
  storage.commit(noProgress());

  const std::string big = randomBytes(1 << 20);
  EXPECT_EQ(failingWrite(storage, L"kept", big), ZipError::WriteFailed);
  EXPECT_EQ(failingWrite(storage, L"fresh", big), ZipError::WriteFailed);

  // The members are as they were before the failed writes, also to readers before the commit.
  EXPECT_EQ(readMember(storage, L"kept"), "committed content");
  EXPECT_EQ(zipCode([&] { storage.openInStream(L"fresh"); }), ZipError::MemberNotFound);
  storage.commit(noProgress());
  storage.close();

  ZipStorage reader;
  reader.open(path(), ZipStorage::ReadOnly);
  EXPECT_EQ(readMember(reader, L"kept"), "committed content");
  EXPECT_EQ(zipCode([&] { reader.openInStream(L"fresh"); }), ZipError::MemberNotFound);
}

TEST_F(CommitSafetyTest, AMemberWrittenAgainAfterAFailedWriteIsCommitted)
{
  ZipStorage storage;
  storage.open(path(), ZipStorage::Create);
  EXPECT_EQ(failingWrite(storage, L"m", randomBytes(1 << 20)), ZipError::WriteFailed);
  writeMember(storage, L"m", "second try");
  storage.commit(noProgress());
  EXPECT_EQ(readMember(storage, L"m"), "second try");
}

}  // namespace

namespace {

// The folder whose commit file ends the process as soon as it is made; empty: none.
std::string g_endInFolder;
const int kEndedStatus = 42;

// Ends the process when the built archive is opened to be copied into the new archive's
// file, once that file is made beside the archive.
void endProcessOnCommitFile(const PAL::FilePath& opened)
{
  const std::string text = PAL::toUtf8(opened.text());
  const std::string name = "/commit.tmp";
  if (g_endInFolder.empty() || text.size() < name.size() ||
      text.compare(text.size() - name.size(), name.size(), name) != 0)
    return;
  for (const std::string& entry : TmpDirScope::listFolder(g_endInFolder))
    if (plat::file::FileSave::isTemporaryName(entry)) _exit(kEndedStatus);
}

// A process that ends in the middle of a commit leaves its working folder and the new
// archive's file beside the archive. The next storage that writes the archive removes the
// file beside it when it opens, and the folder when it makes its own; a working folder of a
// storage that still lives stays.
TEST_F(CommitSafetyTest, WhatACommitCutShortLeavesIsRemovedByTheNextWriter)
{
  {
    ZipStorage storage;
    storage.open(path(), ZipStorage::Create);
    writeMember(storage, L"a", "alpha");
    storage.commit(noProgress());
  }
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ZipStorage storage;
    storage.open(path(), ZipStorage::ReadWrite);
    writeMember(storage, L"b", "beta");
    g_endInFolder = m_folder.path();
    zipstor::IoHandler::setOpenHook(&endProcessOnCommitFile);
    storage.commit(noProgress());
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == kEndedStatus) << "the commit did not stop where planned";
  EXPECT_EQ(m_tmp.entries().size(), 1u);
  EXPECT_EQ(TmpDirScope::listFolder(m_folder.path()).size(), 2u);  // the archive and the commit's file

  ZipStorage other;
  other.open(posixPath(m_folder.file("other.zip")), ZipStorage::Create);
  writeMember(other, L"o", "other");
  const std::vector<std::string> withOther = m_tmp.entries();
  EXPECT_EQ(withOther.size(), 1u) << "the left folder is gone once another storage makes its own";

  ZipStorage storage;
  storage.open(path(), ZipStorage::ReadWrite);
  EXPECT_EQ(TmpDirScope::listFolder(m_folder.path()), (std::vector<std::string>{"other.zip", "project.zip"}));
  writeMember(storage, L"c", "gamma");
  EXPECT_EQ(m_tmp.entries().size(), 2u) << "the live storage's folder stays";
  storage.commit(noProgress());
  EXPECT_EQ(readMember(storage, L"a"), "alpha");
  EXPECT_EQ(zipCode([&] { readMember(storage, L"b"); }), ZipError::MemberNotFound);
  storage.close();
  other.close();
  EXPECT_TRUE(m_tmp.entries().empty());
}

// A process ended at any step of its commit's rename leaves the archive whole, the old one or the
// new one, and nothing beside it once the next writer opened it: never the new archive under
// its temporary name, nor the previous one under another name.
TEST_F(CommitSafetyTest, ACommitEndedAtAnyStepLeavesOneWholeArchiveAndNothingBesideIt)
{
  {
    ZipStorage storage;
    storage.open(path(), ZipStorage::Create);
    writeMember(storage, L"a", "alpha");
    storage.commit(noProgress());
  }
  std::string large;
  for (int i = 0; large.size() < 400000; ++i) large += std::to_string(i * 7919) + ",";
  for (const std::string& step : save_steps::commitSteps()) {
    const int status = save_steps::killAt(step, [&] {
      ZipStorage storage;
      storage.open(path(), ZipStorage::ReadWrite);
      writeMember(storage, L"b", large);
      storage.commit(noProgress());
      return 0;
    });
    EXPECT_EQ(status, save_steps::kKilled) << step;
    ZipStorage storage;
    storage.open(path(), ZipStorage::ReadWrite);
    EXPECT_EQ(TmpDirScope::listFolder(m_folder.path()), std::vector<std::string>{"project.zip"}) << "ended at " << step;
    EXPECT_EQ(readMember(storage, L"a"), "alpha") << step;
    const bool renamed = step == "renamed" || step == "committed";
    if (renamed) {
      EXPECT_EQ(readMember(storage, L"b"), large) << step;
      storage.deleteStream(L"b");
      storage.commit(noProgress());
    } else {
      EXPECT_EQ(zipCode([&] { readMember(storage, L"b"); }), ZipError::MemberNotFound) << step;
    }
    storage.close();
  }
}

}  // namespace

// Create over an existing archive builds the new (empty) archive aside: the file keeps its
// old content until the first commit or the close puts the new archive in its place, and an
// abandoned creation, or one whose commit fails, leaves it as it was. Nothing is left beside it.
TEST_F(CommitSafetyTest, CreateOverAnArchiveKeepsItUntilTheFirstCommitOrClose)
{
  {
    ZipStorage storage;
    storage.open(path(), ZipStorage::Create);
    writeMember(storage, L"a", "old");
    storage.commit(noProgress());
  }
  const std::string old = readFile(archive());
  const auto holdsOnly = [&](const std::wstring& member, const std::string& content) {
    ZipStorage reader;
    reader.open(path(), ZipStorage::ReadOnly);
    for (const wchar_t* name : {L"a", L"b"}) {
      if (name == member) {
        EXPECT_EQ(readMember(reader, name), content);
      } else {
        EXPECT_EQ(zipCode([&] { reader.openInStream(name); }), ZipError::MemberNotFound) << PAL::toUtf8(name);
      }
    }
  };

  {
    ZipStorage storage;
    storage.open(path(), ZipStorage::Create);
    EXPECT_EQ(readFile(archive()), old);
    // The storage holds the new archive, which has no member yet, and the file alone.
    EXPECT_EQ(zipCode([&] { storage.openInStream(L"a"); }), ZipError::MemberNotFound);
    EXPECT_EQ(zipCode([&] { storage.deleteStream(L"a"); }), ZipError::MemberNotFound);
    EXPECT_EQ(openInOtherProcess(archive(), ZipStorage::ReadOnly), 0);
    EXPECT_EQ(openInOtherProcess(archive(), ZipStorage::ReadWrite), ZipError::LockFailed);
    writeMember(storage, L"b", "new");
    {
      FileSizeLimit limit(64);
      EXPECT_EQ(zipCode([&] { storage.commit(noProgress()); }), ZipError::WriteFailed);
    }
    EXPECT_EQ(readFile(archive()), old);
    storage.abandon();
  }
  EXPECT_EQ(readFile(archive()), old);
  EXPECT_EQ(TmpDirScope::listFolder(m_folder.path()), std::vector<std::string>{"project.zip"});
  EXPECT_TRUE(m_tmp.entries().empty());

  {
    ZipStorage storage;
    storage.open(path(), ZipStorage::Create);
    writeMember(storage, L"b", "new");
    storage.commit(noProgress());
  }
  holdsOnly(L"b", "new");

  // Closed at once, the creation leaves the marker only.
  {
    ZipStorage storage;
    storage.open(path(), ZipStorage::Create);
    storage.close();
  }
  holdsOnly(L"", "");
  EXPECT_EQ(TmpDirScope::listFolder(m_folder.path()), std::vector<std::string>{"project.zip"});
}
