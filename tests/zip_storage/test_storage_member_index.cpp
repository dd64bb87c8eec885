// Opening a member costs the same however many members the archive holds, and the member
// read is the last entry of its name, through writes, deletions and commits.

#include <string>

#include <gtest/gtest.h>

#include "limited_child.h"
#include "storage_test_support.h"
#include "zip_storage/archive_writer.h"
#include "zip_storage/io_handler.h"
#include "zip_storage/utils.h"
#include "zip_test_support.h"

using zipstor::ZipError;
using zipstor::ZipStorage;
using namespace ziptest;

namespace {

struct Entry {
  std::string name;
  std::string content;
};

// Writes an archive of the entries in order (names may repeat), the marker first.
void writeArchive(const std::string& path, const std::vector<Entry>& entries)
{
  zipstor::ArchiveWriter writer;
  writer.open(posixPath(path), zipstor::ArchiveWriter::Create, zipstor::IoHandler::TempLock);
  writer.openMember(zipstor::memberNameToPath(ZipStorage::kMarkerName), 0);
  writer.closeMember();
  for (const Entry& entry : entries) {
    writer.openMember(zipstor::zipNameToPath(entry.name), -1);
    writer.write(entry.content.data(), static_cast<unsigned>(entry.content.size()));
    writer.closeMember();
  }
  writer.close();
}

}  // namespace

// 6,000 members, each opened and read once: a walk through the central directory per open
// (some 36 million entry visits) takes minutes; with the index it takes well under the
// child's 20 seconds of processor time.
TEST(MemberIndex, EveryMemberOfALargeArchiveOpensInBoundedTime)
{
  TmpDirScope tmp;
  TempFolder folder;
  const int kMembers = 6000;
  std::vector<Entry> entries;
  for (int i = 0; i < kMembers; ++i) entries.push_back({"raxo_search_status+" + std::to_string(i), std::to_string(i)});
  const std::string path = folder.file("many.zip");
  writeArchive(path, entries);

  const ChildOutcome outcome = runWithCpuLimit(20, [&] {
    ZipStorage storage;
    storage.open(posixPath(path), ZipStorage::ReadWrite);
    for (int i = kMembers - 1; i >= 0; --i) {
      if (readMember(storage, L"raxo_search_status+" + std::to_wstring(i)) != std::to_string(i)) return 1;
    }
    for (int i = 0; i < kMembers; i += 2) storage.deleteStream(L"raxo_search_status+" + std::to_wstring(i));
    storage.close();
    return 0;
  });
  EXPECT_TRUE(outcome.exited) << "ended by signal " << outcome.code;
  EXPECT_EQ(outcome.code, 0);
}

// A name stored twice reads as its last entry, before and after commits of other members,
// until it is deleted (every entry of it goes) or written again.
TEST(MemberIndex, TheLastEntryOfANameWinsThroughWritesDeletionsAndCommits)
{
  TmpDirScope tmp;
  TempFolder folder;
  const std::string path = folder.file("dup.zip");
  writeArchive(path, {{"dup", "first"}, {"other", "o"}, {"dup", "second"}, {"tail", "t"}});

  ZipStorage storage;
  storage.open(posixPath(path), ZipStorage::ReadWrite);
  EXPECT_EQ(readMember(storage, L"dup"), "second");
  EXPECT_EQ(readMember(storage, L"other"), "o");

  writeMember(storage, L"other", "o2");
  writeMember(storage, L"added", "a");
  storage.commit(noProgress());
  EXPECT_EQ(readMember(storage, L"dup"), "second");
  EXPECT_EQ(readMember(storage, L"other"), "o2");
  EXPECT_EQ(readMember(storage, L"added"), "a");
  EXPECT_EQ(readMember(storage, L"tail"), "t");

  storage.deleteStream(L"dup");
  storage.commit(noProgress());
  EXPECT_EQ(zipCode([&] { readMember(storage, L"dup"); }), ZipError::MemberNotFound);
  EXPECT_EQ(zipCode([&] { storage.deleteStream(L"dup"); }), ZipError::MemberNotFound);

  writeMember(storage, L"dup", "third");
  storage.commit(noProgress());
  EXPECT_EQ(readMember(storage, L"dup"), "third");
  storage.deleteStream(L"tail");
  EXPECT_EQ(zipCode([&] { readMember(storage, L"tail"); }), ZipError::MemberNotFound);
  storage.close();

  storage.open(posixPath(path), ZipStorage::ReadOnly);
  EXPECT_EQ(readMember(storage, L"dup"), "third");
  EXPECT_EQ(readMember(storage, L"tail"), "t");
  EXPECT_EQ(zipCode([&] { readMember(storage, L"Dup"); }), ZipError::MemberNotFound);
  storage.close();
}
