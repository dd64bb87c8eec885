// Opening a member costs the same however many members the archive holds, and the member
// read is the last entry of its name, through writes, deletions and commits, and through
// rewrites of the file by another program; working folders left behind are removed.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "cost_growth.h"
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

// 6,000 members, each opened and read once, then half of them deleted: a walk through the
// central directory per open (some 36 million entry visits) takes minutes; with the index
// four times the members cost about four times as much, not sixteen.
TEST(MemberIndex, EveryMemberOfALargeArchiveOpensInBoundedTime)
{
  TmpDirScope tmp;
  TempFolder folder;
  const int kMembers = 6000;
  const auto pathOf = [&](std::size_t members) { return folder.file("many" + std::to_string(members) + ".zip"); };
  for (const int members : {kMembers / 4, kMembers}) {
    std::vector<Entry> entries;
    for (int i = 0; i < members; ++i) entries.push_back({"raxo_search_status+" + std::to_string(i), std::to_string(i)});
    writeArchive(pathOf(members), entries);
  }
  const double growth = costGrowth(kMembers / 4, kMembers, [&](std::size_t members) {
    ZipStorage storage;
    storage.open(posixPath(pathOf(members)), ZipStorage::ReadWrite);
    for (int i = static_cast<int>(members) - 1; i >= 0; --i) {
      ASSERT_EQ(readMember(storage, L"raxo_search_status+" + std::to_wstring(i)), std::to_string(i));
    }
    for (int i = 0; i < static_cast<int>(members); i += 2) storage.deleteStream(L"raxo_search_status+" + std::to_wstring(i));
    storage.close();
  });
  EXPECT_LT(growth, linearGrowthBound(kMembers / 4, kMembers));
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

namespace {

// Rewrites the file in place: same inode, as cp or rsync --inplace do.
void rewriteInPlace(const std::string& path, const std::string& bytes)
{
  std::ofstream out(path, std::ios::binary | std::ios::in | std::ios::out);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

// Another program rewrites the archive in place under an open storage with content of the
// same size: the earlier copy of the project, from before a save that rewrote one member with
// identical bytes (the entries lie elsewhere). Every member still reads its own bytes, also
// when the rewrite puts the modification time back, as a copy that keeps times does.
TEST(MemberIndex, AnArchiveRewrittenInPlaceNeverServesAnotherMembersBytes)
{
  for (const bool keepTime : {false, true}) {
    SCOPED_TRACE(keepTime);
    TmpDirScope tmp;
    TempFolder folder;
    const std::string path = folder.file("p.zip");
    std::vector<Entry> entries;
    for (int i = 0; i < 10; ++i) entries.push_back({"member" + std::to_string(i), "content of member " + std::to_string(i)});
    writeArchive(path, entries);
    const std::string earlier = readFile(path);

    ZipStorage storage;
    storage.open(posixPath(path), ZipStorage::ReadWrite);
    writeMember(storage, L"member3", "content of member 3");
    storage.commit(noProgress());
    for (int i = 0; i < 10; ++i)
      EXPECT_EQ(readMember(storage, L"member" + std::to_wstring(i)), "content of member " + std::to_string(i));
    const std::string saved = readFile(path);
    ASSERT_EQ(saved.size(), earlier.size());
    ASSERT_NE(saved, earlier);

    struct stat before;
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    rewriteInPlace(path, earlier);
    if (keepTime) {
      const struct timespec times[2] = {before.st_atim, before.st_mtim};
      ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    }
    struct stat after;
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    ASSERT_EQ(after.st_ino, before.st_ino);
    for (int i = 0; i < 10; ++i)
      EXPECT_EQ(readMember(storage, L"member" + std::to_wstring(i)), "content of member " + std::to_string(i)) << i;
    storage.close();
  }
}

// A process ended between making its working folder's owner lock and naming it leaves the
// folder with "owner.lock.new" alone; the next storage that makes a working folder removes
// it. A folder whose maker still runs, one that holds anything else, and a lock name that is
// a symbolic link stay, as does what the link points at.
TEST(MemberIndex, AWorkingFolderLeftWithAnUnnamedOwnerLockIsRemoved)
{
  TmpDirScope tmp;
  TempFolder folder;
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) _exit(0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  char gone[16];
  char alive[16];
  std::snprintf(gone, sizeof gone, "%x", static_cast<unsigned>(child));
  std::snprintf(alive, sizeof alive, "%x", static_cast<unsigned>(getpid()));
  const std::string left = std::string("zipstor_") + gone + "_1_2_1_aaaaaa";
  const std::string making = std::string("zipstor_") + alive + "_1_2_1_bbbbbb";
  const std::string crowded = std::string("zipstor_") + gone + "_1_2_1_cccccc";
  const std::string linked = std::string("zipstor_") + gone + "_1_2_1_dddddd";
  for (const std::string& name : {left, making, crowded, linked}) ASSERT_EQ(mkdir((tmp.path() + "/" + name).c_str(), 0700), 0);
  writeFile(tmp.path() + "/" + left + "/owner.lock.new", "");
  writeFile(tmp.path() + "/" + making + "/owner.lock.new", "");
  writeFile(tmp.path() + "/" + crowded + "/owner.lock.new", "");
  writeFile(tmp.path() + "/" + crowded + "/keep", "kept");
  const std::string target = folder.file("target");
  writeFile(target, "target");
  ASSERT_EQ(symlink(target.c_str(), (tmp.path() + "/" + linked + "/owner.lock.new").c_str()), 0);

  const std::string path = folder.file("a.zip");
  ZipStorage storage;
  storage.open(posixPath(path), ZipStorage::Create);
  writeMember(storage, L"a", "alpha");
  std::vector<std::string> names = tmp.entries();
  EXPECT_EQ(std::count(names.begin(), names.end(), left), 0);
  EXPECT_EQ(std::count(names.begin(), names.end(), making), 1);
  EXPECT_EQ(std::count(names.begin(), names.end(), crowded), 1);
  EXPECT_EQ(std::count(names.begin(), names.end(), linked), 1);
  EXPECT_EQ(readFile(tmp.path() + "/" + crowded + "/keep"), "kept");
  EXPECT_EQ(readFile(target), "target");
  storage.close();
}
