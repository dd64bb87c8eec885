/*
 * Starts the comreg tool as a child process on a registry folder made for each test and judges it
 * by exit code, registry content and standard error. Each test sets HALVORN_REGISTRY_DIR first:
 * the child inherits the environment, so tool and test work on the same folder. One test checks
 * that a ProgID key appears and goes away again, the other that a corrupt hive is reported and
 * left unchanged.
 */
#include "com_test_support.h"

#include "platform/registry/hive_store.h"
#include "platform/registry/key.h"

#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace {

// Runs comreg; its standard error goes to `errors` when given.
int runComreg(const std::vector<std::string>& args, const std::string& errors = std::string()) {
  std::vector<char*> argv;
  const std::string tool = std::string(HALVORN_BIN_DIR) + "/comreg";
  argv.push_back(const_cast<char*>(tool.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Opened in the child only, as descriptor 2. O_TRUNC drops the text of an earlier run, so a loop
  // that reuses the file reads just the latest messages.
  if (!errors.empty()) posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  // An exit code is 0 to 255, so -1 can't be mistaken for one; it stands for a failed spawn or a
  // child ended by a signal.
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
  // A path with no library behind it gives 2 and a call without arguments gives 3, both distinct
  // from the 1 of a damaged hive.
  EXPECT_EQ(runComreg({folder + "/missing.so"}), 2);
  EXPECT_EQ(runComreg({}), 3);
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A damaged classes-root hive: registration fails with the code, its text and the store's
// message naming the file and line; the file is kept as it is.
TEST(Comreg, ADamagedHiveFailsWithTheStoresMessageAndIsKept) {
  const std::string folder = comtest::uniqueFolder("comreg");
  setenv("HALVORN_REGISTRY_DIR", folder.c_str(), 1);
  std::string hive;
  registry::HiveStore::filePath(registry::Hive::ClassesRoot, hive);
  std::ofstream(hive, std::ios::binary) << "halvorn-registry 1\nkey \"CLSID\"\nthis line is no hive text\n";
  const std::string damaged = readFile(hive);
  const std::string errors = folder + "/errors.txt";
  for (const bool unregister : {false, true}) {
    SCOPED_TRACE(unregister ? "unregister" : "register");
    std::vector<std::string> args{comtest::testServerPath()};
    if (unregister) args.insert(args.begin(), "-u");
    EXPECT_EQ(runComreg(args, errors), 1);
    const std::string said = readFile(errors);
    EXPECT_NE(said.find("failed: 0x800703F7 The registry is corrupted."), std::string::npos) << said;
    EXPECT_NE(said.find("registry hive " + hive + " is corrupt: line 3: expected 'key' or 'value'"), std::string::npos)
        << said;
    EXPECT_EQ(readFile(hive), damaged);
  }
}

}  // namespace
