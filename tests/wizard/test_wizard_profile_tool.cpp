// wizardprofile, the tool that prepares a private profile for scripts: what it stores.

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "api_test_support.h"
#include "preferences/wizard_preferences.h"

extern char** environ;

using namespace wizard;

namespace {

int runTool(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), std::string(HALVORN_BIN_DIR) + "/wizardprofile");
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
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
