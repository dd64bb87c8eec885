// Security administration: users, groups and passwords changed on behalf of a session, the
// default accounts, and the refresh of the stored sessions.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>

#include "security/pv_invalid_name_chars.h"
#include "security/pv_reverse_lookup.h"
#include "security/pv_security_clock.h"
#include "security/pv_session.h"
#include "security/pv_session_params.h"
#include "session_fixture.h"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

using halvorn::pv_errs;
using halvorn::pv_group;
using halvorn::pv_security;
using halvorn::pv_session;
using halvorn::pv_user;
using security_test::CgiEnvironment;
using security_test::groupOf;
using security_test::holdsError;
using security_test::normalUser;
using security_test::Sandbox;
using security_test::StoreBuilder;
using security_test::writeOptions;

namespace {

// Sessions come from the command line (every task) unless a test logs a user in.
class SecurityAdmin : public ::testing::Test {
 protected:
  void SetUp() override {
    halvorn::pv_reverse_lookup::setResolver([](const std::string&, std::string&) { return false; });
    writeOptions(true);
    security_test::writeTaskCatalogue(sandbox_, {1, 9, 13, 14, 15, 17, 18, 30});
    StoreBuilder store;
    store.setLastUserId(1000);
    store.put(normalUser(1, "guest", "", pv_user::USER_NORMAL, false));
    store.put(normalUser(2, "admin", "secret1"));
    store.put(normalUser(1002, "carl", "secret1"));
    store.put(normalUser(1003, "dora", "secret1"));
    store.put(normalUser(1004, "emil", "secret1"));
    store.put(normalUser(1005, "nopass", ""));
    store.put(groupOf(2, "Administrators", {2}, {30}));
    store.put(groupOf(6, "Special", {}, {}));
    store.put(groupOf(7, "Seven", {1002}, {}));
    store.put(groupOf(8, "Profiles", {1002, 1005}, {18}));
    ASSERT_TRUE(store.save()) << store.getLastErrorString();
  }

  void TearDown() override { halvorn::pv_reverse_lookup::setResolver(nullptr); }
  std::string log() const { return sandbox_.read("logs/security.log"); }

  Sandbox sandbox_;
  CgiEnvironment cgi_;
};

TEST_F(SecurityAdmin, CounterFromTheFileGivesTheIdsInOrder) {
  StoreBuilder fresh;
  fresh.removeUser(1002);
  fresh.removeUser(1003);
  fresh.removeUser(1004);
  fresh.removeUser(1005);
  fresh.setLastUserId(1000);
  ASSERT_TRUE(fresh.save());
  pv_security store;
  EXPECT_TRUE(store.addNewUser("", -1, "fred", "secret1", 0, "", "", pv_user::USER_NORMAL, true));
  EXPECT_TRUE(store.addNewUser("", -1, "gina", "secret1", 0, "", "", pv_user::USER_NORMAL, true));
  EXPECT_EQ(store.getUser("fred").getID(), 1002);
  EXPECT_EQ(store.getUser("gina").getID(), 1003);
  EXPECT_NE(sandbox_.read("config/user.xml").find("<mss:last_userID>1002</mss:last_userID>"), std::string::npos);

  // A refused name still uses up its id.
  EXPECT_FALSE(store.addNewUser("", -1, "fred", "secret1", 0, "", "", pv_user::USER_NORMAL, true));
  EXPECT_EQ(store.getLastError(), 4099);
  EXPECT_TRUE(store.addNewUser("", -1, "hugo", "secret1", 0, "", "", pv_user::USER_NORMAL, true));
  EXPECT_EQ(store.getUser("hugo").getID(), 1005);
}

TEST_F(SecurityAdmin, UserRulesRefuseTheirCases) {
  const struct {
    const char* name;
    const char* password;
    int32_t expiry;
    bool enabled;
    int error;  // 0: added
  } cases[] = {
      {"a;b", "secret1", 0, true, 4100}, {"", "secret1", 0, true, 4099}, {"short", "abc", 0, true, 4120},
      {"expired", "abc", 1, true, 0},    {"disabled", "abc", 0, false, 0},
  };
  for (const auto& c : cases) {
    pv_security store;
    const bool added = store.addNewUser("", -1, c.name, c.password, c.expiry, "", "", pv_user::USER_NORMAL, c.enabled);
    EXPECT_EQ(added, c.error == 0) << c.name;
    if (c.error == 0) continue;
    EXPECT_EQ(store.getLastError(), c.error) << c.name;
    const std::string message = store.getLastErrorString();
    if (c.error == 4100) {
      EXPECT_EQ(message.substr(message.size() - 11), halvorn::pv_invalid_name_chars);
    }
    if (c.error == 4120) {
      EXPECT_EQ(message.back(), '5');
    }
  }
}

TEST_F(SecurityAdmin, SpecialUsersAndGroupsAreProtected) {
  pv_security store;
  EXPECT_FALSE(store.deleteUser("", "guest"));
  EXPECT_EQ(store.getLastError(), 4112);
  EXPECT_FALSE(store.deleteGroup("", "Special"));
  EXPECT_EQ(store.getLastError(), 4111);
  EXPECT_TRUE(store.deleteGroup("", "Seven"));
  EXPECT_EQ(store.getGroupFromID(7).getID(), -1);

  pv_group withoutAdmin = store.getGroupFromID(2);
  withoutAdmin.deleteUser(2);
  EXPECT_FALSE(store.updateGroup("", withoutAdmin));
  EXPECT_EQ(store.getLastError(), 4115);
  pv_group withoutTask = store.getGroupFromID(2);
  withoutTask.removePermittedTask(30);
  EXPECT_FALSE(store.updateGroup("", withoutTask));
  EXPECT_EQ(store.getLastError(), 4114);

  pv_user admin = store.getUserFromID(2);
  admin.setAccountEnabled(false);
  EXPECT_FALSE(store.updateUser("", admin));
  EXPECT_EQ(store.getLastError(), 4113);
  pv_user guest = store.getUserFromID(1);
  guest.setPassword("secret1");
  EXPECT_FALSE(store.updateUser("", guest));
  EXPECT_EQ(store.getLastError(), 4119);
}

TEST_F(SecurityAdmin, DeletedUserLeavesNoGroupAndNoSession) {
  const std::string id = pv_session("carl", "secret1").getID();
  ASSERT_TRUE(sandbox_.exists("sessions/" + id));
  pv_security store;
  EXPECT_TRUE(store.deleteUser("", "carl")) << store.getLastErrorString();
  EXPECT_FALSE(store.getGroupFromID(8).isUserInGroup(1002));
  EXPECT_FALSE(pv_security().getGroupFromID(8).isUserInGroup(1002));
  EXPECT_FALSE(sandbox_.exists("sessions/" + id));
}

TEST_F(SecurityAdmin, SessionsWithoutRightsAreRefused) {
  const std::string carl = pv_session("carl", "secret1").getID();
  pv_security store;
  EXPECT_FALSE(store.addNewGroup(carl, -1, "new"));
  EXPECT_EQ(store.getLastError(), 4097);

  cgi_.set("REMOTE_ADDR", "10.0.0.1");
  EXPECT_FALSE(store.addNewGroup("nosuchsession_1", -1, "new"));
  EXPECT_EQ(store.getLastError(), 4096);
  EXPECT_EQ(pv_security().getGroup("new").getID(), -1);
}

TEST_F(SecurityAdmin, OwnProfileOnlyWithTask18) {
  const std::string carl = pv_session("carl", "secret1").getID();
  pv_security store;
  pv_user self = store.getUserFromID(1002);
  self.setEmailAddress("carl@new.example.org");
  EXPECT_TRUE(store.updateUser(carl, self)) << store.getLastErrorString();
  EXPECT_EQ(pv_security().getUserFromID(1002).getEmailAddress(), "carl@new.example.org");
  self.setAccountEnabled(false);
  EXPECT_FALSE(store.updateUser(carl, self));
  EXPECT_EQ(store.getLastError(), 4122);
  pv_user other = store.getUserFromID(1003);
  other.setEmailAddress("x@example.org");
  EXPECT_FALSE(store.updateUser(carl, other));
  EXPECT_EQ(store.getLastError(), 4122);
}

TEST_F(SecurityAdmin, PasswordChanges) {
  pv_security store;
  const long before = static_cast<long>(std::time(nullptr));
  EXPECT_TRUE(store.updatePassword("", "dora", "secret1", "secret2")) << store.getLastErrorString();
  const long expiry = pv_security().getUserFromID(1003).getPasswordExpiry();
  EXPECT_GE(expiry, before + 365L * 86400);
  EXPECT_LE(expiry, static_cast<long>(std::time(nullptr)) + 365L * 86400);
  EXPECT_NE(log().find(",\"'User session'\",1003,\"Update user password for user id 1003"), std::string::npos) << log();
  EXPECT_TRUE(pv_session("dora", "secret2").isValid());

  EXPECT_FALSE(store.updatePassword("", "dora", "secret2", "secret2"));
  EXPECT_EQ(store.getLastError(), 4368);
  store.clearAllErrors();

  // A wrong old password needs an administrator's session.
  const std::string carl = pv_session("carl", "secret1").getID();
  EXPECT_FALSE(store.updatePassword(carl, "dora", "wrong", "secret3"));
  EXPECT_EQ(store.getLastError(), 4118);
  EXPECT_TRUE(store.updatePassword("", "dora", "wrong", "secret3")) << store.getLastErrorString();
}

TEST_F(SecurityAdmin, UserWithoutPasswordNeedsASession) {
  cgi_.set("REMOTE_ADDR", "10.0.0.1");
  pv_security store;
  EXPECT_FALSE(store.updatePassword("", "nopass", "", "chosen1"));
  EXPECT_EQ(store.getLastError(), 4096);
  const std::string carl = pv_session("carl", "secret1").getID();
  EXPECT_FALSE(store.updatePassword(carl, "nopass", "", "chosen1"));
  EXPECT_EQ(store.getLastError(), 4118);
  EXPECT_TRUE(pv_security().getUserFromID(1005).getEncryptedPassword().empty());
}

TEST_F(SecurityAdmin, GroupUpdateLogsAddedAndDeletedUsers) {
  pv_security store;
  pv_group group = store.getGroupFromID(7);
  group.deleteUser(1002);
  group.addUser(1003);
  group.addUser(1004);
  EXPECT_TRUE(store.updateGroup("", group)) << store.getLastErrorString();
  EXPECT_NE(log().find("Added users=dora, emil. Deleted users=carl."), std::string::npos) << log();
}

TEST_F(SecurityAdmin, RefreshRemovesSessionsOfDeletedUsersAndCountsFiles) {
  const std::string id = pv_session("emil", "secret1").getID();
  StoreBuilder store;
  store.removeUser(1004);
  ASSERT_TRUE(store.save());
  EXPECT_TRUE(store.updateAllSessionFiles(true));
  EXPECT_FALSE(sandbox_.exists("sessions/" + id));
  EXPECT_NE(log().find("updateAllSessionFiles - 1 files potentially updated"), std::string::npos) << log();

  std::filesystem::remove(sandbox_.path("logs/security.log"));
  EXPECT_TRUE(store.updateAllSessionFiles(true));
  EXPECT_NE(log().find(",-1,\"Called pv_security::updateAllSessionFiles - 0 files potentially updated\""),
            std::string::npos)
      << log();
}

// The computer 203.0.113.9 (user 1010, an address account) in group 1010, which holds task 30;
// its session file written by a refresh.
void storeAdministeringComputer(const Sandbox& sandbox) {
  pv_security store;
  ASSERT_TRUE(store.addNewUser("", 1010, "203.0.113.9", "", 0, "", "", pv_user::USER_IPADDRESS, true))
      << store.getLastErrorString();
  ASSERT_TRUE(store.addNewGroup("", 1010, "Machines")) << store.getLastErrorString();
  pv_group machines = store.getGroupFromID(1010);
  halvorn::pv_security_task administer;
  administer.setID(30);
  machines.addPermittedTask(administer);
  machines.addUser(1010);
  ASSERT_TRUE(store.updateGroup("", machines)) << store.getLastErrorString();
  ASSERT_TRUE(sandbox.exists("sessions/203.0.113.9_computeripaddress"));
}

// What another process does to the computer's account: delete it, disable it, take task 30
// from its group, or take it out of the group.
const struct {
  const char* what;
  std::function<bool(pv_security&)> withdraw;
} kWithdrawals[] = {
    {"deleted", [](pv_security& b) { return b.deleteUser("", "203.0.113.9"); }},
    {"disabled",
     [](pv_security& b) {
       pv_user computer = b.getUserFromID(1010);
       computer.setAccountEnabled(false);
       return b.updateUser("", computer);
     }},
    {"task 30 taken from its group",
     [](pv_security& b) {
       pv_group machines = b.getGroupFromID(1010);
       machines.removePermittedTask(30);
       return b.updateGroup("", machines);
     }},
    {"taken out of its group",
     [](pv_security& b) {
       pv_group machines = b.getGroupFromID(1010);
       machines.deleteUser(1010);
       return b.updateGroup("", machines);
     }},
};

// A request from the computer's address after the withdrawal: it may not administer.
void expectNoAdministrationFromTheComputer(CgiEnvironment& cgi) {
  cgi.set("REMOTE_ADDR", "203.0.113.9");
  const pv_session request;
  EXPECT_FALSE(request.isPermitted(30)) << request.getID();
  pv_security store;
  EXPECT_FALSE(store.addNewUser("", -1, "intruder", "secret1", 0, "", "", pv_user::USER_NORMAL, true));
  EXPECT_EQ(pv_security().getUser("intruder").getID(), -1);
  cgi.unset("REMOTE_ADDR");
}

// Store A read the store (and saved a change of its own) before store B withdrew the
// computer's access; A's next refresh must work from the store as it stands and not give the
// session back.
TEST_F(SecurityAdmin, AStaleStoresRefreshGivesNoWithdrawnSpecialSessionBack) {
  for (const auto& w : kWithdrawals) {
    SCOPED_TRACE(w.what);
    storeAdministeringComputer(sandbox_);
    pv_security a;
    EXPECT_TRUE(a.addNewUser("", -1, std::string("early") + std::to_string(&w - kWithdrawals), "secret1", 0, "", "",
                             pv_user::USER_NORMAL, true))
        << a.getLastErrorString();
    pv_security b;
    ASSERT_TRUE(w.withdraw(b)) << b.getLastErrorString();
    // A's next change ends with a refresh; A's copy still holds the computer as it was.
    EXPECT_TRUE(a.updateAllSessionFiles(false));
    if (sandbox_.exists("sessions/203.0.113.9_computeripaddress")) {
      halvorn::pv_session_params stored;
      pv_errs errs;
      ASSERT_TRUE(stored.loadFromFile(errs, "203.0.113.9_computeripaddress"));
      EXPECT_FALSE(stored.getPermittedTasks().isPermitted(30)) << "the refresh wrote the withdrawn task back";
    }
    expectNoAdministrationFromTheComputer(cgi_);
    // The next case starts from a computer that may administer again.
    pv_security cleanup;
    cleanup.deleteUser("", "203.0.113.9");
    cleanup.deleteGroup("", "Machines");
  }
}

// A special session file that still grants what the store took away (left by a process that
// died before its refresh, or written before the change) grants nothing: the opening checks
// it against the store, as it does an ordinary session.
TEST_F(SecurityAdmin, ASpecialSessionIsCheckedAgainstTheStoreWhenOpened) {
  for (const auto& w : kWithdrawals) {
    SCOPED_TRACE(w.what);
    storeAdministeringComputer(sandbox_);
    const std::string file = sandbox_.read("sessions/203.0.113.9_computeripaddress");
    pv_security b;
    ASSERT_TRUE(w.withdraw(b)) << b.getLastErrorString();
    sandbox_.write("sessions/203.0.113.9_computeripaddress", file);
    expectNoAdministrationFromTheComputer(cgi_);
    pv_security cleanup;
    cleanup.deleteUser("", "203.0.113.9");
    cleanup.deleteGroup("", "Machines");
  }
  // A computer that keeps its rights keeps its session.
  storeAdministeringComputer(sandbox_);
  cgi_.set("REMOTE_ADDR", "203.0.113.9");
  const pv_session request;
  EXPECT_EQ(request.getID(), "203.0.113.9_computeripaddress");
  EXPECT_TRUE(request.isPermitted(30)) << request.getLastErrorString();
}

// Two processes: A reads the store and changes it with 200 stored sessions to refresh; B
// deletes or disables the computer while A works. Whatever the order, the computer's session
// does not outlive B's change.
TEST_F(SecurityAdmin, TwoProcessesNeverLeaveAWithdrawnSpecialSession) {
  for (int i = 0; i < 200; ++i) {
    security_test::writeSession("carl_" + std::to_string(100000 + i),
                                {{"_UserID", "1002"}, {"_UserName", "carl"}, {"_UserType", "1"}, {"_Timeout", "0"}},
                                {9});
  }
  for (int run = 0; run < 4; ++run) {
    SCOPED_TRACE(run);
    storeAdministeringComputer(sandbox_);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t a = ::fork();
    ASSERT_GE(a, 0);
    if (a == 0) {
      ::alarm(120);
      pv_security store;
      char byte = 1;
      if (::write(ready[1], &byte, 1) != 1) ::_exit(2);
      const bool added = store.addNewUser("", -1, "racer" + std::to_string(run), "secret1", 0, "", "",
                                          pv_user::USER_NORMAL, true);
      ::_exit(added ? 0 : 1);
    }
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    ::close(ready[1]);
    pv_security b;
    ASSERT_TRUE(kWithdrawals[run % 2].withdraw(b)) << b.getLastErrorString();
    int status = 0;
    ASSERT_EQ(::waitpid(a, &status, 0), a);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_FALSE(sandbox_.exists("sessions/203.0.113.9_computeripaddress")) << kWithdrawals[run % 2].what;
    expectNoAdministrationFromTheComputer(cgi_);
    pv_security cleanup;
    cleanup.deleteUser("", "203.0.113.9");
    cleanup.deleteGroup("", "Machines");
  }
}

// A process that makes a change and is stopped inside the refresh that follows its save: the
// first reading of the security clock after the store's files have changed (the refresh asks
// it for each session) tells the test so and waits until the test lets it go on.
class RefreshStoppedInside : public security_test::PausedChild {
 public:
  explicit RefreshStoppedInside(const std::function<bool()>& change)
      : PausedChild([change](const Pause& pause) {
          const std::string before = pv_security::currentStoreStamp();
          bool stopped = false;
          halvorn::pv_security_clock::setSource([&] {
            if (!stopped && pv_security::currentStoreStamp() != before) {
              stopped = true;
              if (!pause()) ::_exit(3);
            }
            return static_cast<int64_t>(std::time(nullptr));
          });
          return change() && stopped;
        }, 120) {}
  // Whether the process has saved and stands inside its refresh.
  bool waitInside() { return waitPaused(); }
};

// Runs `work` in a child process; whether it reported success.
bool inChild(const std::function<bool()>& work) {
  const pid_t pid = ::fork();
  if (pid < 0) return false;
  if (pid == 0) {
    ::alarm(120);
    ::_exit(work() ? 0 : 1);
  }
  int status = 0;
  return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// While another process is stopped inside the refresh that follows its change, the requests
// of an ordinary session and of a computer, whose stamps that change made old, are served:
// each reads the store under its lock (it does not wait for the refresh, nor give up waiting
// and read without the lock) and keeps the store's stamp in its file.
TEST_F(SecurityAdmin, ARequestNeverWaitsForTheRefreshOfAnotherProcess) {
  storeAdministeringComputer(sandbox_);
  const std::string login = pv_session("carl", "secret1").getID();
  ASSERT_FALSE(login.empty());
  security_test::waitPastChangeTimeOf(sandbox_.path("config/user.xml"));
  security_test::waitPastChangeTimeOf(sandbox_.path("config/group.xml"));
  RefreshStoppedInside refresher([] {
    pv_security store;
    return store.addNewUser("", -1, "newcomer", "secret1", 0, "", "", pv_user::USER_NORMAL, true);
  });
  ASSERT_TRUE(refresher.waitInside());
  security_test::waitPastChangeTimeOf(sandbox_.path("config/user.xml"));
  security_test::waitPastChangeTimeOf(sandbox_.path("config/group.xml"));
  const std::string saved = pv_security::currentStoreStamp();
  EXPECT_TRUE(inChild([&login] {
    const pv_session ordinary(login);
    ::setenv("REMOTE_ADDR", "203.0.113.9", 1);
    const pv_session computer;
    return ordinary.isValid() && ordinary.isPermitted(18) && computer.getID() == "203.0.113.9_computeripaddress" &&
           computer.isPermitted(30);
  }));
  EXPECT_TRUE(refresher.running()) << "the refresh ended before the requests";
  EXPECT_EQ(security_test::storedStamp(login), saved);
  EXPECT_EQ(security_test::storedStamp("203.0.113.9_computeripaddress"), saved);
  EXPECT_TRUE(refresher.finish());
  EXPECT_EQ(pv_security().getUser("newcomer").getName(), "newcomer");
}

// Another process withdraws the computer's access while a refresh of an older store is stopped
// halfway: the withdrawal is saved and pushed into the sessions at once, and the older
// refresh, let go afterwards, writes nothing back.
TEST_F(SecurityAdmin, AChangeMadeDuringARefreshIsNotUndoneByIt) {
  for (const auto& w : kWithdrawals) {
    SCOPED_TRACE(w.what);
    storeAdministeringComputer(sandbox_);
    security_test::waitPastChangeTimeOf(sandbox_.path("config/user.xml"));
    security_test::waitPastChangeTimeOf(sandbox_.path("config/group.xml"));
    RefreshStoppedInside older([&w] {
      pv_security store;
      return store.addNewUser("", -1, std::string("older") + std::to_string(&w - kWithdrawals), "secret1", 0, "", "",
                              pv_user::USER_NORMAL, true);
    });
    ASSERT_TRUE(older.waitInside());
    pv_security b;
    EXPECT_TRUE(w.withdraw(b)) << b.getLastErrorString();
    EXPECT_TRUE(older.finish());
    if (sandbox_.exists("sessions/203.0.113.9_computeripaddress")) {
      halvorn::pv_session_params stored;
      pv_errs errs;
      ASSERT_TRUE(stored.loadFromFile(errs, "203.0.113.9_computeripaddress"));
      EXPECT_FALSE(stored.getPermittedTasks().isPermitted(30)) << "the older refresh wrote the withdrawn task back";
    }
    expectNoAdministrationFromTheComputer(cgi_);
    pv_security cleanup;
    cleanup.deleteUser("", "203.0.113.9");
    cleanup.deleteGroup("", "Machines");
  }
}

// A password changed while a refresh is stopped halfway moves the store on without a refresh
// of its own: the first refresh, let go, reads the store again and brings every session up to
// the store as it stands, and makes the guest's session that its own change called for.
TEST_F(SecurityAdmin, ARefreshOvertakenByAnotherChangeStillReachesEverySession) {
  const std::string login = pv_session("carl", "secret1").getID();
  ASSERT_FALSE(login.empty());
  security_test::waitPastChangeTimeOf(sandbox_.path("config/user.xml"));
  security_test::waitPastChangeTimeOf(sandbox_.path("config/group.xml"));
  RefreshStoppedInside enabling([] {
    pv_security store;
    pv_user guest = store.getUserFromID(1);
    guest.setAccountEnabled(true);
    return store.updateUser("", guest);
  });
  ASSERT_TRUE(enabling.waitInside());
  pv_security other;
  ASSERT_TRUE(other.updatePassword("", "emil", "secret1", "secret2")) << other.getLastErrorString();
  ASSERT_TRUE(enabling.finish());
  security_test::waitPastChangeTimeOf(sandbox_.path("config/user.xml"));
  const std::string now = pv_security::currentStoreStamp();
  ASSERT_FALSE(now.empty());
  EXPECT_EQ(security_test::storedStamp(login), now);
  EXPECT_EQ(security_test::storedStamp("guest_guestsession"), now);
}

// Requests race refreshes: three processes open an ordinary session and the computer's and
// save a counter of their own in the ordinary session, over and over, while a fourth makes four
// changes, each refreshing 200 stored sessions beside them. No request of the computer fails,
// and no counter reported saved is lost to a refresh's write of the same session.
TEST_F(SecurityAdmin, RequestsBesideRefreshesLoseNothing) {
  for (int i = 0; i < 200; ++i) {
    security_test::writeSession("dora_" + std::to_string(100000 + i),
                                {{"_UserID", "1003"}, {"_UserName", "dora"}, {"_UserType", "1"}, {"_Timeout", "0"}},
                                {9});
  }
  storeAdministeringComputer(sandbox_);
  const std::string login = pv_session("carl", "secret1").getID();
  ASSERT_FALSE(login.empty());
  int stop[2];
  ASSERT_EQ(::pipe(stop), 0);
  constexpr int kRequesters = 3;
  struct requester {
    pid_t pid;
    int counts;  // the read end on which it tells its last counter, its failed requests and saves
  } requesters[kRequesters];
  for (int r = 0; r < kRequesters; ++r) {
    int counts[2];
    ASSERT_EQ(::pipe(counts), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::alarm(300);
      ::close(stop[1]);
      int saved = 0;
      int failures = 0;
      int failedSaves = 0;
      // Goes on until the changing process is done (the write end is closed) and 20 rounds at least.
      for (int round = 0;; ++round) {
        pollfd done = {stop[0], POLLIN, 0};
        if (round >= 20 && ::poll(&done, 1, 0) == 1) break;
        ::unsetenv("REMOTE_ADDR");
        pv_session ordinary(login);
        // Every opening and save of the session succeeds, and every counter reported saved is there.
        if (ordinary.isValid() && ordinary.saveIntParam("count" + std::to_string(r), saved + 1)) {
          ++saved;
        } else {
          ++failedSaves;
        }
        ::setenv("REMOTE_ADDR", "203.0.113.9", 1);
        const pv_session computer;
        if (!computer.isPermitted(30)) ++failures;
      }
      const int told[3] = {saved, failures, failedSaves};
      ::_exit(::write(counts[1], told, sizeof told) == static_cast<ssize_t>(sizeof told) ? 0 : 1);
    }
    ::close(counts[1]);
    requesters[r] = {pid, counts[0]};
  }
  ::close(stop[0]);
  const bool changed = inChild([] {
    for (int i = 0; i < 4; ++i) {
      pv_security store;
      if (!store.addNewUser("", -1, "beside" + std::to_string(i), "secret1", 0, "", "", pv_user::USER_NORMAL, true)) {
        return false;
      }
    }
    return true;
  });
  ::close(stop[1]);
  EXPECT_TRUE(changed);
  halvorn::pv_session_params stored;
  pv_errs errs;
  for (int r = 0; r < kRequesters; ++r) {
    int told[3] = {-1, -1, -1};
    EXPECT_EQ(::read(requesters[r].counts, told, sizeof told), static_cast<ssize_t>(sizeof told));
    ::close(requesters[r].counts);
    int status = 0;
    EXPECT_EQ(::waitpid(requesters[r].pid, &status, 0), requesters[r].pid);
    EXPECT_EQ(told[1], 0) << "failed requests of the computer in process " << r;
    EXPECT_EQ(told[2], 0) << "failed openings or saves of the session in process " << r;
    ASSERT_TRUE(stored.loadFromFile(errs, login)) << errs.getLastErrorString();
    int32_t count = -1;
    EXPECT_TRUE(stored.getInt("count" + std::to_string(r), count));
    EXPECT_EQ(count, told[0]) << "counters lost by process " << r;
  }
}

class DefaultAccounts : public ::testing::Test {
 protected:
  void SetUp() override {
    writeOptions(true);
    security_test::writeTaskCatalogue(sandbox_, {1, 2, 3, 4, 9, 13, 14, 15, 16, 17, 18, 19, 20, 22, 23, 24, 30, 31,
                                                 32, 33, 34, 36, 37, 38});
  }
  Sandbox sandbox_;
  CgiEnvironment cgi_;
};

TEST_F(DefaultAccounts, CreatedOnceWithTheirGroupsAndAnExpiredAdministrator) {
  cgi_.set("HALVORN_ADMIN_PASSWORD", "first-admin");
  pv_security store;
  EXPECT_TRUE(store.createDefaults("")) << store.getLastErrorString();
  const struct {
    int id;
    const char* name;
    bool enabled;
    pv_user::usertype type;
  } users[] = {{1, "guest", false, pv_user::USER_NORMAL},
               {2, "admin", true, pv_user::USER_NORMAL},
               {4, "sentrel", false, pv_user::USER_NORMAL},
               {6, "(system)", true, pv_user::USER_FENNARY}};
  pv_security saved;
  for (const auto& u : users) {
    const pv_user user = saved.getUserFromID(u.id);
    EXPECT_EQ(user.getName(), u.name);
    EXPECT_EQ(user.isAccountEnabled(), u.enabled) << u.name;
    EXPECT_EQ(user.getUserType(), u.type) << u.name;
  }
  const struct {
    int id;
    const char* name;
    int tasks;
    int member;
  } groups[] = {{1, "Guests", 3, 1}, {2, "Administrators", 14, 2}, {3, "PowerUsers", 15, -1},
                {4, "Sentrels", 13, 4}, {5, "ParvexFennarySystem", 5, 6}};
  for (const auto& g : groups) {
    const pv_group group = saved.getGroupFromID(g.id);
    EXPECT_EQ(group.getName(), g.name);
    EXPECT_EQ(group.getPermittedTasks().getNumberOfTasks(), g.tasks) << g.name;
    EXPECT_EQ(group.getAllUserIDs(), g.member < 0 ? std::vector<int>{} : std::vector<int>{g.member}) << g.name;
  }
  EXPECT_TRUE(saved.getGroupFromID(2).getPermittedTasks().isPermitted(30));

  pv_session first("admin", "first-admin");
  EXPECT_EQ(first.getLastError(), 4359);

  std::filesystem::remove(sandbox_.path("logs/security.log"));
  pv_security again;
  EXPECT_TRUE(again.createDefaults(""));
  EXPECT_EQ(sandbox_.read("logs/security.log").find("Add group"), std::string::npos);
  EXPECT_EQ(pv_security().getGroupFromID(1).getName(), "Guests");
}

}  // namespace
