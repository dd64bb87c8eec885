// Hives reached through links: one hive file shared by two registry folders (the second links
// its hive to the first's), and a hive that the user's registry folder links into a folder of
// another account. Every change reported saved is in the file.
#include "platform/registry/key.h"

#include "registry_fixture.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using registry::Hive;
using registry::Key;
using registry::Value;

constexpr int kChangesEach = 150;

std::wstring valueName(int writer, int index) {
  return L"w" + std::to_wstring(writer) + L"_" + std::to_wstring(index);
}

// Adds this writer's values one change at a time, in the registry folder `folder`; the number
// of changes refused.
int addValues(const std::string& folder, int writer) {
  ::setenv("HALVORN_REGISTRY_DIR", folder.c_str(), 1);
  int refused = 0;
  for (int i = 0; i < kChangesEach; ++i) {
    Key key;
    if (Key::create(Hive::CurrentUser, L"Shared", key) != ERROR_SUCCESS ||
        key.setValue(valueName(writer, i), Value::dword(static_cast<DWORD>(i))) != ERROR_SUCCESS) {
      ++refused;
    }
  }
  return refused;
}

// The values of "Shared" as the registry folder `folder` reads them.
std::vector<std::pair<std::wstring, Value>> valuesIn(const std::string& folder) {
  ::setenv("HALVORN_REGISTRY_DIR", folder.c_str(), 1);
  std::vector<std::pair<std::wstring, Value>> values;
  Key key;
  if (Key::open(Hive::CurrentUser, L"Shared", key) == ERROR_SUCCESS) key.enumValues(values);
  return values;
}

class LinkedHives : public RegistryTest {
 protected:
  std::string folder(const std::string& name) const {
    const std::filesystem::path path = dir_ / name;
    std::filesystem::create_directories(path);
    return path.string();
  }
  static std::string hiveFile(const std::string& folder) {
    return folder + "/" + registry::hiveName(Hive::CurrentUser) + ".hive";
  }
};

// Two processes change one hive, each through its own registry folder (the second folder's
// hive a link to the first's): one file has one lock, and every change reported saved is in it.
TEST_F(LinkedHives, OneHiveThroughTwoRegistryFoldersLosesNoChange) {
  const std::string first = folder("first");
  const std::string second = folder("second");
  ASSERT_EQ(addValues(first, 9), 0);
  ASSERT_EQ(::symlink(hiveFile(first).c_str(), hiveFile(second).c_str()), 0);
  std::vector<pid_t> writers;
  for (int writer = 0; writer < 2; ++writer) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) ::_exit(addValues(writer == 0 ? first : second, writer) == 0 ? 0 : 1);
    writers.push_back(pid);
  }
  for (const pid_t pid : writers) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a change was refused";
  }
  const auto values = valuesIn(first);
  EXPECT_EQ(values.size(), static_cast<std::size_t>(3 * kChangesEach)) << "changes reported saved were lost";
  EXPECT_EQ(valuesIn(second).size(), values.size());
  struct stat status {};
  ASSERT_EQ(::lstat(hiveFile(second).c_str(), &status), 0);
  EXPECT_TRUE(S_ISLNK(status.st_mode)) << "the link was replaced";
}

// The user's registry folder links its hive into a folder of another account (a shared folder
// the user may write, 2775): changes are saved in the file reached, and the link stays.
TEST_F(LinkedHives, AHiveLinkedIntoAnotherAccountsFolderSaves) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs the superuser, to give a folder to another account";
  const std::string own = folder("own");
  const std::string shared = folder("common");
  ASSERT_EQ(::chown(shared.c_str(), 65534, 0), 0);
  ASSERT_EQ(::chmod(shared.c_str(), 02775), 0);
  ASSERT_EQ(::symlink((std::string("../common/") + registry::hiveName(Hive::CurrentUser) + ".hive").c_str(), hiveFile(own).c_str()), 0);
  ::setenv("HALVORN_REGISTRY_DIR", own.c_str(), 1);
  for (int i = 0; i < 5; ++i) {
    Key key;
    ASSERT_EQ(Key::create(Hive::CurrentUser, L"Shared", key), ERROR_SUCCESS);
    EXPECT_EQ(key.setValue(valueName(0, i), Value::dword(static_cast<DWORD>(i))), ERROR_SUCCESS);
  }
  EXPECT_EQ(valuesIn(shared).size(), 5u);
  struct stat status {};
  ASSERT_EQ(::lstat(hiveFile(own).c_str(), &status), 0);
  EXPECT_TRUE(S_ISLNK(status.st_mode));
}

}  // namespace
