// The zip storage: members written, read, replaced and deleted, commits, open modes,
// locks between storages, and the working folder's life.

#include <sys/stat.h>

#include <functional>

#include <gtest/gtest.h>

#include "pal/message.h"
#include "pal/progress.h"
#include "pal/recording_event_handler.h"
#include "storage_test_support.h"
#include "zip_storage/archive_reader.h"
#include "zip_storage/io_handler.h"
#include "zip_storage/utils.h"
#include "zip_test_support.h"

using zipstor::ZipError;
using zipstor::ZipStorage;
using namespace ziptest;

namespace {

// One member to write and the content expected back. The level goes straight to writeMember, so a
// single table can mix compression levels.
struct Member {
  std::wstring name;
  std::string bytes;
  int level;
};

std::vector<Member> sampleMembers()
{
  // The sizes run from 0 bytes and 1 byte up to 1 << 20 = 1,048,576, with repetitive and random
  // content, and levels 0 and 1 stand beside the usual -1. Callers keep one returned vector for
  // both writing and comparing.
  return {
      {L"empty", "", -1},
      {L"one", "x", -1},
      {L"compressible", compressibleBytes(1 << 20), -1},
      {L"noise", randomBytes(300000), -1},
      {L"stored", compressibleBytes(5000), 0},
      {L"fast", compressibleBytes(70000), 1},
  };
}

// The entry names of an archive in their order.
std::vector<std::string> entryNames(const std::string& path)
{
  zipstor::ArchiveReader reader;
  reader.open(posixPath(path), 0, zipstor::IoHandler::TempLock);
  std::vector<std::string> names;
  // Each entry adds one name, so a name stored twice is listed twice. The exact list comparisons
  // in the tests therefore also catch a stale entry left behind by a commit. An archive without
  // entries gives an empty list.
  for (bool more = reader.first(); more; more = reader.next())
    names.push_back(zipstor::pathToZipName(reader.currentPath()));
  reader.close();
  return names;
}

// Spelled out here instead of derived from ZipStorage::kMarkerName, so a changed marker name makes
// the entry list tests fail.
const std::string kMarker = "___zip_storage_7B5AFEE1-3548-4C93-A185-1F850C07DE4C";

// GoogleTest builds a new fixture for each test, so no archive or working folder carries over.
// Storages are locals of the test bodies and are destroyed before the two folders below.
class StorageTest : public ::testing::Test {
protected:
  std::string archive() const { return m_folder.file("project.zip"); }

  void create(ZipStorage& storage) { storage.open(posixPath(archive()), ZipStorage::Create); }

  // Working folders show up in m_tmp and the archive lies in m_folder, so leftovers in the
  // temporary directory and leftovers beside the archive are checked separately.
  TmpDirScope m_tmp;
  TempFolder m_folder;
};

TEST_F(StorageTest, MembersRoundTripBeforeAndAfterCommitAndReopen)
{
  const std::vector<Member> members = sampleMembers();
  ZipStorage storage;
  create(storage);
  for (const Member& member : members) writeMember(storage, member.name, member.bytes, member.level);
  // Nothing is committed yet, so this round reads pending content. The round after the commit
  // reads from the archive, because the commit removes the temporary files, and the last round
  // uses a storage that knows only the file.
  for (const Member& member : members) EXPECT_EQ(readMember(storage, member.name), member.bytes);

  storage.commit(noProgress());
  for (const Member& member : members) EXPECT_EQ(readMember(storage, member.name), member.bytes);
  storage.close();

  ZipStorage again;
  again.open(posixPath(archive()), ZipStorage::ReadOnly);
  for (const Member& member : members) EXPECT_EQ(readMember(again, member.name), member.bytes);
}

TEST_F(StorageTest, CommitReportsProgressUnderTheCallersNode)
{
  PAL::RecordingEventHandler events;
  ZipStorage storage;
  create(storage);
  writeMember(storage, L"noise", randomBytes(700000));
  // This first commit moves the large member into the archive. The second one then has 700,000
  // bytes of unchanged entry to carry over beside the tiny new member.
  storage.commit(noProgress());
  writeMember(storage, L"a", "alpha");
  {
    PAL::SmartPtr<PAL::Progress> root(new PAL::Progress(0, PAL::Message(0x4C021394), events.socket(), 1, 1));
    storage.commit(root);
    root->step(1);
  }
  // Read only after the block has released the root progress, so whatever is reported up to that
  // point is included.
  const std::vector<int16_t> percents = events.progressPercents();
  // Three reports at least: a bare 0 and 100 would not show progress during the commit.
  ASSERT_GE(percents.size(), 3u);
  EXPECT_EQ(percents.front(), 0);
  EXPECT_EQ(percents.back(), 100);
  EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
  // The expected bytes are generated anew, so randomBytes must return the same content whenever it
  // is called with the same length.
  EXPECT_EQ(readMember(storage, L"noise"), randomBytes(700000));
}

TEST_F(StorageTest, CommitRemovesTemporaryFilesAndCloseRemovesWorkingFolder)
{
  ZipStorage storage;
  create(storage);
  writeMember(storage, L"a", "alpha");
  // An assertion, not an expectation, because the next lines index element 0.
  ASSERT_EQ(m_tmp.entries().size(), 1u);
  const std::string work = m_tmp.path() + "/" + m_tmp.entries()[0];
  // rfind with start position 0 can match only at the beginning, which makes this a prefix test.
  EXPECT_EQ(m_tmp.entries()[0].rfind("zipstor_", 0), 0u);
  struct stat status;
  ASSERT_EQ(stat(work.c_str(), &status), 0);
  // The mask drops the file type bits. 0700 leaves the folder to its owner alone, whatever the
  // umask of the test run.
  EXPECT_EQ(status.st_mode & 0777, 0700u);
  // Beside the member's temporary file, the lock that marks the folder as in use.
  EXPECT_EQ(TmpDirScope::listFolder(work), (std::vector<std::string>{"0_a.tmp", "owner.lock"}));

  storage.commit(noProgress());
  // The commit deletes the member's temporary file but keeps the lock, since the storage is still
  // open and goes on using the folder.
  EXPECT_EQ(TmpDirScope::listFolder(work), std::vector<std::string>{"owner.lock"});
  storage.close();
  EXPECT_TRUE(m_tmp.entries().empty());
}

TEST_F(StorageTest, NewStorageClosedAtOnceHoldsOnlyTheMarker)
{
  {
    // Neither commit nor close is called: leaving the block must be enough to produce a valid
    // archive with the marker in it.
    ZipStorage storage;
    create(storage);
  }
  EXPECT_EQ(entryNames(archive()), std::vector<std::string>{kMarker});
  zipstor::ArchiveReader reader;
  reader.open(posixPath(archive()), 0, zipstor::IoHandler::TempLock);
  ASSERT_TRUE(reader.first());
  const PAL::SmartPtr<zipstor::MemberInfo> info = reader.currentInfo();
  EXPECT_EQ(info->uncompressedSize(), 0u);
  // Method 0 is "stored" in the zip format, so the empty marker is not run through deflate.
  EXPECT_EQ(info->record().compression_method, 0u);
}

TEST_F(StorageTest, CommitWithoutChangeLeavesFileUntouched)
{
  {
    ZipStorage storage;
    create(storage);
    writeMember(storage, L"a", "alpha");
    storage.commit(noProgress());
  }
  struct stat before;
  ASSERT_EQ(stat(archive().c_str(), &before), 0);
  const std::string content = readFile(archive());

  ZipStorage storage;
  // ReadWrite is needed here, as a read-only storage refuses commit with an error instead of
  // finding nothing to do.
  storage.open(posixPath(archive()), ZipStorage::ReadWrite);
  EXPECT_EQ(readMember(storage, L"a"), "alpha");
  storage.commit(noProgress());
  storage.close();

  struct stat after;
  ASSERT_EQ(stat(archive().c_str(), &after), 0);
  // A real commit puts a new file in place of the old one, so equal bytes alone would not rule out
  // a rewrite. The unchanged inode does.
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(readFile(archive()), content);
}

TEST_F(StorageTest, CommittedArchiveKeepsUnchangedEntriesThenWrittenOnesInNameOrder)
{
  ZipStorage storage;
  create(storage);
  writeMember(storage, L"c", "1");
  writeMember(storage, L"a", "2");
  writeMember(storage, L"b", "3");
  storage.commit(noProgress());
  writeMember(storage, L"a", "changed");
  writeMember(storage, L"0new", "new");
  storage.deleteStream(L"b");
  storage.commit(noProgress());
  storage.close();
  // The first commit leaves marker, a, b, c. Then b is deleted and a rewritten, so only c is
  // carried over, behind the marker. The written members follow sorted by name, "0new" before "a"
  // because '0' sorts before 'a'. The rewritten a loses its old place.
  EXPECT_EQ(entryNames(archive()), (std::vector<std::string>{kMarker, "c", "0new", "a"}));
}

TEST_F(StorageTest, WritingTwiceBeforeCommitKeepsTheSecondContent)
{
  ZipStorage storage;
  create(storage);
  writeMember(storage, L"m", "first");
  // Replaces content that is still pending, so no committed entry is involved. The reads before
  // and after the commit must agree on the second content.
  writeMember(storage, L"m", "second");
  EXPECT_EQ(readMember(storage, L"m"), "second");
  storage.commit(noProgress());
  EXPECT_EQ(readMember(storage, L"m"), "second");
}

TEST_F(StorageTest, DiscardedContentIsNeverCommitted)
{
  ZipStorage storage;
  create(storage);
  writeMember(storage, L"old", "committed");
  storage.commit(noProgress());

  // "old" has a committed version to fall back to, "new" has none. Discarding must restore the
  // first and leave no trace of the second.
  for (const wchar_t* name : {L"old", L"new"}) {
    PAL::SmartPtr<zipstor::StorageOutStream> writer = storage.openOutStream(name, -1);
    writer->write("discarded", 9);
    writer->discard();
    EXPECT_FALSE(writer->isOpen());
    // A second discard on the closed stream must pass without an error, whereas a write to it is
    // refused.
    writer->discard();
    EXPECT_EQ(zipCode([&] { writer->write("x", 1); }), ZipError::StreamNotOpen);
  }
  EXPECT_EQ(readMember(storage, L"old"), "committed");
  EXPECT_EQ(zipCode([&] { storage.openInStream(L"new"); }), ZipError::MemberNotFound);
  storage.commit(noProgress());
  storage.close();

  // The commit after the discards adds no "new" entry and no second "old".
  EXPECT_EQ(entryNames(archive()), (std::vector<std::string>{kMarker, "old"}));
}

TEST_F(StorageTest, DeletingMembers)
{
  ZipStorage storage;
  create(storage);
  writeMember(storage, L"kept", "k");
  writeMember(storage, L"gone", "g");
  storage.commit(noProgress());

  writeMember(storage, L"fresh", "f");
  storage.deleteStream(L"fresh");  // written, never committed
  EXPECT_EQ(zipCode([&] { storage.deleteStream(L"fresh"); }), ZipError::MemberNotFound);
  EXPECT_EQ(zipCode([&] { storage.deleteStream(L"never"); }), ZipError::MemberNotFound);

  // From here "gone" is deleted, written again and deleted again before any commit, while the
  // archive still holds its first entry. The last deletion must drop the pending content without
  // bringing the committed entry back.
  storage.deleteStream(L"gone");
  EXPECT_EQ(zipCode([&] { storage.openInStream(L"gone"); }), ZipError::MemberNotFound);
  writeMember(storage, L"gone", "back");
  EXPECT_EQ(readMember(storage, L"gone"), "back");
  storage.deleteStream(L"gone");
  storage.commit(noProgress());
  storage.close();

  EXPECT_EQ(entryNames(archive()), (std::vector<std::string>{kMarker, "kept"}));
}

TEST_F(StorageTest, MarkerMemberIsNeverHandedOut)
{
  ZipStorage storage;
  create(storage);
  const std::wstring marker = ZipStorage::kMarkerName;
  // The marker does exist in the archive, yet all three operations answer as if it did not. The
  // code is MemberNotFound and not IllegalMemberName, so a caller cannot tell it from an absent
  // member.
  EXPECT_EQ(zipCode([&] { storage.openInStream(marker); }), ZipError::MemberNotFound);
  EXPECT_EQ(zipCode([&] { storage.openOutStream(marker, -1); }), ZipError::MemberNotFound);
  EXPECT_EQ(zipCode([&] { storage.deleteStream(marker); }), ZipError::MemberNotFound);
}

TEST_F(StorageTest, IllegalMemberNames)
{
  ZipStorage storage;
  create(storage);
  // The explicit length 3 keeps the embedded null character. Built from the literal alone, the
  // string would end at the null and be the legal name "a".
  const std::wstring names[] = {L"",   L"a/b", L"/a", L"a\\b", L"..\\x", L"..", L".",
                                L" a", L"a/",  L"../x", std::wstring(L"a\0b", 3)};
  for (const std::wstring& name : names) {
    EXPECT_EQ(zipCode([&] { storage.openOutStream(name, -1); }), ZipError::IllegalMemberName)
        << PAL::toUtf8(name);
    // The archive has no such members, so a lookup would give MemberNotFound. IllegalMemberName
    // shows that the name is checked first, for reading as well as for writing.
    EXPECT_EQ(zipCode([&] { storage.openInStream(name); }), ZipError::IllegalMemberName) << PAL::toUtf8(name);
  }
}

TEST_F(StorageTest, NamesDifferingInCaseAreDifferentMembers)
{
  ZipStorage storage;
  create(storage);
  writeMember(storage, L"Data", "upper");
  writeMember(storage, L"data", "lower");
  storage.commit(noProgress());
  // Read after the commit, so the two names must stay apart in the archive and not just among
  // pending writes.
  EXPECT_EQ(readMember(storage, L"Data"), "upper");
  EXPECT_EQ(readMember(storage, L"data"), "lower");
}

TEST_F(StorageTest, OpenStreamsBlockConflictingOperations)
{
  ZipStorage storage;
  create(storage);
  writeMember(storage, L"m", "content");
  {
    // The writer is never closed explicitly. It keeps "w" in use until the block ends, and even a
    // second writer is turned away.
    PAL::SmartPtr<zipstor::StorageOutStream> writer = storage.openOutStream(L"w", -1);
    EXPECT_EQ(zipCode([&] { storage.openInStream(L"w"); }), ZipError::StreamInUse);
    EXPECT_EQ(zipCode([&] { storage.openOutStream(L"w", -1); }), ZipError::StreamInUse);
    EXPECT_EQ(zipCode([&] { storage.deleteStream(L"w"); }), ZipError::StreamInUse);
  }
  PAL::SmartPtr<zipstor::StorageInStream> reader = storage.openInStream(L"m");
  PAL::SmartPtr<zipstor::StorageInStream> second = storage.openInStream(L"m");  // readers share
  EXPECT_EQ(zipCode([&] { storage.openOutStream(L"m", -1); }), ZipError::StreamInUse);
  EXPECT_EQ(zipCode([&] { storage.deleteStream(L"m"); }), ZipError::StreamInUse);
  // One reader ends by close while its pointer is still held, the other by dropping the pointer.
  // Both ways must release the member, or the deletion below would throw StreamInUse.
  reader->close();
  second.reset();
  storage.deleteStream(L"m");
}

TEST_F(StorageTest, CommitWithOpenStreamFailsAndLeavesArchiveUnchanged)
{
  ZipStorage storage;
  create(storage);
  writeMember(storage, L"a", "alpha");
  storage.commit(noProgress());
  const std::string content = readFile(archive());

  writeMember(storage, L"b", "beta");
  PAL::SmartPtr<zipstor::StorageInStream> reader = storage.openInStream(L"a");
  // A reader on an unrelated, unchanged member is enough to refuse the commit. The refusal must
  // come before the archive file is touched, which the byte comparison checks.
  EXPECT_EQ(zipCode([&] { storage.commit(noProgress()); }), ZipError::StreamInUse);
  EXPECT_EQ(readFile(archive()), content);
  reader->close();
  PAL::SmartPtr<zipstor::StorageOutStream> writer = storage.openOutStream(L"c", -1);
  EXPECT_EQ(zipCode([&] { storage.commit(noProgress()); }), ZipError::StreamInUse);
  EXPECT_EQ(readFile(archive()), content);
  writer->close();
  storage.commit(noProgress());
  // "b" was pending through both refused commits and must still arrive with the one that succeeds.
  EXPECT_EQ(readMember(storage, L"b"), "beta");
}

TEST_F(StorageTest, StreamsHeldAfterCloseAreClosed)
{
  ZipStorage storage;
  create(storage);
  writeMember(storage, L"a", "alpha");
  PAL::SmartPtr<zipstor::StorageInStream> reader = storage.openInStream(L"a");
  PAL::SmartPtr<zipstor::StorageOutStream> writer = storage.openOutStream(L"b", -1);
  // Closing does not wait for streams or fail because of them. It closes them, so the pointers
  // still held stay valid objects that answer StreamNotOpen.
  storage.close();
  char buffer[4];
  EXPECT_FALSE(reader->isOpen());
  EXPECT_EQ(zipCode([&] { reader->read(buffer, sizeof(buffer)); }), ZipError::StreamNotOpen);
  EXPECT_EQ(zipCode([&] { writer->write("x", 1); }), ZipError::StreamNotOpen);
  // The unfinished writer must not keep its temporary file, or the working folder, alive.
  EXPECT_TRUE(m_tmp.entries().empty());
}

TEST_F(StorageTest, ClosedStorageRefusesMemberOperations)
{
  ZipStorage storage;
  EXPECT_EQ(zipCode([&] { storage.openInStream(L"a"); }), ZipError::StorageNotOpen);
  EXPECT_EQ(zipCode([&] { storage.openOutStream(L"a", -1); }), ZipError::StorageNotOpen);
  EXPECT_EQ(zipCode([&] { storage.deleteStream(L"a"); }), ZipError::StorageNotOpen);
  EXPECT_EQ(zipCode([&] { storage.commit(noProgress()); }), ZipError::StorageNotOpen);
  storage.close();  // closing a closed storage does nothing
  EXPECT_TRUE(m_tmp.entries().empty());
}

TEST_F(StorageTest, OpenFlags)
{
  ZipStorage storage;
  // The archive does not exist yet, but the error is InvalidArgument and not OpenFailed: the flags
  // are checked before the file.
  EXPECT_EQ(zipCode([&] { storage.open(posixPath(archive()), 3); }), ZipError::InvalidArgument);
  EXPECT_EQ(zipCode([&] { storage.open(posixPath(archive()), ZipStorage::ReadWrite); }), ZipError::OpenFailed);
  EXPECT_EQ(zipCode([&] { storage.open(posixPath(archive()), ZipStorage::ReadOnly); }), ZipError::OpenFailed);
  // A failed open leaves the storage closed, so the same object can be opened successfully right
  // after.
  EXPECT_FALSE(storage.isOpen());

  storage.open(posixPath(archive()), ZipStorage::CreateNew);
  EXPECT_EQ(zipCode([&] { storage.open(posixPath(archive()), ZipStorage::ReadWrite); }),
            ZipError::StorageAlreadyOpen);
  storage.close();

  ZipStorage other;
  // The file made by the first CreateNew now exists, so this mode must refuse it even though no
  // storage holds it any more.
  EXPECT_EQ(zipCode([&] { other.open(posixPath(archive()), ZipStorage::CreateNew); }), ZipError::OpenFailed);
}

TEST_F(StorageTest, CreateReplacesAnExistingFileWhole)
{
  // Content that is no zip file shows that Create does not try to read what it replaces.
  writeFile(archive(), "not an archive at all");
  chmod(archive().c_str(), 0640);
  ZipStorage storage;
  create(storage);
  writeMember(storage, L"a", "alpha");
  storage.commit(noProgress());
  storage.close();
  EXPECT_EQ(entryNames(archive()), (std::vector<std::string>{kMarker, "a"}));
  struct stat status;
  ASSERT_EQ(stat(archive().c_str(), &status), 0);
  // The new file takes over the permissions of the one it replaces, here 0640.
  EXPECT_EQ(status.st_mode & 0777, 0640u);
  EXPECT_EQ(TmpDirScope::listFolder(m_folder.path()), std::vector<std::string>{"project.zip"});
}

TEST_F(StorageTest, ReadOnlyStorage)
{
  {
    ZipStorage storage;
    create(storage);
    writeMember(storage, L"a", "alpha");
    storage.commit(noProgress());
  }
  const std::string content = readFile(archive());
  ZipStorage storage;
  storage.open(posixPath(archive()), ZipStorage::ReadOnly);
  EXPECT_TRUE(storage.isReadOnly());
  EXPECT_EQ(zipCode([&] { storage.openOutStream(L"b", -1); }), ZipError::OpenedReadOnly);
  EXPECT_EQ(zipCode([&] { storage.commit(noProgress()); }), ZipError::OpenedReadOnly);
  // Deletion is accepted on a read-only storage but changes only its own view: the member is no
  // longer found here, while the file keeps its bytes because commit is refused.
  storage.deleteStream(L"a");
  EXPECT_EQ(zipCode([&] { storage.openInStream(L"a"); }), ZipError::MemberNotFound);
  storage.close();
  EXPECT_EQ(readFile(archive()), content);
  EXPECT_TRUE(m_tmp.entries().empty());
}

TEST_F(StorageTest, LocksBetweenStorages)
{
  {
    ZipStorage storage;
    create(storage);
  }
  const PAL::FilePath path = posixPath(archive());
  {
    ZipStorage first;
    ZipStorage second;
    ZipStorage writer;
    first.open(path, ZipStorage::ReadOnly);
    second.open(path, ZipStorage::ReadOnly);
    // Readers keep no writer off.
    writer.open(path, ZipStorage::ReadWrite);
    EXPECT_TRUE(writer.isOpen());
  }
  ZipStorage writer;
  writer.open(path, ZipStorage::ReadWrite);
  for (int flags : {ZipStorage::ReadWrite, ZipStorage::Create, ZipStorage::CreateNew}) {
    ZipStorage other;
    // CreateNew fails with OpenFailed because the file exists. The other two modes accept an
    // existing file and so get as far as the writer's lock, which gives LockFailed.
    EXPECT_EQ(zipCode([&] { other.open(path, flags); }), flags == ZipStorage::CreateNew ? ZipError::OpenFailed : ZipError::LockFailed) << flags;
  }
  ZipStorage reader;
  reader.open(path, ZipStorage::ReadOnly);
  // The lock holds across a commit, which puts a new file in place of the old one.
  writeMember(writer, L"a", "alpha");
  writer.commit(noProgress());
  ZipStorage second;
  // A lock left on the replaced file would let this open succeed, since the path names a new file
  // after the commit.
  EXPECT_EQ(zipCode([&] { second.open(path, ZipStorage::ReadWrite); }), ZipError::LockFailed);
  ZipStorage late;
  // Opened after the commit, so the path leads to the new file with "a" in it, although the writer
  // still holds its lock.
  late.open(path, ZipStorage::ReadOnly);
  EXPECT_EQ(readMember(late, L"a"), "alpha");
  // The reader opened before the commit sees the archive it opened.
  EXPECT_EQ(zipCode([&] { readMember(reader, L"a"); }), ZipError::MemberNotFound);
  writer.close();
}

TEST_F(StorageTest, FailedCommitKeepsOldArchiveAndChangesAndCleansUpOnClose)
{
  ZipStorage storage;
  create(storage);
  writeMember(storage, L"a", "alpha");
  storage.commit(noProgress());
  writeMember(storage, L"b", "beta");

  // Damage the archive under the storage: the commit cannot read the old entries.
  const std::string good = readFile(archive());
  std::string damaged = good;
  // The end of a zip file holds the record that locates the central directory. Without its last 10
  // bytes that record is incomplete and the entries cannot be found.
  damaged.resize(damaged.size() - 10);
  {
    // Opening with in and out does not truncate or replace the file, so the storage's open file
    // sees the change. The block closes and flushes the stream before the length is changed.
    std::fstream file(archive(), std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(1);
    file.write(damaged.data() + 1, static_cast<std::streamsize>(damaged.size() - 1));
  }
  // The write above put back bytes equal to those already there. The damage comes from this cut.
  truncate(archive().c_str(), static_cast<off_t>(damaged.size()));
  EXPECT_EQ(zipCode([&] { storage.commit(noProgress()); }), ZipError::BadZipFile);
  // The failed commit must leave the file exactly as it found it, damage included.
  EXPECT_EQ(readFile(archive()), damaged);
  EXPECT_EQ(readMember(storage, L"b"), "beta");  // the change is kept

  // Repair it: the commit can be tried again.
  {
    std::fstream file(archive(), std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(1);
    // Writing past the shortened end grows the file by the missing 10 bytes, so no separate resize
    // is needed.
    file.write(good.data() + 1, static_cast<std::streamsize>(good.size() - 1));
  }
  storage.commit(noProgress());
  EXPECT_EQ(readMember(storage, L"a"), "alpha");
  EXPECT_EQ(readMember(storage, L"b"), "beta");

  truncate(archive().c_str(), 30);
  writeMember(storage, L"c", "gamma");
  // zipCode gives -1 when nothing is thrown. With 30 bytes left, which error is reported does not
  // matter, only that the commit fails.
  EXPECT_NE(zipCode([&] { storage.commit(noProgress()); }), -1);
  // Closed with the archive still broken and "c" uncommitted: close must not throw, and neither
  // the working folder nor a half-written file beside the archive may remain.
  storage.close();
  EXPECT_TRUE(m_tmp.entries().empty());
  EXPECT_EQ(TmpDirScope::listFolder(m_folder.path()), std::vector<std::string>{"project.zip"});
}

}  // namespace
