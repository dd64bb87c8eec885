// A request that holds an open session while the session is ended or its user's rights change
// elsewhere: what was withdrawn stays withdrawn, and opening a session asks the store.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "security/pv_reverse_lookup.h"
#include "security/pv_session.h"
#include "session_fixture.h"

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

// Carl holds task 9 through "searchers"; the administrator acts from the command line. The
// requests come from a web client, so a session whose file is gone is not replaced by the
// command line's.
class SessionLifetime : public ::testing::Test {
 protected:
  void SetUp() override {
    halvorn::pv_reverse_lookup::setResolver([](const std::string&, std::string&) { return false; });
    writeOptions(true);
    security_test::writeTaskCatalogue(sandbox_, {9, 18, 30});
    StoreBuilder store;
    store.put(normalUser(2, "admin", "secret1"));
    store.put(normalUser(1002, "carl", "secret1"));
    store.put(groupOf(2, "Administrators", {2}, {30}));
    store.put(groupOf(1001, "searchers", {1002}, {9}));
    ASSERT_TRUE(store.save()) << store.getLastErrorString();
    const pv_session login("carl", "secret1");
    ASSERT_TRUE(login.isValid()) << login.getLastErrorString();
    carlsSession_ = login.getID();
  }
  void TearDown() override { halvorn::pv_reverse_lookup::setResolver(nullptr); }

  // Runs `administrator` as the command line, outside any request.
  static void asAdministrator(const std::function<void(pv_security&)>& administrator) {
    CgiEnvironment commandLine;
    pv_security store;
    administrator(store);
  }
  void openAsRequest() { cgi_.set("REMOTE_ADDR", "10.0.0.1"); }

  Sandbox sandbox_;
  CgiEnvironment cgi_;
  std::string carlsSession_;
};

// The session ends elsewhere while a request holds it open (a logout, an account disabled or
// deleted); the request then saves a parameter. The file is not brought back and the ended
// session does not open again, now or in later requests.
TEST_F(SessionLifetime, AnEndedSessionStaysEndedWhenARunningRequestSaves) {
  const struct {
    const char* how;
    std::function<void(const std::string& session)> end;
  } endings[] = {
      {"logout", [](const std::string& session) { EXPECT_TRUE(pv_session(session).destroy()); }},
      {"disabled",
       [](const std::string&) {
         asAdministrator([](pv_security& store) {
           pv_user carl = store.getUser("carl");
           carl.setAccountEnabled(false);
           EXPECT_TRUE(store.updateUser("", carl)) << store.getLastErrorString();
         });
       }},
      {"deleted",
       [](const std::string&) {
         asAdministrator([](pv_security& store) { EXPECT_TRUE(store.deleteUser("", "carl")); });
       }},
  };
  for (const auto& ending : endings) {
    SCOPED_TRACE(ending.how);
    asAdministrator([](pv_security& store) {
      if (store.getUser("carl").getID() == -1) {
        ASSERT_TRUE(store.addNewUser("", 1002, "carl", "secret1", 0, "", "", pv_user::USER_NORMAL, true));
      }
      pv_user carl = store.getUser("carl");
      carl.setAccountEnabled(true);
      ASSERT_TRUE(store.updateUser("", carl));
      pv_group searchers = store.getGroup("searchers");
      searchers.addUser(1002);
      ASSERT_TRUE(store.updateGroup("", searchers));
    });
    const pv_session login("carl", "secret1");
    ASSERT_TRUE(login.isValid()) << login.getLastErrorString();
    const std::string id = login.getID();
    openAsRequest();
    pv_session request(id);
    ASSERT_TRUE(request.isValid()) << request.getLastErrorString();
    ASSERT_TRUE(request.isPermitted(9));

    ending.end(id);
    ASSERT_FALSE(sandbox_.exists("sessions/" + id));
    EXPECT_FALSE(request.saveStringParam("page", "2"));
    EXPECT_FALSE(sandbox_.exists("sessions/" + id));
    for (int later = 0; later < 3; ++later) {
      const pv_session again(id);
      EXPECT_FALSE(again.isValid()) << later;
      EXPECT_FALSE(again.isPermitted(9)) << later;
    }
  }
}

// The store changes while the session file stays as it was (a refresh that has not reached
// it): opening the session takes the user and the rights as the store holds them now.
TEST_F(SessionLifetime, OpeningASessionTakesItsUserAndRightsFromTheStore) {
  openAsRequest();
  ASSERT_TRUE(pv_session(carlsSession_).isPermitted(9));
  const std::string saved = sandbox_.read("sessions/" + carlsSession_);
  const struct {
    const char* change;
    std::function<void(StoreBuilder&)> make;
    int refusal;  // 0: the session opens, without task 9
  } cases[] = {
      {"task removed from the group", [](StoreBuilder& store) { store.put(groupOf(1001, "searchers", {1002}, {18})); },
       0},
      {"user left the group", [](StoreBuilder& store) { store.put(groupOf(1001, "searchers", {}, {9})); }, 0},
      {"account disabled",
       [](StoreBuilder& store) { store.put(normalUser(1002, "carl", "secret1", pv_user::USER_NORMAL, false)); },
       4366},
      {"user deleted", [](StoreBuilder& store) { store.removeUser(1002); }, 4353},
      {"user type changed",
       [](StoreBuilder& store) { store.put(normalUser(1002, "carl", "secret1", pv_user::USER_WEBSERVER)); }, 4353},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.change);
    {
      StoreBuilder store;
      store.put(normalUser(1002, "carl", "secret1"));
      store.put(groupOf(1001, "searchers", {1002}, {9}));
      c.make(store);
      ASSERT_TRUE(store.save());
    }
    sandbox_.write("sessions/" + carlsSession_, saved);
    const pv_session request(carlsSession_);
    EXPECT_FALSE(request.isPermitted(9));
    if (c.refusal == 0) {
      EXPECT_TRUE(request.isValid()) << request.getLastErrorString();
      EXPECT_EQ(sandbox_.read("sessions/" + carlsSession_).find("<mss:task_id>9</mss:task_id>"), std::string::npos);
    } else {
      EXPECT_FALSE(request.isValid());
      EXPECT_TRUE(holdsError(request, c.refusal)) << request.getLastErrorString();
    }
  }
}

// Two requests of one session save different parameters, each from the file as it read it:
// the file keeps both, and the rights that the store's refresh wrote meanwhile.
TEST_F(SessionLifetime, ConcurrentSavesOfOneSessionKeepEachOthersParameters) {
  openAsRequest();
  pv_session first(carlsSession_);
  pv_session second(carlsSession_);
  ASSERT_TRUE(first.isValid() && second.isValid());
  asAdministrator([](pv_security& store) {
    pv_group searchers = store.getGroup("searchers");
    searchers.removePermittedTask(9);
    ASSERT_TRUE(store.updateGroup("", searchers));
  });
  EXPECT_TRUE(first.saveStringParam("page", "2"));
  EXPECT_TRUE(second.saveStringParam("sort", "score"));
  const std::string file = sandbox_.read("sessions/" + carlsSession_);
  EXPECT_NE(file.find("<mss:paramValue>2</mss:paramValue>"), std::string::npos) << file;
  EXPECT_NE(file.find("<mss:paramValue>score</mss:paramValue>"), std::string::npos) << file;
  EXPECT_EQ(file.find("<mss:task_id>9</mss:task_id>"), std::string::npos) << file;
  EXPECT_EQ(pv_session(carlsSession_).getStringParam("page"), "2");
}

}  // namespace
