// Parallel requests of one logged-in session, in real processes: every opening succeeds, and
// every value a request saved is in the session file afterwards. Each opening moves the
// session's last access on and each request saves a value of its own, so saves rename new
// session files over the old ones all the time; the lock they take is a permanent lock file.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <string>
#include <vector>

#include "security/pv_reverse_lookup.h"
#include "security/pv_session.h"
#include "security/pv_security_lock.h"
#include "session_fixture.h"

namespace {

using halvorn::pv_session;
using security_test::CgiEnvironment;
using security_test::Sandbox;

constexpr const char* kSession = "ann_123456";
constexpr int kProcesses = 6;
constexpr int kRounds = 100;

class SessionRaces : public ::testing::Test {
 protected:
  void SetUp() override {
    security_test::writeOptions(true, halvorn::pv_errs::sev_warning);
    halvorn::pv_reverse_lookup::setResolver([](const std::string&, std::string&) { return false; });
    security_test::storeUserWithTasks(1005, "ann", security_test::plainTasks({9}));
    security_test::writeSession(kSession,
                                {{"_UserID", "1005"},
                                 {"_UserName", "ann"},
                                 {"_UserType", "1"},
                                 {"_Timeout", "0"},
                                 {"_LastAccessed", std::to_string(static_cast<long>(std::time(nullptr)))},
                                 {"_SecurityEnabled", "true"}},
                                {9});
    cgi_.set("REMOTE_ADDR", "10.0.0.1");
  }
  void TearDown() override { halvorn::pv_reverse_lookup::setResolver(nullptr); }

  Sandbox sandbox_;
  CgiEnvironment cgi_;
};

// Opens the session round after round and saves "value_<process>" = round; the number of
// openings and saves that failed, and of its own values that the next opening did not find.
int requestsOfOneProcess(int process) {
  const std::string name = "value_" + std::to_string(process);
  int failed = 0;
  for (int round = 0; round < kRounds; ++round) {
    pv_session session(kSession);
    if (!session.isValid()) {
      ++failed;
      std::fprintf(stderr, "opening failed: %s\n", session.getLastErrorString().c_str());
      continue;
    }
    int32_t found = -1;
    if (round > 0 && (!session.getIntParam(name, found) || found != round - 1)) ++failed;
    if (!session.saveIntParam(name, round)) {
      ++failed;
      std::fprintf(stderr, "save failed: %s\n", session.getLastErrorString().c_str());
    }
  }
  return failed > 250 ? 250 : failed;
}

TEST_F(SessionRaces, ParallelRequestsOfOneSessionNeverFailAndLoseNoValue) {
  std::vector<pid_t> children;
  for (int process = 0; process < kProcesses; ++process) {
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(requestsOfOneProcess(process));
    children.push_back(pid);
  }
  int failures = 0;
  for (const pid_t pid : children) {
    int status = 0;
    const bool ended = pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status);
    failures += ended ? WEXITSTATUS(status) : 255;
  }
  EXPECT_EQ(failures, 0);
  pv_session session(kSession);
  ASSERT_TRUE(session.isValid()) << session.getLastErrorString();
  for (int process = 0; process < kProcesses; ++process) {
    EXPECT_EQ(session.getIntParam("value_" + std::to_string(process)), kRounds - 1) << process;
  }
  // The lock of the session files is one permanent file beside the store's files; the sessions
  // folder holds the session alone.
  struct stat lock {};
  ASSERT_EQ(::lstat(halvorn::pv_security_lock::kSessionLockFile, &lock), 0);
  EXPECT_TRUE(S_ISREG(lock.st_mode));
  EXPECT_EQ(lock.st_size, 0);
}

}  // namespace
