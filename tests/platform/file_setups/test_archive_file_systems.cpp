// A project archive on the media users have beside a disk: a read-only medium is read, and an
// open for saving says at once why it can never save there; a project of an overlay's lower
// layer (a container's image, a live system) is saved at its first commit.

#include <sys/mount.h>
#include <sys/stat.h>

#include <string>

#include "../file/file_fixture.h"
#include "../../zip_storage/storage_test_support.h"
#include "../../zip_storage/zip_test_support.h"
#include "pal/utf8_lenient.h"
#include "save_steps.h"

namespace {

using save_steps::ScratchMount;
using zipstor::ZipError;
using zipstor::ZipStorage;

class ArchiveFileSystems : public FilePrimitives {
 protected:
  static void makeProject(const std::string& file, const std::string& member) {
    ZipStorage storage;
    storage.open(ziptest::posixPath(file), ZipStorage::Create);
    ziptest::writeMember(storage, L"a", member);
    storage.commit(ziptest::noProgress());
    storage.close();
  }
  ziptest::TmpDirScope tmp_;
};

// The default open (for saving) reads a project on a read-only medium, as an open to read does;
// its save is refused with the medium's reason, said once.
TEST_F(ArchiveFileSystems, OnAReadOnlyMediumAProjectIsReadByEveryOpenAndASaveSaysWhy) {
  const ScratchMount medium(path("medium"), "ramfs", "mode=0755");
  if (!medium.mounted()) GTEST_SKIP() << medium.reason();
  const std::string project = medium.path() + "/study.rxp";
  makeProject(project, "alpha");
  ASSERT_EQ(::mount(nullptr, medium.path().c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
  {
    ZipStorage reading;
    reading.open(ziptest::posixPath(project), ZipStorage::ReadOnly);
    EXPECT_EQ(ziptest::readMember(reading, L"a"), "alpha");
  }
  ZipStorage saving;
  saving.open(ziptest::posixPath(project), ZipStorage::ReadWrite);
  EXPECT_EQ(ziptest::readMember(saving, L"a"), "alpha");
  ziptest::writeMember(saving, L"a", "beta");
  try {
    saving.commit(ziptest::noProgress());
    ADD_FAILURE() << "saved on a read-only medium";
  } catch (const ZipError& error) {
    EXPECT_EQ(error.code(), ZipError::OpenFailed);
    const std::wstring text = error.text();
    const std::size_t first = text.find(L"Read-only file system");
    EXPECT_NE(first, std::wstring::npos) << PAL::wideToUtf8Lenient(text);
    EXPECT_EQ(text.find(L"Read-only file system", first + 1), std::wstring::npos) << PAL::wideToUtf8Lenient(text);
    EXPECT_NE(text.find(L"read-only medium"), std::wstring::npos) << PAL::wideToUtf8Lenient(text);
    EXPECT_EQ(text.find(L"this account"), std::wstring::npos) << PAL::wideToUtf8Lenient(text);
  }
  saving.close();
  ZipStorage again;
  again.open(ziptest::posixPath(project), ZipStorage::ReadOnly);
  EXPECT_EQ(ziptest::readMember(again, L"a"), "alpha");
  // A new archive there is refused at its open, with the reason said once.
  try {
    ZipStorage creating;
    creating.open(ziptest::posixPath(medium.path() + "/new.rxp"), ZipStorage::Create);
    ADD_FAILURE() << "made an archive on a read-only medium";
  } catch (const ZipError& error) {
    const std::wstring text = error.text();
    const std::size_t first = text.find(L"Read-only file system");
    EXPECT_NE(first, std::wstring::npos) << PAL::wideToUtf8Lenient(text);
    EXPECT_EQ(text.find(L"Read-only file system", first + 1), std::wstring::npos) << PAL::wideToUtf8Lenient(text);
  }
}

TEST_F(ArchiveFileSystems, AProjectOfAnOverlaysLowerLayerIsSavedAtItsFirstCommit) {
  for (const char* part : {"lower", "upper", "work"}) ASSERT_EQ(::mkdir(path(part).c_str(), 0755), 0);
  makeProject(path("lower/study.rxp"), "from the image");
  const ScratchMount overlay(path("merged"), "overlay",
                             "lowerdir=" + path("lower") + ",upperdir=" + path("upper") + ",workdir=" + path("work"),
                             "overlay");
  if (!overlay.mounted()) GTEST_SKIP() << overlay.reason();
  for (int round = 0; round < 2; ++round) {
    ZipStorage storage;
    storage.open(ziptest::posixPath(overlay.path() + "/study.rxp"), ZipStorage::ReadWrite);
    ziptest::writeMember(storage, L"b", "saved " + std::to_string(round));
    EXPECT_EQ(ziptest::zipCode([&] { storage.commit(ziptest::noProgress()); }), -1) << "the commit failed, round " << round;
    storage.close();
    ZipStorage reading;
    reading.open(ziptest::posixPath(overlay.path() + "/study.rxp"), ZipStorage::ReadOnly);
    EXPECT_EQ(ziptest::readMember(reading, L"a"), "from the image");
    EXPECT_EQ(ziptest::readMember(reading, L"b"), "saved " + std::to_string(round));
  }
}

}  // namespace
