// Several processes change one main configuration file at once, each its own key, for many
// rounds: no change reported saved is lost, and no save is refused for want of a lock that no
// save held long. A save over another's change is refused with 278 and repeated after a new
// read, as a program would.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "../parser/temp_folder.h"
#include "config/pv_datfile.h"
#include "config/pv_parvexoptions.h"
#include "parvex_dat_fixture.h"

namespace {

using halvorn::pv_datfile;
using halvorn::pv_parvexoptions;
using halvorn_test::TempFolder;

using halvorn_test::OwnKey;
const auto& kKeys = halvorn_test::kOwnKeys;
constexpr int kProcesses = 6;
constexpr int kRounds = 120;

bool holds(const pv_datfile& file, int code) {
  const halvorn::pv_errs* errs = file.getErrorHandler();
  for (int i = 1; i <= errs->getNumberOfErrors(); ++i) {
    if (errs->getErrorNumber(i) == code) return true;
  }
  return false;
}

// What one process counted.
struct Counts {
  int lost = 0;     // its own last saved value was not what it read next
  int refused = 0;  // a save refused for any reason but another's change (278)
};

// Sets the process's key to 1000 + round, round after round; a save refused with 278 is
// repeated from a new read. The names differ between processes (relative, absolute, through
// "./") so that the guard must compare the file, not the name.
Counts changeOwnKey(const std::string& name, const OwnKey& key) {
  Counts counts;
  int32_t saved = -1;
  for (int round = 0; round < kRounds; ++round) {
    for (int attempt = 0; attempt < 10000; ++attempt) {
      pv_datfile file(name.c_str(), 0, nullptr);
      pv_parvexoptions options(*file.getParvexOptions());
      if (saved >= 0 && (options.*key.get)() != saved) ++counts.lost;
      if (!(options.*key.set)(1000 + round)) ++counts.refused;
      file.setParvexOptions(&options);
      if (file.save_file()) {
        saved = 1000 + round;
        break;
      }
      if (!holds(file, 278)) {
        ++counts.refused;
        std::fprintf(stderr, "refused: %s\n", file.getLastErrorString().c_str());
      }
    }
  }
  const pv_datfile last(name.c_str(), 0, nullptr);
  if ((last.getParvexOptions()->*key.get)() != saved) ++counts.lost;
  return counts;
}

TEST(MainFileSavesRace, ProcessesChangingTheirOwnKeysLoseNothingAndAreNeverWronglyRefused) {
  TempFolder folder;
  const std::string path = folder.write("parvex.dat", halvorn_test::parvexDatText(""));
  char previous[PATH_MAX];
  ASSERT_NE(::getcwd(previous, sizeof previous), nullptr);
  ASSERT_EQ(::chdir(folder.path().c_str()), 0);
  const std::string names[] = {path, "parvex.dat", "./parvex.dat"};
  std::vector<std::pair<pid_t, int>> children;  // pid, read end of its pipe
  for (int process = 0; process < kProcesses; ++process) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(ends[0]);
      const Counts counts = changeOwnKey(names[process % 3], kKeys[process]);
      const bool sent = ::write(ends[1], &counts, sizeof counts) == static_cast<ssize_t>(sizeof counts);
      ::_exit(sent ? 0 : 1);
    }
    ::close(ends[1]);
    children.emplace_back(pid, ends[0]);
  }
  Counts total;
  int childrenFailed = 0;
  for (const auto& child : children) {
    Counts counts;
    if (::read(child.second, &counts, sizeof counts) != static_cast<ssize_t>(sizeof counts)) ++childrenFailed;
    ::close(child.second);
    int status = 0;
    if (::waitpid(child.first, &status, 0) != child.first || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      ++childrenFailed;
    }
    total.lost += counts.lost;
    total.refused += counts.refused;
  }
  ASSERT_EQ(::chdir(previous), 0);
  EXPECT_EQ(childrenFailed, 0);
  EXPECT_EQ(total.lost, 0);
  EXPECT_EQ(total.refused, 0);
  const pv_datfile last(path.c_str(), 0, nullptr);
  for (int process = 0; process < kProcesses; ++process) {
    EXPECT_EQ((last.getParvexOptions()->*kKeys[process].get)(), 1000 + kRounds - 1) << process;
  }
  // The lock file stands beside the file, the one every save locked.
  struct stat lock {};
  ASSERT_EQ(::lstat((path + ".lock").c_str(), &lock), 0);
  EXPECT_TRUE(S_ISREG(lock.st_mode));
}

// An object read under one name and given another name of the same file (setFileName) saves
// over nothing that another object saved meanwhile: its save is refused with 278.
TEST(MainFileSavesRace, AnotherNameOfTheSameFileIsComparedAsTheFile) {
  TempFolder folder;
  const std::string path = folder.write("parvex.dat", halvorn_test::parvexDatText(""));
  char previous[PATH_MAX];
  ASSERT_NE(::getcwd(previous, sizeof previous), nullptr);
  ASSERT_EQ(::chdir(folder.path().c_str()), 0);
  pv_datfile stale("./parvex.dat", 0, nullptr);
  {
    pv_datfile other(path.c_str(), 0, nullptr);
    pv_parvexoptions options(*other.getParvexOptions());
    options.setMaxQueries(4321);
    other.setParvexOptions(&options);
    ASSERT_TRUE(other.save_file());
  }
  ASSERT_EQ(::symlink("parvex.dat", "link.dat"), 0);
  for (const std::string& name : {path, folder.path() + "/../" + folder.path().substr(folder.path().rfind('/') + 1) +
                                            "/parvex.dat",
                                  folder.path() + "/link.dat"}) {
    SCOPED_TRACE(name);
    stale.setFileName(name.c_str());
    pv_parvexoptions options(*stale.getParvexOptions());
    options.setMaxSequenceLen(777);
    stale.setParvexOptions(&options);
    EXPECT_FALSE(stale.save_file());
    EXPECT_TRUE(holds(stale, 278));
  }
  ASSERT_EQ(::chdir(previous), 0);
  EXPECT_EQ(pv_datfile(path.c_str(), 0, nullptr).getParvexOptions()->getMaxQueries(), 4321);
}

}  // namespace
