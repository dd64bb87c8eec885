// Logging in with a password or through the enterprise server, and refreshing or ending a
// stored session.
#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "../peers/peer_process.h"
#include "security/pv_session.h"
#include "session_fixture.h"

using halvorn::pv_errs;
using halvorn::pv_security_options;
using halvorn::pv_session;
using halvorn::pv_user;
using security_test::CgiEnvironment;
using security_test::FixedClock;
using security_test::holdsError;
using security_test::normalUser;
using security_test::Sandbox;
using security_test::StoreBuilder;
using security_test::writeOptions;

namespace {

// Each test starts with security on and a saved store that has one account per outcome: ann can
// log in, bob is disabled, old differs from ann only in name, id and the last argument, and ent is
// an enterprise account with an empty password.
class SessionLogin : public ::testing::Test {
 protected:
  void SetUp() override {
    writeOptions(true);
    security_test::writeTaskCatalogue(sandbox_, {9, 17, 30});
    StoreBuilder store;
    store.put(normalUser(1005, "ann", "secret1"));
    store.put(normalUser(1006, "bob", "secret1", pv_user::USER_NORMAL, false));
    store.put(normalUser(1007, "old", "secret1", pv_user::USER_NORMAL, true, 1));
    store.put(normalUser(1008, "ent", "", pv_user::USER_FENNARY));
    store.put(security_test::groupOf(1001, "readers", {1005}, {9}));
    // Gives the accounts type0, type3, type4, type5 and type6 the ids 1010, 1013, 1014, 1015 and
    // 1016. They hold the password the test sends, so their refusal with 4367 comes from the type
    // alone.
    for (int type : {0, 3, 4, 5, 6}) {
      store.put(normalUser(1010 + type, "type" + std::to_string(type), "secret1",
                           static_cast<pv_user::usertype>(type)));
    }
    ASSERT_TRUE(store.save()) << store.getLastErrorString();
  }

  Sandbox sandbox_;
  CgiEnvironment cgi_;
};

// The order shows where two reasons meet: bob is disabled and also sends a wrong password, and
// gets 4366 rather than 4354, so the account's state is judged before the password. The account
// old sends its right password and is still refused, with 4359.
TEST_F(SessionLogin, RefusalsComeInTheirOrder) {
  const struct {
    const char* name;
    const char* password;
    int error;
    const char* messageEnd;
  } cases[] = {
      {"nobody", "secret1", 4353, "nobody is not a valid user"},
      {"bob", "wrong", 4366, "(bob) has been disabled"},
      {"type0", "secret1", 4367, ""}, {"type3", "secret1", 4367, ""}, {"type4", "secret1", 4367, ""},
      {"type5", "secret1", 4367, ""}, {"type6", "secret1", 4367, ""},
      {"ann", "wrong", 4354, "[ec=1]"},
      {"ent", "secret1", 4381, ""},
      {"old", "secret1", 4359, ""},
  };
  for (const auto& c : cases) {
    pv_session session(c.name, c.password);
    EXPECT_EQ(session.getLastError(), c.error) << c.name;
    const std::string message = session.getLastErrorString();
    // Checks that the message ends with messageEnd. For an empty messageEnd rfind gives the
    // message's size, which equals size minus 0, so those rows check the code alone.
    EXPECT_EQ(message.rfind(c.messageEnd), message.size() - std::string(c.messageEnd).size()) << message;
    EXPECT_EQ(session.getID(), "") << c.name;
  }
  // A refused login leaves no file behind, whichever step refused it.
  EXPECT_TRUE(std::filesystem::is_empty(sandbox_.path("sessions")));
}

// A log that cannot be written does not change what a refusal says: the refusal's own code and
// text stay the last ones, the unwritten line is reported beside them.
TEST_F(SessionLogin, RefusalsKeepTheirCodeWhenTheLogCannotBeWritten) {
  // A directory under the log's name makes opening the log for writing fail. The plain file has to
  // go first, since a directory cannot be created under a name that a file already has.
  std::filesystem::remove(sandbox_.path("logs/security.log"));
  std::filesystem::create_directory(sandbox_.path("logs/security.log"));
  const struct {
    const char* name;
    const char* password;
    int error;
  } cases[] = {{"ann", "wrong", 4354}, {"nobody", "secret1", 4353}, {"old", "secret1", 4359}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    pv_session session(c.name, c.password);
    EXPECT_EQ(session.getLastError(), c.error) << session.getLastErrorString();
    EXPECT_EQ(session.getLastErrorString().find("security.log"), std::string::npos) << session.getLastErrorString();
    // The failed log write is still reported as 271 in the session's errors, while getLastError
    // above keeps giving the refusal's code.
    EXPECT_TRUE(holdsError(session, 271));
  }
}

// The address is set before the logins, because a login stores the address of the request it comes
// from, and the file is opened again from that same address.
TEST_F(SessionLogin, GoodLoginWritesANewSessionBoundToTheAddress) {
  cgi_.set("REMOTE_ADDR", "10.0.0.7");
  pv_session first("ann", "secret1");
  pv_session second("ann", "secret1");
  ASSERT_TRUE(first.isValid()) << first.getLastErrorString();
  const std::string id = first.getID();
  // The id is "ann_", 4 characters, and then more than 20 digits. The assertion also guarantees
  // that the digit search from position 4 has something to look at.
  ASSERT_GT(id.size(), 4u + 20u) << id;
  EXPECT_EQ(id.rfind("ann_", 0), 0u);
  EXPECT_EQ(id.find_first_not_of("0123456789", 4), std::string::npos) << id;
  EXPECT_NE(second.getID(), id);
  ASSERT_TRUE(sandbox_.exists("sessions/" + id));

  // Opening by id reads the session back from its file, so the values below are what was stored
  // and not what the login object still has in memory.
  pv_session opened(id);
  ASSERT_TRUE(opened.isValid()) << opened.getLastErrorString();
  EXPECT_EQ(opened.getUserName(), "ann");
  EXPECT_EQ(opened.getTimeParam("_Timeout"), pv_security_options().getSessionTimeout());
  EXPECT_EQ(opened.getIPAddress(), "10.0.0.7");
  EXPECT_TRUE(opened.isPermitted(9));
  EXPECT_FALSE(opened.isPermitted(30));
  // The skip comes last on purpose: the checks above have run by then, and only the schema check
  // is lost where xmllint is missing.
  if (!Sandbox::haveXmllint()) GTEST_SKIP() << "xmllint is not installed";
  EXPECT_EQ(sandbox_.schemaProblems("sessions/" + id), "");
}

// The session is made from a time-out of 600 seconds and an id prefix, with no login. It has the
// user id -1 and no rights, yet it opens by id and takes parameters.
TEST_F(SessionLogin, SessionWithoutAUserExpiresLikeAnyOther) {
  pv_session created(600, "upload");
  ASSERT_TRUE(created.isValid()) << created.getLastErrorString();
  EXPECT_EQ(created.getID().rfind("upload_", 0), 0u);
  pv_session opened(created.getID());
  ASSERT_TRUE(opened.isValid()) << opened.getLastErrorString();
  EXPECT_EQ(opened.getUserID(), -1);
  EXPECT_FALSE(opened.isPermitted(9));
  EXPECT_TRUE(opened.saveStringParam("step", "2"));
}

TEST_F(SessionLogin, NoLoginWhileSecurityIsOff) {
  // Replaces the options that SetUp wrote. The name and password are right, so 4380 is due to the
  // setting alone.
  writeOptions(false);
  pv_session session("ann", "secret1");
  EXPECT_EQ(session.getLastError(), 4380);
}

TEST_F(SessionLogin, UpdateEndsTheSessionOfADeletedUser) {
  // Runs once for each level because 4363 is reported only from sev_debug1 upwards, whereas ending
  // the session must not depend on the level. The second round can log ann in again because
  // withoutAnn is never saved: the stored accounts stay as SetUp left them.
  for (const auto level : {pv_errs::sev_debug1, pv_errs::sev_info}) {
    writeOptions(true, level);
    const std::string id = pv_session("ann", "secret1").getID();
    pv_session session(id);
    ASSERT_TRUE(session.isValid()) << session.getLastErrorString();
    StoreBuilder withoutAnn;
    withoutAnn.removeUser(1005);
    EXPECT_TRUE(session.update(withoutAnn));
    EXPECT_FALSE(sandbox_.exists("sessions/" + id));
    EXPECT_EQ(holdsError(session, 4363), level >= pv_errs::sev_debug1);
    // The object stays valid after its file is gone, but it has lost its user: the id is now -1.
    EXPECT_TRUE(session.isValid());
    EXPECT_EQ(session.getUserID(), -1);
  }
}

TEST_F(SessionLogin, UpdateRewritesTheTasksOfAChangedGroup) {
  const std::string id = pv_session("ann", "secret1").getID();
  pv_session session(id);
  ASSERT_TRUE(session.isValid()) << session.getLastErrorString();
  StoreBuilder store;
  // Replaces group 1001 with one that adds task 17. The save matters for the last check, since
  // opening a session takes its rights from the stored data, while update works from the builder
  // it is given.
  store.put(security_test::groupOf(1001, "readers", {1005}, {9, 17}));
  ASSERT_TRUE(store.save());
  EXPECT_TRUE(session.update(store));
  EXPECT_NE(sandbox_.read("sessions/" + id).find("<mss:task_id>17</mss:task_id>"), std::string::npos);
  EXPECT_TRUE(pv_session(id).isPermitted(17));
}

// Session times are 64 bits wide: past 2038 a login stores the time as it is, and the
// session opens and expires by its time-out as any other; a file of an earlier writer, whose
// times fit in 32 bits, reads as before.
TEST_F(SessionLogin, SessionTimesPast2038) {
  // Traces the idle time. 2149000000 is above 2147483647, the largest signed 32-bit value. The
  // opening 60 seconds later moves the last access to 2149000060, without which the next one, a
  // full time-out after that, would be 60 seconds too late. Idle for exactly the time-out still
  // opens; one second more gives 4357.
  const int64_t timeout = pv_security_options().getSessionTimeout();
  FixedClock clock(2149000000);
  const std::string id = pv_session("ann", "secret1").getID();
  ASSERT_FALSE(id.empty());
  EXPECT_NE(sandbox_.read("sessions/" + id).find("<mss:lastAccessed>2149000000</mss:lastAccessed>"),
            std::string::npos);
  clock.advance(60);
  pv_session opened(id);
  ASSERT_TRUE(opened.isValid()) << opened.getLastErrorString();
  EXPECT_EQ(opened.getLastAccessed(), 2149000060);
  EXPECT_EQ(opened.getTimeParam("_LastAccessed"), 2149000060);
  clock.advance(timeout);
  EXPECT_TRUE(pv_session(id).isValid());
  clock.advance(timeout + 1);
  EXPECT_EQ(pv_session(id).getLastError(), 4357);

  // These times fit in 32 bits: opened 300 seconds after 2000000000 the session is within its 600
  // and its last access moves to 2000000300; 601 seconds later it has expired.
  security_test::writeSession("ann_1", {{"_UserID", "1005"}, {"_UserName", "ann"}, {"_UserType", "1"},
                                        {"_Timeout", "600"}, {"_LastAccessed", "2000000000"}});
  clock.set(2000000300);
  pv_session earlier("ann_1");
  ASSERT_TRUE(earlier.isValid()) << earlier.getLastErrorString();
  EXPECT_EQ(earlier.getLastAccessed(), 2000000300);
  clock.advance(601);
  EXPECT_EQ(pv_session("ann_1").getLastError(), 4357);
}

// The enterprise server's loopback peer answering the connection check with `reply`.
class EnterpriseLogin : public SessionLogin {
 protected:
  // The skip returns before the base SetUp and keeps the test body from running, so no test
  // reaches start() without the interpreter its peer script needs.
  void SetUp() override {
    if (!export_test::fileExists("/usr/bin/python3")) GTEST_SKIP() << "python3 is not installed";
    SessionLogin::SetUp();
  }
  // Writes the reply to a file, hands that file to the peer, and points the enterprise server URL
  // at the port the peer reports. It has to run before the login, which looks the URL up itself.
  // The list is taken by value so that the check arguments can be appended.
  void start(const std::string& reply, std::vector<std::string> more = {}, const std::string& scheme = "http") {
    sandbox_.write("logs/check.txt", reply);
    more.push_back("--check");
    more.push_back(sandbox_.path("logs/check.txt"));
    peer_ = std::make_unique<halvorn_test::PeerProcess>("fennary_peer.py", sandbox_.path("logs"), more);
    ASSERT_GT(peer_->port(), 0);
    pv_security_options options;
    options.setFennaryAppServerURL(scheme + "://127.0.0.1:" + std::to_string(peer_->port()));
  }
  // Stops the peer before reading its log, so no login can reach it afterwards; the tests call
  // this last.
  std::string requests() {
    peer_->stop();
    return peer_->log();
  }
  // Being a member of the derived class, the peer is destroyed before the base's sandbox_, whose
  // logs folder it works in.
  std::unique_ptr<halvorn_test::PeerProcess> peer_;
};

// The arguments "ent", "xyz" and "P" become the session id "P@ent_xyz" and, in the request, the
// connection id "P|entxyz". The reply has another line first, so the confirmation need not open
// it.
TEST_F(EnterpriseLogin, ConfirmedConnectionWritesTheSession) {
  start("x\nlogged_in=true\n");
  pv_session session("ent", "xyz", "P");
  EXPECT_TRUE(session.isValid()) << session.getLastErrorString();
  EXPECT_EQ(session.getID(), "P@ent_xyz");
  EXPECT_TRUE(sandbox_.exists("sessions/P@ent_xyz"));
  EXPECT_NE(requests().find("&connectionid=P|entxyz&action=check"), std::string::npos);
}

TEST_F(EnterpriseLogin, RefusedConnectionWritesNothing) {
  start("<div class=error>Expired</div>");
  pv_session session("ent", "xyz", "P");
  EXPECT_EQ(session.getLastError(), 4377);
  EXPECT_NE(session.getLastErrorString().find("Expired"), std::string::npos);
  EXPECT_FALSE(sandbox_.exists("sessions/P@ent_xyz"));
  // ann was not stored as a USER_FENNARY account, so this way of logging in is refused with 4379,
  // a different code from the server's own refusal.
  pv_session other("ann", "xyz", "P");
  EXPECT_EQ(other.getLastError(), 4379);
}

TEST_F(EnterpriseLogin, SelfSignedServerIsNotTrusted) {
  if (!export_test::fileExists("/usr/bin/openssl")) GTEST_SKIP() << "openssl is not installed";
  const std::string key = sandbox_.path("logs/peer.key");
  const std::string certificate = sandbox_.path("logs/peer.pem");
  ASSERT_EQ(export_test::runTool({"/usr/bin/openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                   "-nodes", "-keyout", key, "-out", certificate, "-days", "2", "-subj", "/CN=halvorn test",
                   "-addext", "subjectAltName=IP:127.0.0.1"},
                                 sandbox_.path("logs/openssl.txt"))
                .exitCode,
            0);
  start("logged_in=true\n", {"--cert", certificate, "--key", key}, "https");
  pv_session session("ent", "xyz", "P");
  EXPECT_TRUE(holdsError(session, 4373));
  EXPECT_FALSE(session.isValid());
  EXPECT_FALSE(sandbox_.exists("sessions/P@ent_xyz"));
  EXPECT_EQ(requests().find("REQUEST"), std::string::npos);
}

}  // namespace
