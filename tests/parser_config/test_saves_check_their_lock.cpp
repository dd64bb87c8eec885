// Saves of the main file check, under their lock and just before their rename, that the lock
// they hold is still the one at its path; and one file has one lock whatever name reaches it.
// Processes change one main file at once, each its own key, for many rounds: while an operator
// removes the lock file again and again, and while some save through an operator's link and
// others through the link's target, no change reported saved is lost. A root's link from a
// folder the web server's account may not write, to a file it may write, saves as that account.
// The build before this one locked the lock file beside the link: a save through the link holds
// that one too where it is there, and makes none.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "../parser/shared_folders.h"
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
constexpr int kProcesses = 4;
constexpr int kRounds = 150;
constexpr int kMostAttempts = 10000;
constexpr long kMostOperatorActs = 50000000;

// What one process counted: its own last saved value was not what it read next (lost), and
// rounds it could not save at all (given up).
struct Counts {
  int lost = 0;
  int givenUp = 0;
};

// Sets the process's key to 1000 + round, round after round, through `name`; a refused save is
// repeated from a new read, as a program would.
Counts changeOwnKey(const std::string& name, const OwnKey& key) {
  Counts counts;
  int32_t saved = -1;
  for (int round = 0; round < kRounds; ++round) {
    bool done = false;
    for (int attempt = 0; attempt < kMostAttempts && !done; ++attempt) {
      pv_datfile file(name.c_str(), 0, nullptr);
      pv_parvexoptions options(*file.getParvexOptions());
      if (attempt == 0 && saved >= 0 && (options.*key.get)() != saved) ++counts.lost;
      (options.*key.set)(1000 + round);
      file.setParvexOptions(&options);
      done = file.save_file();
    }
    if (done) {
      saved = 1000 + round;
    } else {
      ++counts.givenUp;
    }
  }
  return counts;
}

// Runs one process per name (each its own key), and `operatorAct` again and again in one more
// process until they are done; what they counted, and the last value of each key.
Counts race(const std::vector<std::string>& names, const std::function<void()>& operatorAct,
            const std::string& readBack, std::vector<int32_t>& last) {
  auto* done = static_cast<std::atomic<int>*>(
      ::mmap(nullptr, sizeof(std::atomic<int>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
  new (done) std::atomic<int>(0);
  pid_t operatorPid = -1;
  if (operatorAct) {
    operatorPid = ::fork();
    if (operatorPid == 0) {
      for (long act = 0; act < kMostOperatorActs && done->load() < static_cast<int>(names.size()); ++act) operatorAct();
      ::_exit(0);
    }
  }
  std::vector<std::pair<pid_t, int>> children;
  for (std::size_t process = 0; process < names.size(); ++process) {
    int ends[2];
    if (::pipe(ends) != 0) break;
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(ends[0]);
      const Counts counts = changeOwnKey(names[process], kKeys[process]);
      ++*done;
      ::_exit(::write(ends[1], &counts, sizeof counts) == static_cast<ssize_t>(sizeof counts) ? 0 : 1);
    }
    ::close(ends[1]);
    children.emplace_back(pid, ends[0]);
  }
  Counts total;
  for (const auto& child : children) {
    Counts counts;
    if (::read(child.second, &counts, sizeof counts) != static_cast<ssize_t>(sizeof counts)) counts.givenUp = kRounds;
    ::close(child.second);
    int status = 0;
    ::waitpid(child.first, &status, 0);
    total.lost += counts.lost;
    total.givenUp += counts.givenUp;
  }
  done->store(static_cast<int>(names.size()));
  if (operatorPid > 0) {
    int status = 0;
    ::waitpid(operatorPid, &status, 0);
  }
  ::munmap(done, sizeof(std::atomic<int>));
  const pv_datfile file(readBack.c_str(), 0, nullptr);
  last.clear();
  for (std::size_t process = 0; process < names.size(); ++process)
    last.push_back((file.getParvexOptions()->*kKeys[process].get)());
  return total;
}

// An operator's tool removes the lock file again and again while the saves race: a save whose
// lock file was taken away meanwhile (another save then locked a new one) is refused before its
// rename and made again, never reported saved over the other's change.
TEST(SavesCheckTheirLock, ALockFileRemovedWhileSavesRaceLosesNoChange) {
  TempFolder folder;
  const std::string path = folder.write("parvex.dat", halvorn_test::parvexDatText(""));
  const std::string lock = path + ".lock";
  std::vector<int32_t> last;
  const Counts counts = race(std::vector<std::string>(kProcesses, path), [&] { ::unlink(lock.c_str()); }, path, last);
  EXPECT_EQ(counts.lost, 0) << "changes reported saved and then lost";
  EXPECT_EQ(counts.givenUp, 0);
  for (int process = 0; process < kProcesses; ++process) EXPECT_EQ(last[process], 1000 + kRounds - 1) << process;
}

class OneFileOneLock : public halvorn_test::SharedFolders {};

// Saves through an operator's link (config/parvex.dat -> ../operator/parvex.dat) and through its
// target exclude each other: the lock stands beside the file reached, so no change is lost.
TEST_F(OneFileOneLock, SavesThroughALinkAndThroughItsTargetLoseNoChange) {
  write("operator/parvex.dat", halvorn_test::parvexDatText(""), 0644);
  ASSERT_TRUE(halvorn_test::placeLink("../operator/parvex.dat", path("config/parvex.dat")));
  std::vector<int32_t> last;
  const Counts counts = race({path("config/parvex.dat"), path("operator/parvex.dat"), path("config/parvex.dat"),
                              path("operator/parvex.dat")},
                             nullptr, path("operator/parvex.dat"), last);
  EXPECT_EQ(counts.lost, 0) << "changes reported saved and then lost";
  EXPECT_EQ(counts.givenUp, 0);
  for (int process = 0; process < kProcesses; ++process) EXPECT_EQ(last[process], 1000 + kRounds - 1) << process;
  EXPECT_TRUE(std::filesystem::is_symlink(path("config/parvex.dat")));
  EXPECT_TRUE(std::filesystem::exists(path("operator/parvex.dat.lock")));
  EXPECT_FALSE(std::filesystem::exists(path("config/parvex.dat.lock")));
}

// Root's link from a folder the web server's account may not write (operator, root's 0755) to a
// file it may write (config, 0777): that account saves through the link, its lock made beside
// the file reached.
TEST_F(OneFileOneLock, ALinkFromAFolderTheSaverMayNotWriteSavesItsTarget) {
  write("config/parvex.dat", halvorn_test::parvexDatText(""), 0666);
  ASSERT_TRUE(halvorn_test::placeLink("../config/parvex.dat", path("operator/parvex.dat")));
  EXPECT_TRUE(halvorn_test::asOtherAccount([&] {
    pv_datfile file(path("operator/parvex.dat").c_str(), 0, nullptr);
    pv_parvexoptions options(*file.getParvexOptions());
    options.setMaxQueries(4242);
    file.setParvexOptions(&options);
    if (file.save_file()) return true;
    std::fprintf(stderr, "refused: %s\n", file.getLastErrorString().c_str());
    return false;
  }));
  EXPECT_EQ(pv_datfile(path("config/parvex.dat").c_str(), 0, nullptr).getParvexOptions()->getMaxQueries(), 4242);
  EXPECT_TRUE(std::filesystem::is_symlink(path("operator/parvex.dat")));
  EXPECT_EQ(halvorn_test::namesIn(path("operator")), std::vector<std::string>{"parvex.dat"});
}

// Sets the main file's maximum of queries to `value` through `name`; whether it was saved, and
// the errors of a refusal to stderr.
bool saveMaxQueries(const std::string& name, int value, const std::function<void(const pv_datfile&)>& check = nullptr) {
  pv_datfile file(name.c_str(), 0, nullptr);
  pv_parvexoptions options(*file.getParvexOptions());
  options.setMaxQueries(value);
  file.setParvexOptions(&options);
  const bool saved = file.save_file();
  if (check) check(file);
  if (!saved) std::fprintf(stderr, "refused: %s\n", file.getLastErrorString().c_str());
  return saved;
}

// A child that locks `lockFile` exclusively as the build before this one does (an OFD lock on the
// whole file), says so, and lets go when told.
struct OlderBuildsLock {
  explicit OlderBuildsLock(const std::string& lockFile) {
    if (::pipe(held) != 0 || ::pipe(release) != 0) return;
    pid = ::fork();
    if (pid == 0) {
      const int fd = ::open(lockFile.c_str(), O_RDWR | O_CLOEXEC);
      struct flock whole {};
      whole.l_type = F_WRLCK;
      whole.l_whence = SEEK_SET;
      const char taken = fd >= 0 && ::fcntl(fd, F_OFD_SETLK, &whole) == 0 ? 1 : 0;
      char go = 0;
      ::_exit(::write(held[1], &taken, 1) == 1 && taken == 1 && ::read(release[0], &go, 1) >= 0 ? 0 : 1);
    }
    char taken = 0;
    ok = pid > 0 && ::read(held[0], &taken, 1) == 1 && taken == 1;
  }
  bool letGo() {
    if (pid <= 0) return false;
    const char go = 1;
    const bool told = ::write(release[1], &go, 1) == 1;
    int status = 0;
    const bool ended = ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    pid = -1;
    return told && ended;
  }
  ~OlderBuildsLock() {
    if (pid > 0) letGo();
    for (int fd : {held[0], held[1], release[0], release[1]}) ::close(fd);
  }
  int held[2] = {-1, -1};
  int release[2] = {-1, -1};
  pid_t pid = -1;
  bool ok = false;
};

// An older build saving through the link holds config/parvex.dat.lock: this build's save through
// the link waits for it. The save is seen to open that lock file (inotify) and not to end while
// the older lock is held; once it is let go, the save is made.
TEST_F(OneFileOneLock, ASaveThroughALinkWaitsForTheOlderBuildsLockBesideTheLink) {
  write("operator/parvex.dat", halvorn_test::parvexDatText(""), 0644);
  ASSERT_TRUE(halvorn_test::placeLink("../operator/parvex.dat", path("config/parvex.dat")));
  write("config/parvex.dat.lock", "", 0644);
  OlderBuildsLock older(path("config/parvex.dat.lock"));
  ASSERT_TRUE(older.ok);
  const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  ASSERT_GE(watch, 0);
  ASSERT_GE(::inotify_add_watch(watch, path("config/parvex.dat.lock").c_str(), IN_OPEN), 0);
  int result[2];
  ASSERT_EQ(::pipe(result), 0);
  const pid_t saver = ::fork();
  if (saver == 0) {
    const char saved = saveMaxQueries(path("config/parvex.dat"), 4242) ? 1 : 0;
    ::_exit(::write(result[1], &saved, 1) == 1 ? 0 : 1);
  }
  ::close(result[1]);
  // The first of: the save opens the older lock file, or the save ends.
  pollfd events[2] = {{watch, POLLIN, 0}, {result[0], POLLIN, 0}};
  ASSERT_GT(::poll(events, 2, 120000), 0) << "neither the older lock file was opened nor the save ended";
  pollfd ended{result[0], POLLIN, 0};
  EXPECT_EQ(::poll(&ended, 1, 0), 0) << "the save ended while an older build held its lock beside the link";
  EXPECT_NE(pv_datfile(path("operator/parvex.dat").c_str(), 0, nullptr).getParvexOptions()->getMaxQueries(), 4242)
      << "saved while an older build held its lock beside the link";
  ASSERT_TRUE(older.letGo());
  char saved = 0;
  EXPECT_EQ(::read(result[0], &saved, 1), 1);
  EXPECT_EQ(saved, 1);
  int status = 0;
  EXPECT_EQ(::waitpid(saver, &status, 0), saver);
  ::close(result[0]);
  ::close(watch);
  EXPECT_EQ(pv_datfile(path("operator/parvex.dat").c_str(), 0, nullptr).getParvexOptions()->getMaxQueries(), 4242);
  EXPECT_TRUE(std::filesystem::is_symlink(path("config/parvex.dat")));
}

// What stands beside the link in the older lock file's place: nothing is made there, a link is
// never followed and a named pipe never waited on (no version could lock them), and a file this
// account cannot open refuses the save (279, naming it), as it refuses the older build's own.
TEST_F(OneFileOneLock, WhatStandsInTheOlderLockFilesPlaceIsNeverMadeNorFollowed) {
  write("operator/parvex.dat", halvorn_test::parvexDatText(""), 0644);
  ASSERT_TRUE(halvorn_test::placeLink("../operator/parvex.dat", path("config/parvex.dat")));
  EXPECT_TRUE(saveMaxQueries(path("config/parvex.dat"), 11));
  EXPECT_EQ(halvorn_test::namesIn(path("config")), std::vector<std::string>{"parvex.dat"});

  ASSERT_TRUE(halvorn_test::placeLink("../root_only/made.lock", path("config/parvex.dat.lock")));
  EXPECT_TRUE(saveMaxQueries(path("config/parvex.dat"), 12));
  EXPECT_TRUE(halvorn_test::namesIn(path("root_only")).empty());
  ASSERT_EQ(::unlink(path("config/parvex.dat.lock").c_str()), 0);

  ASSERT_EQ(::mkfifo(path("config/parvex.dat.lock").c_str(), 0666), 0);
  EXPECT_TRUE(saveMaxQueries(path("config/parvex.dat"), 13));
  ASSERT_EQ(::unlink(path("config/parvex.dat.lock").c_str()), 0);
  EXPECT_EQ(pv_datfile(path("operator/parvex.dat").c_str(), 0, nullptr).getParvexOptions()->getMaxQueries(), 13);

  // Root's link from operator (root's 0755) to a file the other account may write, beside which
  // root's private older lock file stands: the other account's save is refused, naming it.
  write("config/shared.dat", halvorn_test::parvexDatText(""), 0666);
  ASSERT_TRUE(halvorn_test::placeLink("../config/shared.dat", path("operator/shared.dat")));
  write("operator/shared.dat.lock", "", 0600);
  EXPECT_TRUE(halvorn_test::asOtherAccount([&] {
    bool refused = false;
    const bool saved = saveMaxQueries(path("operator/shared.dat"), 14, [&](const pv_datfile& file) {
      refused = halvorn_test::holds(file, 279) &&
                file.getLastErrorString().find(path("operator/shared.dat.lock")) != std::string::npos;
    });
    return !saved && refused;
  }));
  EXPECT_NE(pv_datfile(path("config/shared.dat").c_str(), 0, nullptr).getParvexOptions()->getMaxQueries(), 14);
}

}  // namespace
