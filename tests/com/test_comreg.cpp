#include "com_test_support.h"

#include "platform/registry/key.h"

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace {

int runComreg(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  const std::string tool = std::string(HALVORN_BIN_DIR) + "/comreg";
  argv.push_back(const_cast<char*>(tool.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, tool.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Comreg, RegistersAndUnregistersALibrary) {
  const std::string folder = comtest::uniqueFolder("comreg");
  setenv("HALVORN_REGISTRY_DIR", folder.c_str(), 1);
  const std::wstring progIdKey = L"HalvornTest.Counter\\CLSID";
  registry::Key key;
  ASSERT_EQ(runComreg({"-s", comtest::testServerPath()}), 0);
  EXPECT_EQ(registry::Key::open(registry::Hive::ClassesRoot, progIdKey, key), ERROR_SUCCESS);
  ASSERT_EQ(runComreg({"-u", "-s", comtest::testServerPath()}), 0);
  EXPECT_EQ(registry::Key::open(registry::Hive::ClassesRoot, progIdKey, key), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(runComreg({folder + "/missing.so"}), 2);
  EXPECT_EQ(runComreg({}), 3);
}

}  // namespace
