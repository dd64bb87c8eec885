// The security store under concurrent changes, with password expiry times past 2038, and the
// modes of the files it writes and of its lock file.
#include <gtest/gtest.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "security/pv_reverse_lookup.h"
#include "security/pv_security_file.h"
#include "security/pv_security_lock.h"
#include "security/pv_session.h"
#include "security/pv_session_params.h"
#include "cost_growth.h"
#include "platform/file/file_save.h"
#include "save_steps.h"
#include "session_fixture.h"

using halvorn::pv_group;
using halvorn::pv_security;
using halvorn::pv_security_options;
using halvorn::pv_session;
using halvorn::pv_user;
using security_test::CgiEnvironment;
using security_test::groupOf;
using security_test::normalUser;
using security_test::Sandbox;
using security_test::StoreBuilder;
using security_test::waitPastChangeTimeOf;
using security_test::writeOptions;

namespace {

// A child process that reads its own store at once, says so, and makes `change` to it only
// when told to: a writer whose copy of the files is older than what another wrote meanwhile.
class StaleWriter : public security_test::PausedChild {
 public:
  explicit StaleWriter(const std::function<bool(pv_security&)>& change)
      : PausedChild([change](const Pause& pause) {
          pv_security store;
          return pause() && change(store);
        }, 60) {}
  bool waitLoaded() { return waitPaused(); }
};

class StoreSafety : public ::testing::Test {
 protected:
  void SetUp() override {
    halvorn::pv_reverse_lookup::setResolver([](const std::string&, std::string&) { return false; });
    writeOptions(true);
    security_test::writeTaskCatalogue(sandbox_, {9, 18, 30});
    StoreBuilder store;
    store.setLastUserId(1000);
    store.put(normalUser(1, "guest", "", pv_user::USER_NORMAL, false));
    store.put(normalUser(2, "admin", "secret1"));
    store.put(normalUser(1002, "carl", "secret1"));
    store.put(groupOf(2, "Administrators", {2}, {30}));
    const bool saved = store.save();
    std::string errors;
    for (int i = 1; i <= store.getErrorHandler()->getNumberOfErrors(); ++i)
      errors += store.getErrorHandler()->getErrorString(i) + "\n";
    ASSERT_TRUE(saved) << errors;
  }
  void TearDown() override { halvorn::pv_reverse_lookup::setResolver(nullptr); }

  mode_t modeOf(const std::string& relative) const { return statusOf(relative).st_mode & 07777; }
  struct stat statusOf(const std::string& relative) const {
    struct stat status {};
    if (::stat(sandbox_.path(relative).c_str(), &status) != 0) ADD_FAILURE() << "no " << relative;
    return status;
  }

  // Shares the store with the group kSharedGroup the way an administrator does it: folders
  // 2770 (files made in them take their group), files 0660, owned by root.
  void shareThroughTheGroup() {
    const std::filesystem::path top = sandbox_.path("");
    for (const auto& entry : std::filesystem::recursive_directory_iterator(top)) {
      const bool folder = entry.is_directory();
      ASSERT_EQ(::chown(entry.path().c_str(), 0, kSharedGroup), 0) << entry.path();
      ASSERT_EQ(::chmod(entry.path().c_str(), folder ? 02770 : 0660), 0) << entry.path();
    }
    ASSERT_EQ(::chown(top.c_str(), 0, kSharedGroup), 0);
    ASSERT_EQ(::chmod(top.c_str(), 0750), 0);
  }
  // Runs `work` in a child process as the web server's account (a member of kSharedGroup);
  // whether it reported success.
  static bool asWebServer(const std::function<bool()>& work) {
    const pid_t pid = ::fork();
    if (pid < 0) return false;
    if (pid == 0) {
      ::alarm(60);
      if (::setgroups(1, &kSharedGroup) != 0 || ::setgid(kSharedGroup) != 0 || ::setuid(kWebServer) != 0) ::_exit(2);
      ::_exit(work() ? 0 : 1);
    }
    int status = 0;
    return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  static constexpr gid_t kSharedGroup = 47011;
  static constexpr uid_t kWebServer = 47012;

  // Two stores read at once each add a user with the next free id, the same one: "dora"
  // through `first`, then "emil" through `second`, whose save moves emil on to the next id.
  static void addDoraThenEmil(pv_security& first, pv_security& second) {
    ASSERT_TRUE(first.addNewUser("", -1, "dora", "secret1", 0, "", "dora@old.example.org", pv_user::USER_NORMAL, true));
    ASSERT_TRUE(second.addNewUser("", -1, "emil", "secret1", 0, "", "emil@old.example.org", pv_user::USER_NORMAL, true));
    ASSERT_NE(second.getUser("dora").getID(), second.getUser("emil").getID());
  }

  Sandbox sandbox_;
  CgiEnvironment cgi_;
};

// Children that each add one user and one group at the same time, every one from the files as
// they stood when it started: none of their changes is lost.
TEST_F(StoreSafety, ConcurrentProcessesLoseNoUserOrGroup) {
  constexpr int kChildren = 20;
  std::vector<pid_t> children;
  for (int n = 0; n < kChildren; ++n) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::alarm(120);
      pv_security store;
      const std::string name = "user" + std::to_string(n);
      const bool user = store.addNewUser("", -1, name, "secret1", 0, "", "", pv_user::USER_NORMAL, true);
      const bool group = store.addNewGroup("", -1, "group" + std::to_string(n));
      ::_exit(user && group ? 0 : 1);
    }
    ASSERT_GT(pid, 0);
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  pv_security store;
  EXPECT_TRUE(store.isValid()) << store.getLastErrorString();
  std::vector<int> userIds;
  for (int n = 0; n < kChildren; ++n) {
    const pv_user user = store.getUser("user" + std::to_string(n));
    EXPECT_EQ(user.getName(), "user" + std::to_string(n));
    userIds.push_back(user.getID());
    EXPECT_NE(store.getGroup("group" + std::to_string(n)).getID(), -1) << n;
  }
  EXPECT_EQ(store.getAllUserIDs().size(), 3u + kChildren);
  EXPECT_EQ(store.getAllGroupIDs().size(), 1u + kChildren);
  EXPECT_TRUE(pv_session("user7", "secret1").isValid());
}

// A store changes what another store wrote since it read the files: its change is applied to
// the files as they stand, and a change that no longer applies fails with 4121 and writes
// nothing.
TEST_F(StoreSafety, StaleStoresMergeOrFailWithoutOverwriting) {
  pv_security first;
  pv_security second;
  ASSERT_NO_FATAL_FAILURE(addDoraThenEmil(first, second));

  // The same name, added by a store that has not seen the first add.
  pv_security stale;
  ASSERT_TRUE(first.addNewUser("", -1, "fred", "secret1", 0, "", "", pv_user::USER_NORMAL, true));
  const int fred = first.getUser("fred").getID();
  EXPECT_FALSE(stale.addNewUser("", -1, "fred", "other12", 0, "Stale", "", pv_user::USER_NORMAL, true));
  EXPECT_EQ(stale.getLastError(), 4121);
  EXPECT_EQ(stale.getUser("fred").getID(), fred);

  // An update of a user that another store deleted.
  pv_security late;
  ASSERT_TRUE(first.deleteUser("", "carl"));
  pv_user carl = late.getUser("carl");
  carl.setFullName("Carl again");
  EXPECT_FALSE(late.updateUser("", carl));
  EXPECT_EQ(late.getLastError(), 4121);

  pv_security reread;
  EXPECT_EQ(reread.getUser("carl").getID(), -1);
  EXPECT_EQ(reread.getUser("fred").getFullName(), "");
  EXPECT_TRUE(pv_session("fred", "secret1").isValid());
  for (const char* name : {"dora", "emil", "fred", "admin"}) EXPECT_EQ(reread.getUser(name).getName(), name);
}

// Two stores that read the group at the same time each change its members and tasks: the
// group keeps both stores' changes.
TEST_F(StoreSafety, StaleGroupUpdatesMergeMembersAndTasks) {
  StoreBuilder setup;
  setup.put(normalUser(1003, "dora", "secret1"));
  setup.put(normalUser(1004, "emil", "secret1"));
  setup.put(groupOf(1001, "team", {1002}, {9}));
  ASSERT_TRUE(setup.save());
  const auto change = [](const std::function<void(pv_group&)>& edit) {
    return [edit](pv_security& store) {
      pv_group team = store.getGroup("team");
      edit(team);
      return store.updateGroup("", team);
    };
  };
  StaleWriter first(change([](pv_group& team) {
    team.addUser(1003);
    team.deleteUser(1002);
  }));
  StaleWriter second(change([](pv_group& team) {
    team.addUser(1004);
    halvorn::pv_security_task task;
    task.setID(18);
    team.addPermittedTask(task);
  }));
  ASSERT_TRUE(first.waitLoaded());
  ASSERT_TRUE(second.waitLoaded());
  EXPECT_TRUE(first.finish());
  EXPECT_TRUE(second.finish());

  const pv_group team = pv_security().getGroup("team");
  EXPECT_EQ(team.getAllUserIDs(), (std::vector<int>{1003, 1004}));
  EXPECT_TRUE(team.getPermittedTasks().isPermitted(9));
  EXPECT_TRUE(team.getPermittedTasks().isPermitted(18));
}

// An administrator saves a user's new e-mail address from a store read before the user changed
// his password: the new password stays, and so does the address. A store read before the
// change that sets the password too, with the old one, is refused (4121) and changes nothing.
TEST_F(StoreSafety, StaleUserUpdateKeepsAPasswordChangedMeanwhile) {
  StaleWriter administrator([](pv_security& store) {
    pv_user carl = store.getUser("carl");
    carl.setEmailAddress("carl@new.example.org");
    return store.updateUser("", carl);
  });
  StaleWriter oldPassword([](pv_security& store) {
    return !store.updatePassword("", "carl", "secret1", "secret3") && store.getLastError() == 4121;
  });
  ASSERT_TRUE(administrator.waitLoaded());
  ASSERT_TRUE(oldPassword.waitLoaded());
  StaleWriter carl([](pv_security& store) { return store.updatePassword("", "carl", "secret1", "secret2"); });
  ASSERT_TRUE(carl.waitLoaded());
  EXPECT_TRUE(carl.finish());
  EXPECT_TRUE(administrator.finish());
  EXPECT_TRUE(oldPassword.finish());

  EXPECT_EQ(pv_security().getUser("carl").getEmailAddress(), "carl@new.example.org");
  EXPECT_TRUE(pv_session("carl", "secret2").isValid());
  for (const char* refused : {"secret1", "secret3"}) {
    EXPECT_EQ(pv_session("carl", refused).getLastError(), 4354) << refused;
  }
}

// Two stores read a user and a group at the same time and both change one field or task to
// different values: the first save stands, the second is refused with 4121 and writes nothing.
TEST_F(StoreSafety, SameFieldChangedByTwoStaleStoresKeepsTheFirst) {
  ASSERT_TRUE(StoreBuilder().addNewGroup("", 1001, "team"));
  const auto rename = [](const std::string& fullName, const std::string& groupName) {
    return [fullName, groupName](pv_security& store) {
      pv_user carl = store.getUser("carl");
      carl.setFullName(fullName);
      pv_group team = store.getGroup("team");
      team.setName(groupName);
      const bool user = store.updateUser("", carl);
      const bool group = store.updateGroup("", team);
      return user && group;
    };
  };
  StaleWriter first(rename("Carl First", "first_team"));
  StaleWriter second(rename("Carl Second", "second_team"));
  ASSERT_TRUE(first.waitLoaded());
  ASSERT_TRUE(second.waitLoaded());
  EXPECT_TRUE(first.finish());
  EXPECT_FALSE(second.finish());
  pv_security reread;
  EXPECT_EQ(reread.getUser("carl").getFullName(), "Carl First");
  EXPECT_EQ(reread.getGroupFromID(1001).getName(), "first_team");
}

// Two stores add a user each with the next free id, the same one; the later save moves its
// user on to the next id. Updates of both users through that store then change the right one.
TEST_F(StoreSafety, UpdatesAfterAnAddWhoseIdMovedReachTheirUsers) {
  pv_security first;
  pv_security second;
  ASSERT_NO_FATAL_FAILURE(addDoraThenEmil(first, second));
  for (const char* name : {"dora", "emil"}) {
    pv_user user = second.getUser(name);
    user.setEmailAddress(std::string(name) + "@new.example.org");
    EXPECT_TRUE(second.updateUser("", user)) << name << ": " << second.getLastErrorString();
  }
  pv_security reread;
  for (const char* name : {"dora", "emil"}) {
    EXPECT_EQ(reread.getUser(name).getEmailAddress(), std::string(name) + "@new.example.org");
  }
}

// Expiry times are 64-bit: a default of 5000 days, and a stored time in 2100, both lie ahead.
TEST_F(StoreSafety, ExpiryTimesPast2038) {
  pv_security_options options;
  options.setDefaultPasswordExpiryTime(5000);
  pv_security store;
  const int64_t before = std::time(nullptr);
  ASSERT_TRUE(store.updatePassword("", "carl", "secret1", "secret2")) << store.getLastErrorString();
  const pv_user carl = pv_security().getUser("carl");
  EXPECT_GE(carl.getPasswordExpiry(), before + int64_t{5000} * 86400);
  EXPECT_FALSE(carl.hasPasswordExpired());
  EXPECT_TRUE(pv_session("carl", "secret2").isValid());
  EXPECT_NE(sandbox_.read("config/user.xml").find("<mss:passwordExpiry>" + std::to_string(carl.getPasswordExpiry()) +
                                                  "</mss:passwordExpiry>"),
            std::string::npos);

  StoreBuilder later;
  pv_user dora = normalUser(1003, "dora", "secret1");
  dora.setPasswordExpiry(4102444800);  // 2100-01-01
  later.put(dora);
  ASSERT_TRUE(later.save());
  EXPECT_EQ(pv_security().getUser("dora").getPasswordExpiry(), 4102444800);
  EXPECT_TRUE(pv_session("dora", "secret1").isValid());
}

// New user, group, session and log files are readable by their owner alone; an existing file
// keeps its mode.
TEST_F(StoreSafety, NewFilesArePrivateAndOldOnesKeepTheirMode) {
  const mode_t previous = ::umask(022);
  for (const char* file : {"config/user.xml", "config/group.xml", "logs/security.log"}) {
    std::filesystem::remove(sandbox_.path(file));
  }
  pv_security store;
  EXPECT_TRUE(store.addNewUser("", -1, "dora", "secret1", 0, "", "", pv_user::USER_NORMAL, true));
  const std::string session = pv_session("dora", "secret1").getID();
  ASSERT_FALSE(session.empty());
  for (const std::string& file : std::vector<std::string>{"config/user.xml", "config/group.xml",
                                                          "logs/security.log", "sessions/" + session}) {
    EXPECT_EQ(modeOf(file), 0600u) << file;
  }
  ASSERT_EQ(::chmod(sandbox_.path("config/user.xml").c_str(), 0640), 0);
  EXPECT_TRUE(store.addNewGroup("", -1, "readers"));
  EXPECT_EQ(modeOf("config/user.xml"), 0640u);
  EXPECT_EQ(modeOf("config/group.xml"), 0600u);
  ::umask(previous);
}

// The lock file takes the permissions of the store files it guards, whoever makes it, when it
// is made; a lock file that is there keeps its own (its owner's next use does not change them).
TEST_F(StoreSafety, LockFileTakesTheStoreFilesModeWhenMade) {
  const mode_t previous = ::umask(077);
  for (const mode_t mode : {0600, 0640, 0660, 0664}) {
    for (const char* file : {"config/user.xml", "config/group.xml"}) {
      ASSERT_EQ(::chmod(sandbox_.path(file).c_str(), mode), 0);
    }
    std::filesystem::remove(sandbox_.path("config/security.lock"));
    pv_security reader;
    EXPECT_EQ(modeOf("config/security.lock"), mode) << std::oct << mode;
    ASSERT_EQ(::chmod(sandbox_.path("config/security.lock").c_str(), 0600), 0);
    EXPECT_TRUE(reader.addNewGroup("", -1, "readers" + std::to_string(mode)));
    EXPECT_EQ(modeOf("config/security.lock"), 0600u) << std::oct << mode;
  }
  ::umask(previous);
}

// The web server's account shares the store through its group; an administrator's tool run
// as root makes the lock file first. The web server's account still saves.
TEST_F(StoreSafety, AccountOfTheStoresGroupSavesAfterRootMadeTheLock) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can act as a second account";
  std::filesystem::remove(sandbox_.path("config/security.lock"));
  ASSERT_NO_FATAL_FAILURE(shareThroughTheGroup());

  const pv_security administrator;  // root's reading makes the lock file
  const struct stat lock = statusOf("config/security.lock");
  EXPECT_EQ(lock.st_mode & 07777, 0660u);
  EXPECT_EQ(lock.st_gid, kSharedGroup);

  EXPECT_TRUE(asWebServer([] {
    pv_security store;
    return store.addNewUser("", -1, "webuser", "secret1", 0, "", "", pv_user::USER_NORMAL, true);
  }));
  EXPECT_EQ(pv_security().getUser("webuser").getName(), "webuser");
}

// The store is shared through a group and root acts first: the log, the lock and the session
// files that root makes take the store's group and mode, and the web server's account then
// writes its audit line, saves and opens its sessions.
TEST_F(StoreSafety, FilesThatRootMakesForASharedStoreTakeItsGroupAndMode) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can act as a second account";
  for (const char* file : {"config/security.lock", "logs/security.log"}) std::filesystem::remove(sandbox_.path(file));
  ASSERT_NO_FATAL_FAILURE(shareThroughTheGroup());
  const mode_t previous = ::umask(077);
  const std::string rootsSession = pv_session("carl", "secret1").getID();
  ASSERT_FALSE(rootsSession.empty());
  ::umask(previous);
  for (const std::string& file :
       std::vector<std::string>{"config/security.lock", "logs/security.log", "sessions/" + rootsSession}) {
    const struct stat made = statusOf(file);
    EXPECT_EQ(made.st_mode & 07777, 0660u) << file;
    EXPECT_EQ(made.st_gid, kSharedGroup) << file;
  }
  EXPECT_TRUE(asWebServer([&] {
    pv_security store;
    const bool added = store.addNewUser("", -1, "webuser", "secret1", 0, "", "", pv_user::USER_NORMAL, true);
    cgi_.set("REMOTE_ADDR", "10.0.0.1");
    return added && store.isValid() && pv_session(rootsSession).isValid();
  }));
  EXPECT_NE(sandbox_.read("logs/security.log").find("Add user: name=webuser"), std::string::npos)
      << sandbox_.read("logs/security.log");
}

// A lock file made private before the administrator opened the store to the group: the
// group's account cannot open it, and its change is refused with the lock file's path and the
// reason, never made without the lock; the lock file is never replaced. Once the operator gives
// the lock file the store's group and mode, the group's account saves.
TEST_F(StoreSafety, ALockMadePrivateBeforeTheStoreWasSharedRefusesTheGroupWithItsReason) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can act as a second account";
  std::filesystem::remove(sandbox_.path("config/security.lock"));
  { const pv_security rootBeforeSharing; }
  ASSERT_EQ(modeOf("config/security.lock"), 0600u);
  ASSERT_NO_FATAL_FAILURE(shareThroughTheGroup());
  ASSERT_EQ(::chown(sandbox_.path("config/security.lock").c_str(), 0, 0), 0);
  ASSERT_EQ(::chmod(sandbox_.path("config/security.lock").c_str(), 0600), 0);
  const ino_t lockFile = statusOf("config/security.lock").st_ino;
  EXPECT_TRUE(asWebServer([] {
    pv_security store;
    const bool added = store.addNewUser("", -1, "webuser", "secret1", 0, "", "", pv_user::USER_NORMAL, true);
    const std::string errors = [&] {
      std::string all;
      for (int i = 1; i <= store.getErrorHandler()->getNumberOfErrors(); ++i) {
        all += store.getErrorHandler()->getErrorString(i) + "\n";
      }
      return all;
    }();
    return !added && errors.find("lock file ../config/security.lock: Permission denied") != std::string::npos;
  }));
  EXPECT_EQ(statusOf("config/security.lock").st_ino, lockFile);
  EXPECT_EQ(pv_security().getUser("webuser").getName(), "");

  ASSERT_EQ(::chown(sandbox_.path("config/security.lock").c_str(), 0, kSharedGroup), 0);
  ASSERT_EQ(::chmod(sandbox_.path("config/security.lock").c_str(), 0660), 0);
  EXPECT_TRUE(asWebServer([] {
    pv_security store;
    return store.addNewUser("", -1, "webuser", "secret1", 0, "", "", pv_user::USER_NORMAL, true);
  }));
  pv_security root;
  EXPECT_TRUE(root.addNewGroup("", -1, "after"));
  EXPECT_EQ(root.getUser("webuser").getName(), "webuser");
  EXPECT_EQ(statusOf("config/security.lock").st_ino, lockFile);
}

// The store's folders are sticky shared folders (1777, root's) and its files the web server's
// account's (0600). Another account made and holds locked a file at each lock file's name first
// (security.lock, sessions.lock, 0644): neither could be the lock of an account that may change
// the store (only its owner, root and the folders' owner may replace its files there). The web
// server's account adds a user and saves a session; two of its store locks, and two locks of
// one session, still keep each other out (the store's users file and the session file are
// locked in their place).
TEST_F(StoreSafety, AnotherAccountsFilesAtTheLockNamesInStickyFoldersBlockNoChange) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can act as two other accounts";
  constexpr uid_t kPlanter = 65534;
  std::filesystem::remove(sandbox_.path("config/security.lock"));
  std::filesystem::remove(sandbox_.path("config/sessions.lock"));
  const std::filesystem::path top = sandbox_.path("");
  for (const auto& entry : std::filesystem::recursive_directory_iterator(top)) {
    ASSERT_EQ(::chown(entry.path().c_str(), kWebServer, kWebServer), 0) << entry.path();
    if (!entry.is_directory()) ASSERT_EQ(::chmod(entry.path().c_str(), 0600), 0) << entry.path();
  }
  for (const char* folder : {"config", "sessions"}) {
    ASSERT_EQ(::chown(sandbox_.path(folder).c_str(), 0, 0), 0);
    ASSERT_EQ(::chmod(sandbox_.path(folder).c_str(), 01777), 0);
  }
  ASSERT_EQ(::chmod(top.c_str(), 0755), 0);
  // Named from the working folder (cgi): the account reaches the store as the server does.
  const std::vector<std::string> planted = {"../config/security.lock", "../config/sessions.lock"};
  security_test::PausedChild planter(
      [&](const security_test::PausedChild::Pause& pause) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(kPlanter) != 0 || ::setuid(kPlanter) != 0) return false;
        for (const std::string& file : planted) {
          const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
          struct flock whole {};
          whole.l_type = F_WRLCK;
          whole.l_whence = SEEK_SET;
          if (fd < 0 || ::fchmod(fd, 0644) != 0 || ::fcntl(fd, F_OFD_SETLK, &whole) != 0) return false;
        }
        return pause();
      },
      60);
  ASSERT_TRUE(planter.waitPaused()) << "the other account could not plant its lock files";
  EXPECT_TRUE(asWebServer([] {
    pv_security store;
    if (!store.addNewUser("", -1, "webuser", "secret1", 0, "", "", pv_user::USER_NORMAL, true)) return false;
    const halvorn::pv_security_lock first(halvorn::pv_security_file::kLockFile,
                                          {halvorn::pv_security_file::kUserFile, halvorn::pv_security_file::kGroupFile},
                                          halvorn::pv_security_lock::EXCLUSIVE, 0);
    const halvorn::pv_security_lock second(halvorn::pv_security_file::kLockFile,
                                           {halvorn::pv_security_file::kUserFile, halvorn::pv_security_file::kGroupFile},
                                           halvorn::pv_security_lock::EXCLUSIVE, 0);
    return first.held() && !second.held();
  }));
  EXPECT_TRUE(asWebServer([] {
    const std::string id = "0123456789abcdef0123456789abcdef";
    halvorn::pv_session_params params;
    params.setInt("value", 7);
    halvorn::pv_errs errs;
    if (!params.saveToFile(errs, id)) return false;
    const halvorn::pv_security_lock first(halvorn::pv_security_lock::session_file(), id, 0);
    const halvorn::pv_security_lock second(halvorn::pv_security_lock::session_file(), id, 0);
    halvorn::pv_session_params read;
    int32_t value = 0;
    return first.held() && !second.held() && read.loadFromFile(errs, id) && read.getInt("value", value) && value == 7;
  }));
  EXPECT_TRUE(planter.finish());
  EXPECT_EQ(pv_security().getUser("webuser").getName(), "webuser");
  for (const std::string& file : planted) EXPECT_EQ(std::filesystem::file_size(file), 0u);
}

// A change saves its users and its groups together: the lock file removed or replaced between
// the two renames (the web server's account may do either in a shared store) leaves the change
// whole and reported saved, and the password changed logs in. A change ended between the two
// leaves nothing beside the files that the next change does not remove.
TEST_F(StoreSafety, ALockFileTakenAwayBetweenTheTwoRenamesLeavesTheChangeWholeAndReportedSaved) {
  const struct {
    const char* what;
    std::function<void()> act;
  } cases[] = {
      {"removed", [&] { std::filesystem::remove(sandbox_.path("config/security.lock")); }},
      {"replaced",
       [&] {
         sandbox_.write("config/security.lock.new", "");
         std::filesystem::rename(sandbox_.path("config/security.lock.new"), sandbox_.path("config/security.lock"));
       }},
  };
  int round = 0;
  for (const auto& c : cases) {
    const std::string password = "changed" + std::to_string(++round);
    int stops = 0;
    const int status = save_steps::runStoppingAt(
        "renamed",
        [&] {
          pv_security store;
          return store.updatePassword("", "carl", round == 1 ? "secret1" : "changed1", password) ? 0 : 1;
        },
        [&](int stop) {
          if (stop == 1) c.act();
          return true;
        },
        &stops);
    EXPECT_EQ(status, 0) << "lock file " << c.what << ": the change was reported failed";
    EXPECT_EQ(stops, 2) << c.what;
    EXPECT_TRUE(pv_session("carl", password).isValid()) << c.what;
  }
  const int ended = save_steps::runStoppingAt(
      "renamed",
      [] {
        pv_security store;
        return store.addNewUser("", -1, "hana", "secret1", 0, "", "", pv_user::USER_NORMAL, true) ? 0 : 1;
      },
      [](int stop) { return stop < 2; });
  EXPECT_EQ(ended, save_steps::kKilled);
  pv_security store;
  ASSERT_TRUE(store.addNewUser("", -1, "ivan", "secret1", 0, "", "", pv_user::USER_NORMAL, true));
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(sandbox_.path("config"))) {
    if (plat::file::FileSave::isTemporaryName(entry.path().filename())) left.push_back(entry.path().filename());
  }
  EXPECT_EQ(left, std::vector<std::string>{});
  EXPECT_NE(store.getUser("hana").getID(), -1);
}

// A backup made with hard links (a second name of the user file beside the store, or a copy of
// the whole config folder with "cp -al") does not keep the store from changing: every save
// renames a new file over the name, and the backup keeps what it held.
TEST_F(StoreSafety, AStoreWhoseFilesHaveSecondNamesIsChangedAndTheBackupsKept) {
  const std::string before = sandbox_.read("config/user.xml");
  ASSERT_EQ(::link(sandbox_.path("config/user.xml").c_str(), sandbox_.path("user.xml.backup").c_str()), 0);
  std::filesystem::create_directory(sandbox_.path("config.bak"));
  for (const auto& entry : std::filesystem::directory_iterator(sandbox_.path("config"))) {
    const std::string copy = sandbox_.path("config.bak/") + entry.path().filename().string();
    ASSERT_EQ(::link(entry.path().c_str(), copy.c_str()), 0) << copy;
  }
  pv_security store;
  EXPECT_TRUE(store.addNewUser("", -1, "dora", "secret1", 0, "", "", pv_user::USER_NORMAL, true))
      << store.getLastErrorString();
  EXPECT_TRUE(store.updatePassword("", "dora", "secret1", "secret2")) << store.getLastErrorString();
  EXPECT_TRUE(store.addNewGroup("", -1, "readers")) << store.getLastErrorString();
  pv_security again;
  EXPECT_EQ(again.getUser("dora").getName(), "dora");
  EXPECT_EQ(again.getGroup("readers").getName(), "readers");
  EXPECT_EQ(sandbox_.read("user.xml.backup"), before);
  EXPECT_EQ(sandbox_.read("config.bak/user.xml"), before);
}

// Where a store file is refused (here another account's link in its place), the error says
// which file and why, naming the link's owner.
TEST_F(StoreSafety, ARefusedStoreFileIsNamedWithTheReason) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can make a link of another account";
  const std::string user = sandbox_.path("config/user.xml");
  ASSERT_EQ(::rename(user.c_str(), sandbox_.path("user.xml.moved").c_str()), 0);
  ASSERT_EQ(::symlink(sandbox_.path("user.xml.moved").c_str(), user.c_str()), 0);
  ASSERT_EQ(::lchown(user.c_str(), 65534, 65534), 0);
  pv_security store;
  EXPECT_FALSE(store.addNewUser("", -1, "dora", "secret1", 0, "", "", pv_user::USER_NORMAL, true));
  std::string errors;
  for (int i = 1; i <= store.getErrorHandler()->getNumberOfErrors(); ++i) {
    errors += store.getErrorHandler()->getErrorString(i) + "\n";
  }
  EXPECT_NE(errors.find("../config/user.xml has not been written: it is a symbolic link of another account (user id 65534)"),
            std::string::npos)
      << errors;
}

// A log line that cannot be written (here the log's place is taken by a folder) is reported in
// the error list; the change itself is made.
TEST_F(StoreSafety, AnAuditLineThatCannotBeWrittenIsReported) {
  std::filesystem::remove(sandbox_.path("logs/security.log"));
  std::filesystem::create_directory(sandbox_.path("logs/security.log"));
  pv_security store;
  EXPECT_TRUE(store.addNewUser("", -1, "dora", "secret1", 0, "", "", pv_user::USER_NORMAL, true));
  EXPECT_TRUE(security_test::holdsError(store, 271)) << store.getLastErrorString();
  EXPECT_EQ(pv_security().getUser("dora").getName(), "dora");
}

// Two administrators change options from objects that read the file before either change: the
// file keeps both changes. One that changes a value that the other changed to another value
// meanwhile is refused with 4121 and changes nothing.
TEST_F(StoreSafety, OptionsChangedByTwoStaleObjectsKeepBothChanges) {
  const struct {
    const char* what;
    std::function<void(pv_security_options&)> first;
    std::function<void(pv_security_options&)> second;
    std::function<bool(const pv_security_options&)> holdsBoth;
  } cases[] = {
      {"time-out and password length", [](pv_security_options& o) { o.setSessionTimeout(600); },
       [](pv_security_options& o) { o.setMinimumPasswordLength(14); },
       [](const pv_security_options& o) { return o.getSessionTimeout() == 600 && o.getMinimumPasswordLength() == 14u; }},
      {"security off and IP checking", [](pv_security_options& o) { o.setSecurityEnabled(false); },
       [](pv_security_options& o) { o.setVerifySessionIPAddress(true); },
       [](const pv_security_options& o) { return !o.isSecurityEnabled() && o.getVerifySessionIPAddress(); }},
      {"IP checking and log file", [](pv_security_options& o) { o.setVerifySessionIPAddress(false); },
       [](pv_security_options& o) {
         o.setLogFileName("../logs/other.log");
         o.setLoggingLevel(halvorn::pv_errs::sev_warning);
       },
       [](const pv_security_options& o) {
         return !o.getVerifySessionIPAddress() && o.getLogFileName() == "../logs/other.log" &&
                o.getLoggingLevel() == halvorn::pv_errs::sev_warning;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    pv_security_options a;
    pv_security_options b;
    c.first(a);
    c.second(b);
    EXPECT_TRUE(a.isValid() && b.isValid()) << a.getLastErrorString() << b.getLastErrorString();
    EXPECT_TRUE(c.holdsBoth(pv_security_options()));
    EXPECT_TRUE(c.holdsBoth(b));
  }
  pv_security_options a;
  pv_security_options b;
  a.setSessionTimeout(900);
  b.setSessionTimeout(1200);
  EXPECT_EQ(b.getLastError(), 4121);
  EXPECT_EQ(pv_security_options().getSessionTimeout(), 900);
}

// What `work` cost in a child process of its own (so that nothing the test process has read or
// cached counts): its processor seconds, the bytes it read through the file system, and whether
// it reported success. A child that hangs is ended after five minutes.
struct ChildCost {
  bool succeeded = false;
  double seconds = 0.0;
  uint64_t bytesRead = 0;
};

// The bytes this process has read through read() and its kin so far (0 when unknown).
uint64_t bytesReadSoFar() {
  std::ifstream io("/proc/self/io");
  std::string name;
  uint64_t value = 0;
  while (io >> name >> value) {
    if (name == "rchar:") return value;
  }
  return 0;
}

// The bytes of the store's user and group files.
uint64_t storeBytes(const Sandbox& sandbox) {
  uint64_t bytes = 0;
  for (const char* file : {"config/user.xml", "config/group.xml"}) {
    struct stat info {};
    if (::stat(sandbox.path(file).c_str(), &info) == 0) bytes += static_cast<uint64_t>(info.st_size);
  }
  return bytes;
}

ChildCost costInChild(const std::function<bool()>& work) {
  ChildCost cost;
  int pipe[2];
  if (::pipe(pipe) != 0) return cost;
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) return cost;
  if (pid == 0) {
    ::close(pipe[0]);
    ::alarm(300);
    const uint64_t before = bytesReadSoFar();
    const bool done = work();
    const uint64_t read = bytesReadSoFar() - before;
    if (::write(pipe[1], &read, sizeof(read)) != static_cast<ssize_t>(sizeof(read))) ::_exit(2);
    ::_exit(done ? 0 : 1);
  }
  ::close(pipe[1]);
  uint64_t read = 0;
  const bool reported = ::read(pipe[0], &read, sizeof(read)) == static_cast<ssize_t>(sizeof(read));
  ::close(pipe[0]);
  int status = 0;
  rusage usage{};
  if (::wait4(pid, &status, 0, &usage) != pid) return cost;
  cost.succeeded = reported && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  cost.seconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                 static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
  cost.bytesRead = read;
  return cost;
}

// The fixture's store with `count` more users ("user2001" ...), all in group 1001 with task 9.
void storeManyUsers(int count) {
  StoreBuilder store;
  std::vector<int> ids;
  for (int id = 2001; id < 2001 + count; ++id) {
    store.put(pv_user(id, "user" + std::to_string(id), "", 0, "", "", pv_user::USER_NORMAL, true));
    ids.push_back(id);
  }
  ids.push_back(1002);
  store.put(groupOf(1001, "everyone", ids, {9}));
  ASSERT_TRUE(store.save()) << store.getLastErrorString();
}
// A store of 20,000 users, all in one group, is read and one of them logs in at about four
// times the cost of a store of 5,000: a read whose cost grows with the square of the users
// costs sixteen times as much.
TEST_F(StoreSafety, ALargeStoreIsReadInTimeThatGrowsLinearly) {
  constexpr int kUsers = 20000;
  const auto readAndLogIn = [](int users) {
    storeManyUsers(users);
    return costInChild([users] {
      pv_security store;
      const bool read = store.isValid() && store.getAllUserIDs().size() == 3u + users;
      const pv_session login("carl", "secret1");
      return read && login.isValid() && login.isPermitted(9);
    });
  };
  const ChildCost small = readAndLogIn(kUsers / 4);
  const ChildCost large = readAndLogIn(kUsers);
  ASSERT_TRUE(small.succeeded && large.succeeded);
  EXPECT_LT(large.seconds / std::max(small.seconds, 1e-3), linearGrowthBound(kUsers / 4, kUsers));
}

// Opening a stored session costs the same whatever the store's size: with 20,000 users, 500
// openings read at most about the store once, where openings which read the whole store each
// (a third of a second and more apiece) read it 500 times.
TEST_F(StoreSafety, OpeningASessionDoesNotReadTheWholeStoreEachTime) {
  storeManyUsers(20000);
  waitPastChangeTimeOf(sandbox_.path("config/user.xml"));
  const pv_session login("carl", "secret1");
  ASSERT_TRUE(login.isValid()) << login.getLastErrorString();
  const std::string id = login.getID();
  const ChildCost cost = costInChild([&] {
    for (int i = 0; i < 500; ++i) {
      const pv_session session(id);
      if (!session.isValid() || !session.isPermitted(9)) return false;
    }
    return true;
  });
  EXPECT_TRUE(cost.succeeded);
  EXPECT_LT(cost.bytesRead, 3 * storeBytes(sandbox_));
}

// After every kind of change of the store (a password, an option, a group with the refresh
// that follows, users and groups saved by a process that never refreshed the sessions), the
// requests of a computer and of the guest cost the same whatever the store's size: with 12,000
// users, 200 of each read at most about the store once, where requests which read the whole
// store each (a fifth of a second and more apiece) read it 400 times.
TEST_F(StoreSafety, SpecialSessionsDoNotReadTheWholeStoreAfterAnyChange) {
  {
    StoreBuilder store;
    std::vector<int> ids = {1, 1002, 1010};
    for (int id = 2001; id < 2001 + 12000; ++id) {
      store.put(pv_user(id, "user" + std::to_string(id), "", 0, "", "", pv_user::USER_NORMAL, true));
      ids.push_back(id);
    }
    store.put(normalUser(1, "guest", "", pv_user::USER_NORMAL, true));
    store.put(normalUser(1010, "203.0.113.9", "", pv_user::USER_IPADDRESS));
    store.put(groupOf(1001, "everyone", ids, {9}));
    ASSERT_TRUE(store.save()) << store.getLastErrorString();
  }
  pv_security().updateAllSessionFiles(false);
  ASSERT_TRUE(sandbox_.exists("sessions/guest_guestsession"));
  ASSERT_TRUE(sandbox_.exists("sessions/203.0.113.9_computeripaddress"));
  const struct {
    const char* what;
    std::function<bool()> change;
  } kChanges[] = {
      {"a password", [] { return pv_security().updatePassword("", "carl", "secret1", "secret2"); }},
      {"an option",
       [] {
         pv_security_options options;
         options.setSessionTimeout(7200);
         return options.isValid();
       }},
      {"a group",
       [] {
         pv_security store;
         pv_group group = store.getGroupFromID(2);
         group.setName("Admins");
         return store.updateGroup("", group);
       }},
      {"users saved without a refresh",
       [] {
         StoreBuilder store;
         store.put(normalUser(1003, "dora", "secret1"));
         return store.save();
       }},
  };
  for (const auto& c : kChanges) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(c.change());
    const ChildCost cost = costInChild([] {
      CgiEnvironment cgi;
      for (int i = 0; i < 200; ++i) {
        cgi.set("REMOTE_ADDR", "203.0.113.9");
        const pv_session computer;
        cgi.set("REMOTE_ADDR", "198.51.100.7");
        const pv_session guest;
        if (computer.getID() != "203.0.113.9_computeripaddress" || !computer.isPermitted(9) ||
            guest.getID() != "guest_guestsession" || !guest.isPermitted(9)) {
          return false;
        }
      }
      return true;
    });
    EXPECT_TRUE(cost.succeeded);
    // The change is taken in once (the store read a few times, not once per request).
    EXPECT_LT(cost.bytesRead, 10 * storeBytes(sandbox_));
  }
}

// A session that keeps its rights while the store is unchanged sees every change: a group
// file rewritten in place, of the same size, with its modification time put back to the
// nanosecond; and its user disabled by a save that refreshes no session.
TEST_F(StoreSafety, ASessionSeesEveryChangeOfTheStore) {
  StoreBuilder store;
  store.put(groupOf(1001, "readers", {1002}, {9}));
  ASSERT_TRUE(store.save()) << store.getLastErrorString();
  waitPastChangeTimeOf(sandbox_.path("config/group.xml"));
  waitPastChangeTimeOf(sandbox_.path("config/user.xml"));
  const std::string id = pv_session("carl", "secret1").getID();
  {
    const pv_session opened(id);
    ASSERT_TRUE(opened.isPermitted(9)) << opened.getLastErrorString();
    ASSERT_FALSE(opened.getStringParam("_StoreStamp").empty()) << "the session keeps no stamp: nothing is cached";
  }
  const std::string groups = sandbox_.path("config/group.xml");
  struct stat before {};
  ASSERT_EQ(::stat(groups.c_str(), &before), 0);
  std::string text = sandbox_.read("config/group.xml");
  const std::string granted = "<mss:task_id>9</mss:task_id>";
  const std::size_t at = text.find(granted);
  ASSERT_NE(at, std::string::npos) << text;
  text.replace(at, granted.size(), "<mss:task_id>8</mss:task_id>");
  {
    std::ofstream inPlace(groups, std::ios::in | std::ios::out | std::ios::binary);
    inPlace << text;
  }
  const timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, groups.c_str(), times, 0), 0);
  struct stat after {};
  ASSERT_EQ(::stat(groups.c_str(), &after), 0);
  ASSERT_EQ(after.st_ino, before.st_ino);
  ASSERT_EQ(after.st_size, before.st_size);
  {
    const pv_session opened(id);
    EXPECT_FALSE(opened.isPermitted(9)) << "the rights of the store as it was";
    EXPECT_TRUE(opened.isPermitted(8)) << opened.getLastErrorString();
  }
  // Disabled through a store that leaves the session file as it was (no refresh).
  StoreBuilder disabling;
  disabling.put(normalUser(1002, "carl", "secret1", pv_user::USER_NORMAL, false));
  ASSERT_TRUE(disabling.save()) << disabling.getLastErrorString();
  ASSERT_TRUE(sandbox_.exists("sessions/" + id));
  const pv_session opened(id);
  EXPECT_EQ(opened.getLastError(), 4366);
  EXPECT_FALSE(opened.isPermitted(8));
}

// An administrative change refreshes the stored sessions in time that grows with the sessions
// plus the users: with 2,000 sessions, a store of 40,000 users costs little more than one of
// 10,000, where a refresh which reads or copies the store for each session costs four times as
// much.
TEST_F(StoreSafety, TheRefreshCostsSessionsPlusUsers) {
  writeOptions(true, halvorn::pv_errs::sev_warning);
  for (int i = 0; i < 2000; ++i) {
    const int user = 2001 + i * 4;  // in both stores
    security_test::writeSession("user" + std::to_string(user) + "_" + std::to_string(100000 + i),
                                {{"_UserID", std::to_string(user)},
                                 {"_UserName", "user" + std::to_string(user)},
                                 {"_UserType", "1"},
                                 {"_Timeout", "0"}},
                                {9});
  }
  const auto refreshWith = [](int users) {
    storeManyUsers(users);
    return costInChild([users] {
      pv_security store;
      return store.addNewUser("", -1, "newcomer" + std::to_string(users), "secret1", 0, "", "",
                              pv_user::USER_NORMAL, true);
    });
  };
  const ChildCost small = refreshWith(10000);
  const ChildCost large = refreshWith(40000);
  ASSERT_TRUE(small.succeeded && large.succeeded);
  EXPECT_LT(large.seconds / std::max(small.seconds, 1e-3), 2.5);
  EXPECT_EQ(pv_security().getUser("newcomer40000").getName(), "newcomer40000");
}

// Members are added to a group that lists them in a task in time linear in their number:
// four times the members cost about four times as much, where refilling the task after each
// member costs sixteen times as much.
TEST(GroupMembers, AreAddedInLinearTime) {
  const double growth = costGrowth(10000, 40000, [](std::size_t count) {
    pv_group group(3, "Team");
    halvorn::pv_security_task members;
    members.setID(11);
    members.setType(halvorn::pv_security_task::TYPE_GROUP_USERS);
    group.addPermittedTask(members);
    for (int id = 0; id < static_cast<int>(count); ++id) group.addUser(id);
    const std::vector<int32_t> listed = group.getPermittedTasks().getTaskFromID(11).getLongParams();
    EXPECT_EQ(listed.size(), count);
    EXPECT_EQ(listed.back(), static_cast<int32_t>(count) - 1);
  }, 3);
  EXPECT_LT(growth, linearGrowthBound(10000, 40000));
}

// The web server's account, a member of the store's group, may write the store's folders. It
// must not be able to make root's administration tool hand it, or write into, a file outside
// the store: whatever it puts in the place of the lock file, the log, the user file or the
// log's name, root's change of the store leaves a root-only file as it was (owner, group,
// mode and content).
class StoreRoads : public StoreSafety {
 protected:
  // Shares the store, makes the root-only file, runs `road` as the web server's account (which
  // must report success) and `rootsPart` as root, then has root's tool (which read the store
  // before the road when `readBefore`) add a user and refuse a wrong password. Whether root's
  // add succeeded.
  bool rootChangesTheStoreAfter(const std::function<bool(const std::string& secret)>& road,
                                const std::function<void(const std::string& secret)>& rootsPart = nullptr,
                                bool readBefore = false) {
    shareThroughTheGroup();
    secret_ = sandbox_.path("root-only.txt");
    {
      std::ofstream out(secret_);
      out << secretContent_;
    }
    EXPECT_EQ(::chown(secret_.c_str(), 0, 0), 0);
    EXPECT_EQ(::chmod(secret_.c_str(), 0600), 0);
    {
      // The lock file and the log are there, made by root.
      const pv_security first;
      EXPECT_EQ(pv_session("carl", "wrong").getLastError(), 4354);
    }
    const std::string secret = secret_;
    std::unique_ptr<pv_security> early;
    if (readBefore) early = std::make_unique<pv_security>();
    EXPECT_TRUE(asWebServer([&] { return road(secret); }));
    if (rootsPart) rootsPart(secret_);
    std::unique_ptr<pv_security> late;
    if (!readBefore) late = std::make_unique<pv_security>();
    pv_security& store = readBefore ? *early : *late;
    const bool added = store.addNewUser("", -1, "dora", "secret1", 0, "", "", pv_user::USER_NORMAL, true);
    cgi_.set("REMOTE_ADDR", "10.0.0.1");
    pv_session refused("carl", "wrong");
    // 4354, or 4353 when the road left no user file to read.
    EXPECT_TRUE(refused.getLastError() == 4354 || refused.getLastError() == 4353) << refused.getLastErrorString();
    return added;
  }
  void expectTheRootOnlyFileUnchanged() const {
    struct stat status {};
    ASSERT_EQ(::stat(secret_.c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, 0u);
    EXPECT_EQ(status.st_gid, 0u);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    EXPECT_EQ(halvorn_test::TempFolder::read(secret_), secretContent_);
  }
  // Puts a symbolic link to `target` in the place of the store's file `relative` (named from
  // the working folder: the web server's account cannot reach the sandbox through the test's
  // own folders).
  static bool linkInPlaceOf(const std::string& relative, const std::string& target) {
    const std::string path = "../" + relative;
    return (::unlink(path.c_str()) == 0 || errno == ENOENT) && ::symlink(target.c_str(), path.c_str()) == 0;
  }
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can act as a second account";
    StoreSafety::SetUp();
  }

  std::string secretContent_ = "root only\n";
  std::string secret_;
};

// A link in place of the lock file is never followed, and never replaced: the lock is not had,
// so nothing is saved (the refusal, 279, names the lock file and the reason).
TEST_F(StoreRoads, ALinkInPlaceOfTheLockFile) {
  EXPECT_FALSE(rootChangesTheStoreAfter(
      [&](const std::string& secret) { return linkInPlaceOf("config/security.lock", secret); }));
  expectTheRootOnlyFileUnchanged();
  struct stat lock {};
  ASSERT_EQ(::lstat(sandbox_.path("config/security.lock").c_str(), &lock), 0);
  EXPECT_TRUE(S_ISLNK(lock.st_mode));
}

TEST_F(StoreRoads, ALinkInPlaceOfTheLog) {
  EXPECT_TRUE(rootChangesTheStoreAfter(
      [&](const std::string& secret) { return linkInPlaceOf("logs/security.log", secret); }));
  expectTheRootOnlyFileUnchanged();
}

// Root's tool read the store before the link was put in the user file's place, and the link
// leads to a root-only copy of the user file (which the merge before a save reads well): the
// save is refused (272) and replaces neither the link nor the file behind it.
TEST_F(StoreRoads, ALinkInPlaceOfTheUserFile) {
  secretContent_ = sandbox_.read("config/user.xml");
  EXPECT_FALSE(rootChangesTheStoreAfter(
      [&](const std::string& secret) { return linkInPlaceOf("config/user.xml", secret); }, nullptr, true));
  expectTheRootOnlyFileUnchanged();
  struct stat user {};
  ASSERT_EQ(::lstat(sandbox_.path("config/user.xml").c_str(), &user), 0);
  EXPECT_TRUE(S_ISLNK(user.st_mode));
}

// Where a system lets any account give a file a second name, the lock file or the log may be
// one: root (standing in for that account here) makes them.
TEST_F(StoreRoads, ASecondNameOfTheFileInPlaceOfTheLockFileAndTheLog) {
  EXPECT_TRUE(rootChangesTheStoreAfter([](const std::string&) { return true; },
                                       [&](const std::string& secret) {
                                         for (const char* file : {"config/security.lock", "logs/security.log"}) {
                                           const std::string path = sandbox_.path(file);
                                           ASSERT_EQ(::unlink(path.c_str()), 0) << file;
                                           ASSERT_EQ(::link(secret.c_str(), path.c_str()), 0);
                                         }
                                       }));
  expectTheRootOnlyFileUnchanged();
}

// The log's name is the root-only file: through the setter (refused with 273, the name stays)
// or written into the options file (the store logs to its own log instead, and says so).
TEST_F(StoreRoads, TheRootOnlyFileNamedAsTheLog) {
  EXPECT_TRUE(rootChangesTheStoreAfter([](const std::string& secret) {
    pv_security_options options;
    options.setLogFileName(secret);
    const bool refused = options.getLastError() == 273 && options.getLogFileName() == "../logs/security.log";
    options.setMinimumPasswordLength(6);
    return refused && pv_security_options().getLogFileName() == "../logs/security.log";
  }));
  expectTheRootOnlyFileUnchanged();
}

TEST_F(StoreRoads, TheRootOnlyFileNamedAsTheLogInTheOptionsFile) {
  EXPECT_TRUE(rootChangesTheStoreAfter([&](const std::string& secret) {
    std::string text = halvorn_test::TempFolder::read("../config/security_options.xml");
    const std::string name = "<mss:logFileName>../logs/security.log</mss:logFileName>";
    const std::size_t at = text.find(name);
    if (at == std::string::npos) return false;
    text.replace(at, name.size(), "<mss:logFileName>" + secret + "</mss:logFileName>");
    std::ofstream("../config/security_options.xml", std::ios::trunc) << text;
    return true;
  }));
  expectTheRootOnlyFileUnchanged();
  const pv_security store;
  EXPECT_TRUE(security_test::holdsError(store, 273)) << store.getLastErrorString();
  EXPECT_NE(sandbox_.read("logs/security.log").find("Add user: name=dora"), std::string::npos);
}

// A log name in the logs folder is taken however the folder is named; one elsewhere, or a
// folder's name, is refused and changes nothing.
TEST_F(StoreSafety, OnlyALogInTheLogsFolderIsTaken) {
  const struct {
    std::string name;
    bool taken;
  } cases[] = {
      {"../logs/other.log", true},
      {sandbox_.path("logs/absolute.log"), true},
      {"../cgi/../logs/around.log", true},
      {"", true},
      {"../config/user.xml", false},
      {sandbox_.path("elsewhere.log"), false},
      {"here.log", false},
      {"../logs/", false},
      {"../logs/..", false},
      {"../logs/sub/deeper.log", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    pv_security_options options;
    options.setLogFileName(c.name);
    EXPECT_EQ(options.getLogFileName(), c.taken ? c.name : std::string("../logs/security.log"));
    EXPECT_EQ(options.getLastError(), c.taken ? 0 : 273) << options.getLastErrorString();
  }
}

// The operator keeps the store's users and groups in a folder of its own and links them from
// the store's folder: a change is saved in that folder, the links stay links, the files keep
// their mode, and the lock of that folder is taken beside the files reached.
TEST_F(StoreSafety, TheOperatorsLinksToTheStoreFilesAreFollowed) {
  std::filesystem::create_directory(sandbox_.path("operator"));
  for (const char* name : {"user.xml", "group.xml"}) {
    const std::string file = sandbox_.path(std::string("config/") + name);
    const std::string kept = sandbox_.path(std::string("operator/") + name);
    ASSERT_EQ(::rename(file.c_str(), kept.c_str()), 0);
    ASSERT_EQ(::chmod(kept.c_str(), 0640), 0);
    ASSERT_EQ(::symlink((std::string("../operator/") + name).c_str(), file.c_str()), 0);
  }
  {
    pv_security store;
    ASSERT_TRUE(store.addNewUser("", -1, "dora", "secret1", 0, "", "", pv_user::USER_NORMAL, true))
        << store.getLastErrorString();
    ASSERT_TRUE(store.addNewGroup("", -1, "readers")) << store.getLastErrorString();
  }
  for (const char* name : {"user.xml", "group.xml"}) {
    struct stat link {};
    ASSERT_EQ(::lstat(sandbox_.path(std::string("config/") + name).c_str(), &link), 0);
    EXPECT_TRUE(S_ISLNK(link.st_mode)) << name;
    EXPECT_EQ(modeOf(std::string("operator/") + name), 0640u) << name;
  }
  EXPECT_NE(sandbox_.read("operator/user.xml").find("dora"), std::string::npos);
  EXPECT_NE(sandbox_.read("operator/group.xml").find("readers"), std::string::npos);
  EXPECT_TRUE(sandbox_.exists("operator/security.lock"));
  pv_security again;
  EXPECT_EQ(again.getUser("dora").getName(), "dora");
  EXPECT_TRUE(pv_session("dora", "secret1").isValid());
}

// One file has one lock, whatever name reaches it: two stores whose users and groups are links
// to one pair of files, and the store whose own folder holds them, all take the lock beside
// the files, so none changes them while another holds it (readers wait for a writer too).
TEST_F(StoreSafety, StoresLinkingOneFileShareItsLock) {
  for (const char* folder : {"a/config", "b/config"}) std::filesystem::create_directories(sandbox_.path(folder));
  for (const char* store : {"a", "b"}) {
    for (const char* name : {"user.xml", "group.xml"}) {
      const std::string link = sandbox_.path(std::string(store) + "/config/" + name);
      ASSERT_EQ(::symlink((std::string("../../config/") + name).c_str(), link.c_str()), 0);
    }
  }
  using halvorn::pv_security_lock;
  const auto storeLock = [&](const std::string& store, pv_security_lock::kind kind) {
    const std::string config = sandbox_.path(store.empty() ? "config/" : store + "/config/");
    return std::make_unique<pv_security_lock>(config + "security.lock",
                                              std::vector<std::string>{config + "user.xml", config + "group.xml"},
                                              kind, 0);
  };
  const auto sameFile = [](const std::string& a, const std::string& b) {
    struct stat one {};
    struct stat two {};
    return ::stat(a.c_str(), &one) == 0 && ::stat(b.c_str(), &two) == 0 && one.st_dev == two.st_dev &&
           one.st_ino == two.st_ino;
  };
  for (const std::string holder : {"a", "b", ""}) {
    SCOPED_TRACE("held through " + (holder.empty() ? std::string("the store's own folder") : holder));
    std::unique_ptr<pv_security_lock> held = storeLock(holder, pv_security_lock::EXCLUSIVE);
    ASSERT_TRUE(held->held()) << held->reason();
    for (const std::string other : {"a", "b", ""}) {
      if (other == holder) continue;
      for (const auto kind : {pv_security_lock::EXCLUSIVE, pv_security_lock::SHARED}) {
        const std::unique_ptr<pv_security_lock> waiting = storeLock(other, kind);
        EXPECT_FALSE(waiting->held()) << "through " << other;
        EXPECT_TRUE(sameFile(waiting->path(), sandbox_.path("config/security.lock")))
            << "through " << other << ": " << waiting->path();
      }
    }
    held.reset();
    EXPECT_TRUE(storeLock("b", pv_security_lock::EXCLUSIVE)->held());
  }
  // Children changing the files through either store at once lose nothing.
  for (const char* folder : {"b/cgi", "b/logs", "b/sessions"}) std::filesystem::create_directories(sandbox_.path(folder));
  for (const char* name : {"parvex_security_1_0.xsd", "security_options.xml", "security_tasks.xml"})
    std::filesystem::copy_file(sandbox_.path(std::string("config/") + name), sandbox_.path(std::string("b/config/") + name));
  constexpr int kChildren = 8;
  std::vector<pid_t> children;
  for (int n = 0; n < kChildren; ++n) {
    const std::string cgi = sandbox_.path(n % 2 == 0 ? "b/cgi" : "cgi");
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::alarm(120);
      if (::chdir(cgi.c_str()) != 0) ::_exit(2);
      pv_security store;
      const bool user = store.addNewUser("", -1, "user" + std::to_string(n), "secret1", 0, "", "",
                                         pv_user::USER_NORMAL, true);
      const bool group = store.addNewGroup("", -1, "group" + std::to_string(n));
      ::_exit(user && group ? 0 : 1);
    }
    ASSERT_GT(pid, 0);
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  pv_security store;
  for (int n = 0; n < kChildren; ++n) {
    EXPECT_EQ(store.getUser("user" + std::to_string(n)).getName(), "user" + std::to_string(n));
    EXPECT_NE(store.getGroup("group" + std::to_string(n)).getID(), -1) << n;
  }
  EXPECT_EQ(store.getAllUserIDs().size(), 3u + kChildren);
}

// The web server's account links the store's user file (in the store's folder, which it may
// write) to a file in a folder of root's that it may not write, even a file it may write: the
// link is its own, and followed, but the folder on its way is judged as on the direct path, so
// the save is refused and the file there is not changed. Root's save through another account's
// link is refused, naming the link's owner.
TEST_F(StoreRoads, TheWebServersOwnLinkLeadsNoFurtherThanItsDirectPath) {
  shareThroughTheGroup();
  ASSERT_TRUE(pv_security().isValid());  // the lock file is there, made by root
  std::filesystem::create_directory(sandbox_.path("rootonly"));
  ASSERT_EQ(::chmod(sandbox_.path("rootonly").c_str(), 0755), 0);
  const std::string kept = sandbox_.path("rootonly/user.xml");
  std::filesystem::copy_file(sandbox_.path("config/user.xml"), kept);
  ASSERT_EQ(::chmod(kept.c_str(), 0666), 0);
  const std::string before = halvorn_test::TempFolder::read(kept);
  EXPECT_TRUE(asWebServer([&] {
    if (!linkInPlaceOf("config/user.xml", kept)) return false;
    pv_security store;
    return store.isValid() && !store.addNewUser("", -1, "emil", "secret1", 0, "", "", pv_user::USER_NORMAL, true);
  }));
  EXPECT_EQ(halvorn_test::TempFolder::read(kept), before);
  EXPECT_FALSE(sandbox_.exists("rootonly/security.lock"));
  struct stat link {};
  ASSERT_EQ(::lstat(sandbox_.path("config/user.xml").c_str(), &link), 0);
  ASSERT_TRUE(S_ISLNK(link.st_mode));
  EXPECT_EQ(link.st_uid, kWebServer);
  pv_security store;
  EXPECT_FALSE(store.addNewUser("", -1, "fred", "secret1", 0, "", "", pv_user::USER_NORMAL, true));
  std::string errors;
  for (int i = 1; i <= store.getErrorHandler()->getNumberOfErrors(); ++i)
    errors += store.getErrorHandler()->getErrorString(i) + "\n";
  EXPECT_NE(errors.find("a symbolic link of another account (user id " + std::to_string(kWebServer) + ")"),
            std::string::npos)
      << errors;
  EXPECT_EQ(halvorn_test::TempFolder::read(kept), before);
}

}  // namespace
