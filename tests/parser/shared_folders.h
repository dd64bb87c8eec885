#pragma once
// Folders shared with a second account, for the tests of saves that another account must not
// steer: below a folder in /tmp that the other account can reach, config (the other account
// may write it, as the web server's account may write the server's configuration folder),
// root_only (0700, root's), others (the other account's own) and operator (root's, 0755).
// The second account is nobody, in a forked child; the tests skip when not run as root.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "temp_folder.h"

namespace halvorn_test {

constexpr uid_t kOtherAccount = 65534;

// Runs `work` in a child as the other account; whether it reported success.
inline bool asOtherAccount(const std::function<bool()>& work) {
  const pid_t pid = ::fork();
  if (pid < 0) return false;
  if (pid == 0) {
    ::alarm(60);
    if (::setgid(kOtherAccount) != 0 || ::setuid(kOtherAccount) != 0) ::_exit(2);
    ::_exit(work() ? 0 : 1);
  }
  int status = 0;
  return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A symbolic link `at` -> `target`, put in place at once (made beside it, then renamed over it).
inline bool placeLink(const std::string& target, const std::string& at) {
  const std::string beside = at + ".new";
  ::unlink(beside.c_str());
  return ::symlink(target.c_str(), beside.c_str()) == 0 && ::rename(beside.c_str(), at.c_str()) == 0;
}

inline std::vector<std::string> namesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

class SharedFolders : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as a second account";
    top_ = "/tmp/pv_shared_XXXXXX";
    ASSERT_NE(::mkdtemp(&top_[0]), nullptr);
    ASSERT_EQ(::chmod(top_.c_str(), 0755), 0);
    for (const char* folder : {"config", "root_only", "others", "operator"}) {
      ASSERT_EQ(::mkdir(path(folder).c_str(), 0755), 0);
    }
    ASSERT_EQ(::chmod(path("config").c_str(), 0777), 0);
    ASSERT_EQ(::chmod(path("root_only").c_str(), 0700), 0);
    ASSERT_EQ(::chown(path("others").c_str(), kOtherAccount, kOtherAccount), 0);
  }
  void TearDown() override {
    std::error_code ignored;
    if (!top_.empty() && top_.find("XXXXXX") == std::string::npos) std::filesystem::remove_all(top_, ignored);
  }

  std::string path(const std::string& relative) const { return top_ + "/" + relative; }
  void write(const std::string& relative, const std::string& text, mode_t mode, uid_t owner = 0) const {
    std::ofstream(path(relative), std::ios::binary) << text;
    ASSERT_EQ(::chmod(path(relative).c_str(), mode), 0);
    ASSERT_EQ(::chown(path(relative).c_str(), owner, owner), 0);
  }
  std::string read(const std::string& relative) const { return TempFolder::read(path(relative)); }

  std::string top_;
};

}  // namespace halvorn_test
