// The storage works on the file it opened and holds, never on another one that took its
// path: when the archive is moved away, with or without another archive put in its place,
// a commit, a read of a member and the putting in place of a created archive are refused
// with an error that names the path, and both files stay as they were.

#include <cstdio>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "pal/code_cvt.h"
#include "storage_test_support.h"
#include "zip_test_support.h"

using zipstor::ZipError;
using zipstor::ZipStorage;
using namespace ziptest;

namespace {

// An archive at `path` holding `count` members "m<i>" whose content starts with `tag`.
void makeArchive(const std::string& path, const std::string& tag, int count)
{
  ZipStorage storage;
  storage.open(posixPath(path), ZipStorage::CreateNew);
  for (int i = 0; i < count; ++i) writeMember(storage, L"m" + std::to_wstring(i), tag + std::to_string(i));
  storage.commit(noProgress());
  storage.close();
}

// The error of `operation`, which must throw a ZipError.
ZipError zipErrorOf(const std::function<void()>& operation)
{
  try {
    operation();
  } catch (const ZipError& error) {
    return error;
  }
  ADD_FAILURE() << "no ZipError";
  return ZipError(ZipError::NoError, __LINE__, "test");
}

class ArchiveIdentityTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    makeArchive(project(), "own", 6);
    makeArchive(other(), "other", 4);
    m_ownBytes = readFile(project());
    m_otherBytes = readFile(other());
  }

  std::string project() const { return m_folder.file("project.zip"); }
  std::string moved() const { return m_folder.file("project.moved.zip"); }
  std::string other() const { return m_folder.file("other.zip"); }

  // Moves the project away and, with `replace`, puts the other archive at its path.
  void takeAway(bool replace)
  {
    ASSERT_EQ(std::rename(project().c_str(), moved().c_str()), 0);
    if (replace) {
      ASSERT_EQ(std::rename(other().c_str(), project().c_str()), 0);
    }
  }

  // The refusal names the project's path and is code 2; a save's, which finds under the
  // archive's lock that the path no longer names the file locked, code 6.
  void expectRefused(const ZipError& error, int code = ZipError::OpenFailed)
  {
    EXPECT_EQ(error.code(), code);
    EXPECT_NE(PAL::toUtf8(error.text()).find(project()), std::string::npos) << PAL::toUtf8(error.text());
  }

  // Both files hold what they held before the storage's attempts.
  void expectUntouched(bool replaced)
  {
    EXPECT_TRUE(readFile(moved()) == m_ownBytes);
    if (replaced) {
      EXPECT_TRUE(readFile(project()) == m_otherBytes);
    } else {
      EXPECT_FALSE(fileExists(project()));
    }
  }

  void saveAfterTakingAway(bool replace);

  TmpDirScope m_tmp;
  TempFolder m_folder;
  std::string m_ownBytes;
  std::string m_otherBytes;
};

}  // namespace

// A save after the project was moved away, and another archive was put at its path or not,
// is refused, naming the path: no mixture of the two projects lands anywhere.
void ArchiveIdentityTest::saveAfterTakingAway(bool replace)
{
  {
    ZipStorage storage;
    storage.open(posixPath(project()), ZipStorage::ReadWrite);
    writeMember(storage, L"m1", "changed");
    takeAway(replace);
    expectRefused(zipErrorOf([&] { storage.commit(noProgress()); }), ZipError::LockFailed);
    expectUntouched(replace);
    storage.close();
  }
  expectUntouched(replace);
}

TEST_F(ArchiveIdentityTest, CommitRefusesAnotherArchiveAtThePath)
{
  saveAfterTakingAway(true);
}

TEST_F(ArchiveIdentityTest, CommitRefusesAPathThatNamesNothing)
{
  saveAfterTakingAway(false);
}

// Members are read from the file held, never from the one that took its path (the first
// read, before the move, makes the storage know the archive's members).
TEST_F(ArchiveIdentityTest, ReadsAndDeletesRefuseAPathThatNoLongerNamesTheArchive)
{
  ZipStorage storage;
  storage.open(posixPath(project()), ZipStorage::ReadWrite);
  EXPECT_EQ(readMember(storage, L"m0"), "own0");
  takeAway(true);
  expectRefused(zipErrorOf([&] { readMember(storage, L"m2"); }));
  expectRefused(zipErrorOf([&] { readMember(storage, L"m0"); }));
  storage.close();
  expectUntouched(true);
}

// A creating open over the project keeps the project until the first commit or the close;
// neither puts the new archive in the place of another file that took the project's path.
TEST_F(ArchiveIdentityTest, CreatedArchiveNeverReplacesAnotherFile)
{
  {
    ZipStorage storage;
    storage.open(posixPath(project()), ZipStorage::Create);
    writeMember(storage, L"fresh", "new");
    takeAway(true);
    expectRefused(zipErrorOf([&] { storage.commit(noProgress()); }), ZipError::LockFailed);
    expectUntouched(true);
    expectRefused(zipErrorOf([&] { storage.close(); }), ZipError::LockFailed);
    EXPECT_FALSE(storage.isOpen());
  }
  expectUntouched(true);
}

// A storage whose archive stays where it was goes on saving and reading as before.
TEST_F(ArchiveIdentityTest, AnArchiveLeftInPlaceIsSavedAsBefore)
{
  ZipStorage storage;
  storage.open(posixPath(project()), ZipStorage::ReadWrite);
  writeMember(storage, L"m1", "changed");
  storage.commit(noProgress());
  writeMember(storage, L"m2", "changed too");
  storage.commit(noProgress());
  EXPECT_EQ(readMember(storage, L"m1"), "changed");
  EXPECT_EQ(readMember(storage, L"m2"), "changed too");
  EXPECT_EQ(readMember(storage, L"m3"), "own3");
  storage.close();
}
