// wizardprofile, the tool that prepares a private profile for scripts: what it stores.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "api_test_support.h"
#include "preferences/wizard_preferences.h"

extern char** environ;

using namespace wizard;

namespace {

// Runs the tool; its standard error goes to `errors` when given.
int runTool(std::vector<std::string> arguments, const std::string& errors = std::string()) {
  arguments.insert(arguments.begin(), std::string(HALVORN_BIN_DIR) + "/wizardprofile");
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!errors.empty()) posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

class WizardProfileTool : public apitest::ApiTest {};

}  // namespace

// "server" stores the engine's own processing defaults with the server, as the program's start
// would take them, not the values meant for a missing engine.
TEST_F(WizardProfileTool, ServerStoresTheEnginesDefaults) {
  ASSERT_EQ(runTool({"server", "http://127.0.0.1:9/open/cgi"}), 0);
  WizardPreferences engine;
  engine.setDefaults(kGroupAll);
  const ProcessingPreferences& expected = *engine.currentProcessing();
  ASSERT_EQ(expected.baselineCorrect, 1);  // the engine's, where the fallback is 0

  // What the program's start reads: the defaults, then the stored values over them.
  WizardPreferences stored;
  stored.setDefaults(kGroupAll);
  stored.currentProcessing()->baselineCorrect = -1;  // only a stored value can set it back
  stored.load();
  EXPECT_EQ(stored.serverUrls, std::vector<std::wstring>{L"http://127.0.0.1:9/open/cgi"});
  const ProcessingPreferences* all = stored.currentProcessing();
  ASSERT_NE(all, nullptr);
  EXPECT_EQ(all->baselineCorrect, expected.baselineCorrect);
  EXPECT_EQ(all->maxPeakCount, expected.maxPeakCount);
  EXPECT_EQ(all->maxCharge, expected.maxCharge);
  EXPECT_EQ(all->rejectOutliers, expected.rejectOutliers);
  EXPECT_NEAR(all->peakWidthMin, expected.peakWidthMin, 5e-4);
  EXPECT_NEAR(all->peakWidthExpected, expected.peakWidthExpected, 5e-4);
  EXPECT_NEAR(all->peakWidthMax, expected.peakWidthMax, 5e-4);
  EXPECT_NEAR(all->correlationThreshold, expected.correlationThreshold, 5e-4);
}

namespace {

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

// A damaged profile: every command exits 1 with the registry's message (file and line) and
// the file stays as it was.
TEST_F(WizardProfileTool, ADamagedProfileFailsWithTheRegistrysMessageAndIsKept) {
  ASSERT_EQ(runTool({"set", "Update", "Interval", "Never"}), 0);
  const std::string hive = m_folder + "/HKEY_CURRENT_USER.hive";
  const std::string good = readFile(hive);
  // A line of junk, and the file cut short in the middle of its last value.
  const std::vector<std::string> damagedForms{good + "this line is no hive text\n",
                                              good.substr(0, good.rfind("value") + 9)};
  const std::string errors = m_folder + "/errors.txt";
  const std::vector<std::vector<std::string>> commands{
      {"server", "http://127.0.0.1:9/open/cgi"}, {"set", "Settings", "OpenCommand", "true"}, {"setint", "", "x", "5"}};
  for (const std::string& damaged : damagedForms) {
    std::ofstream(hive, std::ios::binary | std::ios::trunc) << damaged;
    for (const auto& command : commands) {
      SCOPED_TRACE(command[0] + " over " + damaged);
      EXPECT_EQ(runTool(command, errors), 1);
      const std::string said = readFile(errors);
      EXPECT_EQ(said.rfind("wizardprofile: registry hive " + hive + " is corrupt: line ", 0), 0u) << said;
      EXPECT_EQ(readFile(hive), damaged);
    }
  }
}
